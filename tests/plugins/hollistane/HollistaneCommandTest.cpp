// The staff-set keeper run in the test process: its stored record and the older layout, and the
// per-part, per-slot document record.
#include "DefinitionFixture.h"
#include "EntryFixture.h"

#include "Holmar.h"
#include "HolmarConfig.h"
#include "HolmarDocStore.h"

#include "ButtonUser.h"
#include "markings/TaviDocumentSettings.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviUtil.h"
#include "score/TaviInstrumentUsed.h"
#include "simhost/StaffLists.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using simhost::Host;
using Bytes = std::vector<uint8_t>;

// The alert window's first and second buttons: OK / Yes and Cancel / No.
constexpr long kYesButton = 1;
constexpr long kNoButton = 2;

// Re-exports the fixture's PutCategory under a public name, so that HollistaneDocStore, which
// derives from EntryTest instead, can call it without an object.
struct Categories : definitions::DefinitionTest {
    using DefinitionTest::PutCategory;
};

// Writes in the machine's own byte order and through memcpy, so an odd offset is fine. Nothing
// checks the range: the buffer must already hold offset + 2 bytes.
void PutI16(Bytes& bytes, size_t offset, int16_t value) {
    std::memcpy(bytes.data() + offset, &value, 2);
}
void PutU32(Bytes& bytes, size_t offset, uint32_t value) {
    std::memcpy(bytes.data() + offset, &value, 4);
}

// Stops at the first zero or after 512 units, so a name that fills its field without a terminator
// still ends here. The tests on unterminated names rely on that bound to see a wrong length
// instead of running on.
std::u16string NameOf(const HolmarConfig& config) {
    std::u16string name;
    for (size_t i = 0; i < 512 && config.name[i] != 0; ++i)
        name.push_back(static_cast<char16_t>(config.name[i]));
    return name;
}

// Clears the whole field first, so nothing of a longer earlier name remains, and copies at most
// 511 units so that the last one stays zero as the terminator.
void SetName(HolmarConfig& config, const std::u16string& name) {
    std::memset(config.name, 0, sizeof config.name);
    for (size_t i = 0; i < name.size() && i < 511; ++i)
        config.name[i] = name[i];
}

// An older record: header of 166 bytes, then the given staves (id, distance).
Bytes OldRecord(const std::u16string& name, const std::vector<std::pair<int16_t, int16_t>>& staves,
                int16_t storedCount) {
    // Everything not written below stays zero. Two staves, for example, give 166 + 24 = 190 bytes.
    Bytes bytes(166 + 12 * staves.size(), 0);
    PutI16(bytes, 0, int16_t(bytes.size()));
    PutI16(bytes, 2, 166);
    // Differs from the 0x1A100000 that the fixtures set as the running version, so a test can tell
    // a version carried over from one newly stamped.
    PutU32(bytes, 4, 0x19000000);
    // The name field ends where the next value starts, at 8 + 2 * 64 = 136, so a name passed in
    // must not exceed 64 units; a longer one would be partly overwritten by the values below.
    for (size_t i = 0; i < name.size(); ++i)
        PutI16(bytes, 8 + 2 * i, int16_t(name[i]));
    // These four values are read back after an upgrade as slot 4, applyPctg 1, pctgChoice 2 and
    // staves 3. They differ from one another so that a mix-up of fields shows.
    PutI16(bytes, 136, 4);
    PutI16(bytes, 138, 1);
    PutI16(bytes, 140, 2);
    PutI16(bytes, 142, 3);
    // The count is independent of the staves really appended, which lets a test build a record
    // that claims more than it holds.
    PutI16(bytes, 162, storedCount);
    PutI16(bytes, 164, 12);
    // Each entry takes 12 bytes: the staff in the first two, the distance in the next two, and the
    // rest zero.
    for (size_t k = 0; k < staves.size(); ++k) {
        PutI16(bytes, 166 + 12 * k, staves[k].first);
        PutI16(bytes, 166 + 12 * k + 2, staves[k].second);
    }
    return bytes;
}

// Loads the text through the library's own string lookup, so expected titles follow the resource
// instead of being spelled out in a test. A null text gives an empty string.
std::u16string Localized(fourbyte id) {
    TaviVarStringUtf16 text;
    text.CreateFromFormatStrID(id);
    std::u16string out;
    for (const eUniChar16* unit = text.GetText(); unit && *unit; ++unit)
        out.push_back(char16_t(*unit));
    return out;
}

class HollistaneConfig : public EntryTest {
protected:
    void SetUp() override {
        EntryTest::SetUp();
        // A fixed version makes the stamp in new and reset records predictable. It is set after
        // the base SetUp so that nothing done there can replace it.
        Tavi::FinaleVersion = 0x1A100000;
    }
};

// Three entries of 12 bytes after the 1062-byte header give 1062 + 36 = 1098, which must be both
// the allocated length and the stored total.
TEST_F(HollistaneConfig, NewRecordHasItsSizesCountAndHostVersion) {
    const CfgDataPtr record(3);
    ASSERT_EQ(record.Length(), 1062u + 36u);
    const HolmarConfig* config = record.Config();
    EXPECT_EQ(config->totalSize, 1098);
    EXPECT_EQ(config->headerSize, 1062);
    EXPECT_EQ(uint32_t{config->hostVersion}, 0x1A100000u);
    EXPECT_EQ(config->entrySize, 12);
    EXPECT_EQ(config->count, 3);
    EXPECT_EQ(record.Count(), 3);
    EXPECT_EQ(record.IndexOfInst(0), 0) << "the entries start zeroed";
}

// The total is a signed 16-bit field, so no more than 2642 entries can fit: 1062 + 12 * 2642 =
// 32766, while one more would give 32778. 0x4002 masked with 0x3FFF leaves 2.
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
        // The equality goes through uint16_t and would also accept a total above 32767 that had
        // turned negative. The check for a positive value below rules that out.
        EXPECT_EQ(size_t(uint16_t(record.Config()->totalSize)), record.Length()) << c.asked;
        EXPECT_GT(record.Config()->totalSize, 0) << c.asked;
    }
}

// Covers both ways of copying. Changing the copy must leave the source's entry at 7, and assigning
// an empty record must drop the old buffer, leaving length 0 and null data.
TEST_F(HollistaneConfig, CopiesAreDeep) {
    CfgDataPtr record(2);
    record.SetEntry(1, 7, -90);
    CfgDataPtr copy(record);
    copy.SetEntry(1, 8, -20);
    EXPECT_EQ(record.Entry(1).staff, 7);
    EXPECT_EQ(copy.Entry(1).staff, 8);
    CfgDataPtr empty;
    copy = empty;
    EXPECT_EQ(copy.Length(), 0u);
    EXPECT_EQ(copy.Data(), nullptr);
}

// The header survives with its name and slot, but the total is worked out again for the new count,
// and the old entry (staff 4) is discarded instead of being kept as the first of three.
TEST_F(HollistaneConfig, ReallocateKeepsTheHeaderAndZeroesTheEntries) {
    CfgDataPtr record(1);
    SetName(*record.Config(), u"Strings");
    record.Config()->slot = 5;
    record.SetEntry(0, 4, -100);
    record.Reallocate(3);
    ASSERT_EQ(record.Count(), 3);
    EXPECT_EQ(record.Config()->totalSize, 1062 + 36);
    EXPECT_EQ(NameOf(*record.Config()), u"Strings");
    EXPECT_EQ(record.Config()->slot, 5);
    for (twobyte k = 0; k < 3; ++k)
        EXPECT_EQ(record.Entry(k).staff, 0) << k;

    // An empty record has no header to keep, so Reallocate has to create one with its sizes filled
    // in.
    CfgDataPtr empty;
    empty.Reallocate(2);
    EXPECT_EQ(empty.Count(), 2);
    EXPECT_EQ(empty.Config()->headerSize, 1062);
}

// The result is the entry's position, not its staff number. Entries 1 and 2 share the distance
// -200, so only the staff can tell them apart. A staff that is not listed, or a record without
// data, gives -1.
TEST_F(HollistaneConfig, IndexOfInstFindsTheStaffsEntry) {
    CfgDataPtr record(3);
    record.SetEntry(0, 4, 0);
    record.SetEntry(1, 9, -200);
    record.SetEntry(2, 2, -200);
    EXPECT_EQ(record.IndexOfInst(9), 1);
    EXPECT_EQ(record.IndexOfInst(2), 2);
    EXPECT_EQ(record.IndexOfInst(5), -1);
    EXPECT_EQ(CfgDataPtr().IndexOfInst(4), -1);
}

// Count is limited by the bytes behind the header: (1086 - 1062) / 12 = 2, whatever the stored 400
// says. The lookup has to stop at the same bound, and a negative stored count reads as 0.
TEST_F(HollistaneConfig, AStoredCountBeyondTheBytesPresentReadsOnlyTheEntriesThere) {
    CfgDataPtr record(2);
    record.SetEntry(1, 6, -50);
    record.Config()->count = 400; // a damaged record claims more than it holds
    EXPECT_EQ(record.Count(), 2);
    EXPECT_EQ(record.IndexOfInst(6), 1);
    EXPECT_EQ(record.IndexOfInst(-1), -1);
    record.Config()->count = -4;
    EXPECT_EQ(record.Count(), 0);
}

// The header grows from 166 to 1062 bytes, so the total goes from 190 to 1086 and the entries move
// to the new offset. The stored host version is kept, not replaced by the running one.
TEST_F(HollistaneConfig, OlderRecordUpgradesWithItsNameValuesAndEntries) {
    const Bytes old = OldRecord(u"Winds", {{3, -40}, {5, -300}}, 2);
    CfgDataPtr record;
    record.Assign(old.data(), old.size());
    record.Upgrade();
    ASSERT_EQ(record.Length(), 1062u + 24u);
    const HolmarConfig* config = record.Config();
    EXPECT_EQ(config->headerSize, 1062);
    EXPECT_EQ(config->totalSize, 1086);
    EXPECT_EQ(uint32_t{config->hostVersion}, 0x19000000u);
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

// The record says 90 staves but only 12 bytes follow its header, so one entry is kept. The stored
// count itself must be corrected as well, not just the value that Count returns.
TEST_F(HollistaneConfig, OlderRecordClaimingMoreStavesThanItHoldsKeepsThoseItHolds) {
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
    // Fills the field to its last unit, bytes 8 to 135, with the slot value following directly at
    // 136. The upgrade must end the name inside the field, so 63 of the 64 units remain.
    for (size_t i = 0; i < 64; ++i)
        PutI16(old, 8 + 2 * i, 'x');
    CfgDataPtr record;
    record.Assign(old.data(), old.size());
    record.Upgrade();
    EXPECT_EQ(NameOf(*record.Config()), std::u16string(63, u'x'));
}

// The header already has the current size, so there is no layout to convert, yet Upgrade still has
// to put a zero in the last unit of the name. The 512 units fill bytes 8 to 1031, and the slot at
// 1032 must not be touched.
TEST_F(HollistaneConfig, CurrentNameWithoutTerminatorEndsWithinItsField) {
    Bytes bytes(1062, 0);
    PutI16(bytes, 0, 1062);
    PutI16(bytes, 2, 1062);
    for (size_t i = 0; i < 512; ++i)
        PutI16(bytes, 8 + 2 * i, 'x');
    PutI16(bytes, 1032, 5);
    CfgDataPtr record;
    record.Assign(bytes.data(), bytes.size());
    record.Upgrade();
    ASSERT_EQ(record.Length(), 1062u);
    EXPECT_EQ(record.Config()->name[511], 0);
    EXPECT_EQ(NameOf(*record.Config()), std::u16string(511, u'x'));
    EXPECT_EQ(record.Config()->slot, 5) << "the rest of the header stays";
}

TEST_F(HollistaneConfig, UnknownHeaderSizesReadAsAnEmptyRecord) {
    // None of these is one of the two known sizes, 166 and 1062. 1061 is a near miss, and 2000 is
    // also larger than the 1200 bytes present.
    for (const int16_t header : {int16_t(0), int16_t(100), int16_t(1061), int16_t(2000)}) {
        // A non-zero filling makes any byte carried over from the rejected record show up in the
        // count, the version or the name checked below.
        Bytes bytes(1200, 0x11);
        PutI16(bytes, 2, header);
        CfgDataPtr record;
        record.Assign(bytes.data(), bytes.size());
        record.Upgrade();
        ASSERT_EQ(record.Length(), 1062u) << header;
        EXPECT_EQ(record.Config()->headerSize, 1062) << header;
        EXPECT_EQ(record.Config()->count, 0) << header;
        EXPECT_EQ(uint32_t{record.Config()->hostVersion}, 0x1A100000u) << header;
        EXPECT_EQ(NameOf(*record.Config()), u"") << header;
    }
}

// Compares the whole record byte by byte, so calling Upgrade on a record that is already current
// is shown to change neither header nor entries.
TEST_F(HollistaneConfig, CurrentRecordIsLeftAsItIs) {
    CfgDataPtr record(1);
    SetName(*record.Config(), u"Choir");
    record.SetEntry(0, 2, -10);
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
        // The cache is static and outlives a test, so it is emptied before a new score is opened;
        // otherwise records from an earlier test could be found for this one.
        TaviDocumentSettings::g_docStoreCache.clear();
        Tavi::FinaleVersion = 0x1A100000;
        doc = OpenScore();
        Categories::PutCategory(doc, {4, 4, u"Tempo Alterations", {1, 12, 0}});
    }
    // The presenter points at a member of this fixture, so it is unregistered before the fixture
    // goes away and leaves the pointer dangling.
    void TearDown() override {
        TaviAlert::SetPresenter(nullptr);
        EntryTest::TearDown();
    }
    // Stores the record inside an edit of its own and closes the edit whether or not the store
    // succeeded. The result is handed on for the caller to check.
    tbool Put(twobyte slot, twobyte part, const HolmarConfig& config) {
        FX_StartFinaleEdit_UTF16(u16(u"test"), kHostInterfaceVersion);
        const tbool stored = DocStore::PutToDoc(nullptr, slot, part, config);
        FX_EndFinaleEdit(kHostInterfaceVersion);
        return stored;
    }
    // Only reinterprets the pointer: it relies on both character types being 16 bits wide, and the
    // text must outlive the call that uses it.
    static const eUniChar16* u16(const char16_t* text) { return reinterpret_cast<const eUniChar16*>(text); }

    ButtonUser user;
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
    // The key holds the part in the upper 16 bits and the slot in the lower, here part 5 and slot
    // 3. The length is the 14-byte header plus 10 bytes of UTF-8: eight for "Strings " and two for
    // the accented letter, with the terminator not counted.
    ASSERT_EQ(TaviDocumentSettings::GetDocSettings(20700, (5u << 16) | 3u, raw.data(), 526), 14u + 10u);
    EXPECT_EQ(raw[0], 14);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw.data() + 14)), "Strings \xc3\xa9");

    CfgDataPtr read(0);
    // Reads into a fresh record, so the values below can only come from the document. The return
    // value is the stored length, 14 + 10 = 24.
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
    // Each pair differs from the stored slot 3, part 5 in at least one half. {5, 3} is the same
    // two numbers swapped, which would match if the key mixed up its halves.
    for (const Case c : {Case{3, 0}, Case{3, 4}, Case{5, 3}, Case{2, 5}}) {
        CfgDataPtr read(0);
        // The target is filled beforehand because a miss must return 0 and leave the caller's
        // values alone, not reset them.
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
    // The name field has 512 bytes including its terminator, so at most 511 bytes of text fit. 255
    // characters take 510, and byte 511 would be the first half of the next one, so the cut falls
    // at 510.
    EXPECT_EQ(DocStore::GetFromDoc(1, 0, *read.Config()), 14u + 510u);
    EXPECT_EQ(NameOf(*read.Config()), std::u16string(255, u'\u00e9'));
}

TEST_F(HollistaneDocStore, StoredNameWithoutTerminatorEndsWithinItsField) {
    // 526 is the full record, 14 bytes of header and 512 of name, so the name has no zero
    // anywhere. Only the header size and the staves choice are then set to real values.
    Bytes raw(526, 'a');
    PutI16(raw, 0, 14);
    PutI16(raw, 6, 1);
    FX_StartFinaleEdit_UTF16(u16(u"test"), kHostInterfaceVersion);
    // Writes the raw record past DocStore, which would have ended the name itself. Key 2 means
    // slot 2 with part 0 in the upper half.
    ASSERT_TRUE(TaviDocumentSettings::PutDocSettings(nullptr, 20700, 2, raw.data(), 526));
    FX_EndFinaleEdit(kHostInterfaceVersion);
    CfgDataPtr read(0);
    EXPECT_EQ(DocStore::GetFromDoc(2, 0, *read.Config()), 526u);
    EXPECT_EQ(NameOf(*read.Config()), std::u16string(511, u'a'));
    EXPECT_EQ(read.Config()->staves, 1);
}

// The command over a two-staff score: the host list of a staff set and the view commands.
class HollistaneCommand : public HollistaneDocStore {
protected:
    // A command of the slot item (menu index = slot) recalling a stored list of staves.
    std::unique_ptr<Holmar> Command(twobyte slot, const std::vector<std::pair<int16_t, int16_t>>& staves) {
        // The slot is passed as the menu index and also put in the record below, so both agree on
        // which set is recalled.
        auto plugIn = std::make_unique<Holmar>(Host::Get().MainWindow(), Holmar::kSettingsID, slot);
        CfgDataPtr record(twobyte(staves.size()));
        for (size_t k = 0; k < staves.size(); ++k)
            record.SetEntry(twobyte(k), staves[k].first, staves[k].second);
        record.Config()->slot = slot;
        record.Config()->staves = HolmarConfig::kStavesStored;
        // Without a percentage choice a recall adds no zoom command, which keeps the expected
        // command lists down to view and set.
        record.Config()->pctgChoice = HolmarConfig::kNoPctgChoice;
        SetName(*record.Config(), u"Set");
        plugIn->Config() = record;
        return plugIn;
    }
    // Starts from the current state and changes the one flag, so the score's other view settings
    // stay as they are.
    void SetView(bool pageView) {
        simhost::ViewState view = Host::Get().GetViewState(doc);
        view.pageView = pageView;
        ASSERT_TRUE(Host::Get().SetViewState(doc, view));
    }
    static std::vector<uint32_t> Commands() { return Host::Get().MenuCommands(); }
    // Offsets of the list's slots 1..n.
    static std::vector<fourbyte> Offsets(uint16_t list, size_t n) {
        std::vector<fourbyte> offsets;
        for (size_t slot = 1; slot <= n; ++slot) {
            TaviInstrumentUsed used(list, twobyte(slot), 0);
            // A slot that does not load is reported as 1. The offsets that the tests expect are
            // all negative, so a missing slot cannot pass for a real one.
            offsets.push_back(used.Load() ? used.Offset() : 1);
        }
        return offsets;
    }
};

// The host's staff-set lists are numbered from set 1, so set 2 is the one after the first.
constexpr uint16_t kSet2 = simhost::kFirstStaffSetList + 1;

TEST_F(HollistaneCommand, StoredStavesPresentAreWrittenAtTheSumOfTheirDistancesAndTheRestOfTheListGoes) {
    ASSERT_TRUE(simhost::SetStaffList(doc, kSet2, {2, 1, 2, 1}));
    // Staff 7 is not in the two-staff score, so it is skipped together with its distance: staff 2
    // lands at -100 - 200 = -300, not at -350. The list held four slots before, and the two left
    // over must be removed.
    auto plugIn = Command(2, {{1, -100}, {7, -50}, {2, -200}});
    FX_StartFinaleEdit_UTF16(u16(u"test"), kHostInterfaceVersion);
    EXPECT_EQ(plugIn->ReplaceFinaleSet(), 2);
    FX_EndFinaleEdit(kHostInterfaceVersion);
    EXPECT_EQ(simhost::StaffList(doc, kSet2), (std::vector<int16_t>{1, 2}));
    EXPECT_EQ(Offsets(kSet2, 2), (std::vector<fourbyte>{-100, -300}));
}

TEST_F(HollistaneCommand, RecallInPageViewSwitchesToScrollViewThenToTheSet) {
    SetView(true);
    auto plugIn = Command(2, {{2, -80}});
    EXPECT_EQ(plugIn->DoPlugIn(nullptr, nullptr), 0) << "the view changed";
    // The order matters here: the view is switched to scroll view first, and the set is selected
    // after that.
    EXPECT_EQ(Commands(), (std::vector<uint32_t>{MakeTag("VwSc"), MakeTag("StS2")}));
    EXPECT_EQ(simhost::StaffList(doc, kSet2), (std::vector<int16_t>{2}));
    // Writing the list and storing the document record must form a single undo step for the user.
    EXPECT_EQ(Host::Get().UndoSteps(doc).size(), 1u);
    CfgDataPtr read(0);
    EXPECT_GT(DocStore::GetFromDoc(2, 0, *read.Config()), 0u);
    EXPECT_EQ(NameOf(*read.Config()), u"Set");
}

TEST_F(HollistaneCommand, SetWhoseStavesAllLeftTheDocumentShowsEveryStaff) {
    SetView(false);
    ASSERT_TRUE(simhost::SetStaffList(doc, kSet2, {1, 2}));
    // Neither staff exists in the score, so nothing can be written: the old list {1, 2} is emptied
    // and the command for set 0 is run instead of the one for set 2.
    auto plugIn = Command(2, {{5, -80}, {6, -90}});
    EXPECT_EQ(plugIn->DoPlugIn(nullptr, nullptr), 0);
    EXPECT_EQ(Commands(), (std::vector<uint32_t>{MakeTag("StS0")}));
    EXPECT_TRUE(simhost::StaffList(doc, kSet2).empty());
}

TEST_F(HollistaneCommand, ViewPercentageChoiceRunsItsCommandAfterTheEdit) {
    struct Case {
        twobyte choice;
        const char* command;
    };
    // Choices 1 to 3 have a command each. 18 and 0 lie outside that range and fall back to the
    // second.
    const Case cases[] = {{1, "VZm1"}, {2, "VZm2"}, {3, "VZm3"}, {18, "VZm2"}, {0, "VZm2"}};
    SetView(false);
    for (const Case& c : cases) {
        auto plugIn = Command(3, {{1, -80}});
        plugIn->Config().Config()->applyPctg = 1;
        plugIn->Config().Config()->pctgChoice = c.choice;
        // The host's command log grows over the cases, so the new entries are counted from here.
        // Two are expected, as the score is already in scroll view, and the zoom command must be
        // the last.
        const size_t before = Commands().size();
        plugIn->DoPlugIn(nullptr, nullptr);
        ASSERT_EQ(Commands().size(), before + 2) << c.choice;
        EXPECT_EQ(Commands().back(), MakeTag(c.command[0], c.command[1], c.command[2], c.command[3])) << c.choice;
        EXPECT_EQ(Host::Get().EditDepth(doc), 0) << c.choice;
    }
}

TEST_F(HollistaneCommand, FailedListWriteCancelsTheEditAndChangesNothing) {
    SetView(false);
    ASSERT_TRUE(simhost::SetStaffList(doc, kSet2, {1}));
    // Both calls are made to fail because a list slot may be written either by creating it or by
    // saving an existing one.
    Host::Get().FailCall("FX_CreateEData", tag::InstrumentUsed);
    Host::Get().FailCall("FX_SaveEData", tag::InstrumentUsed);
    auto plugIn = Command(2, {{2, -80}, {1, -20}});
    EXPECT_EQ(plugIn->DoPlugIn(nullptr, nullptr), 0);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(Host::Get().EditDepth(doc), 0);
    EXPECT_TRUE(Host::Get().UndoSteps(doc).empty());
    EXPECT_EQ(simhost::StaffList(doc, kSet2), (std::vector<int16_t>{1}));
    // DoPlugIn must deal with the error itself: it shows an alert, leaves no pending exception,
    // closes the edit without an undo step and runs no view command.
    EXPECT_EQ(Tavi::pException, nullptr) << "the error was shown";
    EXPECT_FALSE(Host::Get().Alerts().empty());
}

TEST_F(HollistaneCommand, MissingStoredStaffAsksWhetherToGoOn) {
    struct Case {
        std::vector<std::pair<int16_t, int16_t>> staves;
        long button; // the button the user presses; 0: no question expected
        bool goesOn;
    };
    const Case cases[] = {
        {{{1, 0}, {2, -100}}, 0, true},
        {{{1, 0}, {9, -100}}, kYesButton, true},
        {{{9, 0}}, kNoButton, false},
    };
    // A non-empty host list keeps DoDialog from opening its window, since a stored-staves item
    // whose host list is empty would show it.
    ASSERT_TRUE(simhost::SetStaffList(doc, kSet2, {1}));
    for (const Case& c : cases) {
        user.button = c.button;
        // The presenter counts questions over all the cases, so only the difference belongs to
        // this one. It is compared before DoDialog runs, which keeps that call out of the count.
        const int before = user.asked;
        auto plugIn = Command(2, c.staves);
        plugIn->ResetAlerts();
        EXPECT_EQ(plugIn->HolmarIsForThisDoc() != 0, c.goesOn) << c.button;
        EXPECT_EQ(user.asked - before, c.button ? 1 : 0) << c.button;
        EXPECT_EQ(plugIn->DoDialog(nullptr, nullptr) != 0, c.goesOn) << "a slot item recalls without its dialog";
    }
}

// A command whose options window is confirmed at once, noting the titles it was opened with.
class ConfirmingHolmar final : public Holmar {
public:
    using Holmar::Holmar;
    std::vector<std::u16string> titles;

protected:
    // Stands in for the modal window: it keeps a copy of the title and returns 1, the value for a
    // confirmed dialog, so DoDialog carries on without user input.
    twobyte RunDialog(const eUniChar16* title) override {
        std::u16string text;
        for (const eUniChar16* unit = title; unit && *unit; ++unit)
            text.push_back(char16_t(*unit));
        titles.push_back(text);
        return 1;
    }
};

TEST_F(HollistaneCommand, SlotItemRecallsWithoutItsWindowUnlessItsStoredListIsEmptyInTheHost) {
    struct Case {
        std::vector<int16_t> hostList;
        int16_t staves;
        size_t windows;
        twobyte recall;
    };
    // Only stored staves with an empty host list open the window, and then the recall flag is 0.
    // Selected staves are taken from the region, so an empty host list does not matter to them.
    const Case cases[] = {
        {{1, 2}, HolmarConfig::kStavesStored, 0, 1},
        {{}, HolmarConfig::kStavesStored, 1, 0},
        {{}, HolmarConfig::kStavesSelected, 0, 1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(simhost::SetStaffList(doc, kSet2, c.hostList));
        ConfirmingHolmar plugIn(Host::Get().MainWindow(), Holmar::kSettingsID, 2);
        plugIn.Config() = CfgDataPtr(0);
        plugIn.Config().Config()->staves = c.staves;
        EXPECT_EQ(plugIn.DoDialog(nullptr, nullptr), 1) << c.staves;
        EXPECT_EQ(plugIn.titles.size(), c.windows) << c.staves;
        EXPECT_EQ(plugIn.RecallFlag(), c.recall) << c.staves;
        for (const std::u16string& title : plugIn.titles)
            EXPECT_EQ(title, Localized(20752)) << "titled after its slot";
    }
}

TEST_F(HollistaneCommand, TheOwnItemsWindowIsTitledWithTheNameAndTheItemsText) {
    // Menu index 0 is the plug-in's own item, which shows its window where a slot item may recall
    // directly.
    ConfirmingHolmar plugIn(Host::Get().MainWindow(), Holmar::kSettingsID, 0);
    plugIn.Config() = CfgDataPtr(0);
    EXPECT_EQ(plugIn.DoDialog(nullptr, nullptr), 1);
    ASSERT_EQ(plugIn.titles.size(), 1u);
    EXPECT_EQ(plugIn.titles[0], Localized(Holmar::kNameID) + u" " + Localized(Holmar::kUndoStringID));
}

// The score's own list with staff 1 at -50 and staff 2 at -300 EVPU.
class HollistaneRegion : public HollistaneCommand {
protected:
    void SetUp() override {
        HollistaneCommand::SetUp();
        // The list must exist before its offsets are set. The calls below take the list, slot,
        // staff and offset, and they need an open edit.
        ASSERT_TRUE(simhost::SetStaffList(doc, 0, {1, 2}));
        FX_StartFinaleEdit_UTF16(u16(u"offsets"), kHostInterfaceVersion);
        ASSERT_TRUE(Holmar::CreateOneStaffInSet(0, 1, 1, -50));
        ASSERT_TRUE(Holmar::CreateOneStaffInSet(0, 2, 2, -300));
        FX_EndFinaleEdit(kHostInterfaceVersion);
    }
    // A slot item's command whose work region is slots first..last of the score's list, measure 1.
    std::unique_ptr<Holmar> RegionCommand(twobyte slot, twobyte first, twobyte last, int16_t staves) {
        // Passes no stored staves, so whatever entries a test finds later were read from the
        // region.
        auto plugIn = Command(slot, {});
        plugIn->Config().Config()->staves = staves;
        // The end time is the largest 32-bit value, so the region takes in measure 1 to its end
        // whatever its length.
        EREGION selection{{0, first, 1, 0}, {0, last, 1, 0x7FFFFFFF}};
        EREGION whole = Host::Get().WholeDocumentRegion(doc);
        // The selection is set in the host as well as handed to the command, so both see the same
        // region.
        EXPECT_TRUE(Host::Get().SetSelection(doc, &selection));
        plugIn->GetWorkRegion(&selection, &whole);
        return plugIn;
    }
    static std::vector<std::pair<int16_t, int16_t>> Entries(const CfgDataPtr& record) {
        std::vector<std::pair<int16_t, int16_t>> entries;
        for (twobyte k = 0; k < record.Count(); ++k)
            entries.emplace_back(record.Entry(k).staff, record.Entry(k).distance);
        return entries;
    }
};

TEST_F(HollistaneRegion, RegionGivesOneEntryPerSlotWithItsDistanceFromTheStaffAbove) {
    using Entries_ = std::vector<std::pair<int16_t, int16_t>>;
    auto both = RegionCommand(2, 1, 2, HolmarConfig::kStavesStored);
    ASSERT_TRUE(both->Config().PopulateFromRegion(both->WorkRegion()));
    // The list holds offsets from the top while entries hold distances from the staff above: -300
    // - (-50) = -250 for staff 2.
    EXPECT_EQ(Entries(both->Config()), (Entries_{{1, -50}, {2, -250}}));
    // The first entry carries the first staff's own offset in the list.
    auto lower = RegionCommand(2, 2, 2, HolmarConfig::kStavesStored);
    ASSERT_TRUE(lower->Config().PopulateFromRegion(lower->WorkRegion()));
    EXPECT_EQ(Entries(lower->Config()), (Entries_{{2, -50}}));
}

TEST_F(HollistaneRegion, SelectedStavesOrThoseWithEntriesAreWrittenAtTheScoresDistances) {
    // The qualified name is needed because Put of HollistaneDocStore hides the one from EntryTest.
    // It puts a single note on staff 2, so staff 1 stays without music.
    EntryTest::Put(doc, 2, 1, 0, {Note(1024, {0})});
    struct Case {
        int16_t staves;
        twobyte first;
        std::vector<int16_t> list;
        std::vector<fourbyte> offsets;
    };
    const Case cases[] = {
        {HolmarConfig::kStavesSelected, 1, {1, 2}, {-50, -300}},
        {HolmarConfig::kStavesSelected, 2, {2}, {-50}},
        // Widened to every staff; only staff 2 holds music.
        {HolmarConfig::kStavesWithEntries, 1, {2}, {-50}},
    };
    for (const Case& c : cases) {
        auto plugIn = RegionCommand(2, c.first, 2, c.staves);
        FX_StartFinaleEdit_UTF16(u16(u"test"), kHostInterfaceVersion);
        // The distances are summed again when written: -50 and -250 give -50 and -300. The cases
        // share one list, so the second also shows that the slot left from the first is removed.
        EXPECT_EQ(plugIn->ReplaceFinaleSet(), twobyte(c.list.size())) << c.staves;
        FX_EndFinaleEdit(kHostInterfaceVersion);
        EXPECT_EQ(simhost::StaffList(doc, kSet2), c.list) << c.staves << "/" << c.first;
        EXPECT_EQ(Offsets(kSet2, c.list.size()), c.offsets) << c.staves << "/" << c.first;
    }
}

TEST_F(HollistaneRegion, FirstReadTakesTheRegionAndTheSlotsDocumentRecord) {
    auto plugIn = RegionCommand(2, 1, 2, 0);
    // With no record for slot 2 in the document yet, the name comes from the document's window and
    // the two choices take their defaults. The two entries come from the region's two slots.
    plugIn->ReadConfig();
    const HolmarConfig* config = plugIn->Config().Config();
    EXPECT_EQ(config->slot, 2);
    EXPECT_EQ(config->pctgChoice, HolmarConfig::kNoPctgChoice);
    EXPECT_EQ(config->staves, HolmarConfig::kStavesStored);
    EXPECT_FALSE(NameOf(*config).empty()) << "the document's window name";
    EXPECT_EQ(plugIn->Config().Count(), 2);

    CfgDataPtr stored(0);
    SetName(*stored.Config(), u"Brass");
    stored.Config()->staves = HolmarConfig::kStavesSelected;
    stored.Config()->pctgChoice = 1;
    ASSERT_TRUE(Put(2, 0, *stored.Config()));
    // A new command is built, so that the values seen next come from the record just stored and
    // not from the read above.
    auto again = RegionCommand(2, 1, 2, 0);
    again->ReadConfig();
    EXPECT_EQ(NameOf(*again->Config().Config()), u"Brass");
    EXPECT_EQ(again->Config().Config()->staves, HolmarConfig::kStavesSelected);
    EXPECT_EQ(again->Config().Config()->pctgChoice, 1);
    // The document record carries no staves, so even with a record present the two entries still
    // come from the region.
    EXPECT_EQ(again->Config().Count(), 2);

    // The document's values read as the stored ones do: no staves choice is the stored list, a
    // choice past the three is none.
    struct {
        int16_t storedChoice, readChoice;
    } const choices[] = {{9, HolmarConfig::kNoPctgChoice}, {4, HolmarConfig::kNoPctgChoice}, {3, 3}};
    for (const auto& c : choices) {
        stored.Config()->staves = 0;
        stored.Config()->pctgChoice = c.storedChoice;
        ASSERT_TRUE(Put(2, 0, *stored.Config()));
        auto third = RegionCommand(2, 1, 2, 0);
        third->ReadConfig();
        EXPECT_EQ(third->Config().Config()->staves, HolmarConfig::kStavesStored) << c.storedChoice;
        EXPECT_EQ(third->Config().Config()->pctgChoice, c.readChoice) << c.storedChoice;
    }
}

TEST_F(HollistaneRegion, OnlyThePlugInsOwnItemStoresItsDefinitionInThePreferences) {
    auto slotItem = RegionCommand(2, 1, 2, HolmarConfig::kStavesSelected);
    SetName(*slotItem->Config().Config(), u"Slot item");
    slotItem->WriteConfig();
    // This read has to come before the own item is written below, or it would find that definition
    // instead of the first-run defaults.
    auto firstRead = RegionCommand(0, 1, 2, 0);
    firstRead->ReadConfig();
    EXPECT_NE(NameOf(*firstRead->Config().Config()), u"Slot item");
    // Nothing stored and no staff set shown: the defaults of a first run.
    EXPECT_EQ(firstRead->Config().Config()->slot, 8);
    EXPECT_EQ(firstRead->Config().Config()->applyPctg, 0);
    EXPECT_EQ(firstRead->Config().Config()->pctgChoice, HolmarConfig::kNoPctgChoice);

    auto ownItem = RegionCommand(0, 1, 2, HolmarConfig::kStavesSelected);
    SetName(*ownItem->Config().Config(), u"Own item");
    ownItem->Config().Config()->slot = 6;
    ownItem->WriteConfig();
    // The region now covers one slot where the writing command had two, so a count of 1 proves
    // that the staves were not taken from the stored definition.
    auto read = RegionCommand(0, 2, 2, 0);
    read->ReadConfig();
    const HolmarConfig* config = read->Config().Config();
    EXPECT_EQ(NameOf(*config), u"Own item");
    EXPECT_EQ(config->staves, HolmarConfig::kStavesSelected);
    EXPECT_EQ(config->slot, 6) << "no staff set is shown, so the stored slot stays";
    EXPECT_EQ(read->Config().Count(), 1) << "the staves come from the region";
}

TEST_F(HollistaneRegion, OlderDefinitionStoredUnderTheOldNumberIsReadAndUpgraded) {
    auto plugIn = RegionCommand(0, 1, 2, 0);
    char name[256] = {};
    // The settings are filed under the plug-in's name as narrow text, so the name is converted
    // before it can serve as the key.
    TaviUniStringUtil::UniChar_Nativeencode(name, plugIn->PlugInName(), sizeof name);
    Bytes old = OldRecord(u"Old winds", {{2, -10}}, 1);
    // Replaces the staves value that OldRecord writes at byte 142 with the choice this test looks
    // for after the upgrade.
    PutI16(old, 142, HolmarConfig::kStavesSelected);
    ASSERT_TRUE(TaviUtil::ZEPH_PutSettings(MakeTag("ZECF"), 20700, old.data(), fourbyte(old.size()), name, 0));
    plugIn->ReadConfig();
    const HolmarConfig* config = plugIn->Config().Config();
    EXPECT_EQ(config->headerSize, 1062);
    EXPECT_EQ(NameOf(*config), u"Old winds");
    EXPECT_EQ(config->staves, HolmarConfig::kStavesSelected);
    EXPECT_EQ(config->slot, 4);
    // The old record lists one staff and the region covers two, so the count shows which of them
    // was used.
    EXPECT_EQ(plugIn->Config().Count(), 2) << "the staves come from the region";
}

} // namespace
