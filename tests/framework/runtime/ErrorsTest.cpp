// The pending-error slot and the error family: first error wins, one localized alert per shown
// error, texts cut to their fields, and table messages that never act as a format unchecked.
#include "FrameworkTest.h"

#include "platform/bundle.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"
#include "simhost/Host.h"

#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace {

using simhost::Host;

// Widens byte by byte, one UTF-16 unit per char, with no UTF-8 decoding. Expected texts must
// therefore stay plain ASCII.
std::u16string Utf16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// The pending error sits in the static Tavi::pException, so these tests depend on the order of
// Raise and HandleException: raising fills the slot, handling empties it and adds a host alert.
// Tests that expect exactly one alert also rely on starting with an empty alert list and an empty
// slot.
class Errors : public FrameworkTest {
protected:
    const std::vector<simhost::AlertRecord>& Alerts() const { return Host::Get().Alerts(); }
};

// Both errors are temporaries that are gone by the end of their statement, yet pException is read
// afterwards. The slot must therefore hold an object of its own, not the address of the one that
// was raised.
TEST_F(Errors, FirstErrorWinsAndIsShownOnceAsAHostAlert) {
    EXPECT_EQ(TaviAppError("first", "one").Raise(), 0);
    // The slot is already taken, so this error is dropped. Raise returns 0 just as it did for the
    // stored one, so the result does not tell a caller which of the two happened.
    EXPECT_EQ(TaviLoadEDataFailed("second", MakeTag("SOMS")).Raise(), 0);
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_EQ(Tavi::pException->GetCode(), kTaviAppError);
    EXPECT_STREQ(Tavi::pException->GetWhere(), "first");

    EXPECT_EQ(Tavi::HandleException(), 1) << "the stop flag of the shown error";
    EXPECT_EQ(Tavi::pException, nullptr);
    // An ASSERT, because the lines below index element 0 and would read past the end of an empty
    // list.
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0].text, u"first: one");
    EXPECT_EQ(Alerts()[0].type, 0);
    EXPECT_EQ(Alerts()[0].window, nullptr);

    EXPECT_EQ(Tavi::HandleException(), 0) << "nothing pending any more";
    EXPECT_EQ(Alerts().size(), 1u);
}

TEST_F(Errors, RaiseAppErrorStoresWithoutShowing) {
    TaviUtil::ZEPH_RaiseAppError("Tavi::Invoke", "Saved settings for menu item not found.");
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_EQ(Tavi::pException->GetCode(), kTaviAppError);
    EXPECT_TRUE(Alerts().empty());
    // GetMessage gives the table's format with its placeholders unfilled. The where-text and the
    // text are merged in only for the alert, as in "first: one".
    EXPECT_STREQ(Tavi::pException->GetMessage(), "%s: %s") << "the message of 29999 is fetched when built";
}

// The smallest plug-in object: what every command object is, without options.
class BarePlugIn : public Tavi {
public:
    // A config size of 0 goes with the null ConfigData below: there is no option record to read or
    // write.
    BarePlugIn() : Tavi(nullptr, 29500, 0) {}
    twobyte ConfigDataSize() override { return 0; }
    void* ConfigData() override { return nullptr; }
    const eUniChar16* PlugInName() override { return reinterpret_cast<const eUniChar16*>(u"Bare"); }
};

// Destroying the plug-in object empties the pending slot without an alert. The inner block makes
// the destructor run before the checks; an error that must reach the user has to be handled while
// the object is still alive.
TEST_F(Errors, APlugInObjectTakesItsPendingErrorAlongUnshown) {
    {
        BarePlugIn plugIn;
        TaviUtil::ZEPH_RaiseAppError("Bare::Run", "left pending");
        ASSERT_NE(Tavi::pException, nullptr);
    }
    EXPECT_EQ(Tavi::pException, nullptr);
    EXPECT_TRUE(Alerts().empty());
    EXPECT_EQ(Tavi::HandleException(), 0) << "nothing is left to show";
}

// The start of each text is kept and the tail dropped: 150 characters of where-text become 99, and
// 300 of text become 255. The error is never raised, so the slot stays untouched.
TEST_F(Errors, WhereAndTextAreCutToTheirFields) {
    const std::string longWhere(150, 'w');
    const std::string longText(300, 't');
    const TaviAppError error(longWhere.c_str(), longText.c_str());
    EXPECT_EQ(std::string(error.GetWhere()), longWhere.substr(0, 99));
    EXPECT_EQ(std::string(error.GetText()), longText.substr(0, 255));
}

struct DescriptionCase {
    const char* what;
    // A factory instead of a finished error, because an error fetches its message when built.
    // Calling it in the test body puts that fetch after the fixture's SetUp, not at the time the
    // parameter list is made.
    std::function<std::unique_ptr<TaviException>()> make;
    fourbyte code;
    std::string shown;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const DescriptionCase& c, std::ostream* out) {
    *out << c.what;
}

class Descriptions : public Errors, public ::testing::WithParamInterface<DescriptionCase> {};

TEST_P(Descriptions, ShowTheMessageWithTheWhereTextAndTheErrorsOwnArguments) {
    const DescriptionCase& c = GetParam();
    const auto error = c.make();
    EXPECT_EQ(error->GetCode(), c.code);
    // The alert is checked after the full path of raise and handle, so the expected string covers
    // both the table's message and the arguments the class supplies.
    error->Raise();
    Tavi::HandleException();
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0].text, Utf16(c.shown));
}

// Arguments are taken and captured by value, so a string literal is kept as a pointer to its
// static storage. A pointer into a temporary string would dangle by the time the factory runs.
template <class T, class... Args> std::function<std::unique_ptr<TaviException>()> Make(Args... args) {
    return [=] { return std::make_unique<T>(args...); };
}

// Codes are written as numbers, so renumbering a constant fails here. An empty where-text does not
// always drop the prefix: the staff mapping message keeps its leading ": ", while the no-document
// message has none. In the last case "%n" and "%s" survive because the where-text is an argument,
// never the format.
INSTANTIATE_TEST_SUITE_P(
    Family, Descriptions,
    ::testing::Values(DescriptionCase{"app error",
                                      Make<TaviAppError>("Tavi::Invoke", "Saved settings for menu item not found."),
                                      29999, "Tavi::Invoke: Saved settings for menu item not found."},
                      DescriptionCase{"record tag as four characters, high byte first",
                                      Make<TaviSaveEDataFailed>("Tavi::ProcessEvery", MakeTag("aTGF")), 29996,
                                      "Tavi::ProcessEvery: The record 'aTGF' could not be saved."},
                      DescriptionCase{"load failure", Make<TaviLoadEDataFailed>("w", MakeTag("SOMS")), 29998,
                                      "w: The record 'SOMS' could not be loaded."},
                      DescriptionCase{"create failure", Make<TaviCreateEDataFailed>("w", MakeTag("otFI")), 29997,
                                      "w: The record 'otFI' could not be created."},
                      DescriptionCase{"delete failure", Make<TaviDeleteEDataFailed>("w", MakeTag("SOBK")), 29995,
                                      "w: The record 'SOBK' could not be deleted."},
                      DescriptionCase{"metrics, the fourth value plus one", Make<TaviNoEntryMetrics>("w", 1, 2, 3, 4),
                                      29992, "w: No metrics for the entry (1, 2, 3, 5)."},
                      DescriptionCase{"shape definition", Make<TaviUnderlyingShapeDefinitionNotFound>("w", 3, 7), 29983,
                                      "w: The shape definition for staff 3, measure 7 was not found."},
                      DescriptionCase{"no document, empty where-text", Make<TaviNoOpenDocumentError>(), 29987,
                                      "No document is open."},
                      DescriptionCase{"serial version", Make<TaviSerialVersionError>("x"), 29989,
                                      "x: The data was written by a newer version of this plug-in."},
                      DescriptionCase{"serial version of the host", Make<TaviSerialVersionFinaleError>("x"), 29988,
                                      "x: The data was written by a newer version of the notation program."},
                      DescriptionCase{"config write", Make<TaviConfigWriteError>("SavedSettingPtr::PutToFile"), 29990,
                                      "SavedSettingPtr::PutToFile: The settings could not be saved."},
                      DescriptionCase{"staff mapping", Make<TaviStaffMappingError>(), 29984,
                                      ": A staff could not be matched between the source and the target."},
                      DescriptionCase{"entry not visible", Make<TaviEntryNotVisibleError>("e"), 29985,
                                      "e: The entry is not visible."},
                      DescriptionCase{"page view", Make<TaviNotPageViewVisibleError>("p"), 29986,
                                      "p: This command needs the page view."},
                      DescriptionCase{"conversions in the where-text are text", Make<TaviAppError>("50%n%s", "t"),
                                      29999, "50%n%s: t"}));

TEST_F(Errors, CloneKeepsTheClassAndItsFields) {
    const TaviSaveEDataFailed original("where", MakeTag("aTGF"));
    // The caller owns what clone returns. The dynamic_cast then proves that the copy is still the
    // derived class with its tag, not one reduced to TaviException.
    const std::unique_ptr<TaviException> copy(original.clone());
    const auto* typed = dynamic_cast<const TaviSaveEDataFailed*>(copy.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->GetTag(), MakeTag("aTGF"));
    EXPECT_STREQ(typed->GetWhere(), "where");
    EXPECT_EQ(typed->GetStop(), 1);
}

class ErrorsWithOtherTables : public Errors {
protected:
    // Call this before building an error, since the message is fetched at construction. The stream
    // is a temporary that closes at the end of its statement, so the table is completely written
    // before the bundle path points to it.
    void UseTable(const char* taviTable) {
        const auto strings = std::filesystem::path(Home()) / "Custom.bundle/Contents/Resources/en.lproj";
        std::filesystem::create_directories(strings);
        std::ofstream(strings / "Tavi.Localizable.strings") << taviTable;
        platform::SetMainBundlePath((std::filesystem::path(Home()) / "Custom.bundle").string());
    }
};

TEST_F(ErrorsWithOtherTables, MessageThatDoesNotSuitItsArgumentsIsShownAsItStands) {
    // The first format has a %n where the error supplies tag characters, and formatting it would
    // write through a value that is no pointer. The second asks for three strings when only two
    // exist. Each is shown raw.
    UseTable("\"STR 29998\" = \"%s: %n%c%c%c%c\";\n\"STR 29999\" = \"%s %s %s\";\n");
    TaviLoadEDataFailed("w", MakeTag("SOMS")).Raise();
    // Handled before the next raise; otherwise the second error would be dropped while the first
    // is pending, and only one alert would appear.
    Tavi::HandleException();
    TaviAppError("w", "t").Raise();
    Tavi::HandleException();
    ASSERT_EQ(Alerts().size(), 2u);
    EXPECT_EQ(Alerts()[0].text, u"%s: %n%c%c%c%c");
    EXPECT_EQ(Alerts()[1].text, u"%s %s %s");
}

// The table exists but lacks 29999, so the lookup fails for that entry alone. The fallback carries
// the id and leaves out "w" and "t", as it has no placeholders for them.
TEST_F(ErrorsWithOtherTables, MissingMessageShowsTheFallbackWithItsId) {
    UseTable("\"STR 20001\" = \"Yes\";\n");
    TaviAppError("w", "t").Raise();
    Tavi::HandleException();
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0].text, u"String ID 29999: LOCALIZATION NOT FOUND");
}

} // namespace
