/*
 * Carries a staff group's attributes within the field-wise value of a multi-staff instrument. Both
 * variants hand field 2 to the base class but differ on field 3: the getter passes over it, while
 * the putter writes it into its own staff group. The putter has to be loaded first, because that
 * load fills the group its field writes and its commit work on.
 */
#include "score/TaviMultiStaffInstGroupSlots.h"

namespace {

constexpr twobyte kViewAndSlots = 2;
constexpr twobyte kNamedGroup = 3;
// The smallest serialized group: a blob header.
constexpr fourbyte kLeastGroupValue = 12;

} // namespace

tbool TaviMultiStaffInstGroupSlotsGetter::PutSerializedDependentStruct(twobyte n, utwobyte version, const void* in,
                                                                       fourbyte size) {
    if (n == kNamedGroup) return 1;
    if (n != kViewAndSlots) return 0;
    return TaviMultiStaffInstGroup::PutSerializedDependentStruct(n, version, in, size);
}

tbool TaviMultiStaffInstGroupSlotsAttributesPutter::OnLoadSuccessful() {
    group = TaviStaffGroup(twobyte(groupID), 0);
    if (!group.Load()) {
        Init(0);
        return 0;
    }
    return TaviMultiStaffInstGroup::OnLoadSuccessful();
}

// The base commit is not called, so slots taken from field 2 are not written by this step.
tbool TaviMultiStaffInstGroupSlotsAttributesPutter::Commit() {
    return group.Commit();
}

tbool TaviMultiStaffInstGroupSlotsAttributesPutter::PutSerializedDependentStruct(twobyte n, utwobyte version,
                                                                                 const void* in, fourbyte size) {
    if (!IsLoaded() || !group.IsLoaded()) return 0;
    if (n == kNamedGroup) return ExtractGroupAttributesFromSerialization(in, size);
    if (n != kViewAndSlots) return 0;
    return TaviMultiStaffInstGroup::PutSerializedDependentStruct(n, version, in, size);
}

tbool TaviMultiStaffInstGroupSlotsAttributesPutter::ExtractGroupAttributesFromSerialization(const void* data,
                                                                                            fourbyte size) {
    // A null value or one of 11 bytes answers 1 with the group untouched, so success does not
    // prove that attributes were taken.
    if (!data || size < kLeastGroupValue) return 1;
    // The group stays where it is in this document: only its attributes are taken.
    const twobyte firstStaff = group.firstStaff, lastStaff = group.lastStaff;
    const twobyte startMeas = group.startMeas, endMeas = group.endMeas;
    // This read can replace the position too, so the four saved values go back even when it
    // answers 0.
    const tbool taken = group.PutSerialized(data, size);
    group.firstStaff = firstStaff;
    group.lastStaff = lastStaff;
    group.startMeas = startMeas;
    group.endMeas = endMeas;
    // The stored slots follow the group's own staves again.
    group.GetSlots();
    return taken;
}
