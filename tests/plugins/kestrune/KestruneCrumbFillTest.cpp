// The seven-in-five rewrite run in the test process on small scores: which measures it rewrites,
// the tuplet it attaches, where it puts dots, accidentals and arriving ties, and that a second
// run changes nothing more.
#include "EntryFixture.h"
#include "testsupport/DocumentDiff.h"

#include "Ombric.h"

#include "entries/TaviEntryPtr.h"
#include "entries/TaviNoteDetail.h"
#include "entries/TaviNotePtr.h"
#include "entries/TaviTGFPtr.h"
#include "entries/TaviTie.h"
#include "entries/TaviTuplet.h"
#include "host/entry_details.h"
#include "host/tags.h"
#include "markings/TaviFont.h"
#include "records/TaviPseudoPref.h"
#include "simhost/Frames.h"
#include "simhost/Layout.h"
#include "simhost/ScoreFile.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kUp = kEntryFreezeStem | kEntryStemUp;
constexpr twobyte kDotSpacing = 7;
constexpr int kDotSymbol = 49; // the augmentation dot's slot in the music characters record

class KestruneCrumbFill : public EntryTest {
protected:
    void TearDown() override {
        plugIn.reset();
        EntryTest::TearDown();
    }

    // Measure times as given; staff 1 of measure i holds entries[i]. The dot spacing is set to a
    // known value.
    int16_t Score(const std::vector<std::string>& times, const std::vector<std::vector<EXENTRY>>& entries) {
        nlohmann::json measures = nlohmann::json::array();
        for (const auto& time : times)
            measures.push_back({{"time", time}});
        const int16_t doc = OpenScore(measures);
        for (size_t i = 0; i < entries.size(); ++i)
            if (!entries[i].empty()) Put(doc, 1, int16_t(i + 1), 0, entries[i]);
        TaviDotPrefs dots;
        EXPECT_TRUE(dots.Load());
        dots.dot[0] = kDotSpacing;
        EXPECT_TRUE(dots.Commit());
        TaviMusicCharsPrefs characters;
        EXPECT_TRUE(characters.Load());
        characters.Record().symbols[kDotSymbol] = '.';
        EXPECT_TRUE(characters.Commit());
        // The default music font (font preference 0), 12 points.
        const EEnigmaFont music{0, 12, 0, 0};
        std::vector<uint8_t> bytes(sizeof music);
        std::memcpy(bytes.data(), &music, sizeof music);
        EXPECT_TRUE(simhost::Host::Get().PutRecord(doc, tag::Font, EDataID{}, bytes));
        // Ties of the outer notes of a chord take the outer placement.
        TaviTiePrefs ties;
        EXPECT_TRUE(ties.Load());
        ties.Options().outerPlacement = 1;
        EXPECT_TRUE(ties.Commit());
        EXPECT_TRUE(simhost::UpdateLayout(doc));
        document = doc;
        return doc;
    }

    // Runs the command over staff 1 and 2 of every measure, as the menu command does without a
    // selection.
    twobyte Run(twobyte lastMeasure) {
        plugIn =
            std::make_unique<Ombric>(simhost::Host::Get().MainWindow(), Ombric::kBaseID, Ombric::kCrumbFill, nullptr);
        EREGION whole{{0, 1, 1, 0}, {0, 2, lastMeasure, 0x7FFFFFFF}};
        plugIn->GetWorkRegion(nullptr, &whole);
        return plugIn->CrumbFill5();
    }

    static fourbyte DotWidth() {
        TaviMusicCharsPrefs characters;
        EXPECT_TRUE(characters.Load());
        TaviFont font(0);
        font.Load();
        return font.CharWidth(eUniChar32(characters.Record().symbols[kDotSymbol]));
    }
    static fourbyte EntryWidth(twobyte measure) {
        const TaviTGFPtr frame(1, measure, 0, 0);
        return frame.Entry(0).AbsEntryWidth(nullptr, nullptr);
    }
    nlohmann::json Snapshot() const { return simhost::DocumentJson(document); }

    int16_t document = 0;
    std::unique_ptr<Ombric> plugIn;
};

struct CellCase {
    const char* name;
    std::string time;
    std::vector<EXENTRY> entries;
    twobyte durationAfter; // of the first entry
    bool tuplet;           // a 7:5 tuplet is attached
};

TEST_F(KestruneCrumbFill, RewritesOnlyLoneNotesOfFourOrFiveFifthsOfTheMeasure) {
    const std::vector<CellCase> cases = {
        {"whole note in 5/4", "5/4", {Note(4096, {4}, kUp)}, 7168, true},
        {"note filling 5/4", "5/4", {Note(5120, {4}, kUp)}, 7168, true},
        {"note filling 5/8", "5/8", {Note(2560, {4}, kUp)}, 3584, true},
        {"rest in 5/4", "5/4", {Rest(4096)}, 4096, false},
        {"two notes in 5/4", "5/4", {Note(4096, {4}, kUp), Note(1024, {4}, kUp)}, 4096, false},
        {"whole note in 6/4", "6/4", {Note(4096, {4}, kUp)}, 4096, false},
        {"half note in 5/4", "5/4", {Note(2048, {4}, kUp)}, 2048, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Score({row.time}, {row.entries});
        EXPECT_EQ(Run(1), 1);
        EXPECT_EQ(Tavi::pException, nullptr) << PendingText();
        const TaviTGFPtr frame(1, 1, 0, 0);
        const TaviEntryPtr entry = frame.Entry(0);
        EXPECT_EQ(entry.GetDuration(), row.durationAfter);
        TaviTuplet tuplet(entry, 0);
        ASSERT_EQ(bool(tuplet.Load()), row.tuplet);
        if (!row.tuplet) continue;
        const twobyte unit = twobyte(row.durationAfter / 7);
        EXPECT_EQ(tuplet.number, 7);
        EXPECT_EQ(tuplet.unit, unit);
        EXPECT_EQ(tuplet.referenceNumber, 5);
        EXPECT_EQ(tuplet.referenceUnit, unit);
        TaviTuplet second(entry, 1);
        EXPECT_FALSE(second.Load()) << "one tuplet only";
    }
}

TEST_F(KestruneCrumbFill, PlacesDotsAndAccidentalsFromTheNoteheadAndTheDotSpacing) {
    Score({"4/4", "5/4"}, {{Note(4096, {4}, kUp)}, {Note(4096, {2, 4}, kUp)}});
    ASSERT_EQ(Run(2), 1);
    const fourbyte width = EntryWidth(2), dotWidth = DotWidth();
    ASSERT_GT(width, 0);
    ASSERT_GT(dotWidth, 0);

    const TaviTGFPtr frame(1, 2, 0, 0);
    const TaviEntryPtr entry = frame.Entry(0);
    for (twobyte slot = 0; slot < 2; ++slot) {
        SCOPED_TRACE(slot);
        const TaviNotePtr note(slot, entry);
        TaviDotAlts dots(entry);
        ASSERT_TRUE(dots.LoadForNote(note, 0));
        EXPECT_EQ(dots.hOffset, -(width + dotWidth + 2 * kDotSpacing));
        EXPECT_EQ(dots.spacing, width + 2 * kDotSpacing);
        TaviAccidentalMods accidental(entry);
        ASSERT_TRUE(accidental.LoadForNote(note, 0));
        EXPECT_EQ(accidental.hOffset, -(kDotSpacing + dotWidth));
    }
    // The 4/4 measure is left alone.
    const TaviTGFPtr first(1, 1, 0, 0);
    EXPECT_FALSE(TaviDotAlts(first.Entry(0)).LoadForNote(TaviNotePtr(0, first.Entry(0)), 0));
}

TEST_F(KestruneCrumbFill, AnAccidentalMovesAgainOnlyWhereTheNoteIsStillOfFourUnits) {
    // Dots and accidental were placed before (the dots already stand to the left): a note of four
    // units is rewritten and its accidental moves on by a dot width and spacing; a note already of
    // seven units keeps its accidental where it is.
    struct Case {
        const char* name;
        twobyte duration;
        bool moves;
    };
    for (const Case& row : {Case{"four units", 4096, true}, Case{"seven units", 7168, false}}) {
        SCOPED_TRACE(row.name);
        Score({"5/4"}, {{Note(row.duration, {4}, kUp)}});
        {
            TaviTGFPtr frame(1, 1, 0, 0);
            TaviEntryPtr entry = frame.Entry(0);
            TaviNotePtr note(0, entry);
            TaviDotAlts dots(entry);
            dots.hOffset = -30;
            ASSERT_TRUE(dots.CommitForNote(note));
            TaviAccidentalMods accidental(entry);
            accidental.hOffset = -5;
            ASSERT_TRUE(accidental.CommitForNote(note));
            ASSERT_TRUE(frame.SaveTGF());
        }
        ASSERT_EQ(Run(1), 1);
        ASSERT_EQ(Tavi::pException, nullptr) << PendingText();
        const TaviTGFPtr frame(1, 1, 0, 0);
        const TaviEntryPtr entry = frame.Entry(0);
        TaviAccidentalMods accidental(entry);
        ASSERT_TRUE(accidental.LoadForNote(TaviNotePtr(0, entry), 0));
        EXPECT_EQ(accidental.hOffset, row.moves ? -5 - (kDotSpacing + DotWidth()) : -5);
    }
}

TEST_F(KestruneCrumbFill, ASecondRunChangesNothing) {
    Score({"4/4", "5/4", "5/4"}, {{Note(2048, {4}, kUp), Note(2048, {4}, kUp, kNoteTieStart)},
                                  {Note(4096, {4}, kUp, kNoteTieEnd)},
                                  {Note(5120, {3}, kUp)}});
    ASSERT_EQ(Run(3), 1);
    const nlohmann::json once = Snapshot();
    ASSERT_EQ(Run(3), 1);
    EXPECT_SAME_DOCUMENT(Snapshot(), once);
}

TEST_F(KestruneCrumbFill, PullsTheArrivingInnerTiesInByOneDotWidth) {
    // A chord of three notes tied into a whole note chord of a 5/4 measure: only the middle tie
    // stands beside the noteheads; the outer two stand above and below them.
    const uint32_t start = kNoteTieStart, end = kNoteTieEnd;
    Score({"4/4", "5/4"},
          {{Note(2048, {0}, kUp), Note(2048, {0, 4, 8}, kUp, start)}, {Note(4096, {0, 4, 8}, kUp, end)}});
    ASSERT_EQ(Run(2), 1);
    ASSERT_EQ(Tavi::pException, nullptr) << PendingText();
    // The simulated host draws every note at its entry's left: the inset is the dot width alone.
    const twobyte inset = twobyte(-DotWidth());

    const TaviTGFPtr before(1, 1, 0, 0), after(1, 2, 0, 0);
    for (twobyte slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE(slot);
        const TaviTie tieStart(TaviNotePtr(slot, before.Entry(1)), 0, 0);
        const TaviTie tieEnd(TaviNotePtr(slot, after.Entry(0)), 1, 0);
        EXPECT_EQ(tieStart.Record().endHoriz, slot == 1 ? inset : 0);
        EXPECT_EQ(tieEnd.Record().endHoriz, slot == 1 ? inset : 0);
        EXPECT_EQ(bool(tieEnd.IsLoaded()), slot == 1);
    }
    // The tied-from chord lies in the measure before: its frame is saved with the flags that
    // announce the new alteration.
    const auto stored = simhost::StoredEntries(document, 1, 1, 0);
    ASSERT_TRUE(stored && stored->size() == 2);
    EXPECT_NE((*stored)[1].flags & kEntryDotTieMods, 0u)
        << std::hex << (*stored)[1].flags << " " << (*stored)[1].notes[1].flags;
}

TEST_F(KestruneCrumbFill, ARewrittenNoteWhoseTiesWereNeverAlteredGetsThemPulledIn) {
    // A chord already of seven units whose dots stand to the left already, tied into without tie
    // alterations: the middle tie's both ends are still pulled in.
    const uint32_t start = kNoteTieStart, end = kNoteTieEnd;
    Score({"4/4", "5/4"},
          {{Note(2048, {0}, kUp), Note(2048, {0, 4, 8}, kUp, start)}, {Note(7168, {0, 4, 8}, kUp, end)}});
    {
        TaviTGFPtr frame(1, 2, 0, 0);
        TaviEntryPtr entry = frame.Entry(0);
        for (twobyte slot = 0; slot < 3; ++slot) {
            TaviNotePtr note(slot, entry);
            TaviDotAlts dots(entry);
            dots.hOffset = -30;
            ASSERT_TRUE(dots.CommitForNote(note));
        }
        ASSERT_TRUE(frame.SaveTGF());
    }
    ASSERT_EQ(Run(2), 1);
    ASSERT_EQ(Tavi::pException, nullptr) << PendingText();
    const twobyte inset = twobyte(-DotWidth());
    const TaviTGFPtr before(1, 1, 0, 0), after(1, 2, 0, 0);
    EXPECT_EQ(TaviTie(TaviNotePtr(1, before.Entry(1)), 0, 0).Record().endHoriz, inset);
    EXPECT_EQ(TaviTie(TaviNotePtr(1, after.Entry(0)), 1, 0).Record().endHoriz, inset);
}

TEST_F(KestruneCrumbFill, ANoteThatIsNotTiedKeepsWithoutTieRecords) {
    Score({"5/4"}, {{Note(4096, {4}, kUp)}});
    ASSERT_EQ(Run(1), 1);
    const TaviTGFPtr frame(1, 1, 0, 0);
    const TaviTie end(TaviNotePtr(0, frame.Entry(0)), 1, 0);
    EXPECT_FALSE(end.IsLoaded());
}

TEST_F(KestruneCrumbFill, AHiddenNoteIsLeftAsItIsAndTheRunGoesOn) {
    Score({"5/4", "5/4"}, {{Note(4096, {4}, kUp | kEntryHidden)}, {Note(4096, {4}, kUp)}});
    EXPECT_EQ(Run(2), 1);
    // The entry without a width leaves no error behind, which would cancel the command's edit.
    EXPECT_EQ(Tavi::pException, nullptr) << PendingText();
    const TaviTGFPtr first(1, 1, 0, 0), second(1, 2, 0, 0);
    EXPECT_EQ(first.Entry(0).GetDuration(), 4096);
    EXPECT_FALSE(TaviTuplet(first.Entry(0), 0).Load()) << "no tuplet on the entry left alone";
    EXPECT_EQ(second.Entry(0).GetDuration(), 7168) << "the walk went on to measure 2";
}

TEST_F(KestruneCrumbFill, MissingPreferencesStopTheRunBeforeAnythingChanges) {
    struct Case {
        uint32_t tag;
        const char* text;
    };
    const std::vector<Case> cases = {
        {tag::MusicCharsPrefs, "Unable to load TaviMusicCharsPrefs."},
        {tag::MiscDocPrefs, "Unable to load TaviDotPrefs."}, // the dot page reads one word from there
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.text);
        Score({"5/4"}, {{Note(4096, {4}, kUp)}});
        const nlohmann::json before = Snapshot();
        simhost::Host::Get().FailCall("FX_LoadEData", row.tag);
        EXPECT_EQ(Run(1), 0);
        simhost::Host::Get().ClearFaults();
        EXPECT_EQ(PendingText(), std::string("tbool Ombric::CrumbFill5() | ") + row.text);
        EXPECT_SAME_DOCUMENT(Snapshot(), before);
        delete Tavi::pException;
        Tavi::pException = nullptr;
    }
}

} // namespace
