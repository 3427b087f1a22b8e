// Staff lists of score expressions: which lists hold a staff, placeholders resolved in a region,
// walking, committing a new list under one number, comparison by number or name, and copies
// between documents through slot numbers.
#include "FrameworkTest.h"
#include "ScoreRecords.h"

#include "markings/TaviScoreExprStaffList.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviRegion.h"
#include "simhost/StaffLists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace score_records;
using simhost::Host;

namespace {

using Elements = std::vector<int16_t>;

// Each test writes raw records into a simulated host document, reads them back through
// TaviScoreExprStaffList, and checks either the answer or the records stored afterwards. Every
// list is built with a null first argument and works on the document that is current at that
// moment, so the point at which a test calls NewScore decides which document its later lists
// belong to.
class ScoreExprStaffListTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        document = NewScore("Lists", 4, 2);
    }
    void TearDown() override {
        // FinaleVersion is static and two tests lower it. Restoring it here rather than in those
        // tests also covers a failed ASSERT, which leaves the test body early but still runs
        // TearDown.
        Tavi::FinaleVersion = kHostInterfaceVersion;
        FrameworkTest::TearDown();
    }

    // Writes the parts of one list under a shared number. An empty name returns before the name
    // record is written, so such a list has no name part at all.
    static void PutList(int16_t doc, uint16_t number, const Elements& score, const Elements& parts,
                        const std::u16string& name = u"") {
        PutArray(doc, tag::ScoreExprStaffListScore, number, score);
        PutArray(doc, tag::ScoreExprStaffListParts, number, parts);
        if (name.empty()) return;
        // The terminator is made part of the string because begin() to end() leaves out the
        // implicit one. "Mixed" is therefore stored as six units, not five.
        std::u16string terminated = name + u'\0';
        PutArray(doc, tag::ScoreExprStaffListName, number, std::vector<char16_t>(terminated.begin(), terminated.end()));
    }
    // The elements stored for a list of doc (the run of 12-byte records).
    static Elements Stored(int16_t doc, uint32_t listTag, uint16_t number) {
        Elements elements;
        // Reads consecutive inci values until one has no record, so a list that was never stored
        // gives an empty vector.
        for (uint16_t inci = 0;; ++inci) {
            const auto bytes = Host::Get().GetRecord(doc, listTag, Key(number, inci));
            if (!bytes) return elements;
            // Elements are stored low byte first, and the cast to int16_t brings negative
            // placeholders back: bytes FE FF become -2. The at + 1 bound keeps an odd last byte
            // from being read as half an element.
            for (size_t at = 0; at + 1 < bytes->size(); at += 2)
                elements.push_back(int16_t((*bytes)[at] | ((*bytes)[at + 1] << 8)));
        }
    }
    // Slots 1 to 3 of list 0 (of four staves).
    static TaviRegion TopThreeSlots() {
        TaviRegion region;
        region.start = {0, 1, 1, 0};
        region.end = {0, 3, 1, kEndOfMeasure};
        return region;
    }
    static std::string PendingText() {
        // The cast gives null both when nothing is pending and when the pending exception is of
        // another type, so either case yields an empty text.
        const auto* error = dynamic_cast<const TaviAppError*>(Tavi::pException);
        return error ? error->GetText() : "";
    }

    int16_t document = 0;
};

// ---- Which lists hold a staff ----

struct MembershipCase {
    const char* sentence;
    Elements score;
    Elements parts;
    int16_t staff;
    bool withRegion;
    // Expected answer: 0x1 when the score list holds the staff, 0x2 when the parts list does, 0x3
    // for both.
    twobyte bits;
};

TEST_F(ScoreExprStaffListTest, AnswersTheListsThatHoldAStaff) {
    const MembershipCase cases[] = {
        {"a staff in the score list only", {1, 3}, {}, 3, false, 0x1},
        {"a staff in neither list", {1, 3}, {}, 2, false, 0},
        {"a staff in both lists", {1, 3}, {3}, 3, false, 0x3},
        {"a staff in the parts list only", {}, {2}, 2, false, 0x2},
        {"the bottom staff of the region's list under placeholder -2", {-2}, {}, 4, true, 0x1},
        {"placeholder -2 without a region", {-2}, {}, 4, false, 0},
        {"a staff that is not the bottom staff", {-2}, {}, 3, true, 0},
        {"the region's top staff under placeholder -1", {-1}, {}, 1, true, 0x1},
    };
    // The region ends at slot 3, yet the cases expect -2 to mean staff 4 and not staff 3: the
    // placeholder resolves to the bottom of the whole staff list, not to the last staff inside the
    // region.
    const TaviRegion region = TopThreeSlots();
    // Each case gets a number of its own, 10 to 17, so records left by one case cannot affect the
    // next.
    uint16_t number = 10;
    for (const MembershipCase& each : cases) {
        PutList(document, number, each.score, each.parts);
        TaviScoreExprStaffList list(nullptr, number);
        ASSERT_TRUE(list.Load()) << each.sentence;
        EXPECT_EQ(list.IsInstInList(each.staff, each.withRegion ? &region : nullptr), each.bits) << each.sentence;
        ++number;
    }
}

TEST_F(ScoreExprStaffListTest, ReadsElementsOfAListTypeAndNothingBeyond) {
    // Seven elements need two records, as a 12-byte record holds six. The 4 is the first element
    // of the second record, and index 12 is the first one past both.
    PutList(document, 3, {1, 3, 0, 0, 0, 0, 4}, {2});
    TaviScoreExprStaffList list(nullptr, 3);
    ASSERT_TRUE(list.Load());
    EXPECT_EQ(list.Inst(1, 1), 3);
    EXPECT_EQ(list.Inst(1, 6), 4);
    EXPECT_EQ(list.Inst(1, 12), 0);
    EXPECT_EQ(list.Inst(2, 0), 2);
    EXPECT_EQ(list.Inst(4, 0), 0); // a type this host does not keep
}

TEST_F(ScoreExprStaffListTest, LoadsWhenOnlyOnePartExists) {
    // A name with no staves is enough for Load to succeed; number 5 below has no part and fails.
    PutList(document, 4, {}, {}, u"Winds");
    TaviScoreExprStaffList list(nullptr, 4);
    EXPECT_TRUE(list.Load());
    TaviScoreExprStaffList missing(nullptr, 5);
    EXPECT_FALSE(missing.Load());
}

// ---- Walking, committing, deleting ----

TEST_F(ScoreExprStaffListTest, LoadNextStepsToTheSmallestNextNumberOfAnyPart) {
    // Each number exists in a different part: 2 in the score list, 5 in the name, 7 in the parts
    // list. A walk that followed a single part would miss the other two.
    PutList(document, 2, {1}, {});
    PutList(document, 5, {}, {}, u"Strings");
    PutList(document, 7, {}, {3});
    TaviScoreExprStaffList list(nullptr, 0);
    list.InitZero();
    std::vector<int> numbers;
    while (list.LoadNext())
        numbers.push_back(list.GetCmper1());
    EXPECT_EQ(numbers, (std::vector<int>{2, 5, 7}));
    // Running off the end leaves the list unloaded but is not an error, so no exception may be
    // pending.
    EXPECT_FALSE(list.IsLoaded());
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(ScoreExprStaffListTest, ANewListIsCommittedUnderOneNumberForEveryPart) {
    // Numbers 1 and 2 are taken in the score part only. The new list must get 3 in all parts,
    // although the parts and name records have nothing under 1 or 2.
    PutList(document, 1, {1}, {});
    PutList(document, 2, {2}, {});
    TaviScoreExprStaffList list(nullptr, 0);
    list.InitNew(0);
    const utwobyte score[] = {2, 4, 0, 0, 0, 0};
    // The size is in bytes: six two-byte elements make 12, exactly one record.
    list.ScoreList().CopyEnigmaData(score, sizeof score);
    const utwobyte parts[] = {4, 0, 0, 0, 0, 0};
    list.PartsList().CopyEnigmaData(parts, sizeof parts);
    list.Name().Cpy(reinterpret_cast<const utwobyte*>(u"Low"));
    ASSERT_TRUE(list.Commit());
    EXPECT_EQ(list.GetCmper1(), 3);
    EXPECT_EQ(Stored(document, tag::ScoreExprStaffListScore, 3), (Elements{2, 4, 0, 0, 0, 0}));
    EXPECT_EQ(Stored(document, tag::ScoreExprStaffListParts, 3), (Elements{4, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(Host::Get().GetRecord(document, tag::ScoreExprStaffListName, Key(3)).has_value());

    TaviScoreExprStaffList again(nullptr, 3);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.IsInstInList(4, nullptr), 0x3);
    ASSERT_TRUE(again.Delete());
    // Since one remaining part would be enough to load the list, this failure shows that Delete
    // removed all three.
    EXPECT_FALSE(TaviScoreExprStaffList(nullptr, 3).Load());
}

// ---- Comparison ----

TEST_F(ScoreExprStaffListTest, HostListsCompareByNumberAndUserListsByName) {
    // Numbers 3 and 4 are expected to behave as host lists, 9 to 11 as user lists. Lists 9 and 10
    // share only their name, 9 and 11 only their staves, so each pair tests one criterion alone.
    PutList(document, 3, {1}, {}, u"Top");
    PutList(document, 4, {1}, {}, u"Top");
    PutList(document, 9, {1, 2}, {}, u"Winds");
    PutList(document, 10, {4}, {3}, u"Winds");
    PutList(document, 11, {1, 2}, {}, u"Brass");
    struct Case {
        const char* sentence;
        uint16_t first;
        uint16_t second;
        bool same;
    } cases[] = {
        {"a host list is the same as itself", 3, 3, true},
        {"two host lists with one name differ", 3, 4, false},
        {"user lists with equal names are the same whatever their staves", 9, 10, true},
        {"user lists with other names differ even with equal staves", 9, 11, false},
    };
    for (const Case& each : cases) {
        TaviScoreExprStaffList first(nullptr, each.first), second(nullptr, each.second);
        ASSERT_TRUE(first.Load() && second.Load());
        EXPECT_EQ(first.IsSame(second) != 0, each.same) << each.sentence;
    }
}

TEST_F(ScoreExprStaffListTest, OldHostsCompareTheStavesOfEveryListThenTheName) {
    Tavi::FinaleVersion = 0x0D000000;
    // All three names are equal, so only the staves can decide. Lists 9 and 10 hold the same
    // staves in a different order and still count as the same; list 11 has 3 in place of 2.
    PutList(document, 9, {1, 2, 0, 0, 0, 0}, {}, u"Winds");
    PutList(document, 10, {2, 1, 0, 0, 0, 0}, {}, u"Winds");
    PutList(document, 11, {1, 3, 0, 0, 0, 0}, {}, u"Winds");
    TaviScoreExprStaffList nine(nullptr, 9), ten(nullptr, 10), eleven(nullptr, 11);
    ASSERT_TRUE(nine.Load() && ten.Load() && eleven.Load());
    EXPECT_TRUE(nine.IsSame(ten));
    EXPECT_FALSE(nine.IsSame(eleven));
}

TEST_F(ScoreExprStaffListTest, AnotherRecordKindIsRefused) {
    TaviScoreExprStaffList list(nullptr, 1);
    // Both objects carry number 1, so the refusal can only come from the difference in type.
    TaviScoreExprStaffListName name(1);
    EXPECT_FALSE(list.CopyAttributes(name));
    EXPECT_EQ(PendingText(), "Input is wrong type.");
}

// ---- Across documents, through slots ----

TEST_F(ScoreExprStaffListTest, ACopyFromAnotherDocumentKeepsStavesWhoseSlotsExistThere) {
    PutList(document, 6, {3, 1, -1}, {2}, u"Mixed");
    // The source has to be created and loaded before NewScore makes the target current.
    TaviScoreExprStaffList source(nullptr, 6);
    ASSERT_TRUE(source.Load());

    const int16_t target = NewScore("Target", 0, 2);
    PutStaff(target, 4, Staff());
    PutStaff(target, 7, Staff());
    // The staves are listed against their numeric order, so slot 1 is staff 7 and slot 2 is staff
    // 4. Staff 2 of the source's parts list sits in slot 2 there and so arrives as staff 4.
    ASSERT_TRUE(simhost::SetStaffList(target, 0, {7, 4}));
    TaviScoreExprStaffList copy(nullptr, 0);
    copy.InitNew(0);
    ASSERT_TRUE(copy.CopyAttributes(source));
    ASSERT_TRUE(copy.Commit());

    // Slot 3 has no staff in the target and is dropped; slot 1 holds staff 7 there; the
    // placeholder stays; the array is padded to whole records.
    EXPECT_EQ(Stored(target, tag::ScoreExprStaffListScore, copy.GetCmper1()), (Elements{7, -1, 0, 0, 0, 0}));
    EXPECT_EQ(Stored(target, tag::ScoreExprStaffListParts, copy.GetCmper1()), (Elements{4, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Stored(target, tag::ScoreExprStaffListName, copy.GetCmper1()).size(), 6u); // "Mixed" terminated
}

TEST_F(ScoreExprStaffListTest, ListsOfTwoDocumentsAreComparedThroughSlots) {
    Tavi::FinaleVersion = 0x0D000000; // old hosts compare the staves
    PutList(document, 9, {1, 0, 0, 0, 0, 0}, {}, u"First");
    TaviScoreExprStaffList source(nullptr, 9);
    ASSERT_TRUE(source.Load());
    // Must be taken before NewScore switches documents, because IsSame needs it to look up the
    // source's staves in the document they came from.
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();

    const int16_t target = NewScore("Target", 0, 2);
    PutStaff(target, 5, Staff());
    PutStaff(target, 8, Staff());
    ASSERT_TRUE(simhost::SetStaffList(target, 0, {8, 5}));
    // Staff 1 of the source is in slot 1, where the target has staff 8, so list 2 matches; staff 5
    // is in slot 2, so list 3 does not. The names are equal and no staff number is shared, which
    // leaves the slot as the only thing that can tell the two apart.
    PutList(target, 2, {8, 0, 0, 0, 0, 0}, {}, u"First");
    PutList(target, 3, {5, 0, 0, 0, 0, 0}, {}, u"First");
    TaviScoreExprStaffList inSlotOne(nullptr, 2), inSlotTwo(nullptr, 3);
    ASSERT_TRUE(inSlotOne.Load() && inSlotTwo.Load());
    EXPECT_TRUE(inSlotOne.IsSame(source, cache));
    EXPECT_FALSE(inSlotTwo.IsSame(source, cache));
}

} // namespace
