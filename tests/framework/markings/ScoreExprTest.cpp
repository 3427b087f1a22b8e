// Score expressions and skip markers: placements loaded with their definition's facts, created
// (linked copies of a staff-list placement), deleted (a whole link group) with the measure's
// expression flag kept in step, the copy filter; and the marker bits of definitions.
#include "../entries/EntryFixture.h"
#include "ExpressionFixture.h"
#include "FrameworkTest.h"

#include "markings/TaviScoreExpr.h"
#include "markings/TaviShapeExpression.h"
#include "markings/TaviTextExpression.h"
#include "markings/TaviTextExpressionMarkers.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "runtime/TaviVarString.h"
#include "score/TaviRegion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace expression_fixture;
using simhost::Host;

namespace {

// Supplies the tests with one fresh score and two text definitions on opposite sides of the
// alignment limit. Tests write raw records through the fixture helpers, act through the framework
// classes, and then read the raw records back, so that the framework's own loading code does not
// vouch for its storing code.
class ScoreExprTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        document = NewScore("Expressions", 3, 4);
        // Definition 1, aligned at 3, is placed at a position; definition 2, aligned at 10, is
        // note-based because its alignment is above 8. Many tests below pick a placement's kind
        // just by naming definition 1 or 2, so changing these alignments changes what those tests
        // cover.
        PutTextDef(document, 1, {u"at a position", 0, 3});
        PutTextDef(document, 2, {u"on a note", 0, 10});
    }
    // Gives 0 while no exception is pending, so a test can compare the result with an expected
    // code or with 0 without first checking the pointer.
    static fourbyte PendingCode() { return Tavi::pException ? Tavi::pException->GetCode() : 0; }

    // A marking category: its stored record and its name.
    void PutCategory(uint16_t id, int16_t type, uint16_t flags, uint16_t staffList) {
        EDTMarkingCategoryRaw raw{};
        raw.type = type;
        raw.flags = flags;
        raw.staffList = staffList;
        Put(document, tag::MarkingCategoryRaw, Key(id), raw);
        // The name is a zero-terminated array holding C and one digit, so id 7 gives C7. Adding
        // the id to the character 0 gives a digit for ids 0 to 9.
        PutArray(document, tag::MarkingCategoryName, id, std::vector<char16_t>{u'C', char16_t(u'0' + id), 0});
    }

    int16_t document = 0;
};

// ---- Loading ----

TEST_F(ScoreExprTest, LoadTakesTheDefinitionsFactsAndTheirPositionRule) {
    // 0x12345 does not fit in 16 bits: it is stored as a low half of 0x2345 and a high half of 1.
    // Reading it back whole shows that both halves are joined on loading.
    PutAssigns(document, 1, {{1, 1, 0, 0, 0, 0x12345}, {2, 2, 0, 0, 0, 512}});
    TaviScoreExpr atPosition(nullptr, nullptr, 1, 0);
    ASSERT_TRUE(atPosition.Load());
    EXPECT_EQ(atPosition.EDUPosition(), 0x12345);
    EXPECT_TRUE(atPosition.UseFudgeFactor());

    TaviScoreExpr onNote(nullptr, nullptr, 1, 1);
    ASSERT_TRUE(onNote.Load());
    EXPECT_EQ(onNote.cachedNoteBased, 1);
    EXPECT_EQ(onNote.EDUPosition(), 512); // alignment above 8 is also placed at a position
    EXPECT_FALSE(onNote.UseFudgeFactor());
}

// Tests both sides of the limit for both kinds of definition: 8 still means a position, 9 is the
// first note-based value. The fudge factor is expected to be the exact opposite of the note-based
// fact.
TEST_F(ScoreExprTest, ADefinitionIsNoteBasedWhenItsAlignmentIsAbove8) {
    struct Case {
        const char* sentence;
        bool shape;
        int16_t alignment;
        int16_t noteBased;
    } cases[] = {
        {"a text definition aligned at 8", false, 8, 0},
        {"a text definition aligned at 9", false, 9, 1},
        {"a shape definition aligned at 8", true, 8, 0},
        {"a shape definition aligned at 9", true, 9, 1},
    };
    for (const Case& each : cases) {
        uint16_t number = 5;
        if (each.shape) {
            TaviShapeExpression definition(TaviEnigmaData::kNewRecord);
            definition.hAlign = each.alignment;
            ASSERT_TRUE(definition.Commit()) << each.sentence;
            // A new shape definition gets its number when it is committed, so the number is read
            // back here, while the text cases store theirs under the fixed number 5.
            number = definition.GetCmper1();
        } else {
            PutTextDef(document, number, {u"aligned", 0, each.alignment});
        }
        // The shape flag tells which kind of definition the number refers to. Without it, the
        // shape's number would be looked up among the text definitions.
        PutAssigns(document, 1, {{number, 1, uint16_t(each.shape ? kExprAssignShape : 0)}});
        TaviScoreExpr placement(nullptr, nullptr, 1, 0);
        ASSERT_TRUE(placement.Load()) << each.sentence;
        EXPECT_EQ(placement.cachedNoteBased, each.noteBased) << each.sentence;
        EXPECT_EQ(placement.UseFudgeFactor() != 0, each.noteBased == 0) << each.sentence;
    }
}

// The record itself exists, but loading also needs facts from definition 9, which is not stored.
// The placement as a whole therefore fails to load and leaves a load error pending.
TEST_F(ScoreExprTest, APlacementWhoseDefinitionIsMissingDoesNotLoad) {
    PutAssigns(document, 1, {{9}});
    TaviScoreExpr placement(nullptr, nullptr, 1, 0);
    EXPECT_FALSE(placement.Load());
    EXPECT_EQ(PendingCode(), kTaviLoadEDataFailed);
}

// An incidence of -1 stands for no particular record. With three placements at incidences 0 to 2,
// TestLoad settles on 2, and the object then carries that incidence; for a measure without
// placements it returns false.
TEST_F(ScoreExprTest, TestLoadWithoutIncidenceLoadsTheLastPlacementOfTheMeasure) {
    PutAssigns(document, 2, {{1, 1}, {1, 2}, {2, 3}});
    TaviScoreExpr placement(nullptr, nullptr, 2, -1);
    ASSERT_TRUE(placement.TestLoad());
    EXPECT_EQ(placement.GetInci(), 2);
    EXPECT_EQ(placement.staff, 3);
    TaviScoreExpr none(nullptr, nullptr, 3, -1);
    EXPECT_FALSE(none.TestLoad());
}

// The first key word packs three things: the definition number in the low 16 bits, the grace index
// in the 15 bits above, and the shape flag in bit 31. The second word is the position, or 0 where
// the definition has none. The grace index must lose its top bit: 0x8003 shifted up by 16 would
// otherwise set bit 31 and make a text placement look like a shape.
TEST_F(ScoreExprTest, TheIdentityKeyHoldsKindGraceDefinitionAndPosition) {
    struct Case {
        const char* sentence;
        uint16_t flags, grace, definition;
        tbool positioned;
        ufourbyte first, second;
    } cases[] = {
        {"a text placement at a position", 0, 0, 7, 1, 0x00000007u, 0x12345u},
        {"a placement on the third grace note", 0, 3, 7, 1, 0x00030007u, 0x12345u},
        {"the grace index's top bit does not count", 0, 0x8003, 7, 1, 0x00030007u, 0x12345u},
        {"a shape placement", kExprAssignShape, 0, 7, 1, 0x80000007u, 0x12345u},
        {"a definition without positions has none", 0, 0, 7, 0, 0x00000007u, 0u},
    };
    for (const Case& each : cases) {
        // Nothing is loaded here; the members are filled by hand, which lets the cases combine
        // values freely without storing a definition 7.
        TaviScoreExpr placement(nullptr, nullptr, 1, -1);
        placement.assignFlags = each.flags;
        placement.graceIndex = each.grace;
        placement.expressionID = each.definition;
        placement.cachedEduPos = each.positioned;
        placement.eduPosLow = 0x2345;
        placement.eduPosHigh = 0x1;
        TaviMeasOtherIdentityKey key;
        ASSERT_TRUE(placement.IdentityKey(key)) << each.sentence;
        ufourbyte words[3] = {};
        // The key is a plain byte array, so it is copied into words instead of being read through
        // a cast pointer, which could break alignment and aliasing rules.
        std::memcpy(words, key.bytes, sizeof words);
        EXPECT_EQ(words[0], each.first) << each.sentence;
        EXPECT_EQ(words[1], each.second) << each.sentence;
        EXPECT_EQ(words[2], 0u) << each.sentence;
    }
}

// ---- Creating and deleting, with the measure's flag in step ----

TEST_F(ScoreExprTest, CommitAndDeleteKeepTheMeasuresExpressionFlagInStep) {
    // Incidence -1 marks a placement that is not stored yet; Commit adds it to the measure and
    // raises the measure's expression flag.
    TaviScoreExpr placement(nullptr, nullptr, 3, -1);
    placement.expressionID = 1;
    placement.staff = 2;
    ASSERT_TRUE(placement.Commit());
    EXPECT_EQ(AssignCount(document, 3), 1u);
    EXPECT_TRUE(MeasureHasExpressions(document, 3));

    TaviScoreExpr second(nullptr, nullptr, 3, -1);
    second.expressionID = 2;
    ASSERT_TRUE(second.Commit());
    // The flag may fall only with the last placement. Clearing it on the first deletion would
    // leave the measure claiming to have no expressions while one is still stored.
    ASSERT_TRUE(placement.DeleteMeasOther());
    EXPECT_TRUE(MeasureHasExpressions(document, 3)) << "one placement is left";
    // The survivor is loaded at incidence 0, because the remaining placements close up after a
    // deletion.
    TaviScoreExpr last(nullptr, nullptr, 3, 0);
    ASSERT_TRUE(last.Load());
    ASSERT_TRUE(last.DeleteMeasOther());
    EXPECT_EQ(AssignCount(document, 3), 0u);
    EXPECT_FALSE(MeasureHasExpressions(document, 3));
}

TEST_F(ScoreExprTest, AStaffListPlacementMakesALinkedCopyPerListedStaffShownWhereItsListsSay) {
    // List 1: staff 3 in the score and the parts list, staff 2 in the parts list only.
    PutArray(document, tag::ScoreExprStaffListScore, 1, std::vector<int16_t>{3, 0, 0, 0, 0, 0});
    // Each list is a row of six staff numbers filled up with zeros, and a zero slot makes no copy.
    // Staff 3 is in both lists but gets one copy, so the lists yield two copies, not three.
    PutArray(document, tag::ScoreExprStaffListParts, 1, std::vector<int16_t>{2, 3, 0, 0, 0, 0});
    PutAssigns(document, 4, {{1, 1, 0, 0, 4}}); // an unrelated placement in link group 4
    TaviScoreExpr placement(nullptr, nullptr, 4, -1);
    placement.expressionID = 1;
    placement.staffList = 1;
    placement.staff = 3;
    placement.assignFlags = kExprAssignScoreOnly;
    ASSERT_TRUE(placement.Commit());

    // One unrelated placement plus the copies for staves 2 and 3. The new copies share link group
    // 5, one above the largest number the measure used before, which was 4.
    ASSERT_EQ(AssignCount(document, 4), 3u);
    const MyExpressionAssign partsOnly = StoredAssign(document, 4, 1);
    const MyExpressionAssign both = StoredAssign(document, 4, 2);
    EXPECT_EQ(partsOnly.staff, 2);
    EXPECT_EQ(partsOnly.assignFlags & kExprAssignViewMask, kExprAssignPartsOnly);
    EXPECT_EQ(both.staff, 3);
    // Staff 3 is in both lists, so by the lists alone its copy would carry no view restriction.
    // The score-only bit survives because this copy is the committed placement itself.
    EXPECT_EQ(both.assignFlags & kExprAssignViewMask, kExprAssignScoreOnly) << "its own staff keeps its view bits";
    EXPECT_EQ(partsOnly.linkGroup, 5);
    EXPECT_EQ(both.linkGroup, 5);
    EXPECT_EQ(placement.GetInci(), 2) << "the placement is the copy on its own staff";
    EXPECT_TRUE(MeasureHasExpressions(document, 4));
}

// Separates two sources of view bits: copies on other staves take theirs from the lists, while the
// copy on the placement's own staff keeps what was set on it. Staff 2 is in both lists, and being
// shown in both views is stored as no view bit at all.
TEST_F(ScoreExprTest, ACopyForAStaffInBothListsIsShownInScoreAndParts) {
    // List 1: staff 2 in the score and the parts list, the placement's own staff 3 in the score list.
    PutArray(document, tag::ScoreExprStaffListScore, 1, std::vector<int16_t>{2, 3, 0, 0, 0, 0});
    PutArray(document, tag::ScoreExprStaffListParts, 1, std::vector<int16_t>{2, 0, 0, 0, 0, 0});
    TaviScoreExpr placement(nullptr, nullptr, 2, -1);
    placement.expressionID = 1;
    placement.staffList = 1;
    placement.staff = 3;
    placement.assignFlags = kExprAssignScoreOnly; // the copy on another staff does not inherit this
    ASSERT_TRUE(placement.Commit());

    ASSERT_EQ(AssignCount(document, 2), 2u);
    const MyExpressionAssign both = StoredAssign(document, 2, 0);
    EXPECT_EQ(both.staff, 2);
    EXPECT_EQ(both.assignFlags & kExprAssignViewMask, 0);
    EXPECT_EQ(StoredAssign(document, 2, 1).assignFlags & kExprAssignViewMask, kExprAssignScoreOnly);
}

// One above 0xFFFF would wrap to 0 in 16 bits, and 0 is what unlinked placements carry, so the
// copies would lose their link. The search for a free number passes over 1, which is taken, and
// ends at 2.
TEST_F(ScoreExprTest, ALinkGroupAfterTheLargestNumberIsOneNoPlacementUses) {
    PutArray(document, tag::ScoreExprStaffListScore, 1, std::vector<int16_t>{2, 3, 0, 0, 0, 0});
    // The measure's placements already use the largest link group and group 1.
    PutAssigns(document, 4, {{1, 1, 0, 0, 0xFFFF}, {1, 1, 0, 0, 1}});
    TaviScoreExpr placement(nullptr, nullptr, 4, -1);
    placement.expressionID = 1;
    placement.staffList = 1;
    placement.staff = 3;
    ASSERT_TRUE(placement.Commit());

    ASSERT_EQ(AssignCount(document, 4), 4u);
    // The two placements stored beforehand hold incidences 0 and 1, so the new copies are found at
    // 2 and 3.
    EXPECT_EQ(StoredAssign(document, 4, 2).linkGroup, 2);
    EXPECT_EQ(StoredAssign(document, 4, 3).linkGroup, 2);
}

// Group 2 sits at incidences 0, 2 and 3, with an unlinked placement between them at 1. Deleting
// through the copy at 2 must reach the group's records on both sides of it and spare the one in
// between.
TEST_F(ScoreExprTest, DeletingOneLinkedCopyDeletesItsWholeGroup) {
    PutAssigns(document, 1, {{1, 1, 0, 1, 2}, {2, 2}, {1, 2, 0, 1, 2}, {1, 3, 0, 1, 2}});
    TaviScoreExpr copy(nullptr, nullptr, 1, 2);
    ASSERT_TRUE(copy.Load());
    ASSERT_TRUE(copy.DeleteMeasOther());
    EXPECT_TRUE(copy.LinkedCopiesDeleted());
    // Records before this one went away too, so the incidence it had no longer points to the same
    // place. A caller walking the measure by incidence has to start afresh after such a delete.
    EXPECT_TRUE(copy.ResetInciAfterDelete());
    ASSERT_EQ(AssignCount(document, 1), 1u);
    // The unlinked placement of definition 2 has moved from incidence 1 to 0, and because it
    // remains, the measure keeps its flag.
    EXPECT_EQ(StoredAssign(document, 1, 0).expressionID, 2);
    EXPECT_TRUE(MeasureHasExpressions(document, 1));
}

// ---- The copy filter ----

TEST_F(ScoreExprTest, TheCopyFilterChoosesPlacementsByKind) {
    // In order of incidence: a note-based placement, one at a position, and one from a staff list.
    // The last uses the same definition as the second, so the staff list alone makes the
    // difference between them.
    PutAssigns(document, 1, {{2, 1}, {1, 1}, {1, -1, 0, 1, 1}});
    struct Case {
        const char* sentence;
        uint16_t inci;
        twobyte mask;
        bool included;
    } cases[] = {
        {"mask 0x2 leaves out a note-based single-staff placement", 0, 0x2, false},
        {"mask 0x2 takes a single-staff placement at a position", 1, 0x2, true},
        {"mask 0x2 takes a staff-list placement", 2, 0x2, true},
        {"mask 0x1 takes a note-based single-staff placement", 0, 0x1, true},
        {"mask 0x1 leaves out a single-staff placement at a position", 1, 0x1, false},
        {"mask 0x1 leaves out a staff-list placement", 2, 0x1, false},
        {"mask 0x7 takes everything", 2, 0x7, true},
    };
    for (const Case& each : cases) {
        TaviScoreExpr placement(nullptr, nullptr, 1, twobyte(each.inci));
        ASSERT_TRUE(placement.Load()) << each.sentence;
        placement.SetCopyFilter(each.mask);
        EXPECT_EQ(placement.DoesNoteBasedFlagMatch() != 0, each.included) << each.sentence;
        // Clearing follows the same filter as copying, turned round: whatever the mask leaves out
        // must be skipped, or a filtered clear would delete placements the user did not choose.
        EXPECT_EQ(placement.SkipOnClear() != 0, !each.included) << each.sentence;
    }
}

// Committing a staff-list placement creates the linked copies for its staves again, so copying
// more than one member of a group would multiply them at the target. Of group 3, at incidences 0
// and 1, the second is skipped; the placement at 2 has no group and is copied as usual.
TEST_F(ScoreExprTest, OnlyTheFirstCopyOfALinkGroupIsCopiedFromASource) {
    PutAssigns(document, 1, {{1, -1, 0, 1, 3}, {1, 2, 0, 1, 3}, {1, 2}});
    TaviScoreExpr source(nullptr, nullptr, 1, 0);
    std::vector<bool> skipped;
    for (twobyte inci = 0; inci < 3; ++inci) {
        ASSERT_TRUE(source.LoadInci(inci));
        skipped.push_back(source.SkipOnCopyFrom() != 0);
    }
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping and
    // would split the macro's arguments at the commas of the list.
    EXPECT_EQ(skipped, (std::vector<bool>{false, true, false}));
}

// ---- Skip markers ----

struct MarkerCase {
    const char* sentence;
    TextDef def;
    // The marker bits the caller asks for. It limits the bits that come from the description, but
    // not those that come from being a rehearsal mark.
    unsigned mask;
    unsigned bits;
};

// The description must equal a marker text exactly; a trailing blank, another letter case or added
// parentheses give no bit. The matching bit is then cut by the mask: 0x20 is not part of 0x0F10,
// so the result is 0, while 0x800 is and passes. Rehearsal bits are added after the mask, which is
// how mask 0x0008 can give 0x1008: 0x8 from the text and 0x1000 from the category.
TEST_F(ScoreExprTest, ADefinitionGivesTheMarkerBitsOfItsDescriptionAndOfRehearsalMarks) {
    const MarkerCase cases[] = {
        {"a marker text with its bit asked for", {u"Sorrendel: skip ties"}, kExpFlagAll, 0x20},
        {"a marker text whose bit is not asked for", {u"Sorrendel: skip ties"}, 0x0F10, 0},
        {"a marker text among Palvorin's", {u"Palvorin: ignore clefs"}, 0x0F10, 0x800},
        {"a marker text followed by a blank", {u"Sorrendel: skip ties "}, kExpFlagAll, 0},
        {"a marker text in other letter case", {u"sorrendel: skip ties"}, kExpFlagAll, 0},
        {"a marker text in parentheses", {u"(Dosquen: skip)"}, kExpFlagAll, 0},
        {"an empty description", {u""}, kExpFlagAll, 0},
        {"a rehearsal mark by category 6, whatever the mask", {u"", 6}, 0x0008, 0x1000},
        {"a rehearsal mark of kind 6 with the top flag", {u"", 6, 3, 6, 0x8000}, 0, 0x7000},
        {"a rehearsal mark that is also a marker", {u"Yarrowen: skip", 6}, 0x0008, 0x1008},
    };
    // Numbers from 10 upwards stay clear of definitions 1 and 2 of the fixture, and each case gets
    // its own, so no case reads a definition left by another.
    uint16_t number = 10;
    for (const MarkerCase& each : cases) {
        PutTextDef(document, number, each.def);
        TaviTextExpression definition(number);
        ASSERT_TRUE(definition.Load()) << each.sentence;
        EXPECT_EQ(definition.ActionFlags(each.mask), each.bits) << each.sentence;
        ++number;
    }
}

// Category 7 has the rehearsal type, 8 another type, and 9 is not stored. For the missing category
// the answer must simply be no, with no exception left pending, unlike UsesStaffList, which
// reports a load error in that situation.
TEST_F(ScoreExprTest, ARehearsalMarkIsKnownByItsCategorysType) {
    PutCategory(7, kCatTypeRehearsalMarks, 0, 0);
    PutCategory(8, 2, 0, 0);
    PutTextDef(document, 10, {u"", 7});
    PutTextDef(document, 11, {u"", 8});
    PutTextDef(document, 12, {u"", 9}); // a category that does not exist
    std::vector<bool> rehearsal;
    for (uint16_t number : {10, 11, 12}) {
        TaviTextExpression definition(number);
        ASSERT_TRUE(definition.Load());
        rehearsal.push_back(definition.IsRehearsalMark() != 0);
    }
    EXPECT_EQ(rehearsal, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(PendingCode(), 0);
}

// Definitions 10 and 11 have the same marker text and differ in their category. Definition 10
// comes first but is passed over because its category places on a staff list.
TEST_F(ScoreExprTest, TheIgnoreGraceNotesMarkerIsTheFirstOneNotOnAStaffList) {
    PutCategory(7, 2, kCatUsesStaffList, 1);
    PutCategory(8, 2, 0, 0);
    PutTextDef(document, 10, {u"Palvorin: ignore grace notes", 7});
    PutTextDef(document, 11, {u"Palvorin: ignore grace notes", 8});
    // The number 0 is a placeholder; the search fills the object with the definition it finds, so
    // afterwards GetCmper1 tells which one that was.
    TaviTextExpression marker(0);
    ASSERT_TRUE(marker.LoadForExpFlagIgnoreGraceNotes());
    EXPECT_EQ(marker.GetCmper1(), 11);
    EXPECT_EQ(PendingCode(), 0);
}

// A definition that fails to load must count as one more that does not match. If the search took
// the failure for the end of the definitions, it would stop at 10 and never reach the marker at
// 11.
TEST_F(ScoreExprTest, TheIgnoreGraceNotesMarkerIsFoundPastADefinitionThatDoesNotLoad) {
    PutCategory(8, 2, 0, 0);
    // Definition 10 promises an enclosure the document lacks.
    PutTextDef(document, 10, {u"Palvorin: skip measure", 8, 3, 0, kExprHasEnclosure});
    PutTextDef(document, 11, {u"Palvorin: ignore grace notes", 8});
    TaviTextExpression marker(0);
    ASSERT_TRUE(marker.LoadForExpFlagIgnoreGraceNotes());
    EXPECT_EQ(marker.GetCmper1(), 11);
}

// After a search without a result the object must look untouched, with number 0 and not loaded.
// Otherwise a caller could go on to use definition 10, which was examined and rejected.
TEST_F(ScoreExprTest, WithoutAnIgnoreGraceNotesMarkerOffStaffListsNoneIsFound) {
    PutCategory(7, 2, kCatUsesStaffList, 1);
    PutTextDef(document, 10, {u"Palvorin: ignore grace notes", 7});
    TaviTextExpression marker(0);
    EXPECT_FALSE(marker.LoadForExpFlagIgnoreGraceNotes());
    EXPECT_EQ(marker.GetCmper1(), 0);
    EXPECT_FALSE(marker.IsLoaded());
}

// Asking such a definition directly whether it uses a staff list can leave a load error, as the
// UsesStaffList test below shows. The search must still accept it and return with nothing pending,
// since a leftover exception would make a successful search look like a failure to its caller.
TEST_F(ScoreExprTest, AnIgnoreGraceNotesMarkerWithoutACategoryIsOnNoStaffListAndTakenWithoutAnError) {
    struct Row {
        const char* sentence;
        uint16_t category;
    };
    const Row rows[] = {{"category 0", 0}, {"a category the document lacks", 9}};
    for (const Row& row : rows) {
        // Adds the row's sentence to any failure message inside the loop body, so the checks below
        // need not repeat it.
        SCOPED_TRACE(row.sentence);
        PutTextDef(document, 10, {u"Palvorin: ignore grace notes", row.category});
        TaviTextExpression marker(0);
        ASSERT_TRUE(marker.LoadForExpFlagIgnoreGraceNotes());
        EXPECT_EQ(marker.GetCmper1(), 10);
        EXPECT_EQ(PendingCode(), 0);
    }
}

// False alone is ambiguous here: it can mean that the category uses no staff list or that the
// category could not be loaded. A caller has to look at the pending exception to tell the two
// apart.
TEST_F(ScoreExprTest, UsesStaffListOfADefinitionWithoutACategoryIsALoadError) {
    PutTextDef(document, 10, {u"Palvorin: ignore grace notes", 9});
    TaviTextExpression definition(10);
    ASSERT_TRUE(definition.Load());
    EXPECT_FALSE(definition.UsesStaffList());
    EXPECT_EQ(PendingCode(), kTaviLoadEDataFailed);
}

} // namespace

namespace {

// ---- Descriptions ----

TEST_F(ScoreExprTest, TheLocationDescriptionNamesTheStaffThePointAndTheViews) {
    // The first placement has both view bits set, the second just the parts-only bit, the third
    // none. With both bits set neither single-view wording fits, and the description shows the
    // bits as a number: 6144 is 0x1800, which is two bits.
    PutAssigns(document, 1, {{1, -2, kExprAssignViewMask, 1, 1}, {1, 1, kExprAssignPartsOnly}, {1, 1}});
    const TaviRegion region(1, 1);
    struct Case {
        const char* sentence;
        uint16_t inci;
        // The start and the end of the text are compared, and the point in the measure between
        // them is left open. An empty start matches whatever the description begins with.
        std::u16string starts;
        std::u16string ends;
    } cases[] = {
        {"a bottom-staff placeholder shown in both views by both bits", 0, u"Bottom Staff - ", u" (6144)"},
        {"a parts-only placement", 1, u"", u" (Parts Only)"},
    };
    for (const Case& each : cases) {
        TaviScoreExpr placement(nullptr, nullptr, 1, twobyte(each.inci));
        ASSERT_TRUE(placement.Load()) << each.sentence;
        TaviVarStringUtf16 text;
        placement.GetLocationDescription(text, &region);
        const std::u16string description = Text(text.GetText());
        EXPECT_EQ(description.substr(0, each.starts.size()), each.starts) << each.sentence;
        // Guards the subtraction in the check that follows: sizes are unsigned, so a description
        // shorter than the expected ending would wrap to a huge offset and make substr throw.
        ASSERT_GE(description.size(), each.ends.size()) << each.sentence;
        EXPECT_EQ(description.substr(description.size() - each.ends.size()), each.ends) << each.sentence;
    }
    TaviScoreExpr plain(nullptr, nullptr, 1, 2);
    ASSERT_TRUE(plain.Load());
    TaviVarStringUtf16 text;
    plain.GetLocationDescription(text, &region);
    EXPECT_EQ(Text(text.GetText()).find(u" ("), std::u16string::npos) << "no view restriction, no brackets";
    // The text still holds the previous description at this point, so a length of 0 proves that
    // the call empties its output for a placement that was never loaded.
    TaviScoreExpr unloaded(nullptr, nullptr, 1, 0);
    unloaded.GetLocationDescription(text, &region);
    EXPECT_EQ(text.Length(), 0u);
}

} // namespace

namespace {

// ---- Placements compared and copied by the measure-item engine ----

TEST_F(ScoreExprTest, PlacementsAreTheSameByDefinitionWithinADocumentAndThroughTheCacheAcrossDocuments) {
    PutAssigns(document, 1, {{1, 1}, {2, 1}, {1, -1, 0, 1, 1}});
    // The cache is made and filled while the source's document is current, because creating the
    // second score further down changes the current document. It is declared before the source,
    // which is given its address, so it also outlives it.
    TaviEnigmaCache cache = TaviEnigmaCache::ForCurrentDocument();
    TaviScoreExpr source(nullptr, &cache, 1, 0);
    ASSERT_TRUE(source.Load());
    ASSERT_TRUE(source.CacheThis(cache, 1, 0));
    TaviScoreExpr other(nullptr, nullptr, 1, 1), listed(nullptr, nullptr, 1, 2), same(nullptr, nullptr, 1, 0);
    ASSERT_TRUE(other.Load() && listed.Load() && same.Load());
    EXPECT_TRUE(same.IsSameMeasOther(source, 0));
    EXPECT_FALSE(other.IsSameMeasOther(source, 0)) << "another definition";
    // Both use definition 1, so it is the staff list that tells them apart; comparing definition
    // numbers would not be enough.
    EXPECT_FALSE(listed.IsSameMeasOther(source, 0)) << "a staff-list placement against a single-staff one";

    const int16_t target = NewScore("Target", 1, 1);
    PutTextDef(target, 5, {u"", 0, 10}); // what the user sees of source's definition 1 differs
    // Definition numbers mean nothing across documents. Number 6 here has the same description and
    // alignment as number 1 in the source's document, so the placements match; number 5 differs in
    // both.
    PutTextDef(target, 6, {u"at a position", 0, 3});
    PutAssigns(target, 1, {{5, 1}, {6, 1}});
    TaviScoreExpr differs(nullptr, nullptr, 1, 0), matches(nullptr, nullptr, 1, 1);
    ASSERT_TRUE(differs.Load() && matches.Load());
    EXPECT_FALSE(differs.IsSameMeasOther(source, 0));
    EXPECT_TRUE(matches.IsSameMeasOther(source, 0));

    // Built without a cache and tied to the first document, which is made current just long enough
    // to load the record. The comparison then faces two documents with no way to reach the
    // source's definition, and must raise an error instead of quietly answering that they differ.
    TaviScoreExpr uncached(nullptr, nullptr, 1, 0);
    uncached.SetDocumentID(document);
    Host::Get().SetCurrentDocument(document);
    ASSERT_TRUE(uncached.Load());
    Host::Get().SetCurrentDocument(target);
    EXPECT_FALSE(matches.IsSameMeasOther(uncached, 0));
    // The cast gives null both when nothing is pending and when the exception is of another type,
    // so the check on the next line covers both.
    const auto* error = dynamic_cast<const TaviAppError*>(Tavi::pException);
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error->GetText(), "Different docs called without an Enigma cache.");
}

// Pairs staff 1, measure 1 with staff 2, measure 3. Definition, position and view bits travel with
// the copy; staff and measure come from the target.
TEST_F(ScoreExprTest, ACopiedPlacementLandsOnTheTargetsMeasureStaffAndPosition) {
    PutAssigns(document, 1, {{1, 1, kExprAssignPartsOnly, 0, 0, 512}});
    TaviRegion from(1, 1), to(2, 3);
    ASSERT_TRUE(from.MoveFirstMeas(0));
    ASSERT_TRUE(to.MoveFirstMeas(0));
    TaviScoreExpr source(&from, nullptr, 1, 0);
    ASSERT_TRUE(source.Load());
    TaviScoreExpr copy(&to, nullptr, 3, -1);
    // This fills the object in memory; the record reaches the document, and the measure its flag,
    // with the Commit that follows.
    ASSERT_TRUE(copy.CopyMeasOtherAttributes(source, 0, 0, 0));
    ASSERT_TRUE(copy.Commit());

    ASSERT_EQ(AssignCount(document, 3), 1u);
    const MyExpressionAssign stored = StoredAssign(document, 3, 0);
    EXPECT_EQ(stored.expressionID, 1);
    EXPECT_EQ(stored.staff, 2);
    EXPECT_EQ(stored.eduPosLow, 512);
    EXPECT_EQ(stored.assignFlags & kExprAssignViewMask, kExprAssignPartsOnly);
    EXPECT_TRUE(MeasureHasExpressions(document, 3));
}

// Identity here means definition, link group, staff list and staff. When it is not kept, the link
// group becomes 0 instead of the source's 7 or 8, since in the target's measure such a number
// could already belong to another group.
TEST_F(ScoreExprTest, AStoredTargetKeepsItsIdentityOnlyWhenAskedTo) {
    PutTextDef(document, 3, {u"another at a position", 0, 3});
    PutAssigns(document, 1, {{1, 1, 0, 0, 7, 512}, {1, -1, 0, 1, 8, 256}});
    PutAssigns(document, 3, {{3, 2, 0, 0, 4}, {3, -2, 0, 2, 5}});
    struct Case {
        const char* sentence;
        twobyte inci; // of the source in measure 1 and of the target in measure 3
        tbool keepIdentity;
        uint16_t definition, linkGroup, staffList;
        // When the source's identity is taken, a single-staff copy still lands on the target's
        // staff 2, but a staff-list copy takes over the source's placeholder staff, -1.
        int16_t staff;
    } cases[] = {
        {"a single-staff target keeping its identity", 0, 1, 3, 4, 0, 2},
        {"a single-staff target taking the source's", 0, 0, 1, 0, 0, 2},
        {"a staff-list target keeping its identity", 1, 1, 3, 5, 2, -2},
        {"a staff-list target taking the source's", 1, 0, 1, 0, 1, -1},
    };
    for (const Case& each : cases) {
        TaviRegion from(1, 1), to(2, 3);
        ASSERT_TRUE(from.MoveFirstMeas(0));
        ASSERT_TRUE(to.MoveFirstMeas(0));
        TaviScoreExpr source(&from, nullptr, 1, each.inci), target(&to, nullptr, 3, each.inci);
        ASSERT_TRUE(source.Load()) << each.sentence;
        ASSERT_TRUE(target.Load()) << each.sentence;
        ASSERT_TRUE(target.CopyMeasOtherAttributes(source, 0, each.keepIdentity, 0)) << each.sentence;
        EXPECT_EQ(target.expressionID, each.definition) << each.sentence;
        EXPECT_EQ(target.linkGroup, each.linkGroup) << each.sentence;
        EXPECT_EQ(target.staffList, each.staffList) << each.sentence;
        EXPECT_EQ(target.staff, each.staff) << each.sentence;
        // The position comes from the source in all four cases, even when the target keeps its
        // identity.
        EXPECT_EQ(target.EDUPosition(), each.inci == 0 ? 512 : 256) << each.sentence;
    }
}

// ---- Note-attached placements copied onto entries ----

// Sources on staff 1: measure 1 holds two grace notes of 256 before a quarter at 0, then three
// more quarters; measure 2 the same two grace notes before its second beat. Targets on staff 2:
// measure 2 begins with a quarter note, measure 3 with a quarter rest, measure 4 with three grace
// notes of 256 before a quarter; on staff 3 only measure 4 has entries: three grace notes of 256
// before its second beat.
class NoteAttachedCopyTest : public ScoreExprTest {
protected:
    // The base SetUp must run first, because it creates the score into which the entries are put.
    void SetUp() override {
        ScoreExprTest::SetUp();
        // Grace notes take no time in the measure: here the four quarters alone fill it, 4 times
        // 1024 being 4096. In measure 2 the first quarter puts the second beat, and the grace
        // notes before it, at 1024.
        PutEntries(1, 1,
                   {Note(256, {0}, kEntryGrace), Note(256, {1}, kEntryGrace), Note(1024, {2}), Note(1024, {3}),
                    Note(1024, {4}), Note(1024, {5})});
        PutEntries(1, 2,
                   {Note(1024, {2}), Note(256, {0}, kEntryGrace), Note(256, {1}, kEntryGrace), Note(1024, {3}),
                    Note(2048, {4})});
        PutEntries(2, 2, {Note(1024, {2}), Note(1024, {3}), Note(2048, {4})});
        PutEntries(2, 3, {Rest(1024), Note(1024, {3}), Note(2048, {4})});
        // Counted back from the quarter, grace notes 1, 2 and 3 start 768, 512 and 256 before it.
        // With two grace notes on the source staff the offsets are 512 and 256, so equal offsets
        // have different grace numbers.
        PutEntries(2, 4,
                   {Note(256, {0}, kEntryGrace), Note(256, {1}, kEntryGrace), Note(256, {2}, kEntryGrace),
                    Note(1024, {2}), Note(1024, {3}), Note(2048, {4})});
        PutEntries(3, 4,
                   {Note(1024, {2}), Note(256, {0}, kEntryGrace), Note(256, {1}, kEntryGrace),
                    Note(256, {2}, kEntryGrace), Note(1024, {3}), Note(2048, {4})});
    }
    void PutEntries(int16_t staff, int16_t measure, const std::vector<EXENTRY>& entries) {
        ASSERT_TRUE(simhost::PutEntries(document, staff, measure, 0, entries));
    }
    // The note-based placement of staff 1 in the source measure at that position with that grace
    // number, copied (not committed) to staff, measure under mask.
    bool CopySkipped(uint16_t grace, twobyte staff, twobyte measure, twobyte mask, MyExpressionAssign* landed = nullptr,
                     twobyte sourceMeasure = 1, int32_t position = 0) {
        // Uses definition 2, the note-based one. The record goes to incidence 0 of the source
        // measure, where the next call for that measure overwrites it, so one test can try several
        // sources in turn.
        MyExpressionAssign record = Record({2, 1, 0, 0, 0, position});
        record.graceIndex = grace;
        Put(document, tag::ScoreExpr, Key(uint16_t(sourceMeasure), 0), record);
        TaviRegion from(1, sourceMeasure), to(staff, measure);
        // EXPECT is used in this helper because the ASSERT macros return without a value and so do
        // not compile in a function returning bool.
        EXPECT_TRUE(from.MoveFirstMeas(0));
        EXPECT_TRUE(to.MoveFirstMeas(0));
        TaviScoreExpr source(&from, nullptr, utwobyte(sourceMeasure), 0);
        EXPECT_TRUE(source.Load());
        TaviScoreExpr copy(&to, nullptr, utwobyte(measure), -1);
        EXPECT_TRUE(copy.CopyMeasOtherAttributes(source, 0, 0, 0));
        copy.SetCopyFilter(mask);
        if (landed) *landed = copy;
        // Asked after the attributes are copied, because the answer depends on the entry the copy
        // has landed on, which is not known before.
        return copy.SkipOnCopyTo() != 0;
    }
};

// Bit 0x1 takes a copy that lands on the same kind of entry as its source was attached to; bit 0x4
// takes one that finds a rest or nothing there. The source sits on the quarter at 0, so staff 2
// offers a note in measure 2 and a rest in measure 3, and staff 3 has no entries in measure 2.
TEST_F(NoteAttachedCopyTest, ANoteAttachedCopyIsTakenByTheMaskBitOfTheEntryItLandsOn) {
    struct Case {
        const char* sentence;
        twobyte staff, measure, mask;
        bool skipped;
    } cases[] = {
        {"onto a note, like its source's entry, with 0x1", 2, 2, 0x1, false},
        {"onto a note with 0x4 only", 2, 2, 0x4, true},
        {"onto a rest where the source tracked a note, with 0x4", 2, 3, 0x4, false},
        {"onto a rest where the source tracked a note, with 0x1 only", 2, 3, 0x1, true},
        {"onto no entry at all, with 0x4", 3, 2, 0x4, false},
        {"onto no entry at all, with 0x1 only", 3, 2, 0x1, true},
        {"with both bits, onto a rest", 2, 3, 0x5, false},
    };
    for (const Case& each : cases)
        EXPECT_EQ(CopySkipped(0, each.staff, each.measure, each.mask), each.skipped) << each.sentence;
}

TEST_F(NoteAttachedCopyTest, AGraceNotePlacementLandsOnTheGraceNoteWithTheSameOffset) {
    // The source's second grace note is 256 before the beat; at the target that is the third.
    MyExpressionAssign landed{};
    EXPECT_FALSE(CopySkipped(2, 2, 4, 0x1, &landed)) << "a grace note like the source's";
    EXPECT_EQ(landed.graceIndex, 3);
    // The stored position is that of the beat the grace note belongs to, not 256 before it; the
    // grace index alone says which grace note is meant.
    EXPECT_EQ(landed.eduPosLow, 0);
    // The same before the second beat.
    EXPECT_FALSE(CopySkipped(2, 3, 4, 0x1, &landed, 2, 1024)) << "a grace note before the second beat";
    EXPECT_EQ(landed.graceIndex, 3);
    EXPECT_EQ(landed.eduPosLow, 1024);

    // Without grace notes at the target the placement lands on the beat's entry, as no grace note.
    EXPECT_TRUE(CopySkipped(2, 2, 2, 0x1, &landed)) << "a note that is no grace note";
    // The record is filled in even though the filter skips the copy. The grace number 2 must not
    // survive, as the target has no grace note it could refer to.
    EXPECT_EQ(landed.graceIndex, 0);
}

// Compares by distance from the beat and not by grace number: number 2 of two and number 3 of
// three both start 256 before it. Going by number alone would miss this match.
TEST_F(NoteAttachedCopyTest, GracePlacementsAreTheSameOnlyOnGraceNotesWithTheSameOffset) {
    // Measure 4 holds placements of the same definition on its first and its third grace note.
    MyExpressionAssign first = Record({2, 2}), third = Record({2, 2});
    first.graceIndex = 1;
    third.graceIndex = 3;
    Put(document, tag::ScoreExpr, Key(4, 0), first);
    Put(document, tag::ScoreExpr, Key(4, 1), third);
    MyExpressionAssign source = Record({2, 1});
    source.graceIndex = 2;
    Put(document, tag::ScoreExpr, Key(1, 0), source);

    TaviScoreExpr sourcePlacement(nullptr, nullptr, 1, 0), onFirst(nullptr, nullptr, 4, 0),
        onThird(nullptr, nullptr, 4, 1);
    ASSERT_TRUE(sourcePlacement.Load());
    ASSERT_TRUE(onFirst.Load());
    ASSERT_TRUE(onThird.Load());
    EXPECT_TRUE(onThird.IsSameMeasOther(sourcePlacement, 0)) << "both 256 before the beat";
    EXPECT_FALSE(onFirst.IsSameMeasOther(sourcePlacement, 0)) << "768 before the beat";
}

// Category 8 names staff list 4 but lacks the flag that puts it to use, so the placement gets no
// list. A category that cannot be loaded clears both the list and the remembered category, so the
// placement does not keep pointing to a category that is not there.
TEST_F(ScoreExprTest, APlacementNotYetStoredTakesItsCategorysStaffList) {
    PutCategory(7, 2, kCatUsesStaffList, 4);
    PutCategory(8, 2, 0, 4);
    struct Case {
        const char* sentence;
        uint16_t category;
        uint16_t staffList;
        uint16_t categoryAfter;
    } cases[] = {
        {"a category that places on its staff list", 7, 4, 7},
        {"a category that does not", 8, 0, 8},
        {"a category that does not load", 9, 0, 0},
    };
    for (const Case& each : cases) {
        TaviScoreExpr placement(nullptr, nullptr, 2, -1);
        // Starts from a list that none of the cases expects, so a result of 0 shows that the old
        // list was cleared and not just left alone.
        placement.staffList = 3;
        placement.cachedCategory = each.category;
        placement.UpdateStaffListFromCategory();
        EXPECT_EQ(placement.staffList, each.staffList) << each.sentence;
        EXPECT_EQ(placement.cachedCategory, each.categoryAfter) << each.sentence;
    }
}

} // namespace
