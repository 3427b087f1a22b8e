// TaviRegion: construction, slots and staff lists, the iterator, durations, layers and caches.
// Comparison and geometry are in TaviRegionGeometry.cpp.
#include "score/TaviRegion.h"

#include "host/functions.h"
#include "runtime/TaviUtil.h"
#include "score/TaviMeas.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// Holds a region's two points and answers questions about its slots, measures and durations.
// Slot2Inst, Inst2Slot and DuraOfMeas read the staff and duration caches when these are filled and
// ask the host otherwise, and most other methods build on them. The caches describe one list and
// one span of measures, so code that changes the list drops the staff cache before it looks
// anything up. The iterator adds up measure durations as it moves forward, and InitNull marks it
// as standing nowhere.
constexpr twobyte kMaxSlot = 0x7FFF;
constexpr const char* kChangeToIUListWhere = "void TaviRegion::ChangeToIUList(const int)";

// Sums of EDU values are taken in 64 bits and kept inside what a 32-bit position can hold.
fourbyte ClampEdu(int64_t value) {
    return static_cast<fourbyte>(
        std::clamp<int64_t>(value, std::numeric_limits<fourbyte>::min(), std::numeric_limits<fourbyte>::max()));
}

} // namespace

// --- Construction ---

TaviRegion::TaviRegion() : EREGION{}, TaviDoc(TaviDoc::Current()) {
    Init(nullptr);
}

TaviRegion::TaviRegion(twobyte staff, twobyte measure) : TaviRegion() {
    Init(staff, 0, EXMEASRANGE{measure, 0, measure, kEndOfMeasure});
    // Init clears the iterator, so it can be started only afterwards.
    MoveFirstMeas(start.slot);
}

TaviRegion::TaviRegion(twobyte staff, utwobyte list, twobyte measure, fourbyte position) : TaviRegion() {
    Init(staff, list, EXMEASRANGE{measure, position, measure, position});
}

TaviRegion::TaviRegion(const TaviRegion& other) : EREGION(other), TaviDoc(other) {
    CloneThis(other);
}

TaviRegion::~TaviRegion() {
    CacheDispose();
}

TaviRegion& TaviRegion::operator=(const TaviRegion& other) {
    // Self-assignment leaves the caches in place; past this line they are dropped, because they
    // describe the old extent.
    if (this == &other) return *this;
    // Must come before CloneThis, so that the cached frames are released while the region still
    // carries its old document.
    CacheDispose();
    CloneThis(other);
    return *this;
}

// Leaves the three caches alone, so callers must have them empty: the copy constructor starts with
// none and the assignment drops them first.
void TaviRegion::CloneThis(const TaviRegion& other) {
    static_cast<EREGION&>(*this) = other;
    SetDocumentID(other.GetDocumentID());
    m_partID = other.m_partID;
    m_pageView = other.m_pageView;
    m_iterSlot = other.m_iterSlot;
    m_iterMeasure = other.m_iterMeasure;
    m_iterOffset = other.m_iterOffset;
    m_iterValid = other.m_iterValid;
    m_singleLayer = other.m_singleLayer;
    m_layer = other.m_layer;
}

void TaviRegion::Init(const EREGION* region) {
    const bool current = GetDocumentID() == FX_GetCurrentEnigmaDocument(kHostInterfaceVersion);
    m_partID = current ? FX_GetCurrentPartID(kHostInterfaceVersion) : 0;
    m_pageView = current ? TaviUtil::ZEPH_GetPageView() : 0;
    InitNull();
    m_singleLayer = 0;
    m_layer = 0;
    CacheDispose();
    static_cast<EREGION&>(*this) = region ? *region : EREGION{};
}

fourbyte TaviRegion::Init(twobyte staff, utwobyte list, const EXMEASRANGE& range) {
    Init(nullptr);
    start.iuList = list;
    end.iuList = list;
    // The lists are set above because Inst2Slot and MaxPossibleSlot search the start point's list.
    const twobyte slot = staff != 0 ? Inst2Slot(staff) : 0;
    start.slot = slot != 0 ? slot : 1;
    end.slot = slot != 0 ? slot : MaxPossibleSlot();
    start.meas = range.startMeas;
    start.pos = range.startPos;
    end.meas = range.endMeas;
    end.pos = range.endPos;
    return end.pos;
}

// --- Slots and staff lists ---

twobyte TaviRegion::Slot2Inst(twobyte slot) const {
    if (!m_staffCache.empty()) {
        // A filled cache is taken as the whole list: with three staves cached, slot 3 reads index
        // 2 and slot 4 answers 0 without asking the host.
        return slot >= 1 && size_t(slot) <= m_staffCache.size() ? m_staffCache[size_t(slot) - 1] : 0;
    }
    return SlotToInst(slot, start.iuList);
}

twobyte TaviRegion::Inst2Slot(twobyte staff) const {
    if (!m_staffCache.empty()) {
        const auto found = std::find(m_staffCache.begin(), m_staffCache.end(), staff);
        return found == m_staffCache.end() ? 0 : static_cast<twobyte>(found - m_staffCache.begin() + 1);
    }
    return InstToSlot(staff, start.iuList);
}

twobyte TaviRegion::MaxPossibleSlot() const {
    const TaviDocSwitch scope(*this);
    twobyte slot = 0;
    // The first empty slot ends the count, so staves in slots 1, 2 and 4 give 2. The bound keeps
    // slot + 1 within 0x7FFF.
    while (slot < kMaxSlot && Slot2Inst(static_cast<twobyte>(slot + 1)) != 0)
        ++slot;
    return slot;
}

twobyte TaviRegion::BotListInst() const {
    return Slot2Inst(MaxPossibleSlot());
}

tbool TaviRegion::DoesInstMatchTopBotPlaceHolder(twobyte staff, twobyte placeholder) const {
    if (placeholder == -1) return staff == Slot2Inst(1);
    if (placeholder == -2) return staff == BotListInst();
    return 0;
}

tbool TaviRegion::SlotIsValid(twobyte slot) const {
    const twobyte first = start.slot, last = end.slot;
    // The start slot may be the larger one, so the range is taken from the lower to the higher.
    return slot >= std::min(first, last) && slot <= std::max(first, last);
}

tbool TaviRegion::SetToSingleSlot(twobyte slot) {
    if (Slot2Inst(slot) == 0) return 0;
    start.slot = slot;
    end.slot = slot;
    return 1;
}

void TaviRegion::MaximizeVertical(utwobyte list) {
    const TaviDocSwitch scope(*this);
    InstCacheDispose(); // the slots below are those of the new list
    start.iuList = list;
    end.iuList = list;
    start.slot = 1;
    // Needs the new list in the start point, since the count runs over that list.
    end.slot = MaxPossibleSlot();
}

void TaviRegion::SetToEntireIUList(utwobyte list) {
    MaximizeVertical(list);
}

void TaviRegion::ChangeToIUList(int list) {
    const TaviDocSwitch scope(*this);
    InstCacheDispose();
    const utwobyte newList = static_cast<utwobyte>(list);
    // Both staves are read from the old lists before these are overwritten. If slot 2 of the old
    // list holds staff 6 and staff 6 has slot 5 in the new list, the point moves from slot 2 to
    // slot 5.
    const twobyte startStaff = FX_SlotToInst(start.slot, start.iuList, kHostInterfaceVersion);
    const twobyte endStaff = FX_SlotToInst(end.slot, end.iuList, kHostInterfaceVersion);
    start.iuList = newList;
    end.iuList = newList;
    start.slot = startStaff != 0 ? FX_InstToSlot(startStaff, newList, kHostInterfaceVersion) : 0;
    end.slot = endStaff != 0 ? FX_InstToSlot(endStaff, newList, kHostInterfaceVersion) : 0;
    if (start.slot == 0) {
        // The slot gets its replacement before the error is raised, so the region does not keep
        // slot 0.
        start.slot = 1;
        TaviUtil::ZEPH_RaiseAppError(kChangeToIUListWhere, "New first slot is zero.");
    }
    if (end.slot == 0) {
        end.slot = MaxPossibleSlot();
        TaviUtil::ZEPH_RaiseAppError(kChangeToIUListWhere, "New last slot is zero.");
    }
}

void TaviRegion::ResolveIULists() {
    if (end.iuList == start.iuList) return;
    const TaviDocSwitch scope(*this);
    const twobyte endStaff = FX_SlotToInst(end.slot, end.iuList, kHostInterfaceVersion);
    // Only the end staff needs testing, as the start slot already refers to the start list. Both
    // points are still unchanged when ChangeToIUList reads them.
    const bool inStartList = endStaff != 0 && FX_InstToSlot(endStaff, start.iuList, kHostInterfaceVersion) != 0;
    ChangeToIUList(inStartList ? start.iuList : 0);
}

twobyte TaviRegion::LastScrollViewSlot() const {
    if (start.iuList == 0) return end.slot;
    const twobyte staff = Slot2Inst(end.slot);
    // Asks for list 0 explicitly, because Inst2Slot would search the start point's list.
    return staff != 0 ? InstToSlot(staff, 0) : 0;
}

// --- Iterator ---

tbool TaviRegion::MoveFirstMeas(twobyte slot) {
    if (slot == 0) slot = start.slot;
    if (!SlotIsValid(slot)) {
        InitNull();
        return 0;
    }
    m_iterSlot = slot;
    m_iterMeasure = start.meas;
    // Negative when the region starts inside a measure. With a start position of 1024 in a measure
    // of 4096 EDU the offset is -1024, so position 1024 is duration position 0, and the next
    // measure gets offset 3072.
    m_iterOffset = ClampEdu(-int64_t(start.pos));
    m_iterValid = 1;
    return 1;
}

tbool TaviRegion::MoveNextMeas() {
    if (!m_iterValid || !SlotIsValid(m_iterSlot) || m_iterMeasure >= end.meas) {
        InitNull();
        return 0;
    }
    // The duration added is that of the measure being left, so this must come before the measure
    // number goes up.
    m_iterOffset = ClampEdu(int64_t(m_iterOffset) + DuraOfMeas(m_iterMeasure));
    ++m_iterMeasure;
    return 1;
}

void TaviRegion::InitNull() {
    m_iterSlot = 0;
    m_iterMeasure = 0;
    m_iterOffset = 0;
    m_iterValid = 0;
}

tbool TaviRegion::MoveToDuraPos(fourbyte d) {
    if (!m_iterValid || d < 0) {
        InitNull();
        return 0;
    }
    const TaviDocSwitch scope(*this);
    // The iterator only moves forward, so a target before the current measure restarts the walk
    // from the start measure; a later one continues from where it stands.
    if (d == 0 || d < m_iterOffset) MoveFirstMeas(m_iterSlot);
    // A measure holds positions from its offset up to, but not including, offset plus duration.
    // With offset -1024 and 4096 EDU, position 3071 stays and 3072 moves on. Running past the end
    // measure clears the iterator, which ends the loop and makes the answer false.
    while (m_iterValid && int64_t(d) >= int64_t(m_iterOffset) + DuraOfMeas(m_iterMeasure))
        MoveNextMeas();
    return m_iterValid;
}

// --- Durations ---

fourbyte TaviRegion::DuraOfMeas(twobyte measure) const {
    const int index = int(measure) - int(m_durationFirst);
    // Unlike the staff cache, a miss here still goes to the host, so measures outside the cached
    // span get an answer too.
    if (index >= 0 && size_t(index) < m_durationCache.size()) return m_durationCache[size_t(index)];
    return GetMeasureDuration(0, measure);
}

fourbyte TaviRegion::SelectedDuraOfMeas(twobyte measure) const {
    const twobyte first = start.meas, last = end.meas;
    if (measure < first || measure > last) return 0;
    const int64_t startPos = start.pos, endPos = end.pos;
    const bool finiteEnd = endPos != kEndOfMeasure;
    // The end position is inclusive, hence the + 1: 1024 to 2047 selects 1024 EDU. This case comes
    // first because the two below each cut only one side of the measure. An end lying before the
    // start gives 0, not a negative length.
    if (first == last && finiteEnd) return ClampEdu(std::max<int64_t>(0, endPos - startPos + 1));
    if (measure == first) return ClampEdu(std::max<int64_t>(0, DuraOfMeas(measure) - startPos));
    if (measure == last && finiteEnd) return ClampEdu(std::max<int64_t>(0, endPos + 1));
    return DuraOfMeas(measure);
}

fourbyte TaviRegion::SelectedDura() const {
    const TaviDocSwitch scope(*this);
    int64_t sum = 0;
    // The counter is an int because a twobyte could not step past an end measure of 0x7FFF to
    // finish the loop.
    for (int measure = start.meas; measure <= end.meas; ++measure)
        sum += SelectedDuraOfMeas(static_cast<twobyte>(measure));
    return ClampEdu(sum);
}

fourbyte TaviRegion::SelectedDuraOfCurrMeas() const {
    return m_iterValid ? SelectedDuraOfMeas(m_iterMeasure) : 0;
}

fourbyte TaviRegion::StartDuraOfMeas(twobyte measure) const {
    return measure == start.meas ? start.pos : 0;
}

fourbyte TaviRegion::EndDuraOfMeas(twobyte measure, tbool inclusive) const {
    if (measure != end.meas) return kEndOfMeasure;
    const fourbyte position = end.pos;
    // The open end is left out of the increment, since 0x7FFFFFFF + 1 would overflow.
    return inclusive && position != kEndOfMeasure ? position + 1 : position;
}

fourbyte TaviRegion::NextDuraPos() const {
    const fourbyte duration = DuraOfMeas(end.meas);
    const fourbyte position = end.pos;
    // In a measure of 4096 EDU an end of 1023 gives 1024, while 4095 or the open end gives 4096.
    if (position != kEndOfMeasure && int64_t(position) + 1 < duration) return position + 1;
    return duration;
}

tbool TaviRegion::IsFullMeasureSelected(twobyte measure) const {
    if (measure < start.meas || measure > end.meas) return 0;
    if (measure == start.meas && start.pos > 0) return 0;
    if (measure != end.meas || end.pos == kEndOfMeasure) return 1; // reaches the end of any measure
    // An end on the last EDU counts as full: 4095 + 1 reaches a duration of 4096.
    return int64_t(end.pos) + 1 >= DuraOfMeas(measure);
}

EMUSICPOINT TaviRegion::MusicPointOfMeasAtSlot(twobyte measure, twobyte slot) const {
    if (measure != start.meas) return EMUSICPOINT{start.iuList, slot, measure, 0};
    EMUSICPOINT point = start;
    point.slot = slot;
    return point;
}

fourbyte TaviRegion::SetFirstDuraPos(fourbyte position, twobyte staff) {
    const TaviDocSwitch scope(*this);
    // The record is loaded only to find out whether the start measure exists; its contents are not
    // used.
    TaviMeas measure(utwobyte(start.meas), 0);
    if (!measure.Load()) return 0;
    fourbyte limit = GetMeasureDuration(staff, start.meas);
    if (start.meas == end.meas) limit = std::min<fourbyte>(limit, end.pos);
    // The limit itself is excluded. It is answered even when the position is refused, so a caller
    // can tell by comparing the two.
    if (position < limit) start.pos = position;
    return limit;
}

void TaviRegion::AddEDUToEndAndExtendIfNeeded() {
    if (end.pos != kEndOfMeasure) {
        end.pos = end.pos + 1;
        // With 4096 EDU, an end of 4094 becomes 4095 and stays; 4095 becomes 4096 and goes on to
        // the next measure. In the document's last measure it remains at 4096.
        if (end.pos < DuraOfMeas(end.meas)) return;
    }
    if (end.meas < LastMeas()) {
        end.meas = static_cast<twobyte>(end.meas + 1);
        end.pos = 0;
    }
}

// --- Layers ---

void TaviRegion::SetSingleLayer(twobyte layer) {
    if (layer < 0 || layer >= FX_GetMaxLayers(kHostInterfaceVersion)) return;
    // Only the frames depend on the layer mode, which also sets how many frames each cell takes in
    // the cache index. The staff and duration caches stay valid.
    if (!m_singleLayer || m_layer != layer) TGFCacheDispose(); // cached for other layers
    m_singleLayer = 1;
    m_layer = layer;
}

void TaviRegion::SetMultiLayer() {
    if (m_singleLayer) TGFCacheDispose(); // cached for one layer only
    m_singleLayer = 0;
    m_layer = 0;
}

// --- Caches ---

void TaviRegion::InstCacheCreate() {
    const TaviDocSwitch scope(*this);
    InstCacheDispose(); // so that the lookups below ask the host
    // Collected in a local list because Slot2Inst trusts a cache that is not empty: after the
    // first push into m_staffCache, slot 2 would answer 0 and the loop would stop with one staff.
    std::vector<twobyte> staves;
    for (twobyte slot = 1; slot < kMaxSlot; ++slot) {
        const twobyte staff = Slot2Inst(slot);
        if (staff == 0) break;
        staves.push_back(staff);
    }
    m_staffCache = std::move(staves);
}

void TaviRegion::DuraCacheCreate() {
    const TaviDocSwitch scope(*this);
    DuraCacheDispose(); // so that the lookups below ask the host
    std::vector<fourbyte> durations;
    for (int measure = start.meas; measure <= end.meas; ++measure)
        durations.push_back(DuraOfMeas(static_cast<twobyte>(measure)));
    // Must match the first cached entry, as DuraOfMeas subtracts it to get the index: with a first
    // measure of 5, measure 7 reads index 2.
    m_durationFirst = start.meas;
    m_durationCache = std::move(durations);
}

// Leaves the points, the iterator and the layer mode as they are; later lookups go to the host
// until the caches are filled again.
void TaviRegion::CacheDispose() {
    TGFCacheDispose();
    InstCacheDispose();
    DuraCacheDispose();
}
