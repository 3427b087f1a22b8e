// TaviRegion: where a command works — a rectangle of the score from a start point to an end point
// (measures and EDU positions across, slots of a staff list down) in one document, as the host
// describes a selection, with the document and view it belongs to.
//
// Points: the end point is inclusive (an end position p covers EDU p itself) and the position
// 0x7FFFFFFF stands for the end of its measure. Points compare by measure first, then position;
// slots are compared against min(start slot, end slot) .. max(start slot, end slot).
//
// Slot and staff lookups use the start point's staff list; the end point's list is read only when
// a region whose two points name different lists is resolved to one list (ResolveIULists).
//
// The iterator walks the region's measures for one slot and keeps a running EDU offset, so that a
// position p of the current measure is the duration position offset + p (the region's start point
// is duration position 0).
//
// Caches: the frames of entries of the region, the staff of each slot of the start list and the
// nominal duration of each measure. They are filled on demand (CacheCreate) and every lookup
// falls back to the host while they are empty. Anything that moves the region, changes its list
// or its layer mode drops them; copies of a region start without caches.
//
// Every operation that asks the host makes the region's document current and puts back the one
// that was current before it answers.
#pragma once

#include "entries/TaviEntryPtr.h"
#include "entries/TaviTGFPtr.h"
#include "host/types.h"
#include "score/TaviDoc.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class TaviGfhold;
class TaviPalvorin;
struct TaviStaffSystemCachedDocInfo;
class TaviVarStringUtf16;
class TaviMarkingCategory;
class TaviMultimeasureRest;
class TaviStaffSystem;

// How inserting or deleting measures treats the document's numbering data: leave measure-number
// regions, bookmarks and repeat targets alone, shift them with the measures, or shift them and
// also split the measure-number regions at the insertion or deletion point.
enum TaviMeasureNumberRegionAdjustType : twobyte {
    kMeasNumberRegionsKeep = 0,
    kMeasNumberRegionsShift = 1,
    kMeasNumberRegionsSplit = 2,
};

// The note spacing of one measure kept while the host renumbers measures: the measure's width
// (EVPU) and a copy of its beat chart.
struct TaviPalvorinForMeas {
    twobyte width = 0;
    std::shared_ptr<TaviPalvorin> spacing;
};
// One view's spacing by measure offset from the region's start measure; all linked parts' by part id.
using TaviPalvorinCache = std::map<twobyte, TaviPalvorinForMeas>;
using TaviPartsPalvorinCache = std::map<twobyte, TaviPalvorinCache>;

class TaviRegion : public EREGION, public TaviDoc {
public:
    // An empty region of the host's current document.
    TaviRegion();
    // The whole of one measure (positions 0 to 0x7FFFFFFF) on the staff's slot of list 0, or on
    // every slot of list 0 when the staff is 0 or not in the list; the iterator starts on it.
    TaviRegion(twobyte staff, twobyte measure);
    // A point region (start = end = measure and position) on the staff's slot of list, or on
    // every slot of the list as above; the iterator is not started.
    TaviRegion(twobyte staff, utwobyte list, twobyte measure, fourbyte position);
    // A point region at an entry, in the entry's document: the entry's staff's slot in list (both
    // points), its measure and global EDU position.
    TaviRegion(const TaviEntryPtr& entry, utwobyte list);
    // The whole staff system in the system's document: its own list, slots 1 to its slot count,
    // its first measure at 0 to its last measure's end; the iterator is not started. partID is
    // what callers pass as the current part; the region's part follows Init. (TaviRegionLayout.cpp)
    TaviRegion(const TaviStaffSystem& system, twobyte partID);
    // Copies points, document, view, iterator and layer mode; the copy starts without caches.
    TaviRegion(const TaviRegion& other);
    TaviRegion& operator=(const TaviRegion& other);
    // Frees the cached frames (in the region's document).
    ~TaviRegion();

    // Takes the points of region (zero for null) and, when the region's document is the current
    // one, the host's current part and page-view flag (else both 0); clears the iterator and the
    // single-layer mode and drops every cache, so the region never answers from its old extent.
    void Init(const EREGION* region);
    // Both lists = list; the staff's slot when staff is not 0 and in the list, else slots 1 to
    // MaxPossibleSlot; measures and positions from range. Answers the end position.
    fourbyte Init(twobyte staff, utwobyte list, const EXMEASRANGE& range);

    // --- Slots and staves (start list) ---

    // The staff in a slot (0 when none); the slot of a staff (0 when absent).
    twobyte Slot2Inst(twobyte slot) const;
    twobyte Inst2Slot(twobyte staff) const;
    // The number of slots 1, 2, 3 ... that hold a staff before the first that does not.
    twobyte MaxPossibleSlot() const;
    // The staff of the last slot that holds one (0 when none).
    twobyte BotListInst() const;
    // placeholder -1: staff is the staff of slot 1; -2: staff is BotListInst; others: false.
    tbool DoesInstMatchTopBotPlaceHolder(twobyte staff, twobyte placeholder) const;
    // The slot lies in the region's slot range.
    tbool SlotIsValid(twobyte slot) const;
    // Narrows the region to one slot when that slot holds a staff (else false, unchanged).
    tbool SetToSingleSlot(twobyte slot);
    // Spans the whole of list: both lists = list, slots 1 to the list's last slot with a staff.
    void MaximizeVertical(utwobyte list);
    void SetToEntireIUList(utwobyte list);
    // Sets both points to list, each slot to its staff's slot there. A staff the list lacks gives
    // slot 1 (start) or the list's last slot (end) and leaves an application error pending.
    void ChangeToIUList(int list);
    // When the end point names another list than the start point, moves both points to one list:
    // the start list when it holds the end slot's staff, else list 0.
    void ResolveIULists();
    // The end slot as a slot of list 0.
    twobyte LastScrollViewSlot() const;
    // Whether the slot's staff holds music in some measure of the region (TaviMeas::HasEntries);
    // false for a slot without staff. (TaviRegionContent.cpp)
    tbool SlotHasEntries(twobyte slot) const;

    // --- Iterator ---

    // Starts on the start measure of slot (0: the start slot): offset = -start position. Answers
    // false (iterator cleared) for a slot outside the slot range.
    tbool MoveFirstMeas(twobyte slot);
    // Moves to the next measure of the region, adding the current measure's duration to the
    // offset; false (iterator cleared) past the end measure.
    tbool MoveNextMeas();
    void InitNull();
    // Moves the iterator to the measure holding duration position d; false (cleared) when the
    // iterator is not valid, d < 0 or d lies beyond the end measure.
    tbool MoveToDuraPos(fourbyte d);

    twobyte IterSlot() const { return m_iterSlot; }
    twobyte IterMeasure() const { return m_iterMeasure; }
    fourbyte IterOffset() const { return m_iterOffset; }
    tbool IterValid() const { return m_iterValid; }

    // --- Durations (EDU) ---

    // The nominal duration of a measure (the duration cache when it holds the measure).
    fourbyte DuraOfMeas(twobyte measure) const;
    // The part of a measure of the region inside it; 0 for a measure outside the region.
    fourbyte SelectedDuraOfMeas(twobyte measure) const;
    // The sum over the region's measures; that of the iterator's measure (0 when not valid).
    fourbyte SelectedDura() const;
    fourbyte SelectedDuraOfCurrMeas() const;
    // The start position in the start measure, else 0.
    fourbyte StartDuraOfMeas(twobyte measure) const;
    // 0x7FFFFFFF but in the end measure: there the end position (+1 when inclusive and finite).
    fourbyte EndDuraOfMeas(twobyte measure, tbool inclusive) const;
    // The position just after the end: end + 1 while inside the end measure, else its duration.
    fourbyte NextDuraPos() const;
    // The measure lies in the region and the region covers it from position 0 to its duration.
    tbool IsFullMeasureSelected(twobyte measure) const;
    // The start point with slot replaced in the start measure; else {start list, slot, measure, 0}.
    EMUSICPOINT MusicPointOfMeasAtSlot(twobyte measure, twobyte slot) const;
    // Moves the start to position when it lies before the start measure's duration on staff (and,
    // in a one-measure region, before the end position). Answers that limit; 0 when the start
    // measure does not load.
    fourbyte SetFirstDuraPos(fourbyte position, twobyte staff);
    // Grows the end by one EDU; an end that leaves its measure (or was 0x7FFFFFFF) moves to
    // position 0 of the next measure when the document has one.
    void AddEDUToEndAndExtendIfNeeded();

    // --- Layers ---

    // Restricts the region to one layer (0-based); ignored outside 0 .. FX_GetMaxLayers - 1.
    void SetSingleLayer(twobyte layer);
    void SetMultiLayer();
    tbool IsSingleLayer() const { return m_singleLayer; }
    twobyte SingleLayer() const { return m_layer; }

    // --- Frames and entries ---

    // The frame of the iterator's slot and measure in a layer (the region's layer in single-layer
    // mode): a sharing handle on the cached frame when the frame cache is filled, else an owning
    // handle loaded from the host (unless noCheck, only when the staff's cell has a frame in that
    // layer). An empty handle when the iterator is not valid or there is no frame.
    TaviTGFPtr CurrTGF(twobyte layer, twobyte noCheck);
    // The entry at duration position offset in a layer: moves the iterator there and looks the
    // entry up in the measure's frame by position and grace offset (voice 2 when wantVoice2); a
    // grace note before the first beat (offset at the measure's start, graceOffset < 0) is found
    // at the end of the previous measure. With onlyInRegion an entry outside the region gives the
    // null handle. The entry handed out carries this region.
    TaviEntryPtr EntryAt(fourbyte offset, fourbyte graceOffset, twobyte layer, twobyte wantVoice2,
                         twobyte onlyInRegion);
    // The entry lies in this document, in a measure of the region and, in the start and end
    // measures, at a global position inside the region; unless ignoreSlots, its staff's slot lies
    // in the slot range.
    tbool ContainsEntry(const TaviEntryPtr& entry, twobyte ignoreSlots) const;
    // Called for each entry of the region with the entry (carrying this region), a changed flag
    // (0 on entry; set it when the entry was changed) and the region; answering false stops the walk.
    using EntryCallback = std::function<bool(TaviEntryPtr& entry, twobyte& changed, TaviRegion& region)>;
    // Calls callback for every entry of the region: measures, then slots with a staff, then layers
    // (only the region's in single-layer mode), each frame loaded fresh and its entries in order.
    // A frame for which a callback set changed is saved. Works in the region's document and puts
    // the current one back.
    void IterateEntries(const EntryCallback& callback);
    // Called for each cell of the region with its measure, slot, staff and the cell, loaded;
    // answering false stops the walk.
    using CellCallback = std::function<bool(twobyte measure, twobyte slot, twobyte staff, TaviGfhold& cell)>;
    // Calls callback for every cell of the region: measures from the start measure to the end
    // measure, then slots from the start slot to the end slot. Slots without a staff and cells
    // that do not load are passed over. Works in the current document, as Slot2Inst does.
    // Answers false when a callback stopped the walk.
    tbool ForEachCell(const CellCallback& callback) const;
    // Answers true for an entry that a query over the region's entries is to pass over.
    using EntryFilter = std::function<bool(const TaviEntryPtr& entry)>;
    // The rectangle that holds the noteheads of the region's entries (scaled, vertical values
    // growing upward): the least left and greatest right of their note rectangles, the greatest
    // top and least bottom of their actual notehead rectangles. Entries the filter (when set)
    // passes over and entries without metrics do not count. rect starts inside out (left and
    // bottom at the largest, top and right at the smallest 32-bit value); answers whether any
    // entry counted. The entries are not changed.
    tbool CalcMaxNoteEntryRectangle(const EntryFilter& filter, ERECT& rect) const;

    // --- Caches ---

    // Fills the frame, staff and duration caches; answers whether the frame cache was built.
    tbool CacheCreate();
    // Loads the frames of every (measure, slot, layer) of the region whose cell has one (only the
    // region's layer in single-layer mode). The first frame the host refuses drops the whole
    // cache and answers false; so does a region too large to cache.
    tbool TGFCacheCreate();
    // Caches the frame of a layer of the cell at (measure, slot); a layer without frame stays
    // null. False when the host does not give the frame.
    tbool TGFCacheOneTGF(twobyte measure, twobyte slot, twobyte layer, const TaviGfhold& cell);
    void TGFCacheDispose();
    // The cache index of (measure, slot, layer): layers innermost (one in single-layer mode), then
    // slots from the lower slot, then measures from the start measure.
    fourbyte TGFCacheIndex(twobyte measure, twobyte slot, twobyte layer) const;
    fourbyte TGFCacheSize() const;
    // The cache index of a frame of this region; -1 for a frame of another document or list, or
    // outside the region's measures, slots and layers.
    fourbyte TGFIndex(const TaviTGFPtr& frame) const;
    size_t TGFCacheCount() const { return m_frameCache.size(); }
    // Caches the details that mask selects of every entry of the cached frames that lies in the
    // region (TaviEntryPtr::CacheEntryDetails); false without cached frames or when any entry failed.
    tbool TGFCacheEntryDetails(uint64_t mask, TaviEnigmaCache& cache) const;
    // Has the host beam the region's whole measures again (start position 0 to the end of the last
    // measure) by timeSig, or by each measure's own time signature when null; the host's answer.
    // (TaviRegionRebeam.cpp)
    tbool RebeamBars(const ETimeSig* timeSig) const;

    // The staves of the start list's slots 1, 2, 3 ... up to the first without a staff.
    void InstCacheCreate();
    // The nominal duration of each measure of the region.
    void DuraCacheCreate();
    void InstCacheDispose() { m_staffCache.clear(); }
    void DuraCacheDispose() { m_durationCache.clear(); }
    void CacheDispose();
    size_t InstCacheSize() const { return m_staffCache.size(); }
    size_t DuraCacheSize() const { return m_durationCache.size(); }

    // --- Comparison and geometry (horizontal tests ignore slots unless said; regions of
    //     different documents never compare) ---

    tbool ValidRegionForComparison(const TaviRegion& other) const;
    // Same document and identical points (list, slot, measure, position each).
    bool operator==(const TaviRegion& other) const;
    // other starts at or after this start and ends at or before this end; in an equal end
    // measure this end position (+1 when inclusiveEnd and finite) must reach other's.
    tbool ContainsRegion(const TaviRegion& other, tbool inclusiveEnd) const;
    tbool ContainsBeatLocation(twobyte measure, fourbyte position, tbool inclusiveEnd) const;
    // The staff's slot lies in the slot range and ContainsBeatLocation holds.
    tbool ContainsInstBeatLocation(twobyte staff, twobyte measure, fourbyte position, tbool inclusiveEnd) const;
    // Neither region ends before the other starts.
    tbool OverlapsRegion(const TaviRegion& other) const;
    // other starts before this region and reaches at least the EDU just before its start (the
    // previous measure's last EDU on staff when this region starts at position 0).
    tbool LeftAdjacentRegion(const TaviRegion& other, twobyte staff) const;
    // other ends after this region and starts at the latest at the EDU just after its end.
    tbool RightAdjacentRegion(const TaviRegion& other, twobyte staff) const;
    // Narrows this region's span to the part it shares with other (measures and positions;
    // slots stay). False, unchanged, for another document or regions that do not overlap.
    tbool TrimToRegion(const TaviRegion& other);
    // When this region overlaps other and reaches into it from the left, ends it just before
    // other's start; the mirror for the right. False when nothing was trimmed.
    tbool TrimToLeftRemainder(const TaviRegion& other, twobyte staff);
    tbool TrimToRightRemainder(const TaviRegion& other, twobyte staff);

    // Moves points whose positions lie outside their measures into the measures where they fall
    // (NormalizeEndpoint); stores both only when both succeed.
    tbool Normalize(tbool startAtEnd, tbool endAtEnd, tbool stepBack);
    // Walks a point (nominal durations) until its position lies in its measure: a position at or
    // past the duration moves to the next measure losing that duration; a negative one moves to
    // the previous measure gaining that measure's duration. allowAtEnd: the position may equal
    // the duration. A point that runs into a measure without duration (before measure 1, after
    // the last) fails, or with stepBack lands on the last EDU it passed (the first EDU when it
    // was moving backwards). 0x7FFFFFFF is already in its measure.
    tbool NormalizeEndpoint(EMUSICPOINT& point, tbool allowAtEnd, tbool stepBack) const;
    // Shifts both points by d EDU and normalizes them; an end of 0x7FFFFFFF counts as its
    // measure's last EDU. False, unchanged, when the result does not fall in the document.
    tbool ShiftByDura(fourbyte d, tbool atEnd);
    // The same, starting at an entry: its staff's slot in list, its measure and global position.
    tbool ShiftRegionToStartAt(const TaviEntryPtr& entry, utwobyte list, tbool stepBack);
    // Moves this region to start at other's iterator slot and measure at position, keeping its
    // slot count and selected duration. False, unchanged, when other's iterator is not valid,
    // the slots do not fit other's list or the end does not fall in the document.
    tbool ShiftRegionToStartAt(const TaviRegion& other, fourbyte position, tbool stepBack);
    void GetMeasRange(EXMEASRANGE& range) const;

    // Scrolls the host to the start measure on the start slot's staff (a second time when the
    // window is not in page view); with select set also makes the region the host's selection.
    void ScrollInView(tbool select) const;

    // The region covers the whole document: list 0 from slot 1 and measure 1 position 0 to the
    // end of a last measure and the last staff.
    tbool IsWholeDocument() const;

    // --- Descriptions for dialogs and messages (TaviRegionDescriptions.cpp) ---

    // A point in words: [the staff's name and a blank when withStaff], "measure" and the
    // measure's number text, then "end" for the end of the measure or "beat" and the beat value
    // (up to four decimals, no trailing zeros) for a later position. Cut to size (terminated).
    void MusicPointDesc(eUniChar16* buffer, uint64_t size, const EMUSICPOINT& point, twobyte withStaff) const;
    // The start point's description (1024 units at most).
    void GetStartPointDesc(TaviVarStringUtf16& text, twobyte withStaff) const;
    // The region in words: the document's name (and, withPart, the current part's), the layer in
    // single-layer mode, "start - end" and, for a list other than the score's, the list and its
    // slot count in brackets. Cut to size (terminated).
    void GetDesc(eUniChar16* buffer, uint64_t size, twobyte withPart) const;

    // --- Staff systems, pages and multimeasure rests (TaviRegionLayout.cpp) ---

    // Stores a multimeasure rest that ClearYarrowen keeps or changes: the rest's CommitClean.
    // Regions of commands that store rests their own way replace it.
    virtual tbool CommitMultimeasureRest(TaviMultimeasureRest& rest) const;
    // Removes the multimeasure rests of the region's measures: a rest reaching in from the left is
    // cut at the start measure (and, reaching past the end measure too, its remainder after the
    // end measure becomes a new rest); rests starting inside are deleted, or, reaching past the end
    // measure, start again after it. With deleteFromStart 0 a rest starting at the start measure
    // and ending inside stays; with keepRestAtStart the rest at the start measure is not touched
    // at all (a rest being stored over this region). Answers whether anything changed.
    tbool ClearYarrowen(tbool deleteFromStart, tbool keepRestAtStart = 0) const;
    // The rest's measures lie within the region's measures.
    tbool ContainsMultimeasureRest(const TaviMultimeasureRest& rest) const;
    // The staff system holding the start (end, iterator's) measure in the current view; 0 when
    // none. The iterator's answer is the start's while the iterator stands on no measure.
    twobyte StartSystemNum(twobyte updateLayout) const;
    twobyte EndSystemNum(twobyte updateLayout) const;
    twobyte CurrSystemNum(twobyte updateLayout) const;
    // The page of the start measure (1 for the whole document) and of the end measure (the view's
    // last page for the whole document); flag is the page lookup's layout-update flag.
    twobyte FirstPage(twobyte flag) const;
    twobyte LastPage(twobyte flag) const;
    // The whole document, or FirstPage (flag) <= page <= LastPage (0).
    tbool IsPageInRegion(twobyte page, twobyte flag) const;

    // --- Region-wide operations (TaviRegionItems.cpp, TaviRegionNoteSpacing.cpp,
    //     TaviRegionInsertDelete.cpp) ---

    // Caches, in the region's document, every measure record from start to end with its
    // dependents and its items of the kinds kindMask selects (TaviMeas::CacheMeasOthers). Every
    // measure is tried; false when any load or cache failed.
    tbool CacheMeasures(ufourbyte kindMask, TaviEnigmaCache& cache) const;
    // Copies the selected items measure by measure from this region (read through cache) onto
    // target, in target's document: both iterators restart; each source measure whose record
    // loads is copied onto target's current measure; the walk ends (true) when target has no
    // further measure. The first failed copy answers false.
    tbool TransferMeasOthersByMeasure(ufourbyte kindMask, TaviRegion& target, TaviEnigmaCache& cache, twobyte option);
    // Clears the selected items of every measure of the region whose record loads; the first
    // failure answers false.
    tbool ClearMeasOthersByMeasure(ufourbyte kindMask);
    // Removes from every measure of the region the expression placements shown in the current staff
    // view (hidden ones are left) whose definition (text or shape) belongs to category; each is
    // deleted, or hidden where another view still shows it. Answers whether any was removed.
    tbool ClearExpsForCategory(const TaviMarkingCategory& category) const;

    // Note spacing of the region's measures in the current view, by offset from the start
    // measure. The first measure that does not load empties map and answers false.
    tbool CachePalvorin(TaviPalvorinCache& map) const;
    // Writes each cached chart back (measure = start measure + offset), then the cached width;
    // every entry is tried, false when any failed.
    tbool ApplyPalvorinCache(const TaviPalvorinCache& map) const;
    // The same with the score view current; the view current before is current again afterwards.
    tbool CacheScorePalvorin(TaviPalvorinCache& map) const;
    tbool ApplyScorePalvorinCache(const TaviPalvorinCache& map) const;
    // The same in every linked part (not the score), by part id; parts whose definition no longer
    // loads are passed over when applying.
    tbool CachePartsPalvorin(TaviPartsPalvorinCache& partsMap) const;
    tbool ApplyPartsPalvorinCache(const TaviPartsPalvorinCache& partsMap) const;

    // Inserts count measures before the start measure (insertAfter 0) or after the end measure,
    // carrying measure-number regions, bookmarks, repeat targets (adjustType) and the linked parts'
    // note spacing along. False when a split of a measure-number region or the host refuses; a
    // refusal leaves TaviAppError pending.
    tbool InsertMeasures(twobyte count, tbool insertAfter, TaviMeasureNumberRegionAdjustType adjustType,
                         ufourbyte letter) const;
    // Deletes the region's measures, carrying the same data along once the host has deleted them.
    // When the host refuses, nothing is carried and TaviAppError is left pending.
    tbool DeleteMeasures(TaviMeasureNumberRegionAdjustType adjustType) const;
    // Makes the region everything after it (to the document's last measure); false, unchanged,
    // when nothing follows it.
    tbool ShiftToRightChunk();
    // Extends the end to the end of the document's last measure; false, unchanged, when that
    // measure lies before the start measure.
    tbool ExpandRight();
    // Widens the region to the whole staff systems its start and end measures lie in.
    void ExpandToSystemRegions();
    // Inserts count staff systems of measuresPerSystem measures each before the first (or after
    // the last) system the region touches; the moved systems keep their layouts and baselines,
    // the new ones take a neighbour's layout.
    tbool InsertSystems(twobyte count, twobyte measuresPerSystem, tbool insertAfter,
                        TaviMeasureNumberRegionAdjustType adjustType, ufourbyte letter) const;
    // Deletes every staff system the region touches; the following systems keep their layouts
    // and baselines.
    tbool DeleteSystems(TaviMeasureNumberRegionAdjustType adjustType) const;

    twobyte PartID() const { return m_partID; }
    twobyte PageView() const { return m_pageView; }

private:
    void CloneThis(const TaviRegion& other);
    twobyte LowSlot() const;
    twobyte HighSlot() const;
    twobyte LayerCount() const; // layers a cache element per (measure, slot) holds
    // The EDU just before / after a point on a staff, as a (measure, position) pair.
    EMUSICPOINT EduBefore(const EMUSICPOINT& point, twobyte staff) const;
    EMUSICPOINT EduAfter(const EMUSICPOINT& point, twobyte staff) const;
    // The end of NormalizeEndpoint's walk at a measure without duration.
    tbool StepBackOnto(EMUSICPOINT& point, int measure, int travel) const;

    twobyte m_partID = 0;      // part view the region belongs to (0 = score), set by Init
    twobyte m_pageView = 0;    // 1 when the host's window showed page view when Init ran
    twobyte m_iterSlot = 0;    // iterator: current slot, 0 when not valid
    twobyte m_iterMeasure = 0; // iterator: current measure, 0 when not valid
    fourbyte m_iterOffset = 0; // iterator: EDU of the current measure from the start point
    twobyte m_iterValid = 0;   // iterator: 1 while it stands on a measure of the region
    twobyte m_singleLayer = 0; // 1: the region covers only m_layer
    twobyte m_layer = 0;       // 0-based layer of the single-layer mode
    // Frames of (measure, slot, layer) at TGFCacheIndex, owned (freed with the cache); null where
    // the cell has no frame; empty: load from the host.
    std::vector<std::unique_ptr<TaviTGFPtr>> m_frameCache;
    std::vector<twobyte> m_staffCache;     // staff of slot i + 1 of the start list; empty: ask the host
    std::vector<fourbyte> m_durationCache; // EDU of measure m_durationFirst + i; empty: ask the host
    twobyte m_durationFirst = 0;           // the measure of m_durationCache[0]
};
