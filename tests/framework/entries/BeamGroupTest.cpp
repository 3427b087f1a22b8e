// Beam groups of entries within a frame, where a beam must start, and the stem directions an
// entry reports (forced by the layout, drawn by the host, decided by its group).
#include "BeamFixture.h"
#include "testsupport/DocumentDiff.h"

#include "entries/TaviBeam.h"
#include "entries/TaviBeamAlt.h"
#include "entries/TaviLayer.h"
#include "records/TaviEnigmaCache.h"
#include "simhost/Metrics.h"
#include "simhost/ScoreFile.h"

#include <string>
#include <utility>

namespace {

using Slots = std::pair<int16_t, int16_t>;

// The cases share one order of work: open a score, set the staff and document options, Put the
// entries, and then build the frame pointer whose entries are questioned.
class BeamGroupTest : public BeamTestBase {
protected:
    // Returns the first and last slot of the group that holds the given slot, both inclusive; an
    // entry that is alone gives its own slot twice, such as {2, 2}.
    static Slots GroupOf(const TaviTGFPtr& frame, int16_t slot) {
        // Starting from -2, which no expected pair contains, makes a call that leaves its outputs
        // unset fail the comparison instead of passing for slot 0.
        twobyte first = -2, last = -2;
        frame.Entry(slot).GetBeamSlots(&first, &last);
        return {first, last};
    }
};

// One row of the group table. The test loops over expected, not over entries, so a row needs one
// pair for each entry or its last slots go unchecked.
struct GroupCase {
    const char* what;
    std::vector<EXENTRY> entries;
    bool includeRests;
    // Goes to SetStaff for staff 1 in place of the default beaming bits.
    uint16_t staffFlags;
    std::vector<Slots> expected; // the group of each slot, in slot order
};

EXENTRY Rest8(uint32_t flags = 0) {
    return Rest(kEighth, flags);
}
// Shorter than a quarter, so its duration lets it beam; the grace flag is what keeps it apart from
// the main notes.
EXENTRY Grace16() {
    return Note(kSixteenth, {2}, kEntryGrace);
}

// A pair tells which group a slot reports, not merely whether it is beamed. With a quarter in slot
// 2 of five entries the pairs are {0,1}, {0,1}, {2,2}, {3,4}, {3,4}. Entries lying between two
// beamed notes differ: a hidden eighth or a passed-over rest in slot 1 reports the surrounding
// {0,2}, while a grace note there reports itself, {1,1}.
const GroupCase kGroupCases[] = {
    {"four eighths form one group",
     {Note(kEighth, {0}), Note(kEighth, {1}), Note(kEighth, {2}), Note(kEighth, {3})},
     true,
     kStaffBeaming,
     {{0, 3}, {0, 3}, {0, 3}, {0, 3}}},
    {"a quarter note is alone and splits the eighths around it",
     {Note(kEighth, {0}), Note(kEighth, {1}), Note(kQuarter, {2}), Note(kEighth, {3}), Note(kEighth, {4})},
     true,
     kStaffBeaming,
     {{0, 1}, {0, 1}, {2, 2}, {3, 4}, {3, 4}}},
    {"eighths on a staff with one beaming bit only are each alone",
     {Note(kEighth, {0}), Note(kEighth, {1})},
     true,
     0x0010,
     {{0, 0}, {1, 1}}},
    {"a beam-start bit begins a new group",
     {Note(kEighth, {0}), Note(kEighth, {1}), Note(kEighth, {2}, kEntryBeamStart), Note(kEighth, {3})},
     true,
     kStaffBeaming,
     {{0, 1}, {0, 1}, {2, 3}, {2, 3}}},
    {"a hidden eighth in the middle is passed over",
     {Note(kEighth, {0}), Note(kEighth, {1}, kEntryHidden), Note(kEighth, {2})},
     true,
     kStaffBeaming,
     {{0, 2}, {0, 2}, {0, 2}}},
    {"a hidden eighth at the frame's start is alone and the group starts after it",
     {Note(kEighth, {0}, kEntryHidden), Note(kEighth, {1}), Note(kEighth, {2})},
     true,
     kStaffBeaming,
     {{0, 0}, {1, 2}, {1, 2}}},
    {"a hidden eighth at the frame's end ends the group before it",
     {Note(kEighth, {0}), Note(kEighth, {1}), Note(kEighth, {2}, kEntryHidden)},
     true,
     kStaffBeaming,
     {{0, 1}, {0, 1}, {2, 2}}},
    {"grace notes beam with grace notes, main notes with main notes",
     {Grace16(), Grace16(), Note(kEighth, {0}), Note(kEighth, {1})},
     true,
     kStaffBeaming,
     {{0, 1}, {0, 1}, {2, 3}, {2, 3}}},
    {"grace notes inside a group of main notes belong to it, not at its end",
     {Note(kEighth, {0}), Grace16(), Note(kEighth, {1}), Grace16()},
     true,
     kStaffBeaming,
     {{0, 2}, {1, 1}, {0, 2}, {3, 3}}},
    {"without rests in groups an inner rest is passed over and lies in the group",
     {Note(kEighth, {0}), Rest8(), Note(kEighth, {1})},
     false,
     kStaffBeaming,
     {{0, 2}, {0, 2}, {0, 2}}},
    {"without rests in groups a rest first in the frame ends the group",
     {Rest8(), Note(kEighth, {0}), Note(kEighth, {1})},
     false,
     kStaffBeaming,
     {{0, 0}, {1, 2}, {1, 2}}},
    {"without rests in groups a rest last in the frame ends the group",
     {Note(kEighth, {0}), Note(kEighth, {1}), Rest8()},
     false,
     kStaffBeaming,
     {{0, 1}, {0, 1}, {2, 2}}},
    {"with rests in groups a leading rest starts the group",
     {Rest8(), Note(kEighth, {0}), Note(kEighth, {1})},
     true,
     kStaffBeaming,
     {{0, 2}, {0, 2}, {0, 2}}},
};

TEST_F(BeamGroupTest, GroupSlotsFollowDurationsFlagsVisibilityGraceAndRests) {
    for (const GroupCase& row : kGroupCases) {
        SCOPED_TRACE(row.what);
        // Each row gets its own score, since the staff flags, the rest option and the entries all
        // change from row to row.
        const int16_t doc = OpenBeamScore(row.staffFlags);
        SetIncludeRests(row.includeRests);
        Put(doc, 1, 1, 0, row.entries);
        const TaviTGFPtr frame(1, 1, 0, 0);
        for (int16_t slot = 0; slot < int16_t(row.expected.size()); ++slot)
            EXPECT_EQ(GroupOf(frame, slot), row.expected[size_t(slot)]) << "slot " << slot;
        EXPECT_EQ(Tavi::pException, nullptr);
        // A failed expectation does not end the loop, so a pending exception is freed and cleared
        // here; otherwise the next rows would fail for this row's error. Deleting a null pointer
        // does nothing.
        delete Tavi::pException;
        Tavi::pException = nullptr;
    }
}

// Slots 1 and 2 belong to voice 2 and form their own group, although they lie inside the range 0
// to 3 of the first voice's group. A slot range alone therefore does not tell which entries are
// members.
TEST_F(BeamGroupTest, VoiceTwoEntriesAreLeftOutOfTheFirstVoicesGroup) {
    const int16_t doc = OpenBeamScore();
    Put(doc, 1, 1, 0,
        {Note(kEighth, {0}, kEntryLaunchesVoice2), Note(kEighth, {-4}, kEntryVoice2), Note(kEighth, {-3}, kEntryVoice2),
         Note(kEighth, {1})});
    const TaviTGFPtr frame(1, 1, 0, 0);
    EXPECT_EQ(GroupOf(frame, 0), Slots(0, 3));
    EXPECT_EQ(GroupOf(frame, 3), Slots(0, 3));
    EXPECT_EQ(GroupOf(frame, 1), Slots(1, 2));
    const TaviBeam beam = frame.Entry(0).Beam();
    // The range spans four slots, but the count takes in just the two first-voice eighths, in
    // slots 0 and 3.
    EXPECT_EQ(beam.GetNumberOfNotes(), 2);
    EXPECT_TRUE(beam.HasV2Embedded());
}

TEST_F(BeamGroupTest, InBeamBeamStartAndTheBeamObject) {
    const int16_t doc = OpenBeamScore();
    Put(doc, 1, 1, 0, {Note(kQuarter, {0}), Eighth(), Eighth(), Eighth()});
    const TaviTGFPtr frame(1, 1, 0, 0);
    EXPECT_FALSE(frame.Entry(0).IsInBeam());
    EXPECT_FALSE(frame.Entry(0).IsBeamStart());
    EXPECT_TRUE(frame.Entry(1).IsInBeam());
    EXPECT_TRUE(frame.Entry(1).IsBeamStart());
    EXPECT_FALSE(frame.Entry(2).IsBeamStart());

    // Asked from the middle of the three eighths, so that neither end of the beam is the entry the
    // question started from.
    const TaviBeam beam = frame.Entry(2).Beam();
    EXPECT_EQ(beam.GetFirst().GetSlot(), 1);
    EXPECT_EQ(beam.GetLast().GetSlot(), 3);
    EXPECT_TRUE(beam.IsBeam());
    // A quarter still yields a beam object; IsBeam is what tells that it holds no real beam.
    EXPECT_FALSE(frame.Entry(0).Beam().IsBeam());
}

TEST_F(BeamGroupTest, BeamMustStartHere) {
    const int16_t doc = OpenBeamScore();
    Put(doc, 1, 1, 0, {Eighth(), Note(kQuarter, {0}), Eighth(kMiddleLineNote, kEntryBeamStart), Eighth()});
    Put(doc, 2, 1, 0, {Eighth()});
    const TaviTGFPtr frame(1, 1, 0, 0);
    // Being first in the frame is no reason in itself: an ordinary eighth in slot 0 still answers
    // false.
    EXPECT_FALSE(frame.Entry(0).BeamMustStartHere());
    EXPECT_TRUE(frame.Entry(1).BeamMustStartHere()); // a quarter
    EXPECT_TRUE(frame.Entry(2).BeamMustStartHere()); // the beam-start bit
    EXPECT_FALSE(frame.Entry(3).BeamMustStartHere());
    EXPECT_TRUE(TaviTGFPtr(2, 1, 0, 0).Entry(0).BeamMustStartHere()); // staff 2 has no beaming bits
    // A pointer without an entry answers true, so a walk that runs off the music stops there.
    EXPECT_TRUE(TaviEntryPtr().BeamMustStartHere());
}

// The same entry can give different answers, depending on the two arguments: slot 1, with its
// beam-start bit, is accepted for (1, 0) but refused for (0, 0) and (1, 1).
TEST_F(BeamGroupTest, ContinuableAsked) {
    const int16_t doc = OpenBeamScore();
    Put(doc, 1, 1, 0,
        {Eighth(), Eighth(kMiddleLineNote, kEntryBeamStart), Hidden(Eighth(kMiddleLineNote, kEntryBeamStart)),
         Eighth()});
    const TaviTGFPtr frame(1, 1, 0, 0);
    // A beam start stops a group unless asked about the previous neighbour.
    EXPECT_FALSE(frame.Entry(1).IsBeamContinuable(0, 0));
    EXPECT_TRUE(frame.Entry(1).IsBeamContinuable(1, 0));
    EXPECT_FALSE(frame.Entry(1).IsBeamContinuable(1, 1));
    // A hidden entry with a beam start is never passed over.
    EXPECT_FALSE(frame.Entry(2).IsBeamContinuable(1, 0));
    EXPECT_TRUE(frame.Entry(3).IsBeamContinuable(0, 0));
}

// ---- Stem directions ----

struct OverrideCase {
    const char* what;
    uint32_t entryFlags;
    uint16_t staffFlags;
    uint16_t altNotation;
    uint16_t layerFlags;
    // 0 when nothing forces a direction, 1 for up, 2 for down.
    int16_t expected;
};

// Rows set sources against each other to fix their order: slash notation, then a frozen stem, the
// layer, the staff, and last the voice-2 flags. For example, alternate notation 0x0002 gives 2
// although the entry is frozen up, and layer flags 0x0C00 give 1 although the staff says down.
// Without the 0x0400 bit the layer's 0x0800 forces down, even over a voice-2 entry's up bit.
const OverrideCase kOverrideCases[] = {
    {"nothing forces the stem", 0, kStaffBeaming, 0, 0, 0},
    {"slash notation with its stems-up bit", kEntryFreezeStem, kStaffBeaming, 0x0802, 0, 1},
    {"slash notation without it, over a frozen up stem", kEntryFreezeStem | kEntryStemUp, kStaffBeaming, 0x0002, 0, 2},
    {"a frozen stem up", kEntryFreezeStem | kEntryStemUp, kStaffStemsDown, 0, 0, 1},
    {"a frozen stem down", kEntryFreezeStem, kStaffStemsUp, 0, 0, 2},
    {"the layer forces stems up over the staff's down", 0, kStaffStemsDown, 0, 0x0C00, 1},
    {"the layer forces stems down", kEntryVoice2 | kEntryStemUp, 0, 0, 0x0800, 2},
    {"the staff fixes stems up", kEntryLaunchesVoice2, kStaffStemsUp, 0, 0, 1},
    {"the staff fixes stems down", 0, kStaffStemsDown, 0, 0, 2},
    {"an entry launching voice 2 with its up bit", kEntryLaunchesVoice2 | kEntryStemUp, 0, 0, 0, 1},
    {"a voice-2 entry without its up bit", kEntryVoice2, 0, 0, 0, 2},
};

TEST_F(BeamGroupTest, StemDirectionOverrideInOrderOfPrecedence) {
    for (const OverrideCase& row : kOverrideCases) {
        SCOPED_TRACE(row.what);
        const int16_t doc = OpenScore();
        SetStaff(1, row.staffFlags, row.altNotation);
        // Layer 0 is the one the entries are put into below, so its flags apply to them.
        TaviLayer layer(0);
        layer.flags = row.layerFlags;
        ASSERT_TRUE(layer.Commit());
        // A voice-2 entry needs the entry that launches it.
        std::vector<EXENTRY> entries;
        if (row.entryFlags & kEntryVoice2) entries.push_back(Note(kQuarter, {0}, kEntryLaunchesVoice2));
        entries.push_back(Note(kQuarter, {0}, row.entryFlags));
        Put(doc, 1, 1, 0, entries);
        const TaviTGFPtr frame(1, 1, 0, 0);
        // The entry under test is the last one: slot 1 when a launching entry was put before it,
        // otherwise slot 0.
        EXPECT_EQ(frame.Entry(int16_t(entries.size() - 1)).StemDirectionOverride(), row.expected);
    }
    // Without an entry the answer is 99, undetermined, which differs from 0, where an entry exists
    // but nothing forces it.
    EXPECT_EQ(TaviEntryPtr().StemDirectionOverride(), 99);
}

TEST_F(BeamGroupTest, StemDirFromMetricsReadsTheDrawnStem) {
    const int16_t doc = OpenBeamScore();
    Put(doc, 1, 1, 0, {Note(kQuarter, {0}), Note(kQuarter, {12}), Note(kQuarter, {3}), Hidden(Note(kQuarter, {0}))});
    const TaviTGFPtr frame(1, 1, 0, 0);
    EXPECT_EQ(frame.Entry(0).StemDirFromMetrics(), 1); // low note: the host draws the stem up
    EXPECT_EQ(frame.Entry(1).StemDirFromMetrics(), 2);
    // A hidden entry has no metrics: undetermined, and no error is left behind.
    EXPECT_EQ(frame.Entry(3).StemDirFromMetrics(), 99);
    // The lookup for the hidden entry fails quietly; an exception left here would be taken for the
    // failure of some later call.
    EXPECT_EQ(Tavi::pException, nullptr);

    // A stem no longer than the noteheads points nowhere.
    const uint32_t third = frame.Entry(2).GetEntryNumber();
    // The hook captures the entry number by value because it runs later, when metrics are asked
    // for. It changes that one entry alone, giving its stem the same rectangle as its noteheads.
    simhost::SetEntryMetricsHook([third](int16_t, int16_t, uint32_t number, EEntryMetrics2014& m) {
        if (number == third) m.head.stemRect = m.head.noteRect;
    });
    EXPECT_EQ(frame.Entry(2).StemDirFromMetrics(), 99);
}

TEST_F(BeamGroupTest, StemDirectionOfRestsAndThroughTheCacheMemo) {
    const int16_t doc = OpenBeamScore();
    Put(doc, 1, 1, 0, {Rest(kQuarter), Note(kQuarter, {0}), Note(kQuarter, {12})});
    const TaviTGFPtr frame(1, 1, 0, 0);
    // With argument 0 a rest stays undetermined; a nonzero argument makes it report some
    // direction.
    EXPECT_EQ(frame.Entry(0).StemDirection(0), 99);
    EXPECT_NE(frame.Entry(0).StemDirection(1), 99);
    EXPECT_EQ(frame.Entry(1).StemDirection(0), 1);
    EXPECT_EQ(frame.Entry(2).StemDirection(0), 2);
    EXPECT_EQ(frame.Entry(1).StemSign(99), 1);
    // A direction passed in wins over the entry's own: this stem is up, yet 2 gives -1. The 99
    // above leaves the choice to the entry, which gives 1.
    EXPECT_EQ(frame.Entry(1).StemSign(2), -1);

    // Declared before the entry that is given its address, so it outlives that entry.
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    TaviEntryPtr cached = frame.Entry(1);
    cached.SetCache(&cache);
    EXPECT_EQ(cached.StemDirection(0), 1);
    // Asking for the direction has stored it under the entry's number.
    EXPECT_EQ(cache.LoadCachedStemDirection(fourbyte(cached.GetEntryNumber())), 1);
    // The memo answers from then on, whatever the music says.
    cache.CacheStemDirection(fourbyte(cached.GetEntryNumber()), TaviUtil::STEMDIR_DOWN);
    EXPECT_EQ(cached.StemDirection(0), 2);
}

// The same two pitches as quarters keep their own directions, 1 and 2; as beamed eighths they must
// share one.
TEST_F(BeamGroupTest, StemDirectionOfABeamedEntryIsItsGroups) {
    const int16_t doc = OpenBeamScore();
    // The host draws each stem on its own: up for the low note, down for the high one.
    Put(doc, 1, 1, 0, {Eighth(0), Eighth(12)});
    const TaviTGFPtr frame(1, 1, 0, 0);
    // The drawn directions disagree, so the staff positions decide for both: the notes lie 6 steps
    // below and 6 above the middle line, one entry each way, and a tie of the counts gives down.
    EXPECT_EQ(frame.Entry(0).StemDirection(0), 2);
    EXPECT_EQ(frame.Entry(1).StemDirection(0), 2);
}

// ---- Hidden beams ----

TEST_F(BeamGroupTest, HideBeamsOnAQuarterWritesNothing) {
    const int16_t doc = OpenBeamScore();
    Put(doc, 1, 1, 0, {Note(kQuarter, {0})});
    // Taken after the entry is put, so that the comparison shows what HideBeams and the save
    // change and nothing else.
    const auto before = simhost::DocumentJson(doc);
    TaviTGFPtr frame(1, 1, 0, 0);
    TaviEntryPtr entry = frame.Entry(0);
    // Having no beam to hide counts as success, not as failure.
    EXPECT_TRUE(entry.HideBeams());
    // Saving before the comparison brings out changes that were still held in the frame.
    ASSERT_TRUE(frame.SaveTGF());
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
}

TEST_F(BeamGroupTest, HideBeamsWritesZeroWidthsForBothDirections) {
    const int16_t doc = OpenBeamScore();
    Put(doc, 1, 1, 0, {Eighth(), Eighth()});
    TaviTGFPtr frame(1, 1, 0, 0);
    TaviEntryPtr entry = frame.Entry(0);
    // An existing alteration keeps its adjustments.
    TaviBeamAlt existing(entry, 0, tag::BeamAlt);
    existing.leftVAdjust = 7;
    // Stored under the one tag only, so HideBeams has to update a record for BeamAlt and create
    // one for BeamAltDown.
    ASSERT_TRUE(existing.Commit(entry));

    ASSERT_TRUE(entry.HideBeams());
    EXPECT_TRUE(entry.GetFlags() & kEntryStemDetails);
    for (const uint32_t recordTag : {tag::BeamAlt, tag::BeamAltDown}) {
        EDTBeamAltRecord record{};
        ASSERT_TRUE(entry.LoadEntryDetail(recordTag, 0, &record, sizeof record, kHostInterfaceVersion));
        // Copied to a local because EXPECT_EQ takes its arguments by reference, which a field of a
        // packed record may not allow.
        const int16_t width = record.width;
        EXPECT_EQ(width, 0);
        // No second record may appear beside the first: the existing alteration is changed in
        // place.
        EXPECT_FALSE(entry.LoadEntryDetail(recordTag, 1, nullptr, sizeof record, kHostInterfaceVersion));
    }
    EDTBeamAltRecord up{};
    ASSERT_TRUE(entry.LoadEntryDetail(tag::BeamAlt, 0, &up, sizeof up, kHostInterfaceVersion));
    const int16_t adjust = up.leftVAdjust;
    // The 7 set beforehand survives, so just the width was overwritten.
    EXPECT_EQ(adjust, 7);
}

} // namespace
