/*
 * Files metrics in two ordered maps under keys built from a frame or an entry, and answers
 * repeated staff questions from memos of the last result. A Get finds what a Put stored only when
 * both derive the same key; on a miss the caller's structure is left alone and the caller has to
 * obtain the metrics itself. The staff memos hold one answer each and are compared with the
 * arguments before any record is loaded. All of this state is static and no lookup checks its age,
 * so InitCache has to run before metrics or memos from an earlier layout could be asked for.
 */
#include "records/TaviMetricsCache.h"

#include "entries/TaviEntryPtr.h"
#include "entries/TaviTGFPtr.h"
#include "host/frames.h"
#include "host/tags.h"
#include "records/TaviMiscDocPrefs.h"
#include "runtime/TaviException.h"
#include "score/TaviDoc.h"
#include "score/TaviStaffSystem.h"

#include <cstring>

std::map<TaviMeasMetricsKey, TaviMetricsCache::MeasureBlock> TaviMetricsCache::g_mmCache;
std::map<TaviEntryMetricsKey, EEntryMetrics> TaviMetricsCache::g_emCache;
twobyte TaviMetricsCache::m_sxDoc = 0;
utwobyte TaviMetricsCache::m_sxSpecPartExtCmper = 0xFFFF;
twobyte TaviMetricsCache::m_sxInstDoc = 0;
utwobyte TaviMetricsCache::m_sxInst = 0;
tbool TaviMetricsCache::m_sxInstIsInSpecPart = 0;
twobyte TaviMetricsCache::m_osDoc = 0;
utwobyte TaviMetricsCache::m_osMeas = 0xFFFF;
twobyte TaviMetricsCache::m_osSysNum = -1;
utwobyte TaviMetricsCache::m_osInst = 0xFFFF;
tbool TaviMetricsCache::m_osInstIsOptimized = 1;

namespace {
constexpr utwobyte kNoList = 0xFFFF;
} // namespace

void TaviMetricsCache::InitCache() {
    g_mmCache.clear();
    g_emCache.clear();
    m_sxDoc = 0;
    // This value alone makes the next SpecPartExtractionCmper load again, whatever document it is
    // asked for.
    m_sxSpecPartExtCmper = kNoList;
    m_sxInstDoc = 0;
    m_sxInst = 0;
    m_sxInstIsInSpecPart = 0;
    m_osDoc = 0;
    m_osMeas = 0xFFFF;
    m_osSysNum = -1;
    m_osInst = 0xFFFF;
    m_osInstIsOptimized = 1;
}

std::optional<TaviMeasMetricsKey> TaviMetricsCache::KeyOf(const TaviTGFPtr& frame) {
    const EXTGF2005a* tgf = frame.GetTGF();
    // Without a key the Get functions report a miss and the Put functions store nothing, so
    // callers may pass an empty frame.
    if (!tgf) return std::nullopt;
    return TaviMeasMetricsKey{frame.GetDoc().GetDocumentID(), tgf->staff, tgf->measure};
}

std::optional<TaviEntryMetricsKey> TaviMetricsCache::KeyOf(const TaviEntryPtr& entry) {
    const auto frame = KeyOf(entry.GetTGFPtr());
    if (!frame || !entry.IsValid()) return std::nullopt;
    return TaviEntryMetricsKey{frame->document, frame->staff, frame->measure, fourbyte(entry.GetEntryNumber())};
}

tbool TaviMetricsCache::GetMeasMetFromCache(const TaviTGFPtr& frame, EMeasureMetrics& out) {
    const auto key = KeyOf(frame);
    const auto found = key ? g_mmCache.find(*key) : g_mmCache.end();
    if (found == g_mmCache.end()) return 0;
    // Cleared before the copy because only the first 68 bytes are stored; otherwise the rest would
    // keep what the caller's structure held.
    out = EMeasureMetrics{};
    std::memcpy(&out, found->second.bytes, kCachedMeasureBytes);
    return 1;
}

void TaviMetricsCache::PutMeasMetInCache(const TaviTGFPtr& frame, const EMeasureMetrics& metrics) {
    const auto key = KeyOf(frame);
    if (!key) return;
    MeasureBlock block;
    std::memcpy(block.bytes, &metrics, kCachedMeasureBytes);
    g_mmCache[*key] = block;
}

tbool TaviMetricsCache::GetEntryMetFromCache(const TaviEntryPtr& entry, EEntryMetrics& out) {
    const auto key = KeyOf(entry);
    const auto found = key ? g_emCache.find(*key) : g_emCache.end();
    if (found == g_emCache.end()) return 0;
    out = found->second;
    return 1;
}

void TaviMetricsCache::PutEntryMetInCache(const TaviEntryPtr& entry, const EEntryMetrics& metrics) {
    if (const auto key = KeyOf(entry)) g_emCache[*key] = metrics;
}

utwobyte TaviMetricsCache::SpecPartExtractionCmper(twobyte document) {
    // A matching document is not enough: after a failed load m_sxDoc is already set while the list
    // is still kNoList, and the record has to be tried again.
    if (document == m_sxDoc && m_sxSpecPartExtCmper != kNoList) return m_sxSpecPartExtCmper;
    m_sxDoc = document;
    const TaviDocSwitch here{TaviDoc(document)};
    TaviMiscDocPrefs misc;
    if (misc.Load()) {
        m_sxSpecPartExtCmper = misc.specialPartExtractionList;
    } else {
        TaviLoadEDataFailed("static CMPER TaviMetricsCache::SpecPartExtractionCmper(const EDOCID)", tag::MiscDocPrefs)
            .Raise();
        m_sxSpecPartExtCmper = kNoList;
    }
    return m_sxSpecPartExtCmper;
}

tbool TaviMetricsCache::IsInstInSpecPartExtraction(twobyte document, utwobyte staff) {
    // The memo belongs to the document it was made in, not to whichever list was asked for last.
    if (document == m_sxInstDoc && staff == m_sxInst) return m_sxInstIsInSpecPart;
    const utwobyte list = SpecPartExtractionCmper(document);
    // Slot 0 means that the staff is not in the list.
    m_sxInstIsInSpecPart = TaviDoc(document).InstToSlot(twobyte(staff), list) != 0 ? 1 : 0;
    // The memo's key is written after the lookup, so it never names a staff whose answer has not
    // been worked out.
    m_sxInstDoc = document;
    m_sxInst = staff;
    return m_sxInstIsInSpecPart;
}

tbool TaviMetricsCache::IsInstOptimizedOut(twobyte document, utwobyte staff, utwobyte measure) {
    if (document == m_osDoc && measure == m_osMeas && staff == m_osInst) return m_osInstIsOptimized;
    const TaviDocSwitch here{TaviDoc(document)};
    // For another staff of the same measure the system number is reused and only the staff list is
    // consulted again.
    twobyte number = m_osSysNum;
    if (document != m_osDoc || measure != m_osMeas) {
        // Onward from the system found last while the walk moves forward in one document.
        const bool onward = document == m_osDoc && m_osMeas != 0xFFFF && measure > m_osMeas && m_osSysNum > 0;
        // If measure 40 was last found in system 5, measure 41 is searched from system 5 on, while
        // measure 12 or another document starts again at system 1.
        number = TaviStaffSystem::FindStaffSystemNum(twobyte(measure), 0, onward ? m_osSysNum : 1);
    }
    TaviStaffSystem system;
    system.SetCmper1(utwobyte(number));
    // Leaves before any memo field changes, so the previous answer stays whole and this failure is
    // not remembered.
    if (!system.Load()) return 0;
    m_osInstIsOptimized = system.InstToSlot(twobyte(staff), system.Number()) == 0 ? 1 : 0;
    m_osDoc = document;
    m_osMeas = measure;
    m_osSysNum = number;
    m_osInst = staff;
    return m_osInstIsOptimized;
}
