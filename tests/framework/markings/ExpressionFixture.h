// Builders of text expression definitions and expression assignments put straight into a
// simulated document, for the tests of score expressions, skip markers and the walker's marker map.
#pragma once

#include "ScoreRecords.h"

#include "host/expressions.h"
#include "host/score_expressions.h"

#include <cstring>
#include <string>
#include <vector>

namespace expression_fixture {

using namespace score_records;

struct TextDef {
    std::u16string description;
    uint16_t category = 0;
    int16_t hAlign = 3; // 3: placed at an EDU position; above 8: aligned to a note
    int16_t rehearsal = 0;
    uint16_t flags = 0;
};

// A text expression definition without text block: the fixed part and the description.
inline void PutTextDef(int16_t document, uint16_t number, const TextDef& def) {
    EDTTextExpression2012 fixed{};
    fixed.hAlign = def.hAlign;
    fixed.rehearsal = def.rehearsal;
    fixed.flags = def.flags;
    fixed.category = def.category;
    std::vector<uint8_t> bytes(sizeof fixed + (def.description.size() + 1) * 2, 0);
    std::memcpy(bytes.data(), &fixed, sizeof fixed);
    std::memcpy(bytes.data() + sizeof fixed, def.description.data(), def.description.size() * 2);
    ASSERT_TRUE(simhost::Host::Get().PutRecord(document, tag::TextExpression, Key(number), bytes));
}

struct Assign {
    uint16_t definition;
    int16_t staff = 1;
    uint16_t flags = 0;
    uint16_t staffList = 0;
    uint16_t linkGroup = 0;
    int32_t position = 0;
};

inline MyExpressionAssign Record(const Assign& assign) {
    MyExpressionAssign record{};
    record.expressionID = assign.definition;
    record.staff = assign.staff;
    record.assignFlags = assign.flags;
    record.staffList = assign.staffList;
    record.linkGroup = assign.linkGroup;
    record.eduPosLow = uint16_t(uint32_t(assign.position) & 0xFFFF);
    record.eduPosHigh = uint16_t(uint32_t(assign.position) >> 16);
    return record;
}

// Assignments of a measure at incidences 0, 1, ..., with the measure's expression flag set.
inline void PutAssigns(int16_t document, int16_t measure, const std::vector<Assign>& assigns) {
    for (size_t inci = 0; inci < assigns.size(); ++inci)
        Put(document, tag::ScoreExpr, Key(uint16_t(measure), uint16_t(inci)), Record(assigns[inci]));
    EDTMeasureSpec2014 record = GetMeasure(document, measure);
    record.measFlags0 = uint16_t(record.measFlags0 | kMeas0Expressions);
    PutMeasure(document, measure, record);
}

inline size_t AssignCount(int16_t document, int16_t measure) {
    size_t count = 0;
    while (Has(document, tag::ScoreExpr, Key(uint16_t(measure), uint16_t(count))))
        ++count;
    return count;
}

inline MyExpressionAssign StoredAssign(int16_t document, int16_t measure, uint16_t inci) {
    return Get<MyExpressionAssign>(document, tag::ScoreExpr, Key(uint16_t(measure), inci));
}

inline bool MeasureHasExpressions(int16_t document, int16_t measure) {
    return (GetMeasure(document, measure).measFlags0 & kMeas0Expressions) != 0;
}

} // namespace expression_fixture
