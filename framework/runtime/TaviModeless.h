// TaviModeless: the base of plug-ins that keep a modeless window open beside the host.
//
// A plug-in object and its window are one object: a Tavi that is also a TaviDialog. It lives on
// the heap and owns itself: FinaleExtensionInvoke creates it (TaviInvokeModeless), Invoke shows
// the window, and the object deletes itself when the window closes (or at once, when the road
// stops before a window opens). While it lives, its window's keep-alive tick reports host menu
// commands, changes of the open documents, of the current document and of the selection, and the
// window's apply command runs the plug-in over the current document, every open document or every
// linked part (OnDoPlugIn). The bundle's live objects form one list, newest first; the first one
// installs the menu-command listener and the last one removes it. Main thread only.
#pragma once

#include "runtime/Tavi.h"
#include "runtime/TaviDialog.h"
#include "runtime/TaviEntryPoints.h"
#include "runtime/TaviUtil.h"
#include "score/TaviRegion.h"

#include <set>
#include <string>

class TaviModeless : public Tavi, public TaviDialog {
public:
    // The framework version the windows show after their titles.
    static constexpr const char16_t* kVersionText = kTaviVersionText16.data();

    // Head of the bundle's list of live objects (newest first); null when none lives.
    static TaviModeless* g_currentWindow;

    // name: the plug-in's name (the window position key, and the title when titleFlag is set);
    // version: shown after the title; noOwnUndo: the apply action opens no host edit (the plug-in
    // makes its own).
    TaviModeless(OpaqueCocoaWindow* window, twobyte baseID, twobyte menuIndex, const eUniChar16* name,
                 const eUniChar16* version, twobyte titleFlag, twobyte noOwnUndo);
    ~TaviModeless() override;

    // Brings the window to the front; answers 0.
    virtual twobyte ReInvoke();
    // Stores the position, stops the timer, writes the options, then deletes the object.
    tbool OnCloseWindow(OpaqueCocoaWindow* window) override;
    // Reports of the keep-alive tick (nothing by default).
    virtual void OnSelectionChanged(OpaqueCocoaWindow* window);
    virtual void OnOpenDocumentsChanged(OpaqueCocoaWindow* window);
    virtual void OnDocumentChanged(OpaqueCocoaWindow* window);
    virtual void OnMenuItemHit(OpaqueCocoaWindow* window, int code);
    virtual void OnUndoOcurred(OpaqueCocoaWindow* window);
    // The framework's tick: pending menu command (undo first), open documents, current document,
    // selection, in this order.
    void OnKeepAlive(OpaqueCocoaWindow* window) override;
    // Whether a saved setting that skips its options runs at once without a window.
    virtual twobyte SupportsSkipOptions() const;
    virtual twobyte HidesOnDeactivate() const;
    // Whether the apply action of a skip-options run goes over every open document.
    virtual twobyte DoAllDocuments() = 0;
    // The apply action runs once per linked part (and first for the score with IncludeScore),
    // each with the work region widened to every staff of that part.
    virtual twobyte DoAllParts() const;
    virtual twobyte IncludeScore() const;
    // The apply action makes the score view current in each document first.
    virtual twobyte RequiresScoreView() const;
    // The layout of the document is updated before its edit is committed.
    virtual twobyte ThisDocRequiresUpdateLayout(twobyte document) const;
    // The stored position; without one, 10 right and 10 down from the next older live window.
    tbool GetStoredWPos(utwobyte id) override;
    // Each saved setting's window keeps its own position: the saved setting's serial.
    utwobyte FixedIDForWPOS() const override;

    // The modeless road; always answers 0. The object deletes itself unless its window is open.
    twobyte Invoke(EREGION* selection, EREGION* wholeDocument) override;
    // Deletes the stored window position of that saved setting.
    void OnSavedSettingDelete(utwobyte serial) override;
    // Shows the window modelessly over the host window and marks it never to become the main
    // window; false when no window could be shown.
    twobyte DoDialog(EREGION* selection, EREGION* wholeDocument) override;

    // The live object of menuIndex (the first in the list) is re-invoked; false when none lives.
    static twobyte FindAndReinvoke(twobyte menuIndex);
    // Gives the window the focus when it is shown.
    void ShowTaviDialog() const;
    // Invoke with the host's current selection (null when none) and whole-document region.
    twobyte InvokeStandalone();
    // The work region from the host's current selection (none without a current document, the
    // whole-document region then zero); answers whether something is selected.
    twobyte GetWorkRegionFromCurrentSelection(EREGION* region, EREGION* wholeDocument);
    // Compares the host's selection with the stored one and stores it; answers whether it changed
    // (another region, part, page-view state or document, or a selection made or removed).
    twobyte CheckSelectionChanged();
    // The apply action: the plug-in's DoPlugIn over the current document, or every open document
    // with allDocuments, each inside its own undoable edit unless the plug-in makes its own; an
    // error that stops cancels that document's edit and ends the action. With closeAfter and a
    // window, the window is dismissed afterwards and closed is set.
    void OnDoPlugIn(OpaqueCocoaWindow* window, bool& closed, twobyte closeAfter, twobyte allDocuments);

    // The menu-command listener: the command's code becomes every live object's pending command.
    static void MenuCmdListener(int code);
    static void InstallMenuCmdListener();
    static void RemoveMenuCmdListener();

    TaviModeless* Next() const { return m_next; }
    ufourbyte PendingMenuCommand() const { return m_pendingMenuCommand; }
    twobyte InsideApply() const { return m_insideApply; }
    twobyte NoOwnUndo() const { return m_noOwnUndo; }
    const TaviRegion& StoredSelection() const { return m_storedSelection; }

private:
    // One document of the apply action: its edit, its part loop and its commit or cancel. Answers
    // false when an error stopped the action.
    struct DocumentPass;
    tbool ApplyToDocument(DocumentPass& pass);
    // The DoPlugIn calls of one document: once, or once per part.
    tbool RunParts(DocumentPass& pass);
    // Calls DoPlugIn with the work region; false when an error that stops was shown.
    tbool CallDoPlugIn(DocumentPass& pass);
    void Unlink();

    TaviModeless* m_next = nullptr;     // next older live object of the bundle
    ufourbyte m_pendingMenuCommand = 0; // code of the last host menu command seen; 0 none
    TaviRegion m_storedSelection;       // the selection last seen; empty for its document when none
    twobyte m_hadSelection = 0;         // 1 when the stored selection was a real selection
    std::set<twobyte> m_openDocuments;  // document ids open at the last tick
    twobyte m_insideApply = 0;          // 1 while DoPlugIn runs inside OnDoPlugIn
    twobyte m_noOwnUndo = 0;            // 1: the apply action opens no host edit of its own
};

// The modeless form of FinaleExtensionInvoke: a live window of the menu item comes to the front;
// else a new PlugIn (window, base id, menu index, the plug-in's localized name as UTF-8) runs its
// Invoke and owns itself from then on.
template <class PlugIn>
twobyte TaviInvokeModeless(const TaviBundleDescriptor& bundle, OpaqueCocoaWindow* window, int menuIndex,
                           EREGION* selection, EREGION* wholeDocument) {
    if (TaviModeless::FindAndReinvoke(static_cast<twobyte>(menuIndex))) return 0;
    char name[1024] = {};
    TaviUtil::ZEPH_GetStringFromID(name, sizeof name, bundle.baseID);
    auto* plugIn = new PlugIn(window, bundle.baseID, static_cast<twobyte>(menuIndex), name);
    return plugIn->Invoke(selection, wholeDocument);
}
