// Baselines: copies of the per-system baselines between ranges of systems, views and documents,
// their deletion over systems, and the move of lyric baselines between lyric numbers.
#include "FrameworkTest.h"
#include "ScoreRecords.h"

#include "host/baselines.h"
#include "host/layout.h"
#include "host/tags.h"
#include "markings/TaviBaseline.h"
#include "records/TaviOther.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviPartView.h"
#include "simhost/StaffLists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <typeinfo>
#include <vector>

using namespace score_records;
using simhost::Host;

namespace {

// One stored baseline as the checks see it.
struct Row {
    // System 0 holds the document-wide records; the staff systems made by NewDoc are numbered from
    // 1.
    int system;
    int staff;
    int inci;
    int lyric;
    int position; // the first position word: tells the records apart
    // Defaulting the three-way comparison also supplies ==, which lets EXPECT_EQ compare whole
    // vectors of rows, field by field and in order.
    auto operator<=>(const Row&) const = default;
};

// GoogleTest finds this operator by argument lookup and uses it to print rows when a comparison
// fails, instead of dumping raw bytes.
std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << "{" << row.system << ", " << row.staff << ", " << row.inci << ", lyric " << row.lyric << ", at "
               << row.position << "}";
}

// The record starts zeroed, so a test controls its whole content through two arguments. Stored
// reads back the first position word and the lyric number; the value in more[1] is derived from
// the position and is not part of a Row.
EDTBaseline Record(int16_t lyric, int16_t position) {
    EDTBaseline record{};
    record.values[0] = position;
    record.lyricNumber = lyric;
    record.more[1] = int16_t(position + 1);
    return record;
}

// Shared fixture for the baseline tests. Its helpers write records straight into the host and read
// them back from there, so a check does not depend on the wrapper classes under test.
class BaselineTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        // The version is a static shared by the whole test process, and one test lowers it. Saving
        // it here and restoring it in TearDown keeps that change from leaking into later tests,
        // even when an assertion ends the test early.
        savedVersion = Tavi::FinaleVersion;
    }
    void TearDown() override {
        // The version is put back before the base class tears down, so the base runs with the same
        // version it saw during its own SetUp.
        Tavi::FinaleVersion = savedVersion;
        FrameworkTest::TearDown();
    }

    // A score of staves staves with systems staff systems, each showing every staff.
    static int16_t NewDoc(const std::string& title, int16_t staves, int16_t systems) {
        // Staves and systems are both numbered from 1, which is why tests can write plain numbers
        // such as staff 3 of system 9 without looking up any ids.
        const int16_t document = NewScore(title, staves, 8);
        std::vector<int16_t> all;
        for (int16_t staff = 1; staff <= staves; ++staff)
            all.push_back(staff);
        for (int16_t system = 1; system <= systems; ++system) {
            // Each system needs two things under the same number: its staff system record and the
            // list of staves it shows. Tests that want a system with fewer staves overwrite the
            // list afterwards.
            Put(document, tag::StaffSystem, Key(uint16_t(system)), EDTStaffSystemSpec2005{});
            // EXPECT is used because the ASSERT macros return without a value and so do not
            // compile in a function returning int16_t.
            EXPECT_TRUE(simhost::SetStaffList(document, uint16_t(system), all));
        }
        return document;
    }

    static void PutBaseline(int16_t document, uint32_t baselineTag, int system, int staff, int inci, int16_t lyric,
                            int16_t position) {
        // The key is system, staff and incidence, in that order. The record goes in at exactly
        // this incidence, so a test that wants several lyric lines on one staff numbers them 0, 1,
        // 2 itself.
        Put(document, baselineTag, Key(uint16_t(system), uint16_t(staff), uint16_t(inci)), Record(lyric, position));
    }

    // Every record of the tag that the view sees, in key order (systems 0-12, staves 0-6).
    static std::vector<Row> Stored(int16_t document, uint32_t baselineTag, int16_t part = 0) {
        // The method probes each possible key rather than listing records, so a record outside the
        // probed ranges, such as one at incidence 7, would go unnoticed. Widen the loops before
        // using larger numbers in a test. Expected rows must be written sorted by system, then
        // staff, then incidence.
        std::vector<Row> rows;
        for (int system = 0; system <= 12; ++system)
            for (int staff = 0; staff <= 6; ++staff)
                for (int inci = 0; inci <= 6; ++inci) {
                    // The lookup names document and part explicitly, so it can inspect a view
                    // other than the current one; several tests rely on this after a transfer
                    // between views.
                    const auto bytes = Host::Get().GetRecordInView(
                        document, part, baselineTag, Key(uint16_t(system), uint16_t(staff), uint16_t(inci)));
                    if (!bytes) continue;
                    EDTBaseline record{};
                    // Copying the smaller of the two sizes keeps the read within both buffers. If
                    // the stored record is shorter than the structure, the remaining fields stay
                    // zero.
                    std::memcpy(&record, bytes->data(), std::min(bytes->size(), sizeof record));
                    const int16_t lyric = record.lyricNumber;
                    const int16_t position = record.values[0];
                    rows.push_back({system, staff, inci, lyric, position});
                }
        return rows;
    }

    // Framework calls report failure by returning false and leaving an exception object in a
    // static pointer. This gives its code, or 0 when nothing is pending, so a test can check both
    // halves of the report.
    static fourbyte PendingCode() { return Tavi::pException ? Tavi::pException->GetCode() : 0; }
    static void ClearPending() {
        delete Tavi::pException;
        Tavi::pException = nullptr;
    }

    ufourbyte savedVersion = 0;
};

// ---- Transfers over ranges of systems ----

TEST_F(BaselineTest, SystemsAreCopiedOntoAClearedTargetRangeAndCopiesPastTheLastSystemAreDropped) {
    // The offset is 8 - 3 = 5, so system 3 goes to 8, 4 to 9 and 5 to 10. Only nine systems exist,
    // so the last copy is dropped.
    const int16_t doc = NewDoc("Transfer", 3, 9);
    const uint32_t above = tag::ExpressionAboveBaseline;
    PutBaseline(doc, above, 2, 1, 0, 0, -20); // before the range: stays where it is
    PutBaseline(doc, above, 3, 1, 0, 0, -31);
    PutBaseline(doc, above, 3, 2, 0, 0, -32);
    PutBaseline(doc, above, 4, 3, 0, 0, -43);
    PutBaseline(doc, above, 5, 1, 0, 0, -51); // would land on system 10, beyond the last one
    PutBaseline(doc, above, 6, 1, 0, 0, -60); // after the range
    PutBaseline(doc, above, 8, 3, 0, 0, -83); // target range: deleted first
    // System 10 lies past the last system but inside the target range 8-10, so this record is
    // deleted although nothing is written in its place.
    PutBaseline(doc, above, 10, 2, 0, 0, -102);
    PutBaseline(doc, above, 11, 1, 0, 0, -111);                     // past the target range: kept
    PutBaseline(doc, tag::ExpressionBelowBaseline, 8, 1, 0, 0, -5); // another kind: untouched

    const TaviScoreView score;
    // The wrapper supplies the tag; the systems come from the arguments of the call. Its own key
    // stays 0, as the check on System() below confirms.
    TaviExpBaseline baseline(above, 0, 0, 0);
    ASSERT_TRUE(baseline.TransferSystems(score, 3, 5, score, 8, INSTMATCH_SAMEID));

    const std::vector<Row> expected = {
        {2, 1, 0, 0, -20}, {3, 1, 0, 0, -31}, {3, 2, 0, 0, -32}, {4, 3, 0, 0, -43}, {5, 1, 0, 0, -51},
        {6, 1, 0, 0, -60}, {8, 1, 0, 0, -31}, {8, 2, 0, 0, -32}, {9, 3, 0, 0, -43}, {11, 1, 0, 0, -111},
    };
    // Systems 8 and 9 hold the copies, 10 is empty, and the source rows 3-5 are unchanged: a
    // transfer copies, it does not move.
    EXPECT_EQ(Stored(doc, above), expected);
    EXPECT_EQ(Stored(doc, tag::ExpressionBelowBaseline), (std::vector<Row>{{8, 1, 0, 0, -5}}));
    EXPECT_EQ(baseline.System(), 0) << "the wrapper itself is left alone";
    EXPECT_EQ(PendingCode(), 0);
}

TEST_F(BaselineTest, SystemsMovedDownOverlappingTheirOwnRangeKeepEveryRecord) {
    // Two systems inserted before system 2: systems 2-4 move to 4-6.
    const int16_t doc = NewDoc("Insert", 2, 8);
    const uint32_t chords = tag::ChordBaseline;
    // System 4 is both the last source and the first target. Its -4 must reach system 6, or at
    // least be read, before system 4 is cleared and given the -2 of system 2. A plain clear
    // followed by an ascending copy would lose it.
    PutBaseline(doc, chords, 2, 1, 0, 0, -2);
    PutBaseline(doc, chords, 3, 2, 0, 0, -3);
    PutBaseline(doc, chords, 4, 1, 0, 0, -4);
    TaviChordBaseline baseline(chords, 0, 0, 0);
    ASSERT_TRUE(baseline.TransferSystems(TaviScoreView(), 2, 4, TaviScoreView(), 4, INSTMATCH_SAMEID));
    const std::vector<Row> expected = {
        {2, 1, 0, 0, -2}, {3, 2, 0, 0, -3}, {4, 1, 0, 0, -2}, {5, 2, 0, 0, -3}, {6, 1, 0, 0, -4},
    };
    // Systems 2 and 3 keep their old records because they lie outside the target range 4-6.
    // Emptying them is not part of the transfer.
    EXPECT_EQ(Stored(doc, chords), expected);
}

TEST_F(BaselineTest, OnlyStavesOfTheSystemAreCopiedAndDocumentWideRecordsNeverMove) {
    const int16_t doc = NewDoc("Lists", 3, 6);
    // System 2 now shows staves 1 and 3, so the baseline stored for staff 2 is left over from a
    // staff the system does not show. It stays in place but is not copied to system 5.
    ASSERT_TRUE(simhost::SetStaffList(doc, 2, {1, 3}));
    const uint32_t verse = tag::SystemLyricVerseBaseline;
    PutBaseline(doc, verse, 0, 0, 0, 1, -7);  // document-wide
    PutBaseline(doc, verse, 0, 2, 0, 1, -8);  // the staff's document-wide one
    PutBaseline(doc, verse, 2, 2, 0, 1, -22); // staff 2 is not in system 2
    PutBaseline(doc, verse, 2, 3, 0, 1, -23);
    TaviLyricBaseline baseline(verse, 0, 0, -1);
    ASSERT_TRUE(baseline.TransferSystems(TaviScoreView(), 2, 2, TaviScoreView(), 5, INSTMATCH_SAMEID));
    const std::vector<Row> expected = {
        {0, 0, 0, 1, -7}, {0, 2, 0, 1, -8}, {2, 2, 0, 1, -22}, {2, 3, 0, 1, -23}, {5, 3, 0, 1, -23},
    };
    EXPECT_EQ(Stored(doc, verse), expected);

    // A target range starting before system 1 neither clears nor writes the document-wide records.
    ASSERT_TRUE(baseline.TransferSystems(TaviScoreView(), 2, 3, TaviScoreView(), -1, INSTMATCH_SAMEID));
    EXPECT_EQ(Stored(doc, verse), expected);
}

TEST_F(BaselineTest, LyricBaselinesOfOneKeyAreAllReplacedAndAppendedInOrder) {
    const int16_t doc = NewDoc("Lyrics", 2, 6);
    const uint32_t chorus = tag::SystemLyricChorusBaseline;
    // Lyric baselines of one system and staff share a key and differ by incidence, one per lyric
    // number. The numbers 1, 2, 4 leave a gap to show that the number is copied and not derived
    // from the incidence.
    PutBaseline(doc, chorus, 1, 1, 0, 1, -11);
    PutBaseline(doc, chorus, 1, 1, 1, 2, -12);
    PutBaseline(doc, chorus, 1, 1, 2, 4, -14);
    PutBaseline(doc, chorus, 4, 1, 0, 1, -41); // three old records of the target key
    PutBaseline(doc, chorus, 4, 1, 1, 2, -42);
    PutBaseline(doc, chorus, 4, 1, 2, 3, -43);
    // Staff 2 has no baseline in source system 1, yet its old record in system 4 must go as well:
    // the target is cleared for the staves of the system, not just for those that receive a copy.
    PutBaseline(doc, chorus, 4, 2, 0, 5, -45);
    TaviLyricBaseline baseline(chorus, 0, 0, -1);
    ASSERT_TRUE(baseline.TransferSystems(TaviScoreView(), 1, 1, TaviScoreView(), 4, INSTMATCH_SAMEID));
    const std::vector<Row> expected = {
        {1, 1, 0, 1, -11}, {1, 1, 1, 2, -12}, {1, 1, 2, 4, -14},
        {4, 1, 0, 1, -11}, {4, 1, 1, 2, -12}, {4, 1, 2, 4, -14},
    };
    EXPECT_EQ(Stored(doc, chorus), expected);
}

TEST_F(BaselineTest, StavesOfAnotherDocumentAreMatchedByTheOption) {
    struct Case {
        const char* sentence;
        enumInstMatchOption match;
        int targetStaff;
    } cases[] = {
        {"the same staff id", INSTMATCH_SAMEID, 2},
        {"the staff at the same slot of the target's score list", INSTMATCH_BYSLOT, 1},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.sentence);
        // Each case starts from an empty host, so documents and records of the previous case
        // cannot satisfy the checks of this one.
        Host::Get().Reset();
        const int16_t source = NewDoc("Source", 3, 4);
        PutBaseline(source, tag::ExpressionBelowBaseline, 2, 2, 0, 0, -22);
        const int16_t target = NewDoc("Target", 3, 4);
        // List 0 is the score list of the target. Source staff 2 sits in the second slot of 1, 2,
        // 3; the second slot of 3, 1, 2 holds staff 1, which is the result expected for matching
        // by slot.
        ASSERT_TRUE(simhost::SetStaffList(target, 0, {3, 1, 2}));
        // The source view in the call below names no document, so the source has to be current
        // first. The target is named through TaviDoc and must not stay current after the call.
        ASSERT_TRUE(Host::Get().SetCurrentDocument(source));
        ASSERT_TRUE(TaviBaseline::TransferSystemBaselines(TaviScoreView(), 2, 2, TaviScoreView(TaviDoc(target)), 3, 0,
                                                          1, 0, each.match));
        EXPECT_EQ(Stored(target, tag::ExpressionBelowBaseline), (std::vector<Row>{{3, each.targetStaff, 0, 0, -22}}));
        EXPECT_EQ(Host::Get().CurrentDocument(), source) << "the view current before is current again";
    }
}

TEST_F(BaselineTest, AStaffWithoutMatchFailsTheTransferBeforeAnythingIsWritten) {
    const int16_t source = NewDoc("Source", 3, 4);
    PutBaseline(source, tag::ExpressionAboveBaseline, 1, 1, 0, 0, -11);
    PutBaseline(source, tag::ExpressionAboveBaseline, 1, 3, 0, 0, -13);
    // The target has two staves, so source staff 3 has no counterpart by id, while staff 1 does.
    const int16_t target = NewDoc("Target", 2, 4);
    PutBaseline(target, tag::ExpressionAboveBaseline, 2, 1, 0, 0, -99);
    ASSERT_TRUE(Host::Get().SetCurrentDocument(source));
    EXPECT_FALSE(TaviBaseline::TransferSystemBaselines(TaviScoreView(), 1, 1, TaviScoreView(TaviDoc(target)), 2, 1, 1,
                                                       1, INSTMATCH_SAMEID));
    EXPECT_EQ(PendingCode(), kTaviStaffMappingError);
    // The old -99 is still there and staff 1's -11 was not copied. Staves must therefore be
    // matched before the target range is cleared; otherwise a failure would leave the target half
    // changed.
    EXPECT_EQ(Stored(target, tag::ExpressionAboveBaseline), (std::vector<Row>{{2, 1, 0, 0, -99}}));
    EXPECT_EQ(Host::Get().CurrentDocument(), source);
}

TEST_F(BaselineTest, TheSwitchesChooseTheKindsCopied) {
    const uint32_t tags[] = {tag::SystemLyricVerseBaseline,   tag::SystemLyricChorusBaseline,
                             tag::SystemLyricSectionBaseline, tag::ExpressionAboveBaseline,
                             tag::ExpressionBelowBaseline,    tag::ChordBaseline,
                             tag::FretboardBaseline};
    struct Case {
        // The flags stand in the order of the call. The lyrics switch covers verse, chorus and
        // section, the expressions switch covers above and below, and the chords switch covers
        // chord and fretboard baselines.
        twobyte lyrics, expressions, chords;
        std::vector<bool> copied; // per tag above
    } cases[] = {
        {0, 0, 0, {0, 0, 0, 0, 0, 0, 0}}, {1, 0, 0, {1, 1, 1, 0, 0, 0, 0}}, {0, 1, 0, {0, 0, 0, 1, 1, 0, 0}},
        {0, 0, 1, {0, 0, 0, 0, 0, 1, 1}}, {1, 1, 1, {1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(::testing::Message() << each.lyrics << each.expressions << each.chords);
        Host::Get().Reset();
        const int16_t doc = NewDoc("Switches", 1, 3);
        // Inside this loop the name each is a tag and hides the outer case, which is visible again
        // in the transfer call below.
        for (const uint32_t each : tags)
            PutBaseline(doc, each, 1, 1, 0, 1, -10);
        ASSERT_TRUE(TaviBaseline::TransferSystemBaselines(TaviScoreView(), 1, 1, TaviScoreView(), 3, each.lyrics,
                                                          each.expressions, each.chords, INSTMATCH_SAMEID));
        // A copied kind has its record in system 1 plus one in system 3, hence 2; a kind that is
        // switched off keeps just the original.
        for (size_t i = 0; i < std::size(tags); ++i)
            EXPECT_EQ(Stored(doc, tags[i]).size(), each.copied[i] ? 2u : 1u) << std::hex << tags[i];
    }
}

TEST_F(BaselineTest, ChordBaselinesOfOldHostsAreNeverWalked) {
    const int16_t doc = NewDoc("Old", 1, 3);
    PutBaseline(doc, tag::ChordBaseline, 1, 1, 0, 0, -10);
    PutBaseline(doc, tag::FretboardBaseline, 3, 1, 0, 0, -30);
    PutBaseline(doc, tag::ExpressionAboveBaseline, 1, 1, 0, 0, -50);
    // This is the highest value below 0x12000000, the version at which the walker loads chord
    // baselines further down, so the two values test the exact boundary.
    Tavi::FinaleVersion = 0x11FFFFFF;
    TaviChordBaseline walker(tag::ChordBaseline, 1, 0, -1);
    EXPECT_FALSE(walker.LoadNext());
    // The chords switch is on, yet the call succeeds and skips those kinds. The fretboard record
    // in target system 3 survives, so skipping covers the clearing as well as the copying.
    // Expressions are still copied.
    ASSERT_TRUE(
        TaviBaseline::TransferSystemBaselines(TaviScoreView(), 1, 1, TaviScoreView(), 3, 0, 1, 1, INSTMATCH_SAMEID));
    EXPECT_EQ(Stored(doc, tag::ChordBaseline), (std::vector<Row>{{1, 1, 0, 0, -10}}));
    EXPECT_EQ(Stored(doc, tag::FretboardBaseline), (std::vector<Row>{{3, 1, 0, 0, -30}}));
    EXPECT_EQ(Stored(doc, tag::ExpressionAboveBaseline).size(), 2u);

    // The same walker now finds the record, so the version is looked up at each load and not fixed
    // on construction, and the earlier refusal did not use up the walk.
    Tavi::FinaleVersion = 0x12000000;
    ASSERT_TRUE(walker.LoadNext());
    EXPECT_EQ(walker.System(), 1);
}

TEST_F(BaselineTest, TheOpenRangeRunsToTheSourceViewsLastSystem) {
    const int16_t doc = NewDoc("Open", 1, 5);
    PutBaseline(doc, tag::ExpressionAboveBaseline, 4, 1, 0, 0, -4);
    PutBaseline(doc, tag::ExpressionAboveBaseline, 5, 1, 0, 0, -5);
    PutBaseline(doc, tag::ExpressionAboveBaseline, 6, 1, 0, 0, -6); // beyond the last system
    // This overload takes no last source system and uses 5, the last one in the source view.
    // Systems 4 and 5 go to 2 and 3. Had the range run on to the record at system 6, its -6 would
    // have replaced the -4 in system 4.
    ASSERT_TRUE(
        TaviBaseline::TransferSystemBaselines(TaviScoreView(), 4, TaviScoreView(), 2, 0, 1, 0, INSTMATCH_SAMEID));
    const std::vector<Row> expected = {
        {2, 1, 0, 0, -4}, {3, 1, 0, 0, -5}, {4, 1, 0, 0, -4}, {5, 1, 0, 0, -5}, {6, 1, 0, 0, -6}};
    EXPECT_EQ(Stored(doc, tag::ExpressionAboveBaseline), expected);

    // Without any staff system there is no last system to run to. The call then fails with a load
    // error and writes nothing, instead of treating the range as empty and succeeding.
    const int16_t empty = NewScore("No systems", 1, 4);
    PutBaseline(empty, tag::ExpressionAboveBaseline, 1, 1, 0, 0, -1);
    EXPECT_FALSE(
        TaviBaseline::TransferSystemBaselines(TaviScoreView(), 1, TaviScoreView(), 2, 1, 1, 1, INSTMATCH_SAMEID));
    EXPECT_EQ(PendingCode(), kTaviLoadEDataFailed);
    EXPECT_EQ(Stored(empty, tag::ExpressionAboveBaseline).size(), 1u);
}

TEST_F(BaselineTest, ACopyIntoALinkedPartIsThePartsOwnAndTheViewIsRestored) {
    const int16_t doc = NewDoc("Parts", 2, 4);
    const int16_t part = Host::Get().AddPart(doc, "Flute");
    // The part is made current before the loop because the Commit there names no part and so
    // relies on the current view.
    ASSERT_TRUE(Host::Get().SetCurrentPart(doc, part));
    // The part's own staff systems.
    for (uint16_t system = 1; system <= 4; ++system) {
        ASSERT_TRUE(simhost::SetStaffList(doc, system, {1, 2}, part));
        TaviOtherTemplate<EDTStaffSystemSpec2005, tag::StaffSystem> record(system, 0);
        // The record holds nothing but default values, so it is marked to be kept when empty
        // before it is committed.
        record.SetKeepIfEmpty(1);
        ASSERT_TRUE(record.Commit());
    }
    PutBaseline(doc, tag::ExpressionAboveBaseline, 1, 2, 0, 0, -12);
    ASSERT_TRUE(
        TaviBaseline::TransferSystemBaselines(TaviScoreView(), 1, 1, TaviPartView(part), 2, 0, 1, 0, INSTMATCH_SAMEID));
    // Reading from the score view and writing to the part both depend on the right view, so the
    // transfer may switch views on the way but has to end on the one that was current at the call.
    EXPECT_EQ(Host::Get().CurrentPart(doc), part);
    // The part shows its own copy in system 2 but not the score's record in system 1, and the
    // score shows the reverse.
    EXPECT_EQ(Stored(doc, tag::ExpressionAboveBaseline, part), (std::vector<Row>{{2, 2, 0, 0, -12}}));
    EXPECT_EQ(Stored(doc, tag::ExpressionAboveBaseline, 0), (std::vector<Row>{{1, 2, 0, 0, -12}}));
}

TEST_F(BaselineTest, AFailedWriteStopsTheTransfer) {
    const int16_t doc = NewDoc("Refused", 1, 4);
    PutBaseline(doc, tag::SystemLyricVerseBaseline, 1, 1, 0, 1, -1);
    PutBaseline(doc, tag::SystemLyricChorusBaseline, 1, 1, 0, 1, -2);
    // The host is told to refuse creating verse records. Verse runs before chorus, so the failure
    // comes while the chorus baselines are still waiting.
    Host::Get().FailCall("FX_CreateEData", tag::SystemLyricVerseBaseline);
    EXPECT_FALSE(
        TaviBaseline::TransferSystemBaselines(TaviScoreView(), 1, 1, TaviScoreView(), 3, 1, 0, 0, INSTMATCH_SAMEID));
    EXPECT_NE(PendingCode(), 0);
    // One chorus record means that no copy reached system 3. A transfer stops at the first failing
    // kind, unlike deletion, which goes on with the rest.
    EXPECT_EQ(Stored(doc, tag::SystemLyricChorusBaseline).size(), 1u) << "the kinds after the failure are not run";
}

// ---- Deleting over systems ----

TEST_F(BaselineTest, DeletingSystemsRemovesEveryKindOfTheirStaves) {
    const int16_t doc = NewDoc("Delete", 3, 5);
    ASSERT_TRUE(simhost::SetStaffList(doc, 3, {1, 2}));
    const uint32_t tags[] = {tag::SystemLyricVerseBaseline,   tag::SystemLyricChorusBaseline,
                             tag::SystemLyricSectionBaseline, tag::ExpressionAboveBaseline,
                             tag::ExpressionBelowBaseline,    tag::ChordBaseline,
                             tag::FretboardBaseline};
    for (const uint32_t each : tags) {
        PutBaseline(doc, each, 0, 0, 0, 1, -1); // document-wide
        PutBaseline(doc, each, 0, 1, 0, 1, -2);
        PutBaseline(doc, each, 1, 1, 0, 1, -10);
        PutBaseline(doc, each, 2, 1, 0, 1, -21);
        PutBaseline(doc, each, 2, 1, 1, 2, -22); // a second lyric line of the staff
        PutBaseline(doc, each, 3, 2, 0, 1, -32);
        PutBaseline(doc, each, 3, 3, 0, 1, -33); // staff 3 is not in system 3
        PutBaseline(doc, each, 4, 3, 0, 1, -43);
    }
    // The range deliberately starts at 0. The document-wide records at system 0 must survive this,
    // so deletion effectively begins with system 1.
    ASSERT_TRUE(TaviBaseline::DeleteSystemBaselines(0, 3));
    // Row 3, 3 stays because staff 3 is not in that system's list, and row 4, 3 because system 4
    // is outside the range. Both records of staff 1 in system 2 are gone, so deletion covers every
    // incidence of the key.
    const std::vector<Row> expected = {{0, 0, 0, 1, -1}, {0, 1, 0, 1, -2}, {3, 3, 0, 1, -33}, {4, 3, 0, 1, -43}};
    for (const uint32_t each : tags)
        EXPECT_EQ(Stored(doc, each), expected) << std::hex << each;
}

TEST_F(BaselineTest, AFailedDeleteIsReportedAndTheOtherKindsStillRun) {
    const int16_t doc = NewDoc("Delete", 1, 2);
    PutBaseline(doc, tag::ExpressionAboveBaseline, 1, 1, 0, 0, -1);
    PutBaseline(doc, tag::FretboardBaseline, 1, 1, 0, 0, -2);
    Host::Get().FailCall("FX_DeleteEData", tag::ExpressionAboveBaseline);
    // The failing kind does not end the run: the fretboard baseline is deleted although the
    // expression baseline could not be. The result is still false, so a caller must not read it as
    // nothing having been deleted.
    EXPECT_FALSE(TaviBaseline::DeleteSystemBaselines(1, 1));
    EXPECT_EQ(PendingCode(), kTaviDeleteEDataFailed);
    EXPECT_EQ(Stored(doc, tag::ExpressionAboveBaseline).size(), 1u);
    EXPECT_TRUE(Stored(doc, tag::FretboardBaseline).empty());
}

// ---- Kinds ----

TEST_F(BaselineTest, NewWrappersAreOfTheSameKindAndTag) {
    Host::Get().NewDocument("Kinds");
    TaviLyricBaseline lyric(tag::SystemLyricSectionBaseline, 2, 3, 1);
    // The number is set on the original so that the last check can show it is not carried over: a
    // wrapper made by CreateSameType starts with lyric number 0.
    lyric.SetLyricNumber(4);
    const TaviExpBaseline expression(tag::ExpressionBelowBaseline, 2, 3, 0);
    const TaviChordBaseline chord(tag::FretboardBaseline, 2, 3, 0);
    struct Case {
        const TaviBaseline* original;
        // Lyric baselines can have several records per key, so they are created with -1, no fixed
        // incidence. The other kinds use the single incidence 0.
        twobyte inciForCreate;
    } cases[] = {{&lyric, -1}, {&expression, 0}, {&chord, 0}};
    for (const Case& each : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << each.original->GetTag());
        EXPECT_EQ(each.original->DefaultInciForCreate(), each.inciForCreate);
        // The one-argument form keeps system 2 and staff 3 and changes just the incidence; the
        // three-argument form replaces system, staff and incidence.
        const auto same = each.original->CreateSameType(5);
        const auto other = each.original->CreateSameType(7, 1, -1);
        // Applied to a reference to a polymorphic class, typeid gives the type of the actual
        // object, so a plain base object or the wrong derived kind would be caught.
        const TaviBaseline& sameRecord = *same;
        const TaviBaseline& otherRecord = *other;
        EXPECT_EQ(typeid(sameRecord), typeid(*each.original));
        EXPECT_EQ(typeid(otherRecord), typeid(*each.original));
        EXPECT_EQ(std::tuple(same->GetTag(), same->System(), same->Staff(), same->GetInci()),
                  std::tuple(each.original->GetTag(), twobyte(2), twobyte(3), twobyte(5)));
        EXPECT_EQ(std::tuple(other->GetTag(), other->System(), other->Staff(), other->GetInci()),
                  std::tuple(each.original->GetTag(), twobyte(7), twobyte(1), twobyte(-1)));
    }
    // The temporary wrapper lives until the end of the full expression, so the reference is still
    // valid when the number is read. A wrong kind would make the cast throw.
    EXPECT_EQ(dynamic_cast<const TaviLyricBaseline&>(*lyric.CreateSameType(0)).GetLyricNumber(), 0);
}

// ---- Lyric baselines ----

TEST_F(BaselineTest, ALyricNumberIsCommittedOverItsOwnKeysBaselineOnly) {
    const int16_t doc = NewDoc("Commit", 2, 3);
    const uint32_t verse = tag::SystemLyricVerseBaseline;
    PutBaseline(doc, verse, 0, 0, 0, 1, -1); // the document-wide list: number 1 first, 2 second
    PutBaseline(doc, verse, 0, 0, 1, 2, -2);
    // Number 2 is at incidence 1 in the document-wide list but at 0 here. A commit that took its
    // incidence from the document-wide list would put number 1 at incidence 0 and overwrite this
    // record.
    PutBaseline(doc, verse, 2, 1, 0, 2, -20); // this system's staff has only number 2
    TaviLyricBaseline baseline(verse, 2, 1, -1);
    baseline.values[0] = -10;
    baseline.SetLyricNumber(1);
    // System 2, staff 1 has no baseline for number 1, so the commit appends one at incidence 1.
    ASSERT_TRUE(baseline.Commit());
    baseline.values[0] = -30;
    baseline.SetLyricNumber(2);
    // The same wrapper now carries number 2. It must find the existing record at incidence 0 by
    // its lyric number and change -20 to -30, not write again where the previous commit did.
    ASSERT_TRUE(baseline.Commit());
    const std::vector<Row> expected = {{0, 0, 0, 1, -1}, {0, 0, 1, 2, -2}, {2, 1, 0, 2, -30}, {2, 1, 1, 1, -10}};
    EXPECT_EQ(Stored(doc, verse), expected);
}

TEST_F(BaselineTest, TransferBaselineMovesALyricNumbersBaseline) {
    const uint32_t verse = tag::LyricVerseBaseline;
    const uint32_t systemVerse = tag::SystemLyricVerseBaseline;
    const uint32_t systemChorus = tag::SystemLyricChorusBaseline;
    struct Case {
        const char* sentence;
        uint32_t fromTag, toTag;
        int system;
        std::vector<Row> before; // of fromTag; toTag's records are given in toBefore
        std::vector<Row> toBefore;
        // When fromTag and toTag are equal, both lists describe the same records and must be
        // identical.
        std::vector<Row> from, to; // after
    } cases[] = {
        {"a document-wide source is kept",
         verse,
         verse,
         0,
         {{0, 2, 0, 1, -10}},
         {},
         {{0, 2, 0, 1, -10}, {0, 2, 1, 3, -10}},
         {{0, 2, 0, 1, -10}, {0, 2, 1, 3, -10}}},
        {"a per-system source is removed",
         systemVerse,
         systemVerse,
         2,
         {{2, 2, 0, 1, -10}},
         {},
         {{2, 2, 0, 3, -10}},
         {{2, 2, 0, 3, -10}}},
        {"the target number's baseline is replaced, also below the source's incidence",
         systemVerse,
         systemVerse,
         2,
         {{2, 2, 0, 3, -30}, {2, 2, 1, 1, -10}, {2, 2, 2, 5, -50}},
         {},
         {{2, 2, 0, 5, -50}, {2, 2, 1, 3, -10}},
         {{2, 2, 0, 5, -50}, {2, 2, 1, 3, -10}}},
        {"into another kind",
         systemVerse,
         systemChorus,
         2,
         {{2, 2, 0, 1, -10}},
         {{2, 2, 0, 3, -30}},
         {},
         {{2, 2, 0, 3, -10}}},
        {"without a source baseline the target number's one is still removed",
         systemVerse,
         systemChorus,
         2,
         {{2, 2, 0, 2, -20}},
         {{2, 2, 0, 3, -30}, {2, 2, 1, 4, -40}},
         {{2, 2, 0, 2, -20}},
         {{2, 2, 0, 4, -40}}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.sentence);
        Host::Get().Reset();
        const int16_t doc = NewDoc("Move", 2, 3);
        for (const Row& row : each.before)
            PutBaseline(doc, each.fromTag, row.system, row.staff, row.inci, int16_t(row.lyric), int16_t(row.position));
        for (const Row& row : each.toBefore)
            PutBaseline(doc, each.toTag, row.system, row.staff, row.inci, int16_t(row.lyric), int16_t(row.position));
        TaviLyricBaseline source(each.fromTag, twobyte(each.system), 2, -1);
        TaviLyricBaseline target(each.toTag, twobyte(each.system), 2, -1);
        // The call moves number 1 of the source to number 3 of the target. In the third case,
        // deleting the old number 3 at incidence 0 shifts number 1 from incidence 1 to 0, so an
        // incidence remembered from before would then point at number 5. The records end as number
        // 5 at 0 and the moved one at 1.
        ASSERT_TRUE(target.TransferBaseline(source, 1, 3));
        EXPECT_EQ(Stored(doc, each.fromTag), each.from);
        EXPECT_EQ(Stored(doc, each.toTag), each.to);
        // A missing source baseline counts as success too, so the last case must not leave an
        // exception pending.
        EXPECT_EQ(PendingCode(), 0);
    }
}

TEST_F(BaselineTest, ARefusedWriteOfTheMovedBaselineIsAnError) {
    const int16_t doc = NewDoc("Refused", 2, 3);
    PutBaseline(doc, tag::SystemLyricVerseBaseline, 2, 2, 0, 1, -10);
    Host::Get().FailCall("FX_CreateEData", tag::SystemLyricChorusBaseline);
    TaviLyricBaseline source(tag::SystemLyricVerseBaseline, 2, 2, -1);
    TaviLyricBaseline target(tag::SystemLyricChorusBaseline, 2, 2, -1);
    EXPECT_FALSE(target.TransferBaseline(source, 1, 3));
    EXPECT_NE(PendingCode(), 0);
    // The source may be deleted only after the new record has been written. In the opposite order,
    // a refused write would lose the baseline altogether.
    EXPECT_EQ(Stored(doc, tag::SystemLyricVerseBaseline).size(), 1u) << "the source stays when the copy failed";
}

} // namespace
