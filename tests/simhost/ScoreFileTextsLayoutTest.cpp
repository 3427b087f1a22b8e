// Readable forms of texts, expressions, measure-number regions, lyrics, pages and systems in score
// files: each kind round-trips byte for byte, its hex form still loads to the same record, a
// hand-written item gives the host's structure, bad items are refused with their path, and the data
// a plug-in keeps in a document reads back from its readable texts.
#include "BundleTest.h"
#include "RecordCalls.h"
#include "testsupport/HollistaneStaffSet.h"
#include "testsupport/ReadableKinds.h"

#include "host/expressions.h"
#include "host/layout.h"
#include "host/lyrics.h"
#include "host/measure_numbers.h"
#include "host/score_expressions.h"
#include "host/tags.h"
#include "host/text.h"
#include "simhost/Host.h"
#include "simhost/ScoreFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using nlohmann::json;
using simhost::Host;

namespace bundletest {
namespace {

using Bytes = std::vector<uint8_t>;

// Drives record kinds through score files in both their written forms, readable lists and hex
// records, and compares the bytes the host holds after loading. The table of kinds gives each tag
// a key, a fixed size and perhaps a text; RecordOf makes the bytes, a document is filled or a hex
// file is built from them, and SaveScore and LoadScore carry them round. Tests pick rows of the
// table by index and derive seeds from its order, so a new row belongs at the end. The second
// fixture covers plug-in data, where one item stands for a definition, its text block and its raw
// text. Refusals are checked by their exact message.
struct Kind {
    const char* list;
    uint32_t tag;
    EDataID key;
    size_t size;          // the fixed part
    const char16_t* tail; // the text after it, or null
    const char* tailName; // its name in the readable item
};

// Words not given stay 0, so a key of one or two fields compares equal however it was written.
EDataID Words(uint16_t a, uint16_t b = 0, uint16_t c = 0) {
    return EDataID{{a, b, c, 0}};
}

EDataID Entry(uint32_t entry, uint16_t inci) {
    EDataID id{};
    // The 32-bit entry number fills words 0 and 1 in the machine's byte order, and the incidence
    // follows in word 2. On a little-endian machine 70000 gives the words 4464 and 1.
    std::memcpy(&id.word[0], &entry, sizeof entry);
    id.word[2] = inci;
    return id;
}

// A size of 0 marks a kind that is text only. The empty text of sectionTexts is not the same as a
// null tail: it still gives a record of two zero bytes, the terminator. The keys use different
// forms, such as three words for separateMeasureNumbers and entry numbers for the syllables.
const Kind kKinds[] = {
    {"blockTexts", tag::BlockText, Words(4), 0, u"Allegro \u00e9", "text"},
    {"expressionTexts", tag::ExpressionText, Words(5), 0, u"^fontTxt(Times)mf", "text"},
    {"textBlocks", tag::Text, Words(5), 30, nullptr, nullptr},
    {"textExpressionDefinitions", tag::TextExpression, Words(3), 34, u"Loud", "description"},
    {"shapeExpressionDefinitions", tag::ShapeExpression, Words(2), 34, nullptr, nullptr},
    {"expressionEnclosures", tag::ExpressionEnclosure, Words(3), 24, nullptr, nullptr},
    {"expressions", tag::ScoreExpr, Words(2, 1), 44, nullptr, nullptr},
    {"measureNumberRegions", tag::MeasNumberRegion, Words(1), 398, nullptr, nullptr},
    {"separateMeasureNumbers", tag::MeasNumberSeparate, Words(2, 3, 1), 40, nullptr, nullptr},
    {"verseTexts", tag::LyricVerseText, Words(1), 0, u"Hap-py birth-day", "text"},
    {"chorusTexts", tag::LyricChorusText, Words(2), 0, u"la la", "text"},
    {"sectionTexts", tag::LyricSectionText, Words(3), 0, u"", "text"},
    {"verseSyllables", tag::LyricVerseAssign, Entry(70000, 0), 20, nullptr, nullptr},
    {"chorusSyllables", tag::LyricChorusAssign, Entry(7, 1), 20, nullptr, nullptr},
    {"sectionSyllables", tag::LyricSectionAssign, Entry(8, 0), 20, nullptr, nullptr},
    {"lyricEntryInfo", tag::LyricEntryInfo, Entry(9, 0), 10, nullptr, nullptr},
    {"pages", tag::Page, Words(2), 22, nullptr, nullptr},
    {"systems", tag::StaffSystem, Words(3), 28, nullptr, nullptr},
    {"systemStaffSizes", tag::StaffEnduction, Words(3, 2), 2, nullptr, nullptr},
    {"frozenSystems", tag::FreezeSystem, Words(5), 4, nullptr, nullptr},
};

// A fixed part whose bytes differ from field to field and are not all zero, then the kind's text
// with its terminator.
Bytes RecordOf(const Kind& kind, uint8_t seed) {
    Bytes bytes(kind.size);
    // The step of 7 makes neighbouring bytes differ, and the cast keeps the low 8 bits: with seed
    // 1, byte 37 is 1 + 259 = 260, stored as 4.
    for (size_t i = 0; i < kind.size; ++i)
        bytes[i] = uint8_t(seed + i * 7);
    if (!kind.tail) return bytes;
    for (const char16_t* unit = kind.tail;; ++unit) {
        bytes.push_back(uint8_t(*unit & 0xFF));
        bytes.push_back(uint8_t(*unit >> 8));
        if (!*unit) break;
    }
    return bytes;
}

// Two lower-case digits for each byte, the high half first, so 0x1F gives "1f". Lower case
// matters, as the result is also compared with the text SaveScore writes.
std::string Hex(const Bytes& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : bytes) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0xF]);
    }
    return text;
}

// The significant key fields of a kind's key, as the generic form lists them.
json KeyFields(const Kind& kind) {
    const KeyLayout layout = KeyLayoutOf(kind.tag);
    // Reverses Entry: the two words are joined to one number, because the file lists an entry
    // number as a single field. Entry(70000, 0) gives [70000, 0].
    if (layout.form == KeyForm::EntryDetail) {
        uint32_t entry;
        std::memcpy(&entry, &kind.key.word[0], sizeof entry);
        return {entry, kind.key.word[2]};
    }
    // Lists only as many words as the tag's layout uses. Starting from an explicit array keeps the
    // result a list even for a key of one field.
    json fields = json::array();
    for (int word = 0; word < layout.words; ++word)
        fields.push_back(kind.key.word[word]);
    return fields;
}

class ScoreFileTextsLayout : public BundleTest {
protected:
    // A new document of a score file holding one record of each kind.
    int16_t DocumentWithEveryKind() {
        auto& host = Host::Get();
        // The document comes from a file with staves and measures. The check is EXPECT and not
        // ASSERT because an ASSERT returns without a value, which this function can't do.
        const auto opened = simhost::LoadScore(json{{"title", "Texts"}, {"staves", 2}, {"measures", 4}});
        EXPECT_TRUE(opened) << opened.error;
        const int16_t document = opened.document;
        // The seed grows by one from row to row, so two kinds don't share a byte pattern and a
        // record stored under the wrong kind would show.
        uint8_t seed = 1;
        for (const Kind& kind : kKinds)
            EXPECT_TRUE(host.PutRecord(document, kind.tag, kind.key, RecordOf(kind, seed++))) << kind.list;
        return document;
    }

    // The loaded document is the original one whole: as many records, each kind's the same bytes,
    // and the same file when written again.
    void ExpectSameDocument(int16_t loaded, int16_t original, const json& saved) {
        auto& host = Host::Get();
        // The count catches records that were added on the way, which the loop over known keys
        // would not see.
        EXPECT_EQ(host.RecordCount(loaded, 0), host.RecordCount(original, 0));
        for (const Kind& kind : kKinds)
            EXPECT_EQ(host.GetRecord(loaded, kind.tag, kind.key), host.GetRecord(original, kind.tag, kind.key))
                << kind.list;
        // Comparing the rewritten JSON also covers what is outside the records, such as the title
        // and the counts.
        EXPECT_EQ(simhost::SaveScore(loaded), saved);
    }
};

TEST_F(ScoreFileTextsLayout, EachKindIsWrittenReadablyAndReadsBackToTheSameDocument) {
    const int16_t document = DocumentWithEveryKind();
    const json saved = simhost::SaveScore(document);
    // A fatal failure inside the helper leaves only the helper. The wrapper ends this test as
    // well, before the lines below index into lists that may be absent.
    ASSERT_NO_FATAL_FAILURE(testsupport::ExpectEachKindWrittenReadably(saved, kKinds));
    // Compared as a whole item: a raw text has nothing besides its key fields and its text.
    EXPECT_EQ(saved["verseTexts"][0], json({{"id", 1}, {"inci", 0}, {"text", "Hap-py birth-day"}}));
    // The record holds UTF-16 and the file UTF-8, so the one unit 00E9 is written as the two bytes
    // C3 A9.
    EXPECT_EQ(saved["blockTexts"][0]["text"], "Allegro \xC3\xA9");
    EXPECT_FALSE(saved["sectionTexts"][0].contains("text")) << "an empty text is left out";
    EXPECT_EQ(saved["textExpressionDefinitions"][0]["description"], "Loud");

    const auto loaded = simhost::LoadScore(saved);
    ASSERT_TRUE(loaded) << loaded.error;
    ExpectSameDocument(loaded.document, document, saved);
}

TEST_F(ScoreFileTextsLayout, TheHexFormOfEachKindStillLoadsToTheSameRecord) {
    // Each kind gets a document of its own here, so a failure can't come from another kind's
    // record.
    uint8_t seed = 1;
    for (const Kind& kind : kKinds) {
        const Bytes bytes = RecordOf(kind, seed++);
        // The single record in its generic form: the tag as text, the key fields and the hex
        // digits. The inner braces make a list with one object in it.
        const json file = {
            {"records", {{{"tag", simhost::TagText(kind.tag)}, {"key", KeyFields(kind)}, {"bytes", Hex(bytes)}}}}};
        const auto fromHex = simhost::LoadScore(file);
        ASSERT_TRUE(fromHex) << kind.list << ": " << fromHex.error;
        EXPECT_EQ(Host::Get().GetRecord(fromHex.document, kind.tag, kind.key), bytes) << kind.list;

        // Written again, the record is in its readable list, and that reads back to the same bytes.
        const json saved = simhost::SaveScore(fromHex.document);
        // The form that was read doesn't decide the form that is written: a record loaded from hex
        // moves to its readable list if its bytes fit that form.
        EXPECT_TRUE(saved.contains(kind.list)) << kind.list;
        const auto fromReadable = simhost::LoadScore(saved);
        ASSERT_TRUE(fromReadable) << kind.list << ": " << fromReadable.error;
        EXPECT_EQ(Host::Get().GetRecord(fromReadable.document, kind.tag, kind.key), bytes) << kind.list;
    }
}

TEST_F(ScoreFileTextsLayout, RecordsWhoseTextDoesNotReadBackStayInHex) {
    // In each row the readable form would lose or change something: the text has no terminator or
    // goes on after it, three bytes don't make whole units, D800 is half of a surrogate pair and
    // has no UTF-8 form, 20 bytes are fewer than the 34 of the fixed part, and a page has 22
    // bytes, not 24.
    const struct {
        const char* what;
        uint32_t tag;
        Bytes bytes;
    } rows[] = {
        {"a raw text without its terminator", tag::ExpressionText, {'m', 0, 'f', 0}},
        {"a raw text with bytes after its terminator", tag::ExpressionText, {'m', 0, 0, 0, 'f', 0, 0, 0}},
        {"a raw text of an odd length", tag::LyricVerseText, {'a', 0, 0}},
        {"a lone surrogate", tag::LyricVerseText, {0x00, 0xD8, 0, 0}},
        {"a definition shorter than its fixed part", tag::TextExpression, Bytes(20, 1)},
        {"a page of another size", tag::Page, Bytes(24, 1)},
    };
    for (const auto& row : rows) {
        auto& host = Host::Get();
        const int16_t document = host.NewDocument("Odd");
        ASSERT_TRUE(host.PutRecord(document, row.tag, Words(1), row.bytes)) << row.what;
        const json saved = simhost::SaveScore(document);
        // The document holds just the one record that was put, so a second item in the hex list
        // would mean it was split or doubled.
        ASSERT_EQ(saved["records"].size(), 1u) << row.what;
        EXPECT_EQ(saved["records"][0]["bytes"], Hex(row.bytes)) << row.what;
        const auto loaded = simhost::LoadScore(saved);
        ASSERT_TRUE(loaded) << row.what << ": " << loaded.error;
        // The bytes have to survive as they are, malformed or not; the hex form makes no demands
        // on their content.
        EXPECT_EQ(host.GetRecord(loaded.document, row.tag, Words(1)), row.bytes) << row.what;
    }
}

TEST_F(ScoreFileTextsLayout, HandWrittenItemsGiveTheHostsStructures) {
    // Items name just some fields, so this also checks what becomes of the rest. The category
    // 49153 is 0xC001: the number 1 in the low bits with flag bits above it, which are tested
    // apart below.
    const auto loaded = simhost::LoadScore(json::parse(R"({
        "staves": 1, "measures": 4,
        "textExpressionDefinitions": [{"id": 1, "inci": 0, "textBlock": 2, "category": 49153, "description": "forte"}],
        "expressions": [{"measure": 3, "inci": 0, "expressionID": 1, "staff": 1, "eduPosLow": 1024}],
        "measureNumberRegions": [{"id": 1, "inci": 0, "startMeas": 1, "endMeas": 5, "baseChar": 48, "radix": 10,
                                  "prefix": "m. ", "scoreView.startFont": [2, 10, 1], "scoreView.incidence": 1}],
        "verseSyllables": [{"entry": 4, "inci": 0, "textNumber": 1, "syllable": 2}],
        "pages": [{"page": 1, "inci": 0, "height": 3168, "width": 2448, "firstSystem": 1, "percent": 100}]})"));
    ASSERT_TRUE(loaded) << loaded.error;
    auto& host = Host::Get();
    const int16_t document = loaded.document;

    const auto definition = host.GetRecord(document, tag::TextExpression, Words(1));
    ASSERT_TRUE(definition);
    // Five letters and the terminator, two bytes each with the low byte first: 12 bytes after the
    // fixed part.
    const Bytes description = {'f', 0, 'o', 0, 'r', 0, 't', 0, 'e', 0, 0, 0};
    ASSERT_EQ(definition->size(), sizeof(EDTTextExpression2012) + description.size());
    EDTTextExpression2012 fixed{};
    // The fields are copied out of the byte vector, which avoids reading a structure in place from
    // storage that isn't one.
    std::memcpy(&fixed, definition->data(), sizeof fixed);
    EXPECT_EQ(fixed.textBlock, 2);
    EXPECT_EQ(fixed.category & kExprCategoryMask, 1);
    EXPECT_TRUE(fixed.category & kExprUsesCatFonts);
    EXPECT_EQ(Bytes(definition->begin() + sizeof fixed, definition->end()), description);

    // The item's measure 3 and incidence 0 are its key, not fields of the structure, so the record
    // is looked up by them.
    const auto placed = host.GetRecord(document, tag::ScoreExpr, Words(3, 0));
    ASSERT_TRUE(placed);
    // The record has the full size of the structure although the item names only three of its
    // fields.
    ASSERT_EQ(placed->size(), sizeof(MyExpressionAssign));
    MyExpressionAssign assign{};
    std::memcpy(&assign, placed->data(), sizeof assign);
    EXPECT_EQ(assign.expressionID, 1);
    EXPECT_EQ(assign.staff, 1);
    EXPECT_EQ(assign.eduPosLow, 1024);

    const auto regionBytes = host.GetRecord(document, tag::MeasNumberRegion, Words(1));
    ASSERT_TRUE(regionBytes);
    ASSERT_EQ(regionBytes->size(), sizeof(EDTMeasNumberRegion25_4));
    EDTMeasNumberRegion25_4 region{};
    std::memcpy(&region, regionBytes->data(), sizeof region);
    EXPECT_EQ(region.endMeas, 5);
    EXPECT_EQ(region.baseChar, 48u);
    // The text fills the units from the front: 'm', '.', a blank, then the 0 that ends it.
    EXPECT_EQ(region.prefix[0], u'm');
    EXPECT_EQ(region.prefix[2], u' ');
    EXPECT_EQ(region.prefix[3], 0);
    // The list [2, 10, 1] is taken in the order font, size, effects. The dotted names in the item
    // reach into the nested scoreView.
    EXPECT_EQ(region.scoreView.startFont.fontID, 2);
    EXPECT_EQ(region.scoreView.startFont.size, 10);
    EXPECT_EQ(region.scoreView.startFont.effects, 1);
    EXPECT_EQ(region.scoreView.incidence, 1);
    // The item says nothing about partsView, so its fields stay 0 and don't follow those of
    // scoreView.
    EXPECT_EQ(region.partsView.incidence, 0);

    // A syllable is found by its entry number, not by the number of the text it belongs to; that
    // is the field textNumber.
    const auto syllable = host.GetRecord(document, tag::LyricVerseAssign, Entry(4, 0));
    ASSERT_TRUE(syllable);
    ASSERT_EQ(syllable->size(), sizeof(EDTLyric2011));
    EDTLyric2011 lyric{};
    std::memcpy(&lyric, syllable->data(), sizeof lyric);
    EXPECT_EQ(lyric.textNumber, 1);
    EXPECT_EQ(lyric.syllable, 2);

    const auto page = host.GetRecord(document, tag::Page, Words(1));
    ASSERT_TRUE(page);
    ASSERT_EQ(page->size(), sizeof(EDTPageSpec));
    EDTPageSpec spec{};
    std::memcpy(&spec, page->data(), sizeof spec);
    EXPECT_EQ(spec.height, 3168);
    EXPECT_EQ(spec.width, 2448);
    EXPECT_EQ(spec.firstSystem, 1);
    EXPECT_EQ(spec.percent, 100);

    // The region's prefix is written back as its text.
    EXPECT_EQ(simhost::SaveScore(document)["measureNumberRegions"][0]["prefix"], "m. ");
}

// A part's own layout and its copies of linked records are in the part's readable lists.
TEST_F(ScoreFileTextsLayout, APartsOwnRecordsAreWrittenInItsReadableListsAndReadBack) {
    auto& host = Host::Get();
    const auto opened = simhost::LoadScore(json::parse(R"({"staves": 1, "measures": 4,
                                                         "parts": [{"id": 1, "name": "Flute"}]})"));
    ASSERT_TRUE(opened) << opened.error;
    const int16_t document = opened.document;
    const Kind& expression = kKinds[6];
    // Guards the index above: if a row is inserted earlier in the table, the test stops here and
    // doesn't run with another kind.
    ASSERT_STREQ(expression.list, "expressions");
    // Put while no part has been chosen, with seed 1; the part's copy below uses seed 2, so the
    // two can be told apart.
    ASSERT_TRUE(host.PutRecord(document, expression.tag, expression.key, RecordOf(expression, 1)));
    // From here on, what is saved or created belongs to part 1. The order matters: put after this
    // line, the expression above would not be the score's.
    ASSERT_TRUE(host.SetCurrentPart(document, 1));
    const struct {
        const char* list;
        uint32_t tag;
        EDataID key;
        Bytes bytes;
    } own[] = {
        {"expressions", expression.tag, expression.key, RecordOf(expression, 2)}, // the part's copy
        {"pages", tag::Page, Words(1), RecordOf(kKinds[16], 3)},
        {"systems", tag::StaffSystem, Words(1), RecordOf(kKinds[17], 4)},
    };
    for (const auto& record : own) {
        // The calls take the key as a modifiable variable, so the constant row is copied first.
        EDataID id = record.key;
        // The expression already exists in the score, so it is saved over and gives the part its
        // own copy. The page and the system are new and have to be created.
        ASSERT_TRUE(record.tag == tag::ScoreExpr ? simhost_test::Save(record.tag, id, record.bytes)
                                                 : simhost_test::Create(record.tag, id, record.bytes))
            << record.list;
    }

    const json saved = simhost::SaveScore(document);
    const json& part = saved["parts"][0];
    // The presence test comes first because indexing a constant JSON object with a missing key is
    // undefined; an absent list counts as 0 and fails with its name.
    for (const auto& record : own)
        EXPECT_EQ(part.contains(record.list) ? part[record.list].size() : 0u, 1u) << record.list;
    // Nothing of the part may fall back to the hex form, or the same record could be in both
    // places.
    EXPECT_FALSE(part.contains("records")) << part.dump();

    const auto loaded = simhost::LoadScore(saved);
    ASSERT_TRUE(loaded) << loaded.error;
    // Asks for the part's own record, so a value merely inherited from the score would not pass.
    for (const auto& record : own)
        EXPECT_EQ(host.GetPartOwnRecord(loaded.document, 1, record.tag, record.key), record.bytes) << record.list;
    // The score's expression still has the bytes of seed 1: the part's copy has not replaced it on
    // the way through the file.
    EXPECT_EQ(host.GetRecord(loaded.document, expression.tag, expression.key), RecordOf(expression, 1));
    EXPECT_EQ(host.RecordCount(loaded.document, 0), host.RecordCount(document, 0));
    EXPECT_EQ(simhost::SaveScore(loaded.document), saved);
}

TEST_F(ScoreFileTextsLayout, BadItemsAreRefusedWithTheirPathAndNothingIsLoaded) {
    // One unit more than the 47 that fit: the field has 48, and the last is for the terminator.
    const std::string tooLongPrefix(48, 'x');
    // Builds a list of 24 numbers, 256 and 23 zeros. The length is right for the kind, so the
    // message has to be about the first number, one above what a byte holds.
    std::string enclosure = "[256";
    for (int i = 1; i < 24; ++i)
        enclosure += ", 0";
    enclosure += "]";
    const struct {
        std::string file;
        const char* error;
    } rows[] = {
        // unknown or misspelt fields
        {R"({"textExpressionDefinitions": [{"id": 1, "inci": 0, "descripton": "x"}]})",
         "/textExpressionDefinitions/0/descripton: unknown field"},
        {R"({"measureNumberRegions": [{"id": 1, "inci": 0, "scoreView.startfont": [1, 10, 0]}]})",
         "/measureNumberRegions/0/scoreView.startfont: unknown field"},
        {R"({"pages": [{"page": 1, "inci": 0, "text": "x"}]})", "/pages/0/text: unknown field"},
        // values out of range
        {R"({"expressions": [{"measure": 1, "inci": 0, "staff": 40000}]})",
         "/expressions/0/staff: out of range (-32768..32767)"},
        {R"({"expressions": [{"measure": 70000, "inci": 0}]})", "/expressions/0/measure: out of range (0..65535)"},
        {R"({"verseSyllables": [{"entry": 5000000000, "inci": 0}]})",
         "/verseSyllables/0/entry: out of range (0..4294967295)"},
        {R"({"expressionEnclosures": [{"id": 1, "inci": 0, "bytes": )" + enclosure + "}]}",
         "/expressionEnclosures/0/bytes/0: out of range (0..255)"},
        {R"({"measureNumberRegions": [{"id": 1, "inci": 0, "prefix": ")" + tooLongPrefix + "\"}]}",
         "/measureNumberRegions/0/prefix: not a text of at most 47 units"},
        {R"({"systems": [{"id": 1, "inci": 65535}]})", "/systems/0/inci: 65535 is not a stored incidence"},
        // values of the wrong type
        {R"({"verseTexts": [{"id": 1, "inci": 0, "text": 5}]})",
         "/verseTexts/0/text: not a text of at most 32767 units"},
        {R"({"verseTexts": [{"id": 1, "inci": 0, "text": "a\u0000b"}]})",
         "/verseTexts/0/text: not a text of at most 32767 units"},
        {R"({"verseSyllables": [{"entry": 1, "inci": 0, "syllable": "2"}]})",
         "/verseSyllables/0/syllable: not an integer"},
        {R"({"pages": [{"page": 1, "inci": 0, "height": 1.5}]})", "/pages/0/height: not an integer"},
        {R"({"measureNumberRegions": [{"id": 1, "inci": 0, "scoreView.startFont": [1, 10]}]})",
         "/measureNumberRegions/0/scoreView.startFont: needs a list of 3 numbers"},
        {R"({"measureNumberRegions": [{"id": 1, "inci": 0, "suffix": 7}]})",
         "/measureNumberRegions/0/suffix: needs a list of 48 numbers or a text"},
        {R"({"systems": {}})", "/systems: not an array"},
        {R"({"parts": [{"id": 1, "pages": [{"page": 1, "inci": 0, "hight": 1}]}]})",
         "/parts/0/pages/0/hight: unknown field"},
        {R"({"parts": [{"id": 1, "pagez": []}]})", "/parts/0/pagez: unknown field"},
        {R"({"lyricEntryInfo": [7]})", "/lyricEntryInfo/0: not an object"},
        // keys
        {R"({"pages": [{"page": 1}]})", "/pages/0/inci: missing"},
        {R"({"systems": [{"id": 1, "inci": 0}], "records": [{"tag": "SOSS", "key": [1, 0], "bytes": "00"}]})",
         "/systems/0: the record is given twice"},
    };
    for (const auto& row : rows) {
        const auto result = simhost::LoadScore(json::parse(row.file));
        EXPECT_FALSE(result) << row.file;
        EXPECT_EQ(result.error, row.error) << row.file;
    }
    // No row may leave a document open, even where the bad item comes after a good one.
    EXPECT_TRUE(Host::Get().Documents().empty());
}

// Data a plug-in keeps in a document is a text expression definition of its data category whose
// text holds the setting id, the key and the bytes: one readable item, and the same document when
// the file is loaded again, where the plug-in finds its record again.
class ScoreFilePluginData : public ScoreFileTextsLayout {
protected:
    // The definitions of plug-in data point to this category by its id, 8. Its name must stay as
    // it is: a score without a category of that name is refused when it has plug-in items.
    static json DataCategory() {
        return json::parse(
            R"([{"id": 8, "name": "Vesk Plug-In Data", "type": 4, "textFont": [1, 12, 0], "flags": 143}])");
    }
};

TEST_F(ScoreFilePluginData, APlugInsStoredRecordIsWrittenAsOneItemAndFoundAgainAfterLoading) {
    constexpr uint16_t kCreateCategoryQuestion = 20054;
    simhost::LoadedPlugin& hollistane = StartProductBundle("Hollistane");
    const auto opened = simhost::LoadScore(json::parse(R"({"staves": 2, "measures": 2,
        "selection": {"start": {"list": 0, "slot": 1, "measure": 1, "pos": 0},
                      "end": {"list": 0, "slot": 2, "measure": 2, "pos": 0}}})"));
    ASSERT_TRUE(opened) << opened.error;
    // The answer is in place before the staff set is stored, so the plug-in's question about
    // creating the category has its reply ready.
    RememberAnswer(kCreateCategoryQuestion, 1);
    // Takes no document: the set goes to the current one, which is the score just loaded.
    testsupport::StoreStaffSet(hollistane);

    const json saved = simhost::SaveScore(opened.document);
    ASSERT_TRUE(saved.contains("pluginData"));
    // The three records behind the stored data come out as a single item.
    ASSERT_EQ(saved["pluginData"].size(), 1u) << saved["pluginData"].dump();
    const json& item = saved["pluginData"][0];
    EXPECT_EQ(item["setting"], 20700);
    EXPECT_EQ(item["key"], 2);
    EXPECT_EQ(item["description"], "Data of Hollistane");
    EXPECT_FALSE(item["data"].get<std::string>().empty());
    // Makes sure the definition, the text and the block are not listed in hex as well, which would
    // give each of them twice on loading.
    for (const json& record : saved["records"])
        for (const uint32_t tag : {tag::TextExpression, tag::ExpressionText, tag::Text})
            EXPECT_NE(record["tag"], simhost::TagText(tag)) << saved["records"].dump();

    const auto loaded = simhost::LoadScore(saved);
    ASSERT_TRUE(loaded) << loaded.error;
    auto& host = Host::Get();
    EXPECT_EQ(host.RecordCount(loaded.document, 0), host.RecordCount(opened.document, 0));
    for (const uint32_t tag : {tag::TextExpression, tag::ExpressionText, tag::Text}) {
        EXPECT_EQ(host.RecordCount(loaded.document, tag), host.RecordCount(opened.document, tag));
        // Records of these tags are looked up by number from 1 up to the count, which reaches them
        // as long as the numbers have no gaps.
        for (uint16_t number = 1; number <= host.RecordCount(opened.document, tag); ++number)
            EXPECT_EQ(host.GetRecord(loaded.document, tag, Words(number)),
                      host.GetRecord(opened.document, tag, Words(number)))
                << simhost::TagText(tag) << " " << number;
    }
    EXPECT_EQ(simhost::SaveScore(loaded.document), saved);

    // Storing the same staff set again replaces the record the file gave back: no new definition.
    ASSERT_EQ(host.CurrentDocument(), loaded.document);
    const size_t definitions = host.RecordCount(loaded.document, tag::TextExpression);
    testsupport::StoreStaffSet(hollistane);
    // An unchanged count shows that the plug-in recognised the record rebuilt from the file; if it
    // had not, it would have added a second definition.
    EXPECT_EQ(host.RecordCount(loaded.document, tag::TextExpression), definitions);
    EXPECT_EQ(simhost::SaveScore(loaded.document)["pluginData"].size(), 1u);
}

TEST_F(ScoreFilePluginData, AHandWrittenItemGivesTheDefinitionItsTextBlockAndItsText) {
    // The category must be in the same file, as plug-in items are refused without it. The second
    // item uses a negative setting, the highest 32-bit key and no data, and names a raw text
    // number other than its id.
    json file = {{"markingCategories", DataCategory()}};
    file["pluginData"] =
        json::parse(R"([{"id": 1, "setting": 21802, "key": 1, "data": "0aff00", "description": "Palvorin"},
                                          {"id": 2, "setting": -3, "key": 4294967295, "data": "", "rawText": 7}])");
    const auto loaded = simhost::LoadScore(file);
    ASSERT_TRUE(loaded) << loaded.error;
    auto& host = Host::Get();
    const int16_t document = loaded.document;

    // The text is the setting, the key and the bytes, parted by colons and one blank. The digits
    // are upper case although the item gives them in lower case.
    const std::u16string text = u"21802:1: 0AFF00";
    Bytes textBytes;
    // The added null makes the loop write the terminator as well, which is part of the stored
    // record.
    for (char16_t unit : text + u'\0') {
        textBytes.push_back(uint8_t(unit));
        textBytes.push_back(uint8_t(unit >> 8));
    }
    EXPECT_EQ(host.GetRecord(document, tag::ExpressionText, Words(1)), textBytes);
    const auto block = host.GetRecord(document, tag::Text, Words(1));
    ASSERT_TRUE(block);
    ASSERT_EQ(block->size(), sizeof(EDTTextBlock25_4));
    EDTTextBlock25_4 blockFields{};
    std::memcpy(&blockFields, block->data(), sizeof blockFields);
    // The first item names no raw text, so its own id, 1, is used.
    EXPECT_EQ(blockFields.rawTextNumber, 1);
    // The kind is the low half of the tag. The tag reads "txxp", so the half is 'x' and 'p',
    // 0x7870 or 30832, the number the next test writes out.
    EXPECT_EQ(blockFields.textKind, uint16_t(tag::ExpressionText & 0xFFFF));
    const auto definition = host.GetRecord(document, tag::TextExpression, Words(1));
    ASSERT_TRUE(definition);
    EDTTextExpression2012 fixed{};
    std::memcpy(&fixed, definition->data(), sizeof fixed);
    EXPECT_EQ(fixed.textBlock, 1);
    // The item has no field for the category here: the loader finds its id by name and adds the
    // two flags.
    EXPECT_EQ(fixed.category, 8 | kExprUsesCatFonts | kExprUsesCatPositioning);

    // The second item's text is under its own raw text number, reached through block 2.
    const auto second = host.GetRecord(document, tag::Text, Words(2));
    ASSERT_TRUE(second);
    // Reuses the structure from above; the copy overwrites it entirely, so nothing of the first
    // block remains.
    std::memcpy(&blockFields, second->data(), sizeof blockFields);
    EXPECT_EQ(blockFields.rawTextNumber, 7);
    EXPECT_TRUE(host.GetRecord(document, tag::ExpressionText, Words(7)));

    json expected = file;
    // Saving gives the digits as the stored text has them, in upper case, so the first item
    // changes in that one field.
    expected["pluginData"][0]["data"] = "0AFF00";
    expected["pluginData"][1].erase("data");
    // Empty data is still written as an empty string, unlike the empty text of a raw text item,
    // which is left out.
    expected["pluginData"][1]["data"] = "";
    // The items otherwise come back as given: a text block or raw text number equal to the id is
    // not added, while the differing rawText 7 is kept.
    EXPECT_EQ(simhost::SaveScore(document)["pluginData"], expected["pluginData"]);
}

// A definition, text block and text a plug-in would not have written itself are kept as they are,
// in the lists of definitions, blocks and texts; the plug-in's own form is one item.
TEST_F(ScoreFilePluginData, OnlyWhatAPlugInWritesIsAStoredRecordItem) {
    // Only the first text can be rebuilt exactly from a setting, a key and bytes. The others would
    // come back changed or can't be named by an item: 40000 is above the 32767 a setting may have,
    // and 65535 is above 65534, the highest id.
    const struct {
        const char* text;
        uint16_t number; // of the definition, its text block and its text
        bool isItem;
    } rows[] = {
        {"21802:1: 0AFF00", 1, true},
        {"21802:1: 0aff00", 1, false},             // lower-case digits
        {"^font(Times)21802:1: 0AFF00", 1, false}, // a leading font command
        {"21802:01: 0AFF00", 1, false},            // a leading zero
        {"21802:1:0AFF00", 1, false},              // no blank
        {"21802:1: 0AF", 1, false},                // an odd digit
        {"40000:1: 00", 1, false},                 // a setting id out of range
        {"21802:1: 0AFF00", 65535, false},         // numbers an item cannot name
    };
    for (const auto& row : rows) {
        json file = {{"markingCategories", DataCategory()}};
        // The definition, its block and its text share one number and are linked through it. The
        // category is a bare 8 without the flags a new item gets, so the reload below also shows
        // that this difference is kept.
        file["textExpressionDefinitions"] = {
            {{"id", row.number}, {"inci", 0}, {"textBlock", row.number}, {"category", 8}}};
        // 30832 is 0x7870, the low half of the tag of expression texts, so the block points to a
        // text of that kind.
        file["textBlocks"] = {{{"id", row.number}, {"inci", 0}, {"rawTextNumber", row.number}, {"textKind", 30832}}};
        file["expressionTexts"] = {{{"id", row.number}, {"inci", 0}, {"text", row.text}}};
        const auto loaded = simhost::LoadScore(file);
        ASSERT_TRUE(loaded) << row.text << ": " << loaded.error;
        const json saved = simhost::SaveScore(loaded.document);
        // The two checks belong together: the text is either inside an item or in its own list,
        // never lost and never in both.
        EXPECT_EQ(saved.contains("pluginData"), row.isItem) << row.text;
        EXPECT_EQ(saved.contains("expressionTexts"), !row.isItem) << row.text;
        const auto again = simhost::LoadScore(saved);
        ASSERT_TRUE(again) << row.text << ": " << again.error;
        // Whichever form was chosen, a second trip through the file has to give the same bytes for
        // the three records.
        for (const uint32_t tag : {tag::TextExpression, tag::Text, tag::ExpressionText})
            EXPECT_EQ(Host::Get().GetRecord(again.document, tag, Words(row.number)),
                      Host::Get().GetRecord(loaded.document, tag, Words(row.number)))
                << row.text << " " << simhost::TagText(tag);
    }
}

TEST_F(ScoreFilePluginData, BadItemsAreRefusedWithTheirPath) {
    // The longest data, 16374 bytes, follows from the text limit of 32767 units: the longest
    // start, "-32768:4294967295: ", takes 19 units, and 19 + 2 * 16374 = 32767. The row with 16375
    // bytes is one beyond it. Another row has an odd number of digits, and one gives a number in
    // place of text.
    const struct {
        json item;
        bool withCategory;
        const char* error;
    } rows[] = {
        {{{"id", 1}, {"setting", 1}, {"key", 1}, {"data", "00"}},
         false,
         "/pluginData/0: the score has no marking category \"Vesk Plug-In Data\""},
        {{{"id", 1}, {"setting", 1}, {"key", 1}, {"data", "00"}, {"descripton", "x"}},
         true,
         "/pluginData/0/descripton: unknown field"},
        {{{"id", 1}, {"key", 1}, {"data", "00"}}, true, "/pluginData/0/setting: missing"},
        {{{"id", 1}, {"setting", 40000}, {"key", 1}, {"data", "00"}},
         true,
         "/pluginData/0/setting: out of range (-32768..32767)"},
        {{{"id", 1}, {"setting", 1}, {"key", -1}, {"data", "00"}},
         true,
         "/pluginData/0/key: out of range (0..4294967295)"},
        {{{"id", 0}, {"setting", 1}, {"key", 1}, {"data", "00"}}, true, "/pluginData/0/id: out of range (1..65534)"},
        {{{"id", 1}, {"setting", 1}, {"key", 1}, {"data", "0AF"}},
         true,
         "/pluginData/0/data: not hex digits of at most 16374 bytes"},
        {{{"id", 1}, {"setting", 1}, {"key", 1}, {"data", 10}},
         true,
         "/pluginData/0/data: not hex digits of at most 16374 bytes"},
        {{{"id", 1}, {"setting", 1}, {"key", 1}, {"data", std::string(2 * 16375, '0')}},
         true,
         "/pluginData/0/data: not hex digits of at most 16374 bytes"},
        {{{"id", 1}, {"setting", 1}, {"key", 1}, {"data", "00"}, {"textBlock", 0}},
         true,
         "/pluginData/0/textBlock: 0 is no text block"},
        {{{"id", 1}, {"setting", 1}, {"key", 1}, {"data", "00"}, {"rawText", "3"}},
         true,
         "/pluginData/0/rawText: not an integer"},
    };
    for (const auto& row : rows) {
        // The explicit array keeps the single object as the one element of a list.
        json file = {{"pluginData", json::array({row.item})}};
        // Left out for one row only, whose item is valid in itself, so the absent category is the
        // sole reason for its refusal.
        if (row.withCategory) file["markingCategories"] = DataCategory();
        const auto result = simhost::LoadScore(file);
        EXPECT_FALSE(result) << row.item.dump();
        EXPECT_EQ(result.error, row.error) << row.item.dump();
    }
    // Its text given in a list as well.
    json twice = {{"markingCategories", DataCategory()},
                  {"expressionTexts", {{{"id", 1}, {"inci", 0}, {"text", "x"}}}}};
    // The item names no raw text number, so it takes its id, 1, which the list of expression texts
    // already uses. The message names the record by its tag and number because the clash is with a
    // record the item only implies.
    twice["pluginData"] = {{{"id", 1}, {"setting", 1}, {"key", 1}, {"data", "00"}}};
    const auto result = simhost::LoadScore(twice);
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error, "/pluginData/0: the record txxp 1 is given twice");
    // Covers the rows of the table as well as this last file: none of the refused loads has left a
    // document open.
    EXPECT_TRUE(Host::Get().Documents().empty());
}

} // namespace
} // namespace bundletest
