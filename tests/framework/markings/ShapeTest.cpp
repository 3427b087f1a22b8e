// TaviShape: two shapes are the same when they draw the same.
#include "FrameworkTest.h"

#include "host/functions.h"
#include "host/shapes.h"
#include "markings/TaviShape.h"
#include "markings/TaviText.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "simhost/Host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// A shape of two 8-byte instructions and two 16-byte path data items after its header.
constexpr size_t kInstructions = 132, kPathData = 148, kSize = 180;

std::vector<uint8_t> BaseShape() {
    std::vector<uint8_t> bytes(kSize, 0);
    EDTShape2014b header{};
    // header2 begins at byte 2 of the record, so this 7 stands at byte 12, which the table below
    // addresses as 2 + 10.
    header.header2[10] = 7;
    header.marker114 = 1;
    header.instructionOffset = kInstructions;
    header.pathDataOffset = kPathData;
    header.instructionCount = 2;
    header.pathDataCount = 2;
    std::memcpy(bytes.data(), &header, sizeof header);
    for (size_t i = 0; i < 2; ++i) {
        bytes[kInstructions + 8 * i] = uint8_t(1 + i); // opcode
        bytes[kInstructions + 8 * i + 3] = 2;          // kind
        bytes[kInstructions + 8 * i + 4] = 9;          // argument
        // The two values differ, so a comparison that mixed up the items would show. They are
        // copied in with memcpy because 148 is not a multiple of 8 and a double may not be written
        // there through a pointer.
        const double value = 1.5 * double(i + 1);
        std::memcpy(&bytes[kPathData + 16 * i], &value, sizeof value);
        bytes[kPathData + 16 * i + 8] = 4;  // integer
        bytes[kPathData + 16 * i + 12] = 1; // marker
    }
    return bytes;
}

void PutDouble(std::vector<uint8_t>& bytes, size_t at, double value) {
    std::memcpy(&bytes[at], &value, sizeof value);
}

class ShapeTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        simhost::Host::Get().NewDocument("Shapes");
    }

    // Fills the shape straight from bytes, with no record in the host. The number 1 names nothing
    // stored; it merely gives the shape a key.
    static TaviShape Over(const std::vector<uint8_t>& bytes) {
        TaviShape shape(1);
        shape.CopyEnigmaData(bytes.data(), bytes.size());
        return shape;
    }
};

TEST_F(ShapeTest, ShapesAreTheSameWhenTheyDrawTheSame) {
    struct Row {
        const char* sentence;
        // Edits a fresh copy of the base bytes in place; the row then tells whether the edited
        // shape still draws the same.
        std::function<void(std::vector<uint8_t>&)> change;
        bool same;
    };
    // Bytes 140 and 164: the rows change the second instruction and the second path item, so a
    // comparison that stopped after the first of each would fail the rows expecting a difference.
    const size_t instruction1 = kInstructions + 8, item1 = kPathData + 16;
    // The rows come in pairs around each rule. The word at 114 and the path markers count just as
    // zero or non-zero: 1 against 5 is the same, 1 against 0 is not. Of an instruction, bytes 2
    // and 7 are ignored while 0, 3 and 5 matter.
    const Row rows[] = {
        {"identical shapes", [](auto&) {}, true},
        {"the first header word is not compared", [](auto& b) { b[0] = 0x55; }, true},
        {"another header byte", [](auto& b) { b[2 + 10] = 8; }, false},
        {"another non-zero word at 114", [](auto& b) { b[114] = 5; }, true},
        {"a zero word at 114", [](auto& b) { b[114] = 0; }, false},
        {"an instruction byte that does not draw", [&](auto& b) { b[instruction1 + 2] = 3; }, true},
        {"an instruction's tail", [&](auto& b) { b[instruction1 + 7] = 3; }, true},
        {"another opcode", [&](auto& b) { b[instruction1] = 9; }, false},
        {"another kind", [&](auto& b) { b[instruction1 + 3] = 1; }, false},
        {"another argument", [&](auto& b) { b[instruction1 + 5] = 1; }, false},
        {"another path value", [&](auto& b) { PutDouble(b, item1, 2.0); }, false},
        {"another path integer", [&](auto& b) { b[item1 + 8] = 5; }, false},
        {"another non-zero path marker", [&](auto& b) { b[item1 + 12] = 6; }, true},
        {"a zero path marker", [&](auto& b) { b[item1 + 12] = 0; }, false},
        {"a path item's tail", [&](auto& b) { b[item1 + 15] = 6; }, true},
    };
    const TaviShape base = Over(BaseShape());
    for (const Row& row : rows) {
        // Rebuilt for each row, so that one row's change does not carry over into the next.
        std::vector<uint8_t> bytes = BaseShape();
        row.change(bytes);
        EXPECT_EQ(base.IsSame(Over(bytes)) != 0, row.same) << row.sentence;
        // The comparison has to be symmetric; a check that looked at just one side's markers or
        // counts would pass one way and fail the other.
        EXPECT_EQ(Over(bytes).IsSame(base) != 0, row.same) << row.sentence << " (the other way round)";
    }
}

TEST_F(ShapeTest, UnorderedValuesAndOtherSizesDiffer) {
    std::vector<uint8_t> bytes = BaseShape();
    // Both sides hold the very same bytes, so a false result shows that path values are compared
    // as doubles and not as memory.
    PutDouble(bytes, kPathData, std::nan(""));
    EXPECT_FALSE(Over(bytes).IsSame(Over(bytes))) << "a NaN is never equal";
    std::vector<uint8_t> longer = BaseShape();
    // One zero byte after the last path item, 181 bytes against 180. Offsets, counts and lists are
    // untouched, yet the size alone makes the shapes differ.
    longer.push_back(0);
    EXPECT_FALSE(Over(BaseShape()).IsSame(Over(longer)));
    EXPECT_FALSE(Over(longer).IsSame(Over(BaseShape())));
}

TEST_F(ShapeTest, ListsOutsideTheRecordAreComparedByteForByte) {
    std::vector<uint8_t> bytes = BaseShape();
    // 220 in a record of 180 bytes, so the path list starts past the end.
    const int32_t beyond = int32_t(kSize + 40);
    std::memcpy(&bytes[offsetof(EDTShape2014b, pathDataOffset)], &beyond, sizeof beyond);
    const TaviShape broken = Over(bytes);
    // The instruction list itself still lies inside the record, but one bad list is enough to make
    // both accessors answer null.
    EXPECT_EQ(broken.Instruction(0), nullptr);
    EXPECT_EQ(broken.PathData(0), nullptr);
    EXPECT_TRUE(broken.IsSame(Over(bytes)));
    std::vector<uint8_t> other = bytes;
    // The same kind of byte is ignored in the table above. Here it counts, because without usable
    // lists the comparison falls back to the whole record.
    other[kInstructions + 2] = 3; // would not count in a well-formed shape
    EXPECT_FALSE(broken.IsSame(Over(other)));

    const TaviShape base = Over(BaseShape());
    ASSERT_NE(base.Instruction(1), nullptr);
    // The base opcode is 1 + index, so instruction 1 has opcode 2. Index 2 equals the count and is
    // already outside, as is a negative index.
    EXPECT_EQ(base.Instruction(1)[0], 2);
    EXPECT_EQ(base.Instruction(2), nullptr);
    EXPECT_EQ(base.PathData(-1), nullptr);
}

TEST_F(ShapeTest, OnlyShapesCompareWithShapes) {
    const TaviText text(tag::BlockText, 1, 0);
    // The comparison takes any TaviEnigmaData, so a wrong type is found at run time: the result is
    // false and an exception is left pending that names the method by its full signature.
    EXPECT_FALSE(Over(BaseShape()).IsSame(text));
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_STREQ(Tavi::pException->GetWhere(),
                 "virtual tbool TaviShape::IsSame(const TaviEnigmaData &, TaviEnigmaCache &) const");
}

TEST_F(ShapeTest, LoadingGoesThroughTheRawRecord) {
    simhost::Host& host = simhost::Host::Get();
    const int16_t document = host.CurrentDocument();
    // A shape is found by the first of the four key numbers; the others stay 0.
    const auto key = [](utwobyte number) { return EDataID{{number, 0, 0, 0}}; };
    const std::vector<uint8_t> drawn = BaseShape();
    // Eight bytes longer than the bare header, so the second row can tell a load that cuts an
    // empty shape down to 132 bytes from one that returns the record as stored.
    const std::vector<uint8_t> zeros(140, 0);
    const std::vector<uint8_t> emptyRaw(sizeof(EDTRawShape), 0);
    ASSERT_TRUE(host.PutRecord(document, tag::Shape, key(1), drawn));
    ASSERT_TRUE(host.PutRecord(document, tag::Shape, key(2), zeros));
    ASSERT_TRUE(host.PutRecord(document, tag::Shape, key(3), drawn));
    // Shape 3 has the same drawn bytes as shape 1 and differs just by this raw record, so its
    // empty result must come from there.
    ASSERT_TRUE(host.PutRecord(document, tag::RawShape, key(3), emptyRaw)); // said to be empty
    struct Row {
        utwobyte number;
        bool loads;
        std::vector<uint8_t> bytes;
    };
    const Row rows[] = {
        {1, true, drawn},
        {2, true, std::vector<uint8_t>(132, 0)}, // an empty shape: the bare header
        {3, true, std::vector<uint8_t>(132, 0)}, // the raw record decides, not the shape's bytes
        {4, false, {}},                          // no such shape
    };
    for (const Row& row : rows) {
        TaviShape shape(row.number);
        ASSERT_EQ(shape.Load() != 0, row.loads) << row.number;
        // A failed load has no bytes to compare.
        if (!row.loads) continue;
        const auto* bytes = static_cast<const uint8_t*>(shape.DataBuffer());
        // Building the vector from DataSize compares length and content together: 180 bytes for
        // shape 1, 132 for shapes 2 and 3.
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + shape.DataSize()), row.bytes) << row.number;
    }

    // A loaded shape answers at once, even once its records are gone.
    TaviShape loaded(1);
    ASSERT_TRUE(loaded.Load());
    EDataID id = key(1);
    ASSERT_TRUE(FX_DeleteEData(tag::Shape, &id, kHostInterfaceVersion));
    EXPECT_TRUE(loaded.Load());
    // A new object has nothing loaded and has to ask the host, which proves that the record is
    // really gone and that the answer above came from the object's own data.
    EXPECT_FALSE(TaviShape(1).Load());
}

} // namespace
