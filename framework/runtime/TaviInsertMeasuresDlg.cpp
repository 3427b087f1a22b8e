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

// The counts the dialogs take: one up to the most measures a document holds.
constexpr fourbyte kMostCount = 0x7FFF;

// An edit's number as a 16-bit count. A number beyond 16 bits is refused at OK; should one come
// here, it must not wrap into a smaller count that the region would accept.
twobyte ToCount(fourbyte value) {
    return twobyte(std::clamp<fourbyte>(value, 0, kMostCount));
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

// Asks with a Dialog over the host window, its position key the localized text of stringID and
// the lower-case box offered when measure-number regions are split; false when cancelled, else
// count is the confirmed count.
template <class Dialog>
bool AskCount(Tavi* plugin, int stringID, TaviMeasureNumberRegionAdjustType adjust, fourbyte& count) {
    eUniChar16 key[kKeyTextUnits] = {};
    TaviUtil::ZEPH_GetUtf16StringFromID(key, kKeyTextUnits, stringID);
    Dialog dialog(plugin, key, adjust == kMeasNumberRegionsSplit);
    if (!ShowModally(dialog)) return false;
    count = dialog.Count();
    return true;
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

// ---- The common part ----

TaviInsertCountDlg::TaviInsertCountDlg(Tavi* plugin, twobyte resourceID, const eUniChar16* positionKey,
                                       twobyte showLowerCaseOption, Items items, twobyte& insertAfter,
                                       twobyte& useLowercase)
    : TaviDialog(plugin, resourceID, positionKey, nullptr, nullptr), m_plugin(plugin),
      m_showLowerCaseOption(showLowerCaseOption), m_insertAfter(insertAfter), m_useLowercase(useLowercase),
      m_countEdit(items.count), m_afterBox(items.after), m_lowercaseBox(items.lowercase) {}

tbool TaviInsertCountDlg::OnInitializeWindow(OpaqueCocoaWindow* window) {
    if (!m_showLowerCaseOption) HideLowerCaseOption(window, m_afterBox.ItemID(), m_lowercaseBox.ItemID());
    m_countEdit.InitializeDisplay(window, 1, 1);
    InitializeOwnControls(window);
    m_afterBox.InitializeDisplay(window, m_insertAfter, 1);
    m_lowercaseBox.InitializeDisplay(window, m_useLowercase, 1);
    m_countEdit.OnSetFocus();
    return 1;
}

std::vector<TaviEditRange> TaviInsertCountDlg::EditRangesInUse(OpaqueCocoaWindow*) const {
    return {{m_countEdit.ItemID(), 1, kMostCount}};
}

tbool TaviInsertCountDlg::OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) {
    // A count no document can take is refused with the range message and the dialog stays for
    // another (it was held to the largest count, which the region then refused without a word).
    if (item == kOK && !EditBoxesHeld(window)) return 1;
    if (item == kOK) {
        m_count = m_countEdit.Value();
        ConfirmOwnControls();
        m_insertAfter = twobyte(m_afterBox.GetValueFromControl());
        m_useLowercase = twobyte(m_lowercaseBox.GetValueFromControl());
        SetConfirmed(1);
    }
    if (item == kOK || item == kCancel) {
        Dismiss(window);
        dismissed = true;
        return 1;
    }
    for (TaviCheckBox* box : {&m_afterBox, &m_lowercaseBox}) {
        if (box->ItemID() != item) continue;
        TakeShownState(*box);
        return 1;
    }
    return 0;
}

// ---- Insert measures ----

TaviInsertMeasuresDlg::TaviInsertMeasuresDlg(Tavi* plugin, const eUniChar16* positionKey, twobyte showLowerCaseOption)
    : TaviInsertCountDlg(plugin, kResourceID, positionKey, showLowerCaseOption, {4, 5, 6}, g_insertAfter,
                         g_useLowercase) {}

twobyte TaviInsertMeasuresDlg::InvokeInsertMeasures(Tavi* plugin, int stringID,
                                                    TaviMeasureNumberRegionAdjustType adjust) {
    if (!plugin) return 0;
    const TaviRegion region = WorkRegionOf(*plugin);
    fourbyte count = 0;
    if (!AskCount<TaviInsertMeasuresDlg>(plugin, stringID, adjust, count)) return 0;
    return region.InsertMeasures(ToCount(count), g_insertAfter ? 1 : 0, adjust, FirstSuffixLetter(g_useLowercase));
}

// ---- Insert systems ----

TaviInsertSystemsDlg::TaviInsertSystemsDlg(Tavi* plugin, const eUniChar16* positionKey, twobyte showLowerCaseOption)
    : TaviInsertCountDlg(plugin, kResourceID, positionKey, showLowerCaseOption, {4, 8, 9}, g_insertAfter,
                         g_useLowercase) {}

twobyte TaviInsertSystemsDlg::InvokeInsertSystems(Tavi* plugin, int stringID,
                                                  TaviMeasureNumberRegionAdjustType adjust) {
    if (!plugin) return 0;
    const TaviRegion region = WorkRegionOf(*plugin);
    fourbyte count = 0;
    if (!AskCount<TaviInsertSystemsDlg>(plugin, stringID, adjust, count)) return 0;
    return region.InsertSystems(ToCount(count), g_numberOfBarsPerSystem, g_insertAfter ? 1 : 0, adjust,
                                FirstSuffixLetter(g_useLowercase));
}

std::vector<TaviEditRange> TaviInsertSystemsDlg::EditRangesInUse(OpaqueCocoaWindow* window) const {
    std::vector<TaviEditRange> ranges = TaviInsertCountDlg::EditRangesInUse(window);
    ranges.push_back({m_barsEdit.ItemID(), 1, kMostCount});
    return ranges;
}

void TaviInsertSystemsDlg::InitializeOwnControls(OpaqueCocoaWindow* window) {
    m_barsEdit.InitializeDisplay(window, g_numberOfBarsPerSystem, 1);
}

void TaviInsertSystemsDlg::ConfirmOwnControls() {
    g_numberOfBarsPerSystem = ToCount(m_barsEdit.Value());
}
