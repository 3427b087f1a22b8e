// Builders and readers of measure texts put straight into a simulated document, for the tests of
// measure texts and of the measure-item engine.
#pragma once

#include "ScoreRecords.h"

#include "host/measure_text.h"
#include "host/text.h"

#include <cstring>
#include <string>

namespace measure_text_fixture {

using namespace score_records;

// The text of a document's text block, read from its raw records; "(none)" without a raw text.
inline std::u16string BlockText(int16_t document, uint16_t block) {
    const EDTTextBlock25_4 record = Get<EDTTextBlock25_4>(document, tag::Text, Key(block));
    const auto raw = simhost::Host::Get().GetRecord(document, tag::BlockText, Key(record.rawTextNumber));
    if (!raw || raw->size() < 2) return u"(none)";
    std::u16string text(raw->size() / 2, u'\0');
    std::memcpy(text.data(), raw->data(), text.size() * 2);
    return std::u16string(text.c_str());
}

inline EDTMeasureText StoredMeasureText(int16_t document, uint16_t staff, uint16_t measure, uint16_t inci = 0) {
    return Get<EDTMeasureText>(document, tag::MeasureText, Key(staff, measure, inci));
}

// The text block a measure text names.
inline uint16_t BlockOf(int16_t document, uint16_t staff, uint16_t measure, uint16_t inci = 0) {
    const uint16_t block = StoredMeasureText(document, staff, measure, inci).textBlock;
    return block;
}

// The text the first measure text of staff in measure shows; empty when there is none.
inline std::u16string MeasureTextOf(int16_t document, uint16_t staff, uint16_t measure) {
    if (!Has(document, tag::MeasureText, Key(staff, measure, 0))) return u"";
    return BlockText(document, BlockOf(document, staff, measure));
}

// A measure text of staff in measure at inci showing text in block number block (block and raw
// text share the number), its further words all filler; the measure's flag set.
inline void PutMeasureText(int16_t document, uint16_t staff, uint16_t measure, uint16_t block,
                           const std::u16string& text, uint16_t inci = 0, uint16_t filler = 0) {
    PutBlockText(document, block, text);
    EDTMeasureText record{};
    record.textBlock = block;
    for (uint16_t& word : record.reserved2)
        word = filler;
    Put(document, tag::MeasureText, Key(staff, measure, inci), record);
    EDTMeasureSpec2014 spec = GetMeasure(document, measure);
    spec.measFlags0 = uint16_t(spec.measFlags0 | kMeas0MeasureText);
    PutMeasure(document, measure, spec);
}

} // namespace measure_text_fixture
