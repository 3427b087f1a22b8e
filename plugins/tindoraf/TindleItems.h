// Tindle's dialog items: the host calls its window and its range dialog share.
#pragma once

#include "host/dialogs.h"
#include "host/functions.h"

#include <algorithm>
#include <cstdint>

namespace tindle_items {

inline constexpr ufourbyte kVersion = kHostInterfaceVersion;

// A number read from an item as an options word: held to the word's range instead of wrapping.
inline int16_t Word(fourbyte value) {
    return int16_t(std::clamp<fourbyte>(value, INT16_MIN, INT16_MAX));
}
// Takes a number into an options word when the word holds it. A number it does not hold can only
// come from a box not in use (those in use are checked before anything is stored): the word keeps
// what it had.
inline void TakeWord(int16_t& word, fourbyte value) {
    if (value >= INT16_MIN && value <= INT16_MAX) word = int16_t(value);
}

inline twobyte Check(OpaqueCocoaWindow* window, long item) {
    return twobyte(FX_GetDlgItemVal(window, twobyte(item), hostdlg::kValueCheckBox, kVersion) ? 1 : 0);
}
inline void SetCheck(OpaqueCocoaWindow* window, long item, int value) {
    FX_SetDlgItemVal(window, twobyte(item), hostdlg::kValueCheckBox, value ? 1 : 0, kVersion);
}
inline void SetNumber(OpaqueCocoaWindow* window, long item, int value) {
    FX_SetDlgItemVal(window, twobyte(item), hostdlg::kValueNumber, value, kVersion);
}
inline int Number(OpaqueCocoaWindow* window, long item) {
    return FX_GetDlgItemVal(window, twobyte(item), hostdlg::kValueNumber, kVersion);
}
inline void SetText(OpaqueCocoaWindow* window, long item, const eUniChar16* text) {
    FX_SetDlgString_UTF16(window, twobyte(item), text, kVersion);
}
inline void Show(OpaqueCocoaWindow* window, long item, bool show) {
    FX_ShowHideDlgItem(window, twobyte(item), show ? 1 : 0, kVersion);
}
inline void Enable(OpaqueCocoaWindow* window, long item, bool enable) {
    FX_EnableDlgItem(window, twobyte(item), enable ? 1 : 0, kVersion);
}
inline twobyte Popup(OpaqueCocoaWindow* window, long item) {
    return twobyte(FX_GetDlgCntlVal(window, twobyte(item), 0, 0, kVersion));
}
inline void SetPopup(OpaqueCocoaWindow* window, long item, int entry) {
    FX_SetDlgCntlVal(window, twobyte(item), entry, 0, kVersion);
}
inline void Focus(OpaqueCocoaWindow* window, long item) {
    FX_SetDlgFocus(window, twobyte(item), kVersion);
}

} // namespace tindle_items
