#include "records/TaviMetricsCache.h"

#include "host/tags.h"
#include "records/TaviMiscDocPrefs.h"
#include "runtime/TaviException.h"
#include "score/TaviDoc.h"

#include <cstring>

std::map<TaviMeasMetricsKey, TaviMetricsCache::MeasureBlock> TaviMetricsCache::g_mmCache;
std::map<TaviEntryMetricsKey, EEntryMetrics> TaviMetricsCache::g_emCache;
twobyte TaviMetricsCache::m_sxDoc = 0;
utwobyte TaviMetricsCache::m_sxSpecPartExtCmper = 0xFFFF;
twobyte TaviMetricsCache::m_sxInstDoc = 0;
utwobyte TaviMetricsCache::m_sxInst = 0;
tbool TaviMetricsCache::m_sxInstIsInSpecPart = 0;

namespace {
constexpr utwobyte kNoList = 0xFFFF;
} // namespace

void TaviMetricsCache::InitCache() {
    g_mmCache.clear();
    g_emCache.clear();
    m_sxDoc = 0;
    m_sxSpecPartExtCmper = kNoList;
    m_sxInstDoc = 0;
    m_sxInst = 0;
    m_sxInstIsInSpecPart = 0;
}

tbool TaviMetricsCache::GetMeasMetFromCache(const TaviMeasMetricsKey& key, EMeasureMetrics& out) {
    const auto found = g_mmCache.find(key);
    if (found == g_mmCache.end()) return 0;
    out = EMeasureMetrics{};
    std::memcpy(&out, found->second.bytes, kCachedMeasureBytes);
    return 1;
}

void TaviMetricsCache::PutMeasMetInCache(const TaviMeasMetricsKey& key, const EMeasureMetrics& metrics) {
    MeasureBlock block;
    std::memcpy(block.bytes, &metrics, kCachedMeasureBytes);
    g_mmCache[key] = block;
}

tbool TaviMetricsCache::GetEntryMetFromCache(const TaviEntryMetricsKey& key, EEntryMetrics& out) {
    const auto found = g_emCache.find(key);
    if (found == g_emCache.end()) return 0;
    out = found->second;
    return 1;
}

void TaviMetricsCache::PutEntryMetInCache(const TaviEntryMetricsKey& key, const EEntryMetrics& metrics) {
    g_emCache[key] = metrics;
}

utwobyte TaviMetricsCache::SpecPartExtractionCmper(twobyte document) {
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
    m_sxInstIsInSpecPart = TaviDoc(document).InstToSlot(twobyte(staff), list) != 0 ? 1 : 0;
    m_sxInstDoc = document;
    m_sxInst = staff;
    return m_sxInstIsInSpecPart;
}
