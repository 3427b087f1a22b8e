// The Drummelow window in the simulated host, worked by the scripted user: copy, paste and clear of
// one group, paste into every open document, the quiet copy of every group, paste-all, stored data
// of another size, the group chooser from the pop-up, and the options kept when the window closes.
#include "DrummelowBundleTest.h"
#include "testsupport/DocumentDiff.h"

#include "simhost/ScoreFile.h"

#include <cstring>
#include <map>

namespace bundletest {
namespace {

using namespace scripted_window;
using simhost::Dialogs;
using simhost::Host;
using simhost::LoadedPlugin;

// Item numbers of the window's controls, which have to match the dialog in the bundle. Two more
// are written as plain numbers in the tests: 1 closes the window and 6 is the group pop-up.
constexpr int16_t kCopy = 3, kPaste = 4, kClear = 5, kSourceLabel = 7, kSource = 8, kTargetLabel = 9, kTarget = 10;
constexpr int16_t kAllDocuments = 11, kCopyAll = 12, kPasteAll = 13, kClearAll = 14;
// These are positions in the group table, counted from 0, not menu numbers.
constexpr int kGroupSC = 16, kGroupRP = 18; // group indexes of the two option-record groups used here
// A slot's number is 20201 plus the item, plus 100 for each step of the serial, so this one is
// 20223.
constexpr unsigned kSlotRP = 20201 + 22;    // the slot of item 22 ('pfRP') under serial 0
const std::u16string kRP = u"Option Record RP";
const std::u16string kSC = u"Option Record SC";
// The pop-up puts this in front of the name of a group that has stored data ready to paste.
const std::u16string kBullet = u"\u2022";

// Adds to the bundle fixture a way to open the window on a known group and a way to build stored
// slots by hand. A slot made by hand lets a test set a host version or record size that a copy in
// the running host would not give.
class DrummelowWindowTest : public DrummelowBundleTest {
protected:
    // The plug-in started with the option-record group current, a window open on document
    // current (the last one made).
    OpaqueCocoaWindow* OpenOnRP() {
        // The options have to be stored before the plug-in starts. Only two groups are made
        // visible, which limits what the copy-all, paste-all and clear-all buttons work on in
        // these tests.
        StoreOptions(Options(kGroupRP, 0, {kGroupRP, kGroupSC}));
        LoadedPlugin& plugin = StartDrummelow();
        OpaqueCocoaWindow* window = OpenWindow(plugin);
        if (window) {
            // EntryOf counts the entries from 1 and the selected index counts from 0, hence the
            // added 1.
            EXPECT_EQ(EntryOf(window, kRP), platform::ui::PopupSelectedIndex(View(window, 6)) + 1);
        }
        return window;
    }
    // Takes the item number of a control in the window, as in the constants above.
    static bool Hidden(OpaqueCocoaWindow* window, int16_t item) { return platform::ui::ViewHidden(View(window, item)); }
    // The names of the document's undo steps. The tests use them to count edits: an empty list
    // means that nothing was changed or that the edit was cancelled.
    static std::vector<std::u16string> Undo(int16_t document) { return Host::Get().UndoSteps(document); }
    // A slot of item 22 holding one record of length bytes, copied under hostVersion.
    static std::vector<uint8_t> SlotBytes(uint32_t hostVersion, uint16_t length) {
        // A slot is a header of 66 bytes followed by blocks, each with a number and a length of
        // two bytes and then the record itself. With a length of 30 the slot has 66 + 4 + 30 = 100
        // bytes, and that total is written at offset 60.
        std::vector<uint8_t> bytes(66 + 4 + length, 0x22);
        // Clears the header only; the record keeps the filler 0x22.
        std::memset(bytes.data(), 0, 66);
        const auto put16 = [&bytes](size_t at, uint16_t value) { std::memcpy(bytes.data() + at, &value, 2); };
        const auto put32 = [&bytes](size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); };
        put16(2, 66);
        put32(4, hostVersion);
        // Four bytes, so that the null ending the source description is copied too.
        std::memcpy(bytes.data() + 8, "Old", 4);
        put16(56, 4);
        put32(60, uint32_t(bytes.size()));
        // The number of blocks, here 1. The next two values are the header of that block: its
        // number 0 and its length.
        put16(64, 1);
        put16(66, 0);
        put16(68, length);
        return bytes;
    }
};

// Follows one record from document to slot to another document. Alpha is made last and is
// therefore the current document when the copy is made.
TEST_F(DrummelowWindowTest, ACopiedGroupBecomesPastableAndPastesIntoAnotherDocument) {
    const int16_t beta = NewDocument("Beta");
    const int16_t alpha = NewDocument("Alpha");
    PutRecord(alpha, 0x5A);
    OpaqueCocoaWindow* window = OpenOnRP();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(Enabled(window, kPaste));

    ASSERT_TRUE(Press(window, kCopy));
    EXPECT_EQ(ChosenEntry(window), kBullet + kRP);
    EXPECT_TRUE(Enabled(window, kPaste));
    EXPECT_FALSE(Hidden(window, kSourceLabel));
    EXPECT_FALSE(Hidden(window, kTargetLabel));
    EXPECT_EQ(Title(window, kSource), u"Alpha.musx");
    EXPECT_EQ(Title(window, kTarget), u"Alpha.musx");
    EXPECT_TRUE(Undo(alpha).empty()) << "a copy changes no document";
    // Only the slot of item 22 is written, because a copy stores just the chosen group.
    EXPECT_EQ(SlotKeys(), std::vector<std::string>{SlotKey(kSlotRP)});

    Host::Get().SetCurrentDocument(beta);
    // The window learns of the new current document through its timer, so the title changes only
    // after a tick.
    ASSERT_TRUE(Tick(window));
    EXPECT_EQ(Title(window, kTarget), u"Beta.musx") << "the timer follows the current document";
    ASSERT_TRUE(Press(window, kPaste));
    EXPECT_EQ(Record(beta), std::vector<uint8_t>(kRecordBytes, 0x5A));
    EXPECT_EQ(Undo(beta), std::vector<std::u16string>{u"Paste " + kRP});
    EXPECT_TRUE(Host::Get().Alerts().empty());
}

// The name is given as UTF-8 and has to come back unchanged from the stored description. The sharp
// sign, U+266F, does not exist in Mac Roman, so storing the name in that encoding would lose it.
TEST_F(DrummelowWindowTest, TheSourceDescriptionKeepsItsCharacters) {
    const int16_t etude = NewDocument("\xC3\x89tude \xE2\x99\xAF");
    PutRecord(etude, 1);
    OpaqueCocoaWindow* window = OpenOnRP();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Press(window, kCopy));
    EXPECT_EQ(Title(window, kSource), u"\u00C9tude \u266F.musx");
}

// Clear has to undo everything a copy changed in the window: the bullet, the Paste button, both
// labels and the target name.
TEST_F(DrummelowWindowTest, ClearForgetsTheGroup) {
    const int16_t alpha = NewDocument("Alpha");
    PutRecord(alpha, 1);
    OpaqueCocoaWindow* window = OpenOnRP();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Press(window, kCopy));
    ASSERT_TRUE(Press(window, kClear));
    EXPECT_TRUE(SlotKeys().empty());
    EXPECT_EQ(ChosenEntry(window), kRP);
    EXPECT_FALSE(Enabled(window, kPaste));
    EXPECT_TRUE(Hidden(window, kSourceLabel));
    EXPECT_TRUE(Hidden(window, kTargetLabel));
    EXPECT_EQ(Title(window, kTarget), u"");
    // A tick could fill in the target name again, so the title is checked a second time after it.
    ASSERT_TRUE(Tick(window));
    EXPECT_EQ(Title(window, kTarget), u"") << "the timer names no target while nothing is pastable";
}

// Paste runs while a part of Beta is in view and the data come from Alpha, so the command has to
// visit all three documents and then restore both the document and the part.
TEST_F(DrummelowWindowTest, PasteIntoEveryOpenDocumentLeavesTheStartingViewCurrent) {
    const int16_t alpha = NewDocument("Alpha");
    const int16_t gamma = NewDocument("Gamma");
    const int16_t beta = NewDocument("Beta");
    const int16_t flute = Host::Get().AddPart(beta, "Flute");
    PutRecord(alpha, 0x33);
    Host::Get().SetCurrentDocument(alpha);
    OpaqueCocoaWindow* window = OpenOnRP();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Press(window, kCopy));
    ASSERT_TRUE(SetCheck(window, kAllDocuments, true));
    // Moves away from the source after the copy. If Alpha stayed current, a command that returned
    // to the source instead of the starting view would pass unnoticed.
    Host::Get().SetCurrentDocument(beta);
    Host::Get().SetCurrentPart(beta, flute);

    ASSERT_TRUE(Press(window, kPaste));

    // The source is an open document like the others, so it gets the paste and an undo step too.
    for (const int16_t document : {alpha, beta, gamma}) {
        EXPECT_EQ(Record(document), std::vector<uint8_t>(kRecordBytes, 0x33)) << document;
        EXPECT_EQ(Undo(document), std::vector<std::u16string>{u"Paste " + kRP}) << "one edit per document";
    }
    EXPECT_EQ(Host::Get().CurrentDocument(), beta);
    EXPECT_EQ(Host::Get().CurrentPart(beta), flute);
}

// Beta is left with its part in view while Alpha is current. The paste has to reach the score's
// record in Beta and must not create a separate record for the part.
TEST_F(DrummelowWindowTest, PasteIntoEveryOpenDocumentWritesEachScoreNotThePartInView) {
    const int16_t beta = NewDocument("Beta");
    const int16_t flute = Host::Get().AddPart(beta, "Flute");
    PutRecord(beta, 0x01);
    Host::Get().SetCurrentPart(beta, flute);
    const int16_t alpha = NewDocument("Alpha");
    PutRecord(alpha, 0x44);
    OpaqueCocoaWindow* window = OpenOnRP();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Press(window, kCopy));
    ASSERT_TRUE(SetCheck(window, kAllDocuments, true));

    ASSERT_TRUE(Press(window, kPaste));

    EXPECT_EQ(Record(beta), std::vector<uint8_t>(kRecordBytes, 0x44));
    // No value here means that the part has no record of its own.
    EXPECT_EQ(Host::Get().GetPartOwnRecord(beta, flute, kRecordTag, EDataID{}), std::nullopt)
        << "the part keeps seeing the score's record";
    // The view of each visited document is restored, not only that of the document in front.
    EXPECT_EQ(Host::Get().CurrentPart(beta), flute);
    EXPECT_EQ(Host::Get().CurrentDocument(), alpha);
}

// The first copy fills the slot so that the second, from a document without the record, has
// something to remove. If the old slot stayed, Paste would go on offering data that the last copy
// did not find.
TEST_F(DrummelowWindowTest, CopyingAGroupTheDocumentLacksWarnsAndClearsIt) {
    const int16_t empty = NewDocument("Empty");
    const int16_t alpha = NewDocument("Alpha");
    PutRecord(alpha, 1);
    OpaqueCocoaWindow* window = OpenOnRP();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Press(window, kCopy));
    Host::Get().SetCurrentDocument(empty);

    ASSERT_TRUE(Press(window, kCopy));

    EXPECT_EQ(AlertTexts(), std::vector<std::string>{"The document has nothing of this group to copy."});
    EXPECT_TRUE(SlotKeys().empty()) << "the slots stored before are gone";
    EXPECT_EQ(ChosenEntry(window), kRP);
    EXPECT_FALSE(Enabled(window, kPaste));
}

// Copy All differs from Copy in two ways when a record is missing: it gives no alert, and it
// leaves the slot stored earlier in place.
TEST_F(DrummelowWindowTest, CopyAllPassesQuietlyOverWhatTheDocumentLacks) {
    const int16_t empty = NewDocument("Empty");
    const int16_t alpha = NewDocument("Alpha");
    PutRecord(alpha, 7);
    OpaqueCocoaWindow* window = OpenOnRP();
    ASSERT_NE(window, nullptr);

    ASSERT_TRUE(Press(window, kCopyAll));
    EXPECT_TRUE(Host::Get().Alerts().empty()) << "no alert for the group the document lacks";
    EXPECT_EQ(SlotKeys(), std::vector<std::string>{SlotKey(kSlotRP)});
    // Keeps the bytes of the slot so that they can be compared after the second Copy All.
    const auto stored = StoredBytes(SlotKey(kSlotRP));
    // EntryOf counts from 1, so 1 is taken off to index the list of entries.
    EXPECT_EQ(PopupEntries(window)[size_t(EntryOf(window, kRP) - 1)], kBullet + kRP);
    EXPECT_EQ(PopupEntries(window)[size_t(EntryOf(window, kSC) - 1)], kSC);

    Host::Get().SetCurrentDocument(empty);
    // The same command on a document that lacks both groups. The slot has to survive byte for
    // byte, although the entry is then shown without its bullet.
    ASSERT_TRUE(Press(window, kCopyAll));
    EXPECT_TRUE(Host::Get().Alerts().empty());
    EXPECT_EQ(StoredBytes(SlotKey(kSlotRP)), stored) << "what was stored stays";
    EXPECT_EQ(ChosenEntry(window), kRP) << "the entry loses its bullet";
}

TEST_F(DrummelowWindowTest, ClearAllForgetsTheVisibleGroupsOnly) {
    const int16_t alpha = NewDocument("Alpha");
    PutRecord(alpha, 8);
    // Gives the document the second visible group as well, so that Clear All has two slots to
    // remove.
    ASSERT_TRUE(Host::Get().PutRecord(alpha, MakeTag("pfSC"), EDataID{}, std::vector<uint8_t>(24, 4)));
    const unsigned hiddenSlot = 20201 + 21; // item 21, of a group not shown
    // Written straight into the store, because no command of this window copies a group that is
    // not visible.
    Store(SlotKey(hiddenSlot), SlotBytes(0x1A100000, 44));
    OpaqueCocoaWindow* window = OpenOnRP();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Press(window, kCopyAll));
    // The slots of the two visible groups and the hidden one. Without this check the test could
    // pass with nothing to clear.
    ASSERT_EQ(SlotKeys().size(), 3u);

    ASSERT_TRUE(Press(window, kClearAll));

    EXPECT_EQ(SlotKeys(), std::vector<std::string>{SlotKey(hiddenSlot)});
    EXPECT_EQ(PopupEntries(window)[size_t(EntryOf(window, kSC) - 1)], kSC) << "without the bullet";
    EXPECT_FALSE(Enabled(window, kPaste));
}

// A saved setting appears as a menu item of its own, and its serial number keeps its slots apart
// from those of the plain command.
TEST_F(DrummelowWindowTest, ASavedSettingKeepsAScrapbookOfItsOwn) {
    // Has to be in place before the plug-in starts, since the menu item invoked below comes from
    // it. It carries no options, so the group is chosen by hand further down.
    PutSavedSetting(20200, 1, {.name = "Second", .serial = 5, .options = std::nullopt});
    const int16_t alpha = NewDocument("Alpha");
    PutRecord(alpha, 4);
    LoadedPlugin& plugin = StartDrummelow();
    EXPECT_EQ(plugin.Invoke(1), 0);
    OpaqueCocoaWindow* window = Dialogs::Get().FindWindow(kWindowID);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(ChooseGroup(window, kRP));

    ASSERT_TRUE(Press(window, kCopy));

    // 20223 + 500 = 20723. The list holds this slot alone, so the scrapbook of serial 0 was left
    // untouched.
    EXPECT_EQ(SlotKeys(), std::vector<std::string>{SlotKey(kSlotRP + 5 * 100)}) << "slots numbered by serial 5";
}

// Two groups are stored and pasted, yet the user gets a single undo step that takes both back.
TEST_F(DrummelowWindowTest, PasteAllWritesEveryStoredGroupInOneEdit) {
    const int16_t beta = NewDocument("Beta");
    const int16_t alpha = NewDocument("Alpha");
    PutRecord(alpha, 9);
    ASSERT_TRUE(Host::Get().PutRecord(alpha, MakeTag("pfSC"), EDataID{}, std::vector<uint8_t>(24, 4)));
    OpaqueCocoaWindow* window = OpenOnRP();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Press(window, kCopyAll));
    Host::Get().SetCurrentDocument(beta);

    ASSERT_TRUE(Press(window, kPasteAll));

    EXPECT_EQ(Record(beta), std::vector<uint8_t>(kRecordBytes, 9));
    EXPECT_EQ(Host::Get().GetRecord(beta, MakeTag("pfSC"), EDataID{}), std::vector<uint8_t>(24, 4));
    EXPECT_EQ(Undo(beta), std::vector<std::u16string>{u"Paste All"});
    EXPECT_TRUE(Undo(alpha).empty());
}

// Paste-all with the all-documents choice writes each document inside that document's own edit.
TEST_F(DrummelowWindowTest, PasteAllIntoEveryDocumentWritesEachInsideItsOwnEdit) {
    // The final state cannot show in which order edits were opened and records written, so this
    // test reads the log of host calls as well.
    const int16_t beta = NewDocument("Beta");
    const int16_t alpha = NewDocument("Alpha");
    PutRecord(alpha, 9);
    OpaqueCocoaWindow* window = OpenOnRP();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Press(window, kCopy));
    ASSERT_TRUE(SetCheck(window, kAllDocuments, true));
    Host& host = Host::Get();
    // Logging is on for this one command only, so the calls made by the setup and by the checks
    // below stay out of the log.
    host.SetCallLogging(true);
    host.ClearCallLog();

    ASSERT_TRUE(Press(window, kPasteAll));
    host.SetCallLogging(false);

    for (const int16_t document : {alpha, beta}) {
        EXPECT_EQ(Record(document), std::vector<uint8_t>(kRecordBytes, 9)) << document;
        EXPECT_EQ(Undo(document), std::vector<std::u16string>{u"Paste All"}) << document;
    }
    EXPECT_EQ(host.CurrentDocument(), alpha);
    // The number of open edits per document at each point of the log. The map starts a new
    // document at 0, so a write before any start call fails the check.
    std::map<int16_t, int> openEdits;
    for (const simhost::CallRecord& call : host.CallLog()) {
        // Starting an edit adds one, and ending or cancelling it takes one off. If Beta's record
        // were written while only Alpha's edit was open, Beta's count would still be 0 and the
        // test would fail.
        if (call.function == "FX_StartFinaleEdit_UTF16") ++openEdits[call.document];
        if (call.function == "FX_EndFinaleEdit" || call.function == "FX_CancelFinaleEdit") --openEdits[call.document];
        // Only calls that save or create the tested record count as writes; the rest of the log is
        // passed over.
        if (call.tag != kRecordTag || (call.function != "FX_SaveEData" && call.function != "FX_CreateEData")) continue;
        EXPECT_GT(openEdits[call.document], 0) << "a write outside the edit of document " << call.document;
    }
}

// When the host refuses the write, the edit has to be cancelled rather than ended, so that the
// document keeps neither a change nor an empty undo step.
TEST_F(DrummelowWindowTest, APasteThatCannotBeWrittenLeavesTheDocumentAsItWas) {
    const int16_t beta = NewDocument("Beta");
    const int16_t alpha = NewDocument("Alpha");
    PutRecord(alpha, 2);
    OpaqueCocoaWindow* window = OpenOnRP();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Press(window, kCopy));
    Host::Get().SetCurrentDocument(beta);
    // Taken after Beta has become current, so that the switch itself cannot appear as a
    // difference.
    const nlohmann::json before = simhost::DocumentJson(beta);
    // Both ways of writing a record are made to fail, so the outcome does not depend on whether
    // the paste saves or creates it.
    Host::Get().FailCall("FX_SaveEData", kRecordTag);
    Host::Get().FailCall("FX_CreateEData", kRecordTag);

    ASSERT_TRUE(Press(window, kPaste));

    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(beta), before);
    EXPECT_TRUE(Undo(beta).empty()) << "the edit is cancelled";
    EXPECT_FALSE(Host::Get().Alerts().empty()) << "the failure is reported";
}

// Paste and paste-all with the all-documents choice, the record's creation failing in the first
// document the host lists: the command ends there and the starting document is current again.
class DrummelowFailedDocument : public DrummelowWindowTest, public testing::WithParamInterface<int16_t> {};

// First and Second have no such record, so a paste has to create it there, which is why the
// failure is set on the create call.
TEST_P(DrummelowFailedDocument, EndsTheCommand) {
    const int16_t first = NewDocument("First");
    const int16_t second = NewDocument("Second");
    const int16_t alpha = NewDocument("Alpha");
    PutRecord(alpha, 6);
    OpaqueCocoaWindow* window = OpenOnRP();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Press(window, kCopy));
    ASSERT_TRUE(SetCheck(window, kAllDocuments, true));
    Host::Get().FailCall("FX_CreateEData", kRecordTag, 1);

    ASSERT_TRUE(Press(window, GetParam()));

    EXPECT_EQ(Record(first), std::nullopt);
    EXPECT_EQ(Record(second), std::nullopt) << "the documents after the failed one are not visited";
    for (const int16_t document : {first, second, alpha})
        EXPECT_TRUE(Undo(document).empty()) << document;
    // The command has moved to another document by the time it fails, so it has to find its way
    // back on the error path too.
    EXPECT_EQ(Host::Get().CurrentDocument(), alpha);
}

// Both buttons go through the same checks, so a failure has to end Paste and Paste All alike.
INSTANTIATE_TEST_SUITE_P(Buttons, DrummelowFailedDocument, testing::Values(kPaste, kPasteAll));

// A stored slot whose record is not of the size the running host's records have.
class DrummelowStoredSize : public DrummelowWindowTest,
                            public testing::WithParamInterface<std::pair<uint32_t, const char*>> {};

// Stores a record of 30 bytes, which is not the size the host uses for item 22, and expects Paste
// to stay disabled with an alert that depends on the version kept in the slot.
TEST_P(DrummelowStoredSize, IsNotPastableAndIsReportedOncePerWindow) {
    const auto [version, expected] = GetParam();
    NewDocument("Alpha");
    Store(SlotKey(kSlotRP), SlotBytes(version, 30));
    OpaqueCocoaWindow* window = OpenOnRP();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(Enabled(window, kPaste));
    // Leaving the group and coming back makes the window look at the slot again, which would show
    // a message that is not held back the second time.
    ASSERT_TRUE(ChooseGroup(window, kSC));
    ASSERT_TRUE(ChooseGroup(window, kRP));
    EXPECT_FALSE(Enabled(window, kPaste));
    const std::vector<std::string> alerts = AlertTexts();
    ASSERT_FALSE(alerts.empty());
    EXPECT_NE(alerts[0].find(expected), std::string::npos) << alerts[0];
    // Looks at the top byte of the version: 0x19000000 gives 0x19, and then exactly one alert is
    // allowed. For 0x1A000000 the number of alerts is left open.
    if (version >> 24 != 0x1A) {
        EXPECT_EQ(alerts.size(), 1u) << "the message comes once per item and window";
    }
}

// A wrong size is expected from an older major version and gets the plain message. With the same
// top byte, 0x1A, the sizes ought to agree, so the text is a different one.
INSTANTIATE_TEST_SUITE_P(
    Versions, DrummelowStoredSize,
    testing::Values(std::make_pair(0x19000000u, "do not fit"),
                    std::make_pair(0x1A000000u, "Stored data size is wrong but Finale versions are the same!")));

// The chooser's entry is a command inside the pop-up and not a group, so after it the pop-up has
// to go back to the group that was chosen before.
TEST_F(DrummelowWindowTest, TheChooserEntryOpensTheChooserAndTheCurrentGroupStaysChosen) {
    NewDocument("Alpha");
    OpaqueCocoaWindow* window = OpenOnRP();
    ASSERT_NE(window, nullptr);
    // Queued beforehand, because the chooser runs inside the Choose call below and needs its
    // button press while it is open.
    Dialogs::Get().User().In(20201).Press(2);

    ASSERT_TRUE(Choose(window, 6, 1));

    EXPECT_TRUE(Dialogs::Get().User().Empty()) << "the chooser was shown and cancelled";
    EXPECT_EQ(ChosenEntry(window), kRP);
}

// Changes both choices from the values the window opened with, so that old options left in the
// store would fail the checks.
TEST_F(DrummelowWindowTest, ClosingKeepsTheChosenGroupAndTheAllDocumentsChoice) {
    NewDocument("Alpha");
    OpaqueCocoaWindow* window = OpenOnRP();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(ChooseGroup(window, kSC));
    ASSERT_TRUE(SetCheck(window, kAllDocuments, true));
    ASSERT_TRUE(Press(window, 1));

    const std::vector<uint8_t> options = StoredOptions();
    // The size is checked first because single bytes are read next. Byte 0 holds the chosen
    // group's index, 16, and byte 4 the all-documents choice.
    ASSERT_EQ(options.size(), 42u);
    EXPECT_EQ(options[0], kGroupSC);
    EXPECT_EQ(options[4], 1);
    EXPECT_EQ(Dialogs::Get().FindWindow(kWindowID), nullptr);
}

// Paste is not among the buttons, since it is disabled while nothing is stored.
TEST_F(DrummelowWindowTest, CommandsWithoutADocumentReportItAndStoreNothing) {
    OpaqueCocoaWindow* window = OpenOnRP();
    ASSERT_NE(window, nullptr);
    for (const int16_t button : {kCopy, kCopyAll, kPasteAll}) {
        // Counting from here for each button shows that every command gives exactly one alert, not
        // that one of them gives several.
        const size_t before = Host::Get().Alerts().size();
        ASSERT_TRUE(Press(window, button));
        EXPECT_EQ(Host::Get().Alerts().size(), before + 1) << "button " << button;
    }
    EXPECT_TRUE(SlotKeys().empty());
}

// Every group copied out of one document pastes into another: the slots a copy writes are the
// ones a paste reads, clef definitions included (they go into the target's array of them).
TEST_F(DrummelowWindowTest, CopyAllFromOneScoreThenPasteAllIntoAnother) {
    // Loaded before the source is made, so that the source is the current document when Copy All
    // runs.
    const auto target = simhost::LoadScoreFile(TAVI_SOURCE_DIR "/examples/beams.json");
    ASSERT_TRUE(target);
    const int16_t source = NewDocument("Source");
    PutRecord(source, 0x21);
    const EDataID bass{{3, 0, 0, 0}};
    // If the record is missing, the empty vector makes the size check below fail cleanly; value()
    // would throw instead.
    std::vector<uint8_t> clef = Host::Get().GetRecord(source, MakeTag("gbcf"), bass).value_or(std::vector<uint8_t>{});
    ASSERT_EQ(clef.size(), 20u);
    // The changed byte makes this definition differ from the usual one, so finding it in the
    // target shows that the paste wrote it.
    clef[0] = 7; // the bass clef's middle C moved
    ASSERT_TRUE(Host::Get().PutRecord(source, MakeTag("gbcf"), bass, clef));
    // Copy All works on the visible groups only, so the options have to list all 57 to cover the
    // whole table.
    std::vector<int> every;
    for (int group = 0; group < 57; ++group)
        every.push_back(group);
    StoreOptions(Options(kGroupRP, 0, every));
    OpaqueCocoaWindow* window = OpenWindow(StartDrummelow());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Press(window, kCopyAll));
    Host::Get().SetCurrentDocument(target.document);

    ASSERT_TRUE(Press(window, kPasteAll));

    // Neither copying nor pasting may raise an alert, even for groups that the source lacks.
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{});
    EXPECT_EQ(Undo(target.document), std::vector<std::u16string>{u"Paste All"});
    EXPECT_EQ(Host::Get().GetRecord(target.document, MakeTag("gbcf"), bass), clef);
    EXPECT_EQ(Record(target.document), std::vector<uint8_t>(kRecordBytes, 0x21));
}

// The music characters pasted from another document: the whole record arrives but the fields the
// time signature and notes and rests pages keep elsewhere (+204 and +264 to +273), which stay the
// target's.
TEST_F(DrummelowWindowTest, MusicCharactersArriveWholeButForTheFieldsOfOtherPages) {
    constexpr int kGroupMusicCharacters = 5;
    const uint32_t chars = MakeTag("pfmc");
    // Reads the record first to get its real size and then fills it with one value, so that each
    // byte of the result shows which document it came from.
    const auto charsWith = [](int16_t document, uint8_t fill) {
        std::vector<uint8_t> bytes = Host::Get().GetRecord(document, MakeTag("pfmc"), EDataID{}).value();
        std::fill(bytes.begin(), bytes.end(), fill);
        return bytes;
    };
    // The source is made last so that it is current for the copy.
    const int16_t target = NewDocument("Target");
    const int16_t source = NewDocument("Source");
    const std::vector<uint8_t> copied = charsWith(source, 0x11), own = charsWith(target, 0x22);
    ASSERT_TRUE(Host::Get().PutRecord(source, chars, EDataID{}, copied));
    ASSERT_TRUE(Host::Get().PutRecord(target, chars, EDataID{}, own));
    StoreOptions(Options(kGroupMusicCharacters, 0, {kGroupMusicCharacters}));
    OpaqueCocoaWindow* window = OpenWindow(StartDrummelow());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Press(window, kCopy));
    Host::Get().SetCurrentDocument(target);

    ASSERT_TRUE(Press(window, kPaste));

    // The expected record starts as the source's, and the two kept ranges are then put back from
    // the target. Bytes 203 and 208, for example, have to be 0x11, while 204 to 207 have to be
    // 0x22.
    std::vector<uint8_t> expected = copied;
    std::copy_n(own.begin() + 204, 4, expected.begin() + 204);
    std::copy_n(own.begin() + 264, 10, expected.begin() + 264);
    EXPECT_EQ(Host::Get().GetRecord(target, chars, EDataID{}), expected);
}

// Option Records SP and DA copied from a document without 'otDA' records: the cleared item's slot
// holds no block, so the group is not pastable on its own (no bullet, Paste disabled); Paste All
// uses that slot, replacing 'pfSP' and clearing every 'otDA' record.
TEST_F(DrummelowWindowTest, AGroupWhoseClearedItemWasStoredEmptyPastesOnlyWithPasteAll) {
    constexpr int kGroupSpacing = 22; // items 26 ('pfSP', 36 bytes) and 27 ('otDA', cleared first)
    const uint32_t spacing = MakeTag("pfSP"), cleared = MakeTag("otDA");
    const int16_t target = NewDocument("Target");
    // This record exists only in the target, so its disappearance can come from nothing but the
    // clearing.
    ASSERT_TRUE(Host::Get().PutRecord(target, cleared, EDataID{{3, 0, 0, 0}}, std::vector<uint8_t>(12, 1)));
    const int16_t source = NewDocument("Source");
    ASSERT_TRUE(Host::Get().PutRecord(source, spacing, EDataID{}, std::vector<uint8_t>(36, 7)));
    StoreOptions(Options(kGroupSpacing, 0, {kGroupSpacing}));
    OpaqueCocoaWindow* window = OpenWindow(StartDrummelow());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Press(window, kCopy));
    Host::Get().SetCurrentDocument(target);
    const nlohmann::json before = simhost::DocumentJson(target);

    EXPECT_FALSE(Enabled(window, kPaste));
    // Pressing a disabled button returns false, and the document is compared to make sure that
    // nothing ran all the same.
    EXPECT_FALSE(Press(window, kPaste));
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(target), before);

    ASSERT_TRUE(Press(window, kPasteAll));
    EXPECT_EQ(Host::Get().GetRecord(target, spacing, EDataID{}), std::vector<uint8_t>(36, 7));
    // The copy found no such record in the source, so the target has to end with none, although
    // the slot brought no data to write.
    EXPECT_EQ(Host::Get().RecordCount(target, cleared), 0u);
    EXPECT_EQ(Undo(target), std::vector<std::u16string>{u"Paste All"});
}

// A damaged slot of the layer options (item 4: 4-byte records 'pfLA' of layers 0 to 3): its
// blocks, each {number, claimed length, bytes present}, under a block count of its own. The total
// size is the bytes the slot holds, so that it reads back as stored.
struct StoredBlock {
    // The length is only what the block header claims, while present is how many bytes really
    // follow. Setting them apart builds a block that runs past its slot.
    uint16_t number, length;
    size_t present;
};

// Writes the blocks first and the header last, because the total size is known only then. The
// block count is taken as given and is not checked against the list, which is how a slot can claim
// more blocks than it has.
std::vector<uint8_t> LayerSlot(int16_t count, const std::vector<StoredBlock>& blocks) {
    std::vector<uint8_t> bytes(66, 0);
    const auto put16 = [&bytes](size_t at, uint16_t value) { std::memcpy(bytes.data() + at, &value, 2); };
    const auto put32 = [&bytes](size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); };
    for (const StoredBlock& block : blocks) {
        const size_t at = bytes.size();
        // Grows the slot by the block header and the bytes present. The blocks {0, 4, 4} and {1,
        // 4, 2} start at 66 and 74 and end the slot at 80, while the second one claims bytes up to
        // 82.
        bytes.resize(at + 4 + block.present, 0x5A);
        put16(at, block.number);
        put16(at + 2, block.length);
    }
    put16(2, 66);
    put32(4, 0x1A100000);
    std::memcpy(bytes.data() + 8, "Old", 4);
    put16(56, 4);
    // The real size, so the damage lies in the blocks or their count and not in the total.
    put32(60, uint32_t(bytes.size()));
    put16(64, uint16_t(count));
    return bytes;
}

// One case of the damaged slot test: its name in the test list, the stored bytes and the button
// that has to refuse them.
struct DamagedSlot {
    const char* name;
    std::vector<uint8_t> bytes;
    int16_t button;
};

// GoogleTest finds this through the namespace of the type, so it has to stay beside the struct.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const DamagedSlot& slot, std::ostream* out) {
    *out << slot.name;
}

class DrummelowDamagedSlot : public DrummelowWindowTest, public testing::WithParamInterface<DamagedSlot> {};

// The first block is sound in each case, so a paste that checked blocks only as it wrote them
// would have changed layer 0 before meeting the damage. The unchanged document shows that the slot
// is refused as a whole.
TEST_P(DrummelowDamagedSlot, IsRefusedWholeAndNothingIsPasted) {
    constexpr int kGroupLayers = 4;
    // The slot of item 4 under serial 0, which is 20205.
    constexpr unsigned kSlotLayers = 20201 + 4;
    const int16_t target = NewDocument("Target");
    Store(SlotKey(kSlotLayers), GetParam().bytes);
    StoreOptions(Options(kGroupLayers, 0, {kGroupLayers}));
    OpaqueCocoaWindow* window = OpenWindow(StartDrummelow());
    ASSERT_NE(window, nullptr);
    const nlohmann::json before = simhost::DocumentJson(target);

    // The press has to succeed, so Paste is enabled in spite of the damage and the refusal comes
    // from the command itself.
    ASSERT_TRUE(Press(window, GetParam().button));

    EXPECT_EQ(AlertTexts(),
              std::vector<std::string>{"The stored data do not fit this version of the program and cannot be pasted."});
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(target), before);
    EXPECT_TRUE(Undo(target).empty()) << "the edit is cancelled";
}

// Three kinds of damage: a count of 3 over two blocks, a last block with 2 of its 4 claimed bytes,
// and a second block that is complete but has 2 bytes where a layer record has 4.
INSTANTIATE_TEST_SUITE_P(
    Slots, DrummelowDamagedSlot,
    testing::Values(DamagedSlot{"CountAboveTheBlocksPaste", LayerSlot(3, {{0, 4, 4}, {1, 4, 4}}), kPaste},
                    DamagedSlot{"CountAboveTheBlocksPasteAll", LayerSlot(3, {{0, 4, 4}, {1, 4, 4}}), kPasteAll},
                    DamagedSlot{"LastBlockRunsPastTheSlotPaste", LayerSlot(2, {{0, 4, 4}, {1, 4, 2}}), kPaste},
                    DamagedSlot{"LastBlockRunsPastTheSlotPasteAll", LayerSlot(2, {{0, 4, 4}, {1, 4, 2}}), kPasteAll},
                    DamagedSlot{"LaterBlockOfAnotherSizePaste", LayerSlot(2, {{0, 4, 4}, {1, 2, 2}}), kPaste}),
    [](const testing::TestParamInfo<DamagedSlot>& info) { return std::string(info.param.name); });

} // namespace
} // namespace bundletest
