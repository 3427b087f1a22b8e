// The staff-set keeper run in the test process: its stored record and the older layout, and the
// per-part, per-slot document record.
#include "../framework/entries/EntryFixture.h"
#include "../framework/markings/DefinitionFixture.h"

#include "HolmarConfig.h"
#include "HolmarDocStore.h"

#include "markings/TaviDocumentSettings.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviUniStringUtil.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using simhost::Host;
using Bytes = std::vector<uint8_t>;

// Presses OK on every framework question (the document-data category is made without asking).
class OkUser final : public TaviAlertPresenter {
public:
    // Controls without a window: the setters discard what they are given and the getters return
    // fixed values, 10 for a width and 0 for a check.
    class Items final : public TaviAlertItems {
    public:
        int CaptionWidth(long) override { return 10; }
        void SetWidth(long, int) override {}
        void SetText(long, const eUniChar16*) override {}
        void Hide(long) override {}
        void FitButtonShiftLeft(long) override {}
        twobyte GetCheck(long) override { return 0; }
        void SetCheck(long, twobyte) override {}
        void Dismiss() override {}
    };
    // Plays a whole modal session in one call: size first, then the window, then command 1 as the
    // press of OK. It returns true whatever the alert puts into dismissed, which serves only as
    // the output argument.
    bool ShowModal(TaviAlert& alert, OpaqueCocoaWindow*) override {
        alert.OnInitializeWindowSize(items);
        alert.OnInitializeWindow(items);
        bool dismissed = false;
        alert.OnCommandExecute(items, 1, dismissed);
        return true;
    }
    Items items;
};

// The using declaration makes PutCategory public here, so that a fixture not derived from
// DefinitionTest can call it as Categories::PutCategory.
struct Categories : definitions::DefinitionTest {
    using DefinitionTest::PutCategory;
};

// Copies with memcpy because the offset need not be aligned for the type. Nothing is checked: the
// caller keeps offset + 2 within the buffer.
void PutI16(Bytes& bytes, size_t offset, int16_t value) {
    std::memcpy(bytes.data() + offset, &value, 2);
}
void PutU32(Bytes& bytes, size_t offset, uint32_t value) {
    std::memcpy(bytes.data() + offset, &value, 4);
}

// Stops at the first zero or after 512 units, so a name without a terminator comes back with 512
// characters and fails the tests that expect 511 or 63.
std::u16string NameOf(const HolmarConfig& config) {
    std::u16string name;
    for (size_t i = 0; i < 512 && config.name[i] != 0; ++i)
        name.push_back(static_cast<char16_t>(config.name[i]));
    return name;
}

// Clears the whole field first, so that nothing of a longer earlier name remains and a zero
// follows the new one. Names over 511 units are cut silently.
void SetName(HolmarConfig& config, const std::u16string& name) {
    std::memset(config.name, 0, sizeof config.name);
    for (size_t i = 0; i < name.size() && i < 511; ++i)
        config.name[i] = name[i];
}

// An older record: header of 166 bytes, then the given staves (id, distance).
Bytes OldRecord(const std::u16string& name, const std::vector<std::pair<int16_t, int16_t>>& staves,
                int16_t storedCount) {
    Bytes bytes(166 + 12 * staves.size(), 0);
    PutI16(bytes, 0, int16_t(bytes.size()));
    PutI16(bytes, 2, 166);
    PutU32(bytes, 4, 0x19000000);
    // The name runs from offset 8 and has room for 64 units: 8 + 2 * 64 = 136, where the next
    // value is written.
    for (size_t i = 0; i < name.size(); ++i)
        PutI16(bytes, 8 + 2 * i, int16_t(name[i]));
    // Four different values, so that a mix-up in the upgrade shows: they must arrive as slot,
    // applyPctg, pctgChoice and staves.
    PutI16(bytes, 136, 4);
    PutI16(bytes, 138, 1);
    PutI16(bytes, 140, 2);
    PutI16(bytes, 142, 3);
    // Independent of staves.size(), so that a test can claim more staves than the bytes hold.
    PutI16(bytes, 162, storedCount);
    PutI16(bytes, 164, 12);
    for (size_t k = 0; k < staves.size(); ++k) {
        PutI16(bytes, 166 + 12 * k, staves[k].first);
        PutI16(bytes, 166 + 12 * k + 2, staves[k].second);
    }
    return bytes;
}

class HollistaneConfig : public EntryTest {
protected:
    void SetUp() override {
        EntryTest::SetUp();
        // Set after the base SetUp so that this value is the one in force. New records take it as
        // their hostVersion.
        Tavi::FinaleVersion = 0x1A100000;
    }
};

TEST_F(HollistaneConfig, NewRecordHasItsSizesCountAndHostVersion) {
    const CfgDataPtr record(3);
    // A header of 1062 bytes and 12 bytes for each entry: three entries give 1098, which totalSize
    // has to repeat.
    ASSERT_EQ(record.Length(), 1062u + 36u);
    const HolmarConfig* config = record.Config();
    EXPECT_EQ(config->totalSize, 1098);
    EXPECT_EQ(config->headerSize, 1062);
    EXPECT_EQ(config->hostVersion, 0x1A100000u);
    EXPECT_EQ(config->entrySize, 12);
    EXPECT_EQ(config->count, 3);
    EXPECT_EQ(record.Count(), 3);
    EXPECT_EQ(record.IndexOfInst(0), 0) << "the entries start zeroed";
}

TEST_F(HollistaneConfig, CountsOutsideTheRecordsRangeAreBounded) {
    struct Case {
        twobyte asked;
        twobyte count;
    };
    const Case cases[] = {
        {twobyte(0x8003), 0},             // bit 0x8000: no staves
        {0x4002, 2},                      // only the low 14 bits count
        {0x3FFF, CfgDataPtr::kMaxStaves}, // its total size must fit its 16-bit field
    };
    for (const Case& c : cases) {
        const CfgDataPtr record(c.asked);
        EXPECT_EQ(record.Count(), c.count) << c.asked;
        EXPECT_EQ(record.Length(), 1062u + 12u * size_t(c.count)) << c.asked;
        // Compared unsigned here and required to be positive as a signed value next: a total of
        // 40000 would pass this check and fail that one. With 12 bytes an entry, 2642 entries
        // (32766 bytes) are the most that stay within 32767.
        EXPECT_EQ(size_t(uint16_t(record.Config()->totalSize)), record.Length()) << c.asked;
        EXPECT_GT(record.Config()->totalSize, 0) << c.asked;
    }
}

TEST_F(HollistaneConfig, CopiesAreDeep) {
    CfgDataPtr record(2);
    record.SetEntry(1, 7, -90);
    CfgDataPtr copy(record);
    // If both records shared one buffer, the original would now read 8 as well.
    copy.SetEntry(1, 8, -20);
    EXPECT_EQ(record.Entry(1).staff, 7);
    EXPECT_EQ(copy.Entry(1).staff, 8);
    CfgDataPtr empty;
    // Assigning a record without bytes must leave the target without any, not with its two earlier
    // entries.
    copy = empty;
    EXPECT_EQ(copy.Length(), 0u);
    EXPECT_EQ(copy.Data(), nullptr);
}

TEST_F(HollistaneConfig, ReallocateKeepsTheHeaderAndZeroesTheEntries) {
    CfgDataPtr record(1);
    SetName(*record.Config(), u"Strings");
    record.Config()->slot = 5;
    record.SetEntry(0, 4, -100);
    // Entries do not survive a change of count: the loop below expects staff 0 even in the first,
    // which held staff 4. A caller has to fill them again afterwards.
    record.Reallocate(3);
    ASSERT_EQ(record.Count(), 3);
    EXPECT_EQ(record.Config()->totalSize, 1062 + 36);
    EXPECT_EQ(NameOf(*record.Config()), u"Strings");
    EXPECT_EQ(record.Config()->slot, 5);
    for (twobyte k = 0; k < 3; ++k)
        EXPECT_EQ(record.Entry(k).staff, 0) << k;

    CfgDataPtr empty;
    // A record that never had bytes gets a complete header here, not only room for entries.
    empty.Reallocate(2);
    EXPECT_EQ(empty.Count(), 2);
    EXPECT_EQ(empty.Config()->headerSize, 1062);
}

TEST_F(HollistaneConfig, IndexOfInstFindsTheStaffsEntry) {
    CfgDataPtr record(3);
    // The staves 4, 9, 2 are not in ascending order, so a search that relied on sorting could miss
    // one.
    record.SetEntry(0, 4, 0);
    record.SetEntry(1, 9, -200);
    record.SetEntry(2, 2, -200);
    EXPECT_EQ(record.IndexOfInst(9), 1);
    EXPECT_EQ(record.IndexOfInst(2), 2);
    EXPECT_EQ(record.IndexOfInst(5), -1);
    EXPECT_EQ(CfgDataPtr().IndexOfInst(4), -1);
}

TEST_F(HollistaneConfig, AStoredCountBeyondTheBytesPresentReadsOnlyTheEntriesThere) {
    CfgDataPtr record(2);
    record.SetEntry(1, 6, -50);
    record.Config()->count = 400; // a damaged record claims more than it holds
    EXPECT_EQ(record.Count(), 2);
    EXPECT_EQ(record.IndexOfInst(6), 1);
    // An absent staff makes the search run to its end, which must be the second entry and not the
    // claimed 400th.
    EXPECT_EQ(record.IndexOfInst(-1), -1);
    record.Config()->count = -4;
    EXPECT_EQ(record.Count(), 0);
}

TEST_F(HollistaneConfig, OlderRecordUpgradesWithItsNameValuesAndEntries) {
    // Only the header grows in the upgrade: 166 + 24 = 190 bytes become 1062 + 24 = 1086, with
    // entries of 12 bytes before and after.
    const Bytes old = OldRecord(u"Winds", {{3, -40}, {5, -300}}, 2);
    CfgDataPtr record;
    record.Assign(old.data(), old.size());
    record.Upgrade();
    ASSERT_EQ(record.Length(), 1062u + 24u);
    const HolmarConfig* config = record.Config();
    EXPECT_EQ(config->headerSize, 1062);
    EXPECT_EQ(config->totalSize, 1086);
    // The version stored in the old record is carried over, not replaced by the 0x1A100000 that
    // the fixture sets.
    EXPECT_EQ(config->hostVersion, 0x19000000u);
    EXPECT_EQ(NameOf(*config), u"Winds");
    EXPECT_EQ(config->slot, 4);
    EXPECT_EQ(config->applyPctg, 1);
    EXPECT_EQ(config->pctgChoice, 2);
    EXPECT_EQ(config->staves, 3);
    EXPECT_EQ(config->entrySize, 12);
    ASSERT_EQ(record.Count(), 2);
    EXPECT_EQ(record.Entry(0).staff, 3);
    EXPECT_EQ(record.Entry(0).distance, -40);
    EXPECT_EQ(record.Entry(1).staff, 5);
    EXPECT_EQ(record.Entry(1).distance, -300);
}

TEST_F(HollistaneConfig, OlderRecordClaimingMoreStavesThanItHoldsKeepsThoseItHolds) {
    // Claims 90 staves in 178 bytes, which hold (178 - 166) / 12 = 1. The upgrade must write that
    // 1 into the count field too, so both Count() and the field are checked.
    const Bytes old = OldRecord(u"Brass", {{3, -40}}, 90);
    CfgDataPtr record;
    record.Assign(old.data(), old.size());
    record.Upgrade();
    ASSERT_EQ(record.Count(), 1);
    EXPECT_EQ(record.Config()->count, 1);
    EXPECT_EQ(record.Entry(0).staff, 3);
}

TEST_F(HollistaneConfig, OlderNameWithoutTerminatorEndsWithinItsField) {
    Bytes old = OldRecord(u"", {}, 0);
    // Fills the name field up to offset 135, so no zero ends the name inside it. The upgrade keeps
    // 63 units and gives up the last for the terminator.
    for (size_t i = 0; i < 64; ++i)
        PutI16(old, 8 + 2 * i, 'x');
    CfgDataPtr record;
    record.Assign(old.data(), old.size());
    record.Upgrade();
    EXPECT_EQ(NameOf(*record.Config()), std::u16string(63, u'x'));
}

TEST_F(HollistaneConfig, UnknownHeaderSizesReadAsAnEmptyRecord) {
    // None of these is 166 or 1062, the two header sizes the upgrade knows. 1061 is one byte short
    // of the current one, and 2000 exceeds the 1200 bytes supplied.
    for (const int16_t header : {int16_t(0), int16_t(100), int16_t(1061), int16_t(2000)}) {
        // With every byte non-zero, anything taken over from the bad record would show in the
        // count or the name.
        Bytes bytes(1200, 0x11);
        PutI16(bytes, 2, header);
        CfgDataPtr record;
        record.Assign(bytes.data(), bytes.size());
        record.Upgrade();
        ASSERT_EQ(record.Length(), 1062u) << header;
        EXPECT_EQ(record.Config()->headerSize, 1062) << header;
        EXPECT_EQ(record.Config()->count, 0) << header;
        EXPECT_EQ(record.Config()->hostVersion, 0x1A100000u) << header;
        EXPECT_EQ(NameOf(*record.Config()), u"") << header;
    }
}

TEST_F(HollistaneConfig, CurrentRecordIsLeftAsItIs) {
    CfgDataPtr record(1);
    SetName(*record.Config(), u"Choir");
    record.SetEntry(0, 2, -10);
    // A copy of all bytes, so that the comparison covers the whole record and not just the fields
    // read by name.
    const Bytes before(record.Data(), record.Data() + record.Length());
    record.Upgrade();
    EXPECT_EQ(Bytes(record.Data(), record.Data() + record.Length()), before);
}

// The document record of a slot and part.
class HollistaneDocStore : public EntryTest {
protected:
    void SetUp() override {
        EntryTest::SetUp();
        TaviAlert::SetPresenter(&user);
        // The cache is global and outlives a test; what an earlier document left there must not
        // answer for the one opened next.
        TaviDocumentSettings::g_docStoreCache.clear();
        Tavi::FinaleVersion = 0x1A100000;
        doc = OpenScore();
        Categories::PutCategory(doc, {4, 4, u"Tempo Alterations", {1, 12, 0}});
    }
    void TearDown() override {
        // The presenter pointer is global while user is a member, so it is withdrawn before the
        // fixture is destroyed.
        TaviAlert::SetPresenter(nullptr);
        EntryTest::TearDown();
    }
    // Stores within an edit of its own. The result is kept until the edit has ended, so a refused
    // store does not leave the edit open.
    tbool Put(twobyte slot, twobyte part, const HolmarConfig& config) {
        FX_StartFinaleEdit_UTF16(u16(u"test"), kHostInterfaceVersion);
        const tbool stored = DocStore::PutToDoc(nullptr, slot, part, config);
        FX_EndFinaleEdit(kHostInterfaceVersion);
        return stored;
    }
    static const eUniChar16* u16(const char16_t* text) { return reinterpret_cast<const eUniChar16*>(text); }

    OkUser user;
    int16_t doc = 0;
};

TEST_F(HollistaneDocStore, RecordCarriesTheValuesAndNameOfItsSlotAndPart) {
    CfgDataPtr record(0);
    HolmarConfig& config = *record.Config();
    SetName(config, u"Strings \u00e9");
    config.applyPctg = 1;
    config.pctgChoice = 3;
    config.staves = 2;
    config.customZoom = 150;
    ASSERT_TRUE(Put(3, 5, config));

    Bytes raw(526, 0);
    // The key holds the part in its high half and the slot in its low half: part 5, slot 3 gives
    // 0x50003. The length is 14 bytes of fixed fields plus 10 of UTF-8: eight for "Strings " and
    // two for the accented letter, with no terminator counted.
    ASSERT_EQ(TaviDocumentSettings::GetDocSettings(20700, (5u << 16) | 3u, raw.data(), 526), 14u + 10u);
    EXPECT_EQ(raw[0], 14);
    // The stored bytes carry no terminator; the zeros raw was filled with end the string.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw.data() + 14)), "Strings \xc3\xa9");

    CfgDataPtr read(0);
    EXPECT_EQ(DocStore::GetFromDoc(3, 5, *read.Config()), 24u);
    EXPECT_EQ(NameOf(*read.Config()), u"Strings \u00e9");
    EXPECT_EQ(read.Config()->applyPctg, 1);
    EXPECT_EQ(read.Config()->pctgChoice, 3);
    EXPECT_EQ(read.Config()->staves, 2);
    EXPECT_EQ(read.Config()->customZoom, 150);
}

TEST_F(HollistaneDocStore, OtherPartsAndSlotsDoNotSeeTheRecord) {
    CfgDataPtr record(0);
    SetName(*record.Config(), u"Part five");
    record.Config()->staves = 2;
    ASSERT_TRUE(Put(3, 5, *record.Config()));
    struct Case {
        twobyte slot;
        twobyte part;
    };
    // Case{5, 3} is the stored pair swapped and catches a key with its halves exchanged. The
    // others differ from it in the part or the slot alone.
    for (const Case c : {Case{3, 0}, Case{3, 4}, Case{5, 3}, Case{2, 5}}) {
        CfgDataPtr read(0);
        // Preset to values unlike the stored ones: a miss returns 0 and must leave the caller's
        // record untouched.
        SetName(*read.Config(), u"kept");
        read.Config()->staves = 3;
        EXPECT_EQ(DocStore::GetFromDoc(c.slot, c.part, *read.Config()), 0u) << c.slot << "/" << c.part;
        EXPECT_EQ(NameOf(*read.Config()), u"kept");
        EXPECT_EQ(read.Config()->staves, 3);
    }
}

TEST_F(HollistaneDocStore, LongNamesAreCutToWholeCharactersWithinTheField) {
    CfgDataPtr record(0);
    // 300 two-byte characters: 600 bytes of UTF-8, cut at 510 (never inside a character).
    SetName(*record.Config(), std::u16string(300, u'\u00e9'));
    ASSERT_TRUE(Put(1, 0, *record.Config()));
    CfgDataPtr read(0);
    // 510 bytes of two each are 255 characters, and the length returned is 524 with the fixed
    // fields.
    EXPECT_EQ(DocStore::GetFromDoc(1, 0, *read.Config()), 14u + 510u);
    EXPECT_EQ(NameOf(*read.Config()), std::u16string(255, u'\u00e9'));
}

TEST_F(HollistaneDocStore, StoredNameWithoutTerminatorEndsWithinItsField) {
    // All 512 name bytes, from offset 14 on, stay 'a' without a zero. Only the size at 0 and the
    // value at 6, read back as staves, are set.
    Bytes raw(526, 'a');
    PutI16(raw, 0, 14);
    PutI16(raw, 6, 1);
    FX_StartFinaleEdit_UTF16(u16(u"test"), kHostInterfaceVersion);
    // Goes past DocStore::PutToDoc, which would cut the name to fit. Key 2 means slot 2 of part 0.
    ASSERT_TRUE(TaviDocumentSettings::PutDocSettings(nullptr, 20700, 2, raw.data(), 526));
    FX_EndFinaleEdit(kHostInterfaceVersion);
    CfgDataPtr read(0);
    EXPECT_EQ(DocStore::GetFromDoc(2, 0, *read.Config()), 526u);
    EXPECT_EQ(NameOf(*read.Config()), std::u16string(511, u'a'));
    EXPECT_EQ(read.Config()->staves, 1);
}

} // namespace
