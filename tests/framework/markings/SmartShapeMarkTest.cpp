// Smart-shape entry marks with their shapes (made, loaded, deleted, judged and copied to another
// place as the entry-detail engine does) and the measure records with their shapes (loaded,
// deleted, judged and copied as the measure-item engine does).
#include "../entries/EntryFixture.h"

#include "entries/TaviEntryPtr.h"
#include "entries/TaviTGFPtr.h"
#include "host/records_score.h"
#include "host/smart_shapes.h"
#include "host/tags.h"
#include "markings/TaviSmartShapeAssign.h"
#include "markings/TaviSmartShapeMeas.h"
#include "records/TaviEnigmaCache.h"
#include "score/TaviMeas.h"
#include "score/TaviPartView.h"
#include "score/TaviRegion.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using simhost::Host;

// The helpers read records back from the host by the number in document, not from handles or shape
// objects, so a test sees what was really stored. A flag set in a handle's frame shows up here
// after that frame has been saved with SaveTGF.
class SmartShapeMarks : public EntryTest {
protected:
    // Four measures; staff 1, layer 0: four quarter notes each (the second a two-note chord);
    // staff 2: a whole note each.
    void SetUp() override {
        EntryTest::SetUp();
        OpenMarksScore();
    }
    // Tests with a table of rows call this again for each row, so shapes, marks and flags of one
    // row cannot reach the next. It replaces document; entry numbers and handles taken earlier
    // still belong to the score opened before.
    void OpenMarksScore() {
        nlohmann::json measures = nlohmann::json::array();
        for (int i = 0; i < 4; ++i)
            measures.push_back({{"time", "4/4"}});
        document = OpenScore(measures);
        for (int16_t measure = 1; measure <= 4; ++measure) {
            // Four quarters of 1024 EDU fill the 4096 of a 4/4 measure. Slots count from 0, so the
            // chord lies in slot 1.
            Put(document, 1, measure, 0, {Note(1024, {0}), Note(1024, {1, 3}), Note(1024, {2}), Note(1024, {3})});
            Put(document, 2, measure, 0, {Note(4096, {0})});
        }
    }

    // A layer without entries, or a slot past its end, gives an empty EXENTRY instead of a
    // failure. Number and Flagged build on this, so a wrong position in a test shows up as a
    // failed comparison later on. The slot must not be negative, since that is not checked.
    EXENTRY Stored(int16_t staff, int16_t measure, int16_t slot, int16_t layer = 0) const {
        const auto entries = simhost::StoredEntries(document, staff, measure, layer);
        if (!entries || slot >= int(entries->size())) return EXENTRY{};
        return (*entries)[size_t(slot)];
    }
    ufourbyte Number(int16_t staff, int16_t measure, int16_t slot, int16_t layer = 0) const {
        return Stored(staff, measure, slot, layer).entryNumber;
    }
    bool Flagged(int16_t staff, int16_t measure, int16_t slot) const {
        return (Stored(staff, measure, slot).flags2 & kEntry2SmartShapeMarks) != 0;
    }
    // A handle owning its own frame.
    TaviEntryPtr Entry(int16_t staff, int16_t measure, int16_t slot, int16_t layer = 0) const {
        // The entry number is looked up in the stored score, so the entry must exist before the
        // handle is made. Two handles on one measure do not see each other's unsaved changes, and
        // the order in which their frames are saved matters.
        return TaviEntryPtr(fourbyte(Number(staff, measure, slot, layer)), staff, measure, 0, layer);
    }
    // The entry number fills the first two words in the machine's byte order, the incidence goes
    // into the third, and the fourth stays 0. On a little-endian machine entry 65538 at incidence
    // 3 gives the words 2, 1, 3, 0.
    static EDataID DetailKey(ufourbyte entryNumber, utwobyte inci) {
        EDataID id{};
        std::memcpy(&id.word[0], &entryNumber, sizeof entryNumber);
        id.word[2] = inci;
        return id;
    }
    // The shape numbers of an entry's marks under markTag, incidence by incidence.
    std::vector<int16_t> MarksOn(ufourbyte entryNumber, uint32_t markTag = tag::SmartShapeAssign) const {
        std::vector<int16_t> shapes;
        // Reading stops at the first missing incidence, so marks must be numbered from 0 without
        // gaps to be found. A mark behind a gap would be left out, and more than 20 marks are not
        // looked for.
        for (utwobyte inci = 0; inci < 20; ++inci) {
            const auto bytes = Host::Get().GetRecord(document, markTag, DetailKey(entryNumber, inci));
            if (!bytes) break;
            EDTSmartShapeEntMark mark{};
            // Copying the smaller of both sizes keeps a short record from being read past its end
            // and a long one from overrunning the struct; fields a short record lacks stay 0.
            std::memcpy(&mark, bytes->data(), std::min(bytes->size(), sizeof mark));
            shapes.push_back(mark.shapeID);
        }
        return shapes;
    }
    // Writes the bare record at incidence 0, with no shape record and no entry flag, to build the
    // state of a mark whose shape is missing. A failing ASSERT in this helper leaves the helper
    // but not the calling test.
    void PutMark(ufourbyte entryNumber, int16_t shape) {
        std::vector<uint8_t> bytes(sizeof(EDTSmartShapeEntMark), 0);
        std::memcpy(bytes.data(), &shape, sizeof shape);
        ASSERT_TRUE(Host::Get().PutRecord(document, tag::SmartShapeAssign, DetailKey(entryNumber, 0), bytes));
    }
    bool ShapeExists(utwobyte shape) const {
        return Host::Get().GetRecord(document, tag::SmartShape, EDataID{{shape, 0, 0, 0}}).has_value();
    }
    // Unlike the record helpers this takes no document number: the measure is loaded from
    // whichever document is current, which a test with two documents has to keep in mind.
    static bool MeasureFlag(twobyte measure) {
        return (TaviMeas(utwobyte(measure), 1).measFlags1 & kMeas1SmartShapes) != 0;
    }

    // A shape of type on staff 1 anchored at the entries (leftMeasure, leftSlot) and
    // (rightMeasure, rightSlot), made through a new mark on its left entry.
    utwobyte CommitShape(twobyte leftMeasure, twobyte leftSlot, twobyte rightMeasure, twobyte rightSlot,
                         twobyte type = 0, ufourbyte flags = kSmartShapeEntryAttached, twobyte rightNote = 0) {
        TaviEntryPtr left = Entry(1, leftMeasure, leftSlot);
        // Incidence -1 stands for a mark not stored yet. The last argument says whether a missing
        // shape makes loading fail; it is 0 here because a new mark has no stored shape to find.
        TaviSmartShapeAssign mark(left, -1, 0);
        TaviSmartShape& shape = mark.Shape();
        shape.shapeType = type;
        shape.flags = flags;
        shape.SetLeftEntryEndpoint(1, leftMeasure, left.GetEntryNumber(), 0);
        // The right end is given by its stored entry number, so it may lie in another measure and
        // needs no handle. A right note of 0 attaches the shape to the entry as a whole.
        shape.SetRightEntryEndpoint(1, rightMeasure, Number(1, rightMeasure, rightSlot), rightNote);
        // Commit has to come before the frame is saved, since it sets the left entry's flag in the
        // frame of left, and before the number is read, since the shape gets its number there.
        // EXPECT is used because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(mark.Commit(left)) << PendingText();
        EXPECT_TRUE(left.GetTGFPtr().SaveTGF());
        return shape.GetCmper1();
    }

    int16_t document = 0;
};

// ---- Entry marks ----

TEST_F(SmartShapeMarks, CommittingANewMarkMakesTheShapeWithAMarkAndAFlagOnEachEnd) {
    struct Row {
        const char* sentence;
        twobyte rightMeasure;
        twobyte rightSlot;
    };
    // The two rows take different ways to the right entry's flag. In the first, both ends share
    // the caller's frame and the flag is stored by the caller's SaveTGF; in the second, Commit
    // itself has to store the frame of measure 3.
    const Row rows[] = {
        {"the right entry in the same frame (flag set in the caller's frame)", 1, 2},
        {"the right entry in a later measure (its frame saved at once)", 3, 1},
    };
    for (const Row& row : rows) {
        OpenMarksScore();
        const utwobyte number = CommitShape(1, 0, row.rightMeasure, row.rightSlot);
        ASSERT_TRUE(ShapeExists(number)) << row.sentence;
        EXPECT_EQ(MarksOn(Number(1, 1, 0)), std::vector<int16_t>{int16_t(number)}) << row.sentence;
        EXPECT_EQ(MarksOn(Number(1, row.rightMeasure, row.rightSlot)), std::vector<int16_t>{int16_t(number)})
            << row.sentence;
        EXPECT_TRUE(Flagged(1, 1, 0)) << row.sentence;
        EXPECT_TRUE(Flagged(1, row.rightMeasure, row.rightSlot)) << row.sentence;
        EXPECT_FALSE(Flagged(1, 1, 1)) << row.sentence << ": an entry between the ends";
        // Measure flags cover the whole span, middle measures included: the first row expects a
        // flag on measure 1 alone, the second on 1, 2 and 3 but not on 4.
        for (twobyte measure = 1; measure <= 4; ++measure)
            EXPECT_EQ(MeasureFlag(measure), measure <= row.rightMeasure) << row.sentence << ", measure " << measure;
    }
}

// Left and right end name the same entry here. Marking both ends without comparing them would
// leave the shape's number on that entry twice.
TEST_F(SmartShapeMarks, AShapeOnOneEntryGetsOneMark) {
    const utwobyte number = CommitShape(2, 1, 2, 1);
    EXPECT_EQ(MarksOn(Number(1, 2, 1)), std::vector<int16_t>{int16_t(number)});
}

// The start mark goes under the lyric tag in both rows, while the shape's type decides the tag of
// the end mark. The entry flag stands for ordinary marks, so it is expected just where an ordinary
// mark was written, which is the end entry of type 39.
TEST_F(SmartShapeMarks, LyricMarksAreWrittenUnderTheirOwnTagWithoutAnEntryFlag) {
    struct Row {
        const char* sentence;
        twobyte type;
        uint32_t endTag;
        bool endFlagged;
    };
    const Row rows[] = {
        {"a lyric shape's end mark is a lyric mark too", 0, tag::SmartShapeLyricAssign, false},
        {"type 39 marks its end entry with an ordinary mark, which the flag tracks", kSmartShapeEntryOnly39,
         tag::SmartShapeAssign, true},
    };
    for (const Row& row : rows) {
        OpenMarksScore();
        TaviEntryPtr left = Entry(1, 1, 0);
        TaviSmartShapeLyricAssign mark(left, -1, 0);
        mark.Shape().shapeType = row.type;
        mark.Shape().flags = kSmartShapeEntryAttached;
        mark.Shape().SetLeftEntryEndpoint(1, 1, left.GetEntryNumber(), 0);
        mark.Shape().SetRightEntryEndpoint(1, 2, Number(1, 2, 3), 0);
        ASSERT_TRUE(mark.Commit(left)) << row.sentence << ": " << PendingText();
        ASSERT_TRUE(left.GetTGFPtr().SaveTGF());
        const int16_t number = int16_t(mark.Shape().GetCmper1());
        EXPECT_EQ(MarksOn(Number(1, 1, 0), tag::SmartShapeLyricAssign), std::vector<int16_t>{number}) << row.sentence;
        // MarksOn without a tag looks for ordinary marks, so this shows that the start mark was
        // not written a second time under the ordinary tag.
        EXPECT_TRUE(MarksOn(Number(1, 1, 0)).empty()) << row.sentence;
        EXPECT_EQ(MarksOn(Number(1, 2, 3), row.endTag), std::vector<int16_t>{number}) << row.sentence;
        EXPECT_FALSE(Flagged(1, 1, 0)) << row.sentence;
        EXPECT_EQ(Flagged(1, 2, 3), row.endFlagged) << row.sentence;
    }
}

// The simple kind holds a shape number and no shape, so equality and copying come down to that
// number: 5 and 6 differ until the copy makes both 5. A mark that carries its shape is another
// class, and comparing with it answers false and leaves an error pending.
TEST_F(SmartShapeMarks, MarksWithoutShapesCompareAndCopyByShapeNumber) {
    TaviSmartShapeAssignSimple a(Entry(1, 1, 0)), b(Entry(1, 1, 1));
    a.shapeID = 5;
    b.shapeID = 6;
    EXPECT_FALSE(a.IsSame(b));
    ASSERT_TRUE(b.CopyAttributes(a, 0));
    EXPECT_EQ(b.shapeID, 5);
    EXPECT_TRUE(a.IsSame(b));
    const TaviSmartShapeAssign withShape(Entry(1, 1, 0), -1, 0);
    EXPECT_FALSE(a.IsSame(withShape));
    EXPECT_EQ(PendingText(),
              "virtual tbool TaviSmartShapeAssignSimple::IsSame(const TaviEntryDetail &) const | dynamic_cast failed.");
}

TEST_F(SmartShapeMarks, AMarkIsSavedOnlyWithTheNumberOfItsOwnShape) {
    const utwobyte number = CommitShape(1, 0, 1, 2);
    TaviSmartShapeAssign mark(Entry(1, 1, 0), 0, 1);
    ASSERT_TRUE(mark.Load());
    // The loaded shape keeps its number while the mark now names the next one. Save compares the
    // two and refuses, so the stored mark still names the shape it was committed with.
    mark.shapeID = twobyte(number + 1);
    EXPECT_FALSE(mark.Save());
    EXPECT_EQ(PendingText(), "TaviSmartShapeAssign::Save | Attempted to Save with wrong Shape ID.");
    EXPECT_EQ(MarksOn(Number(1, 1, 0)), std::vector<int16_t>{int16_t(number)});
}

// Both marks read the same stored record naming shape 77, which does not exist. With the last
// constructor argument 1 the load fails and the mark falls back to the new state; with 0 it
// succeeds, keeps the number 77 and holds a shape that is not loaded.
TEST_F(SmartShapeMarks, AMarkWhoseShapeIsMissingFailsOnlyWhereTheShapeIsRequired) {
    PutMark(Number(1, 1, 0), 77);
    {
        TaviSmartShapeAssign source(Entry(1, 1, 0), 0, 1);
        EXPECT_FALSE(source.Load());
        ASSERT_NE(Tavi::pException, nullptr);
        EXPECT_EQ(Tavi::pException->GetCode(), kTaviLoadEDataFailed);
        EXPECT_FALSE(source.IsLoaded()) << "the mark is new again";
    }
    // The pending error is a global pointer that the test must free and reset itself. Otherwise
    // the check at the end would find the error of the first load and say nothing about the
    // second.
    delete Tavi::pException;
    Tavi::pException = nullptr;
    TaviSmartShapeAssign target(Entry(1, 1, 0), 0, 0);
    EXPECT_TRUE(target.Load());
    EXPECT_EQ(target.shapeID, 77);
    EXPECT_FALSE(target.Shape().IsLoaded());
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(SmartShapeMarks, DeletingAStartMarkDeletesTheShapeBothMarksAndTheirFlags) {
    // This shape shares measure 3 with the one to be deleted but none of its entries. It shows
    // that deleting takes away the marks and flags of one shape, and that a measure keeps its flag
    // while another shape still lies in it.
    const utwobyte kept = CommitShape(3, 0, 3, 3);
    const utwobyte number = CommitShape(1, 0, 3, 2);
    TaviEntryPtr left = Entry(1, 1, 0);
    TaviSmartShapeAssign mark(left, 0, 1);
    ASSERT_TRUE(mark.Load());
    ASSERT_TRUE(mark.Delete(left)) << PendingText();
    // Delete clears the start entry's flag in the caller's frame, so this save is what stores it.
    // The end entry lies in measure 3, outside that frame, and its flag is cleared without the
    // caller's help.
    ASSERT_TRUE(left.GetTGFPtr().SaveTGF());

    EXPECT_FALSE(ShapeExists(number));
    EXPECT_TRUE(MarksOn(Number(1, 1, 0)).empty());
    EXPECT_TRUE(MarksOn(Number(1, 3, 2)).empty());
    EXPECT_FALSE(Flagged(1, 1, 0));
    EXPECT_FALSE(Flagged(1, 3, 2));
    EXPECT_FALSE(MeasureFlag(1));
    EXPECT_FALSE(MeasureFlag(2));
    EXPECT_TRUE(MeasureFlag(3)) << "the other shape's measure";
    EXPECT_TRUE(ShapeExists(kept));
    EXPECT_TRUE(Flagged(1, 3, 0));
    EXPECT_FALSE(mark.IsLoaded());
}

TEST_F(SmartShapeMarks, DeletingAShapeWithinOneFrameClearsBothFlagsInTheCallersFrame) {
    const utwobyte number = CommitShape(2, 1, 2, 3);
    // The frame is loaded after the shape was committed, so it holds both entries with their flags
    // set. If Delete cleared the end entry's flag in a frame of its own, the caller's later
    // SaveTGF would write the old flag back.
    TaviTGFPtr frame(1, 2, 0, document);
    TaviEntryPtr left = frame.Entry(1);
    TaviSmartShapeAssign mark(left, 0, 1);
    ASSERT_TRUE(mark.Load());
    ASSERT_TRUE(mark.Delete(left)) << PendingText();
    ASSERT_TRUE(frame.SaveTGF());
    EXPECT_FALSE(ShapeExists(number));
    EXPECT_TRUE(MarksOn(Number(1, 2, 3)).empty());
    EXPECT_FALSE(Flagged(1, 2, 1));
    EXPECT_FALSE(Flagged(1, 2, 3)) << "the caller's frame, saved last, holds the cleared flag";
}

TEST_F(SmartShapeMarks, AFrameThatCannotBeSavedWhileMarkingTheEntriesIsAnError) {
    TaviSmartShape shape(CommitShape(1, 0, 2, 1));
    ASSERT_TRUE(shape.IsLoaded());
    // The shape runs from measure 1 to 2, so marking its entries includes saving a frame. The host
    // call is made to fail just for AssignToEntries, and the fault is lifted before the checks so
    // that nothing later runs into it.
    Host::Get().FailCall("FX_SaveTGF");
    EXPECT_FALSE(shape.AssignToEntries());
    Host::Get().ClearFaults();
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_EQ(Tavi::pException->GetCode(), kTaviSaveEDataFailed);
    EXPECT_STREQ(Tavi::pException->GetWhere(), "TaviSmartShape::AssignToEntries");
}

// Both shapes start on the same entry, so it carries two marks. Saving each shape while the part
// is current gives the part its own record of it, and relinking must take these records away for
// both marks, not just for the first.
TEST_F(SmartShapeMarks, RelinkingAnEntrysMarksReachesEachOfItsShapes) {
    const utwobyte first = CommitShape(1, 0, 1, 2);
    const utwobyte second = CommitShape(1, 0, 1, 3);
    const int16_t part = Host::Get().AddPart(document, "Flute");
    ASSERT_TRUE(Host::Get().SetCurrentPart(document, part));
    for (const utwobyte number : {first, second}) {
        TaviSmartShape inPart(number);
        inPart.left.y = 40;
        ASSERT_TRUE(inPart.Save());
        ASSERT_TRUE(Host::Get().GetPartOwnRecord(document, part, tag::SmartShape, EDataID{{number, 0, 0, 0}}));
    }

    TaviRegion region(1, 1);
    TaviEntryPtr entry = Entry(1, 1, 0);
    entry.SetRegion(&region);
    // Incidence -1 names no particular mark, and RelinkDetail goes through the marks of the entry
    // by itself. The region has to be set on the entry first, because the test of whether a mark
    // is to be relinked asks if the shape lies in it.
    TaviSmartShapeAssign marks(entry, -1, 1);
    ASSERT_TRUE(marks.RelinkDetail(0)) << PendingText();
    EXPECT_EQ(Host::Get().CurrentPart(document), part);
    for (const utwobyte number : {first, second})
        EXPECT_FALSE(Host::Get().GetPartOwnRecord(document, part, tag::SmartShape, EDataID{{number, 0, 0, 0}}))
            << "shape " << number;
    std::vector<int16_t> marked = MarksOn(Number(1, 1, 0));
    // Which mark has which incidence is not part of what is checked, so the numbers are sorted
    // before the comparison; a mark doubled or lost by relinking would still show.
    std::sort(marked.begin(), marked.end());
    EXPECT_EQ(marked, (std::vector<int16_t>{int16_t(first), int16_t(second)})) << "each mark once";
}

// Loading succeeds because the shape is not required, but Commit still refuses, since it would
// have no shape to write. An empty shape is a different case: its Commit succeeds and writes
// neither a shape nor a measure record.
TEST_F(SmartShapeMarks, AMarkWithoutItsShapeIsNotCommittedAndAnEmptyShapeLiesInNoMeasure) {
    PutMark(Number(1, 1, 0), 77);
    TaviEntryPtr entry = Entry(1, 1, 0);
    TaviSmartShapeAssign mark(entry, 0, 0);
    ASSERT_TRUE(mark.Load());
    EXPECT_FALSE(mark.Commit(entry));
    EXPECT_EQ(PendingText(), "TaviSmartShapeAssign::Commit | Attempted to Commit shape without loading it.");

    TaviSmartShape empty;
    EXPECT_TRUE(empty.Commit());
    EXPECT_EQ(Host::Get().RecordCount(document, tag::SmartShapeMeas), 0u);
    EXPECT_EQ(Host::Get().RecordCount(document, tag::SmartShape), 0u);
}

// An entry's shape is met twice, at its start mark and at its end mark, and handling it at both
// would copy or delete it twice. The rows therefore skip the end mark. Type 38 and the second
// attachment kind are passed over for copying but still cleared and relinked, which is why there
// are two expectations.
TEST_F(SmartShapeMarks, TheEngineTakesAShapeFromItsStartMarkInsideTheRegionOnly) {
    struct Row {
        const char* sentence;
        twobyte type;
        ufourbyte flags;
        twobyte onSlot;        // the mark looked at: 0 the start mark, 2 the end mark
        twobyte regionMeasure; // the entry's region: this whole measure on staff 1
        bool skipFrom;
        bool skipClear;
    };
    const Row rows[] = {
        {"a start mark inside the region", 0, kSmartShapeEntryAttached, 0, 1, false, false},
        {"an end mark", 0, kSmartShapeEntryAttached, 2, 1, true, true},
        {"a shape outside the region", 0, kSmartShapeEntryAttached, 0, 2, true, true},
        {"type 38", kSmartShapeEntryOnly38, kSmartShapeEntryAttached, 0, 1, true, false},
        {"the second attachment kind", 0, kSmartShapeEntryAttached | kSmartShapeEntryAttached2, 0, 1, true, false},
    };
    for (const Row& row : rows) {
        OpenMarksScore();
        CommitShape(1, 0, 1, 2, row.type, row.flags);
        // The entry keeps a pointer to the region, so the region is declared before it and
        // outlives it in each round.
        TaviRegion region(1, row.regionMeasure);
        TaviEntryPtr entry = Entry(1, 1, row.onSlot);
        entry.SetRegion(&region);
        TaviSmartShapeAssign mark(entry, 0, 1);
        ASSERT_TRUE(mark.Load()) << row.sentence;
        EXPECT_EQ(mark.SkipOnCopyDetailFrom() != 0, row.skipFrom) << row.sentence;
        EXPECT_EQ(mark.SkipOnClearDetail() != 0, row.skipClear) << row.sentence;
        EXPECT_EQ(mark.SkipOnRelinkDetail() != 0, row.skipClear) << row.sentence;
        // Being skipped is an ordinary answer, even for a shape outside the region, and must leave
        // no error pending.
        EXPECT_EQ(Tavi::pException, nullptr) << row.sentence;
    }
}

// The handle is never given a region, so there is nothing to compare the shape with. The region
// test then answers false and the copy test answers skip, so the shape is not copied; the error
// tells this apart from a shape that just lies outside.
TEST_F(SmartShapeMarks, AnEntryWithoutRegionIsPassedOverWithAnError) {
    CommitShape(1, 0, 1, 2);
    TaviSmartShapeAssign mark(Entry(1, 1, 0), 0, 1);
    ASSERT_TRUE(mark.Load());
    EXPECT_TRUE(mark.SkipOnCopyDetailFrom());
    EXPECT_FALSE(mark.IsShapeInEntryRegion());
    EXPECT_EQ(PendingText(), "TaviSmartShapeAssign::IsShapeInEntryRegion | Entry has no region.");
}

// The two marks name the same shape number, so a comparison by number alone would call them equal.
// Which end the mark stands on counts as well, while two objects loaded from the same mark are the
// same.
TEST_F(SmartShapeMarks, StartAndEndMarksOfOneShapeAreNotTheSame) {
    CommitShape(1, 0, 1, 2);
    TaviSmartShapeAssign start(Entry(1, 1, 0), 0, 1), end(Entry(1, 1, 2), 0, 1);
    TaviSmartShapeAssign startAgain(Entry(1, 1, 0), 0, 1);
    ASSERT_TRUE(start.Load() && end.Load() && startAgain.Load());
    EXPECT_FALSE(start.IsSame(end));
    EXPECT_TRUE(start.IsSame(startAgain));
    TaviSmartShapeAssignSimple simple(Entry(1, 1, 0), 0);
    EXPECT_FALSE(start.IsSame(simple));
    EXPECT_EQ(PendingText(), "virtual tbool TaviSmartShapeAssign::IsSame(const TaviEntryDetail &) const | dynamic_cast "
                             "failed.");
}

// Copies a shape from its start mark on (1, 1, 0) onto a new mark on target, as the engine does
// for a new target mark, and commits it; answers the copy's answer.
class MarkCopies : public SmartShapeMarks {
protected:
    // The source mark needs its shape and a region covering measure 1; the target gets a region
    // covering its own measure. A false answer comes before Commit, so nothing has been written
    // then and copied keeps its earlier value.
    bool CopyTo(TaviEntryPtr& target, twobyte targetMeasure) {
        TaviRegion sourceRegion(1, 1);
        TaviEntryPtr left = Entry(1, 1, 0);
        left.SetRegion(&sourceRegion);
        TaviSmartShapeAssign source(left, 0, 1);
        EXPECT_TRUE(source.Load());
        TaviRegion targetRegion(1, targetMeasure);
        target.SetRegion(&targetRegion);
        TaviSmartShapeAssign copy(target, -1, 0);
        if (!copy.CopyAttributes(source, 0)) return false;
        EXPECT_FALSE(copy.SkipOnCopyDetailTo());
        EXPECT_TRUE(copy.Commit(target)) << PendingText();
        EXPECT_TRUE(target.GetTGFPtr().SaveTGF());
        // The copy has its own shape number, which is read after Commit because the shape is
        // stored there.
        copied = copy.Shape().GetCmper1();
        return true;
    }
    utwobyte copied = 0;
};

// The end entry is found by counting slots from the start: the source runs from slot 0 to slot 2,
// so a target in slot 0 ends in slot 2 and one in slot 1 ends in slot 3. In sourceRightNote, -2
// leaves the note id at 0, which means the whole entry.
TEST_F(MarkCopies, ANewMarkAnchorsTheCopyWhereTheSourceEndsLieRelativeToIt) {
    struct Row {
        const char* sentence;
        twobyte sourceRightNote; // as a slot of the source's right entry; -1: a note id it lacks
        twobyte targetSlot;
        twobyte wantRightSlot;
        twobyte wantRightNoteSlot; // slot of the target right entry's note; -1: note id 0
    };
    const Row rows[] = {
        {"the whole entry", -2, 0, 2, -1},
        {"a note of a chord finds the note at the same slot", 1, 0, 2, 1},
        {"a note id the source entry lacks becomes 1", -1, 1, 3, 0},
    };
    for (const Row& row : rows) {
        OpenMarksScore();
        Put(document, 1, 1, 0, {Note(1024, {0}), Note(1024, {1}), Note(1024, {2, 5}), Note(1024, {3})});
        // The target's chords carry note ids of their own: the slot, not the id, is matched.
        EXENTRY chord = Note(1024, {2, 6});
        // The source's right note sits in slot 1 of its chord, so the copy has to end on id 9.
        // Carrying the source's id over unchanged would name no note of this chord.
        chord.notes[0].noteID = 7;
        chord.notes[1].noteID = 9;
        Put(document, 1, 2, 0, {Note(1024, {0}), Note(1024, {1}), chord, Note(1024, {3, 4})});
        twobyte noteID = 0;
        if (row.sourceRightNote >= 0) noteID = Stored(1, 1, 2).notes[row.sourceRightNote].noteID;
        if (row.sourceRightNote == 1) {
            // Makes sure the stored score kept the chosen id; if it had been renumbered, the row
            // could pass without showing that slots are matched.
            ASSERT_EQ(Stored(1, 2, 2).notes[1].noteID, 9);
        }
        // No note of the source chord has id 99, so there is no slot to look up in the target.
        if (row.sourceRightNote == -1) noteID = 99;
        CommitShape(1, 0, 1, 2, 0, kSmartShapeEntryAttached, noteID);
        TaviEntryPtr target = Entry(1, 2, row.targetSlot);
        ASSERT_TRUE(CopyTo(target, 2)) << row.sentence << ": " << PendingText();

        const TaviSmartShape shape(copied);
        ASSERT_TRUE(shape.IsLoaded()) << row.sentence;
        EXPECT_EQ(ufourbyte(shape.left.value), Number(1, 2, row.targetSlot)) << row.sentence;
        EXPECT_EQ(ufourbyte(shape.right.value), Number(1, 2, row.wantRightSlot)) << row.sentence;
        EXPECT_EQ(shape.right.measure, 2) << row.sentence;
        EXPECT_EQ(shape.leftNoteID, 0) << row.sentence;
        const int16_t wantNote =
            row.wantRightNoteSlot < 0 ? 0 : Stored(1, 2, row.wantRightSlot).notes[row.wantRightNoteSlot].noteID;
        // The row with the missing id expects a fixed 1, whatever id the first note of the target
        // entry has; the other rows compare with the id stored in the target, or with 0 for the
        // whole entry.
        EXPECT_EQ(shape.rightNoteID, row.sourceRightNote == -1 ? 1 : wantNote) << row.sentence;
        EXPECT_EQ(MarksOn(Number(1, 2, row.wantRightSlot)), std::vector<int16_t>{int16_t(copied)}) << row.sentence;
        EXPECT_TRUE(Flagged(1, 2, row.targetSlot)) << row.sentence;
        EXPECT_TRUE(Flagged(1, 2, row.wantRightSlot)) << row.sentence;
    }
}

// The source goes two layers up and one slot on. From layer 1, slot 0, the copy therefore ends in
// layer 3, slot 1; layer 1 has an entry in slot 1 as well, which would be hit if the layer
// difference were dropped.
TEST_F(MarkCopies, TheEndEntryFollowsTheLayerDifferenceWithinTheLayers) {
    // The source runs from layer 0 to an entry of layer 2 of the same measure.
    Put(document, 1, 1, 2, {Note(2048, {5}), Note(2048, {6})});
    Put(document, 1, 2, 1, {Note(2048, {5}), Note(2048, {6})});
    Put(document, 1, 2, 3, {Note(2048, {5}), Note(2048, {6})});
    // CommitShape takes its right entry from layer 0, so this shape is built by hand with its end
    // in layer 2.
    TaviEntryPtr left = Entry(1, 1, 0);
    TaviSmartShapeAssign mark(left, -1, 0);
    mark.Shape().flags = kSmartShapeEntryAttached;
    mark.Shape().SetLeftEntryEndpoint(1, 1, left.GetEntryNumber(), 0);
    mark.Shape().SetRightEntryEndpoint(1, 1, Number(1, 1, 1, 2), 0);
    ASSERT_TRUE(mark.Commit(left)) << PendingText();
    ASSERT_TRUE(left.GetTGFPtr().SaveTGF());

    TaviEntryPtr fromLayer1 = Entry(1, 2, 0, 1);
    ASSERT_TRUE(CopyTo(fromLayer1, 2)) << PendingText();
    EXPECT_EQ(ufourbyte(TaviSmartShape(copied).right.value), Number(1, 2, 1, 3)) << "layer 1 + 2 = layer 3";

    // Layers run from 0 to 3, so an end in layer 4 cannot exist. The copy has to be given up
    // before a shape is stored, which the unchanged record count shows.
    const size_t shapes = Host::Get().RecordCount(document, tag::SmartShape);
    TaviEntryPtr fromLayer2 = Entry(1, 1, 0, 2);
    EXPECT_FALSE(CopyTo(fromLayer2, 1)) << "layer 2 + 2 is past the last layer";
    EXPECT_EQ(Host::Get().RecordCount(document, tag::SmartShape), shapes);
}

// A rest in the target slot makes the copy answer false without a shape being made. In the second
// half neither handle is given a region, and the copy stops with an error instead of just
// answering false.
TEST_F(MarkCopies, ATargetRestOrASourceWithoutRegionCopiesNothing) {
    Put(document, 1, 2, 0, {Rest(1024), Note(1024, {1}), Note(1024, {2}), Note(1024, {3})});
    CommitShape(1, 0, 1, 2);
    TaviEntryPtr rest = Entry(1, 2, 0);
    EXPECT_FALSE(CopyTo(rest, 2));

    TaviEntryPtr left = Entry(1, 1, 0);
    TaviSmartShapeAssign source(left, 0, 1);
    ASSERT_TRUE(source.Load());
    TaviEntryPtr target = Entry(1, 2, 1);
    TaviSmartShapeAssign copy(target, -1, 0);
    EXPECT_FALSE(copy.CopyAttributes(source, 0));
    EXPECT_EQ(PendingText(), "TaviSmartShapeAssign::CopyAttributes | Entry has no region pointer.");
}

// The marks and shapes are put into the cache while the source document is current. After the
// switch the source is read from the cache, so the copy needs no change of document while it
// writes to the target.
TEST_F(MarkCopies, AShapeIsCopiedIntoAnotherDocumentOnceThroughTheCache) {
    const int16_t source = document;
    CommitShape(1, 0, 2, 1);
    TaviEnigmaCache cache{TaviPartView(TaviDoc(source), 0)};
    // The handle must be made before OpenMarksScore runs again, because Entry looks the entry
    // number up in document, which then names the target.
    TaviEntryPtr from = Entry(1, 1, 0);
    {
        TaviSmartShapeAssign cacher(from, -1, 1);
        ASSERT_TRUE(cacher.CacheEveryInci(cache)) << PendingText();
    }
    OpenMarksScore();
    const int16_t target = document;
    ASSERT_NE(target, source);
    TaviDoc(target).SetFinaleToThisDocument();
    TaviRegion sourceRegion(1, 1);
    // The target is current by now, so the region is told that it belongs to the source document.
    // It must reach to measure 2, where the shape ends, or the shape would count as lying outside.
    sourceRegion.SetDocumentID(source);
    sourceRegion.end.meas = 2;
    from.SetCache(&cache);
    from.SetRegion(&sourceRegion);
    TaviRegion targetRegion(1, 3);
    targetRegion.end.meas = 4;

    for (int pass = 0; pass < 2; ++pass) {
        TaviEntryPtr to = Entry(1, 3, 1);
        to.SetRegion(&targetRegion);
        TaviSmartShapeAssign sourceMark(from, -1, 1);
        TaviSmartShapeAssign targetMark(to, -1, 0);
        ASSERT_TRUE(sourceMark.IsFromCache());
        twobyte changed = 0;
        ASSERT_TRUE(targetMark.CopyDetail(sourceMark, to, 1, 1, 0, &changed, 0)) << PendingText();
        ASSERT_TRUE(to.GetTGFPtr().SaveTGF());
        // The first pass makes the copy and reports one change; the second finds an equal shape on
        // the target entry and reports none. Without that comparison, repeating a copy would pile
        // up shapes.
        EXPECT_EQ(changed, pass == 0 ? 1 : 0) << "pass " << pass;
    }
    ASSERT_EQ(Host::Get().RecordCount(target, tag::SmartShape), 1u) << "the second pass finds the first copy";
    const std::vector<int16_t> marks = MarksOn(Number(1, 3, 1));
    ASSERT_EQ(marks.size(), 1u);
    const TaviSmartShape copy{utwobyte(marks[0])};
    ASSERT_TRUE(copy.IsLoaded());
    // The source ends one measure and one slot after its start, from measure 1, slot 0 to measure
    // 2, slot 1. From measure 3, slot 1 this gives measure 4, slot 2.
    EXPECT_EQ(ufourbyte(copy.right.value), Number(1, 4, 2)) << "as far from the copy's start as in the source";
    EXPECT_EQ(MarksOn(Number(1, 4, 2)), marks);
    EXPECT_TRUE(Flagged(1, 3, 1));
    EXPECT_TRUE(Flagged(1, 4, 2));
    EXPECT_EQ(Host::Get().RecordCount(source, tag::SmartShape), 1u) << "the source is left alone";
}

// ---- Measure records ----

class ShapeRecords : public SmartShapeMarks {
protected:
    // A measure-attached 8va on staff from (leftMeasure, leftPos) to (rightMeasure, rightPos).
    static utwobyte Committed(twobyte staff, twobyte leftMeasure, fourbyte leftPos, twobyte rightMeasure,
                              fourbyte rightPos) {
        // Leaves the entry-attached flag unset, so positions are given in EDU from the start of
        // the measure. Commit stores the shape and a record in each measure it touches, in the
        // document that is current at the call.
        TaviSmartShape shape;
        shape.shapeType = kSmartShapeOctaveUp;
        shape.SetLeftGlobalEDUEndpoint(staff, leftMeasure, leftPos, 0);
        shape.SetRightGlobalEDUEndpoint(staff, rightMeasure, rightPos, 0);
        EXPECT_TRUE(shape.Commit());
        return shape.GetCmper1();
    }
    // The shapes named by a measure's records.
    std::vector<int16_t> RecordsIn(twobyte measure) const {
        std::vector<int16_t> shapes;
        // The key is built differently from that of an entry mark: measure first, then incidence
        // in the second word. As with the marks, reading ends at the first gap.
        for (utwobyte inci = 0; inci < 20; ++inci) {
            const auto bytes =
                Host::Get().GetRecord(document, tag::SmartShapeMeas, EDataID{{utwobyte(measure), inci, 0, 0}});
            if (!bytes) break;
            EDTSmartShapeMeas record{};
            std::memcpy(&record, bytes->data(), std::min(bytes->size(), sizeof record));
            shapes.push_back(record.shapeID);
        }
        return shapes;
    }
};

// The record names shape 55, which is not stored. By default the record loads and its shape stays
// unloaded; after SetShapeRequired(1) the same load fails, so callers that go on to use the shape
// must set the switch before loading.
TEST_F(ShapeRecords, ARecordWhoseShapeIsMissingIsAnErrorWhereTheShapeIsRequired) {
    std::vector<uint8_t> bytes(sizeof(EDTSmartShapeMeas), 0);
    bytes[0] = 55;
    ASSERT_TRUE(Host::Get().PutRecord(document, tag::SmartShapeMeas, EDataID{{2, 0, 0, 0}}, bytes));
    TaviSmartShapeMeas lenient(nullptr, nullptr, 2, -1);
    EXPECT_TRUE(lenient.LoadInci(0));
    EXPECT_FALSE(lenient.Shape().IsLoaded());

    TaviSmartShapeMeas strict(nullptr, nullptr, 2, -1);
    strict.SetShapeRequired(1);
    EXPECT_FALSE(strict.LoadInci(0));
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_EQ(Tavi::pException->GetCode(), kTaviUnderlyingShapeDefinitionNotFound);
    EXPECT_STREQ(Tavi::pException->GetWhere(), "virtual tbool TaviSmartShapeMeas::Load()");
    Tavi::HandleException(); // the message names the measure whose record names the missing shape
    ASSERT_EQ(Host::Get().Alerts().size(), 1u);
    EXPECT_EQ(Host::Get().Alerts()[0].text,
              u"virtual tbool TaviSmartShapeMeas::Load(): The shape definition for staff 0, measure 2 was not found.");
}

TEST_F(ShapeRecords, DeletingARecordWithItsShapeDeletesTheWholeShape) {
    // This shape on staff 2 shares measure 3 with the deleted one, to show that its record and the
    // measure's flag stay. Measure 2 holds just a middle piece of the deleted shape, so its record
    // and flag must go too.
    const utwobyte other = Committed(2, 3, 0, 3, 1024);
    const utwobyte number = Committed(1, 1, 1024, 3, 2048);
    TaviSmartShapeMeas record(nullptr, nullptr, 1, -1);
    record.SetShapeRequired(1);
    ASSERT_TRUE(record.LoadInci(0));
    ASSERT_EQ(record.Shape().GetCmper1(), number);
    ASSERT_TRUE(record.DeleteMeasOther());
    EXPECT_FALSE(ShapeExists(number));
    EXPECT_TRUE(RecordsIn(1).empty());
    EXPECT_TRUE(RecordsIn(2).empty());
    EXPECT_EQ(RecordsIn(3), std::vector<int16_t>{int16_t(other)});
    EXPECT_FALSE(MeasureFlag(1));
    EXPECT_FALSE(MeasureFlag(2));
    EXPECT_TRUE(MeasureFlag(3)) << "a measure with another shape's record keeps its flag";
}

TEST_F(ShapeRecords, ARecordWithoutItsShapeIsDeletedAloneOnlyWhenTheShapeIsNotRequired) {
    std::vector<uint8_t> bytes(sizeof(EDTSmartShapeMeas), 0);
    bytes[0] = 55;
    ASSERT_TRUE(Host::Get().PutRecord(document, tag::SmartShapeMeas, EDataID{{2, 0, 0, 0}}, bytes));
    TaviSmartShapeMeas record(nullptr, nullptr, 2, -1);
    ASSERT_TRUE(record.LoadInci(0));
    // The same loaded record is tried with both settings. While the shape is required, Delete
    // refuses and the record stays, since the rest of the shape could not be deleted with it; once
    // it is not required, the record goes alone.
    record.SetShapeRequired(1);
    EXPECT_FALSE(record.Delete());
    EXPECT_EQ(PendingText(), "TaviSmartShapeMeas::Delete | Attempted to Delete shape without loading it.");
    EXPECT_EQ(RecordsIn(2), std::vector<int16_t>{55});
    record.SetShapeRequired(0);
    EXPECT_TRUE(record.Delete());
    EXPECT_TRUE(RecordsIn(2).empty());
}

// A shape has a record in each measure it crosses, so an engine walking the measures would meet it
// again and again. Middle pieces are skipped for copying and clearing alike, and entry-anchored
// shapes are skipped too unless the switch takes them in.
TEST_F(ShapeRecords, OnlyAShapesFirstRecordCountsAsAMeasureItem) {
    struct Row {
        const char* sentence;
        twobyte measure;
        bool entryAnchored;
        twobyte includeNoteAttached;
        bool skip;
    };
    const Row rows[] = {
        {"the first measure's record", 1, false, 0, false},
        {"a middle measure's record", 2, false, 0, true},
        {"the last measure's record is no middle piece", 3, false, 0, false},
        {"an entry-anchored shape is left to the entry engine", 1, true, 0, true},
        {"an entry-anchored shape taken in by the record's switch", 1, true, 1, false},
    };
    for (const Row& row : rows) {
        OpenMarksScore();
        if (row.entryAnchored)
            CommitShape(1, 0, 3, 0);
        else
            Committed(1, 1, 0, 3, 1024);
        TaviSmartShapeMeas record(nullptr, nullptr, utwobyte(row.measure), -1);
        record.SetIncludeNoteAttached(row.includeNoteAttached);
        ASSERT_TRUE(record.LoadInci(0)) << row.sentence;
        EXPECT_EQ(record.SkipOnCopyFrom() != 0, row.skip) << row.sentence;
        EXPECT_EQ(record.SkipOnClear() != 0, row.skip) << row.sentence;
    }
}

// The copy moves two measures on and from staff 1 to staff 2, keeping the positions inside the
// measures: 1024 in measure 1 becomes 1024 in measure 3, and 512 in measure 2 becomes 512 in
// measure 4. The second pass must recognise this copy and add nothing.
TEST_F(ShapeRecords, TheMeasureItemEngineCopiesAShapeOnceToAnotherStaffAndMeasure) {
    const utwobyte number = Committed(1, 1, 1024, 2, 512);
    TaviRegion sourceRegion(1, 1);
    sourceRegion.end.meas = 2;
    ASSERT_TRUE(sourceRegion.MoveFirstMeas(0));
    TaviRegion targetRegion(2, 3);
    targetRegion.end.meas = 4;
    ASSERT_TRUE(targetRegion.MoveFirstMeas(0));
    const TaviMeas sourceMeasure(1, 1), targetMeasure(3, 1);

    for (int pass = 0; pass < 2; ++pass) {
        TaviSmartShapeMeas source(&sourceRegion, nullptr, 1, -1);
        source.SetShapeRequired(1);
        TaviSmartShapeMeas target(&targetRegion, nullptr, 3, -1);
        ASSERT_TRUE(target.CopyMeasOther(source, sourceMeasure, targetMeasure, 0, 0, 1, 0)) << PendingText();
    }
    const std::vector<int16_t> inThree = RecordsIn(3);
    ASSERT_EQ(inThree.size(), 1u) << "the second pass finds the first copy";
    const TaviSmartShape copy{utwobyte(inThree[0])};
    ASSERT_TRUE(copy.IsLoaded());
    EXPECT_NE(copy.GetCmper1(), number);
    EXPECT_EQ(copy.shapeType, kSmartShapeOctaveUp);
    EXPECT_EQ(copy.left.staff, 2);
    EXPECT_EQ(copy.LeftMeasure(), 3);
    EXPECT_EQ(copy.LeftGlobalEDU(), 1024);
    EXPECT_EQ(copy.RightMeasure(), 4);
    EXPECT_EQ(copy.RightGlobalEDU(), 512);
    EXPECT_EQ(RecordsIn(4), std::vector<int16_t>{int16_t(copy.GetCmper1())});
    EXPECT_TRUE(MeasureFlag(3));
    EXPECT_TRUE(MeasureFlag(4));
}

TEST_F(ShapeRecords, AShapeIsCopiedFromAnotherDocumentThroughTheCache) {
    const int16_t source = document;
    Committed(1, 1, 1024, 2, 512);
    TaviRegion sourceRegion(1, 1);
    sourceRegion.end.meas = 2;
    ASSERT_TRUE(sourceRegion.MoveFirstMeas(0));
    TaviEnigmaCache cache{TaviPartView(TaviDoc(source), 0)};
    {
        TaviSmartShapeMeas cacher(&sourceRegion, nullptr, 1, -1);
        ASSERT_TRUE(cacher.CacheEveryInci(cache)) << PendingText();
    }
    // Loaded before the new score is opened, while the source document is still current;
    // afterwards the same call would load a measure of the target.
    const TaviMeas sourceMeasure(1, 1);
    OpenMarksScore();
    const int16_t target = document;
    TaviDoc(target).SetFinaleToThisDocument();
    TaviRegion targetRegion(1, 2);
    targetRegion.end.meas = 3;
    ASSERT_TRUE(targetRegion.MoveFirstMeas(0));
    const TaviMeas targetMeasure(2, 1);

    // With the cache given, the record and its shape are read from there although the target is
    // the current document. Both ends move on by one measure, from 1 and 2 to 2 and 3.
    TaviSmartShapeMeas from(&sourceRegion, &cache, 1, -1);
    from.SetShapeRequired(1);
    TaviSmartShapeMeas to(&targetRegion, nullptr, 2, -1);
    ASSERT_TRUE(to.CopyMeasOther(from, sourceMeasure, targetMeasure, 0, 0, 1, 0)) << PendingText();
    ASSERT_EQ(RecordsIn(2).size(), 1u);
    const TaviSmartShape copy{utwobyte(RecordsIn(2)[0])};
    ASSERT_TRUE(copy.IsLoaded());
    EXPECT_EQ(copy.LeftMeasure(), 2);
    EXPECT_EQ(copy.LeftGlobalEDU(), 1024);
    EXPECT_EQ(copy.RightMeasure(), 3);
    EXPECT_EQ(copy.RightGlobalEDU(), 512);
    EXPECT_EQ(Host::Get().RecordCount(target, tag::SmartShape), 1u);
}

// Two of the three shapes are equal. If each source shape accepted any equal shape in the target,
// the second twin would match the copy of the first and just two would arrive. Each existing copy
// may therefore answer for one source shape, which also keeps the count at 3 in the second pass.
TEST_F(ShapeRecords, IdenticalShapesOfOneMeasureAreCopiedAsManyTimesAsTheyAre) {
    Committed(1, 1, 0, 1, 2048);
    Committed(1, 1, 0, 1, 2048);
    Committed(1, 1, 0, 1, 1024);
    TaviRegion sourceRegion(1, 1);
    TaviRegion targetRegion(1, 3);
    const TaviMeas sourceMeasure(1, 1), targetMeasure(3, 1);
    for (int pass = 0; pass < 2; ++pass) {
        TaviSmartShapeMeas source(&sourceRegion, nullptr, 1, -1);
        source.SetShapeRequired(1);
        TaviSmartShapeMeas target(&targetRegion, nullptr, 3, -1);
        ASSERT_TRUE(target.CopyMeasOther(source, sourceMeasure, targetMeasure, 0, 0, 1, 0)) << PendingText();
        EXPECT_EQ(RecordsIn(3).size(), 3u) << "pass " << pass;
    }
}

// Measure 2 holds two records, a middle piece of the shape from 1 to 3 and a shape of its own.
// Caching measure 1 brings in both when the region reaches to measure 4. When it ends at 2 the
// long shape sticks out, and neither is cached.
TEST_F(ShapeRecords, CachingAShapesFirstRecordCachesTheRecordsOfItsNextMeasure) {
    struct Row {
        const char* sentence;
        twobyte regionEnd; // the cached region: staff 1 from measure 1 to this measure
        bool nextCached;
    };
    const Row rows[] = {
        {"the shape lies in the region", 4, true},
        {"the shape leaves the region", 2, false},
    };
    for (const Row& row : rows) {
        OpenMarksScore();
        const int16_t source = document;
        Committed(1, 1, 0, 3, 1024);
        Committed(1, 2, 0, 2, 1024);
        TaviRegion region(1, 1);
        region.end.meas = row.regionEnd;
        TaviEnigmaCache cache{TaviPartView(TaviDoc(source), 0)};
        TaviSmartShapeMeas cacher(&region, nullptr, 1, -1);
        ASSERT_TRUE(cacher.CacheEveryInci(cache)) << row.sentence;

        // An empty score becomes current, so a record can be loaded below just if it really is in
        // the cache.
        OpenMarksScore();
        TaviDoc(document).SetFinaleToThisDocument();
        for (twobyte inci = 0; inci < 2; ++inci) {
            TaviSmartShapeMeas cached(nullptr, &cache, 2, -1);
            EXPECT_EQ(cached.LoadInci(inci) != 0, row.nextCached) << row.sentence << ", incidence " << inci;
            EXPECT_EQ(cached.Shape().IsLoaded() != 0, row.nextCached) << row.sentence << ", incidence " << inci;
        }
        TaviSmartShapeMeas later(nullptr, &cache, 3, -1);
        EXPECT_FALSE(later.LoadInci(0)) << row.sentence << ": only the next measure";
    }
}

// In 4/4 the source lasts 4096 - 1024 + 512 = 3584 EDU and the existing shape 4096 - 1030 + 520 =
// 3586. Both differences, 6 in the start and 2 in the duration, are under ten, so the existing
// shape is kept and adjusted to 1024 and 512 instead of a second one being made.
TEST_F(ShapeRecords, AShapeFoundWithinTheFudgeTakesTheSourcesStartAndDuration) {
    Committed(1, 1, 1024, 2, 512);
    // Six EDU later and two EDU longer than the source: the same shape within a fudge of ten.
    const utwobyte existing = Committed(2, 3, 1030, 4, 520);
    TaviRegion sourceRegion(1, 1);
    sourceRegion.end.meas = 2;
    TaviRegion targetRegion(2, 3);
    targetRegion.end.meas = 4;
    TaviSmartShapeMeas source(&sourceRegion, nullptr, 1, -1);
    source.SetShapeRequired(1);
    TaviSmartShapeMeas target(&targetRegion, nullptr, 3, -1);
    ASSERT_TRUE(target.CopyMeasOther(source, TaviMeas(1, 1), TaviMeas(3, 1), 0, 10, 1, 0)) << PendingText();
    EXPECT_EQ(RecordsIn(3), std::vector<int16_t>{int16_t(existing)}) << "no new shape";
    const TaviSmartShape updated(existing);
    EXPECT_EQ(updated.LeftGlobalEDU(), 1024);
    EXPECT_EQ(updated.RightMeasure(), 4);
    EXPECT_EQ(updated.RightGlobalEDU(), 512);
}

TEST_F(ShapeRecords, ClearingAMeasureDeletesTheShapesStartingThereOnItsStaffOnly) {
    const utwobyte starting = Committed(1, 2, 0, 3, 1024);
    const utwobyte passing = Committed(1, 1, 0, 4, 1024);
    const utwobyte otherStaff = Committed(2, 2, 0, 2, 1024);
    CommitShape(2, 0, 2, 2);
    // The entry-anchored shape was committed last, so its record is the last one in measure 2.
    const int16_t anchored = RecordsIn(2).back();
    TaviRegion region(1, 2);
    region.end.meas = 3;
    TaviSmartShapeMeas clearing(&region, nullptr, 2, -1);
    clearing.SetShapeRequired(1);
    ASSERT_TRUE(clearing.ClearMeasOther(TaviMeas(2, 1))) << PendingText();
    EXPECT_FALSE(ShapeExists(starting));
    EXPECT_TRUE(ShapeExists(passing)) << "a middle piece is not cleared";
    EXPECT_TRUE(ShapeExists(otherStaff));
    EXPECT_TRUE(ShapeExists(utwobyte(anchored))) << "the entry engine clears entry-anchored shapes";
    // The deleted shape also had a record in measure 3, which must be gone; the shape passing
    // through from measure 1 to 4 is left as the one record there.
    EXPECT_TRUE(RecordsIn(3).size() == 1 && RecordsIn(3)[0] == int16_t(passing));
}

// The record object stands for measure 2, but Commit writes records for the whole span of its
// shape. The record's own shapeID is empty until then and is filled with the number the shape
// gets.
TEST_F(ShapeRecords, CommittingANewRecordWritesOneRecordPerMeasure) {
    TaviSmartShapeMeas record(nullptr, nullptr, 2, -1);
    record.Shape().shapeType = kSmartShapeOctaveDown;
    record.Shape().SetLeftGlobalEDUEndpoint(1, 2, 0, 0);
    record.Shape().SetRightGlobalEDUEndpoint(1, 3, 1024, 0);
    ASSERT_TRUE(record.Commit()) << PendingText();
    const int16_t number = int16_t(record.Shape().GetCmper1());
    EXPECT_EQ(record.shapeID, number);
    EXPECT_EQ(RecordsIn(2), std::vector<int16_t>{number});
    EXPECT_EQ(RecordsIn(3), std::vector<int16_t>{number});
    EXPECT_TRUE(MeasureFlag(2));
}

// In measure 3 the moving shape has incidence 0 and the staying one incidence 1. Pulling the right
// end back to measure 2 removes the first record, and the other moves up to incidence 0. Writing
// this record back to its old place would then destroy it, so the record ends up as not loaded.
TEST_F(ShapeRecords, ARecordWhoseShapeLeavesItsMeasureDoesNotOverwriteAnotherRecord) {
    const utwobyte moving = Committed(1, 1, 0, 3, 1024);
    const utwobyte staying = Committed(2, 3, 0, 3, 2048);
    ASSERT_EQ(RecordsIn(3), (std::vector<int16_t>{int16_t(moving), int16_t(staying)}));
    TaviSmartShapeMeas record(nullptr, nullptr, 3, -1);
    record.SetShapeRequired(1);
    ASSERT_TRUE(record.LoadInci(0));
    ASSERT_EQ(record.Shape().GetCmper1(), moving);
    record.Shape().right.measure = 2;
    ASSERT_TRUE(record.Commit()) << PendingText();
    EXPECT_EQ(RecordsIn(3), std::vector<int16_t>{int16_t(staying)});
    EXPECT_EQ(RecordsIn(2), std::vector<int16_t>{int16_t(moving)});
    EXPECT_TRUE(MeasureFlag(3));
    EXPECT_FALSE(record.IsLoaded());
}

TEST_F(ShapeRecords, ARecordWhoseShapeIsNotLoadedIsNotCommittedOrRelinked) {
    std::vector<uint8_t> bytes(sizeof(EDTSmartShapeMeas), 0);
    bytes[0] = 55;
    ASSERT_TRUE(Host::Get().PutRecord(document, tag::SmartShapeMeas, EDataID{{2, 0, 0, 0}}, bytes));
    TaviSmartShapeMeas record(nullptr, nullptr, 2, -1);
    ASSERT_TRUE(record.LoadInci(0));
    EXPECT_FALSE(record.Commit());
    EXPECT_EQ(PendingText(), "TaviSmartShapeMeas::Commit | Attempted to Commit shape without loading it.");
    // PendingText leaves the error in place, so it is freed here; the next text can then come from
    // Relink alone.
    delete Tavi::pException;
    Tavi::pException = nullptr;
    EXPECT_FALSE(record.Relink());
    EXPECT_EQ(PendingText(),
              "virtual tbool TaviSmartShapeMeas::Relink() | Attempted to Relink shape without loading it.");
}

} // namespace
