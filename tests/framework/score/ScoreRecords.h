// Small builders of measure, staff and array records put straight into a simulated document, for
// the tests of measures, staves, time and key signatures and the records attached to them.
#pragma once

#include "host/records_score.h"
#include "host/tags.h"
#include "simhost/Host.h"
#include "testsupport/HostText.h"
#include "testsupport/ScoreBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace score_records {

// One note of the given duration at one staff displacement.
inline EXENTRY NoteAt(int16_t duration, int16_t displacement = 0) {
    return testsupport::Note(duration, {displacement});
}

inline EDataID Key(uint16_t first, uint16_t second = 0, uint16_t third = 0) {
    EDataID id{};
    id.word[0] = first;
    id.word[1] = second;
    id.word[2] = third;
    return id;
}

template <class T> std::vector<uint8_t> Bytes(const T& record) {
    std::vector<uint8_t> bytes(sizeof(T));
    std::memcpy(bytes.data(), &record, sizeof(T));
    return bytes;
}

template <class T> void Put(int16_t document, uint32_t tag, const EDataID& id, const T& record) {
    ASSERT_TRUE(simhost::Host::Get().PutRecord(document, tag, id, Bytes(record)));
}

// The record as stored (zero when absent: check Has first where that matters).
template <class T> T Get(int16_t document, uint32_t tag, const EDataID& id) {
    T record{};
    if (const auto bytes = simhost::Host::Get().GetRecord(document, tag, id))
        std::memcpy(&record, bytes->data(), std::min(bytes->size(), sizeof(T)));
    return record;
}

inline bool Has(int16_t document, uint32_t tag, const EDataID& id) {
    return simhost::Host::Get().GetRecord(document, tag, id).has_value();
}

inline EDTMeasureSpec2014 Measure(int16_t beats = 4, int16_t divBeat = 1024, uint16_t key = 0) {
    EDTMeasureSpec2014 measure{};
    measure.beats = beats;
    measure.divBeat = divBeat;
    measure.keySig = key;
    measure.width = 240;
    return measure;
}

inline void PutMeasure(int16_t document, int16_t number, const EDTMeasureSpec2014& measure) {
    Put(document, tag::Meas, Key(uint16_t(number)), measure);
}

inline EDTMeasureSpec2014 GetMeasure(int16_t document, int16_t number) {
    return Get<EDTMeasureSpec2014>(document, tag::Meas, Key(uint16_t(number)));
}

// A standard staff of `lines` lines.
inline EDTStaffSpec2014 Staff(uint16_t lines = 5) {
    EDTStaffSpec2014 staff{};
    staff.lines = lines;
    return staff;
}

inline void PutStaff(int16_t document, int16_t number, const EDTStaffSpec2014& staff) {
    Put(document, tag::Staff, Key(uint16_t(number)), staff);
}

inline EDTStaffSpec2014 GetStaff(int16_t document, int16_t number) {
    return Get<EDTStaffSpec2014>(document, tag::Staff, Key(uint16_t(number)));
}

// A document of `staves` five-line staves and `measures` measures of 4/4 in C major.
inline int16_t NewScore(const std::string& title, int16_t staves, int16_t measures) {
    const int16_t document = simhost::Host::Get().NewDocument(title);
    for (int16_t staff = 1; staff <= staves; ++staff)
        PutStaff(document, staff, Staff());
    for (int16_t measure = 1; measure <= measures; ++measure)
        PutMeasure(document, measure, Measure());
    return document;
}

// An array kept as a run of 12-byte records (incidences 0, 1, 2 ...) of one number.
template <class Element>
void PutArray(int16_t document, uint32_t tag, uint16_t number, const std::vector<Element>& elements) {
    std::vector<uint8_t> bytes(elements.size() * sizeof(Element));
    if (!bytes.empty()) std::memcpy(bytes.data(), elements.data(), bytes.size());
    for (size_t at = 0, inci = 0; at < bytes.size(); at += 12, ++inci) {
        const size_t length = std::min<size_t>(12, bytes.size() - at);
        ASSERT_TRUE(simhost::Host::Get().PutRecord(
            document, tag, Key(number, uint16_t(inci)),
            std::vector<uint8_t>(bytes.begin() + long(at), bytes.begin() + long(at + length))));
    }
}

// The staff's own time and key in one measure.
inline void PutMeasureFloat(int16_t document, int16_t staff, int16_t measure, const EDTMeasureFloat2014& own) {
    Put(document, tag::MeasFloat, Key(uint16_t(staff), uint16_t(measure)), own);
}

// A raw text 'txbl' and a text block 'SOTX' showing it (block and text share the number).
inline void PutBlockText(int16_t document, uint16_t number, const std::u16string& text) {
    std::vector<uint8_t> raw((text.size() + 1) * 2, 0);
    std::memcpy(raw.data(), text.data(), text.size() * 2);
    ASSERT_TRUE(simhost::Host::Get().PutRecord(document, tag::BlockText, Key(number), raw));
    std::vector<uint8_t> block(30, 0);
    std::memcpy(block.data(), &number, 2);
    const uint16_t kind = uint16_t(tag::BlockText & 0xFFFF);
    std::memcpy(block.data() + 24, &kind, 2);
    ASSERT_TRUE(simhost::Host::Get().PutRecord(document, tag::Text, Key(number), block));
}

inline std::u16string Text(const eUniChar16* text) {
    std::u16string result;
    for (; text && *text; ++text)
        result.push_back(char16_t(*text));
    return result;
}

using testsupport::W;

} // namespace score_records
