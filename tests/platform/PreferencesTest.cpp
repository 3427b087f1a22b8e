/*
 * Checks how preference values move between memory and one property list file per domain. SetValue
 * changes memory, Synchronize writes the domain's file, and prefs::ResetForTesting drops the
 * memory, so a read after it shows what the disk holds; most cases follow this order. Others put a
 * file in place first, as XML or as a binary list built byte by byte, and check what is read from
 * it. The rest cover the choice of folder and writes that cannot succeed.
 */
#include "PlatformTest.h"

#include "platform/log.h"
#include "platform/preferences.h"

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>

namespace platform::testing {
namespace {

using prefs::BooleanValue;
using prefs::CopyMultiple;
using prefs::CopyValue;
using prefs::DataValue;
using prefs::SetValue;
using prefs::Synchronize;
using prefs::Value;

const std::string kDomain = "org.tavi.test";

} // namespace
} // namespace platform::testing

namespace platform::prefs {
// GoogleTest finds this through the namespace of Value, so it has to stand in platform::prefs. It
// makes a failed comparison show the content.
void PrintTo(const Value& value, std::ostream* out) {
    if (value.kind == Value::Kind::Boolean) {
        *out << (value.boolean ? "true" : "false");
        return;
    }
    *out << "data" << ::testing::PrintToString(value.data);
}
} // namespace platform::prefs

namespace platform::testing {
namespace {

Value Bytes(std::initializer_list<uint8_t> bytes) {
    return DataValue(std::data(bytes), bytes.size());
}

class Preferences : public PlatformTest {
protected:
    // The place of a domain's file in the default folder. The path is absolute, so WriteFile takes
    // it as it is.
    std::string DomainFile(const std::string& domain = kDomain) const {
        return home_ + "/Library/Preferences/" + domain + ".plist";
    }
};

TEST_F(Preferences, ValuesSurviveOnDiskAfterSynchronize) {
    const Value record = Bytes({0x00, 0xFF, 0x10, 0x3C, 0x26}); // bytes XML would have to escape
    SetValue("ZECF20500 Fenric", record, kDomain);
    SetValue("ZECF20500 Converted", BooleanValue(true), kDomain);
    SetValue("ZECF20600 Converted", BooleanValue(false), kDomain);
    SetValue("ZESC00001 Empty", DataValue(nullptr, 0), kDomain);
    EXPECT_EQ(CopyValue("ZECF20500 Fenric", kDomain), record) << "visible before any write";
    ASSERT_TRUE(Synchronize(kDomain));
    EXPECT_TRUE(std::filesystem::exists(DomainFile()));
    // Set after the write and lost in the reset below, so it must be missing from the expected
    // map.
    SetValue("ZECF99999 Unsaved", Bytes({1}), kDomain); // never synchronized

    prefs::ResetForTesting();

    const std::map<std::string, Value> expected = {
        {"ZECF20500 Fenric", record},
        {"ZECF20500 Converted", BooleanValue(true)},
        {"ZECF20600 Converted", BooleanValue(false)},
        {"ZESC00001 Empty", DataValue(nullptr, 0)},
    };
    EXPECT_EQ(CopyMultiple(kDomain), expected);
}

TEST_F(Preferences, RemovingAKeyRemovesItFromTheFile) {
    SetValue("CKAT00010 Dont Show Again Alert", Bytes({1, 0}), kDomain);
    SetValue("CKAT00011 Dont Show Again Alert", Bytes({1, 0}), kDomain);
    ASSERT_TRUE(Synchronize(kDomain));
    // An empty optional removes the key. Both keys are already on disk, so the second Synchronize
    // has to drop one from the file and keep the other.
    SetValue("CKAT00010 Dont Show Again Alert", std::nullopt, kDomain);
    ASSERT_TRUE(Synchronize(kDomain));
    prefs::ResetForTesting();
    EXPECT_FALSE(CopyValue("CKAT00010 Dont Show Again Alert", kDomain));
    EXPECT_TRUE(CopyValue("CKAT00011 Dont Show Again Alert", kDomain));
}

TEST_F(Preferences, DomainsAreSeparateFiles) {
    SetValue("ZECF20500 Converted", BooleanValue(true), "org.tavi.test.legacy");
    SetValue("ZECF20500 Fenric", Bytes({1, 2}), kDomain);
    ASSERT_TRUE(Synchronize("org.tavi.test.legacy"));
    ASSERT_TRUE(Synchronize(kDomain));
    prefs::ResetForTesting();
    EXPECT_EQ(CopyMultiple("org.tavi.test.legacy"),
              (std::map<std::string, Value>{{"ZECF20500 Converted", BooleanValue(true)}}));
    EXPECT_EQ(CopyMultiple(kDomain), (std::map<std::string, Value>{{"ZECF20500 Fenric", Bytes({1, 2})}}));
    // A domain without a file reads as empty.
    EXPECT_TRUE(CopyMultiple("org.tavi.test.other").empty());
}

// A binary property list of one dictionary whose key is the given UTF-16 units, holding the data
// bytes 1, 2.
std::string BinaryWithKey(std::initializer_list<uint16_t> key) {
    // The explicit lengths here and for the data keep the byte count independent of the contents.
    const std::string dictionary("\xD1\x01\x02", 3); // one entry: key object 1, value object 2
    // The high half of the marker, 6, says UTF-16 text and the low half holds the number of units,
    // so four units give 0x64. The key may have at most 14 units, because 15 announces a length
    // stored separately.
    std::string text(1, char(0x60 | key.size()));
    for (const uint16_t unit : key) {
        // Property lists store UTF-16 with the high byte first.
        text.push_back(char(unit >> 8));
        text.push_back(char(unit & 0xFF));
    }
    const std::string data("\x42\x01\x02", 3);
    std::string file = "bplist00";
    // Where the three objects start. With a key of one unit these are 8 behind the header, 11
    // behind the dictionary and 14 behind the three bytes of text; the table then starts at 17.
    // Each offset has to fit into one byte.
    const size_t offsets[] = {file.size(), file.size() + dictionary.size(),
                              file.size() + dictionary.size() + text.size()};
    file += dictionary + text + data;
    const size_t table = file.size();
    for (const size_t offset : offsets)
        file.push_back(char(offset));
    // Trailer: six unused bytes, one-byte offsets and references, three objects, the dictionary
    // on top, the offset table's place.
    file += std::string(6, '\0') + "\x01\x01";
    // Object count, top object and table position, each as eight bytes with the highest first.
    for (const uint64_t word : {uint64_t(3), uint64_t(0), uint64_t(table)})
        for (int shift = 56; shift >= 0; shift -= 8)
            file.push_back(char((word >> shift) & 0xFF));
    return file;
}

TEST_F(Preferences, ABinaryFileWithUtf16KeysReads) {
    // The last two units are a surrogate pair: 0xD834 gives 0x34 * 0x400 = 0xD000, 0xDD1E adds
    // 0x11E, and with 0x10000 this is U+1D11E, one character in the UTF-8 key.
    WriteFile(DomainFile(), BinaryWithKey({u'Z', u'\u00E9', 0xD834, 0xDD1E}));
    EXPECT_EQ(CopyMultiple(kDomain), (std::map<std::string, Value>{{"Z\u00E9\U0001D11E", Bytes({1, 2})}}));
    EXPECT_TRUE(CapturedLog().empty());
}

struct DamagedFile {
    const char* what;
    std::string contents;
};

class DamagedPreferences : public Preferences, public ::testing::WithParamInterface<DamagedFile> {};

// An unreadable file counts as an empty domain: it costs one log message and does not block later
// writes, which replace it with a readable one.
TEST_P(DamagedPreferences, ReadAsEmptyAndAreReplacedByTheNextWrite) {
    const auto& c = GetParam();
    WriteFile(DomainFile(), c.contents);
    // Starts the count at the read, so the single message below comes from it.
    ClearCapturedLog();
    EXPECT_TRUE(CopyMultiple(kDomain).empty()) << c.what;
    EXPECT_EQ(CapturedLog().size(), 1u) << c.what << ": said once";
    SetValue("key", Bytes({7}), kDomain);
    ASSERT_TRUE(Synchronize(kDomain)) << c.what;
    prefs::ResetForTesting();
    EXPECT_EQ(CopyValue("key", kDomain), Bytes({7})) << c.what;
}

// The keys with U+0000 or half a surrogate pair sit in otherwise well-formed files, so the key
// alone makes the whole file unreadable. The last file is 52 bytes long when complete, and cutting
// it to 40 takes the end of the trailer, which readers look for at the end of the file.
INSTANTIATE_TEST_SUITE_P(
    Preferences, DamagedPreferences,
    ::testing::Values(
        DamagedFile{"an empty file", ""}, DamagedFile{"random text", "this is not a property list"},
        DamagedFile{"XML cut short", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><da"},
        DamagedFile{"a binary header with garbage", std::string("bplist00\xFF\x01\x02\x03", 12)},
        DamagedFile{"a root that is not a dictionary", "<plist version=\"1.0\"><array><true/></array></plist>"},
        DamagedFile{"a binary key holding U+0000", BinaryWithKey({u'A', 0, u'B'})},
        DamagedFile{"a binary key of U+0000 alone", BinaryWithKey({0})},
        DamagedFile{"a binary key with a lone high surrogate", BinaryWithKey({0xD800, u'A'})},
        DamagedFile{"a binary key with a lone low surrogate", BinaryWithKey({0xDC00})},
        DamagedFile{"a binary file cut short", BinaryWithKey({u'A'}).substr(0, 40)}));

// Only data and booleans are taken over; the string and the integer are left out without spoiling
// their neighbours. AQID is base64 for the bytes 1, 2, 3.
TEST_F(Preferences, ValuesOfOtherKindsInTheFileAreIgnored) {
    WriteFile(DomainFile(), R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>data</key><data>AQID</data>
<key>flag</key><true/>
<key>text</key><string>words</string>
<key>number</key><integer>5</integer>
</dict></plist>)");
    EXPECT_EQ(CopyMultiple(kDomain),
              (std::map<std::string, Value>{{"data", Bytes({1, 2, 3})}, {"flag", BooleanValue(true)}}));
}

TEST_F(Preferences, WithoutHomeValuesLiveInMemoryOnly) {
    unsetenv("HOME");
    SetValue("key", Bytes({1}), kDomain);
    // With nowhere to write, Synchronize still answers true. That differs from a write that fails,
    // which answers false.
    EXPECT_TRUE(Synchronize(kDomain));
    EXPECT_EQ(CopyValue("key", kDomain), Bytes({1}));
    EXPECT_FALSE(std::filesystem::exists(DomainFile()));
    prefs::ResetForTesting();
    EXPECT_FALSE(CopyValue("key", kDomain));
}

TEST_F(Preferences, AChosenFolderHoldsTheFilesAndAnEmptyOneNone) {
    const std::string folder = home_ + "/chosen";
    prefs::SetFolder(folder);
    EXPECT_EQ(prefs::Folder(), folder);
    SetValue("key", Bytes({1}), kDomain);
    ASSERT_TRUE(Synchronize(kDomain));
    EXPECT_TRUE(std::filesystem::exists(folder + "/" + kDomain + ".plist"));
    EXPECT_FALSE(std::filesystem::exists(DomainFile())) << "nothing under the home folder";

    // No folder: nothing is read (the value on disk is not seen) and nothing written.
    prefs::ResetForTesting();
    // Has to follow the reset, since the reset puts the default folder back.
    prefs::SetFolder("");
    EXPECT_EQ(prefs::Folder(), "");
    EXPECT_FALSE(CopyValue("key", kDomain));
    SetValue("other", Bytes({2}), kDomain);
    EXPECT_TRUE(Synchronize(kDomain));
    EXPECT_FALSE(std::filesystem::exists(DomainFile()));

    // The reset goes back to the default folder under HOME, where the chosen folder's file is not.
    prefs::ResetForTesting();
    EXPECT_EQ(prefs::Folder(), home_ + "/Library/Preferences");
    EXPECT_FALSE(CopyValue("key", kDomain));
}

TEST_F(Preferences, SynchronizeAnswersFalseWhenTheFileCannotBeWritten) {
    // A plain file named Library keeps the folder Library/Preferences from being created, so the
    // write fails.
    WriteFile("Library", "a file where the folder should be");
    SetValue("key", Bytes({1}), kDomain);
    EXPECT_FALSE(Synchronize(kDomain));
    EXPECT_TRUE(LogContains("Cannot write preferences file"));
    EXPECT_EQ(CopyValue("key", kDomain), Bytes({1})) << "the value stays in memory";
}

TEST_F(Preferences, AKeyTheFileCannotCarryLeavesTheFileAsItWas) {
    SetValue("good", Bytes({1}), kDomain);
    ASSERT_TRUE(Synchronize(kDomain));
    // The length 7 covers three letters, the zero byte and three more letters; without it the
    // string would end at "bad".
    SetValue(std::string("bad\0key", 7), Bytes({2}), kDomain); // a C-string key would lose its tail
    EXPECT_FALSE(Synchronize(kDomain));
    prefs::ResetForTesting();
    // The refused write left the earlier file whole, so "good" is still there and no shortened
    // "bad" appears.
    EXPECT_EQ(CopyMultiple(kDomain), (std::map<std::string, Value>{{"good", Bytes({1})}}));
}

} // namespace
} // namespace platform::testing
