// The host's dialog service as bundles see it: the message handler a bundle passes to FX_Dialog,
// the numbered messages the host sends it, the notification codes of command messages, the
// kinds of item values, and where a document keeps the measurement unit dialogs show lengths in.
// The functions themselves are in functions.def.
#pragma once

#include "host/types.h"

// The handler a dialog is shown with. data is what the caller gave FX_Dialog; the handler answers
// 1 when it handled the message. The host calls it on the main thread only, and may call it again
// from inside a host call the handler makes (a sub-dialog, a timer pumped by a modal loop).
using FF_DialogHandlerProc = tbool (*)(OpaqueCocoaWindow* window, unsigned int message, long wParam, long lParam,
                                       void* data);

namespace hostdlg {

// Messages, in the order a dialog sees them: kInitialize once (before the window is shown), then
// any number of commands, timer ticks and close requests, and kDestroy once as the window goes.
inline constexpr unsigned kDestroy = 2;  // the window is being destroyed; the last message
inline constexpr unsigned kActivate = 6; // the window became (wParam 1) or stopped being (0) the key window
inline constexpr unsigned kPaint = 15;
inline constexpr unsigned kCloseBox = 16;       // the user clicked the close box
inline constexpr unsigned kCharacter = 258;     // wParam: the UTF-16 unit typed
inline constexpr unsigned kInitialize = 272;    // the items exist and hold their resource values
inline constexpr unsigned kCommand = 273;       // wParam: the item; lParam bits 16-31: the notification
inline constexpr unsigned kSystemCommand = 274; // wParam kSystemClose: close the window
inline constexpr unsigned kTimer = 275;         // wParam: the timer id given to FX_SetTimer
inline constexpr unsigned kMouseDown = 513;     // wParam, lParam: the point in the content area
inline constexpr unsigned kNoMessage = 0xFFFF;

inline constexpr long kSystemClose = 0xF060;

// Notifications of kCommand (lParam = notification << 16).
inline constexpr long kNotifyClick = 0;    // a button, check box or radio button was clicked
inline constexpr long kNotifySelect = 514; // a popup or list selection was made (also the same entry again)
inline constexpr long kNotifyEdit = 768;   // the text of an edit item changed

constexpr long CommandLParam(long notification) {
    return notification << 16;
}
constexpr long CommandNotification(long lParam) {
    return (lParam >> 16) & 0xFFFF;
}

// Display flags of FX_Dialog.
inline constexpr twobyte kDisplayModal = 0x0001; // run the dialog modally; FX_Dialog returns when it has ended

// The kind argument of FX_GetDlgItemVal / FX_SetDlgItemVal: which value of the item is meant.
inline constexpr twobyte kValueCheckBox = 1; // the state of a check box (0, 1; 2 = mixed)
inline constexpr twobyte kValueRadio = 2;    // the state of a radio button (0, 1)
inline constexpr twobyte kValueNumber = 3;   // the text of an edit or static item as a whole number

// The kind argument of FX_GetDlgItemUser / FX_SetDlgItemUser.
inline constexpr twobyte kUserMeasurement = 0; // a length: EVPU to the caller, the current unit in the item
inline constexpr twobyte kUserNumber = 1;      // a plain number, shown as it is

// Measurement units (the unit number a document's general preferences hold).
inline constexpr twobyte kUnitEVPU = 1;
inline constexpr twobyte kUnitInches = 2;
inline constexpr twobyte kUnitCentimeters = 3;
inline constexpr twobyte kUnitPoints = 4;
inline constexpr twobyte kUnitPicas = 5;
inline constexpr twobyte kUnitSpaces = 6;

// Where the unit lives: a 16-bit value at this byte offset of the document's general preferences
// record ('pfgp', number 0). A document without it shows lengths in EVPU.
inline constexpr size_t kGeneralPrefsMeasurementUnitOffset = 30;

} // namespace hostdlg
