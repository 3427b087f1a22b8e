/*
 * Runs plug-in windows that stay open beside the host. Each object sits in a static list from
 * construction to destruction and deletes itself, either at the end of Invoke when no window was
 * shown or when its window closes. While it is open, the menu listener and OnKeepAlive turn host
 * changes into calls of the virtual handlers. An apply goes from OnDoPlugIn through
 * ApplyToDocument and RunParts to DoPlugIn, once per document and part. These steps share
 * m_workRegion, which is replaced on the way and restored by OnDoPlugIn.
 */
#include "runtime/TaviModeless.h"

#include "host/functions.h"
#include "records/TaviMetricsCache.h"
#include "runtime/CocoaGlueWindows.h"
#include "runtime/MenuUtilities.h"
#include "runtime/ModelessSwizzler.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"
#include "score/TaviDoc.h"
#include "score/TaviPartView.h"

namespace {

constexpr ufourbyte kVersion = kHostInterfaceVersion;
// How far a new window is placed from the older one when it has no stored position.
constexpr twobyte kCascadeOffset = 10;
// Units of an undo text.
constexpr size_t kUndoTextUnits = 256;
// More open documents than any host session has; ends a walk that never does.
constexpr int kMaxDocuments = 0x7FFF;

// Host menu commands that undo or redo.
bool IsUndoCommand(ufourbyte code) {
    return code == MakeTag("UnRe") || code == MakeTag("undo") || code == MakeTag("redo");
}

} // namespace

// Head of the list, the newest object; m_next leads to the older ones.
TaviModeless* TaviModeless::g_currentWindow = nullptr;

TaviModeless::TaviModeless(OpaqueCocoaWindow* window, twobyte baseID, twobyte menuIndex, const eUniChar16* name,
                           const eUniChar16* version, twobyte titleFlag, twobyte noOwnUndo)
    : Tavi(window, baseID, menuIndex), TaviDialog(*this, baseID, name, titleFlag ? name : nullptr, version),
      m_noOwnUndo(noOwnUndo) {
    // The test must come before linking: only the first object finds the list empty, so a single
    // listener serves them all.
    if (!g_currentWindow) InstallMenuCmdListener();
    m_next = g_currentWindow;
    g_currentWindow = this;
}

TaviModeless::~TaviModeless() {
    // Unlinking first makes the test below true for the last object, which then takes the listener
    // away.
    Unlink();
    if (!g_currentWindow) RemoveMenuCmdListener();
}

void TaviModeless::Unlink() {
    // Walks the links rather than the objects, so the head is removed in the same way as any later
    // entry. An object that is not in the list changes nothing.
    for (TaviModeless** link = &g_currentWindow; *link; link = &(*link)->m_next) {
        if (*link != this) continue;
        *link = m_next;
        return;
    }
}

// The road.

twobyte TaviModeless::Invoke(EREGION* selection, EREGION* wholeDocument) {
    // Unless DoDialog shows a window, the object is gone when this returns, so it must come from
    // new and the caller may not touch it afterwards. The answer is 0 on every path and does not
    // tell the two cases apart.
    m_cancel = 0;
    if (CheckInitialConditions(selection, wholeDocument)) {
        // Called for its side effect: it stores the present selection, so that the first
        // OnKeepAlive reports only what changed since.
        CheckSelectionChanged();
        ReadConfig();
        if (SupportsSkipOptions() && SkipOptions()) {
            // The null window keeps OnDoPlugIn from dismissing anything, which leaves the delete
            // below as the only one.
            bool closed = false;
            OnDoPlugIn(nullptr, closed, 0, DoAllDocuments());
        } else {
            if (m_savedSettingIndex != 0) SetTitle(m_savedSettingName);
            if (DoDialog(selection, wholeDocument)) return 0;
        }
    }
    // The object goes with the road; what stopped it is shown first, or it would go unseen.
    HandleException();
    delete this;
    return 0;
}

// Answers 1 when a window is up; from then on OnCloseWindow ends the object instead of Invoke.
twobyte TaviModeless::DoDialog(EREGION*, EREGION*) {
    Display(m_window, 0);
    OpaqueCocoaWindow* shown = ShownWindow();
    // Without a window the object would stay in the list for good and its menu item could never
    // open one again.
    if (!shown) return 0;
    ModelessSwizzler_SetTaviModeless(shown, 1, HidesOnDeactivate() != 0);
    return 1;
}

twobyte TaviModeless::InvokeStandalone() {
    EREGION selection{}, wholeDocument{};
    const bool selected = FX_GetCurERegions(&selection, &wholeDocument, kVersion) != 0;
    // A missing selection is passed on as null, not as an empty region.
    return Invoke(selected ? &selection : nullptr, &wholeDocument);
}

twobyte TaviModeless::FindAndReinvoke(twobyte menuIndex) {
    // With several windows of one menu index, the newest is brought forward, since the list starts
    // with it.
    for (TaviModeless* each = g_currentWindow; each; each = each->m_next) {
        if (each->MenuIndex() != menuIndex) continue;
        each->ReInvoke();
        return 1;
    }
    return 0;
}

twobyte TaviModeless::ReInvoke() {
    ShowTaviDialog();
    return 0;
}

void TaviModeless::ShowTaviDialog() const {
    if (OpaqueCocoaWindow* window = ShownWindow())
        CocoaGlue_SetWindowFocus(TaviUtil::ZEPH_ConvertFXDlgToWindowPtr(window));
}

tbool TaviModeless::OnCloseWindow(OpaqueCocoaWindow* window) {
    // The settings are written while the object still exists; after the delete no member may be
    // used, here or in the caller.
    TaviDialog::OnCloseWindow(window);
    WriteConfig();
    delete this;
    return 1;
}

// Window positions.

tbool TaviModeless::GetStoredWPos(utwobyte id) {
    if (TaviDialog::GetStoredWPos(id)) return 1;
    // The oldest object has nothing to cascade from and answers 0. Otherwise the next older
    // window's stored position is shifted: left 100, top 80 gives 110 and 90.
    if (!m_next) return 0;
    SetStoredPosition(static_cast<twobyte>(m_next->StoredLeft() + kCascadeOffset),
                      static_cast<twobyte>(m_next->StoredTop() + kCascadeOffset));
    return 1;
}

utwobyte TaviModeless::FixedIDForWPOS() const {
    // Positions are kept per saved setting; OnSavedSettingDelete drops them by the same serial.
    return SavedSettingSerial();
}

void TaviModeless::OnSavedSettingDelete(utwobyte serial) {
    DelStoredWPos(serial);
}

// Selection.

twobyte TaviModeless::GetWorkRegionFromCurrentSelection(EREGION* region, EREGION* wholeDocument) {
    // Without a document, region stays untouched and wholeDocument is zeroed. GetWorkRegion runs
    // in every case, with null when nothing is selected.
    twobyte selected = 0;
    if (FX_GetCurrentEnigmaDocument(kVersion) == 0) {
        *wholeDocument = {};
    } else {
        selected = FX_GetCurERegions(region, wholeDocument, kVersion) ? 1 : 0;
    }
    GetWorkRegion(selected ? region : nullptr, wholeDocument);
    return selected;
}

twobyte TaviModeless::CheckSelectionChanged() {
    EREGION selection{}, wholeDocument{};
    // Without a document there is nothing selected to ask the host about.
    const bool selected =
        FX_GetCurrentEnigmaDocument(kVersion) != 0 && FX_GetCurERegions(&selection, &wholeDocument, kVersion) != 0;
    // Stays default-constructed when nothing is selected; m_hadSelection records that state
    // separately.
    TaviRegion now;
    if (selected) now.Init(&selection);
    const bool same = now == m_storedSelection && now.PartID() == m_storedSelection.PartID() &&
                      now.PageView() == m_storedSelection.PageView();
    if (same && (selected ? 1 : 0) == m_hadSelection) return 0;
    // Storing the new state makes each change answer 1 once; the next call with the same selection
    // answers 0.
    m_storedSelection = now;
    m_hadSelection = selected ? 1 : 0;
    return 1;
}

// Keep-alive.

void TaviModeless::OnKeepAlive(OpaqueCocoaWindow* window) {
    // The code is cleared before the handlers run, so a command that arrives during them is kept
    // for the next call. An undo or redo reaches both handlers, OnUndoOcurred first.
    if (const ufourbyte code = m_pendingMenuCommand; code != 0) {
        m_pendingMenuCommand = 0;
        if (IsUndoCommand(code)) OnUndoOcurred(window);
        OnMenuItemHit(window, static_cast<int>(code));
    }
    std::set<twobyte> open = TaviDoc::OpenDocuments();
    if (open != m_openDocuments) {
        // The handler runs before the set is replaced, so m_openDocuments still holds the previous
        // documents at that point.
        OnOpenDocumentsChanged(window);
        m_openDocuments = std::move(open);
    }
    // Must precede CheckSelectionChanged, which overwrites the stored region whose document is
    // compared here.
    if (m_storedSelection.GetDocumentID() != FX_GetCurrentEnigmaDocument(kVersion)) OnDocumentChanged(window);
    if (CheckSelectionChanged()) OnSelectionChanged(window);
}

void TaviModeless::OnSelectionChanged(OpaqueCocoaWindow*) {}
void TaviModeless::OnOpenDocumentsChanged(OpaqueCocoaWindow*) {}
void TaviModeless::OnDocumentChanged(OpaqueCocoaWindow*) {}
void TaviModeless::OnMenuItemHit(OpaqueCocoaWindow*, int) {}
void TaviModeless::OnUndoOcurred(OpaqueCocoaWindow*) {}

twobyte TaviModeless::SupportsSkipOptions() const {
    return 0;
}
twobyte TaviModeless::HidesOnDeactivate() const {
    return 1;
}
twobyte TaviModeless::DoAllParts() const {
    return 0;
}
twobyte TaviModeless::IncludeScore() const {
    return 0;
}
twobyte TaviModeless::RequiresScoreView() const {
    return 0;
}
twobyte TaviModeless::ThisDocRequiresUpdateLayout(twobyte) const {
    return 0;
}

// Menu commands.

void TaviModeless::MenuCmdListener(int code) {
    // Only notes the code in every open object; OnKeepAlive acts on it later. A second command
    // before then replaces the first.
    for (TaviModeless* each = g_currentWindow; each; each = each->m_next)
        each->m_pendingMenuCommand = static_cast<ufourbyte>(code);
}

void TaviModeless::InstallMenuCmdListener() {
    MenuUtilities_InstallMenuListener(&TaviModeless::MenuCmdListener);
}

void TaviModeless::RemoveMenuCmdListener() {
    MenuUtilities_RemoveMenuListener();
}

// The apply action.

struct TaviModeless::DocumentPass {
    twobyte document = 0;    // the document of this pass, current while it runs
    bool first = false;      // the document that was current when the action started
    bool selected = false;   // the command had a selection
    EREGION region{};        // the region DoPlugIn gets (the work region of the pass)
    EREGION wholeDocument{}; // the whole of this pass's document
    bool changed = false;    // DoPlugIn answered true
};

// Applies the plug-in to the current document, or to every open one when allDocuments is set.
// Settings are written even when CheckNoSelection refuses the work, but not after the early
// returns for a cancel or a missing document.
void TaviModeless::OnDoPlugIn(OpaqueCocoaWindow* window, bool& closed, twobyte closeAfter, twobyte allDocuments) {
    SetConfirmed(1);
    if (m_cancel) {
        // Cleared here too, so that the next apply is not refused for good.
        m_cancel = 0;
        return;
    }
    if (FX_GetCurrentEnigmaDocument(kVersion) == 0) {
        TaviNoOpenDocumentError("").Raise();
        HandleException();
        return;
    }
    EREGION selection{}, wholeDocument{};
    const bool selected = GetWorkRegionFromCurrentSelection(&selection, &wholeDocument) != 0;
    if (CheckNoSelection()) {
        m_ownsUndo = 0;
        if (allDocuments) m_allDocuments = 0;
        const twobyte first = FX_GetCurrentEnigmaDocument(kVersion);
        // The passes overwrite m_workRegion, so each one starts again from this copy.
        const EREGION saved = m_workRegion;
        bool redrawFirst = false;
        // Asking for the document after 0 starts the walk over all documents; an answer of 0 ends
        // it.
        twobyte document = allDocuments ? FX_GetNextEnigmaDocument(0, kVersion) : first;
        for (int walked = 0; document != 0 && walked < kMaxDocuments; ++walked) {
            DocumentPass pass;
            pass.document = document;
            pass.first = document == first;
            pass.selected = selected;
            if (allDocuments) FX_SetCurrentEnigmaDocument(document, kVersion);
            pass.wholeDocument = wholeDocument;
            // wholeDocument was measured in the first document, so the others need their own.
            if (!pass.first) TaviUtil::ZEPH_GetDocRegion(pass.wholeDocument);
            // With a selection, the same region is applied in every document. Without one, the
            // first document keeps its work region and each other document is covered whole.
            m_workRegion = (!selected && !pass.first) ? pass.wholeDocument : saved;
            const bool ok = ApplyToDocument(pass);
            if (pass.first) redrawFirst = pass.changed;
            // A failure or cancel stops the walk here; edits already ended in earlier documents
            // stay.
            if (!allDocuments || !ok || m_cancel) break;
            document = FX_GetNextEnigmaDocument(document, kVersion);
        }
        // The first document has to be current again before the redraw below, which
        // ApplyToDocument leaves to this method.
        if (allDocuments) FX_SetCurrentEnigmaDocument(first, kVersion);
        // The first document is redrawn over its own region, not the last document's.
        m_workRegion = saved;
        if (redrawFirst) FX_RedrawMusic(&m_workRegion, kVersion);
        m_ownsUndo = 1;
        TaviMetricsCache::InitCache();
    }
    WriteConfig();
    m_cancel = 0;
    if (!closeAfter || !window) return;
    // The last step: dismissing the window may end the object.
    closed = true;
    Dismiss(window);
}

// One document's pass: open an edit, run the parts, then end or cancel the edit. Answers 0 when
// the walk over the documents should stop. With m_noOwnUndo set, no edit is opened, ended or
// cancelled here.
tbool TaviModeless::ApplyToDocument(DocumentPass& pass) {
    if (RequiresScoreView()) {
        const TaviScoreView score;
        if (pass.first)
            score.MakeCurrentInView();
        else
            score.MakeCurrentInFinale();
    }
    TaviMetricsCache::InitCache();
    if (!m_noOwnUndo) {
        eUniChar16 undo[kUndoTextUnits] = {};
        GetUndoString(undo, kUndoTextUnits, m_workRegion, 0);
        // Without an open edit the changes could not be undone: the document is left alone.
        twobyte previous = 0;
        if (!TaviDoc::Current().TryStartFinaleEdit(undo, previous)) {
            HandleException();
            pass.changed = false;
            return 0;
        }
    }
    const tbool ok = RunParts(pass);
    if (!ok || m_cancel) {
        if (!m_noOwnUndo) FX_CancelFinaleEdit(kVersion);
        // An earlier part may have set this to true before a later one failed; clearing it
        // prevents a redraw for a cancelled pass.
        pass.changed = false;
    } else {
        // The layout is updated while the edit is still open, before FX_EndFinaleEdit closes it.
        if (ThisDocRequiresUpdateLayout(pass.document)) FX_UpdateLayout(1, 0, kVersion);
        if (!m_noOwnUndo) FX_EndFinaleEdit(kVersion);
    }
    if (!pass.first && pass.changed) FX_RedrawMusic(&m_workRegion, kVersion);
    return ok;
}

tbool TaviModeless::RunParts(DocumentPass& pass) {
    // RequiresScoreView wins over DoAllParts: the score view was just made current, and a walk
    // over the parts would leave it.
    const bool allParts = DoAllParts() && !RequiresScoreView();
    if (!allParts) return CallDoPlugIn(pass);
    const TaviPartView remembered(FX_GetCurrentPartID(kVersion));
    // From -1 the walk visits the score first, from 0 only the parts.
    TaviPartView part(IncludeScore() ? kNewPartID : 0);
    tbool ok = 1;
    for (int walked = 0; ok && !m_cancel && walked < kMaxDocuments && part.LoadNext(); ++walked) {
        part.MakeCurrentInFinale();
        TaviRegion widened;
        widened.Init(&m_workRegion);
        widened.MaximizeVertical(0);
        // Each part works on a vertically widened region, built after that part became current.
        // The widened region remains in m_workRegion for the redraw in ApplyToDocument; OnDoPlugIn
        // puts the original back.
        m_workRegion = static_cast<const EREGION&>(widened);
        ok = CallDoPlugIn(pass);
    }
    // Reached after an early stop too, so the part that was current before is current again in
    // every case.
    remembered.MakeCurrentInFinale();
    return ok;
}

tbool TaviModeless::CallDoPlugIn(DocumentPass& pass) {
    // DoPlugIn gets a copy, so changes it makes to the region do not reach m_workRegion or the
    // next part.
    pass.region = m_workRegion;
    m_insideApply = 1;
    // The answer only records a change and never stops the walk. It is never reset here, so one
    // changed part out of several is enough for a redraw.
    if (DoPlugIn(pass.selected ? &pass.region : nullptr, &pass.wholeDocument)) pass.changed = true;
    // Only a pending error for which HandleException answers non-zero stops the pass;
    // m_insideApply is still 1 while it is handled.
    const bool stops = Tavi::ErrorPending() && HandleException();
    m_insideApply = 0;
    return stops ? 0 : 1;
}
