// The selective copy run in the test process on small scores: its options record and the
// completion of older records, the kind masks per pass, the copy of entry details repeated over
// the selection in time and across staves, clearing, and what happens without a target.
#include "EntryFixture.h"
#include "ExpressionFixture.h"
#include "MeasureTextFixture.h"
#include "testsupport/DocumentDiff.h"
#include "testsupport/PrefRecords.h"
#include "testsupport/ScoreBuilder.h"

#include "Glemmoth.h"

#include "entries/TaviArticulation.h"
#include "entries/TaviEntryDetailKinds.h"
#include "entries/TaviEntryPartFieldDetail.h"
#include "entries/TaviEntryPtr.h"
#include "entries/TaviTGFPtr.h"
#include "host/chords.h"
#include "host/functions.h"
#include "markings/TaviMeasureText.h"
#include "platform/keys.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviUtil.h"
#include "score/TaviMeas.h"
#include "score/TaviMeasItemKinds.h"
#include "simhost/Dialogs.h"
#include "simhost/Frames.h"
#include "simhost/LayerDisplay.h"
#include "simhost/MassEdit.h"
#include "simhost/ScoreFile.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

namespace E = TaviEntryDetailKind;
namespace M = TaviMeasItemKind;

// The tests that touch the stored options record address it with this tag, the plug-in's base ID
// and the name below. All three must be the ones ReadConfig and WriteConfig use, or the plug-in
// and the test would work on different records.
constexpr ufourbyte kOptionsTag = MakeTag("ZECF");
constexpr const char* kName = "Glemmoth";

using Bytes = std::vector<uint8_t>;

// Starts from all zeros and puts each value in low byte first, so {26, -5} becomes the bytes FB
// and FF at 26 and 27. An offset must leave room for two bytes within size, as the index is not
// checked. Words left out are stored as real zeros, which differs from lying past the end of the
// record.
Bytes Record(size_t size, std::initializer_list<std::pair<size_t, int16_t>> words) {
    Bytes bytes(size, 0);
    for (const auto& [offset, value] : words) {
        bytes[offset] = uint8_t(uint16_t(value) & 0xFF);
        bytes[offset + 1] = uint8_t(uint16_t(value) >> 8);
    }
    return bytes;
}

// Reads by byte offset rather than by field, so the tests pin the layout of the record as well as
// its values. The copy through memcpy needs no alignment. It reads in the machine's own byte
// order, which agrees with Record on a little-endian machine.
int16_t WordAt(const GlemmothConfig& config, size_t offset) {
    int16_t value = 0;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(&config) + offset, sizeof value);
    return value;
}

// The counterpart of WordAt. It lets a table row switch options by their offset in the record
// without naming the fields.
void SetWord(GlemmothConfig& config, size_t offset, int16_t value) {
    std::memcpy(reinterpret_cast<uint8_t*>(&config) + offset, &value, sizeof value);
}

// One plug-in object serves a whole test. The usual order is to open a score, take the source, set
// the options, select the target and run a command, because taking the source also moves the
// selection. Results are read back from the stored document, the undo steps and the list of
// alerts.
class GlemmothCommand : public EntryTest {
protected:
    // An articulation of the definition on the entry at slot of staff 1's measure (layer 1).
    static void PutArticulation(int16_t doc, twobyte measure, twobyte slot, twobyte definition) {
        // The last constructor argument but one is the layer counted from 0, so 0 here is layer 1.
        // The frame is saved after the commit so that whatever the commit changes in the entry is
        // stored too. A failed ASSERT leaves this helper but not the calling test.
        TaviTGFPtr frame(1, measure, 0, doc);
        TaviEntryPtr entry = frame.Entry(slot);
        TaviArticulation mark(entry, -1);
        mark.SetDefinitionNumber(definition);
        ASSERT_TRUE(mark.Commit(entry));
        ASSERT_TRUE(frame.SaveTGF());
    }
    void TearDown() override {
        // The plug-in is destroyed before the base fixture tears down, since it was built on the
        // host's main window.
        plugIn.reset();
        EntryTest::TearDown();
    }

    // Builds the plug-in on the first call and sets its options to a plain GlemmothConfig then,
    // not on later calls. A test that loops over cases therefore keeps options and source from the
    // round before, unless it resets them itself.
    Glemmoth& PlugIn() {
        if (!plugIn) {
            plugIn = std::make_unique<Glemmoth>(simhost::Host::Get().MainWindow(), Glemmoth::kBaseID, 0, kName);
            plugIn->Config() = GlemmothConfig{};
        }
        return *plugIn;
    }

    // staves staves, measures 4/4 measures, four quarter notes in every cell of layer 1.
    int16_t OpenQuarters(int staves, int measures) {
        // A quarter is 1024 units, so four of them fill the 4096 of a 4/4 measure and slots 0 to 3
        // start at 0, 1024, 2048 and 3072. Tests that select from inside a measure depend on these
        // positions.
        return testsupport::ScoreBuilder("Copy")
            .Staves(staves)
            .Measures(measures)
            .EveryCell({Note(1024, {0}), Note(1024, {1}), Note(1024, {2}), Note(1024, {3})})
            .Open();
    }

    // The change lives in the loaded frame until SaveTGF stores it. Each call saves a frame, which
    // matters to tests that make a numbered save fail: they must arm the failure after marking.
    static void SetOffset(int16_t doc, twobyte staff, twobyte measure, twobyte slot, twobyte offset) {
        TaviTGFPtr frame(staff, measure, 0, doc);
        frame.Entry(slot).GetEntry()->hOffset = offset;
        ASSERT_TRUE(frame.SaveTGF());
    }
    // Makes its own frame pointer on each call, so it does not look at a frame the test still
    // holds from before the command.
    static twobyte Offset(int16_t doc, twobyte staff, twobyte measure, twobyte slot) {
        TaviTGFPtr frame(staff, measure, 0, doc);
        return frame.Entry(slot).GetEntry()->hOffset;
    }

    // Slots are staves counted from 1, and both ends are included: Region(1, 2, 1, 1) is staves 1
    // and 2 of measure 1. The huge end position takes in the whole last measure. Tests that need a
    // partial measure change start.pos afterwards.
    static EREGION Region(twobyte firstSlot, twobyte lastSlot, twobyte firstMeasure, twobyte lastMeasure) {
        EREGION region{};
        region.start = {0, firstSlot, firstMeasure, 0};
        region.end = {0, lastSlot, lastMeasure, 0x7FFFFFFF};
        return region;
    }
    static void Select(int16_t doc, const EREGION& region) {
        ASSERT_TRUE(simhost::Host::Get().SetSelection(doc, &region));
    }

    // The region is selected and taken as the source, as the window does at invocation.
    void TakeSource(int16_t doc, const EREGION& region) {
        // This leaves the source itself selected. A test that does not call Select again therefore
        // runs with a target equal to its source, which some tests use on purpose.
        Select(doc, region);
        PlugIn().SetSourceRegion(&region);
    }

    // Source offsets: staff s, measure m, slot i gets 100 s + 10 m + i + 1.
    static twobyte Marker(twobyte staff, twobyte measure, twobyte slot) {
        // Staff 2, measure 1, slot 3 gives 200 + 10 + 3 + 1 = 214. The added 1 keeps slot 0 off
        // the round number, and no marker is 0, the value expected of notes that got no offset.
        // Markers stay distinct as long as measures have one digit.
        return twobyte(100 * staff + 10 * measure + slot + 1);
    }
    // Marks from staff 1 and measure 1 up to the given counts and leaves the rest at their old
    // offsets, so a marker found elsewhere must have been copied there.
    void MarkSource(int16_t doc, twobyte staves, twobyte measures) {
        for (twobyte staff = 1; staff <= staves; ++staff)
            for (twobyte measure = 1; measure <= measures; ++measure)
                for (twobyte slot = 0; slot < 4; ++slot)
                    SetOffset(doc, staff, measure, slot, Marker(staff, measure, slot));
    }

    // Which entries of layer 1 of a cell start a beam.
    static std::vector<bool> BeamStarts(int16_t doc, int16_t staff, int16_t measure) {
        // A layer with nothing stored gives an empty list. Compared with an expected list of
        // eight, that is a plain mismatch and no read past the end.
        std::vector<bool> starts;
        const auto entries = simhost::StoredEntries(doc, staff, measure, 0);
        if (!entries) return starts;
        for (const EXENTRY& entry : *entries)
            starts.push_back((entry.flags & kEntryBeamStart) != 0);
        return starts;
    }

    // The script belongs to the one shared dialog object, not to this fixture, so tests clear it
    // when done; otherwise an unused answer could be pressed in a later dialog.
    static simhost::ScriptedUser& User() { return simhost::Dialogs::Get().User(); }
    // Whether the question was asked (asking stores its remembered answer).
    static bool Asked(twobyte question) {
        // With a null buffer the call only reports the record's size, and a size above 0 means the
        // record exists. A record left from an earlier round looks the same, so loops that check
        // this call ForgetAnswer first.
        return TaviUtil::ZEPH_GetSettings(TaviAlert::kRecordTag, question, nullptr, 0, TaviAlert::kRecordName,
                                          nullptr) > 0;
    }
    // Deletes the stored answer, so Asked starts out false and a remembered answer cannot stand in
    // for the scripted one.
    static void ForgetAnswer(twobyte question) {
        TaviUtil::ZEPH_DeleteSettings(TaviAlert::kRecordTag, question, TaviAlert::kRecordName);
    }

    // Empty until PlugIn() is first called. It carries the options, the source and its description
    // from one command to the next within a test.
    std::unique_ptr<Glemmoth> plugIn;
};

// Each row stores a record of an older length and lists what the words must be after reading.
// Words inside the stored length keep their value, even 0; words past it get a default or are
// derived. With 56 bytes, word 56 follows word 44: 1 gives 1 and 0 gives 0. With 100 or 104 bytes,
// word 104 follows word 60. A full 112-byte record derives nothing, so there word 104 stays 0
// although word 60 is 1.
TEST_F(GlemmothCommand, StoredRecordsAreCompletedByTheirSize) {
    struct {
        size_t size;
        std::initializer_list<std::pair<size_t, int16_t>> stored;
        std::vector<std::pair<size_t, int16_t>> expected;
    } const cases[] = {
        {0, {}, {{8, 1}, {24, 1}, {26, 256}, {56, 0}, {76, 1}, {100, 1}, {104, 0}}},
        {22, {{8, 0}, {10, 1}}, {{8, 0}, {10, 1}, {24, 1}, {26, 256}, {76, 1}, {100, 1}}},
        {56, {{44, 1}, {26, 64}}, {{26, 64}, {24, 0}, {44, 1}, {56, 1}, {76, 1}, {100, 1}}},
        {56, {{44, 0}}, {{56, 0}, {76, 1}}},
        {76, {{56, 0}, {44, 1}}, {{56, 0}, {76, 1}, {100, 1}}},
        {100, {{76, 0}, {60, 1}}, {{76, 0}, {100, 1}, {104, 1}}},
        {104, {{100, 0}, {60, 1}}, {{100, 0}, {104, 1}}},
        {112, {{100, 0}, {60, 1}, {104, 0}, {76, 0}}, {{100, 0}, {104, 0}, {76, 0}, {24, 0}, {8, 0}}},
        {112, {{24, 1}, {26, -5}}, {{24, 1}, {26, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // Size 0 stands for no record. That row has to come first, because the later rows leave
        // their record behind and nothing deletes it.
        if (c.size > 0) {
            const Bytes bytes = Record(c.size, c.stored);
            // Written past the plug-in, straight into the settings, so the bytes are exactly those
            // of a record of that length.
            ASSERT_TRUE(TaviUtil::ZEPH_PutSettings(kOptionsTag, Glemmoth::kBaseID, bytes.data(), fourbyte(bytes.size()),
                                                   kName, 0));
        }
        PlugIn().ReadConfig();
        // The first word is the length of the full record after each read, though no row stores
        // anything there.
        EXPECT_EQ(WordAt(PlugIn().Config(), 0), 112);
        // The last row also shows a limit on a complete record: a tolerance of -5 comes back as 0.
        for (const auto& [offset, value] : c.expected)
            EXPECT_EQ(WordAt(PlugIn().Config(), offset), value) << "offset " << offset;
    }
}

TEST_F(GlemmothCommand, TheWrittenRecordIsTheWhole112Bytes) {
    PlugIn().ReadConfig();
    PlugIn().Config().articulations = 1;
    PlugIn().WriteConfig();
    // Asked first without a buffer to learn the size, then again to fetch the bytes. The size must
    // be asserted in between, since the second call copies that many bytes into a GlemmothConfig.
    const fourbyte size = TaviUtil::ZEPH_GetSettings(kOptionsTag, Glemmoth::kBaseID, nullptr, 0, kName, nullptr);
    ASSERT_EQ(size, 112);
    GlemmothConfig stored{};
    TaviUtil::ZEPH_GetSettings(kOptionsTag, Glemmoth::kBaseID, &stored, size, kName, nullptr);
    EXPECT_EQ(stored.articulations, 1);
    // The test changes one field; the tolerance is still the default set by ReadConfig, which
    // shows that untouched options are written as well.
    EXPECT_EQ(stored.tolerance, 256);
}

// Tuplets and notated durations go in the first pass and push other kinds such as articulations
// into the second; without them articulations run in the first. Some words count only together
// with another: 88 needs 8, the stem kinds 30, 34 and 104 need 28, the note kinds 44 and 68 need
// 56, and 70 needs 68 as well.
TEST_F(GlemmothCommand, EntryMasksSplitFirstPassKindsFromTheRest) {
    constexpr uint64_t kArt = E::kArticulations;
    struct {
        const char* name;
        std::initializer_list<std::pair<size_t, int16_t>> words;
        uint64_t pass0, pass1, both;
    } const cases[] = {
        {"nothing", {}, 0, 0, 0},
        {"articulations alone", {{10, 1}}, kArt, 0, kArt},
        {"tuplets first", {{8, 1}, {10, 1}}, E::kTuplets, kArt, E::kTuplets | kArt},
        {"tuplet duration with tuplets",
         {{8, 1}, {88, 1}},
         E::kTuplets | E::kTupletCopiesDuration,
         0,
         E::kTuplets | E::kTupletCopiesDuration},
        {"tuplet duration alone is nothing", {{88, 1}, {10, 1}}, kArt, 0, kArt},
        {"durations first", {{98, 1}, {10, 1}}, E::kNotatedDurations, kArt, E::kNotatedDurations | kArt},
        {"lyrics bring their shapes",
         {{16, 1}},
         E::kLyrics | E::kLyricSmartShapes,
         0,
         E::kLyrics | E::kLyricSmartShapes},
        {"stem group off hides its kinds", {{30, 1}, {34, 1}, {104, 1}}, 0, 0, 0},
        {"stem group on",
         {{28, 1}, {30, 1}, {34, 1}, {104, 1}},
         E::kPrimaryBeamAlts | E::kStemAlts | E::kNoteAlts,
         0,
         E::kPrimaryBeamAlts | E::kStemAlts | E::kNoteAlts},
        {"note group off hides its kinds", {{44, 1}, {68, 1}}, 0, 0, 0},
        {"ties with their modifier",
         {{56, 1}, {68, 1}, {70, 1}},
         E::kTieStarts | E::kTieEnds | E::kTieFlagOnly,
         0,
         E::kTieStarts | E::kTieEnds | E::kTieFlagOnly},
        {"tie modifier without ties", {{56, 1}, {70, 1}}, 0, 0, 0},
        {"offsets and marks outside the groups",
         {{52, 1}, {14, 1}},
         E::kHorizontalOffsets | E::kSmartShapeMarks,
         0,
         E::kHorizontalOffsets | E::kSmartShapeMarks},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GlemmothConfig& config = PlugIn().Config();
        // Clears the words of the row before, which would otherwise add their kinds to this row's
        // masks.
        config = GlemmothConfig{};
        for (const auto& [offset, value] : c.words)
            SetWord(config, offset, value);
        // Pass 0 and pass 1 are asked by number, and -1 asks for both together. In each row the
        // third mask is the union of the first two, and no kind appears in both passes.
        EXPECT_EQ(PlugIn().EntryMoveFlags(0), c.pass0);
        EXPECT_EQ(PlugIn().EntryMoveFlags(1), c.pass1);
        EXPECT_EQ(PlugIn().EntryMoveFlags(-1), c.both);
    }
}

// Several measure kinds also depend on each other. Word 82 counts only with 12, and 110 only with
// 78, while 12 together with 66 brings in the expressions off entries without 82. The beat chart
// is the one kind here that is wanted in both passes. Tuplets give no measure kind at all and
// still require a second pass.
TEST_F(GlemmothCommand, MeasureMasksAndTheSecondPass) {
    // No source is taken in this test, and the chords row relies on that: with a source in another
    // document the same option gives an empty mask.
    OpenQuarters(1, 1);
    struct {
        const char* name;
        std::initializer_list<std::pair<size_t, int16_t>> words;
        ufourbyte pass0, pass1;
        bool secondPass;
    } const cases[] = {
        {"nothing", {}, 0, 0, false},
        {"shapes, expressions, clefs, text",
         {{20, 1}, {66, 1}, {64, 1}, {74, 1}},
         M::kSmartShapes | M::kExpressionsOnStaffLists | M::kClefChanges | M::kMeasureText,
         0,
         false},
        {"entry expressions alone", {{12, 1}}, M::kExpressionsOnEntries, 0, false},
        {"entry expressions with the third kind",
         {{12, 1}, {82, 1}},
         M::kExpressionsOnEntries | M::kExpressionsOffEntries,
         0,
         false},
        {"entry expressions with score expressions",
         {{12, 1}, {66, 1}},
         M::kExpressionsOnStaffLists | M::kExpressionsOnEntries | M::kExpressionsOffEntries,
         0,
         false},
        {"third kind without entry expressions", {{82, 1}}, 0, 0, false},
        {"staff styles in every view",
         {{78, 1}, {110, 1}},
         M::kStaffStylesClassSet | M::kStaffStylesInAllViews,
         0,
         false},
        {"every-view choice alone", {{110, 1}}, 0, 0, false},
        {"chords with no source stored", {{18, 1}}, M::kChords, 0, false},
        {"beat chart in both passes", {{86, 1}, {90, 1}}, M::kBeatChart | M::kMeasureWidth, M::kBeatChart, true},
        {"whole-measure kinds",
         {{94, 1}, {102, 1}, {108, 1}},
         M::kNoteSpacing | M::kMultimeasureRest | M::kExtraSpace,
         0,
         false},
        {"tuplets need a second pass", {{8, 1}}, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GlemmothConfig& config = PlugIn().Config();
        config = GlemmothConfig{};
        for (const auto& [offset, value] : c.words)
            SetWord(config, offset, value);
        EXPECT_EQ(PlugIn().MeasMoveFlags(0), c.pass0);
        EXPECT_EQ(PlugIn().MeasMoveFlags(1), c.pass1);
        EXPECT_EQ(PlugIn().SecondPassRequired() != 0, c.secondPass);
    }
}

// The chord option itself is not changed when the documents differ. The mask is worked out at each
// call from the stored source and the current document, so the same settings give kChords first
// and 0 after the second score is opened.
TEST_F(GlemmothCommand, ChordsAreLeftOutForASourceInAnotherDocument) {
    const int16_t first = OpenQuarters(1, 2);
    MarkSource(first, 1, 1);
    TakeSource(first, Region(1, 1, 1, 1));
    PlugIn().Config().chords = 1;
    EXPECT_EQ(PlugIn().MeasMoveFlags(0), M::kChords);
    // Opening a score makes it the current document, which is all that changes between the two
    // mask checks.
    const int16_t second = OpenQuarters(1, 2);
    EXPECT_EQ(PlugIn().MeasMoveFlags(0), 0u);

    // The copy from the other document asks nothing about chords: they are simply not copied.
    PlugIn().Config().horizontalOffsets = 1;
    Select(second, Region(1, 1, 2, 2));
    // The press stands ready in case a question comes up. It would then be answered and leave its
    // record, which the check for Asked below would find.
    User().In(TaviAlert::kDialogID).Press(1);
    ASSERT_TRUE(PlugIn().ProcessTargetWithSource(1));
    EXPECT_FALSE(Asked(Glemmoth::kChordsOtherPartAlertID));
    // Slot 1 of the source measure carries 100 + 10 + 1 + 1 = 112. Finding it shows that the copy
    // still ran and that only the chords were dropped.
    EXPECT_EQ(Offset(second, 1, 2, 1), Marker(1, 1, 1));
    User().Clear();
}

// The target is longer than the source and not a multiple of it, so the last repeat is cut off
// after one measure. Measure 6 takes measure 2, with 121 in slot 0, and measure 7 starts over with
// measure 1 and 111.
TEST_F(GlemmothCommand, TwoSourceMeasuresRepeatOverFiveTargetMeasures) {
    const int16_t doc = OpenQuarters(1, 7);
    MarkSource(doc, 1, 2);
    TakeSource(doc, Region(1, 1, 1, 2));
    PlugIn().Config().horizontalOffsets = 1;
    Select(doc, Region(1, 1, 3, 7));

    ASSERT_TRUE(PlugIn().ProcessTargetWithSource(1));
    // Indexed by target measure minus 3, the first measure of the selection.
    const twobyte sourceMeasure[] = {1, 2, 1, 2, 1};
    for (twobyte measure = 3; measure <= 7; ++measure)
        for (twobyte slot = 0; slot < 4; ++slot)
            EXPECT_EQ(Offset(doc, 1, measure, slot), Marker(1, sourceMeasure[measure - 3], slot))
                << "measure " << measure << " slot " << slot;
    EXPECT_EQ(simhost::Host::Get().UndoSteps(doc).size(), 1u) << "one undoable edit";
}

// Staves repeat as measures do. Target staff 3 wraps round to source staff 1, so its slot 0 gets
// 111. Only staves 1 and 2 are marked, and the marker holds the staff number, so a wrong staff is
// told apart from a missing copy.
TEST_F(GlemmothCommand, TwoSourceStavesRepeatOverThreeTargetStaves) {
    const int16_t doc = OpenQuarters(3, 2);
    MarkSource(doc, 2, 1);
    TakeSource(doc, Region(1, 2, 1, 1));
    PlugIn().Config().horizontalOffsets = 1;
    Select(doc, Region(1, 3, 2, 2));

    ASSERT_TRUE(PlugIn().ProcessTargetWithSource(1));
    const twobyte sourceStaff[] = {1, 2, 1};
    for (twobyte staff = 1; staff <= 3; ++staff)
        for (twobyte slot = 0; slot < 4; ++slot)
            EXPECT_EQ(Offset(doc, staff, 2, slot), Marker(sourceStaff[staff - 1], 1, slot))
                << "staff " << staff << " slot " << slot;
}

// Nothing is selected after TakeSource, so the target is the source region itself. The command
// counts this as success but leaves no undo step behind, so the user does not get an empty edit to
// undo.
TEST_F(GlemmothCommand, ASourceEqualToTheTargetChangesNothingAndOpensNoEdit) {
    const int16_t doc = OpenQuarters(1, 2);
    MarkSource(doc, 1, 1);
    TakeSource(doc, Region(1, 1, 1, 1));
    PlugIn().Config().horizontalOffsets = 1;
    const nlohmann::json before = simhost::DocumentJson(doc);

    EXPECT_TRUE(PlugIn().ProcessTargetWithSource(1));
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
    EXPECT_TRUE(simhost::Host::Get().UndoSteps(doc).empty());
}

// Both commands need a target, with or without a source. The source and an option are set, so the
// missing selection is what stops them.
TEST_F(GlemmothCommand, WithoutASelectionNothingRunsAndTheUserIsTold) {
    const int16_t doc = OpenQuarters(1, 2);
    TakeSource(doc, Region(1, 1, 1, 1));
    PlugIn().Config().horizontalOffsets = 1;
    // This has to follow TakeSource, which selects the source region.
    ASSERT_TRUE(simhost::Host::Get().SetSelection(doc, nullptr));
    const nlohmann::json before = simhost::DocumentJson(doc);
    const size_t alerts = simhost::Host::Get().Alerts().size();

    EXPECT_FALSE(PlugIn().ProcessTargetWithSource(1));
    EXPECT_FALSE(PlugIn().ProcessTargetWithoutSource(Glemmoth::kClear, 1));
    // Alerts pile up in the host, so the count is compared with the one taken before. Each of the
    // two commands adds one.
    EXPECT_EQ(simhost::Host::Get().Alerts().size(), alerts + 2);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
    EXPECT_TRUE(simhost::Host::Get().UndoSteps(doc).empty());
}

// No source is taken here, since clearing works on the selection alone. The same articulation sits
// in both measures, so the unselected one shows whether the clear stays inside the selection.
TEST_F(GlemmothCommand, ClearRemovesTheChosenKindsFromTheSelectionOnly) {
    const int16_t doc = OpenQuarters(1, 2);
    for (twobyte measure = 1; measure <= 2; ++measure) {
        PutArticulation(doc, measure, 0, 3);
    }
    PlugIn().Config().articulations = 1;
    Select(doc, Region(1, 1, 2, 2));

    ASSERT_TRUE(PlugIn().OnClear(nullptr));
    // Index 0 asks for the first articulation of the entry, and Load reports whether there is one.
    EXPECT_TRUE(TaviArticulation(TaviTGFPtr(1, 1, 0, doc).Entry(0), 0).Load()) << "outside the selection";
    EXPECT_FALSE(TaviArticulation(TaviTGFPtr(1, 2, 0, doc).Entry(0), 0).Load());
    EXPECT_EQ(simhost::Host::Get().UndoSteps(doc).size(), 1u);
}

// The source document is not the current one while the command starts. Reading it must leave no
// trace there: no change, no undo step, and no switch of document that outlasts the copy.
TEST_F(GlemmothCommand, ASourceInAnotherDocumentIsReadThroughItsCache) {
    const int16_t source = OpenQuarters(1, 1);
    MarkSource(source, 1, 1);
    TakeSource(source, Region(1, 1, 1, 1));
    // Opened after the source was taken, so that this score is the current document when the copy
    // runs.
    const int16_t target = OpenQuarters(1, 2);
    const nlohmann::json sourceBefore = simhost::DocumentJson(source);
    PlugIn().Config().horizontalOffsets = 1;
    Select(target, Region(1, 1, 1, 2));

    // The one source measure is repeated over both target measures, so measure 2 slot 0 also gets
    // 111.
    ASSERT_TRUE(PlugIn().ProcessTargetWithSource(1));
    EXPECT_EQ(simhost::Host::Get().CurrentDocument(), target) << "the target's document is current again";
    for (twobyte measure = 1; measure <= 2; ++measure)
        for (twobyte slot = 0; slot < 4; ++slot)
            EXPECT_EQ(Offset(target, 1, measure, slot), Marker(1, 1, slot)) << "measure " << measure;
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(source), sourceBefore);
    EXPECT_TRUE(simhost::Host::Get().UndoSteps(source).empty());
}

// A copy is one edit: when a save fails partway, the frames already written are taken back as
// well. The command reports failure, shows one alert and leaves nothing to undo.
TEST_F(GlemmothCommand, AFailedFrameSaveCancelsTheWholeCopy) {
    const int16_t doc = OpenQuarters(1, 4);
    MarkSource(doc, 1, 1);
    TakeSource(doc, Region(1, 1, 1, 1));
    PlugIn().Config().horizontalOffsets = 1;
    Select(doc, Region(1, 1, 2, 4));
    const nlohmann::json before = simhost::DocumentJson(doc);
    const size_t alerts = simhost::Host::Get().Alerts().size();
    // The last argument picks which matching call fails, here the sixth frame save. It is armed
    // after MarkSource, because SetOffset saves frames through the same kind of call.
    simhost::Host::Get().FailCall("FX_SaveTGF", 0, 6);

    EXPECT_FALSE(PlugIn().ProcessTargetWithSource(1));
    // The fault is lifted before the checks, so that they read the document undisturbed.
    simhost::Host::Get().ClearFaults();
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before) << "the frames saved before the failure are undone";
    EXPECT_TRUE(simhost::Host::Get().UndoSteps(doc).empty());
    EXPECT_EQ(simhost::Host::Get().Alerts().size(), alerts + 1) << "the error is shown";
    // The error is held in a global pointer. Left set, it would be taken for the failure of the
    // next command.
    EXPECT_EQ(Tavi::pException, nullptr);
    // The pass counter returns to 0 on failure too, so the next copy starts with the first pass.
    EXPECT_EQ(PlugIn().Pass(), 0);
}

// Frozen stems count as chosen only while the stem group is on. In the last row the group is off,
// so frozen stems drop out, offsets stand alone and the question comes. The row with neither
// option still runs and leaves one undo step, although no kind is chosen.
TEST_F(GlemmothCommand, RelinkAsksWhenOnlyOneOfFrozenStemsAndOffsetsIsChosen) {
    struct {
        const char* name;
        int16_t stemGroup, frozenStems, offsets;
        bool asks;
    } const cases[] = {
        {"both", 1, 1, 1, false},
        {"neither", 0, 0, 0, false},
        {"frozen stems only", 1, 1, 0, true},
        {"offsets only", 0, 0, 1, true},
        {"frozen stems with the group off, and offsets", 0, 1, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int16_t doc = OpenQuarters(1, 1);
        Select(doc, Region(1, 1, 1, 1));
        GlemmothConfig& config = PlugIn().Config();
        config = GlemmothConfig{};
        config.stemBeamGroup = c.stemGroup;
        config.frozenStems = c.frozenStems;
        config.horizontalOffsets = c.offsets;
        // The answer is kept between rounds. Without this, a later round could find the record of
        // an earlier one and wrongly count as asked.
        ForgetAnswer(Glemmoth::kRelinkMismatchAlertID);
        User().Clear();
        // Button 2 is No. In rows where no question is due the press stays unused, and the relink
        // must succeed without it.
        User().In(TaviAlert::kDialogID).Press(2);

        EXPECT_EQ(PlugIn().OnRelink(nullptr) != 0, !c.asks) << "No stops the relink";
        EXPECT_EQ(Asked(Glemmoth::kRelinkMismatchAlertID), c.asks);
        EXPECT_EQ(simhost::Host::Get().UndoSteps(doc).size(), c.asks ? 0u : 1u);
        User().Clear();
    }
}

// Go has two ways to find no usable source. With none taken, a question is asked and its answer
// remembered. With one taken whose document has since been closed, an alert is shown instead and
// the source's description is cleared.
TEST_F(GlemmothCommand, GoWithoutASourceOrWithItsDocumentClosedCopiesNothing) {
    const int16_t doc = OpenQuarters(1, 2);
    Select(doc, Region(1, 1, 2, 2));
    PlugIn().Config().horizontalOffsets = 1;
    bool dismissed = false;
    User().In(TaviAlert::kDialogID).Press(1);
    EXPECT_FALSE(PlugIn().OnGo(nullptr, dismissed));
    EXPECT_TRUE(Asked(Glemmoth::kNoSourceAlertID)) << "no source taken";
    User().Clear();

    const int16_t other = OpenQuarters(1, 1);
    TakeSource(other, Region(1, 1, 1, 1));
    // The description is there while the document is open, so its loss further down can be put
    // down to the closed document.
    EXPECT_NE(PlugIn().SourceDescription()[0], 0);
    ASSERT_TRUE(simhost::Host::Get().CloseDocument(other));
    // The first score is made current again and its target reselected, because opening and closing
    // the other score may have moved both away.
    ASSERT_TRUE(simhost::Host::Get().SetCurrentDocument(doc));
    Select(doc, Region(1, 1, 2, 2));
    const nlohmann::json before = simhost::DocumentJson(doc);
    const size_t alerts = simhost::Host::Get().Alerts().size();

    EXPECT_FALSE(PlugIn().OnGo(nullptr, dismissed));
    EXPECT_EQ(simhost::Host::Get().Alerts().size(), alerts + 1) << "the source is gone";
    EXPECT_EQ(PlugIn().SourceDescription()[0], 0) << "its description is forgotten";
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
    EXPECT_FALSE(dismissed);
}

// The caller's flag is how Go asks for the window to be closed. The copy itself is the same in
// both rounds, and slot 3 gets 114 either way.
TEST_F(GlemmothCommand, GoCopiesAndClosesTheWindowOnlyWhenAsked) {
    for (const int16_t close : {0, 1}) {
        SCOPED_TRACE(close);
        const int16_t doc = OpenQuarters(1, 2);
        MarkSource(doc, 1, 1);
        // Each round opens a new score while the plug-in lives on, so the source must be taken
        // again or it would still point at the score of the round before.
        TakeSource(doc, Region(1, 1, 1, 1));
        PlugIn().Config().horizontalOffsets = 1;
        PlugIn().Config().closeAfterCopy = close;
        Select(doc, Region(1, 1, 2, 2));
        bool dismissed = false;
        EXPECT_TRUE(PlugIn().OnGo(simhost::Host::Get().MainWindow(), dismissed));
        EXPECT_EQ(Offset(doc, 1, 2, 3), Marker(1, 1, 3));
        EXPECT_EQ(dismissed, close == 1);
    }
}

// Cancelling by the user is handled like a failure: the command returns false and the whole edit
// is rolled back, not just the remaining measures.
TEST_F(GlemmothCommand, CancellingTheProgressCancelsTheWholeCopy) {
    const int16_t doc = OpenQuarters(1, 9);
    MarkSource(doc, 1, 1);
    TakeSource(doc, Region(1, 1, 1, 1));
    PlugIn().Config().horizontalOffsets = 1;
    Select(doc, Region(1, 1, 2, 9));
    const nlohmann::json before = simhost::DocumentJson(doc);
    // The cancel comes at the first progress report. The selection has eight measures so that
    // there is a long enough copy to report on.
    simhost::CancelMassEditAtReport(1);

    EXPECT_FALSE(PlugIn().ProcessTargetWithSource(1));
    // Asserted, not just expected, since back() on an empty list is undefined.
    ASSERT_FALSE(simhost::MassEdits().empty());
    EXPECT_TRUE(simhost::MassEdits().back().cancelled);
    EXPECT_TRUE(simhost::MassEdits().back().stopped);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
    EXPECT_TRUE(simhost::Host::Get().UndoSteps(doc).empty());
}

// Eight eighths of 512 fill a 4/4 measure, and at first each one starts its own beam. Rebeaming
// joins them by beat, two to a quarter, so every second entry loses the start flag. With the
// option off, the flags stay as they were.
TEST_F(GlemmothCommand, AClearThatChangedEntriesRebeamsTheSelectedMeasuresWhenAsked) {
    EXENTRY eighth = Note(512, {0});
    eighth.flags |= kEntryBeamStart;
    const std::vector<bool> allStart(8, true);
    const std::vector<bool> byBeat = {true, false, true, false, true, false, true, false};
    for (const int16_t rebeam : {0, 1}) {
        SCOPED_TRACE(rebeam);
        const int16_t doc = OpenScore();
        for (twobyte measure = 1; measure <= 2; ++measure) {
            Put(doc, 1, measure, 0, std::vector<EXENTRY>(8, eighth));
            // Slot 4 starts at 4 x 512 = 2048, after the selection start at 1024. The clear
            // therefore does change an entry, which the rebeaming depends on.
            PutArticulation(doc, measure, 4, 3);
        }
        PlugIn().Config() = GlemmothConfig{};
        PlugIn().Config().articulations = 1;
        PlugIn().Config().rebeam = rebeam;
        // A selection that starts inside the measure still rebeams the whole measure.
        EREGION inside = Region(1, 1, 2, 2);
        // The second eighth of the measure starts at 512, before the selection, and is still
        // expected to lose its beam start.
        inside.start.pos = 1024;
        Select(doc, inside);

        ASSERT_TRUE(PlugIn().OnClear(nullptr));
        const std::vector<bool> first = BeamStarts(doc, 1, 1);
        const std::vector<bool> second = BeamStarts(doc, 1, 2);
        // Measure 1 has an articulation as well, yet it is neither cleared nor rebeamed.
        EXPECT_EQ(first, allStart) << "outside the selection";
        EXPECT_EQ(second, rebeam ? byBeat : allStart);
    }
}

// The answers are stored directly, without showing any dialog. Four are stored and three must be
// gone afterwards; the relink answer outlives the reset.
TEST_F(GlemmothCommand, ResetAlertsForgetsTheAnswersOfItsOwnQuestions) {
    for (const twobyte question : {Glemmoth::kNoSourceAlertID, Glemmoth::kSourceChangedAlertID,
                                   Glemmoth::kChordsOtherPartAlertID, Glemmoth::kRelinkMismatchAlertID})
        TaviAlert::SetAlertCheckAgainResult(nullptr, TaviAlert::kYesNo, question, TaviAlert::kYes);
    PlugIn().ResetAlerts();
    EXPECT_FALSE(Asked(Glemmoth::kNoSourceAlertID));
    EXPECT_FALSE(Asked(Glemmoth::kSourceChangedAlertID));
    EXPECT_FALSE(Asked(Glemmoth::kChordsOtherPartAlertID));
    EXPECT_TRUE(Asked(Glemmoth::kRelinkMismatchAlertID)) << "not one of the questions reset";
}

// With Shift held, choosing the item again replaces the stored source by the selection and copies
// nothing, hence no undo step. The result 1 means the choice has been dealt with and the window
// need not come back.
TEST_F(GlemmothCommand, ChoosingTheItemAgainWithShiftTakesTheSelectionAsTheNewSource) {
    const int16_t doc = OpenQuarters(2, 3);
    TakeSource(doc, Region(1, 1, 1, 1));
    PlugIn().Config().shiftTakesSource = 1;
    Select(doc, Region(2, 2, 2, 3));
    platform::keys::SetKeyDown(platform::keys::kShiftKeyCode, true);
    EXPECT_EQ(PlugIn().ReInvoke(), 1);
    // The key state is shared by the whole process and must be released again, or later calls
    // would see Shift held. The checks around it are EXPECTs, so a failure does not skip this.
    platform::keys::SetKeyDown(platform::keys::kShiftKeyCode, false);
    EXPECT_EQ(PlugIn().SourceRegion().start.slot, 2);
    EXPECT_EQ(PlugIn().SourceRegion().start.meas, 2);
    EXPECT_EQ(PlugIn().SourceRegion().end.meas, 3);
    EXPECT_TRUE(simhost::Host::Get().UndoSteps(doc).empty());
}

// Without Shift the result depends on reinvokeCopies alone: 0 leaves the target at offset 0 and
// returns 0, while 1 copies at once, puts 111 into slot 0 and returns 1. shiftTakesSource is on in
// both rounds to show that the option does nothing while the key is up.
TEST_F(GlemmothCommand, ChoosingTheItemAgainCopiesAtOnceOnlyWhenAsked) {
    for (const int16_t copies : {0, 1}) {
        SCOPED_TRACE(copies);
        const int16_t doc = OpenQuarters(1, 2);
        MarkSource(doc, 1, 1);
        TakeSource(doc, Region(1, 1, 1, 1));
        PlugIn().Config().horizontalOffsets = 1;
        PlugIn().Config().reinvokeCopies = copies;
        PlugIn().Config().shiftTakesSource = 1;
        Select(doc, Region(1, 1, 2, 2));
        EXPECT_EQ(PlugIn().ReInvoke(), copies);
        EXPECT_EQ(Offset(doc, 1, 2, 0), copies ? Marker(1, 1, 0) : 0) << "Shift is up: no new source";
    }
}

// The option holds back a staff's own items only when the target cell is empty. Of the three rows,
// just the one with the option on and no music in measure 2 ends without the text.
TEST_F(GlemmothCommand, StaffItemsOfACellWithMusicGoOnlyIntoCellsWithMusicWhenAsked) {
    struct {
        const char* name;
        int16_t onlyWithMusic;
        bool targetHasMusic;
        std::u16string expected;
    } const cases[] = {
        {"empty target cell, option on", 1, false, u""},
        {"empty target cell, option off", 0, false, u"Solo"},
        {"target cell with music, option on", 1, true, u"Solo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int16_t doc = OpenScore();
        // The source cell is given a whole note in each row, so the rows differ in the target and
        // the option, not in the source.
        Put(doc, 1, 1, 0, {Note(4096, {0})});
        if (c.targetHasMusic) Put(doc, 1, 2, 0, {Note(4096, {2})});
        measure_text_fixture::PutMeasureText(doc, 1, 1, 1, u"Solo");
        TakeSource(doc, Region(1, 1, 1, 1));
        PlugIn().Config() = GlemmothConfig{};
        PlugIn().Config().measureText = 1;
        PlugIn().Config().onlyIntoCellsWithMusic = c.onlyWithMusic;
        Select(doc, Region(1, 1, 2, 2));

        ASSERT_TRUE(PlugIn().ProcessTargetWithSource(1));
        EXPECT_EQ(measure_text_fixture::MeasureTextOf(doc, 1, 2), c.expected);
    }
}

// A long source is taken first and a short one over it. Nothing left of the first may make Go
// believe that the second has changed.
TEST_F(GlemmothCommand, ANewShorterSourceIsNotTakenForAChangedOne) {
    nlohmann::json measures = nlohmann::json::array();
    for (int measure = 1; measure <= 100; ++measure)
        measures.push_back({{"time", "4/4"}});
    const int16_t doc = OpenScore(measures);
    // Only the first two measures get notes. The other 98 exist so that the first source can end
    // at a measure number with three digits.
    for (twobyte measure = 1; measure <= 2; ++measure)
        Put(doc, 1, measure, 0, {Note(1024, {0}), Note(1024, {1}), Note(1024, {2}), Note(1024, {3})});
    MarkSource(doc, 1, 1);
    TakeSource(doc, Region(1, 2, 1, 100));
    TakeSource(doc, Region(1, 1, 1, 1));
    PlugIn().Config().horizontalOffsets = 1;
    Select(doc, Region(1, 1, 2, 2));
    // A No would stop the copy. If the question did come up, Go would fail as well as leave a
    // record of the answer.
    User().In(TaviAlert::kDialogID).Press(2);

    bool dismissed = false;
    EXPECT_TRUE(PlugIn().OnGo(nullptr, dismissed));
    EXPECT_FALSE(Asked(Glemmoth::kSourceChangedAlertID)) << "the source is as it was taken";
    EXPECT_EQ(Offset(doc, 1, 2, 2), Marker(1, 1, 2));
    User().Clear();
}

// Whether a source has one layer is settled when it is taken, from the view at that moment. The
// copy then uses that layer for each target layer, whatever the view shows by then.
TEST_F(GlemmothCommand, ASourceTakenWithOneLayerShownCopiesThatLayerIntoEveryLayer) {
    const int16_t doc = OpenScore();
    const std::vector<EXENTRY> quarters = {Note(1024, {0}), Note(1024, {1}), Note(1024, {2}), Note(1024, {3})};
    for (twobyte layer = 0; layer < 2; ++layer)
        for (twobyte measure = 1; measure <= 2; ++measure)
            Put(doc, 1, measure, layer, quarters);
    // Layer 1 gets offsets 10 to 13 and layer 2 gets 20 to 23, so the copied values tell which
    // layer they came from.
    for (twobyte layer = 0; layer < 2; ++layer) {
        TaviTGFPtr frame(1, 1, layer, doc);
        for (twobyte slot = 0; slot < 4; ++slot)
            frame.Entry(slot).GetEntry()->hOffset = twobyte(10 * (layer + 1) + slot);
        ASSERT_TRUE(frame.SaveTGF());
    }
    const auto showActiveOnly = [doc](int16_t on) {
        testsupport::EditViewOptions(doc, [on](EDTPrefFI10Record& options) { options.showActiveLayerOnly = on; });
    };
    // Layers count from 0 here, so 1 is the second layer. The active layer and the view option
    // must both be set before the source is taken.
    ASSERT_TRUE(simhost::SetActiveLayer(doc, 1));
    showActiveOnly(1);
    TakeSource(doc, Region(1, 1, 1, 1));
    ASSERT_TRUE(PlugIn().SourceRegion().IsSingleLayer());
    EXPECT_EQ(PlugIn().SourceRegion().SingleLayer(), 1);
    // Switched off before the copy so that the target has all its layers. The source keeps its
    // single layer although the view no longer does.
    showActiveOnly(0);
    PlugIn().Config().horizontalOffsets = 1;
    Select(doc, Region(1, 1, 2, 2));

    ASSERT_TRUE(PlugIn().ProcessTargetWithSource(1));
    // Both layers must now hold 20 to 23, the first one included, although its source counterpart
    // held 10 to 13.
    for (twobyte layer = 0; layer < 2; ++layer) {
        TaviTGFPtr frame(1, 2, layer, doc);
        for (twobyte slot = 0; slot < 4; ++slot)
            EXPECT_EQ(frame.Entry(slot).GetEntry()->hOffset, 20 + slot) << "layer " << layer << " slot " << slot;
    }
}

// The source begins at 2048 in measure 2, which is beat 3 in 4/4 and beat 2 once the measure is
// 2/2. Its region is the same, but the place it describes is not, and so the user is asked before
// anything is copied.
TEST_F(GlemmothCommand, ASourceThatChangedSinceItWasTakenIsCopiedOnlyWhenTheUserAgrees) {
    struct {
        const char* name;
        int16_t button; // of the question: 1 Yes, 2 No
        bool copies;
    } const cases[] = {{"yes", 1, true}, {"no", 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int16_t doc = OpenQuarters(1, 3);
        MarkSource(doc, 1, 2);
        EREGION source = Region(1, 1, 2, 2);
        source.start.pos = 2048;
        TakeSource(doc, source);
        std::u16string taken;
        for (const eUniChar16* unit = PlugIn().SourceDescription(); *unit; ++unit)
            taken.push_back(char16_t(*unit));
        {
            // Measure 2 in 2/2: the source now starts on another beat.
            TaviMeas measure(2, 1);
            // Two beats of 2048 last 4096, as long as four of 1024. The notes stay where they are,
            // and only the counting of beats changes.
            measure.divBeat = 2048;
            measure.beats = 2;
            ASSERT_TRUE(measure.Commit());
        }
        PlugIn().Config().horizontalOffsets = 1;
        Select(doc, Region(1, 1, 3, 3));
        // The two rounds ask the same question, so the answer of the first must go before the
        // second.
        ForgetAnswer(Glemmoth::kSourceChangedAlertID);
        User().Clear();
        User().In(TaviAlert::kDialogID).Press(c.button);

        bool dismissed = false;
        EXPECT_EQ(PlugIn().OnGo(nullptr, dismissed) != 0, c.copies);
        EXPECT_TRUE(Asked(Glemmoth::kSourceChangedAlertID));
        // With Yes, the source's first note, slot 2 of measure 2, goes to the start of measure 3:
        // 100 + 20 + 2 + 1 = 123. With No, the note keeps offset 0.
        EXPECT_EQ(Offset(doc, 1, 3, 0), c.copies ? Marker(1, 2, 2) : 0);
        EXPECT_EQ(PlugIn().SourceDescription()[0] == 0, !c.copies) << "No forgets the description";
        User().Clear();
    }
}

// The same change of meter as in the test before, but once the document has a part the user gets
// no choice. An alert is shown, nothing is copied, and the description stays, unlike after a No.
TEST_F(GlemmothCommand, ASourceThatChangedInADocumentWithPartsIsNotCopied) {
    const int16_t doc = OpenQuarters(1, 3);
    // Part 0 is the score, so a real part must have a number above 0.
    ASSERT_GT(simhost::Host::Get().AddPart(doc, "Flute"), 0);
    MarkSource(doc, 1, 2);
    EREGION source = Region(1, 1, 2, 2);
    source.start.pos = 2048;
    TakeSource(doc, source);
    {
        TaviMeas measure(2, 1);
        measure.divBeat = 2048;
        measure.beats = 2;
        ASSERT_TRUE(measure.Commit());
    }
    PlugIn().Config().horizontalOffsets = 1;
    Select(doc, Region(1, 1, 3, 3));
    const size_t alerts = simhost::Host::Get().Alerts().size();

    bool dismissed = false;
    EXPECT_FALSE(PlugIn().OnGo(nullptr, dismissed));
    EXPECT_FALSE(Asked(Glemmoth::kSourceChangedAlertID)) << "no question: the user is told to take it again";
    EXPECT_EQ(simhost::Host::Get().Alerts().size(), alerts + 1);
    EXPECT_EQ(Offset(doc, 1, 3, 0), 0);
    EXPECT_NE(PlugIn().SourceDescription()[0], 0) << "the description is kept";
}

// The source remembers the part that was current when it was taken. If that is not the part being
// copied into, chords are dropped and the user is told once, while the other chosen kinds go
// ahead.
TEST_F(GlemmothCommand, ChordsFromASourceInAnotherPartAreAnnouncedAndLeftOut) {
    const int16_t doc = OpenQuarters(1, 2);
    const int16_t part = simhost::Host::Get().AddPart(doc, "Flute");
    ASSERT_GT(part, 0);
    MarkSource(doc, 1, 1);
    // The part must be current before TakeSource, since the region records it then. Switching back
    // to 0 afterwards is what makes source and target differ.
    ASSERT_TRUE(FX_SetCurrentPartID(part, kHostInterfaceVersion));
    TakeSource(doc, Region(1, 1, 1, 1));
    ASSERT_EQ(PlugIn().SourceRegion().PartID(), part);
    ASSERT_TRUE(FX_SetCurrentPartID(0, kHostInterfaceVersion));
    PlugIn().Config().chords = 1;
    PlugIn().Config().horizontalOffsets = 1;
    Select(doc, Region(1, 1, 2, 2));
    User().In(TaviAlert::kDialogID).Press(1);

    ASSERT_TRUE(PlugIn().ProcessTargetWithSource(1));
    EXPECT_TRUE(Asked(Glemmoth::kChordsOtherPartAlertID));
    EXPECT_EQ(FX_GetCurrentPartID(kHostInterfaceVersion), 0) << "the score is current again";
    EXPECT_EQ(Offset(doc, 1, 2, 1), Marker(1, 1, 1)) << "the entries are copied from the part";
    User().Clear();
}

// With no source there is nothing to compare the current document with, so opening another score
// does not take the chords out of the mask.
TEST_F(GlemmothCommand, ChordsAreChosenWhileNoSourceIsStoredWhicheverDocumentIsCurrent) {
    OpenQuarters(1, 1);
    PlugIn().Config().chords = 1;
    OpenQuarters(1, 1);
    EXPECT_EQ(PlugIn().MeasMoveFlags(0), M::kChords);
}

// The selection's first staff has an empty cell in measure 2 and its second staff has music. With
// onlyIntoCellsWithMusic on, the text of staff 1 is held back by the empty cell, but the measure
// width is not, as it belongs to no single staff.
TEST_F(GlemmothCommand, WholeMeasureItemsGoOntoTheFirstStaffEvenWhenItsCellIsEmpty) {
    const int16_t doc = OpenScore(nlohmann::json::array({{{"time", "4/4"}}, {{"time", "4/4"}}, {{"time", "4/4"}}}));
    Put(doc, 1, 1, 0, {Note(4096, {0})});
    Put(doc, 2, 1, 0, {Note(4096, {0})});
    Put(doc, 2, 2, 0, {Note(4096, {0})});
    measure_text_fixture::PutMeasureText(doc, 1, 1, 1, u"Solo");
    EDTMeasureSpec2014 spec = score_records::GetMeasure(doc, 1);
    // An unusual width, so that finding it in measure 2 can only come from the copy.
    spec.width = 333;
    score_records::PutMeasure(doc, 1, spec);
    TakeSource(doc, Region(1, 1, 1, 1));
    PlugIn().Config().measureText = 1;
    PlugIn().Config().measureWidths = 1;
    PlugIn().Config().onlyIntoCellsWithMusic = 1;
    Select(doc, Region(1, 2, 2, 2));

    ASSERT_TRUE(PlugIn().ProcessTargetWithSource(1));
    EXPECT_EQ(score_records::GetMeasure(doc, 2).width, 333) << "the width belongs to the whole measure";
    EXPECT_EQ(measure_text_fixture::MeasureTextOf(doc, 1, 2), u"") << "the staff's own item needs music";
}

// Source and target cover the same region, which otherwise means there is nothing to do. Here the
// source is a single layer and the target is all layers, so the copy has to run: layer 1 receives
// 20 to 23 from layer 2.
TEST_F(GlemmothCommand, ASingleLayerSourceEqualToTheTargetCopiesItsLayerIntoTheOthers) {
    const int16_t doc = OpenScore();
    const std::vector<EXENTRY> quarters = {Note(1024, {0}), Note(1024, {1}), Note(1024, {2}), Note(1024, {3})};
    for (twobyte layer = 0; layer < 2; ++layer)
        Put(doc, 1, 1, layer, quarters);
    {
        TaviTGFPtr frame(1, 1, 1, doc);
        for (twobyte slot = 0; slot < 4; ++slot)
            frame.Entry(slot).GetEntry()->hOffset = twobyte(20 + slot);
        ASSERT_TRUE(frame.SaveTGF());
    }
    const auto showActiveOnly = [doc](int16_t on) {
        testsupport::EditViewOptions(doc, [on](EDTPrefFI10Record& options) { options.showActiveLayerOnly = on; });
    };
    ASSERT_TRUE(simhost::SetActiveLayer(doc, 1));
    // On while the source is taken and off again for the copy, which is what makes the two regions
    // differ in layers.
    showActiveOnly(1);
    TakeSource(doc, Region(1, 1, 1, 1));
    ASSERT_TRUE(PlugIn().SourceRegion().IsSingleLayer());
    showActiveOnly(0);
    PlugIn().Config().horizontalOffsets = 1;

    ASSERT_TRUE(PlugIn().ProcessTargetWithSource(1));
    TaviTGFPtr frame(1, 1, 0, doc);
    for (twobyte slot = 0; slot < 4; ++slot)
        EXPECT_EQ(frame.Entry(slot).GetEntry()->hOffset, 20 + slot) << "slot " << slot;
    EXPECT_EQ(simhost::Host::Get().UndoSteps(doc).size(), 1u);
}

// Source and target hold the same notes, so apart from the rebeaming the copy leaves no visible
// difference. The source measure keeps all its beam starts in both rounds, since only the target
// is rebeamed.
TEST_F(GlemmothCommand, ACopyThatChangedEntriesRebeamsTheTargetWhenAsked) {
    EXENTRY eighth = Note(512, {0});
    eighth.flags |= kEntryBeamStart;
    const std::vector<bool> allStart(8, true);
    const std::vector<bool> byBeat = {true, false, true, false, true, false, true, false};
    for (const int16_t rebeam : {0, 1}) {
        SCOPED_TRACE(rebeam);
        const int16_t doc = OpenScore();
        for (twobyte measure = 1; measure <= 2; ++measure)
            Put(doc, 1, measure, 0, std::vector<EXENTRY>(8, eighth));
        TakeSource(doc, Region(1, 1, 1, 1));
        PlugIn().Config() = GlemmothConfig{};
        // Copied notated durations count as changed entries even when they are the same.
        PlugIn().Config().notatedDurations = 1;
        PlugIn().Config().rebeam = rebeam;
        Select(doc, Region(1, 1, 2, 2));

        ASSERT_TRUE(PlugIn().ProcessTargetWithSource(1));
        EXPECT_EQ(BeamStarts(doc, 1, 1), allStart) << "the source";
        EXPECT_EQ(BeamStarts(doc, 1, 2), rebeam ? byBeat : allStart);
    }
}

// The three commands are kept in one table as callable objects, so that each is run with lyrics
// off and on. The update is wanted once per command, and not at all when lyrics are not chosen.
TEST_F(GlemmothCommand, LyricsChosenRunTheHostsLyricUpdateAfterEveryCommand) {
    using Command = std::function<tbool(Glemmoth&)>;
    struct {
        const char* name;
        Command run;
    } const commands[] = {
        {"copy", [](Glemmoth& plugIn) { return plugIn.ProcessTargetWithSource(1); }},
        {"clear", [](Glemmoth& plugIn) { return plugIn.OnClear(nullptr); }},
        {"relink", [](Glemmoth& plugIn) { return plugIn.OnRelink(nullptr); }},
    };
    for (const auto& command : commands) {
        for (const int16_t lyrics : {0, 1}) {
            SCOPED_TRACE(testing::Message() << command.name << " lyrics " << lyrics);
            const int16_t doc = OpenQuarters(1, 2);
            TakeSource(doc, Region(1, 1, 1, 1));
            PlugIn().Config() = GlemmothConfig{};
            PlugIn().Config().lyrics = lyrics;
            Select(doc, Region(1, 1, 2, 2));
            // The host's list of menu commands keeps growing, so its length is noted here and only
            // the entries added after it are counted.
            const size_t before = simhost::Host::Get().MenuCommands().size();

            ASSERT_TRUE(command.run(PlugIn()));
            const auto& run = simhost::Host::Get().MenuCommands();
            const size_t updates = size_t(std::count(run.begin() + long(before), run.end(), MakeTag("UpLy")));
            EXPECT_EQ(updates, lyrics ? 1u : 0u);
        }
    }
}

// The layout is updated once when multimeasure rests are among the chosen kinds, and not for other
// kinds alone.
TEST_F(GlemmothCommand, CopiedMultimeasureRestsUpdateTheLayout) {
    for (const int16_t rests : {0, 1}) {
        SCOPED_TRACE(rests);
        const int16_t doc = OpenQuarters(1, 2);
        TakeSource(doc, Region(1, 1, 1, 1));
        PlugIn().Config() = GlemmothConfig{};
        PlugIn().Config().multimeasureRests = rests;
        // Chosen in both rounds, so that the round without rests still has a kind to copy and does
        // not pass for want of work.
        PlugIn().Config().measureText = 1;
        Select(doc, Region(1, 1, 2, 2));
        // Call counts run on across rounds, hence the difference.
        const size_t before = simhost::Host::Get().CallCount("FX_UpdateLayout");

        ASSERT_TRUE(PlugIn().ProcessTargetWithSource(1));
        EXPECT_EQ(simhost::Host::Get().CallCount("FX_UpdateLayout") - before, rests ? 1u : 0u);
    }
}

// closeAfterCopy is on, but without a selection the copy fails. The window must then stay open so
// that the user can put it right and try again.
TEST_F(GlemmothCommand, AFailedCopyNeverClosesTheWindow) {
    const int16_t doc = OpenQuarters(1, 2);
    TakeSource(doc, Region(1, 1, 1, 1));
    PlugIn().Config().horizontalOffsets = 1;
    PlugIn().Config().closeAfterCopy = 1;
    ASSERT_TRUE(simhost::Host::Get().SetSelection(doc, nullptr));
    bool dismissed = false;
    EXPECT_FALSE(PlugIn().OnGo(simhost::Host::Get().MainWindow(), dismissed));
    EXPECT_FALSE(dismissed);
}

// The same steps as with the option on, but now Shift is ignored: the source stays at staff 1,
// measure 1. As reinvokeCopies is off as well, nothing is copied either and the result is 0.
TEST_F(GlemmothCommand, ShiftTakesANewSourceOnlyWhenTheOptionIsOn) {
    const int16_t doc = OpenQuarters(2, 3);
    TakeSource(doc, Region(1, 1, 1, 1));
    PlugIn().Config().shiftTakesSource = 0;
    Select(doc, Region(2, 2, 2, 3));
    platform::keys::SetKeyDown(platform::keys::kShiftKeyCode, true);
    EXPECT_EQ(PlugIn().ReInvoke(), 0) << "the window is brought back";
    platform::keys::SetKeyDown(platform::keys::kShiftKeyCode, false);
    EXPECT_EQ(PlugIn().SourceRegion().start.slot, 1);
    EXPECT_EQ(PlugIn().SourceRegion().end.meas, 1);
}

// Each command puts its own name on the undo step, so that the user can tell a clear from a relink
// in the list.
TEST_F(GlemmothCommand, ClearAndRelinkAreUndoneUnderTheirOwnNames) {
    const auto text = [](twobyte id) {
        // The buffer starts out as zeros, so the text ends properly when it is shorter than the
        // buffer.
        eUniChar16 units[256] = {};
        TaviUtil::ZEPH_GetUtf16StringFromID(units, 256, id);
        return std::u16string(reinterpret_cast<const char16_t*>(units));
    };
    const int16_t doc = OpenQuarters(1, 2);
    Select(doc, Region(1, 1, 2, 2));
    PlugIn().Config().articulations = 1;
    ASSERT_TRUE(PlugIn().OnClear(nullptr));
    ASSERT_TRUE(PlugIn().OnRelink(nullptr));
    const std::vector<std::u16string> steps = simhost::Host::Get().UndoSteps(doc);
    ASSERT_EQ(steps.size(), 2u);
    // Searched for rather than compared, so the step may hold more text than the name. The last
    // check makes sure the two steps are not the same text.
    EXPECT_NE(steps[0].find(text(Glemmoth::kClearUndoID)), std::u16string::npos) << "clear";
    EXPECT_NE(steps[1].find(text(Glemmoth::kRelinkUndoID)), std::u16string::npos) << "relink";
    EXPECT_NE(steps[0], steps[1]);
}

// A clear is rolled back like a copy. Of the three frames the second save fails, when the first is
// already stored, so an unchanged document shows that the first was restored.
TEST_F(GlemmothCommand, AFailedFrameSaveCancelsTheWholeClear) {
    const int16_t doc = OpenQuarters(1, 3);
    for (twobyte measure = 1; measure <= 3; ++measure) {
        PutArticulation(doc, measure, 0, 3);
    }
    PlugIn().Config().articulations = 1;
    Select(doc, Region(1, 1, 1, 3));
    const nlohmann::json before = simhost::DocumentJson(doc);
    const size_t alerts = simhost::Host::Get().Alerts().size();
    // Armed after the articulations are in place, because PutArticulation saves frames too.
    simhost::Host::Get().FailCall("FX_SaveTGF", 0, 2);

    EXPECT_FALSE(PlugIn().OnClear(nullptr));
    simhost::Host::Get().ClearFaults();
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before) << "the frames cleared before the failure are restored";
    EXPECT_TRUE(simhost::Host::Get().UndoSteps(doc).empty());
    EXPECT_EQ(simhost::Host::Get().Alerts().size(), alerts + 1) << "the error is shown";
    EXPECT_EQ(Tavi::pException, nullptr);
}

// The source item is at position 0 and the target's own at 100, a distance of 100 against a
// tolerance of 256. Within it the target's item is updated and moves to 0, leaving one item. With
// the tolerance off, the copy is added beside it, making two. A source of 128 is shorter than the
// tolerance, so it is not used: 4096 / 128 = 32 copies plus the old item make 33.
TEST_F(GlemmothCommand, AnItemWithinTheToleranceIsUpdatedOnlyWhenTheSourceIsLongerThanIt) {
    namespace ex = expression_fixture;
    const nlohmann::json whole = {{"time", "4/4"}};
    const nlohmann::json thirtySecond = {{"time", {{"beats", 1}, {"divBeat", 128}}}};
    struct {
        const char* name;
        nlohmann::json sourceTime;
        int16_t useTolerance;
        bool keptAt100; // the target's own item stays where it was
        size_t items;   // in the target measure afterwards
    } const cases[] = {
        {"within the tolerance", whole, 1, false, 1},
        {"tolerance off", whole, 0, true, 2},
        // The source repeats every 128 EDU: 32 new items beside the target's own.
        {"source shorter than the tolerance", thirtySecond, 1, true, 33},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int16_t doc = OpenScore(nlohmann::json::array({c.sourceTime, whole}));
        ex::PutTextDef(doc, 1, {u"at a position", 0, 3});
        ex::PutAssigns(doc, 1, {{1, 1}});
        // The last number puts the target's own item at position 100, where the loop below looks
        // for it.
        ex::PutAssigns(doc, 2, {{1, 1, 0, 0, 0, 100}});
        TakeSource(doc, Region(1, 1, 1, 1));
        PlugIn().Config() = GlemmothConfig{};
        PlugIn().Config().expressionsOnStaffLists = 1;
        PlugIn().Config().useTolerance = c.useTolerance;
        PlugIn().Config().tolerance = 256;
        Select(doc, Region(1, 1, 2, 2));

        ASSERT_TRUE(PlugIn().ProcessTargetWithSource(1));
        bool at100 = false;
        for (uint16_t inci = 0; inci < ex::AssignCount(doc, 2); ++inci) {
            const MyExpressionAssign assign = ex::StoredAssign(doc, 2, inci);
            // The position is split over two words. Both are compared, or an item far into the
            // measure with the same low word would count as well.
            if (assign.eduPosLow == 100 && assign.eduPosHigh == 0) at100 = true;
        }
        EXPECT_EQ(at100, c.keptAt100);
        EXPECT_EQ(ex::AssignCount(doc, 2), c.items);
    }
}

// A part can have its own version of a record that the score shows differently. Relinking makes
// the two agree again, and the option decides which version wins: the part's 5 or the score's 3.
TEST_F(GlemmothCommand, RelinkFromAPartTakesThePartsOwnRecordsOnlyWhenTheOptionIsOn) {
    const auto definition = [](int16_t doc) {
        const TaviTGFPtr frame(1, 1, 0, doc);
        TaviArticulation mark(frame.Entry(0), 0);
        return mark.Load() ? int(mark.DefinitionNumber()) : 0;
    };
    for (const int16_t negated : {0, 1}) {
        SCOPED_TRACE(negated);
        const int16_t doc = OpenQuarters(1, 1);
        const int16_t part = simhost::Host::Get().AddPart(doc, "Flute");
        ASSERT_GT(part, 0);
        PutArticulation(doc, 1, 0, 3);
        // Changes made while the part is current go into the part's own record. The two asserts
        // after the change make sure the views really differ before the relink, as the test would
        // prove nothing otherwise.
        ASSERT_TRUE(FX_SetCurrentPartID(part, kHostInterfaceVersion));
        {
            TaviTGFPtr frame(1, 1, 0, doc);
            TaviEntryPtr entry = frame.Entry(0);
            TaviArticulation mark(entry, 0);
            ASSERT_TRUE(mark.Load());
            mark.SetDefinitionNumber(5);
            ASSERT_TRUE(mark.Commit(entry));
        }
        ASSERT_EQ(definition(doc), 5) << "the part's own record";
        ASSERT_TRUE(FX_SetCurrentPartID(0, kHostInterfaceVersion));
        ASSERT_EQ(definition(doc), 3);
        // The relink must start from the part, since the option is about a relink from there.
        ASSERT_TRUE(FX_SetCurrentPartID(part, kHostInterfaceVersion));
        Select(doc, Region(1, 1, 1, 1));
        PlugIn().Config() = GlemmothConfig{};
        PlugIn().Config().articulations = 1;
        // The option is stored the wrong way round: 0 means on and 1 means off. A fresh
        // GlemmothConfig therefore has it on.
        PlugIn().Config().relinkOptionNegated = negated;

        ASSERT_TRUE(PlugIn().OnRelink(nullptr));
        // On (stored 0): relinked as the part shows it; off: as the score shows it.
        const int expected = negated ? 3 : 5;
        // Checked in the part and again in the score. Both must show the same value, whichever
        // version was taken.
        EXPECT_EQ(definition(doc), expected) << "in the part";
        ASSERT_TRUE(FX_SetCurrentPartID(0, kHostInterfaceVersion));
        EXPECT_EQ(definition(doc), expected) << "in the score";
    }
}

// The same choice as for entry details, now for an item attached to a measure: the part's 9 wins
// with the option on and the score's 4 with it off.
TEST_F(GlemmothCommand, RelinkFromAPartTakesThePartsOwnMeasureItemsOnlyWhenTheOptionIsOn) {
    // The item's first placement word, as the current view shows it.
    const auto placement = [] {
        TaviMeasureText text(nullptr, nullptr, 1, 1, 0);
        // A missing item gives -1, which cannot be mistaken for either expected placement. The
        // item is looked up in the current document and part, so the result changes with
        // FX_SetCurrentPartID.
        return text.Load() ? int(text.reserved2[0]) : -1;
    };
    for (const int16_t negated : {0, 1}) {
        SCOPED_TRACE(negated);
        const int16_t doc = OpenQuarters(1, 1);
        const int16_t part = simhost::Host::Get().AddPart(doc, "Flute");
        ASSERT_GT(part, 0);
        measure_text_fixture::PutMeasureText(doc, 1, 1, 1, u"Solo", 0, 4);
        ASSERT_TRUE(FX_SetCurrentPartID(part, kHostInterfaceVersion));
        {
            TaviMeasureText text(nullptr, nullptr, 1, 1, 0);
            ASSERT_TRUE(text.Load());
            text.reserved2[0] = 9;
            ASSERT_TRUE(text.Commit());
        }
        ASSERT_EQ(placement(), 9) << "the part's own item";
        ASSERT_TRUE(FX_SetCurrentPartID(0, kHostInterfaceVersion));
        ASSERT_EQ(placement(), 4);
        ASSERT_TRUE(FX_SetCurrentPartID(part, kHostInterfaceVersion));
        Select(doc, Region(1, 1, 1, 1));
        PlugIn().Config() = GlemmothConfig{};
        PlugIn().Config().measureText = 1;
        PlugIn().Config().relinkOptionNegated = negated;

        ASSERT_TRUE(PlugIn().OnRelink(nullptr));
        // On (stored 0): relinked as the part shows it; off: as the score shows it.
        const int expected = negated ? 4 : 9;
        EXPECT_EQ(placement(), expected) << "in the part";
        ASSERT_TRUE(FX_SetCurrentPartID(0, kHostInterfaceVersion));
        EXPECT_EQ(placement(), expected) << "in the score";
    }
}

// The source entry has articulation 3. Normally it is added to a target entry without one. With
// the option on, an entry without any stays without, and an entry with its own 7 keeps it rather
// than taking the 3.
TEST_F(GlemmothCommand, OnlyUpdatingExistingItemsAddsNoneToTheTarget) {
    const auto definition = [](int16_t doc, twobyte measure) {
        const TaviTGFPtr frame(1, measure, 0, doc);
        TaviArticulation mark(frame.Entry(0), 0);
        return mark.Load() ? int(mark.DefinitionNumber()) : 0;
    };
    struct {
        const char* name;
        int16_t onlyUpdate;
        int targetBefore, targetAfter; // definition on the target entry; 0: none
    } const cases[] = {
        {"adds a missing one", 0, 0, 3},
        {"only update: none added", 1, 0, 0},
        {"only update: the target's own kept", 1, 7, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int16_t doc = OpenQuarters(1, 2);
        for (const auto& [measure, number] : {std::pair<twobyte, int>{1, 3}, {2, c.targetBefore}}) {
            // A 0 in the table means the entry gets no articulation, so nothing is put there.
            if (!number) continue;
            PutArticulation(doc, measure, 0, twobyte(number));
        }
        TakeSource(doc, Region(1, 1, 1, 1));
        PlugIn().Config() = GlemmothConfig{};
        PlugIn().Config().articulations = 1;
        PlugIn().Config().onlyUpdateExisting = c.onlyUpdate;
        Select(doc, Region(1, 1, 2, 2));

        bool dismissed = false;
        // Run through Go, not the copy step alone, so the option is tested along the path the
        // button takes. No window is needed for that.
        ASSERT_TRUE(PlugIn().OnGo(nullptr, dismissed));
        EXPECT_EQ(definition(doc, 2), c.targetAfter);
    }
}

// Copying at once normally returns 1 and leaves the window away. If the copy fails, the result is
// 0 so that the user gets the window back.
TEST_F(GlemmothCommand, ChoosingTheItemAgainBringsTheWindowBackWhenTheCopyFails) {
    const int16_t doc = OpenQuarters(1, 2);
    TakeSource(doc, Region(1, 1, 1, 1));
    PlugIn().Config().horizontalOffsets = 1;
    PlugIn().Config().reinvokeCopies = 1;
    ASSERT_TRUE(simhost::Host::Get().SetSelection(doc, nullptr));
    EXPECT_EQ(PlugIn().ReInvoke(), 0);
    EXPECT_TRUE(simhost::Host::Get().UndoSteps(doc).empty());
}

// Asking for a new source with nothing selected empties the description but leaves the stored
// region usable. The end measure of 2 shows that it is still the region taken at the start.
TEST_F(GlemmothCommand, TakingASourceWithoutASelectionForgetsTheDescriptionButKeepsTheSource) {
    const int16_t doc = OpenQuarters(1, 2);
    TakeSource(doc, Region(1, 1, 1, 2));
    ASSERT_NE(PlugIn().SourceDescription()[0], 0);
    ASSERT_TRUE(simhost::Host::Get().SetSelection(doc, nullptr));
    const size_t alerts = simhost::Host::Get().Alerts().size();

    PlugIn().GetSourceRegion(nullptr);
    EXPECT_EQ(PlugIn().SourceDescription()[0], 0);
    EXPECT_EQ(PlugIn().SourceStored(), 1);
    EXPECT_EQ(PlugIn().SourceRegion().end.meas, 2);
    EXPECT_EQ(simhost::Host::Get().Alerts().size(), alerts) << "no question: a source is stored";
}

// Slot 0 starts at 0 and slot 3 at 3072, with the selection beginning at 2048 between them.
// Clearing works entry by entry inside the measure, not on the frame as a whole.
TEST_F(GlemmothCommand, ClearLeavesTheEntriesOfAPartlySelectedMeasureOutsideTheSelection) {
    const int16_t doc = OpenQuarters(1, 1);
    for (const twobyte slot : {0, 3}) {
        PutArticulation(doc, 1, slot, 3);
    }
    PlugIn().Config().articulations = 1;
    PlugIn().Config().rebeam = 0;
    EREGION second = Region(1, 1, 1, 1);
    second.start.pos = 2048;
    Select(doc, second);

    ASSERT_TRUE(PlugIn().OnClear(nullptr));
    EXPECT_TRUE(TaviArticulation(TaviTGFPtr(1, 1, 0, doc).Entry(0), 0).Load()) << "before the selection";
    EXPECT_FALSE(TaviArticulation(TaviTGFPtr(1, 1, 0, doc).Entry(3), 0).Load());
}

// The number of measure loads in a copy is not fixed in the test but counted in a first run. Then
// each load is made to fail in turn, in a new score each time, and whatever the copy returns, no
// edit may stay open and no error may stay pending.
TEST_F(GlemmothCommand, AMeasureThatCannotBeLoadedCancelsTheCopyAndIsNamed) {
    const auto measureLoads = [] {
        size_t count = 0;
        for (const simhost::CallRecord& call : simhost::Host::Get().CallLog())
            if (call.function == "FX_LoadEData" && call.tag == tag::Meas) ++count;
        return count;
    };
    const auto copy = [this](int16_t doc) {
        EDTMeasureSpec2014 spec = score_records::GetMeasure(doc, 1);
        spec.width = 333;
        score_records::PutMeasure(doc, 1, spec);
        TakeSource(doc, Region(1, 1, 1, 1));
        PlugIn().Config() = GlemmothConfig{};
        PlugIn().Config().measureWidths = 1;
        Select(doc, Region(1, 1, 2, 3));
        return PlugIn().ProcessTargetWithSource(1);
    };
    // Cleared before the score is opened, so loads made while opening are counted along with those
    // of the copy.
    simhost::Host::Get().ClearCallLog();
    ASSERT_TRUE(copy(OpenQuarters(1, 3)));
    const size_t loads = measureLoads();
    ASSERT_GT(loads, 0u);

    bool named = false;
    // The count may be higher than the loads of the copy alone, because here the score is opened
    // before the fault is armed. The last rounds may then run without a failure, which does no
    // harm.
    for (size_t failing = 1; failing <= loads; ++failing) {
        SCOPED_TRACE(failing);
        const int16_t doc = OpenQuarters(1, 3);
        const size_t alerts = simhost::Host::Get().Alerts().size();
        simhost::Host::Get().FailCall("FX_LoadEData", tag::Meas, int(failing));
        const tbool ok = copy(doc);
        simhost::Host::Get().ClearFaults();
        EXPECT_EQ(simhost::Host::Get().EditDepth(doc), 0);
        EXPECT_EQ(Tavi::pException, nullptr);
        // A copy can succeed in spite of a failed load, and then there is nothing to roll back.
        if (ok) continue;
        // The two target measures start out with the same width, and a finished copy makes both
        // 333. A copy broken off between them and not undone would leave them different.
        EXPECT_EQ(score_records::GetMeasure(doc, 2).width, score_records::GetMeasure(doc, 3).width)
            << "a failed copy is undone as a whole";
        EXPECT_TRUE(simhost::Host::Get().UndoSteps(doc).empty());
        // The count is checked first so that an alert left from an earlier round is not read as
        // this round's.
        if (simhost::Host::Get().Alerts().size() > alerts &&
            simhost::Host::Get().Alerts().back().text.find(u"Glemmoth::MoveMeas") != std::u16string::npos)
            named = true;
    }
    // Which round fails in the copy step is left open; it is enough that one of them names it.
    EXPECT_TRUE(named) << "the target measure's own load failure names the copy step";
}

// A relink deletes records on its way, and here the second delete fails after the first has gone
// through. The outcome is that of the other failed commands: one alert, no pending error, no undo
// step and the document as before.
TEST_F(GlemmothCommand, AFailedRelinkIsReportedAndUndone) {
    const int16_t doc = OpenQuarters(1, 2);
    for (twobyte measure = 1; measure <= 2; ++measure) {
        PutArticulation(doc, measure, 0, 3);
    }
    PlugIn().Config().articulations = 1;
    Select(doc, Region(1, 1, 1, 2));
    const nlohmann::json before = simhost::DocumentJson(doc);
    const size_t alerts = simhost::Host::Get().Alerts().size();
    simhost::Host::Get().FailCall("FX_DeleteEData", tag::Articulation, 2);

    EXPECT_FALSE(PlugIn().OnRelink(nullptr));
    simhost::Host::Get().ClearFaults();
    EXPECT_EQ(simhost::Host::Get().Alerts().size(), alerts + 1) << "the failure is shown";
    EXPECT_EQ(Tavi::pException, nullptr);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
    EXPECT_TRUE(simhost::Host::Get().UndoSteps(doc).empty());
}

// Leaving chords out is a decision for one copy and must not stick. The chord option is not
// touched between the two copies; the only difference is that the source is taken again with the
// score current.
TEST_F(GlemmothCommand, ChordsLeftOutOfACopyFromAPartAreCopiedByTheNextCopyFromTheScore) {
    const int16_t doc = OpenQuarters(1, 3);
    EDTChord2010 chord{};
    chord.root = 4;
    score_records::Put(doc, tag::Chord, score_records::Key(1, 1, 0), chord);
    EDTMeasureSpec2014 first = score_records::GetMeasure(doc, 1);
    // The measure needs this flag besides the chord record itself, so both are set up for the
    // source.
    first.measFlags2 |= kMeas2Chords;
    score_records::PutMeasure(doc, 1, first);
    const int16_t part = simhost::Host::Get().AddPart(doc, "Flute");
    ASSERT_GT(part, 0);
    ASSERT_TRUE(FX_SetCurrentPartID(part, kHostInterfaceVersion));
    TakeSource(doc, Region(1, 1, 1, 1));
    ASSERT_TRUE(FX_SetCurrentPartID(0, kHostInterfaceVersion));
    PlugIn().Config().chords = 1;
    Select(doc, Region(1, 1, 2, 2));
    User().In(TaviAlert::kDialogID).Press(1);
    ASSERT_TRUE(PlugIn().ProcessTargetWithSource(1));
    User().Clear();
    // The key is staff, measure and index, so this looks for a chord on staff 1 in measure 2.
    EXPECT_FALSE(score_records::Has(doc, tag::Chord, score_records::Key(1, 2, 0))) << "left out from the part";

    TakeSource(doc, Region(1, 1, 1, 1));
    Select(doc, Region(1, 1, 3, 3));
    ASSERT_TRUE(PlugIn().ProcessTargetWithSource(1));
    EXPECT_TRUE(score_records::Has(doc, tag::Chord, score_records::Key(1, 3, 0))) << "copied from the score";
}

// Slots 0 and 1 both start at the beginning of the measure, one in each voice, and slot 2 follows
// at 2048. Matching by time alone could not tell the first two apart; the different offsets 11 and
// 22 show that the voice is compared too.
TEST_F(GlemmothCommand, SecondVoiceEntriesTakeTheDetailsOfTheSourcesSecondVoice) {
    const int16_t doc = OpenScore();
    for (twobyte measure = 1; measure <= 2; ++measure)
        Put(doc, 1, measure, 0,
            {Note(2048, {4}, kEntryLaunchesVoice2), Note(2048, {-4}, kEntryVoice2), Note(2048, {5})});
    const twobyte markers[] = {11, 22, 33};
    for (twobyte slot = 0; slot < 3; ++slot)
        SetOffset(doc, 1, 1, slot, markers[slot]);
    TakeSource(doc, Region(1, 1, 1, 1));
    PlugIn().Config().horizontalOffsets = 1;
    Select(doc, Region(1, 1, 2, 2));

    ASSERT_TRUE(PlugIn().ProcessTargetWithSource(1));
    for (twobyte slot = 0; slot < 3; ++slot)
        EXPECT_EQ(Offset(doc, 1, 2, slot), markers[slot]) << "slot " << slot;
}

// Go describes the source anew before copying, to see whether it has changed. If that reading
// fails, the copy is called off, the description is cleared and the load error is replaced by the
// message about the missing source.
TEST_F(GlemmothCommand, ASourceThatCannotBeReadAgainIsReportedAndForgotten) {
    const int16_t doc = OpenQuarters(1, 2);
    MarkSource(doc, 1, 1);
    TakeSource(doc, Region(1, 1, 1, 1));
    PlugIn().Config().horizontalOffsets = 1;
    Select(doc, Region(1, 1, 2, 2));
    const nlohmann::json before = simhost::DocumentJson(doc);
    const size_t alerts = simhost::Host::Get().Alerts().size();
    // The source's staff cannot be read when its description is made anew.
    simhost::Host::Get().FailCall("FX_LoadEData", tag::VirtualStaff, 1);

    bool dismissed = false;
    EXPECT_FALSE(PlugIn().OnGo(nullptr, dismissed));
    simhost::Host::Get().ClearFaults();
    // Asserted because the text of the last alert is read next, and it must be the one from this
    // call.
    ASSERT_EQ(simhost::Host::Get().Alerts().size(), alerts + 1);
    eUniChar16 gone[256] = {};
    TaviUtil::ZEPH_GetUtf16StringFromID(gone, 256, Glemmoth::kSourceGoneAlertID);
    EXPECT_EQ(simhost::Host::Get().Alerts().back().text, std::u16string(reinterpret_cast<const char16_t*>(gone)))
        << "the source is said to be unreadable, not the load error";
    EXPECT_EQ(Tavi::pException, nullptr);
    EXPECT_EQ(PlugIn().SourceDescription()[0], 0);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
}

// A group with no option set would have nothing to do, so its box may not stay checked. Each row
// sets a single word. Words 70 and 106 are not enough on their own, and an option of one group
// does not hold up the box of the other. The beat chart box heads no group and can be checked with
// nothing set.
TEST_F(GlemmothCommand, AGroupBoxCanStayCheckedOnlyWhenAnOptionOfItsGroupIsSet) {
    struct Row {
        // Offset 0 can stand for none because the first word of the record is its length, not an
        // option.
        size_t word; // the only word set; 0: none
        long box;
        bool expected;
    };
    const Row rows[] = {
        {0, Glemmoth::kNoteGroupBox, false},       {58, Glemmoth::kNoteGroupBox, true},
        {44, Glemmoth::kNoteGroupBox, true},       {72, Glemmoth::kNoteGroupBox, true},
        {60, Glemmoth::kNoteGroupBox, true},       {68, Glemmoth::kNoteGroupBox, true},
        {70, Glemmoth::kNoteGroupBox, false},      {0, Glemmoth::kStemBeamGroupBox, false},
        {30, Glemmoth::kStemBeamGroupBox, true},   {84, Glemmoth::kStemBeamGroupBox, true},
        {32, Glemmoth::kStemBeamGroupBox, true},   {54, Glemmoth::kStemBeamGroupBox, true},
        {50, Glemmoth::kStemBeamGroupBox, true},   {34, Glemmoth::kStemBeamGroupBox, true},
        {36, Glemmoth::kStemBeamGroupBox, true},   {38, Glemmoth::kStemBeamGroupBox, true},
        {40, Glemmoth::kStemBeamGroupBox, true},   {48, Glemmoth::kStemBeamGroupBox, true},
        {46, Glemmoth::kStemBeamGroupBox, true},   {104, Glemmoth::kStemBeamGroupBox, true},
        {106, Glemmoth::kStemBeamGroupBox, false}, {58, Glemmoth::kStemBeamGroupBox, false},
        {30, Glemmoth::kNoteGroupBox, false},      {0, Glemmoth::kBeatChartBox, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "word " << row.word << " box " << row.box);
        // Each row needs a clean record, since one option left over from the row before would be
        // enough to let the box stay checked.
        PlugIn().Config() = GlemmothConfig{};
        const int16_t on = 1;
        if (row.word) std::memcpy(reinterpret_cast<char*>(&PlugIn().Config()) + row.word, &on, sizeof on);
        EXPECT_EQ(PlugIn().CheckBoxCanBeChecked(nullptr, row.box) != 0, row.expected);
    }
}

TEST_F(GlemmothCommand, OnlyTheTwoGroupBoxesHaveASubDialog) {
    for (const long box : {Glemmoth::kNoteGroupBox, Glemmoth::kStemBeamGroupBox}) {
        // The dialog is handed over to the caller, so it is held in a unique_ptr that deletes it
        // at the end of the round.
        std::unique_ptr<TaviDialog> dialog(PlugIn().CheckBoxDialog(nullptr, box));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->ResourceID(), box == Glemmoth::kNoteGroupBox ? 20503 : 20502);
    }
    // Checked before the bad request, so that the error found afterwards is known to come from it.
    EXPECT_EQ(Tavi::pException, nullptr);
    EXPECT_EQ(PlugIn().CheckBoxDialog(nullptr, Glemmoth::kBeatChartBox), nullptr);
    // The failure is not thrown but left in the global pointer beside a null result. Callers have
    // to look at both.
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_EQ(Tavi::pException->GetCode(), 29999);
    EXPECT_STREQ(Tavi::pException->GetWhere(), "Glemmoth::CheckBoxDialog");
    // The pending error belongs to whoever picks it up. It is deleted and the pointer reset, or
    // the next test would start with an error already set.
    delete Tavi::pException;
    Tavi::pException = nullptr;
}

} // namespace
