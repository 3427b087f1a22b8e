// Text blocks and raw texts: plain text from caret commands, loading and committing a block with
// its text, comparison strengths, first fonts, search and replace, and the block's serialization.
#include "FrameworkTest.h"

#include "host/tags.h"
#include "markings/TaviFont.h"
#include "markings/TaviShape.h"
#include "markings/TaviText.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"
#include "score/TaviPartView.h"
#include "simhost/Documents.h"
#include "simhost/Host.h"
#include "testsupport/HostText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using testsupport::U16;
using testsupport::W;

namespace {

using simhost::Host;

// Lays the text out as its 16-bit units in memory order, two bytes each. The vector is zeroed at
// full size first, so the terminator needs no write of its own: u"x" gives 4 bytes with it and 2
// without.
std::vector<uint8_t> Utf16Bytes(const std::u16string& text, bool terminated = true) {
    std::vector<uint8_t> bytes((text.size() + (terminated ? 1 : 0)) * 2, 0);
    std::memcpy(bytes.data(), text.data(), text.size() * 2);
    return bytes;
}

// Each test gets a new document of its own, which becomes the current one and receives what the
// blocks commit. Its number is kept so that a test can also read and write records directly
// through Host, past the framework classes, and compare what is really stored.
class Texts : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        document = Host::Get().NewDocument("Texts");
    }
    // A new block holding text, committed; answers its number.
    utwobyte Committed(const std::u16string& text) {
        // EXPECT rather than ASSERT here: a fatal assertion returns without a value, which a
        // function answering a number cannot do.
        TaviText block(W(text), tag::BlockText);
        EXPECT_TRUE(block.Commit());
        return block.GetCmper1();
    }
    // Runs the private conversion on a buffer filled with 0xEEEE, so that a missing terminator or
    // unwritten units would show up in the result. The one extra unit keeps the vector non-empty
    // for capacity 0; in that case a fixed string is answered, because the buffer holds no
    // terminator to read up to.
    std::u16string Plain(const std::u16string& raw, tbool upper = 0, tbool fontTagsOnly = 0, uint64_t capacity = 256) {
        TaviText block(W(raw), tag::BlockText);
        std::vector<eUniChar16> out(capacity + 1, 0xEEEE);
        block.GetPlainTextPrivate(out.data(), capacity, upper, fontTagsOnly);
        return capacity ? U16(out.data()) : std::u16string(u"(untouched)");
    }
    twobyte document = 0;
};

TEST_F(Texts, PlainTextReplacesCommandsByTheirInserts) {
    // One conversion per row: the raw text, the two switches and the buffer size in units, then
    // the text expected. The sentence in what names the row when it fails.
    struct Row {
        const char* what;
        std::u16string raw;
        tbool upper;
        tbool fontTagsOnly;
        uint64_t capacity;
        std::u16string plain;
    };
    // In the first row the command runs from the caret to the closing parenthesis and "b" takes
    // its place, so "B" + "b" + "major" gives "Bbmajor". The effect rows tie the brackets to bit
    // 0x80: 128 and 129 open with "<", a later 0 or the end of the text closes with ">", and going
    // from 0 to 1 adds nothing. Malformed commands are copied as they stand. The capacity includes
    // the terminator, which is why 5 leaves room for 4 units.
    const Row rows[] = {
        {"a flat with an empty value between a letter and a word", u"B^flat()major", 0, 0, 256, u"Bbmajor"},
        {"upper-cased, the insert too", u"B^flat()major", 1, 0, 256, u"BBMAJOR"},
        {"names match without regard to case", u"F^Sharp()", 0, 0, 256, u"F#"},
        {"sharps, values, controls and passes", u"^sharp()^value(3)^control(x)^pass(y)", 0, 0, 256, u"####"},
        {"a copyright symbol", u"^cprsym() 2024", 0, 0, 256, u"@ 2024"},
        {"effects on, then off", u"^nfx(128)loud^nfx(0)soft", 0, 0, 256, u"<loud>soft"},
        {"effects left on close the text", u"^nfx(129)loud", 0, 0, 256, u"<loud>"},
        {"effects unchanged add nothing", u"^nfx(0)a^nfx(1)b", 0, 0, 256, u"ab"},
        {"font commands removed", u"^font(Times)^size(12)^nfx(0)Allegro", 0, 0, 256, u"Allegro"},
        {"font tags only: other commands stay", u"^fontTxt(Times)^size(12)^nfx(0)word^flat()", 0, 1, 256,
         u"word^flat()"},
        {"a caret at the end stays", u"Fine^", 0, 0, 256, u"Fine^"},
        {"a caret without parenthesis stays", u"a^b c", 0, 0, 256, u"a^b c"},
        {"an opening parenthesis never closed", u"x^flat(y", 0, 0, 256, u"x^flat(y"},
        {"an empty text", u"", 0, 0, 256, u""},
        {"a capacity of 5 keeps 4 units", u"Andante", 0, 0, 5, u"Anda"},
        {"a capacity of 0 writes nothing", u"Andante", 0, 0, 0, u"(untouched)"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Plain(row.raw, row.upper, row.fontTagsOnly, row.capacity), row.plain) << row.what;

    // The same conversion through the call that needs no buffer from the caller. The effect is
    // still on when the text ends, so the closing bracket has to come from the end of the text.
    TaviText block(W(u"^nfx(128)Dolce"), tag::BlockText);
    EXPECT_EQ(U16(block.GetPlainText(0).GetText()), u"<Dolce>");
}

TEST_F(Texts, TagsMatchExactlyAndOnlyBeforeAValueOrTheEnd) {
    EXPECT_TRUE(TaviText::IsFontTag(W(u"^font(Times)")));
    // A bare name is a tag too, since the text ends right after it. In the next line the name goes
    // on with another letter, so a match on the first letters alone would be wrong.
    EXPECT_TRUE(TaviText::IsFontTag(W(u"^size")));
    EXPECT_FALSE(TaviText::IsFontTag(W(u"^fonty(1)")));
    // Differs from the plain text conversion, which accepts ^Sharp for ^sharp.
    EXPECT_FALSE(TaviText::IsFontTag(W(u"^Font(Times)"))) << "case-sensitive";
    EXPECT_TRUE(TaviText::IsTextFontTag(W(u"^fontTxt(Times)")));
    // ^font passes the general test above but not the narrower one for ^fontTxt, so the two checks
    // cannot stand in for each other.
    EXPECT_FALSE(TaviText::IsTextFontTag(W(u"^font(Times)")));
    EXPECT_TRUE(TaviText::IsMusicFontTag(W(u"^fontMus(Notation)")));
}

// A block is stored as two records: the block itself under tag::Text with its own number, and its
// raw text under tag::BlockText with the number held in rawTextNumber. The test follows both
// through a first commit, a load and a second commit.
TEST_F(Texts, BlockAndRawTextCommitAndLoadTogether) {
    const utwobyte number = Committed(u"^font(Times)Presto");
    TaviText loaded(tag::BlockText, number, 1);
    ASSERT_TRUE(loaded.IsLoaded());
    // The block's field has 16 bits, so it holds the low word of the tag.
    EXPECT_EQ(loaded.textKind, utwobyte(tag::BlockText & 0xFFFF));
    EXPECT_EQ(loaded.RawText().Text(), u"^font(Times)Presto");
    // Read straight from the host: the record is the raw text with its commands and one
    // terminator, filed under the raw text number and not under the block's number.
    EXPECT_EQ(Host::Get().GetRecord(document, tag::BlockText, EDataID{{loaded.rawTextNumber, 0, 0, 0}}),
              Utf16Bytes(u"^font(Times)Presto"));

    // Eight units hold seven of the text and the terminator, so "^font(Times)Presto" is cut after
    // "^font(T".
    eUniChar16 raw[8];
    EXPECT_EQ(U16(loaded.GetRawText(raw, 8)), u"^font(T");

    // A changed text is saved under the same numbers.
    loaded.RawText().SetRawText(W(u"Lento"));
    ASSERT_TRUE(loaded.Commit());
    TaviText again(tag::BlockText, number, 1);
    EXPECT_EQ(again.RawText().Text(), u"Lento");
    // An equal number shows that the second commit wrote over the old raw text instead of creating
    // another record beside it.
    EXPECT_EQ(again.rawTextNumber, loaded.rawTextNumber);
}

TEST_F(Texts, ANewBlockNamingAnotherBlocksTextCommitsATextOfItsOwn) {
    TaviText other(tag::BlockText, Committed(u"Grave"), 1);
    ASSERT_TRUE(other.IsLoaded());
    // This block was never loaded, so the number it is given in the next line does not make the
    // text its own. A commit that wrote to that number would replace "Grave" in the other block,
    // which still refers to it.
    TaviText fresh(W(u"Vivace"), tag::BlockText);
    fresh.rawTextNumber = other.rawTextNumber; // as a record copied from the other block holds it
    ASSERT_TRUE(fresh.Commit());
    EXPECT_NE(fresh.rawTextNumber, other.rawTextNumber);
    EXPECT_EQ(TaviText(tag::BlockText, fresh.GetCmper1(), 1).RawText().Text(), u"Vivace");
    EXPECT_EQ(TaviText(tag::BlockText, other.GetCmper1(), 1).RawText().Text(), u"Grave");
}

TEST_F(Texts, EmptiedTextIsNotKeptUnlessAllowed) {
    const utwobyte kept = Committed(u"Coda");
    TaviText allowed(tag::BlockText, kept, 1);
    // The two setters differ only in what the commit does with an empty text: after this one the
    // raw record stays, holding just a terminator, while after SetRawText further down both
    // records go.
    allowed.RawText().SetRawTextAllowEmpty(W(u""));
    ASSERT_TRUE(allowed.Commit());
    TaviText reread(tag::BlockText, kept, 1);
    ASSERT_TRUE(reread.IsLoaded());
    EXPECT_NE(reread.rawTextNumber, 0) << "one terminator is kept";
    EXPECT_EQ(reread.RawText().Text(), u"");

    const utwobyte dropped = Committed(u"Coda");
    TaviText emptied(tag::BlockText, dropped, 1);
    // Taken before the commit, which sets the field to 0; without it the deleted raw record could
    // not be looked up afterwards.
    const utwobyte rawNumber = emptied.rawTextNumber;
    emptied.RawText().SetRawText(W(u""));
    // Deleting both records counts as a successful commit.
    ASSERT_TRUE(emptied.Commit());
    EXPECT_EQ(emptied.rawTextNumber, 0);
    EXPECT_FALSE(Host::Get().GetRecord(document, tag::BlockText, EDataID{{rawNumber, 0, 0, 0}}))
        << "the raw text is deleted";
    EXPECT_FALSE(Host::Get().GetRecord(document, tag::Text, EDataID{{dropped, 0, 0, 0}}))
        << "a block without text is not kept";
}

TEST_F(Texts, RawTextThatDoesNotLoadLeavesTheBlockWithoutText) {
    const utwobyte number = Committed(u"Vivace");
    TaviText block(tag::BlockText, number, 1);
    TaviEnigmaData& raw = block.RawText();
    // Removes only the raw text record. The stored block is not written again and still holds the
    // old number.
    ASSERT_TRUE(raw.Delete());
    TaviText reread(tag::BlockText, number, 1);
    EXPECT_TRUE(reread.IsLoaded()) << "the block itself loads";
    // Loading puts 0 in place of the number whose text could not be read, so the block behaves
    // like one that has no text, and its plain text is empty instead of an error.
    EXPECT_EQ(reread.rawTextNumber, 0);
    EXPECT_EQ(reread.GetPlainText(0).Length(), 0u);
}

TEST_F(Texts, RawTextFromADocumentNeedNotBeTerminated) {
    const utwobyte number = Committed(u"x");
    TaviText block(tag::BlockText, number, 1);
    // Writes the raw text without its final zero unit, so reading must stop at the size of the
    // record. The text also ends in an opening parenthesis, which makes the search for the closing
    // one run right up to that end.
    ASSERT_TRUE(Host::Get().PutRecord(document, tag::BlockText, EDataID{{block.rawTextNumber, 0, 0, 0}},
                                      Utf16Bytes(u"Grave^flat(", false)));
    TaviText reread(tag::BlockText, number, 1);
    EXPECT_EQ(reread.RawText().Text(), u"Grave^flat(");
    EXPECT_EQ(U16(reread.GetPlainText(0).GetText()), u"Grave^flat(");
}

// One TaviText object is moved from a block with text to one without. What it read for the first
// must not remain in it, neither the text nor the raw text number, or the next commit would write
// into the first block's text.
TEST_F(Texts, ABlockWithoutTextDoesNotKeepTheTextOfTheBlockReadBefore) {
    const utwobyte withText = Committed(u"Adagio");
    // The record is built by hand and put in through the host, because committing a block without
    // text would not keep it. The braces zero the fields that are not set below.
    EDTTextBlock25_4 bare{};
    bare.layout8 = 5;
    bare.textKind = utwobyte(tag::BlockText & 0xFFFF);
    std::vector<uint8_t> bytes(sizeof bare);
    std::memcpy(bytes.data(), &bare, sizeof bare);
    // The number right after the first block's, so that both LoadNext and a load by number plus
    // one arrive at it.
    const utwobyte withoutText = utwobyte(withText + 1);
    ASSERT_TRUE(Host::Get().PutRecord(document, tag::Text, EDataID{{withoutText, 0, 0, 0}}, bytes));

    struct Way {
        const char* what;
        // A plain function pointer is enough, as the lambdas capture nothing.
        tbool (*step)(TaviText&);
    } ways[] = {
        {"stepped to with LoadNext", [](TaviText& block) { return block.LoadNext(); }},
        {"loaded by number",
         [](TaviText& block) {
             block.SetCmper1(utwobyte(block.GetCmper1() + 1));
             // Clears the loaded state left from the first block, so that Load starts afresh with
             // the new number.
             block.SetLoaded(0);
             return block.Load();
         }},
    };
    for (const Way& way : ways) {
        TaviText block(tag::BlockText, withText, 1);
        // Kept for the check after the commit, when the object already describes the other block.
        const utwobyte adagioNumber = block.rawTextNumber;
        ASSERT_TRUE(way.step(block)) << way.what;
        ASSERT_EQ(block.GetCmper1(), withoutText) << way.what;
        EXPECT_EQ(block.RawText().Text(), u"") << way.what;
        EXPECT_EQ(block.GetPlainText(0).Length(), 0u) << way.what;

        // A text given to that block is a text of its own, not the other block's.
        block.RawText().SetRawText(W(u"Largo"));
        ASSERT_TRUE(block.Commit()) << way.what;
        EXPECT_NE(block.rawTextNumber, adagioNumber) << way.what;
        EXPECT_EQ(TaviText(tag::BlockText, withText, 1).RawText().Text(), u"Adagio") << way.what;
        EXPECT_EQ(TaviText(tag::BlockText, withoutText, 1).RawText().Text(), u"Largo") << way.what;
        // The commit above gave this block a text. Putting the bare record back lets the next way
        // start from a block without one.
        ASSERT_TRUE(Host::Get().PutRecord(document, tag::Text, EDataID{{withoutText, 0, 0, 0}}, bytes));
    }
}

TEST_F(Texts, DeleteRemovesTheRawTextAndTheBlock) {
    const utwobyte number = Committed(u"Tacet");
    TaviText block(tag::BlockText, number, 1);
    // Remembered before the deletion, so that the raw record can be looked for by its number
    // afterwards.
    const utwobyte rawNumber = block.rawTextNumber;
    ASSERT_TRUE(block.Delete());
    EXPECT_FALSE(Host::Get().GetRecord(document, tag::Text, EDataID{{number, 0, 0, 0}}));
    EXPECT_FALSE(Host::Get().GetRecord(document, tag::BlockText, EDataID{{rawNumber, 0, 0, 0}}));
}

TEST_F(Texts, CopyAttributesTakesFieldsAndTextButKeepsTheRawTextNumber) {
    TaviText source(W(u"Rit."), tag::BlockText);
    source.layout8 = 77;
    // A number that belongs to no stored text. If the target took it over, it would lose the link
    // to its own raw text.
    source.rawTextNumber = 41;
    const utwobyte number = Committed(u"Old");
    TaviText target(tag::BlockText, number, 1);
    const utwobyte keep = target.rawTextNumber;
    ASSERT_TRUE(target.CopyAttributes(source));
    EXPECT_EQ(target.layout8, 77);
    EXPECT_EQ(target.rawTextNumber, keep);
    EXPECT_EQ(target.RawText().Text(), u"Rit.");

    // An object of another class is refused with 0, and a pending exception is left that names the
    // method by its full signature, spacing included.
    TaviFont notABlock(1);
    EXPECT_EQ(target.CopyAttributes(notABlock), 0);
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_STREQ(Tavi::pException->GetWhere(), "virtual tbool TaviText::CopyAttributes(const TaviEnigmaData &)");
}

TEST_F(Texts, PlainComparisonIgnoresCommandsExactComparisonDoesNot) {
    // Each row builds two blocks and applies change, where there is one, to b only. same is the
    // answer expected of IsSame, exact that of IsSameExact. The second row is where they part:
    // both texts read "Allegro", but the raw commands name different fonts.
    struct Row {
        const char* what;
        std::u16string a, b;
        void (*change)(TaviText&);
        tbool same, exact;
    };
    const Row rows[] = {
        {"identical", u"Allegro", u"Allegro", nullptr, 1, 1},
        {"other font commands, same plain text", u"^font(Times)Allegro", u"^font(Courier)Allegro", nullptr, 1, 0},
        {"other plain text", u"Allegro", u"Adagio", nullptr, 0, 0},
        {"another layout word", u"Allegro", u"Allegro", [](TaviText& t) { t.layout16 = 5; }, 0, 0},
        {"flag 0x2000 counts only in exact comparison", u"Allegro", u"Allegro",
         [](TaviText& t) {
             t.layout20 = 1;
             t.flags = TaviText::kGuardedValueFlag;
         },
         0, 0},
    };
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    for (const Row& row : rows) {
        TaviText a(W(row.a), tag::BlockText), b(W(row.b), tag::BlockText);
        if (row.change) row.change(b);
        EXPECT_EQ(a.IsSame(b, cache), row.same) << row.what;
        EXPECT_EQ(a.IsSameExact(b, cache), row.exact) << row.what;
    }

    // The guarded value: compared in exact comparison when both carry flag 0x2000.
    TaviText a(W(u"x"), tag::BlockText), b(W(u"x"), tag::BlockText);
    // Both blocks get the same flag and the same word at +20, so the guarded values 1 and 2 are
    // all that tells them apart. IsSame passes over them, IsSameExact does not. Later the word is
    // set to -1 in both, which keeps the word itself equal while the values drop out.
    for (TaviText* t : {&a, &b}) {
        t->layout20 = 1;
        t->flags = TaviText::kGuardedValueFlag;
    }
    a.guardedValue = 1;
    b.guardedValue = 2;
    EXPECT_TRUE(a.IsSame(b, cache));
    EXPECT_FALSE(a.IsSameExact(b, cache));
    a.layout20 = b.layout20 = -1; // a negative word at +20 leaves the value out
    EXPECT_TRUE(a.IsSameExact(b, cache));
}

TEST_F(Texts, FirstFontIsReadAndReplacedOnlyWhenItDiffers) {
    // The font has to be known to the document before the name in the command can be turned into a
    // number.
    simhost::DocumentServices::Get().AddFont(document, u"Garamond"); // font 5
    TaviText block(W(u"^fontTxt(Garamond)^size(14)^nfx(1)Cantabile"), tag::BlockText);
    TaviFont font(0);
    // The answer tells which kind of command set the font: 1 here for ^fontTxt, 2 further down for
    // ^fontMus. Font, size and effects are filled in from the commands at the start of the text.
    EXPECT_EQ(block.GetFirstFontInfo(font), 0x1) << "a text-font command";
    EXPECT_EQ(font.font, 5);
    EXPECT_EQ(font.size, 14);
    EXPECT_EQ(font.effects, 1);

    EXPECT_EQ(block.SetFirstFontInfoTo(5, 14, 1, 1), 0) << "already that font";
    EXPECT_EQ(block.RawText().Text(), u"^fontTxt(Garamond)^size(14)^nfx(1)Cantabile");

    // Now the font, size and effects all differ. The three leading commands are written anew, with
    // font 1 given by its name Times, and the words after them stay untouched.
    EXPECT_EQ(block.SetFirstFontInfoTo(1, 10, 2, 0), 1);
    EXPECT_EQ(block.RawText().Text(), u"^font(Times)^size(10)^nfx(2)Cantabile");

    TaviText music(W(u"^fontMus(Font3,0)^size(24)x"), tag::BlockText);
    EXPECT_EQ(music.GetFirstFontInfo(font), 0x2);
    EXPECT_EQ(font.font, 3);

    TaviText plain(W(u"Cantabile"), tag::BlockText);
    ETextStyle style{};
    // The string is held in a variable because the check below compares addresses, not characters:
    // the parser must answer the very pointer it was given, which needs storage that outlives the
    // call.
    const std::u16string cantabile = u"Cantabile";
    const eUniChar16* text = W(cantabile);
    EXPECT_EQ(TaviUtil::ZEPH_ParseLeadingFontCaretCommands(style, text, tag::BlockText, nullptr, nullptr), text)
        << "a text without font commands answers its own start";
    EXPECT_TRUE(block.TextHasSameFirstFontAndFollowingText(block));
    EXPECT_FALSE(block.TextHasSameTextStyle(plain));
}

TEST_F(Texts, SearchAndReplaceScansOnAfterEachReplacement) {
    TaviText block(W(u"banana"), tag::BlockText);
    EXPECT_TRUE(block.SearchFor("nan"));
    // An empty search string is found in the text.
    EXPECT_TRUE(block.SearchFor(""));
    EXPECT_FALSE(block.SearchFor("x"));
    // Each of the three letters "a" becomes "aa": b-aa-n-aa-n-aa. The answer is 1 for a changed
    // text, not the count of 3. Scanning goes on behind the inserted text; otherwise the new
    // letters would match again without end.
    EXPECT_EQ(block.SearchAndReplace("a", "aa"), 1);
    EXPECT_EQ(block.RawText().Text(), u"baanaanaa") << "the replacement is not searched again";
    EXPECT_EQ(block.SearchAndReplace("q", "z"), 0);
    EXPECT_EQ(block.RawText().Text(), u"baanaanaa");
    TaviText accents(W(u"D\u00e9cembre"), tag::BlockText);
    // Search strings are UTF-8 while the text has 16-bit units: the two bytes C3 A9 stand for the
    // single unit U+00E9 and are replaced as one character.
    EXPECT_EQ(accents.SearchAndReplace("\xC3\xA9", "e"), 1);
    EXPECT_EQ(accents.RawText().Text(), u"Decembre");
}

TEST_F(Texts, WhiteSpaceIsJudgedOnThePlainText) {
    // The font command disappears from the plain text and leaves only spacing. ^flat() in the last
    // check inserts a "b", so that text is not blank although it shows no other letters.
    EXPECT_TRUE(TaviText(W(u" \t^font(Times)\r\n"), tag::BlockText).IsTextAllWhiteSpace());
    EXPECT_TRUE(TaviText(W(u""), tag::BlockText).IsTextAllWhiteSpace());
    EXPECT_FALSE(TaviText(W(u" ^flat() "), tag::BlockText).IsTextAllWhiteSpace());
}

TEST_F(Texts, BlockTravelsThroughItsSerializationAndBoundsItsText) {
    TaviText source(W(u"Maestoso"), tag::BlockText);
    source.layout12 = 9;
    // The size has to be asked for first, since the caller provides the buffer.
    std::vector<uint8_t> blob(size_t(source.GetSerializedSize()));
    ASSERT_TRUE(source.GetSerialized(blob.data(), fourbyte(blob.size()), 0));
    TaviText target;
    target.rawTextNumber = 33;
    ASSERT_TRUE(target.PutSerialized(blob.data(), fourbyte(blob.size())));
    EXPECT_EQ(target.layout12, 9);
    EXPECT_EQ(target.rawTextNumber, 33) << "the numbers stay the target's";
    EXPECT_EQ(target.RawText().Text(), u"Maestoso");

    // A raw-text field without terminator (outside input) is read within its size.
    const std::u16string unterminated = u"Largo";
    // Sizes are given in bytes: five units make 10, with no zero among them. Looking for a
    // terminator would read on behind the string.
    ASSERT_TRUE(target.PutField(2, 2, unterminated.data(), fourbyte(unterminated.size() * 2)));
    EXPECT_EQ(target.RawText().Text(), u"Largo");
    EXPECT_EQ(target.GetFieldSize(3, 2), 0) << "two fields only";
    EXPECT_EQ(target.PutField(3, 2, unterminated.data(), 2), 0);
}

} // namespace

namespace {

TEST_F(Texts, BlockIsCopiedIntoAnotherDocumentWithItsTextAndEnclosure) {
    // The source: a block with text and an enclosure shape.
    TaviShape shape(0);
    ASSERT_TRUE(shape.SetNewSize(140));
    // A byte pattern by which the copied shape can be recognized later in the target document.
    std::memset(shape.DataBuffer(), 0x5A, 140);
    ASSERT_TRUE(shape.Commit());
    TaviText made(W(u"^font(Times)Allegro"), tag::BlockText);
    made.enclosureShape = shape.GetCmper1();
    ASSERT_TRUE(made.Commit());

    TaviEnigmaCache cache{TaviPartView(TaviDoc(document), 0)};
    TaviText cached(tag::BlockText, made.GetCmper1(), 1);
    // Cached while the source document is still current; the copy below is made after the switch
    // to the target.
    ASSERT_TRUE(cached.CacheThis(cache, 1, 1));

    const twobyte target = Host::Get().NewDocument("Target");                                       // current
    // Shape 1 is occupied before the copy, so a copied shape may neither overwrite it nor be
    // confused with it.
    Host::Get().PutRecord(target, tag::Shape, EDataID{{1, 0, 0, 0}}, std::vector<uint8_t>(140, 1)); // taken number
    // Built without loading: it carries only the block's number, and the target document has no
    // block committed by this test yet.
    TaviText source(tag::BlockText, made.GetCmper1(), 0);
    TaviText copy;
    ASSERT_TRUE(copy.CopyWithDependents(source, cache, 0, 1, nullptr, 1));
    TaviText reread(tag::BlockText, copy.GetCmper1(), 1);
    EXPECT_EQ(reread.RawText().Text(), u"^font(Times)Allegro");
    ASSERT_NE(reread.enclosureShape, 0);
    EXPECT_NE(reread.enclosureShape, 1) << "a new shape, not the target's own shape 1";
    // The bytes settle whose shape the copy refers to: 0x5A comes from the source, while the
    // target's own shape is filled with 1.
    EXPECT_EQ(Host::Get().GetRecord(target, tag::Shape, EDataID{{reread.enclosureShape, 0, 0, 0}}),
              std::vector<uint8_t>(140, 0x5A));

    // Across documents the enclosures compare through the cache; another text is another block.
    TaviText fromCache(tag::BlockText, made.GetCmper1(), 0);
    EDataID at{};
    twobyte copied = 0;
    ASSERT_TRUE(fromCache.LoadFromCache(cache, at, copied));
    EXPECT_EQ(fromCache.RawText().Text(), u"^font(Times)Allegro");
    EXPECT_TRUE(reread.IsSame(fromCache, cache));
    // Changed in memory only. Without a commit the comparison already sees the new text, so it
    // works on the object and not on the stored record.
    reread.RawText().SetRawText(W(u"Presto"));
    EXPECT_FALSE(reread.IsSame(fromCache, cache));
}

TEST_F(Texts, SerializedPlainTextLeavesTheLeadingFontsOut) {
    TaviRawText raw(tag::BlockText, 0);
    raw.SetRawText(W(u"^fontTxt(Times)^size(12)Dolce"));
    std::vector<eUniChar16> out(16, 0xEEEE);
    // The count is in bytes and includes the terminator: "Dolce" has 5 units, plus 1 makes 6, or
    // 12 bytes. The leading font commands are not counted.
    EXPECT_EQ(raw.GetPlainTextForSerialization(out.data(), fourbyte(out.size() * 2)), 12);
    EXPECT_EQ(U16(out.data()), u"Dolce");
    // A null text drops the buffer altogether, yet the call below must still work and treat it as
    // empty.
    raw.SetRawText(nullptr);
    EXPECT_EQ(raw.DataBuffer(), nullptr);
    out.assign(4, 0xEEEE);
    EXPECT_EQ(raw.GetPlainTextForSerialization(out.data(), 1), 2) << "an empty text needs 2 bytes";
    EXPECT_EQ(out[0], 0xEEEE) << "and is not written into 1 byte";
}

} // namespace
