// OmbricBookmarksDlg: the bookmarks window. It lists the document's bookmarks in a popup, shows
// the chosen one, and goes back to the place shown before the last jump. It changes nothing in
// the document.
#pragma once

#include "OmbricModelessDialog.h"

#include "runtime/TaviPopupList.h"

#include <map>

class OmbricBookmarksDlg : public OmbricModelessDialog {
public:
    static constexpr twobyte kResourceID = 21406;
    static constexpr twobyte kNameID = 21486;

    // A place to go back to; 0 in either field: none.
    struct Place {
        twobyte measure = 0;
        twobyte staff = 0;
    };
    // Per document id: the place shown before the last jump, and the popup entry last chosen.
    // Kept for the life of the process.
    static std::map<twobyte, Place> g_backList;
    static std::map<twobyte, twobyte> g_currSelList;

    OmbricBookmarksDlg(Ombric& owner, const eUniChar16* name);

    tbool OnInitializeWindow(OpaqueCocoaWindow* window) override;
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override;
    void OnDocumentChanged(OpaqueCocoaWindow* window) override;
    void OnMenuItemHit(OpaqueCocoaWindow* window, int code) override;
    void OnUndoOcurred(OpaqueCocoaWindow* window) override;
    twobyte DoPlugIn(EREGION*, EREGION*) override { return 1; }

    // The back button follows whether a place is kept for the current document.
    void EnableDisable(OpaqueCocoaWindow* window);
    // Refills the popup with the current document's bookmarks and selects the entry last chosen
    // in that document.
    void RebuildBookmarkMenu();
    // Keeps the place the view shows now as the current document's place to go back to.
    void RememberCurrentPosition();
    void OnGotoBookmark();
    void OnGoBack();
    // Whether a host command can have added, changed or removed bookmarks: the host's bookmark
    // commands and this bundle's delete-measures and delete-systems commands.
    static bool IsBookmarkRelated(int commandID);

private:
    // The popup's entries: each bookmark (data value its number), "-" (-1, no real choice) and the
    // entry that rebuilds the list (0).
    class BookmarkPopup : public TaviPopupListInt<int> {
    public:
        explicit BookmarkPopup(twobyte item) : TaviPopupListInt<int>(item, 0, 0, nullptr, 1, -1) {}
        void Clear();
        void Add(const eUniChar16* text, int dataValue);
    };

    BookmarkPopup m_popup{3};
};
