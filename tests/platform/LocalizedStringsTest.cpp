/*
 * Exercises BundleLocalizedString on tables written to disk: found texts, the fallback to a
 * default or to the key, tables with broken syntax, and the moment a table is read. The fixture
 * writes Table.strings into a bundle folder under the temporary home and makes that folder the
 * main bundle, and Lookup then asks for one key. UseTable therefore has to run before the first
 * Lookup of a case. Two parameterized suites share this path, one over a single well-formed table
 * and one over a different broken table per case.
 */
#include "PlatformTest.h"

#include "platform/bundle.h"
#include "platform/log.h"

namespace platform::testing {
namespace {

class LocalizedStrings : public PlatformTest {
protected:
    // Makes the main bundle a folder of the case holding one table "Table.strings".
    void UseTable(const std::string& contents) {
        // The path follows the macOS bundle layout: localized resources sit in a language folder
        // below Contents/Resources, and the table name is the file name without ".strings".
        WriteFile("Main.bundle/Contents/Resources/en.lproj/Table.strings", contents);
        SetMainBundlePath(home_ + "/Main.bundle");
    }
    std::u16string Lookup(const std::string& key, const std::u16string& defaultValue = u"",
                          const std::string& table = "Table") {
        return BundleLocalizedString(MainBundle(), key, defaultValue, table);
    }
};

// A raw string, so the backslash escapes reach the parser as written here instead of being
// resolved by the compiler. "STR 0" stands only inside comments and "STR 99" nowhere, which lets
// the cases tell a skipped comment from a parsed entry.
const char* const kTable = R"(/* A block comment: "STR 0" = "inside a comment"; */
// A line comment: "STR 0" = "inside a comment";
"STR 1" = "Plain text";
"STR 2" = "Quote \" and backslash \\ kept";
"STR 3" = "Line\nand\ttab";
"STR 4" = "\U00E9t\u00E9 \UD83D\UDE00";
"STR 5"="Tight";   "STR 6" = "Second on the line"; // trailing comment
"STR 7" = "";
"STR 8"
    =
    "Over several lines";
"STR 9" = "Café ♩ written as UTF-8";
"STR 1" = "Plain text, defined again";
)";

struct LookupCase {
    const char* what;
    const char* key;
    std::u16string defaultValue;
    std::u16string expected;
};

class StringsLookup : public LocalizedStrings, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(StringsLookup, AnswersTheTableTextOrTheFallback) {
    UseTable(kTable);
    const auto& c = GetParam();
    EXPECT_EQ(Lookup(c.key, c.defaultValue), c.expected) << c.what;
    // The log was cleared in SetUp, so this also demands that a repeated key and a missing key are
    // not logged.
    EXPECT_TRUE(CapturedLog().empty()) << "a well-formed table logs nothing";
}

// The surrogate pair of "STR 4" must join into one character: 0xD83D gives 0x3D * 0x400 = 0xF400,
// 0xDE00 adds 0x200, and with 0x10000 the sum is U+1F600.
INSTANTIATE_TEST_SUITE_P(
    Strings, StringsLookup,
    ::testing::Values(LookupCase{"a later definition of a key wins", "STR 1", u"", u"Plain text, defined again"},
                      LookupCase{"escaped quote and backslash", "STR 2", u"", u"Quote \" and backslash \\ kept"},
                      LookupCase{"escaped newline and tab", "STR 3", u"", u"Line\nand\ttab"},
                      LookupCase{"\\U escapes, a pair of them one character", "STR 4", u"",
                                 u"\u00E9t\u00E9 \U0001F600"},
                      LookupCase{"no blanks around =", "STR 5", u"", u"Tight"},
                      LookupCase{"two entries on one line", "STR 6", u"", u"Second on the line"},
                      LookupCase{"an empty text is found, not replaced", "STR 7", u"default", u""},
                      LookupCase{"an entry over several lines", "STR 8", u"", u"Over several lines"},
                      LookupCase{"UTF-8 text", "STR 9", u"", u"Caf\u00E9 \u2669 written as UTF-8"},
                      LookupCase{"a key only inside comments is missing", "STR 0", u"", u"STR 0"},
                      LookupCase{"a missing key with a default answers the default", "STR 99", u"Default", u"Default"},
                      LookupCase{"a missing key without a default answers the key", "STR 99", u"", u"STR 99"}));

TEST_F(LocalizedStrings, MissingTableAnswersTheKeyOrDefault) {
    UseTable(kTable);
    EXPECT_EQ(Lookup("STR 1", u"", "NoSuchTable"), u"STR 1");
    EXPECT_EQ(Lookup("STR 1", u"Default", "NoSuchTable"), u"Default");
    // A null bundle is accepted and answers like a missing table.
    EXPECT_EQ(BundleLocalizedString(nullptr, "STR 1", u"", "Table"), u"STR 1");
}

struct MalformedCase {
    const char* what;
    std::string contents;
    std::u16string keptEntry; // what "STR 1" reads as
};

class MalformedTable : public LocalizedStrings, public ::testing::WithParamInterface<MalformedCase> {};

// "STR 1" stands before the break in each table and "STR 2" at or behind it, so the second lookup
// has to fall back to its key. The log must name the file.
TEST_P(MalformedTable, KeepsEntriesBeforeTheFaultAndLogsIt) {
    const auto& c = GetParam();
    UseTable(c.contents);
    EXPECT_EQ(Lookup("STR 1"), c.keptEntry) << c.what;
    EXPECT_EQ(Lookup("STR 2"), u"STR 2") << c.what;
    EXPECT_TRUE(LogContains("Table.strings")) << c.what;
}

// In the first case "STR 2" has a complete text but no semicolon, and is still dropped. "G" is no
// hexadecimal digit, so \U12G4 is refused. The bytes C0 AF are an overlong form of "/", which
// UTF-8 forbids; there even "STR 1" is lost, so the expected text is the key itself.
INSTANTIATE_TEST_SUITE_P(
    Strings, MalformedTable,
    ::testing::Values(MalformedCase{"a missing semicolon",
                                    "\"STR 1\" = \"One\";\n\"STR 2\" = \"Two\"\n\"STR 3\" = \"Three\";", u"One"},
                      MalformedCase{"a missing equals sign", "\"STR 1\" = \"One\";\n\"STR 2\" \"Two\";", u"One"},
                      MalformedCase{"a text not closed", "\"STR 1\" = \"One\";\n\"STR 2\" = \"Two;\n", u"One"},
                      MalformedCase{"a comment not closed", "\"STR 1\" = \"One\";\n/* open\n\"STR 2\" = \"Two\";",
                                    u"One"},
                      MalformedCase{"an unquoted key", "\"STR 1\" = \"One\";\nSTR 2 = \"Two\";", u"One"},
                      MalformedCase{"a bad \\U escape", "\"STR 1\" = \"One\";\n\"STR 2\" = \"\\U12G4\";", u"One"},
                      MalformedCase{"bytes that are not UTF-8 drop the whole table",
                                    "\"STR 1\" = \"One\";\n\"STR 2\" = \"\xC0\xAF\";", u"STR 1"}));

TEST_F(LocalizedStrings, TableIsReadOnceAndReadAgainForANewMainBundlePath) {
    UseTable("\"STR 1\" = \"First\";");
    EXPECT_EQ(Lookup("STR 1"), u"First");
    // Rewrites the file behind the parsed table; the next lookup must still answer the old text.
    WriteFile("Main.bundle/Contents/Resources/en.lproj/Table.strings", "\"STR 1\" = \"Second\";");
    EXPECT_EQ(Lookup("STR 1"), u"First") << "the table of a bundle is parsed once";
    SetMainBundlePath(home_ + "/Main.bundle"); // the same folder set again starts afresh
    EXPECT_EQ(Lookup("STR 1"), u"Second");
}

} // namespace
} // namespace platform::testing
