// Cradlo: options, the page range, the run over the pages of a document, one page's resizing and
// booklet creep.
#include "Cradlo.h"

#include "host/functions.h"
#include "host/tags.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviException.h"
#include "runtime/TaviMassEditProgress.h"
#include "runtime/TaviUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Defaults of the options when nothing is stored and page 1 does not load (letter, 3/4 inch).
constexpr int32_t kDefaultWidth = 2448;
// These lengths count 288 to the inch: 3168 is 11 inches, and the margin of 216 is 3/4 inch.
constexpr int32_t kDefaultHeight = 3168;
constexpr int16_t kDefaultMargin = 216;
// The creep values are in 64ths of the page unit: 384 stands for 6 units on the first sheet and
// 192 for 3 more on each further one.
constexpr int16_t kDefaultCreepFirst = 384;
constexpr int16_t kDefaultCreepPerSheet = 192;
// Stored records of this size or less predate the float percentages.
constexpr fourbyte kRecordWithoutFloats = 58;
constexpr int kEfixPerEvpu = 64;

bool DocumentOpen() {
    return FX_GetCurrentEnigmaDocument(kHostInterfaceVersion) != 0;
}

// The current view's last page; 1 when it has none or no document is open.
twobyte LastPage() {
    const utwobyte last = DocumentOpen() ? TaviPage::LastPageInView() : 0;
    return last == 0 ? 1 : twobyte(std::min<utwobyte>(last, INT16_MAX));
}

} // namespace

// The base class gets its text from a temporary string. m_name is a copy of its own, because
// PlugInName returns a pointer into it.
Cradlo::Cradlo(OpaqueCocoaWindow* window, twobyte baseID, twobyte menuIndex, const char* name)
    : TaviModeless(window, baseID, menuIndex, TaviVarStringUtf16(name, 0).GetText(),
                   reinterpret_cast<const eUniChar16*>(kVersionText), 0, 0),
      m_name(name, 0) {}

const eUniChar16* Cradlo::PlugInName() {
    return m_name.GetText();
}

void Cradlo::ResetAlerts() const {
    Tavi::ResetAlerts();
    // Removes the stored answers to the three questions, so that they are asked again.
    for (const twobyte id : {kReducedPageAlertID, kUnscalableAlertID, kMixedFactorsAlertID})
        TaviUtil::ZEPH_DeleteSettings(TaviAlert::kRecordTag, id, TaviAlert::kRecordName);
}

// ---- Options ----

bool Cradlo::LoadPageQuietly(TaviPage& page, utwobyte number) {
    page.SetCmper1(number);
    page.Init(0);
    return page.Load() != 0;
}

void Cradlo::ReadConfig() {
    m_config = CradloConfig{};
    // The stored record is laid over cleared options, so fields beyond the end of a shorter record
    // stay 0.
    const fourbyte stored = GetSettingsBuffer(PlugInName(), &m_config, fourbyte(sizeof m_config));
    if (stored <= 0) {
        m_config.changeSize = 1;
        TaviPage first(TaviPage::kNoPage);
        const bool loaded = DocumentOpen() && Cradlo::LoadPageQuietly(first, 1);
        m_config.newWidth = loaded ? first.width : kDefaultWidth;
        m_config.newHeight = loaded ? first.height : kDefaultHeight;
        m_config.margin = loaded ? twobyte(first.left) : kDefaultMargin;
        // The page holds its top margin as a negative offset while the option is positive: -216
        // becomes 216.
        m_config.top = loaded ? CradloClamp(-long(first.top)) : kDefaultMargin;
        m_config.contentPercentRounded = 100;
        m_config.pagePercentRounded = 100;
        m_config.creepFirst = kDefaultCreepFirst;
        m_config.creepPerSheet = kDefaultCreepPerSheet;
        m_config.pages = CradloConfig::kAllPages;
        m_config.fromPage = 1;
        m_config.toPage = LastPage();
    }
    // Also true when nothing was stored, so the default percentages of 100 reach the float fields
    // here.
    if (stored <= kRecordWithoutFloats) {
        m_config.contentPercent = float(m_config.contentPercentRounded);
        m_config.pagePercent = float(m_config.pagePercentRounded);
    }
    m_config.recordSize = twobyte(sizeof m_config);
}

void Cradlo::WriteConfig() {
    m_config.recordSize = twobyte(sizeof m_config);
    PutSettings(PlugInName());
}

twobyte Cradlo::DoAllDocuments() {
    return m_config.pages == CradloConfig::kAllDocuments ? 1 : 0;
}

twobyte Cradlo::DoAllParts() const {
    return m_config.pages == CradloConfig::kAllParts ? 1 : 0;
}

// ---- Apply ----

void Cradlo::ForgetApplyAnswers() {
    m_reducedAsked = 0;
    m_reducedAnswer = 0;
    m_unscalableAccepted = 0;
}

void Cradlo::OnGo(OpaqueCocoaWindow* window, bool& dismissed) {
    // Answers given during one Apply hold for its whole run and are not carried into the next.
    ForgetApplyAnswers();
    OnDoPlugIn(window, dismissed, m_config.closeAfter, DoAllDocuments());
}

twobyte Cradlo::DoPlugIn(EREGION*, EREGION*) {
    return ProcessDocumentPages();
}

// An unknown page choice leaves both arguments as they were, so callers start them as an empty
// range, with last below first.
void Cradlo::GetPageRange(twobyte& first, twobyte& last) const {
    const twobyte lastPage = LastPage();
    switch (m_config.pages) {
    case CradloConfig::kCurrentPage: {
        // No page shown (0, or -1 without window information) gives an empty range.
        const twobyte shown = TaviUtil::ZEPH_GetCurrentPage();
        first = std::max<twobyte>(shown, 1);
        last = shown;
        return;
    }
    case CradloConfig::kAllPages:
    case CradloConfig::kAllParts:
    case CradloConfig::kAllDocuments:
        first = 1;
        last = lastPage;
        return;
    case CradloConfig::kFromTo:
        // In a view of 12 pages, 0 to 99 becomes 1 to 12, while 20 to 99 becomes 20 to 12, which
        // callers take as empty.
        first = std::max<twobyte>(m_config.fromPage, 1);
        last = std::min<twobyte>(m_config.toPage, lastPage);
        return;
    default:
        return;
    }
}

void Cradlo::GetUndoString(eUniChar16* out, size_t size, const EREGION&, int stringID) const {
    if (!out || size == 0) return;
    EffectiveInstanceName(out, size, stringID);
    size_t length = 0;
    while (length < size && out[length])
        ++length;
    if (length >= size) length = size - 1;
    twobyte first = 0, last = -1;
    GetPageRange(first, last);
    // A space, one digit and the terminator need three units; with less room, or no pages, the
    // name stays without a range.
    if (size - length <= 2 || first <= 0 || last < first) return;
    char suffix[32];
    if (first == last)
        std::snprintf(suffix, sizeof suffix, " %d", int(first));
    else
        std::snprintf(suffix, sizeof suffix, " %d-%d", int(first), int(last));
    // Copies the range, such as " 3-7", and stops one unit early to leave room for the terminator.
    for (const char* c = suffix; *c && length + 1 < size; ++c)
        out[length++] = eUniChar16(*c);
    out[length] = 0;
}

// ---- The run over the pages ----

bool Cradlo::LoadPageFormat() {
    // The view that is current now: in a run over every part that is each part in turn.
    const bool inPart = FX_GetCurrentPartID(kHostInterfaceVersion) > 0;
    m_pageFormat.emplace(inPart ? TaviPageFormatPrefs::kParts : TaviPageFormatPrefs::kScore);
    if (!m_pageFormat->Load()) {
        // Emptied on failure, so that no format object without a loaded record remains.
        m_pageFormat.reset();
        TaviLoadEDataFailed("Cradlo::ProcessDocumentPages", tag::PageFormatPrefs).Raise();
        return false;
    }
    // Kept from before the first page. Each page scales this value and not the result of the page
    // before: 400 at a factor of 0.5 gives 200 however many pages follow.
    m_firstPageValue = m_pageFormat->SystemValues()[2];
    return true;
}

tbool Cradlo::ProcessDocumentPages() {
    twobyte first = 1, last = 0;
    GetPageRange(first, last);
    // An empty range counts as success with nothing to do.
    if (last < first) return 1;
    const twobyte lastPage = LastPage();
    // Loaded before the first page, so a failure here leaves the pages untouched.
    if (m_config.updatePageFormat && !LoadPageFormat()) return 0;

    TaviMassEditProgress progress(nullptr, fourbyte(last) - first + 1);
    bool ok = true, mixed = false;
    long double common = 0;
    for (int page = first; ok && page <= last; ++page) {
        // The progress window's cancel does not end the run: every page of the range is done.
        progress.Show(1, 0, 0, -1);
        // Possible only for the current page, since the other ranges end at the last page at the
        // latest.
        if (page > lastPage) continue;
        long double factor = 0;
        ok = ProcessPage(twobyte(page), lastPage, factor) != 0;
        // A factor of 0 means the page was not scaled and has no say in the common factor. Factors
        // 0.5, 0 and 0.5 agree on 0.5; with 0.5 and 0.75 the first one is used and mixed is set.
        if (factor == 0) continue;
        if (common == 0)
            common = factor;
        else if (factor != common)
            mixed = true;
    }
    progress.End(ok ? 0 : 1);
    if (!ok) return 0;

    // Texts on several pages are scaled once, after the loop, since going page by page could scale
    // the same text repeatedly.
    if (common != 0 && common != 1) ScaleMultiPageTexts(first, last, common, mixed);
    if (m_config.updatePageFormat && !m_pageFormat->Commit()) {
        TaviSaveEDataFailed("Cradlo::ProcessDocumentPages", tag::PageFormatPrefs).Raise();
        return 0;
    }
    return 1;
}

void Cradlo::ScaleMultiPageTexts(twobyte first, twobyte last, long double common, bool mixed) {
    // With differing factors no single one fits all pages, so the user is asked; any answer but
    // yes leaves these texts as they are.
    if (mixed &&
        TaviAlert::AlertStrIDCheckAgain(this, Window(), TaviAlert::kYesNo, kMixedFactorsAlertID) != TaviAlert::kYes)
        return;
    TaviPage::ScalePageAttachedItemsForPage(first, last, 0, common);
}

// ---- One page ----

tbool Cradlo::ProcessPage(twobyte number, twobyte lastPage, long double& factor) {
    factor = 0;
    TaviPage page{utwobyte(number)};
    // The page loads in its constructor; FinishPage handles a pending error and does not commit.
    if (ErrorPending()) return FinishPage(page);
    // A refused reduced page is passed over and counts as done. A refusal inside ShiftPage or
    // ScalePage returns 0 instead and ends the run.
    if (!AcceptReducedPage(page)) return 1;
    if (m_config.method == CradloConfig::kShift && !ShiftPage(page, factor)) return 0;
    if (m_config.method == CradloConfig::kScale && !ScalePage(page, factor)) return 0;
    if (m_config.updatePageFormat && m_pageFormat) {
        const long double value = std::round(m_firstPageValue * factor);
        m_pageFormat->UpdateFromPage(page, m_config.marginIsLeft ? 0 : 1, CradloClamp(long(value)));
    }
    // Creep comes after the resizing because it shifts the margins that the resizing leaves.
    if (m_config.creep) ApplyCreep(page, lastPage);
    return FinishPage(page);
}

bool Cradlo::AcceptReducedPage(TaviPage& page) {
    const twobyte percent = page.percent;
    if (percent == 100 || (page.flags & kPageHoldMargins)) return true;
    // Asked at the first such page; the answer then holds for the later ones. On yes the page is
    // converted before its size is changed.
    if (!m_reducedAsked) {
        m_reducedAnswer = TaviAlert::AlertStrIDCheckAgain(this, Window(), TaviAlert::kYesNo, kReducedPageAlertID);
        m_reducedAsked = 1;
    }
    if (m_reducedAnswer != TaviAlert::kYes) return false;
    page.ConvertToHoldMarginPercentage();
    return true;
}

bool Cradlo::AcceptUnscalable(const TaviPage& page) {
    if (m_unscalableAccepted || page.AreSystemsScalable()) return true;
    if (TaviAlert::AlertStrIDCheckAgain(this, Window(), TaviAlert::kYesNo, kUnscalableAlertID) != TaviAlert::kYes)
        return false;
    // Only a yes needs remembering, since a no ends the run.
    m_unscalableAccepted = 1;
    return true;
}

bool Cradlo::ShiftPage(TaviPage& page, long double& factor) {
    const fourbyte width = m_config.changeSize ? fourbyte(m_config.newWidth) : fourbyte(page.width);
    const fourbyte height = m_config.changeSize ? fourbyte(m_config.newHeight) : fourbyte(page.height);
    const long double content = m_config.scaleContent ? m_config.contentPercent / 100.0L : 1.0L;
    const long double percent = m_config.scalePercent ? m_config.pagePercent / 100.0L : 1.0L;
    // Asked only when the content itself is scaled; a change of the page percentage alone does not
    // need it.
    if (content != 1 && !AcceptUnscalable(page)) return false;
    factor = content;
    page.ShiftToSize(width, height, m_config.marginIsLeft, m_config.margin, m_config.setTop, m_config.top, content,
                     percent);
    return true;
}

bool Cradlo::ScalePage(TaviPage& page, long double& factor) {
    if (!m_config.changeSize) return true;
    if (!m_config.reduceThroughPercent && !AcceptUnscalable(page)) return false;
    // A page without width cannot be scaled (ScaleToSize leaves it alone): no factor then.
    const fourbyte width = page.width;
    // Taken before ScaleToSize changes the page, and from the widths alone: 2448 to 1224 gives
    // 0.5.
    factor = width > 0 ? (long double)m_config.newWidth / width : 0;
    page.ScaleToSize(m_config.newWidth, m_config.newHeight, m_config.keepBottom, m_config.reduceThroughPercent);
    return true;
}

void Cradlo::ApplyCreep(TaviPage& page, twobyte lastPage) const {
    twobyte rightHand = 0;
    const twobyte creep = GetSignatureOffset(twobyte(page.Number()), lastPage, rightHand);
    // The right margin is stored as a negative offset from the right edge: it grows downwards.
    const long left = page.left, right = page.right;
    const bool both = !m_config.creepOneMargin;
    if (rightHand) {
        // With a creep of 6, a right-hand page at 216 and -216 goes to 210 and -222 if both
        // margins move, so its content shifts left at the same width. A left-hand page goes to 222
        // and -210. With one margin only the outer one grows.
        page.right = CradloClamp(right - creep);
        if (both) page.left = CradloClamp(left - creep);
    } else {
        page.left = CradloClamp(left + creep);
        if (both) page.right = CradloClamp(right + creep);
    }
}

twobyte Cradlo::GetSignatureOffset(twobyte page, twobyte lastPage, twobyte& rightHand) const {
    int size = 0, index = 0;
    if (m_config.signaturesFromRange) {
        // The page count rounded up to whole sheets of four pages: 3 to 10 gives 8, and 3 to 11
        // gives 12.
        size = (m_config.toPage - m_config.fromPage + 4) / 4 * 4;
        // A from-to range that ends before it starts has no signature: no creep.
        if (size <= 0) {
            rightHand = (page % 2) ? 1 : 0;
            return 0;
        }
        int start = m_config.fromPage;
        // Moves the start back by whole signatures, because % would give a negative index for an
        // earlier page. With start 9 and size 8, page 3 moves the start to 1 and gets index 2.
        if (page < start) start -= (start - page + size - 1) / size * size;
        index = (page - start) % size;
    } else {
        // Without a range the whole view is one signature, rounded up to a multiple of four: 10
        // pages give 12.
        size = (lastPage + 3) & ~3;
        index = page - 1;
    }
    rightHand = index % 2 == 0 ? 1 : 0;
    // The distance from the nearer end of the signature. For 8 pages it runs 0, 1, 2, 3, 3, 2, 1,
    // 0, which puts the outer four on sheet 0 and the inner four on sheet 1.
    const int edge = index < size / 2 ? index : size - 1 - index;
    const int sheet = edge / 2;
    const int first = m_config.creepFirst, perSheet = m_config.creepPerSheet;
    int creep = 0;
    // With 384 and 192, sheets from the outside get 384, 576, 768; without outer creep they get 0,
    // 384, 576.
    if (!m_config.noOuterCreep)
        creep = edge < 2 ? first : first + sheet * perSheet;
    else
        creep = edge < 2 ? 0 : edge < 4 ? first : first + (sheet - 1) * perSheet;
    // Half a unit is added before dividing, so positive values round to the nearest: 100 gives 2,
    // and 90 gives 1.
    return CradloClamp((creep + kEfixPerEvpu / 2) / kEfixPerEvpu);
}

tbool Cradlo::FinishPage(TaviPage& page) {
    // Nothing is committed while an error is pending, so a page that failed on the way is not
    // written.
    if (!pException && !page.Commit()) TaviSaveEDataFailed("Cradlo::ProcessPage", tag::Page).Raise();
    // A pending exception with code 0 does not stop the run, nor does one for which
    // HandleException returns 0.
    if (!pException || pException->GetCode() == 0) return 1;
    if (!HandleException()) return 1;
    CancelApplyEdit(); // the pages resized before this one go back too
    return 0;
}
