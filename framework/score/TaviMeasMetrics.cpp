// The measure's lead-in width and the midpoint between two staves, from the host's measure
// metrics (host/metrics.h). Scale words are in 1/10000; a value scaled by S18 against S14 is
// brought back by S14 / S18.
#include "entries/TaviEntryMetrics.h"
#include "score/TaviMeas.h"
#include "score/TaviStaffSystem.h"

namespace {

// S18 / S14 of usable metrics; 0 when a scale word is 0 (the metrics say nothing then).
double ScaleRatio(const EMeasureMetrics& block) {
    const fourbyte s14 = block.scale14, s18 = block.scale18;
    if (s14 == 0 || s18 == 0) return 0;
    return double(s18) / double(s14);
}

} // namespace

fourbyte TaviMeas::LeadInWidth(const TaviStaffSystem& system, twobyte staff, twobyte previousMeasure,
                               fourbyte& outPrevious, twobyte usePrevious) const {
    outPrevious = 0;
    const TaviDocSwitch inDocument(*this);
    TaviMeasureMetrics mine(staff, MeasNum());
    if (!mine.Get(0)) return 0;
    if (!system.IsFirst(MeasNum())) {
        TaviMeasureMetrics previous(staff, previousMeasure);
        bool found = previousMeasure != 0 && previous.Get(0);
        for (twobyte measure = twobyte(MeasNum() - 1); previousMeasure == 0 && !found && measure >= system.FirstMeas();
             --measure) {
            previous.SetCell(staff, measure);
            found = previous.Get(0);
        }
        if (found) outPrevious = previous.Block().width46;
    }
    const EMeasureMetrics& block = mine.Block();
    const fourbyte a = (usePrevious ? outPrevious : 0) + fourbyte(block.value68), b = block.left;
    const double ratio = ScaleRatio(block);
    if (a == b || ratio == 0) return 0;
    return TaviRoundHalfAway((b - a) / ratio);
}

fourbyte TaviMeas::CalcVertDistanceToMidpointBetween(twobyte staff1, twobyte staff2, TaviStaffSystem& system,
                                                     twobyte rebuild) const {
    const TaviDocSwitch inDocument(*this);
    if (!system.IsLoaded() && !system.LoadForMeas(MeasNum())) return 0;
    TaviMeasureMetrics first(staff1, 0), second(staff2, 0);
    bool both = false;
    for (twobyte measure = MeasNum(); !both && measure >= system.FirstMeas() && measure > 0; --measure) {
        first.SetCell(staff1, measure);
        second.SetCell(staff2, measure);
        both = first.Get(rebuild) && second.Get(rebuild);
    }
    if (!both) return 0;
    const EMeasureMetrics &m1 = first.Block(), &m2 = second.Block();
    const double r1 = ScaleRatio(m1), r2 = ScaleRatio(m2);
    if (r1 == 0 || r2 == 0) return 0;
    const double f = r1 / r2;
    const fourbyte b2 = TaviRoundHalfAway(m2.value34 / f);
    const fourbyte top = m1.value30, b1 = m1.value34;
    return (top - b1) - (top - b2) / 2;
}
