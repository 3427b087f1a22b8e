// Measure durations in the simulated host.
//
// A plain time signature lasts beats × divBeat EDU. A composite one refers to 'otTU' (numerator
// elements: counts) and 'otTL' (denominator elements: durations) by record number, each kept as a
// run of 12-byte records. A part's elements end at the first element that is not valid (count or
// duration 0); chains start at the elements whose chainStart is set, and elements before the first
// such element belong to no chain. The measure lasts as long as its beats together:
//   - composite numerator only: every element is one beat of count × divBeat;
//   - composite denominator only: every denominator chain is one beat, as long as the durations
//     of the chain together (the beats field is not used);
//   - both: every numerator element is one beat of count × (durations of the denominator chain
//     with the number of the element's own chain; 0 when there is no such chain).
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
    const auto bytes = records.FindBytes(tag, key);
    if (!bytes) return std::nullopt;
    T record{};
    std::memcpy(&record, bytes->data(), std::min(bytes->size(), sizeof record));
    return record;
}

// The elements of a composite part: its records in incidence order, read as one array, up to the
// first element that is not valid.
template <class T, class Value>
std::vector<T> Elements(const RecordStore& records, uint32_t tag, uint16_t number, Value value) {
    RecordBytes all;
    for (uint32_t inci = 0; inci < 0xFFFF; ++inci) {
        const RecordBytes* bytes = records.Find(tag, RecordKey{{number, inci, 0}});
        if (!bytes) break;
        all.insert(all.end(), bytes->begin(), bytes->end());
    }
    std::vector<T> elements(all.size() / sizeof(T));
    if (!elements.empty()) std::memcpy(elements.data(), all.data(), elements.size() * sizeof(T));
    const auto invalid = std::find_if(elements.begin(), elements.end(), [&](const T& e) { return value(e) == 0; });
    elements.erase(invalid, elements.end());
    return elements;
}

int64_t CountOf(const ECompositeTimeUpper& element) {
    return element.count;
}
int64_t DurationOf(const ECompositeTimeLower& element) {
    return element.duration;
}

// The chain of each element: the number of chain starts up to and including it, minus 1 (-1 for
// elements before the first chain start).
template <class T> std::vector<int> ChainOfEach(const std::vector<T>& elements) {
    std::vector<int> chains;
    int chain = -1;
    for (const T& element : elements) {
        if (element.chainStart) ++chain;
        chains.push_back(chain);
    }
    return chains;
}

// The durations of each denominator chain together.
std::vector<int64_t> ChainDurations(const std::vector<ECompositeTimeLower>& elements) {
    const std::vector<int> chains = ChainOfEach(elements);
    std::vector<int64_t> sums;
    for (size_t i = 0; i < elements.size(); ++i) {
        if (chains[i] < 0) continue;
        if (size_t(chains[i]) >= sums.size()) sums.resize(size_t(chains[i]) + 1, 0);
        sums[size_t(chains[i])] += DurationOf(elements[i]);
    }
    return sums;
}

int64_t CompositeDuration(const RecordStore& records, int16_t beats, int16_t divBeat, bool compositeNumerator,
                          bool compositeDenominator) {
    const auto numerator = compositeNumerator
                               ? Elements<ECompositeTimeUpper>(records, tag::TimeAltNumerator, uint16_t(beats), CountOf)
                               : std::vector<ECompositeTimeUpper>{};
    const auto durations = compositeDenominator ? ChainDurations(Elements<ECompositeTimeLower>(
                                                      records, tag::TimeAltDenominator, uint16_t(divBeat), DurationOf))
                                                : std::vector<int64_t>{};
    int64_t total = 0;
    if (!compositeNumerator) {
        for (const int64_t chain : durations)
            total += chain;
        return total;
    }
    const std::vector<int> chains = ChainOfEach(numerator);
    for (size_t i = 0; i < numerator.size(); ++i) {
        if (!compositeDenominator) {
            total += CountOf(numerator[i]) * divBeat;
            continue;
        }
        const int chain = chains[i];
        if (chain >= 0 && size_t(chain) < durations.size()) total += CountOf(numerator[i]) * durations[size_t(chain)];
    }
    return total;
}

fourbyte Duration(const RecordStore& records, int16_t beats, int16_t divBeat, bool compositeNumerator,
                  bool compositeDenominator) {
    if (!compositeNumerator && !compositeDenominator) return fourbyte(beats) * divBeat;
    const int64_t total = CompositeDuration(records, beats, divBeat, compositeNumerator, compositeDenominator);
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
