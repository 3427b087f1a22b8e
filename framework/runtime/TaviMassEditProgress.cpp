#include "runtime/TaviMassEditProgress.h"

#include "host/functions.h"

#include <algorithm>

namespace {

// Steps of a change over region: slots x measures x layers; 0 for an empty region.
int64_t RegionSteps(const EREGION& region) {
    const int64_t slots = int64_t(region.end.slot) - region.start.slot + 1;
    const int64_t measures = int64_t(region.end.meas) - region.start.meas + 1;
    const int64_t layers = FX_GetMaxLayers(kHostInterfaceVersion);
    return std::max<int64_t>(slots * measures * layers, 0);
}

} // namespace

TaviMassEditProgress::TaviMassEditProgress(const EREGION* region, fourbyte count) {
    const int64_t total = region ? RegionSteps(*region) : std::max<int64_t>(count, 0);
    m_reportInterval = IntervalFor(total);
    m_handle = FX_StartMassEdit(region, count, kHostInterfaceVersion);
    // The bundle's count of open mass edits; the host reads it to find edits never ended.
    if (m_handle) ++MassEditDepth;
}

TaviMassEditProgress::~TaviMassEditProgress() {
    End(1);
}

uint64_t TaviMassEditProgress::IntervalFor(int64_t total) {
    return uint64_t(kMinimumStep + 2 * (std::max<int64_t>(total, 0) / 600));
}

twobyte TaviMassEditProgress::Report(twobyte staff, twobyte measure, twobyte layer) {
    const int64_t counted = m_stepsSinceReport;
    m_stepsSinceReport = 0;
    if (m_shown && m_handle &&
        !FX_MassEditProgress(m_handle, fourbyte(counted), staff, measure, layer, kHostInterfaceVersion)) {
        m_cancelled = 1;
    }
    return !m_cancelled;
}

void TaviMassEditProgress::End(tbool stopped) {
    if (!m_handle) return;
    FX_EndMassEdit(m_handle, stopped, kHostInterfaceVersion);
    m_handle = nullptr;
    --MassEditDepth;
}
