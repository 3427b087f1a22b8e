// Text and shape expression definitions: loading and committing with text block and enclosure,
// the delete rule, loose and strict comparison, the search for an equal definition, category rules
// on creation, the fixed-size font correction, and copies into another document.
#include "DefinitionFixture.h"

#include "markings/TaviFont.h"
#include "markings/TaviMarkingCategory.h"
#include "markings/TaviShape.h"
#include "markings/TaviShapeExpression.h"
#include "records/TaviEnigmaCache.h"
#include "score/TaviPartView.h"
#include "simhost/Documents.h"

#include <cmath>

namespace {

using namespace definitions;
using simhost::Host;

class TextExpressions : public DefinitionTest {};

TEST_F(TextExpressions, CommittedDefinitionLoadsWithItsTextDescriptionAndEnclosure) {
    TaviTextExpression made(TaviEnigmaData::kNewRecord, W(u"^fontTxt(Times)Allegro"));
    EXPECT_EQ(int(made.Record()->hAlign), 3) << "a new definition is placed at an EDU position";
    EXPECT_EQ(int(made.Record()->position24), 2);
    ASSERT_TRUE(made.SetDescription(W(u"fast")));
    made.SetFlags(made.GetFlags() | kExprHasEnclosure);
    std::memset(made.GetEnclosure().DataBuffer(), 0x11, sizeof(EDTEnclosure25_4));
    ASSERT_TRUE(made.Commit());
    const utwobyte number = made.GetCmper1();
    ASSERT_NE(number, TaviEnigmaData::kNewRecord);

    const auto stored = Host::Get().GetRecord(document, tag::TextExpression, Key(number));
    ASSERT_TRUE(stored);
    // The description is stored behind the 34 fixed bytes as two-byte characters: "fast" has 4
    // plus a terminator, which gives 34 + 10 = 44.
    EXPECT_EQ(stored->size(), 34u + 2 * 5) << "the fixed part and the terminated description";
    EXPECT_EQ(Host::Get().GetRecord(document, tag::ExpressionEnclosure, Key(number)), std::vector<uint8_t>(24, 0x11));

    TaviTextExpression loaded(number);
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(loaded.Text(), u"^fontTxt(Times)Allegro");
    EXPECT_EQ(loaded.GetDescription(), u"fast");
    EXPECT_TRUE(loaded.HasEnclosure());
    EXPECT_EQ(loaded.GetEnclosure().IsLoaded(), 1);

    // Changed and committed again: saved in place, the text block kept.
    ASSERT_TRUE(loaded.SetDescription(W(u"faster still")));
    loaded.GetTextBlock().RawText().SetRawText(W(u"^fontTxt(Times)Presto"));
    ASSERT_TRUE(loaded.Commit());
    TaviTextExpression again(number);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.Text(), u"^fontTxt(Times)Presto");
    EXPECT_EQ(again.GetDescription(), u"faster still");
    // One definition and one text, as before the second commit, so both were overwritten under
    // their old numbers. The definition's record had to grow for this, from 5 stored characters of
    // description to 13, terminators included.
    EXPECT_EQ(Host::Get().RecordCount(document, tag::TextExpression), 1u);
    EXPECT_EQ(Host::Get().RecordCount(document, tag::Text), 1u);
}

TEST_F(TextExpressions, DefinitionWhoseTextBlockIsMissingDoesNotLoad) {
    const utwobyte number = Definition(u"Largo");
    TaviTextExpression definition(number);
    ASSERT_TRUE(definition.Load());
    // The block goes, but the definition's record stays and still names it. Load follows that
    // reference and fails, while TestLoad, which stops at the record, succeeds.
    ASSERT_TRUE(definition.GetTextBlock().Delete());
    TaviTextExpression reread(number);
    EXPECT_FALSE(reread.Load());
    EXPECT_TRUE(reread.TestLoad()) << "the record alone is there";
}

TEST_F(TextExpressions, ADefinitionWhoseTextIsEmptyLeavesNoBlockBehindWhenCommitted) {
    const utwobyte number = Definition(u"Adagio");
    TaviTextExpression definition(number);
    ASSERT_TRUE(definition.Load());
    // The document keeps an empty text: one terminator.
    ASSERT_TRUE(Host::Get().PutRecord(document, tag::ExpressionText, Key(definition.GetTextBlock().rawTextNumber),
                                      std::vector<uint8_t>(2, 0)));

    // A new object is needed to see the emptied text, since the one loaded above was filled before
    // the record was replaced.
    TaviTextExpression emptyText(number);
    ASSERT_TRUE(emptyText.Load());
    ASSERT_TRUE(emptyText.SetDescription(W(u"slow")));
    ASSERT_TRUE(emptyText.Commit());
    // The empty text goes with its block, and the definition names none: nothing is left that
    // no definition names.
    TaviTextExpression reread(number);
    ASSERT_TRUE(reread.Load());
    // Number 0 stands for no text block, so the definition still loads, unlike one that names a
    // block which has been removed.
    EXPECT_EQ(reread.Record()->textBlock, 0);
    EXPECT_EQ(reread.GetDescription(), u"slow");
    EXPECT_EQ(Host::Get().RecordCount(document, tag::Text), 0u);
    EXPECT_EQ(Host::Get().RecordCount(document, tag::ExpressionText), 0u);
}

TEST_F(TextExpressions, OnlyTheLastDefinitionCanBeDeleted) {
    const utwobyte first = Definition(u"one");
    const utwobyte second = Definition(u"two");
    TaviTextExpression earlier(first);
    ASSERT_TRUE(earlier.Load());
    // With a second definition after it, this one is not the last, so Delete refuses without
    // removing anything: the count stays at 2 and an error is left pending.
    EXPECT_FALSE(earlier.Delete());
    EXPECT_EQ(PendingText(), "Cannot delete expression definitions due to Finale limitation.");
    EXPECT_EQ(PendingWhere(), "virtual tbool TaviTextExpression::Delete()");
    EXPECT_EQ(Host::Get().RecordCount(document, tag::TextExpression), 2u);
    // The pending exception is a heap object that the test has to free. Setting the pointer to
    // null keeps it from dangling and lets the second delete start without an error pending.
    delete Tavi::pException;
    Tavi::pException = nullptr;

    TaviTextExpression last(second);
    ASSERT_TRUE(last.Load());
    ASSERT_TRUE(last.Delete());
    EXPECT_EQ(Host::Get().RecordCount(document, tag::TextExpression), 1u);
    EXPECT_EQ(Host::Get().RecordCount(document, tag::Text), 1u) << "its text block went with it";
    EXPECT_EQ(Host::Get().RecordCount(document, tag::ExpressionText), 1u);
}

TEST_F(TextExpressions, ADefinitionReadWithoutItsEnclosureStillDeletesIt) {
    TaviTextExpression made(TaviEnigmaData::kNewRecord, W(u"sfz"));
    // The flag alone is enough for Commit to store an enclosure record; its bytes are not set
    // here.
    made.SetFlags(made.GetFlags() | kExprHasEnclosure);
    ASSERT_TRUE(made.Commit());
    ASSERT_EQ(Host::Get().RecordCount(document, tag::ExpressionEnclosure), 1u);

    TaviTextExpression recordOnly(made.GetCmper1());
    // TestLoad reads the record and not the enclosure, so this object has to delete an enclosure
    // that it has never read.
    ASSERT_TRUE(recordOnly.TestLoad());
    ASSERT_TRUE(recordOnly.Delete());
    EXPECT_EQ(Host::Get().RecordCount(document, tag::TextExpression), 0u);
    EXPECT_EQ(Host::Get().RecordCount(document, tag::ExpressionEnclosure), 0u) << "no enclosure without definition";
}

TEST_F(TextExpressions, LooseComparisonIgnoresDescriptionAndFontsButNotPlainTextOrAlignment) {
    PutCategory(document, {1, 1, u"Dynamics"});
    PutCategory(document, {2, 2, u"Tempo"});
    struct Row {
        const char* what;
        std::u16string text;
        std::u16string description;
        int16_t alignment;
        utwobyte category;
        tbool same;
        tbool exact;
    };
    // The last two columns are the results of the loose and the strict comparison. A strict match
    // is also a loose one, so no row has 0 followed by 1. The description "e" has the length of
    // "d", so comparing record sizes alone would not tell them apart.
    const Row rows[] = {
        {"identical", u"^fontTxt(Times)mf", u"d", 3, 1, 1, 1},
        {"another description", u"^fontTxt(Times)mf", u"other", 3, 1, 1, 0},
        {"another description of the same length", u"^fontTxt(Times)mf", u"e", 3, 1, 1, 0},
        {"other font commands", u"^fontTxt(Courier)mf", u"d", 3, 1, 1, 0},
        {"another plain text", u"^fontTxt(Times)ff", u"d", 3, 1, 0, 0},
        {"another alignment", u"^fontTxt(Times)mf", u"d", 5, 1, 0, 0},
        {"another category", u"^fontTxt(Times)mf", u"d", 3, 2, 0, 0},
        {"no category", u"^fontTxt(Times)mf", u"d", 3, 0, 0, 0},
    };
    TaviTextExpression base(TaviEnigmaData::kNewRecord, W(u"^fontTxt(Times)mf"));
    base.SetDescription(W(u"d"));
    base.SetCategoryID(1);
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    for (const Row& row : rows) {
        TaviTextExpression other(TaviEnigmaData::kNewRecord, W(row.text));
        other.SetDescription(W(row.description));
        other.Record()->hAlign = row.alignment;
        other.SetCategoryID(row.category);
        EXPECT_EQ(base.IsSame(other, cache), row.same) << row.what;
        EXPECT_EQ(base.IsSameExact(other, cache), row.exact) << row.what;
    }
    TaviShapeExpression shape(TaviEnigmaData::kNewRecord);
    // A text definition cannot be compared with a shape definition: the failed cast gives false
    // and also leaves an error pending.
    EXPECT_FALSE(base.IsSame(shape, cache));
    EXPECT_EQ(PendingText(), "dynamic_cast failed.");
}

TEST_F(TextExpressions, StrictComparisonTakesTheValueWordOnlyWhenItIsInUse) {
    struct Row {
        const char* what;
        utwobyte flags;
        int16_t value;
        utwobyte otherFlags;
        int16_t otherValue;
        tbool exact;
    };
    // A value is in use when the flag is set and the word is not zero, so the flag with 0 equals
    // no flag with 0. The last row shows that unused words count too: 4 against 5 is not an exact
    // match though neither flag is set.
    const Row rows[] = {
        {"equal values in use", kExprValueInUse, 4, kExprValueInUse, 4, 1},
        {"different values in use", kExprValueInUse, 4, kExprValueInUse, 5, 0},
        {"in use on one side only", kExprValueInUse, 4, 0, 4, 0},
        {"a zero value counts as not in use", kExprValueInUse, 0, 0, 0, 1},
        {"different values not in use", 0, 4, 0, 5, 0},
    };
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    for (const Row& row : rows) {
        TaviTextExpression a(TaviEnigmaData::kNewRecord, W(u"x")), b(TaviEnigmaData::kNewRecord, W(u"x"));
        a.SetFlags(row.flags);
        a.Record()->value = row.value;
        b.SetFlags(row.otherFlags);
        b.Record()->value = row.otherValue;
        EXPECT_EQ(a.IsSameExact(b, cache), row.exact) << row.what;
        // The loose comparison holds in every row, so neither the value word nor its flag takes
        // part in it.
        EXPECT_TRUE(a.IsSame(b, cache)) << row.what;
    }
}

TEST_F(TextExpressions, MatchingDefinitionIsFoundInTheSameCategory) {
    PutCategory(document, {1, 1, u"Dynamics"});
    PutCategory(document, {2, 2, u"Tempo"});
    // The order of creation matters. This one has the wanted text but the wrong category, and the
    // loose match is made before the exact one, so a search that took the first acceptable
    // definition would return a wrong number.
    Definition(u"^fontTxt(Times)p", u"soft", 2);
    const utwobyte loose = Definition(u"^fontTxt(Courier)p", u"soft", 1);
    const utwobyte exact = Definition(u"^fontTxt(Times)p", u"soft", 1);
    const utwobyte plain = Definition(u"^fontTxt(Times)p", u"soft");

    TaviTextExpression wanted(TaviEnigmaData::kNewRecord, W(u"^fontTxt(Times)p"));
    wanted.SetDescription(W(u"soft"));
    wanted.SetCategoryID(1);
    // With 1 a strict match is required; with 0 the search falls back to a loose match when there
    // is no strict one.
    EXPECT_EQ(wanted.FindMatchingExpressionID(1), exact);
    EXPECT_EQ(wanted.FindMatchingExpressionID(0), exact) << "a strict match wins over an earlier loose one";

    wanted.SetDescription(W(u"other"));
    EXPECT_EQ(wanted.FindMatchingExpressionID(0), loose) << "no strict match: the first loose one";
    EXPECT_EQ(wanted.FindMatchingExpressionID(1), TaviTextExpression::kNoMatch);

    // With no category set, the search returns the definition made without one, although an
    // earlier definition in category 1 agrees in text and description.
    TaviTextExpression uncategorized(TaviEnigmaData::kNewRecord, W(u"^fontTxt(Times)p"));
    uncategorized.SetDescription(W(u"soft"));
    EXPECT_EQ(uncategorized.FindMatchingExpressionID(1), plain);
}

TEST_F(TextExpressions, CreateOfACopiedDefinitionKeepsOnlyTheCategorySettingsThatHold) {
    CategorySpec tempo{2, 2, u"Tempo", {1, 12, 0}, kCatFontsApply | kCatPositioningApplies, {1, 3, 0, 2, 0, 0}};
    PutCategory(document, tempo);
    struct Row {
        const char* what;
        utwobyte category;
        std::u16string text;
        int16_t justify;
        utwobyte expectedWord;
    };
    // The category word holds the category number and the two use bits together: 2 | both is
    // category 2 with its fonts and its positioning in use.
    const utwobyte both = kExprUsesCatFonts | kExprUsesCatPositioning;
    // The two bits are judged separately. Size 14 against the category's 12 clears the font bit
    // alone, and justification 2 clears the positioning bit alone. For category 9, which has no
    // record here, the whole word becomes 0, bits included.
    const Row rows[] = {
        {"font and positioning as the category's", 2, u"^fontTxt(Times)^size(12)^nfx(0)Lento", 1, utwobyte(2 | both)},
        {"another size drops the font bit", 2, u"^fontTxt(Times)^size(14)^nfx(0)Lento", 1,
         utwobyte(2 | kExprUsesCatPositioning)},
        {"another justification drops the positioning bit", 2, u"^fontTxt(Times)^size(12)^nfx(0)Lento", 2,
         utwobyte(2 | kExprUsesCatFonts)},
        {"a category missing here is dropped", 9, u"^fontTxt(Times)^size(12)^nfx(0)Lento", 1, 0},
    };
    for (const Row& row : rows) {
        TaviTextExpression copy(TaviEnigmaData::kNewRecord, W(row.text));
        copy.SetCategoryWord(utwobyte(row.category | both));
        copy.Record()->hJustify = row.justify;
        // This mark makes Commit check the word against the category in the current document.
        // Without it, as for the definition made after the loop, size 14 passes with both bits
        // kept.
        copy.SetFromOtherDocument(1);
        ASSERT_TRUE(copy.Commit()) << row.what;
        TaviTextExpression stored(copy.GetCmper1());
        ASSERT_TRUE(stored.Load()) << row.what;
        EXPECT_EQ(stored.GetCategoryWord(), row.expectedWord) << row.what;
    }
    TaviTextExpression own(TaviEnigmaData::kNewRecord, W(u"^fontTxt(Times)^size(14)^nfx(0)Lento"));
    own.SetCategoryWord(utwobyte(2 | both));
    ASSERT_TRUE(own.Commit());
    EXPECT_EQ(own.GetCategoryWord(), utwobyte(2 | both)) << "a definition made here keeps what it is given";
}

TEST_F(TextExpressions, FixedSizeTextIsShiftedByTheScalingDifference) {
    EMeasureMetrics metrics{};
    metrics.scale14 = 20000;
    metrics.scale18 = 10000;
    TaviFont font(0);
    font.font = 1;
    font.size = 12;
    const double width = font.StringWidth(W(u"Rit."));
    // A width of 0 would make every expected shift 0, and the rows would prove nothing.
    ASSERT_GT(width, 0);
    // Both steps round to whole units, and the expected values depend on rounding in the same
    // places. With a width of 41, e is 21 and f is 11, so right-justified text shifts by 10 and
    // centred text by half of that, 5.
    const double e = std::round(width / 2.0);
    const double f = std::round(0.5 * e);
    struct Row {
        const char* what;
        std::u16string text;
        int16_t justify;
        fourbyte expected;
    };
    // The 64 in nfx marks the fixed size: the last row differs from the first in that number alone
    // and is not shifted. Left-justified text has a shift of 0 even at a fixed size.
    const Row rows[] = {
        {"centred fixed size", u"^font(Times)^size(12)^nfx(64)Rit.", 1, fourbyte(std::lround(0.5 * (e - f)))},
        {"right fixed size", u"^font(Times)^size(12)^nfx(64)Rit.", 2, fourbyte(std::lround(e - f))},
        {"left fixed size", u"^font(Times)^size(12)^nfx(64)Rit.", 0, 0},
        {"centred, not fixed size", u"^font(Times)^size(12)^nfx(0)Rit.", 1, 0},
    };
    for (const Row& row : rows) {
        TaviTextExpression definition(TaviEnigmaData::kNewRecord, W(row.text));
        definition.Record()->hJustify = row.justify;
        EXPECT_EQ(definition.GetAdjustmentForAbsFonts(metrics), row.expected) << row.what;
    }
    TaviTextExpression definition(TaviEnigmaData::kNewRecord, W(u"^font(Times)^size(12)^nfx(64)Rit."));
    // Right justification gave a shift with the metrics above, so a 0 here comes from the metrics
    // and not from the definition.
    definition.Record()->hJustify = 2;
    metrics.scale14 = 0;
    EXPECT_EQ(definition.GetAdjustmentForAbsFonts(metrics), 0) << "unusable metrics shift nothing";
    EXPECT_EQ(definition.GetAdjustmentForAbsFonts(1, 1), 0) << "a measure without metrics shifts nothing";
}

// Copies into a second document whose font table and records are numbered otherwise.
class DefinitionCopies : public DefinitionTest {
protected:
    // Garamond is font 5 in the source, but 5 is Bodoni in the target, so a font number copied
    // unchanged would name the wrong font. The target has one category, so a copied one becomes
    // number 2 there, not 3.
    void SetUp() override {
        DefinitionTest::SetUp();
        simhost::DocumentServices::Get().AddFont(document, u"Garamond"); // font 5 here
        PutCategory(document, {3, 5, u"Moods", {5, 11, 0}, kCatFontsApply});
        target = Host::Get().NewDocument("Target");
        PutCategory(target, {1, 1, u"Dynamics"});
        simhost::DocumentServices::Get().AddFont(target, u"Bodoni");   // font 5 there
        simhost::DocumentServices::Get().AddFont(target, u"Garamond"); // font 6 there
        Host::Get().SetCurrentDocument(document);
    }
    twobyte target = 0;
};

TEST_F(DefinitionCopies, TextDefinitionBringsItsTextEnclosureAndCategory) {
    TaviTextExpression made(TaviEnigmaData::kNewRecord, W(u"^fontTxt(Garamond)dolce"));
    made.SetDescription(W(u"sweet"));
    made.SetCategoryID(3);
    made.SetFlags(kExprHasEnclosure);
    std::memset(made.GetEnclosure().DataBuffer(), 0x22, sizeof(EDTEnclosure25_4));
    ASSERT_TRUE(made.Commit());

    // The cache is bound to the source by an explicit document, so it still stands for the source
    // after the current document changes. The definition has to be cached before that switch.
    TaviEnigmaCache cache{TaviPartView(TaviDoc(document), 0)};
    TaviTextExpression cached(made.GetCmper1());
    ASSERT_TRUE(cached.Load());
    ASSERT_TRUE(cached.CacheThis(cache, 1, 1));

    Host::Get().SetCurrentDocument(target);
    Definition(u"taken"); // number 1 is taken here
    // Neither object is loaded. In the target the source's number can belong to another
    // definition, so the content has to come from the cache: the text read back is "dolce", not
    // "taken".
    TaviTextExpression source(made.GetCmper1()), copy(TaviEnigmaData::kNewRecord);
    ASSERT_TRUE(copy.CopyWithDependents(source, cache, 0, 1, nullptr, 1)) << PendingWhere() << PendingText();
    EXPECT_EQ(int(copy.GetCmper1()), 2);

    TaviTextExpression reread(copy.GetCmper1());
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.Text(), u"^fontTxt(Garamond)dolce");
    EXPECT_EQ(reread.GetDescription(), u"sweet");
    EXPECT_EQ(Host::Get().GetRecord(target, tag::ExpressionEnclosure, Key(2)), std::vector<uint8_t>(24, 0x22));
    ASSERT_EQ(int(reread.GetCategoryID()), 2) << "the category is new in the target";
    TaviMarkingCategory category(2);
    ASSERT_TRUE(category.Load());
    EXPECT_EQ(category.GetName(), u"Moods");
    EXPECT_EQ(int(category.GetType()), 5);
    EXPECT_EQ(int(category.textFont.font), 6) << "Garamond as the target numbers it";

    // The same definition compares equal across the documents; a changed one does not.
    TaviTextExpression fromSource(made.GetCmper1());
    EDataID at{};
    twobyte copied = 0;
    ASSERT_TRUE(fromSource.LoadFromCache(cache, at, copied));
    // Strict equality holds although the category is number 2 on one side and 3 on the other, so
    // equal category numbers are not what the comparison asks for across documents.
    EXPECT_TRUE(reread.IsSameExact(fromSource, cache));
    reread.SetDescription(W(u"sour"));
    EXPECT_FALSE(reread.IsSameExact(fromSource, cache));
    EXPECT_TRUE(reread.IsSame(fromSource, cache));

    // A second copy of the same source finds the first one.
    TaviTextExpression second(TaviEnigmaData::kNewRecord);
    ASSERT_TRUE(second.CopyWithDependents(source, cache, 0, 1, nullptr, 1));
    // The number is 2 again and the target still has two definitions, so the second copy reused
    // the stored one instead of creating another.
    EXPECT_EQ(int(second.GetCmper1()), 2);
    EXPECT_EQ(Host::Get().RecordCount(target, tag::TextExpression), 2u);
}

TEST_F(DefinitionCopies, ValueWordsMayDifferAcrossDocumentsWhenThisDefinitionUsesOne) {
    TaviTextExpression made(TaviEnigmaData::kNewRecord, W(u"x"));
    made.SetFlags(kExprValueInUse);
    made.Record()->value = 7;
    ASSERT_TRUE(made.Commit());
    TaviEnigmaCache cache{TaviPartView(TaviDoc(document), 0)};
    ASSERT_TRUE(made.CacheThis(cache, 1, 1));
    Host::Get().SetCurrentDocument(target);
    TaviTextExpression fromSource(made.GetCmper1());
    EDataID at{};
    twobyte copied = 0;
    ASSERT_TRUE(fromSource.LoadFromCache(cache, at, copied));

    TaviTextExpression here(TaviEnigmaData::kNewRecord, W(u"x"));
    // Both sides have their value in use, so 9 against 7 still counts as an exact match here,
    // where it would not within one document.
    here.SetFlags(kExprValueInUse);
    here.Record()->value = 9;
    EXPECT_TRUE(here.IsSameExact(fromSource, cache)) << "values are numbered per document";
    // With the flag cleared, one side uses a value and the other does not, and that remains a
    // difference even across documents.
    here.SetFlags(0);
    here.Record()->value = 0;
    EXPECT_FALSE(here.IsSameExact(fromSource, cache));
}

TEST_F(DefinitionCopies, ValueWordsNotInUseMustBeEqualAcrossDocuments) {
    TaviTextExpression made(TaviEnigmaData::kNewRecord, W(u"x"));
    // No flag is set, so 7 is a value not in use. It is cached with the definition all the same,
    // and the strict comparison takes it literally: 7 matches 7, and 9 does not.
    made.Record()->value = 7;
    ASSERT_TRUE(made.Commit());
    TaviEnigmaCache cache{TaviPartView(TaviDoc(document), 0)};
    ASSERT_TRUE(made.CacheThis(cache, 1, 1));
    Host::Get().SetCurrentDocument(target);
    TaviTextExpression fromSource(made.GetCmper1());
    EDataID at{};
    twobyte copied = 0;
    ASSERT_TRUE(fromSource.LoadFromCache(cache, at, copied));

    TaviTextExpression here(TaviEnigmaData::kNewRecord, W(u"x"));
    here.Record()->value = 7;
    EXPECT_TRUE(here.IsSameExact(fromSource, cache));
    here.Record()->value = 9;
    EXPECT_FALSE(here.IsSameExact(fromSource, cache)) << "neither definition has its value in use";
}

TEST_F(DefinitionCopies, ShapeDefinitionBringsItsShapeAndCategoryAndIsMarkedAsCopied) {
    TaviShape drawn(0);
    ASSERT_TRUE(drawn.SetNewSize(140));
    std::memset(drawn.DataBuffer(), 0x33, 140);
    ASSERT_TRUE(drawn.Commit());
    TaviShapeExpression made(TaviEnigmaData::kNewRecord);
    EXPECT_TRUE(made.flags & kExprHasEnclosure) << "set on a new definition";
    made.shape = drawn.GetCmper1();
    made.SetCategoryID(3);
    // A new definition starts with the flag set. Clearing it here means that a flag found on the
    // copy must come from the copying.
    made.flags = 0;
    ASSERT_TRUE(made.Commit());

    TaviEnigmaCache cache{TaviPartView(TaviDoc(document), 0)};
    ASSERT_TRUE(made.CacheThis(cache, 1, 1));
    Host::Get().SetCurrentDocument(target);
    // Number 1 is taken in the target by a shape with other bytes, so the copied shape needs a new
    // number and the copied definition has to be pointed at it.
    Host::Get().PutRecord(target, tag::Shape, Key(1), std::vector<uint8_t>(140, 1));
    TaviShapeExpression source(made.GetCmper1()), copy(TaviEnigmaData::kNewRecord);
    ASSERT_TRUE(copy.CopyWithDependents(source, cache, 0, 1, nullptr, 1));

    TaviShapeExpression reread(copy.GetCmper1());
    ASSERT_TRUE(reread.Load());
    EXPECT_TRUE(reread.flags & kExprHasEnclosure) << "a copy from another document";
    EXPECT_EQ(Host::Get().GetRecord(target, tag::Shape, Key(utwobyte(reread.shape))), std::vector<uint8_t>(140, 0x33));
    EXPECT_NE(int(reread.shape), 1);
    TaviMarkingCategory category(reread.GetCategoryID());
    ASSERT_TRUE(category.Load());
    EXPECT_EQ(category.GetName(), u"Moods");

    // Loose comparison across the documents sees the same shape; flag 0x0800 counts in both modes.
    TaviShapeExpression fromSource(made.GetCmper1());
    EDataID at{};
    twobyte copied = 0;
    ASSERT_TRUE(fromSource.LoadFromCache(cache, at, copied));
    // The source was stored with flags 0 but the copy was marked, so the flag is cleared in memory
    // to make the two comparable.
    reread.flags = 0;
    EXPECT_TRUE(reread.IsSame(fromSource, cache));
    reread.flags = kExprHasEnclosure;
    EXPECT_FALSE(reread.IsSame(fromSource, cache));
}

TEST_F(TextExpressions, ShapeFilterCountsOnlyMarkedDefinitions) {
    TaviShapeExpression marked(TaviEnigmaData::kNewRecord), unmarked(TaviEnigmaData::kNewRecord);
    unmarked.flags = 0;
    unmarked.word6 = 1;
    // Committed first, the unmarked definition comes before the marked one, which both the walk
    // and the delete check below depend on.
    ASSERT_TRUE(unmarked.Commit());
    marked.word6 = 2;
    ASSERT_TRUE(marked.Commit());

    TaviShapeExpression filtered(unmarked.GetCmper1());
    // The filter acts at Load: the record exists, but an unmarked one is refused while the filter
    // is on and loads through the same object once it is off.
    filtered.SetFilter(1);
    EXPECT_FALSE(filtered.Load());
    filtered.SetFilter(0);
    EXPECT_TRUE(filtered.Load());

    TaviShapeExpression walk(0);
    walk.SetFilter(1);
    ASSERT_TRUE(walk.LoadNext());
    EXPECT_EQ(walk.GetCmper1(), marked.GetCmper1()) << "the walk passes over the unmarked one";
    EXPECT_FALSE(walk.LoadNext());

    TaviShapeExpression first(unmarked.GetCmper1());
    ASSERT_TRUE(first.Load());
    // Shape definitions follow the same rule as text ones: with the marked one after it, the
    // unmarked one is not the last, and Delete refuses.
    EXPECT_FALSE(first.Delete());
    EXPECT_EQ(PendingWhere(), "virtual tbool TaviShapeExpression::Delete()");
}

} // namespace
