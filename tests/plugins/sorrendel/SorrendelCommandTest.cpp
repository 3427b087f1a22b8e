// The tie adjuster's command, run in the test process on small scores: its options record and the
// conversion of older records, what is written back, the filters, the changes of ties, the
// tie-end fix-ups at and after a system's start, and its errors.
#include "EntryFixture.h"
#include "ExpressionFixture.h"
#include "testsupport/DocumentDiff.h"

#include "BundleFaultSweep.h"
#include "Sorrendel.h"

#include "entries/TaviEntryPtr.h"
#include "entries/TaviNotePtr.h"
#include "entries/TaviTGFPtr.h"
#include "entries/TaviTie.h"
#include "host/smart_shapes.h"
#include "host/ties.h"
#include "markings/TaviSmartShape.h"
#include "platform/text.h"
#include "runtime/TaviUtil.h"
#include "simhost/Layout.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Frozen stems: the tests decide every entry's stem direction.
constexpr uint32_t kUp = kEntryFreezeStem | kEntryStemUp;
// StoreBytes and StoredBytes both use this tag, together with kBaseID and kName, so a test that
// writes a record reads back the same one the plug-in works on.
constexpr ufourbyte kOptionsTag = MakeTag("ZECF");
constexpr const char* kName = "Sorrendel";

// Two bits in one mask. A check against the whole mask asks for both bits to be set, while a check
// for zero asks that neither is left.
constexpr uint32_t kAccidentalShown = 0x01000002;
constexpr uint32_t kAccidentalParentheses = 0x00800000;

using Bytes = std::vector<uint8_t>;

// The bytes of a record with 16-bit words set at byte offsets; size bytes long.
Bytes Record(size_t size, std::initializer_list<std::pair<size_t, int16_t>> words) {
    // Every word a caller does not list stays 0, so a table row names the words that matter to it
    // and the rest of the record reads as zero.
    Bytes bytes(size, 0);
    for (const auto& [offset, value] : words) {
        // The low byte goes first: -12 is 0xFFF4 and is stored as F4 FF. Going through uint16_t
        // keeps the shift on an unsigned value. Offsets are not checked, so offset + 1 must lie
        // below size; Record(22, ...) can set the word at 20 at the latest.
        bytes[offset] = uint8_t(uint16_t(value) & 0xFF);
        bytes[offset + 1] = uint8_t(uint16_t(value) >> 8);
    }
    return bytes;
}

// Reads by byte offset instead of by field name, so the tests pin the layout of the record and not
// just its values. memcpy copes with any alignment; the offset must leave two bytes inside the
// record.
int16_t WordAt(const SorrendelConfig& config, size_t offset) {
    int16_t value = 0;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(&config) + offset, sizeof value);
    return value;
}

// Tests usually open a score, take the options from OpenOptions, set a few fields through that
// reference, call Apply and then read the ties again from the document. The plug-in object and its
// options live for the whole test, so settings carry over from one Apply to the next unless
// OpenOptions is called again.
class SorrendelCommand : public EntryTest {
protected:
    void TearDown() override {
        // The plug-in was built on the host's main window, so it is destroyed before the base
        // fixture takes its own part down.
        plugIn.reset();
        EntryTest::TearDown();
    }

    Sorrendel& PlugIn() {
        // Built on first use and then kept, so a test that sets options or reads the configuration
        // talks to the same object that later runs the command.
        if (!plugIn)
            plugIn = std::make_unique<Sorrendel>(simhost::Host::Get().MainWindow(), Sorrendel::kBaseID, 0, kName);
        return *plugIn;
    }

    // Options a user without stored options gets, with the filters that depend on the staff
    // position and on the staff lines opened, and nothing to change.
    SorrendelConfig& OpenOptions() {
        SorrendelConfig& config = PlugIn().Config();
        // Cleared before the defaults are filled in, so a loop that calls OpenOptions for each row
        // cannot inherit a field from the row before.
        config = SorrendelConfig{};
        // Size 0 stands for "no stored record", which is also what ReadConfigSize reports on a
        // fresh start, so the defaults come in the same way as for a new user.
        config.ConvertFromStored(0);
        // 2 picks even and 3 picks odd staff positions; 1 lets both through.
        config.staffPositionFilter = 1;
        config.onlyInStaff = 0;
        // With this off nothing is asked for, so each test switches on exactly the change it wants
        // to see. The "nothing asked" row of kMovingCases depends on it.
        config.setPlacement = 0;
        return config;
    }

    // A failed ASSERT here leaves this helper and not the test that called it; the test goes on
    // with its later checks.
    static void StoreBytes(const Bytes& bytes) {
        ASSERT_TRUE(TaviUtil::ZEPH_PutSettings(kOptionsTag, Sorrendel::kBaseID, bytes.data(), fourbyte(bytes.size()),
                                               kName, 0));
    }
    static Bytes StoredBytes() {
        // Asked twice: the first call, without a buffer, gives the size, the second fills the
        // bytes. A size of zero or less gives an empty vector, which the tests take as "nothing
        // stored".
        const fourbyte size = TaviUtil::ZEPH_GetSettings(kOptionsTag, Sorrendel::kBaseID, nullptr, 0, kName, nullptr);
        Bytes bytes(size_t(size > 0 ? size : 0));
        if (size > 0) TaviUtil::ZEPH_GetSettings(kOptionsTag, Sorrendel::kBaseID, bytes.data(), size, kName, nullptr);
        return bytes;
    }

    // Two measures of staff 1: a half note, a half note tied to the first half note of measure 2,
    // then a half note.
    int16_t TiedScore(const nlohmann::json& measures = nlohmann::json::array({{{"time", "4/4"}}, {{"time", "4/4"}}})) {
        // Each call opens a new document, so loops get an untouched score per row. The tie's start
        // is entry slot 1 of measure 1 and its end is entry slot 0 of measure 2; most of the tests
        // below address the tie by these numbers. A duration of 2048 is a half note, 4096 a whole
        // note.
        const int16_t doc = OpenScore(measures);
        Put(doc, 1, 1, 0, {Note(2048, {0}, kUp), Note(2048, {4}, kUp, kNoteTieStart)});
        Put(doc, 1, 2, 0, {Note(2048, {4}, kUp, kNoteTieEnd), Note(2048, {4}, kUp)});
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return the document.
        EXPECT_TRUE(simhost::UpdateLayout(doc));
        return doc;
    }

    // Selects staff 1, measures first..last.
    static void Select(int16_t doc, int16_t first = 1, int16_t last = 2) {
        // The end time is the largest signed 32-bit value, so the last measure is covered to its
        // end whatever its length.
        const EREGION region{{0, 1, first, 0}, {0, 1, last, 0x7FFFFFFF}};
        ASSERT_TRUE(simhost::Host::Get().SetSelection(doc, &region));
    }
    // Runs the apply action over staff 1, measures first..last.
    void Apply(int16_t doc, int16_t first = 1, int16_t last = 2) {
        // The selection is set anew for each run. Tests that compare whole documents call Select
        // themselves before they take their snapshot, so this selection cannot show up as a
        // difference.
        Select(doc, first, last);
        bool closed = false;
        PlugIn().OnDoPlugIn(nullptr, closed, 0, 0);
    }

    // The tie record of the note (entry slot, note slot) in staff 1 of the measure, freshly read,
    // with the frame its note lives in.
    struct TieOf {
        // isEnd chooses between the two tie objects a note can have: 0 for the tie that starts at
        // it, 1 for the tie that ends at it. On a freshly read object IsLoaded() tells whether a
        // record is stored for it, which is how most tests see if a run changed the tie.
        TieOf(int16_t doc, int16_t measure, twobyte entrySlot, twobyte isEnd, twobyte noteSlot)
            : frame(1, measure, 0, doc), tie(TaviNotePtr(noteSlot, frame.Entry(entrySlot)), isEnd, 0) {}
        // Copying is ruled out because the tie is built from an entry of this object's own frame.
        // TieAt can still return one by value, since its braced return builds the result in place.
        TieOf(const TieOf&) = delete;
        TieOf& operator=(const TieOf&) = delete;
        TaviTie* operator->() { return &tie; }
        const TaviTie* operator->() const { return &tie; }

        // Must stay declared before tie: members are initialised in the order of declaration, and
        // the tie's initialiser already asks the frame for its entry. The frame is also destroyed
        // after the tie.
        const TaviTGFPtr frame;
        TaviTie tie;
    };
    static TieOf TieAt(int16_t doc, int16_t measure, twobyte entrySlot, twobyte isEnd, twobyte noteSlot = 0) {
        return {doc, measure, entrySlot, isEnd, noteSlot};
    }
    // Reads the frame again on each call, so the flags are those saved in the document and not
    // those of an object a test still holds.
    static uint32_t NoteFlags(int16_t doc, int16_t measure, twobyte entrySlot, twobyte noteSlot = 0) {
        const TaviTGFPtr frame(1, measure, 0, doc);
        return TaviNotePtr(noteSlot, frame.Entry(entrySlot)).GetNote().flags;
    }

    static std::vector<std::string> AlertTexts() {
        std::vector<std::string> texts;
        // A text that cannot be converted becomes "?" and is not dropped, so the number of texts
        // equals the number of alerts.
        for (const auto& alert : simhost::Host::Get().Alerts())
            texts.push_back(platform::text::Utf16ToUtf8(alert.text).value_or("?"));
        return texts;
    }

    // Empty until PlugIn() is first called, and emptied again in TearDown.
    std::unique_ptr<Sorrendel> plugIn;
};

// ---- Options ----

TEST_F(SorrendelCommand, AFreshStartGetsTheDefaultsOfEveryField) {
    PlugIn().ReadConfig();
    EXPECT_EQ(PlugIn().ReadConfigSize(), 0);
    const SorrendelConfig& config = PlugIn().Config();
    // Pairs of byte offset and expected word. The word at 0 is the size of the record itself, 146
    // bytes.
    const std::vector<std::pair<size_t, int16_t>> expected = {
        {0, 146}, {2, 1},   {4, 1},   {6, 1},    {8, 1},     {10, 2},   {12, 1},  {14, 0},  {16, 1},
        {18, 1},  {20, 3},  {22, 1},  {24, 1},   {26, 0},    {28, 0},   {30, 0},  {32, 1},  {82, 0},
        {84, 1},  {86, 1},  {88, 0},  {90, 1},   {92, 1},    {94, 1},   {96, 0},  {98, 1},  {100, 1},
        {102, 1}, {104, 1}, {106, 1}, {108, 12}, {110, -12}, {112, 24}, {114, 0}, {116, 2}, {118, 0},
        {124, 0}, {126, 2}, {128, 0}, {130, 0},  {132, 0},   {134, 1},  {136, 0}, {144, 0}};
    for (const auto& [offset, value] : expected)
        EXPECT_EQ(WordAt(config, offset), value) << "offset " << offset;
    // The 24 words from 34 to 80 are the offset entries, six rows of four words, and start out as
    // zero.
    for (size_t offset = 34; offset < 82; offset += 2)
        EXPECT_EQ(WordAt(config, offset), 0) << "offset entry word at " << offset;
}

// One stored record of the older layout and the words it reads as today.
struct OlderCase {
    const char* sentence;
    // Its length is part of the case, because the size of a stored record decides how it is read.
    Bytes stored;
    // Only the words listed here are compared; a row says nothing about the others.
    std::vector<std::pair<size_t, int16_t>> expected; // today's offsets
};

// Words from 50 on move up by 32 in the conversion: 76 goes to 108, 92 to 124. The two old offset
// entries at 34 and 42 fill six rows of 8 bytes in turn, so the rows at 34, 50 and 66 start with
// 11 and those at 42, 58 and 74 with 21. In the 98-byte form the words at 92 and 94 are two
// switches, which become bits 1 and 2 of the word at 124; both set gives 3.
const OlderCase kOlderCases[] = {
    {"a full older record keeps its fields, moves 50-101 to 82-133 and alternates its two offset entries",
     Record(102, {{2, 1},
                  {10, 3},
                  {24, 7},
                  {34, 11},
                  {36, 12},
                  {38, 13},
                  {40, 14},
                  {42, 21},
                  {44, 22},
                  {46, 23},
                  {48, 24},
                  {50, 1},
                  {52, 0},
                  {76, 30},
                  {84, 0},
                  {92, 5},
                  {94, 1},
                  {98, 1},
                  {100, 1}}),
     {{0, 146},  {2, 1},   {4, 0},   {10, 3},  {24, 7},  {34, 11}, {36, 12}, {40, 14}, {42, 21},
      {48, 24},  {50, 11}, {58, 21}, {66, 11}, {72, 14}, {74, 21}, {80, 24}, {82, 1},  {84, 0},
      {108, 30}, {116, 0}, {124, 5}, {126, 1}, {130, 1}, {132, 1}, {134, 1}}},
    {"a record of 98 bytes turns its two slur words into the bit set and sets the slur note test",
     Record(98, {{84, 1}, {92, 1}, {94, 1}, {96, 1}}),
     {{116, 1}, {124, 3}, {126, 2}, {128, 1}, {130, 0}, {134, 1}}},
    {"only the slur-ends word gives bit 2", Record(98, {{94, 1}}), {{124, 2}, {126, 2}}},
    {"only the slur-starts word gives bit 1", Record(98, {{92, 1}}), {{124, 1}, {126, 2}}},
    {"a record of 84 bytes leaves the staff lines unchanged",
     Record(84, {{82, 9}}),
     {{114, 9}, {116, 2}, {124, 0}, {126, 2}}},
    {"a record of 22 bytes gets the later defaults but keeps its own first fields",
     Record(22, {{2, 0}, {10, 3}, {20, 2}}),
     {{2, 0},  {10, 3}, {20, 2}, {22, 1},  {24, 1},  {32, 1},   {84, 1},    {86, 1},   {88, 0},  {90, 1}, {92, 1},
      {94, 1}, {96, 0}, {98, 1}, {100, 1}, {106, 1}, {108, 12}, {110, -12}, {112, 24}, {114, 0}, {116, 2}}},
    {"a record of today's size is used as stored",
     Record(146, {{0, 146}, {10, 3}, {116, 0}, {134, 4}, {144, 1}}),
     {{0, 146}, {2, 0}, {10, 3}, {116, 0}, {126, 0}, {134, 4}, {144, 1}}},
    {"a record longer than the older one but shorter than today's is used as stored and sized anew",
     Record(120, {{0, 120}, {116, 1}}),
     {{0, 146}, {116, 1}, {134, 0}}},
};

// All rows go through one plug-in object, so a read must replace everything the row before left
// behind. The 146-byte row puts 4 in the word at 134, and the 120-byte row after it expects 0
// there.
TEST_F(SorrendelCommand, StoredRecordsOfEverySizeReadAsTodaysLayout) {
    for (const OlderCase& row : kOlderCases) {
        SCOPED_TRACE(row.sentence);
        StoreBytes(row.stored);
        PlugIn().ReadConfig();
        // The reported size is that of the record as stored, not the 146 bytes it is turned into.
        EXPECT_EQ(PlugIn().ReadConfigSize(), row.stored.size());
        for (const auto& [offset, value] : row.expected)
            EXPECT_EQ(WordAt(PlugIn().Config(), offset), value) << "offset " << offset;
    }
}

TEST_F(SorrendelCommand, AStoredRecordBeyondSixteenBitsOfSizeIsNotTakenForAnOlderOne) {
    // 65536 + 50 bytes: the size must not wrap to 50 and have today's layout converted.
    Bytes stored = Record(65536 + 50, {{0, 146}, {10, 3}, {82, 1}, {134, 4}, {144, 1}});
    // 65536 + 50 is 65586, whose low sixteen bits are 50, a size that would pass for an older
    // record.
    StoreBytes(stored);
    PlugIn().ReadConfig();
    // The size is held at the largest sixteen-bit value instead of wrapping.
    EXPECT_EQ(PlugIn().ReadConfigSize(), 0xFFFF);
    // The words must come back at the offsets they were stored at. In a conversion the word at 82
    // would be taken from offset 50, which is 0 here, and the 1 would be lost.
    for (const auto& [offset, value] : {std::pair<size_t, int16_t>{0, 146}, {10, 3}, {82, 1}, {134, 4}, {144, 1}})
        EXPECT_EQ(WordAt(PlugIn().Config(), offset), value) << "offset " << offset;
}

TEST_F(SorrendelCommand, OptionsAreWrittenOnlyWhenTheWindowGaveThem) {
    Sorrendel& plugIn = PlugIn();
    plugIn.ReadConfig();
    // A change made in memory alone. It gives WriteConfig something to store, so the empty store
    // below shows that the write was held back.
    plugIn.Config().tieKindFilter = 5;
    plugIn.WriteConfig();
    EXPECT_TRUE(StoredBytes().empty()) << "nothing copied from the window, nothing written";

    // This switch is what lets WriteConfig store the whole record; the options themselves are the
    // same as in the call before.
    plugIn.SetOptionsFromWindow(1);
    plugIn.WriteConfig();
    const Bytes stored = StoredBytes();
    // Stops the test on a wrong size, because the memcmp below reads that many bytes from both
    // sides.
    ASSERT_EQ(stored.size(), sizeof(SorrendelConfig));
    EXPECT_EQ(std::memcmp(stored.data(), &plugIn.Config(), stored.size()), 0);
}

TEST_F(SorrendelCommand, AConfirmedSystemStartDialogStoresOnlyItsOwnSettings) {
    // The stored record holds values that differ from the ones set in memory below, so each check
    // can tell which of the two was written: the word at 24 is 2 here and becomes 6 in memory.
    Bytes stored = Record(146, {{0, 146}, {24, 2}, {84, 1}, {108, 12}, {116, 2}});
    StoreBytes(stored);
    Sorrendel& plugIn = PlugIn();
    plugIn.ReadConfig();
    SorrendelConfig& config = plugIn.Config();
    // The changes sit on both sides of the sub-dialog's bytes and at both of their edges. Its
    // first word is at offset 84 and its last at 114; avoidStaffLines follows at 116. A range that
    // is one word too long or too short shows up in the checks.
    config.tieKindFilter = 6;           // a window field, not confirmed
    config.avoidStaffLines = 0;         // just after the sub-dialog's bytes
    config.sysShowAccidental = 0;       // first byte pair of the sub-dialog
    config.sysVerticalOffsets[3] = -40; // its last byte pair
    config.midOnlyParenthesized = 0;
    // The sub-dialog alone is confirmed; SetOptionsFromWindow is not called, so the rest of the
    // record must keep its stored values.
    plugIn.SetAccidentalSettingsConfirmed(1);
    plugIn.WriteConfig();

    const Bytes written = StoredBytes();
    ASSERT_EQ(written.size(), 146u);
    // Read into a record of its own, because the plug-in's configuration still holds the
    // unconfirmed changes.
    SorrendelConfig read{};
    std::memcpy(&read, written.data(), written.size());
    EXPECT_EQ(read.tieKindFilter, 2) << "the window's change stays out of the store";
    EXPECT_EQ(read.avoidStaffLines, 2);
    EXPECT_EQ(read.sysShowAccidental, 0);
    EXPECT_EQ(read.sysVerticalOffsets[0], 12);
    EXPECT_EQ(read.sysVerticalOffsets[3], -40);
    EXPECT_EQ(read.midOnlyParenthesized, 0);
}

// ---- Runs over a score ----

TEST_F(SorrendelCommand, DirectionIsSetOnBothEndsOfAChosenTie) {
    // A tie across the barline has two tie objects, one at its start note and one at its end note,
    // each with its own record. Both must get the direction, or the two halves could differ when a
    // system break falls between them.
    const int16_t doc = TiedScore();
    SorrendelConfig& config = OpenOptions();
    config.setDirection = 1;
    // 1 is automatic, 2 over and 3 under.
    config.direction = 3;
    Apply(doc);

    const auto startOf = TieAt(doc, 1, 1, 0);
    const TaviTie& start = startOf.tie;
    // No record was stored before the run, so a loaded one is the run's work. The test stops here
    // if there is none, since the bits below would then say nothing.
    ASSERT_TRUE(start.IsLoaded());
    EXPECT_EQ(start.direction & (kTieDirectionFixed | kTieDirectionUnder), kTieDirectionFixed | kTieDirectionUnder);
    const auto endOf = TieAt(doc, 2, 0, 1);
    const TaviTie& end = endOf.tie;
    ASSERT_TRUE(end.IsLoaded()) << "the tie end stands at the measure's start";
    EXPECT_EQ(end.direction & (kTieDirectionFixed | kTieDirectionUnder), kTieDirectionFixed | kTieDirectionUnder);
    // Both ends are changed in a single edit, which the user can undo in one step.
    EXPECT_EQ(simhost::Host::Get().UndoSteps(doc).size(), 1u);
}

TEST_F(SorrendelCommand, ATieEndAfterTheMeasuresStartIsNotChanged) {
    const int16_t doc = OpenScore();
    // Start and end lie in the same measure, the end at entry slot 1. With no measure start there,
    // the end's own object is passed over and the start alone carries the direction.
    Put(doc, 1, 1, 0, {Note(2048, {4}, kUp, kNoteTieStart), Note(2048, {4}, kUp, kNoteTieEnd)});
    ASSERT_TRUE(simhost::UpdateLayout(doc));
    SorrendelConfig& config = OpenOptions();
    config.setDirection = 1;
    config.direction = 2;
    Apply(doc, 1, 1);
    EXPECT_TRUE(TieAt(doc, 1, 0, 0)->IsLoaded());
    EXPECT_FALSE(TieAt(doc, 1, 1, 1)->IsLoaded());
}

TEST_F(SorrendelCommand, NothingToDoLeavesTheDocumentAsItWas) {
    const int16_t doc = TiedScore();
    Select(doc);
    // Taken after Select, so the selection Apply sets again is already part of the snapshot.
    const nlohmann::json before = simhost::DocumentJson(doc);
    SorrendelConfig& config = OpenOptions();
    config.revert = 1; // no tie has a stored record to revert
    Apply(doc);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);

    config.revert = 0;
    // The automatic settings take a stored choice away. A tie without a record has none, so
    // nothing may be written, not even a record of default values.
    config.setDirection = 1;
    config.direction = 1; // automatic, on ties without records
    config.setPlacement = 1;
    config.placement = 1;
    Apply(doc);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
}

TEST_F(SorrendelCommand, RevertTakesAStoredRecordBackToTheDefault) {
    const int16_t doc = TiedScore();
    {
        const TaviTGFPtr frame(1, 1, 0, doc);
        TaviNotePtr note(0, frame.Entry(1));
        TaviTie tie(note, 0, 0);
        tie.startHoriz = 14;
        tie.direction = kTieDirectionFixed;
        tie.localOptions = kTieLocalOuterSet;
        // A field that no option of the command sets. It shows that a revert covers the whole
        // record and not just what the command can write itself.
        tie.leftContour[1] = 9;
        ASSERT_TRUE(tie.CommitForNote(note));
        ASSERT_TRUE(frame.SaveTGF());
    }
    SorrendelConfig& config = OpenOptions();
    config.revert = 1;
    Apply(doc);
    const auto tieOf = TieAt(doc, 1, 1, 0);
    const TaviTie& tie = tieOf.tie;
    // The fields are checked and not IsLoaded(), so the test leaves open whether the reverted tie
    // still has a record.
    EXPECT_EQ(tie.startHoriz, 0);
    EXPECT_EQ(tie.direction & kTieDirectionFixed, 0);
    EXPECT_EQ(tie.localOptions & kTieLocalOuterSet, 0);
    EXPECT_EQ(tie.leftContour[1], 0);
}

// One filter setting and whether the tie of the fixture's score is changed by it.
struct FilterCase {
    const char* sentence;
    // A plain function pointer, so the lambdas in the table cannot capture anything and each row
    // must spell out its own values.
    void (*set)(SorrendelConfig&);
    // Asked of the tie's start in measure 1, by whether it has a record after the run.
    bool changed;
};

// Each row changes one filter on top of OpenOptions, which lets the fixture's tie through, so a
// tie left alone must be that filter's doing. The rows that expect a change show that a filter
// does not simply reject everything. The slur row sets all four test bits (15) and still fails,
// since without a slur there is nothing to test.
const FilterCase kFilterCases[] = {
    {"layer 1 excluded", [](SorrendelConfig& c) { c.layers[0] = 0; }, false},
    {"layer 2 excluded only", [](SorrendelConfig& c) { c.layers[1] = 0; }, true},
    {"only dotted notes, the note has no dot", [](SorrendelConfig& c) { c.onlyDotted = 1; }, false},
    {"tie kind: tie-start objects", [](SorrendelConfig& c) { c.tieKindFilter = 2; }, true},
    {"tie kind: continuing ties, the tied-to note ends the chain", [](SorrendelConfig& c) { c.tieKindFilter = 8; },
     false},
    {"tie kind: a start that is also an end", [](SorrendelConfig& c) { c.tieKindFilter = 7; }, false},
    {"slur filter on without any slur",
     [](SorrendelConfig& c) {
         c.slurFilter = 1;
         c.slurTests = 15;
     },
     false},
};

TEST_F(SorrendelCommand, FiltersChooseTheTiesToChange) {
    for (const FilterCase& row : kFilterCases) {
        SCOPED_TRACE(row.sentence);
        const int16_t doc = TiedScore();
        SorrendelConfig& config = OpenOptions();
        config.setDirection = 1;
        // The direction is only the means: a fixed one forces a record on every tie that passes,
        // which makes the filter's answer visible.
        config.direction = 2;
        row.set(config);
        Apply(doc, 1, 1);
        EXPECT_EQ(TieAt(doc, 1, 1, 0)->IsLoaded(), row.changed);
    }
}

// With the tie start chosen, the slur tests decide per note of the chord. The slots are counted
// from the lowest note: 0 and 2 are the outer notes, 1 the inner one.
TEST_F(SorrendelCommand, SlurFilterTestsTheNoteTheSlurWasFoundAt) {
    // A three-note chord tied to the next one, stems up; a slur starts at the first chord.
    struct Row {
        const char* sentence;
        int16_t noteTest;
        int16_t longNotesPass;
        int16_t duration;
        std::vector<bool> changed; // per note slot, lowest first
    };
    // With stems up, note test 2 leaves slot 0 alone. slurLongNotesPass adds the other outer note
    // for a whole note (4096) but not for a half note (2048), and the inner note fails in both
    // cases. Without that last row, a switch that let every duration pass would go unnoticed.
    const Row rows[] = {
        {"no note test: every tie of the chord", 0, 0, 1024, {true, true, true}},
        {"outer notes only", 1, 0, 1024, {true, false, true}},
        {"the note-side note with its tie against the stem", 2, 0, 1024, {true, false, false}},
        {"whole notes pass as well when asked", 2, 1, 4096, {true, false, true}},
        {"but not shorter notes", 2, 1, 2048, {true, false, false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        const int16_t doc = OpenScore();
        Put(doc, 1, 1, 0, {Note(row.duration, {0, 2, 4}, kUp, kNoteTieStart)});
        Put(doc, 1, 2, 0, {Note(row.duration, {0, 2, 4}, kUp, kNoteTieEnd)});
        ASSERT_TRUE(simhost::UpdateLayout(doc));
        {
            const TaviTGFPtr first(1, 1, 0, doc), second(1, 2, 0, doc);
            TaviSmartShape slur;
            slur.shapeType = 0;
            slur.flags = kSmartShapeEntryAttached;
            slur.SetLeftEntryEndpoint(1, 1, first.Entry(0).GetEntryNumber(), 0);
            slur.SetRightEntryEndpoint(1, 2, second.Entry(0).GetEntryNumber(), 0);
            ASSERT_TRUE(slur.Commit());
            ASSERT_TRUE(slur.AssignToEntries());
        }
        SorrendelConfig& config = OpenOptions();
        // Leaves the tie ends at the second chord out, so the run acts on the objects that are
        // checked.
        config.tieKindFilter = 2;
        // The height serves as the change to look for: it needs a record even on a tie that had
        // none.
        config.setHeight = 1;
        config.slurFilter = 1;
        // A single test bit, for a slur that starts at the tie's start note, which is where the
        // slur above was attached.
        config.slurTests = SorrendelConfig::kSlurStartsAtStart;
        config.slurNoteTest = row.noteTest;
        config.slurLongNotesPass = row.longNotesPass;
        Apply(doc);
        for (twobyte slot = 0; slot < 3; ++slot)
            EXPECT_EQ(TieAt(doc, 1, 0, 0, slot)->IsLoaded(), row.changed[size_t(slot)]) << "note " << slot;
    }
}

TEST_F(SorrendelCommand, OnlyDottedStartsPassWithTheirDot) {
    const int16_t doc = OpenScore();
    // 3072 is a dotted half note, 2048 plus 1024. The undotted counterpart is a row of
    // kFilterCases, where the same option leaves the tie alone.
    Put(doc, 1, 1, 0, {Note(3072, {4}, kUp, kNoteTieStart), Note(1024, {4}, kUp, kNoteTieEnd)});
    ASSERT_TRUE(simhost::UpdateLayout(doc));
    SorrendelConfig& config = OpenOptions();
    config.onlyDotted = 1;
    config.setHeight = 1;
    Apply(doc, 1, 1);
    EXPECT_TRUE(TieAt(doc, 1, 0, 0)->IsLoaded());
}

// Options and whether a chosen tie needs a change, without and with a stored record.
struct MovingCase {
    const char* sentence;
    void (*set)(SorrendelConfig&);
    // The same options are asked of two ties. They differ where an option only takes something
    // away, because a tie without a record has nothing to lose.
    bool withoutRecord, withRecord;
};

// Revert and the two automatic choices need a change only where a record is stored, while a
// height, a fixed choice or a non-zero offset needs one in either case. Revert is decided first:
// with a height as well, the tie without a record still needs nothing, although the height alone
// would change it. For staff lines both 0 and 1 ask for a change; the default 2 leaves them as
// they are.
const MovingCase kMovingCases[] = {
    {"nothing asked", [](SorrendelConfig&) {}, false, false},
    {"revert", [](SorrendelConfig& c) { c.revert = 1; }, false, true},
    {"revert wins over a height", [](SorrendelConfig& c) { c.revert = c.setHeight = 1; }, false, true},
    {"offsets that are all zero", [](SorrendelConfig& c) { c.applyOffsets = 1; }, false, false},
    {"offsets with a word set",
     [](SorrendelConfig& c) {
         c.applyOffsets = 1;
         c.offsets.rows[5].endVert = -1;
     },
     true, true},
    {"offsets given but not applied", [](SorrendelConfig& c) { c.offsets.rows[0].startHoriz = 3; }, false, false},
    {"a height", [](SorrendelConfig& c) { c.setHeight = 1; }, true, true},
    {"a fixed direction",
     [](SorrendelConfig& c) {
         c.setDirection = 1;
         c.direction = 3;
     },
     true, true},
    {"the automatic direction", [](SorrendelConfig& c) { c.setDirection = 1; }, false, true},
    {"a fixed placement",
     [](SorrendelConfig& c) {
         c.setPlacement = 1;
         c.placement = 2;
     },
     true, true},
    {"the automatic placement",
     [](SorrendelConfig& c) {
         c.setPlacement = 1;
         c.placement = 1;
     },
     false, true},
    {"staff lines avoided", [](SorrendelConfig& c) { c.avoidStaffLines = 1; }, true, true},
    {"staff lines not avoided", [](SorrendelConfig& c) { c.avoidStaffLines = 0; }, true, true},
};

TEST_F(SorrendelCommand, AChosenTieNeedsAChangeOnlyWhenTheOptionsAskForOne) {
    const int16_t doc = TiedScore();
    {
        const TaviTGFPtr frame(1, 2, 0, doc);
        TaviNotePtr note(0, frame.Entry(0));
        TaviTie tie(note, 1, 0);
        tie.endHoriz = 4;
        ASSERT_TRUE(tie.CommitForNote(note));
        ASSERT_TRUE(frame.SaveTGF());
    }
    // Both objects serve for all rows. That works because AnyMovingToDo is only asked for its
    // answer here and no run is started that would change the document.
    const auto plainOf = TieAt(doc, 1, 1, 0);
    const auto storedOf = TieAt(doc, 2, 0, 1);
    ASSERT_FALSE(plainOf->IsLoaded());
    ASSERT_TRUE(storedOf->IsLoaded());
    for (const MovingCase& row : kMovingCases) {
        SCOPED_TRACE(row.sentence);
        SorrendelConfig& config = OpenOptions();
        row.set(config);
        EXPECT_EQ(PlugIn().AnyMovingToDo(plainOf.tie) != 0, row.withoutRecord);
        EXPECT_EQ(PlugIn().AnyMovingToDo(storedOf.tie) != 0, row.withRecord);
    }
}

TEST_F(SorrendelCommand, DirectionFilterFollowsTheTiesDirection) {
    const int16_t doc = TiedScore();
    // The direction is read from the score and not assumed, so the test holds whichever way the
    // layout turns this tie. The ASSERT after it makes sure that one of the two filters has to
    // match.
    const twobyte direction = TieAt(doc, 1, 1, 0)->Direction();
    ASSERT_TRUE(direction == TaviTie::kOver || direction == TaviTie::kUnder);
    for (const int16_t filter : {2, 3}) {
        SCOPED_TRACE(filter);
        // A new score per filter, since a record stored by the first run would still be there in
        // the second.
        const int16_t fresh = TiedScore();
        SorrendelConfig& config = OpenOptions();
        config.height = 30;
        config.setHeight = 1;
        config.directionFilter = filter;
        Apply(fresh, 1, 1);
        // Filter 2 wants ties that go over and filter 3 those that go under. For a tie that goes
        // under, filter 2 gives true == false, so no change, and filter 3 gives false == false, so
        // a change.
        const bool wanted = (filter == 2) == (direction == TaviTie::kOver);
        EXPECT_EQ(TieAt(fresh, 1, 1, 0)->IsLoaded(), wanted);
    }
}

TEST_F(SorrendelCommand, SpanFiltersPickTheTiesOfTheirSpan) {
    for (const int16_t filter : {4, 5, 6}) {
        SCOPED_TRACE(filter);
        const int16_t doc = TiedScore();
        // Measured on the score before the run. The filters 4, 5 and 6 stand for the spans 0, 1
        // and 2, so the one with filter - 4 == span must change the tie and the other two must
        // not.
        const twobyte span = TieAt(doc, 1, 1, 0)->SpanType(1);
        ASSERT_TRUE(span >= 0 && span <= 2);
        SorrendelConfig& config = OpenOptions();
        config.tieKindFilter = filter;
        config.setHeight = 1;
        Apply(doc, 1, 1);
        EXPECT_EQ(TieAt(doc, 1, 1, 0)->IsLoaded(), filter - 4 == span);
    }
}

TEST_F(SorrendelCommand, MissingMeasureMetricsPassOverTheNotesOfSpanFiltersSilently) {
    const int16_t doc = TiedScore();
    Select(doc);
    const nlohmann::json before = simhost::DocumentJson(doc);
    // The failure stays in force for the rest of the test, including the last run, which succeeds
    // because its filter does not ask for metrics.
    simhost::Host::Get().FailCall("FX_GetTGFEntryMetrics");
    SorrendelConfig& config = OpenOptions();
    // A change is asked for, so an unchanged document means that the notes were passed over and
    // not that there was nothing to do.
    config.setHeight = 1;
    for (const int16_t filter : {4, 5, 6}) {
        SCOPED_TRACE(filter);
        config.tieKindFilter = filter;
        Apply(doc);
        EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
        EXPECT_TRUE(AlertTexts().empty());
        // The failed call must not leave an error behind that a later step would report as its
        // own.
        EXPECT_EQ(Tavi::pException, nullptr);
    }
    config.tieKindFilter = 1; // needs no metrics
    Apply(doc);
    EXPECT_TRUE(TieAt(doc, 1, 1, 0)->IsLoaded());
}

TEST_F(SorrendelCommand, StaffPositionFilterPicksEvenOrOddNotes) {
    const int16_t doc = OpenScore();
    // Two notes a step apart, so one stands on an even and the other on an odd staff position.
    Put(doc, 1, 1, 0, {Note(2048, {4, 5}, kUp, kNoteTieStart), Note(2048, {4, 5}, kUp, kNoteTieEnd)});
    ASSERT_TRUE(simhost::UpdateLayout(doc));
    twobyte position = 0;
    {
        const TaviTGFPtr frame(1, 1, 0, doc);
        ASSERT_TRUE(TaviNotePtr(0, frame.Entry(0)).GetStaffInfo(&position, nullptr, nullptr));
    }
    // Which of the two is even is worked out from the lowest note's position. Comparing the
    // remainder with 0 is right for negative positions too, where an odd one gives -1.
    const twobyte evenSlot = position % 2 == 0 ? 0 : 1;
    SorrendelConfig& config = OpenOptions();
    config.staffPositionFilter = 2;
    config.setHeight = 1;
    config.height = 20;
    Apply(doc, 1, 1);
    EXPECT_TRUE(TieAt(doc, 1, 0, 0, evenSlot)->IsLoaded());
    EXPECT_FALSE(TieAt(doc, 1, 0, 0, twobyte(1 - evenSlot))->IsLoaded());

    // "Only odd" changes the other note of the same chord alone.
    const int16_t odd = OpenScore();
    Put(odd, 1, 1, 0, {Note(2048, {4, 5}, kUp, kNoteTieStart), Note(2048, {4, 5}, kUp, kNoteTieEnd)});
    ASSERT_TRUE(simhost::UpdateLayout(odd));
    // The other options stay as set for the first score; just the filter changes.
    config.staffPositionFilter = 3;
    Apply(odd, 1, 1);
    EXPECT_FALSE(TieAt(odd, 1, 0, 0, evenSlot)->IsLoaded());
    EXPECT_TRUE(TieAt(odd, 1, 0, 0, twobyte(1 - evenSlot))->IsLoaded());
}

TEST_F(SorrendelCommand, OffsetsSkipTheEndsOfNotesThatFailTheNoteheadFilter) {
    // A whole note tied to a half note: with "notes shorter than a whole note" the start of the
    // tie keeps only its end words.
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(4096, {4}, kUp, kNoteTieStart)});
    Put(doc, 1, 2, 0, {Note(2048, {4}, kUp, kNoteTieEnd), Rest(2048)});
    ASSERT_TRUE(simhost::UpdateLayout(doc));
    SorrendelConfig& config = OpenOptions();
    config.tieKindFilter = 2; // tie-start objects only
    config.applyOffsets = 1;
    config.noteheadFilter = 2;
    // All rows get the same four words, so the test does not depend on which row the command picks
    // for this tie. The words are start horizontal, start vertical, end horizontal and end
    // vertical.
    for (TaviTieOffsetRow& row : config.offsets.rows)
        row = {7, 8, 9, 10};
    Apply(doc);
    const auto startOf = TieAt(doc, 1, 0, 0);
    const TaviTie& start = startOf.tie;
    ASSERT_TRUE(start.IsLoaded());
    // The start words belong to the whole note, which fails the filter, and stay 0. The end words
    // belong to the half note it is tied to and go in as 9 and 10.
    EXPECT_EQ(start.startHoriz, 0);
    EXPECT_EQ(start.startVert, 0);
    EXPECT_EQ(start.endHoriz, 9);
    EXPECT_EQ(start.endVert, 10);

    // Both notes whole notes: nothing is offset and nothing stored.
    const int16_t whole = OpenScore();
    Put(whole, 1, 1, 0, {Note(4096, {4}, kUp, kNoteTieStart)});
    Put(whole, 1, 2, 0, {Note(4096, {4}, kUp, kNoteTieEnd)});
    ASSERT_TRUE(simhost::UpdateLayout(whole));
    Select(whole);
    const nlohmann::json before = simhost::DocumentJson(whole);
    // Runs with the same options. With neither end passing, all four words are skipped and not
    // even an empty record may be created.
    Apply(whole);
    EXPECT_FALSE(TieAt(whole, 1, 0, 0)->IsLoaded());
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(whole), before);
}

TEST_F(SorrendelCommand, ATieEndObjectKeepsItsEndWordsWhenItsOwnNotePassesTheNoteheadFilter) {
    // The tie-end object at a half note tied from a whole note: only its own note is tested, so
    // the end words go in although the note the tie comes from is a whole note.
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(4096, {4}, kUp, kNoteTieStart)});
    Put(doc, 1, 2, 0, {Note(2048, {4}, kUp, kNoteTieEnd), Rest(2048)});
    ASSERT_TRUE(simhost::UpdateLayout(doc));
    SorrendelConfig& config = OpenOptions();
    // In the test before, the start object looked at both notes of the tie. Here the end object is
    // chosen instead, and it must not let the whole note at the other end keep the offset out.
    config.tieKindFilter = 3; // tie-end objects only
    config.applyOffsets = 1;
    config.noteheadFilter = 2;
    for (TaviTieOffsetRow& row : config.offsets.rows)
        row = {7, 8, 9, 10};
    Apply(doc);
    const auto endOf = TieAt(doc, 2, 0, 1);
    const TaviTie& end = endOf.tie;
    ASSERT_TRUE(end.IsLoaded());
    EXPECT_EQ(end.endHoriz, 9);
    EXPECT_EQ(end.endVert, 10);
}

TEST_F(SorrendelCommand, TiesThatFailTheFiltersAreRevertedWhenAsked) {
    const int16_t doc = TiedScore();
    {
        const TaviTGFPtr frame(1, 1, 0, doc);
        TaviNotePtr note(0, frame.Entry(1));
        TaviTie tie(note, 0, 0);
        tie.endVert = 33;
        ASSERT_TRUE(tie.CommitForNote(note));
        ASSERT_TRUE(frame.SaveTGF());
    }
    SorrendelConfig& config = OpenOptions();
    // The tie now fails the filters, so the height asked for below does not reach it in either
    // run.
    config.layers[0] = 0; // the tie fails
    config.setHeight = 1;
    Apply(doc, 1, 1);
    EXPECT_EQ(TieAt(doc, 1, 1, 0)->endVert, 33) << "left alone";
    // The same tie fails in the same way again; this switch alone turns "left alone" into
    // "reverted", from 33 to 0.
    config.revertOthers = 1;
    Apply(doc, 1, 1);
    EXPECT_EQ(TieAt(doc, 1, 1, 0)->endVert, 0) << "reverted";
}

// ---- Tie ends at and after a system's start ----

TEST_F(SorrendelCommand, ATieEndAtASystemsStartShowsItsAccidentalAndMoves) {
    // Measures wider than the page: one system each.
    const int16_t doc =
        TiedScore(nlohmann::json::array({{{"time", "4/4"}, {"width", 3000}}, {{"time", "4/4"}, {"width", 3000}}}));
    SorrendelConfig& config = OpenOptions();
    config.fixUpTieEnds = 1;
    // Without this the fix-up passes over notes that have no alteration; the second half of the
    // test shows that.
    config.sysWithoutAlteration = 1; // the note has no alteration
    config.sysOnlyOuter = 0;
    // The same value four times, so the tie moves whichever direction and staff position it has.
    // The test after this one tells the four apart.
    config.sysVerticalOffsets[0] = config.sysVerticalOffsets[1] = config.sysVerticalOffsets[2] =
        config.sysVerticalOffsets[3] = 17;
    Apply(doc);
    const uint32_t flags = NoteFlags(doc, 2, 0);
    // Both bits of the mask have to be set, not just one of them.
    EXPECT_EQ(flags & kAccidentalShown, kAccidentalShown);
    EXPECT_EQ(flags & kAccidentalParentheses, kAccidentalParentheses);
    const auto endOf = TieAt(doc, 2, 0, 1);
    const TaviTie& end = endOf.tie;
    ASSERT_TRUE(end.IsLoaded());
    // Either end being moved is enough here; the exact values are checked in the next test.
    EXPECT_NE(end.startVert | end.endVert, 0) << "moved vertically";
    EXPECT_EQ(NoteFlags(doc, 1, 1) & kAccidentalShown, 0u) << "the tie's start note is left alone";

    // Without an alteration and without the "also" switch nothing is shown.
    const int16_t plain =
        TiedScore(nlohmann::json::array({{{"time", "4/4"}, {"width", 3000}}, {{"time", "4/4"}, {"width", 3000}}}));
    // config still refers to the plug-in's own record, so the second run keeps the other settings.
    config.sysWithoutAlteration = 0;
    Apply(plain);
    EXPECT_EQ(NoteFlags(plain, 2, 0) & kAccidentalShown, 0u);
}

TEST_F(SorrendelCommand, ASystemStartTieEndMovesByTheOffsetOfItsDirectionAndStaffPosition) {
    // Measure 2 starts a system. The tie end's direction is fixed by a stored record; the pitch
    // puts the note on an even or an odd staff position.
    const nlohmann::json wide =
        nlohmann::json::array({{{"time", "4/4"}, {"width", 3000}}, {{"time", "4/4"}, {"width", 3000}}});
    twobyte position = 0;
    {
        // A score used just to learn the staff position of pitch 4 at this place. The even pitch
        // is 4 or 5 accordingly, and the odd one is a step above it.
        const int16_t probe = TiedScore(wide);
        const TaviTGFPtr frame(1, 2, 0, probe);
        ASSERT_TRUE(TaviNotePtr(0, frame.Entry(0)).GetStaffInfo(&position, nullptr, nullptr));
    }
    const int16_t evenPitch = position % 2 == 0 ? 4 : 5;
    // The offsets are indexed by direction and position: over and even is 0, under and even 1,
    // over and odd 2, under and odd 3. Four different values make a mixed-up index visible: a tie
    // under an odd position must get -19 and not 17 or -13.
    const struct {
        const char* sentence;
        uint16_t direction;
        int16_t pitch;
        int16_t offset;
    } rows[] = {
        {"over, even position", kTieDirectionFixed, evenPitch, 11},
        {"under, even position", kTieDirectionFixed | kTieDirectionUnder, evenPitch, -13},
        {"over, odd position", kTieDirectionFixed, int16_t(evenPitch + 1), 17},
        {"under, odd position", kTieDirectionFixed | kTieDirectionUnder, int16_t(evenPitch + 1), -19},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sentence);
        const int16_t doc = OpenScore(wide);
        Put(doc, 1, 1, 0, {Note(4096, {row.pitch}, kUp, kNoteTieStart)});
        Put(doc, 1, 2, 0, {Note(4096, {row.pitch}, kUp, kNoteTieEnd)});
        ASSERT_TRUE(simhost::UpdateLayout(doc));
        {
            const TaviTGFPtr frame(1, 2, 0, doc);
            TaviNotePtr note(0, frame.Entry(0));
            TaviTie tie(note, 1, 0);
            // Stored before the run, so the direction is given by the record and does not hang on
            // how the layout would turn the tie.
            tie.direction = row.direction;
            ASSERT_TRUE(tie.CommitForNote(note));
            ASSERT_TRUE(frame.SaveTGF());
        }
        SorrendelConfig& config = OpenOptions();
        config.fixUpTieEnds = 1;
        config.sysWithoutAlteration = 1;
        const int16_t offsets[] = {11, -13, 17, -19};
        std::copy(std::begin(offsets), std::end(offsets), config.sysVerticalOffsets);
        Apply(doc);
        const auto endOf = TieAt(doc, 2, 0, 1);
        // Both ends get the same value, so the tie is shifted and not tilted.
        EXPECT_EQ(endOf.tie.endVert, row.offset);
        EXPECT_EQ(endOf.tie.startVert, row.offset);
    }
}

TEST_F(SorrendelCommand, SkipMarkersKeepTiesUnchangedButNotTheFixUps) {
    // Measures wider than the page: measure 2 starts a system. A whole note tied to a whole note;
    // the markers are aligned to the notes.
    const nlohmann::json wide =
        nlohmann::json::array({{{"time", "4/4"}, {"width", 3000}}, {{"time", "4/4"}, {"width", 3000}}});
    // The unmarked run is the control: it shows that the options do change both ends, so that the
    // marked run's unchanged ties are the markers' doing.
    for (const bool marked : {false, true}) {
        SCOPED_TRACE(marked ? "with the markers" : "without markers");
        const int16_t doc = OpenScore(wide);
        Put(doc, 1, 1, 0, {Note(4096, {4}, kUp, kNoteTieStart)});
        Put(doc, 1, 2, 0, {Note(4096, {4}, kUp, kNoteTieEnd)});
        if (marked) {
            expression_fixture::PutTextDef(doc, 1, {.description = u"Sorrendel: skip ties", .hAlign = 9});
            // Each end has its own marker: the first definition is assigned in measure 1, where
            // the tie starts, the second in measure 2, where it ends. The descriptions are what
            // tells the two apart.
            expression_fixture::PutTextDef(doc, 2, {.description = u"Sorrendel: skip tie ends", .hAlign = 9});
            expression_fixture::PutAssigns(doc, 1, {{1}});
            expression_fixture::PutAssigns(doc, 2, {{2}});
        }
        ASSERT_TRUE(simhost::UpdateLayout(doc));
        SorrendelConfig& config = OpenOptions();
        config.setDirection = 1;
        config.direction = 2;
        config.fixUpTieEnds = 1;
        config.sysWithoutAlteration = 1;
        // Keeps the fix-up from moving the tie, which leaves the accidental as its visible result.
        config.sysOffsetVertically = 0;
        Apply(doc);
        EXPECT_EQ(TieAt(doc, 1, 0, 0)->IsLoaded(), !marked) << "the tie's start";
        const auto endOf = TieAt(doc, 2, 0, 1);
        // Looks at the direction bit and not at IsLoaded(), so the check is about the change the
        // marker holds back and not about whether a record exists.
        EXPECT_EQ((endOf.tie.direction & kTieDirectionFixed) != 0, !marked) << "the tie's end";
        EXPECT_EQ(NoteFlags(doc, 2, 0) & kAccidentalShown, kAccidentalShown) << "fixed up in both runs";
    }
}

TEST_F(SorrendelCommand, InsideASystemAShownAccidentalInParenthesesIsRemoved) {
    // The tied-to note follows within the same measure, so it is not at a system's start, where a
    // shown accidental would be wanted.
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0,
        {Note(2048, {4}, kUp, kNoteTieStart),
         Note(2048, {4}, kUp, kNoteTieEnd | kAccidentalShown | kAccidentalParentheses)});
    ASSERT_TRUE(simhost::UpdateLayout(doc));
    SorrendelConfig& config = OpenOptions();
    config.fixUpTieEnds = 1;
    Apply(doc, 1, 1);
    EXPECT_EQ(NoteFlags(doc, 1, 1) & (kAccidentalShown | kAccidentalParentheses), 0u);
}

TEST_F(SorrendelCommand, InsideASystemOnlyParenthesizedAccidentalsAreRemovedWhenAsked) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(2048, {4}, kUp, kNoteTieStart), Note(2048, {4}, kUp, kNoteTieEnd | kAccidentalShown)});
    ASSERT_TRUE(simhost::UpdateLayout(doc));
    SorrendelConfig& config = OpenOptions();
    config.fixUpTieEnds = 1;
    Apply(doc, 1, 1);
    EXPECT_EQ(NoteFlags(doc, 1, 1) & kAccidentalShown, kAccidentalShown) << "not in parentheses";
    // The same score is run a second time. The accidental that stayed because it has no
    // parentheses goes once the restriction is lifted.
    config.midOnlyParenthesized = 0;
    Apply(doc, 1, 1);
    EXPECT_EQ(NoteFlags(doc, 1, 1) & kAccidentalShown, 0u);
}

TEST_F(SorrendelCommand, InsideASystemAStoredTieEndIsRevertedAndLosesItsPlacement) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(2048, {4}, kUp, kNoteTieStart), Note(2048, {4}, kUp, kNoteTieEnd)});
    Put(doc, 1, 2, 0, {Note(2048, {4}, kUp, kNoteTieStart), Note(2048, {4}, kUp, kNoteTieEnd)});
    ASSERT_TRUE(simhost::UpdateLayout(doc));
    {
        const TaviTGFPtr frame(1, 1, 0, doc);
        TaviNotePtr note(0, frame.Entry(1));
        TaviTie tie(note, 1, 0);
        // Position, placement and direction are all stored, so the checks can show which of them
        // the fix-up resets and which it leaves.
        tie.endVert = 21;
        tie.startHoriz = -5;
        tie.direction = kTieDirectionFixed;
        tie.localOptions = kTieLocalOuterSet | kTieLocalOuterValue;
        ASSERT_TRUE(tie.CommitForNote(note));
        ASSERT_TRUE(frame.SaveTGF());
    }
    // Measure 2's tie end has no stored record: it is left without one.
    Select(doc, 2, 2);
    // Element 1 holds the entries of measure 2, the second measure filled above.
    const nlohmann::json measure2Before = simhost::DocumentJson(doc)["entries"][1];
    SorrendelConfig& config = OpenOptions();
    config.fixUpTieEnds = 1;
    Apply(doc);
    const auto endOf = TieAt(doc, 1, 1, 1);
    // The record itself stays, because it still carries the direction; the offsets and the
    // placement bits in it are back at 0.
    ASSERT_TRUE(endOf->IsLoaded());
    EXPECT_EQ(endOf->endVert, 0);
    EXPECT_EQ(endOf->startHoriz, 0);
    EXPECT_EQ(endOf->localOptions & (kTieLocalOuterSet | kTieLocalOuterValue), 0);
    EXPECT_EQ(endOf->direction, kTieDirectionFixed) << "the direction is not the fix-up's";
    // The fix-up must not create a record where there was nothing to revert.
    EXPECT_FALSE(TieAt(doc, 2, 1, 1)->IsLoaded());
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc)["entries"][1], measure2Before);
}

TEST_F(SorrendelCommand, AFixUpWhoseTieCommitFailsStopsTheRunWithItsMessageAndKeepsNothing) {
    const nlohmann::json wide =
        nlohmann::json::array({{{"time", "4/4"}, {"width", 3000}}, {{"time", "4/4"}, {"width", 3000}}});
    // The two fix-ups reach the host by different calls. At a system's start the tie has no record
    // yet and one is created; inside a system an existing record is saved. Each row makes the call
    // on its own path fail.
    const struct {
        const char* sentence;
        bool atSystemStart; // else a tie end inside a system with a stored record
        const char* failing;
    } rows[] = {
        {"a tie end at a system's start", true, "FX_CreateEData"},
        {"a stored tie end inside a system", false, "FX_SaveEData"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sentence);
        int16_t doc = 0;
        if (row.atSystemStart) {
            doc = TiedScore(wide);
        } else {
            doc = OpenScore();
            Put(doc, 1, 1, 0, {Note(2048, {4}, kUp, kNoteTieStart), Note(2048, {4}, kUp, kNoteTieEnd)});
            ASSERT_TRUE(simhost::UpdateLayout(doc));
            // The frame is local to this branch and is released before the run edits the same
            // measure.
            const TaviTGFPtr frame(1, 1, 0, doc);
            TaviNotePtr note(0, frame.Entry(1));
            TaviTie tie(note, 1, 0);
            tie.direction = kTieDirectionFixed;
            tie.localOptions = kTieLocalOuterSet | kTieLocalOuterValue;
            ASSERT_TRUE(tie.CommitForNote(note));
            ASSERT_TRUE(frame.SaveTGF());
        }
        SorrendelConfig& config = OpenOptions();
        config.fixUpTieEnds = 1;
        config.sysWithoutAlteration = 1;
        // The same range as in Apply below, so the snapshot already contains that selection.
        Select(doc, 1, row.atSystemStart ? 2 : 1);
        const nlohmann::json before = simhost::DocumentJson(doc);
        // Alerts add up over the rows, so each row counts from where it began.
        const size_t alertsBefore = simhost::Host::Get().Alerts().size();
        // Limited to tie-end data, so other records the run may create or save are not affected.
        simhost::Host::Get().FailCall(row.failing, tag::TieEnd);
        Apply(doc, 1, row.atSystemStart ? 2 : 1);
        // Cleared at once, so the next row can build its score and store its tie.
        simhost::Host::Get().ClearFaults();
        ASSERT_EQ(simhost::Host::Get().Alerts().size(), alertsBefore + 1);
        EXPECT_NE(AlertTexts().back().find("Call to tie.CommitAltRecord() failed."), std::string::npos)
            << AlertTexts().back();
        EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before) << "the note's accidental goes with the stopped run";
        EXPECT_TRUE(simhost::Host::Get().UndoSteps(doc).empty());
        EXPECT_EQ(Tavi::pException, nullptr);
    }
}

// ---- Setters and their errors ----

struct SetterCase {
    const char* sentence;
    // A pointer to a const member function: the setters work on the tie handed to them and leave
    // the plug-in as it is.
    tbool (Sorrendel::*setter)(TaviTie&, twobyte) const;
    twobyte choice;
    // Whole words, so a row also catches a bit that should have been left alone.
    uint16_t directionBefore, directionAfter;
    uint16_t placementBefore, placementAfter;
};

// Automatic direction clears 0x0800 and 0x0001 and keeps 0x1000. Over sets 0x0800 and clears
// 0x0001; under sets both. Placement uses the two lowest bits, so 0x0157 becomes 0x0154 on
// automatic. The staff-line bit 0x1000 works the other way round: it is set when lines are not
// avoided and cleared when they are.
const SetterCase kSetterCases[] = {
    {"direction automatic", &Sorrendel::SetTieDirection, 1, 0x1801, 0x1000, 0, 0},
    {"direction over", &Sorrendel::SetTieDirection, 2, 0x0001, 0x0800, 0, 0},
    {"direction under", &Sorrendel::SetTieDirection, 3, 0x0000, 0x0801, 0, 0},
    {"placement automatic", &Sorrendel::SetTiePlacement, 1, 0, 0, 0x0157, 0x0154},
    {"placement both bits", &Sorrendel::SetTiePlacement, 2, 0, 0, 0x0000, 0x0003},
    {"placement first bit only", &Sorrendel::SetTiePlacement, 3, 0, 0, 0x0002, 0x0001},
    {"avoid staff lines off", &Sorrendel::SetAvoidStaffLines, 0, 0x0801, 0x1801, 0, 0},
    {"avoid staff lines on", &Sorrendel::SetAvoidStaffLines, 1, 0x1801, 0x0801, 0, 0},
    {"staff lines left unchanged", &Sorrendel::SetAvoidStaffLines, 2, 0x1801, 0x1801, 0, 0},
};

TEST_F(SorrendelCommand, SettersChangeTheirBitsOnly) {
    const int16_t doc = TiedScore();
    for (const SetterCase& row : kSetterCases) {
        SCOPED_TRACE(row.sentence);
        // The object is changed in memory and never committed, so every row starts from the same
        // stored score and puts in its own values.
        auto tieOf = TieAt(doc, 1, 1, 0);
        TaviTie& tie = tieOf.tie;
        tie.direction = row.directionBefore;
        tie.localOptions = row.placementBefore;
        EXPECT_TRUE((PlugIn().*row.setter)(tie, row.choice));
        EXPECT_EQ(tie.direction, row.directionAfter);
        EXPECT_EQ(tie.localOptions, row.placementAfter);
    }
}

TEST_F(SorrendelCommand, IllegalChoicesRaiseTheirErrors) {
    const int16_t doc = TiedScore();
    // Each choice lies just outside its setter's range: directions and placements run from 1 to 3,
    // the staff-line choice from 0 to 2. The texts are compared whole, so a change of wording in
    // the plug-in shows up here.
    const struct {
        tbool (Sorrendel::*setter)(TaviTie&, twobyte) const;
        twobyte choice;
        std::string text;
    } rows[] = {
        {&Sorrendel::SetTieDirection, 4, "Sorrendel::SetTieDirection | Illegal value for choiceDirection"},
        {&Sorrendel::SetTiePlacement, 0, "Sorrendel::SetTiePlacement | Illegal value for choicePlacement"},
        {&Sorrendel::SetAvoidStaffLines, 3, "Sorrendel::SetAvoidAccidentals | Illegal value for doAvoidStaffLines"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        auto tieOf = TieAt(doc, 1, 1, 0);
        TaviTie& tie = tieOf.tie;
        // Kept to show that a refused choice changes nothing, not even one of the bits.
        const uint16_t direction = tie.direction, placement = tie.localOptions;
        EXPECT_FALSE((PlugIn().*row.setter)(tie, row.choice));
        EXPECT_EQ(PendingText(), row.text);
        EXPECT_EQ(tie.direction, direction);
        EXPECT_EQ(tie.localOptions, placement);
        // The setter leaves its error pending. The test takes it over, deletes it and clears the
        // pointer, so the next row and the teardown find none.
        delete Tavi::pException;
        Tavi::pException = nullptr;
    }
}

TEST_F(SorrendelCommand, AnIllegalStoredChoiceStopsTheRunWithItsMessage) {
    const int16_t doc = TiedScore();
    Select(doc);
    const nlohmann::json before = simhost::DocumentJson(doc);
    SorrendelConfig& config = OpenOptions();
    config.setDirection = 1;
    // The value is not checked when the options are set; it is refused by SetTieDirection once a
    // tie is reached. Here the run itself turns the pending error into a message.
    config.direction = 9;
    Apply(doc);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before) << "the tie is left as it was";
    // Must come before the next check, since back() on an empty vector is undefined.
    ASSERT_FALSE(AlertTexts().empty());
    EXPECT_NE(AlertTexts().back().find("Illegal value for choiceDirection"), std::string::npos);
}

TEST_F(SorrendelCommand, AFailedCommitStopsTheRunWithOneMessage) {
    const int16_t doc = TiedScore();
    Select(doc);
    const nlohmann::json before = simhost::DocumentJson(doc);
    // Hits the first tie of the run, the start in measure 1. The tie end in measure 2 could still
    // be stored, so an unchanged document shows that the run did not go on.
    simhost::Host::Get().FailCall("FX_CreateEData", tag::TieStart);
    SorrendelConfig& config = OpenOptions();
    config.setHeight = 1;
    Apply(doc);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before) << "the tie end in measure 2 is not reached either";
    EXPECT_EQ(AlertTexts().size(), 1u) << "one message, then the run stops";
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(SorrendelCommand, ARunStoppedByAFailedCommitKeepsNoneOfItsChanges) {
    // The tie's start (measure 1) is committed, then the commit of its end (measure 2) fails: the
    // stopped run's edit is cancelled, the start's change with it.
    const int16_t doc = TiedScore();
    Select(doc);
    const nlohmann::json before = simhost::DocumentJson(doc);
    simhost::Host::Get().FailCall("FX_CreateEData", tag::TieEnd);
    SorrendelConfig& config = OpenOptions();
    config.setHeight = 1;
    config.height = 30;
    Apply(doc);
    EXPECT_EQ(AlertTexts().size(), 1u);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
    // No undo step either: a cancelled edit leaves the user nothing to undo.
    EXPECT_TRUE(simhost::Host::Get().UndoSteps(doc).empty());

    // The next apply runs again as usual.
    simhost::Host::Get().ClearFaults();
    // The options are still in place, so this run does what the stopped one was asked to do, and
    // as a single undo step.
    Apply(doc);
    EXPECT_TRUE(TieAt(doc, 1, 1, 0)->IsLoaded());
    EXPECT_TRUE(TieAt(doc, 2, 0, 1)->IsLoaded());
    EXPECT_EQ(simhost::Host::Get().UndoSteps(doc).size(), 1u);
}

TEST_F(SorrendelCommand, ARunStoppedInOneOfAllOpenDocumentsVisitsNoFurtherDocument) {
    const int16_t first = TiedScore();
    const int16_t second = TiedScore();
    const nlohmann::json firstBefore = simhost::DocumentJson(first);
    const nlohmann::json secondBefore = simhost::DocumentJson(second);
    ASSERT_TRUE(simhost::Host::Get().SetCurrentDocument(first));
    // Needed before DoAllDocuments() is asked below, which answers 1 only when nothing is
    // selected.
    ASSERT_TRUE(simhost::Host::Get().SetSelection(first, nullptr));
    // The whole-document question answered Yes, as remembered.
    const uint8_t yes[4] = {1, 0, uint8_t(Tavi::kAnswerYes), 0};
    ASSERT_TRUE(TaviUtil::ZEPH_PutSettings(MakeTag("CKAT"), Sorrendel::kWholeDocAlertID, yes, sizeof yes,
                                           "Dont Show Again Alert", 0));
    SorrendelConfig& config = OpenOptions();
    config.setHeight = 1;
    config.allDocuments = 1;
    // Only the first tie-end commit fails: a second document walked would be changed.
    simhost::Host::Get().FailCall("FX_CreateEData", tag::TieEnd, 1);
    bool closed = false;
    // The last argument asks for all open documents. The run starts at the first one, made current
    // above, and that is where the single failure strikes.
    PlugIn().OnDoPlugIn(nullptr, closed, 0, PlugIn().DoAllDocuments());
    EXPECT_EQ(AlertTexts().size(), 1u);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(first), firstBefore);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(second), secondBefore);
    EXPECT_TRUE(simhost::Host::Get().UndoSteps(first).empty());
    EXPECT_TRUE(simhost::Host::Get().UndoSteps(second).empty());
}

TEST_F(SorrendelCommand, EachFailingHostCallLeavesNoFrameNoOpenEditAndNoHalfChangedDocument) {
    // A tie across a system's start and a tie inside measure 2 whose end shows an accidental in
    // parentheses; every change and both fix-ups are asked for. The bundle sweep makes each host
    // call of a clean run fail in turn; no run may leave an error pending.
    const auto sample = [this] {
        // Measure 2 has both kinds of tie end: entry 0 stands at the system's start and also
        // starts the next tie, entry 1 ends that tie inside the system. The durations 1024, 1024
        // and 2048 fill the 4/4 measure.
        const int16_t doc =
            OpenScore(nlohmann::json::array({{{"time", "4/4"}, {"width", 3000}}, {{"time", "4/4"}, {"width", 3000}}}));
        Put(doc, 1, 1, 0, {Note(2048, {0}, kUp), Note(2048, {4}, kUp, kNoteTieStart)});
        Put(doc, 1, 2, 0,
            {Note(1024, {4}, kUp, kNoteTieEnd | kNoteTieStart),
             Note(1024, {4}, kUp, kNoteTieEnd | kAccidentalShown | kAccidentalParentheses), Rest(2048)});
        EXPECT_TRUE(simhost::UpdateLayout(doc));
        // Selected while the sample is built, so the run below calls the command directly and not
        // through Apply, which would add a selection of its own to the host calls.
        Select(doc);
        return doc;
    };
    SorrendelConfig& config = OpenOptions();
    config.setDirection = 1;
    config.direction = 2;
    config.setHeight = 1;
    config.height = 20;
    config.applyOffsets = 1;
    for (TaviTieOffsetRow& row : config.offsets.rows)
        row = {3, 4, 5, 6};
    config.fixUpTieEnds = 1;
    config.sysWithoutAlteration = 1;
    config.midResetPlacement = 1;

    // prepare builds a fresh score, run carries out the command on it and finish checks that no
    // error is pending afterwards.
    const bundle_fault_sweep::Command command{
        .prepare = [&] { return std::vector<int16_t>{sample()}; },
        .run =
            [this] {
                bool closed = false;
                PlugIn().OnDoPlugIn(nullptr, closed, 0, 0);
            },
        .finish = [] { EXPECT_EQ(Tavi::pException, nullptr); },
    };
    const bundle_fault_sweep::CleanResult clean = bundle_fault_sweep::CleanRun(command);
    // A clean run that already fails would make the sweep's comparisons worthless, so the test
    // ends here.
    ASSERT_FALSE(HasFailure()) << "the clean run";
    // At least one host call must have been made to fail; a sweep of nothing would otherwise pass.
    EXPECT_GT(bundle_fault_sweep::SweepFailures(command, clean), 0);
}

TEST_F(SorrendelCommand, WithoutASelectionTheWholeDocumentAnswerDecides) {
    const int16_t doc = TiedScore();
    ASSERT_TRUE(simhost::Host::Get().SetSelection(doc, nullptr));
    const nlohmann::json before = simhost::DocumentJson(doc);
    SorrendelConfig& config = OpenOptions();
    config.setHeight = 1;
    bool closed = false;
    // The answer of the tie adjuster's own question, remembered as the user left it.
    const auto remember = [](int16_t answer) {
        const uint8_t bytes[4] = {1, 0, uint8_t(answer), 0};
        ASSERT_TRUE(TaviUtil::ZEPH_PutSettings(MakeTag("CKAT"), Sorrendel::kWholeDocAlertID, bytes, sizeof bytes,
                                               "Dont Show Again Alert", 0));
    };
    remember(Tavi::kAnswerNo);
    // With No nothing is walked, although a height is asked for. The second run differs in the
    // answer alone.
    PlugIn().OnDoPlugIn(nullptr, closed, 0, 0);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);

    remember(Tavi::kAnswerYes);
    PlugIn().OnDoPlugIn(nullptr, closed, 0, 0);
    EXPECT_TRUE(TieAt(doc, 1, 1, 0)->IsLoaded()) << "the whole document was walked";
    EXPECT_TRUE(TieAt(doc, 2, 0, 1)->IsLoaded());
}

TEST_F(SorrendelCommand, AllDocumentsAndAllPartsOnlyWithoutASelection) {
    const int16_t doc = TiedScore();
    SorrendelConfig& config = OpenOptions();
    config.allDocuments = 1;
    config.allParts = 1;
    ASSERT_TRUE(simhost::Host::Get().SetSelection(doc, nullptr));
    // Both options are on, so these two answers and the zeros further down differ only by the
    // selection.
    EXPECT_EQ(PlugIn().DoAllDocuments(), 1);
    EXPECT_EQ(PlugIn().DoAllParts(), 1);
    const EREGION region{{0, 1, 1, 0}, {0, 1, 1, 100}};
    // Part of one measure is enough to count as a selection and switches both off.
    ASSERT_TRUE(simhost::Host::Get().SetSelection(doc, &region));
    EXPECT_EQ(PlugIn().DoAllDocuments(), 0);
    EXPECT_EQ(PlugIn().DoAllParts(), 0);
    ASSERT_TRUE(simhost::Host::Get().SetSelection(doc, nullptr));
    config.allDocuments = 0;
    // Each answer follows its own option: with all documents off, all parts stays on.
    EXPECT_EQ(PlugIn().DoAllDocuments(), 0);
    EXPECT_EQ(PlugIn().DoAllParts(), 1);
}

} // namespace
