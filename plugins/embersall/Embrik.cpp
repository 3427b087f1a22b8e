// Embrik: options, undo text, the run over a document, and the pages and page texts it writes.
#include "Embrik.h"

#include "host/functions.h"
#include "host/tags.h"
#include "markings/TaviPageText.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUniStringUtil.h"
#include "score/TaviPage.h"

#include <algorithm>

namespace {

// The walk kind that makes the walker call ProcessDocument once per document and walk nothing
// itself.
constexpr auto kOncePerDocument = static_cast<Tavi::enumPROCESS_EVERY_TYPE>(999);
// Highest page number the host holds.
constexpr twobyte kMaxPage = 0x7FFF;
// Incidences of the range texts stop below this.
constexpr twobyte kLastIncidence = 0x7FFF;

const char* const kWhere = "tbool Embrik::AddThePages(const CMPER)";

} // namespace

Embrik::Embrik(OpaqueCocoaWindow* window, twobyte baseID, twobyte menuIndex, const char* name)
    : TaviModeless(window, baseID, menuIndex, TaviVarStringUtf16(name, 0).GetText(),
                   reinterpret_cast<const eUniChar16*>(kVersionText), 0, 0),
      m_name(name, 0) {}

twobyte Embrik::Invoke(EREGION* selection, EREGION* wholeDocument) {
    m_invokingDocument = FX_GetCurrentEnigmaDocument(kHostInterfaceVersion);
    return TaviModeless::Invoke(selection, wholeDocument);
}

const eUniChar16* Embrik::PlugInName() {
    return m_name.GetText();
}

// ---- Options ----

void Embrik::ReadConfig() {
    const fourbyte stored = GetSettingsBuffer(PlugInName(), &m_config, fourbyte(sizeof m_config));
    m_config.CompleteFromStored(stored);
}

void Embrik::WriteConfig() {
    m_config.recordSize = int16_t(sizeof m_config);
    PutSettings(PlugInName());
}

void Embrik::GetUndoString(eUniChar16* out, size_t size, const EREGION&, int) const {
    if (size == 0) return;
    if (m_config.upToFour || m_savedSettingIndex > 0) {
        EffectiveInstanceName(out, size, 0);
        return;
    }
    TaviVarStringUtf16 text;
    text.CreateFromFormatStrID(kUndoFormatID, int(m_config.pageCount));
    TaviUniStringUtil::UniChar_SafeStrcpyWhole(out, text.GetText(), size);
}

// ---- The run ----

twobyte Embrik::DoPlugIn(EREGION*, EREGION*) {
    if (!Tavi::ErrorPending()) ProcessEvery(kOncePerDocument, 0, 0, 0, -1, 0, 0);
    if (!Tavi::ErrorPending()) return 1;
    CancelApplyEdit(); // the pages and texts written before the failure go too
    return HandleException() ? 0 : 1;
}

twobyte Embrik::ProcessDocument(const EREGION&, enumPROCESS_EVERY_TYPE, twobyte, twobyte, twobyte, twobyte, ufourbyte,
                                twobyte, twobyte& continueFlag) {
    if (m_config.deleteOrphans) TaviPage::DeleteOrphans();
    if (!AddThePages(TaviPage::LastPageInView()) || Tavi::ErrorPending()) continueFlag = 0;
    return 0;
}

twobyte Embrik::ThisDocRequiresUpdateLayout(twobyte document) const {
    return document == m_invokingDocument ? 1 : 0;
}

// ---- Pages and page texts ----

twobyte Embrik::PagesToAdd(utwobyte oldLastPage) const {
    const int wanted = m_config.upToFour ? 4 - oldLastPage % 4 : m_config.pageCount;
    const int room = kMaxPage - std::min<int>(oldLastPage, kMaxPage);
    return twobyte(std::clamp(wanted, 0, room));
}

tbool Embrik::AddThePages(utwobyte oldLastPage) {
    if (m_config.upToFour && oldLastPage % 4 == 0) return 0;
    if (!AppendBlankPages(oldLastPage, PagesToAdd(oldLastPage))) return 0;
    return ClipRangeTexts(oldLastPage);
}

tbool Embrik::AppendBlankPages(utwobyte oldLastPage, twobyte count) {
    for (twobyte added = 1; added <= count; ++added) {
        TaviPage page(TaviPage::kNoPage);
        // A page that could not take the page format would be written without size or margins.
        if (!page.InitForNewBlankPage(utwobyte(oldLastPage + added)) || !page.CreateRaw())
            return TaviCreateEDataFailed(kWhere, tag::Page).Raise();
    }
    return 1;
}

tbool Embrik::DeleteRangeText(TaviPageText& text) {
    // The record goes first: were its block deleted first and the record then kept, the record
    // would name a block that no longer exists.
    TaviText block = text.Text();
    const bool hasBlock = text.textBlock != 0 && block.IsLoaded();
    if (!text.TaviEnigmaData::Delete()) return 0;
    return !hasBlock || block.Delete();
}

tbool Embrik::ClipRangeTexts(utwobyte oldLastPage) {
    const twobyte last = twobyte(oldLastPage);
    // Made after the pages were added: its page mapping knows the new last page.
    TaviPageText text(0, 0);
    for (twobyte inci = 0; inci < kLastIncidence; ++inci) {
        if (!text.LoadInci(inci)) break;
        const twobyte textLast = text.LastPage();
        if (textLast != 0 && textLast <= last) continue;
        text.SetLastPage(last);
        if (text.LastPage() < text.FirstPage()) {
            if (!DeleteRangeText(text)) return TaviSaveEDataFailed(kWhere, tag::PageText).Raise();
            // The later incidences moved down by one.
            --inci;
            continue;
        }
        if (!text.Commit()) return TaviSaveEDataFailed(kWhere, tag::PageText).Raise();
        // A text that became a single-page text moved to its page's list (and one without a text
        // block was deleted): the next range text now stands at this incidence.
        if (text.GetInci() != inci) --inci;
    }
    return 1;
}
