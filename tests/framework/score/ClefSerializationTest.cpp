// Clef definitions carried to another document through their serialization: the shape of a shape
// clef becomes a shape of the target document, the clef's own font goes by name.
#include "FrameworkTest.h"

#include "host/clefs.h"
#include "host/shapes.h"
#include "host/tags.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviClef.h"
#include "simhost/Documents.h"
#include "simhost/Host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using simhost::Host;

constexpr utwobyte kShapeClef = 1, kFontClef = 2;
constexpr uint16_t kSourceShape = 4;
constexpr utwobyte kDocumentFontClef = 3;

// A shape record: its header and one instruction.
std::vector<uint8_t> ShapeBytes() {
    std::vector<uint8_t> bytes(140, 0);
    EDTShape2014b header{};
    header.marker114 = 1;
    header.instructionOffset = 132;
    header.pathDataOffset = 140;
    header.instructionCount = 1;
    std::memcpy(bytes.data(), &header, sizeof header);
    bytes[132] = 3;
    bytes[136] = 9;
    return bytes;
}

class ClefSerialization : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        source = Host::Get().NewDocument("Source");
        target = Host::Get().NewDocument("Target");
        // The same font numbered 5 in the source and 6 in the target.
        simhost::DocumentServices::Get().AddFont(source, u"Garamond");
        simhost::DocumentServices::Get().AddFont(target, u"Baskerville");
        garamondInTarget = simhost::DocumentServices::Get().AddFont(target, u"Garamond");
        garamondInSource = simhost::DocumentServices::Get().AddFont(source, u"Garamond");
        ASSERT_TRUE(Host::Get().PutRecord(source, tag::Shape, EDataID{{kSourceShape, 0, 0, 0}}, ShapeBytes()));
        EDTClefDef2012 shaped{};
        shaped.character = 0xE050;
        shaped.shapeID = kSourceShape;
        shaped.flags = kClefDefIsShape;
        PutClef(kShapeClef, shaped);
        EDTClefDef2012 ownFont{};
        ownFont.character = 0xE062;
        ownFont.shapeID = kSourceShape; // not a shape clef: the number does not travel
        ownFont.fontID = garamondInSource;
        ownFont.fontSize = 24;
        ownFont.flags = kClefDefOwnFont;
        PutClef(kFontClef, ownFont);
    }
    void PutClef(utwobyte index, const EDTClefDef2012& definition) {
        std::vector<uint8_t> bytes(sizeof definition);
        std::memcpy(bytes.data(), &definition, sizeof definition);
        ASSERT_TRUE(Host::Get().PutRecord(source, tag::Clef, EDataID{{index, 0, 0, 0}}, bytes));
    }
    // The clef's serialization read in the source document.
    std::vector<uint8_t> Blob(utwobyte index) {
        Host::Get().SetCurrentDocument(source);
        TaviClef clef(index);
        EXPECT_TRUE(clef.Load());
        std::vector<uint8_t> blob(size_t(clef.GetSerializedSize()));
        EXPECT_TRUE(clef.GetSerialized(blob.data(), fourbyte(blob.size()), 0));
        Host::Get().SetCurrentDocument(target);
        return blob;
    }
    static EDTClefDef2012 Read(const TaviClef& clef) {
        EDTClefDef2012 record{};
        EXPECT_TRUE(clef.GetEnigmaData(&record, sizeof record));
        return record;
    }

    int16_t source = 0, target = 0;
    uint16_t garamondInSource = 0, garamondInTarget = 0;
};

TEST_F(ClefSerialization, AShapeClefTakesItsShapeIntoTheTargetDocument) {
    const std::vector<uint8_t> blob = Blob(kShapeClef);
    TaviClef copy(kShapeClef);
    ASSERT_TRUE(copy.PutSerialized(blob.data(), fourbyte(blob.size())));
    const EDTClefDef2012 record = Read(copy);
    const uint32_t character = record.character; // a copy: the packed field is not aligned for a reference
    EXPECT_EQ(character, 0xE050u);
    ASSERT_NE(record.shapeID, 0);
    const auto shape = Host::Get().GetRecord(target, tag::Shape, EDataID{{record.shapeID, 0, 0, 0}});
    ASSERT_TRUE(shape.has_value()) << "the shape was made in the target document";
    EXPECT_EQ(*shape, ShapeBytes());

    TaviClef again(kShapeClef);
    ASSERT_TRUE(again.PutSerialized(blob.data(), fourbyte(blob.size())));
    EXPECT_EQ(Read(again).shapeID, record.shapeID) << "the same shape is found, not made twice";
}

TEST_F(ClefSerialization, AClefWithItsOwnFontTakesTheTargetsNumberForTheName) {
    const std::vector<uint8_t> blob = Blob(kFontClef);
    TaviClef copy(kFontClef);
    ASSERT_TRUE(copy.PutSerialized(blob.data(), fourbyte(blob.size())));
    const EDTClefDef2012 record = Read(copy);
    EXPECT_EQ(record.fontID, garamondInTarget);
    EXPECT_EQ(record.fontSize, 24);
    EXPECT_EQ(record.shapeID, 0) << "a clef that is not a shape keeps no shape number";
    EXPECT_NE(garamondInTarget, garamondInSource);
}

TEST_F(ClefSerialization, OnlyWhatTheClefUsesIsTranslatedIntoTheTargetDocument) {
    // A clef in the document's font whose font word still holds a number: that word is not a font
    // reference and travels as it stands.
    EDTClefDef2012 documentFont{};
    documentFont.character = 0xE050;
    documentFont.fontID = garamondInSource;
    PutClef(kDocumentFontClef, documentFont);
    const std::vector<uint8_t> blob = Blob(kDocumentFontClef);
    // The target's clef of that index has a shape number of its own, which it is not using.
    EDTClefDef2012 stale{};
    stale.shapeID = 9;
    std::vector<uint8_t> bytes(sizeof stale);
    std::memcpy(bytes.data(), &stale, sizeof stale);
    ASSERT_TRUE(Host::Get().PutRecord(target, tag::Clef, EDataID{{kDocumentFontClef, 0, 0, 0}}, bytes));
    TaviClef copy(kDocumentFontClef);
    ASSERT_TRUE(copy.Load());
    ASSERT_TRUE(copy.PutSerialized(blob.data(), fourbyte(blob.size())));
    const EDTClefDef2012 record = Read(copy);
    EXPECT_EQ(record.fontID, garamondInSource);
    EXPECT_EQ(record.shapeID, 0) << "a clef that is not a shape keeps no shape number";
}

TEST_F(ClefSerialization, DependentsOfOldLayoutsAreRefused) {
    const std::vector<uint8_t> blob = Blob(kFontClef);
    TaviClef copy(kFontClef);
    copy.ChangeToStruct(0x10FFFFFF);
    EXPECT_FALSE(copy.PutSerializedDependentStruct(3, 2, blob.data(), 4));
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_EQ(Tavi::pException->GetCode(), kTaviSerialVersionFinaleError);
    EXPECT_EQ(
        std::string(Tavi::pException->GetWhere()).rfind("virtual tbool TaviClef::PutSerializedDependentStruct(", 0),
        0u);
    TaviClef clef(kFontClef);
    EXPECT_EQ(clef.GetSerializedDependentStruct(4, 2, nullptr, 0), 1) << "the closing zero byte";
    EXPECT_EQ(clef.GetSerializedDependentStruct(5, 2, nullptr, 0), 0) << "the list ends after 4";
}

} // namespace
