/*
 * Keeps a staff group record together with its two name texts and the slots of its first and last
 * staff, and finds the groups that belong to multi-staff instruments. Loading reads the record,
 * derives the slots from the staff ids and then reads the names; committing stores the names
 * before the record, because the record holds their ids. Slots carry a group from one view to
 * another: they are serialized beside the record, and a group made with fitToView gets its staff
 * ids back from them on Commit. The instrument record does the same for its three staves and
 * carries its named group as a nested serialization.
 */
#include "score/TaviStaffGroup.h"

#include "host/functions.h"
#include "runtime/TaviException.h"
#include "score/TaviNameText.h"
#include "score/TaviPartView.h"
#include "score/TaviRegion.h"

#include <algorithm>
#include <cstring>

namespace {

enum GroupField : twobyte {
    kRecordField = 1,
    kFullNameField = 2,
    kAbbreviatedNameField = 3,
    kFirstSlotField = 4,
    kLastSlotField = 5,
};

// Byte ranges of the group record compared by IsSame (the words at 6 to 20) and by the chain
// search (the display attributes, words at 10 to 18).
constexpr size_t kAttributesFrom = 6, kAttributesTo = 22;
constexpr size_t kDisplayFrom = 10, kDisplayTo = 20;

// The abbreviated name's alignment (in its alignment word) and justification (in its flags).
constexpr utwobyte kAlignmentBits = 0x0038;
constexpr utwobyte kJustificationBits = 0x000C;

// The range is half open: from 10 to 20 compares the five words at 10, 12, 14, 16 and 18.
bool SameBytes(const EDTGroupSpec& a, const EDTGroupSpec& b, size_t from, size_t to) {
    return std::memcmp(reinterpret_cast<const char*>(&a) + from, reinterpret_cast<const char*>(&b) + from, to - from) ==
           0;
}

twobyte SlotOf(twobyte staff, utwobyte list) {
    return FX_InstToSlot(staff, list, kHostInterfaceVersion);
}

twobyte StaffAt(twobyte slot, utwobyte list) {
    return FX_SlotToInst(slot, list, kHostInterfaceVersion);
}

// Walking the slots from..to of list by step (+1 or -1), the first staff that also has a slot in
// `in`; 0 when none.
twobyte FirstStaffHeldBy(twobyte from, twobyte to, int step, utwobyte list, utwobyte in) {
    // The end test turns with the direction, so one loop serves both the search from the top and
    // the one from the bottom.
    for (int slot = from; step > 0 ? slot <= to : slot >= to; slot += step) {
        const twobyte staff = StaffAt(twobyte(slot), list);
        if (staff != 0 && SlotOf(staff, in) != 0) return staff;
    }
    return 0;
}

// Walking the slots from..to of list by step, the region slot of the first staff the region's
// list holds; 0 when none.
twobyte FirstRegionSlot(twobyte from, twobyte to, int step, utwobyte list, const TaviRegion& region) {
    // Slot 0 means that an end staff has no place in the list, so there is no range to walk.
    if (from == 0 || to == 0) return 0;
    for (int slot = from; step > 0 ? slot <= to : slot >= to; slot += step) {
        const twobyte staff = StaffAt(twobyte(slot), list);
        if (staff == 0) continue;
        if (const twobyte regionSlot = region.Inst2Slot(staff); regionSlot != 0) return regionSlot;
    }
    return 0;
}

} // namespace

// The group id goes into cmper2 and the list, 0 at first, into cmper1. With fitToView, Commit
// takes the staves from the slots and IsSame compares slots instead of staff ids.
TaviStaffGroup::TaviStaffGroup(twobyte groupID, twobyte fitToView)
    : TaviDetailTemplate(0, utwobyte(groupID), 0), fitToView(fitToView) {
    Init(0);
}

// ---- Record operations ----

void TaviStaffGroup::Init(twobyte) {
    // The argument is not used; the incidence is 0 also when LoadNext passes -1. Callers set
    // cmper1 and cmper2 before Init and load right after it, so both keys have to survive this
    // call.
    TaviEnigmaData::Init(0);
    // The names start new, so that a name put into the group is created, never written over the
    // text of a group read before.
    tbool missing = 0;
    TaviNameText::Load(fullName, 0, missing);
    TaviNameText::Load(abbrvName, 0, missing);
    firstSlot = lastSlot = 0;
}

void TaviStaffGroup::InitNew(twobyte inci) {
    cmper2 = kNewRecord;
    Init(inci);
}

tbool TaviStaffGroup::Load() {
    // The slots are set before the names are read, so a name that does not load makes this return
    // 0 with the record and its slots already in place.
    if (!TaviEnigmaData::Load()) return 0;
    GetSlots();
    return LoadNames();
}

tbool TaviStaffGroup::LoadNext() {
    // The walk is meant for one list: a next record that belongs to another list counts as the
    // end. The list is then put back and the rest reset to a new record, so nothing of the foreign
    // group stays behind.
    const utwobyte list = cmper1;
    if (TaviEnigmaData::LoadNext() && cmper1 == list) {
        GetSlots();
        // A name that does not load does not end a walk over the list's groups.
        LoadNames();
        return 1;
    }
    cmper1 = list;
    InitNew(-1);
    return 0;
}

tbool TaviStaffGroup::Create() {
    if (!TaviEnigmaData::Create()) return 0;
    GetSlots();
    return 1;
}

tbool TaviStaffGroup::Commit() {
    // Each step must succeed before the next. Fitting comes first so that a group without a place
    // in the view is refused before any name text is stored.
    if (fitToView && !FitToCurrentView()) return 0;
    if (!SaveNames()) return 0;
    return TaviEnigmaData::Commit();
}

tbool TaviStaffGroup::Delete() {
    // The names go first, while the record still gives their ids; if one cannot be deleted, the
    // record stays.
    if (!DeleteNames()) return 0;
    return TaviEnigmaData::Delete();
}

tbool TaviStaffGroup::CopyAttributes(const TaviEnigmaData& source) {
    const auto* group = dynamic_cast<const TaviStaffGroup*>(&source);
    if (!group)
        return TaviAppError("virtual tbool TaviStaffGroup::CopyAttributes(const TaviEnigmaData &)",
                            "dynamic_cast failed.")
            .Raise();
    // Only staves that this group's own list holds can be taken over. When none is left the copy
    // is refused before any attribute has changed.
    if (!FitIntoIUList(utwobyte(group->firstStaff), utwobyte(group->lastStaff), group->cmper1)) return 0;
    fullName.CopyAttributes(group->fullName);
    abbrvName.CopyAttributes(group->abbrvName);
    // The whole record is copied over this one, so the staves just fitted are kept aside and put
    // back afterwards.
    const twobyte first = firstStaff, last = lastStaff;
    CopyEnigmaData(static_cast<const EDTGroupSpec*>(group), sizeof(EDTGroupSpec));
    firstStaff = first;
    lastStaff = last;
    // The copy also brought in the source's text ids. They are replaced by the ids of this group's
    // own texts, or by 0 where no text is loaded, so that two groups do not share one text.
    fullNameID = fullName.IsLoaded() ? fullName.GetCmper1() : 0;
    abrvNameID = abbrvName.IsLoaded() ? abbrvName.GetCmper1() : 0;
    return 1;
}

tbool TaviStaffGroup::IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const {
    const auto* group = dynamic_cast<const TaviStaffGroup*>(&other);
    if (!group)
        return TaviAppError("virtual tbool TaviStaffGroup::IsSame(const TaviEnigmaData &, TaviEnigmaCache &) const",
                            "dynamic_cast failed.")
            .Raise();
    // A group fitted to the view it is written in is placed by its slots, not its staff ids.
    const bool staves = fitToView ? firstSlot == group->firstSlot && lastSlot == group->lastSlot : SameStaves(*group);
    // The record tests come first; the names are compared only when staves and attributes agree.
    if (!staves || !SameBytes(*this, *group, kAttributesFrom, kAttributesTo)) return 0;
    return fullName.Compare(group->fullName, cache, 1) && abbrvName.Compare(group->abbrvName, cache, 1);
}

tbool TaviStaffGroup::CopyButSaveIDs(const void* source, fourbyte n) {
    EDTGroupSpec& record = *this;
    // The ids refer to this group's own texts, so they outlast the copy. The zero fill clears what
    // a short source does not reach, and a longer source is cut at the record's size.
    const utwobyte keptFull = record.fullNameID, keptAbbreviated = record.abrvNameID;
    std::memset(&record, 0, sizeof record);
    if (source && n > 0) std::memcpy(&record, source, std::min<size_t>(size_t(n), sizeof record));
    record.fullNameID = keptFull;
    record.abrvNameID = keptAbbreviated;
    return 1;
}

void TaviStaffGroup::InitForPutSerialized() {
    // With a null source nothing is copied: the record becomes zero except for its name ids, ready
    // for PutField.
    CopyButSaveIDs(nullptr, fourbyte(sizeof(EDTGroupSpec)));
}

utwobyte TaviStaffGroup::PrimaryID() const {
    return cmper2;
}

// ---- Field-wise serialization ----

fourbyte TaviStaffGroup::GetFieldSize(twobyte field, utwobyte) const {
    switch (field) {
    case kRecordField:
        return fourbyte(sizeof(EDTGroupSpec));
    case kFullNameField:
        return TaviNameText::FieldSize(fullName);
    case kAbbreviatedNameField:
        return TaviNameText::FieldSize(abbrvName);
    case kFirstSlotField:
    case kLastSlotField:
        return fourbyte(sizeof(twobyte));
    default:
        return 0;
    }
}

tbool TaviStaffGroup::GetField(twobyte field, utwobyte version, void* out, fourbyte size) const {
    const fourbyte needed = GetFieldSize(field, version);
    // A field number that is not known has size 0 and is refused here, which is why the code after
    // the switch below has only the two slot fields left to handle.
    if (needed <= 0 || !out || size < needed) return 0;
    switch (field) {
    case kRecordField:
        return GetEnigmaData(out, size_t(needed));
    case kFullNameField:
    case kAbbreviatedNameField:
        return TaviNameText::GetField(field == kFullNameField ? fullName : abbrvName, field, "TaviStaffGroup::GetField",
                                      out, size);
    default:
        break;
    }
    const twobyte slot = field == kFirstSlotField ? firstSlot : lastSlot;
    std::memcpy(out, &slot, sizeof slot);
    return 1;
}

tbool TaviStaffGroup::PutField(twobyte field, utwobyte, const void* in, fourbyte size) {
    switch (field) {
    case kRecordField:
        // An empty field leaves the record as it was and still counts as success.
        if (in && size >= 1) CopyButSaveIDs(in, size);
        return 1;
    case kFullNameField:
        return TaviNameText::PutField(fullName, in, size);
    case kAbbreviatedNameField:
        return TaviNameText::PutField(abbrvName, in, size);
    case kFirstSlotField:
    case kLastSlotField:
        // A short field leaves the slot as it was.
        if (in && size >= fourbyte(sizeof(twobyte)))
            std::memcpy(field == kFirstSlotField ? &firstSlot : &lastSlot, in, sizeof(twobyte));
        return 1;
    default:
        return 0;
    }
}

// ---- Names ----

tbool TaviStaffGroup::LoadNames() {
    tbool missing = 0;
    // Both loads run before their results are combined, so a missing full name does not keep the
    // abbreviated one from being read.
    const tbool full = TaviNameText::Load(fullName, fullNameID, missing);
    const tbool abbreviated = TaviNameText::Load(abbrvName, abrvNameID, missing);
    return full && abbreviated;
}

tbool TaviStaffGroup::SaveOneName(TaviText& name, utwobyte& id) {
    return TaviNameText::Commit(name, id);
}

tbool TaviStaffGroup::SaveNames() {
    utwobyte full = fullNameID, abbreviated = abrvNameID;
    // If the full name fails, the abbreviated one is not tried. Both ids are written back even
    // then, so an id taken by a full name that was stored is not lost when the abbreviated name
    // fails.
    const tbool saved = SaveOneName(fullName, full) && SaveOneName(abbrvName, abbreviated);
    fullNameID = full;
    abrvNameID = abbreviated;
    return saved;
}

tbool TaviStaffGroup::DeleteNames() {
    // Each id is cleared as soon as its text is gone, so a failure on the second name does not
    // leave the record pointing at a deleted first one.
    if (fullNameID != 0 && fullName.IsLoaded()) {
        if (!fullName.Delete()) return 0;
        fullNameID = 0;
    }
    if (abrvNameID != 0 && abbrvName.IsLoaded()) {
        if (!abbrvName.Delete()) return 0;
        abrvNameID = 0;
    }
    return 1;
}

// ---- Staves, slots and regions ----

void TaviStaffGroup::GetSlots() {
    // Slots count within the group's own list, cmper1, and have to be derived again whenever the
    // staves or the list change.
    firstSlot = SlotOf(firstStaff, cmper1);
    lastSlot = SlotOf(lastStaff, cmper1);
}

tbool TaviStaffGroup::FitToCurrentView() {
    const twobyte lastMeasure = TaviDoc::Current().LastMeas();
    if (startMeas > lastMeasure) return 0;
    // The slots are looked up in list 0, not in cmper1. The staves and the end measure are changed
    // only after every test has passed, so a refused group keeps its old range.
    const twobyte first = StaffAt(firstSlot, 0), last = StaffAt(lastSlot, 0);
    if (first == 0 || last == 0) return 0;
    // A group that reaches the last measure is made open-ended. With 40 measures, an end of 40 or
    // 55 becomes kGroupToTheEnd, while 39 stays 39.
    if (endMeas >= lastMeasure) endMeas = kGroupToTheEnd;
    firstStaff = first;
    lastStaff = last;
    return 1;
}

tbool TaviStaffGroup::FitIntoIUList(utwobyte first, utwobyte last, utwobyte list) {
    const twobyte from = SlotOf(twobyte(first), list), to = SlotOf(twobyte(last), list);
    if (from == 0 || to == 0 || to < from) return 0;
    // The range shrinks from both ends to the staves that this group's list also holds. If list
    // has staves 4, 7, 2, 9 in slots 1 to 4 and cmper1 holds only 7 and 2, a range from 4 to 9
    // becomes 7 to 2: slots give the order, not staff ids.
    const twobyte top = FirstStaffHeldBy(from, to, 1, list, cmper1);
    const twobyte bottom = FirstStaffHeldBy(to, from, -1, list, cmper1);
    if (top == 0 || bottom == 0) return 0;
    firstStaff = top;
    lastStaff = bottom;
    GetSlots();
    return 1;
}

twobyte TaviStaffGroup::FirstSlotInRegionList(const TaviRegion& region) const {
    return FirstRegionSlot(firstSlot, lastSlot, 1, cmper1, region);
}

twobyte TaviStaffGroup::LastSlotInRegionList(const TaviRegion& region) const {
    // The same walk from the bottom up, so the ends are swapped and the step is -1.
    return FirstRegionSlot(lastSlot, firstSlot, -1, cmper1, region);
}

tbool TaviStaffGroup::OverlapsRegion(const TaviRegion& region) const {
    const twobyte first = FirstSlotInRegionList(region), last = LastSlotInRegionList(region);
    if (first == 0 || last == 0) return 0;
    const twobyte regionStart = region.start.slot, regionEnd = region.end.slot;
    // The region's slots may come in either order, hence max and min. For region slots 3 to 5, a
    // group at 5 to 8 overlaps and one at 6 to 8 does not. Measures are compared below with both
    // ends included.
    if (first > std::max(regionStart, regionEnd) || last < std::min(regionStart, regionEnd)) return 0;
    return startMeas <= region.end.meas && endMeas >= region.start.meas;
}

tbool TaviStaffGroup::StavesContainedByRegion(const TaviRegion& region) const {
    const twobyte first = FirstSlotInRegionList(region), last = LastSlotInRegionList(region);
    if (first == 0 || last == 0) return 0;
    // Only the outermost staves that the region's list holds are tested; measures play no part
    // here.
    return region.SlotIsValid(first) && region.SlotIsValid(last);
}

// Alignment is cut to 3 bits and placed at bits 3 to 5, justification to 2 bits at bits 2 and 3,
// so a larger value cannot spill into other flags. Alignment 5 is stored as 0x28, justification 2
// as 0x08.
void TaviStaffGroup::SetAbrvNamePos(twobyte hOffset, twobyte vOffset, utwobyte alignment, utwobyte justification,
                                    twobyte expand) {
    abrvNameHOffset = hOffset;
    abrvNameVOffset = vOffset;
    // The new alignment and justification replace the old ones; the other bits stay.
    abrvNameAlign = utwobyte((abrvNameAlign & ~kAlignmentBits) | ((alignment & 7) << 3) | kGroupAbrvNamePosSet);
    const utwobyte expandBit = expand ? kGroupAbrvNameExpand : 0;
    abrvNameFlags = utwobyte((abrvNameFlags & ~(kGroupAbrvNameExpand | kJustificationBits)) | expandBit |
                             ((justification & 3) << 2));
}

// ---- Multi-staff instruments and chains ----

bool TaviStaffGroup::CoversMeasure(twobyte measure) const {
    return measure >= startMeas && measure <= endMeas;
}

bool TaviStaffGroup::SameStaves(const TaviStaffGroup& other) const {
    return firstStaff == other.firstStaff && lastStaff == other.lastStaff;
}

tbool TaviStaffGroup::IsMultiStaffInstrumentGroup() const {
    // The search runs in a separate object because it overwrites the one it is called on. This
    // group qualifies only if its first staff and start measure lead back to its own id.
    TaviStaffGroup working(0, 0);
    return working.LoadMultiStaffInstrumentGroup(utwobyte(firstStaff), startMeas) && working.cmper2 == cmper2;
}

tbool TaviStaffGroup::LoadBaseMultiStaffInstrumentGroup(utwobyte staff) {
    TaviMultiStaffInstGroup instrument(0);
    if (!instrument.LoadForInst(staff)) return 0;
    // The id must be in place before Init and Load, which read the group it names in the list
    // cmper1 already holds.
    cmper2 = instrument.groupID;
    Init(0);
    return Load();
}

tbool TaviStaffGroup::LoadMultiStaffInstrumentGroup(utwobyte staff, twobyte measure) {
    if (!LoadBaseMultiStaffInstrumentGroup(staff)) return 0;
    if (CoversMeasure(measure)) return 1;
    const utwobyte baseID = cmper2;
    const twobyte baseFirst = firstStaff, baseLast = lastStaff;
    // The base group does not reach this measure, so the list is walked from its start for another
    // named group on the same staves. If the base covers measures 1 to 10 and such a group 11 to
    // 20, measure 15 finds the second. When none fits, the last LoadNext has reset this object, so
    // the base group is no longer in it.
    cmper2 = 0;
    Init(0);
    while (LoadNext()) {
        const bool named = fullNameID != 0 && fullName.IsLoaded() && !fullName.IsEmpty();
        if (cmper2 != baseID && firstStaff == baseFirst && lastStaff == baseLast && CoversMeasure(measure) && named)
            return 1;
    }
    return 0;
}

tbool TaviStaffGroup::LoadPreviousInChain(const TaviStaffGroup& next) {
    // This object is reset before next is read, so next must be a different object.
    InitNew(0);
    cmper1 = next.cmper1;
    cmper2 = 0;
    while (LoadNext()) {
        // The previous group has to end in the measure right before: if next starts at 17, only an
        // end of 16 matches.
        if (endMeas == next.startMeas - 1 && SameStaves(next) && SameBytes(*this, next, kDisplayFrom, kDisplayTo))
            return 1;
    }
    return 0;
}

// ---- TaviMultiStaffInstGroup ----

namespace {

// Dependent structures of an instrument record.
constexpr twobyte kViewAndSlots = 2;
constexpr twobyte kNamedGroup = 3;

// The view and slots as they travel: document, part and the three slots, 2 bytes each.
constexpr size_t kViewAndSlotsBytes = 10;

} // namespace

TaviMultiStaffInstGroup::TaviMultiStaffInstGroup(utwobyte number) : TaviOtherTemplate(number, 0) {
    Init(0);
}

void TaviMultiStaffInstGroup::Init(twobyte) {
    TaviEnigmaData::Init(0);
    viewDocument = viewPart = 0;
    std::fill(std::begin(slots), std::end(slots), twobyte(0));
}

tbool TaviMultiStaffInstGroup::Load() {
    if (!TaviEnigmaData::Load()) return 0;
    return OnLoadSuccessful();
}

tbool TaviMultiStaffInstGroup::LoadNext() {
    if (!TaviEnigmaData::LoadNext()) return 0;
    return OnLoadSuccessful();
}

tbool TaviMultiStaffInstGroup::OnLoadSuccessful() {
    // Slots mean something only within one view, so the document and part they were taken in are
    // kept with them.
    viewDocument = TaviDoc::Current().GetDocumentID();
    viewPart = FX_GetCurrentPartID(kHostInterfaceVersion);
    for (int i = 0; i < 3; ++i)
        slots[i] = staves[i] != 0 ? SlotOf(twobyte(staves[i]), 0) : 0;
    return 1;
}

bool TaviMultiStaffInstGroup::HoldsStaff(utwobyte staff) const {
    // Unused entries hold 0, so without the first test staff 0 would match any instrument with a
    // free entry.
    return staff != 0 && (staves[0] == staff || staves[1] == staff || staves[2] == staff);
}

tbool TaviMultiStaffInstGroup::LoadForInst(utwobyte staff) {
    // The search goes on from the record the object holds now; only a fresh object with number 0
    // looks through them from the start.
    while (LoadNext())
        if (HoldsStaff(staff)) return 1;
    return 0;
}

tbool TaviMultiStaffInstGroup::LoadForSlots(twobyte s1, twobyte s2, twobyte s3) {
    while (LoadNext()) {
        // An instrument with no staff in the current view has three zero slots and is passed over,
        // so a search for 0, 0, 0 finds nothing. The slots must match in order.
        const bool anySlot = slots[0] != 0 || slots[1] != 0 || slots[2] != 0;
        if (anySlot && slots[0] == s1 && slots[1] == s2 && slots[2] == s3) return 1;
    }
    return 0;
}

fourbyte TaviMultiStaffInstGroup::GetSerializedDependentStruct(twobyte n, utwobyte, void* out, fourbyte size) const {
    if (n == kViewAndSlots) {
        if (!out) return fourbyte(kViewAndSlotsBytes);
        const twobyte values[5] = {viewDocument, viewPart, slots[0], slots[1], slots[2]};
        // A small buffer receives only what fits and a negative size copies nothing; the full size
        // of 10 is returned in both cases.
        std::memcpy(out, values, std::min(size_t(std::max<fourbyte>(size, 0)), kViewAndSlotsBytes));
        return fourbyte(kViewAndSlotsBytes);
    }
    if (n != kNamedGroup) return 0;
    TaviStaffGroup group(twobyte(groupID), 0);
    return group.LoadAndGetValueForSerialization(out, size);
}

tbool TaviMultiStaffInstGroup::PutSerializedDependentStruct(twobyte n, utwobyte, const void* in, fourbyte size) {
    if (n == kViewAndSlots) {
        // Starting from the present values lets a short block replace only what it brings: 6 bytes
        // set the document, the part and the first slot.
        twobyte values[5] = {viewDocument, viewPart, slots[0], slots[1], slots[2]};
        if (in && size > 0) std::memcpy(values, in, std::min(size_t(size), kViewAndSlotsBytes));
        viewDocument = values[0];
        viewPart = values[1];
        std::copy(values + 2, values + 5, slots);
        // The staves are found again by their slots in list 0 of the current view.
        if (slots[0] != 0 || slots[1] != 0 || slots[2] != 0)
            for (int i = 0; i < 3; ++i)
                staves[i] = utwobyte(StaffAt(slots[i], 0));
        // One staff found is enough. With three zero slots the staves are not looked up and stay
        // as they were.
        return staves[0] != 0 || staves[1] != 0 || staves[2] != 0;
    }
    if (n != kNamedGroup) return 0;
    // The group is written as a new group placed by its stored slots in the current view.
    TaviStaffGroup group(-1, 1);
    TaviStaffGroup scratch(-1, 0);
    // The instrument takes the id returned for the group written here, replacing the one its
    // record held before.
    groupID = group.PutAndCommitValueForSerialization(in, size, scratch, 0, 0);
    return 1;
}
