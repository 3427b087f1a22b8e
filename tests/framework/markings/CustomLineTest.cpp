// Custom line definitions, smart-shape metatools and the custom line a smart shape is drawn in:
// compared, cached, copied and serialized across documents with the shapes, texts and font they
// name, whatever numbers those carry in each document.
#include "../entries/EntryFixture.h"

#include "host/smart_shapes.h"
#include "host/tags.h"
#include "markings/TaviCustomLine.h"
#include "markings/TaviRawText.h"
#include "markings/TaviShape.h"
#include "markings/TaviSmartShape.h"
#include "markings/TaviSmartShapeMeas.h"
#include "markings/TaviSmartShapeMetatool.h"
#include "records/TaviEnigmaCache.h"
#include "score/TaviMeas.h"
#include "score/TaviPartView.h"
#include "score/TaviRegion.h"
#include "simhost/Documents.h"
#include "testsupport/HostText.h"

#include <cstring>
#include <string>
#include <vector>

using testsupport::W;

namespace {

using simhost::DocumentServices;
using simhost::Host;

// What a custom line looks like; shapes are given by the byte that fills them (0: no shape),
// texts by their content (empty: none).
struct Look {
    int16_t style = kCustomLineStyleSolid;
    // For the solid style bytes 0 and 1 are part of the look and byte 2 is not: the rows of the
    // first test change byte 1 to 2 and expect a difference, then byte 2 to 9 and expect none.
    uint8_t styleData[14] = {3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The two ends have different fills, so that a copy with start and end exchanged would show in
    // the shape bytes.
    uint8_t startShape = 0x21;
    uint8_t endShape = 0x22;
    // The empty second and fourth texts leave gaps between the used ones, so a copy that closes up
    // the list would be noticed.
    std::u16string texts[5] = {u"cresc.", u"", u"poco", u"", u"a poco"};
    int16_t flags = 0;
    uint8_t further = 0; // fills bytes 40-69
    std::u16string font; // character lines only
};

// Where-texts are kept to their first 99 characters.
std::string Where(const std::string& signature) {
    // A shorter signature comes back whole. The IsSame signature of the custom line definition has
    // 95 characters, so its expected text is written out without this helper, while both
    // CopyDependentStructs signatures are longer than 99 and need the cut.
    return signature.substr(0, 99);
}

// The key of shape record number.
EDataID ShapeKey(utwobyte number) {
    return EDataID{{number, 0, 0, 0}};
}

// The helpers that make records write to whichever document is current, and OpenScore changes that
// document. A test therefore builds and caches its source first, opens the target next, and reads
// source data afterwards through the cache or by an explicit document number.
class CustomLines : public EntryTest {
protected:
    // A shape of the current document filled with fill; answers its number.
    static utwobyte Shape(uint8_t fill) {
        const int16_t document = TaviDoc::Current().GetDocumentID();
        // The number is the record count plus one, which relies on the shapes being numbered from
        // 1 without gaps. With 2 shapes present the next is 3. Equal fills still give separate
        // records, so two lines of the same look name different shape numbers.
        const auto number = utwobyte(Host::Get().RecordCount(document, tag::Shape) + 1);
        // The record is 140 equal bytes, and the tests compare against a vector of that length;
        // change the two together.
        EXPECT_TRUE(Host::Get().PutRecord(document, tag::Shape, ShapeKey(number), std::vector<uint8_t>(140, fill)));
        return number;
    }
    static utwobyte Text(const std::u16string& content) {
        // Number 0 stands for no text, so an empty slot makes no record and does not shift the
        // numbers of later texts.
        if (content.empty()) return 0;
        TaviRawText text(tag::ShapeText, 0);
        text.SetRawText(W(content));
        EXPECT_TRUE(text.Commit());
        // The text was made with number 0, so the number it was stored under is known only after
        // Commit.
        return text.GetCmper1();
    }
    // A shape and a text that make the next numbers of the current document differ from a
    // document without them.
    static void Pad() {
        // No look here fills a shape with 0x7E, so a padding shape cannot be mistaken for one that
        // a line names.
        Shape(0x7E);
        Text(u"padding");
    }
    // The line of look in the current document; answers its number.
    static utwobyte Line(const Look& look) {
        // The shapes, texts and font are created before the line is committed, because the
        // definition stores only their numbers. Each call with the same look makes new shape
        // records and a separate line.
        TaviCustomLineDefinition line;
        line.lineStyle = look.style;
        // The size is that of the look's array, so the definition's style bytes must have room for
        // at least 14.
        std::memcpy(line.styleData, look.styleData, sizeof look.styleData);
        if (!look.font.empty())
            line.SetFontNumber(DocumentServices::Get().AddFont(TaviDoc::Current().GetDocumentID(), look.font));
        // The kind has to agree with the shape number: a number without the shape kind counts as
        // no shape, as the caching test below shows.
        line.startKind = look.startShape ? kCustomLineEndShape : 0;
        line.endKind = look.endShape ? kCustomLineEndShape : 0;
        if (look.startShape) line.startShape = Shape(look.startShape);
        if (look.endShape) line.endShape = Shape(look.endShape);
        // An empty text gives 0 in its slot, so the default look stores numbers in slots 0, 2 and
        // 4 and zeros in 1 and 3.
        for (int i = 0; i < 5; ++i)
            line.texts[i] = twobyte(Text(look.texts[i]));
        line.lineFlags = look.flags;
        std::memset(line.reserved40, look.further, sizeof line.reserved40);
        EXPECT_TRUE(line.Commit());
        return line.GetCmper1();
    }
    static Look CharacterLook(const std::u16string& font) {
        Look look;
        look.style = kCustomLineStyleCharacter;
        // Only the first style byte is replaced; the others keep the defaults of Look, and Line
        // sets the font number separately because it depends on the document.
        look.styleData[0] = 0x41;
        look.font = font;
        return look;
    }
    // A line unlike any other here, so that the next line's number differs.
    static void PadLine() {
        Look look;
        // The fill of the further bytes is the only difference from the default look. That is
        // enough to keep the padding from being taken for an equal definition when a copy searches
        // the document. The line also uses up two shape numbers.
        look.further = 0x55;
        Line(look);
    }
    static TaviEnigmaCache CacheOf(int16_t document) { return TaviEnigmaCache{TaviPartView(TaviDoc(document), 0)}; }
    // The cached record number of the cache's document (not the current one).
    template <class T> static void FromCache(T& record, utwobyte number, TaviEnigmaCache& cache) {
        // The record must know its number before it is looked up in the cache. The two locals
        // below are there for the call and no test reads them. A failed ASSERT_TRUE leaves only
        // this helper, so the calling test goes on with its next statement.
        record.SetCmper1(number);
        EDataID at{};
        twobyte copied = 0;
        ASSERT_TRUE(record.LoadFromCache(cache, at, copied));
    }
    static std::u16string TextOf(twobyte number) {
        TaviRawText text(tag::ShapeText, utwobyte(number));
        // The text is looked up in the current document. The marker for a missing one differs from
        // every text used in the looks, so the comparison fails visibly.
        return text.Load() ? text.Text() : u"(none)";
    }
    static std::vector<uint8_t> ShapeBytes(int16_t document, uint32_t number) {
        // The number is cut to 16 bits for the key. A missing record gives an empty vector, which
        // cannot equal the 140 bytes a test expects.
        return Host::Get().GetRecord(document, tag::Shape, ShapeKey(utwobyte(number))).value_or(std::vector<uint8_t>{});
    }
};

TEST_F(CustomLines, AcrossDocumentsDefinitionsCompareByWhatTheyDrawNotByNumbers) {
    struct Row {
        const char* sentence;
        Look mine;
        bool same;
    };
    const Look base;
    // Each row starts from a fresh copy of the base look and changes one thing, so an unexpected
    // answer points to that setting alone.
    const auto with = [&base](auto change) {
        Look look = base;
        change(look);
        return look;
    };
    const Row rows[] = {
        {"the same look under other shape and text numbers", base, true},
        {"a start shape drawn otherwise", with([](Look& l) { l.startShape = 0x31; }), false},
        {"an end shape drawn otherwise", with([](Look& l) { l.endShape = 0x31; }), false},
        {"no end shape", with([](Look& l) { l.endShape = 0; }), false},
        {"another third text", with([](Look& l) { l.texts[2] = u"molto"; }), false},
        {"a second text where the other has none", with([](Look& l) { l.texts[1] = u"dim."; }), false},
        {"the slope flag", with([](Look& l) { l.flags = kCustomLineFixedSlope; }), false},
        {"other further settings", with([](Look& l) { l.further = 1; }), false},
        {"a solid line's unused style bytes", with([](Look& l) { l.styleData[2] = 9; }), true},
        {"a solid line's own style bytes", with([](Look& l) { l.styleData[1] = 2; }), false},
        {"a dashed line", with([](Look& l) { l.style = kCustomLineStyleDashed; }), false},
        {"a character line of the same font under another number", CharacterLook(u"Garamond"), true},
        {"a character line of another font", CharacterLook(u"Petrucci"), false},
    };
    for (const Row& row : rows) {
        const int16_t source = OpenScore();
        const bool character = row.mine.style == kCustomLineStyleCharacter;
        // A character row is compared with a character line in Garamond and the others with the
        // base look; otherwise the style alone would decide the font rows.
        const utwobyte theirs = Line(character ? CharacterLook(u"Garamond") : base);
        TaviEnigmaCache cache = CacheOf(source);
        TaviCustomLineDefinition sourceLine{theirs};
        // The first 1 asks for the shapes and texts named by the line to be cached with it.
        // Comparing across documents needs their content, since the numbers mean something only in
        // the source.
        ASSERT_TRUE(sourceLine.CacheThis(cache, 1, 0)) << row.sentence;

        OpenScore();
        // Padding comes before the line so that its numbers move on. If a new score has no shapes,
        // the source's start shape is 1 and the one here is 2. With equal numbers the test could
        // pass without any content being compared.
        Pad();
        // This font is added before Line adds the font of a character row, so that Garamond does
        // not get the number it has in the source.
        DocumentServices::Get().AddFont(TaviDoc::Current().GetDocumentID(), u"Zeta");
        TaviCustomLineDefinition mine{Line(row.mine)}, cached;
        FromCache(cached, theirs, cache);
        ASSERT_NE(mine.startShape, cached.startShape) << row.sentence << ": the numbers must differ";
        EXPECT_EQ(mine.IsSame(cached, cache) != 0, row.same) << row.sentence;
    }
}

TEST_F(CustomLines, ADashedLineComparesItsSixStyleBytesAcrossDocuments) {
    struct Row {
        const char* sentence;
        size_t changedByte;
        bool same;
    } rows[] = {
        {"a dashed line's first style byte", 0, false},
        {"a dashed line's last own style byte", 5, false},
        {"a style byte a dashed line does not use", 6, true},
    };
    for (const Row& row : rows) {
        // The look is built anew for each row, so a byte changed for one row does not carry over
        // into the next.
        Look dashed;
        dashed.style = kCustomLineStyleDashed;
        const int16_t source = OpenScore();
        const utwobyte theirs = Line(dashed);
        TaviEnigmaCache cache = CacheOf(source);
        TaviCustomLineDefinition sourceLine{theirs};
        ASSERT_TRUE(sourceLine.CacheThis(cache, 1, 0)) << row.sentence;

        OpenScore();
        // The addition gives a value that surely differs: byte 0 goes from 3 to 10, bytes 5 and 6
        // from 0 to 7. There is no padding here, because the style byte is meant to be the only
        // thing that decides.
        dashed.styleData[row.changedByte] = uint8_t(dashed.styleData[row.changedByte] + 7);
        TaviCustomLineDefinition mine{Line(dashed)}, cached;
        FromCache(cached, theirs, cache);
        EXPECT_EQ(mine.IsSame(cached, cache) != 0, row.same) << row.sentence;
    }
}

TEST_F(CustomLines, WithinADocumentTheRecordsThemselvesAreCompared) {
    OpenScore();
    // The first two lines look the same but name different shape records, for example 1 and 2
    // against 3 and 4. The third is loaded again from the number of the first and so holds the
    // same record.
    TaviCustomLineDefinition first{Line(Look{})}, second{Line(Look{})}, again{first.GetCmper1()};
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    EXPECT_TRUE(first.IsSame(again, cache));
    EXPECT_FALSE(first.IsSame(second, cache)) << "other shape numbers are other shapes here";

    // A record of another type is answered with false and also leaves an error, whose text the
    // next check compares whole.
    EXPECT_FALSE(first.IsSame(TaviMeas(1, 1), cache));
    EXPECT_EQ(PendingText(), "virtual tbool TaviCustomLineDefinition::IsSame(const TaviEnigmaData &, "
                             "TaviEnigmaCache &) const | dynamic_cast failed.");
}

TEST_F(CustomLines, CachingFailsWhenANamedTextOrShapeIsMissing) {
    struct Row {
        const char* sentence;
        int16_t startKind;
        // Zero in this column, as in the text column, means that the number made by Line stays in
        // place; other values replace it.
        uint32_t startShape;
        int16_t text;
        bool cached;
    };
    const Row rows[] = {
        {"everything there", kCustomLineEndShape, 0, 0, true},
        {"a missing text", kCustomLineEndShape, 0, 42, false},
        {"a missing start shape", kCustomLineEndShape, 42, 0, false},
        {"a start number without the shape kind names no shape", 0, 42, 0, true},
        {"a start shape number beyond the record keys, whose low word names a shape", kCustomLineEndShape, 0x10001, 0,
         false},
    };
    for (const Row& row : rows) {
        const int16_t document = OpenScore();
        // The changes below are made only in this loaded object and are not committed, so the
        // check depends on what the object names now and not on the stored record.
        TaviCustomLineDefinition line{Line(Look{})};
        line.startKind = row.startKind;
        // The value 0x10001 has 1 as its low word, which is the number of an existing shape.
        // Cutting it to 16 bits before the lookup would find that shape and wrongly report
        // success.
        if (row.startShape) line.startShape = row.startShape;
        if (row.text) line.texts[4] = row.text;
        TaviEnigmaCache cache = CacheOf(document);
        EXPECT_EQ(line.CacheDependentStructs(cache) != 0, row.cached) << row.sentence;
    }
}

TEST_F(CustomLines, ACopyBringsShapesTextsAndFontAndIsMadeOnce) {
    const int16_t source = OpenScore();
    const Look look = CharacterLook(u"Garamond");
    const utwobyte number = Line(look);
    TaviCustomLineDefinition sourceLine{number};
    // The bytes are read with the source's number and document, to be compared later with the
    // shape that the copy names under another number.
    const std::vector<uint8_t> startBytes = ShapeBytes(source, sourceLine.startShape);

    const int16_t target = OpenScore();
    Pad();
    const utwobyte zeta = DocumentServices::Get().AddFont(target, u"Zeta");
    const utwobyte garamond = DocumentServices::Get().AddFont(target, u"Garamond");
    ASSERT_NE(garamond, sourceLine.FontNumber());
    // The count is taken after padding, so the later check sees only what the copies add.
    const size_t shapesBefore = Host::Get().RecordCount(target, tag::Shape);
    utwobyte copies[2] = {};
    for (utwobyte& copyNumber : copies) {
        // A fresh cache each time: the second copy must find the first by its content.
        Host::Get().SetCurrentDocument(source);
        TaviEnigmaCache cache = CacheOf(source);
        TaviCustomLineDefinition cachedLine{number};
        // Caching is done while the source is current; the switch to the target has to come before
        // the copy, which makes its records in the current document.
        ASSERT_TRUE(cachedLine.CacheThis(cache, 1, 0));
        Host::Get().SetCurrentDocument(target);
        TaviCustomLineDefinition from, copy;
        // Only the number is given here. The object is not loaded from a document, so the content
        // of the definition has to come from the cache.
        from.SetCmper1(number);
        ASSERT_TRUE(copy.CopyWithDependents(from, cache, 0, 1, nullptr, 1));
        copyNumber = copy.GetCmper1();
    }
    EXPECT_EQ(copies[0], copies[1]);
    EXPECT_EQ(Host::Get().RecordCount(target, tag::CustomLineDefinition), 1u);
    // Two copies add two shapes in total, one start and one end. Four would mean that the second
    // pass made its own shapes before finding the equal line.
    EXPECT_EQ(Host::Get().RecordCount(target, tag::Shape), shapesBefore + 2);

    TaviCustomLineDefinition copy{copies[0]};
    ASSERT_TRUE(copy.IsLoaded());
    EXPECT_NE(copy.startShape, sourceLine.startShape);
    EXPECT_EQ(ShapeBytes(target, copy.startShape), startBytes);
    EXPECT_EQ(ShapeBytes(target, copy.endShape), std::vector<uint8_t>(140, look.endShape));
    EXPECT_EQ(copy.FontNumber(), garamond);
    EXPECT_NE(copy.FontNumber(), zeta);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(look.texts[i].empty() ? copy.texts[i] == 0 : TextOf(copy.texts[i]) == look.texts[i], true)
            << "text " << i + 1;

    TaviEnigmaCache cache = CacheOf(source);
    EXPECT_FALSE(copy.CopyDependentStructs(TaviMeas(1, 1), cache, 0));
    EXPECT_EQ(PendingText(), Where("virtual tbool TaviCustomLineDefinition::CopyDependentStructs(const "
                                   "TaviEnigmaData &, TaviEnigmaCache &, const tbool)") +
                                 " | dynamic_cast failed.");
}

TEST_F(CustomLines, ASettingsValueCarriesShapesTextsAndFontIntoAnotherDocument) {
    OpenScore();
    const Look look = CharacterLook(u"Garamond");
    TaviCustomLineDefinition line{Line(look)};
    // The value is fetched in two calls: a null buffer asks for the size, then a buffer of that
    // size is filled and the same size must come back.
    const fourbyte size = line.LoadAndGetValueForSerialization(nullptr, 0);
    // The value must be larger than the bare record, because the shapes, texts and font travel in
    // it too; their numbers alone would be useless in another document.
    ASSERT_GT(size, fourbyte(sizeof(EDTCustomLineDefinition2012)));
    std::vector<uint8_t> value(size_t(size), 0);
    ASSERT_EQ(line.LoadAndGetValueForSerialization(value.data(), size), size);

    const int16_t target = OpenScore();
    Pad();
    DocumentServices::Get().AddFont(target, u"Zeta");
    const utwobyte garamond = DocumentServices::Get().AddFont(target, u"Garamond");
    utwobyte put[2] = {};
    for (utwobyte& number : put) {
        // New objects are used each time, so the second pass can reach the same number only by
        // finding the definition that is already in the document.
        TaviCustomLineDefinition made, scratch;
        number = made.PutAndCommitValueForSerialization(value.data(), size, scratch, 0, 0);
        ASSERT_NE(number, 0);
    }
    EXPECT_EQ(put[0], put[1]) << "an equal definition is found, not made twice";
    TaviCustomLineDefinition made{put[0]};
    ASSERT_TRUE(made.IsLoaded());
    EXPECT_EQ(ShapeBytes(target, made.startShape), std::vector<uint8_t>(140, look.startShape));
    EXPECT_EQ(ShapeBytes(target, made.endShape), std::vector<uint8_t>(140, look.endShape));
    EXPECT_EQ(TextOf(made.texts[0]), look.texts[0]);
    EXPECT_EQ(TextOf(made.texts[4]), look.texts[4]);
    EXPECT_EQ(made.texts[1], 0);
    EXPECT_EQ(made.FontNumber(), garamond);
    // There is no dependent under 10, and the answer is 0 bytes. A metatool without a line answers
    // 1 instead, for its empty placeholder.
    EXPECT_EQ(line.GetSerializedDependentStruct(10, 2, nullptr, 0), 0);
}

// ---- Smart-shape metatools ----

TaviSmartShapeMetatool Tool(utwobyte key, int16_t kind, utwobyte line) {
    TaviSmartShapeMetatool tool(key);
    // The field names mislead: the kind of tool is stored in value, and the number of the custom
    // line in kind. The tool is not committed here.
    tool.value = kind;
    tool.kind = twobyte(line);
    return tool;
}

TEST_F(CustomLines, OnlyTheLineKindsOfMetatoolCarryACustomLine) {
    struct Row {
        int16_t kind;
        utwobyte line;
        bool should;
        bool has;
    };
    const Row rows[] = {
        {15, 3, true, true},  {16, 3, true, true},   {18, 3, true, true},   {19, 3, true, true},
        {19, 0, true, false}, {17, 3, false, false}, {14, 3, false, false}, {20, 3, false, false},
    };
    for (const Row& row : rows) {
        const TaviSmartShapeMetatool tool = Tool(1, row.kind, row.line);
        EXPECT_EQ(tool.ShouldHaveCustomLine() != 0, row.should) << "kind " << row.kind;
        EXPECT_EQ(tool.HasCustomLine() != 0, row.has) << "kind " << row.kind << " line " << row.line;
    }
}

TEST_F(CustomLines, MetatoolsCompareByKindAndCustomLine) {
    const int16_t source = OpenScore();
    const utwobyte line = Line(Look{});
    TaviEnigmaCache here = TaviEnigmaCache::ForCurrentDocument();
    struct Row {
        const char* sentence;
        TaviSmartShapeMetatool other;
        bool same;
    };
    // The rows use key 2 against key 1 here, which shows that the metatool's own number plays no
    // part in the comparison.
    const TaviSmartShapeMetatool base = Tool(1, 15, line);
    const Row rows[] = {
        {"the same kind and line", Tool(2, 15, line), true},
        {"another line number", Tool(2, 15, utwobyte(line + 1)), false},
        {"another kind", Tool(2, 16, line), false},
        {"a line kind without a line", Tool(2, 15, 0), false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(base.IsSame(row.other, here) != 0, row.same) << row.sentence;
    EXPECT_TRUE(Tool(1, 17, 3).IsSame(Tool(2, 17, 9), here)) << "kind 17 never carries a line";
    EXPECT_FALSE(base.IsSame(TaviMeas(1, 1), here));
    EXPECT_EQ(PendingText(), "virtual tbool TaviSmartShapeMetatool::IsSame(const TaviEnigmaData &, "
                             "TaviEnigmaCache &) const | dynamic_cast failed.");

    // Across documents the definitions decide.
    TaviSmartShapeMetatool stored = base;
    ASSERT_TRUE(stored.Commit());
    TaviEnigmaCache cache = CacheOf(source);
    TaviCustomLineDefinition sourceLine{line};
    ASSERT_TRUE(sourceLine.CacheThis(cache, 1, 0));
    // With 0 the metatool goes in without its line. The definition was cached separately above,
    // and the comparison across documents needs both.
    ASSERT_TRUE(stored.CacheThis(cache, 0, 0));
    OpenScore();
    Pad();
    // The padding line takes the number that the source's line has, so the equal definition below
    // gets a later one and only its content can make the tools match.
    PadLine();
    const utwobyte equal = Line(Look{});
    Look otherLook;
    otherLook.texts[0] = u"dim.";
    const utwobyte other = Line(otherLook);
    ASSERT_NE(equal, line);
    TaviSmartShapeMetatool cached(0);
    FromCache(cached, 1, cache);
    EXPECT_TRUE(Tool(1, 15, equal).IsSame(cached, cache));
    EXPECT_FALSE(Tool(1, 15, other).IsSame(cached, cache));
}

TEST_F(CustomLines, MetatoolSettingsCarryTheirCustomLine) {
    OpenScore();
    const utwobyte line = Line(Look{});
    EXPECT_TRUE(Tool(1, 15, line).ValidForSerilization());
    // A kind that carries a line is valid only if the definition exists. Number line + 1 was not
    // made, yet kind 17 with that number passes below because its line field is ignored.
    EXPECT_FALSE(Tool(1, 15, utwobyte(line + 1)).ValidForSerilization());
    EXPECT_TRUE(Tool(1, 17, utwobyte(line + 1)).ValidForSerilization());

    const TaviSmartShapeMetatool source = Tool(1, 15, line);
    const fourbyte size = source.GetSerializedDependentStruct(2, 2, nullptr, 0);
    // A size of 1 is the empty placeholder, so only a greater size shows that a definition is in
    // the value.
    ASSERT_GT(size, 1);
    std::vector<uint8_t> value(size_t(size), 0);
    ASSERT_EQ(source.GetSerializedDependentStruct(2, 2, value.data(), size), size);
    EXPECT_EQ(source.GetSerializedDependentStruct(3, 2, nullptr, 0), 0);
    EXPECT_EQ(Tool(1, 17, line).GetSerializedDependentStruct(2, 2, nullptr, 0), 1)
        << "a kind without a line gives the empty placeholder, whatever its second word says";

    const int16_t target = OpenScore();
    Pad();
    Line(Look{}); // an equal definition is already there: it is taken
    Look otherLook;
    otherLook.flags = kCustomLineFixedSlope;
    const utwobyte other = Line(otherLook);
    TaviSmartShapeMetatool put = Tool(4, 15, 77);
    ASSERT_TRUE(put.PutSerializedDependentStruct(2, 2, value.data(), size));
    EXPECT_EQ(put.CustomLineNumber(), 1);
    EXPECT_NE(put.CustomLineNumber(), other);
    // Both definitions were made by the test itself; a third would mean that the equal one was not
    // recognised.
    EXPECT_EQ(Host::Get().RecordCount(target, tag::CustomLineDefinition), 2u);

    TaviSmartShapeMetatool plain = Tool(5, 17, 77);
    // A kind without a line accepts the value but does not use it, and its line field is cleared
    // from 77 to 0.
    ASSERT_TRUE(plain.PutSerializedDependentStruct(2, 2, value.data(), size));
    EXPECT_EQ(plain.CustomLineNumber(), 0);
    EXPECT_FALSE(plain.PutSerializedDependentStruct(3, 2, value.data(), size));
    EXPECT_EQ(Tool(1, 17, line).CloneUninitialized()->GetCmper1(), 0);
}

TEST_F(CustomLines, AMetatoolsSettingsValueGoesIntoACacheWithTheLinesShapesAndTexts) {
    OpenScore();
    const utwobyte line = Line(Look{});
    const TaviSmartShapeMetatool source = Tool(1, 15, line);
    std::vector<uint8_t> value(size_t(source.GetSerializedDependentStruct(2, 2, nullptr, 0)), 0);
    ASSERT_GT(value.size(), 1u);
    ASSERT_EQ(source.GetSerializedDependentStruct(2, 2, value.data(), fourbyte(value.size())), fourbyte(value.size()));
    const TaviCustomLineDefinition stored{line};

    OpenScore();
    TaviEnigmaCache cache{TaviPartView(TaviDoc(-1), 0)}; // takes records of any document, as imports do
    // The tool keeps the source's line number, and the definition is later read from the cache
    // under it. The shapes and texts keep their source numbers as well, unlike when a value is put
    // into a document.
    TaviSmartShapeMetatool put = Tool(1, 15, line);
    ASSERT_TRUE(put.PutSerializedDependentStructToCache(2, 2, value.data(), fourbyte(value.size()), cache));
    EXPECT_EQ(Host::Get().RecordCount(TaviDoc::Current().GetDocumentID(), tag::CustomLineDefinition), 0u)
        << "nothing is written to the document";
    TaviCustomLineDefinition cached;
    FromCache(cached, line, cache);
    EXPECT_EQ(cached.lineFlags, stored.lineFlags);
    EXPECT_EQ(cached.startShape, stored.startShape);
    TaviShape start(utwobyte(stored.startShape));
    FromCache(start, utwobyte(stored.startShape), cache);
    EXPECT_EQ(std::vector<uint8_t>(static_cast<const uint8_t*>(start.DataBuffer()),
                                   static_cast<const uint8_t*>(start.DataBuffer()) + start.DataSize()),
              std::vector<uint8_t>(140, Look{}.startShape));
    TaviRawText text(tag::ShapeText, utwobyte(stored.texts[2]));
    FromCache(text, utwobyte(stored.texts[2]), cache);
    EXPECT_EQ(text.Text(), u"poco");
    EXPECT_FALSE(put.PutSerializedDependentStructToCache(3, 2, value.data(), fourbyte(value.size()), cache));
}

// ---- Smart shapes drawn in a custom line ----

TaviSmartShape LineShape(twobyte type, twobyte line) {
    TaviSmartShape shape;
    shape.shapeType = type;
    shape.lineID = line;
    // Each shape made here has the same endpoints, so two of them can differ only in type and line
    // number.
    shape.SetLeftGlobalEDUEndpoint(1, 1, 0, 0);
    shape.SetRightGlobalEDUEndpoint(1, 2, 512, 0);
    return shape;
}

TEST_F(CustomLines, AShapeMatchesItsCopyInAnotherDocumentWhoseLineHasAnotherNumber) {
    struct Row {
        const char* sentence;
        bool otherLook;
        bool lineCached;
        bool same;
    };
    const Row rows[] = {
        {"an equal definition under another number", false, true, true},
        {"a definition that draws otherwise", true, true, false},
        {"the source's definition is not in the cache", false, false, false},
    };
    for (const Row& row : rows) {
        const int16_t source = OpenScore();
        TaviSmartShape sourceShape = LineShape(kSmartShapeCustomLine, twobyte(Line(Look{})));
        ASSERT_TRUE(sourceShape.Commit());
        TaviEnigmaCache cache = CacheOf(source);
        // The row's flag decides whether the line goes into the cache along with the shape; the
        // call succeeds either way.
        ASSERT_TRUE(sourceShape.CacheThis(cache, row.lineCached, 0)) << row.sentence;

        OpenScore();
        Pad();
        PadLine();
        Look look;
        if (row.otherLook) look.texts[3] = u"sempre";
        const TaviSmartShape mine = LineShape(kSmartShapeCustomLine, twobyte(Line(look)));
        TaviSmartShape cached;
        FromCache(cached, sourceShape.GetCmper1(), cache);
        ASSERT_NE(mine.lineID, cached.lineID) << row.sentence;
        EXPECT_EQ(mine.IsWithinFudgeFactor(cached, &cache, 0) != 0, row.same) << row.sentence;
    }
}

TEST_F(CustomLines, ACopiedShapeBringsItsCustomLine) {
    struct Row {
        const char* sentence;
        twobyte type;
        bool lineExists;
        bool copied;
        std::string error;
    };
    const Row rows[] = {
        {"a custom line shape", kSmartShapeCustomLine, true, true, ""},
        {"another type that names a line", kSmartShapeOctaveUp, true, true, ""},
        {"another type naming a line that does not exist", kSmartShapeOctaveUp, false, true, ""},
        {"a custom line shape naming a line that does not exist", kSmartShapeCustomLine, false, false,
         Where("virtual tbool TaviSmartShape::CopyDependentStructs(const TaviEnigmaData &, TaviEnigmaCache &, "
               "const tbool)") +
             " | custom line type with invalid custom line."},
    };
    for (const Row& row : rows) {
        delete Tavi::pException; // each row reports its own error
        // The pointer is cleared after the delete so that the freed error is not read or deleted
        // again. Without this, the error of an earlier row could appear in the check of a later
        // one.
        Tavi::pException = nullptr;
        const int16_t source = OpenScore();
        const utwobyte line = Line(Look{});
        // With a single line in the source, line + 5 names no definition. Caching the shape must
        // still succeed, since the missing line is reported only when its dependents are copied.
        TaviSmartShape sourceShape = LineShape(row.type, twobyte(row.lineExists ? line : line + 5));
        ASSERT_TRUE(sourceShape.Commit());
        TaviEnigmaCache cache = CacheOf(source);
        ASSERT_TRUE(sourceShape.CacheThis(cache, 1, 0)) << row.sentence;

        const int16_t target = OpenScore();
        Pad();
        TaviSmartShape cached, copy = LineShape(row.type, 99);
        FromCache(cached, sourceShape.GetCmper1(), cache);
        EXPECT_EQ(copy.CopyDependentStructs(cached, cache, 0) != 0, row.copied) << row.sentence;
        EXPECT_EQ(PendingText(), row.error) << row.sentence;
        if (!row.copied) continue;
        if (!row.lineExists) {
            // For a type other than the custom line, a missing definition is no error: the copy
            // succeeds and its line number becomes 0. Only the custom line type fails and leaves
            // an error.
            EXPECT_EQ(copy.lineID, 0) << row.sentence;
            continue;
        }
        TaviCustomLineDefinition copied{utwobyte(copy.lineID)};
        ASSERT_TRUE(copied.IsLoaded()) << row.sentence;
        EXPECT_EQ(ShapeBytes(target, copied.startShape), std::vector<uint8_t>(140, Look{}.startShape)) << row.sentence;
        EXPECT_EQ(TextOf(copied.texts[2]), u"poco") << row.sentence;
    }
}

TEST_F(CustomLines, AShapeCopiedByItsMeasureRecordIntoAnotherDocumentBringsItsCustomLine) {
    const auto fourMeasures =
        nlohmann::json::array({{{"time", "4/4"}}, {{"time", "4/4"}}, {{"time", "4/4"}}, {{"time", "4/4"}}});
    const int16_t source = OpenScore(fourMeasures);
    TaviSmartShape sourceShape = LineShape(kSmartShapeCustomLine, twobyte(Line(Look{})));
    ASSERT_TRUE(sourceShape.Commit());
    // The source covers measures 1 to 2, where the shape begins and ends. The target region below
    // covers 2 to 3, so the copy moves by one measure, and four measures leave room for both.
    TaviRegion sourceRegion(1, 1);
    sourceRegion.end.meas = 2;
    ASSERT_TRUE(sourceRegion.MoveFirstMeas(0));
    TaviEnigmaCache cache = CacheOf(source);
    {
        TaviSmartShapeMeas cacher(&sourceRegion, nullptr, 1, -1);
        // The shape and its line must be cached before the target is opened, because the copy
        // reads the source through this cache and not from the current document.
        ASSERT_TRUE(cacher.CacheEveryInci(cache)) << PendingText();
    }
    const TaviMeas sourceMeasure(1, 1);

    const int16_t target = OpenScore(fourMeasures);
    Pad();
    PadLine();
    TaviRegion targetRegion(1, 2);
    targetRegion.end.meas = 3;
    ASSERT_TRUE(targetRegion.MoveFirstMeas(0));
    // This one is given the cache and reads the source; the one for the target has none and works
    // on the current document.
    TaviSmartShapeMeas from(&sourceRegion, &cache, 1, -1);
    from.SetShapeRequired(1);
    TaviSmartShapeMeas to(&targetRegion, nullptr, 2, -1);
    ASSERT_TRUE(to.CopyMeasOther(from, sourceMeasure, TaviMeas(2, 1), 0, 0, 1, 0)) << PendingText();

    // No smart shape was made in the target before, so the copied one has number 1.
    TaviSmartShape copy(1);
    ASSERT_TRUE(copy.IsLoaded());
    EXPECT_EQ(copy.shapeType, kSmartShapeCustomLine);
    ASSERT_NE(copy.lineID, sourceShape.lineID) << "the target's line 1 is the padding line";
    TaviCustomLineDefinition line{utwobyte(copy.lineID)};
    ASSERT_TRUE(line.IsLoaded());
    EXPECT_EQ(ShapeBytes(target, line.startShape), std::vector<uint8_t>(140, Look{}.startShape));
    EXPECT_EQ(TextOf(line.texts[4]), u"a poco");
    // The two are the padding line and the copied one.
    EXPECT_EQ(Host::Get().RecordCount(target, tag::CustomLineDefinition), 2u);
}

} // namespace
