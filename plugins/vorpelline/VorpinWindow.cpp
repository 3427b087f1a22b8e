// Vorpin's window: the source and destination popups, the kinds of page texts, the page range,
// the destination page and the repetition, read back into the statics and the options; the
// enabled states, the collapsed state and the commands of its items.
#include "Vorpin.h"

#include "host/dialogs.h"
#include "host/functions.h"
#include "runtime/CocoaGlueWindows.h"
#include "runtime/TaviUtil.h"
#include "score/TaviDoc.h"
#include "score/TaviPartView.h"

#include <algorithm>
#include <cstdio>

namespace {

// Connects the copier's window with its options: it fills the controls from m_config and the g_
// statics, keeps them consistent while the user chooses, and reads them back. OnInitializeWindow
// picks source and destination, then ShowOptions fills the rest. Later clicks pass through
// OnCommandExecute, which hands items it does not handle itself to OnControlCommand; popup changes
// go through AfterFromMenuChange or AfterToMenuChange, and both end in EnableDisable.
// CopyDialogToConfigData takes the reverse path and must set the source statics before
// CopyPageRange, which counts pages from them.
constexpr ufourbyte kVersion = kHostInterfaceVersion;
// Highest page number the host holds; page edits are held to 0 .. this.
constexpr int kMaxPage = 0x7FFF;
// Units of a localized caption.
constexpr size_t kCaptionUnits = 256;

bool AnyDocumentOpen() {
    return !TaviDoc::OpenDocuments().empty();
}

// IDs of 0 and below count as no document, so the list is searched for positive IDs only.
bool IsOpen(twobyte document) {
    return document > 0 && TaviDoc::OpenDocuments().contains(document);
}

// The last page of a view of an open document; 0 for a document that is not open.
int LastPage(twobyte document, twobyte part) {
    if (!IsOpen(document)) return 0;
    return TaviPartView(TaviDoc(document), part).LastPageInView();
}

// Lowers an edit's number to limit when it is above it.
void HoldTo(TaviEditNumber& edit, int limit) {
    if (edit.Value() > limit) edit.SetValue(limit);
}

// Fills a part popup with the views of view's document and selects view; without an open
// document the popup is bound and emptied (there are no views to list).
void FillPartPopup(OpaqueCocoaWindow* window, TaviPopupPartList& popup, const TaviPartView& view, utwobyte options) {
    if (IsOpen(view.GetDocument().GetDocumentID())) {
        popup.InitializeDisplay(window, view, 1, options);
        return;
    }
    popup.InitializeDisplay(window, 0, 1);
    // Entries beyond the control's count read as no view.
    popup.ClearControl();
}

// The view current in an open document; the score of no document otherwise.
TaviPartView CurrentPartOf(twobyte document) {
    return IsOpen(document) ? TaviStaffView::CurrPartForDoc(document) : TaviPartView(TaviDoc(document), 0);
}

// Clamping comes before the narrowing to 16 bits: 40000 becomes 32767, where a bare cast would
// give -25536, and -3 becomes 0.
int16_t PageWord(int value) {
    return int16_t(std::clamp(value, 0, kMaxPage));
}

} // namespace

// ---- Opening ----

tbool Vorpin::OnInitializeWindow(OpaqueCocoaWindow* window) {
    const TaviPartView current(FX_GetCurrentPartID(kVersion));
    g_fromDocID = current.GetDocument().GetDocumentID();
    g_fromPartID = current.GetPartID();
    // The destination is kept from an earlier choice as long as its document is still open;
    // otherwise it falls back to the source, which is taken afresh from the host's current view.
    if (!IsOpen(g_toDocID)) {
        g_toDocID = g_fromDocID;
        g_toPartID = g_fromPartID;
    }
    m_fromDoc.InitializeDisplay(window, g_fromDocID, 1);
    FillPartPopup(window, m_fromPart, TaviPartView(TaviDoc(g_fromDocID), g_fromPartID), kFromPartOptions);
    // Noting whose views the popup lists keeps AfterFromMenuChange below from refilling it and
    // replacing the selected view.
    m_fromPartsDoc = g_fromDocID;
    m_toDoc.InitializeDisplay(window, g_toDocID, 1);
    FillPartPopup(window, m_toPart, TaviPartView(TaviDoc(g_toDocID), g_toPartID), kToPartOptions);
    m_toPartsDoc = g_toDocID;
    ShowOptions(window);
    if (AnyDocumentOpen()) {
        AfterFromMenuChange(window);
        AfterToMenuChange(window);
    } else {
        EnableDisable(window);
    }
    if (m_config.pageRange == 2)
        m_firstPage.OnSetFocus();
    else
        m_onePage.OnSetFocus();
    StartTimer(window);
    return 1;
}

void Vorpin::ShowOptions(OpaqueCocoaWindow* window) {
    m_rangeTexts.InitializeDisplay(window, m_config.rangeTexts, 1);
    m_singleTexts.InitializeDisplay(window, m_config.singleTexts, 1);
    m_pageRange.InitializeDisplay(window, m_config.pageRange, 1);
    // One stored word feeds both the single-page edit and the from edit, since CopyPageRange
    // writes firstPage for either choice.
    m_onePage.InitializeDisplay(window, m_config.firstPage, 1);
    m_firstPage.InitializeDisplay(window, m_config.firstPage, 1);
    m_lastPage.InitializeDisplay(window, m_config.lastPage, 1);
    m_destPage.InitializeDisplay(window, m_config.destPage, 1);
    m_repeat.InitializeDisplay(window, m_config.repeat, 1);
    m_copies.InitializeDisplay(window, m_config.copies, 1);
    m_copies.LinkCheckBox(&m_repeat, 0);
    m_skipHidden.InitializeDisplay(window, m_config.skipHidden, 1);
    m_closeAfterApply.InitializeDisplay(window, m_config.closeAfterApply, 1);
    m_allDocuments.InitializeDisplay(window, m_config.allDocuments, 1);
}

void Vorpin::OnInitializeWindowSize(OpaqueCocoaWindow* window) {
    ERECT unused{};
    platform::ui::View* box = TaviUtil::ZEPH_GetDlgEnclosingItemRect(window, kRangeTexts, "NSBox", &unused);
    // Both heights must be measured before CollapseExpandWindow resizes the window to one of them;
    // taken afterwards, a collapsed window would pass for the full one.
    m_collapsedHeight = CocoaGlue_GetDistanceToTopOfWindow(box);
    CocoaGlue_Rect frame{};
    CocoaGlue_GetWindowRect(CocoaGlue_GetNSWindowFromDlg(window), &frame);
    m_fullHeight = frame.bottom - frame.top;
    CollapseExpandWindow(window);
}

void Vorpin::CollapseExpandWindow(OpaqueCocoaWindow* window) {
    platform::ui::Window* shown = CocoaGlue_GetNSWindowFromDlg(window);
    CocoaGlue_Rect frame{};
    CocoaGlue_GetWindowRect(shown, &frame);
    const bool collapsed = m_config.collapsed != 0;
    CocoaGlue_SetWindowSize(shown, collapsed ? m_collapsedHeight : m_fullHeight, frame.right - frame.left);
    eUniChar16 caption[kCaptionUnits] = {};
    TaviUtil::ZEPH_GetUtf16StringFromID(caption, kCaptionUnits, collapsed ? kCollapsedCaptionID : kExpandedCaptionID);
    TaviUtil::ZEPH_SetCtrlCaption(window, kCollapse, caption);
}

// ---- Following the choices ----

void Vorpin::EnableItem(OpaqueCocoaWindow* window, long item, bool enable) {
    FX_EnableDlgItem(window, twobyte(item), enable ? 1 : 0, kVersion);
}

void Vorpin::EnableDisable(OpaqueCocoaWindow* window) {
    const bool open = AnyDocumentOpen();
    const bool single = m_singleTexts.Value() != 0;
    const bool texts = m_rangeTexts.Value() != 0 || single;
    // Copying needs a selected source document, while deleting needs just some open document; both
    // need at least one kind of page text.
    EnableItem(window, kCopy, open && texts && Selected(m_fromDoc) > 0);
    EnableItem(window, kDelete, open && texts);
    EnableSinglePageItems(window, single);
    // When every other document is a target, the destination popups offer no choice: they are
    // disabled and set to a document other than the source and to its score (0). With a single
    // document open they stay usable even if the box is ticked.
    const bool everyOther = m_allDocuments.Value() != 0 && TaviDoc::AreMultipleDocsOpen();
    m_toDoc.Enable(everyOther ? 0 : 1);
    m_toPart.Enable(everyOther ? 0 : 1);
    if (!everyOther) return;
    m_toDoc.SetToFirstDataValueOtherThan(Selected(m_fromDoc));
    m_toPart.SetToDataValue(0);
}

// The page range, destination page and repetition apply to single-page texts, so their edits and
// labels follow that one box.
void Vorpin::EnableSinglePageItems(OpaqueCocoaWindow* window, bool enable) {
    const twobyte state = enable ? 1 : 0;
    m_pageRange.Enable(state);
    m_onePage.Enable(state);
    m_firstPage.Enable(state);
    m_lastPage.Enable(state);
    m_destPage.Enable(state);
    m_repeat.Enable(state);
    m_copies.Enable(state);
    for (const long item : {kPagesShown, kPageDash, kDestLabel, kCopiesLabel})
        EnableItem(window, item, enable);
}

void Vorpin::AfterFromMenuChange(OpaqueCocoaWindow* window) {
    const twobyte document = Selected(m_fromDoc);
    // Refilling only for a different document keeps the user's view choice when the event came
    // from the part popup.
    if (document != m_fromPartsDoc) {
        FillPartPopup(window, m_fromPart, CurrentPartOf(document), kFromPartOptions);
        m_fromPartsDoc = document;
    }
    const int last = LastPage(document, Selected(m_fromPart));
    // Without pages the from-to edits become 1 to 0, an empty range. Otherwise numbers are only
    // lowered: with 12 pages, 20 becomes 12 and 5 stays.
    if (last < 1) {
        m_onePage.SetValue(1);
        m_firstPage.SetValue(1);
        m_lastPage.SetValue(0);
    } else {
        HoldTo(m_onePage, last);
        HoldTo(m_firstPage, last);
        HoldTo(m_lastPage, last);
    }
    char pages[32];
    std::snprintf(pages, sizeof pages, "%d - %d", 1, last);
    TaviUtil::ZEPH_SetCtrlCaption_UTF8(window, kPagesShown, pages);
    EnableDisable(window);
}

void Vorpin::AfterToMenuChange(OpaqueCocoaWindow* window) {
    const twobyte document = Selected(m_toDoc);
    if (document != m_toPartsDoc) {
        FillPartPopup(window, m_toPart, CurrentPartOf(document), kToPartOptions);
        m_toPartsDoc = document;
    }
    // The pseudo parts (every part, the separator) count as the score.
    const int last = LastPage(document, std::max<twobyte>(Selected(m_toPart), 0));
    // A destination without pages leaves the typed number alone; with 12 pages, 30 becomes 12.
    if (last > 0) HoldTo(m_destPage, last);
    EnableDisable(window);
}

void Vorpin::OnOpenDocumentsChanged(OpaqueCocoaWindow* window) {
    m_fromDoc.RepopulateDocumentList();
    AfterFromMenuChange(window);
    // The source pass above already ran EnableDisable, but against the destination list before its
    // rebuild; the pass after this line runs it again, so the final states rest on both current
    // lists.
    m_toDoc.RepopulateDocumentList();
    AfterToMenuChange(window);
}

// ---- Commands ----

std::vector<TaviEditRange> Vorpin::EditRangesInUse(OpaqueCocoaWindow*) const {
    // With single-page texts off these edits are disabled, so their contents must not block a
    // command. For the same reason the edits of a page choice that is not selected are left out
    // below.
    if (!m_singleTexts.Value()) return {};
    std::vector<TaviEditRange> ranges;
    // The bounds are those of a signed 16-bit word, not of a page number: a negative number lies
    // within them and is raised on reading back, to 1 for the destination page and to 0 for the
    // others.
    const auto word = [&ranges](long item) { ranges.push_back({item, INT16_MIN, INT16_MAX}); };
    if (m_pageRange.Value() == 1) word(kOnePageEdit);
    if (m_pageRange.Value() == 2) {
        word(kFirstPageEdit);
        word(kLastPageEdit);
    }
    word(kDestPageEdit);
    if (m_repeat.Value()) word(kCopiesEdit);
    return ranges;
}

tbool Vorpin::OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) {
    // A number a box in use may not hold is refused before anything is stored.
    const bool stores = item == kCopy || item == kDelete || item == kClose || item == kSaveSettings;
    // Answering 1 reports the command as handled and leaves dismissed as it was.
    if (stores && !EditBoxesHeld(window)) return 1;
    switch (item) {
    case kCopy:
        OnGo(window, kTaskCopy, dismissed);
        return 1;
    case kDelete:
        OnGo(window, kTaskDelete, dismissed);
        return 1;
    case kClose:
        return CloseFromButton(window, dismissed);
    case kCollapse:
        // This option changes at once, because CopyDialogToConfigData does not read it back from
        // the window.
        m_config.collapsed = m_config.collapsed ? 0 : 1;
        CollapseExpandWindow(window);
        return 1;
    case kSaveSettings:
        DoSaveSettingsDialog(window, 0, 0);
        return 1;
    case kFromDoc:
    case kFromPart:
        if (PopupOf(item).OnEvent(Notification())) AfterFromMenuChange(window);
        return 1;
    case kToDoc:
    case kToPart:
        if (PopupOf(item).OnEvent(Notification())) AfterToMenuChange(window);
        return 1;
    default:
        return OnControlCommand(window, item);
    }
}

// Any item other than the first three gives m_toPart, so callers must pass one of the four popup
// items.
TaviPopupListInt<twobyte>& Vorpin::PopupOf(long item) {
    if (item == kFromDoc) return m_fromDoc;
    if (item == kFromPart) return m_fromPart;
    if (item == kToDoc) return m_toDoc;
    return m_toPart;
}

tbool Vorpin::OnControlCommand(OpaqueCocoaWindow* window, long item) {
    switch (item) {
    case kRangeTexts:
    case kSingleTexts:
    case kAllDocuments: {
        TaviCheckBox& box = item == kRangeTexts ? m_rangeTexts : item == kSingleTexts ? m_singleTexts : m_allDocuments;
        box.SetValue(box.Value());
        EnableDisable(window);
        return 1;
    }
    case kSkipHidden:
    case kCloseAfterApply: {
        TaviCheckBox& box = item == kSkipHidden ? m_skipHidden : m_closeAfterApply;
        box.SetValue(box.Value());
        return 1;
    }
    case kAllPages:
    case kOnePage:
    case kFromTo:
        m_pageRange.OnButtonHit(twobyte(item));
        return 1;
    case kOnePageEdit:
        // Typing a page number also selects the matching radio button, so that CopyPageRange reads
        // the edit just typed in.
        if (m_onePage.OnEditEvent()) m_pageRange.OnButtonHit(twobyte(kOnePage));
        return 1;
    case kFirstPageEdit:
    case kLastPageEdit:
        if ((item == kFirstPageEdit ? m_firstPage : m_lastPage).OnEditEvent())
            m_pageRange.OnButtonHit(twobyte(kFromTo));
        return 1;
    case kRepeat:
        // The copies edit handles the click on the repeat box, relying on the link made in
        // ShowOptions.
        m_copies.OnCheckboxClick();
        return 1;
    case kCopiesEdit:
        m_copies.OnEditEvent();
        return 1;
    default:
        return 0;
    }
}

// ---- Reading the window back ----

void Vorpin::CopyDialogToConfigData(OpaqueCocoaWindow* window) {
    // Without the shown window (a run from a saved setting) the options stay as they are.
    if (!window || m_fromDoc.Window() != window) return;
    g_fromDocID = Selected(m_fromDoc);
    g_fromPartID = Selected(m_fromPart);
    g_toDocID = Selected(m_toDoc);
    g_toPartID = Selected(m_toPart);
    m_config.rangeTexts = int16_t(m_rangeTexts.Value() ? 1 : 0);
    m_config.singleTexts = int16_t(m_singleTexts.Value() ? 1 : 0);
    m_config.skipHidden = int16_t(m_skipHidden.Value() ? 1 : 0);
    CopyPageRange();
    // The lower bound is 1 here, unlike the 0 of PageWord, which keeps the rule that a destination
    // page is at least 1.
    m_config.destPage = int16_t(std::clamp(m_destPage.Value(), 1, kMaxPage));
    m_config.repeat = int16_t(m_repeat.Value() ? 1 : 0);
    m_config.copies = PageWord(m_copies.Value());
    m_config.closeAfterApply = int16_t(m_closeAfterApply.Value() ? 1 : 0);
    m_config.allDocuments = int16_t(m_allDocuments.Value() ? 1 : 0);
}

void Vorpin::CopyPageRange() {
    switch (m_pageRange.Value()) {
    case 1:
        m_config.pageRange = 1;
        // A single page is stored as a range of one: page 7 gives 7 to 7.
        m_config.firstPage = m_config.lastPage = PageWord(m_onePage.Value());
        return;
    case 2:
        m_config.pageRange = 2;
        m_config.firstPage = PageWord(m_firstPage.Value());
        m_config.lastPage = PageWord(m_lastPage.Value());
        return;
    default:
        m_config.pageRange = 0;
        m_config.firstPage = 1;
        // All pages is stored as a concrete range: 1 to 12 for a view of 12 pages, 1 to 0 when the
        // source is not open.
        m_config.lastPage = PageWord(LastPage(g_fromDocID, g_fromPartID));
        return;
    }
}
