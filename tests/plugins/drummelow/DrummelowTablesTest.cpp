// The scrapbook's item and group tables: which groups the running host may use, the lookups by
// menu number and item, record keys, and the start-up fix.
#include "DrummelowTest.h"

#include <algorithm>
#include <set>

namespace drummelow_test {
namespace {

using Tables = ScrapbookTest;

// The fixture sets the host version to 0x1A100000 and builds a scrapbook object before the body
// runs, so the tables are checked after their start-up fix. A menu number missing from the set is
// expected to be valid, so a new group whose range leaves out this version has to be added to it.
TEST_F(Tables, GroupsValidOnTheRunningHostFollowTheirVersionRange) {
    // Groups 32, 33, 49 (maximum 0x0E000000 / 0x0F000000), 50, 21 (0x10000000) and 40 are past
    // their maximum; 30 needs 0x1A200000. Every other group is valid.
    const std::set<twobyte> invalid = {21, 30, 32, 33, 40, 49, 50};
    // Menu numbers count from 1 up to and including kGroupCount; 0 names no group.
    for (twobyte menuNumber = 1; menuNumber <= Drevin::kGroupCount; ++menuNumber) {
        EXPECT_EQ(Drevin::IsMenuItemValidForFinaleVersion(menuNumber), invalid.count(menuNumber) ? 0 : 1)
            << "menu number " << menuNumber;
    }
}

// Walks the host version through values on and next to the limits of several groups, which shows
// that both ends of a range are inclusive: group 33 is valid at 0x0E000000 and not at 0x0E000001,
// and group 16 is valid at 0x19400000 and not at 0x193FFFFF.
TEST_F(Tables, OlderHostsSeeTheGroupsOfTheirTime) {
    struct Case {
        ufourbyte host;
        twobyte menuNumber;
        tbool valid;
    };
    const Case cases[] = {
        {0x0D000000, 32, 1}, // the pieces group from 0x0B000000 (after the start-up fix) to 0x0E000000
        {0x0A000000, 32, 0}, // before its fixed minimum
        {0x0E000000, 33, 1}, // the maximum itself is valid
        {0x0E000001, 33, 0}, {0x11FFFFFF, 20, 0}, // file information from 0x12000000 on
        {0x12000000, 20, 1}, {0x07000000, 1, 0},  // option pages from 0x08000000 on
        {0x05000005, 9, 1},                       // clef definitions from 0x05000005 on
        {0x19400000, 16, 1},                      // marking categories from 0x19400000 on
        {0x193FFFFF, 16, 0}, {0x1A100000, 43, 1}, // maximum 0x1A100000
    };
    for (const Case& c : cases) {
        // The check reads the global version on each call, so setting it is enough and no new
        // scrapbook object is needed. TearDown puts the running version back for the next test.
        Tavi::FinaleVersion = c.host;
        EXPECT_EQ(Drevin::IsMenuItemValidForFinaleVersion(c.menuNumber), c.valid)
            << std::hex << c.host << " menu number " << std::dec << c.menuNumber;
    }
}

// Checks the lookup in both directions: the row found for a menu number has to carry that same
// number, and no two menu numbers may lead to the same row.
TEST_F(Tables, EveryMenuNumberNamesExactlyOneGroup) {
    std::set<twobyte> groups;
    for (twobyte menuNumber = 1; menuNumber <= Drevin::kGroupCount; ++menuNumber) {
        const twobyte group = Drevin::MenuItemToPrefGroup(menuNumber);
        // This must end the test, because a result of -1 turned into size_t would index far
        // outside the table on the next line.
        ASSERT_GE(group, 0) << menuNumber;
        EXPECT_EQ(Drevin::prefGroup[size_t(group)].menuNumber, menuNumber);
        groups.insert(group);
    }
    // The set drops duplicates, so its size reaches kGroupCount only if each menu number gave a
    // different index.
    EXPECT_EQ(groups.size(), size_t(Drevin::kGroupCount));
    // A failed lookup leaves an exception object here, so null means that no lookup in the loop
    // reported an error.
    EXPECT_EQ(Tavi::pException, nullptr);
}

// A failed lookup reports in two ways, by returning -1 and by leaving an error with its text and
// place in Tavi::pException. The isItem flag selects which of the two lookups a case goes through.
TEST_F(Tables, UnknownMenuNumbersAndUnlistedItemsAreErrors) {
    struct Case {
        twobyte value;
        bool isItem;
        const char* where;
    };
    const Case cases[] = {
        {0, false, "Drevin::MenuItemToPrefGroup"},
        {Drevin::kChooserMenuNumber, false, "Drevin::MenuItemToPrefGroup"},
        {10, true, "Drevin::PrefIndexToPrefGroup"}, // the multi-piece item leaves its group at start-up
        {72, true, "Drevin::PrefIndexToPrefGroup"},
    };
    for (const Case& c : cases) {
        const twobyte group = c.isItem ? Drevin::PrefIndexToPrefGroup(c.value) : Drevin::MenuItemToPrefGroup(c.value);
        EXPECT_EQ(group, -1) << c.value;
        EXPECT_EQ(PendingText(), "Menu Item Not Found!") << c.value;
        EXPECT_EQ(PendingWhere(), c.where) << c.value;
        // Deletes the pending error and sets the pointer to null, so that the next case cannot
        // pass on the text of this one.
        ClearPending();
    }
}

// The expected values are group indexes, not menu numbers. Items 11 and 12, for example, belong to
// group index 10, which is the row with menu number 32.
TEST_F(Tables, AnItemBelongsToTheFirstGroupThatListsIt) {
    struct Case {
        twobyte item;
        twobyte group;
    };
    const Case cases[] = {{0, 0},   {9, 9},   {11, 10}, {12, 10}, {27, 22}, {34, 25},
                          {44, 34}, {70, 34}, {62, 49}, {63, 49}, {71, 56}};
    for (const Case& c : cases)
        EXPECT_EQ(Drevin::PrefIndexToPrefGroup(c.item), c.group) << c.item;
    EXPECT_EQ(Tavi::pException, nullptr);
}

// Counts how often each item is listed over all groups. A count of 2 would mean that two groups
// copy the same record, and a 0 that an item can never be copied; only item 10 may have 0.
TEST_F(Tables, EveryItemButTheMultiPieceRecordIsCopiedByOneGroup) {
    std::vector<int> listed(Drevin::kItemCount, 0);
    for (const auto& group : Drevin::prefGroup) {
        ASSERT_FALSE(group.members.empty()) << group.menuNumber;
        for (const twobyte item : group.members) {
            // Both bounds end the test on failure, since the item is used as an index into the
            // counters right after them.
            ASSERT_GE(item, 0);
            ASSERT_LT(item, Drevin::kItemCount);
            ++listed[size_t(item)];
        }
    }
    for (twobyte item = 0; item < Drevin::kItemCount; ++item)
        EXPECT_EQ(listed[size_t(item)], item == 10 ? 0 : 1) << "item " << item;
}

// Equal numbers are allowed: an item that covers a single record, such as the layer item on a host
// with one layer, has 0 for both.
TEST_F(Tables, NumberRangesNeverRunBackwards) {
    // A walk from the first to the last number compares them unsigned.
    for (size_t item = 0; item < Drevin::prefItem.size(); ++item)
        EXPECT_LE(Drevin::prefItem[item].firstNumber, Drevin::prefItem[item].lastNumber) << "item " << item;
}

// Builds a key from an item and a number and then reads the number back from that key. The key
// kind of the item decides which word holds the number: item 3 puts 39 in the first word, while
// item 44 puts 2 in the second and leaves the first at 0.
TEST_F(Tables, KeysFollowTheItemsKeyKindAndGiveTheirNumberBack) {
    struct Case {
        twobyte item;
        utwobyte number;
        EDataID key;
    };
    const Case cases[] = {
        {0, 7, {{7, 0, 0, 0}}},           // gb
        {3, 39, {{39, 0, 0, 0}}},         // pf
        {8, 0x8001, {{0x8001, 0, 0, 0}}}, // ot, numbers above 0x7FFF
        {44, 2, {{0, 2, 0, 0}}},          // dt: (first key, number)
        {70, 4, {{0, 4, 0, 0}}},
    };
    for (const Case& c : cases) {
        const EDataID key = Drevin::GetEDataIDFor(c.item, c.number);
        // All four words are compared, so a stray value in a word the key kind does not use fails
        // as well.
        EXPECT_EQ(std::vector<uint16_t>(key.word, key.word + 4), std::vector<uint16_t>(c.key.word, c.key.word + 4))
            << "item " << c.item;
        EXPECT_EQ(Drevin::GetPrefNumberFromEDataID(c.item, key), c.number) << "item " << c.item;
    }
    EXPECT_EQ(Tavi::pException, nullptr);
}

// Tries the item numbers just outside the table, kItemCount at the upper end and -1 at the lower.
// The failing calls still return a value, an all-zero key and the number 0, so a caller can tell
// the failure only from the pending error.
TEST_F(Tables, AKeyOfAnUnknownKindIsAnError) {
    const EDataID key = Drevin::GetEDataIDFor(Drevin::kItemCount, 5);
    EXPECT_EQ(std::vector<uint16_t>(key.word, key.word + 4), std::vector<uint16_t>(4, 0));
    EXPECT_EQ(PendingText(), "1 Invalid EData ID type");
    EXPECT_EQ(PendingWhere(), "Drevin::GetEDataIDFor");
    // Without this the checks below could read the error of the first call.
    ClearPending();

    EXPECT_EQ(Drevin::GetPrefNumberFromEDataID(-1, EDataID{{5, 0, 0, 0}}), 0);
    EXPECT_EQ(PendingText(), "2 Invalid EData ID type");
    EXPECT_EQ(PendingWhere(), "Drevin::GetPrefNextPrefItem");
}

TEST_F(Tables, TheStartUpFixAdaptsTheTablesToTheHost) {
    // The host's cells have four layers.
    EXPECT_EQ(Drevin::prefItem[4].firstNumber, 0);
    // The last number is the layer count less one, as numbers start at 0: four layers give 0 to 3.
    EXPECT_EQ(Drevin::prefItem[4].lastNumber, 3);
    const auto& pieces = Drevin::prefGroup[size_t(Drevin::MenuItemToPrefGroup(32))];
    EXPECT_EQ(pieces.minVersion, 0x0B000000u);
    // Item 10 is gone from the group here, which is why looking up its group is an error.
    EXPECT_EQ(pieces.members, (std::vector<twobyte>{11, 12}));
    EXPECT_EQ(Drevin::prefItem[11].layoutVersion, 0x0B000000u);
    EXPECT_EQ(Drevin::prefItem[16].tableSize, 48);
    EXPECT_EQ(Drevin::prefItem[16].tag, MakeTag('O', '\x04', 'P', 'L'));
    EXPECT_EQ(Drevin::prefItem[16].layoutVersion, 0x0B000000u);
    EXPECT_EQ(Drevin::kSmartShapePrefList, (std::vector<twobyte>{30, 31, 32, 33, 34}));
    // The group has to list the same items as the separate list, in the same order, so a change to
    // one of them needs the same change in the other.
    EXPECT_EQ(Drevin::prefGroup[25].members, Drevin::kSmartShapePrefList);
}

// Takes the layer count function away from the host, runs the fix by hand and expects the range of
// a single layer, 0 to 0.
TEST_F(Tables, AHostWithoutALayerCountLeavesOneLayer) {
    simhost::Host::Get().RemoveFunction("FX_GetMaxLayers");
    Drevin::FixUpPrefItems();
    simhost::Host::Get().ClearFaults();
    // Not 0xFFFF, which would make the layer walk run over every number.
    EXPECT_EQ(Drevin::prefItem[4].lastNumber, 0);
    // With the function available again, the fix can be run on tables it has already changed and
    // brings the range back to four layers.
    Drevin::FixUpPrefItems();
    EXPECT_EQ(Drevin::prefItem[4].lastNumber, 3);
}

// Every plug-in object made fits the layer item to the layer count of the host it runs in.
TEST_F(Tables, TheLayerItemFollowsTheHostsLayerCount) {
    // The last case returns to four layers, the count the other tests of the layer item expect.
    struct Case {
        int16_t layers;
        twobyte lastNumber;
    } const cases[] = {{6, 5}, {1, 0}, {4, 3}};
    for (const Case& c : cases) {
        ASSERT_TRUE(simhost::Host::Get().SetMaxLayers(c.layers));
        // The count has to be set before this line, because the constructor reads it. The new
        // object is built before the assignment destroys the old one, so two scrapbook objects
        // exist for a moment.
        plugIn = std::make_unique<TestDrevin>(simhost::Host::Get().MainWindow(), Drevin::kBaseID, 0, "Drummelow");
        EXPECT_EQ(Drevin::prefItem[4].firstNumber, 0) << c.layers;
        EXPECT_EQ(Drevin::prefItem[4].lastNumber, c.lastNumber) << c.layers;
    }
}

// Pins selected rows against accidental edits of the table, among them rows of all three key kinds
// and rows with each switch on.
TEST_F(Tables, ItemRowsKeepTheirRecordKindsAndSwitches) {
    struct Case {
        twobyte item;
        ufourbyte tag;
        twobyte size;
        utwobyte kind;
        twobyte s, k, r, w, d;
    };
    const Case cases[] = {
        {4, MakeTag("pfLA"), 4, Drevin::kKeyPref, 1, 0, 0, 0, 0},
        {6, MakeTag('O', '\x03', '&', 'u'), 36, Drevin::kKeyOther, 1, 0, 0, 1, 0},
        {23, MakeTag("pfGG"), 132, Drevin::kKeyPref, 0, 0, 0, 1, 0},
        {27, MakeTag("otDA"), 12, Drevin::kKeyOther, 1, 0, 0, 0, 1},
        {44, MakeTag('D', '\x15', 'H', 'I'), 410, Drevin::kKeyDetail, 0, 0, 0, 0, 0},
        {48, MakeTag("SOFN"), 1036, Drevin::kKeyOther, 1, 0, 1, 0, 0},
        {60, MakeTag("SOSY"), 0, Drevin::kKeyOther, 1, 1, 1, 1, 0},
        {67, 0, 0, Drevin::kKeyOther, 0, 0, 1, 1, 0},
    };
    for (const Case& c : cases) {
        const Drevin::PrefItem& row = Drevin::prefItem[size_t(c.item)];
        EXPECT_EQ(row.tag, c.tag) << c.item;
        EXPECT_EQ(row.tableSize, c.size) << c.item;
        EXPECT_EQ(row.keyKind, c.kind) << c.item;
        // The five switches are compared as one list, so a failure prints all of them together, in
        // the order sparse, skipInvalid, readWrapper, writeWrapper, deleteFirst.
        EXPECT_EQ(
            std::vector<twobyte>({row.sparse, row.skipInvalid, row.readWrapper, row.writeWrapper, row.deleteFirst}),
            std::vector<twobyte>({c.s, c.k, c.r, c.w, c.d}))
            << c.item;
    }
}

} // namespace
} // namespace drummelow_test
