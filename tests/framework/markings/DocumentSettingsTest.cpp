// Plug-in records kept inside documents: the stored text, reading back after the document was
// saved and opened again, replacing and retiring records, collections by key mask, the question
// before the category is made, the cache of where records were found, and texts read from a
// document that do not hold valid records.
#include "DefinitionFixture.h"
#include "testsupport/DocumentDiff.h"

#include "host/expressions.h"
#include "markings/TaviDocumentSettings.h"
#include "markings/TaviMarkingCategory.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviUtil.h"
#include "simhost/ScoreFile.h"

#include <array>

namespace {

using namespace definitions;
using simhost::Host;

// Spelled out here, not taken from TaviDocumentSettings, so the tests fail if the name that the
// code under test looks up or creates ever changes. Documents already saved with this name would
// lose their records in the same way.
constexpr std::u16string_view kCategory = u"Vesk Plug-In Data";
using Bytes = std::vector<uint8_t>;
using Collection = std::map<ufourbyte, TaviVarLenStruct<uint8_t>>;

// The plug-in on whose behalf the tests write. PutDocSettings takes it as an argument, and its
// name ends up in the description of each newly made record, which the first test checks. It holds
// no configuration data, so the size is 0 and the pointer null.
class Writer : public Tavi {
public:
    Writer() : Tavi(nullptr, 21800, 1) {}
    twobyte ConfigDataSize() override { return 0; }
    void* ConfigData() override { return nullptr; }
    const eUniChar16* PlugInName() override { return reinterpret_cast<const eUniChar16*>(u"Palvorin"); }
};

// The user in front of the question: presses a button, with or without the don't-ask-again box.
class User final : public TaviAlertPresenter {
public:
    // Stands in for the controls of the alert window. It keeps just what the tests look at, the
    // checkbox state and the text of item 3, and ignores layout calls.
    class Items final : public TaviAlertItems {
    public:
        // A fixed width is enough, since no test here looks at the layout computed from it.
        int CaptionWidth(long) override { return 10; }
        void SetWidth(long, int) override {}
        void SetText(long item, const eUniChar16* text) override {
            if (item == 3) shownText = reinterpret_cast<const char16_t*>(text);
        }
        void Hide(long) override {}
        void FitButtonShiftLeft(long) override {}
        twobyte GetCheck(long) override { return box; }
        void SetCheck(long, twobyte value) override { box = value; }
        void Dismiss() override {}
        twobyte box = 0;
        std::u16string shownText;
    };
    // Runs one question from start to end without a window: the alert initialises its items, the
    // checkbox gets the user's choice, and the chosen button is sent as a command. It returns true
    // whichever button is pressed, so a refusal reaches the alert through the button number and
    // not through this result.
    bool ShowModal(TaviAlert& alert, OpaqueCocoaWindow*) override {
        ++asked;
        // Taken before the alert handles the button, so it shows what the alert was opened with.
        // The refusal test relies on this to prove that a tick given with Cancel is not carried
        // into the next question.
        questions.push_back(alert.Record().dontShowAgain);
        alert.OnInitializeWindowSize(items);
        alert.OnInitializeWindow(items);
        // Must come after the two initialising calls: the alert can set the checkbox through
        // SetCheck while it initialises, and that would overwrite the user's choice. It must also
        // come before the command, when the alert can read the box.
        items.box = box;
        bool dismissed = false;
        alert.OnCommandExecute(items, button, dismissed);
        return true;
    }
    long button = 1; // OK
    twobyte box = 0;
    int asked = 0;
    std::vector<twobyte> questions;
    Items items;
};

// A definition as the document holds it.
struct Stored {
    utwobyte number;
    utwobyte category;
    std::u16string text;
    std::u16string description;
};

// Fetches the expected text through the same lookup by ID that the library offers, so the tests
// hold whatever the wording is. The size passed is in UTF-16 units, not bytes.
std::u16string Localized(fourbyte id) {
    eUniChar16 text[1024];
    TaviUtil::ZEPH_GetUtf16StringFromID(text, std::size(text), id);
    return reinterpret_cast<const char16_t*>(text);
}

// Each test works on a new document through three static parts of the library: the record cache,
// the alert presenter and the pending exception. Put and Get take no document, so they act on the
// host's current one. A test that wants to skip the question calls PutDataCategory first;
// otherwise the first Put asks the user, who presses OK by default.
class DocumentSettings : public DefinitionTest {
protected:
    void SetUp() override {
        DefinitionTest::SetUp();
        // The cache is static and keyed by document number, so an entry left by an earlier test
        // could point into this test's document if the number is used again.
        TaviDocumentSettings::g_docStoreCache.clear();
        TaviAlert::SetPresenter(&user);
        // The data category is made as a copy of category 4, so this one has to exist before a
        // first write can succeed.
        PutCategory(document, {4, 4, u"Tempo Alterations", {1, 12, 0}});
    }
    void TearDown() override {
        // The presenter is a plain pointer to a member of this fixture. It has to be taken back
        // before the fixture is destroyed, or the next alert would call a dead object.
        TaviAlert::SetPresenter(nullptr);
        TaviDocumentSettings::g_docStoreCache.clear();
        DefinitionTest::TearDown();
    }

    // The category under that id, made without asking.
    void PutDataCategory(utwobyte id = 20) { PutCategory(document, {id, 4, std::u16string(kCategory)}); }

    tbool Put(twobyte id, ufourbyte key, const Bytes& bytes) {
        return TaviDocumentSettings::PutDocSettings(&writer, id, key, bytes.data(), bytes.size());
    }
    // The record's bytes as read with a buffer of its counted size.
    static Bytes Get(twobyte id, ufourbyte key) {
        // A null buffer asks for the full size. The second call then has to report the same size,
        // so every Get also checks that counting and copying agree.
        const unsigned long size = TaviDocumentSettings::GetDocSettings(id, key, nullptr, 0);
        Bytes bytes(size);
        // A missing record, a retired one, one with bad digits and one holding no bytes all come
        // back as empty Bytes. Tests that must tell them apart look at the definitions instead.
        if (size == 0) return bytes;
        EXPECT_EQ(TaviDocumentSettings::GetDocSettings(id, key, bytes.data(), size), size);
        return bytes;
    }

    // Every definition of the current document, in number order.
    static std::vector<Stored> Definitions() {
        std::vector<Stored> all;
        TaviTextExpression definition(0);
        // Starting from number 0, LoadNext moves to the next higher number each time, so the list
        // is in ascending order. Tests depend on that when they take back() as the newest record.
        while (definition.LoadNext())
            all.push_back(
                {definition.GetCmper1(), definition.GetCategoryID(), definition.Text(), definition.GetDescription()});
        return all;
    }
    static utwobyte DataCategoryID() {
        TaviMarkingCategory category;
        // Answers 0 when no category has the name, which callers treat as "none".
        return category.LoadName(W(std::u16string(kCategory))) ? category.GetID() : 0;
    }
    // The definitions of the data category.
    static std::vector<Stored> CategoryDefinitions() {
        std::vector<Stored> found;
        const utwobyte id = DataCategoryID();
        // Without the check for 0, a missing data category would match every definition made with
        // the default category 0.
        for (const Stored& stored : Definitions())
            if (id != 0 && stored.category == id) found.push_back(stored);
        return found;
    }
    // Replaces a definition's raw text as a user editing it in the host would.
    static void Retext(utwobyte number, const std::u16string& text) {
        TaviTextExpression definition(number);
        // ASSERT_TRUE leaves just this helper when it fails; the calling test carries on, with the
        // failure recorded.
        ASSERT_TRUE(definition.Load());
        // Goes past PutDocSettings on purpose, so the cache is not told about the change.
        definition.GetTextBlock().RawText().SetRawText(W(text));
        ASSERT_TRUE(definition.Commit());
    }
    static bool RememberedAnswerStored() {
        // Called with a null buffer to ask for the size alone; anything above 0 means an answer
        // was stored.
        return TaviUtil::ZEPH_GetSettings(TaviAlert::kRecordTag, TaviDocumentSettings::kCreateCategoryQuestionID,
                                          nullptr, 0, TaviAlert::kRecordName, nullptr) > 0;
    }
    static Bytes EntryBytes(const TaviVarLenStruct<uint8_t>& entry) {
        return Bytes(entry.GetPtr(), entry.GetPtr() + entry.GetSize());
    }

    Writer writer;
    User user;
};

// Pins the stored form, since documents already saved depend on it: id, colon, key, colon, one
// blank, then two upper-case hex digits per byte. Bytes 0A FF 00 under id 21802 and key 1 become
// "21802:1: 0AFF00".
TEST_F(DocumentSettings, RecordIsStoredAsPrefixAndUpperCaseDigits) {
    ASSERT_TRUE(Put(21802, 1, {0x0A, 0xFF, 0x00}));
    const std::vector<Stored> records = CategoryDefinitions();
    // No category exists yet, so this first write also makes it together with an explanation. The
    // explanation gets the lower number and is therefore records[0].
    ASSERT_EQ(records.size(), 2u) << "the explanation and the record";
    EXPECT_EQ(records[0].text, Localized(TaviDocumentSettings::kExplanationTextID));
    EXPECT_EQ(records[0].description, Localized(TaviDocumentSettings::kExplanationDescriptionID));
    EXPECT_EQ(records[1].text, u"21802:1: 0AFF00");
    EXPECT_NE(records[1].description.find(u"Palvorin"), std::u16string::npos) << "names the plug-in that wrote it";

    struct Row {
        twobyte id;
        ufourbyte key;
        Bytes bytes;
        std::u16string text;
    };
    // The id is signed and the key unsigned: 4294967295 printed as a signed number would come out
    // as -1, and 2147483648 as -2147483648. The last row shows that a record without bytes still
    // keeps the blank after the second colon.
    const Row rows[] = {
        {-5, 7, {0xAB}, u"-5:7: AB"},
        {22100, 4294967295u, {0x12, 0x34}, u"22100:4294967295: 1234"},
        {21700, 2147483648u, {0xC0, 0xDE, 0x09}, u"21700:2147483648: C0DE09"},
        {20700, 0, {}, u"20700:0: "},
    };
    for (const Row& row : rows) {
        ASSERT_TRUE(Put(row.id, row.key, row.bytes)) << int(row.id);
        EXPECT_EQ(CategoryDefinitions().back().text, row.text);
    }
}

TEST_F(DocumentSettings, RecordsReadBackAfterTheDocumentIsSavedAndOpenedAgain) {
    struct Row {
        twobyte id;
        ufourbyte key;
        Bytes bytes;
    };
    // The first three rows cross two ids with two keys, 196609 and 262145, so a mix-up of either
    // part would return the wrong bytes. The others cover the lowest id with the highest key, zero
    // bytes in the middle and at the start, and a long record: 526 bytes become 1052 digits.
    const Row rows[] = {
        {21800, (3u << 16) + 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {21801, (3u << 16) + 1, {0x00, 0x07}},
        {21800, (4u << 16) + 1, {0xFF}},
        {-32768, 4294967295u, {0x80, 0x00, 0x7F}},
        {22100, 0, std::vector<uint8_t>(526, 0x5A)},
    };
    for (const Row& row : rows)
        ASSERT_TRUE(Put(row.id, row.key, row.bytes)) << int(row.id);
    EXPECT_EQ(user.asked, 1) << "only the first write asks";

    const auto reopened = simhost::LoadScore(simhost::SaveScore(document));
    ASSERT_TRUE(reopened) << reopened.error;
    TaviDocumentSettings::g_docStoreCache.clear(); // a later run starts with nothing cached
    for (const Row& row : rows)
        EXPECT_EQ(Get(row.id, row.key), row.bytes) << int(row.id) << ":" << row.key;
    EXPECT_EQ(Get(21801, (4u << 16) + 1), Bytes{}) << "a key never written";
    EXPECT_EQ(Get(21802, (3u << 16) + 1), Bytes{}) << "another setting id under a written key";
}

// The size passed bounds everything that is written. With 3 stored bytes and a size of 10, bytes 3
// to 9 become zero while bytes 10 and 11 keep their 0xEE. The result counts the record bytes
// copied, not the zeros: 3 in the first call, 2 when the size is 2.
TEST_F(DocumentSettings, ReadIntoALargerBufferZeroFillsAndASmallerOneStopsAtItsSize) {
    ASSERT_TRUE(Put(21802, 1, {0x0A, 0xFF, 0x00}));
    std::array<uint8_t, 12> buffer;
    buffer.fill(0xEE);
    EXPECT_EQ(TaviDocumentSettings::GetDocSettings(21802, 1, buffer.data(), 10), 3u);
    const std::array<uint8_t, 12> larger = {0x0A, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0xEE, 0xEE};
    EXPECT_EQ(buffer, larger);

    buffer.fill(0xEE);
    EXPECT_EQ(TaviDocumentSettings::GetDocSettings(21802, 1, buffer.data(), 2), 2u);
    EXPECT_EQ(buffer[1], 0xFF);
    EXPECT_EQ(buffer[2], 0xEE) << "nothing beyond the size";
    // A size of 0 with a real buffer copies nothing and answers 0; the full count comes back when
    // the buffer is null.
    EXPECT_EQ(TaviDocumentSettings::GetDocSettings(21802, 1, buffer.data(), 0), 0u);
}

TEST_F(DocumentSettings, DigitsAreDecodedOnlyWhenEveryPairIsValid) {
    struct Row {
        const char* what;
        std::u16string digits;
        unsigned long count; // with a null buffer, and with a buffer of 8 bytes
        Bytes bytes;
    };
    // The digits are checked as a whole before anything is written, so "0102zz" gives nothing
    // rather than 01 02. The row with 0x0131 guards against narrowing a unit to a byte: its low
    // byte is 0x31, the digit "1", and a narrowing decoder would read "01".
    const Row rows[] = {
        {"upper-case pairs", u"0AFF00", 3, {0x0A, 0xFF, 0x00}},
        {"no digits", u"", 0, {}},
        {"a lower-case letter", u"0aFF", 0, {}},
        {"an odd number of digits", u"0AF", 0, {}},
        {"a letter beyond F", u"0G", 0, {}},
        {"a blank inside", u"0A F0", 0, {}},
        {"a unit whose low byte is a digit", std::u16string{u'0', char16_t(0x0131)}, 0, {}},
        {"a bad pair after good ones", u"0102zz", 0, {}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(TaviDocumentSettings::GetDataFromStringizedData(W(row.digits), nullptr, 0), row.count) << row.what;
        std::array<uint8_t, 8> buffer;
        buffer.fill(0xEE);
        EXPECT_EQ(TaviDocumentSettings::GetDataFromStringizedData(W(row.digits), buffer.data(), buffer.size()),
                  row.count)
            << row.what;
        if (row.count == 0 && !row.digits.empty()) {
            // Bad digits read as absent and leave the caller's buffer as it was.
            EXPECT_EQ(buffer[0], 0xEE) << row.what;
            continue;
        }
        Bytes expected = row.bytes;
        // An empty digit string also gets here, with eight zeros expected. It is a valid record of
        // no bytes and clears the buffer, whereas bad digits leave the buffer untouched.
        expected.resize(buffer.size(), 0);
        EXPECT_EQ(Bytes(buffer.begin(), buffer.end()), expected) << row.what;
    }
}

// The same rule seen through a whole read: lower-case digits or an odd count make the record
// absent, and the good record behind them is still found.
TEST_F(DocumentSettings, DefinitionsWithBadDigitsReadAsAbsent) {
    PutDataCategory();
    Definition(u"21802:1: 0aff00", u"", 20);
    Definition(u"21802:2: 0AF", u"", 20);
    Definition(u"21802:3: 0AFF", u"", 20);
    EXPECT_EQ(Get(21802, 1), Bytes{});
    EXPECT_EQ(Get(21802, 2), Bytes{});
    EXPECT_EQ(Get(21802, 3), (Bytes{0x0A, 0xFF}));
}

TEST_F(DocumentSettings, LeadingFontCommandsDoNotStopARecordFromMatching) {
    PutDataCategory();
    Definition(u"^fontTxt(Times)^size(12)^nfx(0)21800:9: 4142", u"", 20);
    EXPECT_EQ(Get(21800, 9), (Bytes{0x41, 0x42}));
    // Replacing it writes the plain text; the user's font commands go with the old bytes.
    ASSERT_TRUE(Put(21800, 9, {0x43}));
    EXPECT_EQ(Get(21800, 9), Bytes{0x43});
    // Still one definition, so the match that ignores font commands also serves the write;
    // otherwise a second record would stand beside the old one.
    EXPECT_EQ(CategoryDefinitions().size(), 1u);
}

// The match needs the exact text "21800:1: " at the start of the definition, in the right
// category. Each of the first four definitions breaks one part of that; "121800:1: 04", for
// instance, contains the prefix but does not begin with it.
TEST_F(DocumentSettings, OnlyDefinitionsOfTheCategoryWithTheWholePrefixMatch) {
    PutDataCategory();
    PutCategory(document, {21, 4, u"Other"});
    Definition(u"21800:1: 01", u"", 21);  // another category
    Definition(u"21800:12: 02", u"", 20); // a longer key
    Definition(u"21800:1:03", u"", 20);   // no blank after the key
    Definition(u"121800:1: 04", u"", 20); // a longer id
    EXPECT_EQ(Get(21800, 1), Bytes{});
    const utwobyte first = Definition(u"21800:1: 05", u"", 20);
    Definition(u"21800:1: 06", u"", 20);
    EXPECT_EQ(Get(21800, 1), Bytes{0x05}) << "the first in number order wins";
    EXPECT_EQ(TaviDocumentSettings::g_docStoreCache.at(DocStoreCacheKey{21800, 1, document}), first);
}

// A write to an existing key changes the text in place. The number stays the same, so cached
// numbers remain good.
TEST_F(DocumentSettings, WritingAgainReplacesTheTextAndKeepsTheDefinition) {
    PutDataCategory();
    const utwobyte number = Definition(u"21700:1: 0001", u"written earlier", 20);
    ASSERT_TRUE(Put(21700, 1, {0x00, 0x02, 0x03}));
    const std::vector<Stored> records = CategoryDefinitions();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].number, number);
    EXPECT_EQ(records[0].text, u"21700:1: 000203");
    EXPECT_EQ(records[0].description, u"written earlier") << "a reused definition keeps its description";
    EXPECT_EQ(user.asked, 0);
}

TEST_F(DocumentSettings, RecordsWrittenFromAPartAreTheWholeDocumentsRecords) {
    PutDataCategory();
    const int16_t flute = Host::Get().AddPart(document, "Flute");
    const int16_t oboe = Host::Get().AddPart(document, "Oboe");
    // Everything up to the loop runs while a part is current. Records kept per part would show up
    // in the flute view and be missing or out of date in the others.
    ASSERT_TRUE(Host::Get().SetCurrentPart(document, flute));
    ASSERT_TRUE(Put(22100, 1, {0x01}));
    ASSERT_TRUE(Put(22100, 1, {0x02})); // replaces the record the first write made
    ASSERT_TRUE(Put(22100, 2, {0x03}));
    ASSERT_TRUE(TaviDocumentSettings::DelDocSettings(22100, 2));
    EXPECT_EQ(Host::Get().CurrentPart(document), flute);
    for (const int16_t view : {int16_t(0), oboe, flute}) {
        SCOPED_TRACE(view);
        ASSERT_TRUE(Host::Get().SetCurrentPart(document, view));
        // Makes each view search the definitions itself instead of reusing the number found in the
        // view before.
        TaviDocumentSettings::g_docStoreCache.clear();
        EXPECT_EQ(Get(22100, 1), Bytes{0x02});
        EXPECT_EQ(Get(22100, 2), Bytes{}) << "retired in every view";
    }
}

TEST_F(DocumentSettings, ReplacingARecordWhoseCategoryWasRenamedAnswersFalseWithoutAsking) {
    PutDataCategory();
    ASSERT_TRUE(Put(21700, 1, {0x01}));
    // Writes category 20 again under another name. The old name took three 12-byte records and the
    // new one takes two; the zero after "Renamed" ends the name before the leftover third.
    PutCategory(document, {20, 4, u"Renamed"});
    EXPECT_FALSE(Put(21700, 1, {0x02}));
    EXPECT_EQ(user.asked, 0);
    EXPECT_EQ(Get(21700, 1), Bytes{0x01}) << "found through the cache: the old bytes stay";
}

// Retiring overwrites the text and description with fixed wording and leaves the definition in the
// document. The new text no longer has the record's prefix, so a later read finds nothing and a
// later write makes a new definition with a higher number.
TEST_F(DocumentSettings, RetiredRecordStaysAndAWriteAfterItMakesANewDefinition) {
    PutDataCategory();
    ASSERT_TRUE(Put(21700, 1, {0x12, 0x34}));
    const utwobyte retired = CategoryDefinitions().back().number;
    ASSERT_TRUE(TaviDocumentSettings::DelDocSettings(21700, 1));
    // The cached number has to go with the record, as it now belongs to the retired definition.
    EXPECT_EQ(TaviDocumentSettings::g_docStoreCache.count(DocStoreCacheKey{21700, 1, document}), 0u);
    EXPECT_EQ(Get(21700, 1), Bytes{});
    EXPECT_FALSE(TaviDocumentSettings::DelDocSettings(21700, 1)) << "nothing left to retire";

    ASSERT_TRUE(Put(21700, 1, {0x56}));
    const std::vector<Stored> records = CategoryDefinitions();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].number, retired);
    EXPECT_EQ(records[0].text, Localized(TaviDocumentSettings::kRetiredTextID));
    EXPECT_EQ(records[0].description, Localized(TaviDocumentSettings::kRetiredDescriptionID));
    EXPECT_GT(records[1].number, retired);
    EXPECT_EQ(Get(21700, 1), Bytes{0x56});
}

// A key is taken when key & mask equals the wanted value. With mask 0xFFFF and value 1, key 131073
// (2 * 65536 + 1) gives 1 and is taken, while 131074 gives 2 and is not.
TEST_F(DocumentSettings, CollectionGathersTheKeysThatSatisfyTheMask) {
    PutDataCategory();
    PutCategory(document, {21, 4, u"Other"});
    Definition(u"21800:65537: 0101", u"", 20);  // list 1, serial 0
    Definition(u"21800:131074: 0202", u"", 20); // list 2, serial 1
    Definition(u"21800:131073: 0201", u"", 20); // list 2, serial 0
    Definition(u"21801:65537: FF", u"", 20);    // another setting id
    Definition(u"21800:196609: 0301", u"", 21); // another category
    Definition(u"^size(14)21800:262145: 0401", u"", 20);
    Definition(u"21800:327681: 0x", u"", 20);  // bad digits
    Definition(u"21800:65537: 0111", u"", 20); // the same key again

    Collection found;
    ASSERT_TRUE(TaviDocumentSettings::GetDocSettingsCollection(21800, found, 0xFFFF, 1));
    std::map<ufourbyte, Bytes> bytes;
    for (const auto& [key, entry] : found)
        bytes[key] = EntryBytes(entry);
    // Two results differ from a single read. For the repeated key 65537 the later definition wins,
    // where Get takes the first. Key 327681 has bad digits but still appears, with an empty entry,
    // so a key in the map does not prove that there are bytes behind it.
    const std::map<ufourbyte, Bytes> expected = {
        {65537, {0x01, 0x11}}, {131073, {0x02, 0x01}}, {262145, {0x04, 0x01}}, {327681, {}}};
    EXPECT_EQ(bytes, expected);

    EXPECT_FALSE(TaviDocumentSettings::GetDocSettingsCollection(21800, found, 0xFFFF, 7));
    // Mask 0 with value 0 lets every key through, so here the id alone has to keep the records
    // out.
    EXPECT_TRUE(found.empty()) << "emptied even when nothing matches";
    EXPECT_FALSE(TaviDocumentSettings::GetDocSettingsCollection(2180, found, 0, 0))
        << "a setting id whose digits begin another's takes none of the other's records";
}

// A definition that no longer loads whole (its enclosure is gone from the document) hides
// neither the records after it from a read nor from a collection.
TEST_F(DocumentSettings, ADefinitionThatDoesNotLoadWholeHidesNoRecordAfterIt) {
    PutDataCategory();
    const utwobyte broken = Definition(u"21800:2: 02", u"", 20);
    EDataID id{};
    id.word[0] = broken;
    auto bytes = Host::Get().GetRecord(document, tag::TextExpression, id);
    ASSERT_TRUE(bytes);
    EDTTextExpression2012 fixed{};
    // Copies the fixed part out, changes one flag and copies it back, so the rest of the record
    // keeps its bytes. The flag now announces an enclosure that was not stored, which makes the
    // load fail.
    std::memcpy(&fixed, bytes->data(), sizeof fixed);
    fixed.flags = uint16_t(fixed.flags | kExprHasEnclosure);
    std::memcpy(bytes->data(), &fixed, sizeof fixed);
    ASSERT_TRUE(Host::Get().PutRecord(document, tag::TextExpression, Key(broken), *bytes));
    // Made after the broken definition and so numbered higher: a search that stopped at the first
    // failed load would not reach it.
    Definition(u"21800:1: 0A", u"", 20);

    EXPECT_EQ(Get(21800, 1), Bytes{0x0A});
    Collection found;
    ASSERT_TRUE(TaviDocumentSettings::GetDocSettingsCollection(21800, found, 0, 0));
    EXPECT_TRUE(found.contains(1));
    // The failed load on the way must not stay pending, or the caller would take it for an error
    // of its own. No exception and one with code 0 both count as clean.
    EXPECT_EQ(Tavi::pException ? Tavi::pException->GetCode() : 0, 0) << "reads leave no error behind";
}

// Without the data category the call returns before it touches the map. That differs from a search
// that finds nothing, which empties it, so a caller cannot rely on an empty map after false.
TEST_F(DocumentSettings, CollectionWithoutTheCategoryLeavesTheMapAlone) {
    Collection found;
    found[5].AllocPtr(2);
    EXPECT_FALSE(TaviDocumentSettings::GetDocSettingsCollection(21800, found, 0, 0));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[5].GetSize(), 2u);
}

TEST_F(DocumentSettings, KeyTextIsReadBetweenTheFirstTwoColons) {
    struct Row {
        std::u16string text;
        ufourbyte key;
        std::u16string data;
    };
    // The key is the run of digits after the first colon, 0 if there is none, and it stops at
    // 4294967295 instead of wrapping round. The data starts after the first blank wherever that
    // stands, which is why "no colon" yields "colon" and "21800: 7: 0A" yields "7: 0A". Without a
    // blank the data is empty.
    const Row rows[] = {
        {u"21800:65537: 0A", 65537, u"0A"},
        {u"-1:4294967295: ", 4294967295u, u""},
        {u"21800:99999999999999999999: 0A", 4294967295u, u"0A"},
        {u"21800:12", 12, u""},
        {u"no colon", 0, u"colon"},
        {u"21800:\u0131\u0032: 0A", 0, u"0A"}, // a dotless i (low byte "1") is no digit
        {u"21800:1\u0130: 0A", 1, u"0A"},      // nor is a dotted I (low byte "0")
        {u"21800:\u2135: 0A", 0, u"0A"},       // nor an alef symbol (low byte "5")
        {u"21800:-1: 0A", 0, u"0A"},           // a sign is no digit (it read as 4294967295)
        {u"21800:+7: 0A", 0, u"0A"},
        {u"21800: 7: 0A", 0, u"7: 0A"}, // nor is a blank before the digits
        {u"21800:7x: 0A", 7, u"0A"},    // the digits before another character are the key
    };
    for (const Row& row : rows) {
        // The message narrows each unit to one byte, so U+0131 shows as "1" in a failure; go by
        // the row, not by the printed text.
        EXPECT_EQ(TaviDocumentSettings::GetSettingIndexFromPlainText(W(row.text)), row.key)
            << std::string(row.text.begin(), row.text.end());
        const eUniChar16* data = TaviDocumentSettings::GetStringizedDataFromPlainText(W(row.text));
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(data)), row.data);
    }
}

TEST_F(DocumentSettings, FirstWriteAsksOnceAndMakesTheCategoryWithItsExplanation) {
    ASSERT_TRUE(Put(22100, 0, {1}));
    ASSERT_TRUE(Put(22100, 1, {2}));
    EXPECT_EQ(user.asked, 1);
    EXPECT_NE(user.items.shownText.find(kCategory), std::u16string::npos) << "the question names the category";
    TaviMarkingCategory category;
    ASSERT_TRUE(category.LoadName(W(std::u16string(kCategory))));
    EXPECT_EQ(int(category.GetType()), 4) << "made as a copy of category 4";
    // The explanation and the two records; the second write adds no second explanation.
    EXPECT_EQ(CategoryDefinitions().size(), 3u);
}

// Compares the whole document before and after, so a category or explanation left half made would
// show. Cancel counts as an answer and not as an error, hence no pending exception.
TEST_F(DocumentSettings, RefusalCreatesNothingAndTheQuestionComesAgain) {
    user.button = 2; // Cancel
    user.box = 1;    // even with "don't ask again" ticked
    const auto before = simhost::DocumentJson(document);
    EXPECT_FALSE(Put(22100, 0, {1}));
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);
    EXPECT_FALSE(RememberedAnswerStored());
    EXPECT_EQ(Tavi::pException, nullptr);

    EXPECT_FALSE(Put(22100, 0, {1}));
    EXPECT_EQ(user.asked, 2);
    // Both questions opened with the box clear, so the tick given with Cancel was dropped.
    EXPECT_EQ(user.questions, (std::vector<twobyte>{0, 0}));
}

TEST_F(DocumentSettings, RememberedOkMakesTheCategoryWithoutAsking) {
    // The answer that an earlier OK with the box ticked would have left in the settings. The
    // category and its records then have to appear without the presenter being called.
    const TaviAlertRecord remembered{1, TaviAlert::kOk};
    ASSERT_TRUE(TaviUtil::ZEPH_PutSettings(TaviAlert::kRecordTag, TaviDocumentSettings::kCreateCategoryQuestionID,
                                           &remembered, sizeof remembered, TaviAlert::kRecordName, 0));
    ASSERT_TRUE(Put(22100, 0, {7}));
    EXPECT_EQ(user.asked, 0);
    EXPECT_NE(DataCategoryID(), 0);
    EXPECT_EQ(Get(22100, 0), Bytes{7});
}

// A cached number is a hint: the definition behind it is checked against the prefix before use.
// The second half shows that the document is part of the cache key, as both documents hold a
// record for id 21800 and key 2.
TEST_F(DocumentSettings, CacheHintsAreCheckedAndKeptApartByDocument) {
    PutDataCategory();
    ASSERT_TRUE(Put(21800, 1, {0xA1}));
    const utwobyte number = CategoryDefinitions().back().number;
    EXPECT_EQ(TaviDocumentSettings::g_docStoreCache.at(DocStoreCacheKey{21800, 1, document}), number);

    // The definition was changed by other means: the hint no longer holds and is dropped.
    Retext(number, u"21800:2: B2");
    EXPECT_EQ(Get(21800, 1), Bytes{});
    EXPECT_EQ(TaviDocumentSettings::g_docStoreCache.count(DocStoreCacheKey{21800, 1, document}), 0u);
    EXPECT_EQ(Get(21800, 2), Bytes{0xB2});

    // A second document with its own record under the same key, at another number.
    const twobyte first = document;
    const twobyte second = Host::Get().NewDocument("Second");
    PutCategory(second, {4, 4, u"Tempo Alterations"});
    PutCategory(second, {20, 4, std::u16string(kCategory)});
    // These take the lower numbers in the second document, so its record lies at another number
    // than the first document's. If the two shared one hint, a read would go to the wrong
    // definition.
    Definition(u"unrelated", u"", 20);
    Definition(u"unrelated", u"", 20);
    ASSERT_TRUE(Put(21800, 2, {0xC3}));
    ASSERT_TRUE(Host::Get().SetCurrentDocument(first));
    EXPECT_EQ(Get(21800, 2), Bytes{0xB2});
    ASSERT_TRUE(Host::Get().SetCurrentDocument(second));
    EXPECT_EQ(Get(21800, 2), Bytes{0xC3});
    // One entry per document for key 2; the entry for key 1 was dropped when its hint failed.
    EXPECT_EQ(TaviDocumentSettings::g_docStoreCache.size(), 2u);
}

TEST_F(DocumentSettings, FailedWritesAnswerFalseAndLeaveTheirError) {
    PutDataCategory();
    Host::Get().FailCall("FX_CreateEData", tag::TextExpression);
    EXPECT_FALSE(Put(21800, 1, {1}));
    EXPECT_NE(Tavi::pException, nullptr);
    // A failed write must not leave a hint to a definition that was not made.
    EXPECT_TRUE(TaviDocumentSettings::g_docStoreCache.empty());
    // The pending exception is owned through this raw pointer. It has to be deleted and cleared
    // here, or the check after the failed retirement would pass on the old error.
    delete Tavi::pException;
    Tavi::pException = nullptr;
    Host::Get().ClearFaults();

    ASSERT_TRUE(Put(21800, 1, {1}));
    // Lets the definition be found and fails the saving of its text, the step in which a
    // retirement replaces the record.
    Host::Get().FailCall("FX_SaveEData", tag::ExpressionText);
    EXPECT_FALSE(TaviDocumentSettings::DelDocSettings(21800, 1));
    EXPECT_NE(Tavi::pException, nullptr);
    Host::Get().ClearFaults();
    EXPECT_EQ(Get(21800, 1), Bytes{1}) << "a retirement that failed keeps the record";
}

TEST_F(DocumentSettings, CategoryThatCannotBeMadeAnswersFalse) {
    Host::Get().FailCall("FX_CreateEData", tag::MarkingCategoryRaw);
    // The user says OK here, so false comes from the failed creation and not from a refusal.
    EXPECT_FALSE(Put(21800, 1, {1}));
    EXPECT_EQ(DataCategoryID(), 0);
    EXPECT_TRUE(CategoryDefinitions().empty());
}

TEST_F(DocumentSettings, TextWithoutATerminatorMatchesNothing) {
    PutDataCategory();
    const utwobyte number = Definition(u"21800:1: 0A", u"", 20);
    TaviTextExpression definition(number);
    ASSERT_TRUE(definition.Load());
    // Thirteen units copied as 26 bytes, without the closing zero. The prefix and digits are
    // valid, so a reader that went by the record's length alone would answer 0A 0B; one that ran
    // on to find a zero would read past the record.
    const std::u16string units = u"21800:1: 0A0B";
    std::vector<uint8_t> bytes(units.size() * 2);
    std::memcpy(bytes.data(), units.data(), bytes.size());
    // The text lives in a record of its own, numbered apart from the definition, which is why the
    // definition is loaded first to learn that number.
    ASSERT_TRUE(Host::Get().PutRecord(document, tag::ExpressionText,
                                      Key(definition.GetTextBlock().RawText().GetCmper1()), bytes));
    EXPECT_EQ(Get(21800, 1), Bytes{});
}

} // namespace
