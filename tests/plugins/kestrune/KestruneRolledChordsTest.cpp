// Kestrune's rolled chords run in the test process: a chord over three staves whose entries carry
// the same arpeggio sign. The top staff's sign is stretched over the chord's noteheads as the
// metrics place them; the lower signs are marked suppressed; the selection's slots (or, with the
// Option key, every slot) bound the chord; other signs and a second run leave things alone.
#include "ArticulationFixture.h"
#include "testsupport/ScoreBuilder.h"

#include "Ombric.h"

#include "entries/TaviArticulation.h"
#include "entries/TaviEntryPtr.h"
#include "entries/TaviTGFPtr.h"
#include "host/articulations.h"
#include "host/metrics.h"
#include "host/tags.h"
#include "platform/keys.h"
#include "simhost/Layout.h"
#include "simhost/Metrics.h"

#include <array>
#include <cstdlib>

namespace {

using articulations::ArticulationTest;
using simhost::Host;

constexpr uint32_t kUp = kEntryFreezeStem | kEntryStemUp;
// Definition options of a sign that stretches (0x40 without 0x20), and of one that does not.
constexpr uint16_t kArpeggioOptions = 0x0040;
constexpr uint16_t kPlainOptions = 0x0060;

// The note rectangle (scaled) the metrics give the chord's entry on each staff: staff 1 on top,
// staff 3 lowest. The stems point up (the stem rectangle rises above the noteheads).
constexpr std::array<ERECT, 3> kNoteRects = {{{10, 200, 40, 150}, {5, 100, 40, 50}, {8, 0, 40, -60}}};
// The top of the noteheads themselves, as the listed notes place them: below the note rectangle's
// top, so that the chord's top is the noteheads' and not the rectangle's.
constexpr std::array<int32_t, 3> kHeadsTops = {180, 90, -10};
// Where the metrics put the top entry's sign.
constexpr int32_t kSignX = 3;
constexpr int32_t kSignY = 7;

// A mark's placement words as the test reads them back.
struct Placement {
    int horizontal;
    int vertical;
    int stretch;
    int flags;
    bool operator==(const Placement&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Placement& p) {
    return out << "{h " << p.horizontal << ", v " << p.vertical << ", +8 " << p.stretch << ", flags " << p.flags << "}";
}

class KestruneRolledChords : public ArticulationTest {
protected:
    void SetUp() override {
        ArticulationTest::SetUp();
        doc = testsupport::ScoreBuilder("Rolled")
                  .Staves(3)
                  .Measures(1)
                  .EveryCell({Note(1024, {0, 2}, kUp), Rest(3072)})
                  .LaidOut()
                  .Open();
        ASSERT_NE(doc, 0);
        simhost::SetMeasureMetricsHook([](int16_t, int16_t, EMeasureMetrics& metrics) { metrics.scale18 = 10000; });
        simhost::SetEntryMetricsHook([](int16_t staff, int16_t, uint32_t, EEntryMetrics2014& metrics) {
            if (staff < 1 || staff > 3) return;
            const ERECT notes = kNoteRects[size_t(staff - 1)];
            metrics.head.noteRect = notes;
            metrics.head.stemRect = {notes.right, notes.top + 100, notes.right + 2, notes.bottom + 10};
            // Two listed notes: the lowest centred half a notehead (12) above the bottom, the
            // highest 12 below the heads' top.
            metrics.head.noteCount = 2;
            metrics.notes[0].vertical = notes.bottom + 12;
            metrics.notes[1].vertical = kHeadsTops[size_t(staff - 1)] - 12;
        });
        simhost::SetEntryAttachmentsHook(
            [](int16_t staff, int16_t, uint32_t, int16_t note, std::vector<EMetricsAttachment>& list) {
                if (staff == 1 && note == -1) list.push_back({int32_t(tag::Articulation), 0, 0, kSignX, kSignY, 0, 0});
            });
    }
    void TearDown() override {
        simhost::ResetMetrics();
        platform::keys::SetEventModifiers(false, false);
        ArticulationTest::TearDown();
    }

    // Gives the chord's entry on each staff a mark of definition 1 (with those options).
    void MarkChord(uint16_t options) {
        EDTArticulationDefinition25_6 definition = articulations::CharDefinition('A');
        definition.options = options;
        PutDefinition(doc, 1, definition);
        for (int16_t staff = 1; staff <= 3; ++staff) {
            const TaviTGFPtr frame(staff, 1, 0, 0);
            TaviEntryPtr entry = frame.Entry(0);
            AddMark(entry, 1);
        }
    }
    // Runs the command over staves first..last of measure 1 (the Option key held when option).
    static void Run(int16_t firstSlot, int16_t lastSlot, bool option) {
        Ombric plugIn(Host::Get().MainWindow(), Ombric::kBaseID, Ombric::kRolledChords, nullptr);
        EREGION region{{0, firstSlot, 1, 0}, {0, lastSlot, 1, 0x7FFFFFFF}};
        EREGION whole = region;
        platform::keys::SetEventModifiers(false, option);
        plugIn.CheckInitialConditions(&region, &whole);
        platform::keys::SetEventModifiers(false, false);
        EXPECT_EQ(plugIn.RolledChords(), 1);
        EXPECT_EQ(Tavi::pException, nullptr);
    }
    static Placement MarkOn(int16_t staff) {
        const TaviTGFPtr markFrame(staff, 1, 0, 0);
        TaviArticulation mark(markFrame.Entry(0), 0);
        EXPECT_TRUE(mark.Load()) << "staff " << staff;
        return {mark.values[0], mark.values[2], mark.values[3], mark.values[4]};
    }
    // The placement of the top sign stretched from its zero placement down to bottom (scaled,
    // scale 1), with the sign character's dimensions as the document's font gives them.
    static Placement Stretched(int32_t bottom) {
        TaviArticulationDefinition definition(1);
        EXPECT_TRUE(definition.Load());
        fourbyte dimensions[4] = {};
        definition.MainCharDimensions(dimensions);
        const int width = std::abs(dimensions[2] - dimensions[0]);
        const int height = std::abs(dimensions[3] - dimensions[1]);
        const int half = height / 2, quarter = height / 4;
        EXPECT_GT(half, 0) << "the document's font gives the sign no height";
        if (half == 0) return {};
        // The chord's left edge (staff 2's), its noteheads' top (staff 1's) and the top entry's
        // own notehead bottom.
        const int left = 5, top = kHeadsTops[0], ownBottom = 150;
        const int rest = (quarter + std::abs(bottom - top) + 12) % half;
        return {left - kSignX - width - 18, top - (quarter - rest) / 2 - height - kSignY + 6,
                bottom - half - ownBottom - 6, 0};
    }

    int16_t doc = 0;
};

TEST_F(KestruneRolledChords, TopSignStretchesOverTheChordAndLowerSignsAreSuppressed) {
    MarkChord(kArpeggioOptions);
    struct Case {
        const char* name;
        int16_t lastSlot;
        bool option;
        int32_t bottom;    // the chord's lowest notehead bottom
        int lowerFlags[2]; // flags of the signs on staves 2 and 3
    };
    const Case cases[] = {
        {"three staves selected", 3, false, -60, {1, 1}},
        {"two staves selected", 2, false, 50, {1, 0}},
        {"two staves, Option key", 2, true, -60, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int16_t staff = 1; staff <= 3; ++staff) {
            // Each case starts from unplaced marks.
            const TaviTGFPtr frame(staff, 1, 0, 0);
            TaviEntryPtr entry = frame.Entry(0);
            TaviArticulation mark(entry, 0);
            ASSERT_TRUE(mark.Load());
            mark.values[0] = mark.values[2] = mark.values[3] = mark.values[4] = 0;
            ASSERT_TRUE(mark.Commit(entry));
        }
        Run(1, c.lastSlot, c.option);
        EXPECT_EQ(MarkOn(1), Stretched(c.bottom));
        EXPECT_EQ(MarkOn(2), (Placement{0, 0, 0, c.lowerFlags[0]}));
        EXPECT_EQ(MarkOn(3), (Placement{0, 0, 0, c.lowerFlags[1]}));
    }
}

TEST_F(KestruneRolledChords, SignsThatDoNotStretchAreLeftAlone) {
    MarkChord(kPlainOptions);
    Run(1, 3, false);
    for (int16_t staff = 1; staff <= 3; ++staff)
        EXPECT_EQ(MarkOn(staff), (Placement{0, 0, 0, 0})) << "staff " << staff;
}

TEST_F(KestruneRolledChords, ASecondRunLeavesTheSuppressedSignsAsTheyAre) {
    MarkChord(kArpeggioOptions);
    Run(1, 3, false);
    const Placement lower = MarkOn(3);
    Run(1, 3, false);
    EXPECT_EQ(MarkOn(3), lower);
    EXPECT_EQ(MarkOn(2).flags, 1);
}

TEST_F(KestruneRolledChords, AMarkAlreadySuppressedEndsTheWorkOnItsEntry) {
    // The top staff's sign carries the suppressed mark: it and the signs after it on that entry
    // stay as they are, while the lower staves still yield to it.
    MarkChord(kArpeggioOptions);
    const TaviTGFPtr frame(1, 1, 0, 0);
    TaviEntryPtr top = frame.Entry(0);
    AddMark(top, 1);
    TaviArticulation suppressed(top, 0);
    ASSERT_TRUE(suppressed.Load());
    suppressed.values[4] = 1;
    ASSERT_TRUE(suppressed.Commit(top));
    Run(1, 3, false);
    EXPECT_EQ(MarkOn(1), (Placement{0, 0, 0, 1}));
    const TaviTGFPtr after(1, 1, 0, 0);
    TaviArticulation second(after.Entry(0), 1);
    ASSERT_TRUE(second.Load());
    EXPECT_EQ((Placement{second.values[0], second.values[2], second.values[3], second.values[4]}),
              (Placement{0, 0, 0, 0}));
    EXPECT_EQ(MarkOn(2).flags, 1);
    EXPECT_EQ(MarkOn(3).flags, 1);
}

} // namespace
