// Cradlo: the page resizer.
//
// A modeless plug-in that changes the size and margins of a range of pages: each page's content is
// either shifted onto the new page size (new margins, the content or the page percentage
// optionally scaled) or scaled with the page. It can add booklet creep (the horizontal shift that
// grows from the outer to the inner sheets of a folded signature), scale the page texts that span
// several pages by the factor the pages had in common, and copy the resulting page geometry into
// the document's page format preferences. Errors never throw: they go into the pending-error slot;
// a shown error that stops ends the run and cancels its mass edit.
#pragma once

#include "CradloConfig.h"

#include "runtime/TaviModeless.h"
#include "runtime/TaviVarString.h"
#include "score/TaviPage.h"

#include <cstddef>
#include <cstdint>
#include <optional>

// The value kept within the range of a twobyte.
inline twobyte CradloClamp(long value) {
    return twobyte(value < INT16_MIN ? INT16_MIN : value > INT16_MAX ? INT16_MAX : value);
}

class Cradlo : public TaviModeless {
public:
    static constexpr twobyte kBaseID = 21000;
    // Questions: convert a reduced page to held margins; scale systems that cannot be scaled;
    // scale the multi-page texts although the pages had different factors.
    static constexpr twobyte kReducedPageAlertID = 21004;
    static constexpr twobyte kUnscalableAlertID = 21005;
    static constexpr twobyte kMixedFactorsAlertID = 21006;

    // name: the plug-in's localized name (UTF-8), the window's position key.
    Cradlo(OpaqueCocoaWindow* window, twobyte baseID, twobyte menuIndex, const char* name);

    twobyte ConfigDataSize() override { return twobyte(sizeof m_config); }
    void* ConfigData() override { return &m_config; }
    // The framework's remembered answers, then those of the three questions of this plug-in.
    void ResetAlerts() const override;
    const eUniChar16* PlugInName() override;
    // Reads the stored record; without one, the defaults come from page 1 and the last page of
    // the current document. Records of 58 bytes or less get their float percentages from the
    // rounded ones.
    void ReadConfig() override;
    void WriteConfig() override;
    // The instance name, then " first" or " first-last" of the page range when it is valid and
    // more than 2 units of room remain; always terminated within size.
    void GetUndoString(eUniChar16* out, size_t size, const EREGION& region, int stringID) const override;
    twobyte DoPlugIn(EREGION* selection, EREGION* wholeDocument) override;
    twobyte DoAllDocuments() override;
    twobyte DoAllParts() const override;

    // The apply action: the answers of the previous apply are forgotten, then the plug-in runs
    // over the current document (or every open document / every part, as the options say).
    void OnGo(OpaqueCocoaWindow* window, bool& dismissed);

    // The pages the options ask for in the current document; first > last when there are none.
    // Unknown kinds leave both untouched.
    void GetPageRange(twobyte& first, twobyte& last) const;
    // One document or view: every page of the range, then the multi-page texts and the page
    // format. Answers whether the run succeeded.
    tbool ProcessDocumentPages();
    // One page of a document whose last page is lastPage; factor gets the page's scale factor
    // (0 when it had none). False ends the run.
    tbool ProcessPage(twobyte page, twobyte lastPage, long double& factor);
    // The booklet creep of page (EVPU), and whether it is a right-hand page.
    twobyte GetSignatureOffset(twobyte page, twobyte lastPage, twobyte& rightHand) const;

    // ---- The window (CradloWindow.cpp) ----

    // Window items (those without a role of their own are labels).
    static constexpr long kApply = 1;
    static constexpr long kClose = 2;
    static constexpr long kPageSize = 3;
    static constexpr long kFormatter = 4;
    static constexpr long kWidth = 6;
    static constexpr long kHeight = 8;
    static constexpr long kPortrait = 9;
    static constexpr long kLandscape = 10;
    static constexpr long kChangeSize = 11;
    static constexpr long kShift = 12;
    static constexpr long kScale = 13;
    static constexpr long kMarginIsLeft = 15;
    static constexpr long kMarginLabel = 16;
    static constexpr long kMargin = 17;
    static constexpr long kSetTop = 18;
    static constexpr long kTop = 19;
    static constexpr long kScaleContent = 20;
    static constexpr long kContentPercent = 21;
    static constexpr long kScalePercent = 23;
    static constexpr long kPagePercent = 24;
    static constexpr long kKeepTop = 27;
    static constexpr long kKeepBottom = 28;
    static constexpr long kThroughSystems = 30;
    static constexpr long kThroughPercent = 31;
    static constexpr long kCreepFirst = 35;
    static constexpr long kCreepPerSheet = 37;
    static constexpr long kNoOuterCreep = 38;
    static constexpr long kSignaturesFromRange = 39;
    static constexpr long kCreepOneMargin = 40;
    static constexpr long kCreep = 41;
    static constexpr long kCurrentPage = 42;
    static constexpr long kAllPages = 43;
    static constexpr long kAllParts = 44;
    static constexpr long kAllDocuments = 45;
    static constexpr long kFromTo = 46;
    static constexpr long kFromPage = 47;
    static constexpr long kToPage = 49;
    static constexpr long kUpdatePageFormat = 51;
    static constexpr long kCloseAfter = 52;
    static constexpr long kSaveSettings = 53;
    // Entries of the page size menu after the standard sizes.
    static constexpr twobyte kSeparatorEntry = 17;
    static constexpr twobyte kCurrentPageEntry = 18;
    // Strings: the margin label (facing pages / left of every page), the current page's size
    // entry, the page format caption (score / part), the standard sizes (21060 on) and custom.
    static constexpr twobyte kFacingMarginLabelID = 21001;
    static constexpr twobyte kLeftMarginLabelID = 21002;
    static constexpr twobyte kCurrentPageSizeID = 21003;
    static constexpr twobyte kScoreFormatCaptionID = 21008;
    static constexpr twobyte kPartFormatCaptionID = 21009;
    static constexpr twobyte kStandardSizeNamesID = 21059;
    static constexpr twobyte kCustomSizeID = 21075;
    // The edits that mirror their values (lengths, percentages, pages).
    static constexpr size_t kEditCount = 10;

    tbool OnInitializeWindow(OpaqueCocoaWindow* window) override;
    void OnInitializeAfterShowWindow(OpaqueCocoaWindow* window) override;
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override;
    void CopyDialogToConfigData(OpaqueCocoaWindow* window) override;
    void CheckBoxTrigger(OpaqueCocoaWindow* window, long item, twobyte value) override;
    // The holder of one of the window's edits; any other item is an application error (null).
    int* EditBoxValueHolder(OpaqueCocoaWindow* window, long item) override;
    // Lengths in EVPU (the creep edits in EFIX), page numbers as whole numbers, percentages in
    // hundredths.
    fourbyte GetEditBoxValue(OpaqueCocoaWindow* window, long item) const override;
    // The edits of the groups in use (the size while it changes, the shift's margins and
    // percentages, the creeps while on) and the page numbers, each with the numbers it takes.
    std::vector<TaviEditRange> EditRangesInUse(OpaqueCocoaWindow* window) const override;
    void OnUnitsChanged(OpaqueCocoaWindow* window) override;
    // The framework's tick, then the captions that follow the shown page, the last page, the
    // document's parts and the current view.
    void OnKeepAlive(OpaqueCocoaWindow* window) override;

    // The page size menu: a full build, or (fullBuild false) new texts for its entries 1-16.
    void BuildPageSizeMenu(OpaqueCocoaWindow* window, bool fullBuild);
    // Selects the entry of the size the width and height edits show (16: custom).
    void SetPageSizeMenu(OpaqueCocoaWindow* window);
    void EnableDisable(OpaqueCocoaWindow* window);
    void SetCurrentPageCaption(OpaqueCocoaWindow* window);
    void SetAllPagesCaption(OpaqueCocoaWindow* window);
    void SetAllPartsCaption(OpaqueCocoaWindow* window);

    // Loads page number without raising; false when it does not load.
    static bool LoadPageQuietly(TaviPage& page, utwobyte number);

    CradloConfig& Config() { return m_config; }
    const CradloConfig& Config() const { return m_config; }

private:
    // A reduced page without held margins: asks once per apply; false leaves the page unchanged.
    bool AcceptReducedPage(TaviPage& page);
    // Scaling systems that cannot be scaled: asks unless accepted in this apply; false stops.
    bool AcceptUnscalable(const TaviPage& page);
    // Method shift / scale of one page; false when the run stops. factor gets the page's factor.
    bool ShiftPage(TaviPage& page, long double& factor);
    bool ScalePage(TaviPage& page, long double& factor);
    void ApplyCreep(TaviPage& page, twobyte lastPage) const;
    // The page format of the view being run (the parts' while a part is current, else the
    // score's), loaded, with its first-page value noted; false (error
    // pending) when it does not load.
    bool LoadPageFormat();
    // Multi-page texts scaled by the common factor (asked first when the factors were mixed).
    void ScaleMultiPageTexts(twobyte first, twobyte last, long double common, bool mixed);
    // Commits the page (a failed commit raises), then shows a pending error; answers whether the
    // run goes on. A stop inside the window's apply cancels the apply's edit.
    tbool FinishPage(TaviPage& page);
    void ForgetApplyAnswers();

    // Window helpers (CradloWindow.cpp).
    void FillFromConfig(OpaqueCocoaWindow* window);
    void TakeEditValues(OpaqueCocoaWindow* window);
    void OnPageSizeChosen(OpaqueCocoaWindow* window);
    void PutPageSize(OpaqueCocoaWindow* window, fourbyte width, fourbyte height);
    void OnRangeChosen(OpaqueCocoaWindow* window, long item);
    // Apply is enabled unless the chosen range is the current page without a shown page, or the
    // parts of a document without parts.
    void UpdateApplyEnabled(OpaqueCocoaWindow* window) const;
    void SetUpdateFormatCaption(OpaqueCocoaWindow* window) const;

    TaviVarStringUtf16 m_name;                       // localized plug-in name
    twobyte m_reducedAsked = 0;                      // the reduced-page question was asked in this apply
    twobyte m_reducedAnswer = 0;                     // and its answer
    twobyte m_unscalableAccepted = 0;                // Yes to the unscalable-systems question in this apply
    std::optional<TaviPageFormatPrefs> m_pageFormat; // page format of the run's view
    twobyte m_firstPageValue = 0;                    // its first-page value at the start of the run
    CradloConfig m_config{};                         // the options

    // The window's state.
    int m_editValues[kEditCount] = {};    // mirrors of the edits, in the order of kEditItems
    TaviVarStringUtf16 m_currentPageText; // item 42's own caption, taken from the window
    TaviVarStringUtf16 m_allPagesText;    // item 43's own caption
    twobyte m_shownPage = 0;              // the page shown at the last caption update
    utwobyte m_lastPage = 0;              // the document's last page at the last caption update
    bool m_hasParts = false;              // the document had parts at the last caption update
    bool m_viewIsPart = false;            // a part was the current view at the last caption update
};
