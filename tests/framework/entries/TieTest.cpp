// Ties: the alteration records of both ends as note details, the local option word, direction by
// the record, the entry, the layer, the voice and the document's rules, placement of both ends,
// offsets moved, replaced and returned to their defaults, reverting, height, span and length, the
// tie options with their companions, and slurs along tie chains.
#include "EntryFixture.h"
#include "StemDirections.h"

#include "entries/TaviEntryMetrics.h"
#include "entries/TaviEntryPtr.h"
#include "entries/TaviLayer.h"
#include "entries/TaviNotePtr.h"
#include "entries/TaviTGFPtr.h"
#include "entries/TaviTie.h"
#include "host/prefs.h"
#include "host/smart_shapes.h"
#include "host/tags.h"
#include "host/ties.h"
#include "markings/TaviSmartShape.h"
#include "records/TaviEnigmaPref.h"
#include "records/TaviMetricsCache.h"
#include "score/TaviStaff.h"
#include "simhost/Layout.h"
#include "simhost/Metrics.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Takes the low 16 bits of a packed offset pair as the horizontal part. Masking on the unsigned
// value and narrowing through utwobyte keeps the bit pattern, so a negative offset survives:
// 0x0016FFDF gives 0xFFDF, which is -33, whatever the upper half holds.
twobyte H(fourbyte packed) {
    return twobyte(utwobyte(ufourbyte(packed) & 0xFFFF));
}
// Takes the high 16 bits as the vertical part. The shift is done on the unsigned value, so a
// negative pair brings in no sign bits before the narrowing; for 0x0016FFDF the result is 0x0016,
// which is 22.
twobyte V(fourbyte packed) {
    return twobyte(utwobyte(ufourbyte(packed) >> 16));
}

// Base fixture of the tie tests. Its helpers work on the current document and on the one pending
// error, so a test that opens a second score changes what SetOptions acts on from then on.
class TieTest : public EntryTest {
protected:
    // The metrics hooks belong to the simulated host and not to a test object. They are reset here
    // so that positions one test installed do not answer in the next, and the base fixture closes
    // down afterwards.
    void TearDown() override {
        simhost::ResetMetrics();
        EntryTest::TearDown();
    }
    // Changes the document's tie options (the current document) and stores them.
    static void SetOptions(const std::function<void(TaviTiePrefs&)>& change) {
        // The options are loaded afresh on each call, so changes add up over several calls: a
        // field set by an earlier call keeps its value until a later one changes it. A failed
        // ASSERT leaves just this helper; the failure is recorded, but the calling test goes on.
        TaviTiePrefs prefs;
        ASSERT_TRUE(prefs.Load());
        change(prefs);
        ASSERT_TRUE(prefs.Commit());
    }
    // Offsets of every placement type: start (10 + type, 20 + type), end (30 + type, 40 + type).
    static void SetDistinctOffsetTable() {
        // Twenty-four different numbers let an expected value name its row and field at once. Type
        // 3 gets start (13, 23) and end (33, 43), so a 45 in a result can come from nowhere but
        // the end vertical of type 5.
        SetOptions([](TaviTiePrefs& prefs) {
            for (int type = 0; type < 6; ++type)
                prefs.Offsets().rows[type] = {int16_t(10 + type), int16_t(20 + type), int16_t(30 + type),
                                              int16_t(40 + type)};
        });
    }
    static std::string PendingWhere() {
        // The cast yields null both when no error is pending and when the pending object is not a
        // TaviAppError. An empty answer therefore does not prove that nothing is pending; tests
        // that need that compare the pointer itself with nullptr.
        const auto* error = dynamic_cast<const TaviAppError*>(Tavi::pException);
        return error ? std::string(error->GetWhere()) + " | " + error->GetText() : std::string();
    }
    static void ClearPending() {
        // The pending error is owned through this global pointer. Setting it to null after the
        // delete keeps later code from seeing or deleting the freed object, and the call does no
        // harm when nothing is pending.
        delete Tavi::pException;
        Tavi::pException = nullptr;
    }
};

// ---- Records ----

TEST_F(TieTest, EachEndLoadsTheRecordOfItsOwnNoteAndTag) {
    const int16_t doc = OpenScore();
    // Both entries are two-note chords of the same pitches, so each note has a neighbour that must
    // not be mistaken for it. The records go on slot 1, the upper note, and the lower note is
    // asked later to show that they are kept per note.
    Put(doc, 1, 1, 0, {Note(2048, {0, 4}, kFrozenUp, kNoteTieStart), Note(2048, {0, 4}, kFrozenUp, kNoteTieEnd)});
    const TaviTGFPtr frame(1, 1, 0, doc);
    TaviNotePtr upper(1, frame.Entry(0));
    TaviNotePtr arrival(1, frame.Entry(1));

    // The second constructor argument chooses the record of the tie's start (0) or its end (1) on
    // this note, and the third, when set, makes the tie ignore the tie-end flag. An object for
    // which no record exists is still usable: its fields can be filled and committed.
    TaviTie start(upper, 0, 0);
    EXPECT_FALSE(start.IsLoaded()) << "no alteration yet";
    start.startHoriz = 14;
    ASSERT_TRUE(start.CommitForNote(upper));
    TaviTie end(arrival, 1, 0);
    end.endVert = -9;
    ASSERT_TRUE(end.CommitForNote(arrival));

    // New objects are built for the checks because the ones above still hold the values assigned
    // in memory. Only a fresh load shows that the commit reached the document.
    const TaviTie startAgain(upper, 0, 0);
    ASSERT_TRUE(startAgain.IsLoaded());
    EXPECT_EQ(startAgain.startHoriz, 14);
    EXPECT_EQ(startAgain.NoteID(), upper.GetNoteID());
    EXPECT_FALSE(TaviTie(TaviNotePtr(0, frame.Entry(0)), 0, 0).IsLoaded()) << "the lower note has none";
    EXPECT_FALSE(TaviTie(upper, 1, 0).IsLoaded()) << "the start note has no tie-end record";
    const TaviTie endAgain(arrival, 1, 0);
    ASSERT_TRUE(endAgain.IsLoaded());
    EXPECT_EQ(endAgain.endVert, -9);
    // Committing a record also marks the entry as carrying dot or tie alterations. The mark sits
    // on the entry, not on the note, and has to go again when the last such record is deleted.
    EXPECT_TRUE(frame.Entry(0).HasFlag(kEntryDotTieMods, 0, 0));

    // The raw variants the entry-detail engine uses read the same records.
    TaviTieStartRaw rawStart(frame.Entry(0));
    ASSERT_TRUE(rawStart.LoadForNote(upper, 0));
    EXPECT_EQ(rawStart.startHoriz, 14);
    TaviTieEndRaw rawEnd(frame.Entry(1));
    ASSERT_TRUE(rawEnd.LoadForNote(arrival, 0));
    EXPECT_EQ(rawEnd.endVert, -9);
    // The start note has a tie-start record but no tie-end record, so the raw class for the other
    // end must find nothing. This keeps the two record kinds apart although they have the same
    // layout of fields.
    EXPECT_FALSE(TaviTieEndRaw(frame.Entry(0)).LoadForNote(upper, 0));
}

TEST_F(TieTest, DeletingTheLastRecordKeepsTheTieFlagsOfTheNote) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(2048, {0}, kFrozenUp, kNoteTieStart), Note(2048, {0}, kFrozenUp, kNoteTieEnd)});
    const TaviTGFPtr frame(1, 1, 0, doc);
    TaviNotePtr note(0, frame.Entry(0));
    TaviTie tie(note, 0, 0);
    // One field has to differ from zero here: an alteration with nothing set is not stored, and
    // the delete below would then have no record to remove.
    tie.endHoriz = 5;
    ASSERT_TRUE(tie.CommitForNote(note));
    // Deleting takes away the record and, as it was the last one, the entry's alteration mark. The
    // note's own tie flag must stay, since clearing it would remove the tie from the music instead
    // of returning it to its default shape.
    ASSERT_TRUE(tie.DeleteForNote(note));
    EXPECT_FALSE(TaviTie(note, 0, 0).IsLoaded());
    EXPECT_FALSE(frame.Entry(0).HasFlag(kEntryDotTieMods, 0, 0)) << "no tie or dot record is left";
    EXPECT_TRUE(note.HasFlag(kNoteTieStart, 0)) << "the tie itself belongs to the note";
}

TEST_F(TieTest, AnAlterationWithNothingSetIsNotStored) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(2048, {0}, kFrozenUp, kNoteTieStart), Note(2048, {0}, kFrozenUp, kNoteTieEnd)});
    const TaviTGFPtr frame(1, 1, 0, doc);
    TaviNotePtr note(0, frame.Entry(0));
    TaviTie tie(note, 0, 0);
    // The commit answers true although no record is written: having nothing to store counts as
    // success. Callers that need to know whether a record exists have to load it again, as the
    // next line does.
    ASSERT_TRUE(tie.CommitForNote(note));
    EXPECT_FALSE(TaviTie(note, 0, 0).IsLoaded()) << "the local option bits alone make no alteration";
}

// A tie is its note flag: an empty alteration that was never stored still ties the note, without
// a record.
TEST_F(TieTest, AnEmptyAlterationTiesAnUntiedNoteWithoutARecord) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(2048, {0}, kFrozenUp), Note(2048, {0}, kFrozenUp)});
    const TaviTGFPtr frame(1, 1, 0, doc);
    TaviNotePtr note(0, frame.Entry(0));
    // The starting state is asserted first. If the note were tied already, the check after the
    // commit would pass without the commit having done anything.
    ASSERT_FALSE(note.HasFlag(kNoteTieStart, 0));
    TaviTie tie(note, 0, 0);
    ASSERT_TRUE(tie.CommitForNote(note));
    EXPECT_TRUE(note.HasFlag(kNoteTieStart, 0));
    EXPECT_FALSE(TaviTie(note, 0, 0).IsLoaded());
    EXPECT_FALSE(frame.Entry(0).HasFlag(kEntryDotTieMods, 0, 0)) << "no record was written";
}

// Copies note by note as the entry-detail engine makes them: with the flags owned by the notes a
// record only reaches a note that is tied already; otherwise the tie travels too, also a tie
// without any record.
template <class Raw> void CopiesTiesNoteByNote(const char* kind, uint32_t noteFlag, int16_t doc) {
    // Both tie ends run through this one body, so the trace adds the kind to each failure message;
    // the line number alone would not tell which record class failed.
    SCOPED_TRACE(kind);
    const TaviTGFPtr source(1, 1, 0, doc);
    // Source and target are the same measure and layer on staff 1 and staff 2. The caller must
    // have filled both and must have set the flag on the lower note of the target's second entry
    // before this frame is taken.
    const TaviTGFPtr target(2, 1, 0, doc);
    TaviNotePtr altered(0, source.Entry(0));
    Raw record(source.Entry(0));
    // Only the lower source note gets a record, while the upper one is tied without any. One copy
    // can thus show both cases: a record that travels, and a tie that exists as a flag alone.
    record.startHoriz = 9;
    ASSERT_TRUE(record.CommitForNote(altered));

    TaviEntryPtr loose = target.Entry(0);  // no note tied
    TaviEntryPtr partly = target.Entry(1); // the lower note tied
    Raw from(source.Entry(0));
    // A third argument of 1 makes the notes the owners of their tie flags. The copy must then
    // neither set a flag nor leave a record on an untied note, yet it still answers true. This
    // runs before the free copy below, which ties the same entry and would spoil the check.
    Raw owned(loose, -1, 1);
    ASSERT_TRUE(owned.CopyNoteDetail(from, loose, 1, 0, 0, nullptr));
    EXPECT_FALSE(TaviNotePtr(0, loose).HasFlag(noteFlag, 0)) << "no tie is made where the notes own the flags";
    EXPECT_FALSE(Raw(loose).LoadForNote(TaviNotePtr(0, loose), 0));

    // The lower note of this entry is tied already, so the record with startHoriz 9 may land on
    // it. The upper note is untied and has to stay so even though its source note is tied.
    Raw ownedToo(partly, -1, 1);
    ASSERT_TRUE(ownedToo.CopyNoteDetail(from, partly, 1, 0, 0, nullptr));
    Raw copied(partly);
    ASSERT_TRUE(copied.LoadForNote(TaviNotePtr(0, partly), 0));
    EXPECT_EQ(copied.startHoriz, 9);
    EXPECT_FALSE(TaviNotePtr(1, partly).HasFlag(noteFlag, 0));

    // Constructed without the ownership argument, the copy brings the ties along. Both notes
    // become tied, but a record arrives on the lower note alone, because the upper source note had
    // none to copy.
    Raw free(loose);
    ASSERT_TRUE(free.CopyNoteDetail(from, loose, 1, 0, 0, nullptr));
    EXPECT_TRUE(TaviNotePtr(0, loose).HasFlag(noteFlag, 0));
    EXPECT_TRUE(TaviNotePtr(1, loose).HasFlag(noteFlag, 0)) << "the tie without a record travels as its flag";
    Raw loaded(loose);
    ASSERT_TRUE(loaded.LoadForNote(TaviNotePtr(0, loose), 0));
    EXPECT_EQ(loaded.startHoriz, 9);
    EXPECT_FALSE(Raw(loose).LoadForNote(TaviNotePtr(1, loose), 0));
}

TEST_F(TieTest, RawTieRecordsCopyNoteByNote) {
    // Each kind gets a new score, so flags and records copied for the tie starts cannot make the
    // checks for the tie ends pass.
    for (const uint32_t flag : {kNoteTieStart, kNoteTieEnd}) {
        const int16_t doc = OpenScore();
        Put(doc, 1, 1, 0, {Note(2048, {4, 8}, kFrozenUp, flag), Rest(2048)});
        Put(doc, 2, 1, 0, {Note(2048, {4, 8}, kFrozenUp), Note(2048, {4, 8}, kFrozenUp), Rest(1024)});
        const TaviTGFPtr target(2, 1, 0, doc);
        TaviNotePtr lower(0, target.Entry(1));
        // Note() gives its flag to the whole chord, so the single lower note is flagged here by
        // hand. The existing flags are kept by the OR, and the frame is saved before the copy
        // routine opens its own frame on the same measure.
        lower.SetFlags(lower.GetNote().flags | flag);
        ASSERT_TRUE(target.SaveTGF());
        // The flag is known at run time, but the record class is a template argument and must be
        // fixed at compile time, hence the branch with two instantiations.
        if (flag == kNoteTieStart) {
            CopiesTiesNoteByNote<TaviTieStartRaw>("tie starts", flag, doc);
        } else {
            CopiesTiesNoteByNote<TaviTieEndRaw>("tie ends", flag, doc);
        }
    }
}

// ---- Local option word ----

struct LocalBitsRow {
    const char* sentence;
    // The word as it stands in the record before saving. It can hold the user's own bits as well
    // as outdated copies of document options; saving has to keep the first and rewrite the second.
    uint16_t before;
    int16_t oneDot, moreDots, tieEnd;
    uint16_t optionBits;
    // The whole stored word is compared, not single bits, so a bit that is wrongly kept or wrongly
    // added makes the row fail as well.
    uint16_t after;
};

class LocalBits : public TieTest, public ::testing::WithParamInterface<LocalBitsRow> {};

// Sets the document options, saves a record with a given option word, and reads the word back
// through a new object. The options must be committed before the tie is, since the copies are made
// from them at the time of saving.
TEST_P(LocalBits, SavingRewritesTheCopiesOfTheDocumentOptions) {
    const LocalBitsRow& row = GetParam();
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(2048, {0}, kFrozenUp, kNoteTieStart), Note(2048, {0}, kFrozenUp, kNoteTieEnd)});
    SetOptions([&](TaviTiePrefs& prefs) {
        prefs.avoidOneDot = row.oneDot;
        prefs.avoidMoreDots = row.moreDots;
        prefs.tieEndSpecial = row.tieEnd;
        prefs.optionBits = row.optionBits;
    });
    const TaviTGFPtr frame(1, 1, 0, doc);
    TaviNotePtr note(0, frame.Entry(0));
    TaviTie tie(note, 0, 0);
    tie.localOptions = row.before;
    // A nonzero offset is needed for the record to be stored at all. Option bits alone count as no
    // alteration, and then there would be no word to read back.
    tie.startHoriz = 1;
    ASSERT_TRUE(tie.CommitForNote(note));
    const TaviTie stored(note, 0, 0);
    ASSERT_TRUE(stored.IsLoaded());
    EXPECT_EQ(stored.localOptions, row.after) << row.sentence;
}

// The fixed part is 0x0154. In the second row 0x02AB loses its stale bits and keeps its low two,
// 0x0003, giving 0x0157. One dot adds 0x0008, giving 0x015C, and more dots add 0x0020. The last
// row joins both with the untouched top bits: 0xF000 + 0x0154 + 0x0008 + 0x0020 = 0xF17C.
INSTANTIATE_TEST_SUITE_P(
    Options, LocalBits,
    ::testing::Values(
        LocalBitsRow{"plain options set the four fixed bits only", 0, 0, 0, 0, 0, 0x0154},
        LocalBitsRow{"stale copies are cleared, the user's outer choice kept", 0x02AB, 0, 0, 0, 0, 0x0157},
        LocalBitsRow{"one dot adds its copy", 0, 1, 0, 0, 0, 0x015C},
        LocalBitsRow{"more dots, the option bits and the tie-end option add theirs", 0, 0, 1, 1, 0x0002, 0x03F4},
        LocalBitsRow{"an option bit outside the low two is not copied", 0, 0, 0, 0, 0x0004, 0x0154},
        LocalBitsRow{"bits above the copies survive", 0xF000, 1, 1, 0, 0, 0xF17C}),
    [](const auto& info) { return "Row" + std::to_string(info.index); });

// ---- Reverting and height ----

TEST_F(TieTest, HeightAndRevertsTouchTheirOwnFields) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(2048, {0}, kFrozenUp, kNoteTieStart), Note(2048, {0}, kFrozenUp, kNoteTieEnd)});
    const TaviTGFPtr frame(1, 1, 0, doc);
    TaviTie tie(TaviNotePtr(0, frame.Entry(0)), 0, 0);

    // The first argument goes to index 1 and the second to index 0 of both contours, so the left
    // and right halves get equal values. The contour word is set as well and depends on the
    // document's contourHeightMode.
    tie.SetHeight(7, 3);
    EXPECT_EQ(tie.leftContour[0], 3);
    EXPECT_EQ(tie.leftContour[1], 7);
    EXPECT_EQ(tie.rightContour[0], 3);
    EXPECT_EQ(tie.rightContour[1], 7);
    EXPECT_EQ(tie.contour, kTieContourSetAlt) << "the option at +40 is clear";
    SetOptions([](TaviTiePrefs& prefs) { prefs.contourHeightMode = 1; });
    TaviTie withMode(TaviNotePtr(0, frame.Entry(0)), 0, 0);
    withMode.SetHeight(7, 3);
    EXPECT_EQ(withMode.contour, kTieContourSet);

    // Fills the whole record with ones, so signed fields read -1 and unsigned ones 0xFFFF. After a
    // revert a cleared field shows 0 and an untouched one still shows its filler, which reveals
    // both too little and too much clearing. The object is returned by value, so each revert
    // starts from a full record.
    auto filled = [&] {
        TaviTie all(TaviNotePtr(0, frame.Entry(0)), 0, 0);
        EDTTieMods& record = all.Record();
        std::memset(&record, 0xFF, sizeof record);
        return all;
    };
    TaviTie position = filled();
    // Clears the offsets and the placement words of both ends. Contours and direction are separate
    // choices of the user and must come through unchanged.
    position.RevertPositionToDefault();
    EXPECT_EQ(position.startHoriz, 0);
    EXPECT_EQ(position.endHoriz, 0);
    EXPECT_EQ(position.startVert, 0);
    EXPECT_EQ(position.endPlace, 0);
    EXPECT_EQ(position.leftContour[0], -1) << "the height stays";
    EXPECT_EQ(position.contour, 0xFFFF);
    EXPECT_EQ(position.direction, 0xFFFF);

    TaviTie height = filled();
    // The counterpart of the position revert: it clears the contour points and the contour word
    // and leaves the offsets alone. Together the two must not overlap.
    height.RevertHeightToDefault();
    EXPECT_EQ(height.rightContour[1], 0);
    EXPECT_EQ(height.contour, 0);
    EXPECT_EQ(height.startVert, -1) << "the position stays";

    TaviTie all = filled();
    // The full revert works on single bits in the shared words. In localOptions the low two bits
    // go, 0xFFFF to 0xFFFC, and in the direction word the bits 0x1801 go, 0xFFFF to 0xE7FE. The
    // note ID must survive, because it ties the record to its note, and the reserved field is left
    // as found.
    all.RevertToSorrendelDefault();
    EXPECT_EQ(all.localOptions, 0xFFFC);
    EXPECT_EQ(all.direction, 0xE7FE);
    EXPECT_EQ(all.noteID, -1);
    EXPECT_EQ(all.reserved10, -1);
    EXPECT_EQ(all.startPlace, 0);
    EXPECT_EQ(all.leftContour[1], 0);
    EXPECT_EQ(all.contour, 0);
}

// ---- Direction ----

struct DirectionRow {
    const char* sentence;
    uint32_t entryFlags;
    uint32_t noteFlags;
    // Written to the tie object in memory and never committed. Direction() must therefore judge by
    // the object's own fields and not by what is stored in the document.
    uint16_t directionWord;
    twobyte expected;
};

class Directions : public TieTest, public ::testing::WithParamInterface<DirectionRow> {};

// The rules are asked in a fixed order: the record's fixed direction, then the entry's flip mode
// with the note's flag, then the entry's by-stem mode, and last the side against the stem. The
// rows pair a rule with stems and flags so that the order can be seen.
TEST_P(Directions, TheFirstRuleThatSpeaksDecides) {
    const DirectionRow& row = GetParam();
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0,
        {Note(2048, {0}, row.entryFlags, kNoteTieStart | row.noteFlags), Note(2048, {0}, row.entryFlags, kNoteTieEnd)});
    const TaviTGFPtr frame(1, 1, 0, doc);
    TaviTie tie(TaviNotePtr(0, frame.Entry(0)), 0, 0);
    tie.direction = row.directionWord;
    EXPECT_EQ(tie.Direction(), row.expected) << row.sentence;
}

// In the direction word 0x0800 fixes the direction and 0x0001 selects under, so 0x0801 is fixed
// under, 0x0800 fixed over, and 0x0001 alone leaves the choice to the later rules. The flip rows
// oppose the stem rule: a flipped note with an up stem gives over, where the stem alone would give
// under.
INSTANTIATE_TEST_SUITE_P(
    Rules, Directions,
    ::testing::Values(
        DirectionRow{"the record fixes under", kFrozenUp | kEntryTieByFlip, 0, 0x0801, TaviTie::kUnder},
        DirectionRow{"the record fixes over", kFrozenDown, 0, 0x0800, TaviTie::kOver},
        DirectionRow{"the under bit alone fixes nothing", kFrozenUp, 0, 0x0001, TaviTie::kUnder},
        DirectionRow{"a flipped note of a flipping entry is over", kFrozenUp | kEntryTieByFlip, kNoteTieFlipped, 0,
                     TaviTie::kOver},
        DirectionRow{"an unflipped note of a flipping entry is under", kFrozenDown | kEntryTieByFlip, 0, 0,
                     TaviTie::kUnder},
        DirectionRow{"ties by stem follow an up stem over", kFrozenUp | kEntryTieByStem, 0, 0, TaviTie::kOver},
        DirectionRow{"ties by stem follow a down stem under", kFrozenDown | kEntryTieByStem, 0, 0, TaviTie::kUnder},
        DirectionRow{"otherwise against the stem: up stem, tie under", kFrozenUp, 0, 0, TaviTie::kUnder},
        DirectionRow{"otherwise against the stem: down stem, tie over", kFrozenDown, 0, 0, TaviTie::kOver}),
    [](const auto& info) { return "Row" + std::to_string(info.index); });

// A tie on an empty note pointer must answer each of these queries with its neutral value and
// raise no error, so callers may ask without checking the note first.
TEST_F(TieTest, ANullNoteHasNoDirectionOrPlacement) {
    OpenScore();
    TaviTie tie(TaviNotePtr(), 0, 0);
    EXPECT_EQ(tie.Direction(), TaviTie::kUndetermined);
    EXPECT_EQ(tie.DefaultDirection(), TaviTie::kUndetermined);
    // Both outputs start at 0, which is itself a valid type, the inner one over the note. Finding
    // kIndeterminate in them shows that GetPlacement writes both even when it has no note to work
    // on.
    twobyte start = 0, end = 0;
    EXPECT_EQ(tie.GetPlacement(&start, &end, 0, TaviTie::kUndetermined, 0), TaviTie::kIndeterminate);
    EXPECT_EQ(start, TaviTie::kIndeterminate);
    EXPECT_EQ(end, TaviTie::kIndeterminate);
    EXPECT_FALSE(tie.IsOuter(0));
    EXPECT_FALSE(tie.IsEndOfSystem(1));
    EXPECT_FALSE(tie.IsTieInStaff());
    EXPECT_EQ(Tavi::pException, nullptr);
}

// Chords: which notes of a three-note (or four-note) chord are tied under, by the chord rule.
struct ChordRow {
    const char* sentence;
    // Selects how the inner notes of a chord are tied: 0 goes against the stem, 1 goes by each
    // note's position against the reference line, and 2 splits the chord in halves and uses the
    // reference line for a middle note.
    int16_t rule;
    // When set, the two notes of a second are steered apart: the upper one is not tied under and
    // the lower one not over. A note that is both at once keeps what the chord rule gave it.
    int16_t seconds;
    std::vector<int16_t> displacements;
    uint32_t stem;
    std::vector<twobyte> expected; // per note, lowest first
};

class ChordDirections : public TieTest, public ::testing::WithParamInterface<ChordRow> {};

// Builds one chord, sets the reference line and the rules, and asks each note for its default
// direction. In each row the lowest note goes under and the highest over; the differences lie in
// the notes between them.
TEST_P(ChordDirections, OuterNotesPointOutwardInnerNotesFollowTheRule) {
    const ChordRow& row = GetParam();
    const int16_t doc = OpenScore();
    // The entry starts as a rest of half the measure and becomes a note entry through the
    // kEntryNote flag. The loop then appends notes at index noteCount, so the count always matches
    // the filled part of the array; displacements are given lowest first.
    EXENTRY chord = Rest(2048, row.stem | kEntryNote);
    for (const int16_t displacement : row.displacements) {
        EXNOTE note{};
        note.displacement = displacement;
        note.flags = kNoteTieStart;
        chord.notes[chord.noteCount] = note;
        chord.noteCount = int16_t(chord.noteCount + 1);
    }
    Put(doc, 1, 1, 0, {chord, Rest(2048)});
    TaviStaff staff(1, 0);
    ASSERT_TRUE(staff.Load());
    // Rules 1 and 2 compare note positions with this line, so it is fixed here and committed
    // before the first direction is asked. Without it the expected values would depend on the
    // staff's own default.
    staff.stemReversal = -4; // the middle line
    ASSERT_TRUE(staff.Commit());
    SetOptions([&](TaviTiePrefs& prefs) {
        prefs.chordDirectionRule = row.rule;
        prefs.secondsRule = row.seconds;
    });
    const TaviTGFPtr frame(1, 1, 0, doc);
    // The loop runs over the expected directions, so a row has to list one for each note; a note
    // without an expected value would go unchecked.
    for (size_t slot = 0; slot < row.expected.size(); ++slot) {
        const TaviTie tie(TaviNotePtr(twobyte(slot), frame.Entry(0)), 0, 0);
        EXPECT_EQ(tie.DefaultDirection(), row.expected[slot]) << row.sentence << ", note " << slot;
    }
}

// Short names keep the per-note direction lists of the tables readable as one letter per note.
constexpr twobyte O = TaviTie::kOver;
constexpr twobyte U = TaviTie::kUnder;

// Treble staff: displacement 0 is middle C (position -10); the reference line is set to the middle
// line (position -4, displacement 6).
INSTANTIATE_TEST_SUITE_P(
    Rules, ChordDirections,
    ::testing::Values(
        ChordRow{"rule 0, stem up: the inner note against the stem", 0, 0, {0, 4, 8}, kFrozenUp, {U, U, O}},
        ChordRow{"rule 0, stem down: the inner note against the stem", 0, 0, {0, 4, 8}, kFrozenDown, {U, O, O}},
        ChordRow{"rule 2: a middle note below the reference line goes under", 2, 0, {0, 4, 8}, kFrozenDown, {U, U, O}},
        ChordRow{"rule 2: a middle note above the reference line goes over", 2, 0, {4, 8, 12}, kFrozenUp, {U, O, O}},
        ChordRow{"rule 2, four notes: halves", 2, 0, {0, 2, 4, 6}, kFrozenDown, {U, U, O, O}},
        ChordRow{"rule 1: by position against the reference line", 1, 0, {2, 4, 8, 10}, kFrozenUp, {U, U, O, O}},
        ChordRow{"seconds: the upper note of a second is not tied under", 0, 1, {0, 4, 5, 10}, kFrozenUp, {U, U, O, O}},
        ChordRow{
            "seconds: the lower note of a second is not tied over", 0, 1, {0, 4, 5, 10}, kFrozenDown, {U, U, O, O}},
        ChordRow{"no seconds rule: the second is tied as the rule says", 0, 0, {0, 4, 5, 10}, kFrozenUp, {U, U, U, O}},
        ChordRow{"seconds, cluster over: a note that is upper and lower of a second keeps its direction",
                 0,
                 1,
                 {0, 4, 5, 6, 10},
                 kFrozenDown,
                 {U, U, O, O, O}},
        ChordRow{"seconds, cluster under: a note that is upper and lower of a second keeps its direction",
                 0,
                 1,
                 {0, 4, 5, 6, 10},
                 kFrozenUp,
                 {U, U, U, O, O}}),
    [](const auto& info) { return "Row" + std::to_string(info.index); });

struct MixedRow {
    const char* sentence;
    int16_t rule;
    uint32_t firstStem, secondStem;
    // The direction is asked from both ends of the same tie. The start object and the end object
    // are separate, and outside the last row they must agree, or the two halves of one tie would
    // be drawn on different sides.
    twobyte expected, expectedFromEnd;
};

class MixedStems : public TieTest, public ::testing::WithParamInterface<MixedRow> {};

// For single notes the stems at both ends are compared. Equal stems give the side against them;
// opposite stems leave the choice to mixedStemsRule. The end object has to look back to the first
// entry to reach the same answer.
TEST_P(MixedStems, ASingleNoteTiedBetweenOppositeStemsFollowsTheRule) {
    const MixedRow& row = GetParam();
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(2048, {4}, row.firstStem, kNoteTieStart), Note(2048, {4}, row.secondStem, kNoteTieEnd)});
    SetOptions([&](TaviTiePrefs& prefs) { prefs.mixedStemsRule = row.rule; });
    const TaviTGFPtr frame(1, 1, 0, doc);
    EXPECT_EQ(TaviTie(TaviNotePtr(0, frame.Entry(0)), 0, 0).DefaultDirection(), row.expected) << row.sentence;
    EXPECT_EQ(TaviTie(TaviNotePtr(0, frame.Entry(1)), 1, 0).DefaultDirection(), row.expectedFromEnd)
        << row.sentence << " (seen from the end)";
}

// Rule 0 means over and rule 1 under when the stems differ. With a value such as 5 no common
// answer exists and each object goes against its own stem: the start has a down stem and says
// over, the end has an up stem and says under.
INSTANTIATE_TEST_SUITE_P(Rules, MixedStems,
                         ::testing::Values(MixedRow{"same stems: against them", 1, kFrozenUp, kFrozenUp, U, U},
                                           MixedRow{"mixed, rule 0: over", 0, kFrozenUp, kFrozenDown, O, O},
                                           MixedRow{"mixed, rule 1: under", 1, kFrozenDown, kFrozenUp, U, U},
                                           MixedRow{"mixed, another rule: against the own stem", 5, kFrozenDown,
                                                    kFrozenUp, O, U}),
                         [](const auto& info) { return "Row" + std::to_string(info.index); });

TEST_F(TieTest, IgnoringTheTieEndFlagSkipsTheNeighbourRule) {
    const int16_t doc = OpenScore();
    // The second note has the same pitch but no tie-end flag, so the first note has no tied-to
    // note by the flags. Its down stem differs from the first one, which makes the neighbour's
    // influence visible.
    Put(doc, 1, 1, 0, {Note(2048, {4}, kFrozenUp, kNoteTieStart), Note(2048, {4}, kFrozenDown, 0)});
    SetOptions([](TaviTiePrefs& prefs) { prefs.mixedStemsRule = 0; });
    const TaviTGFPtr frame(1, 1, 0, doc);
    EXPECT_EQ(TaviTie(TaviNotePtr(0, frame.Entry(0)), 0, 0).DefaultDirection(), O)
        << "the next note entry's stem is compared even without a tied-to note";
    // With the third constructor argument set, the neighbour's stem is no longer compared. The
    // note falls back to the side against its own up stem, which is under, while the call above
    // found mixed stems and rule 0 gave over.
    EXPECT_EQ(TaviTie(TaviNotePtr(0, frame.Entry(0)), 0, 1).DefaultDirection(), U);
}

// Without a tied-to note the next entry's stem is compared; a free entry that launches a second
// voice in this entry's own direction passes the decision to the entry after it. A launcher's
// stem direction is its stem-up bit, frozen or not.
struct Voice2Row {
    const char* sentence;
    // The stem bits of the entry that starts the second voice. A bare kEntryStemUp or 0 leaves the
    // launcher free, while kFrozenUp fixes its stem; a free and a frozen launcher are treated
    // differently.
    uint32_t launcherStem;
    std::vector<uint32_t> afterStems; // the entries after the launcher (none: the launcher is the last)
    twobyte expected;
};

class Voice2Neighbour : public TieTest, public ::testing::WithParamInterface<Voice2Row> {};

// The first entry always has an up stem and mixedStemsRule is 0, so the answer reads directly:
// over means that the deciding entry has a down stem, under means that it has an up stem or that
// nothing was left to decide.
TEST_P(Voice2Neighbour, AFreeLauncherInTheOwnDirectionLetsTheNextEntryDecide) {
    const Voice2Row& row = GetParam();
    const int16_t doc = OpenScore();
    std::vector<EXENTRY> entries{Note(2048, {0}, kFrozenUp, kNoteTieStart),
                                 Note(1024, {0}, row.launcherStem | kEntryLaunchesVoice2, 0)};
    for (const uint32_t stem : row.afterStems)
        entries.push_back(Note(1024, {0}, stem, 0));
    Put(doc, 1, 1, 0, entries);
    SetOptions([](TaviTiePrefs& prefs) { prefs.mixedStemsRule = 0; });
    const TaviTGFPtr frame(1, 1, 0, doc);
    EXPECT_EQ(TaviTie(TaviNotePtr(0, frame.Entry(0)), 0, 0).DefaultDirection(), row.expected) << row.sentence;
}

// Row 0 is over because the free launcher, up like the first entry, passes the decision on to a
// down stem. Row 3 has the same stems but a frozen launcher, which decides itself and gives under.
// In row 4 the launcher points down, unlike the first entry, so it decides and the up stem after
// it is not asked.
INSTANTIATE_TEST_SUITE_P(
    Rules, Voice2Neighbour,
    ::testing::Values(
        Voice2Row{"free launcher stem up, next entry stem down: mixed, over", kEntryStemUp, {kFrozenDown}, O},
        Voice2Row{"free launcher stem up, next entry stem up: against the stem", kEntryStemUp, {kFrozenUp}, U},
        Voice2Row{"free launcher stem up, nothing after it: against the stem", kEntryStemUp, {}, U},
        Voice2Row{"frozen launcher stem up decides itself: against the stem", kFrozenUp, {kFrozenDown}, U},
        Voice2Row{"free launcher stem down: mixed, over", 0, {kFrozenUp}, O}),
    [](const auto& info) { return "Row" + std::to_string(info.index); });

// The comparison takes over together with stem up as the same side. The default tie lies under an
// up stem and differs from it; fixing the direction without the under bit moves it over and makes
// them agree.
TEST_F(TieTest, DirectionSameAsStem) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(2048, {0}, kFrozenUp, kNoteTieStart), Note(2048, {0}, kFrozenUp, kNoteTieEnd)});
    const TaviTGFPtr frame(1, 1, 0, doc);
    TaviTie tie(TaviNotePtr(0, frame.Entry(0)), 0, 0);
    EXPECT_FALSE(tie.IsDirectionSameAsStem()) << "under an up stem";
    tie.direction = kTieDirectionFixed;
    EXPECT_TRUE(tie.IsDirectionSameAsStem()) << "fixed over an up stem";
}

// ---- Placement ----

TEST_F(TieTest, InnerTiesStayInnerWithoutTheOuterOption) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(2048, {0}, kFrozenUp, kNoteTieStart), Note(2048, {0}, kFrozenUp, kNoteTieEnd)});
    const TaviTGFPtr frame(1, 1, 0, doc);
    const TaviTie tie(TaviNotePtr(0, frame.Entry(0)), 0, 0);
    twobyte start = 0, end = 0;
    // Passing kUndetermined lets the tie work out its own direction, here under because of the up
    // stem. The last call passes kOver instead, and the given direction then replaces the tie's
    // own.
    EXPECT_EQ(tie.GetPlacement(&start, &end, 0, TaviTie::kUndetermined, 0), TaviTie::kInnerUnder);
    EXPECT_EQ(start, TaviTie::kInnerUnder);
    EXPECT_FALSE(tie.IsOuter(0));
    EXPECT_EQ(tie.GetPlacement(&start, &end, 0, TaviTie::kOver, 0), TaviTie::kInnerOver);
}

struct PlacementRow {
    const char* sentence;
    uint32_t firstStem, secondStem;
    // The duration decides whether the notes have stems: 1024 has one, while 4096, a whole note,
    // has none even though the entry carries a stem direction.
    int16_t duration;
    // Flags added to the start note and to the tied-to note. Each works on its own end of the tie
    // alone, so the two ends can be switched independently.
    uint32_t startNoteFlags, endNoteFlags;
    twobyte direction;
    twobyte start, end;
};

class Placements : public TieTest, public ::testing::WithParamInterface<PlacementRow> {};

// GetPlacement gives both types through its pointers and answers the end's type as its return
// value, which is why the return is compared with row.end.
TEST_P(Placements, OuterNotesTakeOuterTypesWithTheOption) {
    const PlacementRow& row = GetParam();
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0,
        {Note(row.duration, {4}, row.firstStem, kNoteTieStart | row.startNoteFlags),
         Note(row.duration, {4}, row.secondStem, kNoteTieEnd | row.endNoteFlags)});
    SetOptions([](TaviTiePrefs& prefs) { prefs.outerPlacement = 1; });
    const TaviTGFPtr frame(1, 1, 0, doc);
    const TaviTie tie(TaviNotePtr(0, frame.Entry(0)), 0, 0);
    twobyte start = 0, end = 0;
    EXPECT_EQ(tie.GetPlacement(&start, &end, 0, row.direction, 0), row.end) << row.sentence;
    EXPECT_EQ(start, row.start) << row.sentence;
}

// The numbers are placement types: 0 and 1 inner, 2 and 3 outer, 4 and 5 beside the stem, the even
// ones over and the odd ones under. An up stem stands at the right of its note, where a tie
// starts, so over gives 4 and 2. A down stem stands at the left, where a tie arrives, so under
// gives 3 and 5. Stem-side flags on both ends turn that into 5 and 3.
INSTANTIATE_TEST_SUITE_P(
    Types, Placements,
    ::testing::Values(
        PlacementRow{"up stems, tie over: the start beside the stem", kFrozenUp, kFrozenUp, 1024, 0, 0, O, 4, 2},
        PlacementRow{"up stems, tie under: below the noteheads", kFrozenUp, kFrozenUp, 1024, 0, 0, U, 3, 3},
        PlacementRow{"down stems, tie under: the end beside the stem", kFrozenDown, kFrozenDown, 1024, 0, 0, U, 3, 5},
        PlacementRow{"the start's stem-side flag moves the start off the stem", kFrozenUp, kFrozenUp, 1024,
                     kNoteTieStemSideUp, 0, O, 2, 2},
        PlacementRow{"the tied-to note's stem-side flag brings the end beside the stem", kFrozenUp, kFrozenUp, 1024, 0,
                     kNoteTieStemSideUp, O, 4, 4},
        PlacementRow{"down stems, a start flagged for the stem side goes beside it", kFrozenDown, kFrozenDown, 1024,
                     kNoteTieStemSideDown, kNoteTieStemSideDown, U, 5, 3},
        PlacementRow{"notes without stems take the plain outer types", kFrozenUp, kFrozenUp, 4096, 0, 0, O, 2, 2}),
    [](const auto& info) { return "Row" + std::to_string(info.index); });

TEST_F(TieTest, TheLocalOuterChoiceOverridesTheOption) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(4096, {4}, kFrozenUp, kNoteTieStart), Note(4096, {4}, kFrozenUp, kNoteTieEnd)});
    const TaviTGFPtr frame(1, 1, 0, doc);
    TaviTie tie(TaviNotePtr(0, frame.Entry(0)), 0, 0);
    // Two bits work together: the first says that the record makes its own choice, the second is
    // that choice. With both set the tie is outer although the document option is off.
    tie.localOptions = kTieLocalOuterSet | kTieLocalOuterValue;
    EXPECT_EQ(tie.GetPlacement(nullptr, nullptr, 0, U, 0), TaviTie::kOuterUnder);
    SetOptions([](TaviTiePrefs& prefs) { prefs.outerPlacement = 1; });
    TaviTie inner(TaviNotePtr(0, frame.Entry(0)), 0, 0);
    // The choice bit without the value bit means a deliberate no, so the tie stays inner although
    // the option is now on. The null output pointers are allowed; the return value still gives the
    // end's type.
    inner.localOptions = kTieLocalOuterSet;
    EXPECT_EQ(inner.GetPlacement(nullptr, nullptr, 0, U, 0), TaviTie::kInnerUnder);
}

// The outer option applies only to a note that has no chord note on the side where its tie runs.
// The middle note is never outer, and the bottom note is outer when tied under but not when tied
// over, where the rest of the chord lies.
TEST_F(TieTest, AnInnerNoteOfAChordIsTiedBesideItsNotehead) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(4096, {0, 4, 8}, kFrozenUp, kNoteTieStart), Note(4096, {0, 4, 8}, kFrozenUp, kNoteTieEnd)});
    SetOptions([](TaviTiePrefs& prefs) { prefs.outerPlacement = 1; });
    const TaviTGFPtr frame(1, 1, 0, doc);
    EXPECT_EQ(TaviTie(TaviNotePtr(1, frame.Entry(0)), 0, 0).GetPlacement(nullptr, nullptr, 0, U, 0),
              TaviTie::kInnerUnder);
    EXPECT_EQ(TaviTie(TaviNotePtr(0, frame.Entry(0)), 0, 0).GetPlacement(nullptr, nullptr, 0, U, 0),
              TaviTie::kOuterUnder);
    EXPECT_EQ(TaviTie(TaviNotePtr(0, frame.Entry(0)), 0, 0).GetPlacement(nullptr, nullptr, 0, O, 0),
              TaviTie::kInnerOver)
        << "the bottom note tied over lies inside the chord";
}

TEST_F(TieTest, ATieOffTheEndOfTheLastMeasureEndsAsAtASystemEnd) {
    // The score has a single measure, so the tie that starts on its second entry has nothing to
    // run to and ends as at the end of a system.
    const int16_t doc = OpenScore(nlohmann::json::array({{{"time", "4/4"}}}));
    Put(doc, 1, 1, 0, {Note(2048, {4}, kFrozenUp), Note(2048, {4}, kFrozenUp, kNoteTieStart)});
    SetDistinctOffsetTable();
    // This call comes after the distinct table and keeps it, since each call loads the stored
    // options first. The value 77 occurs nowhere in the table, so it shows where the horizontal
    // offset was taken from.
    SetOptions([](TaviTiePrefs& prefs) {
        prefs.systemEndHoriz = 77;
        prefs.outerPlacement = 1;
    });
    const TaviTGFPtr frame(1, 1, 0, doc);
    TaviTie last(TaviNotePtr(0, frame.Entry(1)), 0, 0);
    EXPECT_TRUE(last.IsEndOfSystem(0));
    twobyte start = 0, end = 0;
    // With no note to arrive at, the end takes the type beside the stem for its direction, over or
    // under, even though there is no stem at that place. The start is placed by its own note as
    // usual.
    EXPECT_EQ(last.GetPlacement(&start, &end, 0, O, 0), TaviTie::kStemSideOver);
    EXPECT_EQ(last.GetPlacement(&start, &end, 0, U, 0), TaviTie::kStemSideUnder);
    EXPECT_EQ(start, TaviTie::kOuterUnder) << "the start keeps its own type";
    // Code 15 stands for an end at a system's end. PrefsOffset then mixes two sources: the
    // horizontal part is systemEndHoriz, 77, instead of the table's 35, while the vertical part
    // stays the table's 40 + 5 = 45.
    EXPECT_EQ(last.OffsetTypeFlag(TaviTie::kStemSideUnder, 1, 0, U), 15);
    EXPECT_EQ(H(last.PrefsOffset(TaviTie::kStemSideUnder, 1, 0)), 77) << "the system-end option";
    EXPECT_EQ(V(last.PrefsOffset(TaviTie::kStemSideUnder, 1, 0)), 45) << "the table's end vertical";

    TaviTie first(TaviNotePtr(0, frame.Entry(0)), 0, 0);
    EXPECT_FALSE(first.IsEndOfSystem(1)) << "another entry follows";
    EXPECT_FALSE(TaviTie(TaviNotePtr(0, frame.Entry(1)), 1, 0).IsEndOfSystem(1)) << "never for a tie-end object";
}

TEST_F(TieTest, TheNextEntryDecidesTheEndOfATieWithoutItsTiedToNote) {
    const int16_t doc = OpenScore();
    // Over: a next chord whose top note lies above this note gives an inner end; under: a next chord
    // whose bottom note lies below it.
    Put(doc, 1, 1, 0, {Note(1024, {4}, kFrozenUp, kNoteTieStart), Note(1024, {2, 8}, kFrozenUp), Rest(2048)});
    // The tied note lies at displacement 4 and the next chord holds 2 and 8. Over, 8 lies above 4,
    // and under, 2 lies below 4, so in both directions the chord reaches past the note and forces
    // inner types.
    SetOptions([](TaviTiePrefs& prefs) { prefs.outerPlacement = 1; });
    const TaviTGFPtr frame(1, 1, 0, doc);
    const TaviTie tie(TaviNotePtr(0, frame.Entry(0)), 0, 0);
    twobyte start = 0, end = 0;
    tie.GetPlacement(&start, &end, 0, O, 0);
    EXPECT_EQ(end, TaviTie::kInnerOver);
    EXPECT_EQ(start, TaviTie::kInnerOver) << "an inner end makes the start inner too";
    tie.GetPlacement(&start, &end, 0, U, 0);
    EXPECT_EQ(end, TaviTie::kInnerUnder);
    // A last argument of 1 switches off the look at the following entry. The chord's lower note
    // then no longer matters and the note keeps the outer type that the option gives it.
    EXPECT_EQ(tie.GetPlacement(&start, &end, 0, U, 1), TaviTie::kOuterUnder) << "without looking ahead";
}

// Outer placement on: the entry after a tie without tied-to note decides the end.
struct NextEndRow {
    const char* sentence;
    uint32_t stem;
    std::vector<int16_t> nextNotes; // none: a rest
    twobyte direction, start, end;
};

class NextEntryEnds : public TieTest, public ::testing::WithParamInterface<NextEndRow> {};

TEST_P(NextEntryEnds, TheNextEntryGivesTheEndType) {
    const NextEndRow& row = GetParam();
    const int16_t doc = OpenScore();
    // A row without notes yields a rest; otherwise an empty note entry is made and filled below.
    // The added notes get a displacement but no tie-end flag, so the tie has no tied-to note and
    // the next entry decides.
    const EXENTRY next = row.nextNotes.empty() ? Rest(1024) : Note(1024, {}, kFrozenUp);
    EXENTRY filled = next;
    for (const int16_t displacement : row.nextNotes) {
        filled.notes[filled.noteCount].displacement = displacement;
        filled.noteCount = int16_t(filled.noteCount + 1);
    }
    Put(doc, 1, 1, 0, {Note(1024, {4}, row.stem, kNoteTieStart), filled, Rest(2048)});
    SetOptions([](TaviTiePrefs& prefs) { prefs.outerPlacement = 1; });
    const TaviTGFPtr frame(1, 1, 0, doc);
    const TaviTie tie(TaviNotePtr(0, frame.Entry(0)), 0, 0);
    twobyte start = 0, end = 0;
    EXPECT_EQ(tie.GetPlacement(&start, &end, 0, row.direction, 0), row.end) << row.sentence;
    EXPECT_EQ(start, row.start) << row.sentence;
}

// Being level with the tied note is not enough to force an inner end; the next entry's note has to
// lie beyond it on the tie's side. A rest has no notes at all, so the outer type stays as well.
INSTANTIATE_TEST_SUITE_P(Placement, NextEntryEnds,
                         ::testing::Values(NextEndRow{"a next note level with this one, tie under: outer",
                                                      kFrozenUp,
                                                      {4},
                                                      U,
                                                      TaviTie::kOuterUnder,
                                                      TaviTie::kOuterUnder},
                                           NextEndRow{"a next note level with this one, tie over: outer",
                                                      kFrozenDown,
                                                      {4},
                                                      O,
                                                      TaviTie::kOuterOver,
                                                      TaviTie::kOuterOver},
                                           NextEndRow{"a rest next, stem up, tie under: outer",
                                                      kFrozenUp,
                                                      {},
                                                      U,
                                                      TaviTie::kOuterUnder,
                                                      TaviTie::kOuterUnder}),
                         [](const auto& info) { return "Row" + std::to_string(info.index); });

// ---- Offsets ----

TEST_F(TieTest, OffsetTypeCodes) {
    const int16_t doc = OpenScore();
    // The durations 1536, 512 and 2048 fill the measure of 4096. The dotted start also shows that
    // dots alone change no code: while the dot options are off, the inner start keeps code 2.
    Put(doc, 1, 1, 0, {Note(1536, {4}, kFrozenUp, kNoteTieStart), Note(512, {4}, kFrozenUp, kNoteTieEnd), Rest(2048)});
    const TaviTGFPtr frame(1, 1, 0, doc);
    // Dotted: 1536 EDU is a dotted half; the frame's entry gets one dot through its duration.
    const TaviTie start(TaviNotePtr(0, frame.Entry(0)), 0, 0);
    const TaviTie end(TaviNotePtr(0, frame.Entry(1)), 1, 0);
    // The row holds a reference to a tie object, so start and end have to be declared before the
    // table and live as long as it is used.
    struct Row {
        const char* sentence;
        const TaviTie& tie;
        twobyte type, forEnd, direction, expected;
    };
    // Inner ties use 2 for the start and 1 for the end. Outer ones use 6 over and 5 under. Beside
    // the stem the code depends on side and end: 14 and 13 over, 12 and 11 under. The start of a
    // tie-end object gets 16, whatever its type would give otherwise.
    const Row rows[] = {
        {"inner start", start, TaviTie::kInnerOver, 0, O, 2},
        {"inner end", start, TaviTie::kInnerUnder, 1, U, 1},
        {"outer over", start, TaviTie::kOuterOver, 0, O, 6},
        {"outer under", start, TaviTie::kOuterUnder, 1, U, 5},
        {"beside the stem over, start", start, TaviTie::kStemSideOver, 0, O, 14},
        {"beside the stem over, end", start, TaviTie::kStemSideOver, 1, O, 13},
        {"beside the stem under, start", start, TaviTie::kStemSideUnder, 0, U, 12},
        {"beside the stem under, end", start, TaviTie::kStemSideUnder, 1, U, 11},
        {"the start of a tie-end object comes from the previous system", end, TaviTie::kInnerOver, 0, O, 16},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.tie.OffsetTypeFlag(row.type, row.forEnd, 0, row.direction), row.expected) << row.sentence;
    EXPECT_EQ(Tavi::pException, nullptr);

    // A type without a code answers 99 and raises an error that names the method. This comes after
    // the check that nothing is pending, because from here on an error is left behind.
    EXPECT_EQ(start.OffsetTypeFlag(TaviTie::kIndeterminate, 0, 0, O), 99);
    EXPECT_EQ(PendingWhere(), "TaviTie::OffsetTypeFlag | Invalid Placement Type");
}

struct SecondRow {
    const char* sentence;
    uint32_t stem;
    // Slot 0 is the lower note of the second and slot 1 the upper; forEnd chooses which end of the
    // tie is asked for.
    twobyte slot, forEnd, direction;
    twobyte expected;
};

class SecondCodes : public TieTest, public ::testing::WithParamInterface<SecondRow> {};

// In a second the two noteheads stand on opposite sides of the stem, so the neighbour's notehead
// can lie in the way of an inner tie. Those ends get 4 instead of 2 at the start and 3 instead of
// 1 at the end.
TEST_P(SecondCodes, InnerEndsOfASecondSetAgainstTheStemTakeTheirOwnCodes) {
    const SecondRow& row = GetParam();
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(2048, {4, 5}, row.stem, kNoteTieStart), Note(2048, {4, 5}, row.stem, kNoteTieEnd)});
    const TaviTGFPtr frame(1, 1, 0, doc);
    const TaviTie tie(TaviNotePtr(row.slot, frame.Entry(0)), 0, 0);
    // The type passed is kInnerOver in each row, also for ties under. The direction is an argument
    // of its own, and it is this one that decides between the plain code and the one for a second.
    EXPECT_EQ(tie.OffsetTypeFlag(TaviTie::kInnerOver, row.forEnd, 0, row.direction), row.expected) << row.sentence;
}

// With an up stem the lower note's start meets the upper notehead at its right and takes 4, while
// the upper note starts freely with 2. Direction matters too: the upper note's end takes 3 when
// tied over but 1 when tied under, and with a down stem the lower note's start takes 4 under but 2
// over.
INSTANTIATE_TEST_SUITE_P(
    Seconds, SecondCodes,
    ::testing::Values(SecondRow{"stem up, start of the lower note", kFrozenUp, 0, 0, O, 4},
                      SecondRow{"stem up, start of the upper note beside the stem", kFrozenUp, 1, 0, U, 2},
                      SecondRow{"stem up, end of the upper note tied over", kFrozenUp, 1, 1, O, 3},
                      SecondRow{"stem up, end of the upper note tied under", kFrozenUp, 1, 1, U, 1},
                      SecondRow{"stem up, end of the lower note", kFrozenUp, 0, 1, O, 1},
                      SecondRow{"stem down, start of the lower note tied under", kFrozenDown, 0, 0, U, 4},
                      SecondRow{"stem down, start of the lower note tied over", kFrozenDown, 0, 0, O, 2},
                      SecondRow{"stem down, start of the upper note", kFrozenDown, 1, 0, U, 2},
                      SecondRow{"stem down, end of the upper note", kFrozenDown, 1, 1, O, 3},
                      SecondRow{"stem down, end of the lower note", kFrozenDown, 0, 1, U, 1}),
    [](const auto& info) { return "Row" + std::to_string(info.index); });

TEST_F(TieTest, AMarkedTiedToNoteOfASingleNoteTakesTheTieEndCode) {
    const int16_t doc = OpenScore();
    // Two ties follow each other: one between single notes and one between two-note chords. Both
    // arriving entries carry the special tie-end mark, so the number of notes is what separates
    // the results.
    Put(doc, 1, 1, 0,
        {Note(1024, {4}, kFrozenUp, kNoteTieStart), Note(1024, {4}, kFrozenUp, kNoteTieEnd | kNoteTieEndSpecial),
         Note(1024, {2, 4}, kFrozenUp, kNoteTieStart),
         Note(1024, {2, 4}, kFrozenUp, kNoteTieEnd | kNoteTieEndSpecial)});
    const TaviTGFPtr frame(1, 1, 0, doc);
    const TaviTie single(TaviNotePtr(0, frame.Entry(0)), 0, 0);
    EXPECT_EQ(single.OffsetTypeFlag(TaviTie::kInnerUnder, 1, 0, U), 1) << "the option is off";
    // Two conditions have to meet for code 8: the document option and the mark on the tied-to
    // note. The same mark gave the plain end code 1 above while the option was still off.
    SetOptions([](TaviTiePrefs& prefs) { prefs.tieEndSpecial = 1; });
    EXPECT_EQ(TaviTie(TaviNotePtr(0, frame.Entry(0)), 0, 0).OffsetTypeFlag(TaviTie::kInnerUnder, 1, 0, U), 8);
    EXPECT_EQ(TaviTie(TaviNotePtr(0, frame.Entry(1)), 1, 0).OffsetTypeFlag(TaviTie::kInnerUnder, 1, 0, U), 8)
        << "a tie-end object's own note is the tied-to note";
    EXPECT_EQ(TaviTie(TaviNotePtr(1, frame.Entry(2)), 0, 0).OffsetTypeFlag(TaviTie::kInnerUnder, 1, 0, U), 1)
        << "only single notes";
}

TEST_F(TieTest, TieStartsAfterDotsWhenTheOptionsSaySo) {
    const int16_t doc = OpenScore();
    EXENTRY dotted = Note(1536, {4}, kFrozenUp, kNoteTieStart);
    Put(doc, 1, 1, 0, {dotted, Note(512, {4}, kFrozenUp, kNoteTieEnd), Rest(2048)});
    const TaviTGFPtr frame(1, 1, 0, doc);
    // The dot count follows from the duration: 1536 is 1024 + 512, one dot. It is asserted because
    // the one-dot option would have nothing to act on with another count.
    ASSERT_EQ(frame.Entry(0).NumAugDots(), 1);
    EXPECT_EQ(TaviTie(TaviNotePtr(0, frame.Entry(0)), 0, 0).OffsetTypeFlag(0, 0, 0, O), 2);
    SetOptions([](TaviTiePrefs& prefs) { prefs.avoidOneDot = 1; });
    // With the option on, the start's code changes from 2 to 7, which stands for a start behind
    // the dot. The end arrives at another note and keeps code 1.
    EXPECT_EQ(TaviTie(TaviNotePtr(0, frame.Entry(0)), 0, 0).OffsetTypeFlag(0, 0, 0, O), 7);
    EXPECT_EQ(TaviTie(TaviNotePtr(0, frame.Entry(0)), 0, 0).OffsetTypeFlag(0, 1, 0, O), 1) << "only the start";
}

TEST_F(TieTest, EachDotCountHasItsOwnOption) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(1792, {4}, kFrozenUp, kNoteTieStart), Note(256, {4}, kFrozenUp, kNoteTieEnd), Rest(2048)});
    const TaviTGFPtr frame(1, 1, 0, doc);
    // A duration of 1792 is 1024 + 512 + 256 and so has two dots, which the one-dot option does
    // not cover.
    ASSERT_EQ(frame.Entry(0).NumAugDots(), 2);
    SetOptions([](TaviTiePrefs& prefs) { prefs.avoidOneDot = 1; });
    EXPECT_EQ(TaviTie(TaviNotePtr(0, frame.Entry(0)), 0, 0).OffsetTypeFlag(0, 0, 0, O), 2)
        << "the one-dot option leaves double-dotted entries alone";
    SetOptions([](TaviTiePrefs& prefs) {
        // The first option is switched off explicitly, because SetOptions keeps what earlier calls
        // stored. The code 7 below can then come from avoidMoreDots alone.
        prefs.avoidOneDot = 0;
        prefs.avoidMoreDots = 1;
    });
    EXPECT_EQ(TaviTie(TaviNotePtr(0, frame.Entry(0)), 0, 0).OffsetTypeFlag(0, 0, 0, O), 7);
}

TEST_F(TieTest, DefaultOffsetsComeFromTheTableAndTheSystemOptions) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(2048, {4}, kFrozenUp, kNoteTieStart), Note(2048, {4}, kFrozenUp, kNoteTieEnd)});
    SetDistinctOffsetTable();
    SetOptions([](TaviTiePrefs& prefs) { prefs.systemStartHoriz = -33; });
    const TaviTGFPtr frame(1, 1, 0, doc);
    const TaviTie start(TaviNotePtr(0, frame.Entry(0)), 0, 0);
    const TaviTie end(TaviNotePtr(0, frame.Entry(1)), 1, 0);
    // The second argument picks the half of the table row: 0 the start pair, 1 the end pair. Type
    // 3 gives the start (13, 23) and type 5 the end (35, 45).
    EXPECT_EQ(H(start.PrefsOffset(3, 0, 0)), 13);
    EXPECT_EQ(V(start.PrefsOffset(3, 0, 0)), 23);
    EXPECT_EQ(H(start.PrefsOffset(5, 1, 0)), 35);
    EXPECT_EQ(V(start.PrefsOffset(5, 1, 0)), 45);
    // The start of a tie-end object lies at the beginning of a system, not at a note. Its
    // horizontal part comes from systemStartHoriz, while the vertical part is still the table's 20
    // + 2 = 22.
    EXPECT_EQ(H(end.PrefsOffset(2, 0, 0)), -33) << "a tie-end record starts at a system's start";
    EXPECT_EQ(V(end.PrefsOffset(2, 0, 0)), 22);
    EXPECT_EQ(Tavi::pException, nullptr);
    // A type without a table row answers a zero pair and raises an error. Zero is also a possible
    // offset, so the pending error is what tells the two cases apart.
    EXPECT_EQ(start.PrefsOffset(TaviTie::kIndeterminate, 0, 0), 0);
    EXPECT_EQ(PendingWhere(), "TaviTie::PrefsOffset | No Prefs Offset for Inderterminate Placement");
}

TEST_F(TieTest, MovingAnEndMakesItAbsoluteAndBackOnTheDefaultClearsIt) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(2048, {4}, kFrozenUp, kNoteTieStart), Note(2048, {4}, kFrozenUp, kNoteTieEnd)});
    SetDistinctOffsetTable();
    const TaviTGFPtr frame(1, 1, 0, doc);
    TaviTie tie(TaviNotePtr(0, frame.Entry(0)), 0, 0); // under, inner: type 1 at both ends
    // The place word is still 0, so this 2 counts from the default. The effective start is 11 + 2
    // = 13 until the first move turns the stored value into an absolute one.
    tie.startHoriz = 2;                                // relative to the default (11, 21)

    TaviTieOffsetSpec move;
    move.start = {5, -1};
    tie.Offset(move, 0, 0);
    // The move first resolves the start to its effective position and then adds to it: 11 + 2 + 5
    // = 18 and 21 - 1 = 20. The place word records that the value is absolute, the side it was
    // made for, and the code 2 of an inner start.
    EXPECT_EQ(tie.startHoriz, 11 + 2 + 5);
    EXPECT_EQ(tie.startVert, 21 - 1);
    EXPECT_EQ(tie.startPlace, kTiePlaceAbsolute | kTiePlaceUnder | 2);
    EXPECT_EQ(tie.endPlace, 0) << "a zero move leaves the end alone";
    EXPECT_EQ(H(tie.EffectiveOffset(1, 0, 0)), 18);

    // The move by (-7, 1) takes back both the first offset and the earlier move, 18 - 7 = 11 and
    // 20 + 1 = 21. That equals the default, so fields and place word go back to zero and the end
    // follows the document options again.
    move.start = {-7, 1};
    tie.Offset(move, 0, 0);
    EXPECT_EQ(tie.startHoriz, 0) << "back on the default: nothing stored";
    EXPECT_EQ(tie.startVert, 0);
    EXPECT_EQ(tie.startPlace, 0);
    EXPECT_EQ(H(tie.EffectiveOffset(1, 0, 0)), 11);

    // Replacing starts from the default; a zero pair puts the end back on it.
    tie.endHoriz = 9;
    tie.endPlace = kTiePlaceAbsolute;
    TaviTieOffsetSpec replace;
    replace.end = {0, 0};
    // A last argument of 1 replaces instead of moving: the pair is added to the default and not to
    // the present position. The old absolute 9 therefore has no part in the result, and a zero
    // pair leaves nothing stored.
    tie.Offset(replace, 0, 1);
    EXPECT_EQ(tie.endHoriz, 0);
    EXPECT_EQ(tie.endPlace, 0);
    replace.end = {4, 0};
    tie.Offset(replace, 0, 1);
    // The new end is the default (31, 41) plus (4, 0). Its place word carries 1, the code of an
    // inner end, where the start above carried 2.
    EXPECT_EQ(tie.endHoriz, 31 + 4);
    EXPECT_EQ(tie.endVert, 41);
    EXPECT_EQ(tie.endPlace, kTiePlaceAbsolute | kTiePlaceUnder | 1);

    // The inset moves the right end from where it is now, 35 - 5 = 30, and keeps the vertical 41,
    // so it adds to the replacement made just before.
    tie.InSetRight(-5, 0);
    EXPECT_EQ(tie.endHoriz, 30);
    EXPECT_EQ(tie.endVert, 41);
}

TEST_F(TieTest, AnOffsetTableMovesEachEndByItsOwnType) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(2048, {4}, kFrozenUp, kNoteTieStart), Note(2048, {4}, kFrozenUp, kNoteTieEnd)});
    const TaviTGFPtr frame(1, 1, 0, doc);
    TaviTie tie(TaviNotePtr(0, frame.Entry(0)), 0, 0);
    tie.direction = kTieDirectionFixed; // over, inner: type 0
    // The document's own offset table is left at zero here, so the stored fields show the row's
    // numbers unchanged. Row 1 holds 50s, which would turn up if the row were picked for a tie
    // under instead of over.
    TaviTieOffsetRecord table{};
    table.rows[0] = {1, 2, 3, 4};
    table.rows[1] = {50, 50, 50, 50};
    tie.Offset(table, 0, 0);
    EXPECT_EQ(tie.startHoriz, 1);
    EXPECT_EQ(tie.startVert, 2);
    EXPECT_EQ(tie.endHoriz, 3);
    EXPECT_EQ(tie.endVert, 4);
    EXPECT_EQ(tie.startPlace, kTiePlaceAbsolute | kTiePlaceOver | 2);
    EXPECT_EQ(tie.endPlace, kTiePlaceAbsolute | kTiePlaceOver | 1);
}

TEST_F(TieTest, OffsetsStayWithinTheRecordsFields) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(2048, {4}, kFrozenUp, kNoteTieStart), Note(2048, {4}, kFrozenUp, kNoteTieEnd)});
    const TaviTGFPtr frame(1, 1, 0, doc);
    TaviTie tie(TaviNotePtr(0, frame.Entry(0)), 0, 0);
    // The place word is set to absolute, so 32000 is the position itself. Adding 2000 gives 34000,
    // above the 16-bit limit; the result is held at 32767, where plain narrowing would have made
    // it -31536.
    tie.startHoriz = 32000;
    tie.startPlace = kTiePlaceAbsolute;
    TaviTieOffsetSpec move;
    move.start = {2000, 0};
    tie.Offset(move, 0, 0);
    EXPECT_EQ(tie.startHoriz, 32767) << "no wrap to a large negative offset";
}

// ---- Staff ----

struct InStaffRow {
    const char* sentence;
    int16_t displacement;
    // Fixes the tie's side, so the result does not depend on the up stem that both notes have.
    uint16_t directionWord;
    bool inStaff;
};

class InStaff : public TieTest, public ::testing::WithParamInterface<InStaffRow> {};

// Position is displacement minus 10, with the lines from 0 down to -8. A tie counts as inside when
// its note lies within the lines or at most two steps outside and the tie points back in: 12 lies
// two steps above and passes when tied under, 13 lies three above and does not. On the top line a
// tie over already points out.
TEST_P(InStaff, NotesInsideOrJustOutsideTheLinesWithTheTiePointingIn) {
    const InStaffRow& row = GetParam();
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0,
        {Note(2048, {row.displacement}, kFrozenUp, kNoteTieStart), Note(2048, {row.displacement}, kFrozenUp)});
    const TaviTGFPtr frame(1, 1, 0, doc);
    TaviTie tie(TaviNotePtr(0, frame.Entry(0)), 0, 0);
    tie.direction = row.directionWord;
    EXPECT_EQ(tie.IsTieInStaff() != 0, row.inStaff) << row.sentence;
}

// Fixed without the under bit means over, so this constant needs just the one bit, while the next
// one needs both.
constexpr uint16_t kFixedOver = kTieDirectionFixed;
constexpr uint16_t kFixedUnder = kTieDirectionFixed | kTieDirectionUnder;

// Treble staff: top line position 0 (displacement 10), bottom line -8 (displacement 2).
INSTANTIATE_TEST_SUITE_P(Positions, InStaff,
                         ::testing::Values(InStaffRow{"the middle line", 6, kFixedOver, true},
                                           InStaffRow{"on the top line, tie over", 10, kFixedOver, false},
                                           InStaffRow{"on the top line, tie under", 10, kFixedUnder, true},
                                           InStaffRow{"two steps above the top line, tie under", 12, kFixedUnder, true},
                                           InStaffRow{"three steps above, tie under", 13, kFixedUnder, false},
                                           InStaffRow{"two steps below the bottom line, tie over", 0, kFixedOver, true},
                                           InStaffRow{"two steps below the bottom line, tie under", 0, kFixedUnder,
                                                      false}),
                         [](const auto& info) { return "Row" + std::to_string(info.index); });

// ---- Length and span ----

class TieLength : public TieTest {
protected:
    // Metrics are cached, so positions measured by an earlier test could be answered again here.
    // Both the hooks and the cache are cleared before a test sets its own numbers.
    void SetUp() override {
        TieTest::SetUp();
        simhost::ResetMetrics();
        TaviMetricsCache::InitCache();
    }
    // Numbers for the measure metrics hook, with defaults for an unscaled measure. Tests change
    // the few fields they are about and leave the rest.
    struct Measure {
        // Both scales use 10000 for 1. scale6 is the view scale that divides the x values, scale18
        // the drawing scale that divides the span.
        fourbyte scale18 = 10000, scale6 = 10000;
        fourbyte left = 100;
        // The first width added to the left edge gives the right edge, 100 + 400 = 500. The second
        // is the end's correction when a tie stops at the barline; 7 in the tests below makes it
        // visible in the sum.
        int16_t width10 = 400, width46 = 0;
        bool oneLine = true; // false: every measure on a line of its own
    };
    // Measure metrics of every measure from m (measure n lies 1000 EVPU right of measure 1);
    // note metrics by entry number: x and width of the entry's first note.
    static void SetMetrics(const Measure& m, std::map<ufourbyte, fourbyte> xs, int16_t noteWidth) {
        // The hooks are called long after this function has returned, so they hold copies of the
        // measure numbers and of the map. Changing the caller's Measure later has no effect until
        // SetMetrics is called again.
        simhost::SetMeasureMetricsHook([=](int16_t, int16_t measure, EMeasureMetrics& metrics) {
            metrics.scale18 = m.scale18;
            metrics.scale6 = m.scale6;
            metrics.left = m.left + (measure - 1) * 1000;
            metrics.width10 = m.width10;
            metrics.width46 = m.width46;
            // The line number decides whether two measures share a system line. It is either 1 for
            // all measures or the measure's own number, which puts each on a different line, and
            // it is copied as bytes into the reserved field.
            const utwobyte line = m.oneLine ? 1 : utwobyte(measure);
            std::memcpy(metrics.reserved0, &line, sizeof line);
        });
        simhost::SetEntryMetricsHook([=](int16_t, int16_t, uint32_t entryNumber, EEntryMetrics2014& metrics) {
            const auto found = xs.find(entryNumber);
            // An entry that is not in the map keeps the metrics it was given, so a test lists just
            // the entries whose positions it counts on.
            if (found == xs.end()) return;
            metrics.notes[0].horizontal = found->second;
            metrics.notes[0].width = noteWidth;
        });
    }
    // The metrics hook knows entries by number, not by slot. The numbers are read from the frame
    // after the entries have been put into the document.
    static ufourbyte Number(const TaviTGFPtr& frame, twobyte slot) { return frame.Entry(slot).GetEntryNumber(); }
};

TEST_F(TieLength, InnerTieBetweenTwoNotesOfAMeasure) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(2048, {4}, kFrozenUp, kNoteTieStart), Note(2048, {4}, kFrozenUp, kNoteTieEnd)});
    ASSERT_TRUE(simhost::UpdateLayout(doc));
    SetDistinctOffsetTable();
    const TaviTGFPtr frame(1, 1, 0, doc);
    SetMetrics({}, {{Number(frame, 0), 200}, {Number(frame, 1), 500}}, 24);
    TaviTie tie(TaviNotePtr(0, frame.Entry(0)), 0, 0); // under, type 1: start (11, 21), end (31, 41)
    // start x = 200 + 24 (correction -6), end x = 500 (correction -6), plus the end's and minus the
    // start's horizontal offset.
    EXPECT_EQ(tie.Length(0), 500 - 224 - 12 + 31 - 11);
    EXPECT_EQ(Tavi::pException, nullptr);
    tie.startHoriz = 30;
    tie.startPlace = kTiePlaceAbsolute;
    EXPECT_EQ(tie.Length(0), 500 - 224 - 12 + 31 - 30) << "an absolute start offset replaces the default";
    // Over both ends are inner too; an outer tie leaves and reaches its noteheads nearer their middles.
    SetOptions([](TaviTiePrefs& prefs) { prefs.outerPlacement = 1; });
    const TaviTie outer(TaviNotePtr(0, frame.Entry(0)), 0, 0); // under an up stem: types 3 and 3
    // An outer tie leaves at 200 + 10.5 and arrives at 500 + 13.5, a span of 303, without the two
    // corrections of 6. The offsets of type 3 are 33 and 13, so the length is 323.
    EXPECT_EQ(outer.Length(0), TaviRoundHalfAway(500 + 0.5625 * 24 - (200 + 0.4375 * 24)) + 33 - 13);
}

TEST_F(TieLength, ScalesDivideOut) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(2048, {4}, kFrozenUp, kNoteTieStart), Note(2048, {4}, kFrozenUp, kNoteTieEnd)});
    ASSERT_TRUE(simhost::UpdateLayout(doc));
    const TaviTGFPtr frame(1, 1, 0, doc);
    Measure scaled;
    // With view scale 2 the notes lie at 100 and 300, and the width 20 is added undivided, so the
    // span is 300 - 120 = 180. Dividing by the drawing scale 0.5 gives 360, and the corrections of
    // 12 come off last, unscaled: 348.
    scaled.scale18 = 5000;
    scaled.scale6 = 20000;
    SetMetrics(scaled, {{Number(frame, 0), 200}, {Number(frame, 1), 600}}, 20);
    const TaviTie tie(TaviNotePtr(0, frame.Entry(0)), 0, 0);
    // View scale 2 divides the x values; the drawing scale 0.5 divides the span: (300 - 120) / 0.5 - 12.
    EXPECT_EQ(tie.Length(0), 348);
    // The cross-system argument drops the view scale: (600 - 220) / 0.5 - 12.
    EXPECT_EQ(tie.Length(1), 748);
}

TEST_F(TieLength, ATieIntoTheNextMeasureEndsAtItsNoteOnTheSameLineElseAtTheBarline) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Rest(2048), Note(2048, {4}, kFrozenUp, kNoteTieStart)});
    Put(doc, 1, 2, 0, {Note(4096, {4}, kFrozenUp, kNoteTieEnd)});
    ASSERT_TRUE(simhost::UpdateLayout(doc));
    const TaviTGFPtr frame(1, 1, 0, doc);
    const TaviTGFPtr next(1, 2, 0, doc);
    const std::map<ufourbyte, fourbyte> xs = {{Number(frame, 1), 300}, {Number(next, 0), 1200}};
    Measure measure;
    // A second width that differs from zero shows whether the end was measured at the barline: it
    // is part of the second result and must not appear in the first.
    measure.width46 = 7;
    SetMetrics(measure, xs, 20);
    const TaviTie tie(TaviNotePtr(0, frame.Entry(1)), 0, 0);
    EXPECT_EQ(tie.Length(0), 1200 - 320 - 12);

    measure.oneLine = false;
    SetMetrics(measure, xs, 20);
    // The same measures have been measured already in this test. Without emptying the cache the
    // second call could answer from the old line numbers.
    TaviMetricsCache::InitCache();
    // This measure's right edge (100 + 400) with the second width as the end's correction.
    EXPECT_EQ(tie.Length(0), 500 - 320 - 6 + 7);
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(TieLength, ATieWithoutTiedToNoteRunsToTheNextMeasureOnItsLineElseToTheBarline) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Rest(2048), Note(2048, {4}, kFrozenUp, kNoteTieStart)});
    Put(doc, 1, 2, 0, {Rest(4096)});
    ASSERT_TRUE(simhost::UpdateLayout(doc));
    const TaviTGFPtr frame(1, 1, 0, doc);
    const std::map<ufourbyte, fourbyte> xs = {{Number(frame, 1), 300}};
    Measure measure;
    measure.width46 = 7;
    SetMetrics(measure, xs, 20);
    const TaviTie tie(TaviNotePtr(0, frame.Entry(1)), 0, 0);
    // The tie has no note to arrive at, which is the case under test; the next measure holds just
    // a rest. If a tied-to note were found, the lengths below would be measured to it.
    ASSERT_FALSE(TaviNotePtr(0, frame.Entry(1)).TiedToNote(0).IsValid());
    // The next measure's left edge (1100), no end correction.
    EXPECT_EQ(tie.Length(0), 1100 - 320 - 6);

    measure.oneLine = false;
    SetMetrics(measure, xs, 20);
    TaviMetricsCache::InitCache();
    // On separate lines the tie stops at its own measure's right edge, 500, and the end correction
    // of 7 applies: 500 - 320 - 6 + 7 = 181. On one line it ran to 1100 and the 7 was not used.
    EXPECT_EQ(tie.Length(0), 500 - 320 - 6 + 7);
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(TieLength, AStartBesideTheStemLeavesFromTheNoteheadsSide) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(2048, {4}, kFrozenUp, kNoteTieStart), Note(2048, {4}, kFrozenUp, kNoteTieEnd)});
    ASSERT_TRUE(simhost::UpdateLayout(doc));
    SetOptions([](TaviTiePrefs& prefs) { prefs.outerPlacement = 1; });
    const TaviTGFPtr frame(1, 1, 0, doc);
    SetMetrics({}, {{Number(frame, 0), 200}, {Number(frame, 1), 500}}, 24);
    TaviTie tie(TaviNotePtr(0, frame.Entry(0)), 0, 0);
    tie.direction = kTieDirectionFixed; // over
    twobyte start = 0, end = 0;
    tie.GetPlacement(&start, &end, 0, TaviTie::kUndetermined, 0);
    // The two ends have to be of different types here, because the length below mixes the rules:
    // an inner-like start beside the notehead and an outer end above it.
    ASSERT_EQ(start, TaviTie::kStemSideOver);
    ASSERT_EQ(end, TaviTie::kOuterOver);
    // Start beside the notehead (200 + 24, correction -6); end above the tied-to notehead
    // (500 + 0.5625 x 24): 283.5, rounded away from zero.
    EXPECT_EQ(tie.Length(0), 284);
}

TEST_F(TieLength, MissingMetricsLeaveTheErrorAndNoLength) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0,
        {Note(2048, {4}, kFrozenUp | kEntryHidden, kNoteTieStart), Note(2048, {4}, kFrozenUp, kNoteTieEnd)});
    const TaviTGFPtr frame(1, 1, 0, doc);
    const TaviTie tie(TaviNotePtr(0, frame.Entry(0)), 0, 0);
    // The starting entry is hidden and no layout was made, so its position cannot be measured.
    // Zero alone could be a real length; the pending error is what marks the failure.
    EXPECT_EQ(tie.Length(0), 0);
    EXPECT_NE(Tavi::pException, nullptr);
}

TEST_F(TieLength, AnErrorLeftByEarlierCodeNeitherZeroesTheLengthNorIsReplaced) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(2048, {4}, kFrozenUp, kNoteTieStart), Note(2048, {4}, kFrozenUp, kNoteTieEnd)});
    ASSERT_TRUE(simhost::UpdateLayout(doc));
    const TaviTGFPtr frame(1, 1, 0, doc);
    SetMetrics({}, {{Number(frame, 0), 200}, {Number(frame, 1), 500}}, 24);
    const TaviTie tie(TaviNotePtr(0, frame.Entry(0)), 0, 0);
    // An error is already waiting before the length is asked. Length has to judge by its own
    // measuring and not by the mere presence of an error, so the result is 500 - 224 - 12 = 264
    // and the earlier error stays as it was.
    TaviAppError("Earlier::Work", "left pending").Raise();
    EXPECT_EQ(tie.Length(0), 500 - 224 - 12);
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_STREQ(Tavi::pException->GetWhere(), "Earlier::Work");
}

TEST_F(TieLength, ItsOwnErrorStillZeroesTheLengthWhenAnEarlierOneIsPending) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0,
        {Note(2048, {4}, kFrozenUp | kEntryHidden, kNoteTieStart), Note(2048, {4}, kFrozenUp, kNoteTieEnd)});
    const TaviTGFPtr frame(1, 1, 0, doc);
    const TaviTie tie(TaviNotePtr(0, frame.Entry(0)), 0, 0);
    TaviAppError("Earlier::Work", "left pending").Raise();
    // The measuring itself fails here, so the length is zero even though an error was pending
    // before. The new failure does not take the place of the earlier one, which keeps the first
    // cause visible.
    EXPECT_EQ(tie.Length(0), 0);
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_STREQ(Tavi::pException->GetWhere(), "Earlier::Work") << "the first error raised stays pending";
}

TEST_F(TieLength, SpanTypesByTheContourLimits) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(2048, {4}, kFrozenUp, kNoteTieStart), Note(2048, {4}, kFrozenUp, kNoteTieEnd)});
    ASSERT_TRUE(simhost::UpdateLayout(doc));
    const TaviTGFPtr frame(1, 1, 0, doc);
    SetMetrics({}, {{Number(frame, 0), 200}, {Number(frame, 1), 500}}, 24); // length 264, zero offset table
    struct Row {
        int16_t shortLimit, longLimit;
        twobyte expected;
    };
    // The length is 264 in each row. A span up to and including the short limit is type 0, one
    // from the long limit on is type 2, and those between are type 1: limit 264 still gives 0 and
    // 263 gives 1; long limit 265 gives 1 and 264 gives 2.
    for (const Row row : {Row{300, 600, 0}, Row{264, 600, 0}, Row{263, 600, 1}, Row{100, 265, 1}, Row{100, 264, 2}}) {
        SetOptions([&](TaviTiePrefs& prefs) {
            prefs.Contours().shortSpanLimit = row.shortLimit;
            prefs.Contours().longSpanLimit = row.longLimit;
        });
        const TaviTie tie(TaviNotePtr(0, frame.Entry(0)), 0, 0);
        // The length is asserted again in each round, since the expected types hold for 264 alone
        // and a changed length would make the limits meaningless.
        ASSERT_EQ(tie.Length(0), 264);
        EXPECT_EQ(tie.SpanType(0), row.expected) << row.shortLimit << " / " << row.longLimit;
    }
}

TEST_F(TieTest, EveryTieEndCountsAsItsOwnSpanWhenTheOptionsSaySo) {
    const int16_t doc = OpenScore();
    // No layout: any measuring would fail and leave an error.
    Put(doc, 1, 1, 0,
        {Note(2048, {4}, kFrozenUp, kNoteTieStart), Note(2048, {4}, kFrozenUp | kEntryHidden, kNoteTieEnd)});
    SetOptions([](TaviTiePrefs& prefs) { prefs.tieEndsSpanType3 = 1; });
    const TaviTGFPtr frame(1, 1, 0, doc);
    // The option answers type 3 for a tie-end object before any length is measured. That order
    // shows in the check that follows: the hidden entry and the missing layout would have raised
    // an error.
    EXPECT_EQ(TaviTie(TaviNotePtr(0, frame.Entry(1)), 1, 0).SpanType(0), 3);
    EXPECT_EQ(Tavi::pException, nullptr);
}

// ---- Direction by layer and voice ----

TEST_F(TieTest, ALayerThatForcesTiesDecidesAfterTheNoteFlips) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0,
        {Note(2048, {4}, kFrozenUp, kNoteTieStart), Note(2048, {4}, kFrozenUp | kEntryTieByFlip, kNoteTieStart)});
    TaviLayer layer(0);
    ASSERT_TRUE(layer.Load());
    // The layer forces its ties to go over, but it comes after the entry's flip mode. The first
    // note has no flip mode and follows the layer; the second has it, is not flipped, and stays
    // under.
    layer.flags = TaviLayer::kForceStems | TaviLayer::kForceTies | TaviLayer::kUpAndOver;
    ASSERT_TRUE(layer.Commit());
    const TaviTGFPtr frame(1, 1, 0, doc);
    EXPECT_EQ(TaviTie(TaviNotePtr(0, frame.Entry(0)), 0, 0).Direction(), O) << "against the up stem would be under";
    EXPECT_EQ(TaviTie(TaviNotePtr(0, frame.Entry(1)), 0, 0).Direction(), U) << "the unflipped note comes first";

    // Without the tie bit the layer has no say about ties. The first note falls back to the side
    // against its up stem, which also shows that the layer is read again and not remembered from
    // before.
    layer.flags = TaviLayer::kForceStems;
    ASSERT_TRUE(layer.Commit());
    EXPECT_EQ(TaviTie(TaviNotePtr(0, frame.Entry(0)), 0, 0).Direction(), U) << "stems alone force no tie";
}

// ---- Systems ----

TEST_F(TieTest, ATieIntoAnotherSystemRunsOffItsSystemsEndWhenAsked) {
    // Measures wider than the page: one system each.
    const int16_t doc =
        OpenScore(nlohmann::json::array({{{"time", "4/4"}, {"width", 3000}}, {{"time", "4/4"}, {"width", 3000}}}));
    Put(doc, 1, 1, 0, {Rest(2048), Note(2048, {4}, kFrozenUp, kNoteTieStart)});
    Put(doc, 1, 2, 0, {Note(4096, {4}, kFrozenUp, kNoteTieEnd)});
    ASSERT_TRUE(simhost::UpdateLayout(doc));
    const TaviTGFPtr frame(1, 1, 0, doc);
    const TaviTie tie(TaviNotePtr(0, frame.Entry(1)), 0, 0);
    EXPECT_FALSE(tie.IsEndOfSystem(0)) << "not the document's last measure";
    // The argument asks whether systems are to be considered. With 0 only the end of the document
    // counts, and the second measure still follows; with 1 the next measure's place on another
    // system makes this a system end.
    EXPECT_TRUE(tie.IsEndOfSystem(1));
    // The third argument carries the same question into the code. With 1 the end is a system end
    // and gets 15; with 0 the tie is treated as if it ran straight to its note and gets the plain
    // inner end code 1.
    EXPECT_EQ(tie.OffsetTypeFlag(TaviTie::kInnerUnder, 1, 1, U), 15);
    EXPECT_EQ(tie.OffsetTypeFlag(TaviTie::kInnerUnder, 1, 0, U), 1);

    // The same notes in a score of default width are laid out on one system. Asking with the same
    // argument must now answer no, so the layout decides and not the barline in between.
    const int16_t narrow = OpenScore();
    Put(narrow, 1, 1, 0, {Rest(2048), Note(2048, {4}, kFrozenUp, kNoteTieStart)});
    Put(narrow, 1, 2, 0, {Note(4096, {4}, kFrozenUp, kNoteTieEnd)});
    ASSERT_TRUE(simhost::UpdateLayout(narrow));
    const TaviTGFPtr sameLine(1, 1, 0, narrow);
    EXPECT_FALSE(TaviTie(TaviNotePtr(0, sameLine.Entry(1)), 0, 0).IsEndOfSystem(1)) << "both measures on one system";
}

// ---- Slurs along tie chains ----

class TieSlurs : public TieTest {
protected:
    // Four quarter Cs tied in a chain (0-1-2-3); a slur from entry 0 to entry 1 and one from
    // entry 1 to entry 3; a shape that is no slur from entry 2 to entry 3.
    void SetUp() override {
        TieTest::SetUp();
        const int16_t doc = OpenScore();
        Put(doc, 1, 1, 0,
            {Note(1024, {0}, kFrozenUp, kNoteTieStart), Note(1024, {0}, kFrozenUp, kNoteTieStart | kNoteTieEnd),
             Note(1024, {0}, kFrozenUp, kNoteTieStart | kNoteTieEnd), Note(1024, {0}, kFrozenUp, kNoteTieEnd)});
        frame = TaviTGFPtr(1, 1, 0, doc);
        // Shape types 0 and 1 count as slurs and 12 does not. The third shape starts on entry 2,
        // where a search that took any attached shape for a slur would stop too early.
        Attach(0, 1, 0);
        Attach(1, 3, 1);
        Attach(2, 3, 12);
    }
    void Attach(twobyte left, twobyte right, twobyte type) {
        TaviSmartShape shape;
        shape.shapeType = type;
        // Marks the shape as attached to entries; its two ends are then given by entry number on
        // staff 1, measure 1. The searches look for slurs at entries, so the shape is also
        // assigned to them after it is stored.
        shape.flags = kSmartShapeEntryAttached;
        shape.SetLeftEntryEndpoint(1, 1, frame.Entry(left).GetEntryNumber(), 0);
        shape.SetRightEntryEndpoint(1, 1, frame.Entry(right).GetEntryNumber(), 0);
        ASSERT_TRUE(shape.Commit());
        ASSERT_TRUE(shape.AssignToEntries());
    }
    void TearDown() override {
        frame = TaviTGFPtr(); // the host's copy goes back before the host checks its frames
        TieTest::TearDown();
    }
    // The third constructor argument is 0 here, so these ties respect the tie-end flag. The flag
    // table below builds its ties itself in order to vary it.
    TaviTie TieAt(twobyte slot, twobyte isEnd) const { return TaviTie(TaviNotePtr(0, frame.Entry(slot)), isEnd, 0); }

    // Kept as a member, because the searches and the expected entries both refer to this frame
    // during the whole test. It is replaced by an empty one in TearDown.
    TaviTGFPtr frame;
};

TEST_F(TieSlurs, SearchesRunAlongTheChainAndAnswerTheNoteFound) {
    struct Row {
        const char* sentence;
        bool end; // DoesSlurEndHere, else DoesSlurStartHere
        // follow lets the search go on along the tie chain when the first note has no slur;
        // fromOther begins it at the note at the other end of the tie instead of the usual one.
        twobyte slot, isEnd, follow, fromOther;
        twobyte found; // slot of the note found, -1: none
    };
    // From slot 2 the start search finds just the shape of type 12 and, when following, goes back
    // to slot 1, where the second slur starts. The end search from slot 1 looks first at slot 2,
    // finds nothing, and goes on to slot 3. Without follow each search gives up after its first
    // note.
    const Row rows[] = {
        {"start: the shape at the tie's own note is no slur", false, 2, 0, 0, 0, -1},
        {"start: back along the chain", false, 2, 0, 1, 0, 1},
        {"start: a tie end without the chain answers at once", false, 3, 1, 0, 0, -1},
        {"start: a tie end looks back from the note it is tied from", false, 3, 1, 1, 0, 1},
        {"start: from the other note, which carries the tie-end flag", false, 0, 0, 0, 1, 1},
        {"start: forward stops where the chain ends", false, 2, 0, 1, 1, -1},
        {"end: at the tied-to note only", true, 1, 0, 0, 0, -1},
        {"end: forward along the chain", true, 1, 0, 1, 0, 3},
        {"end: a tie end at its own note", true, 3, 1, 0, 0, 3},
        {"end: from the other note back along the chain", true, 3, 1, 1, 1, 1},
        {"end: from the other note without the chain answers at once", true, 3, 1, 0, 1, -1},
        {"end: from the other note of a tie start, its own note", true, 1, 0, 0, 1, 1},
    };
    for (const Row& row : rows) {
        const TaviTie tie = TieAt(row.slot, row.isEnd);
        TaviNotePtr found;
        const tbool hit = row.end ? tie.DoesSlurEndHere(row.follow, row.fromOther, &found)
                                  : tie.DoesSlurStartHere(row.follow, row.fromOther, &found);
        EXPECT_EQ(hit != 0, row.found >= 0) << row.sentence;
        // The found note is looked up just when a hit was expected, since -1 stands for none and
        // is no slot. A wrong hit has been reported by the line before.
        if (hit && row.found >= 0) {
            EXPECT_TRUE(found.GetEntryPtr().IsSameEntry(frame.Entry(row.found))) << row.sentence;
        }
    }
}

// A search stops at notes that do not carry the flag of the tie it came by or of the chain it
// follows, even when a note of the same pitch further on would be found.
struct SlurFlagRow {
    const char* sentence;
    std::vector<uint32_t> tieFlags; // per entry, quarter Cs
    // The entries where the one slur of the row starts and ends; the test looks for one of these
    // ends.
    twobyte slurLeft, slurRight;
    bool end; // DoesSlurEndHere, else DoesSlurStartHere
    // Where the search starts and how: the tie's slot and end, whether it ignores the tie-end
    // flag, and the two search arguments of DoesSlurStartHere and DoesSlurEndHere.
    twobyte slot, isEnd, ignoreTieEndFlag, follow, fromOther;
    twobyte found; // slot of the note found, -1: none
};

class TieSlurFlags : public TieSlurs, public ::testing::WithParamInterface<SlurFlagRow> {
protected:
    void SetUp() override {
        // The base fixture's set-up is called directly, passing over that of TieSlurs, whose four
        // tied notes and three shapes would otherwise fill the score. Its Attach, its frame and
        // its TearDown are still used.
        TieTest::SetUp();
        const SlurFlagRow& row = GetParam();
        const int16_t doc = OpenScore();
        std::vector<EXENTRY> entries;
        for (const uint32_t flags : row.tieFlags)
            entries.push_back(Note(1024, {0}, kFrozenUp, flags));
        Put(doc, 1, 1, 0, entries);
        frame = TaviTGFPtr(1, 1, 0, doc);
        Attach(row.slurLeft, row.slurRight, 0);
    }
};

TEST_P(TieSlurFlags, SearchesNeedTheTieFlagsOnTheNotesTheyReach) {
    const SlurFlagRow& row = GetParam();
    const TaviTie tie(TaviNotePtr(0, frame.Entry(row.slot)), row.isEnd, row.ignoreTieEndFlag);
    TaviNotePtr found;
    const tbool hit = row.end ? tie.DoesSlurEndHere(row.follow, row.fromOther, &found)
                              : tie.DoesSlurStartHere(row.follow, row.fromOther, &found);
    // This has to be a fatal check: once it has passed, a hit implies that row.found is a real
    // slot, and the entry below can be looked up.
    ASSERT_EQ(hit != 0, row.found >= 0) << row.sentence;
    if (hit) {
        EXPECT_TRUE(found.GetEntryPtr().IsSameEntry(frame.Entry(row.found))) << row.sentence;
    }
}

// The rows come in pairs that differ in a flag on the middle note. Going forward from slot 0 to a
// slur end at slot 2, a middle note with just a tie end stops the search, and one that also starts
// a tie lets it pass. Going back, the tie-end flag decides in the same way. The first pair shows
// that the flag is needed even when the tie ignores it.
INSTANTIATE_TEST_SUITE_P(Chains, TieSlurFlags,
                         ::testing::Values(SlurFlagRow{"start from the other note: it lacks the tie-end flag",
                                                       {kNoteTieStart, 0, 0},
                                                       1,
                                                       2,
                                                       false,
                                                       0,
                                                       0,
                                                       1,
                                                       0,
                                                       1,
                                                       -1},
                                           SlurFlagRow{"start from the other note: it carries the tie-end flag",
                                                       {kNoteTieStart, kNoteTieEnd, 0},
                                                       1,
                                                       2,
                                                       false,
                                                       0,
                                                       0,
                                                       1,
                                                       0,
                                                       1,
                                                       1},
                                           SlurFlagRow{"end forward: the chain stops at a note without a tie start",
                                                       {kNoteTieStart, kNoteTieEnd, kNoteTieEnd},
                                                       0,
                                                       2,
                                                       true,
                                                       0,
                                                       0,
                                                       0,
                                                       1,
                                                       0,
                                                       -1},
                                           SlurFlagRow{"end forward: the chain goes on through a tie start",
                                                       {kNoteTieStart, kNoteTieStart | kNoteTieEnd, kNoteTieEnd},
                                                       0,
                                                       2,
                                                       true,
                                                       0,
                                                       0,
                                                       0,
                                                       1,
                                                       0,
                                                       2},
                                           SlurFlagRow{"start backward: the chain stops at a note without a tie end",
                                                       {kNoteTieStart, kNoteTieStart, kNoteTieEnd},
                                                       0,
                                                       2,
                                                       false,
                                                       2,
                                                       1,
                                                       0,
                                                       1,
                                                       0,
                                                       -1},
                                           SlurFlagRow{"start backward: the chain goes on through a tie end",
                                                       {kNoteTieStart, kNoteTieStart | kNoteTieEnd, kNoteTieEnd},
                                                       0,
                                                       2,
                                                       false,
                                                       2,
                                                       1,
                                                       0,
                                                       1,
                                                       0,
                                                       0}),
                         [](const auto& info) { return "Row" + std::to_string(info.index); });

// ---- Positions against the notehead ----

TEST_F(TieLength, EndsLieBesideOrAboveTheirNoteheadsPlusTheirOffsets) {
    const int16_t doc = OpenScore();
    Put(doc, 1, 1, 0, {Note(2048, {4}, kFrozenUp, kNoteTieStart), Note(2048, {4}, kFrozenUp, kNoteTieEnd)});
    ASSERT_TRUE(simhost::UpdateLayout(doc));
    SetDistinctOffsetTable();
    const TaviTGFPtr frame(1, 1, 0, doc);
    ERECT rect{};
    {
        // The notehead's own rectangle is measured first, so the expected positions follow from
        // the host's font metrics instead of fixed numbers. The block ends the metrics object's
        // life before the ties start measuring.
        const TaviEntryMetrics metrics(frame.Entry(0), 0);
        ASSERT_TRUE(metrics.IsHeld());
        metrics.AbsRelativeNoteRect(0, rect, 1, 0);
    }
    const fourbyte top = rect.top, bottom = rect.bottom, left = rect.left, right = rect.right;
    // Vertical values grow upwards, so top is the larger one. The sums below rely on this: heights
    // are added to bottom, and a negative height would put the expected middle outside the
    // notehead.
    ASSERT_GT(top, bottom);
    ASSERT_GT(right, left);

    const TaviTie start(TaviNotePtr(0, frame.Entry(0)), 0, 0);
    // Under, inner (type 1): beside the notehead's right edge at its middle, plus (11, 21).
    fourbyte packed = start.GetRelativeOffsetFromNotehead(U, 0, 0);
    EXPECT_EQ(H(packed), right + 8 + 11);
    // The middle is half the inclusive height above the bottom, rounded away from zero. With top
    // 12 and bottom -12 it would be 25 / 2 = 12.5, rounded to 13, so 1 before the offset of 21 is
    // added.
    EXPECT_EQ(V(packed), bottom + TaviRoundHalfAway((top - bottom + 1) / 2.0) + 21);

    SetOptions([](TaviTiePrefs& prefs) { prefs.outerPlacement = 1; });
    const TaviTie outer(TaviNotePtr(0, frame.Entry(0)), 0, 0);
    // Under an up stem, outer (type 3): below the notehead's middle, plus (13, 23).
    packed = outer.GetRelativeOffsetFromNotehead(U, 0, 0);
    // The outer type is centred across the notehead, with half the inclusive width added to its
    // left edge. The distance of 8 that the beside positions keep from the right edge does not
    // apply here.
    EXPECT_EQ(H(packed), left + TaviRoundHalfAway((right - left + 1) / 2.0) + 13);
    EXPECT_EQ(V(packed), bottom + 23);
    // Over an up stem, beside the stem (type 4): the notehead's top.
    packed = outer.GetRelativeOffsetFromNotehead(O, 0, 0);
    EXPECT_EQ(H(packed), right + 8 + 14);
    EXPECT_EQ(V(packed), top + 24);
    EXPECT_EQ(Tavi::pException, nullptr);
}

// ---- Tie options ----

TEST_F(TieTest, OptionsCarryTheirCompanionRecordsAndTheTieThickness) {
    OpenScore();
    SetOptions([](TaviTiePrefs& prefs) {
        prefs.secondsRule = 1;
        prefs.Offsets().rows[4].endVert = -12;
        prefs.Contours().longSpanLimit = 900;
        prefs.SetTieThickness(0x1234);
    });
    // The thickness is not part of the tie options record; it lives in the document's size
    // options. Reading that record directly shows that committing the tie options wrote it there.
    TaviPrefTemplate<EDTSizePrefs, tag::SizePrefs> size(0);
    ASSERT_TRUE(size.Load());
    EXPECT_EQ(size.tieThickness, 0x1234);

    TaviTiePrefs reread;
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.secondsRule, 1);
    EXPECT_EQ(reread.Offsets().rows[4].endVert, -12);
    EXPECT_EQ(reread.Contours().longSpanLimit, 900);
    EXPECT_EQ(reread.GetTieThickness(), 0x1234);
}

TEST_F(TieTest, OptionsThatDoNotLoadLeaveZeroOptions) {
    struct Row {
        const char* sentence;
        uint32_t failingTag;
        // Tells whether the values of the tie records are still expected after the failed load. A
        // failure in one of the first three records empties them all, while a failure in the other
        // two leaves them filled.
        bool tieRecordsKept;
    };
    const Row rows[] = {
        {"the tie options", tag::TiePrefs, false},
        {"the offset table", tag::TieOffset, false},
        {"the contour options", tag::TieContourPrefs, false},
        {"the size options: the tie records stay", tag::SizePrefs, true},
        {"item 41: the tie records stay", TaviGenericPrefItem<41, 2, 3>::kTag, true},
    };
    for (const Row& row : rows) {
        OpenScore();
        // Each of the three tie records gets a value other than zero in the document, so a zero
        // read later comes from the failed load and not from an empty score.
        SetOptions([](TaviTiePrefs& prefs) {
            prefs.chordDirectionRule = 2;
            prefs.Offsets().rows[0].startHoriz = 5;
            prefs.Contours().longSpanLimit = 400;
        });
        // Makes the host refuse to load records of this one tag. The fault is set after
        // SetOptions, whose own load would otherwise fail before the values are stored.
        simhost::Host::Get().FailCall("FX_LoadEData", row.failingTag);
        TaviTiePrefs prefs;
        EXPECT_FALSE(prefs.Load()) << row.sentence;
        EXPECT_EQ(prefs.chordDirectionRule, row.tieRecordsKept ? 2 : 0) << row.sentence;
        EXPECT_EQ(prefs.Offsets().rows[0].startHoriz, row.tieRecordsKept ? 5 : 0) << row.sentence;
        EXPECT_EQ(prefs.Contours().longSpanLimit, row.tieRecordsKept ? 400 : 0) << row.sentence;
        EXPECT_EQ(Tavi::pException, nullptr) << row.sentence << ": a load reports by its answer only";
        // The fault would stay in force for the next row, where SetOptions has to load the same
        // options again.
        simhost::Host::Get().ClearFaults();
    }
}

TEST_F(TieTest, OptionsTravelAsOneSerializedBlob) {
    const int16_t source = OpenScore();
    SetOptions([](TaviTiePrefs& prefs) {
        prefs.chordDirectionRule = 2;
        prefs.systemEndHoriz = -18;
        prefs.Offsets().rows[2] = {1, 2, 3, 4};
        prefs.Contours().shortSpanLimit = 144;
        prefs.SetTieThickness(777);
    });
    TaviTiePrefs original;
    ASSERT_TRUE(original.Load());
    // The buffer is made to the size the object itself reports, so the blob is complete; the same
    // size is passed again when it is read back and is what the shortened read below is measured
    // against.
    const fourbyte size = original.GetSerializedSize();
    std::vector<char> blob(size_t(size), 0);
    ASSERT_TRUE(original.GetSerialized(blob.data(), size, 0));

    // Opening a second score makes it the current document, and the options loaded from now on are
    // its own. The zero read below shows that nothing came across before the blob was read.
    const int16_t target = OpenScore();
    ASSERT_NE(source, target);
    TaviTiePrefs copy;
    ASSERT_TRUE(copy.Load());
    EXPECT_EQ(copy.chordDirectionRule, 0);
    // Reading the blob fills just the object in memory. The commit after it brings the values,
    // together with the companion records and the thickness, into the new document.
    ASSERT_TRUE(copy.PutSerialized(blob.data(), size));
    EXPECT_EQ(copy.GetSerializationVersion(), 1) << "the record's own version is only used inside its field";
    ASSERT_TRUE(copy.Commit());

    TaviTiePrefs stored;
    ASSERT_TRUE(stored.Load());
    EXPECT_EQ(stored.chordDirectionRule, 2);
    EXPECT_EQ(stored.systemEndHoriz, -18);
    EXPECT_EQ(stored.Offsets().rows[2].endHoriz, 3);
    EXPECT_EQ(stored.Contours().shortSpanLimit, 144);
    EXPECT_EQ(stored.GetTieThickness(), 777);

    // A blob cut short inside a field is refused and leaves the options as they were.
    ClearPending();
    TaviTiePrefs refused;
    ASSERT_TRUE(refused.Load());
    // Eight bytes are missing at the end, so the last field is cut. The whole blob is refused, and
    // the object has to keep the options it had loaded instead of a mixture of old and new.
    EXPECT_FALSE(refused.PutSerialized(blob.data(), size - 8));
    EXPECT_EQ(refused.chordDirectionRule, 2);

    // The thickness field is taken only at its own size.
    const fourbyte thickness = 555;
    // One size below and one above the four bytes of the field. The value 555 fits into two bytes,
    // so the shorter field would hold a plausible number; the length has to be the reason for the
    // refusal.
    for (const fourbyte wrong : {fourbyte(2), fourbyte(8)}) {
        std::vector<char> field(size_t(wrong), 0);
        // The copy stops at the shorter of the two lengths, so the eight-byte field does not read
        // past the four-byte value. Its remaining bytes stay zero from the vector's construction.
        std::memcpy(field.data(), &thickness, std::min<size_t>(field.size(), sizeof thickness));
        EXPECT_FALSE(refused.PutField(1, 1, field.data(), wrong)) << wrong << " bytes";
        EXPECT_EQ(refused.GetTieThickness(), 777) << wrong << " bytes";
    }
    // The same value at its exact size is accepted and replaces 777, which shows that the refusals
    // above were due to the size and not to the value or the field's number.
    EXPECT_TRUE(refused.PutField(1, 1, &thickness, fourbyte(sizeof thickness)));
    EXPECT_EQ(refused.GetTieThickness(), 555);
}

} // namespace
