// Smart shapes compared and copied: one shape's look onto another that keeps its place, the
// tolerant and the exact comparison, and the ends, spans and durations they rest on.
#include "../entries/EntryFixture.h"

#include "entries/TaviEntryPtr.h"
#include "host/records_score.h"
#include "host/smart_shapes.h"
#include "markings/TaviSmartShape.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/Tavi.h"
#include "score/TaviMeas.h"
#include "score/TaviPartView.h"
#include "score/TaviRegion.h"
#include "score/TaviStaffSystem.h"
#include "simhost/Layout.h"

#include <cstring>
#include <string>

namespace {

// Slots count grace notes as well: 0 is the grace of 256 EDU, 1 and 2 are quarters at 0 and 1024,
// 3 is the grace of 128, 4 and 5 are quarters at 2048 and 3072. The tests below rely on these
// slots and positions, so a change to the entries shifts their expected results.
class ShapeCopies : public EntryTest {
protected:
    // Five measures (the second in 3/4) on two staves; staff 1 of measure 1: a grace note before
    // the first and the third of four quarter notes.
    void SetUp() override {
        EntryTest::SetUp();
        document = OpenScore(nlohmann::json::array(
            {{{"time", "4/4"}}, {{"time", "3/4"}}, {{"time", "4/4"}}, {{"time", "4/4"}}, {{"time", "4/4"}}}));
        Put(document, 1, 1, 0,
            {Note(256, {4}, kEntryGrace), Note(1024, {0}), Note(1024, {1}), Note(128, {5}, kEntryGrace),
             Note(1024, {2}), Note(1024, {3})});
    }
    // Looks the entry up by slot in the stored list, since entry numbers are given out by the host
    // and cannot be written into a test. The slot must exist; nothing checks it here.
    ufourbyte Number(int16_t slot) const {
        return (*simhost::StoredEntries(document, 1, 1, 0))[size_t(slot)].entryNumber;
    }

    // A measure-attached shape of type, not committed.
    static TaviSmartShape Placed(twobyte staff, twobyte leftMeasure, fourbyte leftPos, twobyte rightMeasure,
                                 fourbyte rightPos, twobyte type = kSmartShapeOctaveUp) {
        // Both ends go on the same staff; a test that wants them on two staves changes one end
        // afterwards. Positions are global EDU from the start of their measure, with 4096 to a 4/4
        // measure.
        TaviSmartShape shape;
        shape.shapeType = type;
        shape.SetLeftGlobalEDUEndpoint(staff, leftMeasure, leftPos, 0);
        shape.SetRightGlobalEDUEndpoint(staff, rightMeasure, rightPos, 0);
        return shape;
    }
    // A slur attached to the entries of staff 1, measure 1 at leftSlot and rightSlot.
    TaviSmartShape Slur(twobyte leftSlot, twobyte rightSlot, twobyte leftNote = 0, twobyte rightNote = 0) const {
        // The type stays at the default of a new shape. The ends hold entry numbers instead of
        // positions, which is what the attachment flag says about them.
        TaviSmartShape shape;
        shape.flags = kSmartShapeEntryAttached;
        shape.SetLeftEntryEndpoint(1, 1, Number(leftSlot), leftNote);
        shape.SetRightEntryEndpoint(1, 1, Number(rightSlot), rightNote);
        return shape;
    }
    // Takes the shape by value, so the caller's object stays uncommitted, and returns the number
    // under which a test can load the stored shape.
    static utwobyte Committed(TaviSmartShape shape) {
        EXPECT_TRUE(shape.Commit());
        return shape.GetCmper1();
    }

    int16_t document = 0;
};

TEST_F(ShapeCopies, CopyingAttributesTakesTheLookAndKeepsThePlace) {
    // Source and target differ in staff, measures, positions, type and offsets, so each check
    // below can tell a copied value from a kept one.
    TaviSmartShape source = Placed(1, 1, 0, 3, 1024, kSmartShapeTwoOctavesDown);
    source.flags = kSmartShapeFixedSlope;
    source.left.y = 30;
    source.right.x = -12;
    source.lineID = 4;
    TaviSmartShape target = Placed(2, 4, 512, 5, 3000);
    // A value of its own that the copy has to overwrite: -8 becomes the source's 30.
    target.left.y = -8;

    ASSERT_TRUE(target.CopyAttributes(source));
    EXPECT_EQ(target.shapeType, kSmartShapeTwoOctavesDown);
    EXPECT_EQ(ufourbyte(target.flags), kSmartShapeFixedSlope);
    EXPECT_EQ(target.left.y, 30);
    EXPECT_EQ(target.right.x, -12);
    EXPECT_EQ(target.lineID, 4);
    // From here on the target's own place is checked: staff 2, measure 4 at 512 to measure 5 at
    // 3000, and nothing of the source's measures 1 to 3.
    EXPECT_EQ(target.left.staff, 2);
    EXPECT_EQ(target.LeftMeasure(), 4);
    EXPECT_EQ(target.LeftGlobalEDU(), 512);
    EXPECT_EQ(target.right.staff, 2);
    EXPECT_EQ(target.RightMeasure(), 5);
    EXPECT_EQ(target.RightGlobalEDU(), 3000);

    // The parameter accepts other record types too. A measure is refused with false and a pending
    // exception, whose text joins the place and the message.
    EXPECT_FALSE(target.CopyAttributes(TaviMeas(1, 1)));
    EXPECT_EQ(PendingText(), "TaviSmartShape::CopyAttributes | Input data is not a TaviShape.");
}

TEST_F(ShapeCopies, TheCentreMapIsTakenOnlyFromAShapeOverTheSameMeasures) {
    struct Row {
        const char* sentence;
        twobyte targetLeft;
        twobyte targetRight;
        // The number of centre shapes the target holds after copying, not before.
        size_t centres;
    };
    const Row rows[] = {
        {"the same measures of one document", 1, 4, 2},
        {"other measures", 2, 5, 0},
    };
    const TaviSmartShape source(Committed(Placed(1, 1, 0, 4, 0)));
    // One centre shape for each measure strictly between the ends: measures 2 and 3 for a shape
    // from 1 to 4.
    ASSERT_EQ(source.CenterShapes().size(), 2u);
    for (const Row& row : rows) {
        TaviSmartShape target(Committed(Placed(2, row.targetLeft, 0, row.targetRight, 0)));
        // The target starts with two centres of its own in both rows. The 0 expected for measures
        // 2 to 5 therefore means that copying dropped them, although source and target have
        // equally many.
        ASSERT_EQ(target.CenterShapes().size(), 2u) << row.sentence;
        ASSERT_TRUE(target.CopyAttributes(source)) << row.sentence;
        EXPECT_EQ(target.CenterShapes().size(), row.centres) << row.sentence;
    }
}

// Staff and measures are left out of this comparison; what counts is the length in EDU with a
// tolerance, the type, the line and the way both ends are attached.
TEST_F(ShapeCopies, TheTolerantComparisonLooksAtTypeDurationGraceNotesAndCustomLine) {
    struct Row {
        const char* sentence;
        TaviSmartShape mine;
        TaviSmartShape other;
        // In EDU and inclusive: a difference of exactly this much still passes.
        fourbyte tolerance;
        bool same;
    };
    // Works on a copy, so the shared base shape keeps its type and line for the other rows.
    const auto withLine = [](TaviSmartShape shape, twobyte type, twobyte line) {
        shape.shapeType = type;
        shape.lineID = line;
        return shape;
    };
    // This shape lasts 4096 - 1024 + 512 = 3584 EDU. Ending at 522 makes 3594, within a tolerance
    // of ten, while 523 makes 3595 and fails; starting at 1034 makes 3574, the limit on the
    // shorter side.
    const TaviSmartShape base = Placed(1, 1, 1024, 2, 512);
    // Measures 2 to 3 span 3072 EDU and measures 3 to 4 span 4096, so equal positions do not mean
    // equal lengths. In the last two rows, slots 0 and 3 are the graces before slots 1 and 4: the
    // main notes lie equally far apart, and it takes a difference in grace notes at both ends to
    // fail.
    const Row rows[] = {
        {"the same place", base, Placed(2, 3, 1024, 4, 512), 0, true},
        {"another type", base, Placed(1, 1, 1024, 2, 512, kSmartShapeOctaveDown), 0, false},
        {"ten EDU longer within a tolerance of ten", base, Placed(1, 1, 1024, 2, 522), 10, true},
        {"eleven EDU longer", base, Placed(1, 1, 1024, 2, 523), 10, false},
        {"shorter by the tolerance", base, Placed(1, 1, 1034, 2, 512), 10, true},
        {"a 3/4 measure in between is shorter", Placed(1, 2, 0, 3, 0), Placed(1, 3, 0, 4, 0), 0, false},
        {"a custom line shape with the same line", withLine(base, 29, 3), withLine(base, 29, 3), 0, true},
        {"a custom line shape with another line", withLine(base, 29, 3), withLine(base, 29, 4), 0, false},
        {"another type's line numbers both 0", withLine(base, 12, 0), withLine(base, 12, 0), 0, true},
        {"another type with a line of its own", withLine(base, 12, 2), withLine(base, 12, 5), 0, false},
        {"attached slurs over the same entries", Slur(1, 4), Slur(1, 4), 0, true},
        {"attached slurs with other right notes", Slur(1, 4, 0, 1), Slur(1, 4, 0, 2), 0, false},
        {"grace notes differ on the left only", Slur(0, 4), Slur(1, 4), 0, true},
        {"grace notes differ at both ends", Slur(0, 3), Slur(1, 4), 0, false},
    };
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    for (const Row& row : rows) {
        EXPECT_EQ(row.mine.IsWithinFudgeFactor(row.other, &cache, row.tolerance) != 0, row.same) << row.sentence;
        // The cache may be null; the comparison must then reach the same result without it.
        EXPECT_EQ(row.mine.IsWithinFudgeFactor(row.other, nullptr, row.tolerance) != 0, row.same)
            << row.sentence << " (no cache)";
    }
}

TEST_F(ShapeCopies, AComparisonThroughTheScoresCacheLeavesThePartViewCurrent) {
    const int16_t part = simhost::Host::Get().AddPart(document, "Oboe");
    // Part 0 is the score. The cache is bound to that view before the part becomes current, so the
    // comparison runs through a view other than the current one.
    TaviEnigmaCache scoreCache{TaviPartView(TaviDoc(document), 0)};
    ASSERT_TRUE(simhost::Host::Get().SetCurrentPart(document, part));
    EXPECT_TRUE(Placed(1, 1, 0, 2, 0).IsWithinFudgeFactor(Placed(2, 1, 0, 2, 0), &scoreCache, 0));
    // Whatever view the comparison needs for its lookups, the caller must find the part selected
    // as before; otherwise later reads would silently come from the score.
    EXPECT_EQ(simhost::Host::Get().CurrentPart(document), part);
}

TEST_F(ShapeCopies, TheExactComparisonAlsoWantsTheSamePlace) {
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    const TaviSmartShape shape = Placed(1, 1, 1024, 2, 512);
    EXPECT_TRUE(shape.IsSameExact(Placed(1, 1, 1024, 2, 512), cache));
    // The same pair fails the exact comparison on the next line, so the staff is what separates
    // the two methods.
    EXPECT_TRUE(shape.IsSame(Placed(2, 1, 1024, 2, 512), cache));
    EXPECT_FALSE(shape.IsSameExact(Placed(2, 1, 1024, 2, 512), cache)) << "another staff";
    // Measures 1 to 2 and 3 to 4 both give 3584 EDU here. The lengths agree, and the false result
    // is due to the measures alone.
    EXPECT_FALSE(shape.IsSameExact(Placed(1, 3, 1024, 4, 512), cache)) << "other measures";
    EXPECT_TRUE(Slur(1, 4).IsSameExact(Slur(1, 4), cache));
    // Slot 1 to 2 runs from 0 to 1024 and slot 2 to 4 from 1024 to 2048, so both last 1024 EDU and
    // differ in their entries.
    EXPECT_FALSE(Slur(1, 2).IsSameExact(Slur(2, 4), cache)) << "as long, over other entries";

    EXPECT_FALSE(shape.IsSame(TaviMeas(1, 1), cache));
    EXPECT_EQ(PendingText(), "virtual tbool TaviSmartShape::IsSame(const TaviEnigmaData &, TaviEnigmaCache &) const | "
                             "dynamic_cast failed.");
}

TEST_F(ShapeCopies, DurationsRunOverTheMeasuresBetweenTheEnds) {
    // The rest of measure 1 is 4096 - 1024 = 3072, the whole 3/4 measure is another 3072, and 512
    // of measure 3 follow: 6656 in all.
    EXPECT_EQ(Placed(1, 1, 1024, 3, 512).GlobalDura(), 3072 + 3072 + 512);
    // Within one measure the length is simply right minus left, whatever the measure's time.
    EXPECT_EQ(Placed(1, 2, 1000, 2, 2000).GlobalDura(), 1000);
    const TaviSmartShape slur = Slur(0, 3);
    // Grace time is counted backwards from the main note and so is negative: the grace of 256
    // gives -256 and the one of 128 gives -128.
    EXPECT_EQ(slur.LeftGraceDura(), -256);
    EXPECT_EQ(slur.RightGraceDura(), -128);
    EXPECT_EQ(Placed(1, 1, 0, 1, 0).LeftGraceDura(), 0) << "a measure-attached end has no grace notes";
}

TEST_F(ShapeCopies, SettingAShapeToARegionAnchorsBothEndsThere) {
    TaviRegion region(2, 3);
    // Staff 2 from measure 3 at 512 to measure 4 at 2048. The shape starts out on staff 1 in
    // measure 1, so staff, measure and position all have to change.
    region.start.pos = 512;
    region.end.meas = 4;
    region.end.pos = 2048;
    TaviSmartShape shape = Placed(1, 1, 0, 1, 1024);
    // A note ID has a meaning only on an entry, so anchoring the end to a region must reset it to
    // 0.
    shape.leftNoteID = 3;
    ASSERT_TRUE(shape.SetToRegion(region)) << PendingText();
    EXPECT_EQ(shape.left.staff, 2);
    EXPECT_EQ(shape.LeftMeasure(), 3);
    EXPECT_EQ(shape.LeftGlobalEDU(), 512);
    EXPECT_EQ(shape.leftNoteID, 0);
    EXPECT_EQ(shape.RightMeasure(), 4);
    EXPECT_EQ(shape.RightGlobalEDU(), 2048);

    TaviRegion elsewhere = region;
    // The region keeps its staff and measures and changes just its document; the shape is refused
    // because its numbers would mean other staves and measures there.
    elsewhere.SetDocumentID(OpenScore());
    EXPECT_FALSE(shape.SetToRegion(elsewhere));
    EXPECT_EQ(PendingText(), "TaviSmartShape::SetToRegion | Region document does not match shape document.");
    // The pending exception is deleted and the pointer cleared, so that the next text read belongs
    // to the next failure.
    delete Tavi::pException;
    Tavi::pException = nullptr;
    TaviRegion noStaff = region;
    // The score has two staves, so slot 9 has none behind it.
    noStaff.end.slot = 9;
    EXPECT_FALSE(shape.SetToRegion(noStaff));
    EXPECT_EQ(PendingText(), "TaviSmartShape::SetToRegion | End Slot does not exist.");
    EXPECT_EQ(shape.RightMeasure(), 4) << "unchanged";
    delete Tavi::pException;
    Tavi::pException = nullptr;

    TaviSmartShape slur = Slur(1, 4);
    // Kept for the check that a refused call leaves the entry number alone. Writing a position
    // into this field would turn it into the number of some other entry.
    const ufourbyte leftEntry = slur.left.value;
    EXPECT_FALSE(slur.SetToRegion(region));
    EXPECT_EQ(PendingText(), "TaviSmartShape::SetToRegion | Attempted to set a note-attached shape to a region.");
    EXPECT_EQ(ufourbyte(slur.left.value), leftEntry);
    EXPECT_EQ(slur.LeftMeasure(), 1);
}

// The two kinds use different limits. A measure shape may end one EDU past the region's end: with
// the end at 2048, 2049 is inside and 2050 is not. For an entry shape, the start of its right
// entry decides, and a start exactly on the region's end still counts.
TEST_F(ShapeCopies, AShapeLiesInARegionUpToItsEndForMeasureShapesAndBeforeItForEntryShapes) {
    struct Row {
        const char* sentence;
        TaviSmartShape shape;
        fourbyte regionEnd; // in measure 1 of staff 1, from its start
        bool inside;
    };
    // Slot 2 starts at 1024, slot 4 at 2048 and slot 5 at 3072. The slur to slot 4 shows that the
    // right entry's length is ignored: that quarter sounds until 3072, yet the slur lies in a
    // region ending at 2048 and drops out at 2047.
    const Row rows[] = {
        {"a measure shape ending at the region's end", Placed(1, 1, 0, 1, 2048), 2048, true},
        {"a measure shape's end counts the region's end inclusively", Placed(1, 1, 0, 1, 2049), 2048, true},
        {"a measure shape ending two EDU after it", Placed(1, 1, 0, 1, 2050), 2048, false},
        {"an entry shape whose right entry ends at the region's end", Slur(1, 2), 2048, true},
        {"an entry shape whose right entry starts at the region's end", Slur(1, 4), 2048, true},
        {"an entry shape whose right entry starts just after it", Slur(1, 4), 2047, false},
        {"an entry shape whose right entry lies well after it", Slur(1, 5), 2048, false},
    };
    for (const Row& row : rows) {
        // The region covers staff 1 and measure 1 from its start; just the end position varies
        // from row to row.
        TaviRegion region(1, 1);
        region.end.pos = row.regionEnd;
        EXPECT_EQ(row.shape.IsShapeInRegion(region) != 0, row.inside) << row.sentence;
    }
}

// Restores the recorded host version when a case ends.
class VersionScope {
public:
    // The old version is saved in the initialiser, before the body overwrites it; in the other
    // order there would be nothing left to restore.
    explicit VersionScope(ufourbyte version) : saved(Tavi::FinaleVersion) { Tavi::FinaleVersion = version; }
    ~VersionScope() { Tavi::FinaleVersion = saved; }
    // A copy would restore the version a second time, possibly after another scope had set its
    // own, so copying is ruled out.
    VersionScope(const VersionScope&) = delete;
    VersionScope& operator=(const VersionScope&) = delete;

private:
    ufourbyte saved;
};

TEST_F(ShapeCopies, MeasurePositionsAreStoredInTheStaffsTimeFromVersion18On) {
    EDTMeasureFloat2014 own{};
    own.floatFlags = kFloatTime;
    own.beats = 3;
    // The staff's 3/8 measure has 1536 EDU against 4096 global ones. 512 * 4096 / 1536 is 1365.33,
    // stored as 1365; going back, 1365 * 1536 / 4096 is 511.875, which must round to 512 and not
    // be cut to 511.
    own.divBeat = 512; // 3/8 on staff 1 against 4/4: staff 512 is global 1365
    std::vector<uint8_t> bytes(sizeof own);
    std::memcpy(bytes.data(), &own, sizeof own);
    // The record gives staff 1 its own time in measure 1, and it has to be stored before the
    // shapes below convert any position.
    ASSERT_TRUE(simhost::Host::Get().PutRecord(document, tag::MeasFloat, EDataID{{1, 1, 0, 0}}, bytes));
    struct Row {
        const char* sentence;
        ufourbyte version;
        // What the endpoint's raw value holds after the setters, in the unit of that host version;
        // the getters must hide the difference.
        ufourbyte stored;
    };
    // The top byte of the version is the major number: 0x11 is 17, 0x12 is 18 and 0x1A is 26.
    // 0x11FFFFFF is the highest value below 18, so the second and third rows pin the switch from
    // both sides.
    const Row rows[] = {
        {"a host of version 17 stores global EDU", 0x11000000, 1365},
        {"the last host of version 17 too", 0x11FFFFFF, 1365},
        {"a host of version 18 stores staff EDU", 0x12000000, 512},
        {"a host of version 26 stores staff EDU", 0x1A100000, 512},
    };
    for (const Row& row : rows) {
        // Lives for one row; the version is put back before the next row sets its own.
        const VersionScope version(row.version);
        TaviSmartShape shape = Placed(1, 1, 0, 1, 0);
        shape.SetLeftGlobalEDU(1365);
        EXPECT_EQ(ufourbyte(shape.left.value), row.stored) << row.sentence;
        EXPECT_EQ(shape.LeftStaffEDU(), 512) << row.sentence;
        EXPECT_EQ(shape.LeftGlobalEDU(), 1365) << row.sentence;
        // The left end went in as global EDU, this one goes in as staff EDU. Both have to end up
        // with the same stored value, whichever unit the version uses.
        shape.SetRightStaffEDU(512);
        EXPECT_EQ(ufourbyte(shape.right.value), row.stored) << row.sentence;
        EXPECT_EQ(shape.RightGlobalEDU(), 1365) << row.sentence;
        // Zero is the same in both units and must not be shifted by rounding.
        shape.SetRightStaffEDU(0);
        EXPECT_EQ(ufourbyte(shape.right.value), 0u) << row.sentence;
    }
    TaviSmartShape slur = Slur(1, 2);
    const ufourbyte entry = slur.left.value;
    // On an entry-anchored end the same field holds the entry number, so the setter must leave it
    // alone instead of storing 512 there.
    slur.SetLeftStaffEDU(512);
    EXPECT_EQ(ufourbyte(slur.left.value), entry) << "an entry-anchored end keeps its entry";
}

TEST_F(ShapeCopies, EndsAreFoundAtMusicPointsAndInRegions) {
    TaviSmartShape shape = Placed(1, 1, 1024, 3, 512);
    // The ends now lie on different staves, so a region of one staff can hold at most one of them.
    shape.right.staff = 2;
    // This region covers measure 1, yet the right end is found in measure 3 below: for a music
    // point the region lends its staves, and the measure comes from the arguments.
    const TaviRegion bothStaves(0, 1);
    TaviRegion staffOne(1, 1);
    // 1 stands for the left end, 2 for the right end and 0 for none. The position has to match
    // exactly; 1023 misses the left end at 1024.
    EXPECT_EQ(shape.IsEndpointMusicPoint(1, 1024, bothStaves), 1);
    EXPECT_EQ(shape.IsEndpointMusicPoint(3, 512, bothStaves), 2);
    EXPECT_EQ(shape.IsEndpointMusicPoint(3, 512, staffOne), 0) << "the right end's staff is outside";
    EXPECT_EQ(shape.IsEndpointMusicPoint(1, 1023, bothStaves), 0);

    struct Row {
        const char* sentence;
        twobyte staff; // 0: both staves
        twobyte lastMeasure;
        fourbyte endPosition;
        twobyte inclusiveEnd;
        // The same numbers combined: 1 for the left end plus 2 for the right end gives 3 for both.
        twobyte found;
    };
    // 0x7FFFFFFF is the largest fourbyte and so lies behind each position in the last measure. The
    // right end is at 512: a region ending at 511 misses it, while the inclusive count reaches one
    // EDU further and takes it in.
    const Row rows[] = {
        {"the first measures hold the left end", 0, 2, 0x7FFFFFFF, 0, 1},
        {"the whole span holds both", 0, 3, 0x7FFFFFFF, 0, 3},
        {"a region ending just before the right end", 0, 3, 511, 0, 1},
        {"the same region counted inclusively", 0, 3, 511, 1, 3},
        {"one staff holds only its end", 1, 3, 0x7FFFFFFF, 0, 1},
    };
    for (const Row& row : rows) {
        TaviRegion region(row.staff, 1);
        region.end.meas = row.lastMeasure;
        region.end.pos = row.endPosition;
        EXPECT_EQ(shape.RegionContainsEndpoint(region, row.inclusiveEnd), row.found) << row.sentence;
    }
}

TEST_F(ShapeCopies, OnlyWholeMeasureShapesOfTheScoreMayBeReanchored) {
    // Three things must hold together: no attachment to entries, a type that is not bound to
    // entries, and the score as the current view. Each case below breaks one of them.
    EXPECT_TRUE(Placed(1, 1, 0, 2, 0).AnchorChangeAllowed());
    EXPECT_FALSE(Slur(1, 2).AnchorChangeAllowed());
    // Its ends are given as measure positions and no flag is set, so the refusal comes from the
    // type alone.
    TaviSmartShape entryType = Placed(1, 1, 0, 2, 0, kSmartShapeEntryOnly39);
    EXPECT_FALSE(entryType.AnchorChangeAllowed());
    const int16_t part = simhost::Host::Get().AddPart(document, "Horn");
    ASSERT_TRUE(simhost::Host::Get().SetCurrentPart(document, part));
    // The same shape as in the first check; the view is all that has changed.
    EXPECT_FALSE(Placed(1, 1, 0, 2, 0).AnchorChangeAllowed()) << "in a part view";
}

TEST_F(ShapeCopies, AShapeSpansSystemsWhenItsEndsLieOnDifferentOnes) {
    // Eight wide measures: three to a system once laid out.
    nlohmann::json measures = nlohmann::json::array();
    // The width makes the systems break after measures 3 and 6, giving 1 to 3, 4 to 6 and 7 to 8.
    for (int i = 0; i < 8; ++i)
        measures.push_back({{"time", "4/4"}, {"width", 700}});
    document = OpenScore(measures);
    TaviDoc(document).SetFinaleToThisDocument();
    ASSERT_TRUE(simhost::UpdateLayout(document));
    // The checks below rest on the break between measures 3 and 4, so a layout that breaks
    // elsewhere stops the test here.
    ASSERT_EQ(TaviStaffSystem::FindStaffSystemNum(3, 0, 1), 1);
    ASSERT_EQ(TaviStaffSystem::FindStaffSystemNum(4, 0, 1), 2);

    EXPECT_FALSE(Placed(1, 1, 0, 3, 0).SpansSystem());
    EXPECT_TRUE(Placed(1, 3, 0, 4, 0).SpansSystem());
    EXPECT_FALSE(Placed(1, 5, 0, 6, 0).SpansSystem()) << "both ends on the second system";
    // From the first system to the third, with a whole system in between; the ends need not be on
    // neighbouring systems.
    EXPECT_TRUE(Placed(1, 2, 0, 8, 0).SpansSystem());
}

} // namespace
