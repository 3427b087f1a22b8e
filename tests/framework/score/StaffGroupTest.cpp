// TaviStaffGroup and TaviMultiStaffInstGroup: groups of a staff list walked, written and deleted
// with their names; refitting to a view and to another list; groups against regions; the named
// group of a multi-staff instrument and chains; comparison; the staff's instrument names; and an
// instrument copied into a second document with its group and the group's texts.
#include "FrameworkTest.h"
#include "ScoreRecords.h"

#include "host/staff_groups.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviRegion.h"
#include "score/TaviStaff.h"
#include "score/TaviStaffGroup.h"
#include "simhost/StaffLists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace score_records;
using simhost::Host;

namespace {

// Exercises staff groups and multi-staff instruments through the records they read and write. A
// group stores staff ids but also has slots, which are positions in a staff list, and much of the
// code turns one into the other: when a group is loaded, fitted to a view or another list,
// compared, or copied to another document. The fixtures build on each other, from a plain score to
// a piano with named groups, then staff names, and separately a second document for copies. The
// constant is the number a group or instrument carries before Commit gives it a real one.
constexpr uint16_t kNewID = 0xFFFF;

// Takes staff ids, not slots. By default the group runs from measure 1 to the end and has no
// names, as a name number of 0 means none.
EDTGroupSpec Group(int16_t first, int16_t last, int16_t start = 1, int16_t end = kGroupToTheEnd, uint16_t full = 0,
                   uint16_t abbreviated = 0) {
    EDTGroupSpec group{};
    group.firstStaff = first;
    group.lastStaff = last;
    group.startMeas = start;
    group.endMeas = end;
    group.fullNameID = full;
    group.abrvNameID = abbreviated;
    group.displayAttributes[0] = 3; // a bracket style, carried as it stands
    return group;
}

// The list is the first half of the key, so the same group number can occur in several lists
// without a clash.
void PutGroup(int16_t document, uint16_t list, uint16_t id, const EDTGroupSpec& group) {
    Put(document, tag::StaffGroup, Key(list, id), group);
}

EDTGroupSpec GetGroup(int16_t document, uint16_t list, uint16_t id) {
    return Get<EDTGroupSpec>(document, tag::StaffGroup, Key(list, id));
}

// An instrument holds at most three staves; further ones are ignored. Places not filled stay 0,
// which stands for no staff, and a group of 0 means that the instrument has none.
void PutInstrument(int16_t document, uint16_t number, std::vector<uint16_t> staves, uint16_t group) {
    EDTMultiStaffInstGroup instrument{};
    for (size_t i = 0; i < staves.size() && i < 3; ++i)
        instrument.staves[i] = staves[i];
    instrument.groupID = group;
    Put(document, tag::MultiStaffInstGroup, Key(number), instrument);
}

// Plain text leaves out the font commands, so "^font(Times)Strings" comes back as "Strings".
std::u16string Plain(const TaviText& text) {
    return Text(text.GetPlainText(0).GetText());
}

std::u16string Text(const TaviVarStringUtf16& text) {
    // The call must be qualified: inside this namespace the bare name finds the overload defined
    // here and hides the imported one. Plain stands above this function, so its own call to Text
    // still reaches the one in score_records.
    return score_records::Text(text.GetText());
}

class StaffGroupTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        document = NewScore("Groups", 6, 8);
    }

    static std::string PendingText() {
        // The cast gives null both when nothing is pending and when the pending exception is of
        // another type, so an empty string stands for either case.
        const auto* error = dynamic_cast<const TaviAppError*>(Tavi::pException);
        return error ? error->GetText() : "";
    }
    static void ClearPending() {
        delete Tavi::pException;
        Tavi::pException = nullptr;
    }
    // A group of list 0 read from the document.
    static TaviStaffGroup Loaded(uint16_t id, twobyte fitToView = 0) {
        TaviStaffGroup group(twobyte(id), fitToView);
        // A failed load is recorded but does not stop the test, so the group is returned either
        // way.
        EXPECT_TRUE(group.Load()) << "group " << id;
        return group;
    }
    // Sets the slots through fields 4 and 5, the same way a restore does, and leaves the staff ids
    // alone. The ASSERT macros leave only this helper on failure, not the test that called it.
    static void SetSlots(TaviStaffGroup& group, twobyte first, twobyte last) {
        ASSERT_TRUE(group.PutField(4, 2, &first, sizeof first));
        ASSERT_TRUE(group.PutField(5, 2, &last, sizeof last));
    }

    int16_t document = 0;
};

// ---- Groups of a list ----

TEST_F(StaffGroupTest, GroupsOfAListAreWalkedInOrderAndTheWalkEndsOnTheList) {
    PutBlockText(document, 20, u"^font(Times)Strings");
    PutGroup(document, 0, 1, Group(1, 2));
    PutGroup(document, 0, 3, Group(3, 4, 1, kGroupToTheEnd, 20));
    PutGroup(document, 7, 1, Group(2, 3));
    ASSERT_TRUE(simhost::SetStaffList(document, 7, {3, 2}));

    // Number 0 lies below the groups stored here, so the first LoadNext finds group 1 and the
    // second skips the unused number 2.
    TaviStaffGroup group(0, 0);
    ASSERT_TRUE(group.LoadNext());
    EXPECT_EQ(group.GetGroupID(), 1);
    ASSERT_TRUE(group.LoadNext());
    EXPECT_EQ(group.GetGroupID(), 3);
    EXPECT_EQ(group.GetFirstSlot(), 3);
    EXPECT_EQ(group.GetLastSlot(), 4);
    EXPECT_EQ(Plain(group.FullName()), u"Strings");
    EXPECT_FALSE(group.LoadNext()) << "list 7's group is not list 0's";
    EXPECT_EQ(group.GetList(), 0);
    EXPECT_EQ(group.GetGroupID(), kNewID) << "ready to create a new group of the list";
    EXPECT_FALSE(group.IsLoaded());

    TaviStaffGroup other(1, 0);
    // The list has to be set before Load, because the slots are worked out while loading. List 7
    // holds staves 3 and 2 in that order, so the group from staff 2 to staff 3 runs from slot 2 to
    // slot 1.
    other.SetCmper1(7);
    ASSERT_TRUE(other.Load());
    EXPECT_EQ(other.GetFirstSlot(), 2) << "slots are read in the group's own list";
    EXPECT_EQ(other.GetLastSlot(), 1);
}

TEST_F(StaffGroupTest, ANewGroupIsNumberedInItsListAndWrittenWithItsNames) {
    PutGroup(document, 0, 3, Group(1, 2));
    PutGroup(document, 7, 9, Group(1, 2));
    TaviStaffGroup group(0, 0);
    // Walking to the end leaves the group in list 0 under kNewID, which is the state Commit needs
    // to create a record. The number becomes 3 + 1 = 4; group 9 belongs to list 7 and does not
    // count.
    while (group.LoadNext()) {
    }
    // The cast assigns the stored record part alone. The key, the slots and the name texts belong
    // to the derived object and are not touched.
    static_cast<EDTGroupSpec&>(group) = Group(4, 5, 2, 6);
    ASSERT_TRUE(group.FullName().SetText_UTF8("Winds"));
    ASSERT_TRUE(group.Commit());
    EXPECT_EQ(group.GetGroupID(), 4) << "one above the highest group of list 0";
    EXPECT_EQ(group.GetFirstSlot(), 4);
    const EDTGroupSpec stored = GetGroup(document, 0, 4);
    EXPECT_EQ(stored.lastStaff, 5);
    ASSERT_NE(stored.fullNameID, 0);
    EXPECT_EQ(stored.abrvNameID, 0) << "a name without text is no name";
    EXPECT_EQ(Plain(TaviText(tag::BlockText, stored.fullNameID, 1)), u"Winds");

    ASSERT_TRUE(group.Delete());
    EXPECT_FALSE(Has(document, tag::StaffGroup, Key(0, 4)));
    EXPECT_FALSE(Has(document, tag::Text, Key(stored.fullNameID)));
}

TEST_F(StaffGroupTest, NamesAreWrittenBackAndEmptiedNamesLoseTheirText) {
    PutBlockText(document, 20, u"Strings");
    PutGroup(document, 0, 3, Group(3, 4, 1, kGroupToTheEnd, 20));
    TaviStaffGroup group = Loaded(3);
    // An empty text turns the name number into 0 on Commit, while a text set for a name that had
    // no number gets a new one.
    ASSERT_TRUE(group.FullName().SetText_UTF8(""));
    ASSERT_TRUE(group.AbbreviatedName().SetText_UTF8("Str."));
    ASSERT_TRUE(group.Commit());
    const EDTGroupSpec stored = GetGroup(document, 0, 3);
    EXPECT_EQ(stored.fullNameID, 0);
    ASSERT_NE(stored.abrvNameID, 0);
    EXPECT_EQ(Plain(TaviText(tag::BlockText, stored.abrvNameID, 1)), u"Str.");

    // Text 77 was never stored. A group that refers to a missing name text fails to load as a
    // whole, not just without its name.
    PutGroup(document, 0, 5, Group(1, 1, 1, kGroupToTheEnd, 77));
    TaviStaffGroup missing(5, 0);
    EXPECT_FALSE(missing.Load()) << "its name text does not exist";
}

// ---- Refitting ----

TEST_F(StaffGroupTest, AGroupIsRefittedToTheCurrentViewBySlots) {
    // Slots 1 to 4 of the view now stand for staves 6, 5, 4 and 3. The groups below start with
    // staves 1 and 2, which are not in the view, so a changed staff id can only come from the
    // slots.
    ASSERT_TRUE(simhost::SetStaffList(document, 0, {6, 5, 4, 3}));
    struct Row {
        const char* sentence;
        int16_t start, end;
        twobyte firstSlot, lastSlot;
        bool fitted;
        int16_t first, last, storedEnd;
    };
    // The score has 8 measures. An end of 8 or more is stored as kGroupToTheEnd, and a start of 9
    // is refused. A refused group keeps its staves 1 and 2 and its end as they were.
    const Row rows[] = {
        {"slots 2-3 become staves 5-4; an end on the last measure runs to the end", 2, 8, 2, 3, true, 5, 4,
         kGroupToTheEnd},
        {"an end before the last measure stays", 1, 4, 1, 4, true, 6, 3, 4},
        {"an end beyond the last measure runs to the end", 1, 12, 1, 1, true, 6, 6, kGroupToTheEnd},
        {"a group starting on the last measure is fitted", 8, 8, 1, 2, true, 6, 5, kGroupToTheEnd},
        {"a group starting after the last measure is refused", 9, 10, 1, 2, false, 1, 2, 10},
        {"a slot without a staff is refused", 1, 2, 2, 5, false, 1, 2, 2},
    };
    for (const Row& row : rows) {
        // The number -1 is kNewID as an unsigned value, and the second argument makes the group
        // fit itself to the view.
        TaviStaffGroup group(-1, 1);
        static_cast<EDTGroupSpec&>(group) = Group(1, 2, row.start, row.end);
        SetSlots(group, row.firstSlot, row.lastSlot);
        EXPECT_EQ(bool(group.FitToCurrentView()), row.fitted) << row.sentence;
        EXPECT_EQ(group.firstStaff, row.first) << row.sentence;
        EXPECT_EQ(group.lastStaff, row.last) << row.sentence;
        EXPECT_EQ(group.endMeas, row.storedEnd) << row.sentence;
    }
    TaviStaffGroup refused(-1, 1);
    static_cast<EDTGroupSpec&>(refused) = Group(1, 2, 9, 10);
    SetSlots(refused, 1, 2);
    // Commit does the same fitting for such a group, so a start after the last measure stops it
    // before a record is written.
    EXPECT_FALSE(refused.Commit());
    EXPECT_EQ(Host::Get().RecordCount(document, tag::StaffGroup), 0u) << "nothing written";
}

TEST_F(StaffGroupTest, AGroupIsFittedIntoAnotherListFromBothEnds) {
    ASSERT_TRUE(simhost::SetStaffList(document, 8, {1, 2, 3, 4, 5, 6}));
    ASSERT_TRUE(simhost::SetStaffList(document, 9, {4, 3}));
    struct Row {
        const char* sentence;
        uint16_t first, last;
        bool fitted;
        int16_t top, bottom;
    };
    // The search goes down from the first slot and up from the last until it meets a staff of list
    // 9. For slots 1 to 6 it passes over staves 1 and 2 and stops at 3, then passes over 6 and 5
    // and stops at 4.
    const Row rows[] = {
        {"six slots of which the third and fourth are in the list", 1, 6, true, 3, 4},
        {"a range that starts on a staff of the list", 3, 5, true, 3, 4},
        {"no staff of the range is in the list", 1, 2, false, 0, 0},
        {"reversed slots", 6, 1, false, 0, 0},
    };
    for (const Row& row : rows) {
        TaviStaffGroup group(-1, 0);
        // List 9 is the destination and must be set before the fitting. List 8, given in the call,
        // is only where the two slot numbers are looked up.
        group.SetCmper1(9);
        EXPECT_EQ(bool(group.FitIntoIUList(row.first, row.last, 8)), row.fitted) << row.sentence;
        // A refused fit makes no promise about the staves here, so they are checked for fitted
        // groups only.
        if (!row.fitted) continue;
        EXPECT_EQ(group.firstStaff, row.top) << row.sentence;
        EXPECT_EQ(group.lastStaff, row.bottom) << row.sentence;
        // List 9 holds staff 4 before staff 3, so the first slot is greater than the last. Code
        // that uses these slots cannot assume that they ascend.
        EXPECT_EQ(group.GetFirstSlot(), 2) << row.sentence << ": slots in the group's own list";
        EXPECT_EQ(group.GetLastSlot(), 1) << row.sentence;
    }
}

// ---- Regions ----

TEST_F(StaffGroupTest, GroupsAgainstRegions) {
    PutGroup(document, 0, 1, Group(1, 3, 1, 4));
    const TaviStaffGroup group = Loaded(1);
    struct Row {
        const char* sentence;
        int16_t topSlot, bottomSlot, startMeas, endMeas;
        bool overlaps, contained;
    };
    // The group covers staves 1 to 3 and measures 1 to 4. Overlap needs a common staff and a
    // common measure, whereas containment looks at the staves alone: measures 5 to 8 overlap
    // nothing but still contain the group's staves.
    const Row rows[] = {
        {"sharing only the last staff and the last measure", 3, 4, 4, 6, true, false},
        {"holding the whole group", 1, 4, 1, 8, true, true},
        {"with its slots given bottom first", 4, 1, 1, 8, true, true},
        {"below the group's staves", 4, 5, 1, 8, false, false},
        {"after the group's measures", 1, 3, 5, 8, false, true},
        {"ending on the group's first measure", 1, 3, 1, 1, true, true},
    };
    for (const Row& row : rows) {
        EREGION points{};
        // A point holds the list, the slot, the measure and the position within the measure. The
        // end point uses kEndOfMeasure so that its last measure belongs to the region as a whole.
        points.start = {0, row.topSlot, row.startMeas, 0};
        points.end = {0, row.bottomSlot, row.endMeas, kEndOfMeasure};
        TaviRegion region;
        region.Init(&points);
        EXPECT_EQ(bool(group.OverlapsRegion(region)), row.overlaps) << row.sentence;
        EXPECT_EQ(bool(group.StavesContainedByRegion(region)), row.contained) << row.sentence;
    }
}

TEST_F(StaffGroupTest, RegionSlotsOfAGroupInAnotherList) {
    PutGroup(document, 0, 1, Group(1, 4));
    const TaviStaffGroup group = Loaded(1);
    // Of the group's staves 1 to 4, this list has 3 and 2. Staff 1 is missing, so the first slot
    // comes from staff 2, and staff 4 is missing, so the last slot comes from staff 3.
    ASSERT_TRUE(simhost::SetStaffList(document, 9, {5, 3, 2}));
    EREGION points{};
    points.start = {9, 1, 1, 0};
    points.end = {9, 3, 1, kEndOfMeasure};
    TaviRegion region;
    region.Init(&points);
    EXPECT_EQ(group.FirstSlotInRegionList(region), 3) << "staff 2, the group's first staff the list holds";
    EXPECT_EQ(group.LastSlotInRegionList(region), 2) << "staff 3, its last";
    ASSERT_TRUE(simhost::SetStaffList(document, 9, {5, 6}));
    // The region is built again from the same points because the list has changed. Staves 5 and 6
    // are both outside the group, so there is no slot to give and the answer is 0.
    TaviRegion outside;
    outside.Init(&points);
    EXPECT_EQ(group.FirstSlotInRegionList(outside), 0);
    EXPECT_FALSE(group.OverlapsRegion(outside));
}

TEST_F(StaffGroupTest, TheAbbreviatedNameGetsItsOwnPosition) {
    TaviStaffGroup group(-1, 0);
    group.abrvNameAlign = 0x0001;
    group.abrvNameFlags = kGroupAbrvNameExpand | 0x0001;
    // Excess bits are cut off before packing: 5 | 8 is 13, of which three bits leave 5, and 5 << 3
    // is 0x28. Likewise 2 | 4 is 6, of which two bits leave 2, and 2 << 2 is 8. Bit 0 of both
    // words was set beforehand and has to survive.
    group.SetAbrvNamePos(10, -20, 5 | 8, 2 | 4, 0);
    EXPECT_EQ(group.abrvNameHOffset, 10);
    EXPECT_EQ(group.abrvNameVOffset, -20);
    EXPECT_EQ(group.abrvNameAlign, 0x4029) << "alignment 5 in bits 3-5, the position flag, other bits kept";
    EXPECT_EQ(group.abrvNameFlags, 0x0009) << "expand cleared, justification 2 in bits 2-3";
    group.SetAbrvNamePos(0, 0, 0, 0, 1);
    EXPECT_EQ(group.abrvNameAlign, 0x4001) << "alignment 0 clears the earlier 5";
    EXPECT_EQ(group.abrvNameFlags, 0x4001) << "justification 0 clears the earlier 2";
}

TEST_F(StaffGroupTest, ANewAbbreviatedNameAlignmentReplacesTheOldOne) {
    struct Row {
        utwobyte firstAlignment, firstJustification;
        utwobyte secondAlignment, secondJustification;
        utwobyte align, flags; // the words after the second call
    };
    // The old value must be cleared before the new one goes in. Merely adding the bits would turn
    // 1 and then 2 into 3, giving 0x4018 instead of 0x4010 for the alignment.
    const Row rows[] = {
        {1, 1, 2, 2, 0x4010, 0x0008}, // 1 then 2 is 2, not 3
        {7, 3, 4, 1, 0x4020, 0x0004},
        {2, 2, 2, 2, 0x4010, 0x0008},
    };
    for (const Row& row : rows) {
        TaviStaffGroup group(-1, 0);
        group.SetAbrvNamePos(0, 0, row.firstAlignment, row.firstJustification, 0);
        group.SetAbrvNamePos(0, 0, row.secondAlignment, row.secondJustification, 0);
        EXPECT_EQ(group.abrvNameAlign, row.align) << row.firstAlignment << " then " << row.secondAlignment;
        EXPECT_EQ(group.abrvNameFlags, row.flags) << row.firstJustification << " then " << row.secondJustification;
    }
}

// ---- Multi-staff instruments and chains ----

class InstrumentGroupTest : public StaffGroupTest {
protected:
    // A piano on staves 2 and 3: its named group 5 (measures 1-3, "Piano"), then group 6 (from 4
    // on, "Pno. II") and an unnamed group 4 of the same staves from 4 on; group 2 over 1-4.
    void SetUp() override {
        // The base version creates the document, so it has to run before any record is put.
        StaffGroupTest::SetUp();
        PutBlockText(document, 30, u"^font(Times)Piano");
        PutBlockText(document, 31, u"Pno. II");
        PutGroup(document, 0, 2, Group(1, 4));
        // This group has the same staves and measures as group 6 but a lower number, so a search
        // in number order meets it first. It has to be passed over for want of a name.
        PutGroup(document, 0, 4, Group(2, 3, 4));
        PutGroup(document, 0, 5, Group(2, 3, 1, 3, 30));
        PutGroup(document, 0, 6, Group(2, 3, 4, kGroupToTheEnd, 31));
        PutInstrument(document, 1, {2, 3}, 5);
    }
};

TEST_F(InstrumentGroupTest, TheGroupThatNamesAnInstrumentAtAMeasure) {
    struct Row {
        const char* sentence;
        uint16_t staff;
        twobyte measure;
        bool found;
        uint16_t group;
    };
    // At measure 2 the instrument's own group 5 applies. It ends at measure 3, so for measure 6
    // the search goes on to groups of exactly staves 2 and 3; group 2 also holds both, but spans
    // staves 1 to 4.
    const Row rows[] = {
        {"the base group covers measure 2", 3, 2, true, 5},
        {"from measure 4 the named group of the same staves (the unnamed one passed over)", 2, 6, true, 6},
        {"a staff of no instrument", 1, 2, false, 0},
    };
    for (const Row& row : rows) {
        TaviStaffGroup group(0, 0);
        EXPECT_EQ(bool(group.LoadMultiStaffInstrumentGroup(row.staff, row.measure)), row.found) << row.sentence;
        if (row.found) {
            EXPECT_EQ(group.GetGroupID(), row.group) << row.sentence;
        }
    }
    TaviStaffGroup base(0, 0);
    // No measure is given here: the answer is the group stored in the instrument's record,
    // whatever measures that group covers.
    ASSERT_TRUE(base.LoadBaseMultiStaffInstrumentGroup(3));
    EXPECT_EQ(base.GetGroupID(), 5);

    EXPECT_TRUE(Loaded(5).IsMultiStaffInstrumentGroup());
    EXPECT_TRUE(Loaded(6).IsMultiStaffInstrumentGroup());
    EXPECT_FALSE(Loaded(4).IsMultiStaffInstrumentGroup()) << "group 6 names the instrument there";
    EXPECT_FALSE(Loaded(2).IsMultiStaffInstrumentGroup());
}

TEST_F(InstrumentGroupTest, TheLinkBeforeAGroupInItsChain) {
    TaviStaffGroup previous(0, 0);
    // Group 5 is the previous link because it ends at measure 3, just before group 6 starts at 4,
    // and has the same staves and the same look.
    ASSERT_TRUE(previous.LoadPreviousInChain(Loaded(6)));
    EXPECT_EQ(previous.GetGroupID(), 5);

    EDTGroupSpec restyled = GetGroup(document, 0, 5);
    // Changing one display attribute of group 5 is enough to end the chain, although its staves
    // and measures still fit.
    restyled.displayAttributes[4] = 1;
    PutGroup(document, 0, 5, restyled);
    EXPECT_FALSE(previous.LoadPreviousInChain(Loaded(6))) << "another bracket style breaks the chain";
    EXPECT_FALSE(previous.LoadPreviousInChain(Loaded(5))) << "nothing ends before measure 1";
}

TEST_F(InstrumentGroupTest, InstrumentRecordsFoundByStaffAndBySlots) {
    PutInstrument(document, 2, {5, 6, 4}, 2);
    // Staff 6 now stands before staff 5. The slots follow the order of the instrument's record, 5,
    // 6, 4, so they come out as 6, 5, 4 and are not sorted.
    ASSERT_TRUE(simhost::SetStaffList(document, 0, {1, 2, 3, 4, 6, 5}));
    TaviMultiStaffInstGroup byStaff(0);
    ASSERT_TRUE(byStaff.LoadForInst(4));
    EXPECT_EQ(byStaff.GetCmper1(), 2);
    EXPECT_EQ(byStaff.ViewDocumentID(), document);
    EXPECT_EQ(byStaff.ViewPartID(), 0);
    EXPECT_EQ(byStaff.GetSlot(0), 6);
    EXPECT_EQ(byStaff.GetSlot(1), 5);
    EXPECT_EQ(byStaff.GetSlot(2), 4);
    TaviMultiStaffInstGroup bySlots(0);
    // Slots 2 and 3 hold staves 2 and 3, which is instrument 1. The last 0 matches its empty third
    // place.
    ASSERT_TRUE(bySlots.LoadForSlots(2, 3, 0));
    EXPECT_EQ(bySlots.GetCmper1(), 1);
    PutStaff(document, 7, Staff());
    PutInstrument(document, 3, {7}, 0); // staff 7 has no slot in the view: its slots are all 0
    TaviMultiStaffInstGroup none(0);
    EXPECT_FALSE(none.LoadForSlots(0, 0, 0)) << "slots all 0 match nothing";
    // Unused places in an instrument record hold 0, so a plain comparison with staff 0 would find
    // instrument 1. The request has to be refused before any search.
    EXPECT_FALSE(none.LoadForInst(0));
}

// ---- Names of a staff in an instrument ----

class InstrumentNameTest : public InstrumentGroupTest {
protected:
    // Staves 1 to 5 cover the different cases: 1 has a name but no instrument, 2 a name within the
    // piano, 3 only the piano's name, 4 a name in an instrument whose group has none, and 5 only a
    // group name. Group 8 shares text 30 with the piano's group.
    void SetUp() override {
        InstrumentGroupTest::SetUp();
        Name(1, 40, u"Flute");
        Name(2, 41, u"RH");
        Name(4, 42, u"[Left]");
        PutInstrument(document, 2, {4}, 7);
        PutGroup(document, 0, 7, Group(4, 4));
        PutInstrument(document, 3, {5}, 8);
        PutGroup(document, 0, 8, Group(5, 5, 1, kGroupToTheEnd, 30));
    }
    void Name(int16_t staff, uint16_t block, const std::u16string& text) {
        PutBlockText(document, block, text);
        // The staff's record is read and put back whole, so only its name number changes.
        EDTStaffSpec2014 record = GetStaff(document, staff);
        record.fullNameID = block;
        PutStaff(document, staff, record);
    }
};

TEST_F(InstrumentNameTest, InstrumentNamesComeFromTheGroupOrTheStaff) {
    struct Row {
        const char* sentence;
        uint16_t staff;
        twobyte upperCase;
        std::u16string name;
        twobyte inGroup;
    };
    const Row rows[] = {
        {"a staff of the piano: the group's name as plain text", 2, 0, u"Piano", 1},
        {"the same in upper case", 3, 1, u"PIANO", 1},
        {"a staff of no instrument: its own name", 1, 0, u"Flute", 0},
        {"its own name in upper case", 1, 1, u"FLUTE", 0},
    };
    for (const Row& row : rows) {
        TaviStaff staff(row.staff, 0);
        ASSERT_TRUE(staff.Load());
        // Begins at -1, which is neither of the expected answers, so both 0 and 1 show that the
        // call wrote the value.
        twobyte inGroup = -1;
        EXPECT_EQ(Text(staff.GetInstrumentName(row.upperCase, &inGroup)), row.name) << row.sentence;
        EXPECT_EQ(inGroup, row.inGroup) << row.sentence;
    }
    // The form with a measure is used without a Load. Measure 6 lies in the range of group 6,
    // which starts at 4, hence "Pno. II" and not "Piano". The second argument may be null when the
    // answer is not wanted.
    const TaviStaff later(2, 6, 0);
    EXPECT_EQ(Text(later.GetInstrumentName(0, nullptr)), u"Pno. II") << "the staff at measure 6";
}

TEST_F(InstrumentNameTest, AStaffOfAnotherDocumentIsNamedByItsOwnInstrument) {
    TaviStaff piano(2, 0);
    ASSERT_TRUE(piano.Load());
    const int16_t other = NewScore("Other", 3, 4); // no instruments, no names
    // The staff was loaded while the first document was current. Its name must still be looked up
    // there, as the second document has no instruments and would yield nothing, and the lookup
    // must not leave another document current.
    ASSERT_TRUE(Host::Get().SetCurrentDocument(other));
    twobyte inGroup = -1;
    EXPECT_EQ(Text(piano.GetInstrumentName(0, &inGroup)), u"Piano");
    EXPECT_EQ(inGroup, 1);
    EXPECT_EQ(Host::Get().CurrentDocument(), other) << "the current document stays current";
}

TEST_F(InstrumentNameTest, CombinedNamesOfInstrumentAndStaff) {
    struct Row {
        const char* sentence;
        uint16_t staff;
        twobyte upperCase;
        std::u16string name;
    };
    const Row rows[] = {
        {"a staff with a name of its own", 2, 0, u"Piano [RH]"},
        {"the same in upper case", 2, 1, u"PIANO [RH]"},
        {"a staff without a name of its own", 3, 0, u"Piano"},
        {"a staff name already in brackets", 5, 0, u"Piano"},
        {"an instrument whose group has no name: the staff's name alone", 4, 0, u"[Left]"},
        {"a staff of no instrument", 1, 0, u"Flute"},
    };
    for (const Row& row : rows) {
        TaviStaff staff(row.staff, 0);
        ASSERT_TRUE(staff.Load());
        EXPECT_EQ(Text(staff.GetCombinedInstrumentStaffName(row.upperCase)), row.name) << row.sentence;
    }
    // Staff 5 gets its name here, after the table has run. The group contributes "Piano" and the
    // staff "[Top]", whose brackets are used as they are.
    Name(5, 43, u"[Top]");
    TaviStaff bracketed(5, 0);
    ASSERT_TRUE(bracketed.Load());
    EXPECT_EQ(Text(bracketed.GetCombinedInstrumentStaffName(0)), u"Piano [Top]") << "no second pair of brackets";
}

// ---- Comparison and attributes ----

TEST_F(StaffGroupTest, GroupsFittedToTheViewCompareBySlots) {
    TaviStaffGroup fitted(-1, 1), plain(-1, 0);
    static_cast<EDTGroupSpec&>(fitted) = Group(1, 2);
    static_cast<EDTGroupSpec&>(plain) = Group(5, 6);
    SetSlots(fitted, 3, 4);
    SetSlots(plain, 3, 4);
    // The object on the left decides what is compared. A group fitted to the view looks at slots,
    // 3 and 4 on both sides, while a plain one looks at staff ids, 1 and 2 against 5 and 6, so
    // swapping the two changes the answer.
    EXPECT_TRUE(fitted.IsSame(plain)) << "same slots, other staves";
    EXPECT_FALSE(plain.IsSame(fitted)) << "a plain group compares staff ids";
    plain.groupAttributes[1] = 9;
    EXPECT_FALSE(fitted.IsSame(plain)) << "another group attribute";
    // The attribute is set back first, so that the name is the only difference left for the next
    // comparison.
    plain.groupAttributes[1] = 0;
    ASSERT_TRUE(plain.FullName().SetText_UTF8("Horns"));
    EXPECT_FALSE(fitted.IsSame(plain)) << "another name";

    // An object of another type is no ordinary mismatch: the answer is false, and an error is left
    // pending as well.
    EXPECT_FALSE(fitted.IsSame(TaviText()));
    EXPECT_EQ(PendingText(), "dynamic_cast failed.");
}

TEST_F(StaffGroupTest, AttributesAreCopiedIntoAnotherListWithTheNames) {
    PutBlockText(document, 20, u"Choir");
    PutBlockText(document, 21, u"Ch.");
    ASSERT_TRUE(simhost::SetStaffList(document, 8, {1, 2, 3, 4, 5, 6}));
    ASSERT_TRUE(simhost::SetStaffList(document, 9, {4, 3}));
    EDTGroupSpec record = Group(1, 6, 2, 5, 20, 21);
    record.groupAttributes[0] = 7;
    PutGroup(document, 8, 1, record);
    TaviStaffGroup source(1, 0);
    source.SetCmper1(8);
    ASSERT_TRUE(source.Load());

    TaviStaffGroup target(-1, 0);
    target.SetCmper1(9);
    // Slots 1 to 6 of list 8 are fitted into list 9, where only staves 3 and 4 remain. Measures
    // and attributes are taken over as they are.
    ASSERT_TRUE(target.CopyAttributes(source));
    EXPECT_EQ(target.firstStaff, 3);
    EXPECT_EQ(target.lastStaff, 4);
    EXPECT_EQ(target.startMeas, 2);
    EXPECT_EQ(target.groupAttributes[0], 7);
    // Deleting a group deletes its name texts too, so a copy that kept numbers 20 and 21 could
    // take the source's names away with it.
    EXPECT_NE(target.fullNameID, 20) << "the copy never names the source's texts";
    EXPECT_NE(target.abrvNameID, 21) << "the copy never names the source's texts";
    ASSERT_TRUE(target.Commit());
    // The number is read after Commit, since the target was made with -1 and has no real number
    // before that.
    const EDTGroupSpec stored = GetGroup(document, 9, target.GetGroupID());
    EXPECT_EQ(stored.endMeas, 5);
    EXPECT_NE(stored.fullNameID, 20) << "the copy has its own texts";
    EXPECT_EQ(Plain(TaviText(tag::BlockText, stored.fullNameID, 1)), u"Choir");
    EXPECT_EQ(Plain(TaviText(tag::BlockText, stored.abrvNameID, 1)), u"Ch.");

    PutStaff(document, 7, Staff());
    ASSERT_TRUE(simhost::SetStaffList(document, 9, {7}));
    TaviStaffGroup unmapped(-1, 0);
    unmapped.SetCmper1(9);
    // Finding no common staff is an expected outcome and answers false quietly. An argument of the
    // wrong type also answers false, but leaves an error pending.
    EXPECT_FALSE(unmapped.CopyAttributes(source)) << "none of the staves is in the list";
    EXPECT_EQ(Tavi::pException, nullptr) << "without an error";
    EXPECT_FALSE(unmapped.CopyAttributes(TaviText()));
    EXPECT_EQ(PendingText(), "dynamic_cast failed.");
}

// ---- Serialization and copies between documents ----

TEST_F(StaffGroupTest, FieldsOfAGroupAndShortFieldsOnRestore) {
    PutBlockText(document, 20, u"Strings");
    PutGroup(document, 0, 3, Group(3, 4, 1, kGroupToTheEnd, 20));
    const TaviStaffGroup group = Loaded(3);
    EXPECT_EQ(group.GetFieldSize(1, 2), 36);
    EXPECT_GE(group.GetFieldSize(2, 2), 12) << "the full name's own serialization";
    EXPECT_EQ(group.GetFieldSize(3, 2), 1) << "no abbreviated name: one zero byte";
    EXPECT_EQ(group.GetFieldSize(4, 2), 2);
    EXPECT_EQ(group.GetFieldSize(6, 2), 0);
    uint8_t absent = 0x55;
    EXPECT_TRUE(group.GetField(3, 2, &absent, 1));
    EXPECT_EQ(absent, 0);

    TaviStaffGroup target = Loaded(3);
    // Number 21 is set in the object alone, so that both name numbers are nonzero and differ from
    // the 0x1111 that the incoming bytes would put there.
    target.abrvNameID = 21;
    std::vector<uint8_t> longRecord(50, 0x11);
    // The field holds 50 bytes, but the record takes 36. The name numbers are held back because
    // the names travel as fields 2 and 3, and a number from elsewhere could point to an unrelated
    // text.
    ASSERT_TRUE(target.PutField(1, 2, longRecord.data(), fourbyte(longRecord.size())));
    EXPECT_EQ(target.fullNameID, 20) << "the name ids are kept";
    EXPECT_EQ(target.abrvNameID, 21) << "the name ids are kept";
    EXPECT_EQ(target.endMeas, 0x1111) << "36 bytes taken, the rest ignored";
    const twobyte slot = 5;
    // One byte is less than a slot needs. The call still succeeds, so a damaged or shorter field
    // does not stop a restore, but slot 3 stays.
    ASSERT_TRUE(target.PutField(4, 2, &slot, 1));
    EXPECT_EQ(target.GetFirstSlot(), 3) << "a short slot field changes nothing";
    const uint8_t shortText[5] = {1, 2, 3, 4, 5};
    ASSERT_TRUE(target.PutField(2, 2, shortText, sizeof shortText));
    EXPECT_EQ(Plain(target.FullName()), u"") << "a text field too short to hold a text empties the name";
    EXPECT_FALSE(target.PutField(6, 2, shortText, 1));
}

class GroupCopyTest : public StaffGroupTest {
protected:
    // The piano of staves 2 and 3 (slots 2 and 3) in the first document; a second document of
    // five staves listed 5, 4, 3, 2, 1 and four measures.
    void SetUp() override {
        StaffGroupTest::SetUp();
        PutBlockText(document, 30, u"Piano");
        PutBlockText(document, 31, u"Pno.");
        PutGroup(document, 0, 5, Group(2, 3, 1, kGroupToTheEnd, 30, 31));
        PutInstrument(document, 1, {2, 3}, 5);
        target = NewScore("Target", 5, 4);
        ASSERT_TRUE(simhost::SetStaffList(target, 0, {5, 4, 3, 2, 1}));
        // The target already uses number 30 for a different text. A copy that carried the number
        // over instead of the text would show "Other text" as the instrument's name.
        PutBlockText(target, 30, u"Other text");
        ASSERT_TRUE(Host::Get().SetCurrentDocument(document));
    }
    std::vector<uint8_t> SerializedInstrument() {
        // Takes no document: the instrument is loaded from whichever one is current, so callers
        // must make the source current first.
        TaviMultiStaffInstGroup source(1);
        EXPECT_TRUE(source.Load());
        std::vector<uint8_t> blob(size_t(source.GetSerializedSize()));
        EXPECT_TRUE(source.GetSerialized(blob.data(), fourbyte(blob.size()), 0));
        return blob;
    }
    // Restores blob as a new instrument of the target; answers its number.
    uint16_t RestoreInTarget(const std::vector<uint8_t>& blob) {
        EXPECT_TRUE(Host::Get().SetCurrentDocument(target));
        // Starting from kNewID makes Commit choose a free number, so an instrument already in the
        // target is not overwritten. The target stays current afterwards.
        TaviMultiStaffInstGroup copy(kNewID);
        EXPECT_TRUE(copy.PutSerialized(blob.data(), fourbyte(blob.size())));
        EXPECT_TRUE(copy.Commit());
        return copy.GetCmper1();
    }

    int16_t target = 0;
};

TEST_F(GroupCopyTest, AnInstrumentIsCopiedWithItsGroupAndTextsBySlot) {
    const uint16_t number = RestoreInTarget(SerializedInstrument());
    const auto copied = Get<EDTMultiStaffInstGroup>(target, tag::MultiStaffInstGroup, Key(number));
    // Staves are carried by position, not by id. The target lists 5, 4, 3, 2, 1, so slots 2 and 3
    // are staves 4 and 3, and the group follows the same way.
    EXPECT_EQ(copied.staves[0], 4) << "slot 2 of the target";
    EXPECT_EQ(copied.staves[1], 3) << "slot 3 of the target";
    EXPECT_EQ(copied.staves[2], 0);
    ASSERT_NE(copied.groupID, 0);
    const EDTGroupSpec group = GetGroup(target, 0, copied.groupID);
    EXPECT_EQ(group.firstStaff, 4);
    EXPECT_EQ(group.lastStaff, 3);
    EXPECT_EQ(group.endMeas, kGroupToTheEnd);
    EXPECT_EQ(group.displayAttributes[0], 3);
    ASSERT_NE(group.fullNameID, 0);
    EXPECT_EQ(Plain(TaviText(tag::BlockText, group.fullNameID, 1)), u"Piano");
    EXPECT_EQ(Plain(TaviText(tag::BlockText, group.abrvNameID, 1)), u"Pno.");
    EXPECT_EQ(Plain(TaviText(tag::BlockText, 30, 1)), u"Other text") << "the target's own text untouched";

    // The first restore left the target current, so the source must be chosen again before it is
    // serialized a second time.
    ASSERT_TRUE(Host::Get().SetCurrentDocument(document));
    RestoreInTarget(SerializedInstrument());
    // A group with the same slots, attributes and names is already there after the first copy. It
    // is used again, so the count stays at 1.
    EXPECT_EQ(Host::Get().RecordCount(target, tag::StaffGroup), 1u) << "the second copy finds the first group";
}

TEST_F(GroupCopyTest, ViewAndSlotsAreReadWithinTheirBounds) {
    TaviMultiStaffInstGroup instrument(1);
    ASSERT_TRUE(instrument.Load());
    // The ten bytes are five two-byte values: two for the view, then the three slots. A null
    // buffer asks for the length.
    EXPECT_EQ(instrument.GetSerializedDependentStruct(2, 2, nullptr, 0), 10);
    EXPECT_EQ(instrument.GetSerializedDependentStruct(4, 2, nullptr, 0), 0);
    uint8_t two[2] = {0xAA, 0xAA};
    // The answer is the full length even when the buffer is shorter, so a caller can tell that
    // bytes were left out.
    EXPECT_EQ(instrument.GetSerializedDependentStruct(2, 2, two, 2), 10) << "only the bytes given are written";

    struct Row {
        const char* sentence;
        std::vector<int16_t> values;
        bool answer;
        uint16_t first, second;
    };
    // The copy starts with staves 2 and 3. Slots that are all 0 or not given at all change
    // nothing, but slot 9, which has no staff in this six-staff score, clears the staves and
    // answers false.
    const Row rows[] = {
        {"slots 4 and 1 become the staves there", {1, 0, 4, 1, 0}, true, 4, 1},
        {"all slots 0 leave the staves", {1, 0, 0, 0, 0}, true, 2, 3},
        {"a field holding the view alone keeps the slots read with the record", {1, 0}, true, 2, 3},
        {"slots without staves clear the staves", {1, 0, 9, 0, 0}, false, 0, 0},
    };
    for (const Row& row : rows) {
        TaviMultiStaffInstGroup copy(1);
        ASSERT_TRUE(copy.Load());
        // The size is in bytes: the row with the view alone passes 4, the others pass 10.
        EXPECT_EQ(bool(copy.PutSerializedDependentStruct(2, 2, row.values.data(), fourbyte(row.values.size() * 2))),
                  row.answer)
            << row.sentence;
        EXPECT_EQ(copy.staves[0], row.first) << row.sentence;
        EXPECT_EQ(copy.staves[1], row.second) << row.sentence;
    }
}

TEST_F(GroupCopyTest, AnInstrumentWithoutAGroupTravelsWithoutOne) {
    // Replaces the piano's record from SetUp by one with the same staves and no group. Group 5 is
    // still in the source, yet it must not be taken along just because its staves match.
    PutInstrument(document, 1, {2, 3}, 0);
    const uint16_t number = RestoreInTarget(SerializedInstrument());
    EXPECT_EQ(Get<EDTMultiStaffInstGroup>(target, tag::MultiStaffInstGroup, Key(number)).groupID, 0);
    EXPECT_EQ(Host::Get().RecordCount(target, tag::StaffGroup), 0u);
}

// ---- Deleting a staff ----

TEST_F(StaffGroupTest, DeletingAStaffKeepsAFretInstrumentAnotherStaffPlaysOn) {
    EDTFretInstrument25_3 instrument{};
    instrument.data[0] = 1;
    Put(document, tag::FretInstrument, Key(3), instrument);
    // Both staves name the same instrument, so it may go only with the second of them. Removing it
    // with the first would leave staff 2 with a number that leads nowhere.
    for (int16_t number : {1, 2}) {
        EDTStaffSpec2014 record = Staff();
        record.staffFlags = kStaffTab;
        record.fretInstID = 3;
        PutStaff(document, number, record);
    }
    TaviStaff first(1, 0);
    ASSERT_TRUE(first.Load());
    ASSERT_TRUE(first.Delete());
    EXPECT_FALSE(Has(document, tag::Staff, Key(1)));
    EXPECT_TRUE(Has(document, tag::FretInstrument, Key(3))) << "staff 2 still plays on it";
    TaviStaff second(2, 0);
    ASSERT_TRUE(second.Load());
    ASSERT_TRUE(second.Delete());
    EXPECT_FALSE(Has(document, tag::FretInstrument, Key(3))) << "its last staff is gone";
}

} // namespace
