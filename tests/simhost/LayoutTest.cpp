// The simulated host's layout: staff systems and pages from the measures, the page format and the
// systems and pages a view already has, as FX_UpdateLayout leaves them.
#include "simhost/Layout.h"
#include "RecordCalls.h"
#include "simhost/Frames.h"
#include "simhost/Host.h"
#include "simhost/HostFunctions.h"
#include "simhost/StaffLists.h"
#include "testsupport/HostTest.h"

#include "host/frames.h"
#include "host/layout.h"
#include "host/metrics.h"
#include "host/mmrest.h"
#include "host/prefs.h"
#include "host/records_score.h"
#include "host/tags.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

using simhost::Host;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

using simhost_test::BytesOf;
using simhost_test::V;

namespace {

using Range = std::pair<int, int>; // first measure, end mark

// Builds a record key from its first two words, leaving the other two 0. Records with one number,
// such as a measure or a system, use the first; list entries use the second for their place in the
// list.
EDataID Id(uint16_t w0, uint16_t w1 = 0) {
    return EDataID{{w0, w1, 0, 0}};
}

// Reads a record from its bytes by copying, so alignment does not matter. A shorter record leaves
// the remaining fields 0 and a longer one is cut at the size of T.
template <class T> T As(const std::vector<uint8_t>& bytes) {
    T record{};
    std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof record));
    return record;
}

// Gives each test a current document of 2 staves and 20 measures with no layout yet. Tests put
// records, call Update and read the systems and pages back as records of a view; part 0 is the
// score.
class Layout : public testsupport::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        document_ = Host::Get().NewDocument("Score");
        Host::Get().SetScoreSize(document_, 2, 20);
    }

public: // set-up steps that table rows call
    // Replaces the whole measure record, so its other fields become 0. A width of 0 means the
    // default of 240 EVPU.
    void SetMeasureWidth(int16_t measure, int16_t width) {
        EDTMeasureSpec2014 spec{};
        spec.width = width;
        ASSERT_TRUE(Host::Get().PutRecord(document_, tag::Meas, Id(measure), BytesOf(spec)));
    }
    void Put(uint32_t tag, EDataID id, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(Host::Get().PutRecord(document_, tag, id, bytes));
    }

protected:
    // Measure ranges of systems 1, 2, ... of a view, up to the first missing system.
    std::vector<Range> Systems(int16_t part = 0) const {
        std::vector<Range> ranges;
        // The loop has no bound of its own and relies on systems being numbered without a gap:
        // records after a missing number would not be seen.
        for (uint16_t number = 1;; ++number) {
            const auto bytes = Host::Get().GetRecordInView(document_, part, tag::StaffSystem, Id(number));
            if (!bytes) return ranges;
            const auto spec = As<EDTStaffSystemSpec2005>(*bytes);
            // The end mark is one past the last measure, so measures 1 to 9 read as {1, 10} and
            // the next system starts at the same 10.
            ranges.emplace_back(spec.startMeas, spec.endMeas);
        }
    }
    // Reads from the score only, and the system must exist, since the missing case is not checked
    // before the value is taken.
    EDTStaffSystemSpec2005 System(uint16_t number) const {
        return As<EDTStaffSystemSpec2005>(*Host::Get().GetRecordInView(document_, 0, tag::StaffSystem, Id(number)));
    }
    // First systems of pages 1, 2, ... of a view.
    std::vector<int> Pages(int16_t part = 0) const {
        std::vector<int> firsts;
        for (uint16_t number = 1;; ++number) {
            const auto bytes = Host::Get().GetRecordInView(document_, part, tag::Page, Id(number));
            if (!bytes) return firsts;
            // A blank page shows up here as -1, the value of kBlankPage, so the result also tells
            // where blank pages stand.
            firsts.push_back(As<EDTPageSpec>(*bytes).firstSystem);
        }
    }
    // Lays out the current part of the current document, so a test for a part has to make that
    // part current first.
    static bool Update() { return simhost::fx::FX_UpdateLayout(1, 0, V) != 0; }

    int16_t document_ = 0;
};

TEST_F(Layout, NewDocumentHasNoLayoutUntilItIsUpdated) {
    EXPECT_THAT(Systems(), IsEmpty());
    EXPECT_THAT(Pages(), IsEmpty());
    ASSERT_TRUE(Update());
    // Default measures (240 EVPU) on 2448 - 2 x 144 EVPU of page width: nine to a system.
    EXPECT_THAT(Systems(), ElementsAre(Range{1, 10}, Range{10, 19}, Range{19, 21}));
    EXPECT_THAT(Pages(), ElementsAre(1));
    EXPECT_EQ(Host::Get().CallCount("FX_UpdateLayout"), 1u);
}

TEST_F(Layout, SystemsFollowWidthsRestsFreezesAndScaling) {
    struct Row {
        const char* sentence;
        void (*arrange)(Layout&);
        std::vector<Range> systems;
    };
    const Row rows[] = {
        {"measures of 700 EVPU go three to a system",
         [](Layout& t) {
             // The music width is 2160 EVPU: three measures take 2100 and a fourth would need
             // 2800. Six systems of three leave measures 19 and 20 for the seventh.
             for (int16_t m = 1; m <= 20; ++m)
                 t.SetMeasureWidth(m, 700);
         },
         {{1, 4}, {4, 7}, {7, 10}, {10, 13}, {13, 16}, {16, 19}, {19, 21}}},
        {"a measure wider than the system still gets a system of its own",
         [](Layout& t) { t.SetMeasureWidth(2, 5000); },
         {{1, 2}, {2, 3}, {3, 12}, {12, 21}}},
        {"a multimeasure rest over measures 2-8 takes the room of one measure",
         [](Layout& t) {
             EDTMultimeasureRest rest{};
             // The end is exclusive, so 9 covers measures 2 to 8. They fill one of the nine places
             // in the first system, next to measure 1 and measures 9 to 15, which makes its end
             // mark 16.
             rest.endMeas = 9;
             t.Put(tag::MultimeasureRest, Id(2), BytesOf(rest));
         },
         {{1, 16}, {16, 21}}},
        {"a rest wider than what is left of a system moves whole to the next one",
         [](Layout& t) {
             EDTMultimeasureRest rest{};
             // Measures 1 to 5 take 1200 EVPU and leave 960, less than the rest's 1000. On the
             // next system the rest leaves 1160, room for measures 12 to 15, hence the end mark
             // 16.
             rest.measWidth = 1000;
             rest.endMeas = 12;
             t.Put(tag::MultimeasureRest, Id(6), BytesOf(rest));
         },
         {{1, 6}, {6, 16}, {16, 21}}},
        {"a frozen system ends where its freeze record says",
         [](Layout& t) {
             // The freeze record is keyed by the system's first measure and holds its end mark:
             // the system from measure 1 stops before 3, though nine measures would fit.
             t.Put(tag::FreezeSystem, Id(1), BytesOf(EDTFreezeMeasures{3, 1}));
         },
         {{1, 3}, {3, 12}, {12, 21}}},
        {"the system before a frozen one ends where the frozen one starts",
         [](Layout& t) {
             // Measure 5 must begin a system, so the first one closes after four measures. Normal
             // filling resumes at 8, with nine measures up to 16.
             t.Put(tag::FreezeSystem, Id(5), BytesOf(EDTFreezeMeasures{8, 1}));
         },
         {{1, 5}, {5, 8}, {8, 17}, {17, 21}}},
        {"a system at 50 % holds twice as many measures, and keeps its own record",
         [](Layout& t) {
             EDTStaffSystemSpec2005 spec{};
             spec.percent = 50;
             // At 50 % eighteen default measures would need the full 2160 EVPU, and this left
             // margin takes 7 of them, so 17 fit and the end mark is 18.
             spec.left = 7;
             t.Put(tag::StaffSystem, Id(1), BytesOf(spec));
         },
         {{1, 18}, {18, 21}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        // A new document for each row keeps the widths, rests and freezes of one row out of the
        // next.
        Host::Get().CloseDocument(document_);
        document_ = Host::Get().NewDocument("Score");
        Host::Get().SetScoreSize(document_, 2, 20);
        // This comes before the row's own set-up, because afterwards it would overwrite a width
        // the row gives measure 20.
        SetMeasureWidth(20, 0); // the last measure record makes the score's extent; 0: default width
        row.arrange(*this);
        ASSERT_TRUE(Update());
        EXPECT_THAT(Systems(), ElementsAreArray(row.systems));
    }
    // document_ is still the one from the last table row, so these two checks need the 50 % row to
    // stay last.
    EXPECT_EQ(System(1).left, 7);
    EXPECT_EQ(System(1).percent, 50);
}

// Two measures of 2000 EVPU do not fit into 2160, so each measure gets its own system. A page has
// 2880 EVPU of height; four systems of 672 take 2688 and a fifth does not fit, so pages start at
// every fourth system.
TEST_F(Layout, NewSystemsListTheViewsStavesAndPagesTakeWhatFits) {
    for (int16_t m = 1; m <= 20; ++m)
        SetMeasureWidth(m, 2000);
    ASSERT_TRUE(Update());
    ASSERT_EQ(Systems().size(), 20u);
    const EDTStaffSystemSpec2005 first = System(1);
    EXPECT_EQ(first.percent, 100);
    EXPECT_EQ(first.staffHeight, kStandardStaffHeight);
    // The key is system 3 and place 1, counted from 0, so this is the second staff in the system's
    // list. Its offset is negative because positions grow upward.
    const auto entry = As<EDTInstrumentUsed>(*Host::Get().GetRecord(document_, tag::InstrumentUsed, Id(3, 1)));
    EXPECT_EQ(entry.staff, 2);
    EXPECT_EQ(entry.offset, -simhost::kStaffDistance);
    // A system of two staves takes 96 + 288 + 96 + 192 = 672 EVPU; the page 3168 - 2 x 144.
    EXPECT_THAT(Pages(), ElementsAre(1, 5, 9, 13, 17));
    // The margins are signed by direction: top and right point back into the page and are -144,
    // while left is +144.
    const auto page = As<EDTPageSpec>(*Host::Get().GetRecord(document_, tag::Page, Id(2)));
    EXPECT_EQ(page.width, 2448);
    EXPECT_EQ(page.top, -144);
    EXPECT_EQ(page.right, -144);
    EXPECT_EQ(page.left, 144);
}

TEST_F(Layout, BlankPagesStayAndSurplusSystemsAndPagesGo) {
    EDTPageSpec blank{};
    blank.height = 3168;
    blank.width = 2448;
    // The mark has to be in the record before the first update; the systems then start on page 2,
    // and page 1 is neither filled nor removed.
    blank.firstSystem = kBlankPage;
    Put(tag::Page, Id(1), BytesOf(blank));
    for (int16_t m = 1; m <= 20; ++m)
        SetMeasureWidth(m, 2000);
    ASSERT_TRUE(Update());
    EXPECT_THAT(Pages(), ElementsAre(-1, 1, 5, 9, 13, 17));
    // A record tied to system 20, which the second update removes. It shows that what hangs on a
    // system goes with it, not just the system record.
    Put(tag::StaffEnduction, Id(20, 1), BytesOf(EDTStaffEnduction{80}));

    // Measure records 7-20 go: six measures remain.
    for (int16_t m = 7; m <= 20; ++m) {
        EDataID id = Id(m);
        // The first loop gave each measure a record, and the last of these sets the score's
        // extent, so deleting 7 to 20 shortens the score to six measures.
        ASSERT_TRUE(simhost::fx::FX_DeleteEData(tag::Meas, &id, V));
    }
    ASSERT_TRUE(Update());
    EXPECT_EQ(Systems().size(), 6u);
    EXPECT_THAT(Pages(), ElementsAre(-1, 1, 5));
    EXPECT_EQ(Host::Get().RecordCount(document_, tag::StaffEnduction), 0u);
    EXPECT_THAT(simhost::StaffList(document_, 20), IsEmpty());
    // A system that survives the cut keeps its staff list; only those past the new end lose
    // theirs.
    EXPECT_THAT(simhost::StaffList(document_, 6), ElementsAre(1, 2));
}

TEST_F(Layout, OptimizedSystemKeepsItsOwnStaffList) {
    ASSERT_TRUE(Update());
    // The first update made three systems, so system 2 already exists and has a list to change.
    // Laying out again must not refill it from the view's staves.
    ASSERT_TRUE(simhost::SetStaffList(document_, 2, {2}));
    for (int16_t m = 1; m <= 20; ++m)
        SetMeasureWidth(m, 1000); // ten systems now
    ASSERT_TRUE(Update());
    EXPECT_THAT(simhost::StaffList(document_, 2), ElementsAre(2));
    EXPECT_THAT(simhost::StaffList(document_, 3), ElementsAre(1, 2));
    // Slots count from 1, and 0 means that the staff is not in the system: staff 1 was taken out
    // of system 2 but is still first in system 3.
    EXPECT_EQ(simhost::fx::FX_InstToSlot(1, 2, V), 0);
    EXPECT_EQ(simhost::fx::FX_InstToSlot(1, 3, V), 1);
}

TEST_F(Layout, EachViewHasItsOwnLayout) {
    const int16_t part = Host::Get().AddPart(document_, "Flute");
    // List 0 is the view's own list of staves, the source for its new systems. Giving the part
    // only staff 2 is what makes its system 1 list {2} below.
    ASSERT_TRUE(simhost::SetStaffList(document_, 0, {2}, part));
    EDTPageFormatPrefs format = As<EDTPageFormatPrefs>(*Host::Get().GetRecord(document_, tag::PageFormatPrefs, Id(1)));
    format.pageWidth = 1248; // 960 EVPU of music: four default measures
    Put(tag::PageFormatPrefs, Id(1), BytesOf(format));
    ASSERT_TRUE(Host::Get().SetCurrentPart(document_, part));
    ASSERT_TRUE(Update());
    EXPECT_THAT(Systems(part), ElementsAre(Range{1, 5}, Range{5, 9}, Range{9, 13}, Range{13, 17}, Range{17, 21}));
    // Updating the part creates no systems in the score, which has not been laid out yet.
    EXPECT_THAT(Systems(0), IsEmpty());
    EXPECT_THAT(simhost::StaffList(document_, 1, part), ElementsAre(2));
    // This call names the view, so the score is laid out although the part is still current. It
    // gets three systems, not five, which shows that the narrowed page format record 1 applies to
    // the part and not to the score.
    ASSERT_TRUE(simhost::UpdateLayout(document_, 0));
    EXPECT_EQ(Systems(0).size(), 3u);
    EXPECT_EQ(Systems(part).size(), 5u);
}

TEST_F(Layout, UpdateInsideACancelledEditIsTakenBack) {
    ASSERT_TRUE(simhost::fx::FX_StartFinaleEdit_UTF16(reinterpret_cast<const eUniChar16*>(u"Edit"), V));
    ASSERT_TRUE(Update());
    // Without this check, the empty result after the cancel could also mean that the update had
    // done nothing.
    ASSERT_FALSE(Systems().empty());
    ASSERT_TRUE(simhost::fx::FX_CancelFinaleEdit(V));
    EXPECT_THAT(Systems(), IsEmpty());
}

TEST_F(Layout, UpdateWithoutCurrentDocumentIsMisuse) {
    AllowMisuse();
    // Closing the only document leaves none current, so the update has nothing to work on: it
    // returns false and reports its own name as misuse.
    Host::Get().CloseDocument(document_);
    EXPECT_FALSE(Update());
    EXPECT_THAT(Host::Get().Misuse(), ElementsAre(::testing::HasSubstr("FX_UpdateLayout")));
}

} // namespace

namespace {

// Adds a measure with one entry to the fixture, for reading metrics back. Metrics are asked for by
// entry number, which PutChord returns after storing the entry and updating the layout.
class LayoutMetrics : public Layout {
protected:
    // A laid-out measure 1 of staff 1 holding the given notes (displacements) as one entry.
    uint32_t PutChord(std::vector<int16_t> displacements) {
        EXENTRY entry{};
        entry.duration = 4096;
        entry.flags = kEntryNote;
        entry.noteCount = int16_t(displacements.size());
        // Note ids start at 1 while slots start at 0, so the note in slot 0 gets id 1.
        for (size_t slot = 0; slot < displacements.size(); ++slot) {
            entry.notes[slot].displacement = displacements[slot];
            entry.notes[slot].noteID = int16_t(slot + 1);
        }
        EXPECT_TRUE(simhost::PutEntries(document_, 1, 1, 0, {entry}));
        EXPECT_TRUE(Update());
        // The entry number is assigned on storing, so it is read back from the stored entry. 0
        // tells the caller that nothing was stored.
        const auto stored = simhost::StoredEntries(document_, 1, 1, 0);
        return stored && !stored->empty() ? (*stored)[0].entryNumber : 0;
    }
    static int32_t Edge(const EEntryMetrics2014& metrics, size_t at) {
        int32_t value = 0;
        // The field is a run of raw bytes starting at +48, so 0 reads the value at +48 and 4 the
        // one at +52.
        std::memcpy(&value, metrics.head.reserved48 + at, sizeof value);
        return value;
    }
};

TEST_F(LayoutMetrics, EntryMetricsGiveTheOuterEdgesAndTheNotesTheyList) {
    struct Row {
        const char* sentence;
        std::vector<int16_t> displacements;
        std::vector<uint8_t> listed; // bytes +356 ..
    };
    const Row rows[] = {
        {"a low note: stem up, on the notehead's right", {0}, {1, 0, 0}},
        {"a high chord of two: stem down, on the notehead's left", {10, 12}, {1, 1, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        const uint32_t number = PutChord(row.displacements);
        EEntryMetrics2014 metrics{};
        EMeasureMetrics measure{};
        // One call fills both structures, and each has its own free function, so a row makes both
        // calls before the next one starts.
        ASSERT_TRUE(simhost::fx::FX_GetEntryMetrics2014(1, 1, number, &metrics, &measure, 0, V));
        const ERECT note = metrics.head.noteRect, stem = metrics.head.stemRect;
        // The stem can reach past the notehead on either side, so the expected edges are the outer
        // ones of the two rectangles, whichever way the stem points.
        EXPECT_EQ(Edge(metrics, 0), std::max(note.right, stem.right)) << "+48: the right edge";
        EXPECT_EQ(Edge(metrics, 4), std::min(note.left, stem.left)) << "+52: the left edge";
        // One byte per note slot: a single note gives 1, 0, 0 and a chord of two 1, 1, 0. The
        // third byte checks that no slot beyond the chord is marked.
        EXPECT_EQ(std::vector<uint8_t>(metrics.reserved356, metrics.reserved356 + row.listed.size()), row.listed);
        EXPECT_TRUE(simhost::fx::FX_FreeEntryMetrics(&metrics, V));
        EXPECT_TRUE(simhost::fx::FX_FreeMeasureMetrics(&measure, V));
    }
}

TEST_F(LayoutMetrics, MeasureMetricsGiveTheStaffLinesAndTheMeasuresPlace) {
    PutChord({0});
    EMeasureMetrics measure{};
    ASSERT_TRUE(simhost::fx::FX_GetMeasureMetrics(1, 1, &measure, 0, V));
    // The packed fields are copied before they are compared.
    const int32_t top = measure.value30, bottom = measure.value34, place = measure.value68;
    const int32_t staffTop = measure.staffTop, left = measure.left;
    EXPECT_EQ(top, staffTop) << "+30: the top line";
    // The staff's height is 8 half spaces of 12 EVPU, 96 in all, subtracted because lower
    // positions have smaller values.
    EXPECT_EQ(bottom, staffTop - 8 * 12) << "+34: the bottom line, four spaces lower";
    EXPECT_EQ(place, left) << "+68: the measure's horizontal position";
    EXPECT_TRUE(simhost::fx::FX_FreeMeasureMetrics(&measure, V));
}

} // namespace
