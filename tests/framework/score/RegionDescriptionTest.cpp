// TaviRegion: points and regions described in words.
#include "FrameworkTest.h"
#include "ScoreRecords.h"

#include "host/functions.h"
#include "score/TaviRegion.h"

#include <gtest/gtest.h>

using namespace score_records;
using simhost::Host;

namespace {

// Checks the words that TaviRegion makes from points and regions: measure, beat, staff, staff set,
// part, layer and file name. SetUp creates a score and gives its view a file path, from which the
// leading "Etude.musx" of the region texts comes. The helpers build points and regions by hand,
// call the description methods with a fixed buffer and return the text for comparison.
class RegionDescriptionTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        document = NewScore("Etude", 3, 4);
        Host::Get().SetViewState(document, simhost::ViewState{true, 100, 1, "file:///scores/Etude.musx"});
    }

    // The arguments come in the order slot, measure, position, while EMUSICPOINT starts with the
    // list, so they are rearranged here.
    static EMUSICPOINT Point(twobyte slot, twobyte measure, fourbyte position, utwobyte list = 0) {
        return EMUSICPOINT{list, slot, measure, position};
    }
    // The size is only what the call is told; the buffer stays at 256 characters, so a test must
    // not pass more.
    static std::u16string PointText(const EMUSICPOINT& point, twobyte withStaff, uint64_t size = 256) {
        eUniChar16 out[256];
        TaviRegion().MusicPointDesc(out, size, point, withStaff);
        return Text(out);
    }
    static std::u16string RegionText(const TaviRegion& region, twobyte withPart = 0) {
        eUniChar16 out[512];
        region.GetDesc(out, 512, withPart);
        return Text(out);
    }
    // Writes both ends straight into the region, without a call to Init.
    static TaviRegion Between(const EMUSICPOINT& first, const EMUSICPOINT& last) {
        TaviRegion region;
        region.start = first;
        region.end = last;
        return region;
    }

    int16_t document = 0;
};

TEST_F(RegionDescriptionTest, PointsInWords) {
    struct Row {
        const char* sentence;
        EMUSICPOINT point;
        twobyte withStaff;
        std::u16string expected;
    };
    // A beat in 4/4 is 1024 EDU and beats count from 1: 1365 / 1024 + 1 is 2.3330 to four
    // decimals, shown as 2.333.
    const Row rows[] = {
        {"the start of a measure has no beat", Point(1, 3, 0), 0, u"measure 3"},
        {"512 EDU into 4/4 is beat 1.5", Point(1, 3, 512), 0, u"measure 3 beat 1.5"},
        {"a whole beat has no decimals", Point(1, 3, 2048), 0, u"measure 3 beat 3"},
        {"a third of a beat shows four decimals without trailing zeros", Point(1, 2, 1365), 0, u"measure 2 beat 2.333"},
        {"the end of the measure", Point(1, 4, 0x7FFFFFFF), 0, u"measure 4 end"},
        {"with the staff's name first", Point(2, 1, 512), 1, u"Staff 2 measure 1 beat 1.5"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(PointText(row.point, row.withStaff), row.expected) << row.sentence;
    // A size of 6 leaves room for five characters and the terminator.
    EXPECT_EQ(PointText(Point(1, 3, 512), 0, 6), u"measu") << "cut to the buffer";
}

TEST_F(RegionDescriptionTest, RegionsInWords) {
    // The end names its staff only when it differs from the start's, as the next region shows.
    const TaviRegion oneStaff = Between(Point(1, 1, 0), Point(1, 2, 0x7FFFFFFF));
    EXPECT_EQ(RegionText(oneStaff), u"Etude.musx Staff 1 measure 1 - measure 2 end");
    const TaviRegion twoStaves = Between(Point(1, 1, 0), Point(2, 2, 1024));
    EXPECT_EQ(RegionText(twoStaves), u"Etude.musx Staff 1 measure 1 - Staff 2 measure 2 beat 2");
    // List 65501 is the second staff set, since those lists start at 65500.
    const TaviRegion staffSet = Between(Point(1, 1, 0, 65501), Point(2, 1, 0, 65501));
    EXPECT_NE(RegionText(staffSet).find(u" [staff set 2 2 staves]"), std::u16string::npos) << "staff set 2, two slots";
    const TaviRegion system = Between(Point(1, 1, 0, 3), Point(1, 1, 0, 3));
    EXPECT_NE(RegionText(system).find(u" [system]"), std::u16string::npos) << "a system's list, one slot";
}

TEST_F(RegionDescriptionTest, AnUntitledDocumentLeavesNoLeadingBlank) {
    Host::Get().SetViewState(document, simhost::ViewState{true, 100, 1, ""});
    const TaviRegion region = Between(Point(1, 1, 0), Point(1, 2, 0x7FFFFFFF));
    EXPECT_EQ(RegionText(region), u"Staff 1 measure 1 - measure 2 end");
}

TEST_F(RegionDescriptionTest, ThePartAndTheLayer) {
    const int16_t part = Host::Get().AddPart(document, "Viola");
    ASSERT_TRUE(Host::Get().SetCurrentPart(document, part));
    TaviRegion region = Between(Point(1, 1, 0), Point(1, 1, 0x7FFFFFFF));
    EXPECT_EQ(RegionText(region, 1), u"Etude.musx - Viola Staff 1 measure 1 - measure 1 end");
    EXPECT_EQ(RegionText(region, 0), u"Etude.musx Staff 1 measure 1 - measure 1 end");
    // Layers count from 0 in the code but from 1 in the text, so layer 1 reads "Layer 2".
    region.SetSingleLayer(1);
    EXPECT_EQ(RegionText(region, 0), u"Etude.musx Layer 2: Staff 1 measure 1 - measure 1 end");
}

} // namespace
