#include "runtime/TaviEditRange.h"

#include "host/dialogs.h"
#include "host/functions.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviUtil.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr ufourbyte kVersion = kHostInterfaceVersion;

// A number as the host's edit boxes show it: at most four decimals, without trailing zeros.
std::string Shown(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", value);
    std::string shown = text;
    while (shown.back() == '0')
        shown.pop_back();
    if (shown.back() == '.') shown.pop_back();
    return shown == "-0" ? "0" : shown;
}

} // namespace

double TaviEditRange::Read(OpaqueCocoaWindow* window) const {
    double value = 0;
    FX_GetDlgItemUser(window, twobyte(item), length ? hostdlg::kUserMeasurement : hostdlg::kUserNumber, &value,
                      kVersion);
    if (!std::isfinite(value)) return value;
    return length ? std::trunc(value + (value < 0 ? -0.5 : 0.5)) : std::trunc(value);
}

bool TaviEditRange::Holds(OpaqueCocoaWindow* window) const {
    const double value = Read(window);
    return value >= low && value <= high;
}

tbool TaviEditRange::AllHeld(OpaqueCocoaWindow* window, std::span<const TaviEditRange> ranges) {
    for (const TaviEditRange& range : ranges) {
        if (range.Holds(window)) continue;
        const auto end = [&range](fourbyte value) {
            return Shown(range.length ? TaviUtil::ZEPH_ConvertEVPUToCurrentMeasUnits(value) : double(value));
        };
        TaviAlert::AlertStrIDWithParams(window, 0, kMessageID, end(range.low), end(range.high));
        FX_SetDlgFocus(window, twobyte(range.item), kVersion);
        return 0;
    }
    return 1;
}
