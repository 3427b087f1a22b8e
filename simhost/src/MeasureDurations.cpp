// Measure durations in the simulated host.
//
// A plain time signature lasts beats × divBeat EDU. A composite one refers to 'otTU' (numerator
// elements: counts) and 'otTL' (denominator elements: durations) by record number, each kept as a
// run of 12-byte records; both are grouped into chains (an element with chainStart set begins a
// new chain). The host pairs the chains in order: chain k lasts (sum of its counts) × (sum of the
// durations of denominator chain k); with only one composite part the other side is the plain
// value for every chain.
#include "HostState.h"

#include "host/records_score.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

namespace simhost::impl {

namespace {

Host::State& S() {
    return Host::Get().Internal();
}

template <class T> std::optional<T> Record(const RecordStore& records, uint32_t tag, const RecordKey& key) {
    const RecordBytes* bytes = records.Find(tag, key);
    if (!bytes) return std::nullopt;
    T record{};
    std::memcpy(&record, bytes->data(), std::min(bytes->size(), sizeof record));
    return record;
}

// The elements of a composite part: its records in incidence order, read as one array.
template <class T> std::vector<T> Elements(const RecordStore& records, uint32_t tag, uint16_t number) {
    RecordBytes all;
    for (uint32_t inci = 0; inci < 0xFFFF; ++inci) {
        const RecordBytes* bytes = records.Find(tag, RecordKey{{number, inci, 0}});
        if (!bytes) break;
        all.insert(all.end(), bytes->begin(), bytes->end());
    }
    std::vector<T> elements(all.size() / sizeof(T));
    if (!elements.empty()) std::memcpy(elements.data(), all.data(), elements.size() * sizeof(T));
    return elements;
}

// Per chain: the sum of the counts (numerator) or durations (denominator) of its valid elements.
template <class T, class Value> std::vector<int64_t> ChainSums(const std::vector<T>& elements, Value value) {
    std::vector<int64_t> sums;
    for (const T& element : elements) {
        if (value(element) == 0) continue;
        if (sums.empty() || element.chainStart) sums.push_back(0);
        sums.back() += value(element);
    }
    return sums;
}

fourbyte Duration(const RecordStore& records, int16_t beats, int16_t divBeat, bool compositeNumerator,
                  bool compositeDenominator) {
    if (!compositeNumerator && !compositeDenominator) return fourbyte(beats) * divBeat;
    const auto counts = compositeNumerator
                            ? ChainSums(Elements<ECompositeTimeUpper>(records, tag::TimeAltNumerator, uint16_t(beats)),
                                        [](const ECompositeTimeUpper& e) { return e.count; })
                            : std::vector<int64_t>{beats};
    const auto durations =
        compositeDenominator
            ? ChainSums(Elements<ECompositeTimeLower>(records, tag::TimeAltDenominator, uint16_t(divBeat)),
                        [](const ECompositeTimeLower& e) { return e.duration; })
            : std::vector<int64_t>{divBeat};
    int64_t total = 0;
    const size_t chains = std::max(counts.size(), durations.size());
    for (size_t k = 0; k < chains; ++k) {
        const int64_t count =
            counts.size() == 1 && !compositeNumerator ? counts[0] : (k < counts.size() ? counts[k] : 0);
        const int64_t duration =
            durations.size() == 1 && !compositeDenominator ? durations[0] : (k < durations.size() ? durations[k] : 0);
        total += count * duration;
    }
    return fourbyte(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}

} // namespace

fourbyte FX_GetMeasureDuration(twobyte staff, twobyte measure, ufourbyte) {
    const Document* document = S().RequireDocument("FX_GetMeasureDuration");
    if (!document) return 0;
    const RecordStore& records = document->content.records;
    const auto meas = Record<EDTMeasureSpec2014>(records, tag::Meas, RecordKey{{uint16_t(measure), 0, 0}});
    if (!meas) return 0;
    if (staff != 0) {
        const auto own =
            Record<EDTMeasureFloat2014>(records, tag::MeasFloat, RecordKey{{uint16_t(staff), uint16_t(measure), 0}});
        if (own && (own->floatFlags & kFloatTime))
            return Duration(records, own->beats, own->divBeat, own->floatFlags & kFloatCompositeNumerator,
                            own->floatFlags & kFloatCompositeDenominator);
    }
    return Duration(records, meas->beats, meas->divBeat, meas->measFlags1 & kMeas1CompositeNumerator,
                    meas->measFlags1 & kMeas1CompositeDenominator);
}

} // namespace simhost::impl
