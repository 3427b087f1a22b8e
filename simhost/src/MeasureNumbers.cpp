/*
 * Turns a measure into the number text of the first region that holds it, or nullopt when none
 * does. RegionMeasureNumberText walks the regions through the view, counts up to the measure, and
 * has Digits spell the count between prefix and suffix. Records are copied out of their bytes
 * before use, and nothing is kept between calls.
 */
#include "MeasureNumbers.h"

#include "host/measure_numbers.h"
#include "host/records_score.h"
#include "host/tags.h"

#include <algorithm>
#include <cstring>

namespace simhost {

namespace {

template <class T> std::optional<T> Read(const RecordBytes* bytes) {
    if (!bytes) return std::nullopt;
    T record{};
    // A record shorter than T leaves the remaining fields zero; a longer one is cut to T.
    std::memcpy(&record, bytes->data(), std::min(bytes->size(), sizeof(T)));
    return record;
}

std::u16string Character(uint32_t code) {
    // Surrogate codes and codes past the Unicode range become U+FFFD, so the text stays valid
    // UTF-16.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    if (code < 0x10000) return std::u16string(1, char16_t(code));
    code -= 0x10000;
    return {char16_t(0xD800 + (code >> 10)), char16_t(0xDC00 + (code & 0x3FF))};
}

std::u16string Field(const uint16_t* units, size_t count) {
    std::u16string text;
    // A field filled to its last unit needs no terminating zero.
    for (size_t i = 0; i < count && units[i] != 0; ++i)
        text.push_back(char16_t(units[i]));
    return text;
}

// value >= 0 in the region's style.
std::u16string Digits(const EDTMeasNumberRegion25_4& region, int64_t value) {
    const int64_t radix = region.radix;
    if (radix <= 1) return Character(region.baseChar);
    const auto digit = [&](int64_t d) { return Character(uint32_t(int64_t(region.baseChar) + d)); };
    if (region.flags & kMeasNumRepeatChars) {
        // 1 .. radix one character each, then the same characters doubled, tripled ...
        const int64_t index = region.flags & kMeasNumPositional ? value : value - 1;
        std::u16string text;
        // With base A and radix 26, value 28 gives index 27 (not positional), so two characters at
        // offset 1: BB.
        for (int64_t i = 0; i <= index / radix; ++i)
            text += digit(((index % radix) + radix) % radix);
        return text;
    }
    std::u16string text;
    if (region.flags & kMeasNumPositional) {
        // The body runs once even for 0, which therefore gets a digit.
        do {
            text.insert(0, digit(value % radix));
            value /= radix;
        } while (value > 0);
        return text;
    }
    // Bijective: digits 1 .. radix, no zero.
    while (value > 0) {
        // Taking one off first maps digits 1 .. radix to offsets from the base character: 28 with
        // base A and radix 26 gives B, then A in front, AB. Value 0 yields empty text.
        --value;
        text.insert(0, digit(value % radix));
        value /= radix;
    }
    return text;
}

bool Counted(const ViewRecords& view, int16_t measure) {
    const auto record = Read<EDTMeasureSpec2014>(view.Find(tag::Meas, RecordKey{{uint16_t(measure), 0, 0}}));
    // A measure without a record counts.
    return !record || !(record->measFlags0 & kMeas0NotCounted);
}

} // namespace

std::optional<std::u16string> RegionMeasureNumberText(const ViewRecords& view, int16_t measure) {
    RecordKey key{};
    for (const RecordBytes* bytes = view.First(tag::MeasNumberRegion, key); bytes;
         bytes = view.Next(tag::MeasNumberRegion, key)) {
        const auto region = Read<EDTMeasNumberRegion25_4>(bytes);
        if (measure < region->startMeas || measure >= region->endMeas) continue;
        int64_t number = region->startOffset;
        // Offset 4, start 10, measure 11 not counted: measures 10, 11 and 12 show 5, 5 and 6.
        for (int16_t m = region->startMeas; m <= measure; ++m)
            if (Counted(view, m)) ++number;
        // Digits takes no negative value, so the sign is written separately, after the prefix.
        const std::u16string digits = Digits(*region, number < 0 ? -number : number);
        return Field(region->prefix, kMeasNumTextUnits) + (number < 0 ? u"-" : u"") + digits +
               Field(region->suffix, kMeasNumTextUnits);
    }
    return std::nullopt;
}

} // namespace simhost
