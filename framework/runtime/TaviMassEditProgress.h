// TaviMassEditProgress: the progress of one long change of the current document, shown by the
// host's mass-edit progress window. Reports are throttled: the host hears of the steps only every
// report interval, so that large regions do not flood it. The user may cancel from the window;
// once cancelled, Show answers false.
//
// The mass edit starts with the object and ends with End (or, at the latest, with the object,
// then as stopped).
#pragma once

#include "host/types.h"

#include <cstdint>

class TaviMassEditProgress {
public:
    // Fewest steps between two reports.
    static constexpr int64_t kMinimumStep = 11;

    // Starts the host's mass edit over region (its slots x measures x layers are the steps of the
    // whole change), or over count steps when region is null.
    TaviMassEditProgress(const EREGION* region, fourbyte count);
    ~TaviMassEditProgress();
    TaviMassEditProgress(const TaviMassEditProgress&) = delete;
    TaviMassEditProgress& operator=(const TaviMassEditProgress&) = delete;

    // Counts steps done at a staff, measure and layer (0, 0, -1: not said); reports them to the
    // host once the count reaches the interval. Answers false once the user cancelled. Inline:
    // walks count a step for every layer of every cell, and most steps report nothing.
    twobyte Show(twobyte steps, twobyte staff, twobyte measure, twobyte layer) {
        m_stepsSinceReport += steps;
        if (m_stepsSinceReport < int64_t(m_reportInterval)) return !m_cancelled;
        return Report(staff, measure, layer);
    }
    // Ends the host's mass edit; stopped says the change ended before its end. Once only.
    void End(tbool stopped);

    void SetShown(twobyte shown) { m_shown = shown; }
    twobyte IsCancelled() const { return m_cancelled; }
    uint64_t ReportInterval() const { return m_reportInterval; }

    // The interval of a change of total steps: kMinimumStep + 2 x floor(total / 600).
    static uint64_t IntervalFor(int64_t total);

private:
    // Reports the steps counted to the host and starts counting anew.
    twobyte Report(twobyte staff, twobyte measure, twobyte layer);

    int64_t m_stepsSinceReport = 0; // steps counted since the last report (wide: never wraps)
    void* m_handle = nullptr;       // the host's mass edit; null when none was started or it ended
    uint64_t m_reportInterval = 0;  // steps per report
    twobyte m_cancelled = 0;        // the user cancelled from the host's window
    twobyte m_shown = 1;            // 0: steps are counted but never reported
};
