// The clef array 'ot95' read and written as the document's clef definitions 'gbcf': both forms
// read the same definitions, so a definition written through the array is the one a later read of
// the definition finds.
#include "RecordCalls.h"

#include "host/clefs.h"
#include "simhost/Host.h"
#include "testsupport/HostTest.h"

#include <gmock/gmock.h>

#include <numeric>

using namespace simhost_test;
using simhost::Host;
using ::testing::ElementsAreArray;

namespace {

constexpr size_t kDefinitionBytes = sizeof(EDTClefDef2012);
constexpr uint16_t kDefaultDefinitions = 4; // a new document's treble, alto, tenor and bass clefs

class ClefArrayView : public testsupport::HostTest {
protected:
    void SetUp() override {
        testsupport::HostTest::SetUp();
        document = Host::Get().NewDocument("Clefs");
    }
    // The array's pieces joined as the framework's chunked read joins them.
    static Bytes Array() {
        Bytes joined, piece;
        EDataID id = Id(kClefArrayNumber, 0);
        if (!Load(tag::ClefArray, id, piece)) return joined;
        for (;;) {
            joined.insert(joined.end(), piece.begin(), piece.end());
            if (!Next(tag::ClefArray, id) || id.word[0] != kClefArrayNumber || !Load(tag::ClefArray, id, piece))
                return joined;
        }
    }
    Bytes Definitions() const {
        Bytes joined;
        for (uint16_t index = 0;; ++index) {
            const auto bytes = Host::Get().GetRecord(document, tag::Clef, Id(index));
            if (!bytes) return joined;
            joined.insert(joined.end(), bytes->begin(), bytes->end());
        }
    }
    int16_t document = 0;
};

TEST_F(ClefArrayView, TheArrayReadsTheDefinitionsInTwelveBytePieces) {
    const Bytes array = Array();
    ASSERT_EQ(array.size(), kDefaultDefinitions * kDefinitionBytes);
    EXPECT_THAT(array, ElementsAreArray(Definitions()));
    Bytes piece;
    ASSERT_TRUE(Load(tag::ClefArray, Id(kClefArrayNumber, 6), piece));
    EXPECT_EQ(piece.size(), 8u) << "the last piece holds what is left";
    EXPECT_FALSE(Load(tag::ClefArray, Id(kClefArrayNumber, 7), piece));
    EDataID last = Id(0xFFFF, 0xFFFF);
    ASSERT_TRUE(Previous(tag::ClefArray, last));
    EXPECT_EQ(last.word[1], 6);
}

TEST_F(ClefArrayView, APieceWrittenGoesIntoTheDefinitionsItCovers) {
    Bytes expected = Definitions();
    Bytes piece(12);
    std::iota(piece.begin(), piece.end(), uint8_t(100));
    EDataID id = Id(kClefArrayNumber, 1); // bytes 12-23: the end of definition 0, the start of 1
    ASSERT_TRUE(Save(tag::ClefArray, id, piece));
    std::copy(piece.begin(), piece.end(), expected.begin() + 12);
    EXPECT_THAT(Definitions(), ElementsAreArray(expected));
    EXPECT_THAT(Array(), ElementsAreArray(expected));

    id = Id(kClefArrayNumber, 7);
    EXPECT_FALSE(Save(tag::ClefArray, id, piece)) << "the array does not grow";
    EXPECT_THAT(Definitions(), ElementsAreArray(expected));
}

TEST_F(ClefArrayView, AnArrayMadeForTheDocumentIsAnsweredInstead) {
    const Bytes own(12, 7);
    EDataID id = Id(kClefArrayNumber, 0);
    ASSERT_TRUE(Create(tag::ClefArray, id, own));
    EXPECT_THAT(Array(), ElementsAreArray(own));
    EXPECT_EQ(Definitions().size(), kDefaultDefinitions * kDefinitionBytes) << "the definitions stay";
}

} // namespace
