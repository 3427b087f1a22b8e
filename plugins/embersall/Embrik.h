// Embrik: the blank page appender.
//
// A modeless plug-in with one window. Its apply action appends blank pages to the end of the
// current document (or of every open document): a chosen number of pages, or as many as bring
// the page count up to a multiple of four. Orphan pages (page records beyond the view's last page)
// may be deleted first, and page texts shown on a range of pages are cut back to the old last
// page so that they never run onto the new pages. Errors never throw: they go into the
// pending-error slot and are shown once the run ends.
#pragma once

#include "EmbrikConfig.h"

#include "runtime/TaviModeless.h"
#include "runtime/TaviVarString.h"

class TaviPageText;

class Embrik : public TaviModeless {
public:
    static constexpr twobyte kBaseID = 21300;
    static constexpr twobyte kUndoFormatID = 21301;
    static constexpr twobyte kDescriptionID = 21303;

    // Window items.
    static constexpr long kApply = 1;
    static constexpr long kClose = 2;
    static constexpr long kUpToFour = 3;
    static constexpr long kCountLabel = 4;
    static constexpr long kCount = 5;
    static constexpr long kDeleteOrphans = 6;
    static constexpr long kAllDocuments = 7;
    static constexpr long kCloseAfterApply = 8;
    static constexpr long kSaveSettings = 9;
    static constexpr long kCountTrailer = 10;

    // name: the plug-in's localized name (UTF-8), the window's position key.
    Embrik(OpaqueCocoaWindow* window, twobyte baseID, twobyte menuIndex, const char* name);

    // Records the host's current document as the invoking one, then the modeless road.
    twobyte Invoke(EREGION* selection, EREGION* wholeDocument) override;
    twobyte ConfigDataSize() override { return twobyte(sizeof m_config); }
    void* ConfigData() override { return &m_config; }
    const eUniChar16* PlugInName() override;
    // The stored record read over the options; see EmbrikConfig::CompleteFromStored.
    void ReadConfig() override;
    void WriteConfig() override;
    // The run's name for a multiple-of-four run or a run from a saved setting; otherwise the
    // localized undo format applied to the page count.
    void GetUndoString(eUniChar16* out, size_t size, const EREGION& region, int stringID) const override;
    // Deletes orphan pages first (when chosen), then adds the pages after the view's last page.
    // A run that added nothing or left an error clears continueFlag. Answers 0.
    twobyte ProcessDocument(const EREGION& region, enumPROCESS_EVERY_TYPE kind, twobyte showStaff, twobyte showMeasure,
                            twobyte showLayer, twobyte firstMeasure, ufourbyte markerMask, twobyte skipCoveredMeasures,
                            twobyte& continueFlag) override;
    // One ProcessDocument call for the document; a pending error is shown afterwards and the
    // answer is the negation of its stop flag, else 1.
    twobyte DoPlugIn(EREGION* selection, EREGION* wholeDocument) override;
    // The framework's tick, then the enabled states of the window's items.
    void OnKeepAlive(OpaqueCocoaWindow* window) override;
    twobyte DoAllDocuments() override { return m_config.allDocuments ? 1 : 0; }
    // The pages are added to the score.
    twobyte RequiresScoreView() const override { return 1; }
    // Only the invoking document's layout is updated after the run.
    twobyte ThisDocRequiresUpdateLayout(twobyte document) const override;

    // ---- The window (EmbrikWindow.cpp) ----

    tbool OnInitializeWindow(OpaqueCocoaWindow* window) override;
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override;
    void CopyDialogToConfigData(OpaqueCocoaWindow* window) override;
    void CheckBoxTrigger(OpaqueCocoaWindow* window, long item, twobyte value) override;
    // The holder of the page-count edit; any other item is an application error (null).
    int* EditBoxValueHolder(OpaqueCocoaWindow* window, long item) override;
    // The page count as a whole number; other items in EVPU.
    fourbyte GetEditBoxValue(OpaqueCocoaWindow* window, long item) const override;
    // The page count while it is in use: none up to the most pages a document holds.
    std::vector<TaviEditRange> EditRangesInUse(OpaqueCocoaWindow* window) const override;

    // ---- The work ----

    // Appends the pages after oldLastPage (the view's last page) and cuts the range texts back to
    // it. False when nothing was to be added to reach a multiple of four, or when a write failed
    // (an error is then pending; the pages written so far stay).
    tbool AddThePages(utwobyte oldLastPage);

    EmbrikConfig& Config() { return m_config; }
    const EmbrikConfig& Config() const { return m_config; }

private:
    // How many pages follow oldLastPage, kept within the page numbers the host can hold.
    twobyte PagesToAdd(utwobyte oldLastPage) const;
    // Blank pages oldLastPage + 1 .. oldLastPage + count, in ascending order.
    tbool AppendBlankPages(utwobyte oldLastPage, twobyte count);
    // Range texts ending after oldLastPage (or open to the end) end on it; a text that would then
    // end before it starts is deleted.
    tbool ClipRangeTexts(utwobyte oldLastPage);
    // Deletes a range text, its record before its text block; false when either delete failed.
    tbool DeleteRangeText(TaviPageText& text);
    // Items 4, 5 and 10 only without the multiple-of-four choice; item 7 only with two or more
    // documents open.
    void UpdateEnabledStates(OpaqueCocoaWindow* window) const;
    // Answers the apply button: the window into the options, then the apply action.
    void Apply(OpaqueCocoaWindow* window, bool& dismissed);

    TaviVarStringUtf16 m_name;      // localized plug-in name (string of the base id)
    int m_pageCountValue = 0;       // mirrors the page-count edit; taken when the window opens
    twobyte m_invokingDocument = 0; // host document current at the invocation or the last apply
    EmbrikConfig m_config{};        // the options
};
