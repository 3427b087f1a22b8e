// The selective copy's window: its boxes kept in step with the options after every change, the
// source text, the enabled states, collapsing to the upper part, and the commands of its buttons.
#include "Glemmoth.h"
#include "GlemmothDialogs.h"

#include "host/dialogs.h"
#include "host/functions.h"
#include "runtime/CocoaGlueWindows.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"
#include "score/TaviPartView.h"

#include <iterator>

namespace {

constexpr ufourbyte kVersion = kHostInterfaceVersion;
// Units of the source text shown in the window, terminator included.
constexpr size_t kSourceTextUnits = 1024;
constexpr size_t kCaptionUnits = 256;

using C = GlemmothConfig;

// Plain boxes of the window: check all and clear all set them all.
constexpr GlemmothBoxWord kPlainBoxes[] = {
    {7, &C::beatChart},
    {8, &C::clefChanges},
    {9, &C::expressionsOnStaffLists},
    {10, &C::smartShapes},
    {11, &C::staffStylesClassSet},
    {12, &C::staffStylesClassClear},
    {13, &C::measureText},
    {14, &C::measureWidths},
    {15, &C::noteSpacing},
    {17, &C::articulations},
    {18, &C::chords},
    {19, &C::expressionsOnEntries},
    {20, &C::lyrics},
    {21, &C::horizontalOffsets},
    {23, &C::smartShapeMarks},
    {25, &C::tuplets},
    {26, &C::tupletDuration},
    {32, &C::notatedDurations},
    {33, &C::multimeasureRests},
    {34, &C::onlyUpdateExisting},
    {35, &C::extraSpace},
};
// The two boxes that open a sub-dialog.
constexpr GlemmothBoxWord kGroupBoxes[] = {
    {Glemmoth::kNoteGroupBox, &C::noteGroup},
    {Glemmoth::kStemBeamGroupBox, &C::stemBeamGroup},
};

// These numbers repeat rows of kPlainBoxes, where 9 is expressionsOnStaffLists and 25 is tuplets.
// A renumbered box has to be changed in both places, or EnableDisable would follow the wrong
// control.
constexpr long kExpressionsOnStaffListsBox = 9;
constexpr long kStaffStylesSetBox = 11;
constexpr long kStaffStylesClearBox = 12;
constexpr long kExpressionsOnEntriesBox = 19;
constexpr long kTupletsBox = 25;
constexpr long kTupletDurationBox = 26;
// Items the command handler leaves alone: the source text, the box's frame and unused numbers.
constexpr long kUnhandledItems[] = {Glemmoth::kSourceText, 16, 27};

using GlemmothBoxes::Checked;
using GlemmothBoxes::Enable;

CocoaGlue_Rect WindowRect(OpaqueCocoaWindow* window) {
    CocoaGlue_Rect frame{};
    CocoaGlue_GetWindowRect(CocoaGlue_GetNSWindowFromDlg(window), &frame);
    return frame;
}

void SetCaptionFromID(OpaqueCocoaWindow* window, long item, twobyte stringID) {
    eUniChar16 caption[kCaptionUnits] = {};
    TaviUtil::ZEPH_GetUtf16StringFromID(caption, kCaptionUnits, stringID);
    TaviUtil::ZEPH_SetCtrlCaption(window, item, caption);
}

// Everything numbered above the staff-style popup is left alone too, so a new check box with a
// higher number would get no response until this test is changed.
bool IsUnhandled(long item) {
    if (item > Glemmoth::kStaffStylePopup) return true;
    for (const long unhandled : kUnhandledItems)
        if (item == unhandled) return true;
    return false;
}

} // namespace

// ---- Opening ----

void Glemmoth::OnInitializeWindowSize(OpaqueCocoaWindow* window) {
    // Reduced to 0 or 1 because CopyDialogToConfigData writes the member back into the options.
    m_collapsed = m_config.collapsed ? 1 : 0;
    ERECT box{};
    platform::ui::View* beatChart =
        TaviUtil::ZEPH_GetDlgEnclosingItemRect(window, kBeatChartBox, kCocoaGlueBoxClassName, &box);
    // Both heights are taken while the window still has its full size. CollapseExpandWindow comes
    // last, since after a collapse the expanded height could no longer be measured.
    const CocoaGlue_Rect frame = WindowRect(window);
    m_expandedHeight = frame.bottom - frame.top;
    // Collapsed, the window ends where the beat-chart box begins.
    m_collapsedHeight = CocoaGlue_GetDistanceToTopOfWindow(beatChart);
    CollapseExpandWindow(window);
}

// The popup and the boxes are filled before ShowSourceRegion, because that ends in EnableDisable,
// which reads the tuplet and staff-style boxes from the window.
tbool Glemmoth::OnInitializeWindow(OpaqueCocoaWindow* window) {
    InitStaffStylePopup(window);
    GlemmothBoxes::Show(window, m_config, kPlainBoxes, std::size(kPlainBoxes));
    GlemmothBoxes::Show(window, m_config, kGroupBoxes, std::size(kGroupBoxes));
    ShowSourceRegion(window);
    FX_SetDlgFocus(window, twobyte(kCopyButton), kVersion);
    StartTimer(window);
    return 1;
}

void Glemmoth::InitStaffStylePopup(OpaqueCocoaWindow* window) {
    // Emptied first, so that filling the popup again does not double its two entries.
    TaviUtil::ZEPH_ClearDlgMenu(window, twobyte(kStaffStylePopup));
    for (twobyte index = 0; index < 2; ++index) {
        eUniChar16 text[kCaptionUnits] = {};
        TaviUtil::ZEPH_GetUtf16StringFromID(text, kCaptionUnits, kStaffStyleTextsID + index);
        TaviUtil::ZEPH_InsertDlgMenuItem(window, twobyte(kStaffStylePopup), index, text);
    }
    // Entries are inserted at 0 and 1 but selected as 1 and 2. A set option selects entry 1, and
    // CopyDialogToConfigData turns entry 1 back into 1 and entry 2 into 0.
    TaviUtil::ZEPH_SetDlgMenuItem(window, kStaffStylePopup, m_config.staffStylesInAllViews ? 1 : 2);
    // Remembered after the selection is made, so that the command handler can tell a real change
    // from choosing the same entry again.
    m_popupValue = FX_GetDlgCntlVal(window, twobyte(kStaffStylePopup), 0, 0, kVersion);
    Enable(window, kStaffStylePopup, true);
}

// Keeps the present width and changes only the height. The button's caption names the action it
// offers next: expand while collapsed, collapse while expanded.
void Glemmoth::CollapseExpandWindow(OpaqueCocoaWindow* window) {
    const CocoaGlue_Rect frame = WindowRect(window);
    const int height = m_collapsed ? m_collapsedHeight : m_expandedHeight;
    TaviUtil::ZEPH_SetDlgSize(window, twobyte(frame.right - frame.left), twobyte(height));
    SetCaptionFromID(window, kCollapseButton, m_collapsed ? kExpandCaptionID : kCollapseCaptionID);
}

// ---- Source and enabled states ----

void Glemmoth::DescribeSource(eUniChar16* text, size_t units) const {
    // Leaves the text untouched when the part no longer exists, so the caller has to pass a buffer
    // that is already empty.
    const TaviPartView view(m_source);
    // A source whose part is gone has no description; the copy reports it.
    if (!view.DoesThisPartExist()) return;
    const TaviViewSwitch inView(view);
    m_source.GetDesc(text, units, 1);
}

// A null window means the one now shown; if there is none, nothing happens. Without a stored
// source the text is set to empty, which also removes an earlier description.
void Glemmoth::ShowSourceRegion(OpaqueCocoaWindow* window) {
    if (!window) window = ShownWindow();
    if (!window) return;
    eUniChar16 text[kSourceTextUnits] = {};
    if (m_sourceStored) DescribeSource(text, kSourceTextUnits);
    // A failed description is handled here, and the text is emptied so that a half-written one is
    // never shown. The enabled states are still brought up to date.
    if (pException) {
        Tavi::HandleException();
        text[0] = 0;
    }
    FX_SetDlgString_UTF16(window, twobyte(kSourceText), text, kVersion);
    EnableDisable(window);
}

// Works from the boxes in the window and the source, not from the options, so it can run before or
// after they are copied. Without a stored source the chord and expression boxes keep the state
// they had.
void Glemmoth::EnableDisable(OpaqueCocoaWindow* window) {
    Enable(window, kCopyButton, m_sourceStored != 0);
    if (m_sourceStored) {
        // Chords are never copied from another document or part, so their box is available only
        // while the source belongs to the current view.
        Enable(window, kChordsBox, SourceInCurrentView());
        Enable(window, kExpressionsOnStaffListsBox, true);
        Enable(window, kExpressionsOnEntriesBox, true);
    }
    Enable(window, kTupletDurationBox, Checked(window, kTupletsBox) != 0);
    // The popup matters as soon as either staff-style box is checked, since its option applies to
    // both setting and clearing.
    Enable(window, kStaffStylePopup, Checked(window, kStaffStylesSetBox) || Checked(window, kStaffStylesClearBox));
}

// The current view can change without any command reaching this window, so the chord box has to be
// checked again here.
void Glemmoth::OnKeepAlive(OpaqueCocoaWindow* window) {
    TaviModeless::OnKeepAlive(window);
    EnableDisable(window);
}

// ---- Options ----

void Glemmoth::CopyDialogToConfigData(OpaqueCocoaWindow* window) {
    // Writes only the words this window shows. Those of the sub-dialogs stay as they are, which
    // lets this run after each command without undoing them.
    GlemmothBoxes::Read(window, m_config, kPlainBoxes, std::size(kPlainBoxes));
    GlemmothBoxes::Read(window, m_config, kGroupBoxes, std::size(kGroupBoxes));
    m_config.collapsed = m_collapsed;
    // The count is tested first so that an empty popup is not asked for its value; it stores 0,
    // the same as the second entry.
    const bool first = TaviUtil::ZEPH_GetDlgMenuItemCount(window, twobyte(kStaffStylePopup)) > 0 &&
                       FX_GetDlgCntlVal(window, twobyte(kStaffStylePopup), 0, 0, kVersion) == 1;
    m_config.staffStylesInAllViews = first ? 1 : 0;
}

void Glemmoth::ChangeAllCheckBoxVals(OpaqueCocoaWindow* window, twobyte value) {
    for (const GlemmothBoxWord& box : kPlainBoxes)
        FX_SetDlgItemVal(window, twobyte(box.item), hostdlg::kValueCheckBox, value ? 1 : 0, kVersion);
    // A group with some option already set keeps that selection; only an empty one is filled
    // completely. With two stem options set, check all leaves just those two. Clearing turns off
    // the group boxes alone, so their details return when the group is checked again.
    if (value) {
        if (!GlemmothStemBeamDlg::StemBeamOptsRequested(this)) GlemmothStemBeamDlg::SetAllItemsInConfig(this);
        if (!GlemmothNoteAltDlg::StemBeamOptsRequested(this)) GlemmothNoteAltDlg::SetAllItemsInConfig(this);
    }
    FX_SetDlgItemVal(window, twobyte(kStemBeamGroupBox), hostdlg::kValueCheckBox, value ? 1 : 0, kVersion);
    FX_SetDlgItemVal(window, twobyte(kNoteGroupBox), hostdlg::kValueCheckBox, value ? 1 : 0, kVersion);
    CopyDialogToConfigData(window);
    EnableDisable(window);
}

// A group box may be checked only while its sub-dialog has something set. If the user leaves every
// note option clear, the note group cannot stay on and stand for nothing.
tbool Glemmoth::CheckBoxCanBeChecked(OpaqueCocoaWindow*, long item) const {
    if (item == kNoteGroupBox) return GlemmothNoteAltDlg::StemBeamOptsRequested(this) ? 1 : 0;
    if (item == kStemBeamGroupBox) return GlemmothStemBeamDlg::StemBeamOptsRequested(this) ? 1 : 0;
    return 1;
}

// The dialog is created on the heap and no pointer to it is kept here, so it belongs to the
// caller. A new group box needs a branch here, one in CheckBoxCanBeChecked and a row in
// kGroupBoxes.
TaviDialog* Glemmoth::CheckBoxDialog(OpaqueCocoaWindow*, long item) {
    if (item == kNoteGroupBox) return new GlemmothNoteAltDlg(*this, kNoteDialogID, PlugInName());
    if (item == kStemBeamGroupBox) return new GlemmothStemBeamDlg(*this, kStemBeamDialogID, PlugInName());
    TaviAppError("Glemmoth::CheckBoxDialog", "The input cmdID is not a valid checkbox.").Raise();
    return nullptr;
}

void Glemmoth::RunOptionsDialog(OpaqueCocoaWindow* window) {
    GlemmothOptionsDlg options(*this, kOptionsDialogID, PlugInName());
    DisplaySubDialog(window, options);
    // Brings the options in line with the window before the save dialog opens, so that what is
    // saved includes the boxes here as well as those just set in the sub-dialog.
    CopyDialogToConfigData(window);
    if (options.SaveRequested()) DoSaveSettingsDialog(window, 1, 0);
}

// ---- Commands ----

tbool Glemmoth::OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) {
    switch (item) {
    case kCopyButton:
        // OnGo only reports that the window should close; the window is ended here.
        OnGo(window, dismissed);
        if (dismissed) Dismiss(window);
        return 1;
    case kCloseButton:
        return CloseFromButton(window, dismissed);
    case kClearButton:
        OnClear(window);
        return 1;
    case kRelinkButton:
        OnRelink(window);
        return 1;
    case kCollapseButton:
        // The flag is flipped first because both following calls use it: one picks the height and
        // caption from it, the other stores it in the options.
        m_collapsed = m_collapsed ? 0 : 1;
        CollapseExpandWindow(window);
        CopyDialogToConfigData(window);
        return 1;
    case kTakeSourceButton:
        GetSourceRegion(window);
        return 1;
    case kNoteGroupBox:
    case kStemBeamGroupBox:
        // The box's state is copied only after the launcher returns, since the sub-dialog may
        // decide whether the group stays checked.
        OnCheckBoxDlgLauncher(window, item, Checked(window, item));
        CopyDialogToConfigData(window);
        return 1;
    case kCheckAllButton:
    case kClearAllButton:
        ChangeAllCheckBoxVals(window, item == kCheckAllButton ? 1 : 0);
        return 1;
    case kOptionsButton:
        RunOptionsDialog(window);
        return 1;
    case kStaffStylePopup: {
        const fourbyte value = FX_GetDlgCntlVal(window, twobyte(kStaffStylePopup), 0, 0, kVersion);
        if (value != m_popupValue) CopyDialogToConfigData(window);
        m_popupValue = value;
        return 1;
    }
    default:
        break;
    }
    // Whatever the switch did not take and IsUnhandled does not list is treated as a check box. A
    // new control of another kind therefore needs its own case or a place in kUnhandledItems.
    if (item < 1 || IsUnhandled(item)) return 0;
    SetNewCheckBoxVal(window, item, Checked(window, item), 0);
    CopyDialogToConfigData(window);
    EnableDisable(window);
    return 1;
}
