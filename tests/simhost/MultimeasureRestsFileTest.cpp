// Multimeasure rests in score files: the readable form read into records and written back, rests
// it cannot express kept in the generic form, malformed lists refused.
#include "RecordCalls.h"
#include "testsupport/DocumentDiff.h"

#include "host/mmrest.h"
#include "simhost/Host.h"
#include "simhost/ScoreFile.h"
#include "testsupport/HostTest.h"

#include <gmock/gmock.h>

#include <cstring>

using namespace simhost_test;
using nlohmann::json;
using simhost::Host;
using ::testing::HasSubstr;

namespace {

// Loads scores whose multimeasure rests are given in a readable JSON form, compares the stored
// records field by field, and saves them again. A rest is keyed by its first measure, and its
// record keeps the measure after the last one as end mark. Records that do not fit the readable
// form have to survive a save and a load through the generic record list. Bad input has to fail
// the load with a telling message.
class MultimeasureRestFiles : public testsupport::HostTest {
protected:
    static EDTMultimeasureRest Rest(const Bytes& bytes) {
        EDTMultimeasureRest rest{};
        // Copies no more than either side holds, so a short record leaves the remaining fields
        // zero.
        std::memcpy(&rest, bytes.data(), std::min(bytes.size(), sizeof rest));
        return rest;
    }
};

TEST_F(MultimeasureRestFiles, TheReadableFormBecomesTheRecordAndIsWrittenBack) {
    const json rests = json::array({
        {{"first", 3},
         {"last", 6},
         {"width", 300},
         {"shape", 2},
         {"minLength", 2},
         {"symbolLimit", 9},
         {"barAdjust", {4, -2}},
         {"useSymbols", true}},
        {{"first", 8}, {"last", 8}, {"look", {1, 2, 3}}, {"value20", 5}, {"flags", 2}},
    });
    const auto loaded = simhost::LoadScore({{"measures", 10}, {"multimeasureRests", rests}});
    ASSERT_TRUE(loaded) << loaded.error;
    const auto stored = Host::Get().GetRecord(loaded.document, tag::MultimeasureRest, Id(3, 0));
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), sizeof(EDTMultimeasureRest));
    const EDTMultimeasureRest rest = Rest(*stored);
    // The end mark is exclusive: last 6 is stored as 7.
    EXPECT_EQ(rest.endMeas, 7);
    EXPECT_EQ(rest.measWidth, 300);
    EXPECT_EQ(rest.shapeID, 2);
    EXPECT_EQ(rest.minLength, 2);
    EXPECT_EQ(rest.symbolLimit, 9);
    EXPECT_EQ(rest.barAdjust1, 4);
    EXPECT_EQ(rest.barAdjust2, -2);
    // The useSymbols field is a bit of restFlags with a name of its own. The other bits travel in
    // the flags field, as the second rest shows.
    EXPECT_EQ(rest.restFlags, kMMRestUseSymbols);
    const EDTMultimeasureRest second = Rest(*Host::Get().GetRecord(loaded.document, tag::MultimeasureRest, Id(8, 0)));
    // The look list fills consecutive fields, and look12 takes its second value.
    EXPECT_EQ(second.look12, 2);
    EXPECT_EQ(second.value20, 5);
    EXPECT_EQ(second.restFlags, kMMRestFlagBit1);

    const json saved = simhost::SaveScore(loaded.document);
    // Equality with the input also shows that fields the input left out are not written, such as
    // the width of the second rest.
    EXPECT_EQ(saved["multimeasureRests"], rests);
    for (const json& record : saved["records"])
        EXPECT_NE(record["tag"], "O\\x02XI");
}

TEST_F(MultimeasureRestFiles, RestsTheFormCannotExpressStayGeneric) {
    const int16_t document = Host::Get().NewDocument("Rests");
    Host::Get().PutRecord(document, tag::MultimeasureRest, Id(2, 0), {1, 2, 3}); // a short record
    // This record has the full size, but the second word of its key is 1, which a form keyed by
    // the first measure alone cannot carry. Its end mark of 0 would also put the last measure
    // before the first.
    Host::Get().PutRecord(document, tag::MultimeasureRest, Id(4, 1), Bytes(sizeof(EDTMultimeasureRest), 0));
    const json saved = simhost::SaveScore(document);
    EXPECT_FALSE(saved.contains("multimeasureRests"));
    int generic = 0;
    for (const json& record : saved["records"])
        generic += record["tag"] == "O\\x02XI";
    EXPECT_EQ(generic, 2);
    const auto loaded = simhost::LoadScore(saved);
    ASSERT_TRUE(loaded) << loaded.error;
    // The generic entries have to restore both records, including the three-byte one, with nothing
    // padded or dropped.
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(loaded.document), simhost::DocumentJson(document));
}

TEST_F(MultimeasureRestFiles, MalformedRestsAreRefused) {
    // The end mark is last + 1 in 16 signed bits, so a last measure of 0x7FFF would need 32768,
    // one more than fits. The flags value 1 is refused because that bit belongs to useSymbols, and
    // two ways to set it could contradict each other.
    const struct {
        const char* sentence;
        json rests;
        const char* message;
    } cases[] = {
        {"a list that is not an array", json::object(), "not an array"},
        {"a rest without its last measure", json::array({{{"first", 2}}}), "needs first and last"},
        {"a last measure before the first", json::array({{{"first", 4}, {"last", 3}}}), "out of range"},
        {"a first measure of 0", json::array({{{"first", 0}, {"last", 3}}}), "out of range"},
        {"an end mark that does not fit", json::array({{{"first", 2}, {"last", 0x7FFF}}}), "out of range"},
        {"an unknown field", json::array({{{"first", 2}, {"last", 3}, {"colour", 1}}}), "unknown field"},
        {"the symbols bit among the flags", json::array({{{"first", 2}, {"last", 3}, {"flags", 1}}}), "useSymbols"},
        {"a width beyond 16 bits", json::array({{{"first", 2}, {"last", 3}, {"width", 40000}}}), "out of range"},
        {"two bar adjustments needed", json::array({{{"first", 2}, {"last", 3}, {"barAdjust", {1}}}}), "needs 2"},
        {"an adjustment beyond 16 bits", json::array({{{"first", 2}, {"last", 3}, {"barAdjust", {1, -40000}}}}),
         "out of range"},
        {"a rest given twice", json::array({{{"first", 2}, {"last", 3}}, {{"first", 2}, {"last", 5}}}), "twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        const auto loaded = simhost::LoadScore({{"measures", 4}, {"multimeasureRests", c.rests}});
        EXPECT_FALSE(loaded);
        // Matches only a part of the message, so its remaining wording is free to change.
        EXPECT_THAT(loaded.error, HasSubstr(c.message));
    }
}

} // namespace
