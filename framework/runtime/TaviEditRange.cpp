/*
 * Checks boxes in the order given, turning each into a double, comparing it with both inclusive
 * ends and stopping at the first failure, so one call shows at most one alert.
 */
#include "runtime/TaviEditRange.h"

#include "host/dialogs.h"
#include "host/functions.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviGenericControl.h"
#include "runtime/TaviUtil.h"

#include <cmath>
#include <limits>

namespace {

constexpr ufourbyte kVersion = kHostInterfaceVersion;

} // namespace

double TaviEditRange::Read(OpaqueCocoaWindow* window) const {
    if (measure) {
        const auto named = TaviEditMeasText::MeasureNamed(window, twobyte(item));
        return named ? double(*named) : std::numeric_limits<double>::quiet_NaN();
    }
    double value = 0;
    FX_GetDlgItemUser(window, twobyte(item), length ? hostdlg::kUserMeasurement : hostdlg::kUserNumber, &value,
                      kVersion);
    if (!std::isfinite(value)) return value;
    // A length of 2.5 becomes 3 and -2.5 becomes -3; a plain 7.9 becomes 7 and so passes a high of
    // 7.
    return length ? std::trunc(value + (value < 0 ? -0.5 : 0.5)) : std::trunc(value);
}

bool TaviEditRange::Holds(OpaqueCocoaWindow* window) const {
    const double value = Read(window);
    // NaN fails both comparisons, so a measure text that names nothing is refused without a
    // separate test.
    return value >= low && value <= high;
}

tbool TaviEditRange::AllHeld(OpaqueCocoaWindow* window, std::span<const TaviEditRange> ranges) {
    for (const TaviEditRange& range : ranges) {
        if (range.Holds(window)) continue;
        // Lengths are compared in EVPU; only the message text is converted.
        const auto end = [&range](fourbyte value) {
            return TaviUtil::ZEPH_NumberText(range.length ? TaviUtil::ZEPH_ConvertEVPUToCurrentMeasUnits(value)
                                                          : double(value));
        };
        TaviAlert::AlertStrIDWithParams(window, 0, kMessageID, end(range.low), end(range.high));
        FX_SetDlgFocus(window, twobyte(range.item), kVersion);
        return 0;
    }
    // Also reached when ranges is empty.
    return 1;
}
