// Readable forms of marking records in score files: each kind round-trips byte for byte, a
// hand-written item gives the structure's bytes, and records of another size stay in hex.
#include "Changes.h"
#include "testsupport/DocumentDiff.h"
#include "testsupport/ReadableKinds.h"

#include "host/frames.h"
#include "host/smart_shapes.h"
#include "host/tags.h"
#include "simhost/Host.h"
#include "simhost/ScoreFile.h"
#include "testsupport/HostTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <vector>

using nlohmann::json;
using simhost::Host;

namespace {

// Checks how marking records travel between a host document and a score file. Most tests put raw
// bytes into a document, save it as JSON, and for the round trips load that into a second document
// and compare the records. Others start from hand-written JSON and look at the structures it gives
// or at the error it is refused with. The last one feeds such items to the change list, with no
// document involved.
class ScoreFileMarkings : public testsupport::HostTest {};

// list is the name of the array in the score file. size has to be the exact size the readable form
// expects, because a record of another size is written as hex under records instead.
struct Kind {
    const char* list;
    uint32_t tag;
    std::vector<uint16_t> key; // significant words of the record's key
    size_t size;
};

const Kind kKinds[] = {
    {"tuplets", tag::Tuplet, {7, 0, 0}, 30},
    {"tieStarts", tag::TieStart, {7, 0, 0}, 30},
    {"tieEnds", tag::TieEnd, {7, 0, 1}, 30},
    {"articulations", tag::Articulation, {9, 0, 0}, 14},
    {"articulationDefinitions", tag::ArticulationDefinition, {3, 0}, 60},
    {"smartShapes", tag::SmartShape, {2, 0}, 92},
    {"centerShapes", tag::CenterShape, {2, 1, 0}, 30},
    {"smartShapeMeasures", tag::SmartShapeMeas, {4, 1}, 12},
    {"smartShapeEntries", tag::SmartShapeAssign, {9, 0, 0}, 10},
    {"pageTexts", tag::PageText, {1, 0}, 24},
    {"staffGroups", tag::StaffGroup, {0, 3, 0}, 36},
};

// Words that are not given stay zero, and more than four are ignored, so a short key from the
// table can be used as it is.
EDataID Id(const std::vector<uint16_t>& words) {
    EDataID id{};
    for (size_t i = 0; i < words.size() && i < 4; ++i)
        id.word[i] = words[i];
    return id;
}

// Bytes that differ from field to field, and are not all zero.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    // The sum wraps at 256. As 7 is odd, no value repeats within 256 bytes, so in the largest
    // record here, 92 bytes, two swapped bytes would show. Seed 1 gives 1, 8, 15 and so on.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(seed + i * 7);
    return bytes;
}

TEST_F(ScoreFileMarkings, EachKindIsWrittenReadablyAndReadsBackToTheSameBytes) {
    auto& host = Host::Get();
    const int16_t document = host.NewDocument("Markings");
    host.SetScoreSize(document, 2, 4);
    // Each kind gets its own seed, from 1 for tuplets to 11 for staffGroups, so records of equal
    // size, such as tuplets and tieStarts, still differ.
    uint8_t seed = 1;
    for (const Kind& kind : kKinds)
        ASSERT_TRUE(host.PutRecord(document, kind.tag, Id(kind.key), Pattern(kind.size, seed++))) << kind.list;

    const json saved = simhost::SaveScore(document);
    // A fatal failure inside the helper would return from the helper only; the macro makes it end
    // this test too.
    ASSERT_NO_FATAL_FAILURE(testsupport::ExpectEachKindWrittenReadably(saved, kKinds));

    const auto loaded = simhost::LoadScore(saved);
    ASSERT_TRUE(loaded) << loaded.error;
    // Starting over at 1 makes the second loop build the same pattern for each kind as the first
    // one stored.
    seed = 1;
    for (const Kind& kind : kKinds)
        EXPECT_EQ(host.GetRecord(loaded.document, kind.tag, Id(kind.key)), Pattern(kind.size, seed++)) << kind.list;
    // Saving the loaded document again checks the rest of the file as well, beyond the records
    // compared one by one.
    EXPECT_SAME_DOCUMENT(simhost::SaveScore(loaded.document), saved);
}

TEST_F(ScoreFileMarkings, AHandWrittenTupletAndSmartShapeGiveTheirStructures) {
    const auto loaded = simhost::LoadScore(json::parse(R"({
        "staves": 1, "measures": 2,
        "tuplets": [{"entry": 5, "inci": 0, "number": 3, "unit": 512, "referenceNumber": 2, "referenceUnit": 512}],
        "smartShapes": [{"id": 1, "inci": 0, "shapeType": 1, "left.staff": 1, "left.measure": 1,
                         "right.staff": 1, "right.measure": 2, "right.value": 2048, "right.y": -12}]})"));
    ASSERT_TRUE(loaded) << loaded.error;
    auto& host = Host::Get();
    const auto tuplet = host.GetRecord(loaded.document, tag::Tuplet, Id({5, 0, 0}));
    ASSERT_TRUE(tuplet);
    EDTTuplet2005 readTuplet{};
    // The bytes are copied into a real structure because a byte vector's storage does not hold an
    // object of that type to read through a cast pointer.
    std::memcpy(&readTuplet, tuplet->data(), sizeof readTuplet);
    EXPECT_EQ(readTuplet.number, 3);
    EXPECT_EQ(readTuplet.referenceNumber, 2);
    EXPECT_EQ(readTuplet.unit, 512);
    const auto shape = host.GetRecord(loaded.document, tag::SmartShape, Id({1, 0}));
    ASSERT_TRUE(shape);
    // Checked before the copy below, which reads the full size of the structure from the record.
    ASSERT_EQ(shape->size(), sizeof(EDTSmartShape));
    EDTSmartShape readShape{};
    std::memcpy(&readShape, shape->data(), sizeof readShape);
    EXPECT_EQ(readShape.shapeType, 1);
    EXPECT_EQ(readShape.right.measure, 2);
    EXPECT_EQ(readShape.right.value, 2048u);
    EXPECT_EQ(readShape.right.y, -12);
    // The file does not mention left.x, so it must come out as zero.
    EXPECT_EQ(readShape.left.x, 0);
}

// A category's name as the host keeps it: UTF-16 with its terminator in 12-byte records.
// Padded, the last record is filled to 12 bytes; else it is as long as the name needs.
void PutCategoryName(int16_t document, uint16_t id, const std::u16string& name, bool padded = true) {
    std::u16string units = name + u'\0';
    // Rounds up to whole records of six units. "Plug-In Data" is 12 units and 1 for the
    // terminator, so 13 becomes 18, which makes three records.
    if (padded) units.resize((units.size() + 5) / 6 * 6, u'\0');
    for (uint16_t chunk = 0; chunk * 6 < units.size(); ++chunk) {
        // Each unit takes two bytes. Unpadded, "Counts of rests" has 16 units with its terminator,
        // which gives records of 12, 12 and 8 bytes.
        std::vector<uint8_t> bytes(std::min<size_t>(12, (units.size() - chunk * 6) * 2));
        std::memcpy(bytes.data(), units.data() + chunk * 6, bytes.size());
        ASSERT_TRUE(Host::Get().PutRecord(document, tag::MarkingCategoryName, Id({id, chunk}), bytes));
    }
}

TEST_F(ScoreFileMarkings, CategoriesAreWrittenWithTheirNamesAndTheDefaultOnesOnlyWhenChanged) {
    auto& host = Host::Get();
    const auto bare = simhost::LoadScore(json::parse(R"({"staves": 1, "measures": 1})"));
    ASSERT_TRUE(bare) << bare.error;
    const int16_t document = bare.document;
    // Asserting this first on an untouched document means that whatever the later save lists comes
    // from the records put below.
    EXPECT_FALSE(simhost::SaveScore(document).contains("markingCategories")) << "the defaults are not written";

    std::vector<uint8_t> raw(36, 0);
    raw[0] = 4;  // type
    raw[2] = 1;  // text font 1
    raw[4] = 12; // size 12
    // 0x8F is the 143 expected as flags in the saved file.
    raw[32] = 0x8F;
    ASSERT_TRUE(host.PutRecord(document, tag::MarkingCategoryRaw, Id({8, 0}), raw));
    PutCategoryName(document, 8, u"Plug-In Data");
    ASSERT_TRUE(host.PutRecord(document, tag::MarkingCategoryRaw, Id({9, 0}), raw));
    PutCategoryName(document, 9, u"Counts of rests", false);
    // The name with its terminator fills exactly one record, so only name record 0 is replaced and
    // any later ones of the longer name stay in the document.
    PutCategoryName(document, 3, u"Tempo"); // a default category renamed to a shorter name
    const json saved = simhost::SaveScore(document);
    ASSERT_TRUE(saved.contains("markingCategories"));
    // Only the padded name carries paddedName, which is how loading knows the length of the last
    // name record. The renamed category 3 is not in this list, yet its name has to survive, as the
    // reload below checks.
    EXPECT_EQ(saved["markingCategories"],
              json::parse(R"([{"id": 8, "name": "Plug-In Data", "paddedName": true, "type": 4,
                                          "textFont": [1, 12, 0], "flags": 143},
                                         {"id": 9, "name": "Counts of rests", "type": 4,
                                          "textFont": [1, 12, 0], "flags": 143}])"));

    const auto loaded = simhost::LoadScore(saved);
    ASSERT_TRUE(loaded) << loaded.error;
    EXPECT_EQ(host.GetRecord(loaded.document, tag::MarkingCategoryRaw, Id({8, 0})), raw);
    // The name takes three records; the fourth comparison is between two absent ones and shows
    // that loading added none.
    for (uint16_t chunk = 0; chunk < 4; ++chunk)
        EXPECT_EQ(host.GetRecord(loaded.document, tag::MarkingCategoryName, Id({9, chunk})),
                  host.GetRecord(document, tag::MarkingCategoryName, Id({9, chunk})))
            << "name record " << chunk << " of the unpadded name";
    for (uint16_t chunk = 0; chunk < 4; ++chunk)
        EXPECT_EQ(host.GetRecord(loaded.document, tag::MarkingCategoryName, Id({3, chunk})),
                  host.GetRecord(document, tag::MarkingCategoryName, Id({3, chunk})))
            << "name record " << chunk << " of the renamed category";
    EXPECT_SAME_DOCUMENT(simhost::SaveScore(loaded.document), saved);
}

TEST_F(ScoreFileMarkings, ARecordOfAnotherSizeStaysInHex) {
    auto& host = Host::Get();
    const int16_t document = host.NewDocument("Short");
    // Three bytes instead of the 24 of a page text, so no readable item can stand for them without
    // losing the true length.
    ASSERT_TRUE(host.PutRecord(document, tag::PageText, Id({1, 0}), {1, 2, 3}));
    const json saved = simhost::SaveScore(document);
    EXPECT_FALSE(saved.contains("pageTexts"));
    ASSERT_EQ(saved["records"].size(), 1u);
    EXPECT_EQ(saved["records"][0]["bytes"], "010203");
}

TEST_F(ScoreFileMarkings, BadItemsAreRefusedWithTheirPath) {
    // Each file has one thing wrong, and the error starts with the path to it, with list items
    // counted from 0. The repeated page text is therefore reported at its second occurrence,
    // /pageTexts/1.
    const struct {
        const char* file;
        const char* error;
    } rows[] = {
        {R"({"tuplets": [{"entry": 5, "inci": 0, "numbr": 3}]})", "/tuplets/0/numbr: unknown field"},
        {R"({"tuplets": [{"inci": 0}]})", "/tuplets/0/entry: missing"},
        {R"({"articulations": [{"entry": 1, "inci": 0, "definition": 40000}]})",
         "/articulations/0/definition: out of range (-32768..32767)"},
        {R"({"articulations": [{"entry": 1, "inci": 0, "values": [1, 2]}]})",
         "/articulations/0/values: needs a list of 5 numbers"},
        {R"({"pageTexts": [{"page": 1, "inci": 0}, {"page": 1, "inci": 0}]})",
         "/pageTexts/1: the record is given twice"},
        {R"({"pageTexts": {}})", "/pageTexts: not an array"},
        {R"({"markingCategories": [{"id": 9}]})", "/markingCategories/0/name: not a name of at most 127 units"},
        {R"({"markingCategories": [{"id": 9, "name": "A", "textFont": [1, 12]}]})",
         "/markingCategories/0/textFont: needs a list of 3 numbers"},
    };
    for (const auto& row : rows) {
        const auto result = simhost::LoadScore(json::parse(row.file));
        EXPECT_FALSE(result) << row.file;
        EXPECT_EQ(result.error, row.error) << row.file;
    }
    // A refused file must not leave a half-filled document open; the test opens none itself, so
    // the host has to end up with none.
    EXPECT_TRUE(Host::Get().Documents().empty());
}

TEST_F(ScoreFileMarkings, TheChangeListTellsReadableItemsByTheirKeys) {
    const json before = json::parse(R"({"pageTexts": [{"page": 1, "inci": 0, "hOffset": 10},
                                                      {"page": 2, "inci": 0, "hOffset": 20}]})");
    // The added item stands between the other two, so page 2 moves from index 1 to 2. Matched by
    // page and inci, it shows only its changed hOffset.
    const json after = json::parse(R"({"pageTexts": [{"page": 1, "inci": 0, "hOffset": 10},
                                                     {"page": 1, "inci": 1, "hOffset": 15},
                                                     {"page": 2, "inci": 0, "hOffset": 25}]})");
    std::ostringstream out;
    hostsim::ReportChanges(before, after, out);
    EXPECT_EQ(out.str(), "added: pageTexts page 1, inci 1: {\"hOffset\":15,\"inci\":1,\"page\":1}\n"
                         "changed: pageTexts page 2, inci 0: hOffset: 20 -> 25\n"
                         "summary: 1 added, 0 removed, 1 changed\n");
}

} // namespace
