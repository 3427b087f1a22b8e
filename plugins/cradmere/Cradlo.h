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

#include <optional>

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
    // The window's commands come with its controls; none is handled here.
    tbool OnCommandExecute(OpaqueCocoaWindow* window, long item, bool& dismissed) override;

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
    // run goes on.
    static tbool FinishPage(TaviPage& page);
    void ForgetApplyAnswers();

    TaviVarStringUtf16 m_name;                       // localized plug-in name
    twobyte m_reducedAsked = 0;                      // the reduced-page question was asked in this apply
    twobyte m_reducedAnswer = 0;                     // and its answer
    twobyte m_unscalableAccepted = 0;                // Yes to the unscalable-systems question in this apply
    std::optional<TaviPageFormatPrefs> m_pageFormat; // page format of the run's view
    twobyte m_firstPageValue = 0;                    // its first-page value at the start of the run
    CradloConfig m_config{};                         // the options
};
