// The scrapbook's commands in the test process: the warning after pasting a group the running host
// may need adjusted (once per paste, per document in paste-all, not when the user said so), the
// slots of saved settings copied and deleted, the remembered answers reset, the pop-up value of an
// entry that names no group, and the undo text of a paste.
#include "DrummelowTest.h"
#include "testsupport/DocumentDiff.h"

#include "host/functions.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviUtil.h"
#include "simhost/ScoreFile.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace drummelow_test {
namespace {

constexpr twobyte kRPMenuNumber = 42; // one 40-byte option record ('pfRP') that new documents lack
constexpr twobyte kRPItem = 22;
constexpr ufourbyte kRPTag = MakeTag("pfRP");
constexpr size_t kRPBytes = 40;

// Takes the questions with their don't-show-again box instead of showing them; keeps their texts.
class QuestionTaker final : public TaviAlertPresenter {
public:
    bool ShowModal(TaviAlert& alert, OpaqueCocoaWindow*) override {
        texts.emplace_back(alert.Text());
        parts.push_back(FX_GetCurrentPartID(kHostInterfaceVersion));
        return true;
    }
    std::vector<std::string> texts;
    std::vector<twobyte> parts; // the part view current when each question was asked
};

class ScrapbookCommands : public ScrapbookTest {
protected:
    void SetUp() override {
        ScrapbookTest::SetUp();
        TaviAlert::SetPresenter(&questions);
        rpGroup = Drevin::MenuItemToPrefGroup(kRPMenuNumber);
        savedGroups = Drevin::prefGroup;
        plugIn->ReadConfig();
        plugIn->Config().currentGroup = rpGroup;
        plugIn->Display(simhost::Host::Get().MainWindow(), 0);
        window = plugIn->ShownWindow();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        Drevin::prefGroup = savedGroups; // the tests change the table's thresholds and passes
        TaviAlert::SetPresenter(nullptr);
        ScrapbookTest::TearDown();
    }

    static twobyte NewDocument(const char* title, bool withRecord) {
        simhost::Host& host = simhost::Host::Get();
        const twobyte document = host.NewDocument(title);
        host.SetScoreSize(document, 1, 2);
        if (withRecord) {
            EXPECT_TRUE(host.PutRecord(document, kRPTag, EDataID{}, std::vector<uint8_t>(kRPBytes, 3)));
        }
        host.SetCurrentDocument(document);
        return document;
    }
    // The group's records copied from a document of their own, which stays open.
    void CopyRP() {
        NewDocument("Source", true);
        ASSERT_EQ(plugIn->OnCopy(window, rpGroup, 0), 1);
        ASSERT_TRUE(plugIn->IsItemPastable(kRPMenuNumber));
    }
    // The paste warnings asked since question from.
    size_t WarningsSince(size_t from) const {
        size_t count = 0;
        for (size_t i = from; i < questions.texts.size(); ++i)
            count += questions.texts[i].find("Check the pasted Option Record RP") != std::string::npos ? 1 : 0;
        return count;
    }
    size_t Asked() const { return questions.texts.size(); }
    // The slot bytes of an item under serial as stored; empty when none is.
    std::vector<uint8_t> SlotBytes(twobyte item, utwobyte serial) {
        const auto slot = plugIn->GetPrefItemFromCfg(item, serial);
        return slot ? std::vector<uint8_t>(slot->Data(), slot->Data() + slot->Size()) : std::vector<uint8_t>{};
    }

    // Makes every later write of the preferences fail: their folder becomes a plain file.
    void BreakPreferences() const {
        std::filesystem::create_directories(Home() + "/Library");
        std::filesystem::remove_all(Home() + "/Library/Preferences");
        std::ofstream(Home() + "/Library/Preferences") << "not a folder";
    }
    // The host calls of body whose name is function.
    template <class Body> static size_t CallsDuring(const char* function, Body body) {
        simhost::Host& host = simhost::Host::Get();
        host.SetCallLogging(true);
        host.ClearCallLog();
        body();
        host.SetCallLogging(false);
        size_t count = 0;
        for (const simhost::CallRecord& call : host.CallLog())
            count += call.function == function ? 1 : 0;
        return count;
    }

    QuestionTaker questions;
    twobyte rpGroup = 0;
    std::array<Drevin::PrefGroup, Drevin::kGroupCount> savedGroups;
    OpaqueCocoaWindow* window = nullptr;
};

TEST_F(ScrapbookCommands, APasteWarnsOncePerPasteAndOncePerDocumentInPasteAll) {
    CopyRP();
    Drevin::prefGroup[size_t(rpGroup)].warningThreshold = 0x7FFFFFFF;
    NewDocument("Second", false);
    plugIn->Config().allDocuments = 1;

    size_t from = Asked();
    EXPECT_EQ(plugIn->OnPaste(window, rpGroup, 0), 1);
    EXPECT_EQ(WarningsSince(from), 1u) << "one paste into two documents warns once";

    for (twobyte group = 0; group < Drevin::kGroupCount; ++group)
        plugIn->SetGroupShown(group, group == rpGroup);
    from = Asked();
    plugIn->OnPasteAll(window);
    EXPECT_EQ(WarningsSince(from), 2u) << "paste-all warns in each document";

    Drevin::prefGroup[size_t(rpGroup)].warningThreshold = 0;
    from = Asked();
    EXPECT_EQ(plugIn->OnPaste(window, rpGroup, 0), 1);
    EXPECT_EQ(WarningsSince(from), 0u) << "a host at the threshold needs no warning";
}

// The paste warning comes while the view the records went into is current.
TEST_F(ScrapbookCommands, APartSpecificGroupGoesIntoThePartInViewOthersIntoTheScore) {
    CopyRP();
    Drevin::prefGroup[size_t(rpGroup)].warningThreshold = 0x7FFFFFFF;
    const twobyte document = NewDocument("Parts", false);
    const twobyte flute = simhost::Host::Get().AddPart(document, "Flute");
    for (const twobyte partSpecific : {1, 0}) {
        Drevin::prefGroup[size_t(rpGroup)].partSpecific = partSpecific;
        ASSERT_TRUE(simhost::Host::Get().SetCurrentPart(document, flute));
        const size_t from = Asked();
        EXPECT_EQ(plugIn->OnPaste(window, rpGroup, 0), 1);
        ASSERT_EQ(WarningsSince(from), 1u);
        EXPECT_EQ(questions.parts.back(), partSpecific ? flute : 0) << "part-specific " << partSpecific;
        EXPECT_EQ(simhost::Host::Get().CurrentPart(document), flute) << "the part in view is current again";
    }
}

// Pasting into every open document writes each document's score, whatever part its window shows,
// also for a part-specific group.
TEST_F(ScrapbookCommands, PastingIntoEveryDocumentWritesTheScoresAlsoForAPartSpecificGroup) {
    CopyRP();
    Drevin::prefGroup[size_t(rpGroup)].partSpecific = 1;
    simhost::Host& host = simhost::Host::Get();
    const twobyte document = NewDocument("Parts", false);
    ASSERT_TRUE(host.PutRecord(document, kRPTag, EDataID{}, std::vector<uint8_t>(kRPBytes, 9)));
    const twobyte flute = host.AddPart(document, "Flute");
    ASSERT_TRUE(host.SetCurrentPart(document, flute));
    plugIn->Config().allDocuments = 1;

    EXPECT_EQ(plugIn->OnPaste(window, rpGroup, 0), 1);
    EXPECT_EQ(host.GetRecord(document, kRPTag, EDataID{}), std::vector<uint8_t>(kRPBytes, 3));
    EXPECT_EQ(host.GetPartOwnRecord(document, flute, kRPTag, EDataID{}), std::nullopt);
    EXPECT_EQ(host.CurrentDocument(), document);
    EXPECT_EQ(host.CurrentPart(document), flute) << "the part in view is current again";
}

// A copy shows what went wrong while it read the document, so that the next command does not
// inherit the error: a paste fails when it finds an error pending.
TEST_F(ScrapbookCommands, ACopyShowsItsErrorsAndTheNextPasteStillWorks) {
    Tavi::FinaleVersion = 0x1A200000; // the group of menu number 30, whose item has no reader, is valid
    CopyRP();
    const size_t from = simhost::Host::Get().Alerts().size();
    EXPECT_EQ(plugIn->OnCopy(window, Drevin::MenuItemToPrefGroup(30), 0), 0);
    EXPECT_EQ(Tavi::pException, nullptr) << "the copy's error is not left pending";
    bool shown = false;
    for (const std::u16string& text : AlertsSince(from))
        shown = shown || text.find(u"No Retrieval Block for Save Special Pref Item") != std::u16string::npos;
    EXPECT_TRUE(shown);

    const twobyte target = NewDocument("Target", false);
    EXPECT_EQ(plugIn->OnPaste(window, rpGroup, 0), 1);
    EXPECT_EQ(simhost::Host::Get().GetRecord(target, kRPTag, EDataID{}), std::vector<uint8_t>(kRPBytes, 3));
}

// The records of an item cleared before pasting are stored also when the document has none: such
// a slot is no copy to paste on its own, so the group is not pastable and Paste writes nothing;
// Paste All, which pastes every group, uses it and clears the target's records.
TEST_F(ScrapbookCommands, AGroupWhoseClearedItemHasNoRecordsPastesOnlyWithPasteAll) {
    constexpr twobyte kSpacingMenuNumber = 36; // items 26 ('pfSP', 36 bytes) and 27 ('otDA', cleared first)
    const ufourbyte spacing = MakeTag("pfSP");
    const ufourbyte cleared = MakeTag("otDA");
    const twobyte group = Drevin::MenuItemToPrefGroup(kSpacingMenuNumber);
    simhost::Host& host = simhost::Host::Get();
    const twobyte source = NewDocument("Source", false);
    ASSERT_TRUE(host.PutRecord(source, spacing, EDataID{}, std::vector<uint8_t>(36, 7)));
    ASSERT_EQ(host.RecordCount(source, cleared), 0u);
    plugIn->Config().currentGroup = group;

    ASSERT_EQ(plugIn->OnCopy(window, group, 0), 1);
    EXPECT_FALSE(plugIn->IsItemPastable(kSpacingMenuNumber));
    EXPECT_EQ(plugIn->Pastable(), 0) << "the Paste button is disabled";

    const twobyte target = NewDocument("Target", false);
    ASSERT_TRUE(host.PutRecord(target, cleared, EDataID{{3, 0, 0, 0}}, std::vector<uint8_t>(12, 1)));
    const nlohmann::json before = simhost::DocumentJson(target);
    EXPECT_EQ(plugIn->OnPaste(window, group, 0), 0);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(target), before);

    plugIn->SetGroupShown(group, true);
    plugIn->OnPasteAll(window);
    EXPECT_EQ(host.GetRecord(target, spacing, EDataID{}), std::vector<uint8_t>(36, 7));
    EXPECT_EQ(host.RecordCount(target, cleared), 0u);
}

TEST_F(ScrapbookCommands, TheWarningAnsweredForGoodIsNotShownAgainUntilTheAlertsAreReset) {
    CopyRP();
    Drevin::prefGroup[size_t(rpGroup)].warningThreshold = 0x7FFFFFFF;
    // Remembered as "don't show again" with the answer OK.
    const uint16_t remembered[2] = {1, uint16_t(TaviAlert::kOk)};
    ASSERT_TRUE(TaviUtil::ZEPH_PutSettings(TaviAlert::kRecordTag, Drevin::kPasteWarningAlertID, remembered,
                                           sizeof remembered, TaviAlert::kRecordName, 0));
    size_t from = Asked();
    EXPECT_EQ(plugIn->OnPaste(window, rpGroup, 0), 1);
    EXPECT_EQ(WarningsSince(from), 0u);

    plugIn->ResetAlerts();
    from = Asked();
    EXPECT_EQ(plugIn->OnPaste(window, rpGroup, 0), 1);
    EXPECT_EQ(WarningsSince(from), 1u) << "the reset forgets the remembered answer";
}

// Paste-all writes the groups of the first pass before those of the second, each pass in table
// order (the SC group comes before the RP group in the table).
TEST_F(ScrapbookCommands, PasteAllWritesTheFirstPassFirst) {
    constexpr twobyte kSCMenuNumber = 43;
    constexpr ufourbyte kSCTag = MakeTag("pfSC");
    const twobyte scGroup = Drevin::MenuItemToPrefGroup(kSCMenuNumber);
    simhost::Host& host = simhost::Host::Get();
    NewDocument("Source", true);
    ASSERT_TRUE(host.PutRecord(host.CurrentDocument(), kSCTag, EDataID{}, std::vector<uint8_t>(24, 5)));
    ASSERT_EQ(plugIn->OnCopy(window, rpGroup, 0), 1);
    ASSERT_EQ(plugIn->OnCopy(window, scGroup, 0), 1);
    for (twobyte group = 0; group < Drevin::kGroupCount; ++group)
        plugIn->SetGroupShown(group, group == rpGroup || group == scGroup);

    struct Row {
        twobyte rpPass, scPass;
        ufourbyte firstTag;
    };
    for (const Row row : {Row{0, 1, kRPTag}, Row{1, 0, kSCTag}, Row{1, 1, kSCTag}}) {
        Drevin::prefGroup[size_t(rpGroup)].pastePass = row.rpPass;
        Drevin::prefGroup[size_t(scGroup)].pastePass = row.scPass;
        const twobyte target = NewDocument("Target", false);
        host.SetCallLogging(true);
        host.ClearCallLog();
        plugIn->OnPasteAll(window);
        host.SetCallLogging(false);
        ufourbyte first = 0;
        for (const simhost::CallRecord& call : host.CallLog()) {
            if (call.function != "FX_CreateEData" || (call.tag != kRPTag && call.tag != kSCTag)) continue;
            first = call.tag;
            break;
        }
        EXPECT_EQ(first, row.firstTag) << "passes " << row.rpPass << "/" << row.scPass;
        EXPECT_TRUE(host.GetRecord(target, kRPTag, EDataID{}));
        EXPECT_TRUE(host.GetRecord(target, kSCTag, EDataID{}));
    }
}

// A group of two raw items, RP first and TX ('pfTX', 108 bytes) second.
constexpr twobyte kTXItem = 18;
constexpr ufourbyte kTXTag = MakeTag("pfTX");

// Copy-all stops a group at the first item the document has no records of: the items before it
// are stored and those after it keep what an earlier copy stored.
TEST_F(ScrapbookCommands, AQuietCopyStopsTheGroupAtAnItemTheDocumentLacks) {
    Drevin::prefGroup[size_t(rpGroup)].members = {kRPItem, kTXItem};
    simhost::Host& host = simhost::Host::Get();
    const twobyte first = NewDocument("First", true);
    ASSERT_TRUE(host.PutRecord(first, kTXTag, EDataID{}, std::vector<uint8_t>(108, 1)));
    ASSERT_EQ(plugIn->OnCopy(window, rpGroup, 0), 1);
    const std::vector<uint8_t> earlier = SlotBytes(kTXItem, 0);
    ASSERT_FALSE(earlier.empty());

    const twobyte second = NewDocument("Second", false);
    ASSERT_TRUE(host.PutRecord(second, kTXTag, EDataID{}, std::vector<uint8_t>(108, 2)));
    const size_t alerts = host.Alerts().size();
    EXPECT_EQ(plugIn->OnCopy(window, rpGroup, 1), 1);
    EXPECT_EQ(host.Alerts().size(), alerts);
    EXPECT_EQ(SlotBytes(kTXItem, 0), earlier) << "the item after the missing one is not copied";
}

// A paste ends the group at the first item without a stored slot; what went in before it stays.
TEST_F(ScrapbookCommands, APasteEndsTheGroupAtAMissingSlotKeepingWhatWentIn) {
    Drevin::prefGroup[size_t(rpGroup)].members = {kRPItem, kTXItem};
    simhost::Host& host = simhost::Host::Get();
    const twobyte source = NewDocument("Source", true);
    ASSERT_TRUE(host.PutRecord(source, kTXTag, EDataID{}, std::vector<uint8_t>(108, 1)));
    ASSERT_EQ(plugIn->OnCopy(window, rpGroup, 0), 1);
    plugIn->DelPrefItemFromCfg(kTXItem, 0);

    const twobyte target = NewDocument("Target", false);
    size_t ended = 0;
    EXPECT_EQ(CallsDuring("FX_EndFinaleEdit", [&] { ended = plugIn->OnPaste(window, rpGroup, 0); }), 1u);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(host.GetRecord(target, kRPTag, EDataID{}), std::vector<uint8_t>(kRPBytes, 3));
    EXPECT_FALSE(host.GetRecord(target, kTXTag, EDataID{}).has_value());

    // Nothing stored at all: the edit is cancelled rather than committed empty.
    plugIn->DelPrefItemFromCfg(kRPItem, 0);
    EXPECT_EQ(CallsDuring("FX_EndFinaleEdit", [&] { EXPECT_EQ(plugIn->OnPaste(window, rpGroup, 0), 1); }), 0u);
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(ScrapbookCommands, ACopyWhoseSlotCannotBeWrittenReportsItAndForgetsTheGroup) {
    NewDocument("Source", true);
    BreakPreferences();
    const size_t alerts = simhost::Host::Get().Alerts().size();
    EXPECT_EQ(plugIn->OnCopy(window, rpGroup, 0), 0);
    const auto shown = AlertsSince(alerts);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], u"Drevin::OnCopy: The settings could not be saved.");
    EXPECT_FALSE(plugIn->IsItemPastable(kRPMenuNumber));
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(ScrapbookCommands, ACopyToASavedSettingThatCannotBeWrittenLeavesTheWriteErrorPending) {
    CopyRP();
    BreakPreferences();
    plugIn->OnCopyToSavedSetting(3);
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_EQ(Tavi::pException->GetCode(), kTaviConfigWriteError);
    EXPECT_STREQ(Tavi::pException->GetWhere(), "Drevin::OnCopyToSavedSetting");
}

TEST_F(ScrapbookCommands, SavedSettingsGetACopyOfTheScrapbookAndLoseTheirOwnSlots) {
    CopyRP();
    const std::vector<uint8_t> stored = SlotBytes(kRPItem, 0);
    ASSERT_FALSE(stored.empty());

    plugIn->OnCopyToSavedSetting(3);
    EXPECT_EQ(SlotBytes(kRPItem, 3), stored);
    EXPECT_EQ(Tavi::pException, nullptr);

    plugIn->OnSavedSettingDelete(3);
    EXPECT_TRUE(SlotBytes(kRPItem, 3).empty());
    EXPECT_EQ(SlotBytes(kRPItem, 0), stored) << "the plain command's scrapbook stays";

    plugIn->OnSavedSettingDelete(0);
    EXPECT_EQ(SlotBytes(kRPItem, 0), stored) << "serial 0 is never a saved setting's";
}

TEST_F(ScrapbookCommands, ACopyToTheSerialInUseChangesNothing) {
    CopyRP();
    plugIn->UseSavedSetting(1, 4);
    plugIn->OnCopyToSavedSetting(4);
    EXPECT_TRUE(SlotBytes(kRPItem, 4).empty()) << "nothing was stored under 4 to copy";
    EXPECT_FALSE(SlotBytes(kRPItem, 0).empty());
}

TEST_F(ScrapbookCommands, APopupValueOfNoGroupIsAnError) {
    ASSERT_GT(plugIn->PopupPosition(kRPMenuNumber), 0);
    TaviUtil::ZEPH_SetDlgMenuItem(window, Drevin::kGroupPopup, 1);
    EXPECT_EQ(plugIn->GetIDWhichValue(window), Drevin::kChooserMenuNumber);
    TaviUtil::ZEPH_SetDlgMenuItem(window, Drevin::kGroupPopup, 2);
    EXPECT_EQ(plugIn->GetIDWhichValue(window), 0) << "the separator";
    EXPECT_EQ(Tavi::pException, nullptr);

    plugIn->SetGroupShown(rpGroup, false);
    plugIn->BuildIDWhich(window);
    ASSERT_EQ(Tavi::pException, nullptr);
    plugIn->SetIDWhichValue(window, kRPMenuNumber);
    EXPECT_EQ(PendingText(), "Accessed Invisible Menu Item");
    EXPECT_EQ(PendingWhere(), "Drevin::SetIDWhichValue");
}

TEST_F(ScrapbookCommands, ThePasteUndoTextNamesTheGroup) {
    eUniChar16 text[64] = {};
    plugIn->GetUndoTextForMenuItem(kRPMenuNumber, text, 64);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text)), u"Paste Option Record RP");
    plugIn->GetUndoTextForMenuItem(kRPMenuNumber, text, 9);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text)), u"Paste Op") << "cut to the room given";
}

} // namespace
} // namespace drummelow_test
