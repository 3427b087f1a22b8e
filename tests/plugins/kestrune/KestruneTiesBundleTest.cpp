// Kestrune's tie commands chosen from the host's menu: each new tie shape replaces only the shape
// an earlier run left for the same tie, so notes of other layers keep theirs, a shape the user
// moved stays, and a second run leaves one shape per tie.
#include "BundleTest.h"
#include "KestruneMenu.h"
#include "ScoreRecords.h"
#include "testsupport/ScoreBuilder.h"

#include "host/frames.h"
#include "host/smart_shapes.h"
#include "host/tags.h"
#include "simhost/Frames.h"
#include "simhost/Host.h"

#include <algorithm>
#include <initializer_list>
#include <ostream>
#include <vector>

namespace bundletest {
namespace {

using score_records::Get;
using score_records::Key;
using score_records::Put;
using simhost::Host;
using simhost::LoadedPlugin;

constexpr int16_t kQuarter = 1024;
constexpr uint32_t kStemUp = kEntryFreezeStem | kEntryStemUp;

// A note entry, stem up; displacements lowest first.
EXENTRY Note(int16_t duration, std::initializer_list<int16_t> displacements) {
    return testsupport::Note(duration, displacements, kStemUp);
}

// A shape as the tests compare it: type, both ends and the vertical offsets.
struct Shape {
    int type;
    int leftMeasure;
    uint32_t leftPos;
    int rightMeasure;
    uint32_t rightPos;
    int leftY;
    int rightY;
    auto operator<=>(const Shape&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Shape& s) {
    return out << "{type " << s.type << ", " << s.leftMeasure << ":" << s.leftPos << " - " << s.rightMeasure << ":"
               << s.rightPos << ", y " << s.leftY << " / " << s.rightY << "}";
}

class KestruneTiesBundle : public BundleTest {
protected:
    // Four 4/4 measures on one staff, laid out, made current; layer l of measure 1 holds
    // layers[l].
    int16_t Score(const std::vector<std::vector<EXENTRY>>& layers) {
        testsupport::ScoreBuilder score("Ties");
        score.Staves(1).Measures(4).LaidOut();
        for (size_t layer = 0; layer < layers.size(); ++layer)
            score.Entries(1, 1, int16_t(layer), layers[layer]);
        doc = score.Open();
        const EREGION region{{0, 1, 1, 0}, {0, 1, 1, kEnd}};
        EXPECT_TRUE(Host::Get().SetSelection(doc, &region));
        return doc;
    }
    Shape ShapeOf(uint16_t number) const {
        const auto s = Get<EDTSmartShape>(doc, tag::SmartShape, Key(number));
        return {s.shapeType, s.left.measure, s.left.value, s.right.measure, s.right.value, s.left.y, s.right.y};
    }
    // Every smart shape of the document, sorted.
    std::vector<Shape> Shapes() const {
        std::vector<Shape> shapes;
        for (uint16_t number = 1; number < 256; ++number)
            if (Host::Get().GetRecord(doc, tag::SmartShape, Key(number))) shapes.push_back(ShapeOf(number));
        std::sort(shapes.begin(), shapes.end());
        return shapes;
    }
    // Runs command from the menu; it must succeed without a message.
    void Run(LoadedPlugin& plugin, int command) {
        EXPECT_EQ(plugin.Invoke(command), 1);
        EXPECT_TRUE(AlertTexts().empty());
    }

    int16_t doc = 0;
};

TEST_F(KestruneTiesBundle, NotesOfTwoLayersAtOnePlaceEachKeepTheirShape) {
    // Whole notes on beat 1 of layers 1 and 2 (laissez-vibrer ties), and two layers of the same
    // rhythm ringing into a chord (arpeggiated ties): each note gets its own shape, run after run.
    struct Case {
        const char* name;
        int command;
        std::vector<std::vector<EXENTRY>> layers;
        size_t shapes;
    };
    const std::vector<Case> cases = {
        {"laissez-vibrer, other pitches", kLaissezVibrer, {{Note(4 * kQuarter, {4})}, {Note(4 * kQuarter, {0})}}, 2},
        {"laissez-vibrer, one pitch", kLaissezVibrer, {{Note(4 * kQuarter, {2})}, {Note(4 * kQuarter, {2})}}, 2},
        {"arpeggiated",
         kArpeggiatedTies,
         {{Note(kQuarter, {0}), Note(kQuarter, {2}), Note(2 * kQuarter, {0, 2})},
          {Note(kQuarter, {-4}), Note(kQuarter, {-2}), Note(2 * kQuarter, {-4, -2})}},
         4},
    };
    LoadedPlugin& plugin = StartProductBundle("Kestrune");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Score(c.layers);
        Run(plugin, c.command);
        const std::vector<Shape> once = Shapes();
        EXPECT_EQ(once.size(), c.shapes);
        Run(plugin, c.command);
        EXPECT_EQ(Shapes(), once) << "a second run replaces each shape by its like";
        Host::Get().CloseDocument(doc);
    }
}

TEST_F(KestruneTiesBundle, AShapeOfTheSameEndsAtOtherHeightsIsTheUsersAndStays) {
    LoadedPlugin& plugin = StartProductBundle("Kestrune");
    Score({{Note(kQuarter, {0}), Note(kQuarter, {2}), Note(2 * kQuarter, {0, 2})}});
    Run(plugin, kArpeggiatedTies);
    const std::vector<Shape> ties = Shapes();
    ASSERT_EQ(ties.size(), 2u);

    // The user raises the first note's shape into a phrase slur over the notes: the same type
    // and ends as that note's tie, other heights.
    const uint16_t phrase = 1;
    auto slur = Get<EDTSmartShape>(doc, tag::SmartShape, Key(phrase));
    slur.left.y = int16_t(slur.left.y + 60);
    slur.right.y = int16_t(slur.right.y + 60);
    Put(doc, tag::SmartShape, Key(phrase), slur);
    std::vector<Shape> expected = ties;
    expected.push_back(ShapeOf(phrase));
    std::sort(expected.begin(), expected.end());

    Run(plugin, kArpeggiatedTies);
    EXPECT_EQ(Shapes(), expected) << "the phrase slur stays beside a new tie for its note";
    Run(plugin, kArpeggiatedTies);
    EXPECT_EQ(Shapes(), expected) << "and a third run changes nothing";
}

// ---- Growth ----

class KestruneTiesGrowth : public KestruneTiesBundle {
protected:
    // measures 4/4 measures on two staves, each measure of each staff four quarter notes; laid
    // out and made current.
    void Score(int16_t measures) {
        doc = testsupport::ScoreBuilder("Ties")
                  .Staves(2)
                  .Measures(measures)
                  .EveryCell({Note(kQuarter, {0}), Note(kQuarter, {2}), Note(kQuarter, {4}), Note(kQuarter, {0, 4})})
                  .LaidOut()
                  .Open();
    }
    void Select(int16_t first, int16_t last) {
        const EREGION region{{0, 1, first, 0}, {0, 2, last, kEnd}};
        EXPECT_TRUE(Host::Get().SetSelection(doc, &region));
    }
    // The host calls of command run from the menu.
    size_t CallsOf(LoadedPlugin& plugin, int command) {
        Host::Get().ClearCallLog();
        Run(plugin, command);
        return Host::Get().CallLog().size();
    }
};

TEST_F(KestruneTiesGrowth, ARunOverTwiceTheMeasuresCostsAtMostTwiceTheHostCalls) {
    // The second run of each score finds a shape of the first run for every tie it makes.
    LoadedPlugin& plugin = StartProductBundle("Kestrune");
    for (const int command : {kLaissezVibrer, kArpeggiatedTies}) {
        SCOPED_TRACE(command);
        std::vector<size_t> calls;
        for (const int16_t measures : {8, 16, 32}) {
            Score(measures);
            Select(1, measures);
            Run(plugin, command);
            calls.push_back(CallsOf(plugin, command));
            Host::Get().CloseDocument(doc);
        }
        for (size_t i = 1; i < calls.size(); ++i)
            EXPECT_LE(double(calls[i]) / double(calls[i - 1]), 2.1) << calls[i - 1] << " then " << calls[i];
    }
}

TEST_F(KestruneTiesGrowth, ARunOverOneMeasureLooksOnlyAtThatMeasuresShapes) {
    // Every measure holds the shapes of a first run; a second run over measure 2 alone costs the
    // same however long the score is.
    LoadedPlugin& plugin = StartProductBundle("Kestrune");
    for (const int command : {kLaissezVibrer, kArpeggiatedTies}) {
        SCOPED_TRACE(command);
        std::vector<size_t> calls;
        for (const int16_t measures : {8, 32}) {
            Score(measures);
            Select(1, measures);
            Run(plugin, command);
            Select(2, 2);
            calls.push_back(CallsOf(plugin, command));
            Host::Get().CloseDocument(doc);
        }
        EXPECT_EQ(calls[1], calls[0]);
    }
}

} // namespace
} // namespace bundletest
