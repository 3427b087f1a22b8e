// The selective copy's sub-dialogs: their boxes filled from the options and read back, check all
// and clear all, and the options dialog's tolerance box.
#include "GlemmothDialogs.h"

#include "Glemmoth.h"

#include "host/dialogs.h"
#include "host/functions.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr ufourbyte kVersion = kHostInterfaceVersion;
// Room beside a check box's caption for its box, and beside a label's caption.
constexpr int kCheckBoxExtra = 25;
constexpr int kLabelExtra = 5;

using C = GlemmothConfig;

// Note options; the last one (the tie modifier) is outside the group's "any set" and "set all".
constexpr GlemmothBoxWord kNoteBoxes[] = {
    {3, &C::accidentalMods}, {4, &C::crossStaff}, {5, &C::dotMods},
    {6, &C::noteheadMods},   {7, &C::ties},       {8, &C::tieFlagOnly},
};
// Works out to 6 - 1 = 5, the words from accidentalMods to ties. This relies on tieFlagOnly being
// the last row: a new note option goes before it, or the option would fall outside the group and
// the modifier inside.
constexpr size_t kNoteGroupCount = std::size(kNoteBoxes) - 1;

// Stem and beam options; the last one (the last engine option) is outside check all, clear all,
// "any set" and "set all".
constexpr GlemmothBoxWord kStemBeamBoxes[] = {
    {3, &C::primaryBeamAlts},     {4, &C::primaryBeamBreaks}, {5, &C::secondaryBeamAlts}, {6, &C::secondaryBeamBreaks},
    {7, &C::beamExtensions},      {8, &C::stemAlts},          {9, &C::stemAlts2},         {10, &C::customStems},
    {11, &C::beamStubDirections}, {12, &C::frozenStems},      {13, &C::entryBits},        {14, &C::noteAlts},
    {15, &C::mirrorMissing},
};
// Works out to 13 - 1 = 12, boxes 3 to 14. The mirrorMissing row has to stay last for the same
// reason as the tie modifier above.
constexpr size_t kStemBeamGroupCount = std::size(kStemBeamBoxes) - 1;

// Plain boxes of the options dialog (the relink box stores its word negated).
constexpr GlemmothBoxWord kOptionBoxes[] = {
    {3, &C::closeAfterCopy},         {4, &C::reinvokeCopies},   {5, &C::shiftTakesSource},
    {7, &C::useTolerance},           {10, &C::attributeOption}, {11, &C::onlyIntoCellsWithMusic},
    {12, &C::expressionsOffEntries}, {13, &C::clearFirst},      {16, &C::rebeam},
};

// The command handlers use this as a gate, so that an item number without a row in the table is
// never treated as a check box.
bool InTable(long item, const GlemmothBoxWord* boxes, size_t count) {
    return std::any_of(boxes, boxes + count, [item](const GlemmothBoxWord& box) { return box.item == item; });
}

// Writes the options directly and touches no control, so it also works while the sub-dialog is not
// open; the main window's check all relies on that.
void SetAll(GlemmothConfig& config, const GlemmothBoxWord* boxes, size_t count) {
    for (size_t i = 0; i < count; ++i)
        config.*boxes[i].word = 1;
}

// Changes the controls alone. The options keep their old words until CopyDialogToConfigData reads
// the boxes, so a check all or clear all can still be cancelled.
void SetBoxes(OpaqueCocoaWindow* window, const GlemmothBoxWord* boxes, size_t count, twobyte value) {
    for (size_t i = 0; i < count; ++i)
        FX_SetDlgItemVal(window, twobyte(boxes[i].item), hostdlg::kValueCheckBox, value ? 1 : 0, kVersion);
}

// The tolerances the options take: a 16-bit word of EDU, none below 0 (no item would match).
constexpr TaviEditRange kToleranceRange{GlemmothOptionsDlg::kTolerance, 0, 0x7FFF};

} // namespace

// ---- Shared box helpers ----

void GlemmothBoxes::Show(OpaqueCocoaWindow* window, const GlemmothConfig& config, const GlemmothBoxWord* boxes,
                         size_t count) {
    // Any nonzero word shows as checked, and Read later stores plain 1 for it: a stored 5 is shown
    // checked and comes back as 1.
    for (size_t i = 0; i < count; ++i)
        FX_SetDlgItemVal(window, twobyte(boxes[i].item), hostdlg::kValueCheckBox, config.*boxes[i].word ? 1 : 0,
                         kVersion);
}

void GlemmothBoxes::Read(OpaqueCocoaWindow* window, GlemmothConfig& config, const GlemmothBoxWord* boxes,
                         size_t count) {
    for (size_t i = 0; i < count; ++i)
        config.*boxes[i].word = Checked(window, boxes[i].item);
}

// With a count of 0 the answer is false. Callers pass a shortened count to keep a table's last row
// out of the question.
bool GlemmothBoxes::AnySet(const GlemmothConfig& config, const GlemmothBoxWord* boxes, size_t count) {
    return std::any_of(boxes, boxes + count, [&config](const GlemmothBoxWord& box) { return config.*box.word != 0; });
}

// Reduces whatever nonzero value the host returns to 1, because Read stores the result in the
// options as it is.
twobyte GlemmothBoxes::Checked(OpaqueCocoaWindow* window, long item) {
    return twobyte(FX_GetDlgItemVal(window, twobyte(item), hostdlg::kValueCheckBox, kVersion) ? 1 : 0);
}

void GlemmothBoxes::Enable(OpaqueCocoaWindow* window, long item, bool enable) {
    FX_EnableDlgItem(window, twobyte(item), enable ? 1 : 0, kVersion);
}

// ---- Common part ----

GlemmothSubDialog::GlemmothSubDialog(Glemmoth& plugIn, twobyte resourceID, const eUniChar16* title)
    : TaviDialog(plugIn, resourceID, title, title, nullptr), m_plugIn(plugIn) {}

// ---- Note options ----

GlemmothNoteAltDlg::GlemmothNoteAltDlg(Glemmoth& plugIn, twobyte resourceID, const eUniChar16* title)
    : GlemmothSubDialog(plugIn, resourceID, title) {}

// The boxes are filled first because EnableDisable takes the state of box 7 from the window, not
// from the options.
tbool GlemmothNoteAltDlg::OnInitializeWindow(OpaqueCocoaWindow* window) {
    GlemmothBoxes::Show(window, PlugIn().Config(), kNoteBoxes, std::size(kNoteBoxes));
    EnableDisable(window);
    return 1;
}

// Clearing the ties box disables the modifier but does not uncheck it. The options can therefore
// hold tieFlagOnly = 1 beside ties = 0, and the modifier's choice is still there when ties are
// checked again.
void GlemmothNoteAltDlg::EnableDisable(OpaqueCocoaWindow* window) {
    GlemmothBoxes::Enable(window, kTieModifier, GlemmothBoxes::Checked(window, kTies) != 0);
}

// Returns 1 for an item dealt with here and 0 for one that is not. OK and cancel come first, then
// the two buttons, and only what is left is looked up in the table.
tbool GlemmothNoteAltDlg::OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) {
    if (EndOnOKOrCancel(window, item, dismissed)) return 1;
    if (item == kCheckAll || item == kClearAll) {
        ChangeAllCheckBoxVals(window, item == kCheckAll ? 1 : 0);
        return 1;
    }
    if (!InTable(item, kNoteBoxes, std::size(kNoteBoxes))) return 0;
    // Box 7 alone passes 1 as the last argument, and it is also the only box CheckBoxTrigger acts
    // on. Another box with a dependent control needs a change in both places.
    SetNewCheckBoxVal(window, item, GlemmothBoxes::Checked(window, item), item == kTies ? 1 : 0);
    return 1;
}

void GlemmothNoteAltDlg::CopyDialogToConfigData(OpaqueCocoaWindow* window) {
    GlemmothBoxes::Read(window, PlugIn().Config(), kNoteBoxes, std::size(kNoteBoxes));
}

void GlemmothNoteAltDlg::CheckBoxTrigger(OpaqueCocoaWindow* window, long item, twobyte) {
    if (item == kTies) EnableDisable(window);
}

// Takes all six rows, the tie modifier included, unlike SetAllItemsInConfig with its five. Box 8's
// enabled state is then worked out again from the new box 7: check all leaves it checked and
// enabled, clear all unchecked and disabled.
void GlemmothNoteAltDlg::ChangeAllCheckBoxVals(OpaqueCocoaWindow* window, twobyte value) {
    SetBoxes(window, kNoteBoxes, std::size(kNoteBoxes), value);
    EnableDisable(window);
}

// Tests the note options, whatever the name suggests. With tieFlagOnly = 1 and the other five
// words 0 the result is false, so the modifier alone cannot justify the main window's group box.
bool GlemmothNoteAltDlg::StemBeamOptsRequested(const Glemmoth* plugIn) {
    return GlemmothBoxes::AnySet(plugIn->Config(), kNoteBoxes, kNoteGroupCount);
}

// Leaves tieFlagOnly as it was, so turning everything on never restricts the ties by itself.
void GlemmothNoteAltDlg::SetAllItemsInConfig(Glemmoth* plugIn) {
    SetAll(plugIn->Config(), kNoteBoxes, kNoteGroupCount);
}

// ---- Stem and beam options ----

GlemmothStemBeamDlg::GlemmothStemBeamDlg(Glemmoth& plugIn, twobyte resourceID, const eUniChar16* title)
    : GlemmothSubDialog(plugIn, resourceID, title) {}

tbool GlemmothStemBeamDlg::OnInitializeWindow(OpaqueCocoaWindow* window) {
    GlemmothBoxes::Show(window, PlugIn().Config(), kStemBeamBoxes, std::size(kStemBeamBoxes));
    return 1;
}

tbool GlemmothStemBeamDlg::OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) {
    if (EndOnOKOrCancel(window, item, dismissed)) return 1;
    if (item == kCheckAll || item == kClearAll) {
        ChangeAllCheckBoxVals(window, item == kCheckAll ? 1 : 0);
        return 1;
    }
    if (!InTable(item, kStemBeamBoxes, std::size(kStemBeamBoxes))) return 0;
    SetNewCheckBoxVal(window, item, GlemmothBoxes::Checked(window, item), 0);
    return 1;
}

void GlemmothStemBeamDlg::CopyDialogToConfigData(OpaqueCocoaWindow* window) {
    GlemmothBoxes::Read(window, PlugIn().Config(), kStemBeamBoxes, std::size(kStemBeamBoxes));
}

// Uses the shortened count, so mirrorMissing's box 15 is neither checked nor cleared here, though
// OK still reads it with the other boxes.
void GlemmothStemBeamDlg::ChangeAllCheckBoxVals(OpaqueCocoaWindow* window, twobyte value) {
    SetBoxes(window, kStemBeamBoxes, kStemBeamGroupCount, value);
}

// Looks at twelve words: with only mirrorMissing set the result is false.
bool GlemmothStemBeamDlg::StemBeamOptsRequested(const Glemmoth* plugIn) {
    return GlemmothBoxes::AnySet(plugIn->Config(), kStemBeamBoxes, kStemBeamGroupCount);
}

void GlemmothStemBeamDlg::SetAllItemsInConfig(Glemmoth* plugIn) {
    SetAll(plugIn->Config(), kStemBeamBoxes, kStemBeamGroupCount);
}

// ---- General options ----

GlemmothOptionsDlg::GlemmothOptionsDlg(Glemmoth& plugIn, twobyte resourceID, const eUniChar16* title)
    : GlemmothSubDialog(plugIn, resourceID, title) {}

// The order matters: both captions are measured and their items sized before anything is placed,
// since each position is taken from the item to its left. A caption 120 wide gives a check box of
// 145, and a trailer caption 30 wide gives a label of 35.
void GlemmothOptionsDlg::OnInitializeWindowSize(OpaqueCocoaWindow* window) {
    TaviUtil::ZEPH_SetDlgItemSize(window, kUseTolerance, -1,
                                  TaviUtil::ZEPH_GetCtrlCaptionWidth(window, kUseTolerance) + kCheckBoxExtra);
    TaviUtil::ZEPH_SetDlgItemSize(window, kToleranceTrailer, -1,
                                  TaviUtil::ZEPH_GetCtrlCaptionWidth(window, kToleranceTrailer) + kLabelExtra);
    TaviUtil::ZEPH_SetDlgItemPos(window, kTolerance, -1, TaviUtil::ZEPH_DlgItemNextLeftPos(window, kUseTolerance), 0);
    TaviUtil::ZEPH_SetDlgItemPos(window, kToleranceTrailer, -1, TaviUtil::ZEPH_DlgItemNextLeftPos(window, kTolerance),
                                 0);
}

tbool GlemmothOptionsDlg::OnInitializeWindow(OpaqueCocoaWindow* window) {
    const GlemmothConfig& config = PlugIn().Config();
    GlemmothBoxes::Show(window, config, kOptionBoxes, std::size(kOptionBoxes));
    FX_SetDlgItemVal(window, twobyte(kRelinkOption), hostdlg::kValueCheckBox, config.relinkOptionNegated ? 0 : 1,
                     kVersion);
    FX_SetDlgItemVal(window, twobyte(kTolerance), hostdlg::kValueNumber, config.tolerance, kVersion);
    // Read back only after the box has been filled, so that the value EditBoxValueHolder hands out
    // starts equal to what is shown.
    m_tolerance = GetEditBoxValue(window, kTolerance);
    // The comparison is strict: a host version of exactly 0x7FFFFFF leaves the box disabled. A
    // disabled box still shows its word and is still read back, so the stored choice survives.
    GlemmothBoxes::Enable(window, kAttributeOption, Tavi::FinaleVersion > kAttributeOptionAfter);
    FX_SetDlgFocus(window, twobyte(kTolerance), kVersion);
    return 1;
}

tbool GlemmothOptionsDlg::OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) {
    // Save settings is OK with a flag. The edit boxes are checked before the flag is raised, so a
    // refused value keeps the dialog open with no save pending. The call then runs again as kOK to
    // end the dialog the usual way, and the main window asks SaveRequested afterwards.
    if (item == kSaveSettings) {
        if (!EditBoxesHeld(window)) return 1;
        m_saveRequested = true;
        return OnCommandExecute(window, kOK, dismissed);
    }
    if (EndOnOKOrCancel(window, item, dismissed)) return 1;
    if (item == kTolerance) {
        // A changed tolerance is kept even when the dialog is cancelled afterwards.
        if (CheckAndUpdateEditBox(window, kTolerance, kUseTolerance, 0)) CopyDialogToConfigData(window);
        return 1;
    }
    // The relink box has no row in kOptionBoxes because its word is stored negated, so it has to
    // be let through by name.
    if (item != kRelinkOption && !InTable(item, kOptionBoxes, std::size(kOptionBoxes))) return 0;
    SetNewCheckBoxVal(window, item, GlemmothBoxes::Checked(window, item), 0);
    return 1;
}

// The relink word mirrors OnInitializeWindow: a stored 0 shows as checked, and a checked box
// stores 0. The range test guards the narrowing to 16 bits: 40000 would turn into -25536, so the
// word keeps its former value instead.
void GlemmothOptionsDlg::CopyDialogToConfigData(OpaqueCocoaWindow* window) {
    GlemmothConfig& config = PlugIn().Config();
    GlemmothBoxes::Read(window, config, kOptionBoxes, std::size(kOptionBoxes));
    config.relinkOptionNegated = GlemmothBoxes::Checked(window, kRelinkOption) ? 0 : 1;
    // A tolerance the word cannot hold is never taken (OK refuses it; a change is copied at once).
    if (kToleranceRange.Holds(window)) config.tolerance = int16_t(GetEditBoxValue(window, kTolerance));
}

void GlemmothOptionsDlg::CheckBoxTrigger(OpaqueCocoaWindow* window, long item, twobyte value) {
    // The focus moves only when the box becomes checked, and not when the command in hand belongs
    // to the tolerance box itself, where the user is already typing.
    if (item == kUseTolerance && value && CommandItem() != kTolerance)
        FX_SetDlgFocus(window, twobyte(kTolerance), kVersion);
}

// Hands out the same constant that CopyDialogToConfigData tests, so the range that is enforced and
// the range that is stored cannot drift apart.
std::vector<TaviEditRange> GlemmothOptionsDlg::EditRangesInUse(OpaqueCocoaWindow*) const {
    return {kToleranceRange};
}

// The pointer leads into this dialog object and is good only as long as the dialog lives. A
// further edit box needs its own holder here and, if it takes limits, a range in EditRangesInUse.
int* GlemmothOptionsDlg::EditBoxValueHolder(OpaqueCocoaWindow*, long item) {
    if (item == kTolerance) return &m_tolerance;
    TaviAppError("Glemmoth::EditBoxValueHolder", "The input cmdID is not an edit box.").Raise();
    return nullptr;
}

// The tolerance is read with kValueNumber, the same kind OnInitializeWindow writes it with; the
// two must stay paired or the number shown and the number stored would differ.
fourbyte GlemmothOptionsDlg::GetEditBoxValue(OpaqueCocoaWindow* window, long item) const {
    if (item != kTolerance) return TaviDialog::GetEditBoxValue(window, item);
    return FX_GetDlgItemVal(window, twobyte(item), hostdlg::kValueNumber, kVersion);
}
