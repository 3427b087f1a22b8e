// Records attached to pages: page texts (a page text record with the text block it places) and
// page graphics, and the copy of the page texts of a page range from one view or document to
// another.
//
// A page text is keyed by the stored number of the one page that shows it, or by 0 when it shows
// on a range of pages (optionally odd or even pages only). Stored page numbers are the same for
// every view of a document; a wrapper reads and writes view pages through the page mapping of the
// view it was made for (TaviPageAttached), which SetViewContextCurrent moves to the current view.
#pragma once

#include "host/page_text.h"
#include "host/tags.h"
#include "markings/TaviText.h"
#include "score/TaviPage.h"

class TaviPartView;

// A page text remembered for a copy: where it was found, in the source view's numbering.
struct PageAttachedInciInfo {
    twobyte page;    // view page of a single-page text; 0 for a range text
    twobyte inci;    // its incidence
    twobyte lead;    // the source view's leading blank pages
    twobyte maxLead; // the most leading blank pages of any view of the source document
    twobyte maxLast; // the largest last page of any view of the source document
};

class TaviPageText : public TaviPageAttached<EDTPageText, tag::PageText> {
public:
    // Flags of TransferPageText.
    static constexpr utwobyte kTransferDelete = 0x01;        // delete instead of copy
    static constexpr utwobyte kTransferSkipHidden = 0x02;    // leave hidden texts alone
    static constexpr utwobyte kTransferRangeTexts = 0x04;    // take range texts
    static constexpr utwobyte kTransferSingleTexts = 0x08;   // take single-page texts
    static constexpr utwobyte kTransferFallbackLast = 0x10;  // the fallback page is the destination's last
    static constexpr utwobyte kTransferClipToLast = 0x20;    // texts beyond the destination's last page go to
                                                             // the fallback page; range texts starting there stay
    static constexpr utwobyte kTransferAllOnFallback = 0x40; // (with 0x20) every single-page text on the fallback

    // The page text of view page page (0: the range texts) and incidence inci, mapped through the
    // current view; the second form takes the mapping of another view (a record found there).
    TaviPageText(utwobyte page, twobyte inci);
    TaviPageText(utwobyte page, twobyte inci, twobyte lead, twobyte maxLead, twobyte maxLast);

    // Re-initialises the record; the text becomes a new block for a new record (incidence -1 or
    // page 0xFFFF), else it is re-initialised keeping its number.
    void Init(twobyte inci) override;
    // Loads the record, then its text block when it names one; false when that does not load. A
    // record without a text block loads (its text is a new, empty block).
    tbool Load() override;
    tbool LoadNext() override;
    tbool LoadFromCache(TaviEnigmaCache& cache, EDataID& target, twobyte& copied) override;
    tbool TestLoad() override;
    // Commits the text block (a record without text and without a block keeps none), takes its
    // number, then commits the record (TaviPageAttached::Commit: a text whose range becomes one
    // page moves to that page's list).
    tbool Commit() override;
    // Commits a record shown in the current part only / in the score only. A record whose key
    // page changed keeps its new place; the one it came from is deleted and the wrapper is left
    // on the old key one incidence lower.
    tbool CommitVisibleInCurrentPartOnly() override;
    tbool CommitVisibleInScoreOnly() override;
    // Deletes the text block, then the record; answers the record's deletion.
    tbool Delete() override;
    // Takes other's record (keeping this record's text block number) and its block's fields and
    // text. other must be a page text (else TaviAppError "dynamic_cast failed." and 0).
    tbool CopyAttributes(const TaviEnigmaData& other) override;
    tbool IsEmpty() const override; // no text block
    // Same pages, flags (the hidden bit aside) and raw text; exactly also the same offsets and
    // visibility. other must be a page text (else TaviAppError "dynamic_cast failed." and 0).
    tbool Compare(const TaviEnigmaData& other, TaviEnigmaCache& cache, tbool exact) const;
    tbool IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const override;
    using TaviEnigmaData::IsSame;
    tbool IsSameExact(const TaviEnigmaData& other, TaviEnigmaCache& cache) const override;
    // The text block with what it depends on.
    tbool CacheDependentStructs(TaviEnigmaCache& cache) override;
    tbool IsVisible() const override; // the hidden bit clear
    void SetHide() override;
    void SetShow() override;
    // The four offsets times factor, halves away from zero. Not stored.
    void ScaleByPercent(long double factor) override;
    // Whether a range text shows on a page of stored pages first..last; for one page (first ==
    // last) an odd-only or even-only text must match that page's parity in this view.
    tbool IsMultiInPageRange(twobyte first, twobyte last) const override;

    // ---- Pages (view pages of the wrapper's view) ----

    twobyte FirstPage() const;
    // The key's page; for a range text open to the end, the current view's last page.
    twobyte LastPage() const;
    // A range text of the current document ending at or beyond the largest last page of all views
    // is left open to the end; otherwise the last page field takes page.
    void SetLastPage(twobyte page);
    // The key's page and the range re-expressed for the view that is current now.
    void SetViewContextCurrent();

    // ---- Placement ----

    // Whether the text is right-aligned on page (brought into the text's range): with odd pages
    // aligned on their own, an odd page reads their code.
    tbool IsAlignRight(twobyte page) const;
    // The measure the text is nearest to on page (brought into the text's range): of the page's
    // first system, or of its last when the text is placed from the bottom; the system's last
    // measure when right-aligned, else its first. 0 when the page or system does not load.
    twobyte ClosestMeasureNumber(twobyte page) const;
    // The same four offsets and flags (the hidden bit aside).
    tbool IsSamePositioning(const TaviPageText& other) const;
    // Whether some view (the score first, then the parts) holds other's record with this text's
    // positioning. The current view is current again afterwards.
    tbool IsSamePositioningInAnyView(const TaviPageText& other) const;

    // ---- Copies ----

    // This wrapper becomes the record of its page to overwrite with source: the first incidence
    // identical to source, else (unless exactOnly) the first equal one; else a new record (and 0).
    tbool LoadSamePageAttached(const TaviPageText& source, TaviEnigmaCache& cache, twobyte exactOnly);
    // Copies (or with kTransferDelete deletes) the page texts of view pages firstPage..lastPage of
    // source (firstPage > lastPage: to the end) onto the current view, firstPage going to
    // destPage. Deleting works on the current view and ignores source. The caller owns the edit.
    // The current view is current again on every road. False when something failed (an error is
    // then pending; what was committed stays).
    static tbool TransferPageText(const TaviPartView& source, twobyte firstPage, twobyte lastPage, twobyte destPage,
                                  utwobyte flags);

    TaviText& Text() { return text; }
    const TaviText& Text() const { return text; }

private:
    // Loads the text block the record names; without one the text is a new, empty block.
    tbool LoadText(TaviEnigmaCache* cache);
    // The shared frame of the two visibility commits.
    tbool CommitVisibleIn(bool scoreOnly);
    // Whether the text is shown on a page of parity of view page page.
    bool ShowsOnParityOf(twobyte page) const;
    // page brought into FirstPage() .. LastPage().
    twobyte ClampToRange(twobyte page) const;

    TaviText text; // the text block ('txbl' raw text); its number mirrors textBlock
};

class TaviPageGraphic : public TaviPageAttached<EDTPageGraphic, tag::PageGraphic> {
public:
    using TaviPageAttached::TaviPageAttached;

    // The six geometry values times factor, halves away from zero. Not stored.
    void ScaleByPercent(long double factor) override;
    // The page range test of page texts over the graphic's own fields.
    tbool IsMultiInPageRange(twobyte first, twobyte last) const override;
};
