/*
 * Keeps one score-expression staff list, which is spread over several records sharing one number:
 * lists of staves for score and parts, two more lists on older hosts, and a name. The outer class
 * passes loading, walking, committing, caching and deleting on to these parts and keeps their
 * numbers in step. A list element is a staff number, a negative placeholder for the top or bottom
 * staff, or 0 for an empty place. Between documents staves are matched by slot rather than by
 * number, so comparing and copying first convert staff to slot in the source and slot to staff
 * here.
 */
#include "markings/TaviScoreExprStaffList.h"

#include "host/functions.h"
#include "host/tags.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviRegion.h"

#include <algorithm>
#include <cstring>

namespace {

// Hosts from this version keep only the score and parts lists.
constexpr ufourbyte kTwoListsVersion = 0x0E000000;
// Elements per 12-byte record of a list.
constexpr int64_t kElementsPerRecord = 6;
// Staff lists 1-8 are the host's own; others are the user's, known by their names.
constexpr utwobyte kLastHostList = 8;
// Walks of staff-list numbers stop at the highest record number.
constexpr utwobyte kNoNextList = 0x7FFF;

bool IsHostList(utwobyte number) {
    return number >= 1 && number <= kLastHostList;
}

// The slot of staff counted from the region's first slot as 1; 0 outside the region.
twobyte RegionSlotOfInst(const TaviRegion& region, twobyte staff) {
    const twobyte slot = region.Inst2Slot(staff);
    if (slot == 0 || !region.SlotIsValid(slot)) return 0;
    // The smaller of the two slots is taken because a region may run either way. In a region over
    // slots 3 to 8, the staff in slot 5 gives 5 - 3 + 1 = 3.
    return twobyte(slot - std::min(region.start.slot, region.end.slot) + 1);
}

// The staff of a slot counted from the region's first slot as 1; 0 when none.
twobyte RegionInstOfSlot(const TaviRegion& region, twobyte slot) {
    // Inverse of RegionSlotOfInst: in a region whose lowest slot is 3, counted slot 3 becomes 3 +
    // 3 - 1 = 5.
    const twobyte absolute = twobyte(slot + std::min(region.start.slot, region.end.slot) - 1);
    return region.SlotIsValid(absolute) ? region.Slot2Inst(absolute) : 0;
}

} // namespace

// ---- TaviScoreExprStaffListData ----

TaviScoreExprStaffListData::TaviScoreExprStaffListData(twobyte type, utwobyte number, const TaviRegion* region)
    : TaviEnigmaVarArrayTemplate(ExTagForTypeForVersion(type), number, kNewRecord, 0), listType(type), region(region) {}

ufourbyte TaviScoreExprStaffListData::ExTagForTypeForVersion(twobyte type) {
    if (type == kScoreList) return tag::ScoreExprStaffListScore;
    if (type == kPartsList) return tag::ScoreExprStaffListParts;
    return 0;
}

// Counts two-byte places, empty ones included, so it can exceed the number of staves held. No
// data, or a negative size, counts as 0.
int64_t TaviScoreExprStaffListData::ElementCount() const {
    return GetPtr() ? int64_t(std::max<fourbyte>(DataSize(), 0) / fourbyte(sizeof(twobyte))) : 0;
}

// An index out of range gives 0, the same value as an empty place, so callers must take the end of
// the list from ElementCount.
twobyte TaviScoreExprStaffListData::Inst(int64_t index) const {
    if (index < 0 || index >= ElementCount()) return 0;
    twobyte value;
    std::memcpy(&value, static_cast<const unsigned char*>(GetPtr()) + index * 2, sizeof value);
    return value;
}

// An element equal to staff matches directly, so a placeholder passed as staff finds itself. A
// placeholder element stands for a real staff only when a region is given to resolve top and
// bottom; with a null region the match is purely by number.
tbool TaviScoreExprStaffListData::IsInstInList(twobyte staff, const TaviRegion* inRegion) const {
    const TaviDocSwitch current(*this);
    for (int64_t index = 0, count = ElementCount(); index < count; ++index) {
        const twobyte element = Inst(index);
        if (element == staff) return 1;
        if (element < 0 && staff > 0 && inRegion && inRegion->DoesInstMatchTopBotPlaceHolder(staff, element)) return 1;
    }
    return 0;
}

void TaviScoreExprStaffListData::SlotList(TaviVarArray<twobyte>& slots) const {
    slots.SetNewSize(0);
    const int64_t count = ElementCount();
    if (count == 0 || !slots.AllocPtr(uint64_t(count) * sizeof(twobyte))) return;
    const TaviDocSwitch current(*this);
    for (int64_t index = 0; index < count; ++index) {
        const twobyte element = Inst(index);
        // Placeholders and empty places have no slot and pass through unchanged. With a region,
        // slots count from its first slot and a staff outside it becomes 0; without one the host
        // numbers the slots.
        if (element < 1)
            slots[uint64_t(index)] = element;
        else
            slots[uint64_t(index)] =
                region ? RegionSlotOfInst(*region, element) : FX_InstToSlot(element, 0, kHostInterfaceVersion);
    }
}

// Converts the slots in place, so the caller's array holds staves afterwards. The return value is
// not the number of staves but the places needed to store them in whole records: 7 positive staves
// give (7 + 5) / 6 * 6 = 12.
int64_t TaviScoreExprStaffListData::SlotList2InstList(TaviVarArray<twobyte>& slots, int64_t count) const {
    if (count <= 0) return 0;
    count = std::min<int64_t>(count, int64_t(slots.Count()));
    const TaviDocSwitch current(*this);
    int64_t positive = 0;
    for (int64_t index = 0; index < count; ++index) {
        twobyte& element = slots[uint64_t(index)];
        if (element > 0)
            element = region ? RegionInstOfSlot(*region, element) : FX_SlotToInst(element, 0, kHostInterfaceVersion);
        if (element > 0) ++positive;
    }
    if (positive == 0) return 0;
    return (positive + kElementsPerRecord - 1) / kElementsPerRecord * kElementsPerRecord;
}

// Gives the other list's elements as staff numbers valid in this document. In the same document
// they are taken as they are. Otherwise a staff that sits in slot 2 there becomes whichever staff
// sits in slot 2 here. The count is set separately and may differ from the size of the returned
// vector.
std::vector<twobyte> TaviScoreExprStaffListData::ConvertedElements(const TaviScoreExprStaffListData& other,
                                                                   bool sameDocument, int64_t& count) const {
    count = other.ElementCount();
    std::vector<twobyte> elements;
    if (sameDocument) {
        for (int64_t index = 0; index < count; ++index)
            elements.push_back(other.Inst(index));
        return elements;
    }
    TaviVarArray<twobyte> slots;
    other.SlotList(slots);
    const int64_t converted = SlotList2InstList(slots, int64_t(slots.Count()));
    if (slots.Count() != 0) count = converted;
    for (uint64_t index = 0; index < slots.Count(); ++index)
        elements.push_back(slots[index]);
    return elements;
}

tbool TaviScoreExprStaffListData::IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const {
    const auto* list = dynamic_cast<const TaviScoreExprStaffListData*>(&other);
    if (!list) return TaviAppError("TaviScoreExprStaffListData::IsSame", "Invalid input type.").Raise();
    int64_t count = 0;
    const std::vector<twobyte> elements = ConvertedElements(*list, cache.IsFromCurrentDocument() != 0, count);
    if (ElementCount() != count) return 0;
    // Order does not matter, and empty places are skipped. The null region means a placeholder
    // must be present as itself and is not matched by the staff it would resolve to.
    return std::all_of(elements.begin(), elements.end(),
                       [this](twobyte staff) { return staff == 0 || IsInstInList(staff, nullptr); });
}

tbool TaviScoreExprStaffListData::CopyAttributes(const TaviEnigmaData& other) {
    const auto* list = dynamic_cast<const TaviScoreExprStaffListData*>(&other);
    if (!list) return TaviAppError("TaviScoreExprStaffListData::CopyAttributes", "Invalid input type.").Raise();
    int64_t count = 0;
    const bool sameDocument = list->GetDocumentID() == GetDocumentID();
    const std::vector<twobyte> elements = ConvertedElements(*list, sameDocument, count);
    const uint64_t bytes = InciSize(uint64_t(std::max<int64_t>(count, 0)) * sizeof(twobyte));
    if (!SetNewSize(bytes)) return 0;
    SetElementCount(-1);
    if (bytes == 0) return 1;
    // Zeroing first makes the places left over after the last staff read as empty.
    std::memset(GetPtr(), 0, bytes);
    auto* places = reinterpret_cast<unsigned char*>(GetPtr());
    int64_t placed = 0;
    for (const twobyte staff : elements) {
        // The buffer was sized from count while elements may hold more entries, so this stop keeps
        // the copy inside it. Skipping zeros closes gaps: 3, 0, 5 is stored as 3, 5, 0.
        if (placed == count) break;
        if (staff == 0) continue;
        std::memcpy(places + placed * 2, &staff, sizeof staff);
        ++placed;
    }
    return 1;
}

// ---- TaviScoreExprStaffListName ----

ufourbyte TaviScoreExprStaffListName::ExTagForVersion() {
    return tag::ScoreExprStaffListName;
}

// ---- TaviScoreExprStaffList ----

TaviScoreExprStaffList::TaviScoreExprStaffList(const TaviRegion* region, utwobyte number)
    : TaviEnigmaData(0, number, 0, 0, kHostInterfaceVersion, 1),
      scoreList(TaviScoreExprStaffListData::kScoreList, number, region),
      partsList(TaviScoreExprStaffListData::kPartsList, number, region),
      list4(TaviScoreExprStaffListData::kList4, number, region),
      list8(TaviScoreExprStaffListData::kList8, number, region), name(number) {
    Init(0);
}

bool TaviScoreExprStaffList::UsesOldLists() {
    return Tavi::FinaleVersion < kTwoListsVersion;
}

// The order must be the same in both overloads, because IsSame and CopyAttributes pair the lists
// of two objects by index.
std::vector<TaviScoreExprStaffListData*> TaviScoreExprStaffList::Lists() {
    if (UsesOldLists()) return {&scoreList, &partsList, &list4, &list8};
    return {&scoreList, &partsList};
}

std::vector<const TaviScoreExprStaffListData*> TaviScoreExprStaffList::Lists() const {
    if (UsesOldLists()) return {&scoreList, &partsList, &list4, &list8};
    return {&scoreList, &partsList};
}

std::vector<TaviEnigmaData*> TaviScoreExprStaffList::Parts() {
    const auto lists = Lists();
    std::vector<TaviEnigmaData*> parts(lists.begin(), lists.end());
    parts.push_back(&name);
    return parts;
}

// Unlike Parts, this includes the two older lists on every host, so that resetting and renumbering
// reach all members even when record operations leave some out.
std::array<TaviEnigmaData*, 5> TaviScoreExprStaffList::EveryPart() {
    return {&scoreList, &partsList, &list4, &list8, &name};
}

std::vector<const TaviEnigmaData*> TaviScoreExprStaffList::Parts() const {
    const auto lists = Lists();
    std::vector<const TaviEnigmaData*> parts(lists.begin(), lists.end());
    parts.push_back(&name);
    return parts;
}

const TaviScoreExprStaffListData* TaviScoreExprStaffList::ListOfType(twobyte type) const {
    for (const auto* list : Lists())
        if (list->GetListType() == type) return list;
    return nullptr;
}

void TaviScoreExprStaffList::Init(twobyte newInci) {
    TaviEnigmaData::Init(newInci);
    for (TaviEnigmaData* part : EveryPart())
        part->Init(0);
}

// The new-record number stays in place until Commit replaces it with the number a part received.
void TaviScoreExprStaffList::InitNew(twobyte newInci) {
    SetStaffListCmper(kNewRecord);
    Init(newInci);
}

void TaviScoreExprStaffList::InitZero() {
    SetStaffListCmper(kNoRecord);
    Init(0);
}

// Each part loads and commits under its own copy of the number, so assigning cmper1 alone would
// leave the parts on another list.
void TaviScoreExprStaffList::SetStaffListCmper(utwobyte number) {
    cmper1 = number;
    for (TaviEnigmaData* part : EveryPart())
        part->SetCmper1(number);
}

// One part found is enough, since a list may lack some of its records. Every part is tried even
// after a success.
tbool TaviScoreExprStaffList::Load() {
    tbool any = 0;
    for (TaviEnigmaData* part : Parts())
        if (part->Load()) any = 1;
    SetDocumentID(TaviDoc::Current().GetDocumentID());
    loaded = any;
    return any;
}

tbool TaviScoreExprStaffList::LoadFromCache(TaviEnigmaCache& cache, EDataID& target, twobyte& copied) {
    tbool any = 0;
    for (TaviEnigmaData* part : Parts()) {
        EDataID partTarget{};
        twobyte partCopied = 0;
        if (!part->LoadFromCache(cache, partTarget, partCopied)) continue;
        // The first part found supplies the target and copied values for the whole list; later
        // parts are loaded but do not change them.
        if (!any) {
            target = partTarget;
            copied = partCopied;
        }
        any = 1;
    }
    if (any) SetDocumentID(cache.GetSourceDocument());
    loaded = any;
    return any;
}

// Each part steps to its own next record and the smallest number wins, so a list with only some
// parts is not passed over. If the score list steps to 12 and the name to 9, list 9 is loaded, and
// LoadCmper brings all parts back to 9.
tbool TaviScoreExprStaffList::LoadNext() {
    utwobyte next = kNoNextList;
    for (TaviEnigmaData* part : Parts())
        if (part->LoadNext()) next = std::min(next, part->GetCmper1());
    if (next > kNoNextList - 1) {
        Init(0);
        return 0;
    }
    // A walk from a new list (0xFFFF) starts below every number.
    if (twobyte(next) > twobyte(cmper1)) return LoadCmper(next);
    // Loading a number not above the current one could make a walk repeat forever, so an error is
    // raised instead.
    return TaviAppError("TaviScoreExprStaffList::LoadNext", "Next is the same as this.").Raise();
}

tbool TaviScoreExprStaffList::LoadCmper(utwobyte number) {
    SetStaffListCmper(number);
    // Resetting before the load keeps a part with no record under the new number from showing the
    // previous list's content.
    Init(0);
    return Load();
}

tbool TaviScoreExprStaffList::Commit() {
    tbool listCommitted = 0;
    for (TaviScoreExprStaffListData* list : Lists()) {
        if (!list->Commit()) continue;
        listCommitted = 1;
        // The first list stored for a new staff list passes its number to all parts before the
        // next one commits. If the score list receives 12, the parts list and name are then
        // written under 12 too, not under numbers of their own.
        if (cmper1 == kNewRecord && list->IsLoaded()) SetStaffListCmper(list->GetCmper1());
    }
    if (!name.Commit()) return listCommitted;
    if (cmper1 == kNewRecord && name.IsLoaded()) SetStaffListCmper(name.GetCmper1());
    return 1;
}

tbool TaviScoreExprStaffList::Delete() {
    tbool any = 0;
    for (TaviEnigmaData* part : Parts())
        if (part->Delete()) any = 1;
    return any;
}

// Parts not loaded are skipped, so a list with nothing loaded succeeds. The first failure ends the
// loop, whereas PutTargetIDInCache goes on through the remaining parts and reports the failure at
// the end.
tbool TaviScoreExprStaffList::CacheThis(TaviEnigmaCache& cache, twobyte withDependents, twobyte noUpdate) {
    for (TaviEnigmaData* part : Parts())
        if (part->IsLoaded() && !part->CacheThis(cache, withDependents, noUpdate)) return 0;
    return 1;
}

tbool TaviScoreExprStaffList::PutTargetIDInCache(const EDataID& target, TaviEnigmaCache& cache) const {
    tbool all = 1;
    for (const TaviEnigmaData* part : Parts())
        if (part->IsLoaded() && !part->PutTargetIDInCache(target, cache)) all = 0;
    return all;
}

tbool TaviScoreExprStaffList::IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const {
    const auto* list = dynamic_cast<const TaviScoreExprStaffList*>(&other);
    if (!list) return TaviAppError("TaviScoreExprStaffList::IsSame", "Input is wrong type.").Raise();
    if (!UsesOldLists()) {
        // If either list is the host's own, the numbers alone decide: 3 equals 3 whatever the
        // names, and 3 never equals 12. Two user lists are compared by name, without looking at
        // their staves.
        if (IsHostList(cmper1) || IsHostList(list->cmper1)) return cmper1 == list->cmper1;
        return name.IsSame(list->name, cache);
    }
    const auto mine = Lists();
    const auto theirs = list->Lists();
    for (size_t index = 0; index < mine.size(); ++index)
        if (!mine[index]->IsSame(*theirs[index], cache)) return 0;
    return name.IsSame(list->name, cache);
}

tbool TaviScoreExprStaffList::CopyAttributes(const TaviEnigmaData& other) {
    const auto* list = dynamic_cast<const TaviScoreExprStaffList*>(&other);
    if (!list) return TaviAppError("TaviScoreExprStaffList::CopyAttributes", "Input is wrong type.").Raise();
    const auto mine = Lists();
    const auto theirs = list->Lists();
    // A failure returns at once, leaving the lists before it already copied and the name
    // untouched.
    for (size_t index = 0; index < mine.size(); ++index)
        if (!mine[index]->CopyAttributes(*theirs[index])) return 0;
    return name.CopyText(list->name);
}

twobyte TaviScoreExprStaffList::SetEDataID(EDataID& id) const {
    id = EDataID{};
    id.word[0] = cmper1;
    id.word[1] = 0;
    return 4;
}

// Sets the number on all parts but loads nothing; Load has to follow before the staves can be
// read.
void TaviScoreExprStaffList::GetFromEDataID(const EDataID& id) {
    SetStaffListCmper(id.word[0]);
    inci = 0;
}

tbool TaviScoreExprStaffList::IsThis(const EDataID& id) const {
    return id.word[0] == cmper1;
}

// The list types serve as bits, so the result tells which lists hold the staff: one on both the
// score and parts lists carries both bits, and 0 means none does.
twobyte TaviScoreExprStaffList::IsInstInList(twobyte staff, const TaviRegion* region) const {
    twobyte bits = 0;
    for (const auto* list : Lists())
        if (list->IsInstInList(staff, region)) bits = twobyte(bits | list->GetListType());
    return bits;
}

// A result of 0 can mean a type this host does not use, an index past the end or an empty place.
twobyte TaviScoreExprStaffList::Inst(twobyte type, int64_t index) const {
    const TaviScoreExprStaffListData* list = ListOfType(type);
    return list ? list->Inst(index) : 0;
}
