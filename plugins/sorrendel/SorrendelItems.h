// Item numbers of the tie adjuster's window and its two sub-dialogs, and the small item
// accessors the three share.
#pragma once

#include "host/dialogs.h"
#include "host/functions.h"
#include "host/types.h"

#include <algorithm>
#include <cstdint>

// The main window (resource 20300).
namespace SorrendelItem {
inline constexpr long kApply = 1;
inline constexpr long kClose = 2;
inline constexpr long kLayer1 = 4; // layers 1-4: items 4-7
inline constexpr long kLayer4 = 7;
inline constexpr long kOnlyInStaff = 8;
inline constexpr long kOnlyDotted = 9;
inline constexpr long kSlurFilter = 10;
inline constexpr long kStaffPositionFilter = 12;
inline constexpr long kDirectionFilter = 14;
inline constexpr long kTieKindFilter = 16;
inline constexpr long kResetFilters = 17;
inline constexpr long kRevert = 19;
inline constexpr long kApplyOffsets = 20;
inline constexpr long kNoteheadFilter = 21;
inline constexpr long kReplaceOffsets = 22;
inline constexpr long kOffsetEntry = 23;
inline constexpr long kStartHoriz = 29;
inline constexpr long kEndHoriz = 30;
inline constexpr long kStartVert = 31;
inline constexpr long kEndVert = 32;
inline constexpr long kAvoidStaffLines = 33;
inline constexpr long kSetDirection = 34;
inline constexpr long kDirection = 35;
inline constexpr long kSetPlacement = 36;
inline constexpr long kPlacement = 37;
inline constexpr long kSetHeight = 38;
inline constexpr long kHeight = 39;
inline constexpr long kHeightPercent = 41;
inline constexpr long kRevertOthers = 43;
inline constexpr long kFixUpTieEnds = 44;
inline constexpr long kAllParts = 45;
inline constexpr long kAllDocuments = 46;
inline constexpr long kCloseAfterApply = 47;
inline constexpr long kSaveSettings = 48;
} // namespace SorrendelItem

// The system-start sub-dialog (resource 20301).
namespace SorrendelAcciItem {
inline constexpr long kOK = 1;
inline constexpr long kCancel = 2;
inline constexpr long kShowAccidental = 4;
inline constexpr long kParentheses = 5;
inline constexpr long kWithoutAlteration = 6;
inline constexpr long kOffsetVertically = 7;
inline constexpr long kOffsetShown = 8;
inline constexpr long kOffset = 9;
inline constexpr long kOnlyOuter = 10;
inline constexpr long kSetPlacement = 11;
inline constexpr long kPlacement = 12;
inline constexpr long kRemoveAccidental = 14;
inline constexpr long kOnlyParenthesized = 15;
inline constexpr long kRevertPosition = 16;
inline constexpr long kResetPlacement = 17;
} // namespace SorrendelAcciItem

// The slur-filter sub-dialog (resource 20302).
namespace SorrendelSlurItem {
inline constexpr long kOK = 1;
inline constexpr long kCancel = 2;
inline constexpr long kFirstTest = 4; // slur-test bits 1, 2, 4, 8: items 4-7
inline constexpr long kLastTest = 7;
inline constexpr long kFirstNoteTest = 9; // slur note test 0, 1, 2: radio buttons 9-11
inline constexpr long kLastNoteTest = 11;
inline constexpr long kLongNotesPass = 12;
inline constexpr long kFollowChain = 13;
} // namespace SorrendelSlurItem

// Item values as the option words hold them.
namespace SorrendelDlg {

inline constexpr ufourbyte kVersion = kHostInterfaceVersion;

inline int16_t Check(OpaqueCocoaWindow* window, long item) {
    return FX_GetDlgItemVal(window, twobyte(item), hostdlg::kValueCheckBox, kVersion) ? 1 : 0;
}
inline void SetCheck(OpaqueCocoaWindow* window, long item, int16_t value) {
    FX_SetDlgItemVal(window, twobyte(item), hostdlg::kValueCheckBox, value ? 1 : 0, kVersion);
}
inline void Enable(OpaqueCocoaWindow* window, long item, bool enable) {
    FX_EnableDlgItem(window, twobyte(item), enable ? 1 : 0, kVersion);
}
// A popup's chosen entry from 1 (0: none).
inline int Popup(OpaqueCocoaWindow* window, long item) {
    return int(FX_GetDlgCntlVal(window, twobyte(item), 0, 0, kVersion));
}
// A value outside the popup's entries leaves it without a chosen entry, so that the word it came
// from goes back unchanged (PopupInto).
inline void SetPopup(OpaqueCocoaWindow* window, long item, int value) {
    if (!FX_SetDlgCntlVal(window, twobyte(item), value, 0, kVersion))
        FX_SetDlgCntlVal(window, twobyte(item), 0, 0, kVersion);
}
// A popup into its option word; a popup without a chosen entry (the word was outside its range)
// leaves the word as it was.
inline void PopupInto(OpaqueCocoaWindow* window, long item, int16_t& word) {
    const int value = Popup(window, item);
    if (value > 0) word = int16_t(value);
}
// A length in EVPU shown in the document's measurement unit.
inline void SetMeasure(OpaqueCocoaWindow* window, long item, int value) {
    FX_SetDlgItemUser(window, twobyte(item), hostdlg::kUserMeasurement, value, kVersion);
}
// A value read from an item as an option word, kept within the word's range.
inline int16_t Word(fourbyte value) {
    return int16_t(std::clamp<fourbyte>(value, INT16_MIN, INT16_MAX));
}
inline void Focus(OpaqueCocoaWindow* window, long item) {
    FX_SetDlgFocus(window, twobyte(item), kVersion);
}

} // namespace SorrendelDlg
