// The score the region tests work on: four staves and six measures of different lengths, two
// staff sets, and staff 2 in its own 3/8 in measure 2.
//
//   measure    1     2     3     4     5     6
//   time      4/4   3/4   2/4   4/4   6/8   4/4
//   EDU       4096  3072  2048  4096  3072  4096    (staff 2 in measure 2: 1536)
#pragma once

#include "FrameworkTest.h"

#include "host/records_score.h"
#include "host/tags.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviRegion.h"
#include "simhost/Host.h"
#include "simhost/StaffLists.h"

#include <cstring>
#include <string>
#include <vector>

namespace region_test {

using simhost::Host;

// Builds the score shared by the region tests and gives them short ways to make regions and read
// them back as text. NewScore writes measures, one staff's own time signature and two staff sets
// into a new document, and RegionTest does this before each test. Points and Span make regions
// from plain numbers, while Slots and the other Span turn a region into strings, so that a failed
// comparison shows the whole extent.
constexpr uint16_t kSet1 = simhost::kFirstStaffSetList;     // staves 4, 2
constexpr uint16_t kSet2 = simhost::kFirstStaffSetList + 1; // staves 3, 1
constexpr int16_t kStaves = 4;
// NewScore writes one record for each of these measures, so a greater number needs further
// PutMeasure calls.
constexpr int16_t kMeasures = 6;
// Greater than the position of any entry in a measure, so a region that ends here includes a grace
// note at the measure's very end.
constexpr fourbyte kEnd = kEndOfMeasure;

// Copies the memory of the record as it is, so T must be a plain type without pointers to data of
// its own.
template <class T> std::vector<uint8_t> Bytes(const T& record) {
    std::vector<uint8_t> bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

// A measure of beats x divBeat EDU.
inline void PutMeasure(int16_t document, int16_t measure, int16_t beats, int16_t divBeat) {
    EDTMeasureSpec2014 spec{};
    spec.beats = beats;
    spec.divBeat = divBeat;
    EDataID id{};
    id.word[0] = uint16_t(measure);
    ASSERT_TRUE(Host::Get().PutRecord(document, tag::Meas, id, Bytes(spec)));
}

// The fixture score in a new document, which becomes current.
inline int16_t NewScore(const std::string& title) {
    const int16_t document = Host::Get().NewDocument(title);
    Host::Get().SetScoreSize(document, kStaves, kMeasures);
    PutMeasure(document, 1, 4, 1024);
    PutMeasure(document, 2, 3, 1024);
    PutMeasure(document, 3, 2, 1024);
    PutMeasure(document, 4, 4, 1024);
    // Six beats of 512 EDU make 3072, the same length as the 3/4 of measure 2.
    PutMeasure(document, 5, 6, 512);
    PutMeasure(document, 6, 4, 1024);
    EDTMeasureFloat2014 own{};
    own.floatFlags = kFloatTime;
    // Three beats of 512 EDU are 1536, half the 3072 of the score's measure, so a position on
    // staff 2 counts double in global terms.
    own.beats = 3;
    own.divBeat = 512;
    EDataID id{};
    // Here the staff comes first and the measure second, unlike the measure record, which has its
    // measure in the first word.
    id.word[0] = 2; // staff
    id.word[1] = 2; // measure
    // EXPECT is used because ASSERT only works in functions that return void.
    EXPECT_TRUE(Host::Get().PutRecord(document, tag::MeasFloat, id, Bytes(own)));
    // The order gives the slots: staff 4 is slot 1 and staff 2 is slot 2.
    EXPECT_TRUE(simhost::SetStaffList(document, kSet1, {4, 2}));
    EXPECT_TRUE(simhost::SetStaffList(document, kSet2, {3, 1}));
    return document;
}

// Both ends get the same list. Nothing is sorted, so a test can let the slots run from 2 to 1.
inline EREGION Points(uint16_t list, int16_t startSlot, int16_t startMeas, fourbyte startPos, int16_t endSlot,
                      int16_t endMeas, fourbyte endPos) {
    return {{list, startSlot, startMeas, startPos}, {list, endSlot, endMeas, endPos}};
}

// A region of the current document on slots 1-2 of list 0.
inline TaviRegion Span(int16_t startMeas, fourbyte startPos, int16_t endMeas, fourbyte endPos) {
    TaviRegion region;
    const EREGION points = Points(0, 1, startMeas, startPos, 2, endMeas, endPos);
    region.Init(&points);
    return region;
}

inline std::string Text(const EMUSICPOINT& point) {
    const fourbyte pos = point.pos;
    return std::to_string(point.meas) + ":" + (pos == kEnd ? std::string("end") : std::to_string(pos));
}

// "list/slot-list/slot"
inline std::string Slots(const TaviRegion& region) {
    return std::to_string(region.start.iuList) + "/" + std::to_string(region.start.slot) + "-" +
           std::to_string(region.end.iuList) + "/" + std::to_string(region.end.slot);
}

// "measure:position-measure:position" ("end" for 0x7FFFFFFF)
inline std::string Span(const TaviRegion& region) {
    return Text(region.start) + "-" + Text(region.end);
}

inline std::string PendingText() {
    // Gives an empty string both when no exception is pending and when it is of another type; the
    // exception stays pending.
    const auto* error = dynamic_cast<const TaviAppError*>(Tavi::pException);
    return error ? std::string(error->GetWhere()) + ": " + error->GetText() : std::string();
}

class RegionTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        document_ = NewScore("Score");
    }

    // Kept because tests create further scores, after which the current document is no longer this
    // one.
    int16_t document_ = 0;
};

} // namespace region_test
