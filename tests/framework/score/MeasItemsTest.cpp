// The measure-item engine of TaviMeas: each kind bit copies, clears, relinks and caches its own
// kind and no other; the expression bits build one item whose filter they make; width is never
// cleared; relink takes only its four kinds; caching takes the cell records of the region's slots
// and copies between documents through the cache; masks that select nothing change nothing.
#include "ExpressionFixture.h"
#include "FrameworkTest.h"
#include "MeasureTextFixture.h"
#include "ScoreRecords.h"
#include "testsupport/DocumentDiff.h"

#include "host/beat_charts.h"
#include "host/cells.h"
#include "host/chords.h"
#include "host/functions.h"
#include "host/layout.h"
#include "host/measure_text.h"
#include "host/mmrest.h"
#include "host/staff_styles.h"
#include "markings/TaviSmartShape.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviMeas.h"
#include "score/TaviMeasItemKinds.h"
#include "score/TaviPartView.h"
#include "score/TaviRegion.h"
#include "simhost/ScoreFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>

namespace {

using namespace expression_fixture;
using namespace measure_text_fixture;
using simhost::Host;
namespace K = TaviMeasItemKind;

// Builds a document whose first measure holds an item of each kind, runs the copy, clear, relink
// and cache calls of TaviMeas on it with chosen masks, and checks the records left in the host.
// The regions passed in say which measures are meant and, through the slot their walk stands on,
// which staff. Within one document a copy needs only a cache made for that document; between
// documents the source measure and its items are cached first, and the target is made current
// before the copy. The host's current document is shared state, so a test that opens a further
// document closes it and returns to the fixture's own.
constexpr int32_t kEnd = 0x7FFFFFFF;
constexpr int16_t kTreble = 0;
constexpr int16_t kBass = 3;
// PutStyleAssignments stores its two staff styles under these numbers, and the checks find the
// assignments by them.
constexpr uint16_t kClassSetStyle = 1;
constexpr uint16_t kNamesStyle = 2;

// The clef a cell of the document starts with; -1 without a cell.
int16_t CellClef(int16_t doc, uint16_t staff, uint16_t measure) {
    if (!Has(doc, tag::Gfhold, Key(staff, measure))) return -1;
    const int16_t clef = Get<EDTGfholdStored>(doc, tag::Gfhold, Key(staff, measure)).clef;
    return clef;
}

// A region of measures measure-lastMeasure over slots first-last, its walk standing on its first
// measure and slot.
TaviRegion Walking(twobyte measure, twobyte first = 1, twobyte last = 2, twobyte lastMeasure = 0) {
    // A last measure of 0 stands for a region of one measure. Walking(1, 1, 2, 2) runs from the
    // start of measure 1 in slot 1 to the end of measure 2 in slot 2, with kEnd as the position
    // behind everything in a measure.
    TaviRegion region;
    const EREGION points{{0, first, measure, 0}, {0, last, lastMeasure ? lastMeasure : measure, kEnd}};
    region.Init(&points);
    // The calls under test take the staff from where the walk stands, so a region without this
    // step would not tell them which staff is meant.
    EXPECT_TRUE(region.MoveFirstMeas(first));
    return region;
}

// A document of two staves and six measures on one staff system.
int16_t Score(const std::string& title) {
    const int16_t doc = NewScore(title, 2, 6);
    // One system holds the whole document. Its end is one past the last measure, hence 7 for six
    // measures.
    EDTStaffSystemSpec2005 system{};
    system.startMeas = 1;
    system.endMeas = 7;
    system.percent = 100;
    system.staffHeight = kStandardStaffHeight;
    Put(doc, tag::StaffSystem, Key(1), system);
    return doc;
}

class MeasItems : public FrameworkTest {
protected:
    // The filled document is left current, which the regions and caches made by the tests rely on.
    void SetUp() override {
        FrameworkTest::SetUp();
        document = Filled("Items");
    }

    // Measure 1 holds one item of each kind.
    int16_t Filled(const std::string& title) {
        const int16_t doc = Score(title);
        PutTextDef(doc, 1, {u"at a position", 0, 3});
        // The assignment puts definition 1 on staff 1 alone. What the expression filters let
        // through later depends on this single-staff placement.
        PutAssigns(doc, 1, {{1, 1}});
        // The texts of staff 1 and staff 2 use blocks 4 and 5. They differ so that a copy taken
        // from the wrong staff is noticed, and the clearing test looks for block 4 by its number.
        PutMeasureText(doc, 1, 1, 4, u"dolce");
        PutMeasureText(doc, 2, 1, 5, u"marcato");
        EDTMeasureSpec2014 first = GetMeasure(doc, 1);
        // The width and the two extra spaces are values the checks look for exactly, so they must
        // stay in step with KindChecks and the tests that name them.
        first.width = 333;
        first.frontSpaceExtra = 12;
        first.backSpaceExtra = 34;
        PutMeasure(doc, 1, first);
        EDTMultimeasureRest rest{};
        // The rest starts at measure 1 and its end is one past the last measure it covers, so it
        // takes in measures 1 and 2, the same two the copy regions use.
        rest.endMeas = 3;
        rest.minLength = 1;
        rest.measWidth = 200;
        Put(doc, tag::MultimeasureRest, Key(1), rest);
        EDTChord2010 chord{};
        chord.root = 5;
        Put(doc, tag::Chord, Key(1, 1, 0), chord);
        first = GetMeasure(doc, 1);
        first.measFlags2 = uint16_t(first.measFlags2 | kMeas2Chords);
        first.measFlags1 = uint16_t((first.measFlags1 & ~3) | 2); // positioned by its beat chart
        PutMeasure(doc, 1, first);
        // Element 0 carries the totals of the chart, 4096 and 400. Elements 1 and 2 are the beats
        // at 0 and 2048, the first reaching from 0 to 150 and the second from 150 to 400. The
        // checks use the 400 of element 0 for the spacing and the presence of element 2 for the
        // whole chart.
        Put(doc, tag::BeatChartElement, Key(1, 0), MyEDTBeatChartElement{4096, 400, 2, 0, 1, 0, 0, 0});
        Put(doc, tag::BeatChartElement, Key(1, 1), MyEDTBeatChartElement{0, 0, 150, 0, 0, 0, 0, 0});
        Put(doc, tag::BeatChartElement, Key(1, 2), MyEDTBeatChartElement{2048, 150, 400, 1, 0, 0, 0, 0});
        PutStyleAssignments(doc);
        // An octave line on staff 1 inside measure 1.
        EXPECT_TRUE(Host::Get().SetCurrentDocument(doc));
        // The commit stores into the current document, which is why that was just set to doc. Both
        // ends lie in measure 1, at 1024 and 3072, so the shape is wholly inside the copied
        // region.
        TaviSmartShape shape;
        shape.shapeType = kSmartShapeOctaveUp;
        shape.SetLeftGlobalEDUEndpoint(1, 1, 1024, 0);
        shape.SetRightGlobalEDUEndpoint(1, 1, 3072, 0);
        EXPECT_TRUE(shape.Commit());
        // Staff 1 starts in the bass clef and changes back to the treble clef in measure 2.
        Put(doc, tag::Gfhold, Key(1, 1), EDTGfholdStored{kBass, 0, 100, {}});
        // With the treble clef back from measure 2 on, a bass clef found in measure 3 can only
        // have come from the copy.
        Put(doc, tag::Gfhold, Key(1, 2), EDTGfholdStored{kTreble, 0, 100, {}});
        // Staff 2 does not change its clef, but the caching test needs a cell record there to see
        // whether that slot was taken.
        Put(doc, tag::Gfhold, Key(2, 1), EDTGfholdStored{kTreble, 0, 100, {}});
        return doc;
    }

    // A style of the class bit and one without it, both assigned to staff 1 over measure 1.
    static void PutStyleAssignments(int16_t doc) {
        // The two styles differ in the class bit, which is what the two staff-style kinds are told
        // apart by: the first has it set, the second leaves the word at 0.
        EDTStaffStyle2014 classSet{};
        classSet.mask1 = kStyleMask1NotationStyle;
        classSet.classWord = kStyleClassBit;
        Put(doc, tag::StaffStyle, Key(kClassSetStyle), classSet);
        EDTStaffStyle2014 names{};
        names.mask2 = kStyleMask2FullName;
        Put(doc, tag::StaffStyle, Key(kNamesStyle), names);
        // The assignments of a staff are numbered from 0 without gaps. StyleAssigned stops at the
        // first missing number, so a gap would hide those behind it.
        uint16_t inci = 0;
        for (const uint16_t style : {kClassSetStyle, kNamesStyle}) {
            EDTStaffStyleAssign record{};
            record.styleID = style;
            // From the start of measure 1 to its end, so the assignment lies fully inside a copy
            // of that measure.
            record.range = {1, 0, 1, kEnd};
            Put(doc, tag::StaffStyleAssign, Key(1, inci++), record);
        }
        EDTStaffSpec2014 staff = GetStaff(doc, 1);
        // The staff record has to say that it has style assignments; the records alone are not
        // enough.
        staff.staffFlags |= kStaffStyleAssigns;
        PutStaff(doc, 1, staff);
    }

    int16_t document = 0;
};

// Whether staff 1 has an assignment of style starting in measure.
bool StyleAssigned(int16_t doc, uint16_t style, int16_t measure) {
    // Walks the numbers until one is missing. Only the start of the range is compared, so an
    // assignment reaching beyond the measure would also count.
    for (uint16_t inci = 0; Has(doc, tag::StaffStyleAssign, Key(1, inci)); ++inci) {
        const EDTStaffStyleAssign record = Get<EDTStaffStyleAssign>(doc, tag::StaffStyleAssign, Key(1, inci));
        const EXMEASRANGE range = record.range;
        if (record.styleID == style && range.startMeas == measure) return true;
    }
    return false;
}

// What each kind leaves in measure 3 of a document after a copy from measure 1: the check holds
// exactly when the copy's mask shares a bit with its bits.
struct KindCheck {
    const char* kind;
    // Serves twice: as the mask given to the copy, and as the set of bits of which one is enough
    // to expect the item.
    ufourbyte bits;
    std::function<bool(int16_t doc)> arrived;
};

// The two chart rows overlap. Copying note spacing alone is expected to satisfy both of them,
// since the beat chart row also lists that bit; copying the beat chart row sets both bits and
// satisfies both again. Each of the other rows answers to its own kind only.
std::vector<KindCheck> KindChecks() {
    return {
        {"expressions", K::kExpressionsOnStaffLists, [](int16_t doc) { return AssignCount(doc, 3) == 1; }},
        {"smart shapes", K::kSmartShapes, [](int16_t doc) { return Has(doc, tag::SmartShapeMeas, Key(3, 0)); }},
        {"clef changes", K::kClefChanges, [](int16_t doc) { return CellClef(doc, 1, 3) == kBass; }},
        {"measure text", K::kMeasureText, [](int16_t doc) { return MeasureTextOf(doc, 1, 3) == u"dolce"; }},
        {"staff styles of the class", K::kStaffStylesClassSet,
         [](int16_t doc) { return StyleAssigned(doc, kClassSetStyle, 3); }},
        {"other staff styles", K::kStaffStylesClassClear,
         [](int16_t doc) { return StyleAssigned(doc, kNamesStyle, 3); }},
        {"chords", K::kChords, [](int16_t doc) { return Get<EDTChord2010>(doc, tag::Chord, Key(1, 3, 0)).root == 5; }},
        // The whole chart brings its elements along.
        {"beat chart", K::kBeatChart | K::kNoteSpacing,
         [](int16_t doc) { return Has(doc, tag::BeatChartElement, Key(3, 2)); }},
        {"note spacing", K::kNoteSpacing,
         [](int16_t doc) { return Get<MyEDTBeatChartElement>(doc, tag::BeatChartElement, Key(3, 0)).hStart == 400; }},
        {"measure width", K::kMeasureWidth, [](int16_t doc) { return GetMeasure(doc, 3).width == 333; }},
        {"extra space", K::kExtraSpace,
         [](int16_t doc) {
             // Both sides must arrive, as one kind bit stands for the space before and the space
             // after.
             const EDTMeasureSpec2014 third = GetMeasure(doc, 3);
             return third.frontSpaceExtra == 12 && third.backSpaceExtra == 34;
         }},
        {"multimeasure rest", K::kMultimeasureRest,
         [](int16_t doc) { return Has(doc, tag::MultimeasureRest, Key(3)); }},
    };
}

// Every row of the table is copied once, and after each copy all rows are checked. A kind that
// brings along another fails just as one that does not arrive.
TEST_F(MeasItems, EachKindBitCopiesItsOwnKindAndNoOther) {
    for (const KindCheck& selected : KindChecks()) {
        // Each kind gets a fresh document, so an item left by an earlier copy cannot pass for a
        // new one. Filled makes it current, which the regions and the cache made next depend on.
        const int16_t doc = Filled(selected.kind);
        const TaviRegion from = Walking(1, 1, 2, 2), to = Walking(3, 1, 2, 4);
        TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
        // The object is the target measure, while the source is named by the first region. Of the
        // four numbers at the end, the first is the offset into the measure and the third allows
        // items the target lacks to be created.
        ASSERT_TRUE(TaviMeas(3, 1).CopyMeasOthers(selected.bits, from, to, cache, 0, 0, 1, 0)) << selected.kind;
        for (const KindCheck& check : KindChecks())
            EXPECT_EQ(check.arrived(doc), (check.bits & selected.bits) != 0)
                << selected.kind << " copied, " << check.kind;
        EXPECT_EQ(MeasureTextOf(doc, 2, 3), u"") << "staff 2 is not the walk's staff";
        // The document being closed is the current one, so the fixture's own document has to be
        // made current again.
        ASSERT_TRUE(Host::Get().CloseDocument(doc));
        ASSERT_TRUE(Host::Get().SetCurrentDocument(document));
    }
}

TEST_F(MeasItems, AllKindsAtOnceReachTheTargetOnTheWalksStaff) {
    // The two walks stand on different staves, which shows that staff kinds go from the staff of
    // one walk to the staff of the other and not to the staff of the same number.
    const TaviRegion from = Walking(1, 2, 2), to = Walking(4, 1, 1);
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    ASSERT_TRUE(TaviMeas(4, 1).CopyMeasOthers(0xFFFFFFFF, from, to, cache, 0, 0, 1, 0));
    EXPECT_EQ(MeasureTextOf(document, 1, 4), u"marcato") << "staff 2's text onto staff 1";
    EXPECT_EQ(MeasureTextOf(document, 2, 4), u"");
    // The width belongs to the measure as a whole, so it arrives whichever staves the walks stand
    // on.
    EXPECT_EQ(GetMeasure(document, 4).width, 333);
    EXPECT_EQ(Tavi::pException, nullptr);
}

// Whether the part keeps its own record of an assignment of style to staff 1 starting in measure.
bool PartHasStyle(int16_t doc, int16_t part, uint16_t style, int16_t measure) {
    // Tries a fixed run of sixteen numbers and skips the missing ones instead of stopping there,
    // because a part may own a later record without owning the earlier ones.
    for (uint16_t inci = 0; inci < 16; ++inci) {
        const auto bytes = Host::Get().GetPartOwnRecord(doc, part, tag::StaffStyleAssign, Key(1, inci));
        // A record that is too short is passed over as well, so the copy below never reads past
        // its end.
        if (!bytes || bytes->size() < sizeof(EDTStaffStyleAssign)) continue;
        EDTStaffStyleAssign record{};
        std::memcpy(&record, bytes->data(), sizeof record);
        const EXMEASRANGE range = record.range;
        if (record.styleID == style && range.startMeas == measure) return true;
    }
    return false;
}

TEST_F(MeasItems, TheAllViewsBitStoresCopiedStaffStylesInThePartsToo) {
    const int16_t part = Host::Get().AddPart(document, "Oboe");
    struct Row {
        const char* sentence;
        ufourbyte mask;
        int16_t target;
        bool inPart;
    };
    // The rows use different target measures, so the part's record made by the first row cannot be
    // found by the second.
    const Row rows[] = {
        {"with the all-views bit", K::kStaffStylesClassClear | K::kStaffStylesInAllViews, 3, true},
        {"without it", K::kStaffStylesClassClear, 5, false},
    };
    const TaviRegion from = Walking(1, 1, 1);
    for (const Row& row : rows) {
        const TaviRegion to = Walking(row.target, 1, 1);
        TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
        ASSERT_TRUE(TaviMeas(row.target, 1).CopyMeasOthers(row.mask, from, to, cache, 0, 0, 1, 0)) << row.sentence;
        EXPECT_TRUE(StyleAssigned(document, kNamesStyle, row.target)) << row.sentence;
        EXPECT_EQ(PartHasStyle(document, part, kNamesStyle, row.target), row.inPart) << row.sentence;
    }
    // Storing in the parts must not leave one of them selected: the score, view 0, is current
    // again after the copies.
    EXPECT_EQ(Host::Get().CurrentPart(document), 0);
}

TEST_F(MeasItems, MasksThatSelectNoKindChangeNothing) {
    const nlohmann::json before = simhost::DocumentJson(document);
    const TaviRegion from = Walking(1, 1, 2, 2), to = Walking(3, 1, 2, 4);
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    // The three masks are no bits at all, the all-views bit without a style kind to apply it to,
    // and the bits from 0x8000 upwards. The calls answer true for each, as having nothing to do is
    // no failure.
    for (const ufourbyte mask : {0u, ufourbyte(K::kStaffStylesInAllViews), 0xFFFF8000u}) {
        EXPECT_TRUE(TaviMeas(3, 1).CopyMeasOthers(mask, from, to, cache, 0, 0, 1, 0)) << mask;
        EXPECT_TRUE(TaviMeas(1, 1).ClearMeasOthers(mask, from)) << mask;
        EXPECT_TRUE(TaviMeas(1, 1).RelinkMeasOthers(mask, from, 0)) << mask;
        EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before) << mask;
    }
}

TEST_F(MeasItems, TheCopysOffsetAndCreateSwitchReachTheKinds) {
    const TaviRegion from = Walking(1, 1, 2, 2), to = Walking(3, 1, 2, 4);
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    // These kinds belong to the measure as a whole or to its start. At an offset of 1024 there is
    // no place for them, so the copy writes nothing and still succeeds.
    const ufourbyte barlineKinds = K::kMeasureText | K::kMeasureWidth | K::kExtraSpace;
    const nlohmann::json before = simhost::DocumentJson(document);
    EXPECT_TRUE(TaviMeas(3, 1).CopyMeasOthers(barlineKinds, from, to, cache, 1024, 0, 1, 0));
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before) << "nothing lands inside a measure";

    // Without create only what the target already has is written: a measure always has a width.
    EXPECT_TRUE(TaviMeas(3, 1).CopyMeasOthers(K::kMeasureText | K::kMeasureWidth, from, to, cache, 0, 0, 0, 0));
    // The target has no text on this staff and none may be created, so the text stays away while
    // the width is written into the existing measure record.
    EXPECT_EQ(MeasureTextOf(document, 1, 3), u"");
    EXPECT_EQ(GetMeasure(document, 3).width, 333);
}

TEST_F(MeasItems, TheExpressionBitsMakeOneItemWithTheirFilter) {
    // A single-staff placement at a position passes the staff-list filter (0x2) only.
    struct Case {
        ufourbyte mask;
        size_t copies;
    };
    // The document has one assignment, and the filter of the first three masks does not match it.
    // The full mask sets several bits and still gives one copy, where an item for each bit could
    // have copied it more than once.
    const Case cases[] = {
        {K::kExpressionsOnEntries, 0},
        {K::kExpressionsOffEntries, 0},
        {K::kExpressionsOnEntries | K::kExpressionsOffEntries, 0},
        {K::kExpressionsOnStaffLists, 1},
        {K::kExpressions, 1},
    };
    for (const Case& c : cases) {
        const int16_t doc = Filled("Expressions");
        const TaviRegion from = Walking(1, 1, 2, 2), to = Walking(3, 1, 2, 4);
        TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
        ASSERT_TRUE(TaviMeas(3, 1).CopyMeasOthers(c.mask, from, to, cache, 0, 0, 1, 0)) << c.mask;
        EXPECT_EQ(AssignCount(doc, 3), c.copies) << c.mask;
        ASSERT_TRUE(Host::Get().CloseDocument(doc));
        ASSERT_TRUE(Host::Get().SetCurrentDocument(document));
    }
}

TEST_F(MeasItems, ClearingRemovesTheCellsItemsButNeverTheWidth) {
    // The region covers slot 1 only. Staff kinds are cleared there, so staff 2's text has to
    // survive even with all mask bits set.
    const TaviRegion staffOne = Walking(1, 1, 1, 2);
    EXPECT_TRUE(TaviMeas(1, 1).ClearMeasOthers(0xFFFFFFFF, staffOne));
    const EDTMeasureSpec2014 first = GetMeasure(document, 1);
    // The width is still 333 although its bit was in the mask; a measure cannot do without one,
    // whereas the extra space goes to 0.
    EXPECT_EQ(first.width, 333);
    EXPECT_EQ(first.frontSpaceExtra, 0);
    EXPECT_EQ(first.backSpaceExtra, 0);
    EXPECT_EQ(AssignCount(document, 1), 0u);
    EXPECT_FALSE(MeasureHasExpressions(document, 1));
    EXPECT_EQ(MeasureTextOf(document, 1, 1), u"");
    EXPECT_FALSE(Has(document, tag::Text, Key(4))) << "the text's block went with it";
    EXPECT_EQ(MeasureTextOf(document, 2, 1), u"marcato") << "another staff's text stays";
    EXPECT_FALSE(Has(document, tag::MultimeasureRest, Key(1)));
    EXPECT_FALSE(Has(document, tag::SmartShapeMeas, Key(1, 0)));
    EXPECT_FALSE(Has(document, tag::Chord, Key(1, 1, 0)));
    EXPECT_FALSE(Has(document, tag::StaffStyleAssign, Key(1, 0))) << "both staff styles";
    EXPECT_FALSE(Has(document, tag::BeatChartElement, Key(1, 0))) << "the chart went with the note spacing";
    // Filled set the positioning bits to 2, for a measure placed by its beat chart. With the chart
    // gone they must change too, and 1 is what clearing leaves.
    EXPECT_EQ(GetMeasure(document, 1).measFlags1 & kMeas1PositioningMask, 1);
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(MeasItems, RelinkingTakesOnlyItsKinds) {
    const int16_t part = Host::Get().AddPart(document, "Flute");
    // While a part is current, saving a record gives that part a copy of its own.
    ASSERT_TRUE(Host::Get().SetCurrentPart(document, part));
    // The part has its own copies of the measure text record, the chord and the rest.
    EDTMeasureText own = StoredMeasureText(document, 1, 1);
    // The changed field makes the part's copy differ from the score's record; the rest and the
    // chord below are changed for the same purpose.
    own.reserved2[0] = 77;
    EDataID textKey = Key(1, 1, 0);
    ASSERT_TRUE(FX_SaveEData(tag::MeasureText, &textKey, &own, sizeof own, kHostInterfaceVersion));
    EDTMultimeasureRest rest = Get<EDTMultimeasureRest>(document, tag::MultimeasureRest, Key(1));
    rest.measWidth = 150;
    EDataID restKey = Key(1);
    ASSERT_TRUE(FX_SaveEData(tag::MultimeasureRest, &restKey, &rest, sizeof rest, kHostInterfaceVersion));
    EDTChord2010 chord = Get<EDTChord2010>(document, tag::Chord, Key(1, 1, 0));
    chord.bass = 3;
    EDataID chordKey = Key(1, 1, 0);
    ASSERT_TRUE(FX_SaveEData(tag::Chord, &chordKey, &chord, sizeof chord, kHostInterfaceVersion));
    // Confirms that the copies exist before relinking. If a save had not made one, the later
    // checks for a missing copy would pass without proving anything.
    for (const auto& [recordTag, key] : {std::pair{tag::MeasureText, Key(1, 1, 0)}, std::pair{tag::Chord, Key(1, 1, 0)},
                                         std::pair{tag::MultimeasureRest, Key(1)}})
        ASSERT_TRUE(Host::Get().GetPartOwnRecord(document, part, recordTag, key).has_value());

    const TaviRegion staffOne = Walking(1, 1, 1, 2);
    // The part owns a copy of the multimeasure rest, and its bit is in this mask. That the copy
    // survives shows the kind is really ignored and not just absent.
    const ufourbyte ignored = K::kClefChanges | K::kStaffStyles | K::kBeatChart | K::kMeasureWidth | K::kNoteSpacing |
                              K::kMultimeasureRest | K::kExtraSpace;
    const nlohmann::json before = simhost::DocumentJson(document);
    EXPECT_TRUE(TaviMeas(1, 1).RelinkMeasOthers(ignored, staffOne, 0));
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);

    EXPECT_TRUE(TaviMeas(1, 1).RelinkMeasOthers(K::kMeasureText | K::kChords, staffOne, 0));
    EXPECT_FALSE(Host::Get().GetPartOwnRecord(document, part, tag::MeasureText, Key(1, 1, 0)).has_value());
    EXPECT_FALSE(Host::Get().GetPartOwnRecord(document, part, tag::Chord, Key(1, 1, 0)).has_value());
    EXPECT_TRUE(Host::Get().GetPartOwnRecord(document, part, tag::MultimeasureRest, Key(1)).has_value());
    // Relinking works on the part that is current and must leave it selected.
    EXPECT_EQ(Host::Get().CurrentPart(document), part);
}

TEST_F(MeasItems, AFailingKindFailsTheCopyButTheKindsAfterItStillRun) {
    // Both ways of storing the text are made to fail, so it does not matter whether the copy saves
    // a record or creates one.
    Host::Get().FailCall("FX_SaveEData", tag::MeasureText);
    Host::Get().FailCall("FX_CreateEData", tag::MeasureText);
    const TaviRegion from = Walking(1, 1, 2, 2), to = Walking(3, 1, 2, 4);
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    // One failed kind makes the whole answer false. The copy is not undone: the width and the rest
    // stay in the target, so a caller cannot take false to mean that nothing changed.
    EXPECT_FALSE(TaviMeas(3, 1).CopyMeasOthers(K::kMeasureText | K::kMeasureWidth | K::kMultimeasureRest, from, to,
                                               cache, 0, 0, 1, 0));
    Host::Get().ClearFaults();
    EXPECT_EQ(MeasureTextOf(document, 1, 3), u"");
    EXPECT_EQ(GetMeasure(document, 3).width, 333);
    EXPECT_TRUE(Has(document, tag::MultimeasureRest, Key(3)));
}

class MeasItemsAcrossDocuments : public MeasItems {
protected:
    void SetUp() override {
        MeasItems::SetUp();
        // The base set-up leaves the filled document in the member document, which becomes the
        // source. The target is made after it and is empty of items, so whatever the tests find
        // there was copied.
        source = document;
        target = Score("Target"); // current
    }

    // Caches measure 1 of the source over slots first-last; the target is current afterwards.
    void CacheSource(TaviEnigmaCache& cache, TaviMeas& sourceMeasure, TaviRegion& from, ufourbyte mask,
                     twobyte first = 1, twobyte last = 2) {
        // Loading and walking work on the current document, so the source is selected first and
        // the target only after caching. A failed ASSERT in here leaves just this helper; the test
        // itself continues.
        ASSERT_TRUE(Host::Get().SetCurrentDocument(source));
        from = Walking(1, first, last, 2);
        ASSERT_TRUE(sourceMeasure.Load());
        // The measure's own record is cached apart from its items. Without it a copy into another
        // document is refused, whatever items the cache holds.
        ASSERT_TRUE(sourceMeasure.CacheThis(cache, 0, 0));
        ASSERT_TRUE(sourceMeasure.CacheMeasOthers(mask, from, cache));
        ASSERT_TRUE(Host::Get().SetCurrentDocument(target));
    }

    static bool CellCached(const TaviEnigmaCache& cache, int16_t doc, uint16_t staff) {
        // A size of 0 means the record is not cached. The number behind the key holds the staff in
        // its high half and measure 1 in its low half, so staff 2 gives 0x00020001.
        return cache.GetCachedEnigmaSize(doc, tag::Gfhold, Key(staff, 1), (uint32_t(staff) << 16) | 1, 4) != 0;
    }

    int16_t source = 0, target = 0;
};

TEST_F(MeasItemsAcrossDocuments, CachedItemsAreCopiedIntoAnotherDocument) {
    // The cache is tied to the source's score view explicitly, because the target is the current
    // document at this point.
    TaviEnigmaCache cache(TaviPartView(TaviDoc(source), 0));
    TaviMeas sourceMeasure(1, 0);
    TaviRegion from;
    const ufourbyte kinds =
        K::kSmartShapes | K::kMeasureText | K::kMeasureWidth | K::kExtraSpace | K::kMultimeasureRest | K::kNoteSpacing;
    CacheSource(cache, sourceMeasure, from, kinds);
    // Taken after caching, to show that the copy itself leaves the source untouched.
    const nlohmann::json sourceBefore = simhost::DocumentJson(source);
    // Made after the switch, so that this region walks the target. Measure 1 there is left out and
    // measure 2 receives the items.
    const TaviRegion to = Walking(2, 1, 2, 3);

    ASSERT_TRUE(TaviMeas(2, 1).CopyMeasOthers(kinds, from, to, cache, 0, 0, 1, 0));
    EXPECT_EQ(MeasureTextOf(target, 1, 2), u"dolce");
    EXPECT_TRUE(Has(target, tag::SmartShapeMeas, Key(2, 0)));
    const EDTMeasureSpec2014 second = GetMeasure(target, 2);
    EXPECT_EQ(second.width, 333);
    EXPECT_EQ(second.frontSpaceExtra, 12);
    EXPECT_EQ(second.backSpaceExtra, 34);
    EXPECT_TRUE(Has(target, tag::MultimeasureRest, Key(2)));
    EXPECT_EQ(Get<MyEDTBeatChartElement>(target, tag::BeatChartElement, Key(2, 0)).hStart, 400);
    EXPECT_TRUE(Has(target, tag::BeatChartElement, Key(2, 2)));
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(source), sourceBefore);
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(MeasItemsAcrossDocuments, ACopyWhoseSourceMeasureIsNotCachedCopiesNothing) {
    TaviEnigmaCache cache(TaviPartView(TaviDoc(source), 0));
    ASSERT_TRUE(Host::Get().SetCurrentDocument(source));
    const TaviRegion from = Walking(1);
    // Neither Load nor CacheThis is called, so the items are in the cache without the measure
    // record they belong to.
    ASSERT_TRUE(TaviMeas(1, 1).CacheMeasOthers(0xFFFFFFFF, from, cache)) << "the items, not the measure record";
    ASSERT_TRUE(Host::Get().SetCurrentDocument(target));
    const TaviRegion to = Walking(2);
    const nlohmann::json before = simhost::DocumentJson(target);
    EXPECT_FALSE(TaviMeas(2, 1).CopyMeasOthers(0xFFFFFFFF, from, to, cache, 0, 0, 1, 0));
    // Within one document a mask of 0 succeeds. Here it fails, so the source measure is required
    // before the mask is looked at.
    EXPECT_FALSE(TaviMeas(2, 1).CopyMeasOthers(0, from, to, cache, 0, 0, 1, 0)) << "even a mask of 0";
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(target), before);
}

TEST_F(MeasItemsAcrossDocuments, CachingTakesTheCellsAndStaffKindsOfTheRegionsSlotsOnly) {
    struct Case {
        const char* sentence;
        twobyte first, last;
        bool cellOne, cellTwo;
    };
    // A reversed region such as 2 to 1 contains no slot, so nothing that belongs to a staff is
    // taken. It still counts as a valid region, and the kinds belonging to the whole measure are
    // cached.
    const Case cases[] = {
        {"both slots", 1, 2, true, true},
        {"the second slot alone", 2, 2, false, true},
        {"an end slot before the start slot: measure-wide kinds only", 2, 1, false, false},
    };
    for (const Case& c : cases) {
        // Each case starts with an empty cache, so a record cached by an earlier case cannot count
        // for a later one.
        TaviEnigmaCache cache(TaviPartView(TaviDoc(source), 0));
        TaviMeas sourceMeasure(1, 0);
        TaviRegion from;
        // The mask names only text and expressions. The cell records are expected all the same,
        // because they go with the slots and not with a kind bit.
        CacheSource(cache, sourceMeasure, from, K::kMeasureText | K::kExpressions, c.first, c.last);
        EXPECT_EQ(CellCached(cache, source, 1), c.cellOne) << c.sentence;
        EXPECT_EQ(CellCached(cache, source, 2), c.cellTwo) << c.sentence;
        EXPECT_EQ(cache.GetCachedEnigmaSize(source, tag::MeasureText, Key(2, 1, 0), 0x00020001, 6) != 0, c.cellTwo)
            << c.sentence << ": staff 2's text";
        // Measure 1 is in the high half of the number and no staff is named, so the same entry has
        // to be found in all three cases.
        EXPECT_NE(cache.GetCachedEnigmaSize(source, tag::ScoreExpr, Key(1, 0), 0x0001FFFF, 4), 0u)
            << c.sentence << ": expressions are measure-wide";
    }
}

} // namespace
