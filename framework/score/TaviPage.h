// Pages of the current view ('SOPS', keyed by page number): where pages, staff systems and
// measures meet, where a system lies on its page, and page sizes and margins scaled or shifted;
// the standard paper sizes; the document's page format preferences for the score and for parts.
//
// A page holds the systems from its first system up to the next page's first system; a blank page
// (first system -1) holds none. Pages, like systems, are kept per view: a page number means the
// page of the view that is current when the record is read.
//
// Lengths are EVPU; the top and right margins are stored as negative offsets from the top and
// right edges. A page's percentage reduces its contents and, unless the page holds its margins,
// its margins too.
#pragma once

#include "host/layout.h"
#include "host/prefs.h"
#include "host/tags.h"
#include "host/types.h"
#include "records/TaviEnigmaPref.h"
#include "records/TaviOther.h"
#include "score/TaviPartView.h"

class TaviRegion;
class TaviPageFormatPrefs;

// The standard paper sizes, numbered 1..15 (16 = a custom size), EVPU.
class TaviPageSize {
public:
    static constexpr twobyte kCustom = 16;

    // The shorter and longer side of a standard size; 0 outside 1..15.
    static fourbyte NarrowDimension(twobyte index);
    static fourbyte WideDimension(twobyte index);
    // The first standard size of width x height (upright when portrait, else on its side); 16
    // when none matches.
    static twobyte WhatPageSize(twobyte portrait, fourbyte width, fourbyte height);
};

class TaviPage : public TaviOtherTemplate<EDTPageSpec, tag::Page> {
public:
    static constexpr utwobyte kNoPage = 0xFFFF;

    // Loads page unless it is kNoPage; a failed load leaves TaviLoadEDataFailed
    // ("TaviPage::TaviPage", 'SOPS').
    explicit TaviPage(utwobyte page);
    // The page that holds system (SearchForSystem), loaded as above; kNoPage and nothing loaded
    // when no page holds it.
    TaviPage(utwobyte system, twobyte updateLayout);

    utwobyte Number() const { return cmper1; }
    bool IsBlank() const { return firstSystem == kBlankPage; }

    // ---- Finding pages ----

    // The page holding system: of the pages 1, 2, ... up to the first whose first system lies
    // after it, the last that has systems; kNoPage when none. With updateLayout the host lays the
    // view out first. Leaves no error of its own pending.
    static utwobyte SearchForSystem(utwobyte system, twobyte updateLayout);
    // This wrapper becomes the page holding system (false when none) and loads it.
    tbool LoadForSystem(utwobyte system, twobyte updateLayout);
    // This wrapper becomes the page holding the system that holds measure, and loads it.
    tbool LoadForMeas(twobyte measure, twobyte updateLayout);
    // Loads the last page before page (kNoPage: the last page) that belongs to the music: a page
    // with systems, or a blank page directly after such a page (or after a page that belongs by
    // this rule). Trailing blank pages after a gap in the numbering are passed over. False (page
    // kNoPage, re-initialised) when none.
    tbool LoadPrevPage(utwobyte page);
    // LoadPrevPage (kNoPage).
    tbool LoadLast() override;
    // The last page of the current view (LoadPrevPage from the end); 0 when none.
    static utwobyte LastPageInView();
    // With the score and then each part current in the host's order: the largest LastPageInView,
    // the largest number of leading blank pages, and that number of the view that was current
    // (made current again at the end).
    static void GetPageInfoForViews(twobyte& maxPages, twobyte& leadingBlankCurrent, twobyte& maxLeadingBlank);
    // Deletes page records from the end of the view down to its last page (LastPageInView).
    // Deletes nothing when the view has no last page. Answers the last load or delete that
    // stopped the walk (true when there was nothing to delete).
    static tbool DeleteOrphans();

    // source must be a page (else TaviAppError "dynamic_cast failed.", 0): takes its record and
    // keeps this page's first system.
    tbool CopyAttributes(const TaviEnigmaData& source) override;
    // This wrapper becomes a blank page numbered page with the score's page format (size,
    // percentage, margins of its side; margins held). Not stored. False when the page format
    // does not load.
    tbool InitForNewBlankPage(utwobyte page);

    // ---- Systems and measures of the page ----

    // The first system of the first later page with systems; when there is none, one past the
    // view's last system, or 0x7FFF when the view has none.
    twobyte NextSystemNum() const;
    // The system before this page's first (for a blank page, before the next page's).
    twobyte PrevSystemNum() const;
    // This page's first and last system; for a blank page the system before the next page's
    // (at least 1).
    twobyte EffectiveFirstSystemNum() const;
    twobyte EffectiveLastSystemNum() const;
    // The first measure of the page's first system (for a blank page, of the next page's): 0x7FFF
    // when that system does not load.
    twobyte FirstMeasOnOrAfter() const;
    // The last measure of the page's last system; 0 when it does not load.
    twobyte LastMeasOnOrBefore() const;
    // {list = EffectiveFirstSystemNum, slot 1, its first measure, position 0 (0x7FFFFFFF for a
    // blank page)}; false when that system does not load.
    tbool EffectiveFirstMusicPoint(EMUSICPOINT& point) const;
    // A region of the page's document over the page's measures and every slot of list 0.
    TaviRegion SpansRegion() const;

    // ---- Absolute positions (EVPU from the page's left or bottom edge) ----

    fourbyte AbsLeft() const;
    fourbyte AbsRight() const;
    fourbyte AbsHorzCenter() const;
    fourbyte AbsHeightOfMargTop() const;
    // The left and right edges and the centre of a system of this page; a system that is not on
    // the page, or does not load, gives AbsLeft, AbsRight or AbsHorzCenter.
    fourbyte AbsSysLeft(utwobyte system) const;
    fourbyte AbsSysRight(utwobyte system) const;
    fourbyte AbsSysHorzCenter(utwobyte system) const;

    // ---- Scaling (nothing is stored) ----

    // Whether the page's contents may be scaled: no system of the page has another size than 100 %
    // unless its margins scale with the page.
    tbool AreSystemsScalable() const;
    // A reduced page without held margins gets its size and margins reduced and holds them.
    void ConvertToHoldMarginPercentage();
    // The four margins times factor.
    void ScaleMargins(long double factor);
    // Each system of the page, in order until one does not load, scaled to the page by factor
    // (TaviStaffSystem::ScaleToPage) and committed; a failed commit leaves TaviSaveEDataFailed
    // ("TaviPage::ScaleSystems", 'SOSS') and the walk goes on.
    void ScaleSystems(long double factor);

    // The page texts of view page page (0: the texts shown on a range of pages), each committed:
    // a text of one page is scaled by factor (TaviPageText::ScaleByPercent), a range text only
    // when it shows on a page of view pages firstPage..lastPage. A failed commit leaves
    // TaviSaveEDataFailed ("TaviPage::ScalePageAttachedItems", 'O\x02pT') and the walk goes on.
    static void ScalePageAttachedItemsForPage(twobyte firstPage, twobyte lastPage, utwobyte page, long double factor);
    // The page scaled to newWidth x newHeight by f = newWidth / width: the side margins and the
    // printable height times f; keepBottom scales the bottom margin and the top one takes the rest
    // of the new height, else the other way round. usePercent reduces the page percentage by f
    // (holding the margins unless it comes to 100); otherwise the page's systems and page texts
    // are scaled by f. Nothing changes when the width stays (even when the height does), nor for
    // a page without width. Not stored.
    void ScaleToSize(fourbyte newWidth, fourbyte newHeight, twobyte keepBottom, twobyte usePercent);
    // The page's contents shifted onto newWidth x newHeight: the printable area times
    // contentFactor x percentFactor; margin (EVPU) on the left side when marginIsLeft or the page
    // is odd, else on the right, the other side taking the rest of the width; with useTop the top
    // margin becomes top (a positive distance), else it keeps its size; the bottom margin takes
    // the rest of the height. A contentFactor other than 1 scales the systems and single-page
    // texts; a percentFactor other than 1 multiplies the page percentage (holding the margins
    // unless it comes to 100). Not stored.
    void ShiftToSize(fourbyte newWidth, fourbyte newHeight, twobyte marginIsLeft, twobyte margin, twobyte useTop,
                     twobyte top, long double contentFactor, long double percentFactor);

    // The number of the current view's last staff system; 0 when it has none.
    static utwobyte LastSystemNum();

    // The page's scale: percentage / 100, or 1 at 100 % or with held margins.
    long double Scale() const;

    // ---- Copies of page layouts (TaviPageTransfer.cpp) ----
    // Copies this page's layout (a page of the current view) onto targetPage of target: page
    // attributes, page texts and system layouts; flags 0x01 rebuilds the target systems measure by
    // measure, 0x02 copies the systems' baselines, 0x04 measure widths, note spacing and extra
    // space, 0x08 multimeasure rests, 0x10 staff styles. Staves are matched by option.
    tbool TransferToDoc(const TaviStaffView& target, twobyte targetPage, utwobyte flags,
                        enumInstMatchOption option) const;
    // Copies pages firstPage..lastPage of source onto target from targetPage on (TransferToDoc each).
    static tbool TransferPageLayout(const TaviStaffView& source, twobyte firstPage, twobyte lastPage,
                                    const TaviStaffView& target, twobyte targetPage, utwobyte flags,
                                    enumInstMatchOption option);

private:
    bool HoldsMargins() const { return (flags & kPageHoldMargins) != 0; }
    // Whether system lies on this page.
    bool HoldsSystem(utwobyte system) const;
    // A system's left (right) edge from its margin, before the page's percentage for a page
    // without held margins; false when the system is not on the page or does not load.
    bool SystemEdge(utwobyte system, bool right, fourbyte& edge) const;
    // The systems and the single-page texts of the page scaled by factor.
    void ScaleContents(long double factor);
    // The percentage times factor; the margins are held unless it comes to 100.
    void ScalePercent(long double factor);
};

// The document's page format ('pfPF': number 0 the score's, 1 the parts'), with the three system
// values the host keeps for it in the distance options ('pfDP') and the miscellaneous options
// ('pfMS'): for the score at 'pfDP' +74 and 'pfMS' +74 and +76, for parts at +72, +70 and +72.
class TaviPageFormatPrefs : public TaviPrefTemplate<EDTPageFormatPrefs, tag::PageFormatPrefs> {
public:
    static constexpr twobyte kScore = 0;
    static constexpr twobyte kParts = 1;

    explicit TaviPageFormatPrefs(twobyte variant) : TaviPrefTemplate(utwobyte(variant)), variant(variant) {}

    twobyte Variant() const { return variant; }
    const EDTPageFormatPrefs* Format() const { return this; }
    // The three system values (EVPU, the host's own meaning; moved unchanged).
    const twobyte* SystemValues() const { return systemValues; }
    void SetSystemValue(int index, twobyte value) { systemValues[index] = value; }

    // The record of the variant, then the three system values; false when any does not load.
    tbool Load() override;
    // The record over the stored one, then the three values written back; false at the first
    // record that does not load or commit.
    tbool Commit() override;

    // Settings copies: field 1 the three system values (6 bytes), field 2 the page format record
    // as the complete serialization of a plain record wrapper of the variant. Other fields are
    // refused.
    fourbyte GetFieldSize(twobyte field, utwobyte version) const override;
    tbool GetField(twobyte field, utwobyte version, void* out, fourbyte size) const override;
    tbool PutField(twobyte field, utwobyte version, const void* in, fourbyte size) override;
    tbool PutFieldToCache(twobyte field, utwobyte version, const void* in, fourbyte size,
                          TaviEnigmaCache& cache) override;

    // The page takes the size, percentage and the margins of its side (the first set unless
    // facing pages are on and the page number is even), and holds its margins.
    void UpdateToPage(TaviPage& page) const;
    // The reverse: the page's size, percentage and margins into the set of its side; facing pages
    // = facing; a non-zero thirdValue becomes the third system value.
    void UpdateFromPage(const TaviPage& page, twobyte facing, twobyte thirdValue);

private:
    using Record = TaviPrefTemplate<EDTPageFormatPrefs, tag::PageFormatPrefs>;
    // A plain wrapper of the variant holding this record.
    Record PlainRecord() const;

    // The margin set of a page: the second on even pages with facing pages.
    int16_t* MarginsFor(utwobyte page);
    const int16_t* MarginsFor(utwobyte page) const;

    twobyte variant = 0;          // 0 score, 1 parts: the record number
    twobyte systemValues[3] = {}; // from 'pfDP' and 'pfMS' (see above), set by Load
};

// The base of records attached to pages (page texts, page graphics): a record of structure T under
// Tag keyed {page, inci}, whose key and page range (T's firstPage and lastPage) hold stored page
// numbers. The views of a document (score and parts) may begin with different numbers of blank
// pages; stored numbers count as in the view with the most, so that one record means the same
// page of music in every view: view page v > lead is stored as v + maxLead - lead (0 and pages up
// to lead unchanged), where lead is the view's number of leading blank pages and maxLead the
// largest of all views. The mapping is the one of the view current at construction.
template <class T, ufourbyte Tag> class TaviPageAttached : public TaviOtherTemplate<T, Tag> {
public:
    // The record of view page page (0: the records shown on a range of pages) and incidence inci,
    // keyed by its stored page number.
    TaviPageAttached(utwobyte page, twobyte inci) : TaviOtherTemplate<T, Tag>(0, inci) {
        TaviPage::GetPageInfoForViews(maxPages, lead, maxLead);
        this->cmper1 = StoredPage(page);
    }
    // The same with the mapping of another view given (a record remembered in that view).
    TaviPageAttached(utwobyte page, twobyte inci, twobyte lead, twobyte maxLead, twobyte maxPages)
        : TaviOtherTemplate<T, Tag>(0, inci), lead(lead), maxLead(maxLead), maxPages(maxPages) {
        this->cmper1 = StoredPage(page);
    }

    // Scales the record's position by factor (1 = unchanged); nothing is stored.
    virtual void ScaleByPercent(long double factor) = 0;
    // Whether a record of a range of pages shows on a page of stored pages first..last.
    virtual tbool IsMultiInPageRange(twobyte first, twobyte last) const = 0;

    // Whether the record shows on a page of view pages first..last.
    tbool IsInPageRangeOnThisView(twobyte first, twobyte last) const {
        if (this->cmper1 != 0) {
            const twobyte page = ViewPage(this->cmper1);
            return first <= page && page <= last ? 1 : 0;
        }
        return IsMultiInPageRange(twobyte(StoredPage(utwobyte(first))), twobyte(StoredPage(utwobyte(last))));
    }

    // Keys the record by its first page when its range is one page, else by 0. A record whose key
    // changes is stored as a new incidence of the new key; with the move flag set, the record it
    // was loaded from is deleted and the wrapper stays on the old key one incidence lower, so that
    // a walk over the old page's records goes on with the next one. A failed store deletes nothing.
    tbool Commit() override {
        const utwobyte number = this->firstPage == this->lastPage ? this->firstPage : 0;
        if (number == this->cmper1) return TaviOtherTemplate<T, Tag>::Commit();
        const utwobyte oldPage = this->cmper1;
        const twobyte oldInci = this->inci;
        const bool wasLoaded = this->IsLoaded();
        this->cmper1 = number;
        this->inci = -1;
        this->SetLoaded(0);
        const tbool committed = TaviOtherTemplate<T, Tag>::Commit();
        if (!committed) {
            // Not stored under the new key: the record stays where it is and the wrapper still
            // addresses it.
            this->cmper1 = oldPage;
            this->inci = oldInci;
            this->SetLoaded(wasLoaded);
            return 0;
        }
        if (!wasLoaded || !moveOnPageChange) return committed;
        this->cmper1 = oldPage;
        this->inci = oldInci;
        this->DeleteRaw();
        this->inci = twobyte(oldInci - 1);
        this->SetLoaded(0);
        return committed;
    }

    // Stored and view page numbers of the view the wrapper was made for.
    utwobyte StoredPage(utwobyte viewPage) const {
        return viewPage != 0 && twobyte(viewPage) > lead ? utwobyte(viewPage + maxLead - lead) : viewPage;
    }
    twobyte ViewPage(utwobyte storedPage) const {
        return twobyte(storedPage) > lead ? twobyte(storedPage - maxLead + lead) : twobyte(storedPage);
    }

    twobyte LeadingBlankPages() const { return lead; }
    twobyte MaxLeadingBlankPages() const { return maxLead; }
    twobyte MaxPages() const { return maxPages; }
    tbool GetMoveOnPageChange() const { return moveOnPageChange; }
    void SetMoveOnPageChange(tbool value) { moveOnPageChange = value; }

protected:
    // Takes the mapping of the view that is current now.
    void RefreshPageMapping() { TaviPage::GetPageInfoForViews(maxPages, lead, maxLead); }

private:
    twobyte lead = 0;           // leading blank pages of the view current at construction
    twobyte maxLead = 0;        // the most leading blank pages of any view of the document
    twobyte maxPages = 0;       // the largest last page of any view
    tbool moveOnPageChange = 1; // Commit deletes the record it moved away from
};
