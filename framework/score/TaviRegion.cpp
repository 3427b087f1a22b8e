#include "score/TaviRegion.h"

#include "host/functions.h"
#include "runtime/TaviUtil.h"

#include <algorithm>

namespace {

constexpr twobyte kMaxSlot = 0x7FFF;
constexpr const char* kChangeToIUListWhere = "void TaviRegion::ChangeToIUList(const int)";

// Makes a document current for the life of the guard and puts back the one that was current.
class CurrentDocumentScope {
public:
    explicit CurrentDocumentScope(const TaviDoc& document) : previous_(document.SetFinaleToThisDocument()) {}
    ~CurrentDocumentScope() { TaviDoc(previous_).SetFinaleToThisDocument(); }
    CurrentDocumentScope(const CurrentDocumentScope&) = delete;
    CurrentDocumentScope& operator=(const CurrentDocumentScope&) = delete;

private:
    twobyte previous_;
};

} // namespace

TaviRegion::TaviRegion() : EREGION{}, TaviDoc(TaviDoc::Current()) {
    Init(nullptr);
}

void TaviRegion::Init(const EREGION* region) {
    const bool current = GetDocumentID() == FX_GetCurrentEnigmaDocument(kHostInterfaceVersion);
    m_partID = current ? FX_GetCurrentPartID(kHostInterfaceVersion) : 0;
    m_pageView = current ? TaviUtil::ZEPH_GetPageView() : 0;
    m_iterSlot = 0;
    m_iterMeasure = 0;
    m_iterOffset = 0;
    m_iterValid = 0;
    m_singleLayer = 0;
    m_layer = 0;
    static_cast<EREGION&>(*this) = region ? *region : EREGION{};
}

void TaviRegion::ResolveIULists() {
    if (end.iuList == start.iuList) return;
    const CurrentDocumentScope scope(*this);
    const twobyte endStaff = FX_SlotToInst(end.slot, end.iuList, kHostInterfaceVersion);
    const bool inStartList = endStaff != 0 && FX_InstToSlot(endStaff, start.iuList, kHostInterfaceVersion) != 0;
    ChangeToIUList(inStartList ? start.iuList : 0);
}

void TaviRegion::ChangeToIUList(int list) {
    const CurrentDocumentScope scope(*this);
    m_staffCache.clear();
    const utwobyte newList = static_cast<utwobyte>(list);
    const twobyte startStaff = FX_SlotToInst(start.slot, start.iuList, kHostInterfaceVersion);
    const twobyte endStaff = FX_SlotToInst(end.slot, end.iuList, kHostInterfaceVersion);
    start.iuList = newList;
    end.iuList = newList;
    start.slot = startStaff != 0 ? FX_InstToSlot(startStaff, newList, kHostInterfaceVersion) : 0;
    end.slot = endStaff != 0 ? FX_InstToSlot(endStaff, newList, kHostInterfaceVersion) : 0;
    if (start.slot == 0) {
        start.slot = 1;
        TaviUtil::ZEPH_RaiseAppError(kChangeToIUListWhere, "New first slot is zero.");
    }
    if (end.slot == 0) {
        end.slot = MaxPossibleSlot();
        TaviUtil::ZEPH_RaiseAppError(kChangeToIUListWhere, "New last slot is zero.");
    }
}

twobyte TaviRegion::Slot2Inst(twobyte slot) const {
    if (!m_staffCache.empty()) {
        return slot >= 1 && size_t(slot) <= m_staffCache.size() ? m_staffCache[size_t(slot) - 1] : 0;
    }
    const CurrentDocumentScope scope(*this);
    return FX_SlotToInst(slot, start.iuList, kHostInterfaceVersion);
}

twobyte TaviRegion::Inst2Slot(twobyte staff) const {
    if (!m_staffCache.empty()) {
        const auto found = std::find(m_staffCache.begin(), m_staffCache.end(), staff);
        return found == m_staffCache.end() ? 0 : static_cast<twobyte>(found - m_staffCache.begin() + 1);
    }
    const CurrentDocumentScope scope(*this);
    return FX_InstToSlot(staff, start.iuList, kHostInterfaceVersion);
}

twobyte TaviRegion::MaxPossibleSlot() const {
    twobyte slot = 0;
    while (slot < kMaxSlot && Slot2Inst(static_cast<twobyte>(slot + 1)) != 0)
        ++slot;
    return slot;
}
