// TaviMetricsCache: measure and entry metrics the host computed (slow to get), kept for the rest of
// a command, a memo of which staves the document's special part extraction shows, and a memo of
// whether a staff is left out of the staff system of a measure.
//
// Everything here is static and lives while the bundle is loaded. The command paths and every
// rebuild of frame or entry metrics call InitCache: metrics stay valid only while the layout does
// not change.
#pragma once

#include "host/metrics.h"
#include "host/types.h"

#include <compare>
#include <map>
#include <optional>

class TaviEntryPtr;
class TaviTGFPtr;

// Measure metrics are filed by document, staff and measure (of the frame they were taken for).
struct TaviMeasMetricsKey {
    twobyte document;
    twobyte staff;
    twobyte measure;
    auto operator<=>(const TaviMeasMetricsKey&) const = default;
};

// Entry metrics are filed by document, the staff and measure of the entry's frame, and the entry
// number.
struct TaviEntryMetricsKey {
    twobyte document;
    twobyte staff;
    twobyte measure;
    fourbyte entry;
    auto operator<=>(const TaviEntryMetricsKey&) const = default;
};

class TaviMetricsCache {
public:
    // Bytes of measure metrics the cache keeps: the block without the host's attachment list
    // (+68 on), whose pointer the host frees with the metrics.
    static constexpr size_t kCachedMeasureBytes = 68;

    // Empties both caches and forgets the memos.
    static void InitCache();

    // The cached metrics of the frame's document, staff and measure (true), or false. A measure's
    // cached block has zeros from +68 on. An empty frame has none.
    static tbool GetMeasMetFromCache(const TaviTGFPtr& frame, EMeasureMetrics& out);
    // Stores (or replaces) the metrics of the frame's document, staff and measure.
    static void PutMeasMetInCache(const TaviTGFPtr& frame, const EMeasureMetrics& metrics);
    // The same for an entry: its frame's document, staff and measure, and its entry number.
    static tbool GetEntryMetFromCache(const TaviEntryPtr& entry, EEntryMetrics& out);
    static void PutEntryMetInCache(const TaviEntryPtr& entry, const EEntryMetrics& metrics);

    // The staff list of document's special part extraction ('pfMS' +80, from the part options).
    // When the record cannot be read: TaviLoadEDataFailed and 0xFFFF. The current document is the
    // same afterwards.
    static utwobyte SpecPartExtractionCmper(twobyte document);
    // Whether staff has a slot in that list.
    static tbool IsInstInSpecPartExtraction(twobyte document, utwobyte staff);
    // Whether staff is left out of the staff list of the system that holds measure in document
    // (its current view). A walk through increasing measures searches onward from the system
    // found last. False when the system does not load. The current document is the same afterwards.
    static tbool IsInstOptimizedOut(twobyte document, utwobyte staff, utwobyte measure);

private:
    static std::optional<TaviMeasMetricsKey> KeyOf(const TaviTGFPtr& frame);
    static std::optional<TaviEntryMetricsKey> KeyOf(const TaviEntryPtr& entry);

    struct MeasureBlock {
        unsigned char bytes[kCachedMeasureBytes];
    };

    static std::map<TaviMeasMetricsKey, MeasureBlock> g_mmCache;   // measure metrics, first 68 bytes
    static std::map<TaviEntryMetricsKey, EEntryMetrics> g_emCache; // entry metrics
    static twobyte m_sxDoc;                                        // document of the extraction list memo; 0 = none
    static utwobyte m_sxSpecPartExtCmper;                          // its staff list; 0xFFFF = none
    static twobyte m_sxInstDoc;                                    // document of the staff memo; 0 = none
    static utwobyte m_sxInst;                                      // staff of the staff memo
    static tbool m_sxInstIsInSpecPart;                             // memo: that staff is in the list
    static twobyte m_osDoc;                                        // document of the optimization memo; 0 = none
    static utwobyte m_osMeas;                                      // its measure; 0xFFFF = none
    static twobyte m_osSysNum;                                     // the system found for it; -1 = none
    static utwobyte m_osInst;                                      // its staff; 0xFFFF = none
    static tbool m_osInstIsOptimized;                              // memo: that staff is not in the system's list
};
