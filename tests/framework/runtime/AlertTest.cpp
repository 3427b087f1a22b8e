// Remembered answers, the question dialog's handlers (driven through a fake set of items), the
// question road with a scripted presenter, and the plain host alerts.
#include "FrameworkTest.h"

#include "platform/preferences.h"
#include "runtime/Tavi.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviException.h"
#include "runtime/TaviPreferences.h"
#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviUtil.h"
#include "simhost/Host.h"
#include "testsupport/HostText.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using testsupport::U16;

namespace {

// Checks questions whose answer can be remembered, and the plain alerts of the host. A question's
// record in the preferences holds a don't-show-again flag and an answer; TaviAlert reads it, its
// dialog handlers change it, and later calls answer from it without a dialog when the flag is set.
// The handlers run either directly on FakeItems or through ScriptedUser, which takes the
// presenter's place and presses a button. Plain alerts are read back from the simulated host's
// list. Most tests share one question id, so loops over cases delete its record between rows.
constexpr fourbyte kQuestion = 20003; // a framework question with a localized text
constexpr fourbyte kMissing = 12345;  // in no table

// The stored remembered answer of id, nullopt when none is stored.
std::optional<std::vector<uint8_t>> StoredRecord(fourbyte id) {
    // The same tag, id and name that Store writes with; a different key would make each lookup
    // look like an absent record.
    const auto key = TaviPreferences::MakeKey(TaviAlert::kRecordTag, static_cast<twobyte>(id), TaviAlert::kRecordName);
    // Reads the preferences without going through TaviAlert, so the defaults it fills in for short
    // or absent records do not hide what is really stored.
    const auto value = platform::prefs::CopyValue(*key, TaviPreferences::kDomain);
    if (!value) return std::nullopt;
    return value->data;
}

// The assertion ends only this helper when it fails; the calling test is marked failed but runs
// on.
void Store(fourbyte id, std::vector<uint8_t> bytes) {
    ASSERT_EQ(TaviUtil::ZEPH_PutSettings(TaviAlert::kRecordTag, static_cast<twobyte>(id), bytes.data(),
                                         fourbyte(bytes.size()), TaviAlert::kRecordName, 0),
              1);
}

// Two 16-bit words, low byte first: flag 1 and answer 7 become {1, 0, 7, 0}.
std::vector<uint8_t> RecordBytes(twobyte dontShowAgain, twobyte answer) {
    return {uint8_t(dontShowAgain), uint8_t(dontShowAgain >> 8), uint8_t(answer), uint8_t(answer >> 8)};
}

// The dialog's items as a fake window keeps them.
class FakeItems final : public TaviAlertItems {
public:
    // Reading a map with [] adds a zero or empty entry, so an item no handler has touched reads as
    // width 0, no text, not hidden and unchecked.
    int CaptionWidth(long item) override { return captionWidth[item]; }
    void SetWidth(long item, int value) override { width[item] = value; }
    void SetText(long item, const eUniChar16* value) override { text[item] = U16(value); }
    void Hide(long item) override { hidden[item] = true; }
    void FitButtonShiftLeft(long item) override { fitted.push_back(item); }
    twobyte GetCheck(long item) override { return check[item]; }
    void SetCheck(long item, twobyte value) override { check[item] = value; }
    // Counted rather than flagged, so that closing the dialog twice would show up.
    void Dismiss() override { ++dismissals; }

    std::map<long, int> captionWidth;
    std::map<long, int> width;
    std::map<long, std::u16string> text;
    std::map<long, bool> hidden;
    std::map<long, twobyte> check;
    std::vector<long> fitted;
    int dismissals = 0;
};

// A user in front of the question dialog: the dialog opens (its handlers run), then the user sets
// the don't-show-again box and presses a button.
class ScriptedUser final : public TaviAlertPresenter {
public:
    // Runs the handlers in the order of a real dialog: sizing, filling in, then the button. It
    // calls them on the alert it is given, so the result and the record end up in that alert.
    bool ShowModal(TaviAlert& alert, OpaqueCocoaWindow* parent) override {
        ++shown;
        this->parent = parent;
        alert.OnInitializeWindowSize(items);
        alert.OnInitializeWindow(items);
        shownText = items.text[3];
        // Must come after OnInitializeWindow, which sets this box from the remembered flag and
        // would overwrite the user's choice.
        items.check[4] = checkBox;
        bool dismissed = false;
        alert.OnCommandExecute(items, button, dismissed);
        return true;
    }

    long button = 1;
    twobyte checkBox = 0;
    int shown = 0;
    OpaqueCocoaWindow* parent = nullptr;
    std::u16string shownText;
    // Kept from one showing to the next, so texts and counts of an earlier question remain until a
    // handler replaces them.
    FakeItems items;
};

class AlertTest : public FrameworkTest {
protected:
    // The presenter is a static pointer to this fixture's user. It must be cleared before the
    // fixture is destroyed, or the next test would ask through a dangling pointer.
    void TearDown() override {
        TaviAlert::SetPresenter(nullptr);
        FrameworkTest::TearDown();
    }

    ScriptedUser user;
};

// One stored form of the record and what an alert with the given button set must make of it.
struct RecordCase {
    const char* what;
    utwobyte buttonSet;
    std::vector<uint8_t> stored; // empty: nothing stored
    TaviAlertRecord expected;
};

TEST_F(AlertTest, RememberedAnswerIsReadWithItsDefaults) {
    // The stored length decides which field is used. {1, 0, 7} reaches into the answer, whose
    // missing high byte counts as zero, giving 7. {1, 0} ends before it, so the answer falls back
    // to the button set's default: 6 for Yes/No, 1 for the others here. A single byte {1} is still
    // enough to set the flag.
    const RecordCase cases[] = {
        {"nothing stored, Yes/No: ask, Yes by default", 4, {}, {0, 6}},
        {"nothing stored, OK/Cancel: ask, OK by default", 1, {}, {0, 1}},
        {"a whole record is taken as it is", 4, RecordBytes(1, 7), {1, 7}},
        {"three bytes hold part of the answer: both are taken", 4, {1, 0, 7}, {1, 7}},
        {"two bytes hold only the flag: the answer is the default", 4, {1, 0}, {1, 6}},
        {"one byte holds part of the flag", 0, {1}, {1, 1}},
    };
    for (const auto& c : cases) {
        if (!c.stored.empty()) Store(kQuestion, c.stored);
        {
            // The inner block ends the alert's life before the store is checked, so a write made
            // on destruction would be noticed too.
            TaviAlert alert(nullptr, kQuestion, c.buttonSet, TaviAlert::kDialogID, nullptr);
            EXPECT_EQ(alert.Record().dontShowAgain, c.expected.dontShowAgain) << c.what;
            EXPECT_EQ(alert.Record().answer, c.expected.answer) << c.what;
        }
        // Reading it writes nothing: the record stays as stored, or absent.
        const auto unchanged = c.stored.empty() ? std::nullopt : std::optional(c.stored);
        EXPECT_EQ(StoredRecord(kQuestion), unchanged) << c.what;
        // Without this the next row that stores nothing would read this row's record instead of
        // its defaults.
        TaviUtil::ZEPH_DeleteSettings(TaviAlert::kRecordTag, kQuestion, TaviAlert::kRecordName);
    }
}

TEST_F(AlertTest, QuestionNeverAskedIsNotRememberedAndNothingIsStored) {
    // A value no button gives, so the check below shows that the variable is left untouched when
    // there is no remembered answer.
    twobyte answer = -1;
    EXPECT_EQ(TaviAlert::GetAlertCheckAgainResult(nullptr, 4, kQuestion, &answer), 0);
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(StoredRecord(kQuestion), std::nullopt);
}

TEST_F(AlertTest, LookingUpARememberedAnswerWritesNoPreferencesFile) {
    struct Case {
        const char* what;
        std::vector<uint8_t> stored; // empty: the question was never asked
        tbool remembered;
    };
    const Case cases[] = {
        {"a whole record", RecordBytes(1, 7), 1},
        {"a question never asked", {}, 0},
        {"a short record", {1, 0}, 1},
    };
    const std::filesystem::path file =
        std::filesystem::path(Home()) / "Library/Preferences" / (std::string(TaviPreferences::kDomain) + ".plist");
    for (const auto& c : cases) {
        // Also clears the record of the row before, which the row of a question never asked needs.
        TaviUtil::ZEPH_DeleteSettings(TaviAlert::kRecordTag, kQuestion, TaviAlert::kRecordName);
        if (!c.stored.empty()) Store(kQuestion, c.stored);
        // remove answers true only if the file existed. This proves that the set-up was written to
        // disk and takes the file away, so its presence after the lookups can only come from a new
        // write.
        ASSERT_TRUE(std::filesystem::remove(file)) << c.what << ": the preferences reached the disk";
        // Repeated because a lookup that filled in a short or absent record could write on any of
        // the calls, not just the first.
        for (int check = 0; check < 3; ++check) { // as the menu status checks of a bundle do
            twobyte answer = 0;
            EXPECT_EQ(TaviAlert::GetAlertCheckAgainResult(nullptr, 4, kQuestion, &answer), c.remembered) << c.what;
        }
        EXPECT_FALSE(std::filesystem::exists(file)) << c.what << ": a lookup wrote the preferences";
    }
    // A change is written.
    TaviAlert::SetAlertCheckAgainResult(nullptr, 4, kQuestion, 7);
    EXPECT_TRUE(std::filesystem::exists(file));
    // The last row left the short record {1, 0}. Its flag is kept, and the change stores all four
    // bytes with the new answer 7.
    EXPECT_EQ(StoredRecord(kQuestion), RecordBytes(1, 7));
}

TEST_F(AlertTest, SetResultChangesTheAnswerAndKeepsTheFlag) {
    Store(kQuestion, RecordBytes(1, 6));
    // Replaces 6 with 7 but leaves the flag at 1, so the lookup below still counts the question as
    // remembered.
    TaviAlert::SetAlertCheckAgainResult(nullptr, 4, kQuestion, 7);
    twobyte answer = 0;
    EXPECT_EQ(TaviAlert::GetAlertCheckAgainResult(nullptr, 4, kQuestion, &answer), 1);
    EXPECT_EQ(answer, 7);
}

TEST_F(AlertTest, SetResultOfAQuestionStillAskedKeepsItAsked) {
    Store(kQuestion, RecordBytes(0, 6));
    TaviAlert::SetAlertCheckAgainResult(nullptr, 4, kQuestion, 7);
    // The new answer is stored although the flag is 0. The flag alone decides whether a lookup
    // hands the answer out.
    EXPECT_EQ(StoredRecord(kQuestion), RecordBytes(0, 7));
    twobyte answer = -1;
    EXPECT_EQ(TaviAlert::GetAlertCheckAgainResult(nullptr, 4, kQuestion, &answer), 0);
    EXPECT_EQ(answer, -1) << "a question still asked gives no answer";
}

// The captions and the visibility of the two buttons that a button set must lead to, or the error
// it must raise.
struct SizingCase {
    const char* what;
    utwobyte buttonSet;
    std::u16string okCaption;     // empty: left as the resource has it
    std::u16string cancelCaption; // empty: left as the resource has it
    bool cancelHidden;
    bool error;
};

TEST_F(AlertTest, SizingSetsCaptionsPerButtonSet) {
    // The refused set has to stay the last row: the loop does not clear the pending error, and a
    // following row would find it and fail.
    const SizingCase cases[] = {
        {"Yes/No takes the localized captions", 4, u"Yes", u"No", false, false},
        {"OK/Cancel keeps the resource's buttons", 1, u"", u"", false, false},
        {"OK only hides the second button", 0, u"", u"", true, false},
        {"any other set is refused", 3, u"", u"", false, true},
    };
    for (const auto& c : cases) {
        TaviAlert alert(nullptr, kQuestion, c.buttonSet, TaviAlert::kDialogID, nullptr);
        FakeItems items;
        // Item 4 is the don't-show-again box. Its caption width of 100 must give the item a width
        // of 125, whatever the button set.
        items.captionWidth[4] = 100;
        alert.OnInitializeWindowSize(items);
        EXPECT_EQ(items.width[4], 125) << c.what;
        // An empty expected caption also means that SetText was not needed: an item without a text
        // reads as empty.
        EXPECT_EQ(items.text[1], c.okCaption) << c.what;
        EXPECT_EQ(items.text[2], c.cancelCaption) << c.what;
        EXPECT_EQ(items.hidden[2], c.cancelHidden) << c.what;
        // The second button is fitted once for each set, even when it is hidden or the set is
        // refused.
        EXPECT_EQ(items.fitted, std::vector<long>{2}) << c.what;
        // An assertion, because the lines below use the pending exception and would follow a null
        // pointer if it were missing.
        ASSERT_EQ(Tavi::pException != nullptr, c.error) << c.what;
        if (c.error) {
            EXPECT_STREQ(static_cast<TaviAppError*>(Tavi::pException)->GetText(), "Invalid Alert Type.");
            EXPECT_STREQ(Tavi::pException->GetWhere(), "TaviAlert::OnInitializeWindow");
        }
    }
}

TEST_F(AlertTest, OpeningShowsTheTextAndTheRememberedFlag) {
    Store(kQuestion, RecordBytes(1, 7));
    TaviAlert alert(nullptr, kQuestion, 4, TaviAlert::kDialogID, nullptr);
    FakeItems items;
    EXPECT_EQ(alert.OnInitializeWindow(items), 1);
    EXPECT_EQ(items.check[4], 1);
    std::vector<char> localized(1024);
    TaviUtil::ZEPH_GetStringFromID(localized.data(), localized.size(), kQuestion);
    // Two empty texts would also be equal, so the comparison below counts only if the id really
    // has a text.
    ASSERT_NE(localized[0], 0);
    EXPECT_EQ(items.text[3], TaviUniStringUtil::CFString_encode(localized.data(), 0));
}

// A button press with the state of the box, the result it gives and the record it leaves behind.
struct CommandCase {
    const char* what;
    utwobyte buttonSet;
    long button;
    twobyte box;
    twobyte result;
    TaviAlertRecord record; // stored afterwards; the record starts as {0, default}
};

TEST_F(AlertTest, ButtonsSetTheResultAndCopyTheBoxIntoTheRecord) {
    // Yes, No, OK and Cancel give 6, 7, 1 and 2. The first three copy the box and the answer into
    // the record. Cancel gives its result but ignores the checked box, so the stored record is the
    // default {0, 1}, not {1, 2}.
    const CommandCase cases[] = {
        {"Yes with the box checked remembers Yes", 4, 1, 1, 6, {1, 6}},
        {"No with the box unchecked remembers No but asks again", 4, 2, 0, 7, {0, 7}},
        {"No with the box checked remembers No", 4, 2, 1, 7, {1, 7}},
        {"OK with the box checked remembers OK", 1, 1, 1, 1, {1, 1}},
        {"Cancel leaves the record as it was", 1, 2, 1, 2, {0, 1}},
    };
    for (const auto& c : cases) {
        {
            // The alert is destroyed at the end of the block, before the stored record is
            // compared.
            TaviAlert alert(nullptr, kQuestion, c.buttonSet, TaviAlert::kDialogID, nullptr);
            FakeItems items;
            items.check[4] = c.box;
            bool dismissed = false;
            alert.OnCommandExecute(items, c.button, dismissed);
            EXPECT_TRUE(dismissed) << c.what;
            EXPECT_EQ(items.dismissals, 1) << c.what;
            EXPECT_EQ(alert.Result(), c.result) << c.what;
        }
        EXPECT_EQ(StoredRecord(kQuestion), RecordBytes(c.record.dontShowAgain, c.record.answer)) << c.what;
        TaviUtil::ZEPH_DeleteSettings(TaviAlert::kRecordTag, kQuestion, TaviAlert::kRecordName);
    }
}

TEST_F(AlertTest, OtherCommandsDoNothing) {
    TaviAlert alert(nullptr, kQuestion, 4, TaviAlert::kDialogID, nullptr);
    FakeItems items;
    bool dismissed = false;
    // Command 4 is the box itself. Clicking it must not close the dialog or set a result; its
    // state is read when a button is pressed.
    alert.OnCommandExecute(items, 4, dismissed);
    EXPECT_FALSE(dismissed);
    EXPECT_EQ(items.dismissals, 0);
    EXPECT_EQ(alert.Result(), 0);
}

TEST_F(AlertTest, QuestionAnsweredNoIsAskedAgainAndYesWithTheBoxIsNot) {
    TaviAlert::SetPresenter(&user);
    auto* window = simhost::Host::Get().MainWindow();
    user.button = 2;
    EXPECT_EQ(TaviAlert::AlertStrIDCheckAgain(nullptr, window, 4, kQuestion), 7);
    // The answer No is stored, but with flag 0, which is why the next call shows the dialog again.
    EXPECT_EQ(StoredRecord(kQuestion), RecordBytes(0, 7));
    EXPECT_EQ(user.parent, window);

    user.button = 1;
    user.checkBox = 1;
    EXPECT_EQ(TaviAlert::AlertStrIDCheckAgain(nullptr, window, 4, kQuestion), 6);
    EXPECT_EQ(user.shown, 2);

    // The flag is now 1, so the answer 6 comes from the record. The scripted user would also
    // answer 6, so only the unchanged count of showings proves that no dialog opened.
    EXPECT_EQ(TaviAlert::AlertStrIDCheckAgain(nullptr, window, 4, kQuestion), 6);
    EXPECT_EQ(user.shown, 2);
}

TEST_F(AlertTest, QuestionIsFormattedOnlyWhenItsConversionsSuitTheArguments) {
    TaviAlert::SetPresenter(&user);
    constexpr fourbyte kWithText = 20005; // "Runs a saved setting of %s."
    TaviAlert::AlertStrIDCheckAgain(nullptr, nullptr, 1, kWithText, "Kestrune");
    EXPECT_EQ(user.shownText, u"Runs a saved setting of Kestrune.");

    // Formatting would take 42 for the pointer that %s expects and read from a bad address. The
    // text is shown with its %s instead.
    TaviAlert::AlertStrIDCheckAgain(nullptr, nullptr, 1, kWithText, 42);
    EXPECT_EQ(user.shownText, u"Runs a saved setting of %s.");

    // A missing text names its id and is never read as a format.
    TaviAlert::AlertStrIDCheckAgain(nullptr, nullptr, 1, kMissing, 99);
    EXPECT_EQ(user.shownText, u"String ID 12345: LOCALIZATION NOT FOUND");
}

TEST_F(AlertTest, FormattedQuestionIsCutTo1023Bytes) {
    TaviAlert::SetPresenter(&user);
    constexpr fourbyte kWithText = 20005; // "Runs a saved setting of %s."
    const std::string longName(2000, 'x');
    TaviAlert::AlertStrIDCheckAgain(nullptr, nullptr, 1, kWithText, longName.c_str());
    const std::u16string start = u"Runs a saved setting of ";
    // The opening words take 24 bytes, which leaves room for 999 of the 2000 letters. All
    // characters are ASCII, so bytes and UTF-16 units count the same.
    EXPECT_EQ(user.shownText, start + std::u16string(1023 - start.size(), u'x'));
}

TEST_F(AlertTest, AQuestionThatCannotBeShownAnswersNothing) {
    // No presenter is set in this test, and the host is made to refuse its dialog call.
    simhost::Host::Get().FailCall("FX_Dialog");
    // 0 is none of the button results, so a caller can tell that the question was not answered. No
    // plain alert is shown in its place.
    EXPECT_EQ(TaviAlert::AlertStrIDCheckAgain(nullptr, nullptr, 4, kQuestion), 0);
    EXPECT_TRUE(simhost::Host::Get().Alerts().empty());
    // A remembered answer needs no window.
    Store(kQuestion, RecordBytes(1, 7));
    // The refusal is still in force, yet the answer 7 arrives, because a set flag is looked at
    // before any dialog is opened.
    EXPECT_EQ(TaviAlert::AlertStrIDCheckAgain(nullptr, nullptr, 4, kQuestion), 7);
}

TEST_F(AlertTest, MsgBoxFormatsAndReachesTheHostWithoutWindow) {
    // Sets the button the host will report, so the returned 2 shows that MsgBox passes the host's
    // answer on.
    simhost::Host::Get().ScriptAlertAnswers({2});
    EXPECT_EQ(TaviAlert::MsgBox("%s has %d staves", "Score", 3), 2);
    // Stops the test if no alert was recorded, since the next line takes the first element.
    ASSERT_EQ(simhost::Host::Get().Alerts().size(), 1u);
    const auto& shown = simhost::Host::Get().Alerts()[0];
    EXPECT_EQ(shown.window, nullptr);
    EXPECT_EQ(shown.type, 0);
    EXPECT_EQ(shown.text, u"Score has 3 staves");
}

TEST_F(AlertTest, MsgBoxOfAStringIdShowsItsTextAsItStands) {
    auto* window = simhost::Host::Get().MainWindow();
    // One answer for each of the three alerts, in order; only the last, 6, is checked as a return
    // value.
    simhost::Host::Get().ScriptAlertAnswers({1, 1, 6});
    // The number picks the text and the second argument is the alert type, not a value for the %s,
    // which therefore stays in the text.
    TaviAlert::MsgBox(29990, 1); // "%s: The settings could not be saved."
    TaviAlert::MsgBox(kMissing, 0);
    EXPECT_EQ(TaviAlert::AlertStrID(window, 4, 29990), 6);
    const auto& alerts = simhost::Host::Get().Alerts();
    ASSERT_EQ(alerts.size(), 3u);
    EXPECT_EQ(alerts[0].text, u"%s: The settings could not be saved.");
    EXPECT_EQ(alerts[0].type, 1);
    EXPECT_EQ(alerts[0].window, nullptr);
    EXPECT_EQ(alerts[1].text, u"String ID 12345: LOCALIZATION NOT FOUND");
    EXPECT_EQ(alerts[2].text, u"%s: The settings could not be saved.") << "shown as it stands";
    EXPECT_EQ(alerts[2].window, window);
    EXPECT_EQ(alerts[2].type, 4);
}

TEST_F(AlertTest, AlertWithParamsFormatsTheLocalizedTextOverTheWindow) {
    auto* window = simhost::Host::Get().MainWindow();
    // The text has one %s and four %d, so a string and four integers match it exactly.
    TaviAlert::AlertStrIDWithParams(window, 1, 29992, "Here", 1, 2, 3, 4);
    // Formatting with the string alone would read four integers that were not passed, so the
    // conversions are left as they are.
    TaviAlert::AlertStrIDWithParams(window, 1, 29992, "Here"); // too few arguments: shown as it stands
    const auto& alerts = simhost::Host::Get().Alerts();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].window, window);
    EXPECT_EQ(alerts[0].type, 1);
    EXPECT_EQ(alerts[0].text, u"Here: No metrics for the entry (1, 2, 3, 4).");
    EXPECT_EQ(alerts[1].text, u"%s: No metrics for the entry (%d, %d, %d, %d).");
}

} // namespace
