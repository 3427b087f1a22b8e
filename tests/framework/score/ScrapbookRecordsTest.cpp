// The scrapbook's further score records: time-signature metatools with their composite parts,
// staves that take only names, and multi-staff instruments whose staff group's attributes are
// written onto the instrument in the same staff slots of another document.
#include "FrameworkTest.h"
#include "ScoreRecords.h"
#include "testsupport/DocumentDiff.h"

#include "host/metatools.h"
#include "host/staff_groups.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviMultiStaffInstGroupSlots.h"
#include "score/TaviStaffNamePutter.h"
#include "score/TaviTimeSigMetatool.h"
#include "simhost/ScoreFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace score_records;
using simhost::Host;

namespace {

// The blob the scrapbook stores for a record: LoadAndGetSerialized, sized first.
template <class Wrapper> std::vector<uint8_t> Serialized(Wrapper&& wrapper) {
    // A null buffer asks for the size alone. The same wrapper then serves the second call, which
    // fills a buffer of exactly that many bytes.
    const fourbyte size = wrapper.LoadAndGetSerialized(nullptr, 0, nullptr);
    // A negative size is clamped before the cast, since it would turn into a huge size_t; a zero
    // or negative size gives an empty blob.
    std::vector<uint8_t> blob(size_t(std::max<fourbyte>(size, 0)));
    if (size <= 0) return blob;
    EXPECT_EQ(wrapper.LoadAndGetSerialized(blob.data(), 0, nullptr), size);
    return blob;
}

std::u16string Plain(const TaviText& text) {
    // The characters are copied within this one expression, so no pointer from GetText is kept
    // after its temporaries are gone.
    return Text(text.GetPlainText(0).GetText());
}

// ---- Time-signature metatools ----

class TimeSigMetatools : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        // The source is the current document until a test makes another, so tools must be
        // serialized before the target is created; the wrappers that come later then work on the
        // target.
        source = Host::Get().NewDocument("Source");
    }
    static void PutTool(int16_t document, uint16_t number, ETimeSigMetatoolSig first, ETimeSigMetatoolSig second) {
        Put(document, tag::TimeSigMetatool, Key(number), EDTTimeSigMetatool{{first, second}});
    }
    static EDTTimeSigMetatool GetTool(int16_t document, uint16_t number) {
        return Get<EDTTimeSigMetatool>(document, tag::TimeSigMetatool, Key(number));
    }
    // The scrapbook's write: an existing metatool of the number goes first with its composite
    // parts, then the blob is written into a fresh one.
    static tbool Paste(const std::vector<uint8_t>& blob, uint16_t number) {
        // A number not yet in use fails to load and there is nothing to delete. If an existing
        // tool can't be deleted, the paste stops here before anything is written.
        TaviTimeSigMetatool existing(number);
        if (existing.Load() && !existing.Delete()) return 0;
        // A second wrapper is used so that nothing loaded from the deleted tool carries over into
        // the new one.
        TaviTimeSigMetatool tool(number);
        return tool.PutAndCommitSerialized(blob.data(), fourbyte(blob.size()), 1, 1, 0, nullptr, 0, 0xFFFF, 0);
    }
    // 3 + 2 beats of eighths: the numerator elements, one chain.
    static std::vector<ECompositeTimeUpper> ThreePlusTwo() { return {{3, 0, 1}, {2, 0, 0}}; }

    int16_t source = 0;
};

TEST_F(TimeSigMetatools, CompositePartsAreMadeAnewAtEachPasteAndPlainSignaturesMakeNone) {
    PutArray(source, tag::TimeAltNumerator, 4, ThreePlusTwo());
    // With kTimeSigToolCompositeBeats set, the first word is not a beat count but the number of
    // the numerator record, here 4. The second signature has no flag, so its 5 means five beats.
    PutTool(source, 6, {4, 512, kTimeSigToolCompositeBeats}, {5, 512, 0});
    PutTool(source, 7, {3, 1024, 0}, {3, 1024, 0});
    const std::vector<uint8_t> composite = Serialized(TaviTimeSigMetatool(6));
    const std::vector<uint8_t> plain = Serialized(TaviTimeSigMetatool(7));
    ASSERT_FALSE(composite.empty());

    const int16_t target = Host::Get().NewDocument("Target");
    ASSERT_TRUE(Paste(plain, 7));
    EXPECT_EQ(Host::Get().RecordCount(target, tag::TimeAltNumerator), 0u);
    EXPECT_EQ(GetTool(target, 7).signatures[0].beats, 3);

    ASSERT_TRUE(Paste(composite, 6));
    // The pasted tool names its own composite part, so the number is read back from the target
    // rather than assumed to be the source's 4.
    const uint16_t first = GetTool(target, 6).signatures[0].beats;
    ASSERT_TRUE(Has(target, tag::TimeAltNumerator, Key(first)));
    // Get copies no more than the size of the type it is given, so this pair is needed to reach
    // the second element, the 2 of 3 + 2.
    struct TwoBeats {
        ECompositeTimeUpper beat[2];
    };
    EXPECT_EQ(Get<TwoBeats>(target, tag::TimeAltNumerator, Key(first)).beat[1].count, 2);
    EXPECT_EQ(GetTool(target, 6).signatures[1].beats, 5) << "a plain signature keeps its beats";

    // Pasting over tool 6 deletes it first. If Delete left its numerator record behind, the count
    // below would be 2 instead of 1.
    ASSERT_TRUE(Paste(composite, 6));
    EXPECT_EQ(Host::Get().RecordCount(target, tag::TimeAltNumerator), 1u)
        << "the replaced metatool took its composite part with it; the new one has its own";
    EXPECT_TRUE(Has(target, tag::TimeAltNumerator, Key(GetTool(target, 6).signatures[0].beats)));
}

TEST_F(TimeSigMetatools, AMissingCompositePartMakesTheToolUnfitForCopies) {
    // Numerator record 9 is never stored, so the first signature points at nothing.
    PutTool(source, 6, {9, 1024, kTimeSigToolCompositeBeats}, {4, 1024, 0});
    // Starts at 0 so that the 1 expected below can only come from the call. The returned size is 0
    // too, which the Serialized helper would turn into an empty blob.
    twobyte invalid = 0;
    TaviTimeSigMetatool tool(6);
    EXPECT_EQ(tool.LoadAndGetSerialized(nullptr, 0, &invalid), 0);
    EXPECT_EQ(invalid, 1);
}

TEST_F(TimeSigMetatools, DeleteTakesTheCompositePartsOfBothSignatures) {
    PutArray(source, tag::TimeAltNumerator, 4, ThreePlusTwo());
    PutArray(source, tag::TimeAltDenominator, 2, std::vector<ECompositeTimeLower>{{512, 1}});
    // The flag decides which word is a record number: the first signature uses numerator record 4
    // through its beats, the second uses denominator record 2 through its division, while its own
    // 4 stays a plain beat count.
    PutTool(source, 6, {4, 1024, kTimeSigToolCompositeBeats}, {4, 2, kTimeSigToolCompositeDivision});
    TaviTimeSigMetatool tool(6);
    ASSERT_TRUE(tool.Load());
    EXPECT_TRUE(tool.Delete());
    EXPECT_EQ(Host::Get().RecordCount(source, tag::TimeAltNumerator), 0u);
    EXPECT_EQ(Host::Get().RecordCount(source, tag::TimeAltDenominator), 0u);
    EXPECT_FALSE(Has(source, tag::TimeSigMetatool, Key(6)));
}

TEST_F(TimeSigMetatools, SignaturesAreComparedAsTimeSignatures) {
    PutArray(source, tag::TimeAltNumerator, 4, ThreePlusTwo());
    PutArray(source, tag::TimeAltNumerator, 5, ThreePlusTwo());
    // The same beats in the other order, 2 + 3, must not count as equal to 3 + 2.
    PutArray(source, tag::TimeAltNumerator, 8, std::vector<ECompositeTimeUpper>{{2, 0, 1}, {3, 0, 0}});
    struct Row {
        const char* what;
        ETimeSigMetatoolSig first;
        tbool same;
    };
    const Row rows[] = {
        {"equal composite parts under another number", {5, 512, kTimeSigToolCompositeBeats}, 1},
        {"another composite part", {8, 512, kTimeSigToolCompositeBeats}, 0},
        {"a plain signature of the same words", {4, 512, 0}, 0},
    };
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    // Neither tool is stored or loaded; the comparison works on the signatures set in memory. Only
    // the composite parts they name have to exist in the document.
    TaviTimeSigMetatool base(1);
    base.signatures[0] = {4, 512, kTimeSigToolCompositeBeats};
    base.signatures[1] = {4, 1024, 0};
    for (const Row& row : rows) {
        TaviTimeSigMetatool other(2);
        other.signatures[0] = row.first;
        // The second signatures always match, so the first one alone decides each row.
        other.signatures[1] = {4, 1024, 0};
        EXPECT_EQ(base.IsSame(other, cache), row.same) << row.what;
    }
    // Comparing with another record type gives false and leaves an exception in Tavi::pException
    // instead of throwing it. The expected text holds the full signature of IsSame, so a change to
    // that signature must be made here too.
    TaviStaffNamePutter notATool(1);
    EXPECT_FALSE(base.IsSame(notATool, cache));
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_STREQ(Tavi::pException->GetWhere(),
                 "virtual tbool TaviTimeSigMetatool::IsSame(const TaviEnigmaData &, TaviEnigmaCache &) const");
}

// ---- Staff names ----

class StaffNamePutter : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        source = NewScore("Source", 2, 1);
        TaviStaff flute(1, 0);
        ASSERT_TRUE(flute.Load());
        // The names are loaded separately from the staff record, and before the texts are set.
        ASSERT_TRUE(flute.LoadNames());
        ASSERT_TRUE(flute.FullName().SetText_UTF8("Flute"));
        ASSERT_TRUE(flute.AbbreviatedName().SetText_UTF8("Fl."));
        flute.FullNamePos().horizontal = -40;
        // A value that must not reach the target: the paste is to leave 0x0456 there.
        flute.transposition = 0x0123;
        ASSERT_TRUE(flute.Commit());
        // A new wrapper reads the staff back from the document, so the blob holds what Commit
        // stored. This has to happen before the target becomes the current document.
        blob = Serialized(TaviStaff(1, 0));

        target = NewScore("Target", 2, 1);
        // One line against the source's five, and another transposition below, so that a field
        // copied by mistake shows up.
        EDTStaffSpec2014 staff = Staff(1); // a one-line staff
        staff.transposition = 0x0456;
        PutStaff(target, 1, staff);
    }
    int16_t source = 0;
    int16_t target = 0;
    std::vector<uint8_t> blob;
};

TEST_F(StaffNamePutter, OnlyTheNamesAndTheirPositionsAreTaken) {
    TaviStaffNamePutter staff(1);
    ASSERT_TRUE(staff.Load());
    // The order matters: the staff is loaded, told that loading succeeded, and only then given the
    // blob. A putter that was never loaded refuses fields, as the next test shows.
    staff.OnLoadSuccessful();
    ASSERT_TRUE(staff.PutAndCommitSerialized(blob.data(), fourbyte(blob.size()), 0, 1, 0, nullptr, 0, 0xFFFF, 0));

    const EDTStaffSpec2014 stored = GetStaff(target, 1);
    EXPECT_EQ(stored.lines, 1) << "the staff keeps its own record";
    EXPECT_EQ(stored.transposition, 0x0456);
    // A zero number would mean that no name was attached, so this is checked before the texts are
    // looked up by it.
    ASSERT_NE(stored.fullNameID, 0);
    EXPECT_EQ(Plain(TaviText(tag::BlockText, stored.fullNameID, 1)), u"Flute");
    EXPECT_EQ(Plain(TaviText(tag::BlockText, stored.abbrvNameID, 1)), u"Fl.");
    // The position is kept in a NamePos record of its own under the staff's number, not in the
    // staff record.
    EXPECT_EQ(Get<CurrEDTNamePos>(target, tag::NamePos, Key(1)).horizontal, -40);
}

TEST_F(StaffNamePutter, FieldsOutsideTheStaffAndUnloadedStavesAreRefused) {
    TaviStaffNamePutter notLoaded(2);
    // Field 2 is refused here only because the staff was not loaded; the loaded staff below
    // accepts fields 1 and 12.
    EXPECT_FALSE(notLoaded.PutField(2, 2, "x", 1));
    TaviStaffNamePutter staff(2);
    ASSERT_TRUE(staff.Load());
    // Accepting the field doesn't mean storing it: the call returns true, yet the staff still has
    // its five lines at the end.
    EXPECT_TRUE(staff.PutField(1, 2, blob.data(), 4)) << "the record is passed over";
    // Field 12 is still accepted and 13 is not, which marks the upper limit.
    EXPECT_TRUE(staff.PutField(12, 2, "x", 1));
    EXPECT_FALSE(staff.PutField(13, 2, "x", 1));
    EXPECT_EQ(GetStaff(target, 2).lines, 5);
}

// ---- Multi-staff instruments by slot ----

class InstrumentsBySlot : public FrameworkTest {
protected:
    static void PutInstrument(int16_t document, uint16_t number, uint16_t a, uint16_t b, uint16_t group) {
        EDTMultiStaffInstGroup instrument{};
        // Only two slots are filled; the third stays zero from the initialisation and still takes
        // part in the lookup by slots.
        instrument.staves[0] = a;
        instrument.staves[1] = b;
        instrument.groupID = group;
        Put(document, tag::MultiStaffInstGroup, Key(number), instrument);
    }
    static EDTGroupSpec Group(int16_t first, int16_t last, int16_t start, int16_t end, int16_t bracket) {
        EDTGroupSpec group{};
        group.firstStaff = first;
        group.lastStaff = last;
        group.startMeas = start;
        group.endMeas = end;
        // The one bracket argument marks both attribute arrays with different values, for example
        // 3 and 30, so a test can tell that each array was copied.
        group.displayAttributes[0] = bracket;
        group.groupAttributes[1] = int16_t(bracket * 10);
        return group;
    }
    // The scrapbook's paste of one instrument: the slots stored with it, then the instrument of
    // the current document in those slots; none found counts as done.
    static tbool Paste(const std::vector<uint8_t>& blob) {
        // This getter serves only to read the three slots out of the blob; the instrument it came
        // from need not exist in the current document.
        TaviMultiStaffInstGroupSlotsGetter slots(1);
        if (!slots.PutSerialized(blob.data(), fourbyte(blob.size()))) return 0;
        TaviMultiStaffInstGroupSlotsAttributesPutter putter(0);
        // The search goes by slots, not by instrument number, so instrument 1 of the source can be
        // written onto instrument 4 of the target.
        if (!putter.LoadForSlots(slots.GetSlot(0), slots.GetSlot(1), slots.GetSlot(2))) return 1;
        return putter.PutAndCommitSerialized(blob.data(), fourbyte(blob.size()), 0, 1, 0, nullptr, 0, 0xFFFF, 0);
    }
};

TEST_F(InstrumentsBySlot, TheGroupInTheSameSlotsTakesTheAttributesAndKeepsItsPlace) {
    const int16_t source = NewScore("Source", 4, 8);
    // The group number is the second word of the key, and it is what the instrument's groupID
    // refers to.
    Put(source, tag::StaffGroup, Key(0, 1), Group(2, 3, 1, kGroupToTheEnd, 3));
    PutInstrument(source, 1, 2, 3, 1);
    const std::vector<uint8_t> blob = Serialized(TaviMultiStaffInstGroup(1));
    ASSERT_FALSE(blob.empty());

    const int16_t target = NewScore("Target", 4, 8);
    // Same staves as the source group, but another number, measure range and bracket: 7 must
    // become 3, while measures 2 to 6 must stay.
    Put(target, tag::StaffGroup, Key(0, 5), Group(2, 3, 2, 6, 7));
    PutInstrument(target, 4, 2, 3, 5);
    const size_t groups = Host::Get().RecordCount(target, tag::StaffGroup);
    ASSERT_TRUE(Paste(blob));

    const EDTGroupSpec group = Get<EDTGroupSpec>(target, tag::StaffGroup, Key(0, 5));
    EXPECT_EQ(group.displayAttributes[0], 3) << "the attributes are the source's";
    EXPECT_EQ(group.groupAttributes[1], 30);
    EXPECT_EQ(group.firstStaff, 2) << "staves and measures stay the target's";
    EXPECT_EQ(group.lastStaff, 3);
    EXPECT_EQ(group.startMeas, 2);
    EXPECT_EQ(group.endMeas, 6);
    EXPECT_EQ(Host::Get().RecordCount(target, tag::StaffGroup), groups) << "no group is added";
    // The instrument still points at group 5, so the attributes went into the existing group and
    // not into a replacement.
    EXPECT_EQ(Get<EDTMultiStaffInstGroup>(target, tag::MultiStaffInstGroup, Key(4)).groupID, 5);
}

TEST_F(InstrumentsBySlot, NoInstrumentInThoseSlotsLeavesTheDocumentAlone) {
    const int16_t source = NewScore("Source", 4, 8);
    Put(source, tag::StaffGroup, Key(0, 1), Group(2, 3, 1, kGroupToTheEnd, 3));
    PutInstrument(source, 1, 2, 3, 1);
    const std::vector<uint8_t> blob = Serialized(TaviMultiStaffInstGroup(1));

    const int16_t target = NewScore("Target", 4, 8);
    // The target's instrument sits in slots 3 and 4, the blob's in 2 and 3. Sharing staff 3 is not
    // enough for a match.
    Put(target, tag::StaffGroup, Key(0, 5), Group(3, 4, 1, kGroupToTheEnd, 7));
    PutInstrument(target, 4, 3, 4, 5);
    // The whole document is compared, so a stray record of whatever kind would be noticed. Paste
    // itself still returns 1, as finding no instrument is not a failure.
    const auto before = simhost::DocumentJson(target);
    EXPECT_TRUE(Paste(blob));
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(target), before);
}

TEST_F(InstrumentsBySlot, APutterWithoutItsGroupRefusesTheValue) {
    const int16_t document = NewScore("Alone", 4, 8);
    PutInstrument(document, 1, 2, 3, 9); // group 9 does not exist
    TaviMultiStaffInstGroupSlotsAttributesPutter putter(1);
    // The instrument record exists, but loading the putter also needs its group, so it fails and
    // the putter stays unloaded.
    EXPECT_FALSE(putter.Load());
    EXPECT_FALSE(putter.IsLoaded());
    // The 16 bytes are only filler; the value is turned down because there is no loaded group to
    // take it.
    EXPECT_FALSE(putter.PutSerializedDependentStruct(3, 2, "0123456789abcdef", 16));
}

} // namespace
