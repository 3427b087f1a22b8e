// The framework's insert-measures and insert-systems dialogs.
#include "runtime/TaviInsertMeasuresDlg.h"

#include "host/functions.h"
#include "runtime/CocoaGlueWindows.h"
#include "runtime/Tavi.h"
#include "runtime/TaviUtil.h"

#include <algorithm>
#include <vector>

twobyte TaviInsertMeasuresDlg::g_insertAfter = 0;
twobyte TaviInsertMeasuresDlg::g_useLowercase = 0;
twobyte TaviInsertSystemsDlg::g_insertAfter = 0;
twobyte TaviInsertSystemsDlg::g_useLowercase = 0;
twobyte TaviInsertSystemsDlg::g_numberOfBarsPerSystem = 4;

namespace {

constexpr long kOK = 1;
constexpr long kCancel = 2;
// Units of the position key (the localized text of the caller's string).
constexpr size_t kKeyTextUnits = 4096;
// First suffix letters of the measure-number regions a split makes.
constexpr ufourbyte kLowercaseLetter = 'a';
constexpr ufourbyte kUppercaseLetter = 'A';

ufourbyte FirstSuffixLetter(twobyte useLowercase) {
    return useLowercase ? kLowercaseLetter : kUppercaseLetter;
}

// An edit's number as a 16-bit count. Numbers beyond 16 bits must not wrap into a smaller count
// that the region would accept: they become the largest count, which the region refuses.
twobyte ToCount(fourbyte value) {
    return twobyte(std::clamp<fourbyte>(value, 0, 0x7FFF));
}

// The work region of plugin in the host's current document.
TaviRegion WorkRegionOf(const Tavi& plugin) {
    TaviRegion region;
    region.Init(&plugin.WorkRegion());
    return region;
}

// Shows dialog modally over the host window; answers whether it was confirmed.
tbool ShowModally(TaviDialog& dialog) {
    dialog.Display(Tavi::ms_finaleWindow, TaviDialog::kDisplayModal);
    return dialog.Confirmed();
}

int ItemTop(OpaqueCocoaWindow* window, twobyte item) {
    ERECT rect{};
    TaviUtil::ZEPH_GetDlgItemRect(window, item, &rect);
    return rect.top;
}

// A check box takes the state it shows as its value.
void TakeShownState(TaviCheckBox& box) {
    box.SetValue(box.GetValueFromControl());
}

} // namespace

void HideLowerCaseOption(OpaqueCocoaWindow* window, twobyte itemAbove, twobyte itemToHide) {
    const int delta = ItemTop(window, itemToHide) - ItemTop(window, itemAbove);
    // Where each item is to stand once the window is shorter: the buttons up by delta, the others
    // where they are. The window keeps its top edge, but whether its items keep their distance to
    // the top or to the bottom is the window system's affair: each is put where it belongs after.
    std::vector<int> wanted;
    for (twobyte item = 1; item <= itemToHide; ++item)
        wanted.push_back(ItemTop(window, item) - (item == kOK || item == kCancel ? delta : 0));
    FX_ShowHideDlgItem(window, itemToHide, 0, kHostInterfaceVersion);
    CocoaGlue_Rect frame{};
    CocoaGlue_GetWindowRect(CocoaGlue_GetNSWindowFromDlg(window), &frame);
    TaviUtil::ZEPH_SetDlgSize(window, twobyte(frame.right - frame.left), twobyte(frame.bottom - frame.top - delta));
    for (twobyte item = 1; item <= itemToHide; ++item)
        TaviUtil::ZEPH_SetDlgItemPos(window, item, wanted[size_t(item - 1)], -1, 0);
}

// ---- Insert measures ----

TaviInsertMeasuresDlg::TaviInsertMeasuresDlg(Tavi* plugin, const eUniChar16* positionKey, twobyte showLowerCaseOption)
    : TaviDialog(plugin, kResourceID, positionKey, nullptr, nullptr), m_plugin(plugin),
      m_showLowerCaseOption(showLowerCaseOption) {}

twobyte TaviInsertMeasuresDlg::InvokeInsertMeasures(Tavi* plugin, int stringID,
                                                    TaviMeasureNumberRegionAdjustType adjust) {
    if (!plugin) return 0;
    const TaviRegion region = WorkRegionOf(*plugin);
    eUniChar16 key[kKeyTextUnits] = {};
    TaviUtil::ZEPH_GetUtf16StringFromID(key, kKeyTextUnits, stringID);
    TaviInsertMeasuresDlg dialog(plugin, key, adjust == kMeasNumberRegionsSplit);
    if (!ShowModally(dialog)) return 0;
    return region.InsertMeasures(ToCount(dialog.Count()), g_insertAfter ? 1 : 0, adjust,
                                 FirstSuffixLetter(g_useLowercase));
}

tbool TaviInsertMeasuresDlg::OnInitializeWindow(OpaqueCocoaWindow* window) {
    if (!m_showLowerCaseOption) HideLowerCaseOption(window, 5, 6);
    m_countEdit.InitializeDisplay(window, 1, 1);
    m_afterBox.InitializeDisplay(window, g_insertAfter, 1);
    m_lowercaseBox.InitializeDisplay(window, g_useLowercase, 1);
    m_countEdit.OnSetFocus();
    return 1;
}

tbool TaviInsertMeasuresDlg::OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) {
    switch (item) {
    case kOK:
        m_count = m_countEdit.Value();
        g_insertAfter = twobyte(m_afterBox.GetValueFromControl());
        g_useLowercase = twobyte(m_lowercaseBox.GetValueFromControl());
        SetConfirmed(1);
        [[fallthrough]];
    case kCancel:
        Dismiss(window);
        dismissed = true;
        return 1;
    case 5:
        TakeShownState(m_afterBox);
        return 1;
    case 6:
        TakeShownState(m_lowercaseBox);
        return 1;
    default:
        return 0;
    }
}

// ---- Insert systems ----

TaviInsertSystemsDlg::TaviInsertSystemsDlg(Tavi* plugin, const eUniChar16* positionKey, twobyte showLowerCaseOption)
    : TaviDialog(plugin, kResourceID, positionKey, nullptr, nullptr), m_plugin(plugin),
      m_showLowerCaseOption(showLowerCaseOption) {}

twobyte TaviInsertSystemsDlg::InvokeInsertSystems(Tavi* plugin, int stringID,
                                                  TaviMeasureNumberRegionAdjustType adjust) {
    if (!plugin) return 0;
    const TaviRegion region = WorkRegionOf(*plugin);
    eUniChar16 key[kKeyTextUnits] = {};
    TaviUtil::ZEPH_GetUtf16StringFromID(key, kKeyTextUnits, stringID);
    TaviInsertSystemsDlg dialog(plugin, key, adjust == kMeasNumberRegionsSplit);
    if (!ShowModally(dialog)) return 0;
    return region.InsertSystems(ToCount(dialog.Count()), g_numberOfBarsPerSystem, g_insertAfter ? 1 : 0, adjust,
                                FirstSuffixLetter(g_useLowercase));
}

tbool TaviInsertSystemsDlg::OnInitializeWindow(OpaqueCocoaWindow* window) {
    if (!m_showLowerCaseOption) HideLowerCaseOption(window, 8, 9);
    m_systemsEdit.InitializeDisplay(window, 1, 1);
    m_barsEdit.InitializeDisplay(window, g_numberOfBarsPerSystem, 1);
    m_afterBox.InitializeDisplay(window, g_insertAfter, 1);
    m_lowercaseBox.InitializeDisplay(window, g_useLowercase, 1);
    m_systemsEdit.OnSetFocus();
    return 1;
}

tbool TaviInsertSystemsDlg::OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) {
    switch (item) {
    case kOK:
        m_count = m_systemsEdit.Value();
        g_numberOfBarsPerSystem = ToCount(m_barsEdit.Value());
        g_insertAfter = twobyte(m_afterBox.GetValueFromControl());
        g_useLowercase = twobyte(m_lowercaseBox.GetValueFromControl());
        SetConfirmed(1);
        [[fallthrough]];
    case kCancel:
        Dismiss(window);
        dismissed = true;
        return 1;
    case 8:
        TakeShownState(m_afterBox);
        return 1;
    case 9:
        TakeShownState(m_lowercaseBox);
        return 1;
    default:
        return 0;
    }
}
