// The smart-shape options: their four custom lines travel with a settings copy and name equal
// lines of the document they are written into, made there when it has none.
#include "CustomLineFixture.h"
#include "FrameworkTest.h"

#include "host/option_records.h"
#include "host/smart_shapes.h"
#include "host/tags.h"
#include "markings/TaviCustomLine.h"
#include "markings/TaviSmartShapePrefs.h"
#include "simhost/Host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using simhost::Host;

using custom_line_fixture::AddSolidLine;

// Checks how smart-shape options move between documents and how a copy treats their custom line
// numbers. The helpers read and write raw host records, so the stored result is checked without
// going through the class under test. The paste test serializes options from one document, commits
// the bytes in a second and then inspects the records there.
uint8_t LookOf(int16_t document, utwobyte number) {
    const auto bytes = Host::Get().GetRecord(document, tag::CustomLineDefinition, EDataID{{number, 0, 0, 0}});
    // A missing or too short record gives 0, which cannot be mistaken for the looks 3, 5 and 9
    // used below.
    return bytes && bytes->size() > 2 ? (*bytes)[2] : 0;
}

// Returns nothing because ASSERT_TRUE can only be used in a void function.
void PutOptions(int16_t document, const CurrEDTSmartShapePrefs& options) {
    std::vector<uint8_t> bytes(sizeof options);
    std::memcpy(bytes.data(), &options, sizeof options);
    ASSERT_TRUE(Host::Get().PutRecord(document, tag::SmartShapePrefs, EDataID{}, bytes));
}

CurrEDTSmartShapePrefs StoredOptions(int16_t document) {
    CurrEDTSmartShapePrefs options{};
    const auto bytes = Host::Get().GetRecord(document, tag::SmartShapePrefs, EDataID{});
    // Copies no more than the smaller of the two sizes; whatever the record does not supply stays
    // zero.
    if (bytes) std::memcpy(&options, bytes->data(), std::min(bytes->size(), sizeof options));
    return options;
}

class SmartShapeOptions : public FrameworkTest {};

TEST_F(SmartShapeOptions, PastedOptionsNameEqualLinesOfTheTarget) {
    const int16_t source = Host::Get().NewDocument("Source");
    const utwobyte dotted = AddSolidLine(3), wavy = AddSolidLine(5);
    CurrEDTSmartShapePrefs options{};
    options.customLines[0] = dotted;
    options.customLines[2] = wavy;
    // The dotted line is used twice so that the paste has to reuse the line it makes for the first
    // slot.
    options.customLines[3] = dotted;
    options.settings[0] = 42;
    PutOptions(source, options);
    TaviSmartShapePrefs copied;
    // With no buffer the call only reports the size, which is then used to allocate the blob.
    const fourbyte size = copied.LoadAndGetSerialized(nullptr, 0, nullptr);
    std::vector<uint8_t> blob(static_cast<size_t>(size));
    // Resetting the loaded state lets the second call start as the first did, and it must report
    // the same size.
    copied.SetLoaded(0);
    ASSERT_EQ(copied.LoadAndGetSerialized(blob.data(), 0, nullptr), size);

    const int16_t target = Host::Get().NewDocument("Target");
    AddSolidLine(9);                          // unlike both
    const utwobyte ownWavy = AddSolidLine(5); // equal to the source's second line
    PutOptions(target, CurrEDTSmartShapePrefs{});
    TaviSmartShapePrefs pasted;
    ASSERT_TRUE(pasted.PutAndCommitSerialized(blob.data(), size, 1, 1, 1, nullptr, 0, 0xFFFF, 0));

    const CurrEDTSmartShapePrefs stored = StoredOptions(target);
    EXPECT_EQ(stored.settings[0], 42);
    EXPECT_EQ(stored.customLines[1], 0) << "no line stays no line";
    EXPECT_EQ(stored.customLines[2], ownWavy) << "the equal line of the target is named";
    EXPECT_EQ(LookOf(target, stored.customLines[0]), 3) << "a line the target lacks is made";
    EXPECT_EQ(stored.customLines[3], stored.customLines[0]) << "and found again for the next word";
    EXPECT_EQ(Host::Get().RecordCount(target, tag::CustomLineDefinition), 3u);
}

// The four line numbers count as the IDs to save: they stay 1 to 4 although the incoming record
// holds 7 in each slot, while the ordinary settings are taken over.
TEST_F(SmartShapeOptions, CopyKeepsTheLineNumbers) {
    Host::Get().NewDocument("Options");
    TaviSmartShapePrefs options;
    for (utwobyte i = 0; i < 4; ++i)
        options.customLines[i] = utwobyte(i + 1);
    CurrEDTSmartShapePrefs other{};
    std::fill(std::begin(other.customLines), std::end(other.customLines), utwobyte(7));
    other.settings[3] = 33;
    ASSERT_TRUE(options.CopyButSaveIDs(&other, fourbyte(sizeof other)));
    EXPECT_EQ(options.customLines[0], 1);
    EXPECT_EQ(options.customLines[3], 4);
    EXPECT_EQ(options.settings[3], 33);
}

} // namespace
