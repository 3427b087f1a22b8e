// Inserting and deleting measures (and staff systems) over a region: what the host moves by
// itself and what the region carries along: measure-number regions (shifted, split), bookmarks,
// repeat targets and the linked parts' note spacing; and the regions that reach to the end of the
// document or to whole systems.
#include "FrameworkTest.h"
#include "MeasureTextFixture.h"
#include "ScoreRecords.h"
#include "testsupport/DocumentDiff.h"

#include "host/baselines.h"
#include "host/bookmarks.h"
#include "host/functions.h"
#include "host/layout.h"
#include "host/measure_numbers.h"
#include "host/records_score.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviRegion.h"
#include "simhost/Layout.h"
#include "simhost/ScoreFile.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace measure_text_fixture;
using simhost::Host;

// Runs the measure and system edits of a region against a simulated host and reads the host's
// records back. A test writes numbering regions, bookmarks, repeats or freeze records, calls an
// insert or delete on a region made by Measures, and compares what the small readers below return.
// Regions are built for the current document, so a test that creates its own score has to make it
// current first. Faults set on the host stay until they are cleared, and a failed edit can leave
// an error in the global Tavi::pException, so tests that go on after a failure reset both.
constexpr int32_t kEnd = 0x7FFFFFFF;
// The letters A to J and many expected spans are written out for ten measures, so another count
// means reworking those tables.
constexpr int16_t kMeasures = 10;
// The three adjust types used throughout: kKeep leaves numbering, bookmarks and repeat targets
// alone, kShift moves them along, and kSplit also cuts a numbering region in two at the edit.
constexpr auto kKeep = kMeasNumberRegionsKeep;
constexpr auto kShift = kMeasNumberRegionsShift;
constexpr auto kSplit = kMeasNumberRegionsSplit;

// Measures first-last of the current document over slots 1-2 of the score's list.
TaviRegion Measures(twobyte first, twobyte last) {
    TaviRegion region;
    const EREGION points{{0, 1, first, 0}, {0, 2, last, kEnd}};
    region.Init(&points);
    return region;
}

// The start and end measures and positions of a region, copied out of the packed points.
using Ends = std::array<int32_t, 4>;
// The values are returned as plain integers because a reference cannot bind to a packed field, and
// gtest takes what it compares by reference.
Ends EndsOf(const TaviRegion& region) {
    const int32_t startMeas = region.start.meas, startPos = region.start.pos;
    const int32_t endMeas = region.end.meas, endPos = region.end.pos;
    return {startMeas, startPos, endMeas, endPos};
}

// A measure-number region numbering first .. last in decimal from 1.
void PutNumbering(int16_t doc, uint16_t number, int16_t first, int16_t last) {
    EDTMeasNumberRegion25_4 region{};
    region.startMeas = first;
    // The stored end is one past the last measure: measures 1-2 are written as 1 and 3. Numberings
    // subtracts the one again.
    region.endMeas = int16_t(last + 1);
    region.baseChar = u'0';
    region.radix = 10;
    region.flags = kMeasNumPositional;
    Put(doc, tag::MeasNumberRegion, Key(number), region);
}

// The measure-number regions of a document as (first, last) by region number 1, 2, ...; nullopt
// for a number without region.
using Span = std::optional<std::pair<int16_t, int16_t>>;
// Asking for one number more than expected shows that no extra region was created, since a missing
// record is reported as nullopt instead of being skipped.
std::vector<Span> Numberings(int16_t doc, uint16_t upTo) {
    std::vector<Span> spans;
    for (uint16_t number = 1; number <= upTo; ++number) {
        if (!Has(doc, tag::MeasNumberRegion, Key(number))) {
            spans.push_back(std::nullopt);
            continue;
        }
        const auto region = Get<EDTMeasNumberRegion25_4>(doc, tag::MeasNumberRegion, Key(number));
        const int16_t first = region.startMeas, end = region.endMeas;
        spans.push_back(std::pair{first, int16_t(end - 1)});
    }
    return spans;
}

// The parameters make the pair hold int16_t values as Span does, so the tables can use bare
// literals without casts.
Span Of(int16_t first, int16_t last) {
    return std::pair{first, last};
}

// A measure bookmark with a name text of its own (name number = bookmark number + 100).
void PutBookmark(int16_t doc, uint16_t number, int16_t measure) {
    EDTBookmark2012 mark{};
    mark.isMeasure = 1;
    mark.measureOrPage = measure;
    // The offset of 100 keeps name numbers apart from bookmark numbers. The deletion test relies
    // on it when it looks for name 102 of bookmark 2.
    mark.nameID = uint16_t(number + 100);
    Put(doc, tag::Bookmark, Key(number), mark);
    const std::vector<uint8_t> name{'b', 0, 'm', 0, 0, 0};
    // A failing ASSERT here leaves only this helper. The calling test is marked as failed but
    // carries on.
    ASSERT_TRUE(Host::Get().PutRecord(doc, tag::BookmarkName, Key(mark.nameID), name));
}

int16_t BookmarkMeasure(int16_t doc, uint16_t number) {
    // Measures count from 1, so 0 can stand for a bookmark that does not exist.
    if (!Has(doc, tag::Bookmark, Key(number))) return 0;
    return Get<EDTBookmark2012>(doc, tag::Bookmark, Key(number)).measureOrPage;
}

// The measure holding the repeat is the record's key and the target is a field inside it. The host
// moves the first along with the measures, while the second changes only when the region adjusts
// it, so the tests check the two separately.
void PutBackwardRepeat(int16_t doc, uint16_t measure, int16_t target) {
    EDTBackwardRepeat2005 repeat{};
    repeat.targetMeas = target;
    repeat.repeatFlags = kRepeatJumpsToTarget;
    Put(doc, tag::BackwardRepeat, Key(measure), repeat);
}

void PutEnding(int16_t doc, uint16_t measure, int16_t target) {
    EDTEndingRepeat2005 repeat{};
    repeat.targetMeas = target;
    repeat.repeatFlags = kRepeatJumpsToTarget;
    Put(doc, tag::EndingRepeat, Key(measure), repeat);
}

// Text repeats have a second key part, 0 for the first on a measure, which Target must use as
// well. The flags are a parameter so that a test can mark a target that updates itself.
void PutTextRepeat(int16_t doc, uint16_t measure, int16_t target, uint16_t flags = 0) {
    EDTTextRepeat2005 repeat{};
    repeat.targetMeas = target;
    repeat.repeatFlags = flags;
    Put(doc, tag::TextRepeat, Key(measure, 0), repeat);
}

// The tag selects the record type as well as the key, and a tag that is neither text nor ending is
// read as a backward repeat. The measure is where the repeat stands after the edit, so one put on
// measure 6 is looked up at 8 once two measures went in before it.
int16_t Target(int16_t doc, uint32_t repeatTag, uint16_t measure) {
    if (repeatTag == tag::TextRepeat) return Get<EDTTextRepeat2005>(doc, repeatTag, Key(measure, 0)).targetMeas;
    if (repeatTag == tag::EndingRepeat) return Get<EDTEndingRepeat2005>(doc, repeatTag, Key(measure)).targetMeas;
    return Get<EDTBackwardRepeat2005>(doc, repeatTag, Key(measure)).targetMeas;
}

// The number of measures the document has (its measure records).
int16_t MeasureCount(int16_t doc) {
    return int16_t(Host::Get().RecordCount(doc, tag::Meas));
}

// The measure width the current view of the current document reads.
int16_t WidthInView(uint16_t measure) {
    // Reading through the host's load function gives the record as the current part sees it, which
    // is what the test on linked parts needs.
    EDTMeasureSpec2014 record{};
    EDataID key = Key(measure);
    // The size goes in as the room available and is passed by address because the host may write
    // it.
    ufourbyte size = sizeof record;
    FX_LoadEData(tag::Meas, &key, &record, &size, kHostInterfaceVersion);
    return record.width;
}

class RegionInsertDelete : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        doc = NewScore("Insert", 2, kMeasures);
        // Each measure of staff 1 gets its own letter, so the string from Letters shows at once
        // which measures moved, went or are new.
        for (uint16_t measure = 1; measure <= kMeasures; ++measure)
            PutMeasureText(doc, 1, measure, uint16_t(measure), std::u16string(1, char16_t(u'A' + measure - 1)));
        // Measures builds its region for the current document, so this has to come before the
        // first region.
        ASSERT_TRUE(Host::Get().SetCurrentDocument(doc));
    }

    // Staff 1's measure texts, one letter per measure ("." where there is none).
    std::u16string Letters() const {
        std::u16string letters;
        // The count is read anew on each call, so inserted measures appear as dots and deleted
        // ones shorten the string.
        for (uint16_t measure = 1; measure <= MeasureCount(doc); ++measure) {
            const std::u16string text = MeasureTextOf(doc, 1, measure);
            letters += text.empty() ? u"." : text;
        }
        return letters;
    }

    int16_t doc = 0;
};

TEST_F(RegionInsertDelete, InsertingBeforeShiftsNumberingBookmarksAndRepeatTargets) {
    PutNumbering(doc, 1, 1, 2);
    PutNumbering(doc, 2, 3, 7);
    PutNumbering(doc, 3, 8, 10);
    PutBookmark(doc, 1, 2);
    PutBookmark(doc, 2, 3);
    PutBookmark(doc, 3, 9);
    PutBackwardRepeat(doc, 6, 3);
    PutBackwardRepeat(doc, 7, 2);
    PutEnding(doc, 8, 4);
    PutTextRepeat(doc, 9, 9);
    PutTextRepeat(doc, 10, 9, kTextRepeatAutoUpdate);

    // Two measures go in before measure 3. Numbering 3-7 starts there and grows to 3-9, 8-10 moves
    // to 10-12, and 1-2 ends before it and stays. A bookmark on measure 3 itself moves to 5.
    ASSERT_TRUE(Measures(3, 4).InsertMeasures(2, 0, kShift, u'a'));
    EXPECT_EQ(Letters(), u"AB..CDEFGHIJ") << "the host moved the measures' records";
    EXPECT_EQ(Numberings(doc, 4), (std::vector<Span>{Of(1, 2), Of(3, 9), Of(10, 12), std::nullopt}))
        << "a region starting at the insertion takes the new measures in";
    EXPECT_EQ((std::vector<int16_t>{BookmarkMeasure(doc, 1), BookmarkMeasure(doc, 2), BookmarkMeasure(doc, 3)}),
              (std::vector<int16_t>{2, 5, 11}));
    // The repeats themselves moved with their measures; their targets after measure 2 follow.
    EXPECT_EQ(Target(doc, tag::BackwardRepeat, 8), 5);
    // This repeat moved from measure 7 to 9, but its target lies before the insertion and keeps
    // its number.
    EXPECT_EQ(Target(doc, tag::BackwardRepeat, 9), 2);
    EXPECT_EQ(Target(doc, tag::EndingRepeat, 10), 6);
    EXPECT_EQ(Target(doc, tag::TextRepeat, 11), 11);
    EXPECT_EQ(Target(doc, tag::TextRepeat, 12), 9) << "a target that follows by itself is left to the host";
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(RegionInsertDelete, WithoutAdjustingOnlyTheHostMovesThings) {
    PutNumbering(doc, 1, 3, 7);
    PutBookmark(doc, 1, 5);
    PutBackwardRepeat(doc, 6, 4);
    // Inserting after measures 3-4 puts the new ones at 5 and 6. The bookmark stays on number 5,
    // which is now an empty measure, while the music it marked is at 7.
    ASSERT_TRUE(Measures(3, 4).InsertMeasures(2, 1, kKeep, u'a'));
    EXPECT_EQ(Letters(), u"ABCD..EFGHIJ");
    EXPECT_EQ(Numberings(doc, 2), (std::vector<Span>{Of(3, 7), std::nullopt}));
    EXPECT_EQ(BookmarkMeasure(doc, 1), 5);
    EXPECT_EQ(Target(doc, tag::BackwardRepeat, 8), 4);

    PutBookmark(doc, 2, 9);
    // The deletion takes out D and the first of the two empty measures, so one dot is left in the
    // letters.
    ASSERT_TRUE(Measures(4, 5).DeleteMeasures(kKeep));
    EXPECT_EQ(Letters(), u"ABC.EFGHIJ");
    EXPECT_EQ(Numberings(doc, 2), (std::vector<Span>{Of(3, 7), std::nullopt}));
    EXPECT_EQ(BookmarkMeasure(doc, 1), 5) << "a bookmark on a deleted measure stays";
    EXPECT_EQ(BookmarkMeasure(doc, 2), 9);
    EXPECT_EQ(Target(doc, tag::BackwardRepeat, 6), 4);
}

TEST_F(RegionInsertDelete, InsertingAfterARegionsEndTouchesTheRegionThatEndsThereAndTheOneThatFollows) {
    // Measures 3-4 inserted after, at measure 5, next to numbering regions 1-4 and 5-10.
    struct Case {
        TaviMeasureNumberRegionAdjustType adjust;
        std::vector<Span> numbering;
    };
    // Measure 5 lies on the border between the two regions. With kShift the region before it grows
    // to 1-6, because the insertion was made after a measure it holds. In both cases the region
    // that follows moves on to 7-12.
    const Case cases[] = {
        {kShift, {Of(1, 6), Of(7, 12), std::nullopt}}, // the region ending there takes the new measures
        {kSplit, {Of(1, 4), Of(7, 12), Of(5, 6)}},     // the new measures get a region of their own
    };
    for (const Case& c : cases) {
        // A new score for each case keeps the numbering left by one adjust type out of the next.
        const int16_t mine = NewScore("After", 2, kMeasures);
        ASSERT_TRUE(Host::Get().SetCurrentDocument(mine));
        PutNumbering(mine, 1, 1, 4);
        PutNumbering(mine, 2, 5, 10);
        ASSERT_TRUE(Measures(3, 4).InsertMeasures(2, 1, c.adjust, u'a'));
        EXPECT_EQ(Numberings(mine, 3), c.numbering) << "adjust type " << int(c.adjust);
        ASSERT_TRUE(Host::Get().CloseDocument(mine));
    }
}

TEST_F(RegionInsertDelete, InsertingAfterTheLastMeasureGrowsTheRegionThatEndsThere) {
    PutNumbering(doc, 1, 1, 7);
    PutNumbering(doc, 2, 8, 10);
    // The new measures become 11 and 12, where no region starts, so only the region ending at
    // measure 10 can take them in.
    ASSERT_TRUE(Measures(9, 10).InsertMeasures(2, 1, kShift, u'a'));
    EXPECT_EQ(MeasureCount(doc), 12);
    EXPECT_EQ(Letters(), u"ABCDEFGHIJ..");
    EXPECT_EQ(Numberings(doc, 2), (std::vector<Span>{Of(1, 7), Of(8, 12)}));
}

TEST_F(RegionInsertDelete, SplittingGivesTheNewMeasuresARegionOfTheirOwn) {
    // Before measure 5 into a region 1-10: 1-4 stay, 5-6 are the new lettered region, the rest
    // moves on as a region of its own; the new region is not shifted again.
    struct Case {
        tbool insertAfter;
        twobyte first, last; // the region inserted at
        std::vector<Span> numbering;
    };
    // Before measure 5 and after measure 4 are the same place, so the first two rows agree. In the
    // last row nothing lies in front of the insertion: the old region moves to 3-12 in one piece,
    // and only the region for the new measures is added.
    const Case cases[] = {
        {0, 5, 6, {Of(1, 4), Of(5, 6), Of(7, 12)}},
        {1, 3, 4, {Of(1, 4), Of(5, 6), Of(7, 12)}},
        {0, 1, 1, {Of(3, 12), Of(1, 2), std::nullopt}},
    };
    for (const Case& c : cases) {
        const int16_t mine = NewScore("Split", 2, kMeasures);
        ASSERT_TRUE(Host::Get().SetCurrentDocument(mine));
        PutNumbering(mine, 1, 1, 10);
        ASSERT_TRUE(Measures(c.first, c.last).InsertMeasures(2, c.insertAfter, kSplit, u'a')) << c.first;
        EXPECT_EQ(Numberings(mine, 3), c.numbering) << c.first << " after " << c.insertAfter;
        EXPECT_EQ(MeasureCount(mine), 12);
        ASSERT_TRUE(Host::Get().CloseDocument(mine));
    }
}

TEST_F(RegionInsertDelete, AFailedSplitOrARefusingHostInsertsNothing) {
    PutNumbering(doc, 1, 1, 10);
    PutBookmark(doc, 1, 5);
    const nlohmann::json before = simhost::DocumentJson(doc);
    // Creating a numbering record fails, so the split cannot be finished. The comparison of the
    // whole document shows that no measure was inserted and no half of a split was left behind.
    Host::Get().FailCall("FX_CreateEData", tag::MeasNumberRegion);
    EXPECT_FALSE(Measures(5, 5).InsertMeasures(2, 0, kSplit, u'a'));
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
    Host::Get().ClearFaults();
    // The pending error is a global pointer that the test has to free and reset, or it would still
    // be there for the second half.
    delete Tavi::pException;
    Tavi::pException = nullptr;

    // Both host calls now refuse, so the bookmark and numbering checks below would show any
    // adjusting done for an edit that did not happen.
    Host::Get().FailCall("FX_InsertMeasures");
    Host::Get().FailCall("FX_DeleteMeasures");
    EXPECT_FALSE(Measures(5, 5).InsertMeasures(2, 0, kShift, u'a'));
    EXPECT_EQ(BookmarkMeasure(doc, 1), 5) << "nothing is shifted when the host refuses";
    EXPECT_EQ(Numberings(doc, 2), (std::vector<Span>{Of(1, 10), std::nullopt}));
    EXPECT_FALSE(Measures(6, 7).DeleteMeasures(kShift));
    Host::Get().ClearFaults();
    EXPECT_EQ(MeasureCount(doc), kMeasures);
    EXPECT_EQ(Letters(), u"ABCDEFGHIJ");
}

TEST_F(RegionInsertDelete, ACountOfNoMeasuresInsertsNothing) {
    PutNumbering(doc, 1, 1, 10);
    PutBookmark(doc, 1, 5);
    const nlohmann::json before = simhost::DocumentJson(doc);
    // kSplit is the strictest choice here, because it changes numbering regions before the host is
    // asked. A count of zero or less has to be turned away before that.
    for (const twobyte count : {twobyte(0), twobyte(-3)}) {
        EXPECT_FALSE(Measures(5, 5).InsertMeasures(count, 0, kSplit, u'a')) << count;
        EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before) << count;
    }
}

TEST_F(RegionInsertDelete, DeletingMovesNumberingBookmarksAndTargetsBack) {
    // Measures 3-4 go (n = 2): each region on its own, as (first, last) before and after.
    struct Case {
        int16_t first, last;
        Span after; // nullopt: deleted
    };
    // Measures deleted inside a region shorten it, and those before it move it back. For 4-9,
    // measure 4 goes, so the start falls to 3 and the end to 9 - 2 = 7. For 2-3 only measure 2 is
    // left, and 3-4 loses everything and is removed.
    const Case cases[] = {
        {1, 2, Of(1, 2)}, {3, 4, std::nullopt}, {4, 9, Of(3, 7)}, {5, 10, Of(3, 8)},
        {2, 6, Of(2, 4)}, {1, 10, Of(1, 8)},    {2, 3, Of(2, 2)},
    };
    // Numbers are given out in table order, so entry at of the result belongs to cases[at]. The
    // regions overlap, which does not matter because each is adjusted on its own.
    uint16_t number = 1;
    for (const Case& c : cases)
        PutNumbering(doc, number++, c.first, c.last);
    PutBookmark(doc, 1, 2);
    // The three bookmarks lie before, on and after the deleted measures, so they should stay,
    // vanish and move from 7 to 5.
    PutBookmark(doc, 2, 4);
    PutBookmark(doc, 3, 7);
    PutBackwardRepeat(doc, 8, 6);
    PutBackwardRepeat(doc, 9, 2);

    ASSERT_TRUE(Measures(3, 4).DeleteMeasures(kShift));
    EXPECT_EQ(Letters(), u"ABEFGHIJ");
    const std::vector<Span> after = Numberings(doc, uint16_t(std::size(cases)));
    for (size_t at = 0; at < std::size(cases); ++at)
        EXPECT_EQ(after[at], cases[at].after) << cases[at].first << "-" << cases[at].last;
    EXPECT_EQ(BookmarkMeasure(doc, 1), 2);
    EXPECT_FALSE(Has(doc, tag::Bookmark, Key(2))) << "the bookmark on a deleted measure";
    EXPECT_FALSE(Has(doc, tag::BookmarkName, Key(102))) << "its name went with it";
    EXPECT_EQ(BookmarkMeasure(doc, 3), 5);
    // The repeat on measure 8 moved to 6, and its target went from 6 to 4 by the same two
    // measures.
    EXPECT_EQ(Target(doc, tag::BackwardRepeat, 6), 4);
    EXPECT_EQ(Target(doc, tag::BackwardRepeat, 7), 2);
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(RegionInsertDelete, AHostThatRefusesToDeleteLeavesEverythingInPlaceAndAnErrorPending) {
    PutNumbering(doc, 1, 1, 10);
    PutBookmark(doc, 1, 4);
    PutBookmark(doc, 2, 8);
    PutBackwardRepeat(doc, 9, 8);
    // Each record put above would change if the deletion went ahead: one bookmark is on a deleted
    // measure, and the other bookmark, the repeat and its target lie after it. An equal document
    // therefore shows that nothing was adjusted.
    const nlohmann::json before = simhost::DocumentJson(doc);
    Host::Get().FailCall("FX_DeleteMeasures");
    EXPECT_FALSE(Measures(3, 4).DeleteMeasures(kShift));
    Host::Get().ClearFaults();
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before) << "no bookmark, repeat target or region moved or went";
    // This has to be an ASSERT, since the next line reads through the pointer.
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_EQ(Tavi::pException->GetCode(), kTaviAppError);
}

TEST_F(RegionInsertDelete, AHostThatRefusesToInsertLeavesAnErrorPending) {
    // With splits the numbering regions were already split when the host refused: only a
    // pending error lets the command cancel its edit and tell the user.
    for (const TaviMeasureNumberRegionAdjustType adjust : {kShift, kSplit}) {
        // Each adjust type needs its own score, because a refused insertion with kSplit can leave
        // the numbering already divided.
        const int16_t mine = NewScore("Refused", 2, kMeasures);
        ASSERT_TRUE(Host::Get().SetCurrentDocument(mine));
        PutNumbering(mine, 1, 1, 10);
        PutBookmark(mine, 1, 8);
        Host::Get().FailCall("FX_InsertMeasures");
        EXPECT_FALSE(Measures(5, 5).InsertMeasures(2, 0, adjust, u'a')) << "adjust type " << int(adjust);
        Host::Get().ClearFaults();
        EXPECT_EQ(MeasureCount(mine), kMeasures);
        EXPECT_EQ(BookmarkMeasure(mine, 1), 8) << "adjust type " << int(adjust);
        // The cast gives null both when no error is pending and when it is of another type, so the
        // ASSERT below covers the two cases.
        const auto* error = dynamic_cast<const TaviAppError*>(Tavi::pException);
        ASSERT_NE(error, nullptr) << "adjust type " << int(adjust);
        EXPECT_STREQ(error->GetText(), "The host did not insert the measures.");
        // Without this reset the error of the first pass would still be pending in the second, and
        // the check there could pass without a new one.
        delete Tavi::pException;
        Tavi::pException = nullptr;
        ASSERT_TRUE(Host::Get().CloseDocument(mine));
    }
}

TEST_F(RegionInsertDelete, DeletingWithSplitsKeepsTheNumbersAfterTheGap) {
    PutNumbering(doc, 1, 1, 10);
    ASSERT_TRUE(Measures(3, 4).DeleteMeasures(kSplit));
    // The part before the gap keeps region number 1, and the rest becomes region 2, moved back
    // from 5-10 to 3-8.
    EXPECT_EQ(Numberings(doc, 3), (std::vector<Span>{Of(1, 2), Of(3, 8), std::nullopt}));
    // The region after the gap goes on counting from the number its first measure had.
    eUniChar16 text[16] = {};
    // Measure 3 was measure 5 before the deletion and has to go on showing 5. Starting again from
    // 1, or counting by position, would give another text.
    ASSERT_TRUE(FX_GetMeasureNumberString(3, text, 16, 1, 0, kHostInterfaceVersion));
    EXPECT_EQ(Text(text), u"5");
}

TEST_F(RegionInsertDelete, TheLinkedPartsKeepTheirNoteSpacingAcrossTheMove) {
    const int16_t part = Host::Get().AddPart(doc, "Flute");
    // With the part current, the save below goes into the part's view. Each width repeats its
    // measure's digit, so a width that ends up on the wrong measure is easy to spot.
    ASSERT_TRUE(Host::Get().SetCurrentPart(doc, part));
    for (const auto& [measure, width] : {std::pair{5, 555}, std::pair{8, 888}}) {
        // The record starts as a copy of the existing measure, so only the width differs in the
        // part.
        EDTMeasureSpec2014 own = GetMeasure(doc, int16_t(measure));
        own.width = int16_t(width);
        EDataID key = Key(uint16_t(measure));
        ASSERT_TRUE(FX_SaveEData(tag::Meas, &key, &own, sizeof own, kHostInterfaceVersion));
    }
    ASSERT_TRUE(Measures(3, 3).InsertMeasures(2, 0, kShift, u'a'));
    EXPECT_EQ(Host::Get().CurrentPart(doc), part) << "the part is current again";
    // Two measures went in before measure 3, so 5 became 7 and 8 became 10. The widths have to
    // follow the music and not stay with the old numbers.
    EXPECT_EQ(WidthInView(7), 555);
    EXPECT_EQ(WidthInView(10), 888);

    ASSERT_TRUE(Measures(1, 2).DeleteMeasures(kShift));
    EXPECT_EQ(Host::Get().CurrentPart(doc), part);
    // Deleting measures 1-2 moves the same two measures back to 5 and 8, which tests the other
    // direction on records that have already moved once.
    EXPECT_EQ(WidthInView(5), 555);
    EXPECT_EQ(WidthInView(8), 888);
}

TEST_F(RegionInsertDelete, RegionsReachingToTheDocumentsEnd) {
    struct Case {
        twobyte first, last;
        Ends chunk; // after ShiftToRightChunk (unchanged when it answers false)
        bool shifts;
        Ends grown; // after ExpandRight of the region from position 100 to 200
        bool expands;
    };
    // The chunk to the right runs from the measure after the region to the end of the document, so
    // 2-4 gives 5-10, and a region ending at measure 10 has none. ExpandRight moves only the end
    // and still succeeds in the last measure. A region wholly past the document is refused by both
    // and keeps its points.
    const Case cases[] = {
        {2, 4, {5, 0, kMeasures, kEnd}, true, {2, 100, kMeasures, kEnd}, true},
        {9, 9, {10, 0, kMeasures, kEnd}, true, {9, 100, kMeasures, kEnd}, true},
        {3, 10, {3, 0, 10, kEnd}, false, {3, 100, kMeasures, kEnd}, true},
        {10, 10, {10, 0, 10, kEnd}, false, {10, 100, 10, kEnd}, true},
        {11, 12, {11, 0, 12, kEnd}, false, {11, 100, 12, 200}, false},
    };
    for (const Case& c : cases) {
        TaviRegion chunk = Measures(c.first, c.last);
        EXPECT_EQ(chunk.ShiftToRightChunk() != 0, c.shifts) << c.first;
        EXPECT_EQ(EndsOf(chunk), c.chunk) << c.first;
        TaviRegion grown = Measures(c.first, c.last);
        // Positions other than 0 and kEnd show that the start is kept at 100 and that the end at
        // 200 really is replaced.
        grown.start.pos = 100;
        grown.end.pos = 200;
        EXPECT_EQ(grown.ExpandRight() != 0, c.expands) << c.first;
        EXPECT_EQ(EndsOf(grown), c.grown) << c.first;
    }
}

// ---- Staff systems ----

// Twelve measures of 700 EVPU: three to a system, systems 1-3, 4-6, 7-9 and 10-12 once laid out.
// System 3 has a layout of its own (left margin 33) and an expression baseline on staff 1.
class RegionSystems : public FrameworkTest {
protected:
    // The other systems have a left margin of 0, so this value shows in the results which systems
    // took the layout of system 3.
    static constexpr int16_t kOwnMargin = 33;

    void SetUp() override {
        FrameworkTest::SetUp();
        doc = NewScore("Systems", 2, 12);
        for (int16_t measure = 1; measure <= 12; ++measure) {
            EDTMeasureSpec2014 spec = Measure();
            spec.width = 700;
            PutMeasure(doc, measure, spec);
        }
        // The layout run creates the system records, so it has to come before system 3 is read and
        // changed.
        ASSERT_TRUE(simhost::UpdateLayout(doc));
        EDTStaffSystemSpec2005 third = System(3);
        third.left = kOwnMargin;
        Put(doc, tag::StaffSystem, Key(3), third);
        Put(doc, tag::ExpressionAboveBaseline, Key(3, 1, 0), EDTBaseline{{55, 0}, 0, {0, 0}});
        ASSERT_TRUE(Host::Get().SetCurrentDocument(doc));
    }

    EDTStaffSystemSpec2005 System(uint16_t number) const {
        return Get<EDTStaffSystemSpec2005>(doc, tag::StaffSystem, Key(number));
    }

    // Each system as (first measure, last measure, left margin), from system 1 on.
    struct Laid {
        int16_t first, last, left;
        bool operator==(const Laid&) const = default;
    };
    std::vector<Laid> Systems() const {
        std::vector<Laid> systems;
        // The walk stops at the first missing number, so a gap in the system records would cut the
        // list short and fail the comparison.
        for (uint16_t number = 1; Has(doc, tag::StaffSystem, Key(number)); ++number) {
            const EDTStaffSystemSpec2005 system = System(number);
            // The stored end is one past the last measure of the system, so one is taken off to
            // show the range as it is read.
            systems.push_back({system.startMeas, int16_t(system.endMeas - 1), system.left});
        }
        return systems;
    }

    // The systems that have an expression baseline on staff 1.
    std::vector<uint16_t> BaselineSystems() const {
        std::vector<uint16_t> systems;
        // Looking up to number 8, beyond the six systems that the largest case produces, also
        // finds a baseline left behind under an old number.
        for (uint16_t number = 1; number <= 8; ++number)
            if (Has(doc, tag::ExpressionAboveBaseline, Key(number, 1, 0))) systems.push_back(number);
        return systems;
    }

    int16_t doc = 0;
};

TEST_F(RegionSystems, NewSystemsBeforeASystemTakeItsLayoutWhileItMovesOnWithItsOwn) {
    // Measure 8 lies inside system 3, so the new systems go in before its first measure, 7. Two
    // systems of four measures push the old 7-9 to 15-17. The baseline is not copied like the
    // layout but moves with the old system from number 3 to 5.
    ASSERT_TRUE(Measures(8, 8).InsertSystems(2, 4, 0, kShift, u'a'));
    EXPECT_EQ(Systems(),
              (std::vector<Laid>{
                  {1, 3, 0}, {4, 6, 0}, {7, 10, kOwnMargin}, {11, 14, kOwnMargin}, {15, 17, kOwnMargin}, {18, 20, 0}}));
    EXPECT_EQ(BaselineSystems(), (std::vector<uint16_t>{5}));
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(RegionSystems, ASystemFrozenWhereTheNewSystemsGoStaysFrozenWhereItsMeasuresWent) {
    // A freeze record is keyed by the first measure of its system and stores one past the last, so
    // 7 with 10 freezes measures 7-9.
    Put(doc, tag::FreezeSystem, Key(7), EDTFreezeMeasures{10, 1});
    ASSERT_TRUE(Measures(8, 8).InsertSystems(2, 4, 0, kShift, u'a'));
    // The new system takes over the key 7, but its end has to become 11 to cover four measures.
    // Keeping the old 10 would cut it one measure short.
    EXPECT_EQ(Get<EDTFreezeMeasures>(doc, tag::FreezeSystem, Key(7)).endMeas, 11) << "the first new system";
    EXPECT_EQ(Get<EDTFreezeMeasures>(doc, tag::FreezeSystem, Key(11)).endMeas, 15) << "the second new system";
    EXPECT_EQ(Get<EDTFreezeMeasures>(doc, tag::FreezeSystem, Key(15)).endMeas, 18) << "the old system, moved on";
    EXPECT_EQ(Systems()[4], (Laid{15, 17, kOwnMargin}));
}

TEST_F(RegionSystems, ASystemFrozenAfterTheNewSystemsMovesOnWithItsMeasures) {
    Put(doc, tag::FreezeSystem, Key(10), EDTFreezeMeasures{13, 1});
    ASSERT_TRUE(Measures(8, 8).InsertSystems(2, 4, 0, kShift, u'a'));
    // Eight measures went in before it, so the key moves from 10 to 18 and the end from 13 to 21.
    EXPECT_EQ(Get<EDTFreezeMeasures>(doc, tag::FreezeSystem, Key(18)).endMeas, 21);
    EXPECT_FALSE(Has(doc, tag::FreezeSystem, Key(10))) << "measure 10 is now inside the second new system";
    // System 3 was not frozen here, yet the second new system has a freeze record, so new systems
    // get theirs whatever the old one had.
    EXPECT_EQ(Get<EDTFreezeMeasures>(doc, tag::FreezeSystem, Key(11)).endMeas, 15);
}

TEST_F(RegionSystems, DeletingASystemDropsItsFreezeRecordAndMovesTheLaterOnesBack) {
    Put(doc, tag::FreezeSystem, Key(4), EDTFreezeMeasures{7, 1});
    Put(doc, tag::FreezeSystem, Key(10), EDTFreezeMeasures{13, 1});
    // Measure 5 stands for its whole system, so measures 4-6 go and the later freeze record moves
    // back by three, from 10-12 to 7-9.
    ASSERT_TRUE(Measures(5, 5).DeleteSystems(kShift));
    EXPECT_FALSE(Has(doc, tag::FreezeSystem, Key(4))) << "the system that starts at 4 now was never frozen";
    EXPECT_EQ(Get<EDTFreezeMeasures>(doc, tag::FreezeSystem, Key(7)).endMeas, 10);
    EXPECT_FALSE(Has(doc, tag::FreezeSystem, Key(10)));
}

TEST_F(RegionSystems, NewSystemsAfterASystemTakeTheLayoutOfTheSystemBeforeThem) {
    // The new system of two measures follows system 3 as 10-11 and takes its margin, while the old
    // 10-12 moves to 12-14 with its own margin of 0.
    ASSERT_TRUE(Measures(8, 8).InsertSystems(1, 2, 1, kShift, u'a'));
    EXPECT_EQ(Systems(),
              (std::vector<Laid>{{1, 3, 0}, {4, 6, 0}, {7, 9, kOwnMargin}, {10, 11, kOwnMargin}, {12, 14, 0}}));
    // System 3 did not move, and the new system gets no copy of its baseline.
    EXPECT_EQ(BaselineSystems(), (std::vector<uint16_t>{3}));
}

TEST_F(RegionSystems, DeletingASystemMovesTheFollowingLayoutsAndBaselinesUp) {
    ASSERT_TRUE(Measures(5, 5).DeleteSystems(kShift));
    EXPECT_EQ(Systems(), (std::vector<Laid>{{1, 3, 0}, {4, 6, kOwnMargin}, {7, 9, 0}}));
    // System 3 became system 2, and its baseline has to follow under the new number and leave none
    // under the old one.
    EXPECT_EQ(BaselineSystems(), (std::vector<uint16_t>{2}));
    EXPECT_EQ(MeasureCount(doc), 9);
}

TEST_F(RegionSystems, ARegionWidensToTheSystemsItTouches) {
    TaviRegion region = Measures(5, 8);
    // A start inside the measure shows that widening resets the position as well as the measure:
    // 5:512 lies in system 2 and goes to 4:0, and the end in measure 8 goes to the end of measure
    // 9.
    region.start.pos = 512;
    region.ExpandToSystemRegions();
    EXPECT_EQ(EndsOf(region), (Ends{4, 0, 9, kEnd}));
}

} // namespace
