// Measure texts: the record and its text block loaded, stored and deleted together with the
// measure's flag, compared by their text, and copied to another measure or staff, to a target
// inside a measure (passed over), onto an existing text (which keeps its block) and into another
// document through the record cache (the target's own commit makes the only new block).
#include "FrameworkTest.h"
#include "MeasureTextFixture.h"
#include "ScoreRecords.h"
#include "testsupport/DocumentDiff.h"

#include "host/measure_text.h"
#include "markings/TaviMeasureText.h"
#include "markings/TaviSmartShapeMeas.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviMeas.h"
#include "score/TaviPartView.h"
#include "score/TaviRegion.h"
#include "simhost/ScoreFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace measure_text_fixture;
using simhost::Host;

// The largest 32-bit value lies behind every position in a measure, so a region that ends on it
// takes its last measure whole.
constexpr int32_t kEnd = 0x7FFFFFFF;

// The flag belongs to the measure, not to a staff, so one answer covers the texts of every staff
// in it.
bool HasFlag(int16_t document, int16_t measure) {
    return (GetMeasure(document, measure).measFlags0 & kMeas0MeasureText) != 0;
}

// The pointer form of dynamic_cast gives null both when nothing is pending and when the pending
// exception is of another class, so an empty string can mean either.
std::string PendingText() {
    const auto* error = dynamic_cast<const TaviAppError*>(Tavi::pException);
    return error ? error->GetText() : std::string();
}

// An empty string means that no exception is pending; the null test comes first because GetWhere
// is called through the pointer.
std::string PendingWhere() {
    return Tavi::pException ? Tavi::pException->GetWhere() : std::string();
}

// Gives each test a fresh score of two staves and four measures. The wrappers are built without a
// document and work on the current one, while the checks name the document and read its records
// directly, so they see what was stored and not what a wrapper still holds.
class MeasureTexts : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        document = NewScore("Texts", 2, 4);
    }

    // A region of one measure over slots 1-2, its walk standing on slot.
    static TaviRegion Walking(twobyte measure, twobyte slot = 1, fourbyte start = 0) {
        TaviRegion region;
        // Both ends name the same measure: the region starts in slot 1 at start and ends in slot 2
        // at kEnd. With a start of 0 it covers the whole measure on both staves.
        const EREGION points{{0, 1, measure, start}, {0, 2, measure, kEnd}};
        region.Init(&points);
        // EXPECT is used because an ASSERT can't leave a function that returns a value. After a
        // failure the region is still returned, and the test goes on with a walk that stands
        // nowhere useful.
        EXPECT_TRUE(region.MoveFirstMeas(slot));
        return region;
    }

    int16_t document = 0;
};

TEST_F(MeasureTexts, CommitStoresTheBlockThenTheRecordAndSetsTheMeasuresFlag) {
    // Staff 2, measure 3; the incidence -1 stands for a text that isn't stored yet, and Commit
    // finds it a place.
    TaviMeasureText item(nullptr, nullptr, 2, 3, -1);
    ASSERT_TRUE(item.Text().RawText().SetRawText(reinterpret_cast<const eUniChar16*>(u"Solo")));
    ASSERT_TRUE(item.Commit());
    const uint16_t block = BlockOf(document, 2, 3);
    ASSERT_NE(block, 0);
    // After the commit the wrapper's own text block carries the number the record stores, so later
    // changes through this wrapper reach the same block.
    EXPECT_EQ(block, item.Text().GetCmper1());
    EXPECT_EQ(BlockText(document, block), u"Solo");
    EXPECT_TRUE(HasFlag(document, 3));

    // A second wrapper starts with nothing, so the text it shows must come from the stored record
    // and its block.
    TaviMeasureText again(nullptr, nullptr, 2, 3, 0);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.Text().RawText().Text(), u"Solo");
}

TEST_F(MeasureTexts, ANewTextWithoutTextStoresNothing) {
    TaviMeasureText item(nullptr, nullptr, 1, 2, -1);
    // Committing a text that has nothing in it counts as success, so a caller can't tell from the
    // result whether a record was made.
    ASSERT_TRUE(item.Commit());
    EXPECT_EQ(Host::Get().RecordCount(document, tag::MeasureText), 0u);
    EXPECT_EQ(Host::Get().RecordCount(document, tag::Text), 0u) << "no empty block is made";
    EXPECT_FALSE(HasFlag(document, 2));
}

TEST_F(MeasureTexts, ARecordWhoseBlockIsMissingDoesNotLoad) {
    PutMeasureText(document, 1, 2, 4, u"Tutti");
    // The record at incidence 1 exists and names block 9, which was never stored. Its failed load
    // is therefore down to the block alone, while incidence 0 shows that a complete text in the
    // same measure loads.
    ASSERT_TRUE(Host::Get().PutRecord(document, tag::MeasureText, Key(1, 2, 1), Bytes(EDTMeasureText{9, {}})));
    TaviMeasureText good(nullptr, nullptr, 1, 2, 0), dangling(nullptr, nullptr, 1, 2, 1);
    EXPECT_TRUE(good.Load());
    EXPECT_FALSE(dangling.Load());
}

TEST_F(MeasureTexts, DeleteRemovesTheBlockItsRawTextAndTheRecord) {
    PutMeasureText(document, 1, 2, 4, u"Tutti");
    // The second text sits in the same measure on the other staff. It decides that the measure's
    // flag must survive the deletion, since clearing it would disown this text.
    PutMeasureText(document, 2, 2, 5, u"Soli");
    TaviMeasureText item(nullptr, nullptr, 1, 2, 0);
    ASSERT_TRUE(item.Load());
    ASSERT_TRUE(item.DeleteMeasOther());
    EXPECT_FALSE(Has(document, tag::MeasureText, Key(1, 2, 0)));
    EXPECT_FALSE(Has(document, tag::Text, Key(4)));
    EXPECT_FALSE(Has(document, tag::BlockText, Key(4)));
    EXPECT_TRUE(HasFlag(document, 2)) << "staff 2 still has a text in the measure";
    EXPECT_EQ(BlockText(document, 5), u"Soli");
}

TEST_F(MeasureTexts, AWrapperReadingARecordWithoutBlockForgetsTheBlockBefore) {
    PutMeasureText(document, 1, 2, 4, u"Tutti");
    EDTMeasureText blockless{};
    // A non-zero field keeps the record from being all zeroes while its block number stays 0.
    blockless.reserved2[0] = 3;
    ASSERT_TRUE(Host::Get().PutRecord(document, tag::MeasureText, Key(1, 2, 1), Bytes(blockless)));
    TaviMeasureText item(nullptr, nullptr, 1, 2, 0);
    ASSERT_TRUE(item.Load());
    // The same wrapper moves on from a text with block 4 to one with none. If it kept the old
    // block, the Delete below would take block 4 away from the record at incidence 0, which still
    // names it.
    ASSERT_TRUE(item.LoadInci(1));
    EXPECT_FALSE(item.Text().RawText().HasText());
    ASSERT_TRUE(item.Delete());
    EXPECT_EQ(BlockText(document, 4), u"Tutti") << "the first text's block is not deleted with the second record";
    EXPECT_TRUE(Has(document, tag::MeasureText, Key(1, 2, 0)));
}

TEST_F(MeasureTexts, TextsAreTheSameWhenTheirTextsAreStrictlyTheSame) {
    PutMeasureText(document, 1, 1, 4, u"dolce");
    PutMeasureText(document, 1, 2, 5, u"dolce");
    // Only the size command sets this text apart from the other two; what the reader sees is the
    // same word.
    PutMeasureText(document, 1, 3, 6, u"^size(14)dolce");
    TaviMeasureText first(nullptr, nullptr, 1, 1, 0), same(nullptr, nullptr, 1, 2, 0),
        styled(nullptr, nullptr, 1, 3, 0);
    ASSERT_TRUE(first.Load() && same.Load() && styled.Load());
    EXPECT_TRUE(first.IsSameMeasOther(same, 0));
    EXPECT_FALSE(first.IsSameMeasOther(styled, 0)) << "the same plain text is not enough";
}

TEST_F(MeasureTexts, HooksRefuseASourceOfAnotherKind) {
    TaviMeasureText item(nullptr, nullptr, 1, 1, -1);
    // This object is also a TaviMeasOther, so the calls compile and the mismatch shows only at run
    // time, inside the hooks.
    TaviSmartShapeMeas other(nullptr, nullptr, 1, -1);
    struct Case {
        const char* where;
        bool (*call)(TaviMeasureText&, const TaviMeasOther&);
    };
    // Lambdas without a capture convert to plain function pointers, which lets the table hold both
    // hooks under one signature.
    const Case cases[] = {
        {"TaviMeasureText::IsSameMeasOther",
         [](TaviMeasureText& t, const TaviMeasOther& o) { return t.IsSameMeasOther(o, 0) != 0; }},
        {"TaviMeasureText::CopyMeasOtherAttributes",
         [](TaviMeasureText& t, const TaviMeasOther& o) { return t.CopyMeasOtherAttributes(o, 0, 0, 0) != 0; }},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.call(item, other)) << c.where;
        EXPECT_EQ(PendingText(), "Invalid source input.") << c.where;
        EXPECT_EQ(PendingWhere(), c.where);
        // The pending exception is held by a raw pointer. It is freed and the pointer cleared
        // after each hook, so that the next round can't pass on the message left by the round
        // before.
        delete Tavi::pException;
        Tavi::pException = nullptr;
    }
}

TEST_F(MeasureTexts, ACopyGetsABlockOfItsOwnWithTheSourcesTextAndRecord) {
    PutMeasureText(document, 1, 1, 4, u"espressivo", 0, 0x5A5A);
    const TaviRegion from = Walking(1), to = Walking(3, 2);
    // The source is an existing text on staff 1 and the target a new one on staff 2, each with a
    // region whose walk stands on its own staff and measure.
    TaviMeasureText source(&from, nullptr, 1, 1, 0), target(&to, nullptr, 2, 3, -1);
    ASSERT_TRUE(target.CopyMeasOther(source, TaviMeas(1, 1), TaviMeas(3, 1), 0, 0, 1, 0));

    const uint16_t block = BlockOf(document, 2, 3);
    ASSERT_NE(block, 0);
    EXPECT_NE(block, 4) << "the source's block is not shared";
    EXPECT_EQ(BlockText(document, block), u"espressivo");
    EXPECT_EQ(BlockText(document, 4), u"espressivo") << "the source keeps its own";
    EXPECT_EQ(StoredMeasureText(document, 2, 3).reserved2[4], 0x5A5A) << "the rest of the record is copied";
    EXPECT_TRUE(HasFlag(document, 3));
}

TEST_F(MeasureTexts, ACopyOntoTheSameTextKeepsTheTargetsBlock) {
    // The target measure already shows the text: it is found and written over in place.
    PutMeasureText(document, 1, 1, 4, u"rit.", 0, 7);
    // The two records differ in block (4 and 9) and in reserved2 (7 and 1), so the checks can tell
    // which parts of the target were replaced and which were kept.
    PutMeasureText(document, 1, 3, 9, u"rit.", 0, 1);
    const TaviRegion from = Walking(1), to = Walking(3);
    // The target starts as a new text with incidence -1. That the copy ends up in the record at
    // incidence 0 is the work of the search for an equal text in the target measure.
    TaviMeasureText source(&from, nullptr, 1, 1, 0), target(&to, nullptr, 1, 3, -1);
    ASSERT_TRUE(target.CopyMeasOther(source, TaviMeas(1, 1), TaviMeas(3, 1), 0, 0, 1, 0));
    EXPECT_FALSE(Has(document, tag::MeasureText, Key(1, 3, 1))) << "no second text";
    EXPECT_EQ(BlockOf(document, 1, 3), 9);
    EXPECT_EQ(StoredMeasureText(document, 1, 3).reserved2[0], 7) << "the record is the source's";
    EXPECT_EQ(BlockText(document, 9), u"rit.");
}

TEST_F(MeasureTexts, KeepingTheIdentityTakesTheSourcesTextIntoTheOwnBlock) {
    PutMeasureText(document, 1, 1, 4, u"a tempo");
    PutMeasureText(document, 1, 3, 9, u"rubato");
    const TaviRegion from = Walking(1), to = Walking(3);
    TaviMeasureText source(&from, nullptr, 1, 1, 0), target(&to, nullptr, 1, 3, 0);
    ASSERT_TRUE(source.Load());
    ASSERT_TRUE(target.Load());
    // The third argument is 1 here, which makes the target keep its identity: the text and the
    // rest come from the source, but block number 9 stays. The change is in the wrapper only until
    // the Commit below.
    ASSERT_TRUE(target.CopyMeasOtherAttributes(source, 0, 1, 0));
    EXPECT_EQ(target.textBlock, 9);
    ASSERT_TRUE(target.Commit());
    EXPECT_EQ(BlockOf(document, 1, 3), 9);
    EXPECT_EQ(BlockText(document, 9), u"a tempo");
    EXPECT_EQ(Host::Get().RecordCount(document, tag::Text), 2u) << "no block was added";
}

TEST_F(MeasureTexts, ACopyLandingInsideAMeasureIsPassedOver) {
    PutMeasureText(document, 1, 1, 4, u"pizz.");
    const nlohmann::json before = simhost::DocumentJson(document);
    const TaviRegion from = Walking(1), to = Walking(3);
    TaviMeasureText source(&from, nullptr, 1, 1, 0), target(&to, nullptr, 1, 3, -1);
    // The fourth argument, 1024, puts the landing point inside the measure. The call still answers
    // true, so passing over a text isn't an error to the caller, and the snapshot shows that
    // nothing was written.
    ASSERT_TRUE(target.CopyMeasOther(source, TaviMeas(1, 1), TaviMeas(3, 1), 1024, 0, 1, 0));
    EXPECT_EQ(target.GetTargetOffset(), 1024);
    EXPECT_TRUE(target.SkipOnCopyTo());
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);
}

// Adds a second document to the fixture. Texts are read from the source into a cache while the
// source is current, and are then copied out of the cache while the target is current, so the
// order of the document switches matters in every test.
class MeasureTextsAcrossDocuments : public MeasureTexts {
protected:
    void SetUp() override {
        MeasureTexts::SetUp();
        source = document;
        PutMeasureText(source, 1, 1, 4, u"^fontTxt(Times)cantabile");
        target = NewScore("Target", 2, 4);
        // The target already owns a block with number 1, so a copy that carelessly reused or
        // overwrote a number would show, and the block counts below start from one.
        PutBlockText(target, 1, u"an unrelated block");
    }

    // Caches measure 1 of the source with its texts; the target is current afterwards.
    void CacheSource(TaviEnigmaCache& cache, TaviMeas& sourceMeasure) {
        // Loading and caching read the current document, so the source must be made current first.
        // A failed ASSERT leaves only this helper; the calling test runs on with the failure
        // recorded.
        ASSERT_TRUE(Host::Get().SetCurrentDocument(source));
        ASSERT_TRUE(sourceMeasure.Load());
        ASSERT_TRUE(sourceMeasure.CacheThis(cache, 0, 0));
        TaviMeasureText texts(nullptr, &cache, 1, 1, 0);
        // The cache takes all texts of staff 1 in the measure, starting from this wrapper, so that
        // a later copy can walk them without the source being current.
        ASSERT_TRUE(texts.CacheEveryInci(cache));
        ASSERT_TRUE(Host::Get().SetCurrentDocument(target));
    }

    // The source is the document the base fixture made; the target is the additional one.
    int16_t source = 0, target = 0;
};

TEST_F(MeasureTextsAcrossDocuments, TheTargetsCommitMakesTheOnlyNewBlock) {
    TaviEnigmaCache cache(TaviPartView(TaviDoc(source), 0));
    TaviMeas sourceMeasure(1, 0);
    CacheSource(cache, sourceMeasure);
    const nlohmann::json sourceBefore = simhost::DocumentJson(source);
    // Each region is built and set walking while its own document is current, hence the switch
    // back to the source for one region and to the target for the other.
    ASSERT_TRUE(Host::Get().SetCurrentDocument(source));
    const TaviRegion from = Walking(1);
    ASSERT_TRUE(Host::Get().SetCurrentDocument(target));
    const TaviRegion to = Walking(2);

    TaviMeasureText texts(&from, &cache, 1, 1, 0), copies(&to, nullptr, 1, 2, -1);
    ASSERT_TRUE(copies.CopyMeasOther(texts, sourceMeasure, TaviMeas(2, 1), 0, 0, 1, 0));
    EXPECT_EQ(Tavi::pException, nullptr);
    const uint16_t block = BlockOf(target, 1, 2);
    ASSERT_NE(block, 0);
    EXPECT_EQ(BlockText(target, block), u"^fontTxt(Times)cantabile");
    EXPECT_EQ(BlockText(target, 1), u"an unrelated block");
    // Two blocks remain: the unrelated one and the one made for the copy. A third would be a
    // leftover of the transfer.
    EXPECT_EQ(Host::Get().RecordCount(target, tag::Text), 2u) << "the temporary copy was deleted";
    EXPECT_EQ(Host::Get().RecordCount(target, tag::BlockText), 2u);
    EXPECT_TRUE(HasFlag(target, 2));
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(source), sourceBefore);
}

TEST_F(MeasureTextsAcrossDocuments, ATargetShowingTheSameTextIsFoundThroughTheCache) {
    // Incidence 0 has exactly the cached text with its font command, incidence 1 the same word
    // without it. Only the first may be taken for the source's text.
    PutMeasureText(target, 1, 2, 6, u"^fontTxt(Times)cantabile");
    PutMeasureText(target, 1, 2, 7, u"cantabile", 1);
    TaviEnigmaCache cache(TaviPartView(TaviDoc(source), 0));
    TaviMeas sourceMeasure(1, 0);
    CacheSource(cache, sourceMeasure);
    ASSERT_TRUE(Host::Get().SetCurrentDocument(source));
    const TaviRegion from = Walking(1);
    ASSERT_TRUE(Host::Get().SetCurrentDocument(target));
    const TaviRegion to = Walking(2);

    TaviMeasureText texts(&from, &cache, 1, 1, 0), copies(&to, nullptr, 1, 2, -1);
    ASSERT_TRUE(copies.CopyMeasOther(texts, sourceMeasure, TaviMeas(2, 1), 0, 0, 1, 0));
    EXPECT_FALSE(Has(target, tag::MeasureText, Key(1, 2, 2))) << "no third text";
    EXPECT_EQ(BlockOf(target, 1, 2, 0), 6) << "the strictly same text was written over in place";
    EXPECT_EQ(BlockText(target, 7), u"cantabile") << "the same plain text alone does not match";
}

TEST_F(MeasureTextsAcrossDocuments, ATextCachedWithoutItsBlockIsPassedOverAndTheWalkGoesOn) {
    // This second source text sits behind the one whose cache entry is spoiled below, so it
    // arrives only if the walk goes past the bad entry.
    PutMeasureText(source, 1, 1, 5, u"morendo", 1);
    TaviEnigmaCache cache(TaviPartView(TaviDoc(source), 0));
    TaviMeas sourceMeasure(1, 0);
    CacheSource(cache, sourceMeasure);
    // The first text's record now names a block the cache does not hold.
    const EDTMeasureText dangling{12, {}};
    // Caching under the same key replaces the entry made by CacheSource. It must come after that
    // call, or the good record would be cached over it. The source has blocks 4 and 5 only, so
    // block 12 can't be in the cache.
    ASSERT_TRUE(cache.CacheEnigmaStruct(source, tag::MeasureText, Key(1, 1, 0), 0x00010001, 6, kHostInterfaceVersion,
                                        &dangling, sizeof dangling, 0));
    ASSERT_TRUE(Host::Get().SetCurrentDocument(source));
    const TaviRegion from = Walking(1);
    ASSERT_TRUE(Host::Get().SetCurrentDocument(target));
    const TaviRegion to = Walking(2);

    TaviMeasureText texts(&from, &cache, 1, 1, 0), copies(&to, nullptr, 1, 2, -1);
    EXPECT_TRUE(copies.CopyMeasOther(texts, sourceMeasure, TaviMeas(2, 1), 0, 0, 1, 0));
    // The text had incidence 1 in the source but lands on incidence 0 here, because the one before
    // it took no place.
    ASSERT_TRUE(Has(target, tag::MeasureText, Key(1, 2, 0)));
    EXPECT_EQ(BlockText(target, BlockOf(target, 1, 2, 0)), u"morendo") << "the text after it still came";
    EXPECT_FALSE(Has(target, tag::MeasureText, Key(1, 2, 1))) << "the text without its block did not";
    EXPECT_EQ(Host::Get().RecordCount(target, tag::Text), 2u);
}

} // namespace
