// The music of a measure: empty staves and stacks, equal measures, how a measure breaks a
// multimeasure rest, non-standard staves, the closest earlier note, and the slots of a region
// that hold music.
#include "ExpressionFixture.h"
#include "FrameworkTest.h"
#include "ScoreRecords.h"
#include "testsupport/ScoreBuilder.h"

#include "host/frames.h"
#include "host/layout.h"
#include "host/parts.h"
#include "host/staff_styles.h"
#include "records/TaviMetricsCache.h"
#include "runtime/Tavi.h"
#include "score/TaviMeas.h"
#include "score/TaviRegion.h"
#include "simhost/Frames.h"
#include "simhost/LayerDisplay.h"
#include "simhost/Layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace score_records;
using simhost::Host;

namespace {

using testsupport::Rest;

// Three staves, six measures of 4/4. Staff 1 holds notes in measures 2 and 3 (the same music)
// and 4 (other music); staff 2 holds a whole rest in measure 2; staff 3 holds nothing.
class MeasContentTest : public FrameworkTest {
protected:
    // The durations add up to 4096, a full 4/4 measure, so both notes start before 2048 and the
    // rest fills the second half. Measures 2 and 3 get the same vector, which is what lets the
    // equality tests expect a match; measure 4 differs only in the second note's argument, 4
    // instead of 2.
    void SetUp() override {
        FrameworkTest::SetUp();
        document = NewScore("Content", 3, 6);
        const std::vector<EXENTRY> tune = {NoteAt(1024), NoteAt(1024, 2), Rest(2048)};
        ASSERT_TRUE(simhost::PutEntries(document, 1, 2, 0, tune));
        ASSERT_TRUE(simhost::PutEntries(document, 1, 3, 0, tune));
        ASSERT_TRUE(simhost::PutEntries(document, 1, 4, 0, {NoteAt(1024), NoteAt(1024, 4), Rest(2048)}));
        ASSERT_TRUE(simhost::PutEntries(document, 2, 2, 0, {Rest(4096)}));
    }
    // The frame count is taken before the base class tears down, so each test built on this
    // fixture also checks that the calls it made gave back the frames they loaded.
    void TearDown() override {
        EXPECT_EQ(simhost::LiveFrames(), 0u) << "a frame was never freed";
        FrameworkTest::TearDown();
    }

    // Reads the staff record and writes it back, so its other fields survive. The word itself is
    // replaced, not merged: a notation type and its layer bits must be passed together, as in 6 |
    // 0x0010 | 0x2000.
    void SetAltNotation(int16_t staff, uint16_t word) {
        auto record = GetStaff(document, staff);
        record.altNotation = word;
        PutStaff(document, staff, record);
    }
    // Replaces the whole flag word of the measure. Bits from an earlier call are lost, and passing
    // 0 clears them.
    void SetMeasFlags0(int16_t measure, uint16_t bits) {
        auto record = GetMeasure(document, measure);
        record.measFlags0 = bits;
        PutMeasure(document, measure, record);
    }
    // Staff style `style` assigned to staff from..to of measure (incidence inci).
    void AssignStyle(int16_t staff, uint16_t inci, uint16_t style, int16_t measure, int32_t from, int32_t to) {
        // The key is the staff plus inci, so a second assignment on the same staff needs another
        // inci or it overwrites the first. The staff's own flag is or-ed in and its other flags
        // stay as they were.
        EDTStaffStyleAssign record{};
        record.styleID = style;
        record.range = {measure, from, measure, to};
        Put(document, tag::StaffStyleAssign, Key(uint16_t(staff), inci), record);
        auto flagged = GetStaff(document, staff);
        flagged.staffFlags |= kStaffStyleAssigns;
        PutStaff(document, staff, flagged);
    }
    // Style 1: notation type 1; style 2: blank notation (type 6).
    void PutNotationStyles() {
        EDTStaffStyle2012 slashes{}, blank{};
        slashes.altNotation = 1;
        slashes.mask1 = kStyleMask1NotationStyle;
        blank.altNotation = 6;
        blank.mask1 = kStyleMask1NotationStyle;
        Put(document, tag::StaffStyle, Key(1), slashes);
        Put(document, tag::StaffStyle, Key(2), blank);
    }
    // Only the slots matter to the stack calls: the region names measure 1, yet the tests use it
    // to ask about measures 2, 3 and others. The order is not checked, so Slots(3, 2) gives a
    // reversed range on purpose.
    static EREGION Slots(twobyte first, twobyte last) { return EREGION{{0, first, 1, 0}, {0, last, 1, kEndOfMeasure}}; }

    int16_t document = 0;
};

// ---- Empty staves and stacks ----

TEST_F(MeasContentTest, AStaffIsEmptyWhenItShowsNoMusic) {
    struct Case {
        const char* sentence;
        int16_t staff, measure;
        uint16_t altNotation;
        bool empty;
    };
    // Rows that share a cell show what decides. Measure 2 of staff 1 has frames throughout and
    // still turns empty with type 6 alone, while measure 2 of staff 3 has no frames and stops
    // being empty with type 1 or 3.
    const Case cases[] = {
        {"a staff without frames is empty", 3, 2, 0, true},
        {"a staff with notes is not empty", 1, 2, 0, false},
        {"a staff holding only a rest is not empty", 2, 2, 0, false},
        {"blank notation with the other layers hidden is empty though the cell has frames", 1, 2, 6, true},
        {"blank notation with the other layers shown and music in them is not empty", 1, 2, 6 | 0x0010 | 0x2000, false},
        {"notation type 1 is never empty, even without frames", 3, 2, 1, false},
        {"notation type 3 is never empty", 3, 2, 3, false},
        {"notation type 5 on a staff with notes is not empty", 1, 2, 5, false},
    };
    // The measure object is built after the staff record is changed, and the word goes back to 0
    // at the end of each pass so that the next row starts from plain notation.
    for (const Case& c : cases) {
        SetAltNotation(c.staff, c.altNotation);
        EXPECT_EQ(TaviMeas(utwobyte(c.measure), 1).IsInstEmpty(c.staff) != 0, c.empty) << c.sentence;
        SetAltNotation(c.staff, 0);
    }
}

TEST_F(MeasContentTest, OnAVoicedStaffOnlyWhatThePartShowsCounts) {
    // Measure 5 gets nothing but a hidden note. Measure 6 gets the hidden note in its second layer
    // and a rest in its first, so a later "has entries" for measure 6 must come from the frame of
    // rests.
    EXENTRY hidden = NoteAt(4096);
    hidden.flags |= kEntryHidden;
    ASSERT_TRUE(simhost::PutEntries(document, 3, 5, 0, {hidden}));
    ASSERT_TRUE(simhost::PutEntries(document, 3, 6, 1, {hidden}));
    ASSERT_TRUE(simhost::PutEntries(document, 3, 6, 0, {Rest(4096)}));
    ASSERT_TRUE(simhost::UpdateLayout(document));
    EXPECT_TRUE(TaviMeas(5, 1).HasEntries(3)) << "without voicing every frame counts";

    __XEDTVoicingDef voicing{};
    voicing.flags = kPartVoicedStaff;
    Put(document, tag::PartVoicing, Key(3), voicing);
    // The reset comes after the voicing record is stored and before the next questions, because
    // HasEntries has already been asked about the unvoiced staff and the answers below must not
    // rest on that state.
    TaviMetricsCache::InitCache();
    EXPECT_FALSE(TaviMeas(5, 1).HasEntries(3)) << "a note the part does not show";
    EXPECT_TRUE(TaviMeas(5, 1).IsInstEmpty(3));
    EXPECT_TRUE(TaviMeas(6, 1).HasEntries(3)) << "a frame of rests only";
    EXPECT_TRUE(TaviMeas(2, 1).HasEntries(1)) << "staff 1 is not voiced";
}

TEST_F(MeasContentTest, StaffStyleSpansOfTheMeasureAreWalkedOneByOne) {
    PutNotationStyles();
    const auto assign = [&](int16_t staff, uint16_t inci, uint16_t style, int16_t measure, int32_t from, int32_t to) {
        AssignStyle(staff, inci, style, measure, from, to);
    };
    // The measure has two spans, 0 to 2047 in plain notation and 2048 to the end in type 1. Staff
    // 3 has no frames, so the plain half alone would be empty; one span that is not empty is
    // enough to settle the measure.
    assign(3, 0, 1, 5, 2048, kEndOfMeasure);
    EXPECT_FALSE(TaviMeas(5, 1).IsInstEmpty(3)) << "the second half has notation type 1";
    EXPECT_TRUE(TaviMeas(6, 1).IsInstEmpty(3)) << "no span of measure 6 is styled";
    EXPECT_EQ(TaviMeas(5, 1).BreaksMMRest(0, 0), 7) << "nor can it show a rest";

    // The end of the range is inclusive, so 2047 is the last position of the first half. Both
    // notes, at 0 and 1024, lie under the blank style and only the rest at 2048 is left in the
    // plain half, yet the staff is not empty.
    assign(1, 0, 2, 2, 0, 2047);
    EXPECT_FALSE(TaviMeas(2, 1).IsInstEmpty(1)) << "only the first half is blank: the notes count";
    // Incidence 1 keeps the first assignment in place. The two ranges meet at 2047 and 2048,
    // leaving no plain span between them.
    assign(1, 1, 2, 2, 2048, kEndOfMeasure);
    EXPECT_TRUE(TaviMeas(2, 1).IsInstEmpty(1)) << "both halves blank";
}

// This mirrors the previous case with the blank span last. A walk that kept only the answer of its
// final span would wrongly report the staff as empty here.
TEST_F(MeasContentTest, ABlankLastSpanLeavesTheNotesOfTheFirstCounting) {
    PutNotationStyles();
    AssignStyle(1, 0, 2, 2, 2048, kEndOfMeasure);
    EXPECT_FALSE(TaviMeas(2, 1).IsInstEmpty(1)) << "only the second half is blank: the notes count";
}

// Staves 1 and 2 hold nothing in measure 6, so the first two slots are empty and the rest is found
// only at slot 3. Stopping after the first slot would give the opposite answer.
TEST_F(MeasContentTest, AStackWithoutRegionIsWalkedPastItsFirstSlot) {
    ASSERT_TRUE(simhost::PutEntries(document, 3, 6, 0, {Rest(4096)}));
    EXPECT_FALSE(TaviMeas(6, 1).IsStackEmpty(nullptr)) << "a later slot of list 0 holds a rest";
}

// Both styles go on measure 4, the measure passed as the argument, while measure 3 stays plain.
// Its two type 1 spans together are enough to make the pair equal although the notes differ.
TEST_F(MeasContentTest, NotationTypeOneDecidesEqualityOnlyInEverySpan) {
    PutNotationStyles();
    AssignStyle(1, 0, 1, 4, 2048, kEndOfMeasure);
    EXPECT_FALSE(TaviMeas(3, 1).IsInstEqual(TaviMeas(4, 1), 1)) << "half of measure 4 is plain: the notes differ";
    AssignStyle(1, 1, 1, 4, 0, 2047);
    EXPECT_TRUE(TaviMeas(3, 1).IsInstEqual(TaviMeas(4, 1), 1)) << "type 1 in both spans";
}

TEST_F(MeasContentTest, AStackIsEmptyWhenEveryStaffOfItsSlotsIs) {
    // In measure 2, slot 1 holds notes, slot 2 a rest and slot 3 nothing. The reversed range from
    // 3 to 2 therefore names a slot that has music, and still counts as empty because no slot is
    // walked.
    const EREGION third = Slots(3, 3), secondToThird = Slots(2, 3), reversed = Slots(3, 2);
    const TaviMeas measure2(2, 1), measure5(5, 1);
    EXPECT_TRUE(measure2.IsStackEmpty(&third));
    EXPECT_FALSE(measure2.IsStackEmpty(&secondToThird)) << "staff 2 holds a rest";
    EXPECT_FALSE(measure2.IsStackEmpty(nullptr)) << "every slot of list 0";
    EXPECT_TRUE(measure5.IsStackEmpty(nullptr));
    EXPECT_TRUE(measure2.IsStackEmpty(&reversed)) << "an end slot before the start slot";
    const EREGION beyond = Slots(3, 9);
    EXPECT_TRUE(measure2.IsStackEmpty(&beyond)) << "the walk stops at the first slot without staff";
}

TEST_F(MeasContentTest, SlotHasEntriesLooksAtEveryMeasureOfTheRegion) {
    struct Case {
        const char* sentence;
        twobyte slot, first, last;
        bool has;
    };
    const Case cases[] = {
        {"staff 1 over measures 1-2 has notes in measure 2", 1, 1, 2, true},
        {"staff 1 over measures 5-6 has none", 1, 5, 6, false},
        {"staff 2's rest in measure 2 counts", 2, 2, 2, true},
        {"staff 3 holds nothing anywhere", 3, 1, 6, false},
        {"a slot without staff has nothing", 4, 1, 6, false},
    };
    // Creating a second document makes it the current one, while the region carries the ID of the
    // first. SlotHasEntries must read the region's document and then leave the current one as it
    // found it, which the loop checks after each row.
    const int16_t other = Host::Get().NewDocument("Other");
    for (const Case& c : cases) {
        TaviRegion region;
        region.SetDocumentID(document);
        // The region spans slots 1 to 4 in each row and only its measures vary; the slot asked
        // about is the argument. In the first row measure 1 is empty, so the notes are found only
        // by going on to measure 2.
        region.start = {0, 1, c.first, 0};
        region.end = {0, 4, c.last, kEndOfMeasure};
        EXPECT_EQ(region.SlotHasEntries(c.slot) != 0, c.has) << c.sentence;
        EXPECT_EQ(Host::Get().CurrentDocument(), other) << c.sentence;
    }
}

// ---- Equal measures ----

TEST_F(MeasContentTest, MeasuresAreEqualWhenTheyHoldTheSameMusicWithNothingBetweenThem) {
    // The flags belong to measures 2 and 3 whichever of them is asked first. What separates two
    // measures is a mark between them: 0x0004 at the end of the earlier one, or 0x0008 or 0x0001
    // at the later one. The same bits on the outer sides change nothing.
    struct Case {
        const char* sentence;
        int16_t first, second, staff;
        uint16_t flags2, flags3; // flag word 0 of measures 2 and 3
        bool equal;
    };
    const Case cases[] = {
        {"the same notes", 2, 3, 1, 0, 0, true},
        {"the same notes, asked from the later measure", 3, 2, 1, 0, 0, true},
        {"other notes", 3, 4, 1, 0, 0, false},
        {"a frame against none", 2, 3, 2, 0, 0, false},
        {"no frames on either side", 2, 3, 3, 0, 0, true},
        {"a forward repeat at the later measure", 2, 3, 1, 0, 0x0008, false},
        {"a text repeat at the later measure", 2, 3, 1, 0, 0x0001, false},
        {"a backward repeat at the earlier measure", 2, 3, 1, 0x0004, 0, false},
        {"a backward repeat at the later measure does not separate them", 2, 3, 1, 0, 0x0004, true},
        {"a forward repeat at the earlier measure does not separate them", 2, 3, 1, 0x0008, 0, true},
    };
    for (const Case& c : cases) {
        SetMeasFlags0(2, c.flags2);
        SetMeasFlags0(3, c.flags3);
        const TaviMeas first(utwobyte(c.first), 1), second(utwobyte(c.second), 1);
        EXPECT_EQ(first.IsInstEqual(second, c.staff) != 0, c.equal) << c.sentence;
    }
}

// Staff 3 has no frames in either measure, so its content is equal and the refusal can only come
// from the measure records.
TEST_F(MeasContentTest, MeasuresOfOtherBeatsOrKeysAreNotEqual) {
    auto three = GetMeasure(document, 3);
    three.beats = 3;
    PutMeasure(document, 3, three);
    EXPECT_FALSE(TaviMeas(2, 1).IsInstEqual(TaviMeas(3, 1), 3));

    // The beats go back to 4 before the key is changed, so that this second check depends on the
    // key alone.
    three.beats = 4;
    three.keySig = 2;
    PutMeasure(document, 3, three);
    EXPECT_FALSE(TaviMeas(2, 1).IsInstEqual(TaviMeas(3, 1), 3)) << "empty, but in another key";
}

TEST_F(MeasContentTest, NotationThatDrawsNoNotesDecidesEquality) {
    struct Case {
        const char* sentence;
        uint16_t altNotation;
        bool equal; // measures 3 and 4 of staff 1 hold different notes
    };
    // Since the notes of measures 3 and 4 differ, a true result here can only come from the
    // notation type. Type 2 falls through to the frames and so reports the difference.
    const Case cases[] = {
        {"type 3 counts as equal", 3, true},
        {"type 1 in every span counts as equal", 1, true},
        {"type 4 is never equal", 4, false},
        {"type 6 is never equal", 6, false},
        {"type 2 of another layer compares the frames", 2 | 0x0010, false},
    };
    for (const Case& c : cases) {
        SetAltNotation(1, c.altNotation);
        EXPECT_EQ(TaviMeas(3, 1).IsInstEqual(TaviMeas(4, 1), 1) != 0, c.equal) << c.sentence;
    }
    // Measures 2 and 3 hold the same tune, so this false result comes from type 6 itself. The rows
    // above could not show that, as their notes differ anyway.
    SetAltNotation(1, 6);
    EXPECT_FALSE(TaviMeas(2, 1).IsInstEqual(TaviMeas(3, 1), 1)) << "even with the same notes";
}

// Layers are counted from 0 in the calls, so index 1 is the layer 2 of the messages. With layer 0
// active and only the active layer shown, the extra note in measure 3 drops out and the shared
// tune decides.
TEST_F(MeasContentTest, OnlyTheLayersTheHostShowsAreCompared) {
    ASSERT_TRUE(simhost::PutEntries(document, 1, 3, 1, {NoteAt(4096)}));
    EXPECT_FALSE(TaviMeas(2, 1).IsInstEqual(TaviMeas(3, 1), 1)) << "layer 2 differs";
    ASSERT_TRUE(TaviDoc(document).SetShowActiveLayerOnlyOption(1));
    ASSERT_TRUE(simhost::SetActiveLayer(document, 0));
    EXPECT_TRUE(TaviMeas(2, 1).IsInstEqual(TaviMeas(3, 1), 1)) << "layer 2 is not shown";
}

TEST_F(MeasContentTest, AStackIsEqualWhenEveryStaffOfItsSlotsIs) {
    const EREGION first = Slots(1, 1), all = Slots(1, 3), reversed = Slots(2, 1);
    EXPECT_TRUE(TaviMeas(2, 1).IsStackEqual(TaviMeas(3, 1), &first));
    EXPECT_FALSE(TaviMeas(2, 1).IsStackEqual(TaviMeas(3, 1), &all)) << "staff 2's rest is only in measure 2";
    EXPECT_TRUE(TaviMeas(5, 1).IsStackEqual(TaviMeas(6, 1), nullptr));
    // Measures 3 and 4 differ on staff 1, which is slot 1. They count as equal here only because
    // the range from 2 to 1 compares no slot.
    EXPECT_TRUE(TaviMeas(3, 1).IsStackEqual(TaviMeas(4, 1), &reversed)) << "an empty slot range";
}

// ---- Multimeasure-rest breaks ----

class BreaksTest : public MeasContentTest {
protected:
    void SetUp() override {
        MeasContentTest::SetUp();
        // Measures 5 and 6 hold music on no staff.
        simhost::UpdateLayout(document);
    }
    // Stores the repeat and the definition it points to, but does not touch the measure's flag
    // word. Callers must set bit 0x0001 with SetMeasFlags0 first, or the records are not read. A
    // second call with the same style replaces the definition.
    void PutTextRepeat(int16_t measure, uint16_t style, uint16_t styleFlags) {
        EDTTextRepeat2005 repeat{};
        repeat.styleID = style;
        Put(document, tag::TextRepeat, Key(uint16_t(measure), 0), repeat);
        EDTTextRepeatStyle2005 definition{};
        definition.styleFlags = styleFlags;
        Put(document, tag::TextRepeatDef, Key(style), definition);
    }
};

TEST_F(BreaksTest, FlagWord0AndTheSignaturesBreakARest) {
    struct Case {
        const char* sentence;
        int16_t measure;
        uint16_t flags0;
        twobyte breaks;
    };
    // The result is a set of bits: 1 breaks before the measure, 2 breaks after it. Thus 0x2008
    // gives 1 + 2 = 3. Bit 0x0002 does not simply add up: alone it gives 1, but 0x0006 gives 2
    // rather than 3, because 0x0004 overrides it.
    const Case cases[] = {
        {"an empty measure without marks joins a rest", 5, 0, 0},
        {"the first measure shows its time signature: break before", 1, 0, 1},
        {"bit 0x0008: break before", 5, 0x0008, 1},
        {"bit 0x0004: break after", 5, 0x0004, 2},
        {"bit 0x0002 alone: break before", 5, 0x0002, 1},
        {"bit 0x0002 with 0x0004: break after only", 5, 0x0006, 2},
        {"bit 0x2000 always adds break after", 5, 0x2000, 2},
        {"bits 0x0008 and 0x2000: both", 5, 0x2008, 3},
    };
    for (const Case& c : cases) {
        SetMeasFlags0(c.measure, c.flags0);
        EXPECT_EQ(TaviMeas(utwobyte(c.measure), 1).BreaksMMRest(0, 0), c.breaks) << c.sentence;
        SetMeasFlags0(c.measure, 0);
    }
}

// Measure 6 has no music and no flags set here, so the break comes from the changed key signature
// alone.
TEST_F(BreaksTest, AKeyChangeBreaksBefore) {
    auto six = GetMeasure(document, 6);
    six.keySig = 1;
    PutMeasure(document, 6, six);
    EXPECT_EQ(TaviMeas(6, 1).BreaksMMRest(0, 0), TaviMeas::kBreakBefore);
}

TEST_F(BreaksTest, TextRepeatsBreakAfterForAJumpAndBeforeOtherwise) {
    // Two different words use the value 0x0001 here: in the measure's flags it says that text
    // repeats are present, in the style's flags it marks a jump. Only the second one changes
    // between the two checks.
    SetMeasFlags0(5, 0x0001);
    PutTextRepeat(5, 3, 0x0001);
    EXPECT_EQ(TaviMeas(5, 1).BreaksMMRest(0, 0), TaviMeas::kBreakAfter);
    PutTextRepeat(5, 3, 0x0002);
    EXPECT_EQ(TaviMeas(5, 1).BreaksMMRest(0, 0), TaviMeas::kBreakBefore);
    SetMeasFlags0(5, 0);
    EXPECT_EQ(TaviMeas(5, 1).BreaksMMRest(0, 0), 0) << "without the flag the repeats are not read";
}

TEST_F(BreaksTest, AStaffThatCannotShowARestMakesSeven) {
    struct Case {
        const char* sentence;
        int16_t measure, staff;
        uint16_t altNotation, hideFlags;
        twobyte breaks;
    };
    const Case cases[] = {
        {"notes on a shown staff", 4, 1, 0, 0, 7},
        {"a rest on a shown staff is music too", 6, 3, 0, 0, 7},
        {"notes on a hidden staff do not count", 4, 1, 0, 0x8000, 0},
        {"notes on a staff of notation type 5 do not count", 4, 1, 5, 0, 0},
        {"notation type 4 on an empty staff", 5, 3, 4, 0, 7},
        {"notation type 1 on an empty staff", 5, 3, 1, 0, 7},
    };
    // The rest is placed before the loop because the second row needs music on staff 3 in measure
    // 6. The rows about an empty staff 3 use measure 5, which it does not touch.
    ASSERT_TRUE(simhost::PutEntries(document, 3, 6, 0, {Rest(4096)}));
    for (const Case& c : cases) {
        auto staff = GetStaff(document, c.staff);
        // The whole record is kept and put back, since a row may change both the notation and the
        // hide flags. Otherwise a staff hidden by one row would stay hidden in the next one that
        // uses it.
        const auto kept = staff;
        staff.altNotation = c.altNotation;
        staff.hideFlags = c.hideFlags;
        PutStaff(document, c.staff, staff);
        EXPECT_EQ(TaviMeas(utwobyte(c.measure), 1).BreaksMMRest(0, 0), c.breaks) << c.sentence;
        PutStaff(document, c.staff, kept);
    }
    // Bit 0x2000 adds the value 2, which 7 = 4 + 2 + 1 already contains, so the result does not
    // change.
    SetMeasFlags0(4, 0x2000);
    EXPECT_EQ(TaviMeas(4, 1).BreaksMMRest(0, 0), 7) << "seven stays seven with bit 0x2000";
}

TEST_F(BreaksTest, ASystemAsksOnlyTheStavesOfItsOwnList) {
    const twobyte system = TaviMeas(4, 1).StaffSystemNum(0);
    ASSERT_GT(system, 0);
    EXPECT_EQ(TaviMeas(4, 1).BreaksMMRest(system, 0), 7);
    // A system list of staff 3 alone: staff 1's notes do not count.
    EDTInstrumentUsed only3{}, none{};
    // The zero record at incidence 1 ends the list after staff 3, whatever entries the layout made
    // beyond it. Staff 3 is empty in measure 4, so the system's answer drops from 7 to 0.
    only3.staff = 3;
    Put(document, tag::InstrumentUsed, Key(uint16_t(system), 0), only3);
    Put(document, tag::InstrumentUsed, Key(uint16_t(system), 1), none);
    EXPECT_EQ(TaviMeas(4, 1).BreaksMMRest(system, 0), 0);
    EXPECT_EQ(TaviMeas(4, 1).BreaksMMRest(0, 0), 7) << "list 0 still holds staff 1";
}

TEST_F(BreaksTest, ExpressionsBreakBeforeOrKeepTheMeasureOutOfRests) {
    using namespace expression_fixture;
    PutTextDef(document, 1, {u"", 0, 3, 0, 0x0400});
    PutTextDef(document, 2, {u"Yarrowen: skip"});
    PutTextDef(document, 3, {u"tempo"});
    struct Case {
        const char* sentence;
        std::vector<Assign> assigns;
        twobyte ignoreFlagged, breaks;
    };
    // Each assignment gives the definition, then the staff, then optional flags: {2, 1, 0x4000} is
    // the skip marker on staff 1, hidden. In the third row the marker wins over the plain
    // expression beside it and the result is 7.
    const Case cases[] = {
        {"a plain expression does not break", {{3, 1}}, 0, 0},
        {"an expression whose definition breaks rests: break before", {{1, 2}}, 0, 1},
        {"the skip marker keeps the measure out of rests", {{3, 1}, {2, 3}}, 0, 7},
        {"a hidden skip marker counts unless flagged ones are ignored", {{2, 1, 0x4000}}, 0, 7},
        {"ignoring flagged ones passes over a hidden skip marker", {{2, 1, 0x4000}}, 1, 0},
    };
    for (const Case& c : cases) {
        // Clearing comes first because rows differ in length. The third row writes two assignments
        // and the later ones write one, so the unhidden marker {2, 3} would stay at incidence 1
        // and turn the last row's 0 into 7.
        for (uint16_t inci = 0; inci < 4; ++inci)
            Put(document, tag::ScoreExpr, Key(5, inci), MyExpressionAssign{});
        PutAssigns(document, 5, c.assigns);
        EXPECT_EQ(TaviMeas(5, 1).BreaksMMRest(0, c.ignoreFlagged), c.breaks) << c.sentence;
    }
}

TEST_F(BreaksTest, OnlyExpressionsOnTheStavesOfTheListCount) {
    using namespace expression_fixture;
    PutTextDef(document, 2, {u"Yarrowen: skip"});
    // Measure 5 holds no music, so the marker on staff 1 is the only thing that can give 7.
    // Cutting the system's list down to staff 3 therefore shows that expressions are filtered by
    // the list as well as notes are.
    PutAssigns(document, 5, {{2, 1}});
    const twobyte system = TaviMeas(5, 1).StaffSystemNum(0);
    EDTInstrumentUsed only3{}, none{};
    only3.staff = 3;
    Put(document, tag::InstrumentUsed, Key(uint16_t(system), 0), only3);
    Put(document, tag::InstrumentUsed, Key(uint16_t(system), 1), none);
    EXPECT_EQ(TaviMeas(5, 1).BreaksMMRest(system, 0), 0) << "the marker sits on staff 1";
    EXPECT_EQ(TaviMeas(5, 1).BreaksMMRest(0, 0), 7);
}

// ---- Staves and notes ----

TEST_F(MeasContentTest, ANonStandardStaffIsFoundInTheList) {
    // The system number and its staff list come from the layout, which this fixture, unlike
    // BreaksTest, does not update in its own SetUp.
    simhost::UpdateLayout(document);
    EXPECT_FALSE(TaviMeas(2, 1).HasNonStandardStaff(0, 0));
    PutStaff(document, 3, Staff(1));
    EXPECT_TRUE(TaviMeas(2, 1).HasNonStandardStaff(0, 0)) << "the list of the measure's system";
    EXPECT_TRUE(TaviMeas(2, 1).HasNonStandardStaff(0, 1));
    // A system list of staff 1 alone leaves the non-standard staff 3 out.
    const twobyte system = TaviMeas(2, 1).StaffSystemNum(0);
    ASSERT_GT(system, 0);
    EDTInstrumentUsed only1{}, none{};
    only1.staff = 1;
    Put(document, tag::InstrumentUsed, Key(uint16_t(system), 0), only1);
    // If the zero record did not end the list, the layout's later entry for staff 3 could still be
    // reached and the next check would fail.
    Put(document, tag::InstrumentUsed, Key(uint16_t(system), 1), none);
    EXPECT_FALSE(TaviMeas(2, 1).HasNonStandardStaff(0, 0)) << "the system's own list";
}

TEST_F(MeasContentTest, TheClosestEarlierNoteIsTheLatestNoteBeforeThePosition) {
    // Measure 5 has its only note at 1024, between rests. In measure 3 the second layer has a note
    // at 2048, later than the first layer's last note at 1024, so the layer argument decides which
    // one is found.
    ASSERT_TRUE(simhost::PutEntries(document, 1, 5, 0, {Rest(1024), NoteAt(1024), Rest(2048)}));
    ASSERT_TRUE(simhost::PutEntries(document, 1, 3, 1, {Rest(2048), NoteAt(2048)}));
    struct Case {
        const char* sentence;
        int16_t measure;
        fourbyte position;
        twobyte layer, firstMeasure;
        bool found;
        twobyte outMeasure;
        fourbyte outPos;
    };
    // For measure 5 at 1024, the note at that position does not count, so the search goes back to
    // measure 4 and takes its last note, also at 1024. With 5 as the first measure the same search
    // may not leave measure 5 and fails. Layer -1 looks at all layers, 0 only at the first.
    const Case cases[] = {
        {"a note earlier in the same measure", 5, 3072, 0, 1, true, 5, 1024},
        {"a note at the position is not before it: the previous measure is searched", 5, 1024, 0, 1, true, 4, 1024},
        {"layer 1 only", 4, 0, 0, 1, true, 3, 1024},
        {"every layer: layer 2's note is later", 4, 0, -1, 1, true, 3, 2048},
        {"nothing before the first note of the score", 2, 0, 0, 1, false, 0, -1},
        {"the search stops at the first measure given", 5, 1024, 0, 5, false, 0, -1},
        {"a first measure of 0 searches down to measure 1", 3, 0, 0, 0, true, 2, 1024},
    };
    for (const Case& c : cases) {
        // The starting values of 99 are answers no row expects. They show that both outputs are
        // written even when nothing is found, as measure 0 and position -1.
        twobyte measure = 99;
        fourbyte position = 99;
        EXPECT_EQ(TaviMeas(utwobyte(c.measure), 1)
                          .FindClosestPreviousNotePosition(1, c.position, c.layer, c.firstMeasure, measure, position) !=
                      0,
                  c.found)
            << c.sentence;
        EXPECT_EQ(measure, c.outMeasure) << c.sentence;
        EXPECT_EQ(position, c.outPos) << c.sentence;
    }
}

} // namespace
