// Staff styles: the style record with its dependents, assignments stored over ranges (covered
// ones removed, overlapped ones cut back, neighbours of the same style merged in parts), removed
// over a region, the selection modes, copies into another document, serialization, and the
// staff at a point with a style applied.
#include "FrameworkTest.h"
#include "ScoreRecords.h"

#include "markings/TaviText.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviPartView.h"
#include "score/TaviRegion.h"
#include "score/TaviStaffGroup.h"
#include "score/TaviStaffStyle.h"
#include "score/TaviStaffStyleMetatool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace score_records;
using simhost::Host;

namespace {

// As an end position it takes a range to the end of its last measure: {2, 0, 2, kEnd} is measure 2
// whole.
constexpr int32_t kEnd = kEndOfMeasure;

// The values are the record keys PutStyles stores the styles under, 1 to 6. Tests that add styles
// use other numbers, and 40 and 42 stand for styles that do not exist, so a new fixed style must
// keep clear of both groups.
enum StyleId : uint16_t {
    kSlash = 1,      // notation style
    kOtherSlash = 2, // notation style too
    kNames = 3,      // the full name only
    kTranspose = 4,  // a transposition: whole measures
    kClassSet = 5,   // class bit set
    kInstrument = 6, // every instrument attribute
};

// A stored assignment reduced to plain values. The defaulted comparison lets whole lists be
// checked with one EXPECT_EQ, which also checks the order of the records, since vectors compare
// element by element.
struct Assigned {
    uint16_t style;
    int16_t startMeas;
    int32_t startPos;
    int16_t endMeas;
    int32_t endPos;
    bool operator==(const Assigned&) const = default;
};

// GoogleTest prints list elements through this operator when a comparison fails. It has to stay in
// the namespace of Assigned, or argument-dependent lookup will not find it.
std::ostream& operator<<(std::ostream& out, const Assigned& a) {
    return out << "{style " << a.style << ", " << a.startMeas << ":" << a.startPos << " - " << a.endMeas << ":"
               << a.endPos << "}";
}

// Builds a style record that is zero apart from the three masks and the name. The masks say which
// attributes the style changes; the values of those attributes stay zero until the caller sets
// them. A name longer than 104 units is cut there.
EDTStaffStyle2014 Style(uint16_t mask1, uint16_t mask2, uint16_t mask3, const std::u16string& name) {
    EDTStaffStyle2014 style{};
    style.mask1 = mask1;
    style.mask2 = mask2;
    style.mask3 = mask3;
    for (size_t i = 0; i < name.size() && i < 104; ++i)
        style.name[i] = name[i];
    return style;
}

// Shared ground for the style tests: a document with the six fixed styles, helpers that write and
// read assignment records directly, and helpers that go through TaviStaffStyleAssign. Tests that
// run through a table put a fresh score in document for each row, so no assignment carries over
// from one row to the next.
class StaffStyleTest : public FrameworkTest {
protected:
    // The base fixture has to be set up first, because NewScore already works on the host. The
    // score has two staves and four measures, which is why the ranges in the tests end at measure
    // 4.
    void SetUp() override {
        FrameworkTest::SetUp();
        document = NewScore("Styles", 2, 4);
        PutStyles(document);
    }

    // Takes the document as a parameter because the table tests call it again for each new score.
    // Slash and Rhythmic change the same attribute, so one can displace the other; Names shares no
    // mask bit with them and can lie over either. Class has the same mask as Slash and differs in
    // its class word, which the selection modes look at.
    static void PutStyles(int16_t doc) {
        Put(doc, tag::StaffStyle, Key(kSlash), Style(kStyleMask1NotationStyle, 0, 0, u"Slash"));
        Put(doc, tag::StaffStyle, Key(kOtherSlash), Style(kStyleMask1NotationStyle, 0, 0, u"Rhythmic"));
        Put(doc, tag::StaffStyle, Key(kNames), Style(0, kStyleMask2FullName, 0, u"Names"));
        EDTStaffStyle2014 transpose = Style(kStyleMask1Transposition, 0, 0, u"B flat");
        transpose.transposition = 0x2000 | 1;
        Put(doc, tag::StaffStyle, Key(kTranspose), transpose);
        EDTStaffStyle2014 classSet = Style(kStyleMask1NotationStyle, 0, 0, u"Class");
        classSet.classWord = kStyleClassBit;
        Put(doc, tag::StaffStyle, Key(kClassSet), classSet);
        Put(doc, tag::StaffStyle, Key(kInstrument),
            Style(kStyleInstrumentMask1, kStyleInstrumentMask2, kStyleInstrumentMask3, u"Flute"));
    }

    // Writes the list straight into incidences 0, 1, 2 and so on, without Commit, so nothing is
    // trimmed or merged and a test can start from overlapping assignments. Records beyond the new
    // list are not removed, so it suits a staff that has no longer list already.
    static void PutAssigned(int16_t doc, uint16_t staff, const std::vector<Assigned>& list) {
        for (size_t inci = 0; inci < list.size(); ++inci) {
            EDTStaffStyleAssign record{};
            record.styleID = list[inci].style;
            record.range = {list[inci].startMeas, list[inci].startPos, list[inci].endMeas, list[inci].endPos};
            Put(doc, tag::StaffStyleAssign, Key(staff, uint16_t(inci)), record);
        }
        // The staff's flag tells that it has style assignments. Commit would keep it up to date;
        // records written directly need it set by hand.
        auto staffRecord = GetStaff(doc, int16_t(staff));
        staffRecord.staffFlags |= kStaffStyleAssigns;
        PutStaff(doc, int16_t(staff), staffRecord);
    }

    // Reads incidences from 0 up to the first one missing. A gap therefore hides whatever follows
    // it, so a comparison with the expected list also shows that the incidences were left without
    // holes.
    static std::vector<Assigned> Stored(int16_t doc, uint16_t staff) {
        std::vector<Assigned> list;
        for (uint16_t inci = 0; Has(doc, tag::StaffStyleAssign, Key(staff, inci)); ++inci) {
            const auto record = Get<EDTStaffStyleAssign>(doc, tag::StaffStyleAssign, Key(staff, inci));
            const EXMEASRANGE range = record.range;
            list.push_back({record.styleID, range.startMeas, range.startPos, range.endMeas, range.endPos});
        }
        return list;
    }

    // A new assignment of staff 1 (no region bound), committed.
    static tbool CommitNew(const Assigned& a, tbool allViews = 0) {
        // Incidence -1 stands for an assignment that is not stored yet, so Commit has to create a
        // record. Without a region or cache, the range is the one set below.
        TaviStaffStyleAssign assignment(1, -1, TaviStaffStyleAssign::kModeAll, allViews, nullptr, nullptr);
        assignment.SetStyleID(a.style);
        assignment.SetRange({a.startMeas, a.startPos, a.endMeas, a.endPos});
        return assignment.Commit();
    }

    // A region of staff 1 (slot 1 of the score's list).
    static TaviRegion Staff1(int16_t startMeas, int32_t startPos, int16_t endMeas, int32_t endPos) {
        TaviRegion region;
        // Both corners name slot 1, which keeps the region one staff high. The end point belongs
        // to the region: measure 2 to 2 with kEnd takes in the whole of measure 2.
        const EREGION points{{0, 1, startMeas, startPos}, {0, 1, endMeas, endPos}};
        region.Init(&points);
        return region;
    }

    // Gives 0 when no error is pending. It looks at the error without clearing it, so an earlier
    // failure in the same test still shows here.
    static fourbyte PendingCode() { return Tavi::pException ? Tavi::pException->GetCode() : 0; }

    int16_t document = 0;
};

// Covers the rules of Commit for a new assignment in the score. In the second row an old one over
// measures 1 to 4 meets a new one over 2 to 3: what is left is 1 to 1 and 4 to 4, stored in that
// order, with the new record after them. In the third row nothing is cut, because a full name and
// a notation style have no attribute in common.
TEST_F(StaffStyleTest, CommitTrimsWhatTheNewAssignmentTouches) {
    struct Row {
        const char* what;
        std::vector<Assigned> before;
        Assigned added;
        std::vector<Assigned> after;
    };
    const Row rows[] = {
        {"an assignment it covers whole, of a style changing the same attributes, goes",
         {{kOtherSlash, 2, 0, 2, kEnd}},
         {kSlash, 1, 0, 3, kEnd},
         {{kSlash, 1, 0, 3, kEnd}}},
        {"one it overlaps in the middle is cut back to its two outer parts",
         {{kOtherSlash, 1, 0, 4, kEnd}},
         {kSlash, 2, 0, 3, kEnd},
         {{kOtherSlash, 1, 0, 1, kEnd}, {kOtherSlash, 4, 0, 4, kEnd}, {kSlash, 2, 0, 3, kEnd}}},
        {"one of a style changing other attributes stays",
         {{kNames, 1, 0, 4, kEnd}},
         {kSlash, 2, 0, 3, kEnd},
         {{kNames, 1, 0, 4, kEnd}, {kSlash, 2, 0, 3, kEnd}}},
        {"a transposing style committed over the middle of a measure takes the whole measure",
         {},
         {kTranspose, 2, 1024, 2, 2047},
         {{kTranspose, 2, 0, 2, kEnd}}},
        {"an assignment of the same style that it covers goes",
         {{kSlash, 2, 0, 2, kEnd}},
         {kSlash, 1, 0, 3, kEnd},
         {{kSlash, 1, 0, 3, kEnd}}},
        {"in the score, the same style right after another stays a record of its own",
         {{kSlash, 1, 0, 1, kEnd}},
         {kSlash, 2, 0, 2, kEnd},
         {{kSlash, 1, 0, 1, kEnd}, {kSlash, 2, 0, 2, kEnd}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row needs its own score, since PutAssigned would not clear away what the row before
        // stored. The styles go in first because Commit compares the masks of both styles.
        document = NewScore(row.what, 2, 4);
        PutStyles(document);
        PutAssigned(document, 1, row.before);
        ASSERT_TRUE(CommitNew(row.added));
        EXPECT_EQ(Stored(document, 1), row.after);
        // The flag has to survive even in the rows where Commit removes the old record, because
        // the new one is still there.
        EXPECT_TRUE(GetStaff(document, 1).staffFlags & kStaffStyleAssigns);
        EXPECT_EQ(PendingCode(), 0);
    }
}

// The old assignment over measure 2 lies wholly inside the new one over 1 to 3, so only the masks
// decide whether it goes. Words are compared pairwise: shape notes and hiding sit in the same word
// under different bits, so both assignments stay.
TEST_F(StaffStyleTest, ACoveredAssignmentGoesOnlyWhenBothStylesChangeACommonAttribute) {
    // Each of the three attribute words counts: one shared bit in any of them is enough.
    struct Row {
        const char* what;
        uint16_t oldMasks[3], newMasks[3];
        bool goes;
    };
    const Row rows[] = {
        {"lines in both", {kStyleMask1Lines, 0, 0}, {kStyleMask1Lines, 0, 0}, true},
        {"abbreviated name in both", {0, kStyleMask2AbbrvName, 0}, {0, kStyleMask2AbbrvName, 0}, true},
        {"shape notes in both", {0, 0, kStyleMask3ShapeNotes}, {0, 0, kStyleMask3ShapeNotes}, true},
        {"shape notes and hiding apart", {0, 0, kStyleMask3ShapeNotes}, {0, 0, kStyleMask3Hide}, false},
        {"names and lines apart", {0, kStyleMask2FullName, 0}, {kStyleMask1Lines, 0, 0}, false},
    };
    // These ids are outside the fixed set, and the new score gets no other style from the test.
    constexpr uint16_t kOld = 7, kNew = 8;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        document = NewScore(row.what, 2, 4);
        Put(document, tag::StaffStyle, Key(kOld), Style(row.oldMasks[0], row.oldMasks[1], row.oldMasks[2], u"Old"));
        Put(document, tag::StaffStyle, Key(kNew), Style(row.newMasks[0], row.newMasks[1], row.newMasks[2], u"New"));
        PutAssigned(document, 1, {{kOld, 2, 0, 2, kEnd}});
        ASSERT_TRUE(CommitNew({kNew, 1, 0, 3, kEnd}));
        // When nothing goes, the new assignment takes the next incidence and so follows the old
        // one.
        const std::vector<Assigned> kept = {{kOld, 2, 0, 2, kEnd}, {kNew, 1, 0, 3, kEnd}};
        const std::vector<Assigned> replaced = {{kNew, 1, 0, 3, kEnd}};
        EXPECT_EQ(Stored(document, 1), row.goes ? replaced : kept);
    }
}

// Commit of a stored assignment has to leave its own record out of what it trims. In the second
// row it also loses its place: the assignment at incidence 0 is covered and removed, the changed
// one drops from incidence 1 to 0, and the commit must write there. Writing to the old number
// would leave the old range at 0.
TEST_F(StaffStyleTest, AStoredAssignmentCommittedAgainKeepsItselfAndFollowsWhatMovesDown) {
    struct Row {
        const char* what;
        std::vector<Assigned> before;
        Assigned changed; // incidence 1, loaded and given this range
        std::vector<Assigned> after;
    };
    const Row rows[] = {
        {"widened over nothing else",
         {{kNames, 1, 0, 1, kEnd}, {kSlash, 3, 0, 3, kEnd}},
         {kSlash, 2, 0, 4, kEnd},
         {{kNames, 1, 0, 1, kEnd}, {kSlash, 2, 0, 4, kEnd}}},
        {"widened over an assignment stored before it",
         {{kOtherSlash, 3, 0, 3, kEnd}, {kSlash, 1, 0, 1, kEnd}},
         {kSlash, 1, 0, 4, kEnd},
         {{kSlash, 1, 0, 4, kEnd}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        document = NewScore(row.what, 2, 4);
        PutStyles(document);
        PutAssigned(document, 1, row.before);
        // Loads incidence 1 of staff 1. Only the range is changed afterwards; the style in the
        // row's changed entry serves as a note, because the record already has it.
        TaviStaffStyleAssign assignment(1, 1, TaviStaffStyleAssign::kModeAll, 0, nullptr, nullptr);
        ASSERT_TRUE(assignment.Load());
        assignment.SetRange({row.changed.startMeas, row.changed.startPos, row.changed.endMeas, row.changed.endPos});
        ASSERT_TRUE(assignment.Commit());
        EXPECT_EQ(Stored(document, 1), row.after);
        EXPECT_EQ(PendingCode(), 0);
    }
}

// The range 1 to 4 would cover the stored assignment in measure 1. That one is still there
// afterwards, so a missing style stops Commit without any change to the records.
TEST_F(StaffStyleTest, AnAssignmentOfAMissingStyleIsNotStored) {
    PutAssigned(document, 1, {{kSlash, 1, 0, 1, kEnd}});
    EXPECT_FALSE(CommitNew({40, 1, 0, 4, kEnd}));
    EXPECT_EQ(PendingCode(), 29998);
    EXPECT_EQ(Tavi::pException->GetWhere(), std::string("tbool TaviStaffStyleAssign::CommitInCurrentView()"));
    EXPECT_EQ(Stored(document, 1), (std::vector<Assigned>{{kSlash, 1, 0, 1, kEnd}}));
}

// The new assignment covers measures 2 to 3. With the same style in 1 and in 4, the three become
// one record over 1 to 4. In the score itself such neighbours stay separate, as the last row of
// the trimming test shows.
TEST_F(StaffStyleTest, InAPartNeighboursOfTheSameStyleAreMerged) {
    struct Row {
        const char* what;
        std::vector<Assigned> before;
        std::vector<Assigned> after;
    };
    const Row rows[] = {
        {"on both sides", {{kSlash, 1, 0, 1, kEnd}, {kSlash, 4, 0, 4, kEnd}}, {{kSlash, 1, 0, 4, kEnd}}},
        {"on the left only", {{kSlash, 1, 0, 1, kEnd}}, {{kSlash, 1, 0, 3, kEnd}}},
        {"on the right only", {{kSlash, 4, 0, 4, kEnd}}, {{kSlash, 2, 0, 4, kEnd}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        document = NewScore(row.what, 2, 4);
        PutStyles(document);
        const int16_t part = Host::Get().AddPart(document, "Oboe");
        // The part must be current before the records are written and committed, since merging is
        // tied to the view that is current. Stored then reads the part's list too.
        ASSERT_TRUE(Host::Get().SetCurrentPart(document, part));
        PutAssigned(document, 1, row.before);
        ASSERT_TRUE(CommitNew({kSlash, 2, 0, 3, kEnd}));
        EXPECT_EQ(Stored(document, 1), row.after);
    }
}

// A commit in every view has to visit the part and then return, or the caller's later reads and
// writes would land in the part without notice.
TEST_F(StaffStyleTest, CommitInEveryViewComesBackToTheViewThatWasCurrent) {
    const int16_t part = Host::Get().AddPart(document, "Oboe");
    ASSERT_TRUE(CommitNew({kSlash, 2, 0, 2, kEnd}, 1));
    EXPECT_EQ(Host::Get().CurrentPart(document), 0);
    // Asks for the part's own record, because an ordinary read in the part could be answered by
    // the score's record.
    EXPECT_TRUE(Host::Get().GetPartOwnRecord(document, part, tag::StaffStyleAssign, Key(1, 0)).has_value())
        << "the part stored the assignment too";
    EXPECT_EQ(Stored(document, 1), (std::vector<Assigned>{{kSlash, 2, 0, 2, kEnd}}));
}

// A failure halfway must still switch back to the view that was current. The result is false
// although the score's copy is already written: the commit is not undone, so a caller cannot take
// false to mean that nothing changed.
TEST_F(StaffStyleTest, ACommitThatFailsInAPartAnswersFalseBackInTheViewThatWasCurrent) {
    Host::Get().AddPart(document, "Oboe");
    // The score's copy is created first; whatever writes the part's copy fails.
    Host::Get().FailCall("FX_CreateEData", tag::StaffStyleAssign, 2);
    // A second fault beside the one on creating, so that the part's copy fails whether it is
    // written by a create or by a save.
    Host::Get().FailCall("FX_SaveEData", tag::StaffStyleAssign, 1);
    EXPECT_FALSE(CommitNew({kSlash, 2, 0, 2, kEnd}, 1));
    Host::Get().ClearFaults();
    EXPECT_EQ(Host::Get().CurrentPart(document), 0);
    EXPECT_EQ(Stored(document, 1), (std::vector<Assigned>{{kSlash, 2, 0, 2, kEnd}})) << "the score's copy was written";
}

// The region matches the assignment exactly, so no outer parts are left and both views should end
// up empty.
TEST_F(StaffStyleTest, DeletingInEveryViewRemovesThePartsAssignmentToo) {
    const int16_t part = Host::Get().AddPart(document, "Oboe");
    ASSERT_TRUE(CommitNew({kSlash, 2, 0, 2, kEnd}, 1));
    // Makes sure the part had a record of its own; without this the check after Delete would also
    // pass if none had ever been stored.
    ASSERT_TRUE(Host::Get().GetPartOwnRecord(document, part, tag::StaffStyleAssign, Key(1, 0)).has_value());
    const TaviRegion measure = Staff1(2, 0, 2, kEnd);
    TaviStaffStyleAssign assignment(1, 0, TaviStaffStyleAssign::kModeAll, 1, &measure, nullptr);
    ASSERT_TRUE(assignment.Load());
    ASSERT_TRUE(assignment.Delete());
    EXPECT_TRUE(Stored(document, 1).empty());
    EXPECT_FALSE(Host::Get().GetPartOwnRecord(document, part, tag::StaffStyleAssign, Key(1, 0)).has_value());
    EXPECT_EQ(Host::Get().CurrentPart(document), 0);
}

// Delete removes what lies inside the region and keeps the rest as outer parts. An assignment over
// 1 to 4 deleted through 2 to 3 leaves 1 to 1 and 4 to 4. For the transposing style the region
// starts at 1024 in measure 2 and ends at 2047 in measure 3, yet both measures go whole, because
// such a style cannot start or stop inside a measure.
TEST_F(StaffStyleTest, DeletingThroughARegionLeavesWhatLiesOutsideIt) {
    struct Row {
        const char* what;
        uint16_t style;
        Assigned through; // the region's measures and positions
        std::vector<Assigned> after;
    };
    const Row rows[] = {
        {"whole measures", kNames, {0, 2, 0, 3, kEnd}, {{kNames, 1, 0, 1, kEnd}, {kNames, 4, 0, 4, kEnd}}},
        {"a style of whole measures goes from the measures the region touches",
         kTranspose,
         {0, 2, 1024, 3, 2047},
         {{kTranspose, 1, 0, 1, kEnd}, {kTranspose, 4, 0, 4, kEnd}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        document = NewScore(row.what, 2, 4);
        PutStyles(document);
        PutAssigned(document, 1, {{row.style, 1, 0, 4, kEnd}});
        // The through entry lends its measures and positions to the region; its style, 0, is not
        // used.
        const TaviRegion through =
            Staff1(row.through.startMeas, row.through.startPos, row.through.endMeas, row.through.endPos);
        TaviStaffStyleAssign assignment(1, 0, TaviStaffStyleAssign::kModeAll, 0, &through, nullptr);
        ASSERT_TRUE(assignment.Load());
        ASSERT_TRUE(assignment.Delete());
        EXPECT_EQ(Stored(document, 1), row.after);
    }
}

// The expected lists show what a failed Delete leaves behind. With the first staff load failing,
// the left shoulder is already stored and the right one is missing. With the second failing, both
// are stored. In either case the original range from 1 to 4 is gone, so a failure does not bring
// back the old state.
TEST_F(StaffStyleTest, AShoulderThatCannotBeMadeIsReportedByItsSide) {
    // A failed create raises its own error first; a shoulder whose staff record does not load
    // (so the staff cannot be flagged) is reported by the shoulder's own message.
    struct Row {
        int failedStaffLoad; // the shoulders are made left first, then right
        const char* detail;
        std::vector<Assigned> after;
    };
    const Row rows[] = {
        {1, "Unable to create left shoulder.", {{kNames, 1, 0, 1, kEnd}}},
        {2, "Unable to create right shoulder.", {{kNames, 1, 0, 1, kEnd}, {kNames, 4, 0, 4, kEnd}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.detail);
        document = NewScore(row.detail, 2, 4);
        PutStyles(document);
        PutAssigned(document, 1, {{kNames, 1, 0, 4, kEnd}});
        const TaviRegion through = Staff1(2, 0, 3, kEnd);
        TaviStaffStyleAssign assignment(1, 0, TaviStaffStyleAssign::kModeAll, 0, &through, nullptr);
        ASSERT_TRUE(assignment.Load());
        // Set after Load, so that reading the assignment cannot use up the fault meant for a
        // shoulder.
        Host::Get().FailCall("FX_LoadEData", tag::Staff, row.failedStaffLoad);
        EXPECT_FALSE(assignment.Delete());
        Host::Get().ClearFaults();
        // The cast gives null when no error is pending and also when the error is of another
        // class, so the one ASSERT covers both before the text is read.
        const auto* error = dynamic_cast<const TaviAppError*>(Tavi::pException);
        ASSERT_NE(error, nullptr);
        EXPECT_STREQ(error->GetText(), row.detail);
        EXPECT_STREQ(error->GetWhere(), "tbool TaviStaffStyleAssign::DeleteInCurrentView()");
        EXPECT_EQ(Stored(document, 1), row.after);
        // The pending error is a raw pointer that has to be deleted and reset here; otherwise the
        // next row could find this row's error and mistake it for its own.
        delete Tavi::pException;
        Tavi::pException = nullptr;
    }
}

// The class modes split styles by the class bit: kModeClassSet takes Class and refuses Slash,
// kModeClassClear the reverse. Mode 0 also takes Slash. An instrument style is refused even by
// kModeAll.
TEST_F(StaffStyleTest, SelectionModesAndInstrumentStyles) {
    struct Row {
        utwobyte mode;
        uint16_t style;
        bool processed;
    };
    const Row rows[] = {
        {TaviStaffStyleAssign::kModeAll, kSlash, true},
        {TaviStaffStyleAssign::kModeAll, kClassSet, true},
        {TaviStaffStyleAssign::kModeClassSet, kClassSet, true},
        {TaviStaffStyleAssign::kModeClassSet, kSlash, false},
        {TaviStaffStyleAssign::kModeClassClear, kSlash, true},
        {TaviStaffStyleAssign::kModeClassClear, kClassSet, false},
        {TaviStaffStyleAssign::kModeAll, kInstrument, false},
        {0, kSlash, true},
    };
    for (const Row& row : rows) {
        TaviStaffStyleAssign assignment(1, -1, row.mode, 0, nullptr, nullptr);
        assignment.SetStyleID(row.style);
        // The conversion to bool brings the integer result down to true or false, so that any
        // nonzero answer counts as yes.
        EXPECT_EQ(bool(assignment.CanBeProcessedByMeasOtherFunctions()), row.processed)
            << "mode " << row.mode << ", style " << row.style;
        // Copying follows the same choice, so the skip answer has to be the exact opposite in
        // every row.
        EXPECT_EQ(bool(assignment.SkipOnCopyFrom()), !row.processed);
    }
    // Setting an id does not check it. The missing style is noticed when the question needs its
    // record: the answer is false, with an error pending that the caller has to deal with.
    TaviStaffStyleAssign missing(1, -1, TaviStaffStyleAssign::kModeAll, 0, nullptr, nullptr);
    missing.SetStyleID(40);
    EXPECT_FALSE(missing.CanBeProcessedByMeasOtherFunctions());
    EXPECT_EQ(PendingCode(), 29998);
}

// No assignment is loaded here; setting the style id is enough, since the decision rests on the
// style and the filter.
TEST_F(StaffStyleTest, ClearingWithAStyleFilterPassesOverOtherStyles) {
    TaviStaffStyleAssign assignment(1, -1, TaviStaffStyleAssign::kModeAll, 0, nullptr, nullptr);
    assignment.SetStyleFilter(kSlash);
    assignment.SetStyleID(kSlash);
    EXPECT_FALSE(assignment.SkipOnClear());
    assignment.SetStyleID(kNames);
    EXPECT_TRUE(assignment.SkipOnClear());
    assignment.SetStyleID(kInstrument);
    // Filter 0 means no filter. It is cleared so that the skip below can come only from the style
    // being an instrument style.
    assignment.SetStyleFilter(0);
    EXPECT_TRUE(assignment.SkipOnClear()) << "instrument styles are never cleared";
}

// Each record before the last fails for one reason: incidence 0 is not an instrument style, 1
// starts inside measure 2, 2 stops at the end of measure 2, and 3 ends at 2000 in measure 3.
// Incidence 4 runs from 2:0 to the end of 3 and fits.
TEST_F(StaffStyleTest, TheInstrumentStyleOfAGroupCoversItsMeasuresWhole) {
    PutAssigned(document, 1,
                {{kSlash, 2, 0, 3, kEnd},
                 {kInstrument, 2, 1024, 3, kEnd},
                 {kInstrument, 2, 0, 2, kEnd},
                 {kInstrument, 2, 0, 3, 2000},
                 {kInstrument, 2, 0, 3, kEnd}});
    TaviStaffGroup group(-1, 0);
    group.startMeas = 2;
    group.endMeas = 3;
    TaviStaffStyleAssign assignment(1, -1, TaviStaffStyleAssign::kModeAll, 0, nullptr, nullptr);
    ASSERT_TRUE(assignment.LoadForMatchingMultiInstGroup(group));
    EXPECT_EQ(assignment.GetInci(), 4) << "the first that covers both measures whole";
    // A group reaching measure 4 is covered by none of the records. The object must then not go on
    // holding incidence 4 from the search before.
    group.endMeas = 4;
    EXPECT_FALSE(assignment.LoadForMatchingMultiInstGroup(group));
    EXPECT_FALSE(assignment.IsLoaded());
}

// Styles 1 and 9 share the name Slash, so leaving one out must give the other. Names exists once,
// and leaving it out leaves no match: the object then drops the style it held and its id goes back
// to 0. Excluding 0 excludes no style.
TEST_F(StaffStyleTest, LoadByNameNeverAnswersTheExcludedStyle) {
    Put(document, tag::StaffStyle, Key(9), Style(0, 0, 0, u"Slash"));
    TaviStaffStyle style(0);
    ASSERT_TRUE(style.LoadByName(W(u"Slash"), kSlash));
    EXPECT_EQ(style.StyleID(), 9);
    ASSERT_TRUE(style.LoadByName(W(u"Slash"), 9));
    EXPECT_EQ(style.StyleID(), kSlash);
    EXPECT_FALSE(style.LoadByName(W(u"Names"), kNames));
    EXPECT_EQ(style.StyleID(), 0);
    EXPECT_FALSE(style.IsLoaded());
    EXPECT_FALSE(style.LoadByName(W(u"Slas"), 0)) << "names compare whole";
}

// The two properties are separate: the transposing style needs whole measures, while the
// instrument style does not report that it does. Instrument styles are also the ones that may not
// be serialized.
TEST_F(StaffStyleTest, WholeMeasureAndInstrumentStyles) {
    struct Row {
        uint16_t style;
        bool instrument;
        bool wholeMeasure;
    };
    const Row rows[] = {{kSlash, false, false}, {kTranspose, false, true}, {kInstrument, true, false}};
    for (const Row& row : rows) {
        TaviStaffStyle style(row.style);
        ASSERT_TRUE(style.Load());
        EXPECT_EQ(bool(style.IsInstrument()), row.instrument) << row.style;
        EXPECT_EQ(bool(style.IsWholeMeasure()), row.wholeMeasure) << row.style;
        EXPECT_EQ(bool(style.ValidForSerilization()), !row.instrument) << row.style;
    }
    // Same mask as Slash, which is not a whole-measure style, so here it is the percussion flag
    // that makes the difference.
    EDTStaffStyle2014 drums = Style(kStyleMask1NotationStyle, 0, 0, u"Drums");
    drums.staffFlags = kStaffPercussion;
    Put(document, tag::StaffStyle, Key(10), drums);
    TaviStaffStyle style(10);
    ASSERT_TRUE(style.Load());
    EXPECT_TRUE(style.IsWholeMeasure());
}

// The style gets its id in Commit, so the dependents can be stored only once that id is known. Ids
// 1 to 6 are taken, hence a new one above kInstrument.
TEST_F(StaffStyleTest, CommitStoresTheDependentsUnderTheNewIdAndDeleteRemovesThem) {
    TaviStaffStyle style(0);
    style.InitNew(0);
    style.mask2 = kStyleMask2FullNamePos;
    style.FullNamePos().horizontal = -96;
    style.ShapeNoteAttributes().data[0] = 7;
    ASSERT_TRUE(style.Commit());
    const uint16_t id = style.StyleID();
    EXPECT_GT(id, kInstrument);
    EXPECT_EQ(Get<CurrEDTNamePos>(document, tag::StyleNamePos, Key(id)).horizontal, -96);
    EXPECT_TRUE(Has(document, tag::StyleShapeNoteAttributes, Key(id, 4)));

    // A second object, loaded from the document, does the deleting. Delete therefore has to find
    // the name position and the shape note record by the style's id and not through what the first
    // object held.
    TaviStaffStyle again(id);
    ASSERT_TRUE(again.Load());
    EXPECT_TRUE(again.FullNamePos().IsLoaded());
    ASSERT_TRUE(again.Delete());
    EXPECT_FALSE(Has(document, tag::StaffStyle, Key(id)));
    EXPECT_FALSE(Has(document, tag::StyleNamePos, Key(id)));
    EXPECT_FALSE(Has(document, tag::StyleShapeNoteAttributes, Key(id, 4)));
}

// The expected values mark what IsSame passes over: the font, the notation word, the word at 72
// and the tab instrument id. The notation word is ignored although the base style's mask covers
// notation, and the transposition counts although the mask leaves it out, so the result cannot be
// predicted from the mask alone.
TEST_F(StaffStyleTest, StylesCompareByWhatTheyChange) {
    struct Row {
        const char* what;
        void (*change)(EDTStaffStyle2014&);
        bool same;
    };
    const Row rows[] = {
        {"another font", [](EDTStaffStyle2014& s) { s.fontID = 3; }, true},
        {"another notation word", [](EDTStaffStyle2014& s) { s.altNotation = 2; }, true},
        {"another word at 72", [](EDTStaffStyle2014& s) { s.reserved72 = 9; }, true},
        {"another tab instrument id", [](EDTStaffStyle2014& s) { s.fretInstID = 4; }, true},
        {"another override mask", [](EDTStaffStyle2014& s) { s.mask3 = kStyleMask3ShapeNotes; }, false},
        {"another name", [](EDTStaffStyle2014& s) { s.name[0] = u'X'; }, false},
        {"another word at 292", [](EDTStaffStyle2014& s) { s.extra292 = 1; }, false},
        {"another transposition", [](EDTStaffStyle2014& s) { s.transposition = 5; }, false},
    };
    const EDTStaffStyle2014 base = Style(kStyleMask1NotationStyle, 0, 0, u"Base");
    Put(document, tag::StaffStyle, Key(20), base);
    TaviStaffStyle original(20);
    ASSERT_TRUE(original.Load());
    for (const Row& row : rows) {
        // Starting again from the base keeps the rows apart: exactly one field differs from style
        // 20, and record 21 is overwritten each time.
        EDTStaffStyle2014 changed = base;
        row.change(changed);
        Put(document, tag::StaffStyle, Key(21), changed);
        TaviStaffStyle other(21);
        ASSERT_TRUE(other.Load());
        EXPECT_EQ(bool(original.IsSame(other)), row.same) << row.what;
    }
}

// Style 21 has a stored position with vertical 40 and style 20 has none. With mask2 at 0 the
// styles still count as the same; once the bit for the abbreviated name's position is set, the
// same records make them different.
TEST_F(StaffStyleTest, NamePositionsCompareOnlyWhenTheStyleOverridesThem) {
    for (const uint16_t mask2 : {uint16_t(0), kStyleMask2AbbrvNamePos}) {
        Put(document, tag::StaffStyle, Key(20), Style(0, mask2, 0, u"Pos"));
        Put(document, tag::StaffStyle, Key(21), Style(0, mask2, 0, u"Pos"));
        CurrEDTNamePos position{};
        position.vertical = 40;
        Put(document, tag::StyleAbbreviatedNamePos, Key(21), position);
        TaviStaffStyle first(20), second(21);
        ASSERT_TRUE(first.Load());
        ASSERT_TRUE(second.Load());
        EXPECT_EQ(bool(first.IsSame(second)), mask2 == 0) << "mask2 " << mask2;
    }
}

// SetAbrvName stores the text as a block text of its own and leaves its id and the mask bit in the
// style object.
TEST_F(StaffStyleTest, AbbreviatedNameAndItsPosition) {
    TaviStaffStyle style(kSlash);
    ASSERT_TRUE(style.Load());
    const TaviText text(W(u"Vln."), tag::BlockText);
    ASSERT_TRUE(style.SetAbrvName(text));
    EXPECT_NE(style.abbrvNameID, 0);
    EXPECT_TRUE(style.mask2 & kStyleMask2AbbrvName);
    const TaviText stored(tag::BlockText, style.abbrvNameID, 1);
    EXPECT_EQ(stored.RawText().Text(), u"Vln.");

    TaviNamePos position(0, 0);
    position.horizontal = 30;
    // The position record is written at once: it can be read from the document although the style
    // itself is not committed. The second argument becomes the flag in the record, and the mask
    // bit in the object is set or cleared to agree with it.
    ASSERT_TRUE(style.SetAbrvNamePos(position, 1));
    const auto written = Get<CurrEDTNamePos>(document, tag::StyleAbbreviatedNamePos, Key(kSlash));
    EXPECT_EQ(written.horizontal, 30);
    EXPECT_EQ(written.reserved6[2] & kNamePosFlagAt10, kNamePosFlagAt10);
    EXPECT_TRUE(style.mask2 & kStyleMask2AbbrvNamePos);
    ASSERT_TRUE(style.SetAbrvNamePos(position, 0));
    EXPECT_FALSE(style.mask2 & kStyleMask2AbbrvNamePos) << "the bit follows the stored position's flag";
}

// The target takes the source's masks and style name, but keeps its full name text, 12, and its
// tab instrument id, 3.
TEST_F(StaffStyleTest, CopyAttributesKeepsTheOwnNameTextsAndTakesTheRest) {
    EDTStaffStyle2014 named = Style(kStyleMask2FullName, 0, 0, u"Named");
    named.fullNameID = 12;
    named.fretInstID = 3;
    Put(document, tag::StaffStyle, Key(11), named);
    TaviStaffStyle target(11);
    ASSERT_TRUE(target.Load());
    TaviStaffStyle source(kSlash);
    ASSERT_TRUE(source.Load());
    EXPECT_TRUE(target.CopyAttributes(source)) << "a source without loaded dependents copies";
    EXPECT_EQ(target.mask1, kStyleMask1NotationStyle);
    EXPECT_EQ(target.fullNameID, 12);
    EXPECT_EQ(target.fretInstID, 3);
    EXPECT_EQ(Text(reinterpret_cast<const eUniChar16*>(target.name)), u"Slash");

    // A source of another class cannot be copied from; the answer is false with a type error
    // pending.
    TaviText notAStyle;
    EXPECT_FALSE(target.CopyAttributes(notAStyle));
    EXPECT_EQ(PendingCode(), 29999);
}

// Records are read through the cache while the source is current and written while the target is,
// so the switches of document below are part of the procedure. The assignment moves from measure 1
// to measure 3, and its style and the style's name text have to come along.
TEST_F(StaffStyleTest, AssignmentsCopiedIntoAnotherDocumentBringTheirStyle) {
    PutBlockText(document, 20, u"Violin");
    EDTStaffStyle2014 named = Style(kStyleMask2FullName, 0, 0, u"Violin part");
    named.fullNameID = 20;
    Put(document, tag::StaffStyle, Key(12), named);
    PutAssigned(document, 1, {{12, 1, 0, 1, kEnd}});
    const int16_t source = document;
    const int16_t target = NewScore("Target", 2, 4); // current
    // Takes id 1 in the target, so that a copy which simply claimed that number would be noticed.
    Put(target, tag::StaffStyle, Key(1), Style(0, 0, 0, u"Unrelated"));

    TaviEnigmaCache cache(TaviPartView(TaviDoc(source), 0));
    // NewScore left the target current; the measure, the assignments and the source region must be
    // set up with the source current.
    ASSERT_TRUE(Host::Get().SetCurrentDocument(source));
    TaviMeas sourceMeasure(1, 1);
    ASSERT_TRUE(sourceMeasure.CacheThis(cache, 0, 0));
    TaviStaffStyleAssign cached(1, 0, TaviStaffStyleAssign::kModeAll, 0, nullptr, &cache);
    ASSERT_TRUE(cached.CacheEveryInci(cache));
    TaviRegion from = Staff1(1, 0, 1, kEnd);
    ASSERT_TRUE(from.MoveFirstMeas(1));
    // The region to paste into is built after switching over, so that slot 1 is looked up in the
    // target's list.
    ASSERT_TRUE(Host::Get().SetCurrentDocument(target));
    TaviRegion to = Staff1(3, 0, 3, kEnd);
    ASSERT_TRUE(to.MoveFirstMeas(1));

    TaviStaffStyleAssign items(1, 0, TaviStaffStyleAssign::kModeAll, 0, &from, &cache);
    TaviStaffStyleAssign copies(1, -1, TaviStaffStyleAssign::kModeAll, 0, &to, &cache);
    ASSERT_TRUE(copies.CopyMeasOther(items, sourceMeasure, TaviMeas(3, 1), 0, 0, 1, 0));
    ASSERT_EQ(PendingCode(), 0);

    const std::vector<Assigned> copied = Stored(target, 1);
    ASSERT_EQ(copied.size(), 1u);
    // The id given to the copied style is not fixed, so the comparison takes it from the result
    // and checks the range alone; the lines below check the style.
    EXPECT_EQ(copied[0], (Assigned{copied[0].style, 3, 0, 3, kEnd}));
    EXPECT_NE(copied[0].style, 1) << "the target's own style 1 is another style";
    TaviStaffStyle style(copied[0].style);
    ASSERT_TRUE(style.Load());
    EXPECT_EQ(Text(reinterpret_cast<const eUniChar16*>(style.name)), u"Violin part");
    // Follows the copied style's text id in the target. Keeping the source's 20 without copying
    // the text would leave this text unloaded.
    TaviText name(tag::BlockText, style.fullNameID, 1);
    ASSERT_TRUE(name.IsLoaded());
    EXPECT_EQ(name.RawText().Text(), u"Violin");
    EXPECT_TRUE(Stored(source, 1) == (std::vector<Assigned>{{12, 1, 0, 1, kEnd}}));
}

// The byte block is the sole link between the documents: the size is asked for first, the block is
// filled while the source is current, and the target is created afterwards. The name text and the
// position must therefore be inside the block.
TEST_F(StaffStyleTest, SerializedStyleCarriesItsNameTextAndDependentsIntoAnotherDocument) {
    PutBlockText(document, 20, u"Cello");
    EDTStaffStyle2014 named = Style(kStyleMask2FullName | kStyleMask2FullNamePos, 0, 0, u"Cello part");
    named.fullNameID = 20;
    Put(document, tag::StaffStyle, Key(12), named);
    CurrEDTNamePos position{};
    position.horizontal = -120;
    Put(document, tag::StyleNamePos, Key(12), position);
    TaviStaffStyle source(12);
    ASSERT_TRUE(source.Load());
    std::vector<uint8_t> blob(size_t(source.GetSerializedSize()));
    ASSERT_TRUE(source.GetSerialized(blob.data(), fourbyte(blob.size()), 0));

    const int16_t target = NewScore("Target", 1, 1);
    TaviStaffStyle copy(0);
    copy.InitNew(0);
    ASSERT_TRUE(copy.PutSerialized(blob.data(), fourbyte(blob.size())));
    // PutSerialized fills the object; the commit stores it and settles its id, which is why the
    // stored style is loaded by copy.StyleID() and not by 12.
    ASSERT_TRUE(copy.Commit());
    TaviStaffStyle stored(copy.StyleID());
    ASSERT_TRUE(stored.Load());
    EXPECT_EQ(Text(reinterpret_cast<const eUniChar16*>(stored.name)), u"Cello part");
    EXPECT_EQ(stored.FullNamePos().horizontal, -120);
    TaviText name(tag::BlockText, stored.fullNameID, 1);
    ASSERT_TRUE(name.IsLoaded());
    EXPECT_EQ(name.RawText().Text(), u"Cello");
    EXPECT_EQ(Host::Get().CurrentDocument(), target);
}

// TaviStaff applies the styles in force at the measure and position it is given. The tab style
// runs from 2:0 to 3:2047 with its end included, so 3:2047 still shows six lines and 3:2048 is
// back to five.
TEST_F(StaffStyleTest, TheStaffAtAPointShowsTheStylesInForceThere) {
    EDTStaffStyle2014 tab = Style(kStyleMask1NotationStyle | kStyleMask1Transposition | kStyleMask1Lines,
                                  kStyleMask2FullNamePos, 0, u"Tab");
    tab.altNotation = 2;
    tab.staffFlags = kStaffTab;
    tab.fretInstID = 5;
    tab.transposition = 0x2000 | 7;
    tab.lines = 6;
    Put(document, tag::StaffStyle, Key(13), tab);
    EDTStaffStyle2014 hidden = Style(0, 0, kStyleMask3Hide, u"Hidden");
    hidden.hideFlags = kStaffHiddenEverywhere;
    Put(document, tag::StaffStyle, Key(14), hidden);
    PutAssigned(document, 1, {{13, 2, 0, 3, 2047}, {14, 4, 0, 4, kEnd}});
    struct Row {
        twobyte measure;
        fourbyte position;
        bool styled;
        bool hidden;
    };
    const Row rows[] = {
        {1, 0, false, false}, {2, 0, true, false}, {3, 2047, true, false}, {3, 2048, false, false}, {4, 0, false, true},
    };
    for (const Row& row : rows) {
        TaviStaff staff(1, row.measure, row.position);
        ASSERT_TRUE(staff.IsLoaded());
        SCOPED_TRACE(::testing::Message() << "measure " << row.measure << " at " << row.position);
        EXPECT_EQ(staff.AltNotationType(), row.styled ? 2 : 0);
        EXPECT_EQ(bool(staff.staffFlags & kStaffTab), row.styled);
        EXPECT_EQ(staff.transposition, row.styled ? 0x2007 : 0);
        EXPECT_EQ(staff.lines, row.styled ? 6 : 5);
        // With the style's position bit set, the name position comes from the style's record,
        // which its tag shows.
        EXPECT_EQ(staff.FullNamePos().GetTag(), row.styled ? tag::StyleNamePos : tag::NamePos);
        EXPECT_EQ(bool(staff.IsHidden()), row.hidden);
    }
    // The styles are laid over the loaded object; the document keeps its five lines.
    EXPECT_EQ(GetStaff(document, 1).lines, 5) << "the staff record itself is unchanged";
}

} // namespace

namespace {

// Inherits the fixture whole, so the metatool tests start from the same six styles.
class StaffStyleMetatoolTest : public StaffStyleTest {};

// The metatools have different numbers, 1 and 2, and still count as the same, because the style
// they name decides. Comparing with an object of another class gives false and leaves an error
// pending.
TEST_F(StaffStyleMetatoolTest, WithinADocumentKeysAreTheSameWhenTheyNameTheSameStyle) {
    TaviStaffStyleMetatool first(1), second(2), other(3);
    first.SetStyleID(kSlash);
    second.SetStyleID(kSlash);
    other.SetStyleID(kNames);
    EXPECT_TRUE(first.IsSame(second));
    EXPECT_FALSE(first.IsSame(other));
    EXPECT_FALSE(other.IsSame(TaviStaffStyle(kNames)));
    EXPECT_EQ(PendingCode(), 29999);
}

TEST_F(StaffStyleMetatoolTest, SerializedMetatoolBringsItsStyleAndInstrumentStylesAreNotSerialized) {
    TaviStaffStyleMetatool source(4);
    source.SetStyleID(kOtherSlash);
    EXPECT_TRUE(source.ValidForSerilization());
    std::vector<uint8_t> blob(size_t(source.GetSerializedSize()));
    ASSERT_TRUE(source.GetSerialized(blob.data(), fourbyte(blob.size()), 0));

    // The result is dropped on purpose: document goes on naming the source, which the test returns
    // to below.
    NewScore("Target", 1, 1);
    TaviStaffStyleMetatool copy(4);
    // The style's number from the source means nothing here, so the metatool has to name a style
    // that exists in the target. It can be loaded by that id straight after PutSerialized, before
    // any commit of the metatool.
    ASSERT_TRUE(copy.PutSerialized(blob.data(), fourbyte(blob.size())));
    TaviStaffStyle style(copy.StyleID());
    ASSERT_TRUE(style.Load());
    EXPECT_EQ(Text(reinterpret_cast<const eUniChar16*>(style.name)), u"Rhythmic");
    EXPECT_EQ(style.mask1, kStyleMask1NotationStyle);

    // The instrument style was stored only in the first score, and the check needs its record.
    ASSERT_TRUE(Host::Get().SetCurrentDocument(document));
    TaviStaffStyleMetatool instrument(5);
    instrument.SetStyleID(kInstrument);
    EXPECT_FALSE(instrument.ValidForSerilization());
}

TEST_F(StaffStyleMetatoolTest, CopiedIntoAnotherDocumentNamesTheCopiedStyle) {
    const int16_t source = document;
    const int16_t target = NewScore("Target", 1, 1);
    // Same mask and name as the source's style 3, under another number. The copy should find this
    // one and name style 1 instead of adding a second Names.
    Put(target, tag::StaffStyle, Key(1), Style(0, kStyleMask2FullName, 0, u"Names"));
    TaviEnigmaCache cache(TaviPartView(TaviDoc(source), 0));
    ASSERT_TRUE(Host::Get().SetCurrentDocument(source));
    TaviStaffStyleMetatool sourceKey(6);
    sourceKey.SetStyleID(kNames);
    ASSERT_TRUE(sourceKey.Commit());
    // Caching needs the source to be current, so it comes before the switch; afterwards the copy
    // and the comparison reach the source's style through the cache.
    ASSERT_TRUE(sourceKey.CacheThis(cache, 1, 0));
    ASSERT_TRUE(Host::Get().SetCurrentDocument(target));

    TaviStaffStyleMetatool copy(6);
    ASSERT_TRUE(copy.CopyWithDependents(sourceKey, cache, 0, 0, nullptr, 1));
    EXPECT_EQ(copy.StyleID(), 1) << "the target's identical style is taken";
    EXPECT_TRUE(Has(target, tag::StaffStyleMetatool, Key(6)));
    EXPECT_EQ(PendingCode(), 0);

    // Across documents the keys compare by the styles they name, not by their numbers.
    EXPECT_TRUE(copy.IsSame(sourceKey, cache));
    // Style 2 is a notation style named Slash, while the source key names the style Names, so
    // comparing the styles themselves gives false.
    Put(target, tag::StaffStyle, Key(2), Style(kStyleMask1NotationStyle, 0, 0, u"Slash"));
    TaviStaffStyleMetatool otherKey(7);
    otherKey.SetStyleID(2);
    EXPECT_FALSE(otherKey.IsSame(sourceKey, cache));
}

// A key may name a style that was deleted, or none at all with id 0. Neither may make caching
// fail, or one such key would stop the copying of whatever is cached along with it.
TEST_F(StaffStyleMetatoolTest, AKeyWithoutAStyleToCacheStillCaches) {
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    TaviStaffStyleMetatool missing(8);
    missing.SetStyleID(42); // no such style
    EXPECT_TRUE(missing.CacheDependentStructs(cache));
    TaviStaffStyleMetatool none(9);
    none.SetStyleID(0);
    EXPECT_TRUE(none.CacheDependentStructs(cache));
}

} // namespace
