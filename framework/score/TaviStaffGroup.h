// Staff groups and multi-staff instruments.
//
// TaviStaffGroup: a bracket or brace over a run of staves of a staff list for a range of measures
// ('SDNG' {list, group id, inci}), with its full and abbreviated name text blocks. Besides its
// staff ids it keeps the slots of its first and last staff in its list, so that a group read in
// one view can be written in another by slot (fit to view: Commit turns the slots back into the
// staves of list 0 of the current view).
//
// TaviMultiStaffInstGroup: one instrument shown on up to three staves ('otMG'), pointing at the
// staff group of list 0 that carries the instrument's name. It records the slots of its staves in
// list 0 of the view it was read in, so that a copy in another document finds its staves by slot.
#pragma once

#include "host/staff_groups.h"
#include "host/tags.h"
#include "markings/TaviText.h"
#include "records/TaviOther.h"

class TaviRegion;

class TaviStaffGroup : public TaviDetailTemplate<EDTGroupSpec, tag::StaffGroup> {
public:
    // A group of list 0 with that id (-1: a new group); fitToView: Commit refits the group to the
    // current view first (see FitToCurrentView). Nothing is loaded.
    TaviStaffGroup(twobyte groupID, twobyte fitToView);

    // ---- Record operations ----

    // The record's Init with incidence 0 (the argument is not used); both names new and empty;
    // slots 0.
    void Init(twobyte inci) override;
    // Group id 0xFFFF (a new group of the same list), then Init.
    void InitNew(twobyte inci) override;
    // The record, then the slots and the name texts (false when a name does not load).
    tbool Load() override;
    // The next group of the same list, with its slots and names. Past the list's last group the
    // wrapper stays on the list as a new group and answers false.
    tbool LoadNext() override;
    // The record, then the slots.
    tbool Create() override;
    // Fit to view: refits first (false ends). Then the names, then the record.
    tbool Commit() override;
    // The names, then the record.
    tbool Delete() override;
    // Takes source's record, its staves fitted into this group's list (false, without an error,
    // when they cannot be), its names' attributes into this group's own names.
    tbool CopyAttributes(const TaviEnigmaData& source) override;
    // Same staves (by staff id, or by stored slots for a fit-to-view group), the same words at 6
    // to 20 and the same names (through cache).
    tbool IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const override;
    using TaviEnigmaData::IsSame;
    // Keeps both name ids, zero-fills the record and copies min(n, 36) bytes of source.
    tbool CopyButSaveIDs(const void* source, fourbyte n) override;
    void InitForPutSerialized() override;
    // The group id: groups are referred to by it (the list is cmper1).
    utwobyte PrimaryID() const override;
    // A group travels with its names and slots.
    tbool IsSerializedValueASerialization() const override { return 1; }

    // Field-wise serialization: 1 the record, 2 / 3 the full / abbreviated name (one zero byte
    // without text), 4 / 5 the first / last slot.
    fourbyte GetFieldSize(twobyte field, utwobyte version) const override;
    tbool GetField(twobyte field, utwobyte version, void* out, fourbyte size) const override;
    tbool PutField(twobyte field, utwobyte version, const void* in, fourbyte size) override;

    // ---- Names ----

    // Reads both name texts: a name id 0 gives a new, empty text. False when a name does not load.
    tbool LoadNames();
    // Commits both names; each id becomes its text's id when the text holds text, else 0.
    tbool SaveNames();
    tbool SaveOneName(TaviText& name, utwobyte& id);
    // Deletes each loaded name with a non-zero id and clears the id; false when a delete fails.
    tbool DeleteNames();

    // ---- Staves, slots and regions ----

    // The slots of the first and last staff in the group's list (0 when absent).
    void GetSlots();
    // Turns the stored slots into the staves of list 0 of the current view and clamps the measure
    // range to the document (an end at or after the last measure becomes to-the-end). False when
    // the group starts after the last measure or a stored slot has no staff.
    tbool FitToCurrentView();
    // Fits the staves first..last of list into this group's list: from both ends inwards, the
    // first staves that this group's list holds. False when the slots are missing or reversed or
    // no staff in the range is in this group's list.
    tbool FitIntoIUList(utwobyte first, utwobyte last, utwobyte list);
    // The region slot of the first (last) staff of the group, walking from its top (bottom), that
    // the region's list holds; 0 when none.
    twobyte FirstSlotInRegionList(const TaviRegion& region) const;
    twobyte LastSlotInRegionList(const TaviRegion& region) const;
    // The group shares slots and measures with the region (inclusive ends).
    tbool OverlapsRegion(const TaviRegion& region) const;
    // Both of the group's end staves lie in the region's slot range.
    tbool StavesContainedByRegion(const TaviRegion& region) const;
    // Gives the abbreviated name its own position: offsets (EVPU), alignment (0-7), justification
    // (0-3), expand. Alignment (bits 0x0038 of abrvNameAlign) and justification (bits 0x000C of
    // abrvNameFlags) replace the earlier values; the other bits of both words are kept.
    void SetAbrvNamePos(twobyte hOffset, twobyte vOffset, utwobyte alignment, utwobyte justification, twobyte expand);

    // ---- Multi-staff instruments and chains ----

    // Whether this group is the named group of the multi-staff instrument of its first staff at
    // its start measure.
    tbool IsMultiStaffInstrumentGroup() const;
    // Loads the group named by the first multi-staff instrument that holds staff.
    tbool LoadBaseMultiStaffInstrumentGroup(utwobyte staff);
    // Loads the group that names the multi-staff instrument of staff at measure: the base group
    // when it covers the measure, else another group of the same staves with a full name that
    // covers it.
    tbool LoadMultiStaffInstrumentGroup(utwobyte staff, twobyte measure);
    // Loads the group before next in its chain: same staves, same display attributes, ending on
    // the measure before next starts.
    tbool LoadPreviousInChain(const TaviStaffGroup& next);

    // ---- Members ----

    utwobyte GetList() const { return cmper1; }
    utwobyte GetGroupID() const { return cmper2; }
    void SetGroupID(utwobyte id) { cmper2 = id; }
    twobyte GetFirstSlot() const { return firstSlot; }
    twobyte GetLastSlot() const { return lastSlot; }
    tbool IsFitToView() const { return fitToView; }
    TaviText& FullName() { return fullName; }
    const TaviText& FullName() const { return fullName; }
    TaviText& AbbreviatedName() { return abbrvName; }
    const TaviText& AbbreviatedName() const { return abbrvName; }

private:
    bool CoversMeasure(twobyte measure) const;
    bool SameStaves(const TaviStaffGroup& other) const;

    TaviText fullName{tag::BlockText, 0, 0};  // text block of the full name (fullNameID)
    TaviText abbrvName{tag::BlockText, 0, 0}; // text block of the abbreviated name (abrvNameID)
    twobyte firstSlot = 0;                    // slot of firstStaff in the group's list (GetSlots); 0 = none
    twobyte lastSlot = 0;                     // slot of lastStaff in the group's list
    tbool fitToView = 0;                      // set by the constructor: Commit refits to the current view
};

class TaviMultiStaffInstGroup : public TaviOtherTemplate<EDTMultiStaffInstGroup, tag::MultiStaffInstGroup> {
public:
    // The instrument record of that number; nothing loaded.
    explicit TaviMultiStaffInstGroup(utwobyte number);

    // The record's Init with incidence 0 (the argument is not used); document, part and slots 0.
    void Init(twobyte inci) override;
    // The record operation, then OnLoadSuccessful.
    tbool Load() override;
    tbool LoadNext() override;
    // Notes the current view and the slots of the three staves in list 0 there. 1.
    virtual tbool OnLoadSuccessful();
    tbool IsSerializedValueASerialization() const override { return 1; }

    // LoadNext from where the wrapper stands until a record names staff.
    tbool LoadForInst(utwobyte staff);
    // LoadNext until a record whose slots are not all 0 and are (s1, s2, s3).
    tbool LoadForSlots(twobyte s1, twobyte s2, twobyte s3);
    // Whether one of the three staves is staff (0 is never one).
    bool HoldsStaff(utwobyte staff) const;

    // Dependent structures: 2 the view and slots (10 bytes), 3 the named staff group of list 0.
    fourbyte GetSerializedDependentStruct(twobyte n, utwobyte version, void* out, fourbyte size) const override;
    tbool PutSerializedDependentStruct(twobyte n, utwobyte version, const void* in, fourbyte size) override;

    twobyte ViewDocumentID() const { return viewDocument; }
    twobyte ViewPartID() const { return viewPart; }
    twobyte GetSlot(int index) const { return slots[index]; }

private:
    twobyte viewDocument = 0;     // document of the view it was loaded in
    twobyte viewPart = 0;         // part id of that view (0 = score)
    twobyte slots[3] = {0, 0, 0}; // slots of staves[0..2] in list 0 of that view; 0 = none
};
