// Note-attached score expressions and the entries they track: which entry of a frame a placement
// sits at (position, staff, measure, document, layer, grace number, voice-2 launches, only the
// first of several entries at one point), the entry a placement finds for itself, and the shift
// and clearing of the placements that track an entry.
#include "EntryFixture.h"
#include "ExpressionFixture.h"
#include "testsupport/DocumentDiff.h"

#include "entries/TaviEntryPtr.h"
#include "entries/TaviTGFPtr.h"
#include "markings/TaviScoreExpr.h"

#include <map>
#include <string>
#include <vector>

using namespace expression_fixture;

namespace {

// PutTextDef stores the definitions under these numbers in every document NewDocument makes, so
// the same placement values mean the same thing in a second document.
constexpr uint16_t kAtPosition = 1; // a definition placed at an EDU position
constexpr uint16_t kOnNote = 2;     // a definition aligned to a note

// One placement: its assignment fields and the grace number of the note it belongs to.
struct Placement {
    Assign assign;
    // Counts from 1 among the grace notes before a main note; 0 means the main note itself. In
    // PutGraceBar, 1 at position 0 is slot 0, 2 is slot 1, and 0 is slot 2.
    uint16_t grace = 0;
};

// SetUp gives each test a new document holding the two definitions. A test then writes notes,
// writes placements, loads a placement and compares it with the entries of a frame. Notes and
// placements must be stored before the frame and the expression are built from them.
class TrackingExpressionTest : public EntryTest {
protected:
    void SetUp() override {
        EntryTest::SetUp();
        document = NewDocument("Tracking");
    }
    static int16_t NewDocument(const std::string& title) {
        const int16_t doc = NewScore(title, 2, 2);
        PutTextDef(doc, kAtPosition, {u"at a position", 0, 3});
        PutTextDef(doc, kOnNote, {u"on a note", 0, 10});
        return doc;
    }
    // Placements of measure at incidences 0, 1, ..., with the measure's expression flag set.
    static void PutPlacements(int16_t doc, int16_t measure, const std::vector<Placement>& placements) {
        // The incidence is the index in the list. Records beyond the end of a shorter list are not
        // removed, so a test that calls this twice for one measure has to pass at least as many
        // placements the second time.
        for (size_t inci = 0; inci < placements.size(); ++inci) {
            MyExpressionAssign record = Record(placements[inci].assign);
            record.graceIndex = placements[inci].grace;
            score_records::Put(doc, tag::ScoreExpr, Key(uint16_t(measure), uint16_t(inci)), record);
        }
        EDTMeasureSpec2014 record = GetMeasure(doc, measure);
        // The flag is OR-ed in so that the measure's other flag bits survive.
        record.measFlags0 = uint16_t(record.measFlags0 | kMeas0Expressions);
        PutMeasure(doc, measure, record);
    }
    // Staff 1, measure 1, layer 0: two grace notes and a quarter at 0, quarters at 1024, 2048, 3072.
    void PutGraceBar() {
        // Grace notes take no time in the bar, so the slots run 0 and 1 (grace) and 2 (main note),
        // all at position 0, then 3, 4 and 5 at 1024, 2048 and 3072. The slot numbers expected by
        // the tests below rest on this order.
        Put(document, 1, 1, 0,
            {Note(256, {0}, kEntryGrace), Note(256, {1}, kEntryGrace), Note(1024, {2}), Note(1024, {3}),
             Note(1024, {4}), Note(1024, {5})});
    }
    // The constructor takes no document, so the record comes from the current one. A test with two
    // documents must switch to the right one before calling this.
    static TaviScoreExpr Loaded(int16_t measure, int16_t inci) {
        TaviScoreExpr expr(nullptr, nullptr, utwobyte(measure), inci);
        EXPECT_TRUE(expr.Load());
        return expr;
    }
    // The slots of the frame's entries that expr tracks.
    static std::vector<int> TrackedSlots(const TaviTGFPtr& frame, const TaviScoreExpr& expr, twobyte skipVoice2Launch,
                                         twobyte checkLayer) {
        // Slots are gathered in ascending order, so an expected list has to be ascending too.
        // Asking every entry also catches one that tracks when it should not, which a check of a
        // single slot would miss.
        std::vector<int> slots;
        for (twobyte slot = 0; slot < frame.EntryCount(); ++slot)
            if (frame.Entry(slot).DoesThisExpressionTrackMe(expr, skipVoice2Launch, checkLayer)) slots.push_back(slot);
        return slots;
    }

    int16_t document = 0;
};

// ---- Which entry a placement tracks ----

struct TrackCase {
    const char* what;
    Placement placement;
    // 1 compares the placement's layer field with the entry's layer, 0 ignores that field.
    twobyte checkLayer;
    std::vector<int> tracked; // slots of staff 1, measure 1, layer 0
};

TEST_F(TrackingExpressionTest, APlacementTracksTheEntryAtItsPointOnItsStaffLayerAndGraceNumber) {
    PutGraceBar();
    // In each placement the values used here are the definition, the staff, the layer field (0 for
    // no particular layer, otherwise layer plus one), the staff list and, last, the position. The
    // rows with an empty result each differ from a matching one in a single respect: for example,
    // position 1000 lies between slots 2 and 3, and an entry must start exactly at the position to
    // match.
    const std::vector<TrackCase> cases = {
        {"the main note at its position", {{kOnNote, 1, 0, 0, 0, 1024}}, 1, {3}},
        {"the main note among grace notes at 0", {{kOnNote, 1, 0, 0, 0, 0}}, 1, {2}},
        {"the first grace note by its grace number", {{kOnNote, 1, 0, 0, 0, 0}, 1}, 1, {0}},
        {"the second grace note", {{kOnNote, 1, 0, 0, 0, 0}, 2}, 1, {1}},
        {"no entry at its position", {{kOnNote, 1, 0, 0, 0, 1000}}, 1, {}},
        {"another staff", {{kOnNote, 2, 0, 0, 0, 1024}}, 1, {}},
        {"a staff list", {{kOnNote, 1, 0, 1, 0, 1024}}, 1, {}},
        {"a definition placed at a position", {{kAtPosition, 1, 0, 0, 0, 1024}}, 1, {}},
        {"its own layer (field 1 = layer 0)", {{kOnNote, 1, 1, 0, 0, 2048}}, 1, {4}},
        {"another layer", {{kOnNote, 1, 2, 0, 0, 2048}}, 1, {}},
        {"another layer when layers are not compared", {{kOnNote, 1, 2, 0, 0, 2048}}, 0, {4}},
    };
    for (const TrackCase& c : cases) {
        // Each case overwrites incidence 0, so just one placement exists at a time and the next
        // line can load it by that number.
        PutPlacements(document, 1, {c.placement});
        const TaviScoreExpr expr = Loaded(1, 0);
        const TaviTGFPtr frame(1, 1, 0, 0);
        EXPECT_EQ(TrackedSlots(frame, expr, 1, c.checkLayer), c.tracked) << c.what;
    }
}

TEST_F(TrackingExpressionTest, APlacementOfAnotherMeasureOrDocumentTracksNothingHere) {
    PutGraceBar();
    Put(document, 1, 2, 0, {Note(1024, {2}), Note(1024, {3}), Note(2048, {4})});
    // Position 1024 has an entry in both measures, slot 3 in measure 1 and slot 1 in measure 2, so
    // the measure alone decides the result.
    PutPlacements(document, 2, {{{kOnNote, 1, 0, 0, 0, 1024}}});
    const TaviTGFPtr frame(1, 1, 0, 0);
    const TaviScoreExpr otherMeasure = Loaded(2, 0);
    EXPECT_TRUE(TrackedSlots(frame, otherMeasure, 1, 1).empty());
    // The same placement does match in its own measure, which shows that the empty result above is
    // not due to a bad record.
    EXPECT_EQ(TrackedSlots(TaviTGFPtr(1, 2, 0, 0), otherMeasure, 1, 1), std::vector<int>{1});

    // The same music and placement in a second document.
    const int16_t second = NewDocument("Other");
    Put(second, 1, 1, 0, {Note(1024, {2}), Note(1024, {3})});
    PutPlacements(second, 1, {{{kOnNote, 1, 0, 0, 0, 1024}}});
    // The load has to happen while the second document is current; the first is made current again
    // before the comparison.
    TaviDoc(second).SetFinaleToThisDocument();
    const TaviScoreExpr otherDocument = Loaded(1, 0);
    TaviDoc(document).SetFinaleToThisDocument();
    // Staff, measure, layer and position all fit slot 3 of the first document, so the document is
    // the one thing that differs. The frames name their documents explicitly, and the second still
    // matches while it is not the current one.
    EXPECT_TRUE(TrackedSlots(TaviTGFPtr(1, 1, 0, document), otherDocument, 1, 1).empty());
    EXPECT_EQ(TrackedSlots(TaviTGFPtr(1, 1, 0, second), otherDocument, 1, 1), std::vector<int>{1});
}

TEST_F(TrackingExpressionTest, OfSeveralEntriesAtOnePointOnlyTheFirstTracks) {
    // Three entries of the voice at 0 (two take no time), then one at 1024.
    Put(document, 1, 1, 0, {Note(0, {0}), Note(0, {2}), Note(0, {4}), Note(1024, {6}), Note(1024, {7})});
    PutPlacements(document, 1, {{{kOnNote, 1, 0, 0, 0, 0}}});
    const TaviTGFPtr frame(1, 1, 0, 0);
    // Guards the setup: if the zero-length notes did not leave slot 2 at position 0, the single
    // slot expected below would prove nothing.
    ASSERT_EQ(frame.Entry(2).GetStaffEllDur(), 0);
    // Slots 0 to 3 all start at 0, because the first three have length 0 and a note's own length
    // counts only for what follows it. Slot 4 is at 1024. Just slot 0 may track, or one placement
    // would be handled once per entry.
    EXPECT_EQ(TrackedSlots(frame, Loaded(1, 0), 1, 1), std::vector<int>{0});
}

TEST_F(TrackingExpressionTest, AnEntryLaunchingVoiceTwoIsPassedOverOnlyWhenAsked) {
    // A half note launching a voice-2 half note at 0, then a voice-1 half note at 2048.
    Put(document, 1, 1, 0, {Note(2048, {4}, kEntryLaunchesVoice2), Note(2048, {-4}, kEntryVoice2), Note(2048, {5})});
    PutPlacements(document, 1, {{{kOnNote, 1, 0, 0, 0, 0}}});
    const TaviTGFPtr frame(1, 1, 0, 0);
    const TaviScoreExpr expr = Loaded(1, 0);
    // The third argument 1 asks for the launching entry to be passed over; with 0 the same entry
    // tracks.
    EXPECT_FALSE(frame.Entry(0).DoesThisExpressionTrackMe(expr, 1, 1));
    EXPECT_TRUE(frame.Entry(0).DoesThisExpressionTrackMe(expr, 0, 1));
    // Slot 1 also starts at 0, after slot 0, yet it is not ruled out as a later entry at the same
    // point, since the first-entry rule is applied per voice.
    EXPECT_TRUE(frame.Entry(1).DoesThisExpressionTrackMe(expr, 1, 1)) << "voice 2 is a voice of its own";
    // The marker flags of a placement reach the launching entry it tracks.
    EXPECT_EQ(frame.Entry(0).GetExpressionFlagsForEntry({{0, 0x4}}), 0x4u);
}

TEST_F(TrackingExpressionTest, AnEntryGathersTheMarkerFlagsOfThePlacementsTrackingIt) {
    PutGraceBar();
    PutPlacements(document, 1,
                  {{{kOnNote, 1, 0, 0, 0, 1024}},
                   {{kOnNote, 1, 0, 0, 0, 2048}},
                   {{kOnNote, 1, 2, 0, 0, 1024}},
                   {{kOnNote, 1, 1, 0, 0, 1024}}});
    // Incidence 9 does not exist; incidence 2 is for another layer.
    const std::map<twobyte, ufourbyte> flags = {{0, 0x1}, {1, 0x2}, {2, 0x4}, {3, 0x10}, {9, 0x8}};
    const TaviTGFPtr frame(1, 1, 0, 0);
    EXPECT_EQ(frame.Entry(3).GetExpressionFlagsForEntry(flags), 0x11u);
    EXPECT_EQ(frame.Entry(4).GetExpressionFlagsForEntry(flags), 0x2u);
    EXPECT_EQ(frame.Entry(5).GetExpressionFlagsForEntry(flags), 0u);
    // An entry pointer that refers to no entry yields 0 rather than failing.
    EXPECT_EQ(TaviEntryPtr().GetExpressionFlagsForEntry(flags), 0u);
}

// ---- The entry a placement finds ----

TEST_F(TrackingExpressionTest, APlacementFindsTheEntryItTracksInTheLayersItIsFor) {
    PutGraceBar();
    Put(document, 1, 1, 1, {Note(2048, {-2}), Note(2048, {-3})}); // layer 1: half notes at 0 and 2048
    PutPlacements(document, 1,
                  {{{kOnNote, 1, 0, 0, 0, 2048}},
                   {{kOnNote, 1, 2, 0, 0, 2048}},
                   {{kOnNote, 1, 0, 0, 0, 0}, 2},
                   {{kOnNote, 1, 0, 1, 0, 2048}},
                   {{kAtPosition, 1, 0, 0, 0, 2048}},
                   {{kOnNote, 1, 0, 0, 0, 512}}});
    struct Row {
        int16_t inci;
        bool found;
        int16_t layer, slot;
    };
    // Placement 0 names no layer, and both layers have an entry at 2048: layer 0 wins with slot 4.
    // Placement 1 has layer field 2, so it finds slot 1 of layer 1. Placement 2 finds the second
    // grace note. The last three find nothing: a staff list, a definition set at a position, and a
    // position with no entry. Their layer and slot values are not checked.
    for (const Row row : {Row{0, true, 0, 4}, Row{1, true, 1, 1}, Row{2, true, 0, 1}, Row{3, false, 0, 0},
                          Row{4, false, 0, 0}, Row{5, false, 0, 0}}) {
        TaviEntryPtr found;
        EXPECT_EQ(Loaded(1, row.inci).GetTrackingNote(found), row.found) << "placement " << row.inci;
        if (!row.found) continue;
        ASSERT_TRUE(found.IsValid());
        EXPECT_EQ(found.GetTGFPtr().GetTGF()->layer, row.layer) << "placement " << row.inci;
        EXPECT_EQ(found.GetSlot(), row.slot) << "placement " << row.inci;
    }
}

TEST_F(TrackingExpressionTest, ANoteBasedPlacementKeepsTheFactsOfTheEntryItTracks) {
    PutGraceBar();
    Put(document, 1, 1, 1, {Note(2048, {-2}), Rest(2048)}); // layer 1: a half note at 0, a half rest at 2048
    Put(document, 2, 1, 0, {Note(1024, {0}, kEntryLaunchesVoice2), Note(1024, {1}, kEntryVoice2), Note(3072, {2})});
    PutPlacements(document, 1,
                  {{{kOnNote, 1, 0, 0, 0, 2048}},
                   {{kOnNote, 1, 2, 0, 0, 2048}},
                   {{kOnNote, 1, 0, 0, 0, 0}, 2},
                   {{kAtPosition, 1, 0, 0, 0, 2048}},
                   {{kOnNote, 2, 0, 0, 0, 0}}});
    struct Row {
        int16_t inci;
        int16_t rest, grace;
        int32_t graceOffset;
        int16_t layer, voice2;
    };
    // Placement 0 meets the layer 0 note at 2048, not the rest layer 1 has there, so its rest
    // value stays 0; placement 1 is bound to layer 1 and gets the rest. The second grace note, 256
    // long, comes directly before its main note, hence -256. Placement 3 is set at a position and
    // keeps zeros. On staff 2 a launching note and a voice-2 note share position 0, and the
    // voice-2 value is 1.
    for (const Row row : {Row{0, 0, 0, 0, 0, 0}, Row{1, 1, 0, 0, 1, 0}, Row{2, 0, 1, -256, 0, 0}, Row{3, 0, 0, 0, 0, 0},
                          Row{4, 0, 0, 0, 0, 1}}) {
        SCOPED_TRACE("placement " + std::to_string(row.inci));
        // Loading alone must fill the cached values; the test makes no separate call to find the
        // entry.
        const TaviScoreExpr expr = Loaded(1, row.inci);
        const int32_t graceOffset = expr.cachedGraceOffset;
        EXPECT_EQ(expr.cachedRest, row.rest);
        EXPECT_EQ(expr.cachedGrace, row.grace);
        EXPECT_EQ(graceOffset, row.graceOffset);
        EXPECT_EQ(expr.cachedLayer, row.layer);
        EXPECT_EQ(expr.cachedVoice2, row.voice2);
    }
}

// ---- Shifting and clearing the placements of an entry ----

TEST_F(TrackingExpressionTest, ShiftingMovesOnlyThePlacementsTrackingTheEntry) {
    PutGraceBar();
    Placement tracking{{kOnNote, 1, 0, 0, 0, 1024}};
    Placement elsewhere{{kOnNote, 1, 0, 0, 0, 2048}};
    Placement staffList{{kOnNote, 1, 0, 1, 0, 1024}};
    PutPlacements(document, 1, {tracking, elsewhere, tracking, staffList});
    for (uint16_t inci = 0; inci < 4; ++inci) {
        MyExpressionAssign record = StoredAssign(document, 1, inci);
        // Distinct starting offsets 0, 10, 20 and 30 show that the shift is added to each
        // placement's own offset rather than written over it.
        record.horzOffset = int16_t(10 * inci);
        score_records::Put(document, tag::ScoreExpr, Key(1, inci), record);
    }
    TaviTGFPtr frame(1, 1, 0, 0);
    TaviEntryPtr entry = frame.Entry(3);
    ASSERT_TRUE(entry.ShiftTrackingExpressionsBy(-24));
    // Incidences 0 and 2 both track slot 3 and both move. Incidence 3 has the same position but is
    // for a staff list, so it keeps 30.
    const std::vector<int16_t> expected = {-24, 10, 20 - 24, 30};
    for (uint16_t inci = 0; inci < 4; ++inci)
        EXPECT_EQ(int16_t(StoredAssign(document, 1, inci).horzOffset), expected[inci]) << "placement " << inci;
}

// An offset is a 16-bit field: a shift past its ends stops there instead of wrapping round to the
// far side of the entry.
TEST_F(TrackingExpressionTest, ShiftingStopsAtTheEndsOfTheOffsetField) {
    PutGraceBar();
    PutPlacements(document, 1, {{{kOnNote, 1, 0, 0, 0, 1024}}});
    struct Row {
        int16_t from, delta, to;
    };
    // 32760 + 24 = 32784 exceeds 32767 and would wrap to -32752; -32784 is below -32768 in the
    // same way. The third row, 100 - 24 = 76, shows that a shift within the range is exact.
    for (const Row row : {Row{32760, 24, 32767}, Row{-32760, -24, -32768}, Row{100, -24, 76}}) {
        SCOPED_TRACE(std::to_string(row.from) + " by " + std::to_string(row.delta));
        MyExpressionAssign record = StoredAssign(document, 1, 0);
        record.horzOffset = row.from;
        score_records::Put(document, tag::ScoreExpr, Key(1, 0), record);
        TaviTGFPtr frame(1, 1, 0, 0);
        TaviEntryPtr entry = frame.Entry(3);
        ASSERT_TRUE(entry.ShiftTrackingExpressionsBy(row.delta));
        EXPECT_EQ(int16_t(StoredAssign(document, 1, 0).horzOffset), row.to);
    }
}

TEST_F(TrackingExpressionTest, ShiftingAndClearingAreRefusedForABackgroundDocument) {
    PutGraceBar();
    PutPlacements(document, 1, {{{kOnNote, 1, 0, 0, 0, 1024}}});
    // The frame names its document, so the entry still belongs to it after another document
    // becomes current.
    TaviTGFPtr frame(1, 1, 0, document);
    TaviEntryPtr entry = frame.Entry(3);
    const int16_t other = NewDocument("Current");
    TaviDoc(other).SetFinaleToThisDocument();
    // Taken after the switch and before the two calls, so any difference found at the end comes
    // from the calls themselves.
    const nlohmann::json before = simhost::DocumentJson(document);

    EXPECT_FALSE(entry.ShiftTrackingExpressionsBy(12));
    EXPECT_NE(PendingText().find("non-current document"), std::string::npos) << PendingText();
    // The first refusal's error is removed so that the non-null check below can only be met by an
    // error the clearing call raises itself.
    delete Tavi::pException;
    Tavi::pException = nullptr;
    EXPECT_FALSE(entry.ClearTrackingExpressions());
    EXPECT_NE(Tavi::pException, nullptr);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);
}

TEST_F(TrackingExpressionTest, ClearingDeletesEveryTrackingPlacementAndKeepsTheMeasuresFlagInStep) {
    PutGraceBar();
    Placement tracking{{kOnNote, 1, 0, 0, 0, 1024}};
    Placement elsewhere{{kOnNote, 1, 0, 0, 0, 2048}};
    // Two tracking placements stand side by side and another follows the one to keep. Deleting a
    // record moves the later ones down, so a loop that stepped on after each deletion would skip
    // the neighbour.
    PutPlacements(document, 1, {tracking, tracking, elsewhere, tracking});
    TaviTGFPtr frame(1, 1, 0, 0);
    TaviEntryPtr third = frame.Entry(3);
    ASSERT_TRUE(third.ClearTrackingExpressions());
    ASSERT_EQ(AssignCount(document, 1), 1u);
    // The survivor was at incidence 2 and is now at 0, since the incidences close up; its position
    // shows that the right one was kept.
    EXPECT_EQ(Loaded(1, 0).EDUPosition(), 2048);
    EXPECT_TRUE(MeasureHasExpressions(document, 1));

    // Slot 4 is the note at 2048, which the remaining placement tracks. The measure's flag has to
    // stay set while that placement exists and be cleared along with it.
    TaviEntryPtr fifth = frame.Entry(4);
    ASSERT_TRUE(fifth.ClearTrackingExpressions());
    EXPECT_EQ(AssignCount(document, 1), 0u);
    EXPECT_FALSE(MeasureHasExpressions(document, 1)) << "the last placement of the measure went";
}

} // namespace
