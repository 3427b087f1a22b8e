// The bookmarks window.
#include "OmbricBookmarksDlg.h"

#include "Ombric.h"
#include "host/bookmarks.h"
#include "host/functions.h"
#include "host/layout.h"
#include "host/tags.h"
#include "host/window.h"
#include "runtime/MenuUtilities.h"
#include "runtime/TaviUtil.h"
#include "score/TaviBookmark.h"
#include "score/TaviPage.h"
#include "score/TaviRegion.h"
#include "score/TaviStaffSystem.h"

#include <string>

std::map<twobyte, OmbricBookmarksDlg::Place> OmbricBookmarksDlg::g_backList;
std::map<twobyte, twobyte> OmbricBookmarksDlg::g_currSelList;

namespace {

constexpr long kClose = 1;
constexpr long kPopup = 3;
constexpr long kBack = 4;
constexpr int kRebuildEntryID = 21433;
constexpr int kDeleteMeasuresNameID = Ombric::kCommandNameBase + Ombric::kDeleteMeasures;
constexpr int kDeleteSystemsNameID = Ombric::kCommandNameBase + Ombric::kDeleteSystems;
constexpr ufourbyte kAddBookmarkCommand = MakeTag("BMAd");
// The host's edit-bookmarks command differs from the add command in this bit only.
constexpr ufourbyte kEditBookmarkBit = 0x0400;
constexpr int kSeparatorValue = -1;
constexpr int kRebuildValue = 0;
// Bookmarks walked at most (record numbers are 16-bit).
constexpr int kMaxBookmarks = 0x7FFF;
constexpr size_t kTextUnits = 1024;

twobyte CurrentDocument() {
    return FX_GetCurrentEnigmaDocument(kHostInterfaceVersion);
}

// The bookmark's name as the host's bookmark menu shows it: without its leading font commands.
std::u16string ShownName(const TaviBookmark& mark) {
    const std::u16string raw = mark.Name().Text();
    ETextStyle style{};
    const auto* units = reinterpret_cast<const eUniChar16*>(raw.c_str());
    const eUniChar16* rest =
        TaviUtil::ZEPH_ParseLeadingFontCaretCommands(style, units, tag::BookmarkName, nullptr, nullptr);
    return rest ? std::u16string(reinterpret_cast<const char16_t*>(rest)) : std::u16string();
}

// Runs the item of the host's bookmark menu (the menu of its add-bookmark command) titled
// exactly name. The name comes from the document: it names only a bookmark item, never another
// command of the menu bar, and an empty one names none.
bool RunBookmarkMenuItem(const std::u16string& name) {
    void* menu = MenuUtilities_FindMenuWithCommandId(Tavi::ms_finaleWindow, kAddBookmarkCommand);
    return MenuUtilities_ExecuteMenuItemInMenu(Tavi::ms_finaleWindow, menu,
                                               reinterpret_cast<const eUniChar16*>(name.c_str()));
}

void ScrollTo(twobyte staff, twobyte measure) {
    TaviRegion(staff, measure).ScrollInView(0);
}

// The first staff of the system that holds measure when staff is not in it; staff otherwise.
twobyte StaffShownInSystemOf(twobyte measure, twobyte staff) {
    TaviStaffSystem system;
    if (!system.LoadForMeas(measure)) return staff;
    if (staff != 0 && FX_InstToSlot(staff, system.Number(), kHostInterfaceVersion) != 0) return staff;
    return FX_SlotToInst(1, system.Number(), kHostInterfaceVersion);
}

// In page view the place is on the page shown: a measure off that page becomes its first.
twobyte MeasureOnShownPage(twobyte measure) {
    EWINDOWINFO info{};
    if (!FX_GetCurrentWindowInfo(&info, kHostInterfaceVersion)) return measure;
    const twobyte number = info.currentPage;
    // A silent read first: a page that does not load leaves the measure as it is.
    TaviOtherTemplate<EDTPageSpec, tag::Page> probe(utwobyte(number), 0);
    if (number < 1 || !probe.Load()) return measure;
    const TaviPage page{utwobyte(number)};
    const twobyte first = page.FirstMeasOnOrAfter(), last = page.LastMeasOnOrBefore();
    return measure < first || measure > last ? first : measure;
}

} // namespace

// ---- The popup ----

void OmbricBookmarksDlg::BookmarkPopup::Clear() {
    ClearControl();
    m_dataValues.clear();
    m_lastSelected = 0;
}

void OmbricBookmarksDlg::BookmarkPopup::Add(const eUniChar16* text, int dataValue) {
    AddItemToControl(text);
    m_dataValues.push_back(dataValue);
}

// ---- The window ----

OmbricBookmarksDlg::OmbricBookmarksDlg(Ombric& owner, const eUniChar16* name)
    : OmbricModelessDialog(owner, kResourceID, name, 0, 0) {}

tbool OmbricBookmarksDlg::OnInitializeWindow(OpaqueCocoaWindow* window) {
    m_popup.InitializeDisplay(window, 1, 1);
    OnDocumentChanged(window);
    StartTimer(window);
    return 1;
}

void OmbricBookmarksDlg::OnDocumentChanged(OpaqueCocoaWindow* window) {
    RebuildBookmarkMenu();
    EnableDisable(window);
}

void OmbricBookmarksDlg::OnUndoOcurred(OpaqueCocoaWindow* window) {
    OnDocumentChanged(window);
}

void OmbricBookmarksDlg::OnMenuItemHit(OpaqueCocoaWindow* window, int code) {
    if (IsBookmarkRelated(code)) OnDocumentChanged(window);
}

bool OmbricBookmarksDlg::IsBookmarkRelated(int commandID) {
    if ((ufourbyte(commandID) & ~kEditBookmarkBit) == kAddBookmarkCommand) return true;
    eUniChar16 text[kTextUnits] = {};
    MenuUtilities_GetMenuTextFromCommandId(Tavi::ms_finaleWindow, unsigned(commandID), text, kTextUnits);
    if (text[0] == 0) return false;
    for (const int nameID : {kDeleteMeasuresNameID, kDeleteSystemsNameID}) {
        eUniChar16 name[kTextUnits] = {};
        TaviUtil::ZEPH_GetUtf16StringFromID(name, kTextUnits, nameID);
        if (std::u16string(reinterpret_cast<const char16_t*>(text)) == reinterpret_cast<const char16_t*>(name))
            return true;
    }
    return false;
}

void OmbricBookmarksDlg::EnableDisable(OpaqueCocoaWindow* window) {
    const auto found = g_backList.find(CurrentDocument());
    const bool back = found != g_backList.end() && found->second.measure != 0 && found->second.staff != 0;
    FX_EnableDlgItem(window, twobyte(kBack), back ? 1 : 0, kHostInterfaceVersion);
}

void OmbricBookmarksDlg::RebuildBookmarkMenu() {
    m_popup.Clear();
    TaviBookmark mark(0);
    int count = 0;
    // The host walks bookmarks in ascending number; a number that does not rise ends the walk.
    for (utwobyte previous = 0; count < kMaxBookmarks && mark.LoadNext() && mark.GetCmper1() > previous; ++count) {
        previous = mark.GetCmper1();
        const std::u16string name = ShownName(mark);
        m_popup.Add(reinterpret_cast<const eUniChar16*>(name.c_str()), previous);
    }
    if (count > 0) m_popup.Add(reinterpret_cast<const eUniChar16*>(u"-"), kSeparatorValue);
    eUniChar16 rebuild[kTextUnits] = {};
    TaviUtil::ZEPH_GetUtf16StringFromID(rebuild, kTextUnits, kRebuildEntryID);
    m_popup.Add(rebuild, kRebuildValue);
    const auto remembered = g_currSelList.find(CurrentDocument());
    const int position = remembered != g_currSelList.end() ? remembered->second : 1;
    if (position >= 1 && position <= m_popup.NumItemsInControl()) m_popup.SetValue(position);
}

void OmbricBookmarksDlg::RememberCurrentPosition() {
    twobyte measure = 0, staff = 0;
    EREGION selection{}, wholeDocument{};
    if (FX_GetCurERegions(&selection, &wholeDocument, kHostInterfaceVersion)) {
        TaviRegion region;
        region.Init(&selection);
        measure = selection.start.meas;
        staff = region.Slot2Inst(selection.start.slot);
    }
    if (TaviUtil::ZEPH_GetPageView()) {
        measure = MeasureOnShownPage(measure);
        staff = StaffShownInSystemOf(measure, staff);
    } else {
        // The host's window information names no measure shown in scroll view: without a
        // selection the place is the first measure.
        if (measure == 0) measure = 1;
        if (staff == 0) staff = FX_SlotToInst(1, TaviUtil::ZEPH_GetCurrentIUListForDoc(), kHostInterfaceVersion);
    }
    g_backList[CurrentDocument()] = {measure, staff};
    EnableDisable(ShownWindow());
}

void OmbricBookmarksDlg::OnGotoBookmark() {
    const int position = m_popup.Value();
    const int data = m_popup.DataValue(position);
    if (data == kSeparatorValue) return;
    if (data == kRebuildValue) {
        RebuildBookmarkMenu();
        return;
    }
    TaviBookmark mark{utwobyte(data)};
    if (!mark.Load()) return;
    g_currSelList[CurrentDocument()] = twobyte(position);
    RememberCurrentPosition();
    EDTBookmark2012 record{};
    mark.GetEnigmaData(&record, sizeof record);
    const bool measureMark = record.isMeasure != 0;
    // Page bookmarks suit the page view, measure bookmarks the scroll view: the host's own menu
    // item shows them there.
    if (measureMark != (TaviUtil::ZEPH_GetPageView() != 0)) {
        if (RunBookmarkMenuItem(ShownName(mark))) {
            const twobyte fixedStaff = record.staffOrHPos;
            if (measureMark && (record.flags & kBookmarkFirst) && fixedStaff != 0)
                ScrollTo(fixedStaff, record.measureOrPage);
            return;
        }
    }
    ScrollTo(mark.GetMeasOrInst(1), mark.GetMeasOrInst(0));
}

void OmbricBookmarksDlg::OnGoBack() {
    const auto found = g_backList.find(CurrentDocument());
    if (found == g_backList.end()) return;
    const Place back = found->second;
    // Going back is itself a jump: going back again returns here.
    RememberCurrentPosition();
    ScrollTo(back.staff, back.measure);
}

tbool OmbricBookmarksDlg::OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) {
    switch (item) {
    case kPopup:
        if (m_popup.OnEvent(Notification())) OnGotoBookmark();
        return 1;
    case kBack:
        OnGoBack();
        return 1;
    case kClose:
        return CloseFromButton(window, dismissed);
    default:
        return 0;
    }
}

// ---- The launcher ----

twobyte Ombric::Bookmarks() {
    OmbricModelessDialog::Launch<OmbricBookmarksDlg>(*this, OmbricBookmarksDlg::kNameID);
    return 0;
}
