// Beat charts: storing an element keeps the chain of spans gapless (cutting the element before
// it, absorbing the elements it covers, rescaling to the one that follows) and the measure's
// positioning mode in step; deleting leaves the chart's anchor at position 0; charts of several
// elements are converted to fixed positions; the item engine copies and clears elements; and the
// whole spacing of a measure is loaded, restored, copied and deleted at once.
#include "FrameworkTest.h"
#include "ScoreRecords.h"

#include "entries/TaviBeatChartElement.h"
#include "entries/TaviPalvorin.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviMeasAttributes.h"
#include "score/TaviPartView.h"
#include "score/TaviRegion.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using namespace score_records;
using simhost::Host;

namespace {

// An element as the tests read and write it: position (EDU), horizontal span (EVPU) and the
// second position value.
struct Span {
    // 32 bits wide because positions go beyond 32767: one chart below has an element at 33792,
    // which 16 bits would turn into a negative number.
    int32_t pos;
    int16_t start, end, second;
    // Memberwise equality, so that whole charts can be compared as vectors of spans.
    bool operator==(const Span&) const = default;
};

// Lets a failed comparison show spans readably, for example {1024: 60-90 /1}.
std::ostream& operator<<(std::ostream& out, const Span& span) {
    return out << "{" << span.pos << ": " << span.start << "-" << span.end << " /" << span.second << "}";
}

// Fields that Span does not carry stay 0 through the value initialisation.
MyEDTBeatChartElement Record(const Span& span) {
    MyEDTBeatChartElement record{};
    record.eduPos = span.pos;
    record.hStart = span.start;
    record.hEnd = span.end;
    record.secondPos = span.second;
    return record;
}

// The inverse of Record: it drops the fields a Span has no room for, so comparisons made through
// it say nothing about them.
Span SpanOf(const MyEDTBeatChartElement& record) {
    return {record.eduPos, record.hStart, record.hEnd, record.secondPos};
}

// A header: measure duration, total width, element count.
MyEDTBeatChartElement Header(int32_t duration, int16_t width, int16_t count = 1) {
    // The header shares the element's record type, so its fields carry other meanings: eduPos
    // holds a duration and not a position. The count is not the number of stored elements. A chart
    // with fixed positions keeps 1 here however many elements follow, while 2 in the conversion
    // cases marks spans still counted from the second position values.
    MyEDTBeatChartElement header{};
    header.eduPos = duration;
    header.hStart = width;
    header.hEnd = count;
    header.value10 = 1;
    return header;
}

// Charts are written as raw records and read back the same way, so that the results of the element
// class are checked against the document and not against its own view of it.
class BeatChartTest : public FrameworkTest {
public:
    void SetUp() override {
        FrameworkTest::SetUp();
        document = NewScore("Spacing", 2, 4); // measures of 4096 EDU, 240 EVPU wide
    }

    // A chart put straight into the document, the measure's positioning mode set to 2.
    void PutChart(int16_t doc, uint16_t measure, const MyEDTBeatChartElement& header, const std::vector<Span>& spans) {
        // Incidence 0 is the header and elements follow from 1 without a gap. Nothing is
        // normalised on this path, so a case can set up spans that Commit would not produce
        // itself. Records beyond the given spans are not removed, so the measure should have no
        // longer chart before.
        Put(doc, tag::BeatChartElement, Key(measure, 0), header);
        for (size_t i = 0; i < spans.size(); ++i)
            Put(doc, tag::BeatChartElement, Key(measure, uint16_t(i + 1)), Record(spans[i]));
        // Changes the existing measure record, so a case that replaces the measure has to do so
        // before it calls PutChart, or the mode is lost again.
        SetMode(doc, measure, 2);
    }
    // The elements of the measure's chart (incidences 1, 2 ...).
    static std::vector<Span> Spans(int16_t doc, uint16_t measure) {
        std::vector<Span> spans;
        // Stops at the first missing incidence. An element behind a gap would therefore not show
        // up, and a measure without elements gives an empty vector whether or not it has a header.
        for (uint16_t inci = 1; Has(doc, tag::BeatChartElement, Key(measure, inci)); ++inci)
            spans.push_back(SpanOf(Get<MyEDTBeatChartElement>(doc, tag::BeatChartElement, Key(measure, inci))));
        return spans;
    }
    static bool HasHeader(int16_t doc, uint16_t measure) { return Has(doc, tag::BeatChartElement, Key(measure, 0)); }
    // The header's duration, width and count.
    static std::vector<int32_t> HeaderValues(int16_t doc, uint16_t measure) {
        // Reads incidence 0 without asking whether it exists; cases that expect no chart use
        // HasHeader.
        const auto header = Get<MyEDTBeatChartElement>(doc, tag::BeatChartElement, Key(measure, 0));
        return {header.eduPos, header.hStart, header.hEnd};
    }
    // The positioning mode is the low three bits of measFlags1; the other bits are masked off.
    static int Mode(int16_t doc, int16_t measure) { return GetMeasure(doc, measure).measFlags1 & 7; }
    static void SetMode(int16_t doc, int16_t measure, uint16_t mode) {
        EDTMeasureSpec2014 record = GetMeasure(doc, measure);
        // Only the three mode bits are replaced, so the other flags and the width survive. The
        // mode itself is not masked: a value above 7 would spill into the neighbouring flags.
        record.measFlags1 = uint16_t((record.measFlags1 & ~7) | mode);
        PutMeasure(doc, measure, record);
    }
    // A region over the whole measure on both staves, its walk standing on slot 1.
    static TaviRegion Walking(twobyte measure) {
        // The wrappers get a pointer to the region, so the caller keeps the returned one in a
        // local that outlives them.
        TaviRegion region;
        const EREGION points{{0, 1, measure, 0}, {0, 2, measure, kEndOfMeasure}};
        region.Init(&points);
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_TRUE(region.MoveFirstMeas(1));
        return region;
    }
    // A new element of measure to be stored: position, span and the position it reaches to.
    static TaviBeatChartElement NewElement(uint16_t measure, int32_t pos, int16_t start, int16_t end,
                                           int32_t next = 0) {
        // Incidence -1 stands for an element without a place in the chart yet; Commit finds the
        // place from eduPos. A next position of 0 means that none is given, and the element then
        // reaches to whichever element follows it.
        TaviBeatChartElement element(nullptr, nullptr, measure, -1);
        element.eduPos = pos;
        element.hStart = start;
        element.hEnd = end;
        element.nextPos = next;
        return element;
    }

    // The score made by SetUp. Cases with a second document keep this one as the source and pass
    // the number of each explicitly to the helpers.
    int16_t document = 0;
};

// One Commit at 2048 has to produce three records: the header, an element at 0 and the new one.
// The cut falls at 240 * 2048 / 4096 = 120. The new element is given as 0-0, so its span of
// 120-240 comes entirely from the chart.
TEST_F(BeatChartTest, StoringTheFirstElementMakesTheHeaderAndPositionsTheMeasureByItsChart) {
    ASSERT_EQ(Mode(document, 2), 0);
    TaviBeatChartElement element = NewElement(2, 2048, 0, 0);
    ASSERT_TRUE(element.Commit());

    EXPECT_EQ(HeaderValues(document, 2), (std::vector<int32_t>{4096, 240, 1})) << "duration, width, one element";
    EXPECT_EQ(Spans(document, 2), (std::vector<Span>{{0, 0, 120, 0}, {2048, 120, 240, 1}}))
        << "the empty first element made at 0 is cut at the new one, which runs to the total width";
    EXPECT_EQ(Mode(document, 2), 2);
    EXPECT_EQ(GetMeasure(document, 2).width, 240) << "the rest of the measure record stays";
    EXPECT_TRUE(element.IsLoaded());
    EXPECT_EQ(element.GetInci(), 2) << "reloaded from the chart at its position";
    const int32_t next = element.nextPos;
    EXPECT_EQ(next, 4096) << "the last element reaches to the measure's duration";
    // The neighbouring measure gets no chart.
    EXPECT_TRUE(Spans(document, 3).empty());
}

TEST_F(BeatChartTest, AnEmptyFirstElementIsStillWritten) {
    // In a measure of no width the first element at 0 spans 0-0: every byte of it is 0.
    auto narrow = GetMeasure(document, 1);
    // With a total width of 0 the cut at 2048 also falls at 0, so the positions alone tell the two
    // elements apart.
    narrow.width = 0;
    PutMeasure(document, 1, narrow);
    TaviBeatChartElement element = NewElement(1, 2048, 0, 0);
    ASSERT_TRUE(element.Commit());
    // Had the all-zero record been skipped, Spans would find nothing at incidence 1 and return an
    // empty vector.
    EXPECT_EQ(Spans(document, 1), (std::vector<Span>{{0, 0, 0, 0}, {2048, 0, 0, 1}}));
}

// One case of storing: the chart before, the element stored and the chart expected after.
struct StoreRow {
    const char* sentence;
    // A multiple of 1024, because the measure is built from whole beats of 1024 EDU.
    int32_t duration; // of the measure (EDU)
    // Must not be empty: the end of its last span is taken as the total width of the chart.
    std::vector<Span> before;
    Span stored;
    int32_t next; // the position the stored element reaches to (0: not given)
    std::vector<Span> after;
};

// Found by the test library when it prints a parameter; without it the row would appear as a dump
// of bytes.
void PrintTo(const StoreRow& row, std::ostream* out) {
    *out << row.sentence;
}

// The fixture already is a test class, so only the parameter interface is added; a second test
// base would make the class ambiguous.
class Storing : public BeatChartTest, public ::testing::WithParamInterface<StoreRow> {};

TEST_P(Storing, KeepsTheChainOfSpans) {
    const StoreRow& row = GetParam();
    // The measure gets as many beats as the duration needs, 40960 / 1024 = 40 for the longest row.
    // It is written before the chart, whose mode would otherwise be overwritten.
    PutMeasure(document, 1, Measure(int16_t(row.duration / 1024), 1024));
    const int16_t width = row.before.back().end;
    PutChart(document, 1, Header(row.duration, width), row.before);

    TaviBeatChartElement element = NewElement(1, row.stored.pos, row.stored.start, row.stored.end, row.next);
    ASSERT_TRUE(element.Commit()) << row.sentence;
    EXPECT_EQ(Spans(document, 1), row.after) << row.sentence;
    // Duration, width and count are the same after each row: storing moves borders inside the
    // chart and leaves its total width alone.
    EXPECT_EQ(HeaderValues(document, 1), (std::vector<int32_t>{row.duration, width, 1})) << row.sentence;
    // Commit reloads the element, so this also shows that it came back from the right place in the
    // chart.
    const int32_t loadedPos = element.eduPos;
    EXPECT_EQ(loadedPos, row.stored.pos) << row.sentence;
    EXPECT_EQ(Mode(document, 1), 2) << row.sentence;
}

// The element before is cut in proportion to EDU, the stored one keeps its own width from there,
// the elements after it are pushed along and the last one ends at the total width. Second row: 120
// * 1024 / 2048 = 60, then 60-90, then 90-240. In the rescaling row the first cut is 120 * 1024 /
// 3072 = 40; 80 EVPU meant for 1024 EDU become 160 for the 2048 EDU up to the follower, giving
// 40-200. In the last row 100 * 1024 / 33792 rounds to 3.
INSTANTIATE_TEST_SUITE_P(
    Charts, Storing,
    ::testing::Values(
        StoreRow{"an element at 512 of a 0-100 span over 1024 EDU takes the span from 50",
                 1024,
                 {{0, 0, 100, 0}},
                 {512, 0, 0, 0},
                 0,
                 {{0, 0, 50, 0}, {512, 50, 100, 1}}},
        StoreRow{"an element between two: the earlier one is cut, the later one follows on and ends the chart",
                 4096,
                 {{0, 0, 120, 0}, {2048, 120, 240, 1}},
                 {1024, 0, 30, 0},
                 2048,
                 {{0, 0, 60, 0}, {1024, 60, 90, 1}, {2048, 90, 240, 1}}},
        StoreRow{"an element reaching past the next one absorbs it",
                 4096,
                 {{0, 0, 60, 0}, {1024, 60, 120, 1}, {2048, 120, 180, 1}, {3072, 180, 240, 1}},
                 {1024, 60, 150, 0},
                 3072,
                 {{0, 0, 60, 0}, {1024, 60, 150, 1}, {3072, 150, 240, 1}}},
        StoreRow{"an element reaching to a later position than the follower's is rescaled to the follower",
                 4096,
                 {{0, 0, 120, 0}, {3072, 120, 240, 1}},
                 {1024, 0, 80, 0},
                 2048,
                 {{0, 0, 40, 0}, {1024, 40, 200, 1}, {3072, 200, 240, 1}}},
        StoreRow{"without a next position the element reaches to the next element: nothing is absorbed",
                 4096,
                 {{0, 0, 60, 0}, {2048, 60, 120, 1}, {3072, 120, 240, 1}},
                 {1024, 0, 20, 0},
                 0,
                 {{0, 0, 30, 0}, {1024, 30, 50, 1}, {2048, 50, 110, 1}, {3072, 110, 240, 1}}},
        StoreRow{"positions beyond 32767 EDU stay apart",
                 40960,
                 {{0, 0, 100, 0}, {33792, 100, 200, 1}},
                 {1024, 0, 0, 0},
                 0,
                 {{0, 0, 3, 0}, {1024, 3, 3, 1}, {33792, 3, 200, 1}}}));

// The copy starts with a span of 0-0, so the 120 EVPU it ends up with can only come from the
// pending width. The element at 0 is cut to 60, the copy takes 60-180 and the last element is left
// with 180-240.
TEST_F(BeatChartTest, AnElementCopiedWithItsWidthCarriesItIntoTheChart) {
    PutChart(document, 1, Header(4096, 240), {{0, 0, 120, 0}, {2048, 120, 240, 1}});
    TaviBeatChartElement source(nullptr, nullptr, 1, 1);
    ASSERT_TRUE(source.Load());
    TaviBeatChartElement copy = NewElement(1, 0, 0, 0);
    ASSERT_TRUE(copy.CopyAttributes(source));
    EXPECT_EQ(copy.GetPendingWidth(), 120) << "the span of the source";
    // Position and reach are set after the copy, so that nothing taken from the source can replace
    // them.
    copy.eduPos = 1024;
    copy.nextPos = 2048;
    ASSERT_TRUE(copy.Commit());
    // Commit uses the pending width up, so it does not linger for a later store.
    EXPECT_EQ(copy.GetPendingWidth(), 0);
    EXPECT_EQ(Spans(document, 1), (std::vector<Span>{{0, 0, 60, 0}, {1024, 60, 180, 1}, {2048, 180, 240, 1}}));
}

// Each span starts at its second position value and is as wide as the larger of its own width and
// the distance to the next value. The first gets max(50, 70 - 10) = 60 and becomes 10-70; the last
// has no next value and becomes 70-100.
TEST_F(BeatChartTest, ChartsOfSeveralElementsAreConvertedToFixedPositions) {
    // Spans counted from the second position values: 10-70 (the distance to the next value is
    // wider than 0-50), then 30 wide.
    PutChart(document, 1, Header(4096, 500, 2), {{0, 0, 50, 10}, {2048, 0, 30, 70}});
    ASSERT_TRUE(TaviBeatChartElement::TransitionChartToFixed(1));
    EXPECT_EQ(Spans(document, 1), (std::vector<Span>{{0, 10, 70, 0}, {2048, 70, 100, 1}}));
    // The total width is now the end of the last span, 100 in place of 500, and the count drops to
    // 1, which marks the chart as converted.
    EXPECT_EQ(HeaderValues(document, 1), (std::vector<int32_t>{4096, 100, 1}));

    EXPECT_FALSE(TaviBeatChartElement::TransitionChartToFixed(2)) << "no header";
    // The second position value of 3 would move the start if the chart were converted, so an
    // unchanged 5-240 shows that a count of 1 leaves the spans alone.
    PutChart(document, 3, Header(4096, 240, 1), {{0, 5, 240, 3}});
    ASSERT_TRUE(TaviBeatChartElement::TransitionChartToFixed(3));
    EXPECT_EQ(Spans(document, 3), (std::vector<Span>{{0, 5, 240, 3}})) << "one element: nothing changes";
}

// The conversion first gives 10-70 and 70-100. The cut at 1024 then falls halfway through the
// first span, at 10 + 60 / 2 = 40. The stored element has no width, so it stays at 40-40, and the
// last one runs from there to the total width of 100.
TEST_F(BeatChartTest, StoringIntoAChartOfSeveralElementsConvertsItFirst) {
    PutChart(document, 1, Header(4096, 500, 2), {{0, 0, 50, 10}, {2048, 0, 30, 70}});
    TaviBeatChartElement element = NewElement(1, 1024, 0, 0, 2048);
    ASSERT_TRUE(element.Commit());
    EXPECT_EQ(Spans(document, 1), (std::vector<Span>{{0, 10, 40, 0}, {1024, 40, 40, 1}, {2048, 40, 100, 1}}));
    EXPECT_EQ(HeaderValues(document, 1), (std::vector<int32_t>{4096, 100, 1}));
}

// The derived fields come from the neighbours in the chart: the first element takes its next
// position, 2048, and its next second position, 7, from the second one. The last element has no
// follower and reaches to the duration in the header, 4096.
TEST_F(BeatChartTest, LoadingFillsTheDerivedFields) {
    PutChart(document, 1, Header(4096, 240, 2), {{0, 0, 120, 0}, {2048, 120, 240, 7}});
    TaviBeatChartElement first(nullptr, nullptr, 1, 1), last(nullptr, nullptr, 1, 2), header(nullptr, nullptr, 1, 0);
    ASSERT_TRUE(first.Load());
    ASSERT_TRUE(last.Load());
    ASSERT_TRUE(header.Load());
    const std::vector<int32_t> derived{first.nextPos,    first.moreThanOne,  first.nextSecondPos, last.nextPos,
                                       last.moreThanOne, last.nextSecondPos, header.moreThanOne,  header.nextSecondPos};
    EXPECT_EQ(derived, (std::vector<int32_t>{2048, 1, 7, 4096, 1, 2, 1, 0}));

    TaviBeatChartElement raw(nullptr, nullptr, 1, 1);
    // The raw setting has to be made before Load, as it decides whether the derived fields are
    // filled.
    raw.SetRaw(1);
    ASSERT_TRUE(raw.Load());
    const int32_t rawNext = raw.nextPos;
    EXPECT_EQ(rawNext, 0) << "a raw load takes the record as stored";
    EXPECT_EQ(first.LastInciInMeasure(), 2);
    // Measure 2 has no chart, which gives -1 and not 0, the incidence of a header.
    EXPECT_EQ(TaviBeatChartElement(nullptr, nullptr, 2, 1).LastInciInMeasure(), -1);
}

// Two kinds of lookup: LoadForDuraPos wants an element exactly at the position,
// LoadInciBeforeDuraPos the last one strictly before it. So 3072 finds the element at 1024,
// although one stands at 3072 itself, and before 0 there is nothing to find.
TEST_F(BeatChartTest, ElementsAreFoundByPosition) {
    PutChart(document, 1, Header(4096, 240), {{0, 0, 60, 0}, {1024, 60, 120, 1}, {3072, 120, 240, 1}});
    TaviBeatChartElement element(nullptr, nullptr, 1, -1);
    ASSERT_TRUE(element.LoadForDuraPos(1024));
    EXPECT_EQ(element.GetInci(), 2);
    EXPECT_FALSE(element.LoadForDuraPos(2048));
    ASSERT_TRUE(element.LoadInciBeforeDuraPos(3072));
    EXPECT_EQ(element.GetInci(), 2);
    ASSERT_TRUE(element.LoadInciBeforeDuraPos(4000));
    EXPECT_EQ(element.GetInci(), 3);
    EXPECT_FALSE(element.LoadInciBeforeDuraPos(0));
}

// One case of scaling: an element's position, reach and span, the new duration, and the end and
// reach expected.
struct ScaleRow {
    const char* sentence;
    int32_t pos, next;
    int16_t start, end;
    int32_t duration;
    int16_t scaledEnd;
    int32_t scaledNext;
};

void PrintTo(const ScaleRow& row, std::ostream* out) {
    *out << row.sentence;
}

class Scaling : public BeatChartTest, public ::testing::WithParamInterface<ScaleRow> {};

// Scaling works on the object alone, so no chart is put into the document. The start stays where
// it is, the width is multiplied by the new duration over the old one, and the next position
// becomes the position plus the new duration.
TEST_P(Scaling, KeepsEVPUPerEDU) {
    const ScaleRow& row = GetParam();
    TaviBeatChartElement element = NewElement(1, row.pos, row.start, row.end, row.next);
    element.ScaleEDUWidthTo(row.duration);
    const int16_t end = element.hEnd;
    const int32_t next = element.nextPos;
    EXPECT_EQ(end, row.scaledEnd) << row.sentence;
    EXPECT_EQ(next, row.scaledNext) << row.sentence;
}

// From the later position: 40 EVPU over 1024 EDU become 80 over 2048, so the end is 40 + 80 = 120
// and the reach 1024 + 2048 = 3072. The rounding applies to the width and not to the end: 3 * 512
// / 1024 = 1.5 gives 2, and -1.5 gives -2, hence 10 - 2 = 8. In the last row position and reach
// are equal; there is no old duration to divide by, so the width of 40 is kept.
INSTANTIATE_TEST_SUITE_P(
    Spans, Scaling,
    ::testing::Values(ScaleRow{"half the duration, half the width", 0, 1024, 0, 100, 512, 50, 512},
                      ScaleRow{"a half rounds away from zero", 0, 1024, 0, 3, 512, 2, 512},
                      ScaleRow{"a negative half rounds away from zero", 0, 1024, 10, 7, 512, 8, 512},
                      ScaleRow{"from a later position", 1024, 2048, 40, 80, 2048, 120, 3072},
                      ScaleRow{"a span of no duration keeps its width", 512, 512, 0, 40, 100, 40, 612}));

// The previous element grows from 60-120 to 60-240, so the chart stays gapless and its total width
// holds.
TEST_F(BeatChartTest, DeletingAnElementHandsItsEndToThePreviousOne) {
    PutChart(document, 1, Header(4096, 240), {{0, 0, 60, 0}, {1024, 60, 120, 1}, {2048, 120, 240, 1}});
    TaviBeatChartElement element(nullptr, nullptr, 1, 3);
    ASSERT_TRUE(element.Load());
    ASSERT_TRUE(element.Delete());
    EXPECT_EQ(Spans(document, 1), (std::vector<Span>{{0, 0, 60, 0}, {1024, 60, 240, 1}}));
    EXPECT_TRUE(HasHeader(document, 1));
    EXPECT_EQ(Mode(document, 1), 2);
}

// Deleting the anchor sets its start and second position value to 0 and leaves its end at 120, so
// the following element still joins on. This counts as success because something changed.
TEST_F(BeatChartTest, TheElementAtPositionZeroIsOnlyReset) {
    PutChart(document, 1, Header(4096, 240), {{0, 30, 120, 4}, {2048, 120, 240, 1}});
    TaviBeatChartElement anchor(nullptr, nullptr, 1, 1);
    ASSERT_TRUE(anchor.Load());
    ASSERT_TRUE(anchor.Delete());
    EXPECT_EQ(Spans(document, 1), (std::vector<Span>{{0, 0, 120, 0}, {2048, 120, 240, 1}}));
    // Loads the reset record, so that the second Delete starts from the stored state.
    ASSERT_TRUE(anchor.LoadInci(1));
    EXPECT_FALSE(anchor.Delete()) << "already at 0: it cannot go";
    EXPECT_EQ(Spans(document, 1).size(), 2u);
}

TEST_F(BeatChartTest, DeletingTheLastElementDeletesTheHeaderAndTheChartPositioning) {
    // The only element stands at 512 and not at 0, so the rule that keeps the anchor does not
    // apply and the chart can become empty.
    PutChart(document, 1, Header(4096, 240), {{512, 0, 240, 1}});
    TaviBeatChartElement element(nullptr, nullptr, 1, 1);
    ASSERT_TRUE(element.Load());
    ASSERT_TRUE(element.Delete());
    EXPECT_FALSE(HasHeader(document, 1));
    // Without a chart the mode goes from 2 to 1, not back to the 0 of a new measure.
    EXPECT_EQ(Mode(document, 1), 1);
}

// Here the anchor goes too: deleting incidence 0 removes the elements along with the header,
// unlike deleting an element at position 0.
TEST_F(BeatChartTest, DeletingTheHeaderDeletesTheWholeChart) {
    PutChart(document, 1, Header(4096, 240), {{0, 0, 60, 0}, {1024, 60, 240, 1}});
    PutChart(document, 2, Header(4096, 240), {{0, 0, 240, 0}});
    TaviBeatChartElement header(nullptr, nullptr, 1, 0);
    ASSERT_TRUE(header.Load());
    ASSERT_TRUE(header.Delete());
    EXPECT_FALSE(HasHeader(document, 1));
    EXPECT_TRUE(Spans(document, 1).empty());
    EXPECT_EQ(Mode(document, 1), 1);
    EXPECT_EQ(Spans(document, 2).size(), 1u) << "another measure's chart stays";
    TaviBeatChartElement again(nullptr, nullptr, 1, 0);
    EXPECT_FALSE(again.Delete()) << "nothing left to delete is no success";
}

TEST_F(BeatChartTest, ClearingARegionKeepsTheHeaderAndTheAnchor) {
    PutChart(document, 1, Header(4096, 240), {{0, 0, 60, 0}, {1024, 60, 120, 1}, {2048, 120, 240, 1}});
    const TaviRegion whole = Walking(1);
    TaviBeatChartElement element(&whole, nullptr, 1, 0);
    ASSERT_TRUE(element.ClearMeasOther(TaviMeas(1, 1)));
    // The elements at 1024 and 2048 are gone and their space has passed back to the anchor, which
    // now spans the full 240 EVPU.
    EXPECT_EQ(Spans(document, 1), (std::vector<Span>{{0, 0, 240, 0}}));
    EXPECT_TRUE(HasHeader(document, 1));
    EXPECT_EQ(Mode(document, 1), 2);
}

// Elements are copied by storing them one by one, so the target's spans follow from its own
// duration and width. That is why the source's border at 90 does not reappear in the target.
TEST_F(BeatChartTest, TheEngineCopiesElementsIntoAMeasureWithoutChart) {
    PutChart(document, 1, Header(4096, 240), {{0, 0, 90, 0}, {2048, 90, 240, 1}});
    const TaviRegion from = Walking(1), to = Walking(2);
    TaviBeatChartElement source(&from, nullptr, 1, 0), target(&to, nullptr, 2, 0);
    ASSERT_TRUE(target.CopyMeasOther(source, TaviMeas(1, 1), TaviMeas(2, 1), 0, 0, 1, 0));
    // The header is not copied: the target's chart is made for its own measure, and each element
    // stored cuts the chart by EDU (the element at 2048 halves the 240 EVPU).
    EXPECT_EQ(Spans(document, 2), (std::vector<Span>{{0, 0, 120, 0}, {2048, 120, 240, 1}}));
    EXPECT_EQ(HeaderValues(document, 2), (std::vector<int32_t>{4096, 240, 1}));
    EXPECT_EQ(Mode(document, 2), 2);
    EXPECT_EQ(Spans(document, 1), (std::vector<Span>{{0, 0, 90, 0}, {2048, 90, 240, 1}})) << "the source stays";

    const TaviRegion later = Walking(3);
    TaviBeatChartElement shifted(&later, nullptr, 3, 0);
    // The source elements land at 1024 and 3072, and an anchor at 0 is made for the new chart. The
    // first cut is 240 * 1024 / 4096 = 60. The second divides the remaining 60-240 over 3072 EDU:
    // 60 + 180 * 2048 / 3072 = 180.
    ASSERT_TRUE(shifted.CopyMeasOther(source, TaviMeas(1, 1), TaviMeas(3, 1), 1024, 0, 1, 0));
    EXPECT_EQ(Spans(document, 3), (std::vector<Span>{{0, 0, 60, 0}, {1024, 60, 180, 1}, {3072, 180, 240, 1}}))
        << "moved by 1024 EDU: the chart is cut at 1024 and at 3072";
}

TEST_F(BeatChartTest, ElementsAreTheSameByPositionAndTheHeaderNever) {
    PutChart(document, 1, Header(4096, 240), {{0, 0, 90, 0}, {2048, 90, 240, 1}});
    PutChart(document, 2, Header(4096, 240), {{0, 0, 120, 0}, {1024, 120, 240, 1}});
    // Returns the loaded element by value; the check inside is an EXPECT because a lambda with a
    // result cannot hold a fatal assertion.
    auto loaded = [](uint16_t measure, twobyte inci) {
        TaviBeatChartElement element(nullptr, nullptr, measure, inci);
        EXPECT_TRUE(element.Load());
        return element;
    };
    const TaviBeatChartElement header1 = loaded(1, 0), header2 = loaded(2, 0);
    const TaviBeatChartElement zero1 = loaded(1, 1), zero2 = loaded(2, 1), half = loaded(1, 2), quarter = loaded(2, 2);
    EXPECT_TRUE(zero1.IsSameMeasOther(zero2, 0)) << "both at position 0, whatever their spans";
    EXPECT_FALSE(half.IsSameMeasOther(quarter, 0));
    // Both headers hold 4096 in eduPos, so a plain comparison of positions would call them the
    // same.
    EXPECT_FALSE(header1.IsSameMeasOther(header2, 0)) << "headers of equal measures";
}

// Position and reach move by the same 1024 EDU, 0 to 1024 and 2048 to 3072, so the copied element
// covers the same duration as its source.
TEST_F(BeatChartTest, AnElementCopiedToAShiftedPositionMovesItsReachAlong) {
    PutChart(document, 1, Header(4096, 240), {{0, 0, 90, 0}, {2048, 90, 240, 1}});
    const TaviRegion from = Walking(1), to = Walking(3);
    TaviBeatChartElement source(&from, nullptr, 1, 1);
    ASSERT_TRUE(source.Load());
    ASSERT_EQ(source.nextPos, 2048);
    TaviBeatChartElement target(&to, nullptr, 1, -1); // still on the source's measure
    ASSERT_TRUE(target.CopyMeasOtherAttributes(source, 1024, 0, 0));
    EXPECT_EQ(target.MeasNum(), 3) << "the target region's measure";
    EXPECT_EQ(target.eduPos, 1024);
    EXPECT_EQ(target.nextPos, 3072);
}

// A wrong type is reported without a C++ throw: the method returns false and leaves an exception
// object in Tavi::pException that names the method.
TEST_F(BeatChartTest, OnlyElementsOfTheKindAreCopiedOrCompared) {
    PutChart(document, 1, Header(4096, 240), {{0, 0, 240, 0}});
    TaviBeatChartElement element(nullptr, nullptr, 1, 1);
    ASSERT_TRUE(element.Load());
    TaviPalvorin spacing(1, nullptr, nullptr);
    EXPECT_FALSE(element.IsSameMeasOther(spacing, 0));
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_STREQ(Tavi::pException->GetWhere(),
                 "virtual tbool TaviBeatChartElement::IsSameMeasOther(const TaviMeasOther &, const TimeEdu32) const");
    EXPECT_STREQ(static_cast<const TaviAppError*>(Tavi::pException)->GetText(), "dynamic_cast failed.");

    // The first exception is deleted and the pointer cleared, so that the next check can only pass
    // on a newly set one.
    delete Tavi::pException;
    Tavi::pException = nullptr;
    EXPECT_FALSE(element.CopyAttributes(TaviMeas(1, 1)));
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_STREQ(Tavi::pException->GetWhere(),
                 "virtual tbool TaviBeatChartElement::CopyAttributes(const TaviEnigmaData &)");
    const int16_t end = element.hEnd;
    EXPECT_EQ(end, 240) << "nothing was taken";
}

// The two documents give measure 1 different widths, 500 and 240, so that a measure record taken
// from the wrong one would be noticed.
TEST_F(BeatChartTest, TheModeIsSetInTheCurrentDocumentsMeasureAlsoThroughAnotherDocumentsCache) {
    const int16_t source = document;
    auto wide = GetMeasure(source, 1);
    wide.width = 500;
    PutMeasure(source, 1, wide);
    const int16_t target = NewScore("Target", 2, 4); // current
    PutChart(target, 1, Header(4096, 240), {{0, 0, 240, 0}});
    TaviEnigmaCache cache(TaviPartView(TaviDoc(source), 0));
    // The source is made current while its measure is loaded and put into the cache; the target
    // has to be current again before the deletion.
    ASSERT_TRUE(Host::Get().SetCurrentDocument(source));
    TaviMeas sourceMeasure(1, 0);
    ASSERT_TRUE(sourceMeasure.Load());
    ASSERT_TRUE(sourceMeasure.CacheThis(cache, 0, 0));
    ASSERT_TRUE(Host::Get().SetCurrentDocument(target));

    // A wrapper bound to the other document's cache deletes a chart of the current document.
    TaviBeatChartElement header(nullptr, &cache, 1, 0);
    ASSERT_TRUE(header.Delete());
    EXPECT_FALSE(HasHeader(target, 1));
    EXPECT_EQ(Mode(target, 1), 1);
    EXPECT_EQ(GetMeasure(target, 1).width, 240) << "not the other document's measure written over this one's";
    EXPECT_EQ(GetMeasure(source, 1).width, 500);
}

// ---- The spacing of a whole measure ----

TEST_F(BeatChartTest, SpacingIsRestoredAsItWasLoaded) {
    PutChart(document, 1, Header(4096, 240), {{0, 0, 60, 0}, {1024, 60, 240, 1}});
    TaviPalvorin spacing(1, nullptr, nullptr);
    ASSERT_TRUE(spacing.Load());
    ASSERT_EQ(spacing.Chart().size(), 3u) << "header and two elements";
    // Index 0 of the snapshot is the header, so index 1 is the first element.
    const int32_t derivedNext = spacing.Chart()[1].nextPos;
    EXPECT_EQ(derivedNext, 1024) << "read with the derived fields";

    // The chart changes in the meantime: one more element, another width.
    TaviBeatChartElement element = NewElement(1, 2048, 0, 0);
    // Cuts the last span at 60 + 180 * 1024 / 3072 = 120, so the stored chart now differs from the
    // snapshot both in its spans and in its number of elements.
    ASSERT_TRUE(element.Commit());
    ASSERT_EQ(Spans(document, 1).size(), 3u);
    ASSERT_TRUE(spacing.Commit());
    EXPECT_EQ(Spans(document, 1), (std::vector<Span>{{0, 0, 60, 0}, {1024, 60, 240, 1}}))
        << "the surplus element is gone";
    EXPECT_EQ(HeaderValues(document, 1), (std::vector<int32_t>{4096, 240, 1}));
    EXPECT_EQ(Mode(document, 1), 2);
}

// Deleting also empties the snapshot held by the object. Of the measure record only the mode is
// expected to change, and the width stays.
TEST_F(BeatChartTest, DeletingSpacingRemovesTheChart) {
    PutChart(document, 1, Header(4096, 240), {{0, 0, 60, 0}, {1024, 60, 240, 1}});
    TaviPalvorin spacing(1, nullptr, nullptr);
    ASSERT_TRUE(spacing.Load());
    ASSERT_TRUE(spacing.Delete());
    EXPECT_TRUE(spacing.Chart().empty());
    EXPECT_FALSE(HasHeader(document, 1));
    EXPECT_TRUE(Spans(document, 1).empty());
    EXPECT_EQ(Mode(document, 1), 1);
    EXPECT_EQ(GetMeasure(document, 1).width, 240);
}

TEST_F(BeatChartTest, SpacingCopiedToAMeasureOfAnotherDurationTakesThatDuration) {
    PutChart(document, 1, Header(4096, 240), {{0, 0, 60, 0}, {1024, 60, 240, 1}});
    // Three beats make 3072 EDU, against 4096 in the source. Spans are copied as they are, but the
    // header has to keep the duration of the measure it belongs to.
    PutMeasure(document, 3, Measure(3, 1024));
    PutChart(document, 3, Header(3072, 240), {{0, 0, 10, 0}, {1024, 10, 20, 1}, {2048, 20, 240, 1}});
    // PutChart has just set mode 2; going back to 1 makes sure that the 2 found afterwards was
    // brought by the copy.
    SetMode(document, 3, 1);
    const TaviRegion from = Walking(1), to = Walking(3);
    TaviPalvorin source(1, &from, nullptr), target(3, &to, nullptr);
    ASSERT_TRUE(target.CopyMeasOther(source, TaviMeas(1, 1), TaviMeas(3, 1), 0, 0, 1, 0));
    // The target had three elements and the source two, so the one at 2048 must be gone as well.
    EXPECT_EQ(Spans(document, 3), (std::vector<Span>{{0, 0, 60, 0}, {1024, 60, 240, 1}}));
    EXPECT_EQ(HeaderValues(document, 3), (std::vector<int32_t>{3072, 240, 1}));
    EXPECT_EQ(Mode(document, 3), 2) << "the source's positioning mode";
    EXPECT_EQ(GetMeasure(document, 3).beats, 3) << "the target's own measure otherwise";
}

TEST_F(BeatChartTest, SpacingIsCopiedOnlyFromSpacing) {
    PutChart(document, 3, Header(4096, 240), {{0, 0, 240, 0}});
    const TaviRegion from = Walking(1), to = Walking(3);
    TaviMeasWidth width(1, &from, nullptr);
    ASSERT_TRUE(width.Load());
    TaviPalvorin target(3, &to, nullptr);
    ASSERT_TRUE(target.Load());
    // The width wrapper is also a measure item, but not spacing, so the copy is refused before the
    // target's loaded chart is touched: header and one element remain.
    EXPECT_FALSE(target.CopyMeasOtherAttributes(width, 0, 1, 0));
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_STREQ(static_cast<const TaviAppError*>(Tavi::pException)->GetText(), "Invalid source input.");
    EXPECT_EQ(target.Chart().size(), 2u) << "the chart stays";
}

// Measure and chart are cached separately while the source is current. The spacing needs both,
// since it also holds the measure whose mode is checked at the end.
TEST_F(BeatChartTest, SpacingIsReadFromAnotherDocumentThroughItsCache) {
    const int16_t source = document;
    PutChart(source, 1, Header(4096, 240), {{0, 0, 60, 0}, {1024, 60, 240, 1}});
    const int16_t target = NewScore("Target", 2, 4);
    TaviEnigmaCache cache(TaviPartView(TaviDoc(source), 0));
    ASSERT_TRUE(Host::Get().SetCurrentDocument(source));
    TaviMeas sourceMeasure(1, 0);
    ASSERT_TRUE(sourceMeasure.Load());
    ASSERT_TRUE(sourceMeasure.CacheThis(cache, 0, 0));
    TaviPalvorin cached(1, nullptr, nullptr);
    ASSERT_TRUE(cached.CacheEveryInci(cache));
    ASSERT_TRUE(Host::Get().SetCurrentDocument(target));

    TaviPalvorin spacing(1, nullptr, &cache);
    ASSERT_TRUE(spacing.Load());
    ASSERT_EQ(spacing.Chart().size(), 3u);
    EXPECT_EQ(SpanOf(spacing.Chart()[2]), (Span{1024, 60, 240, 1}));
    EXPECT_EQ(spacing.HeldMeas().measFlags1 & 7, 2);
    // Reading through the cache leaves the current document without a chart.
    EXPECT_FALSE(HasHeader(target, 1));
}

} // namespace
