// Multi-staff instruments pasted by staff slots: a serialized instrument names the slots of its
// staves, and its staff group's attributes are written onto the instrument of the current
// document that sits in the same slots.
//
// TaviMultiStaffInstGroupSlotsGetter: a scratch instrument that reads a blob only to learn the
// stored slots (it makes no staff group).
// TaviMultiStaffInstGroupSlotsAttributesPutter: an instrument of the current document loaded with
// its staff group; a blob writes the group's attributes (its staves and measure range stay) and
// a commit stores the group alone.
#pragma once

#include "score/TaviStaffGroup.h"

class TaviMultiStaffInstGroupSlotsGetter : public TaviMultiStaffInstGroup {
public:
    explicit TaviMultiStaffInstGroupSlotsGetter(utwobyte number) : TaviMultiStaffInstGroup(number) {}

    // 2 (the view and the staves' slots) as an instrument takes it; 3 (the staff group) accepted
    // without effect; others 0.
    tbool PutSerializedDependentStruct(twobyte n, utwobyte version, const void* in, fourbyte size) override;
};

class TaviMultiStaffInstGroupSlotsAttributesPutter : public TaviMultiStaffInstGroup {
public:
    explicit TaviMultiStaffInstGroupSlotsAttributesPutter(utwobyte number) : TaviMultiStaffInstGroup(number) {}

    // Loads the instrument's staff group (list 0, the instrument's group id); then the base
    // bookkeeping. A group that does not load re-initialises the record and answers 0.
    tbool OnLoadSuccessful() override;
    // Commits the staff group only.
    tbool Commit() override;
    // Only while the instrument and its group are loaded (else 0): 3 takes the group's
    // attributes (ExtractGroupAttributesFromSerialization), 2 as an instrument takes it, others 0.
    tbool PutSerializedDependentStruct(twobyte n, utwobyte version, const void* in, fourbyte size) override;
    // A value of at least 12 bytes is read into the staff group, whose staves (+0, +2), measure
    // range (+32, +34) and stored slots then take back their values; a shorter one changes
    // nothing. 0 when the group refuses the value.
    tbool ExtractGroupAttributesFromSerialization(const void* data, fourbyte size);

    TaviStaffGroup& StaffGroup() { return group; }

private:
    TaviStaffGroup group{0, 0}; // list 0's group named by groupID, loaded by OnLoadSuccessful
};
