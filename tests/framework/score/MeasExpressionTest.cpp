// Expressions made for a measure: an existing definition assigned to a staff, text definitions
// made (or found again) and assigned, and the measure number of a region turned into an
// expression.
#include "DefinitionFixture.h"
#include "ExpressionFixture.h"
#include "ScoreRecords.h"
#include "testsupport/DocumentDiff.h"
#include "testsupport/ScoreBuilder.h"

#include "host/measure_numbers.h"
#include "markings/TaviFont.h"
#include "markings/TaviMarkingCategory.h"
#include "markings/TaviTextExpression.h"
#include "records/TaviMetricsCache.h"
#include "runtime/Tavi.h"
#include "score/TaviMeas.h"
#include "score/TaviMeasNumberRegion.h"
#include "simhost/Frames.h"
#include "simhost/Layout.h"
#include "simhost/Metrics.h"
#include "simhost/ScoreFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace expression_fixture;
using simhost::Host;

namespace {

// Puts hand-built records into a simulated document, has TaviMeas or TaviMeasNumberRegion make an
// expression from them, and reads the stored records back to judge the result. SetUp supplies the
// staves, the laid-out measures and one category; a test then adds definitions or a number region,
// makes its call, and looks up assignments by measure and index. A call answers the number of the
// definition it assigned, and 0 when storing failed. The current part belongs to the shared host
// and decides which view an assignment is shown in, so it must be chosen before the call. Failure
// tests compare a snapshot from before the call with the document after it.
constexpr utwobyte kCategory = 9;

// Two staves and six measures of 4/4 in the definitions' document, laid out.
class MeasExpressionTest : public definitions::DefinitionTest {
protected:
    // The base set-up comes first because everything here is put into its document. The layout is
    // updated only once all staves and measures exist; a test that adds music later has to update
    // it again.
    void SetUp() override {
        DefinitionTest::SetUp();
        for (int16_t staff = 1; staff <= 2; ++staff)
            PutStaff(document, staff, Staff());
        for (int16_t measure = 1; measure <= 6; ++measure)
            PutMeasure(document, measure, Measure());
        ASSERT_TRUE(simhost::UpdateLayout(document));
        definitions::CategorySpec spec{kCategory, 9, u"Mine"};
        spec.textFont = {1, 11, 0};
        PutCategory(document, spec);
    }

    // Loads the definition afresh, so the checks see what was stored and not an object still in
    // memory. A failed load is reported with EXPECT, since ASSERT cannot be used in a function
    // that returns a value; the test then goes on with an unloaded definition.
    TaviTextExpression StoredDefinition(utwobyte number) {
        TaviTextExpression definition(number);
        EXPECT_TRUE(definition.Load()) << "definition " << number;
        return definition;
    }
    size_t DefinitionCount() const { return Host::Get().RecordCount(document, tag::TextExpression); }
    nlohmann::json Snapshot() const { return simhost::DocumentJson(document); }
    // Joins the two halves of the position: a high half of 1 and a low half of 0 give 65536, while
    // the 512 used below sits entirely in the low half. The high half is made unsigned before the
    // shift so that a negative one shifts without trouble.
    static int32_t Position(const MyExpressionAssign& record) {
        return int32_t((uint32_t(record.eduPosHigh) << 16) | record.eduPosLow);
    }
};

// ---- An existing definition ----

TEST_F(MeasExpressionTest, AssignsTheDefinitionToTheStaffShownAtTheOffsets) {
    const utwobyte forte = Definition(u"f");
    // After the definition come the staff, the horizontal and vertical offsets and the part-only
    // switch.
    EXPECT_EQ(TaviMeas(2, 1).CreateNewExp(forte, 2, 36, -24, 0), forte);

    ASSERT_EQ(AssignCount(document, 2), 1u);
    const MyExpressionAssign stored = StoredAssign(document, 2, 0);
    EXPECT_EQ(stored.expressionID, forte);
    EXPECT_EQ(stored.staff, 2);
    EXPECT_EQ(stored.horzOffset, 36);
    // The cast reads the sixteen bits as a signed number: -24 has the same bits as 65512, which is
    // what an unsigned field would give back.
    EXPECT_EQ(int16_t(stored.placement), -24) << "the vertical offset";
    EXPECT_EQ(stored.assignFlags & (kExprAssignHidden | kExprAssignViewMask), 0) << "shown in score and parts";
    EXPECT_TRUE(MeasureHasExpressions(document, 2));
    // The neighbouring measure is checked too, because an assignment filed under the wrong measure
    // would otherwise go unnoticed.
    EXPECT_EQ(AssignCount(document, 1), 0u);
    EXPECT_FALSE(MeasureHasExpressions(document, 1));
}

TEST_F(MeasExpressionTest, AMatchingAssignmentLendsItsPlacementToTheNewOne) {
    const utwobyte forte = Definition(u"f");
    const utwobyte piano = Definition(u"p");
    struct Row {
        const char* sentence;
        utwobyte existingDefinition;
        int16_t existingStaff;
        int32_t position;
        uint16_t viewBits;
    };
    // The existing assignment has position 512, flags 0x0802 and the hidden bit. Only the first
    // row matches in both definition and staff, so its new assignment gets 512 and 0x0802 without
    // the hidden bit; the other two rows start from position 0 and flags 0.
    const Row rows[] = {
        {"the same definition on the staff: its position, layer and view are taken", forte, 1, 512, 0x0002 | 0x0800},
        {"another definition on the staff is no match", piano, 1, 0, 0},
        {"the same definition on another staff is no match", forte, 2, 0, 0},
    };
    // Each row works in a measure of its own, so an assignment left by one row can never be the
    // match found for the next.
    int16_t measure = 1;
    for (const Row& row : rows) {
        PutAssigns(
            document, measure,
            {{row.existingDefinition, row.existingStaff, uint16_t(0x0002 | 0x0800 | kExprAssignHidden), 0, 0, 512}});
        EXPECT_EQ(TaviMeas(utwobyte(measure), 1).CreateNewExp(forte, 1, 10, 5, 0), forte) << row.sentence;
        ASSERT_EQ(AssignCount(document, measure), 2u) << row.sentence << ": a new assignment each time";
        // The existing assignment holds index 0, so the new one is at index 1. Its offsets 10 and
        // 5 come from the call even when position and flags come from the match.
        const MyExpressionAssign made = StoredAssign(document, measure, 1);
        EXPECT_EQ(Position(made), row.position) << row.sentence;
        EXPECT_EQ(made.assignFlags, row.viewBits) << row.sentence << " (and the new one is shown)";
        EXPECT_EQ(made.staff, 1) << row.sentence;
        EXPECT_EQ(made.horzOffset, 10) << row.sentence;
        EXPECT_EQ(made.placement, 5) << row.sentence;
        EXPECT_EQ(StoredAssign(document, measure, 0).assignFlags & kExprAssignHidden, kExprAssignHidden)
            << row.sentence << ": the existing one is left as it was";
        ++measure;
    }
}

TEST_F(MeasExpressionTest, PartOnlyLimitsTheAssignmentToTheCurrentView) {
    const utwobyte forte = Definition(u"f");
    // The score is the current view here, so the part-only switch limits the assignment to the
    // score.
    EXPECT_EQ(TaviMeas(1, 1).CreateNewExp(forte, 1, 0, 0, 1), forte);
    EXPECT_EQ(StoredAssign(document, 1, 0).assignFlags & kExprAssignViewMask, kExprAssignScoreOnly)
        << "in the score: the score only";

    const int16_t part = Host::Get().AddPart(document, "Flute");
    // Adding a part does not select it. The same call gives a different result only because the
    // part is now current.
    ASSERT_TRUE(Host::Get().SetCurrentPart(document, part));
    EXPECT_EQ(TaviMeas(2, 1).CreateNewExp(forte, 1, 0, 0, 1), forte);
    // This still reads the score's record although a part is current. The score's record and the
    // part's copy carry the same parts-only bits and differ in the hidden bit, which keeps the
    // expression out of the score and visible in the part.
    const MyExpressionAssign scores = StoredAssign(document, 2, 0);
    EXPECT_EQ(scores.assignFlags & (kExprAssignViewMask | kExprAssignHidden), kExprAssignPartsOnly | kExprAssignHidden)
        << "the score's record is hidden";
    const auto own = Host::Get().GetPartOwnRecord(document, part, tag::ScoreExpr, Key(2, 0));
    ASSERT_TRUE(own.has_value()) << "the part keeps its own copy";
    MyExpressionAssign inPart{};
    // The part's record arrives as raw bytes. Copying no more than the smaller of the two sizes
    // keeps the copy inside both buffers, and fields the bytes do not reach stay zero.
    std::memcpy(&inPart, own->data(), std::min(own->size(), sizeof inPart));
    EXPECT_EQ(inPart.assignFlags & (kExprAssignViewMask | kExprAssignHidden), kExprAssignPartsOnly)
        << "shown in the part, in the parts only";
}

TEST_F(MeasExpressionTest, AFixedSizeTextIsShiftedByItsScalingCorrection) {
    ASSERT_TRUE(simhost::PutEntries(document, 1, 3, 0, {testsupport::Rest(4096)}))
        << "the host measures measures with music";
    // The layout from SetUp predates the rest in measure 3, so it is brought up to date before
    // anything is measured.
    ASSERT_TRUE(simhost::UpdateLayout(document));
    // The hook reports two unequal scales, 20000 and 10000, for the measures asked about, as the
    // test needs metrics that lead to a correction other than 0.
    simhost::SetMeasureMetricsHook([](int16_t, int16_t, EMeasureMetrics& metrics) {
        metrics.scale14 = 20000;
        metrics.scale18 = 10000;
    });
    // The cache is initialised after the hook is set, so that metrics from before the hook cannot
    // feed the correction.
    TaviMetricsCache::InitCache();
    TaviTextExpression fixed(TaviEnigmaData::kNewRecord, definitions::W(u"^font(Times)^size(12)^nfx(64)Rit."));
    // This is the justification that alignment 6 leads to in the alignment test further down.
    fixed.Record()->hJustify = 2;
    ASSERT_TRUE(fixed.Commit());
    // The expected shift is asked of the stored definition for staff 1 and measure 3, the same
    // place the assignment goes to. If it were 0, the last check would pass without any shift
    // being made.
    const fourbyte correction = StoredDefinition(fixed.GetCmper1()).GetAdjustmentForAbsFonts(1, 3);
    ASSERT_NE(correction, 0) << "the set-up must need a correction";

    EXPECT_EQ(TaviMeas(3, 1).CreateNewExp(fixed.GetCmper1(), 1, 100, 0, 0), fixed.GetCmper1());
    // The correction is subtracted from the offset passed in: a correction of 30 would store 70
    // for the 100 given.
    EXPECT_EQ(StoredAssign(document, 3, 0).horzOffset, 100 - correction);
}

TEST_F(MeasExpressionTest, AFailedStoreAnswersZeroAndChangesNothing) {
    const utwobyte forte = Definition(u"f");
    // Taken after the definition is made, so the definition is part of both snapshots and only the
    // failed assignment could make them differ.
    const auto before = Snapshot();
    Host::Get().FailCall("FX_CreateEData", tag::ScoreExpr);
    EXPECT_EQ(TaviMeas(2, 1).CreateNewExp(forte, 1, 0, 0, 0), 0);
    ASSERT_NE(Tavi::pException, nullptr) << "the failure is left pending";
    EXPECT_SAME_DOCUMENT(Snapshot(), before);
}

// ---- A new text definition ----

TEST_F(MeasExpressionTest, MakesATextDefinitionWithItsFontAlignmentDescriptionAndEnclosure) {
    // Bytes far apart are marked, so that a shifted or shortened copy of the enclosure shows up in
    // the comparison below.
    EDTEnclosure25_4 box{};
    box.bytes[0] = 3;
    box.bytes[23] = 7;
    // The order is staff, text, description, font number, size, effects, alignment, position, the
    // two offsets, a switch, the enclosure and the category, where 0 means no category.
    const utwobyte made = TaviMeas(1, 1).CreateNewExp(2, definitions::W(u"ff"), definitions::W(u"very loud"), 1, 14,
                                                      TaviFont::kItalic, 5, 7, 12, -6, 0, &box, 0);
    ASSERT_NE(made, 0);

    TaviTextExpression definition = StoredDefinition(made);
    const EDTTextExpression2012* fixed = definition.Record();
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->hAlign, 5);
    // The justification is not passed in; it follows from alignment 5.
    EXPECT_EQ(fixed->hJustify, 1);
    EXPECT_EQ(fixed->position24, 7);
    EXPECT_EQ(definition.GetDescription(), u"very loud");
    // The nine characters of "very loud" take 18 bytes, so the record is 34 + 18 + 2 = 54 bytes
    // long.
    EXPECT_EQ(definition.DataSize(), 34 + 2 * 9 + 2) << "the description and its terminator after the fixed part";
    EXPECT_TRUE(definition.HasEnclosure());
    EXPECT_EQ(std::memcmp(definition.GetEnclosure().DataBuffer(), &box, sizeof box), 0);
    TaviFont first(0);
    definition.GetTextBlock().GetFirstFontInfo(first);
    EXPECT_EQ(first.font, 1);
    EXPECT_EQ(first.size, 14);
    EXPECT_EQ(first.effects, TaviFont::kItalic);
    EXPECT_EQ(Text(definition.GetTextBlock().GetPlainText(0).GetText()), u"ff") << "the text follows";

    const MyExpressionAssign assigned = StoredAssign(document, 1, 0);
    EXPECT_EQ(assigned.expressionID, made);
    EXPECT_EQ(assigned.staff, 2);
    EXPECT_EQ(assigned.horzOffset, 12);
    EXPECT_EQ(int16_t(assigned.placement), -6);
    EXPECT_TRUE(MeasureHasExpressions(document, 1));
}

// Alignments 4 and 5 give justification 1, alignment 6 gives 2, and the other values tried give 0,
// among them the 9.
TEST_F(MeasExpressionTest, TheAlignmentChoosesTheJustification) {
    const struct {
        twobyte alignment;
        int16_t justify;
    } rows[] = {{0, 0}, {2, 0}, {4, 1}, {5, 1}, {6, 2}, {9, 0}};
    for (const auto& row : rows) {
        // Each row gets its own text, "a0" to "a9", so it cannot be answered with a definition
        // made for an earlier row. The digit arithmetic holds for alignments of one digit.
        const std::u16string text = u"a" + std::u16string(1, char16_t(u'0' + row.alignment));
        const utwobyte made = TaviMeas(1, 1).CreateNewExp(1, definitions::W(text), nullptr, 1, 12, 0, row.alignment, 0,
                                                          0, 0, 0, nullptr, 0);
        ASSERT_NE(made, 0) << "alignment " << row.alignment;
        EXPECT_EQ(StoredDefinition(made).Record()->hJustify, row.justify) << "alignment " << row.alignment;
    }
}

// The calls build on each other and their order matters: the definition starts without a category,
// is found again as it is, is then moved into category 9, and from then on no longer serves a call
// that names no category.
TEST_F(MeasExpressionTest, AnIdenticalDefinitionIsUsedInsteadOfANewOne) {
    auto make = [](utwobyte category) {
        return TaviMeas(1, 1).CreateNewExp(1, definitions::W(u"mf"), nullptr, 1, 12, 0, 2, 0, 0, 0, 0, nullptr,
                                           category);
    };
    const utwobyte first = make(0);
    ASSERT_NE(first, 0);
    const size_t definitions = DefinitionCount();
    EXPECT_EQ(make(0), first) << "the same text, font and settings";
    EXPECT_EQ(DefinitionCount(), definitions);
    EXPECT_EQ(AssignCount(document, 1), 2u) << "each call assigns";

    EXPECT_EQ(make(kCategory), first) << "one without category is moved into the category";
    EXPECT_EQ(StoredDefinition(first).GetCategoryID(), kCategory);
    EXPECT_EQ(DefinitionCount(), definitions);
    // The new definition takes the next number. The definition in the category keeps its own, so
    // assignments already pointing at it stay valid.
    EXPECT_EQ(make(0), utwobyte(first + 1)) << "now in a category, it no longer matches one without";
}

TEST_F(MeasExpressionTest, ACategoryDefinitionIsReusedForTheSameText) {
    TaviMarkingCategory category(kCategory);
    ASSERT_TRUE(category.Load());
    // This form takes no font or size; they come from the category, which therefore has to be
    // loaded first.
    auto make = [&](const char16_t* text) {
        return TaviMeas(2, 1).CreateNewExp(1, category, definitions::W(text), definitions::W(u"sweetly"), 0, 0, 0, 1,
                                           nullptr);
    };
    const utwobyte dolce = make(u"dolce");
    ASSERT_NE(dolce, 0);
    const TaviTextExpression stored = StoredDefinition(dolce);
    EXPECT_EQ(stored.GetCategoryID(), kCategory);
    EXPECT_EQ(stored.GetDescription(), u"sweetly");
    // The stored text has to open with a font tag, although the caller passed bare text.
    EXPECT_TRUE(TaviText::IsTextFontTag(reinterpret_cast<const eUniChar16*>(stored.Text().c_str())))
        << "in the category's text font";
    EXPECT_EQ(StoredAssign(document, 2, 0).expressionID, dolce);
    EXPECT_TRUE(MeasureHasExpressions(document, 2));

    const size_t definitions = DefinitionCount();
    EXPECT_EQ(make(u"dolce"), dolce);
    EXPECT_EQ(DefinitionCount(), definitions);
    EXPECT_NE(make(u"dolciss."), dolce) << "another text is a new definition";
    // Two calls for "dolce" and one for "dolciss." make three assignments. The count also rules
    // out that the last call merely failed, as an answer of 0 would differ from the first
    // definition too.
    EXPECT_EQ(AssignCount(document, 2), 3u);
}

TEST_F(MeasExpressionTest, AFailedDefinitionStoreAnswersZeroAndChangesNothing) {
    TaviMarkingCategory category(kCategory);
    ASSERT_TRUE(category.Load());
    const auto before = Snapshot();
    // The fault stays armed for both calls below, so both forms of CreateNewExp meet the same
    // failed store.
    Host::Get().FailCall("FX_CreateEData", tag::ExpressionText);
    EXPECT_EQ(TaviMeas(2, 1).CreateNewExp(1, definitions::W(u"ff"), nullptr, 1, 12, 0, 2, 0, 0, 0, 0, nullptr, 0), 0);
    EXPECT_NE(Tavi::pException, nullptr);
    // The pending exception is removed between the calls; otherwise the one from the first call
    // would satisfy the check after the second.
    delete Tavi::pException;
    Tavi::pException = nullptr;
    EXPECT_EQ(TaviMeas(2, 1).CreateNewExp(1, category, definitions::W(u"ff"), nullptr, 0, 0, 0, 1, nullptr), 0);
    EXPECT_NE(Tavi::pException, nullptr);
    EXPECT_SAME_DOCUMENT(Snapshot(), before);
}

// ---- A region's number as an expression ----

class NumberExpressionTest : public MeasExpressionTest {
protected:
    void SetUp() override {
        MeasExpressionTest::SetUp();
        // The end is one past the last measure numbered: 1 to 7 covers the six measures of the
        // document.
        region.startMeas = 1;
        region.endMeas = 7;
        region.baseChar = u'0';
        region.radix = 10;
        region.flags = kMeasNumPositional;
        // The two fonts differ in number, size and effects, so a test can tell which group each
        // property was taken from.
        region.scoreView.startFont = {1, 10, TaviFont::kBold};
        region.scoreView.multipleFont = {2, 14, TaviFont::kItalic};
        region.scoreView.multipleXdisp = 20;
        region.scoreView.multipleYdisp = -30;
    }
    // A change to the region member reaches the code under test only through Store; Loaded reads
    // the record in the document, not the member.
    void Store() { Put(document, tag::MeasNumberRegion, Key(1), region); }
    TaviMeasNumberRegion Loaded() {
        TaviMeasNumberRegion loaded(1);
        EXPECT_TRUE(loaded.Load());
        return loaded;
    }

    EDTMeasNumberRegion25_4 region{};
};

TEST_F(NumberExpressionTest, TheRegionsSettingsChooseAlignmentAndFont) {
    EDTMeasureSpec2014 wide = GetMeasure(document, 2);
    // Extra space at the end of the measure gives the centring something to correct. Were the
    // adjustment 0, the centred row could not be told from the others by its offset.
    wide.backSpaceExtra = 40;
    PutMeasure(document, 2, wide);
    const fourbyte centred = TaviMeas(2, 1).AdjustmentForCenteredExpressions(0);
    ASSERT_NE(centred, 0) << "the set-up must centre by something";
    struct Row {
        const char* sentence;
        uint16_t settings;
        int16_t alignment;
        fourbyte start;
        uint16_t effects;
    };
    const Row rows[] = {
        {"centred numbers are centred on the measure", 0x0008, 5, centred, TaviFont::kBold},
        {"right-justified numbers are right-aligned", 0x0004, 6, 0, TaviFont::kBold},
        {"both justification bits: neither", 0x000C, 0, 0, TaviFont::kBold},
        {"left numbers of the inner group: alignment 2 and that group's effects", 0x0080, 2, 0, TaviFont::kItalic},
        {"left numbers at the start of systems: alignment 0", 0x0000, 0, 0, TaviFont::kBold},
    };
    // All rows use measure 2, so the assignments pile up and each row counts from what it finds.
    // Definitions are not counted, because the third and last rows expect the same text, font and
    // alignment and may share one.
    for (const Row& row : rows) {
        region.scoreView.settings = row.settings;
        Store();
        const int16_t measure = 2;
        const size_t at = AssignCount(document, measure);
        const utwobyte made = Loaded().ApplyEquivalentExpression(1, measure, 0);
        ASSERT_NE(made, 0) << row.sentence;
        const TaviTextExpression definition = StoredDefinition(made);
        EXPECT_EQ(definition.Record()->hAlign, row.alignment) << row.sentence;
        EXPECT_EQ(definition.Record()->position24, 3) << row.sentence;
        EXPECT_EQ(Text(definition.GetTextBlock().GetPlainText(0).GetText()), u"2") << row.sentence;
        TaviFont first(0);
        definition.GetTextBlock().GetFirstFontInfo(first);
        // The number and size are those of multipleFont in every row, while the effects follow the
        // settings: with 0x0008 the result is font 2, size 14, bold; with 0x0080 it is font 2,
        // size 14, italic.
        EXPECT_EQ(first.font, 2) << row.sentence << ": the inner group's font";
        EXPECT_EQ(first.size, 14) << row.sentence;
        EXPECT_EQ(first.effects, row.effects) << row.sentence << ": the primary group's effects";
        ASSERT_EQ(AssignCount(document, measure), at + 1) << row.sentence;
        // A new assignment goes to the end, so the count from before the call is its index.
        const MyExpressionAssign assigned = StoredAssign(document, measure, uint16_t(at));
        EXPECT_EQ(assigned.expressionID, made) << row.sentence;
        // The region's own displacement of 20 is added to the start, which is 0 except in the
        // centred row.
        EXPECT_EQ(assigned.horzOffset, row.start + 20) << row.sentence;
        EXPECT_EQ(int16_t(assigned.placement), -30) << row.sentence;
        EXPECT_EQ(assigned.assignFlags & kExprAssignViewMask, 0) << row.sentence << ": in the score, everywhere";
    }
}

TEST_F(NumberExpressionTest, AHiddenFirstNumberMakesNothing) {
    region.scoreView.settings = kMeasNumHideFirst;
    Store();
    const auto before = Snapshot();
    // The 1 is no definition number here. Since 0 stands for failure, a number that is meant to
    // stay hidden has to answer something else.
    EXPECT_EQ(Loaded().ApplyEquivalentExpression(1, 1, 0), 1) << "nothing to make counts as done";
    EXPECT_SAME_DOCUMENT(Snapshot(), before);

    const utwobyte made = Loaded().ApplyEquivalentExpression(1, 3, kCategory);
    ASSERT_NE(made, 0) << "later measures still get their number";
    EXPECT_EQ(StoredDefinition(made).GetCategoryID(), kCategory);
    EXPECT_EQ(AssignCount(document, 3), 1u);
}

TEST_F(NumberExpressionTest, InAPartTheNumberShowsInThatPartOnly) {
    // Stored while the score is still current, so the part reads the score's region.
    Store();
    const int16_t part = Host::Get().AddPart(document, "Oboe");
    ASSERT_TRUE(Host::Get().SetCurrentPart(document, part));
    // No part-only switch is passed; the limit to parts follows from the part being current during
    // the call.
    ASSERT_NE(Loaded().ApplyEquivalentExpression(1, 4, 0), 0);
    const auto own = Host::Get().GetPartOwnRecord(document, part, tag::ScoreExpr, Key(4, 0));
    ASSERT_TRUE(own.has_value());
    MyExpressionAssign inPart{};
    std::memcpy(&inPart, own->data(), std::min(own->size(), sizeof inPart));
    EXPECT_EQ(inPart.assignFlags & kExprAssignViewMask, kExprAssignPartsOnly);
}

} // namespace
