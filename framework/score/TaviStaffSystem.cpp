#include "score/TaviStaffSystem.h"

#include "host/functions.h"
#include "runtime/TaviException.h"
#include "score/TaviMeas.h"
#include "score/TaviStaff.h"

#include <algorithm>

namespace {

constexpr twobyte kLastSystemNumber = 0x7FFF;
constexpr uint64_t kMeasRangeUnits = 4096 + 1; // the text and its terminator

} // namespace

TaviStaffSystem::TaviStaffSystem()
    : TaviOtherTemplate(kNoSystem, 0), view(FX_GetCurrentPartID(kHostInterfaceVersion)) {}

TaviStaffSystem::TaviStaffSystem(utwobyte system) : TaviStaffSystem() {
    cmper1 = system;
    if (system == kNoSystem) return;
    if (!Load()) TaviLoadEDataFailed("TaviStaffSystem::TaviStaffSystem", GetTag()).Raise();
}

TaviStaffSystem::TaviStaffSystem(twobyte measure, twobyte updateLayout, twobyte startSystem)
    : TaviStaffSystem(utwobyte(FindStaffSystemNum(measure, updateLayout, startSystem))) {}

tbool TaviStaffSystem::Reload() {
    loaded = 0;
    return Load();
}

twobyte TaviStaffSystem::FindStaffSystemNum(twobyte measure, twobyte updateLayout, twobyte startSystem) {
    if (updateLayout) FX_UpdateLayout(1, 0, kHostInterfaceVersion);
    TaviStaffSystem system;
    twobyte number = startSystem;
    for (; number < kLastSystemNumber; ++number) {
        system.cmper1 = utwobyte(number);
        if (!system.Reload()) break;
        if (system.startMeas == 0 || system.endMeas == 0) {
            // Not laid out yet: the host lays out from the system's first measure, then it is read again.
            FX_UpdateLayout(std::max<twobyte>(system.startMeas, 1), 0, kHostInterfaceVersion);
            if (!system.Reload()) break;
        }
        if (system.startMeas <= measure && measure < system.endMeas) break;
    }
    return number;
}

twobyte TaviStaffSystem::NumSlots() const {
    twobyte slots = 0;
    while (slots < kLastSystemNumber && SlotToInst(twobyte(slots + 1), cmper1) != 0)
        ++slots;
    return slots;
}

tbool TaviStaffSystem::IsFirst(twobyte measure) const {
    return measure == startMeas;
}

tbool TaviStaffSystem::IsLast(twobyte measure) const {
    return measure == endMeas - 1;
}

tbool TaviStaffSystem::IsBottomStaff(twobyte staff) const {
    const twobyte slot = InstToSlot(staff, cmper1);
    return slot != 0 && SlotToInst(twobyte(slot + 1), cmper1) == 0;
}

tbool TaviStaffSystem::HasMultipleVisibleStaves(twobyte measure, fourbyte position) const {
    twobyte visible = 0;
    for (twobyte slot = 1; visible < 2; ++slot) {
        const twobyte staff = SlotToInst(slot, cmper1);
        if (staff == 0) break;
        if (!TaviStaff(utwobyte(staff), measure, position).IsHidden()) ++visible;
    }
    return visible >= 2;
}

twobyte TaviStaffSystem::Slot2NextVisibleInst(twobyte slot, twobyte measure, fourbyte position) const {
    for (twobyte next = twobyte(std::max<twobyte>(slot, 0) + 1); next < kLastSystemNumber; ++next) {
        const twobyte staff = SlotToInst(next, cmper1);
        if (staff == 0) return 0;
        if (!TaviStaff(utwobyte(staff), measure, position).IsHidden()) return staff;
    }
    return 0;
}

void TaviStaffSystem::MeasRangeDescription(eUniChar16* out, uint64_t size) const {
    TaviMeas::MeasRangeDescription(startMeas, twobyte(endMeas - 1), out, std::min(size, kMeasRangeUnits));
}
