// Region-wide item operations: the measure-by-measure walks of the measure-item engine (cache,
// copy onto another region in another document, clear), the removal of one marking category's
// expressions, and the note-spacing caches that carry widths and beat charts across renumbering
// in the score and in linked parts.
#include "ExpressionFixture.h"
#include "FrameworkTest.h"
#include "MeasureTextFixture.h"
#include "ScoreRecords.h"
#include "testsupport/DocumentDiff.h"

#include "entries/TaviPalvorin.h"
#include "host/beat_charts.h"
#include "host/functions.h"
#include "host/measure_text.h"
#include "markings/TaviMarkingCategory.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviMeasItemKinds.h"
#include "score/TaviRegion.h"
#include "simhost/ScoreFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace expression_fixture;
using namespace measure_text_fixture;
using simhost::Host;
namespace K = TaviMeasItemKind;

constexpr int32_t kEnd = 0x7FFFFFFF;
constexpr ufourbyte kTextAndWidth = K::kMeasureText | K::kMeasureWidth;

// Measures first-last of the current document over slots 1-2 of the score's list.
TaviRegion Measures(twobyte first, twobyte last) {
    TaviRegion region;
    const EREGION points{{0, 1, first, 0}, {0, 2, last, kEnd}};
    region.Init(&points);
    return region;
}

// The measure texts of staff 1 in measures 1 .. count ("" where there is none).
std::vector<std::u16string> TextsOfStaffOne(int16_t doc, int16_t count) {
    std::vector<std::u16string> texts;
    for (int16_t measure = 1; measure <= count; ++measure)
        texts.push_back(MeasureTextOf(doc, 1, uint16_t(measure)));
    return texts;
}

// A document of two staves and six measures; measures 1 and 2 carry a text on staff 1 and their
// own widths, measure 1 also a text on staff 2.
int16_t Source(const std::string& title) {
    const int16_t doc = NewScore(title, 2, 6);
    PutMeasureText(doc, 1, 1, 4, u"dolce");
    PutMeasureText(doc, 1, 2, 5, u"cresc.");
    PutMeasureText(doc, 2, 1, 6, u"solo");
    for (const auto& [measure, width] : {std::pair{1, 311}, std::pair{2, 322}}) {
        EDTMeasureSpec2014 record = GetMeasure(doc, int16_t(measure));
        record.width = int16_t(width);
        PutMeasure(doc, int16_t(measure), record);
    }
    EXPECT_TRUE(Host::Get().SetCurrentDocument(doc));
    return doc;
}

// Drops a pending error that a case provoked on purpose.
void DropPendingError() {
    delete Tavi::pException;
    Tavi::pException = nullptr;
}

class RegionItems : public FrameworkTest {};

TEST_F(RegionItems, MeasuresAreCopiedOneByOneIntoAnotherDocumentUntilTheTargetEnds) {
    // The target region's length decides how many source measures arrive; a target longer than
    // the source simply ends with the source.
    struct Case {
        twobyte targetLast;
        std::vector<std::u16string> texts; // target's staff 1, measures 1-6
        int16_t width4;
    };
    const Case cases[] = {
        {3, {u"", u"", u"dolce", u"", u"", u""}, 240},
        {4, {u"", u"", u"dolce", u"cresc.", u"", u""}, 322},
        {6, {u"", u"", u"dolce", u"cresc.", u"", u""}, 322},
    };
    for (const Case& c : cases) {
        const int16_t source = Source("Source");
        TaviRegion from = Measures(1, 2);
        TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
        ASSERT_TRUE(from.CacheMeasures(kTextAndWidth, cache));
        const int16_t target = NewScore("Target", 2, 6);
        ASSERT_TRUE(Host::Get().SetCurrentDocument(target));
        TaviRegion to = Measures(3, c.targetLast);
        ASSERT_TRUE(Host::Get().SetCurrentDocument(source));

        EXPECT_TRUE(from.TransferMeasOthersByMeasure(kTextAndWidth, to, cache, 0)) << c.targetLast;
        EXPECT_EQ(TextsOfStaffOne(target, 6), c.texts) << c.targetLast;
        EXPECT_EQ(GetMeasure(target, 3).width, 311) << c.targetLast;
        EXPECT_EQ(GetMeasure(target, 4).width, c.width4) << c.targetLast;
        EXPECT_EQ(MeasureTextOf(target, 2, 3), u"") << "the walk runs on the start slot only";
        EXPECT_EQ(TextsOfStaffOne(source, 2), (std::vector<std::u16string>{u"dolce", u"cresc."}));
        EXPECT_EQ(Host::Get().CurrentDocument(), source);
        EXPECT_EQ(Tavi::pException, nullptr);
        ASSERT_TRUE(Host::Get().CloseDocument(target));
        ASSERT_TRUE(Host::Get().CloseDocument(source));
    }
}

TEST_F(RegionItems, ACopyThatFailsEndsTheTransfer) {
    const int16_t source = Source("Source");
    TaviRegion from = Measures(1, 2);
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    ASSERT_TRUE(from.CacheMeasures(kTextAndWidth, cache));
    TaviRegion to = Measures(4, 5);
    Host::Get().FailCall("FX_SaveEData", tag::Meas);
    EXPECT_FALSE(from.TransferMeasOthersByMeasure(K::kMeasureWidth, to, cache, 0));
    Host::Get().ClearFaults();
    EXPECT_EQ(GetMeasure(source, 5).width, 240) << "nothing after the failed measure";
}

TEST_F(RegionItems, CachingTriesEveryMeasureAndReportsOneThatIsMissing) {
    const int16_t source = Source("Source");
    TaviRegion beyond = Measures(2, 7); // the document has six measures
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    EXPECT_FALSE(beyond.CacheMeasures(kTextAndWidth, cache));
    DropPendingError();
    // The measures before the missing one are in the cache all the same.
    TaviRegion from = Measures(2, 2);
    const int16_t target = NewScore("Target", 2, 6);
    ASSERT_TRUE(Host::Get().SetCurrentDocument(target));
    TaviRegion to = Measures(1, 1);
    ASSERT_TRUE(Host::Get().SetCurrentDocument(source));
    EXPECT_TRUE(from.TransferMeasOthersByMeasure(kTextAndWidth, to, cache, 0));
    EXPECT_EQ(MeasureTextOf(target, 1, 1), u"cresc.");
}

TEST_F(RegionItems, AMeasureThatFailsToCacheDoesNotStopTheMeasuresAfterIt) {
    const int16_t source = Source("Source");
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    Host::Get().FailCall("FX_LoadEData", tag::Meas, 1); // measure 1's record
    EXPECT_FALSE(Measures(1, 2).CacheMeasures(kTextAndWidth, cache));
    Host::Get().ClearFaults();
    DropPendingError();
    TaviRegion from = Measures(2, 2);
    const int16_t target = NewScore("Target", 2, 6);
    ASSERT_TRUE(Host::Get().SetCurrentDocument(target));
    TaviRegion to = Measures(1, 1);
    ASSERT_TRUE(Host::Get().SetCurrentDocument(source));
    EXPECT_TRUE(from.TransferMeasOthersByMeasure(kTextAndWidth, to, cache, 0));
    EXPECT_EQ(MeasureTextOf(target, 1, 1), u"cresc.") << "measure 2 was cached after measure 1 failed";
}

TEST_F(RegionItems, ClearingWalksTheRegionsMeasuresOnItsStartSlot) {
    const int16_t doc = Source("Clear");
    PutMeasureText(doc, 1, 3, 7, u"rit.");
    TaviRegion region = Measures(1, 2);
    EXPECT_TRUE(region.ClearMeasOthersByMeasure(kTextAndWidth));
    EXPECT_EQ(TextsOfStaffOne(doc, 3), (std::vector<std::u16string>{u"", u"", u"rit."}));
    EXPECT_EQ(MeasureTextOf(doc, 2, 1), u"solo") << "another staff's text stays";
    EXPECT_EQ(GetMeasure(doc, 1).width, 311) << "the width is never cleared";
}

TEST_F(RegionItems, AFailedClearEndsTheWalk) {
    const int16_t doc = Source("Clear");
    TaviRegion region = Measures(1, 2);
    Host::Get().FailCall("FX_DeleteEData", tag::MeasureText, 1);
    EXPECT_FALSE(region.ClearMeasOthersByMeasure(K::kMeasureText));
    Host::Get().ClearFaults();
    EXPECT_EQ(MeasureTextOf(doc, 1, 2), u"cresc.") << "the walk stopped at measure 1";
}

// ---- Expressions of a category ----

constexpr uint16_t kOurs = 5, kOther = 6;

class RegionCategory : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        doc = NewScore("Category", 2, 4);
        PutTextDef(doc, 1, {u"ours", kOurs});
        PutTextDef(doc, 2, {u"other", kOther});
        ASSERT_TRUE(Host::Get().SetCurrentDocument(doc));
    }

    std::vector<uint16_t> Definitions(int16_t measure) const {
        std::vector<uint16_t> definitions;
        for (uint16_t inci = 0; inci < AssignCount(doc, measure); ++inci)
            definitions.push_back(StoredAssign(doc, measure, inci).expressionID);
        return definitions;
    }

    int16_t doc = 0;
};

TEST_F(RegionCategory, OnlyTheCategorysShownPlacementsInTheRegionGo) {
    // Two of ours one after the other: the walk reads the same incidence again after a delete.
    PutAssigns(doc, 2, {{1}, {1, 2}, {2}, {1, 1, kExprAssignHidden}});
    PutAssigns(doc, 3, {{1}});
    PutAssigns(doc, 4, {{1}});
    const TaviRegion region = Measures(2, 3);
    EXPECT_TRUE(region.ClearExpsForCategory(TaviMarkingCategory(kOurs)));
    EXPECT_EQ(Definitions(2), (std::vector<uint16_t>{2, 1})) << "the other one and the hidden one stay";
    EXPECT_EQ(StoredAssign(doc, 2, 1).assignFlags & kExprAssignHidden, kExprAssignHidden);
    EXPECT_TRUE(Definitions(3).empty());
    EXPECT_FALSE(MeasureHasExpressions(doc, 3));
    EXPECT_EQ(Definitions(4), (std::vector<uint16_t>{1})) << "outside the region";
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(RegionCategory, NothingOfTheCategoryAnswersFalseAndChangesNothing) {
    PutAssigns(doc, 2, {{2}, {1, 1, kExprAssignHidden}});
    const nlohmann::json before = simhost::DocumentJson(doc);
    EXPECT_FALSE(Measures(1, 4).ClearExpsForCategory(TaviMarkingCategory(kOurs)));
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
}

TEST_F(RegionCategory, APlacementTheCurrentViewDoesNotShowStays) {
    PutAssigns(doc, 2, {{1, 1, kExprAssignPartsOnly}}); // the score is current
    const nlohmann::json before = simhost::DocumentJson(doc);
    EXPECT_FALSE(Measures(1, 4).ClearExpsForCategory(TaviMarkingCategory(kOurs)));
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
}

TEST_F(RegionCategory, APlacementAPartStillShowsIsHiddenInTheScoreOnly) {
    PutAssigns(doc, 2, {{1}});
    Host::Get().AddPart(doc, "Flute");
    EXPECT_TRUE(Measures(2, 2).ClearExpsForCategory(TaviMarkingCategory(kOurs)));
    ASSERT_EQ(AssignCount(doc, 2), 1u);
    EXPECT_EQ(StoredAssign(doc, 2, 0).assignFlags & kExprAssignHidden, kExprAssignHidden);
    EXPECT_EQ(Host::Get().CurrentPart(doc), 0);
    // Hidden now: a second run finds nothing to remove.
    EXPECT_FALSE(Measures(2, 2).ClearExpsForCategory(TaviMarkingCategory(kOurs)));
}

// ---- Note spacing ----

// The beat chart of a measure: header (duration, width, element count), then elements.
void PutChart(int16_t doc, uint16_t measure, int16_t width, const std::vector<int16_t>& starts) {
    Put(doc, tag::BeatChartElement, Key(measure, 0),
        MyEDTBeatChartElement{4096, width, int16_t(starts.size()), 0, 1, 0, 0, 0});
    for (size_t at = 0; at < starts.size(); ++at)
        Put(doc, tag::BeatChartElement, Key(measure, uint16_t(at + 1)),
            MyEDTBeatChartElement{int32_t(at * 1024), starts[at], int16_t(starts[at] + 50), int16_t(at ? 1 : 0), 0, 0,
                                  0, 0});
}

// Element starts of a measure's chart in the current view of doc (the header left out).
std::vector<int16_t> ChartStarts(uint16_t measure) {
    std::vector<int16_t> starts;
    for (uint16_t inci = 1;; ++inci) {
        MyEDTBeatChartElement element{};
        EDataID key = Key(measure, inci);
        ufourbyte size = sizeof element;
        if (!FX_LoadEData(tag::BeatChartElement, &key, &element, &size, kHostInterfaceVersion)) break;
        starts.push_back(element.hStart);
    }
    return starts;
}

int16_t WidthInView(uint16_t measure) {
    EDTMeasureSpec2014 record{};
    EDataID key = Key(measure);
    ufourbyte size = sizeof record;
    FX_LoadEData(tag::Meas, &key, &record, &size, kHostInterfaceVersion);
    return record.width;
}

class RegionSpacing : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        doc = NewScore("Spacing", 2, 4);
        PutChart(doc, 1, 500, {10, 200});
        PutChart(doc, 2, 600, {20, 300, 400});
        for (const auto& [measure, width] : {std::pair{1, 500}, std::pair{2, 600}}) {
            EDTMeasureSpec2014 record = GetMeasure(doc, int16_t(measure));
            record.width = int16_t(width);
            PutMeasure(doc, int16_t(measure), record);
        }
        ASSERT_TRUE(Host::Get().SetCurrentDocument(doc));
    }

    int16_t doc = 0;
};

TEST_F(RegionSpacing, ACacheIsPutBackByOffsetFromTheRegionsStart) {
    TaviPalvorinCache map;
    ASSERT_TRUE(Measures(1, 2).CachePalvorin(map));
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at(0).width, 500);
    EXPECT_EQ(map.at(1).width, 600);
    // Put back two measures further on, as after an insertion of two measures: measure 4 had no
    // chart and gets three elements; measure 3 takes measure 1's.
    EXPECT_TRUE(Measures(3, 4).ApplyPalvorinCache(map));
    EXPECT_EQ(ChartStarts(3), (std::vector<int16_t>{10, 200}));
    EXPECT_EQ(ChartStarts(4), (std::vector<int16_t>{20, 300, 400}));
    EXPECT_EQ(GetMeasure(doc, 3).width, 500);
    EXPECT_EQ(GetMeasure(doc, 4).width, 600);
    // Written over a longer chart, the surplus elements go.
    EXPECT_TRUE(Measures(2, 2).ApplyPalvorinCache({{0, map.at(0)}}));
    EXPECT_EQ(ChartStarts(2), (std::vector<int16_t>{10, 200}));
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(RegionSpacing, AMeasureThatDoesNotLoadEmptiesTheCache) {
    TaviPalvorinCache map{{7, {}}};
    EXPECT_FALSE(Measures(3, 5).CachePalvorin(map));
    EXPECT_TRUE(map.empty());
    DropPendingError();
    // An empty region caches nothing and succeeds.
    TaviRegion empty = Measures(3, 2);
    EXPECT_TRUE(empty.CachePalvorin(map));
    EXPECT_TRUE(map.empty());
}

TEST_F(RegionSpacing, EveryEntryIsTriedWhenOneFailsToApply) {
    TaviPalvorinCache map;
    ASSERT_TRUE(Measures(1, 2).CachePalvorin(map));
    // Offset 3 lands on measure 6, which the document lacks; offset 2 on measure 5 (also missing)
    // and offsets 0 and 1 on measures 3 and 4.
    map[3] = map.at(0);
    EXPECT_FALSE(Measures(3, 4).ApplyPalvorinCache(map));
    DropPendingError();
    EXPECT_EQ(GetMeasure(doc, 3).width, 500);
    EXPECT_EQ(GetMeasure(doc, 4).width, 600);

    // A failing first entry does not keep the later ones from being written.
    const TaviPalvorinCache failingFirst{{0, {}}, {1, map.at(1)}};
    EXPECT_FALSE(Measures(2, 3).ApplyPalvorinCache(failingFirst));
    DropPendingError();
    EXPECT_EQ(GetMeasure(doc, 3).width, 600);
}

TEST_F(RegionSpacing, AWidthIsNotPutBackWhenItsChartCannotBeWritten) {
    TaviPalvorinCache map;
    ASSERT_TRUE(Measures(1, 2).CachePalvorin(map));
    for (const char* write : {"FX_SaveEData", "FX_CreateEData"})
        Host::Get().FailCall(write, tag::BeatChartElement);
    EXPECT_FALSE(Measures(3, 4).ApplyPalvorinCache(map));
    Host::Get().ClearFaults();
    DropPendingError();
    EXPECT_EQ(GetMeasure(doc, 3).width, 240);
    EXPECT_EQ(GetMeasure(doc, 4).width, 240);
}

TEST_F(RegionSpacing, APartWhoseMeasuresDoNotLoadFailsTheCacheOfAllParts) {
    const int16_t flute = Host::Get().AddPart(doc, "Flute");
    ASSERT_TRUE(Host::Get().SetCurrentPart(doc, flute));
    TaviPartsPalvorinCache parts;
    EXPECT_FALSE(Measures(3, 5).CachePartsPalvorin(parts)) << "the document has four measures";
    DropPendingError();
    EXPECT_EQ(Host::Get().CurrentPart(doc), flute);
}

TEST_F(RegionSpacing, EachLinkedPartKeepsItsOwnSpacing) {
    const int16_t flute = Host::Get().AddPart(doc, "Flute");
    const int16_t oboe = Host::Get().AddPart(doc, "Oboe");
    // The flute part spaces measure 1 its own way.
    ASSERT_TRUE(Host::Get().SetCurrentPart(doc, flute));
    EDTMeasureSpec2014 own = GetMeasure(doc, 1);
    own.width = 777;
    EDataID key = Key(1);
    ASSERT_TRUE(FX_SaveEData(tag::Meas, &key, &own, sizeof own, kHostInterfaceVersion));
    ASSERT_TRUE(Host::Get().SetCurrentPart(doc, 0));

    TaviPartsPalvorinCache parts;
    ASSERT_TRUE(Measures(1, 2).CachePartsPalvorin(parts));
    ASSERT_EQ(parts.size(), 2u) << "the score is left out";
    EXPECT_EQ(parts.at(flute).at(0).width, 777);
    EXPECT_EQ(parts.at(oboe).at(0).width, 500);
    EXPECT_EQ(Host::Get().CurrentPart(doc), 0);

    // Put back onto measures 3-4: each part gets its own widths there.
    parts[42] = parts.at(oboe); // a part that is gone is passed over
    EXPECT_TRUE(Measures(3, 4).ApplyPartsPalvorinCache(parts));
    EXPECT_EQ(Host::Get().CurrentPart(doc), 0);
    for (const auto& [part, width] : {std::pair{flute, 777}, std::pair{oboe, 500}}) {
        ASSERT_TRUE(Host::Get().SetCurrentPart(doc, part));
        EXPECT_EQ(WidthInView(3), width) << part;
        EXPECT_EQ(ChartStarts(4), (std::vector<int16_t>{20, 300, 400})) << part;
    }
}

TEST_F(RegionSpacing, TheScoreCacheWorksFromAPartAndPutsThePartBack) {
    const int16_t flute = Host::Get().AddPart(doc, "Flute");
    ASSERT_TRUE(Host::Get().SetCurrentPart(doc, flute));
    EDTMeasureSpec2014 own = GetMeasure(doc, 1);
    own.width = 777;
    EDataID key = Key(1);
    ASSERT_TRUE(FX_SaveEData(tag::Meas, &key, &own, sizeof own, kHostInterfaceVersion));

    TaviPalvorinCache map;
    ASSERT_TRUE(Measures(1, 1).CacheScorePalvorin(map));
    EXPECT_EQ(map.at(0).width, 500) << "the score's width, not the part's";
    EXPECT_EQ(Host::Get().CurrentPart(doc), flute);
    EXPECT_TRUE(Measures(4, 4).ApplyScorePalvorinCache(map));
    EXPECT_EQ(Host::Get().CurrentPart(doc), flute);
    EXPECT_EQ(GetMeasure(doc, 4).width, 500);
}

} // namespace
