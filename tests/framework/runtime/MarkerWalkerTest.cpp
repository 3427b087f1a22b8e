// The walker's marker map: per measure, the marker bits of the expressions placed there that the
// plug-in asked for, by assignment incidence; a plug-in that honours a marker skips those measures.
#include "../markings/ExpressionFixture.h"
#include "../support/FrameworkTest.h"

#include "markings/TaviTextExpressionMarkers.h"
#include "runtime/Tavi.h"
#include "runtime/TaviUtil.h"
#include "simhost/Layout.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace expression_fixture;

namespace {

using MarkerMap = std::map<twobyte, ufourbyte>;

// A plug-in that walks measure stacks, keeps the marker map it sees at each measure, and works on
// (writes down) only the measures that carry none of its skip bits.
class MarkerWalker : public Tavi {
public:
    explicit MarkerWalker(ufourbyte skipBits) : Tavi(nullptr, 21000, 1), skipBits(skipBits) {}
    twobyte ConfigDataSize() override { return 0; }
    void* ConfigData() override { return nullptr; }
    const eUniChar16* PlugInName() override { return reinterpret_cast<const eUniChar16*>(u"Markers"); }

    twobyte Run(ufourbyte mask) {
        EREGION whole{};
        TaviUtil::ZEPH_GetDocRegion(whole);
        GetWorkRegion(nullptr, &whole);
        return ProcessEvery(PROCESS_EVERY_MEASSTACK, 0, 0, 0, 0, mask, 0);
    }
    twobyte ProcessMeasStack(twobyte measure, utwobyte) override {
        seen[measure] = m_markerFlags;
        ufourbyte bits = 0;
        for (const auto& [inci, flags] : m_markerFlags)
            bits |= flags;
        if (!(bits & skipBits)) walked.push_back(measure);
        return 1;
    }

    ufourbyte skipBits;
    std::map<twobyte, MarkerMap> seen;
    std::vector<twobyte> walked;
};

class MarkerWalkerTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        document = NewScore("Markers", 2, 6);
        PutTextDef(document, 1, {u"Palvorin: skip measure"});
        PutTextDef(document, 2, {u"Sorrendel: skip ties"});
        PutTextDef(document, 3, {u"crescendo"});
        // Measure 2: a plain expression, then Palvorin's marker. Measure 3: Sorrendel's marker.
        // Measure 4: a shape expression numbered like Palvorin's text marker. Measure 5: Palvorin's
        // marker shown in the parts only. Measure 6: both markers.
        PutAssigns(document, 2, {{3}, {1}});
        PutAssigns(document, 3, {{2}});
        Put(document, tag::ShapeExpression, Key(1), CurrentEDTShapeExpression{});
        PutAssigns(document, 4, {{1, 1, kExprAssignShape}});
        PutAssigns(document, 5, {{1, 1, kExprAssignPartsOnly}});
        PutAssigns(document, 6, {{2}, {1, 2}});
        ASSERT_TRUE(simhost::UpdateLayout(document));
    }

    int16_t document = 0;
};

TEST_F(MarkerWalkerTest, MeasuresCarryingAnAskedForMarkerAreSkippedAndTheOthersWalked) {
    MarkerWalker palvorin(kExpFlagPalvorinSkipMeasure);
    ASSERT_TRUE(palvorin.Run(0x0F10));
    EXPECT_EQ(palvorin.walked, (std::vector<twobyte>{1, 3, 4, 5}));
    EXPECT_EQ(palvorin.seen[2], (MarkerMap{{1, 0x10}}));
    EXPECT_EQ(palvorin.seen[3], MarkerMap{}) << "Sorrendel's bit is not in Palvorin's mask";
    EXPECT_EQ(palvorin.seen[4], MarkerMap{}) << "a shape expression is no marker";
    EXPECT_EQ(palvorin.seen[5], MarkerMap{}) << "not shown in the score";
    EXPECT_EQ(palvorin.seen[6], (MarkerMap{{1, 0x10}}));

    MarkerWalker sorrendel(kExpFlagSorrendelSkipTies);
    ASSERT_TRUE(sorrendel.Run(0x0060));
    EXPECT_EQ(sorrendel.walked, (std::vector<twobyte>{1, 2, 4, 5}));
    EXPECT_EQ(sorrendel.seen[6], (MarkerMap{{0, 0x20}}));
}

TEST_F(MarkerWalkerTest, APlacementWhoseDefinitionIsMissingMakesNoMarkerAndHidesNoLaterOne) {
    PutAssigns(document, 3, {{9}, {1}});
    MarkerWalker palvorin(kExpFlagPalvorinSkipMeasure);
    simhost::Host::Get().ClearCallLog();
    ASSERT_TRUE(palvorin.Run(0x0F10));
    EXPECT_EQ(palvorin.seen[3], (MarkerMap{{1, 0x10}}));
    EXPECT_EQ(Tavi::pException, nullptr);
    EXPECT_EQ(simhost::Host::Get().CallCount("FX_UpdateLayout"), 0u);
}

TEST_F(MarkerWalkerTest, WithoutAMaskNoMarkersAreGathered) {
    MarkerWalker walker(kExpFlagAll);
    ASSERT_TRUE(walker.Run(0));
    EXPECT_EQ(walker.walked, (std::vector<twobyte>{1, 2, 3, 4, 5, 6}));
}

} // namespace
