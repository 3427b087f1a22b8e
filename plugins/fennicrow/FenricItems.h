// Small helpers shared by the tuplet positioner's window and its sub-dialog: check boxes, radio
// groups, popups and distance boxes tied to words of the options record.
#pragma once

#include "FenricConfig.h"

#include "host/dialogs.h"
#include "host/functions.h"
#include "runtime/TaviEditRange.h"
#include "runtime/TaviUtil.h"

#include <cstdint>
#include <span>

namespace FenricItems {

// A control and the word of the options it shows.
struct Binding {
    long item;
    int16_t FenricConfig::*word;
};

inline twobyte Check(OpaqueCocoaWindow* window, long item) {
    return twobyte(FX_GetDlgItemVal(window, twobyte(item), hostdlg::kValueCheckBox, kHostInterfaceVersion) ? 1 : 0);
}

inline bool RadioOn(OpaqueCocoaWindow* window, long item) {
    return FX_GetDlgItemVal(window, twobyte(item), hostdlg::kValueRadio, kHostInterfaceVersion) != 0;
}

inline void Enable(OpaqueCocoaWindow* window, long item, bool enable) {
    FX_EnableDlgItem(window, twobyte(item), enable ? 1 : 0, kHostInterfaceVersion);
}

inline void Focus(OpaqueCocoaWindow* window, long item) {
    FX_SetDlgFocus(window, twobyte(item), kHostInterfaceVersion);
}

// The popup's selected entry, counted from 1 (0 when none).
inline twobyte PopupEntry(OpaqueCocoaWindow* window, long item) {
    return twobyte(FX_GetDlgCntlVal(window, twobyte(item), 0, 0, kHostInterfaceVersion));
}

// A length in EVPU written into a box, shown in the current measurement unit.
inline void ShowDistance(OpaqueCocoaWindow* window, long item, int evpu) {
    FX_SetDlgItemUser(window, twobyte(item), hostdlg::kUserMeasurement, evpu, kHostInterfaceVersion);
}

// A distance box takes what its record word holds, in EVPU.
inline TaviEditRange DistanceRange(long item) {
    return {item, INT16_MIN, INT16_MAX, true};
}

// Each distance box into its word; a box holding a distance its word cannot hold leaves the word
// as it was (the commands that store refuse such a number first).
inline void ReadDistances(OpaqueCocoaWindow* window, FenricConfig& config, std::span<const Binding> boxes) {
    for (const Binding& box : boxes)
        if (DistanceRange(box.item).Holds(window))
            config.*box.word = int16_t(TaviUtil::ZEPH_GetDlgItemEVPUVal(window, twobyte(box.item)));
}

inline void ShowChecks(OpaqueCocoaWindow* window, const FenricConfig& config, std::span<const Binding> boxes) {
    for (const Binding& box : boxes)
        FX_SetDlgItemVal(window, twobyte(box.item), hostdlg::kValueCheckBox, config.*box.word ? 1 : 0,
                         kHostInterfaceVersion);
}

inline void ReadChecks(OpaqueCocoaWindow* window, FenricConfig& config, std::span<const Binding> boxes) {
    for (const Binding& box : boxes)
        config.*box.word = Check(window, box.item);
}

// Turns on radio first + value of first..last; a stored value outside the group turns none on.
inline void ShowRadio(OpaqueCocoaWindow* window, long first, long last, int16_t value) {
    if (value < 0 || value > last - first) return;
    TaviUtil::ZEPH_SetRadioButton(window, twobyte(first + value), twobyte(first), twobyte(last), 1);
}

// The 0-based position of the radio turned on in first..last; with none on the word keeps value.
inline int16_t ReadRadio(OpaqueCocoaWindow* window, long first, long last, int16_t value) {
    const twobyte on = TaviUtil::ZEPH_GetRadioButtonVal(window, twobyte(first), twobyte(last), 0);
    return on < 0 ? value : on;
}

} // namespace FenricItems
