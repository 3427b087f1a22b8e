// Vorpin: the page text copier.
//
// A modeless plug-in with one window. Its apply action copies the page texts of a range of pages
// of one view (the score or a part of a document) onto a destination page of another view, of
// every part, or of the score of every other open document, optionally several times one after
// another; or it deletes the page texts of a page range. The source and destination are kept in
// the bundle's statics, so that a window opened later starts from them. Each document worked on
// gets one undoable host edit of its own; errors never throw: they go into the pending-error slot
// and are shown once the document's work ends.
#pragma once

#include "VorpinConfig.h"

#include "runtime/TaviGenericControl.h"
#include "runtime/TaviModeless.h"
#include "runtime/TaviPopupList.h"
#include "runtime/TaviVarString.h"

class TaviDoc;
class TaviPartView;

class Vorpin : public TaviModeless {
public:
    static constexpr twobyte kBaseID = 21500;
    static constexpr fourbyte kDeleteEverywhereQuestionID = 21502;
    static constexpr fourbyte kDeleteUndoID = 21503;
    static constexpr fourbyte kCopyUndoID = 21504;
    static constexpr twobyte kDescriptionID = 21505;
    static constexpr fourbyte kNoDestinationPartID = 21506;

    // Captions of the collapse button: shown while the window is expanded / collapsed.
    static constexpr fourbyte kExpandedCaptionID = 21550;
    static constexpr fourbyte kCollapsedCaptionID = 21551;

    // Window items.
    static constexpr long kCopy = 1;
    static constexpr long kClose = 2;
    static constexpr long kDelete = 3;
    static constexpr long kCollapse = 4;
    static constexpr long kFromDoc = 5;
    static constexpr long kFromPart = 6;
    static constexpr long kRangeTexts = 7;
    static constexpr long kSingleTexts = 8;
    static constexpr long kAllPages = 9;
    static constexpr long kOnePage = 10;
    static constexpr long kFromTo = 11;
    static constexpr long kPagesShown = 12;
    static constexpr long kOnePageEdit = 13;
    static constexpr long kFirstPageEdit = 14;
    static constexpr long kPageDash = 15;
    static constexpr long kLastPageEdit = 16;
    static constexpr long kSkipHidden = 17;
    static constexpr long kToDoc = 18;
    static constexpr long kToPart = 19;
    static constexpr long kDestLabel = 20;
    static constexpr long kDestPageEdit = 21;
    static constexpr long kRepeat = 22;
    static constexpr long kCopiesEdit = 23;
    static constexpr long kCopiesLabel = 24;
    static constexpr long kCloseAfterApply = 25;
    static constexpr long kAllDocuments = 26;
    static constexpr long kSaveSettings = 27;

    // Part-list options of the source and destination part popups.
    static constexpr utwobyte kFromPartOptions = 1;
    static constexpr utwobyte kToPartOptions = 7;

    // Tasks of the apply action.
    static constexpr fourbyte kTaskCopy = 0;
    static constexpr fourbyte kTaskDelete = 1;

    // Source and destination of the copy, shared by every window of the plug-in for the life of
    // the process. A negative document id names no document yet; a destination part id is a
    // part (0 the score), kPartIDAllParts, kPartIDAllPartsAndScore or kNewPartID (none).
    static inline twobyte g_fromDocID = -1;
    static inline twobyte g_fromPartID = 0;
    static inline twobyte g_toDocID = -1;
    static inline twobyte g_toPartID = 0;

    // name: the plug-in's localized name (UTF-8), the window's position key.
    Vorpin(OpaqueCocoaWindow* window, twobyte baseID, twobyte menuIndex, const char* name);

    twobyte ConfigDataSize() override { return twobyte(sizeof m_config); }
    void* ConfigData() override { return &m_config; }
    const eUniChar16* PlugInName() override;
    // The stored record, or the defaults when nothing is stored; see VorpinConfig::CompleteFromStored.
    void ReadConfig() override;
    void WriteConfig() override;
    // After a delete the localized delete text; after a copy the copy text followed by the source
    // (GetSourceString) when room is left.
    void GetUndoString(eUniChar16* out, size_t size, const EREGION& region, int stringID) const override;
    // The copy or delete over the chosen documents, one host edit each; answers 0.
    twobyte DoPlugIn(EREGION* selection, EREGION* wholeDocument) override;
    // Every other open document was chosen and at least two are open.
    twobyte DoAllDocuments() override;

    // The destination part the copy starts from: the score for every other open document; else
    // g_toPartID, "every part" starting at the score and "score and every part" before it.
    twobyte InitialToPartID();
    // The source document's name and, when the source view has one, " - " and the view's name;
    // empty when no source document is chosen.
    TaviVarStringUtf16 GetSourceString() const;

    // The window's apply action for a task: the window into the options, the questions, then the
    // run; the remembered view is current again afterwards and the music redrawn when asked.
    // dismissed is set when the window was closed after applying.
    void OnGo(OpaqueCocoaWindow* window, fourbyte task, bool& dismissed);

    // ---- The window (VorpinWindow.cpp) ----

    // The source is the current view; the destination stays unless its document is gone. Fills
    // the popups and items, starts the keep-alive timer; answers 1.
    tbool OnInitializeWindow(OpaqueCocoaWindow* window) override;
    // Measures the collapsed height (down to the box of the page text items) and the full height,
    // then shows the stored collapsed state.
    void OnInitializeWindowSize(OpaqueCocoaWindow* window) override;
    // Answers 1 for the window's items, 0 for others.
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override;
    // The page boxes in use (with single-page texts: the chosen range's, the destination page and,
    // when repeated, the count): what their options words hold.
    std::vector<TaviEditRange> EditRangesInUse(OpaqueCocoaWindow* window) const override;
    // The statics and the options from the shown window; nothing while no window is shown.
    void CopyDialogToConfigData(OpaqueCocoaWindow* window) override;
    // Refills both document popups keeping their choices, and follows them.
    void OnOpenDocumentsChanged(OpaqueCocoaWindow* window) override;

    // Resizes the window to the collapsed or the full height and captions the collapse button.
    void CollapseExpandWindow(OpaqueCocoaWindow* window);
    // Enables the buttons and items for the documents and boxes chosen; with every other document
    // chosen (and two open) the destination goes to the score of a document other than the source.
    void EnableDisable(OpaqueCocoaWindow* window);
    // The source part popup follows the source document; the page items follow its last page.
    void AfterFromMenuChange(OpaqueCocoaWindow* window);
    // The destination part popup follows the destination document; the destination page is held
    // to its view's last page.
    void AfterToMenuChange(OpaqueCocoaWindow* window);

    VorpinConfig& Config() { return m_config; }
    const VorpinConfig& Config() const { return m_config; }
    fourbyte Task() const { return m_task; }
    void SetTask(fourbyte task) { m_task = task; }
    twobyte RedrawNeeded() const { return m_redrawNeeded; }

private:
    // The flags of the page text transfer for the options and the task.
    utwobyte TransferFlags() const;
    // The source view: g_fromPartID of g_fromDocID.
    static TaviPartView SourceView();
    // One document of the run inside its own edit; answers whether its edit was committed.
    tbool RunDocument(const TaviDoc& document, const eUniChar16* undoText, twobyte startDocument);
    tbool DeleteInDocument(const TaviDoc& document);
    tbool CopyIntoDocument(const TaviDoc& document);
    // The copies of the source pages onto one destination view, repeated as the options ask.
    tbool CopyIntoView(const TaviPartView& view);

    // The data value selected in a popup (0 when it is empty).
    static twobyte Selected(const TaviPopupListInt<twobyte>& popup) { return popup.DataValue(popup.Value()); }
    // Sets one item's enabled state.
    static void EnableItem(OpaqueCocoaWindow* window, long item, bool enable);
    // The controls filled from the options.
    void ShowOptions(OpaqueCocoaWindow* window);
    // Enables the items that belong to the single-page texts.
    void EnableSinglePageItems(OpaqueCocoaWindow* window, bool enable);
    // The page range from the radio group and the page edits into the options.
    void CopyPageRange();
    // The popup of item 5, 6, 18 or 19 (any other item: the destination part popup).
    TaviPopupListInt<twobyte>& PopupOf(long item);
    // Answers the commands of the check boxes, radio buttons and edits.
    tbool OnControlCommand(OpaqueCocoaWindow* window, long item);

    VorpinConfig m_config{};    // the options
    fourbyte m_task = 0;        // task of the last apply: kTaskCopy or kTaskDelete
    twobyte m_redrawNeeded = 0; // the run asks for the work region to be redrawn
    TaviVarStringUtf16 m_name;  // localized plug-in name (string of the base id)

    // The window's controls.
    TaviPopupDocList m_fromDoc{twobyte(kFromDoc)};
    TaviPopupPartList m_fromPart{twobyte(kFromPart)};
    TaviCheckBox m_rangeTexts{twobyte(kRangeTexts)};
    TaviCheckBox m_singleTexts{twobyte(kSingleTexts)};
    TaviRadioButton m_pageRange{twobyte(kAllPages), twobyte(kFromTo)};
    TaviEditNumber m_onePage{twobyte(kOnePageEdit)};
    TaviEditNumber m_firstPage{twobyte(kFirstPageEdit)};
    TaviEditNumber m_lastPage{twobyte(kLastPageEdit)};
    TaviCheckBox m_skipHidden{twobyte(kSkipHidden)};
    TaviPopupDocList m_toDoc{twobyte(kToDoc)};
    TaviPopupPartList m_toPart{twobyte(kToPart)};
    TaviEditNumber m_destPage{twobyte(kDestPageEdit)};
    TaviCheckBox m_repeat{twobyte(kRepeat)};
    TaviEditReplicateNumber m_copies{twobyte(kCopiesEdit)};
    TaviCheckBox m_closeAfterApply{twobyte(kCloseAfterApply)};
    TaviCheckBox m_allDocuments{twobyte(kAllDocuments)};
    twobyte m_fromPartsDoc = 0; // document the source part popup was last filled for
    twobyte m_toPartsDoc = 0;   // document the destination part popup was last filled for
    int m_collapsedHeight = 0;  // window height down to the page text box
    int m_fullHeight = 0;       // window height with every item
};
