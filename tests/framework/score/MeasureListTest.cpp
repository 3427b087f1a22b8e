// The command road's measure pieces: a plug-in's work over a list of measure descriptions, and the
// undo text naming the measures an edit covers.
#include "FrameworkTest.h"
#include "ScoreRecords.h"

#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviMeas.h"

#include <gtest/gtest.h>

#include <vector>

using namespace score_records;
using simhost::Host;

namespace {

// Records each measure ProcessMeasureList hands to its hook, so a test can compare what was
// reached with the list it passed in. The number is stored before failAt or stopAt is checked, so
// the measure that ends a run is still the last entry in seen.
class ListPlugIn : public Tavi {
public:
    ListPlugIn() : Tavi(nullptr, 21000, 1) {}
    twobyte ConfigDataSize() override { return 0; }
    void* ConfigData() override { return nullptr; }
    const eUniChar16* PlugInName() override { return W(u"Lister"); }
    twobyte ProcessMeasInList(TaviMeas& measure) override {
        EXPECT_TRUE(measure.IsLoaded());
        seen.push_back(measure.MeasNum());
        if (measure.MeasNum() == failAt) TaviAppError("ListPlugIn", "stop").Raise();
        return measure.MeasNum() != stopAt;
    }

    std::vector<twobyte> seen;
    // Zero matches none of the measures used here, so by default the hook neither raises nor
    // stops.
    twobyte failAt = 0;
    twobyte stopAt = 0; // the measure whose hook answers false
};

class MeasureListTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        document = NewScore("List", 1, 8);
        auto second = GetMeasure(document, 2);
        // From here on the shown number trails the measure's position by one: measure 4 shows 3
        // and measure 7 shows 6.
        second.measFlags0 = kMeas0NotCounted; // measure 3 shows number 2
        PutMeasure(document, 2, second);
    }

    // size is the room GetUndoString is told it has, in characters, and must not exceed the 64
    // that out holds.
    std::u16string Undo(twobyte first, twobyte last, size_t size) {
        eUniChar16 out[64];
        const EREGION region{{0, 1, first, 0}, {0, 1, last, kEndOfMeasure}};
        plugIn.GetUndoString(out, size, region, 0);
        return Text(out);
    }

    int16_t document = 0;
    ListPlugIn plugIn;
};

TEST_F(MeasureListTest, EveryPieceThatNamesAMeasureIsProcessed) {
    // Blanks around a piece and an empty piece do no harm, and a piece that yields no measure does
    // not stop the ones after it: 4 is still reached and the result stays 1.
    EXPECT_EQ(plugIn.ProcessMeasureList(W(u" 2, #3 ,x,, 9,4")), 1);
    EXPECT_EQ(plugIn.seen, (std::vector<twobyte>{2, 3, 4})) << "x names no measure, measure 9 does not load";
    EXPECT_TRUE(Host::Get().Alerts().empty());
}

TEST_F(MeasureListTest, AnErrorThatStopsEndsTheList) {
    plugIn.failAt = 3;
    EXPECT_EQ(plugIn.ProcessMeasureList(W(u"1,#3,4")), 0);
    EXPECT_EQ(plugIn.seen, (std::vector<twobyte>{1, 3}));
    EXPECT_EQ(Host::Get().Alerts().size(), 1u) << "the error is shown once";
    // The raised error must not stay pending once the list call has returned.
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(MeasureListTest, AHookAnsweringFalseEndsTheListWithoutAMessage) {
    plugIn.stopAt = 3;
    EXPECT_EQ(plugIn.ProcessMeasureList(W(u"1,#3,4")), 0);
    EXPECT_EQ(plugIn.seen, (std::vector<twobyte>{1, 3}));
    EXPECT_TRUE(Host::Get().Alerts().empty());
}

TEST_F(MeasureListTest, TheUndoTextNamesTheMeasuresAsTheScoreNumbersThem) {
    // The size counts the terminator: 4 leaves three letters of the name. With 10, "Lister 2"
    // takes 9, and "-6" would need 11, so the second number is dropped whole. In "#2-2", measure 2
    // has no shown number and appears by position after #, while measure 3 shows 2.
    struct Row {
        const char* sentence;
        twobyte first, last;
        size_t size;
        const char16_t* text;
    } rows[] = {
        {"several measures", 3, 7, 64, u"Lister 2-6"},
        {"one measure", 4, 4, 64, u"Lister 3"},
        {"a measure left out of numbering", 2, 3, 64, u"Lister #2-2"},
        {"room for the name only", 3, 7, 4, u"Lis"},
        {"too little room for a second measure", 3, 7, 10, u"Lister 2"},
        {"measures the document lacks are left out", 9, 10, 64, u"Lister"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Undo(row.first, row.last, row.size), row.text) << row.sentence;
}

} // namespace
