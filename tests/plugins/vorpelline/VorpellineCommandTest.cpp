// The page text copier's command run in the test process: its options record, copies into a
// view, every part, every other open document and repeated page ranges, deletions with and
// without every open document, the questions and alerts of the apply action, a failed copy, and
// the undo texts of its edits.
#include "FrameworkTest.h"
#include "ScoreRecords.h"
#include "testsupport/DocumentDiff.h"

#include "Vorpin.h"

#include "host/layout.h"
#include "host/page_text.h"
#include "host/tags.h"
#include "markings/TaviPageText.h"
#include "platform/text.h"
#include "runtime/Tavi.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"
#include "score/TaviPage.h"
#include "score/TaviPartView.h"
#include "simhost/Dialogs.h"
#include "simhost/Documents.h"
#include "simhost/Host.h"
#include "simhost/ScoreFile.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace score_records;
using simhost::Host;
using Texts = std::vector<std::u16string>;
using Bytes = std::vector<uint8_t>;

// The options are stored under this tag together with Vorpin::kBaseID and kName. StoreBytes and
// StoredBytes must use the same three as the plug-in, or ReadConfig would not find what a test
// stored.
constexpr ufourbyte kOptionsTag = MakeTag("ZECF");
constexpr const char* kName = "Vorpelline";
constexpr int16_t kQuestionDialog = TaviAlert::kDialogID;
// The question dialog's buttons.
constexpr int16_t kYesButton = 1;
constexpr int16_t kNoButton = 2;

// Builds a page text record with its unnamed fields zero. A last page of 0 leaves the range open
// to the end, so (15, 1, 0) runs from page 1 onwards.
EDTPageText TextRecord(uint16_t block, uint16_t first, uint16_t last, uint16_t flags = 0) {
    EDTPageText record{};
    record.textBlock = block;
    record.firstPage = first;
    record.lastPage = last;
    record.textFlags = flags;
    return record;
}

// The bytes of a 36-byte record with 16-bit words set at byte offsets.
Bytes Record(std::initializer_list<std::pair<size_t, int16_t>> words) {
    Bytes bytes(36, 0);
    for (const auto& [offset, value] : words) {
        // Words are laid down low byte first, to match the memory image that ConfigBytes takes of
        // the options. The value -4 at offset 20 becomes 0xFFFC, stored as FC at 20 and FF at 21.
        // Offsets are not checked, so 34 is the highest that stays inside the 36 bytes.
        bytes[offset] = uint8_t(uint16_t(value) & 0xFF);
        bytes[offset + 1] = uint8_t(uint16_t(value) >> 8);
    }
    return bytes;
}

// Expected alerts and undo texts are loaded from the string resources by ID, so the comparisons do
// not depend on the wording.
std::u16string Localized(fourbyte id) {
    TaviVarStringUtf16 text;
    text.CreateFromFormatStrID(id);
    return Text(text.GetText());
}

// Fixture shared by the tests below. Each one starts with a source score holding a flute part,
// five page texts, both ends of the copy set to the source's score view, and a plug-in with
// default options. A test then redirects the ends, sets its pages with CopyPages, runs Go, and
// reads the result back through Shown, All or a JSON snapshot.
class VorpinCommand : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        source = MakeDocument("Source");
        // The file path matters to the undo and source string tests: the name they expect is
        // "Source.musx", the last part of this path, not the title "Source".
        simhost::ViewState state;
        state.path = "file:///scores/Source.musx";
        ASSERT_TRUE(Host::Get().SetViewState(source, state));
        flute = Host::Get().AddPart(source, "Flute");
        // The part gets pages of its own, so that a copy from or into the flute view has pages 1
        // and 2 to work on.
        PutPartPages(source, flute);
        // The source's texts, in the score view: pages 1 and 2, a hidden one on 2, one on 3 and a
        // range text over every page.
        PutText(source, 1, 0, TextRecord(11, 1, 1), u"one");
        // Page 2 holds two texts, told apart by incidence 0 and 1. The hidden one separates tests
        // that count records from tests that look at what is shown.
        PutText(source, 2, 0, TextRecord(12, 2, 2), u"two");
        PutText(source, 2, 1, TextRecord(13, 2, 2, kPageTextHidden), u"two hidden");
        PutText(source, 3, 0, TextRecord(14, 3, 3), u"three");
        // Range texts are kept under page 0, apart from the single-page ones, which is why Shown
        // and All take 0 to mean them.
        PutText(source, 0, 0, TextRecord(15, 1, 0), u"every page");
        // These four choices are not members of the plug-in object, so they outlive it. Without
        // this reset a test would start with the previous one's destination, for example the
        // separator ID.
        Vorpin::g_fromDocID = source;
        Vorpin::g_fromPartID = 0;
        Vorpin::g_toDocID = source;
        Vorpin::g_toPartID = 0;
        plugIn = std::make_unique<Vorpin>(Host::Get().MainWindow(), Vorpin::kBaseID, 0, kName);
        // The defaults are set directly, not through ReadConfig, so stored settings have no
        // influence on the starting options.
        plugIn->Config() = VorpinConfig::Defaults();
    }
    void TearDown() override {
        // The plug-in is destroyed before the base fixture is torn down, the reverse of the order
        // in SetUp.
        plugIn.reset();
        FrameworkTest::TearDown();
    }

    // A document of 8 measures on two pages (systems of two measures), made current.
    static int16_t MakeDocument(const std::string& title) {
        const int16_t doc = NewScore(title, 1, 8);
        for (uint16_t number = 1; number <= 2; ++number) {
            EDTPageSpec page{};
            page.height = 3168;
            page.width = 2448;
            page.firstSystem = int16_t(number);
            page.percent = 100;
            Put(doc, tag::Page, Key(number), page);
            EDTStaffSystemSpec2005 system{};
            // The end measure is the one after the system's last. System 1 runs from 1 to 3 and
            // holds measures 1-2; system 2 runs from 3 to 5 and holds measures 3-4.
            system.startMeas = int16_t(2 * number - 1);
            system.endMeas = int16_t(2 * number + 1);
            system.percent = 100;
            system.staffHeight = kStandardStaffHeight;
            Put(doc, tag::StaffSystem, Key(number), system);
        }
        return doc;
    }
    // Pages 1-2 of a part, each with the system of its number.
    static void PutPartPages(int16_t doc, int16_t part) {
        // The part's view is current for as long as this object lives. When it goes out of scope
        // the former view returns, so the texts SetUp writes next land in the score.
        const TaviViewSwitch into{TaviPartView(TaviDoc(doc), part)};
        for (twobyte number = 1; number <= 2; ++number) {
            TaviPage page(TaviPage::kNoPage);
            page.SetCmper1(utwobyte(number));
            page.Init(0);
            page.firstSystem = number;
            page.percent = 100;
            page.width = 2448;
            page.height = 3168;
            EXPECT_TRUE(page.Commit());
        }
    }
    // Stores the text block first, then the record that refers to it by number. Both go into the
    // view that is current, and the page and incidence form the record's key.
    static void PutText(int16_t doc, uint16_t page, uint16_t inci, const EDTPageText& record,
                        const std::u16string& text) {
        PutBlockText(doc, record.textBlock, text);
        Put(doc, tag::PageText, Key(page, inci), record);
    }

    // The texts of a page (0: the range texts) shown in a view, in incidence order.
    static Texts Shown(int16_t doc, int16_t part, uint16_t page) {
        Texts texts;
        const TaviViewSwitch into{TaviPartView(TaviDoc(doc), part)};
        // Starting at incidence -1 makes the first LoadNextInci load incidence 0.
        TaviPageText text(page, -1);
        // The guard ends the loop after 100 texts, so a LoadNextInci that kept succeeding would
        // fail the test instead of hanging it.
        for (int guard = 0; guard < 100 && text.LoadNextInci(); ++guard)
            if (!(text.textFlags & kPageTextHidden)) texts.push_back(text.Text().RawText().Text());
        return texts;
    }

    // Every text of a page (0: the range texts) of the score, hidden ones too, in incidence order.
    static Texts All(int16_t doc, uint16_t page) {
        // Unlike Shown, this reads the score view and keeps hidden texts. Its size therefore also
        // counts a record that the score holds but does not show.
        Texts texts;
        const TaviViewSwitch into{TaviPartView(TaviDoc(doc), 0)};
        TaviPageText text(page, -1);
        for (int guard = 0; guard < 100 && text.LoadNextInci(); ++guard)
            texts.push_back(text.Text().RawText().Text());
        return texts;
    }

    // Sets the options of a copy of pages first..last onto dest.
    void CopyPages(int16_t first, int16_t last, int16_t dest) {
        // Nothing is copied until Go runs. A last page of 0 means through the source's last page.
        // The delete tests use the same helper for their page range.
        VorpinConfig& config = plugIn->Config();
        config.firstPage = first;
        config.lastPage = last;
        config.destPage = dest;
    }

    // Runs the apply action directly, with no window. It must leave the dismissed flag false,
    // whatever the task and whether or not it succeeds.
    void Go(fourbyte task) {
        bool dismissed = false;
        plugIn->OnGo(nullptr, task, dismissed);
        EXPECT_FALSE(dismissed);
    }

    static std::vector<std::string> AlertTexts() {
        std::vector<std::string> texts;
        // An alert that cannot be converted to UTF-8 is listed as "?" and not dropped, so the size
        // of the list is still the number of alerts shown.
        for (const auto& alert : Host::Get().Alerts())
            texts.push_back(platform::text::Utf16ToUtf8(alert.text).value_or("?"));
        return texts;
    }
    static void StoreBytes(const Bytes& bytes) {
        ASSERT_TRUE(
            TaviUtil::ZEPH_PutSettings(kOptionsTag, Vorpin::kBaseID, bytes.data(), fourbyte(bytes.size()), kName, 0));
    }
    static Bytes StoredBytes() {
        // The first call passes no buffer and yields only the stored size; the second fills a
        // buffer of that size. A size of zero or less gives an empty result.
        const fourbyte size = TaviUtil::ZEPH_GetSettings(kOptionsTag, Vorpin::kBaseID, nullptr, 0, kName, nullptr);
        Bytes bytes(size_t(size > 0 ? size : 0));
        if (size > 0) TaviUtil::ZEPH_GetSettings(kOptionsTag, Vorpin::kBaseID, bytes.data(), size, kName, nullptr);
        return bytes;
    }
    static Bytes ConfigBytes(const VorpinConfig& config) {
        // The whole object is compared as raw bytes, so a word no test names still has to hold the
        // right value.
        Bytes bytes(sizeof config);
        std::memcpy(bytes.data(), &config, sizeof config);
        return bytes;
    }

    int16_t source = 0;
    int16_t flute = 0;
    std::unique_ptr<Vorpin> plugIn;
};

// ---- Options ----

TEST_F(VorpinCommand, OptionsAreReadWithTheirDefaultsAndADestinationPageOfAtLeastOne) {
    // Pairs are byte offset and value, with words left out being 0. Offset 0 is the record's size
    // and offset 20 the destination page, the two words that reading may correct.
    const Bytes defaults = Record({{0, 36}, {6, 1}, {12, 1}, {14, 2}, {18, 1}, {20, 1}, {26, 1}});
    struct {
        const char* sentence;
        Bytes stored; // empty: nothing stored
        Bytes read;
    } const cases[] = {
        {"nothing stored: the defaults", {}, defaults},
        {"a stored record is taken as it stands, unused words too",
         Record({{0, 36}, {2, 1}, {6, 9}, {8, 8}, {14, 3}, {16, 4}, {20, 7}, {22, 5}, {32, 3}, {34, 2}}),
         Record({{0, 36}, {2, 1}, {6, 9}, {8, 8}, {14, 3}, {16, 4}, {20, 7}, {22, 5}, {32, 3}, {34, 2}})},
        {"a destination page of 0 becomes 1", Record({{0, 36}, {14, 3}, {20, 0}}), Record({{0, 36}, {14, 3}, {20, 1}})},
        {"a negative destination page becomes 1", Record({{0, 36}, {20, -4}}), Record({{0, 36}, {20, 1}})},
        {"the size word is 36 whatever was stored", Record({{0, 12}, {20, 2}}), Record({{0, 36}, {20, 2}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        // Each case starts from no stored record. Otherwise the settings of an earlier case would
        // be read where a case expects the defaults.
        TaviUtil::ZEPH_DeleteSettings(kOptionsTag, Vorpin::kBaseID, kName);
        if (!c.stored.empty()) StoreBytes(c.stored);
        Vorpin fresh(Host::Get().MainWindow(), Vorpin::kBaseID, 0, kName);
        // The options are filled with 0x55 first, so a byte that ReadConfig failed to set would
        // show up in the comparison.
        std::memset(fresh.ConfigData(), 0x55, sizeof(VorpinConfig));
        fresh.ReadConfig();
        EXPECT_EQ(ConfigBytes(fresh.Config()), c.read);
    }
}

TEST_F(VorpinCommand, OptionsAreWrittenAsThirtySixBytes) {
    // The wrong size is deliberate: writing must put 36 back into the size word. The later checks
    // read the low bytes of that word and of the copy count at offset 32.
    plugIn->Config().recordSize = 3;
    plugIn->Config().copies = 4;
    plugIn->WriteConfig();
    const Bytes stored = StoredBytes();
    ASSERT_EQ(stored.size(), 36u);
    EXPECT_EQ(stored[0], 36);
    EXPECT_EQ(stored[32], 4);
}

// ---- Copies ----

TEST_F(VorpinCommand, RepeatedCopiesFollowOneAnotherAndACountOfAtMostOneCopiesOnce) {
    // Every further copy starts where the last one ended. With two pages from page 5, three copies
    // take 5-6, 7-8 and 9-10, so even positions in the filled list receive source page 1 and odd
    // positions page 2.
    struct {
        const char* sentence;
        int16_t repeat, copies;
        std::vector<uint16_t> filled; // destination pages that take pages 1, 2 in turn
    } const cases[] = {
        {"three copies of pages 1-2 onto 5", 1, 3, {5, 6, 7, 8, 9, 10}},
        {"a count of 1 copies once", 1, 1, {5, 6}},
        {"a count of 0 copies once", 1, 0, {5, 6}},
        {"without repeat the count is not used", 0, 3, {5, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        // A new target for each case keeps the texts and undo steps of one case out of the next.
        // It has two pages, so the copies are kept under page numbers beyond its last page.
        const int16_t target = MakeDocument(c.sentence);
        Vorpin::g_toDocID = target;
        CopyPages(1, 2, 5);
        plugIn->Config().repeat = c.repeat;
        plugIn->Config().copies = c.copies;
        Go(Vorpin::kTaskCopy);
        // Looking up to page 12 also covers the pages after the last copy, which must stay empty,
        // as must pages 1-4 before the first.
        for (uint16_t page = 1; page <= 12; ++page) {
            SCOPED_TRACE(page);
            Texts expected;
            for (size_t i = 0; i < c.filled.size(); ++i)
                if (c.filled[i] == page) expected = i % 2 ? Texts{u"two", u"two hidden"} : Texts{u"one"};
            EXPECT_EQ(All(target, page), expected);
        }
        EXPECT_EQ(Host::Get().UndoSteps(target).size(), 1u) << "one edit for the document";
    }
}

// Page numbers are 16-bit signed. From 0x7FFC the first copy takes 0x7FFC-0x7FFD and the second
// 0x7FFE-0x7FFF; a third would need 0x8000, which does not fit. The run ends there without an
// alert, however large the count.
TEST_F(VorpinCommand, RepeatsStopAtTheHighestPageNumber) {
    const int16_t target = MakeDocument("Target");
    Vorpin::g_toDocID = target;
    CopyPages(1, 2, 0x7FFC);
    plugIn->Config().repeat = 1;
    plugIn->Config().copies = 0x7FFF;
    Go(Vorpin::kTaskCopy);
    EXPECT_EQ(All(target, 0x7FFC), Texts{u"one"});
    EXPECT_EQ(All(target, 0x7FFE), Texts{u"one"});
    EXPECT_EQ(All(target, 0x7FFF), (Texts{u"two", u"two hidden"}));
    // Two copies of three texts each: "one", "two" and the hidden one. The range text is not among
    // them under the default options.
    EXPECT_EQ(Host::Get().RecordCount(target, tag::PageText), 6u);
    EXPECT_TRUE(AlertTexts().empty());
}

// With a last page of 0 the number of pages cannot be taken from the two options: 0 - 2 + 1 is -1,
// and repeats from page 4 would step down to 3, 2 and 1. Such a range is copied once, whatever the
// count.
TEST_F(VorpinCommand, ARepeatOverPagesOpenToTheEndCopiesOnce) {
    const int16_t target = MakeDocument("Target");
    Vorpin::g_toDocID = target;
    CopyPages(2, 0, 4); // pages 2 to the source's last page (2)
    plugIn->Config().repeat = 1;
    plugIn->Config().copies = 50;
    Go(Vorpin::kTaskCopy);
    EXPECT_EQ(All(target, 4), (Texts{u"two", u"two hidden"}));
    EXPECT_EQ(Host::Get().RecordCount(target, tag::PageText), 2u) << "no copy onto pages 3, 2, 1 ...";
}

TEST_F(VorpinCommand, TheOptionsChooseWhichTextsAreCopied) {
    struct {
        const char* sentence;
        int16_t single, range, skipHidden;
        Texts page2, ranged;
    } const cases[] = {
        {"single-page texts", 1, 0, 0, {u"two", u"two hidden"}, {}},
        {"hidden ones left alone", 1, 0, 1, {u"two"}, {}},
        {"range texts only", 0, 1, 0, {}, {u"every page"}},
        {"both", 1, 1, 0, {u"two", u"two hidden"}, {u"every page"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        const int16_t target = MakeDocument(c.sentence);
        Vorpin::g_toDocID = target;
        // Pages 1-2 go onto 1-2, so the source's page 2 is looked for on the target's page 2. Page
        // 0 shows whether the range text came along.
        CopyPages(1, 2, 1);
        plugIn->Config().singleTexts = c.single;
        plugIn->Config().rangeTexts = c.range;
        plugIn->Config().skipHidden = c.skipHidden;
        Go(Vorpin::kTaskCopy);
        EXPECT_EQ(All(target, 2), c.page2);
        EXPECT_EQ(All(target, 0), c.ranged);
    }
}

// Covers the four kinds of destination. The record count is 1 in each case, because a text written
// for several parts must be reused and not created again for the next part.
TEST_F(VorpinCommand, TheDestinationPartNamesTheViewsCopiedInto) {
    // A copy into the score shows in the parts as well (they show the score's texts); a copy into
    // a part shows in that part alone. Every part shares one record: the record a part wrote is
    // the same text for the next.
    const Texts none, once{u"one"};
    struct {
        const char* sentence;
        int16_t toPart; // 1 and 2 are the target's two parts
        Texts score, oboe, horn;
        size_t records; // kept for the page, hidden ones too
    } const cases[] = {
        {"the score alone", 0, once, once, once, 1},
        {"one part", 2, none, none, once, 1},
        {"every part but not the score", kPartIDAllParts, none, once, once, 1},
        {"the score and every part", kPartIDAllPartsAndScore, once, once, once, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        const int16_t target = MakeDocument(c.sentence);
        // The table names parts by the numbers 1 and 2, so the order in which they are added must
        // yield exactly these IDs.
        ASSERT_EQ(Host::Get().AddPart(target, "Oboe"), 1);
        ASSERT_EQ(Host::Get().AddPart(target, "Horn"), 2);
        Vorpin::g_toDocID = target;
        Vorpin::g_toPartID = c.toPart;
        CopyPages(1, 1, 3);
        Go(Vorpin::kTaskCopy);
        EXPECT_EQ(Shown(target, 0, 3), c.score);
        EXPECT_EQ(Shown(target, 1, 3), c.oboe);
        EXPECT_EQ(Shown(target, 2, 3), c.horn);
        // After a copy into a part alone the score shows nothing on page 3, yet the record exists
        // there as hidden. All finds it where Shown does not.
        EXPECT_EQ(All(target, 3).size(), c.records);
        // Going through several views of a document still makes a single undo step.
        EXPECT_EQ(Host::Get().UndoSteps(target).size(), 1u);
    }
}

TEST_F(VorpinCommand, TheSourceViewIsThePartChosen) {
    // A text shown in the flute part only.
    {
        // The text is created while the flute view is current, which makes it belong to that part.
        // The switch ends with the block, before the target is made.
        const TaviViewSwitch into{TaviPartView(TaviDoc(source), flute)};
        TaviPageText text(1, -1);
        text.firstPage = text.lastPage = 1;
        ASSERT_TRUE(text.Text().SetText_UTF8("flute only"));
        ASSERT_TRUE(text.Commit());
    }
    const int16_t target = MakeDocument("Target");
    Vorpin::g_fromPartID = flute;
    Vorpin::g_toDocID = target;
    CopyPages(1, 1, 2);
    Go(Vorpin::kTaskCopy);
    // The flute view shows the score's text on page 1 as well as its own, so both are copied. They
    // go into the target's score, where the part's text is then visible too.
    EXPECT_EQ(Shown(target, 0, 2), (Texts{u"one", u"flute only"}));
}

TEST_F(VorpinCommand, EveryOtherOpenDocumentTakesTheCopyInItsScore) {
    const int16_t second = MakeDocument("Second");
    const int16_t third = MakeDocument("Third");
    // Making a document also makes it current, so the source has to be made current again to be
    // the starting document.
    ASSERT_TRUE(Host::Get().SetCurrentDocument(source));
    const nlohmann::json sourceBefore = simhost::DocumentJson(source);
    plugIn->Config().allDocuments = 1;
    Vorpin::g_toPartID = kPartIDAllParts; // not used for every open document
    CopyPages(1, 1, 2);
    Go(Vorpin::kTaskCopy);
    // The source must be unchanged both in content and in undo steps, although the destination
    // document still names it.
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(source), sourceBefore) << "the starting document is skipped";
    EXPECT_TRUE(Host::Get().UndoSteps(source).empty());
    for (const int16_t doc : {second, third}) {
        SCOPED_TRACE(doc);
        EXPECT_EQ(Shown(doc, 0, 2), Texts{u"one"});
        EXPECT_EQ(Host::Get().UndoSteps(doc).size(), 1u);
        // Documents other than the current one are redrawn as a whole.
        EXPECT_GE(simhost::DocumentServices::Get().RedrawCount(doc), 1u);
    }
    EXPECT_EQ(Host::Get().CurrentDocument(), source);
}

// The option alone is not enough: a second document must be open for it to take effect. Until then
// the chosen destination part counts, so the copy goes into the flute.
TEST_F(VorpinCommand, WithOneDocumentOpenEveryOtherDocumentIsOff) {
    plugIn->Config().allDocuments = 1;
    EXPECT_FALSE(plugIn->DoAllDocuments());
    Vorpin::g_toPartID = flute;
    EXPECT_EQ(plugIn->InitialToPartID(), flute);
    CopyPages(1, 1, 2);
    Go(Vorpin::kTaskCopy);
    // The copied text follows those already on the page. The hidden text between them is left out
    // by Shown.
    EXPECT_EQ(Shown(source, flute, 2), (Texts{u"two", u"one"}));
    EXPECT_EQ(Host::Get().UndoSteps(source).size(), 1u);

    // The option was not touched; opening a second document turns it on. The initial destination
    // part then becomes 0, the score, although the flute is still chosen.
    MakeDocument("Second");
    EXPECT_TRUE(plugIn->DoAllDocuments());
    EXPECT_EQ(plugIn->InitialToPartID(), 0);
}

// The separator's ID names no view. The command must notice this before it opens an edit, so there
// is one alert, no change and no undo step.
TEST_F(VorpinCommand, TheSeparatorAsDestinationShowsAnAlertAndChangesNothing) {
    const int16_t target = MakeDocument("Target");
    Vorpin::g_toDocID = target;
    Vorpin::g_toPartID = kNewPartID;
    CopyPages(1, 2, 1);
    const nlohmann::json before = simhost::DocumentJson(target);
    Go(Vorpin::kTaskCopy);
    ASSERT_EQ(Host::Get().Alerts().size(), 1u);
    EXPECT_EQ(Host::Get().Alerts()[0].text, Localized(Vorpin::kNoDestinationPartID));
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(target), before);
    EXPECT_TRUE(Host::Get().UndoSteps(target).empty());
}

TEST_F(VorpinCommand, AFailedCopyCancelsItsDocumentAndStopsTheRun) {
    const int16_t second = MakeDocument("Second");
    const int16_t third = MakeDocument("Third");
    ASSERT_TRUE(Host::Get().SetCurrentDocument(source));
    const nlohmann::json secondBefore = simhost::DocumentJson(second);
    const nlohmann::json thirdBefore = simhost::DocumentJson(third);
    plugIn->Config().allDocuments = 1;
    // Pages 1-2 carry three texts: "one", "two" and the hidden one. The second creation fails when
    // "one" has already been written, so there is something for the cancelled edit to take back.
    // The test relies on the second document being processed before the third.
    CopyPages(1, 2, 1);
    // The second text written into the second document fails.
    Host::Get().FailCall("FX_CreateEData", tag::PageText, 2);
    Go(Vorpin::kTaskCopy);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(second), secondBefore) << "its edit was cancelled";
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(third), thirdBefore);
    // Equal content would not reveal an edit that was opened and cancelled again, so the call log
    // is searched for the start of one in the third document.
    for (const simhost::CallRecord& call : Host::Get().CallLog())
        EXPECT_FALSE(call.document == third && call.function == "FX_StartFinaleEdit_UTF16")
            << "no further document was processed";
    EXPECT_TRUE(Host::Get().UndoSteps(second).empty());
    // A depth of 0 means that the failure left no edit open.
    EXPECT_EQ(Host::Get().EditDepth(second), 0);
    EXPECT_EQ(AlertTexts().size(), 1u) << "the error is shown once";
    // The exception must be used up by the command, not left pending for whatever runs next.
    EXPECT_EQ(Tavi::pException, nullptr);
}

// ---- Deletions ----

TEST_F(VorpinCommand, DeletingEverywhereAsksFirstAndTakesTheSourceViewAndOtherScores) {
    const int16_t other = MakeDocument("Other");
    PutText(other, 2, 0, TextRecord(12, 2, 2), u"other two");
    PutText(other, 1, 0, TextRecord(11, 1, 1), u"other one");
    ASSERT_TRUE(Host::Get().SetCurrentDocument(source));
    plugIn->Config().allDocuments = 1;
    CopyPages(2, 2, 1);

    // No: nothing changes anywhere.
    const nlohmann::json sourceBefore = simhost::DocumentJson(source);
    const nlohmann::json otherBefore = simhost::DocumentJson(other);
    // The answer is queued before the command runs. Pending falls to 0 once the dialog has taken
    // it, which shows that the question was really asked.
    simhost::Dialogs::Get().User().In(kQuestionDialog).Press(kNoButton);
    Go(Vorpin::kTaskDelete);
    EXPECT_EQ(simhost::Dialogs::Get().User().Pending(), 0u) << "asked";
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(source), sourceBefore);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(other), otherBefore);

    // Yes: page 2 of the source's score and of the other score lose their texts.
    simhost::Dialogs::Get().User().In(kQuestionDialog).Press(kYesButton);
    Go(Vorpin::kTaskDelete);
    EXPECT_EQ(simhost::Dialogs::Get().User().Pending(), 0u) << "asked again";
    EXPECT_EQ(Shown(source, 0, 2), Texts{});
    EXPECT_EQ(Shown(source, 0, 1), Texts{u"one"});
    EXPECT_EQ(Shown(other, 0, 2), Texts{});
    EXPECT_EQ(Shown(other, 0, 1), Texts{u"other one"});
    // One step after both runs: the confirmed deletion made it, and the declined one added none.
    ASSERT_EQ(Host::Get().UndoSteps(source).size(), 1u);
    EXPECT_EQ(Host::Get().UndoSteps(source)[0], Localized(Vorpin::kDeleteUndoID));
    EXPECT_EQ(Host::Get().UndoSteps(other).size(), 1u);
    EXPECT_EQ(Host::Get().CurrentDocument(), source);
}

// The destination document is set to another score on purpose, and a delete must ignore it. Pages
// 1 and 2 of the source are emptied, page 3 lies outside the range and stays.
TEST_F(VorpinCommand, ADeleteInOneDocumentWorksOnTheSourceView) {
    const int16_t target = MakeDocument("Target");
    PutText(target, 2, 0, TextRecord(12, 2, 2), u"target two");
    Vorpin::g_toDocID = target; // a delete takes the source document
    CopyPages(1, 2, 1);
    const nlohmann::json targetBefore = simhost::DocumentJson(target);
    Go(Vorpin::kTaskDelete);
    EXPECT_EQ(Shown(source, 0, 1), Texts{});
    EXPECT_EQ(Shown(source, 0, 2), Texts{});
    EXPECT_EQ(Shown(source, 0, 3), Texts{u"three"});
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(target), targetBefore);
    EXPECT_TRUE(Host::Get().Alerts().empty()) << "no question with one document";
}

TEST_F(VorpinCommand, ADeleteInTheSourceDocumentTakesThePartChosenNotTheScore) {
    // A part of one page: its view has no page 2, the score's has.
    const int16_t oboe = Host::Get().AddPart(source, "Oboe");
    {
        const TaviViewSwitch into{TaviPartView(TaviDoc(source), oboe)};
        TaviPage page(TaviPage::kNoPage);
        page.SetCmper1(1);
        page.Init(0);
        page.firstSystem = 1;
        page.percent = 100;
        page.width = 2448;
        page.height = 3168;
        ASSERT_TRUE(page.Commit());
    }
    Vorpin::g_fromPartID = oboe;
    CopyPages(2, 2, 1);
    Go(Vorpin::kTaskDelete);
    EXPECT_EQ(All(source, 2), (Texts{u"two", u"two hidden"})) << "the score's page 2 is not the part's";
    // The run still leaves one undo step in the source, even though the texts on the score's page
    // 2 are kept.
    EXPECT_EQ(Host::Get().UndoSteps(source).size(), 1u);
}

// ---- Undo texts and views ----

TEST_F(VorpinCommand, TheCopyIsUndoneUnderTheCopyTextAndTheSourceName) {
    const int16_t target = MakeDocument("Target");
    Vorpin::g_fromPartID = flute;
    Vorpin::g_toDocID = target;
    CopyPages(1, 1, 1);
    Go(Vorpin::kTaskCopy);
    ASSERT_EQ(Host::Get().UndoSteps(target).size(), 1u);
    // The undo text is the copy text, a blank and the source string, here the file name and the
    // part's name.
    EXPECT_EQ(Host::Get().UndoSteps(target)[0], Localized(Vorpin::kCopyUndoID) + u" Source.musx - Flute");
}

TEST_F(VorpinCommand, TheUndoTextIsCutToItsRoom) {
    const std::u16string head = Localized(Vorpin::kCopyUndoID);
    Vorpin::g_fromPartID = flute;
    // The task has to be set first, because Go is not called here and the undo text depends on the
    // task.
    plugIn->SetTask(Vorpin::kTaskCopy);
    const EREGION region{};
    // Room counts the terminator. With 5 units after the copy text, four are left for " Sou"; with
    // 4, three for " So". With 3 only a blank and one letter would fit, so nothing is added.
    struct {
        const char* sentence;
        size_t room; // units after the copy text, terminator included
        std::u16string expected;
    } const cases[] = {
        {"whole", 40, head + u" Source.musx - Flute"},
        {"cut", 5, head + u" Sou"},
        {"three units of room: a blank and two", 4, head + u" So"},
        {"less than three units: the copy text alone", 3, head},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        // The buffer is filled with a non-zero value, so the text read back ends correctly only if
        // GetUndoString writes its own terminator.
        std::vector<eUniChar16> out(head.size() + c.room, 0x7777);
        plugIn->GetUndoString(out.data(), out.size(), region, 0);
        EXPECT_EQ(Text(out.data()), c.expected);
    }
}

TEST_F(VorpinCommand, TheUndoTextLeavesTheCurrentViewAsItWas) {
    const int16_t target = MakeDocument("Target");
    // The source is not the current document here, so getting its part's name involves a view
    // other than the current one, which must not stay switched.
    ASSERT_EQ(Host::Get().CurrentDocument(), target);
    Vorpin::g_fromPartID = flute;
    plugIn->SetTask(Vorpin::kTaskCopy);
    std::vector<eUniChar16> out(256, 0);
    plugIn->GetUndoString(out.data(), out.size(), EREGION{}, 0);
    EXPECT_EQ(Text(out.data()), Localized(Vorpin::kCopyUndoID) + u" Source.musx - Flute");
    EXPECT_EQ(Host::Get().CurrentDocument(), target);
    EXPECT_EQ(Host::Get().CurrentPart(target), 0);
}

TEST_F(VorpinCommand, TheSourceStringNamesTheDocumentAndANamedPart) {
    EXPECT_EQ(Text(plugIn->GetSourceString().GetText()), u"Source.musx - Score");
    Vorpin::g_fromPartID = flute;
    EXPECT_EQ(Text(plugIn->GetSourceString().GetText()), u"Source.musx - Flute");
    // For a part that does not exist, and for one with an empty name, the string stops after the
    // document's name, without the dash.
    Vorpin::g_fromPartID = 9; // no such part
    EXPECT_EQ(Text(plugIn->GetSourceString().GetText()), u"Source.musx");
    Vorpin::g_fromPartID = Host::Get().AddPart(source, ""); // a part without a name
    EXPECT_EQ(Text(plugIn->GetSourceString().GetText()), u"Source.musx");
    // With no valid document the result is empty, even though a part is still chosen.
    Vorpin::g_fromDocID = -1;
    EXPECT_EQ(Text(plugIn->GetSourceString().GetText()), u"");
}

TEST_F(VorpinCommand, TheViewCurrentBeforeIsCurrentAgainAndTheMusicRedrawn) {
    const int16_t target = MakeDocument("Target");
    const int16_t oboe = Host::Get().AddPart(target, "Oboe");
    ASSERT_TRUE(Host::Get().SetCurrentDocument(source));
    // The starting view is the flute, which is neither the view copied from nor the one copied
    // into. Finding it current afterwards proves that it was restored and not simply left in
    // place.
    ASSERT_TRUE(Host::Get().SetCurrentPart(source, flute));
    Vorpin::g_toDocID = target;
    Vorpin::g_toPartID = oboe;
    CopyPages(1, 1, 1);
    // The count is taken just before the run, so only redraws caused by the command can raise it.
    const size_t redraws = simhost::DocumentServices::Get().RedrawCount(source);
    Go(Vorpin::kTaskCopy);
    EXPECT_EQ(Shown(target, oboe, 1), Texts{u"one"});
    EXPECT_EQ(Host::Get().CurrentDocument(), source);
    EXPECT_EQ(Host::Get().CurrentPart(source), flute);
    EXPECT_GT(simhost::DocumentServices::Get().RedrawCount(source), redraws);
    // The command has done its own redrawing, so it must not report that another is needed.
    EXPECT_EQ(plugIn->RedrawNeeded(), 0);
}

TEST_F(VorpinCommand, NoOpenDocumentIsReported) {
    // The source and destination choices still hold the closed document's ID. The command must
    // answer with a single alert and leave no exception pending.
    ASSERT_TRUE(Host::Get().CloseDocument(source));
    Go(Vorpin::kTaskCopy);
    ASSERT_EQ(AlertTexts().size(), 1u);
    EXPECT_EQ(Tavi::pException, nullptr);
}

} // namespace
