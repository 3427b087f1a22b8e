// Tindle's window: its items filled from the options and read back, the items shown for each
// action, the preview of what the action will do to the selection, and the window's commands.
#include "Tindle.h"
#include "TindleDeleteDlg.h"
#include "TindleItems.h"
#include "TindleText.h"

#include "host/dialogs.h"
#include "host/functions.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"
#include "score/TaviMeas.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using namespace tindle_items;

// Length in UTF-16 units of the local caption buffers. Each starts zeroed, so a text shorter than
// the buffer ends at the first unit not written.
constexpr size_t kCaptionUnits = 256;

// Window items.
constexpr long kApply = 1, kClose = 2, kAction = 3, kRangeButton = 4, kFontButton = 9, kFontText = 10, kPreview = 7,
               kCommandEdit = 8;
constexpr long kFirstNumber = 12, kOnTop = 14, kOnBottom = 15, kHoriz = 17, kVert = 19, kPlacement = 20;
constexpr long kIncidence = 22, kNumbering = 25, kHideFirst = 26, kText1 = 28, kText2 = 30;
constexpr long kForcedCheck = 31, kForcedCount = 32, kKeepFont = 34, kKeepNumbers = 35, kKeepEnclosures = 36;
constexpr long kCheck38 = 38, kCloseAfter = 39, kSaveSettings = 40;

// The offset is held in EVPU and only shown in the user's measurement, so a change of units alters
// the box's text and not the held value.
void SetEvpu(OpaqueCocoaWindow* window, long item, int evpu) {
    FX_SetDlgItemUser(window, twobyte(item), hostdlg::kUserMeasurement, double(evpu), kVersion);
}
void SetStringID(OpaqueCocoaWindow* window, long item, fourbyte id) {
    eUniChar16 text[kCaptionUnits] = {};
    TaviUtil::ZEPH_GetUtf16StringFromID(text, kCaptionUnits, id);
    SetText(window, item, text);
}
// Reads an edit's text into a terminated field of units units.
void ReadText(OpaqueCocoaWindow* window, long item, uint16_t* field, size_t units) {
    // The zeroed buffer clears the rest of the field when the new text is shorter than the old
    // one. units must be from 1 to kTextUnits: the loop reads that many units from the buffer, and
    // the last line writes at units - 1.
    eUniChar16 text[TindleConfig::kTextUnits] = {};
    FX_GetDlgString_UTF16(window, twobyte(item), text, ufourbyte(std::min(units, TindleConfig::kTextUnits)), kVersion);
    for (size_t i = 0; i < units; ++i)
        field[i] = uint16_t(text[i]);
    field[units - 1] = 0;
}
void WriteText(OpaqueCocoaWindow* window, long item, const uint16_t* field, size_t units) {
    // The extra unit stays zero, so the text is terminated even when the stored field fills all
    // kTextUnits units without a zero.
    eUniChar16 text[TindleConfig::kTextUnits + 1] = {};
    for (size_t i = 0; i < units && i < TindleConfig::kTextUnits; ++i)
        text[i] = eUniChar16(field[i]);
    SetText(window, item, text);
}
std::u16string MeasureDescription(twobyte measure) {
    eUniChar16 text[kCaptionUnits] = {};
    TaviMeas::Description(measure, text, kCaptionUnits);
    return std::u16string(reinterpret_cast<const char16_t*>(text));
}
// Room beside a label's caption.
constexpr int kLabelExtra = 5;

// Items 21 and 23 fit their captions; the edit 22 follows 21 and the label 23 follows 22.
void PlaceIncidenceItems(OpaqueCocoaWindow* window) {
    // Both widths are set before anything is moved, since each position depends on the width of
    // the item to its left. In the second loop 22 is placed against 21 first, then 23 against the
    // already moved 22; the other order would leave 23 beside the old place of 22.
    for (const long label : {21L, 23L})
        TaviUtil::ZEPH_SetDlgItemSize(window, label, -1,
                                      TaviUtil::ZEPH_GetCtrlCaptionWidth(window, label) + kLabelExtra);
    for (const long item : {22L, 23L})
        TaviUtil::ZEPH_SetDlgItemPos(window, item, -1, TaviUtil::ZEPH_DlgItemNextLeftPos(window, item - 1), 0);
}
// Actions 5 to 8 show the range items 4 to 6. Action 7 is one of them but also uses the command
// edit, so code that treats 7 on its own has to test for it before this.
bool IsRangeAction(twobyte action) {
    return action >= 5 && action <= 8;
}
// Boxes whose click is handled in one common way in OnCommandExecute. A box added to the window
// has to be listed here, or its click falls through to the switch and is answered with 0.
bool IsPlainCheckBox(long item) {
    for (const long box :
         {kOnTop, kOnBottom, kHideFirst, kForcedCheck, kKeepFont, kKeepNumbers, kKeepEnclosures, kCheck38, kCloseAfter})
        if (box == item) return true;
    return false;
}

} // namespace

tbool Tindle::OnInitializeWindow(OpaqueCocoaWindow* window) {
    const eUniChar16 empty[1] = {0};
    SetText(window, kText1, empty);
    SetText(window, kText2, empty);
    SetPopup(window, kAction, m_config.action);
    CopyMeasNumConfigDataToDialog(window, 0);
    // Item 38 stands for three different options depending on the action, so each has its own
    // member. They are filled before EnableDisable, which shows the one that belongs to the
    // action.
    m_check38Other = m_config.extendDifferent;
    m_check38Shift = m_config.shiftStartValues;
    m_check38Repeat = m_config.separateStaves;
    SetCheck(window, kKeepFont, m_config.keepFont);
    SetCheck(window, kKeepNumbers, m_config.keepNumberSettings);
    SetCheck(window, kKeepEnclosures, m_config.keepEnclosures);
    SetCheck(window, kCloseAfter, m_config.closeAfter);
    // A forcedLast of 0 or less means the option is off. With 3 the box is ticked and 3 shown;
    // with 0 the box is clear, the count edit is left untouched and the held value is 0.
    SetCheck(window, kForcedCheck, m_config.forcedLast >= 1);
    m_forcedValue = std::max<int>(m_config.forcedLast, 0);
    if (m_config.forcedLast >= 1) SetNumber(window, kForcedCount, m_config.forcedLast);
    m_shiftValue = m_config.shift;
    m_repeatsValue = m_config.leastRepeats;
    PlaceIncidenceItems(window);
    // Zero matches no shown action, so EnableDisable builds the items without first reading the
    // half-filled window back into the options.
    m_shownAction = 0;
    EnableDisable(window);
    StartTimer(window);
    return 1;
}

void Tindle::CopyMeasNumConfigDataToDialog(OpaqueCocoaWindow* window, twobyte) {
    m_font.font = uint16_t(m_config.fontID);
    m_font.size = m_config.fontSize;
    m_font.effects = uint16_t(m_config.fontEffects);
    ShowFontDescription(window);
    const eUniChar16 empty[1] = {0};
    // For action 6 an empty box means that no start value is given; CopyDialogToConfigData tests
    // the length of its text. Showing the stored number here would turn it into a given value.
    if (m_config.action == 6) {
        SetText(window, kFirstNumber, empty);
    } else {
        SetNumber(window, kFirstNumber, m_config.firstNumber);
    }
    SetCheck(window, kOnTop, m_config.showOnTop);
    SetCheck(window, kOnBottom, m_config.showOnBottom);
    // The held EVPU values are set together with the boxes, because CopyDialogToConfigData stores
    // the held values and does not read these two boxes.
    m_horizValue = m_config.horizOffset;
    m_vertValue = m_config.vertOffset;
    SetEvpu(window, kHoriz, m_horizValue);
    SetEvpu(window, kVert, m_vertValue);
    SetPopup(window, kPlacement, m_config.placement);
    SetNumber(window, kIncidence, m_config.incidence);
    SetNumber(window, kNumbering, m_config.numberingValue);
    SetCheck(window, kHideFirst, m_config.hideFirst);
    WriteText(window, kText1, m_config.text1, TindleConfig::kTextUnits);
    WriteText(window, kText2, m_config.text2, TindleConfig::kTextUnits);
}

void Tindle::RecoverCommandEditBox(OpaqueCocoaWindow* window, twobyte action) {
    // The one command edit serves action 7 (shift) and action 4 (least repeats). The caller passes
    // the action the box was shown for; for other actions there is no holder and nothing is read.
    if (int* holder = action == 7 ? &m_shiftValue : action == 4 ? &m_repeatsValue : nullptr)
        *holder = GetEditBoxValue(window, kCommandEdit);
}

void Tindle::CopyDialogToConfigData(OpaqueCocoaWindow* window) {
    // This comes first and uses m_shownAction, not the popup, which may already have moved on.
    // When the user goes from action 4 to 7, the box still holds the repeats, so its number goes
    // to m_repeatsValue and m_shiftValue keeps its own.
    RecoverCommandEditBox(window, m_shownAction);
    m_config.action = Popup(window, kAction);
    m_config.fontID = int16_t(m_font.font);
    m_config.fontSize = m_font.size;
    m_config.fontEffects = int16_t(m_font.effects);
    // The test sees the action just taken from the popup. For other actions the flag keeps its
    // earlier value, as an empty box has no special meaning there.
    if (m_config.action == 6) m_config.startValueGiven = TaviUtil::ZEPH_GetDlgStringLength(window, kFirstNumber) > 0;
    TakeWord(m_config.firstNumber, Number(window, kFirstNumber));
    m_config.showOnTop = Check(window, kOnTop);
    m_config.showOnBottom = Check(window, kOnBottom);
    TakeWord(m_config.horizOffset, m_horizValue);
    TakeWord(m_config.vertOffset, m_vertValue);
    m_config.placement = Popup(window, kPlacement);
    TakeWord(m_config.incidence, Number(window, kIncidence));
    TakeWord(m_config.numberingValue, Number(window, kNumbering));
    m_config.hideFirst = Check(window, kHideFirst);
    // An unticked box is stored as 0, the value OnInitializeWindow reads as off, so a count left
    // in the edit is not kept in the options.
    if (Check(window, kForcedCheck))
        TakeWord(m_config.forcedLast, GetEditBoxValue(window, kForcedCount));
    else
        m_config.forcedLast = 0;
    ReadText(window, kText1, m_config.text1, TindleConfig::kTextUnits);
    ReadText(window, kText2, m_config.text2, TindleConfig::kTextUnits);
    m_config.extendDifferent = m_check38Other;
    m_config.shiftStartValues = m_check38Shift;
    m_config.separateStaves = m_check38Repeat;
    m_config.keepFont = Check(window, kKeepFont);
    m_config.keepNumberSettings = Check(window, kKeepNumbers);
    m_config.keepEnclosures = Check(window, kKeepEnclosures);
    m_config.closeAfter = Check(window, kCloseAfter);
    TakeWord(m_config.shift, m_shiftValue);
    TakeWord(m_config.leastRepeats, m_repeatsValue);
}

void Tindle::EnableDisable(OpaqueCocoaWindow* window) {
    const twobyte action = Popup(window, kAction);
    // Done on every call, not only when the action changes: the range dialog alters the range and
    // filters while the action stays the same, and the texts must follow.
    HideShowRange(window, action);
    if (action != m_shownAction) {
        // The old action's entries are saved before the next calls reuse the command edit and item
        // 38 for the new action, and perhaps refill the boxes from a found region. Saving later
        // would store the new contents under the old action. When m_shownAction is 0 there is
        // nothing to save.
        if (m_shownAction != 0) CopyDialogToConfigData(window);
        HideShowCommandItems(window, action);
        HideShowConfigItems(window, action);
        m_shownAction = action;
    }
    // Placement 1 does not use the incidence and numbering edits. EditRangesInUse makes the same
    // test, so the two have to change together.
    const bool counted = Popup(window, kPlacement) != 1;
    Enable(window, kIncidence, counted);
    Enable(window, kNumbering, counted);
}

void Tindle::HideShowRange(OpaqueCocoaWindow* window, twobyte action) {
    using tindle_text::Format;
    for (const long item : {4L, 5L, 6L})
        Show(window, item, IsRangeAction(action));
    // The text for the default mode is replaced in modes 1 and 2. In mode 2 the marks are filled
    // in order: with rangeFirst 3 and rangeLast 7, the first "^" becomes 3 and the second 7.
    std::u16string range = tindle_text::Localized(20110);
    if (m_config.rangeMode == 1) range = tindle_text::Localized(20111);
    if (m_config.rangeMode == 2)
        range = Format(20112, {tindle_text::Number(m_config.rangeFirst), tindle_text::Number(m_config.rangeLast)});
    SetText(window, 5, reinterpret_cast<const eUniChar16*>(range.c_str()));
    std::u16string filters;
    // An upper limit alone still needs a beginning, so measure 1 is described. With only
    // upToFilter set and upToMeasure 12, the text names measure 1 and then measure 12. With
    // neither filter it is empty, which clears item 6.
    if (m_config.fromFilter || m_config.upToFilter)
        filters = Format(20113, {MeasureDescription(m_config.fromFilter ? m_config.fromMeasure : 1)});
    if (m_config.upToFilter) filters += Format(20114, {MeasureDescription(m_config.upToMeasure)});
    SetText(window, 6, reinterpret_cast<const eUniChar16*>(filters.c_str()));
}

void Tindle::HideShowCommandItems(OpaqueCocoaWindow* window, twobyte action) {
    EREGION whole{};
    GetWorkRegionFromCurrentSelection(&m_workRegion, &whole);
    // SetRegionAction comes before the labels, which depend on the m_modCode and m_region it
    // leaves. A found region may then be copied into the options and shown in the boxes.
    const bool found = SetRegionAction(action, 0);
    if (found) ShowFoundRegion(window, action);
    Show(window, kPreview, true);
    Show(window, kCommandEdit, action == 4 || action == 7);
    Show(window, kCheck38, true);
    // Actions 4 and 7 give the preview item a fixed caption for the edit beside it, so they return
    // before the preview code below could overwrite it.
    if (action == 4 || action == 7) {
        SetStringID(window, kPreview, action == 4 ? 20115 : 20116);
        SetNumber(window, kCommandEdit, action == 4 ? m_repeatsValue : m_shiftValue);
        SetStringID(window, kCheck38, action == 4 ? 20125 : 20124);
        SetCheck(window, kCheck38, action == 4 ? m_check38Repeat : m_check38Shift);
        Enable(window, kCheck38, true);
        return;
    }
    SetStringID(window, kCheck38, 20123);
    SetCheck(window, kCheck38, m_check38Other);
    Enable(window, kCheck38, action == 1);
    // Action 7 has already returned, so this handles 5, 6 and 8. They show the preview item only
    // to say that there are no regions.
    if (IsRangeAction(action)) {
        Enable(window, kCheck38, false);
        Show(window, kPreview, m_modCode == REGION_MOD_NO_REGIONS);
        if (m_modCode == REGION_MOD_NO_REGIONS) SetStringID(window, kPreview, 20122);
        return;
    }
    ShowPreviewLabel(window, found);
}

void Tindle::ShowPreviewLabel(OpaqueCocoaWindow* window, bool found) {
    fourbyte id = 0;
    switch (m_modCode) {
    case REGION_MOD_NEW:
        id = 20118;
        break;
    case REGION_MOD_EXTEND_START:
    case REGION_MOD_EXTEND_END:
    case REGION_MOD_CHANGE_EXACT:
        id = 20117;
        break;
    case REGION_MOD_NEW_CONTINUING:
        id = 20119;
        break;
    case REGION_MOD_NO_REGION_BEFORE:
        id = 20121;
        break;
    case REGION_MOD_NEEDS_SELECTION:
        id = 20120;
        break;
    default:
        break;
    }
    // A code without a text hides the label, so the preview of an earlier action does not stay on
    // show.
    Show(window, kPreview, id != 0);
    if (id == 0) return;
    eUniChar16 text[kCaptionUnits] = {};
    TaviUtil::ZEPH_GetUtf16StringFromID(text, kCaptionUnits, id);
    // The region's description is appended only for a found region that already exists; a new one
    // has none to show yet.
    if (found && m_modCode < 990 && m_modCode != REGION_MOD_NEW) {
        size_t used = 0;
        // The scan stops at 255 at the latest, so at least one unit is left for the description's
        // terminator. After a label of 20 units the description starts at text + 20 with 236 units
        // of room.
        while (used < kCaptionUnits - 1 && text[used])
            ++used;
        m_region.Description(text + used, kCaptionUnits - used);
    }
    SetText(window, kPreview, text);
}

void Tindle::HideShowConfigItems(OpaqueCocoaWindow* window, twobyte action) {
    // Actions 5, 7 and 8 use none of the region options. Item 41 is shown for exactly these three,
    // in place of items 9 to 30.
    const bool config = !(action == 5 || action == 7 || action == 8);
    for (long item = 9; item <= 30; ++item)
        Show(window, item, config);
    for (long item = 31; item <= 32; ++item)
        Show(window, item, action >= 1 && action <= 3);
    for (long item = 33; item <= 36; ++item)
        Show(window, item, action == 1 || action == 3 || action == 6);
    Show(window, 41, action == 5 || action == 7 || action == 8);
    // Action 4 is left out so that the focus is not moved away to the first number; its own entry
    // is the command edit.
    if (config && action != 4) FX_SetDlgFocus(window, twobyte(kFirstNumber), kVersion);
}

std::vector<TaviEditRange> Tindle::EditRangesInUse(OpaqueCocoaWindow* window) const {
    const twobyte action = Popup(window, kAction);
    std::vector<TaviEditRange> ranges;
    // Every range is that of a signed 16-bit word. The last flag marks the two offsets, which are
    // lengths in the user's units and not plain numbers.
    const auto word = [&ranges](long item, bool length) { ranges.push_back({item, INT16_MIN, INT16_MAX, length}); };
    if (action == 4 || action == 7) word(kCommandEdit, false);
    if (action != 5 && action != 7 && action != 8) {
        word(kFirstNumber, false);
        // Disabled while the placement counts no incidence.
        if (Popup(window, kPlacement) != 1) {
            word(kIncidence, false);
            word(kNumbering, false);
        }
        word(kHoriz, true);
        word(kVert, true);
    }
    // The count is checked only while its box is ticked, since otherwise CopyDialogToConfigData
    // stores 0 and ignores the edit.
    if (action >= 1 && action <= 3 && Check(window, kForcedCheck)) word(kForcedCount, false);
    return ranges;
}

tbool Tindle::OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) {
    if (IsPlainCheckBox(item)) {
        SetNewCheckBoxVal(window, item, Check(window, item), 1);
        return 1;
    }
    // A number a box in use may not hold is refused before anything is stored.
    if ((item == kApply || item == kClose || item == kSaveSettings) && !EditBoxesHeld(window)) return 1;
    switch (item) {
    case kApply: {
        CopyDialogToConfigData(window);
        bool closed = false;
        OnDoPlugIn(window, closed, m_config.closeAfter, 0);
        // Once the window has closed, it must not be used again, so this returns before the
        // refresh below.
        if (closed) {
            dismissed = true;
            return 1;
        }
        // The run may have changed the regions, so the items are rebuilt even though the action is
        // the same. Zero forces that, and also skips a second reading of the window, which was
        // stored before the run.
        m_shownAction = 0;
        EnableDisable(window);
        return 1;
    }
    case kClose:
        return CloseFromButton(window, dismissed);
    case kAction:
    case kPlacement:
        EnableDisable(window);
        return 1;
    case kCommandEdit:
    case kHoriz:
    case kVert:
        // The two offsets are stored from their held values, so an edit has to be taken over here
        // when it happens; reading the boxes at apply time would not catch it.
        CheckAndUpdateEditBox(window, item, 0, 0);
        return 1;
    case kForcedCount:
        CheckAndUpdateEditBox(window, item, kForcedCheck, 1);
        return 1;
    case kRangeButton:
        OnRangeDialog(window);
        return 1;
    case kFontButton:
        OnChooseFont(window);
        return 1;
    case kSaveSettings:
        DoSaveSettingsDialog(window, 0, 0);
        return 1;
    default:
        return 0;
    }
}

void Tindle::CheckBoxTrigger(OpaqueCocoaWindow* window, long item, twobyte value) {
    if (item == kCheck38) {
        // The slot follows the action on show, matching the caption set by HideShowCommandItems: 4
        // keeps it for the repeats, 7 for the shift, and the remaining actions share the third.
        twobyte& slot = m_shownAction == 4 ? m_check38Repeat : m_shownAction == 7 ? m_check38Shift : m_check38Other;
        slot = value;
        return;
    }
    if (item == kForcedCheck && value) FX_SetDlgFocus(window, twobyte(kForcedCount), kVersion);
}

int* Tindle::EditBoxValueHolder(OpaqueCocoaWindow*, long item) {
    switch (item) {
    case kCommandEdit:
        // Under actions other than 4 and 7 the command edit has no value behind it, so callers
        // must expect null. An item that is not one of these four edits raises an error instead.
        return m_shownAction == 7 ? &m_shiftValue : m_shownAction == 4 ? &m_repeatsValue : nullptr;
    case kHoriz:
        return &m_horizValue;
    case kVert:
        return &m_vertValue;
    case kForcedCount:
        return &m_forcedValue;
    default:
        TaviAppError("Tindle::EditBoxValueHolder", "The input cmdID is not an edit box.").Raise();
        return nullptr;
    }
}

fourbyte Tindle::GetEditBoxValue(OpaqueCocoaWindow* window, long item) const {
    // These two edits hold plain numbers, so they are read without the base class's handling,
    // which serves the offsets.
    if (item == kCommandEdit || item == kForcedCount) return Number(window, item);
    return TaviModeless::GetEditBoxValue(window, item);
}

void Tindle::OnUnitsChanged(OpaqueCocoaWindow* window) {
    SetEvpu(window, kHoriz, m_horizValue);
    SetEvpu(window, kVert, m_vertValue);
}

void Tindle::OnRangeDialog(OpaqueCocoaWindow* window) {
    eUniChar16 title[kCaptionUnits] = {};
    TaviUtil::ZEPH_GetUtf16StringFromID(title, kCaptionUnits, TindleDeleteDlg::kResourceID);
    TindleDeleteDlg dialog(*this, TindleDeleteDlg::kResourceID, title);
    DisplaySubDialog(window, dialog);
    // The action has not changed, so EnableDisable refreshes just the range and filter texts and
    // the enabled state, leaving the user's other entries alone.
    if (dialog.Confirmed()) EnableDisable(window);
}

void Tindle::ShowFontDescription(OpaqueCocoaWindow* window) {
    eUniChar16 text[kCaptionUnits] = {};
    m_font.GetFontDescription(text, kCaptionUnits);
    if (text[0] == 0) {
        // A font the document cannot describe gives way to the document's own font preference.
        m_font = TaviFont(0);
        m_font.Load();
        m_font.GetFontDescription(text, kCaptionUnits);
    }
    SetText(window, kFontText, text);
}

void Tindle::OnChooseFont(OpaqueCocoaWindow* window) {
    if (m_font.QueryUserForFont(window, "1 2 3 4 5 6 7 8 9 10", 0, 0)) ShowFontDescription(window);
}

void Tindle::ShowFoundRegion(OpaqueCocoaWindow* window, twobyte action) {
    // This relies on the order of the codes: whatever lies from REGION_MOD_EXTEND_START to
    // REGION_MOD_CHANGE_EXACT counts as an existing region whose settings are shown. A new code
    // placed between them would count too.
    const bool found = m_modCode >= REGION_MOD_EXTEND_START && m_modCode <= REGION_MOD_CHANGE_EXACT;
    // A range whose first region the document lacks has nothing to show: the options stay.
    const bool rangeFirst = m_modCode == REGION_MOD_RANGE && action == 6 && m_region.IsLoaded();
    if (m_modCode == REGION_MOD_NEW_CONTINUING) {
        // The new region starts where the one before the selection leaves off.
        TaviMeasNumberRegion continuing = m_region;
        continuing.startOffset = continuing.EffectiveMeasNum(twobyte(continuing.endMeas - 1));
        CopyRegionToCfgData(continuing);
    } else if (found || rangeFirst) {
        CopyRegionToCfgData(m_region);
    } else {
        // With no region to show, neither the options nor the boxes are touched, and the user's
        // entries stay.
        return;
    }
    // The boxes are refilled from the options just overwritten. This is why EnableDisable saves
    // the window before it comes here.
    CopyMeasNumConfigDataToDialog(window, 1);
}
