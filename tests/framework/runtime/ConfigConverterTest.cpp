// Conversion of the older generation's big-endian records: every known layout, saved settings,
// the conversion marks, the current-record-wins rule and the once-per-process rule.
#include "FrameworkTest.h"

#include "platform/preferences.h"
#include "runtime/TaviConfigConverter.h"
#include "runtime/TaviPreferences.h"
#include "runtime/TaviUtil.h"

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Adjacent bytes always differ, so a swapped field never reads as an unswapped one.
Bytes Pattern(size_t length) {
    Bytes bytes(length);
    // The factor 7 is odd, so neighbours differ by 7 modulo 256 even where the value wraps: the
    // bytes run 3, 10, 17, 24 and so on. Within a four-byte field all values differ too, so a
    // field swapped in halves would not pass as reversed.
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

// Writes into the legacy domain only. Nothing is converted here; a test puts all its records in
// place first and then calls ReadASetting.
void PutLegacy(const std::string& key, const Bytes& bytes) {
    platform::prefs::SetValue(key, platform::prefs::DataValue(bytes.data(), bytes.size()),
                              TaviPreferences::kLegacyDomain);
}

// Looks in the current domain only, so an empty result means the conversion stored nothing under
// this key, whatever the legacy domain holds.
std::optional<Bytes> Current(const std::string& key) {
    const auto value = platform::prefs::CopyValue(key, TaviPreferences::kDomain);
    if (!value) return std::nullopt;
    return value->data;
}

// The mark belongs to the plug-in's base number, not to a single record, and lies in the legacy
// domain beside the records it speaks for. Only a stored boolean true counts; a missing mark or a
// stored false gives false.
bool Marked(twobyte baseID) {
    const auto key = "ZECF" + std::to_string(baseID) + " Converted";
    return platform::prefs::CopyValue(key, TaviPreferences::kLegacyDomain) == platform::prefs::BooleanValue(true);
}

// The first read of a setting in a process converts.
void ReadASetting() {
    // The byte is a throwaway: the call matters for the conversion it sets off, and its result is
    // not looked at.
    uint8_t byte = 0;
    TaviUtil::ZEPH_GetSettings(MakeTag("ZECF"), 1, &byte, 1, "Anything", nullptr);
}

// Each field listed: its bytes reversed (or, for kept, unchanged) between before and after.
void ExpectSwapped(const Bytes& before, const Bytes& after, std::initializer_list<size_t> offsets, size_t width,
                   const std::string& what) {
    // With width 4 at offset 4, Pattern gives 31, 38, 45, 52 and the converted bytes must be 52,
    // 45, 38, 31. The offsets are not checked against the vectors, so a caller has to know that
    // both reach past the last field.
    for (size_t offset : offsets) {
        for (size_t i = 0; i < width; ++i) {
            EXPECT_EQ(after[offset + i], before[offset + width - 1 - i]) << what << ": field at " << offset;
        }
    }
}

// Each offset names one byte, not the start of a field, so a caller lists the bytes at both ends
// of a stretch to pin down where it begins and stops.
void ExpectKept(const Bytes& before, const Bytes& after, std::initializer_list<size_t> offsets,
                const std::string& what) {
    for (size_t offset : offsets)
        EXPECT_EQ(after[offset], before[offset]) << what << ": byte " << offset;
}

class ConfigConverterTest : public FrameworkTest {
protected:
    // All tests in the program share one process and the converter runs once per process. Clearing
    // _checked gives each test its own first read; without it only the first test to read a
    // setting would see a conversion.
    void SetUp() override {
        FrameworkTest::SetUp();
        TaviConfigConverter::_checked = false;
    }
};

// An initializer_list does not own its elements. The rows below work because they are braced
// directly into a static array, which keeps the lists' backing arrays alive; a LayoutCase assigned
// from temporary lists would be left with dangling offsets.
struct LayoutCase {
    const char* type;
    twobyte baseID;
    size_t size;
    std::initializer_list<size_t> swapped16; // first, last and edge fields of each run
    std::initializer_list<size_t> swapped32;
    std::initializer_list<size_t> kept; // bytes at the edges of the unswapped stretches
};

// Offsets count bytes from the start of the record. In the first row a run of two-byte fields ends
// at 34, bytes 36 to 83 stay as they are, and the next run starts at 84; 322 is the last field of
// the 324 bytes. An empty kept list means that the row checks no unswapped stretch.
const LayoutCase kLayouts[] = {
    {"TindleConfig", 20100, 324, {0, 30, 32, 34, 84, 114, 116, 122, 126, 130, 132, 322}, {}, {36, 83, 124, 125}},
    {"DrevinConfig", 20200, 42, {0, 6, 26, 40}, {}, {8, 25}},
    {"SorrendelConfig", 20300, 146, {0, 72, 144}, {}, {}},
    {"FenricConfig", 20400, 90, {0, 44, 88}, {}, {}},
    {"GlemmothConfig", 20500, 112, {0, 56, 110}, {}, {}},
    {"CorvathConfig", 20600, 154, {0, 46, 48, 50, 60, 74, 84, 146, 152}, {}, {62, 73, 86, 145}},
    {"HolmarConfig_V350", 20700, 166, {0, 2, 136, 142, 162, 164}, {4}, {8, 135, 144, 161}},
    {"the 20900 record", 20900, 32, {0, 30}, {}, {}},
    {"CradloConfig", 21000, 66, {0, 2, 12, 42, 44, 56}, {4, 8, 58, 62}, {}},
    {"GantrivelConfig",
     21200,
     220,
     {0, 14, 16, 26, 68, 110, 118, 160, 190, 192, 198},
     {},
     {28, 67, 70, 109, 120, 159, 200, 219}},
    {"the 21300 record", 21300, 12, {0, 10}, {}, {}},
    {"the 21500 record", 21500, 36, {0, 34}, {}, {}},
    {"HolmarConfig", 21600, 1062, {0, 2, 8, 1030, 1032, 1046, 1058, 1060}, {4}, {1048, 1057}},
};

TEST_F(ConfigConverterTest, EveryKnownOptionsLayoutIsSwappedFieldByField) {
    for (const auto& layout : kLayouts) {
        const std::string key = "ZECF" + std::to_string(layout.baseID) + " Plug";
        PutLegacy(key, Pattern(layout.size));
    }
    // One read converts all the records together, so they have to be stored before it; a second
    // read in the same process would do nothing.
    ReadASetting();
    for (const auto& layout : kLayouts) {
        const std::string key = "ZECF" + std::to_string(layout.baseID) + " Plug";
        const Bytes before = Pattern(layout.size);
        const auto after = Current(key);
        // Presence and size are asserted, not merely expected, because the field checks below
        // dereference the value and index it without bounds checks.
        ASSERT_TRUE(after) << layout.type;
        ASSERT_EQ(after->size(), layout.size) << layout.type;
        ExpectSwapped(before, *after, layout.swapped16, 2, layout.type);
        ExpectSwapped(before, *after, layout.swapped32, 4, layout.type);
        ExpectKept(before, *after, layout.kept, layout.type);
        EXPECT_TRUE(Marked(layout.baseID)) << layout.type;
    }
}

TEST_F(ConfigConverterTest, AShorterFixedRecordKeepsItsLength) {
    // 20 bytes hold ten whole two-byte fields of the 112-byte layout. All ten must be swapped, and
    // the record must not be padded out to 112.
    PutLegacy("ZECF20500 Glemmoth", Pattern(20));
    ReadASetting();
    const auto after = Current("ZECF20500 Glemmoth");
    ASSERT_TRUE(after);
    ASSERT_EQ(after->size(), 20u);
    ExpectSwapped(Pattern(20), *after, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18}, 2, "20 bytes of GlemmothConfig");
}

TEST_F(ConfigConverterTest, ALongerFixedRecordKeepsItsLengthAndItsTailAsItIs) {
    // The known layout ends at byte 112, so the nine extra bytes are 112 to 120. Nothing says how
    // they are divided into fields, hence they pass through unswapped.
    const Bytes before = Pattern(112 + 9);
    PutLegacy("ZECF20500 Glemmoth", before);
    ReadASetting();
    const auto after = Current("ZECF20500 Glemmoth");
    ASSERT_TRUE(after);
    ASSERT_EQ(after->size(), before.size());
    ExpectSwapped(before, *after, {0, 110}, 2, "the GlemmothConfig part");
    ExpectKept(before, *after, {112, 113, 116, 120}, "bytes after the GlemmothConfig part");
}

TEST_F(ConfigConverterTest, VariableHolmarRecordsSwapEveryWholeTrailingEntry) {
    // Trailing entries are 12 bytes each: two two-byte fields, then 8 bytes left alone. After the
    // fixed 1062 bytes the entries start at 1062 and 1074, so the unswapped parts are 1066 to 1073
    // and 1078 to 1085.
    const Bytes withTwo = Pattern(1062 + 2 * 12);
    // One whole entry at 166 to 177 and 5 bytes of another at 178 to 182. The fragment could hold
    // its two leading fields, yet it is not touched because the entry is incomplete.
    const Bytes withPartial = Pattern(166 + 12 + 5);
    PutLegacy("ZECF21600 Holmar", withTwo);
    PutLegacy("ZECF20700 Holmar", withPartial);
    ReadASetting();
    const auto two = Current("ZECF21600 Holmar");
    ASSERT_TRUE(two);
    ASSERT_EQ(two->size(), withTwo.size());
    ExpectSwapped(withTwo, *two, {1062, 1064, 1074, 1076}, 2, "two entries");
    ExpectKept(withTwo, *two, {1066, 1073, 1078, 1085}, "two entries");
    const auto partial = Current("ZECF20700 Holmar");
    ASSERT_TRUE(partial);
    ExpectSwapped(withPartial, *partial, {166, 168}, 2, "one entry and a part");
    ExpectKept(withPartial, *partial, {178, 179, 182}, "the part of an entry stays as it is");
}

TEST_F(ConfigConverterTest, RecordsThatCannotBeConvertedAreNotStoredNorMarked) {
    struct Case {
        const char* what;
        std::string key;
        Bytes bytes;
        // The plug-in whose mark is checked. For saved settings it differs from the number in the
        // key: ZESC20501 belongs to plug-in 20500.
        twobyte baseID;
    };
    Bytes oldSorrendel = Pattern(146);
    // The plain pattern would read as 3 * 256 + 10 = 778, which the layout test shows being
    // converted. Only these two bytes differ here, so the version alone causes the refusal.
    oldSorrendel[0] = 0; // version 102, read big-endian
    oldSorrendel[1] = 102;
    // Each case uses a different plug-in number, so one record's mark cannot hide or fake
    // another's. The 160-byte saved setting is exactly its header with no options behind it.
    const Case cases[] = {
        {"a HolmarConfig shorter than its minimum", "ZECF21600 Short", Pattern(1061), 21600},
        {"a SorrendelConfig of version 102", "ZECF20300 Old", oldSorrendel, 20300},
        {"a plug-in without a known layout", "ZECF20800 Unknown", Pattern(40), 20800},
        {"a saved setting without options", "ZESC20501 Save Settings", Pattern(160), 20500},
        {"a saved setting shorter than its header", "ZESC20401 Save Settings", Pattern(100), 20400},
    };
    for (const auto& c : cases)
        PutLegacy(c.key, c.bytes);
    ReadASetting();
    for (const auto& c : cases) {
        EXPECT_FALSE(Current(c.key)) << c.what;
        EXPECT_FALSE(Marked(c.baseID)) << c.what;
    }
}

TEST_F(ConfigConverterTest, SavedSettingHasItsHeaderAndItsOptionsSwapped) {
    // 160 bytes of header and 40 bytes of options. The options are a shortened GlemmothConfig, so
    // their last field starts at 198.
    const Bytes before = Pattern(200);
    PutLegacy("ZESC20501 Save Settings", before);
    ReadASetting();
    const auto after = Current("ZESC20501 Save Settings");
    ASSERT_TRUE(after);
    ASSERT_EQ(after->size(), 200u);
    ExpectSwapped(before, *after, {0, 2, 136, 138, 140, 142}, 2, "header");
    ExpectSwapped(before, *after, {4}, 4, "header version");
    ExpectKept(before, *after, {8, 135, 144, 159}, "name and reserved bytes");
    ExpectSwapped(before, *after, {160, 180, 198}, 2, "GlemmothConfig options");
    EXPECT_TRUE(Marked(20500));
}

TEST_F(ConfigConverterTest, TheCurrentRecordWinsAndItsPlugInIsMarked) {
    // Four bytes that match neither the legacy record's length nor its contents, so any
    // overwriting shows. The mark is still set, which makes later processes skip this plug-in.
    const Bytes mine = {1, 2, 3, 4};
    platform::prefs::SetValue("ZECF20500 Glemmoth", platform::prefs::DataValue(mine.data(), mine.size()),
                              TaviPreferences::kDomain);
    PutLegacy("ZECF20500 Glemmoth", Pattern(112));
    ReadASetting();
    EXPECT_EQ(Current("ZECF20500 Glemmoth"), mine);
    EXPECT_TRUE(Marked(20500));
}

TEST_F(ConfigConverterTest, AMarkedPlugInIsNotConvertedAgain) {
    // There is deliberately no current record: the missing result can then come only from the
    // mark, not from the rule that a current record wins.
    platform::prefs::SetValue("ZECF20500 Converted", platform::prefs::BooleanValue(true),
                              TaviPreferences::kLegacyDomain);
    PutLegacy("ZECF20500 Glemmoth", Pattern(112));
    ReadASetting();
    EXPECT_FALSE(Current("ZECF20500 Glemmoth"));
}

TEST_F(ConfigConverterTest, AMarkThatDoesNotReadTrueLeavesThePlugInToConvert) {
    // The key exists but holds false. The value has to be read, since testing for the key alone
    // would skip the plug-in.
    platform::prefs::SetValue("ZECF20500 Converted", platform::prefs::BooleanValue(false),
                              TaviPreferences::kLegacyDomain);
    PutLegacy("ZECF20500 Glemmoth", Pattern(112));
    ReadASetting();
    EXPECT_TRUE(Current("ZECF20500 Glemmoth"));
    EXPECT_TRUE(Marked(20500));
}

TEST_F(ConfigConverterTest, KeysOfOtherShapesAreIgnored) {
    // In order: four digits, no space and name after the number, letters among the digits, another
    // prefix, and the right prefix in lower case. All get 112 bytes, a length that converts under
    // a proper 20500 key, so only the key's shape can rule them out.
    const char* keys[] = {"ZECF2050", "ZECF20500", "ZECFab500 Glemmoth", "WPOS20500 Glemmoth", "zecf20500 Glemmoth"};
    for (const char* key : keys)
        PutLegacy(key, Pattern(112));
    ReadASetting();
    for (const char* key : keys)
        EXPECT_FALSE(Current(key)) << key;
    EXPECT_FALSE(Marked(20500));
}

TEST_F(ConfigConverterTest, ConversionRunsOncePerProcessAndLeavesLegacyRecordsAlone) {
    // Even a pass that finds nothing uses up the process's one conversion, so the record added
    // afterwards stays unconverted until the flag is cleared.
    ReadASetting(); // nothing to convert yet
    PutLegacy("ZECF20400 Fenric", Pattern(90));
    ReadASetting();
    EXPECT_FALSE(Current("ZECF20400 Fenric"));

    TaviConfigConverter::_checked = false; // a new process
    ReadASetting();
    EXPECT_TRUE(Current("ZECF20400 Fenric"));
    // The converted copy is an addition: the legacy record keeps its original byte order.
    EXPECT_EQ(platform::prefs::CopyValue("ZECF20400 Fenric", TaviPreferences::kLegacyDomain),
              platform::prefs::DataValue(Pattern(90).data(), 90));
}

TEST_F(ConfigConverterTest, ConvertedRecordsAndMarksReachTheDisk) {
    PutLegacy("ZECF20400 Fenric", Pattern(90));
    ReadASetting();
    // After the reset both the record and its mark have to be read back from what was saved, not
    // from values still held in memory.
    platform::prefs::ResetForTesting();
    EXPECT_TRUE(Current("ZECF20400 Fenric"));
    EXPECT_TRUE(Marked(20400));
}

} // namespace
