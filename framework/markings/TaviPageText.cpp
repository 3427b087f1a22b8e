// Page texts and page graphics: the record with its text block, pages in the wrapper's view,
// placement, comparison and scaling; the copy of page texts between views and documents.
#include "markings/TaviPageText.h"

#include "host/functions.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviPartView.h"
#include "score/TaviStaffSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Highest incidence a signed 16-bit number can hold; LoadSamePageAttached stops there so that its
// count cannot run over.
constexpr twobyte kMaxIncidence = 0x7FFF;

twobyte CurrentPartID() {
    return FX_GetCurrentPartID(kHostInterfaceVersion);
}

bool IsCurrentDocument(twobyte document) {
    return FX_GetCurrentEnigmaDocument(kHostInterfaceVersion) == document;
}

// value x factor, halves away from zero, kept within 16 bits.
int16_t ScaleOffset(int16_t value, long double factor) {
    const long double scaled = value * factor;
    // Adding half a unit away from zero and cutting the fraction gives the rounding: 5 x 0.5 = 2.5
    // becomes 3, and -2.5 becomes -3. The clamp must come before the cast, because converting an
    // out-of-range floating value is undefined: 30000 x 2 ends at 32767.
    const long double rounded = std::trunc(scaled + (scaled < 0 ? -0.5L : 0.5L));
    return int16_t(std::clamp<long double>(rounded, INT16_MIN, INT16_MAX));
}

// The page-range test shared by page texts and page graphics (stored pages, compared signed).
tbool MultiInPageRange(twobyte first, twobyte last, uint16_t recordFirst, uint16_t recordLast) {
    // A stored last page of 0 or below means open to the end. For pages 5 to 8, a record 3 to 0
    // overlaps, while a record 3 to 4 does not, since 4 is less than 5.
    return twobyte(recordFirst) <= last && (twobyte(recordLast) <= 0 || twobyte(recordLast) >= first) ? 1 : 0;
}

twobyte AlignCode(utwobyte flags, utwobyte shift) {
    return twobyte((flags >> shift) & kPageTextAlignMask);
}

const char* const kTransferWhere = "static tbool TaviPageText::TransferPageText(const TaviPartView &, const ePage, "
                                   "const ePage, const ePage, const FLAG_16)";

} // namespace

TaviPageText::TaviPageText(utwobyte page, twobyte inci) : TaviPageAttached(page, inci) {
    Init(inci);
}

TaviPageText::TaviPageText(utwobyte page, twobyte inci, twobyte lead, twobyte maxLead, twobyte maxLast)
    : TaviPageAttached(page, inci, lead, maxLead, maxLast) {
    // While the base is being constructed a virtual call cannot reach this class's Init, so it is
    // run here to set up the text block.
    Init(inci);
}

// ---- Record and text block ----

void TaviPageText::Init(twobyte newInci) {
    TaviEnigmaData::Init(newInci);
    // A new page key or a new incidence gets a new block as well. Otherwise only the block's
    // content is reset and its number stays.
    if (cmper1 == kNewRecord || newInci == -1) {
        text.SetCmper1(kNewRecord);
        text.Init(-1);
        return;
    }
    text.Init(0);
}

tbool TaviPageText::LoadText(TaviEnigmaCache* cache) {
    if (textBlock == 0) {
        // A record without a block must not keep the text of the record read before it.
        text = TaviText();
        return 1;
    }
    text.SetCmper1(textBlock);
    text.Init(0);
    if (!cache) return text.Load();
    EDataID target{};
    twobyte copied = 0;
    return text.LoadFromCache(*cache, target, copied);
}

tbool TaviPageText::Load() {
    // The answer is also 0 when the record was read but its block was not, so a failure does not
    // mean that the record is missing.
    return TaviEnigmaData::Load() && LoadText(nullptr) ? 1 : 0;
}

tbool TaviPageText::LoadNext() {
    // A 0 can mean the end of the records or a block that does not load. TransferPageText steps
    // with the base's LoadNext to tell the two apart.
    return TaviEnigmaData::LoadNext() && LoadText(nullptr) ? 1 : 0;
}

tbool TaviPageText::LoadFromCache(TaviEnigmaCache& cache, EDataID& target, twobyte& copied) {
    return TaviEnigmaData::LoadFromCache(cache, target, copied) && LoadText(&cache) ? 1 : 0;
}

tbool TaviPageText::TestLoad() {
    return Load();
}

tbool TaviPageText::Commit() {
    // A record that has neither a block nor text keeps none (an empty block would be made).
    const bool noText = textBlock == 0 && text.GetCmper1() == kNewRecord && !text.RawText().HasText();
    if (!noText) {
        // The block is committed first because a new one has its number only afterwards, and the
        // record must name it when written. If the block fails, the record is not written.
        if (!text.Commit()) return 0;
        textBlock = text.GetCmper1();
    }
    return TaviPageAttached::Commit();
}

tbool TaviPageText::CommitVisibleIn(bool scoreOnly) {
    const utwobyte oldPage = cmper1;
    const twobyte oldInci = inci;
    const tbool wasLoaded = loaded;
    const tbool move = GetMoveOnPageChange();
    // Moving is switched off during the commit and done by hand below, once it is known whether
    // the page key changed.
    SetMoveOnPageChange(0);
    tbool result;
    if (scoreOnly) {
        result = Commit();
        if (result && CurrentPartID() <= 0 && IsVisible()) result = MakeVisibleInScoreOnly();
    } else {
        result = IsVisible() ? MakeVisibleInCurrentPartOnly() : 1;
        if (result) result = Commit();
    }
    SetMoveOnPageChange(move);
    if (!move || cmper1 == oldPage) return result;
    cmper1 = oldPage;
    inci = oldInci;
    // DeleteRaw is used because this class's Delete would also remove the text block, which the
    // record under the new page still names.
    if (wasLoaded) DeleteRaw();
    // Later records move down into the gap, so the incidence steps back by one: after 2 is
    // removed, the former 3 is the new 2, and a caller's walk standing at 1 reads it next.
    inci = twobyte(oldInci - 1);
    loaded = 0;
    return result;
}

tbool TaviPageText::CommitVisibleInCurrentPartOnly() {
    return CommitVisibleIn(false);
}

tbool TaviPageText::CommitVisibleInScoreOnly() {
    return CommitVisibleIn(true);
}

// The record goes first: a refused record delete must not leave the page text naming a block
// that is gone. A block left behind by a refused block delete answers false too.
tbool TaviPageText::Delete() {
    const bool hasBlock = textBlock != 0 && text.IsLoaded();
    TaviText block = text; // deleting the record initialises this object's text
    if (!TaviEnigmaData::Delete()) return 0;
    return hasBlock ? block.Delete() : 1;
}

tbool TaviPageText::CopyAttributes(const TaviEnigmaData& other) {
    const auto* source = dynamic_cast<const TaviPageText*>(&other);
    if (!source) return TaviAppError("TaviPageText::CopyAttributes", "dynamic_cast failed.").Raise();
    // The assignment below overwrites the block number too. Without putting the own number back,
    // two records would name one block, and deleting either would take the other's text.
    const utwobyte keep = textBlock;
    *static_cast<EDTPageText*>(this) = *static_cast<const EDTPageText*>(source);
    textBlock = keep;
    return text.CopyAttributes(source->text);
}

tbool TaviPageText::IsEmpty() const {
    // Goes by the stored number, so text that was set but not yet committed still counts as empty.
    return textBlock == 0 ? 1 : 0;
}

tbool TaviPageText::Compare(const TaviEnigmaData& other, TaviEnigmaCache&, tbool exact) const {
    const auto* page = dynamic_cast<const TaviPageText*>(&other);
    if (!page)
        return TaviAppError("tbool TaviPageText::Compare(const TaviEnigmaData &, TaviEnigmaCache &, const tbool) const",
                            "dynamic_cast failed.")
            .Raise();
    // Texts are compared by content, not by block number, and pages as each wrapper's own view
    // counts them. The hidden bit is masked out here; only an exact comparison looks at visibility
    // and offsets.
    const bool same = FirstPage() == page->FirstPage() && LastPage() == page->LastPage() &&
                      ((textFlags ^ page->textFlags) & ~kPageTextHidden) == 0 &&
                      text.RawText().TextIsSame(page->text.RawText());
    if (!same) return 0;
    if (!exact) return 1;
    return IsSamePositioning(*page) && IsVisible() == page->IsVisible() ? 1 : 0;
}

tbool TaviPageText::IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const {
    return Compare(other, cache, 0);
}

tbool TaviPageText::IsSameExact(const TaviEnigmaData& other, TaviEnigmaCache& cache) const {
    return Compare(other, cache, 1);
}

tbool TaviPageText::CacheDependentStructs(TaviEnigmaCache& cache) {
    if (textBlock == 0 || !text.IsLoaded()) return 1;
    return text.CacheThis(cache, 1, 1);
}

tbool TaviPageText::IsVisible() const {
    return (textFlags & kPageTextHidden) ? 0 : 1;
}

void TaviPageText::SetHide() {
    textFlags |= kPageTextHidden;
}

void TaviPageText::SetShow() {
    textFlags &= utwobyte(~kPageTextHidden);
}

void TaviPageText::ScaleByPercent(long double factor) {
    // The factor is a plain multiplier, not a percentage: 1.5 turns an offset of 100 into 150.
    hOffset = ScaleOffset(hOffset, factor);
    vOffset = ScaleOffset(vOffset, factor);
    hOffsetOdd = ScaleOffset(hOffsetOdd, factor);
    vOffsetOdd = ScaleOffset(vOffsetOdd, factor);
}

// Takes a page number of the view, not a stored one. With neither flag set every page passes; with
// both set none does.
bool TaviPageText::ShowsOnParityOf(twobyte page) const {
    const bool odd = (page & 1) != 0;
    if ((textFlags & kPageTextOddPagesOnly) && !odd) return false;
    return !((textFlags & kPageTextEvenPagesOnly) && odd);
}

tbool TaviPageText::IsMultiInPageRange(twobyte first, twobyte last) const {
    // Parity matters only for a single page, since two or more consecutive pages include both an
    // odd and an even one. It is judged on the view's page number, while the range test uses
    // stored numbers.
    if (first == last && !ShowsOnParityOf(ViewPage(utwobyte(first)))) return 0;
    return MultiInPageRange(first, last, firstPage, lastPage);
}

// ---- Pages ----

twobyte TaviPageText::FirstPage() const {
    // A non-zero key is itself the page of a single-page text; key 0 marks a text with a page
    // range, kept in firstPage and lastPage.
    return ViewPage(cmper1 != 0 ? cmper1 : firstPage);
}

twobyte TaviPageText::LastPage() const {
    if (cmper1 != 0) return ViewPage(cmper1);
    // An open end becomes the last page of the current view, which says nothing about a wrapper
    // belonging to another document.
    if (lastPage == 0 && IsCurrentDocument(GetDocumentID())) return twobyte(TaviPage::LastPageInView());
    return ViewPage(lastPage);
}

void TaviPageText::SetLastPage(twobyte page) {
    // An end at or past the last possible page is stored as open: with a maximum of 12, both 12
    // and 15 become 0. A single-page text keeps its number.
    if (cmper1 == 0 && IsCurrentDocument(GetDocumentID()) && page >= MaxPages()) {
        lastPage = 0;
        return;
    }
    lastPage = StoredPage(utwobyte(page));
}

void TaviPageText::SetViewContextCurrent() {
    // The view pages must be worked out before the mapping is refreshed, because the stored
    // numbers can only be read with the mapping they were stored under.
    const twobyte key = ViewPage(cmper1), first = ViewPage(firstPage);
    // A range open to the end stays open: the current view's last page would close it there.
    const twobyte last = cmper1 == 0 && lastPage == 0 ? twobyte(0) : LastPage();
    RefreshPageMapping();
    cmper1 = StoredPage(utwobyte(key));
    firstPage = StoredPage(utwobyte(first));
    SetLastPage(last);
}

// ---- Placement ----

twobyte TaviPageText::ClampToRange(twobyte page) const {
    // In a range 3 to 6, page 1 gives 3 and page 9 gives 6.
    return std::min(std::max(page, FirstPage()), LastPage());
}

tbool TaviPageText::IsAlignRight(twobyte page) const {
    const twobyte at = ClampToRange(page);
    const bool oddOwn = (textFlags & kPageTextOddOwnAlignment) && (at & 1);
    // Odd pages read their own alignment field only when the flag asks for it; otherwise both
    // parities share one.
    const twobyte code = AlignCode(textFlags, oddOwn ? kPageTextOddHorzAlignShift : kPageTextHorzAlignShift);
    return code == kPageTextAlignRight ? 1 : 0;
}

twobyte TaviPageText::ClosestMeasureNumber(twobyte page) const {
    const twobyte at = ClampToRange(page);
    TaviPage onPage(TaviPage::kNoPage);
    onPage.SetCmper1(utwobyte(at));
    onPage.Init(0);
    if (!onPage.Load()) return 0;
    // Only bottom alignment picks the page's last system; any other vertical alignment takes the
    // first.
    const bool fromBottom = AlignCode(textFlags, kPageTextVertAlignShift) == kPageTextAlignBottom;
    TaviStaffSystem system;
    system.SetCmper1(utwobyte(fromBottom ? onPage.EffectiveLastSystemNum() : onPage.EffectiveFirstSystemNum()));
    if (!system.Load()) return 0;
    // EndMeas lies one past the system's last measure: for an end of 9, a right-aligned text gets
    // measure 8.
    return IsAlignRight(at) ? twobyte(system.EndMeas() - 1) : system.FirstMeas();
}

tbool TaviPageText::IsSamePositioning(const TaviPageText& other) const {
    return hOffset == other.hOffset && vOffset == other.vOffset && hOffsetOdd == other.hOffsetOdd &&
                   vOffsetOdd == other.vOffsetOdd && ((textFlags ^ other.textFlags) & ~kPageTextHidden) == 0
               ? 1
               : 0;
}

tbool TaviPageText::IsSamePositioningInAnyView(const TaviPageText& other) const {
    const TaviPartView saved(CurrentPartID());
    tbool found = 0;
    // Each view is made current in turn, and the same record is loaded as it stands there. The
    // loop has no early return, so the view that was current at the start is always restored.
    for (TaviPartView view(kNewPartID); !found && view.LoadNext();) {
        view.MakeCurrentInFinale();
        // Stored page numbers are the same in every view: the key needs no translation.
        TaviPageText probe(0, other.GetInci());
        probe.SetCmper1(other.GetCmper1());
        found = probe.Load() && IsSamePositioning(probe) ? 1 : 0;
    }
    saved.MakeCurrentInFinale();
    return found;
}

// ---- Copies ----

tbool TaviPageText::LoadSamePageAttached(const TaviPageText& source, TaviEnigmaCache& cache, twobyte exactOnly) {
    Init(-1);
    twobyte remembered = -1;
    // An exact match wins at once, even after a looser one. If incidence 1 differs only in
    // placement and 3 is exact, 3 is taken; without an exact match, 1 is loaded again. With no
    // match the wrapper is left as a new record, ready to be committed.
    while (inci < kMaxIncidence && LoadNextInci()) {
        if (IsSameExact(source, cache)) return 1;
        if (remembered < 0 && !exactOnly && IsSame(source, cache)) remembered = inci;
    }
    if (remembered >= 0) return LoadInci(remembered);
    Init(-1);
    return 0;
}

namespace {

// Whether a page text found in the source view is one the transfer takes.
bool IsTaken(const TaviPageText& text, twobyte firstPage, twobyte lastPage, utwobyte flags, twobyte sourceLast) {
    if ((flags & TaviPageText::kTransferSkipHidden) && !text.IsVisible()) return false;
    if (text.GetCmper1() != 0) {
        if (!(flags & TaviPageText::kTransferSingleTexts)) return false;
        const twobyte page = text.FirstPage();
        // A first page greater than the last means no upper limit: 3 and 0 take every single-page
        // text from page 3 to the source's end.
        return page <= sourceLast && page >= firstPage && (firstPage > lastPage || page <= lastPage);
    }
    if (!(flags & TaviPageText::kTransferRangeTexts)) return false;
    const twobyte first = text.FirstPage(), last = text.LastPage();
    // The requested pages play no part for range texts; one is refused only if it starts beyond
    // the source's last page or ends before it starts.
    return first <= sourceLast && (last == 0 || first <= last);
}

// Deletes the texts found, the last first, so that the incidences of the earlier ones stay.
tbool DeleteFound(std::vector<TaviPageText>& found) {
    for (auto text = found.rbegin(); text != found.rend(); ++text)
        if (!text->Delete()) return TaviDeleteEDataFailed(kTransferWhere, tag::PageText).Raise();
    return 1;
}

// Where a remembered text goes in the destination: its view page there (0 for a range text),
// after its own pages are set; false when it is left out.
bool PlaceInDestination(TaviPageText& item, const PageAttachedInciInfo& info, twobyte firstPage, twobyte destPage,
                        twobyte destLast, twobyte fallback, utwobyte flags, twobyte& target) {
    const bool clip = (flags & TaviPageText::kTransferClipToLast) != 0;
    if (info.page != 0) {
        // The distance from the first page is kept: page 5 of a transfer from 3 to 10 lands on 12.
        // If the destination has 11 pages, clipping sends it to the fallback page, and without
        // clipping it stays at 12.
        const twobyte shifted = twobyte(info.page + destPage - firstPage);
        target = clip && ((flags & TaviPageText::kTransferAllOnFallback) || shifted > destLast) ? fallback : shifted;
        // Keyed by its target page too, so that it compares equal with the same text already there.
        item.SetCmper1(item.StoredPage(utwobyte(target)));
        item.firstPage = item.StoredPage(utwobyte(target));
        // The key has to be set before this call, since SetLastPage may store an open end while
        // the key is 0.
        item.SetLastPage(target);
        return true;
    }
    const twobyte start = item.FirstPage();
    if (!clip && start > destLast) return false;
    // With clipping, a range starting on page 8 of a 6-page destination starts on 6 instead. An
    // end beyond the last page becomes open.
    item.firstPage = item.StoredPage(utwobyte(std::min(start, destLast)));
    if (item.LastPage() > destLast) item.lastPage = 0;
    target = 0;
    return true;
}

// Writes item over the record of its target page that LoadSamePageAttached picks (or a new one).
tbool WriteToTarget(const TaviPageText& item, twobyte target, TaviEnigmaCache& cache, bool inPart) {
    TaviPageText written(utwobyte(target), -1);
    // On a single page of a part, a text differing only in placement or visibility is overwritten
    // instead of doubled. In the score and for range texts only an exact match is reused.
    written.LoadSamePageAttached(item, cache, !inPart || target == 0 ? 1 : 0);
    if (!written.CopyAttributes(item)) return 1; // this text is left out
    // A block enclosed by a shape of another document takes a copy of that shape.
    if (cache.GetSourceDocument() != written.GetDocumentID() &&
        !written.Text().CopyDependentStructs(item.Text(), cache, 0))
        return 0;
    tbool committed;
    if (target == 0) {
        committed = written.Commit();
    } else {
        // CopyAttributes brought the item's page fields along, so they are set again through this
        // wrapper's own page mapping.
        written.firstPage = written.StoredPage(utwobyte(target));
        written.SetLastPage(target);
        committed = written.IsVisible() && inPart ? written.CommitVisibleInCurrentPartOnly() : written.Commit();
    }
    return committed ? 1 : TaviSaveEDataFailed(kTransferWhere, tag::PageText).Raise();
}

} // namespace

// Works in two passes: the source view is walked and its texts are cached with their page data,
// then the destination view is made current and each text is reloaded, placed and written.
// Deleting uses the first pass only, on the current view, and ignores source.
tbool TaviPageText::TransferPageText(const TaviPartView& source, twobyte firstPage, twobyte lastPage, twobyte destPage,
                                     utwobyte flags) {
    const bool deleting = (flags & kTransferDelete) != 0;
    const TaviPartView destination(CurrentPartID());
    if (!deleting) source.MakeCurrentInFinale();
    const twobyte sourceLast = twobyte(TaviPage::LastPageInView());
    TaviEnigmaCache cache = deleting ? TaviEnigmaCache::ForCurrentDocument() : TaviEnigmaCache(source);
    std::vector<PageAttachedInciInfo> remembered;
    std::vector<TaviPageText> doomed;

    TaviPageText walk(0, -1);
    walk.InitNew(-1);
    // The records are stepped through apart from their blocks: a text whose block does not load
    // is reported rather than ending the walk unseen.
    while (walk.TaviEnigmaData::LoadNext()) {
        if (!walk.LoadText(nullptr)) {
            TaviLoadEDataFailed(kTransferWhere, tag::Text).Raise();
            break;
        }
        if (!IsTaken(walk, firstPage, lastPage, flags, sourceLast)) continue;
        if (deleting) {
            // Collected instead of deleted on the spot, because a deletion would shift the
            // incidences the walk is counting through.
            doomed.push_back(walk);
            continue;
        }
        if (!walk.CacheThis(cache, 1, 1)) {
            TaviAppError(kTransferWhere, "Unable to cache page text.").Raise();
            break;
        }
        // The source's page mapping is remembered with each text, since the destination view may
        // number its pages differently when the text is read back.
        remembered.push_back({twobyte(walk.GetCmper1() != 0 ? walk.FirstPage() : 0), walk.GetInci(),
                              walk.LeadingBlankPages(), walk.MaxLeadingBlankPages(), walk.MaxPages()});
    }
    // An error raised during the walk leaves every found text in place.
    if (deleting) return !Tavi::ErrorPending() && DeleteFound(doomed) ? 1 : 0;
    // Comes before the error test, so that a walk that broke off also gives the caller its view
    // back.
    destination.MakeCurrentInFinale();
    if (Tavi::ErrorPending()) return 0;

    const twobyte destLast = twobyte(TaviPage::LastPageInView());
    // Without the flag, the destination page is brought into the existing pages: 0 becomes 1, and
    // 9 becomes 6 in a 6-page view.
    const twobyte fallback =
        (flags & kTransferFallbackLast) ? destLast : std::min(std::max<twobyte>(destPage, 1), destLast);
    const bool inPart = destination.GetPartID() > 0;
    for (const PageAttachedInciInfo& info : remembered) {
        TaviPageText item(utwobyte(info.page), info.inci, info.lead, info.maxLead, info.maxLast);
        EDataID target{};
        twobyte copied = 0;
        if (!item.LoadFromCache(cache, target, copied))
            return TaviAppError(kTransferWhere, "Unable to load cached page text.").Raise();
        // The item was built with the source's mapping so that the cached record is found and read
        // correctly; only now are its pages converted to the destination view.
        item.SetViewContextCurrent();
        twobyte page = 0;
        if (!PlaceInDestination(item, info, firstPage, destPage, destLast, fallback, flags, page)) continue;
        if (!WriteToTarget(item, page, cache, inPart)) return 0;
    }
    return 1;
}

// ---- Page graphics ----

void TaviPageGraphic::ScaleByPercent(long double factor) {
    for (int16_t& value : geometry2)
        value = ScaleOffset(value, factor);
    for (int16_t& value : geometry30)
        value = ScaleOffset(value, factor);
}

tbool TaviPageGraphic::IsMultiInPageRange(twobyte first, twobyte last) const {
    // As with page texts, parity counts only for a single page and is taken from the view's
    // number, not the stored one.
    if (first == last) {
        const bool odd = (ViewPage(utwobyte(first)) & 1) != 0;
        if ((graphicFlags & kPageGraphicOddPagesOnly) && !odd) return 0;
        if ((graphicFlags & kPageGraphicEvenPagesOnly) && odd) return 0;
    }
    return MultiInPageRange(first, last, firstPage, lastPage);
}
