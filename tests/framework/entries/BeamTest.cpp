// TaviBeam: the group's stem direction, its primary alteration record, its shape and its half of a
// beam across a system break; and the beam entry details.
#include "BeamFixture.h"
#include "StemDirections.h"

#include "entries/TaviBeam.h"
#include "entries/TaviBeamAlt.h"
#include "runtime/Tavi.h"
#include "score/TaviPartView.h"
#include "simhost/Host.h"
#include "simhost/Metrics.h"
#include "simhost/ScoreFile.h"

#include <cstring>

namespace {

// Tests the beam group as a whole against small measures put into a simulated score. A TaviTGFPtr
// frame opens the measure, an entry's Beam() or two endpoints give a TaviBeam, and the test
// compares its answers, the records stored under the entry, the entry's flags and the error
// pending in Tavi::pException. The beam's own record fields are a working copy: a commit carries
// changes to the score and creates, saves or deletes the stored record as needed. After a change
// to page options, staff, extensions or custom stems, a new beam is built to see it.
class BeamTest : public BeamTestBase {
protected:
    void SetUp() override {
        BeamTestBase::SetUp();
        doc = OpenBeamScore();
    }
    // The beam group starting at slot 0 of staff 1, measure 1 (entries put first).
    static TaviBeam FirstBeam(const TaviTGFPtr& frame) { return frame.Entry(0).Beam(); }
    // Stems that the metrics leave undetermined, so that staff positions decide.
    static void UndeterminedMetrics() {
        // With the stem's rectangle made equal to the notehead's, the stem reaches out on neither
        // side and so gives no direction.
        simhost::SetEntryMetricsHook(
            [](int16_t, int16_t, uint32_t, EEntryMetrics2014& m) { m.head.stemRect = m.head.noteRect; });
    }
    // Counts upward from incidence 0 to the first that does not load, so it relies on incidences
    // without gaps. The limit of 10 ends the loop even if loads keep succeeding.
    static int Incidences(const TaviEntryPtr& entry, uint32_t recordTag) {
        int count = 0;
        while (count < 10 && entry.LoadEntryDetail(recordTag, int16_t(count), nullptr, sizeof(EDTBeamAltRecord),
                                                   kHostInterfaceVersion))
            ++count;
        return count;
    }
    static std::string PendingWhere() { return Tavi::pException ? Tavi::pException->GetWhere() : ""; }
    // Deleting a null pointer does nothing, so this may run with no error pending. Setting the
    // pointer to null keeps later steps from reading or deleting a freed error.
    static void ClearPending() {
        delete Tavi::pException;
        Tavi::pException = nullptr;
    }

    int16_t doc = 0;
};

// ---- Stem direction of the group ----

struct DirectionCase {
    const char* what;
    std::vector<EXENTRY> entries;
    int16_t expected;
};

// Displacements against the middle line (kMiddleLineNote): +n lies n steps above it.
EXENTRY At(std::initializer_list<int16_t> steps, uint32_t flags = 0) {
    std::vector<int16_t> displacements;
    for (const int16_t step : steps)
        displacements.push_back(int16_t(kMiddleLineNote + step));
    EXENTRY entry = Note(kEighth, {}, flags);
    for (const int16_t d : displacements) {
        EXNOTE note{};
        note.displacement = d;
        entry.notes[entry.noteCount] = note;
        entry.noteCount = int16_t(entry.noteCount + 1);
    }
    return entry;
}

// Each chord first counts by its note farther from the line: {-5, 1} as -5 and {-2, 5} as 5. The
// highest and lowest of these are compared and the farther one decides. If they are equally far,
// as here at 5, the side with more entries wins, and one against one goes down. In the last row no
// note is read and the stems go up, although +6 would send them down.
const DirectionCase kDirectionCases[] = {
    {"notes below the middle line take stems up", {At({-3}), At({-5})}, kUp},
    {"notes above it take stems down", {At({2}), At({4})}, kDown},
    {"on the middle line: down", {At({0}), At({0})}, kDown},
    {"the extreme farther from the line decides", {At({-6}), At({2})}, kUp},
    {"symmetric extremes: more entries below gives up", {At({-3}), At({-1}), At({3})}, kUp},
    {"symmetric extremes: more entries above gives down", {At({-3}), At({1}), At({3})}, kDown},
    {"symmetric extremes, counts tied: down", {At({-3}), At({3})}, kDown},
    {"a chord counts by its note farther from the line", {At({-5, 1}), At({-2, 5})}, kDown},
    {"grace notes are not read", {At({6}, kEntryGrace), At({6}, kEntryGrace)}, kUp},
};

TEST_F(BeamTest, StemDirectionFromStaffPositionsWhenTheDrawingDoesNotTell) {
    UndeterminedMetrics();
    for (const DirectionCase& row : kDirectionCases) {
        SCOPED_TRACE(row.what);
        Put(doc, 1, 1, 0, row.entries);
        // The rows reuse one measure, so metrics remembered from the row before have to go first.
        TaviMetricsCache::InitCache();
        const TaviTGFPtr frame(1, 1, 0, 0);
        const TaviBeam beam = FirstBeam(frame);
        ASSERT_EQ(beam.GetLast().GetSlot(), int16_t(row.entries.size() - 1));
        EXPECT_EQ(beam.GetStemDirection(1), row.expected);
    }
}

// The chord's notes lie 3 steps below and 3 above the line, so their positions give a tie. While
// the hook draws a stem, the drawing decides; once it no longer does, the tie goes down.
TEST_F(BeamTest, ASingleEntryTakesItsDrawnDirectionAndNeverTheMajorityRule) {
    Put(doc, 1, 1, 0, {Note(kQuarter, {kMiddleLineNote - 3, kMiddleLineNote + 3})});
    const TaviTGFPtr frame(1, 1, 0, 0);
    simhost::SetEntryMetricsHook([](int16_t, int16_t, uint32_t, EEntryMetrics2014& m) {
        // Drawn up: the stem reaches above the noteheads.
        m.head.stemRect = m.head.noteRect;
        m.head.stemRect.top += 100;
        m.head.stemRect.bottom += 10;
    });
    EXPECT_EQ(FirstBeam(frame).GetStemDirection(1), kUp);
    // Without a drawn direction the symmetric chord alone goes down (no majority for one entry).
    UndeterminedMetrics();
    TaviMetricsCache::InitCache();
    EXPECT_EQ(FirstBeam(frame).GetStemDirection(1), kDown);
}

// The argument of GetStemDirection says whether overrides count. Slot 1 has the freeze flag
// without the up flag, which freezes it down. With 0 the drawn stems of both ends give up; with 1
// the inner frozen stem wins over them.
TEST_F(BeamTest, DrawnDirectionCountsOnlyWhenBothEndsAgree) {
    // Both low: drawn up at both ends, though a frozen-down override sits inside.
    Put(doc, 1, 1, 0, {At({-3}), At({-2}, kEntryFreezeStem), At({-4})});
    const TaviTGFPtr frame(1, 1, 0, 0);
    const TaviBeam beam = FirstBeam(frame);
    EXPECT_EQ(beam.GetStemDirection(0), kUp);
    // With overrides asked, the frozen stem decides.
    EXPECT_EQ(beam.GetStemDirection(1), kDown);
    EXPECT_TRUE(beam.HasOverrideStem());
}

// A constructor cannot return a failure, so it leaves the error in Tavi::pException and an object
// that can still be asked. The direction 99 stands for undetermined.
TEST_F(BeamTest, NullEndpointsLeaveTheErrorAndNeutralAnswers) {
    const TaviBeam beam{TaviEntryPtr(), TaviEntryPtr()};
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_EQ(PendingText(), "TaviBeam::TaviBeam | Attempted to create a beam with null endpoints.");
    EXPECT_EQ(beam.GetStemDirection(1), 99);
    EXPECT_FALSE(beam.IsBeam());
    EXPECT_EQ(beam.GetNumberOfNotes(), 0);
    EXPECT_FALSE(beam.IsBeamOverSystemBreak(kUp));
    // The working record is still the default one, never a zero-width beam.
    EXPECT_TRUE(TaviBeam::IsAltRecordEmpty(beam.AltRecord()));
}

// The beam loads its page options before it looks at its ends. The host is made to fail on
// tag::DistancePrefs, yet the error carries tag::BeamPrefs, so the tag does not tell which record
// failed.
TEST_F(BeamTest, AnOptionsPageThatDoesNotLoadEndsConstruction) {
    Put(doc, 1, 1, 0, {At({-3}), At({-4})});
    simhost::Host::Get().FailCall("FX_LoadEData", tag::DistancePrefs);
    // Null ends: the page's error is the one left, the endpoint check never ran.
    const TaviBeam beam{TaviEntryPtr(), TaviEntryPtr()};
    const auto* error = dynamic_cast<const TaviLoadEDataFailed*>(Tavi::pException);
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error->GetWhere(), "TaviBeam::InitPrefs");
    EXPECT_EQ(error->GetTag(), tag::BeamPrefs);
    EXPECT_TRUE(TaviBeam::IsAltRecordEmpty(beam.AltRecord()));
    EXPECT_EQ(beam.GetLoadedTag(), 0u);
}

// The rows reach the create, save and delete steps of CommitAltRecord: an adjustment with nothing
// stored, an adjustment over a stored record, and a return to 0.
TEST_F(BeamTest, RecordFailuresLeaveTheirErrors) {
    struct Case {
        const char* function;
        const char* where;
        fourbyte code;
        bool storeFirst; // the record exists before the failing commit
        int16_t adjust;  // the working record's left vertical adjustment at the failing commit
    };
    const Case cases[] = {
        {"FX_CreateEData", "TaviBeam::CreateAltRecord", kTaviCreateEDataFailed, false, 5},
        {"FX_SaveEData", "TaviBeam::SaveAltRecord", kTaviSaveEDataFailed, true, 6},
        {"FX_DeleteEData", "TaviBeam::DeleteAltRecord", kTaviDeleteEDataFailed, true, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.function);
        Put(doc, 1, 1, 0, {At({-3}), At({-4})});
        TaviTGFPtr frame(1, 1, 0, 0);
        TaviEntryPtr entry = frame.Entry(0);
        TaviBeam beam = FirstBeam(frame);
        if (row.storeFirst) {
            beam.leftVAdjust = 3;
            ASSERT_TRUE(beam.CommitAltRecord(entry));
        }
        simhost::Host::Get().FailCall(row.function, tag::BeamAlt);
        beam.leftVAdjust = row.adjust;
        EXPECT_FALSE(beam.CommitAltRecord(entry));
        const auto* error = dynamic_cast<const TaviEDataIOFailed*>(Tavi::pException);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->GetCode(), row.code);
        EXPECT_STREQ(error->GetWhere(), row.where);
        EXPECT_EQ(error->GetTag(), tag::BeamAlt);
        // A failed create must not set the flag, and a failed save or delete must not clear it,
        // since the record from the first commit is still there.
        EXPECT_EQ(bool(entry.GetFlags() & kEntryStemDetails), row.storeFirst);
        simhost::Host::Get().ClearFaults();
        ClearPending();
    }
}

// ---- The group ----

TEST_F(BeamTest, GroupQuestions) {
    // The number of notes takes in the rest and the grace note, while the two beams come from the
    // sixteenths. CheckStartEndFlags is satisfied by either end: slot 0 is a rest but slot 4 is a
    // note. The grace note in the middle does not count for it.
    Put(doc, 1, 1, 0,
        {Rest(kEighth), Note(kSixteenth, {0}), Note(kSixteenth, {1}, kEntryGrace), Note(kSixteenth, {2}),
         Note(kEighth, {3})});
    const TaviTGFPtr frame(1, 1, 0, 0);
    const TaviBeam beam = FirstBeam(frame);
    ASSERT_EQ(beam.GetLast().GetSlot(), 4);
    EXPECT_EQ(beam.GetNumberOfNotes(), 5);
    EXPECT_EQ(beam.GetNumberOfBeams(), 2);
    EXPECT_TRUE(beam.HasRestAtEndPoint());
    EXPECT_TRUE(beam.HasGraceNoteEmbedded());
    EXPECT_FALSE(beam.HasV2Embedded());
    EXPECT_TRUE(beam.CheckStartEndFlags(kEntryNote)); // the last end is a note
    EXPECT_FALSE(beam.CheckStartEndFlags(kEntryGrace));
    EXPECT_FALSE(beam.HasRhythmicSlashNotation());
    EXPECT_TRUE(beam.IsEntryInBeam(frame.Entry(2)));
    EXPECT_TRUE(beam.IsEntryInBeam(frame.Entry(0))) << "the group's first entry";
    EXPECT_TRUE(beam.IsEntryInBeam(frame.Entry(4))) << "the group's last entry";
    EXPECT_FALSE(beam.IsEntryInBeam(TaviEntryPtr()));
    // The same slot in another measure is not in the group.
    Put(doc, 1, 2, 0, {Eighth(), Eighth(), Eighth()});
    EXPECT_FALSE(beam.IsEntryInBeam(TaviTGFPtr(1, 2, 0, 0).Entry(2)));
}

TEST_F(BeamTest, GraceNotesInsideAGroupAddNoBeams) {
    Put(doc, 1, 1, 0, {Eighth(), Note(kSixteenth, {1}, kEntryGrace), Eighth()});
    const TaviTGFPtr frame(1, 1, 0, 0);
    const TaviBeam beam = FirstBeam(frame);
    ASSERT_EQ(beam.GetLast().GetSlot(), 2);
    EXPECT_EQ(beam.GetNumberOfBeams(), 1);
}

// The endpoints are given directly and lie in different frames, so no single range of slots can
// answer. In the first measure the slots from 1 up belong to the group, in the second the slots up
// to 1.
TEST_F(BeamTest, AGroupAcrossABarlineHoldsTheEntriesFromItsFirstToItsLast) {
    Put(doc, 1, 1, 0, {Eighth(), Eighth(), Eighth()});
    Put(doc, 1, 2, 0, {Eighth(), Eighth(), Eighth()});
    const TaviTGFPtr one(1, 1, 0, 0), two(1, 2, 0, 0);
    const TaviBeam beam(one.Entry(1), two.Entry(1));
    ASSERT_FALSE(beam.IsSameFrame());
    EXPECT_FALSE(beam.IsEntryInBeam(one.Entry(0)));
    EXPECT_TRUE(beam.IsEntryInBeam(one.Entry(1))) << "the first end";
    EXPECT_TRUE(beam.IsEntryInBeam(one.Entry(2)));
    EXPECT_TRUE(beam.IsEntryInBeam(two.Entry(0)));
    EXPECT_TRUE(beam.IsEntryInBeam(two.Entry(1))) << "the last end";
    EXPECT_FALSE(beam.IsEntryInBeam(two.Entry(2)));
}

// The answer comes from the staff and not from the entries, which are the same before and after
// the change.
TEST_F(BeamTest, RhythmicSlashNotationOnTheGroupsStaff) {
    Put(doc, 1, 1, 0, {Eighth(), Eighth()});
    EXPECT_FALSE(FirstBeam(TaviTGFPtr(1, 1, 0, 0)).HasRhythmicSlashNotation());
    SetStaff(1, kStaffBeaming, 0x0002);
    EXPECT_TRUE(FirstBeam(TaviTGFPtr(1, 1, 0, 0)).HasRhythmicSlashNotation());
}

// The result is the number of levels left whole before the first broken one: 1 with the second
// level broken, 0 with the primary broken. A break counts only with the 0x0800 bit set and both
// ends drawn inward, left positive and right negative; in the rows that miss one of these, all 4
// remain.
TEST_F(BeamTest, ExtensionBreaksBeamLevels) {
    struct Case {
        int16_t left, right;
        uint16_t flags;
        int16_t expected; // of MaxUnbrokenBeam(4)
    };
    const Case cases[] = {
        {10, -10, 0x0800 | 0x0100, 1},  // the second level's bit
        {10, -10, 0x0800 | 0x0200, 0},  // the primary beam's bit
        {10, -10, 0x0800, 4},           // no level broken
        {10, -10, 0x0100, 4},           // not in force
        {-10, -10, 0x0800 | 0x0100, 4}, // left extension not positive
        {10, 10, 0x0800 | 0x0100, 4},   // right extension not negative
        {10, -10, 0x0800 | 0x0010, 4},  // the fifth level's bit lies beyond four levels
    };
    Put(doc, 1, 1, 0, {Eighth(), Eighth()});
    TaviTGFPtr frame(1, 1, 0, 0);
    TaviEntryPtr entry = frame.Entry(0);
    for (const Case& row : cases) {
        TaviBeamExtension extension(entry, 0);
        // The result is ignored because the first row finds no record. Each row then sets all
        // three fields, so nothing is carried over from the row before.
        extension.Load();
        extension.leftExtension = row.left;
        extension.rightExtension = row.right;
        extension.flags = row.flags;
        ASSERT_TRUE(extension.Commit(entry));
        EXPECT_EQ(FirstBeam(frame).MaxUnbrokenBeam(4), row.expected)
            << row.left << " " << row.right << " " << row.flags;
    }
}

// ---- The primary alteration ----

TEST_F(BeamTest, AlterationIsCreatedSavedAndDeletedWithTheEntrysFlag) {
    // Follows one record from creation to deletion through two beams, the second of which has
    // loaded the stored record by the time it is built. The notes lie below the line, so the stems
    // go up and the record is stored under tag::BeamAlt and not tag::BeamAltDown.
    Put(doc, 1, 1, 0, {At({-3}), At({-4})});
    TaviTGFPtr frame(1, 1, 0, 0);
    TaviEntryPtr entry = frame.Entry(0);
    {
        TaviBeam beam = FirstBeam(frame);
        EXPECT_FALSE(beam.LoadAltRecord());
        beam.leftVAdjust = 12;
        beam.SetBeamWidth(beam.BeamPrefs().beamWidth + 64);
        ASSERT_TRUE(beam.CommitAltRecord(entry));
        EXPECT_EQ(beam.GetLoadedTag(), tag::BeamAlt); // stems up
        EXPECT_TRUE(entry.GetFlags() & kEntryStemDetails);
        ASSERT_TRUE(frame.SaveTGF());
    }
    {
        // Loaded again by a new beam, and written back to its default: the record goes.
        TaviBeam beam = FirstBeam(frame);
        ASSERT_EQ(beam.GetLoadedTag(), tag::BeamAlt);
        const int16_t adjust = beam.leftVAdjust;
        EXPECT_EQ(adjust, 12);
        EXPECT_EQ(beam.BeamWidth(), beam.BeamPrefs().beamWidth + 64);
        beam.leftVAdjust = 0;
        beam.SetBeamWidth(beam.BeamPrefs().beamWidth);
        // Setting the page's own width stores kBeamAltDefaultWidth and not the number itself. That
        // lets the record compare as default, and the commit below deletes it.
        const int16_t width = beam.width;
        EXPECT_EQ(width, kBeamAltDefaultWidth);
        ASSERT_TRUE(beam.CommitAltRecord(entry));
        EXPECT_EQ(beam.GetLoadedTag(), 0u);
        EXPECT_EQ(Incidences(entry, tag::BeamAlt), 0);
        EXPECT_FALSE(entry.GetFlags() & kEntryStemDetails);
    }
}

TEST_F(BeamTest, DeletingTheAlterationKeepsTheFlagForOtherStemRecords) {
    Put(doc, 1, 1, 0, {At({-3}), At({-4})});
    TaviTGFPtr frame(1, 1, 0, 0);
    TaviEntryPtr entry = frame.Entry(0);
    TaviBeam beam = FirstBeam(frame);
    beam.leftVAdjust = 5;
    ASSERT_TRUE(beam.CommitAltRecord(entry));
    // A record of another kind that relies on the same entry flag, so the deletion below has to
    // notice it before clearing the flag.
    TaviBeamStubDirection stub(entry, 0);
    stub.values[0] = 1;
    ASSERT_TRUE(stub.Commit(entry));

    beam.leftVAdjust = 0;
    ASSERT_TRUE(beam.CommitAltRecord(entry));
    EXPECT_EQ(Incidences(entry, tag::BeamAlt), 0);
    EXPECT_TRUE(entry.GetFlags() & kEntryStemDetails); // the stub direction still needs it
}

TEST_F(BeamTest, DeleteRemovesEveryIncidenceOfTheTag) {
    Put(doc, 1, 1, 0, {At({-3}), At({-4})});
    TaviTGFPtr frame(1, 1, 0, 0);
    TaviEntryPtr entry = frame.Entry(0);
    EDTBeamAltRecord record{};
    record.leftVAdjust = 3;
    for (int16_t i = 0; i < 3; ++i)
        ASSERT_TRUE(entry.CreateEntryDetail(tag::BeamAlt, &record, sizeof record, i, kHostInterfaceVersion));
    ASSERT_EQ(Incidences(entry, tag::BeamAlt), 3);
    TaviBeam beam = FirstBeam(frame);
    ASSERT_TRUE(beam.LoadAltRecord());
    ASSERT_TRUE(beam.DeleteAltRecord());
    EXPECT_EQ(Incidences(entry, tag::BeamAlt), 0);
    EXPECT_EQ(beam.GetLoadedTag(), 0u);
    EXPECT_TRUE(TaviBeam::IsAltRecordEmpty(beam.AltRecord()));
    // Nothing loaded: nothing to delete.
    EXPECT_TRUE(beam.DeleteAltRecord());
}

// An adjustment stamped with another style is not used: the working record is reset, reserved16
// with it, and stamped with the current style. The loaded tag stays set all the same, because a
// record is still stored under the entry.
TEST_F(BeamTest, AnAlterationOfAnotherBeamStyleComesBackAsTheDefault) {
    Put(doc, 1, 1, 0, {At({-3}), At({-4})});
    TaviTGFPtr frame(1, 1, 0, 0);
    TaviEntryPtr entry = frame.Entry(0);
    TaviBeam beam = FirstBeam(frame);
    beam.leftVAdjust = 9;
    beam.reserved16 = 0x01020304;
    ASSERT_TRUE(beam.CommitAltRecord(entry));
    ASSERT_TRUE(frame.SaveTGF());

    SetBeamStyle(utwobyte(beam.beamStyle + 1));
    TaviBeam other = FirstBeam(frame);
    EXPECT_EQ(other.GetLoadedTag(), tag::BeamAlt);
    EXPECT_TRUE(TaviBeam::IsAltRecordEmpty(other.AltRecord()));
    const utwobyte style = other.beamStyle;
    EXPECT_EQ(style, other.BeamPrefs().beamStyle);
}

// Unlike CommitAltRecord, which deletes a record that has become default, this call zeroes the
// offsets and keeps the record stored. With nothing loaded it succeeds without creating one.
TEST_F(BeamTest, ZeroManualOffsetsKeepsTheRecord) {
    Put(doc, 1, 1, 0, {At({-3}), At({-4})});
    TaviTGFPtr frame(1, 1, 0, 0);
    TaviEntryPtr entry = frame.Entry(0);
    TaviBeam beam = FirstBeam(frame);
    EXPECT_TRUE(beam.CommitZeroManualOffsets(entry)); // nothing loaded
    EXPECT_EQ(Incidences(entry, tag::BeamAlt), 0);
    beam.leftHAdjust = 1;
    beam.leftVAdjust = 2;
    beam.rightHAdjust = 3;
    beam.rightVAdjust = 4;
    ASSERT_TRUE(beam.CommitAltRecord(entry));
    ASSERT_TRUE(beam.CommitZeroManualOffsets(entry));
    EXPECT_EQ(Incidences(entry, tag::BeamAlt), 1);
    EDTBeamAltRecord stored{};
    ASSERT_TRUE(entry.LoadEntryDetail(tag::BeamAlt, 0, &stored, sizeof stored, kHostInterfaceVersion));
    EXPECT_TRUE(TaviBeam::IsAltRecordEmpty(stored));
    EXPECT_EQ(std::memcmp(&stored, &beam.AltRecord(), sizeof stored), 0);
}

// The duration says which level a record is for and the style under which page style it was made.
// Neither is an adjustment, so neither makes a record count as changed.
TEST_F(BeamTest, EmptinessComparesEveryByteButDurationAndStyle) {
    struct Case {
        const char* what;
        void (*change)(EDTBeamAltRecord&);
        bool empty;
    };
    const Case cases[] = {
        {"default", [](EDTBeamAltRecord&) {}, true},
        {"secondary duration", [](EDTBeamAltRecord& r) { r.secondaryDura = 256; }, true},
        {"beam style", [](EDTBeamAltRecord& r) { r.beamStyle = 3; }, true},
        {"left horizontal", [](EDTBeamAltRecord& r) { r.leftHAdjust = 1; }, false},
        {"right vertical", [](EDTBeamAltRecord& r) { r.rightVAdjust = -1; }, false},
        {"width", [](EDTBeamAltRecord& r) { r.width = 0; }, false},
        {"byte 14", [](EDTBeamAltRecord& r) { r.reserved14 = 1; }, false},
        {"word 16", [](EDTBeamAltRecord& r) { r.reserved16 = 1; }, false},
    };
    Put(doc, 1, 1, 0, {Eighth(), Eighth()});
    const TaviTGFPtr frame(1, 1, 0, 0);
    const TaviBeam beam = FirstBeam(frame);
    for (const Case& row : cases) {
        EDTBeamAltRecord record{};
        // The default is not all zeros: its width is kBeamAltDefaultWidth, which is why the row
        // that sets the width to 0 counts as not empty.
        beam.RevertToDefault(record, 0);
        row.change(record);
        EXPECT_EQ(bool(TaviBeam::IsAltRecordEmpty(record)), row.empty) << row.what;
    }
}

// The first argument is the stem direction and the second asks for the secondary tags. Of the
// directions tried, 1 gives the up tags and 0 and 2 the down tag, while 99 leaves the choice to
// the group, whose notes lie above the line.
TEST_F(BeamTest, TagsByDirectionAndLevel) {
    Put(doc, 1, 1, 0, {At({3}), At({4})});
    const TaviTGFPtr frame(1, 1, 0, 0);
    const TaviBeam beam = FirstBeam(frame);
    EXPECT_EQ(beam.GetExTag(1, 0), tag::BeamAlt);
    EXPECT_EQ(beam.GetExTag(2, 0), tag::BeamAltDown);
    EXPECT_EQ(beam.GetExTag(0, 0), tag::BeamAltDown);
    EXPECT_EQ(beam.GetExTag(1, 1), tag::SecondaryBeamAlt);
    EXPECT_EQ(beam.GetExTag(99, 1), tag::SecondaryBeamAltDown); // the group's stems go down
}

// ---- Stem lengths, width and slope ----

TEST_F(BeamTest, StemLengthsSetThroughTheAdjustments) {
    // The right adjustment is stored relative to the left one. Asked for +10 and -4, the beam
    // holds leftVAdjust 10 and rightVAdjust -14, since 10 - 14 = -4. The default lengths read
    // afterwards take the total adjustments off again: 10 less at the left, 4 more at the right.
    Put(doc, 1, 1, 0, {At({-3}), At({-6})});
    const TaviTGFPtr frame(1, 1, 0, 0);
    TaviBeam beam = FirstBeam(frame);
    const twobyte firstDefault = beam.GetFirst().DefaultStemLen(99);
    const twobyte lastDefault = beam.GetLast().DefaultStemLen(99);
    beam.SetBeamStemLengths(twobyte(firstDefault + 10), twobyte(lastDefault - 4));
    const int16_t left = beam.leftVAdjust;
    const int16_t right = beam.rightVAdjust;
    EXPECT_EQ(left, 10);
    EXPECT_EQ(left + right, -4); // the right end's total adjustment
    EXPECT_EQ(beam.BegDefaultStemLen(99), firstDefault - 10);
    EXPECT_EQ(beam.EndDefaultStemLen(99), lastDefault + 4);
}

TEST_F(BeamTest, FlattenedStemsEndAtTheShortEndsTip) {
    Put(doc, 1, 1, 0, {At({-3}), At({-6})});
    const TaviTGFPtr frame(1, 1, 0, 0);
    const TaviBeam beam = FirstBeam(frame);
    ASSERT_EQ(beam.GetStemDirection(1), kUp);
    // Stems up: the higher first note has the shorter stem.
    EXPECT_EQ(beam.ShortEnd(99), TaviBeam::BEAM_END_FIRST);
    twobyte start = 0, end = 0;
    beam.GetStemLengthsForFlattenedBeam(start, end, 99);
    EXPECT_EQ(start, beam.GetFirst().StemLength(kUp));
    const int firstTip = beam.GetFirst().StemOrBeamTip(kUp);
    const int lastTip = beam.GetLast().StemOrBeamTip(kUp);
    // The long end changes by the distance between the two tips, which brings its tip level with
    // that of the first entry. The short end keeps its length.
    EXPECT_EQ(end, beam.GetLast().StemLength(kUp) + firstTip - lastTip);
    EXPECT_EQ(beam.ActualBeamAngle(99), lastTip - firstTip);
    EXPECT_EQ(beam.ActualBeamDirection(99), lastTip < firstTip ? -1 : (lastTip > firstTip ? 1 : 0));
    EXPECT_EQ(bool(beam.IsDefaultFlat(99)), lastTip == firstTip);
}

// Three settings can flatten a beam and each is tried alone: a flag on the group's first entry, an
// option of the staff and the page's beam style. The page's slope must not be 0 to begin with, or
// the checks for 0 would prove nothing.
TEST_F(BeamTest, SlopeIsZeroForFlatBeams) {
    Put(doc, 1, 1, 0, {At({-3}), At({-6})});
    Put(doc, 1, 2, 0, {Note(kEighth, {0}), Note(kEighth, {2})});
    const TaviBeamPrefs page = [] {
        TaviBeamPrefs loaded;
        EXPECT_TRUE(loaded.Load());
        return loaded;
    }();
    ASSERT_NE(page.beamSlope, 0);
    EXPECT_EQ(FirstBeam(TaviTGFPtr(1, 1, 0, 0)).EffectiveBeamSlope(), page.beamSlope);
    {
        TaviTGFPtr frame(1, 2, 0, 0);
        // Set in the open frame and not saved, which is enough because the beam is built from that
        // frame. Measure 1 stays plain for the checks that follow.
        frame.GetTGF()->entries[0].flags2 = kEntry2FlatBeam;
        EXPECT_EQ(FirstBeam(frame).EffectiveBeamSlope(), 0);
    }
    {
        TaviStaff staff(1, 0);
        ASSERT_TRUE(staff.Load());
        staff.staffOptions = kStaffFlatBeams;
        ASSERT_TRUE(staff.Commit());
        EXPECT_EQ(FirstBeam(TaviTGFPtr(1, 1, 0, 0)).EffectiveBeamSlope(), 0);
        // The staff option is taken back before the style is tried, or the last check would pass
        // because of the staff.
        staff.staffOptions = 0;
        ASSERT_TRUE(staff.Commit());
        ASSERT_EQ(FirstBeam(TaviTGFPtr(1, 1, 0, 0)).EffectiveBeamSlope(), page.beamSlope);
    }
    SetBeamStyle(kBeamStyleFlat);
    EXPECT_EQ(FirstBeam(TaviTGFPtr(1, 1, 0, 0)).EffectiveBeamSlope(), 0);
}

// ---- Shape ----

struct ShapeCase {
    const char* what;
    std::vector<EXENTRY> entries; // stems up throughout
    bool continuous;
    bool directionChange;
};

// With stems up, a beam is not continuous once an inner note reaches the height of the higher end,
// unless the ends are level. In the dip row the inner notes lie below the lower end at -7, so
// neither answer counts them against the beam. In the last row the inner notes stay under the
// higher end at -6, so the beam is continuous, but the step from -7 to -8 falls while the ends
// rise from -9 to -6, a change of direction.
const ShapeCase kShapeCases[] = {
    {"a rising line", {At({-8}), At({-7}), At({-6}), At({-5})}, true, false},
    {"an inner note above both ends, the beam falling back after it", {At({-8}), At({-4}), At({-7})}, false, true},
    {"an inner note at the higher end's height", {At({-8}), At({-6}), At({-7}), At({-6})}, false, true},
    {"an inner note at the height of equal ends", {At({-8}), At({-8}), At({-8})}, true, false},
    {"a dip below the lower end, rising then falling",
     {At({-7}), At({-9}), At({-10}), At({-9}), At({-6})},
     true,
     false},
    {"above the lower end, going down while the beam rises", {At({-9}), At({-7}), At({-8}), At({-6})}, true, true},
};

TEST_F(BeamTest, ContinuityAndDirectionChanges) {
    for (const ShapeCase& row : kShapeCases) {
        SCOPED_TRACE(row.what);
        // The table is const, so the row is copied before its stems are frozen up. Frozen stems
        // keep the direction from depending on the positions under test.
        std::vector<EXENTRY> entries = row.entries;
        for (EXENTRY& entry : entries)
            entry.flags |= kEntryFreezeStem | kEntryStemUp;
        Put(doc, 1, 1, 0, entries);
        TaviMetricsCache::InitCache();
        const TaviTGFPtr frame(1, 1, 0, 0);
        const TaviBeam beam = FirstBeam(frame);
        ASSERT_EQ(beam.GetNumberOfNotes(), int16_t(entries.size()));
        ASSERT_EQ(beam.GetStemDirection(1), kUp);
        EXPECT_EQ(bool(beam.IsContinuous(0)), row.continuous);
        EXPECT_EQ(bool(beam.HasSignificantDirectionChange()), row.directionChange);
    }
}

// The argument is the number of an entry to leave out, with 0 for none. The note at -4 is the only
// inner one, and without it nothing stands above the ends at -8 and -7.
TEST_F(BeamTest, ContinuityLeavesTheExcludedEntryOut) {
    Put(doc, 1, 1, 0,
        {At({-8}, kEntryFreezeStem | kEntryStemUp), At({-4}, kEntryFreezeStem | kEntryStemUp),
         At({-7}, kEntryFreezeStem | kEntryStemUp)});
    const TaviTGFPtr frame(1, 1, 0, 0);
    const TaviBeam beam = FirstBeam(frame);
    EXPECT_FALSE(beam.IsContinuous(0));
    EXPECT_TRUE(beam.IsContinuous(frame.Entry(1).GetEntryNumber()));
}

// ---- Beam over a system break ----

class BeamOverBreakTest : public BeamTest {
protected:
    // Extension of the group's first entry.
    static void Extend(TaviEntryPtr& entry, int16_t left, int16_t right, uint16_t flags) {
        // Loads what the entry may already hold, then overwrites all three fields, so the flags
        // and extensions of an earlier call do not linger.
        TaviBeamExtension extension(entry, 0);
        extension.Load();
        extension.leftExtension = left;
        extension.rightExtension = right;
        extension.flags = flags;
        ASSERT_TRUE(extension.Commit(entry));
    }
};

// The group starts the measure, and the dotted half after it (3 x 1024 = 3072) keeps it away from
// the end, so only the start side can qualify. That side needs the active flag and a negative left
// extension, which runs out to the left.
TEST_F(BeamOverBreakTest, StartSideAtTheMeasureStartWithALeftwardExtension) {
    Put(doc, 1, 1, 0, {Eighth(), Eighth(), Note(3072, {0})});
    TaviTGFPtr frame(1, 1, 0, 0);
    TaviEntryPtr entry = frame.Entry(0);
    EXPECT_FALSE(FirstBeam(frame).IsBeamOverSystemBreak(99)); // no extension
    Extend(entry, -40, 0, kBeamExtensionActive);
    EXPECT_TRUE(FirstBeam(frame).IsBeamOverSystemBreak(99));
    // This value has no positive counterpart in 16 bits, so it would catch a check that negates
    // the extension in that width.
    Extend(entry, -32768, 0, kBeamExtensionActive); // the widest leftward extension is outward too
    EXPECT_TRUE(FirstBeam(frame).IsBeamOverSystemBreak(99));
    Extend(entry, 40, 0, kBeamExtensionActive); // not outward
    EXPECT_FALSE(FirstBeam(frame).IsBeamOverSystemBreak(99));
    Extend(entry, -40, 0, 0x0100); // not in force
    EXPECT_FALSE(FirstBeam(frame).IsBeamOverSystemBreak(99));
}

// The mirror case: with the long note in front only the end side can qualify, and there a positive
// right extension is the outward one. The beam is taken from slot 1 because slot 0 lies outside
// the group.
TEST_F(BeamOverBreakTest, EndSideAtTheMeasureEndWithARightwardExtension) {
    Put(doc, 1, 1, 0, {Note(3072, {0}), Eighth(), Eighth()});
    TaviTGFPtr frame(1, 1, 0, 0);
    TaviEntryPtr entry = frame.Entry(1);
    Extend(entry, 0, 40, kBeamExtensionActive);
    ASSERT_TRUE(frame.SaveTGF());
    const TaviBeam beam = frame.Entry(1).Beam();
    ASSERT_EQ(beam.GetFirst().GetSlot(), 1);
    EXPECT_TRUE(beam.IsBeamOverSystemBreak(99));
    Extend(entry, -40, 0, kBeamExtensionActive); // the start side is not the candidate
    EXPECT_FALSE(frame.Entry(1).Beam().IsBeamOverSystemBreak(99));
}

// Both extensions point outward in all three layouts, and the half note behind the group fails the
// end side in each. The answer therefore hangs on the walk back to the start of the measure, which
// passes the eighth rests but neither a note nor the quarter rest.
TEST_F(BeamOverBreakTest, RestsBetweenTheGroupAndTheMeasureEdge) {
    // Rests before the group reach back to the measure start; a note after it stops the end side.
    Put(doc, 1, 1, 0, {Rest(kEighth), Rest(kEighth), Rest(kEighth), Eighth(), Eighth(), Note(2048, {0})});
    // Keeps the rests out of the beam groups, so that they stand before the group and not inside
    // it.
    SetIncludeRests(false);
    TaviTGFPtr frame(1, 1, 0, 0);
    TaviEntryPtr entry = frame.Entry(3);
    Extend(entry, -40, 40, kBeamExtensionActive);
    ASSERT_TRUE(frame.SaveTGF());
    const TaviBeam beam = frame.Entry(3).Beam();
    ASSERT_EQ(beam.GetFirst().GetSlot(), 3);
    EXPECT_TRUE(beam.IsBeamOverSystemBreak(99));
    // A hidden note on the way back is a note: it stops the walk.
    Put(doc, 1, 1, 0, {Rest(kEighth), Rest(kEighth), Hidden(Eighth()), Eighth(), Eighth(), Note(2048, {0})});
    TaviTGFPtr hidden(1, 1, 0, 0);
    TaviEntryPtr hiddenEntry = hidden.Entry(3);
    Extend(hiddenEntry, -40, 40, kBeamExtensionActive);
    ASSERT_TRUE(hidden.SaveTGF());
    ASSERT_EQ(hidden.Entry(3).Beam().GetFirst().GetSlot(), 3);
    EXPECT_FALSE(hidden.Entry(3).Beam().IsBeamOverSystemBreak(99));
    // A quarter rest where the walk back goes: it may start a beam, so the start side fails; the
    // half note after the group fails the end side.
    Put(doc, 1, 1, 0, {Rest(kEighth), Rest(kQuarter), Eighth(), Eighth(), Note(2048, {0})});
    TaviTGFPtr other(1, 1, 0, 0);
    TaviEntryPtr otherEntry = other.Entry(2);
    Extend(otherEntry, -40, 40, kBeamExtensionActive);
    ASSERT_TRUE(other.SaveTGF());
    EXPECT_FALSE(other.Entry(2).Beam().IsBeamOverSystemBreak(99));
}

// The steps build on one another, each changing the entries left by the last. At the candidate end
// 0xFFFF is let through while 5 and 0 are refused. At the other end even 0xFFFF refuses, so the
// first end goes back to 0xFFFF before the last is touched.
TEST_F(BeamOverBreakTest, CustomStemsAtTheEnds) {
    // Stems up (the entries' stem bit names the custom-stem record of that direction).
    Put(doc, 1, 1, 0, {At({-3}, kEntryStemUp), At({-3}, kEntryStemUp), Note(3072, {0})});
    TaviTGFPtr frame(1, 1, 0, 0);
    TaviEntryPtr first = frame.Entry(0);
    TaviEntryPtr last = frame.Entry(1);
    Extend(first, -40, 0, kBeamExtensionActive);
    ASSERT_TRUE(FirstBeam(frame).IsBeamOverSystemBreak(kUp));
    // A custom stem that draws the normal stem changes nothing.
    ASSERT_TRUE(first.SetCustomStem(0xFFFF));
    EXPECT_TRUE(FirstBeam(frame).IsBeamOverSystemBreak(kUp));
    // A drawn custom stem at the candidate end: not a beam over a break.
    ASSERT_TRUE(first.SetCustomStem(5));
    EXPECT_FALSE(FirstBeam(frame).IsBeamOverSystemBreak(kUp));
    // A hidden stem whose noteheads still show: not the invisible placeholder either.
    ASSERT_TRUE(first.SetCustomStem(0));
    EXPECT_FALSE(FirstBeam(frame).IsBeamOverSystemBreak(kUp));
    // Back to the normal stem at the candidate end, a custom stem at the other end refuses.
    ASSERT_TRUE(first.SetCustomStem(0xFFFF));
    ASSERT_TRUE(last.SetCustomStem(0xFFFF));
    EXPECT_FALSE(FirstBeam(frame).IsBeamOverSystemBreak(kUp));
}

// The quarter closes the group at slot 2, so slot 1 is inner and slot 2 an end. The custom stem is
// written for the direction in the entry's stem bit, here up, and the question for kDown finds
// none.
TEST_F(BeamTest, CustomStemAtAnEndPoint) {
    Put(doc, 1, 1, 0, {At({-3}, kEntryStemUp), At({-2}, kEntryStemUp), At({-3}, kEntryStemUp), Note(kQuarter, {0})});
    TaviTGFPtr frame(1, 1, 0, 0);
    EXPECT_FALSE(FirstBeam(frame).HasCustomStemAtEndPoint(kUp));
    TaviEntryPtr inner = frame.Entry(1);
    ASSERT_TRUE(inner.SetCustomStem(5));
    EXPECT_FALSE(FirstBeam(frame).HasCustomStemAtEndPoint(kUp)); // not at an end
    TaviEntryPtr last = frame.Entry(2);
    ASSERT_TRUE(last.SetCustomStem(5));
    EXPECT_TRUE(FirstBeam(frame).HasCustomStemAtEndPoint(kUp));
    EXPECT_FALSE(FirstBeam(frame).HasCustomStemAtEndPoint(kDown)); // that record is for stems up
}

// ---- The beam entry details ----

TEST_F(BeamTest, BeamAltDetailSamenessEmptinessAndCopies) {
    // Primary records are the same when their tags agree, even though up and upToo hold different
    // adjustments. Secondary records must also agree in secondaryDura, because there one tag holds
    // a record for each level.
    Put(doc, 1, 1, 0, {Eighth(), Eighth()});
    const TaviTGFPtr frame(1, 1, 0, 0);
    const TaviEntryPtr entry = frame.Entry(0);
    TaviBeamAlt up(entry, 0, tag::BeamAlt);
    TaviBeamAlt upToo(entry, 0, tag::BeamAlt);
    TaviBeamAlt down(entry, 0, tag::BeamAltDown);
    TaviBeamAlt secondary(entry, 0, tag::SecondaryBeamAlt);
    TaviBeamAlt secondaryOther(entry, 0, tag::SecondaryBeamAlt);
    secondary.secondaryDura = 256;
    secondaryOther.secondaryDura = 128;
    upToo.leftVAdjust = 30; // primary records of one tag are one record whatever they hold
    EXPECT_TRUE(up.IsSame(upToo));
    EXPECT_FALSE(up.IsSame(down));
    EXPECT_FALSE(secondary.IsSame(secondaryOther));
    secondaryOther.secondaryDura = 256;
    EXPECT_TRUE(secondary.IsSame(secondaryOther));
    EXPECT_TRUE(up.HasOnlyOneInci());
    EXPECT_FALSE(secondary.HasOnlyOneInci());

    // Init stamps the document's style and the default width: empty.
    const int16_t width = up.width;
    EXPECT_EQ(width, kBeamAltDefaultWidth);
    EXPECT_TRUE(up.IsEmpty());
    EXPECT_FALSE(upToo.IsEmpty());
    up.width = 0;
    EXPECT_FALSE(up.IsEmpty());

    // A copy takes every byte and the target document's style.
    upToo.beamStyle = 77;
    ASSERT_TRUE(up.CopyAttributes(upToo, 0));
    const int16_t copied = up.leftVAdjust;
    EXPECT_EQ(copied, 30);
    const utwobyte style = up.beamStyle;
    EXPECT_EQ(style, FirstBeam(frame).BeamPrefs().beamStyle);

    // Another class: refused with the error pending.
    TaviBeamExtension extension(entry, 0);
    EXPECT_FALSE(up.IsSame(extension));
    // The text holds the function's full signature, so it changes along with the declaration.
    EXPECT_EQ(PendingText(), "virtual tbool TaviBeamAlt::IsSame(const TaviEntryDetail &) const | dynamic_cast failed.");
    ClearPending();
    EXPECT_FALSE(up.CopyAttributes(extension, 0));
    EXPECT_NE(PendingText().find("dynamic_cast failed."), std::string::npos);
}

// The detail takes over the beam's working record, changes not yet committed included, together
// with its loaded state. The first object therefore shows the 6 but reports nothing loaded; one
// built after the commit reports a loaded record.
TEST_F(BeamTest, BeamAltBuiltFromABeamHoldsItsRecord) {
    Put(doc, 1, 1, 0, {At({-3}), At({-4})});
    TaviTGFPtr frame(1, 1, 0, 0);
    TaviEntryPtr entry = frame.Entry(0);
    TaviBeam beam = FirstBeam(frame);
    beam.rightVAdjust = 6;
    const TaviBeamAlt fresh(beam);
    EXPECT_FALSE(fresh.IsLoaded());
    EXPECT_EQ(fresh.ExTag(0), tag::BeamAlt);
    const int16_t adjust = fresh.rightVAdjust;
    EXPECT_EQ(adjust, 6);
    ASSERT_TRUE(beam.CommitAltRecord(entry));
    const TaviBeamAlt loaded(beam);
    EXPECT_TRUE(loaded.IsLoaded());
}

// Slot 0 stands outside the group, slot 1 starts it and slot 2 ends it. The primary alteration
// belongs to slot 1 alone, while the stub direction also has a place at slot 2, which does not
// start the group.
TEST_F(BeamTest, DetailsCopiedOnlyWhereTheyBelong) {
    Put(doc, 1, 1, 0, {Note(kQuarter, {0}), Eighth(), Eighth()});
    const TaviTGFPtr frame(1, 1, 0, 0);
    // Records of the group's first entry follow a copy even where the source has none.
    EXPECT_FALSE(TaviBeamAlt(frame.Entry(0), 0, tag::BeamAlt).CopyEvenIfSourceDoesntExist());
    EXPECT_TRUE(TaviBeamAlt(frame.Entry(1), 0, tag::BeamAlt).CopyEvenIfSourceDoesntExist());
    EXPECT_FALSE(TaviBeamAlt(frame.Entry(2), 0, tag::BeamAlt).CopyEvenIfSourceDoesntExist());
    EXPECT_TRUE(TaviBeamExtension(frame.Entry(1)).CopyEvenIfSourceDoesntExist());
    EXPECT_FALSE(TaviBeamStubDirection(frame.Entry(0)).CopyEvenIfSourceDoesntExist());
    EXPECT_TRUE(TaviBeamStubDirection(frame.Entry(2)).CopyEvenIfSourceDoesntExist());
    // A beam start goes only onto an entry shorter than a quarter.
    EXPECT_TRUE(TaviPrimaryBeamBreak(frame.Entry(0)).SkipOnCopyDetailTo());
    EXPECT_FALSE(TaviPrimaryBeamBreak(frame.Entry(1)).SkipOnCopyDetailTo());
    EXPECT_TRUE(TaviPrimaryBeamBreak(TaviEntryPtr()).SkipOnCopyDetailTo());
}

// An extension counts only when its flag word is not 0 and at least one of its two sides is not 0.
TEST_F(BeamTest, ExtensionEmptinessAndItsFlag) {
    Put(doc, 1, 1, 0, {Eighth(), Eighth()});
    TaviTGFPtr frame(1, 1, 0, 0);
    TaviEntryPtr entry = frame.Entry(0);
    TaviBeamExtension extension(entry, 0);
    extension.leftExtension = -4;
    EXPECT_TRUE(extension.IsEmpty()); // flag word 0
    extension.flags = kBeamExtensionActive;
    EXPECT_FALSE(extension.IsEmpty());
    extension.leftExtension = 0;
    EXPECT_TRUE(extension.IsEmpty()); // both extensions 0
    extension.rightExtension = 8;
    // The fields are no longer empty here, yet the answer stays false until the commit: it goes by
    // what is stored and not by the fields.
    EXPECT_FALSE(extension.EntryNeedsFlag());
    ASSERT_TRUE(extension.Commit(entry));
    EXPECT_TRUE(entry.GetFlags() & kEntryBeamExtension);
    EXPECT_TRUE(extension.EntryNeedsFlag());
}

} // namespace

namespace {

// ---- Linked parts ----

TEST_F(BeamTest, TheScoreKeepsADefaultAlterationWhileAPartShowsAnotherOne) {
    // The host keeps a current part, and loads and commits work on that view. The test therefore
    // switches to the part for each change made there, and back to 0, the score, before it asks
    // the score's own objects.
    Put(doc, 1, 1, 0, {At({-3}), At({-4})});
    const int16_t part = simhost::Host::Get().AddPart(doc, "Flute");
    TaviTGFPtr frame(1, 1, 0, doc);
    TaviEntryPtr entry = frame.Entry(0);
    {
        TaviBeam beam = FirstBeam(frame);
        beam.leftVAdjust = 6;
        ASSERT_TRUE(beam.CommitAltRecord(entry));
    }
    TaviBeamAlt alteration(entry, 0, tag::BeamAlt);
    // Bytes the part views do not tell apart leave the record the same in the part.
    ASSERT_TRUE(simhost::Host::Get().SetCurrentPart(doc, part));
    {
        TaviBeamAlt inPart(entry, 0, tag::BeamAlt);
        ASSERT_TRUE(inPart.Load());
        inPart.reserved16 = 5;
        inPart.beamStyle = utwobyte(inPart.beamStyle + 1);
        ASSERT_TRUE(inPart.Commit(entry));
    }
    ASSERT_TRUE(simhost::Host::Get().SetCurrentPart(doc, 0));
    EXPECT_TRUE(alteration.IsSameInThisView(TaviPartView(part)));
    // A width of its own in the part makes it differ.
    ASSERT_TRUE(simhost::Host::Get().SetCurrentPart(doc, part));
    {
        TaviBeam inPart = FirstBeam(frame);
        inPart.SetBeamWidth(inPart.BeamPrefs().beamWidth + 128);
        ASSERT_TRUE(inPart.CommitAltRecord(entry));
    }
    ASSERT_TRUE(simhost::Host::Get().SetCurrentPart(doc, 0));
    EXPECT_FALSE(alteration.IsSameInThisView(TaviPartView(part)));
    // The part now has a width of its own, so the score's record may not be deleted even when it
    // becomes default.
    EXPECT_FALSE(alteration.CanDeleteEmpty());

    // Back to the default in the score: the record stays, emptied, for the part's sake.
    TaviBeam inScore = FirstBeam(frame);
    inScore.leftVAdjust = 0;
    // Without a part this commit would delete the record, as the creation and deletion test shows.
    // Here it saves the default values and leaves the entry's flag set.
    ASSERT_TRUE(inScore.CommitAltRecord(entry));
    EDTBeamAltRecord stored{};
    ASSERT_TRUE(entry.LoadEntryDetail(tag::BeamAlt, 0, &stored, sizeof stored, kHostInterfaceVersion));
    EXPECT_TRUE(TaviBeam::IsAltRecordEmpty(stored));
    EXPECT_TRUE(entry.GetFlags() & kEntryStemDetails);
}

} // namespace
