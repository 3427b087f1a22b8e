// The preferences store: keys, reads into short and long buffers, the renumbered plug-in's
// fallback, deletes by tag, and records surviving on disk.
#include "FrameworkTest.h"

#include "platform/preferences.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "runtime/TaviPreferences.h"
#include "runtime/TaviUtil.h"
#include "testsupport/RecordBytes.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

using testsupport::Counting;

namespace {

// Tags are four characters and open each key, so a record is found only under the tag it was
// written with.
constexpr ufourbyte kZECF = MakeTag("ZECF");
constexpr ufourbyte kCKAT = MakeTag("CKAT");

// Stores a record and expects the answer 1. The ASSERT stands in a helper, so a failure leaves Put
// and not the test that called it; later checks of that test still run.
void Put(ufourbyte tag, twobyte number, const char* name, const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(TaviUtil::ZEPH_PutSettings(tag, number, bytes.data(), fourbyte(bytes.size()), name, 0), 1);
}

// Asks the platform store directly and with the key spelled out, so a wrong key cannot hide behind
// a write and a read that both build it the same way.
bool Stored(const std::string& key) {
    return platform::prefs::CopyValue(key, TaviPreferences::kDomain).has_value();
}

// Repeats a whole string, which the count constructor of std::string cannot do for a character of
// two bytes such as UTF-8 é.
std::string Repeated(const std::string& text, size_t times) {
    std::string repeated;
    for (size_t i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

class PreferencesTest : public FrameworkTest {};

// One call of MakeKey and the key expected from it. The key is optional to match an answer that
// may be no key at all; each row here expects one.
struct KeyCase {
    const char* what;
    ufourbyte tag;
    twobyte number;
    const char* name;
    std::optional<std::string> key;
};

// The tag, five digits and the blank take 10 of the 79 characters, which leaves 69 for the name.
// The limit counts characters: 69 times é is 138 bytes of UTF-8 and still fits.
TEST_F(PreferencesTest, KeysAreTagFiveDigitsBlankAndName) {
    const std::string longName(100, 'x');
    // Byte 8E is é in Mac Roman, one byte there and the two bytes C3 A9 in the UTF-8 key. The rows
    // point into both strings, so these must outlive the table.
    const std::string longNativeName(100, '\x8E');
    const KeyCase cases[] = {
        {"a saved setting", MakeTag("ZESC"), 20501, "Save Settings", "ZESC20501 Save Settings"},
        {"a small number gets leading zeros", kZECF, 7, "Kestrune", "ZECF00007 Kestrune"},
        {"a number from 32768 up prints unsigned", kCKAT, static_cast<twobyte>(40000), "x", "CKAT40000 x"},
        {"-1 is 65535", kCKAT, -1, "x", "CKAT65535 x"},
        {"a long name is cut to 79 characters", kZECF, 20100, longName.c_str(), "ZECF20100 " + longName.substr(0, 69)},
        {"a null name is empty", kZECF, 1, nullptr, "ZECF00001 "},
        {"a native name keeps its characters", kZECF, 20100, "Caf\x8E", "ZECF20100 Caf\xC3\xA9"},
        {"a native name is cut to 79 characters, not bytes", kZECF, 20100, longNativeName.c_str(),
         "ZECF20100 " + Repeated("\xC3\xA9", 69)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TaviPreferences::MakeKey(c.tag, c.number, c.name), c.key) << c.what;
    }
}

// One read. The answer is the stored length and not the number of bytes copied, so a caller can
// tell that its buffer was too short: 20 stored bytes read into 16 answer 20.
struct ReadCase {
    const char* what;
    size_t stored; // 0: nothing stored
    fourbyte bufferSize;
    fourbyte answer;
};

TEST_F(PreferencesTest, ReadCopiesWhatFitsAndZeroFillsTheRest) {
    const ReadCase cases[] = {
        {"a shorter record leaves the rest of the buffer zero", 10, 16, 10},
        {"a longer record fills the buffer and answers its full length", 20, 16, 20},
        {"a record of the buffer's size fills it", 16, 16, 16},
        {"nothing stored zero-fills the whole buffer", 0, 16, 0},
    };
    // Rows use the numbers 101 to 104. With one shared number the last row would find the record
    // of the row before it instead of nothing.
    twobyte number = 100;
    for (const auto& c : cases) {
        ++number;
        const auto stored = Counting(c.stored);
        if (c.stored) Put(kZECF, number, "Reader", stored);
        // Filled with AA so that a zero found afterwards must have been written by the read.
        std::vector<uint8_t> buffer(size_t(c.bufferSize), 0xAA);
        // Starts at a value other than 0 to show that the call sets it, also when no record is
        // found.
        twobyte out = 5;
        EXPECT_EQ(TaviUtil::ZEPH_GetSettings(kZECF, number, buffer.data(), c.bufferSize, "Reader", &out), c.answer)
            << c.what;
        EXPECT_EQ(out, 0) << c.what;
        for (size_t i = 0; i < buffer.size(); ++i) {
            // For 10 stored bytes in a buffer of 16, bytes 0 to 9 must match and bytes 10 to 15 be
            // zero. For 20 stored bytes the index ends at 15, so it stays inside both.
            EXPECT_EQ(buffer[i], i < c.stored ? stored[i] : 0) << c.what << " at byte " << i;
        }
    }
}

// A null buffer of size 0 is a question for the length alone, and the last pointer may be null as
// well.
TEST_F(PreferencesTest, ReadWithoutBufferAnswersTheStoredLength) {
    Put(kZECF, 20500, "Glemmoth", Counting(12));
    EXPECT_EQ(TaviUtil::ZEPH_GetSettings(kZECF, 20500, nullptr, 0, "Glemmoth", nullptr), 12);
}

// Number 21600 finds the record of 20700 while it has none itself. Once it has its own, that one
// wins, though the old record is still stored.
TEST_F(PreferencesTest, RenumberedPlugInFallsBackToItsBaseIdOnlyWhenItHasNoRecord) {
    const auto old = Counting(6, 50);
    Put(kZECF, 20700, "Hollistane", old);
    std::vector<uint8_t> buffer(8, 0xAA);
    EXPECT_EQ(TaviUtil::ZEPH_GetSettings(kZECF, 21600, buffer.data(), 8, "Hollistane", nullptr), 6);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 6), old);
    // The record ends at byte 5, so this byte shows that a fallback read zero-fills the rest too.
    EXPECT_EQ(buffer[6], 0);

    const auto current = Counting(4, 90);
    Put(kZECF, 21600, "Hollistane", current);
    // Length 4 and first byte 90 belong to the new record; the old one would give 6 and 50.
    EXPECT_EQ(TaviUtil::ZEPH_GetSettings(kZECF, 21600, buffer.data(), 8, "Hollistane", nullptr), 4);
    EXPECT_EQ(buffer[0], 90);

    // No other number falls back.
    Put(kZECF, 20600, "Other", Counting(3));
    // 21500 lies 900 above 20600, just as 21600 lies above 20700, so the fallback is tied to the
    // number and not to the distance.
    EXPECT_EQ(TaviUtil::ZEPH_GetSettings(kZECF, 21500, buffer.data(), 8, "Other", nullptr), 0);
}

TEST_F(PreferencesTest, NumbersFrom32768UpFindTheirRecords) {
    // 36864 does not fit a signed 16-bit number and is held as -28672. The key must print it
    // unsigned, or write and read would not agree with the spelled-out key.
    const auto high = static_cast<twobyte>(0x9000);
    Put(kZECF, high, "High", Counting(4));
    EXPECT_TRUE(Stored("ZECF36864 High"));
    uint8_t buffer[4] = {};
    EXPECT_EQ(TaviUtil::ZEPH_GetSettings(kZECF, high, buffer, 4, "High", nullptr), 4);
    EXPECT_EQ(buffer[3], 4);
}

// Both records share tag and number, so only the name decides which one goes.
TEST_F(PreferencesTest, DeleteRemovesOneRecord) {
    Put(kZECF, 20100, "A", Counting(2));
    Put(kZECF, 20100, "B", Counting(2));
    TaviUtil::ZEPH_DeleteSettings(kZECF, 20100, "A");
    EXPECT_FALSE(Stored("ZECF20100 A"));
    EXPECT_TRUE(Stored("ZECF20100 B"));
}

TEST_F(PreferencesTest, DeleteWithBit8000RemovesEveryRecordOfTheTag) {
    Put(kCKAT, 20003, "Dont Show Again Alert", Counting(4));
    Put(kCKAT, 21105, "Dont Show Again Alert", Counting(4));
    // Differs from the deleted call's name and has a small number, which shows that neither name
    // nor number limits a deletion with the bit set.
    Put(kCKAT, 7, "Other name", Counting(4));
    Put(kZECF, 20003, "Dont Show Again Alert", Counting(4));
    // A tag that shares all but its last character with the deleted one is another tag.
    Put(MakeTag("CKAU"), 20003, "Dont Show Again Alert", Counting(4));
    TaviUtil::ZEPH_DeleteSettings(kCKAT, static_cast<twobyte>(0x8000), "Dont Show Again Alert");
    EXPECT_FALSE(Stored("CKAT20003 Dont Show Again Alert"));
    EXPECT_FALSE(Stored("CKAT21105 Dont Show Again Alert"));
    EXPECT_FALSE(Stored("CKAT00007 Other name"));
    EXPECT_TRUE(Stored("ZECF20003 Dont Show Again Alert"));
    EXPECT_TRUE(Stored("CKAU20003 Dont Show Again Alert"));
    // The deletion reached the disk.
    platform::prefs::ResetForTesting();
    EXPECT_FALSE(Stored("CKAT21105 Dont Show Again Alert"));
    EXPECT_TRUE(Stored("ZECF20003 Dont Show Again Alert"));
}

TEST_F(PreferencesTest, NameThatIsNotAsciiIsWrittenReadAndDeleted) {
    const char* name = "Caf\x8E"; // native 8-bit text
    const auto bytes = Counting(4);
    EXPECT_EQ(TaviUtil::ZEPH_PutSettings(kZECF, 1, bytes.data(), 4, name, 0), 1);
    EXPECT_TRUE(Stored("ZECF00001 Caf\xC3\xA9"));
    // The nines differ from the stored 1 to 4, so a read that copied nothing would be noticed.
    uint8_t buffer[4] = {9, 9, 9, 9};
    EXPECT_EQ(TaviUtil::ZEPH_GetSettings(kZECF, 1, buffer, 4, name, nullptr), 4);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 4), bytes);
    TaviUtil::ZEPH_DeleteSettings(kZECF, 1, name);
    // Looks at the whole domain, so a record left under another spelling of the name would show
    // up.
    EXPECT_TRUE(platform::prefs::CopyMultiple(TaviPreferences::kDomain).empty());
}

// A plug-in object with a four-byte options record.
class OptionsPlugIn : public Tavi {
public:
    OptionsPlugIn() : Tavi(nullptr, 29500, 0) {}
    twobyte ConfigDataSize() override { return sizeof options; }
    void* ConfigData() override { return options; }
    const eUniChar16* PlugInName() override { return reinterpret_cast<const eUniChar16*>(u"Caf\u00E9"); }
    uint8_t options[4] = {};
};

TEST_F(PreferencesTest, OptionsOfAPlugInWhoseNameIsNotAsciiAreStoredAndReadBack) {
    {
        OptionsPlugIn plugIn;
        std::copy_n(Counting(4, 40).begin(), 4, plugIn.options);
        plugIn.PutSettings(plugIn.PlugInName());
        // The outcome of PutSettings is read from this static pointer: null after success, an
        // exception object after a failed write.
        EXPECT_EQ(Tavi::pException, nullptr);
    }
    EXPECT_TRUE(Stored("ZECF29500 Caf\xC3\xA9"));
    // A fresh object whose options start as zeros, so the bytes compared below can only come from
    // the store.
    OptionsPlugIn later;
    EXPECT_EQ(later.GetSettingsBuffer(later.PlugInName(), later.options, 4), 4);
    EXPECT_EQ(std::vector<uint8_t>(later.options, later.options + 4), Counting(4, 40));
}

TEST_F(PreferencesTest, OptionsThatCannotBeStoredLeaveAWriteError) {
    std::filesystem::create_directories(Home() + "/Library");
    // The folder above must exist or this file would not be created. The temporary stream closes
    // at the end of the statement, so the file is in place before the write.
    std::ofstream(Home() + "/Library/Preferences") << "not a folder";
    OptionsPlugIn plugIn;
    plugIn.PutSettings(plugIn.PlugInName());
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_EQ(Tavi::pException->GetCode(), kTaviConfigWriteError);
}

TEST_F(PreferencesTest, WrittenRecordsSurviveOnDisk) {
    const auto bytes = Counting(30);
    Put(kZECF, 20900, "Survivor", bytes);
    // Without this the read could be answered from memory and would prove nothing about the disk.
    platform::prefs::ResetForTesting();
    std::vector<uint8_t> buffer(30);
    EXPECT_EQ(TaviUtil::ZEPH_GetSettings(kZECF, 20900, buffer.data(), 30, "Survivor", nullptr), 30);
    EXPECT_EQ(buffer, bytes);
}

TEST_F(PreferencesTest, WriteThatCannotReachTheDiskAnswers0) {
    // A file where the preferences folder should be: nothing can be written there.
    std::filesystem::create_directories(Home() + "/Library");
    std::ofstream(Home() + "/Library/Preferences") << "not a folder";
    const auto bytes = Counting(4);
    EXPECT_EQ(TaviUtil::ZEPH_PutSettings(kZECF, 1, bytes.data(), 4, "Lost", 0), 0);
}

// Null data with a size of 4 and good data with a size of -1 are both refused, and neither leaves
// a record behind.
TEST_F(PreferencesTest, WriteOfNegativeSizeOrMissingDataAnswers0) {
    EXPECT_EQ(TaviUtil::ZEPH_PutSettings(kZECF, 1, nullptr, 4, "Bad", 0), 0);
    const uint8_t byte = 1;
    EXPECT_EQ(TaviUtil::ZEPH_PutSettings(kZECF, 1, &byte, -1, "Bad", 0), 0);
    EXPECT_FALSE(Stored("ZECF00001 Bad"));
}

} // namespace
