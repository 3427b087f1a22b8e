// Saved-setting records: header fields, refusal of foreign headers, options read into short and
// long buffers, rewriting the options of an existing setting, names cut on character boundaries.
#include "FrameworkTest.h"

#include "platform/preferences.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "runtime/TaviPreferences.h"
#include "runtime/TaviSaveSettingsDlg.h"
#include "runtime/TaviUtil.h"
#include "simhost/Host.h"
#include "testsupport/HostText.h"
#include "testsupport/RecordBytes.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using testsupport::Counting;
using testsupport::U16;

namespace {

using Bytes = std::vector<uint8_t>;

// Tests add a small index to this base to address one setting, so index 1 is 20501. Reads, writes
// and the key must all use the same sum to meet at the same entry.
constexpr twobyte kSettingsID = 20500;
constexpr ufourbyte kZESC = MakeTag("ZESC");

// Stores the low byte first and drops everything above 16 bits, so 0xFFF0 becomes F0 FF. The
// caller must leave room for two bytes at the offset.
void Put16(Bytes& bytes, size_t offset, int value) {
    bytes[offset] = uint8_t(value);
    bytes[offset + 1] = uint8_t(value >> 8);
}

// The result is sign-extended: F0 FF reads back as -16, not 65520. Mask with 0xFFFF where an
// unsigned word is meant.
int Get16(const Bytes& bytes, size_t offset) {
    return int16_t(bytes[offset] | (bytes[offset + 1] << 8));
}

// Values for a hand-built record, which lets a test write headers that SavedSettingPtr would not
// produce itself.
struct Header {
    int headerSize = 160;
    int total = -1; // -1: the record's length
    std::string name = "Setting";
    int command = 0;
    int skip = 0;
    int serial = 0;
    int flags = 0;
};

// Options are placed at byte 160 whatever headerSize claims, so a foreign size changes only the
// stored number and not the layout. Bytes 4 to 7, the version, stay zero.
Bytes MakeRecord(const Header& header, const Bytes& options) {
    // Sized once and filled by copy: GCC 12 at -O2 warns (wrongly) about an insert at the end.
    Bytes bytes(160 + options.size(), 0);
    std::copy(options.begin(), options.end(), bytes.begin() + 160);
    // Ten options give 170 here. A test that passes its own total makes the header disagree with
    // the real length on purpose.
    Put16(bytes, 0, header.total < 0 ? int(bytes.size()) : header.total);
    Put16(bytes, 2, header.headerSize);
    // Neither a terminator nor a length check is added. Up to 128 bytes fit between offset 8 and
    // the command at 136; shorter names end at the zero fill.
    std::copy(header.name.begin(), header.name.end(), bytes.begin() + 8);
    Put16(bytes, 136, header.command);
    Put16(bytes, 138, header.skip);
    Put16(bytes, 140, header.serial);
    Put16(bytes, 142, header.flags);
    return bytes;
}

// The tag, number and text must be the ones StoreSettings passes, or lookups would miss what was
// stored. The result is dereferenced unchecked, so these arguments have to form a valid key.
std::string KeyOf(twobyte index) {
    return *TaviPreferences::MakeKey(kZESC, kSettingsID + index, "Save Settings");
}

// Must return void because ASSERT_EQ does a plain return on failure. That return leaves only this
// helper, and the calling test goes on.
void StoreSettings(twobyte index, const Bytes& bytes) {
    ASSERT_EQ(TaviUtil::ZEPH_PutSettings(kZESC, kSettingsID + index, bytes.data(), fourbyte(bytes.size()),
                                         "Save Settings", 0),
              1);
}

// Reads the preference store directly instead of through SavedSettingPtr, so a check on written
// bytes does not depend on the reading code under test. No entry gives nullopt, which differs from
// an entry with no bytes.
std::optional<Bytes> StoredSettings(twobyte index) {
    const auto value = platform::prefs::CopyValue(KeyOf(index), TaviPreferences::kDomain);
    if (!value) return std::nullopt;
    return value->data;
}

class SavedSettingsTest : public FrameworkTest {
protected:
    // The version is a global that outlives the fixture, so a value set by one test would
    // otherwise leak into the next.
    void TearDown() override {
        Tavi::FinaleVersion = savedVersion;
        FrameworkTest::TearDown();
    }

    const std::vector<simhost::AlertRecord>& Alerts() { return simhost::Host::Get().Alerts(); }

    // Initialized when the fixture is constructed, which is before the test body can change the
    // global.
    ufourbyte savedVersion = Tavi::FinaleVersion;
};

TEST_F(SavedSettingsTest, NewRecordHasAFreshHeaderAndZeroOptions) {
    // Set before the record is constructed, since the fresh header is expected to carry this
    // value.
    Tavi::FinaleVersion = 0x19400000;
    SavedSettingPtr record(16);
    EXPECT_EQ(record.Length(), 176);
    EXPECT_EQ(record.TotalSize(), 176);
    EXPECT_EQ(record.HeaderSize(), 160);
    EXPECT_EQ(record.Version(), 0x19400000u);
    EXPECT_EQ(record.OptionsSize(), 16);
    EXPECT_EQ(Bytes(record.Options(), record.Options() + 16), Bytes(16, 0));
}

TEST_F(SavedSettingsTest, MenuItemReadsTheHeaderFields) {
    Header header;
    // The name is given as UTF-8 bytes and expected back as UTF-16. The hex escape before the t
    // ends there because t is not a hex digit; a letter from a to f would be absorbed into it.
    header.name = "Alpha \xC3\xA9t\xC3\xA9";
    header.command = 3;
    header.skip = 1;
    // The top bit is set, so a serial handled as signed would come back as -16 and fail the
    // comparison.
    header.serial = 0xFFF0;
    // Bits 0 and 1 are both set, yet the expected submenu answer is 1: the raw flags must not be
    // passed through.
    header.flags = 3;
    StoreSettings(2, MakeRecord(header, Counting(10)));

    eUniChar16 name[TaviSaveSettingsDlg::kSavedNameUnits + 1] = {};
    twobyte command = 0, skip = 0, submenu = 0;
    utwobyte serial = 0;
    ASSERT_EQ(TaviSaveSettingsDlg::GetSavedSettingsMenuItem(kSettingsID, 2, name, &command, &skip, &serial, &submenu),
              1);
    EXPECT_EQ(U16(name), u"Alpha \u00e9t\u00e9");
    EXPECT_EQ(command, 3);
    EXPECT_EQ(skip, 1);
    EXPECT_EQ(serial, 0xFFF0);
    EXPECT_EQ(submenu, 1);
    // Only bit 0 of the flags asks for a submenu.
    header.flags = 2;
    StoreSettings(4, MakeRecord(header, Counting(10)));
    ASSERT_EQ(
        TaviSaveSettingsDlg::GetSavedSettingsMenuItem(kSettingsID, 4, nullptr, nullptr, nullptr, nullptr, &submenu), 1);
    EXPECT_EQ(submenu, 0);
    // Every output is optional.
    EXPECT_EQ(
        TaviSaveSettingsDlg::GetSavedSettingsMenuItem(kSettingsID, 2, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    // Index 3 lies between two stored settings but was never stored. Absence is answered with 0
    // and, as the next check shows, without an alert.
    EXPECT_EQ(TaviSaveSettingsDlg::GetSavedSettingsMenuItem(kSettingsID, 3, name, nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(SavedSettingsTest, StoredNameWithoutTerminatorIsReadToItsFieldOnly) {
    Header header;
    // Exactly fills bytes 8 to 135, leaving no room for a terminator.
    header.name = std::string(128, 'n');
    Bytes bytes = MakeRecord(header, {});
    // MakeRecord put a zero here, which would end an overlong read by luck. With X in its place,
    // reading past the field would yield a 129th character.
    bytes[136] = 'X'; // the command index right after the field
    StoreSettings(1, bytes);
    eUniChar16 name[TaviSaveSettingsDlg::kSavedNameUnits + 1];
    ASSERT_EQ(TaviSaveSettingsDlg::GetSavedSettingsMenuItem(kSettingsID, 1, name, nullptr, nullptr, nullptr, nullptr),
              1);
    EXPECT_EQ(U16(name), std::u16string(128, u'n'));
}

TEST_F(SavedSettingsTest, ForeignHeaderSizeIsShownAsIncompatibleAndReadsAsAbsent) {
    const std::u16string message = u"fourbyte SavedSettingPtr::GetFromFile(const twobyte): The stored settings are not "
                                   u"compatible with the current version of the plugin.";
    // Covers sizes below and above 160. The last one also exceeds the 170-byte record itself.
    for (int headerSize : {150, 0, 200}) {
        Header header;
        header.headerSize = headerSize;
        StoreSettings(1, MakeRecord(header, Counting(10)));
        EXPECT_EQ(
            TaviSaveSettingsDlg::GetSavedSettingsMenuItem(kSettingsID, 1, nullptr, nullptr, nullptr, nullptr, nullptr),
            0)
            << headerSize;
        // The fill value makes any write visible, so a refused read must leave the caller's buffer
        // alone.
        Bytes options(10, 0xEE);
        EXPECT_EQ(TaviSaveSettingsDlg::GetSavedSettings(kSettingsID, 1, options.data(), 10), 0) << headerSize;
        EXPECT_EQ(options, Bytes(10, 0xEE)) << headerSize;
    }
    // Three header sizes times two calls: each call shows its own alert.
    ASSERT_EQ(Alerts().size(), 6u);
    for (const auto& alert : Alerts())
        EXPECT_EQ(alert.text, message);
    // The error ends in the alert and is not left pending for the caller.
    EXPECT_EQ(Tavi::pException, nullptr);
}

struct OptionsCase {
    const char* what;
    size_t storedOptions;
    int total; // -1: the record's length
    // The capacity of the caller's buffer, which the answer may exceed: 20 options read into 16
    // bytes answer 20.
    twobyte size;
    twobyte answer; // 0: options untouched
};

TEST_F(SavedSettingsTest, GetSavedSettingsCopiesTheOptionsAndAnswersHowManyWereStored) {
    // The answer is the header's total minus 160: a total of 165 gives 5, and 100 falls below the
    // header and gives 0.
    const OptionsCase cases[] = {
        {"10 stored into 16: the rest is zero", 10, -1, 16, 10},
        {"20 stored into 16: 16 copied, 20 answered", 20, -1, 16, 20},
        {"a total smaller than what is stored limits the answer", 10, 165, 16, 5},
        {"a total that leaves no options reads as none", 10, 100, 16, 0},
        {"a record without options reads as none", 0, -1, 16, 0},
    };
    for (const auto& c : cases) {
        Header header;
        header.total = c.total;
        const Bytes stored = Counting(c.storedOptions);
        StoreSettings(1, MakeRecord(header, stored));
        // Filled anew for each case, so that bytes zeroed by the call can be told from bytes it
        // never touched.
        Bytes options(size_t(c.size), 0xEE);
        EXPECT_EQ(TaviSaveSettingsDlg::GetSavedSettings(kSettingsID, 1, options.data(), c.size), c.answer) << c.what;
        for (size_t i = 0; i < options.size(); ++i) {
            // The expected bytes follow the stored length, not the answer. With a total of 165 the
            // answer is 5, yet all ten stored bytes are expected, followed by six zeros.
            const uint8_t expected = c.answer == 0 ? 0xEE : (i < stored.size() ? stored[i] : 0);
            EXPECT_EQ(options[i], expected) << c.what << " at byte " << i;
        }
    }
}

TEST_F(SavedSettingsTest, PutSavedSettingsReplacesTheOptionsAndKeepsTheHeader) {
    Header header;
    header.name = "Beta";
    header.command = 2;
    header.skip = 1;
    header.serial = 7;
    header.flags = 1;
    StoreSettings(1, MakeRecord(header, Counting(10)));
    // Changed only after the record was stored with version 0, so the version found below must
    // come from the rewrite. Total and version are renewed while name, command, skip, serial and
    // flags survive.
    Tavi::FinaleVersion = 0x19400000;
    const Bytes options(16, 0x42);
    TaviSaveSettingsDlg::PutSavedSettings(kSettingsID, 1, options.data(), 16);

    const auto after = StoredSettings(1);
    ASSERT_TRUE(after);
    ASSERT_EQ(after->size(), 176u);
    EXPECT_EQ(Get16(*after, 0), 176);
    EXPECT_EQ(Get16(*after, 2), 160);
    // The 32-bit version is stored low word first: 0x19400000 puts 0 at offset 4 and 0x1940 at
    // offset 6.
    EXPECT_EQ(Get16(*after, 4) & 0xFFFF, 0);
    EXPECT_EQ(Get16(*after, 6), 0x1940);
    // The string ends at the first zero byte, so this also needs the rest of the name field to
    // have stayed zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(after->data() + 8)), "Beta");
    EXPECT_EQ(Get16(*after, 136), 2);
    EXPECT_EQ(Get16(*after, 138), 1);
    EXPECT_EQ(Get16(*after, 140), 7);
    EXPECT_EQ(Get16(*after, 142), 1);
    EXPECT_EQ(Bytes(after->begin() + 160, after->end()), options);
}

TEST_F(SavedSettingsTest, PutSavedSettingsOfAMissingSettingShowsAnErrorAndWritesNothing) {
    const Bytes options(16, 0x42);
    TaviSaveSettingsDlg::PutSavedSettings(kSettingsID, 4, options.data(), 16);
    EXPECT_FALSE(StoredSettings(4));
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0].text, u"TaviSaveSettingsDlg::PutSavedSettings: Can't find specified saved setting.");
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(SavedSettingsTest, PutToFileReportsWhetherTheRecordWasWritten) {
    SavedSettingPtr record(4);
    EXPECT_EQ(record.PutToFile(kSettingsID + 1, 0), 1);
    EXPECT_EQ(record.Written(), 1);
    EXPECT_TRUE(StoredSettings(1));

    std::filesystem::create_directories(Home() + "/Library");
    std::filesystem::remove_all(Home() + "/Library/Preferences");
    // A plain file where the preferences folder belongs makes the write fail. The folder has to be
    // removed first, because a stream cannot open a directory, and the temporary stream closes its
    // file before PutToFile runs.
    std::ofstream(Home() + "/Library/Preferences") << "not a folder";
    EXPECT_EQ(record.PutToFile(kSettingsID + 2, 0), 0);
    EXPECT_EQ(record.Written(), 0);
    // Unlike the dialog functions above, PutToFile leaves its exception pending and shows no
    // alert, so the caller has to deal with it.
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_EQ(Tavi::pException->GetCode(), kTaviConfigWriteError);
    EXPECT_STREQ(Tavi::pException->GetWhere(), "SavedSettingPtr::PutToFile");
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(SavedSettingsTest, DeletedRecordAndEmptiedBufferReadAsNothing) {
    SavedSettingPtr record(4);
    ASSERT_EQ(record.PutToFile(kSettingsID + 1, 1), 1);
    EXPECT_EQ(record.GetFromFile(kSettingsID + 1), 164);
    record.DeleteFromFile(kSettingsID + 1);
    EXPECT_EQ(record.GetFromFile(kSettingsID + 1), 0);
    // Stored again so that the last 0 cannot be left over from the deletion above.
    ASSERT_EQ(record.PutToFile(kSettingsID + 1, 1), 1);
    record.DeleteSavedSetting();
    EXPECT_EQ(record.Length(), 0);
    EXPECT_EQ(record.GetFromFile(kSettingsID + 1), 0);
}

struct NameCase {
    const char* what;
    std::u16string name;
    std::u16string kept;
};

TEST_F(SavedSettingsTest, NamesAreCutTo127BytesOnACharacterBoundary) {
    // The limit counts UTF-8 bytes, and a character that does not fit whole is dropped: 63 times 2
    // and 42 times 3 both make 126, and 31 times 4 makes 124.
    const NameCase cases[] = {
        {"a short name stays whole", u"Alpha", u"Alpha"},
        {"ASCII is cut to 127 characters", std::u16string(200, u'a'), std::u16string(127, u'a')},
        {"two-byte characters: 63 fit", std::u16string(100, u'\u00e9'), std::u16string(63, u'\u00e9')},
        {"three-byte characters: 42 fit", std::u16string(50, u'\u20ac'), std::u16string(42, u'\u20ac')},
        {"four-byte characters: 31 fit",
         [] {
             // Each of these characters takes two UTF-16 units, so the count-and-character
             // constructor used in the other cases cannot build the string.
             std::u16string text;
             for (int i = 0; i < 40; ++i)
                 text += u"\U0001F600";
             return text;
         }(),
         [] {
             std::u16string text;
             for (int i = 0; i < 31; ++i)
                 text += u"\U0001F600";
             return text;
         }()},
    };
    for (const auto& c : cases) {
        SavedSettingPtr record(0);
        record.SetName(reinterpret_cast<const eUniChar16*>(c.name.c_str()));
        eUniChar16 name[TaviSaveSettingsDlg::kSavedNameUnits + 1];
        record.GetName(name, std::size(name));
        EXPECT_EQ(U16(name), c.kept) << c.what;
        // Byte 135 is the last of the name field. It must stay zero so that names written here are
        // always terminated.
        EXPECT_EQ(record.Bytes()[8 + 127], 0) << c.what;
    }
}

struct PackCase {
    twobyte low;
    twobyte high;
    ufourbyte packed;
};

TEST_F(SavedSettingsTest, SettingInfoPacksLowAndHighWords) {
    // 20501 is 0x5015 and lands in the low half, with 1 in the high half. A low word of -1 must
    // give 0x0000FFFF: sign extension would spill into the high half.
    const PackCase cases[] = {{20501, 1, 0x00015015}, {0, 0, 0}, {-1, 0, 0x0000FFFF}, {20599, -1, 0xFFFF5077}};
    for (const auto& c : cases) {
        EXPECT_EQ(TaviSaveSettingsDlg::PackSettingInfo(c.low, c.high), c.packed);
        // Unpacking restores the sign, so 0xFFFF comes back as -1.
        twobyte low = 0, high = 0;
        TaviSaveSettingsDlg::UnpackSettingInfo(c.packed, &low, &high);
        EXPECT_EQ(low, c.low);
        EXPECT_EQ(high, c.high);
    }
}

} // namespace
