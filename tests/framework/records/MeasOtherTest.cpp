// Measure- and staff-attached records: the measure's (staff's) flag kept in step by commits and
// deletes, per-staff kinds probing every staff, and the item engine's steps: copy (matching what
// exists, identical items in turn), clear, relink, and copies from another document through the
// record cache. Measure attributes: width and extra space copied and cleared through the measure.
#include "FrameworkTest.h"
#include "ScoreRecords.h"

#include "records/TaviEnigmaCache.h"
#include "records/TaviMeasOther.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviMeasAttributes.h"
#include "score/TaviPartView.h"
#include "score/TaviRegion.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace score_records;
using simhost::Host;

namespace {

#pragma pack(push, 2)
// A test kind's record: a value and its position in the measure.
struct TestItemRecord {
    int16_t itemValue;
    int32_t itemPos; // EDU
    int16_t reserved[3];
};
#pragma pack(pop)
// Two-byte packing puts itemPos at offset 2, so the size is 2 + 4 + 6 = 12. With the usual
// four-byte alignment it would be padded to 16 and no longer match the size checked here.
static_assert(sizeof(TestItemRecord) == 12);

// Items alike in value are the same item; identical values count as an identity.
template <class Base> class TestItem : public Base {
public:
    using Base::Base;
    // Looks at the value only. Whether two positions are close enough is decided by the copy
    // itself through EDUStartPos. The cast needs a source of the same kind.
    tbool IsSameMeasOther(const TaviMeasOther& source, fourbyte) const override {
        return static_cast<const TestItem&>(source).itemValue == this->itemValue;
    }
    // Moves the position by the distance between source and target: an item at 480 copied with
    // offset 0 stays at 480.
    tbool CopyMeasOtherAttributes(const TaviMeasOther& source, fourbyte offset, tbool, tbool) override {
        const auto& item = static_cast<const TestItem&>(source);
        this->itemValue = item.itemValue;
        this->itemPos = item.itemPos + offset;
        return 1;
    }
    fourbyte EDUStartPos() const override { return this->itemPos; }
    // Only the value goes into the key, so two 7s at different positions have the same identity
    // and the copy has to tell them apart by turn.
    tbool IdentityKey(TaviMeasOtherIdentityKey& key) const override {
        std::memcpy(key.bytes, &this->itemValue, sizeof this->itemValue);
        return 1;
    }
    // Returning false plays a record whose dependent data cannot be copied, which must stop the
    // copy of the item too.
    tbool CopyDependentStructs(const TaviEnigmaData&, TaviEnigmaCache&, twobyte) override { return !failDependents; }

    // One flag for each instantiated kind, shared by its objects; it outlives a test, so it has to
    // be reset after use.
    static inline bool failDependents = false;
};

// Smart-shape assignments are kept {measure, inci}, their bit 0x2000 in flag word 1.
using SmartShapeLike =
    TestItem<TaviMeasOtherTemplate<TestItemRecord, tag::SmartShapeMeas, kMeas1SmartShapes, MEAS_OTHER_FLAG_FIELD_1>>;
// Measure text is kept per staff {staff, measure, inci}, its bit 0x0100 in flag word 0.
using MeasureTextLike =
    TestItem<TaviMeasDetailTemplate<TestItemRecord, tag::MeasureText, kMeas0MeasureText, MEAS_OTHER_FLAG_FIELD_0>>;
// Chords likewise, bit 0x0008 in flag word 2.
using ChordLike = TestItem<TaviMeasDetailTemplate<TestItemRecord, tag::Chord, kMeas2Chords, MEAS_OTHER_FLAG_FIELD_2>>;
// Staff-style assignments carry their bit 0x1000 in the staff record.
using StaffStyleLike = TestItem<TaviStaffOtherTemplate<TestItemRecord, tag::StaffStyleAssign, kStaffStyleAssigns>>;

TestItemRecord Item(int16_t value, int32_t pos) {
    return {value, pos, {}};
}

class MeasOtherTest : public FrameworkTest {
public:
    void SetUp() override {
        FrameworkTest::SetUp();
        document = NewScore("Items", 3, 4);
    }
    // Runs after a failed ASSERT as well, so a test that sets the static flag cannot make the
    // copies of later tests fail.
    void TearDown() override {
        SmartShapeLike::failDependents = false;
        FrameworkTest::TearDown();
    }

    // A region of one measure over slots 1-3, its walk standing on slot 1.
    static TaviRegion Walking(twobyte measure, fourbyte start = 0, fourbyte end = kEndOfMeasure) {
        TaviRegion region;
        const EREGION points{{0, 1, measure, start}, {0, 3, measure, end}};
        region.Init(&points);
        EXPECT_TRUE(region.MoveFirstMeas(1));
        return region;
    }
    // Numbers the items from incidence 0 in vector order and overwrites what is stored under those
    // keys. It goes past the wrappers, so the measure's flag is not set; the tests do that with
    // SetFlag.
    void PutItems(int16_t doc, uint32_t tag, uint16_t first, std::vector<TestItemRecord> items, uint16_t second = 0,
                  bool detail = false) {
        for (size_t inci = 0; inci < items.size(); ++inci)
            Put(doc, tag, detail ? Key(first, second, uint16_t(inci)) : Key(first, uint16_t(inci)), items[inci]);
    }
    // Stops at the first incidence that is missing, so it relies on the host keeping incidences
    // without gaps. The result is empty if incidence 0 does not exist.
    std::vector<int16_t> Values(int16_t doc, uint32_t tag, uint16_t measure) {
        std::vector<int16_t> values;
        for (uint16_t inci = 0; Has(doc, tag, Key(measure, inci)); ++inci)
            values.push_back(Get<TestItemRecord>(doc, tag, Key(measure, inci)).itemValue);
        return values;
    }
    // An item's position (copied out of the packed record).
    int32_t Position(int16_t doc, uint16_t measure, uint16_t inci) {
        const int32_t pos = Get<TestItemRecord>(doc, tag::SmartShapeMeas, Key(measure, inci)).itemPos;
        return pos;
    }
    // Returns the whole flag word, so a test that compares it with one bit also checks that the
    // other bits are clear.
    utwobyte Flags(int16_t doc, int16_t measure, int word) {
        const EDTMeasureSpec2014 record = GetMeasure(doc, measure);
        return word == 0 ? record.measFlags0 : word == 1 ? record.measFlags1 : record.measFlags2;
    }
    // Reads, changes and writes the full measure record, which keeps its width and other flags. No
    // item is created, so it can also set up a flag that has no items behind it.
    void SetFlag(int16_t doc, int16_t measure, int word, utwobyte bit) {
        EDTMeasureSpec2014 record = GetMeasure(doc, measure);
        (word == 0 ? record.measFlags0 : word == 1 ? record.measFlags1 : record.measFlags2) |= bit;
        PutMeasure(doc, measure, record);
    }

    // Public, like Flags above, because the CheckPerStaffKind templates are free functions and
    // reach both through the fixture.
    int16_t document = 0;
};

template <class Kind> void CheckPerStaffKind(MeasOtherTest& test, const char* name, int word, utwobyte bit) {
    for (const utwobyte staff : {2, 3}) {
        // The arguments are region, cache, staff, measure and incidence; -1 asks the commit for a
        // new incidence. Both items belong to measure 2 and therefore share one flag bit.
        Kind item(nullptr, nullptr, staff, 2, -1);
        item.itemValue = int16_t(staff);
        ASSERT_TRUE(item.Commit()) << name;
    }
    EXPECT_EQ(test.Flags(test.document, 2, word), bit) << name;
    Kind onThree(nullptr, nullptr, 3, 2, 0);
    ASSERT_TRUE(onThree.Load());
    // Staff 3 now has no item, so looking only at the deleted item's own staff would clear the bit
    // too early. It may go only after the probe of the other staves finds nothing.
    ASSERT_TRUE(onThree.DeleteMeasOther());
    EXPECT_EQ(test.Flags(test.document, 2, word), bit) << name << ": staff 2 still has one";
    Kind onTwo(nullptr, nullptr, 2, 2, 0);
    ASSERT_TRUE(onTwo.Load());
    ASSERT_TRUE(onTwo.DeleteMeasOther());
    EXPECT_EQ(test.Flags(test.document, 2, word), 0) << name;
}

TEST_F(MeasOtherTest, CommitsAndDeletesKeepTheMeasuresFlagInStep) {
    SmartShapeLike item(nullptr, nullptr, 2, -1);
    item.itemValue = 1;
    ASSERT_TRUE(item.Commit());
    EXPECT_EQ(Flags(document, 2, 1), kMeas1SmartShapes) << "the first item sets the bit at byte 12";
    EXPECT_EQ(Flags(document, 2, 0), 0);
    SmartShapeLike second(nullptr, nullptr, 2, -1);
    second.itemValue = 2;
    ASSERT_TRUE(second.Commit());
    EXPECT_EQ(second.GetInci(), 1);

    // The delete closes the gap: the second item moves from incidence 1 to 0, which is why the
    // next block loads incidence 0 again to reach it.
    SmartShapeLike first(nullptr, nullptr, 2, 0);
    ASSERT_TRUE(first.Load());
    ASSERT_TRUE(first.DeleteMeasOther());
    EXPECT_EQ(Flags(document, 2, 1), kMeas1SmartShapes) << "the other item moved down and keeps it";
    SmartShapeLike last(nullptr, nullptr, 2, 0);
    ASSERT_TRUE(last.Load());
    ASSERT_TRUE(last.DeleteMeasOther());
    EXPECT_EQ(Flags(document, 2, 1), 0) << "deleting the last one clears it";
    EXPECT_EQ(GetMeasure(document, 2).width, 240) << "the rest of the measure record stays";
}

// Items on staves 2 and 3 of measure 2; the bit stands until the last of them is gone.
template <class Kind> void CheckPerStaffKind(MeasOtherTest& test, const char* name, int word, utwobyte bit);

TEST_F(MeasOtherTest, PerStaffKindsProbeEveryStaffForTheirFlag) {
    // The two kinds keep their bits in different flag words, 0 and 2, so a probe that updates the
    // wrong word fails for one of them.
    CheckPerStaffKind<MeasureTextLike>(*this, "measure text", 0, kMeas0MeasureText);
    CheckPerStaffKind<ChordLike>(*this, "chords", 2, kMeas2Chords);
}

TEST_F(MeasOtherTest, StaffKindsKeepTheirFlagInTheStaffRecord) {
    StaffStyleLike assignment(nullptr, nullptr, 2, -1);
    assignment.itemValue = 5;
    ASSERT_TRUE(assignment.Commit());
    EXPECT_EQ(GetStaff(document, 2).staffFlags, kStaffStyleAssigns);
    // Answered from the staff's flag: the same measure gives true while staff 2 has its assignment
    // and false after the delete, without an item being tied to measure 1.
    EXPECT_TRUE(assignment.MeasHasThisOther(TaviMeas(1, 1)));
    EXPECT_EQ(GetStaff(document, 2).lines, 5);
    ASSERT_TRUE(assignment.DeleteMeasOther());
    EXPECT_EQ(GetStaff(document, 2).staffFlags, 0);
    EXPECT_FALSE(assignment.MeasHasThisOther(TaviMeas(1, 1)));
    // A staff record has no measure number, so the call returns 0 and leaves a pending error that
    // names the method. The null check on the next line keeps the string comparison from reading
    // through a null pointer when no error is set.
    EXPECT_EQ(assignment.MeasNum(), 0);
    EXPECT_STREQ(Tavi::pException ? Tavi::pException->GetWhere() : "", "virtual CMPER TaviStaffOther::MeasNum() const");
}

TEST_F(MeasOtherTest, ACopyMatchesExistingItemsAndIdenticalOnesInTurn) {
    // Source measure 1: values 7, 7, 9 at 0, 0, 480; target measure 3 already has 7, 7 at 0.
    PutItems(document, tag::SmartShapeMeas, 1, {Item(7, 0), Item(7, 0), Item(9, 480)});
    PutItems(document, tag::SmartShapeMeas, 3, {Item(7, 0), Item(7, 0)});
    SetFlag(document, 1, 1, kMeas1SmartShapes);
    SetFlag(document, 3, 1, kMeas1SmartShapes);
    const TaviRegion from = Walking(1), to = Walking(3);

    SmartShapeLike source(&from, nullptr, 1, 0), target(&to, nullptr, 3, 0);
    // The last four arguments start with the offset and the fudge distance, then createMissing.
    // With a fudge of 0 the positions must be equal, so the 7s at 0 match and the 9 at 480 finds
    // no partner.
    ASSERT_TRUE(target.CopyMeasOther(source, TaviMeas(1, 1), TaviMeas(3, 1), 0, 0, 0, 0));
    EXPECT_EQ(Values(document, tag::SmartShapeMeas, 3), (std::vector<int16_t>{7, 7}))
        << "without createMissing nothing new; the two 7s matched the two 7s";

    // Now the unmatched 9 is created as incidence 2. The 7s must match again; if they did not, the
    // result would hold four of them.
    ASSERT_TRUE(target.CopyMeasOther(source, TaviMeas(1, 1), TaviMeas(3, 1), 0, 0, 1, 0));
    EXPECT_EQ(Values(document, tag::SmartShapeMeas, 3), (std::vector<int16_t>{7, 7, 9}));
    EXPECT_EQ(Position(document, 3, 2), 480);
    EXPECT_EQ(Flags(document, 3, 1), kMeas1SmartShapes);
}

TEST_F(MeasOtherTest, IdenticalSourceItemsUpdateIdenticalTargetItemsInTurn) {
    // Both source 7s lie within the fudge distance of both target 7s.
    PutItems(document, tag::SmartShapeMeas, 1, {Item(7, 0), Item(7, 10)});
    PutItems(document, tag::SmartShapeMeas, 3, {Item(7, 2), Item(7, 12)});
    SetFlag(document, 1, 1, kMeas1SmartShapes);
    SetFlag(document, 3, 1, kMeas1SmartShapes);
    const TaviRegion from = Walking(1), to = Walking(3);
    SmartShapeLike source(&from, nullptr, 1, 0), target(&to, nullptr, 3, 0);
    // Every pairing is within 16 EDU: the distances are 2 and 12 from the first source item, 8 and
    // 2 from the second. A target must therefore be used up once it is matched; otherwise the
    // second source item could take the first target again and leave positions 10 and 12 instead
    // of 0 and 10.
    ASSERT_TRUE(target.CopyMeasOther(source, TaviMeas(1, 1), TaviMeas(3, 1), 0, 16, 0, 0));
    EXPECT_EQ(Values(document, tag::SmartShapeMeas, 3), (std::vector<int16_t>{7, 7}));
    EXPECT_EQ(Position(document, 3, 0), 0) << "the first source item updates the first target item";
    EXPECT_EQ(Position(document, 3, 1), 10) << "the second one the second, not the first again";
}

TEST_F(MeasOtherTest, ACopyUpdatesAnItemWithinTheFudgeDistance) {
    PutItems(document, tag::SmartShapeMeas, 1, {Item(4, 512)});
    PutItems(document, tag::SmartShapeMeas, 3, {Item(4, 500)});
    SetFlag(document, 1, 1, kMeas1SmartShapes);
    SetFlag(document, 3, 1, kMeas1SmartShapes);
    const TaviRegion from = Walking(1), to = Walking(3);
    SmartShapeLike source(&from, nullptr, 1, 0), target(&to, nullptr, 3, 0);
    // The distance is 512 - 500 = 12, within the fudge of 16, so the existing item takes the
    // source's position and none is added, even though createMissing is on.
    ASSERT_TRUE(target.CopyMeasOther(source, TaviMeas(1, 1), TaviMeas(3, 1), 0, 16, 1, 0));
    EXPECT_EQ(Values(document, tag::SmartShapeMeas, 3), (std::vector<int16_t>{4}));
    EXPECT_EQ(Position(document, 3, 0), 512) << "updated in place";
    // Puts the position back to 500, since the copy above moved it to 512 and would otherwise
    // leave an exact match for the copy with fudge 0.
    PutItems(document, tag::SmartShapeMeas, 3, {Item(4, 500)});
    ASSERT_TRUE(target.CopyMeasOther(source, TaviMeas(1, 1), TaviMeas(3, 1), 0, 0, 1, 0));
    EXPECT_EQ(Values(document, tag::SmartShapeMeas, 3), (std::vector<int16_t>{4, 4})) << "outside the fudge: a new one";
}

TEST_F(MeasOtherTest, ClearingRemovesOnlyItemsInsideTheRegion) {
    PutItems(document, tag::SmartShapeMeas, 2, {Item(1, 0), Item(2, 1024), Item(3, 2048)});
    SetFlag(document, 2, 1, kMeas1SmartShapes);
    // The region runs from 1000 to 2000, so of the items at 0, 1024 and 2048 only the middle one
    // lies inside. The flag has to survive because two items remain.
    const TaviRegion middle = Walking(2, 1000, 2000);
    SmartShapeLike item(&middle, nullptr, 2, 0);
    ASSERT_TRUE(item.ClearMeasOther(TaviMeas(2, 1)));
    EXPECT_EQ(Values(document, tag::SmartShapeMeas, 2), (std::vector<int16_t>{1, 3}));
    EXPECT_EQ(Flags(document, 2, 1), kMeas1SmartShapes);

    const TaviRegion whole = Walking(2);
    SmartShapeLike all(&whole, nullptr, 2, 0);
    ASSERT_TRUE(all.ClearMeasOther(TaviMeas(2, 1)));
    EXPECT_TRUE(Values(document, tag::SmartShapeMeas, 2).empty());
    EXPECT_EQ(Flags(document, 2, 1), 0);

    // The flag is set with no item stored, so there is nothing to delete that would trigger an
    // update; clearing must check the flag by itself.
    SetFlag(document, 4, 1, kMeas1SmartShapes);
    SmartShapeLike stale(&whole, nullptr, 4, 0);
    ASSERT_TRUE(stale.ClearMeasOther(TaviMeas(4, 1)));
    EXPECT_EQ(Flags(document, 4, 1), 0) << "a flag without items is repaired";
}

TEST_F(MeasOtherTest, RelinkingDropsAPartsOwnCopies) {
    PutItems(document, tag::SmartShapeMeas, 2, {Item(1, 0), Item(2, 960)});
    SetFlag(document, 2, 1, kMeas1SmartShapes);
    const int16_t part = Host::Get().AddPart(document, "Oboe");
    ASSERT_TRUE(Host::Get().SetCurrentPart(document, part));
    // Loaded and saved while the part is current, which gives the part its own copy of incidence 1
    // with value 20; incidence 0 stays shared.
    SmartShapeLike inPart(nullptr, nullptr, 2, 1);
    ASSERT_TRUE(inPart.Load());
    inPart.itemValue = 20;
    ASSERT_TRUE(inPart.Save());
    // Without this copy the checks after the relink would pass even if it did nothing.
    ASSERT_TRUE(Host::Get().GetPartOwnRecord(document, part, tag::SmartShapeMeas, Key(2, 1)).has_value());

    const TaviRegion whole = Walking(2);
    SmartShapeLike item(&whole, nullptr, 2, 0);
    ASSERT_TRUE(item.RelinkMeasOther(TaviMeas(2, 1), 0));
    EXPECT_EQ(Host::Get().CurrentPart(document), part) << "the part is current again";
    for (uint16_t inci = 0; inci < 2; ++inci)
        EXPECT_FALSE(Host::Get().GetPartOwnRecord(document, part, tag::SmartShapeMeas, Key(2, inci)).has_value());
    // The part's 20 is dropped and the score's 2 stays, unlike Relink on a single record, which
    // carries the part's value into the score. The values are sorted because relinking may write
    // the items in another order.
    std::vector<int16_t> values = Values(document, tag::SmartShapeMeas, 2);
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<int16_t>{1, 2})) << "the score's items, once each";
}

class MeasOtherAcrossDocuments : public MeasOtherTest {
protected:
    void SetUp() override {
        MeasOtherTest::SetUp();
        // The score made by the base fixture becomes the source; the second one, created below, is
        // the target.
        source = document;
        PutItems(source, tag::SmartShapeMeas, 1, {Item(3, 0), Item(5, 240)});
        SetFlag(source, 1, 1, kMeas1SmartShapes);
        target = NewScore("Target", 3, 4); // current
        auto targetThird = GetMeasure(target, 3);
        // A width the source's measures do not have, so a source measure record written over the
        // target's would show at once.
        targetThird.width = 500;
        PutMeasure(target, 3, targetThird);
    }

    // Caches measure 1 of the source document with its items; the target is current afterwards.
    void CacheSource(TaviEnigmaCache& cache, TaviMeas& sourceMeasure) {
        // Wrappers load from the current document, so the source must be current until its measure
        // and items are in the cache. Only then can the target be made current for the writes.
        ASSERT_TRUE(Host::Get().SetCurrentDocument(source));
        ASSERT_TRUE(sourceMeasure.Load());
        ASSERT_TRUE(sourceMeasure.CacheThis(cache, 0, 0));
        // Bound to the cache and started at incidence 0, from where both items of measure 1 are
        // collected. The caller's measure stays loaded with the source's data and is later passed
        // to the copy.
        SmartShapeLike items(nullptr, &cache, 1, 0);
        ASSERT_TRUE(items.CacheEveryInci(cache));
        ASSERT_TRUE(Host::Get().SetCurrentDocument(target));
    }

    int16_t source = 0, target = 0;
};

TEST_F(MeasOtherAcrossDocuments, ItemsOfAnotherDocumentAreCopiedThroughTheCache) {
    TaviEnigmaCache cache(TaviPartView(TaviDoc(source), 0));
    TaviMeas sourceMeasure(1, 0);
    CacheSource(cache, sourceMeasure);
    // The source is made current once more only to build its region; the target has to be current
    // again before the copy, as that is where the items are written.
    ASSERT_TRUE(Host::Get().SetCurrentDocument(source));
    const TaviRegion from = Walking(1);
    ASSERT_TRUE(Host::Get().SetCurrentDocument(target));
    const TaviRegion to = Walking(3);

    // The source wrapper has the cache and reads the other document's items from it, while the
    // target wrapper has none and works on the current document.
    SmartShapeLike items(&from, &cache, 1, 0), copies(&to, nullptr, 3, 0);
    ASSERT_TRUE(copies.CopyMeasOther(items, sourceMeasure, TaviMeas(3, 1), 0, 0, 1, 0));
    EXPECT_EQ(Values(target, tag::SmartShapeMeas, 3), (std::vector<int16_t>{3, 5}));
    EXPECT_EQ(Flags(target, 3, 1), kMeas1SmartShapes);
    EXPECT_EQ(GetMeasure(target, 3).width, 500) << "the target's own measure record took the flag";
    // Measure 3 of the source has the same number as the target measure, so this would reveal a
    // flag or item written to the wrong document.
    EXPECT_EQ(Flags(source, 3, 1), 0);
    EXPECT_TRUE(Values(source, tag::SmartShapeMeas, 3).empty());
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(MeasOtherAcrossDocuments, AFailedDependentCopyStopsTheCopyWithAnError) {
    TaviEnigmaCache cache(TaviPartView(TaviDoc(source), 0));
    TaviMeas sourceMeasure(1, 0);
    CacheSource(cache, sourceMeasure);
    ASSERT_TRUE(Host::Get().SetCurrentDocument(source));
    const TaviRegion from = Walking(1);
    ASSERT_TRUE(Host::Get().SetCurrentDocument(target));
    const TaviRegion to = Walking(3);

    // Set after the caching, so the failure falls in the copy alone.
    SmartShapeLike::failDependents = true;
    SmartShapeLike items(&from, &cache, 1, 0), copies(&to, nullptr, 3, 0);
    EXPECT_FALSE(copies.CopyMeasOther(items, sourceMeasure, TaviMeas(3, 1), 0, 0, 1, 0));
    ASSERT_NE(Tavi::pException, nullptr);
    // The cast takes the pending error to be a TaviAppError, the type that carries this text; the
    // null check above must come first.
    EXPECT_STREQ(static_cast<const TaviAppError*>(Tavi::pException)->GetText(), "CopyDependentStructs() failed.");
    // The dependent data is copied before the item itself is written, so a failure leaves no item
    // that refers to something the target lacks.
    EXPECT_TRUE(Values(target, tag::SmartShapeMeas, 3).empty()) << "nothing was written";
}

TEST_F(MeasOtherAcrossDocuments, TheFlagIsUpdatedInTheCurrentDocumentsMeasure) {
    // A wrapper bound to the source's cache deletes an item of the current (target) document.
    PutItems(target, tag::SmartShapeMeas, 3, {Item(8, 0)});
    SetFlag(target, 3, 1, kMeas1SmartShapes);
    TaviEnigmaCache cache(TaviPartView(TaviDoc(source), 0));
    TaviMeas sourceMeasure(3, 0);
    ASSERT_TRUE(Host::Get().SetCurrentDocument(source));
    ASSERT_TRUE(sourceMeasure.Load());
    // Caches measure 3 of the source under the same number as the target's measure, so a lookup by
    // number through the cache would find the wrong record.
    ASSERT_TRUE(sourceMeasure.CacheThis(cache, 0, 0));
    ASSERT_TRUE(Host::Get().SetCurrentDocument(target));

    SmartShapeLike item(nullptr, &cache, 3, 0);
    // The flag update must read and save the measure of the current document. Taking the cached
    // one would clear the bit but also replace the width of 500.
    ASSERT_TRUE(item.DeleteMeasOther());
    EXPECT_EQ(Flags(target, 3, 1), 0);
    EXPECT_EQ(GetMeasure(target, 3).width, 500) << "not the source's measure written over the target's";
}

TEST_F(MeasOtherTest, MeasureAttributesLandOnlyOnTargetsAtABarline) {
    auto first = GetMeasure(document, 1);
    first.width = 333;
    first.frontSpaceExtra = 12;
    PutMeasure(document, 1, first);
    const TaviRegion from = Walking(1), to = Walking(3);
    // These kinds have no records of their own: each stands for a field of the measure record, so
    // a copy changes the target's measure directly.
    TaviMeasWidth width(1, &from, nullptr), targetWidth(3, &to, nullptr);
    ASSERT_TRUE(targetWidth.CopyMeasOther(width, TaviMeas(1, 1), TaviMeas(3, 1), 0, 0, 1, 0));
    EXPECT_EQ(GetMeasure(document, 3).width, 333);

    // Moved half a measure on, the copy would land mid-measure: nothing is written.
    TaviMeasWidth midWidth(3, &to, nullptr);
    // The source is widened to 444 so that a wrong write would be visible; with 333 in both
    // measures the check below could not tell it from no write.
    PutMeasure(document, 1, [&] {
        auto wider = GetMeasure(document, 1);
        wider.width = 444;
        return wider;
    }());
    TaviMeasWidth source(1, &from, nullptr);
    // An offset of 2048 puts the copy in the middle of the measure, where a width has no meaning.
    // The call still succeeds, as skipping is not an error.
    ASSERT_TRUE(midWidth.CopyMeasOther(source, TaviMeas(1, 1), TaviMeas(3, 1), 2048, 0, 1, 0));
    EXPECT_EQ(midWidth.GetTargetOffset(), 2048);
    EXPECT_EQ(GetMeasure(document, 3).width, 333);

    TaviMeasExtraSpaceFront front(1, &from, nullptr);
    TaviMeasWidth keep(1, &from, nullptr);
    // Clearing a width returns success but leaves 444 in place, since a measure needs some width;
    // the extra space does go from 12 back to 0.
    ASSERT_TRUE(keep.ClearMeasOther(TaviMeas(1, 1)));
    ASSERT_TRUE(front.ClearMeasOther(TaviMeas(1, 1)));
    EXPECT_EQ(GetMeasure(document, 1).width, 444) << "a width is never cleared";
    EXPECT_EQ(GetMeasure(document, 1).frontSpaceExtra, 0);
}

} // namespace
