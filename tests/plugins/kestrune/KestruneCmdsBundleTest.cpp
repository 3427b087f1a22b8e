// The staff-group, seven-in-five and page-expression commands of the Kestrune bundle chosen from
// the host's menu: each runs inside one undoable edit named after the command and its region,
// and a command with nothing to do reports it and leaves no edit behind.
#include "BundleTest.h"
#include "KestruneMenu.h"
#include "KestruneScores.h"
#include "ScoreRecords.h"
#include "testsupport/ScoreBuilder.h"

#include "host/expressions.h"
#include "host/frames.h"
#include "host/score_expressions.h"
#include "host/staff_groups.h"
#include "host/tags.h"
#include "simhost/Dialogs.h"
#include "simhost/Frames.h"
#include "simhost/Host.h"
#include "simhost/Layout.h"
#include "simhost/ScoreFile.h"

#include <cstring>
#include <string>
#include <vector>

namespace bundletest {
namespace {

using score_records::Get;
using score_records::Key;
using score_records::Put;
using simhost::Dialogs;
using simhost::Host;
using simhost::LoadedPlugin;

// Exercises three menu commands through a loaded plug-in bundle and checks the stored records, the
// undo list and the alerts they leave. Each case starts the bundle, builds the shared
// twelve-measure score, changes the records it needs and selects a region, since the commands take
// their measures from the selection. It then invokes a command by its menu number and reads the
// result back from the simulated host. The score must exist before a selection is made or a record
// is put, because the helpers work on the document id that the score builder stores in the
// fixture.
class KestruneCmdsBundle : public BundleTest {
protected:
    // Twelve measures of 700 EVPU on three staves, laid out three to a system; a whole rest in
    // every cell; made current.
    int16_t Score() {
        // The id goes into the fixture before anything else, because Select, Undo and GroupName
        // read it from there; a case that called them first would address document 0.
        doc = score_records::NewScore("Kestrune", 3, 12);
        kestrune_scores::WidenMeasures(doc, 1, 12);
        for (int16_t measure = 1; measure <= 12; ++measure) {
            for (int16_t staff = 1; staff <= 3; ++staff) {
                EXPECT_TRUE(simhost::PutEntries(doc, staff, measure, 0, {testsupport::Rest(4096)}));
            }
        }
        Host::Get().SetScoreSize(doc, 3, 12);
        EXPECT_TRUE(simhost::UpdateLayout(doc));
        EXPECT_TRUE(Host::Get().SetCurrentDocument(doc));
        return doc;
    }
    // Slots and measures are both inclusive. The end point carries kEnd as its position within the
    // measure, so the last measure is covered to its end and not just at its start. The ASSERT
    // leaves this helper alone: after a failed selection the calling test still goes on.
    void Select(int16_t firstMeasure, int16_t lastMeasure, int16_t firstSlot, int16_t lastSlot) {
        const EREGION region{{0, firstSlot, firstMeasure, 0}, {0, lastSlot, lastMeasure, kEnd}};
        ASSERT_TRUE(Host::Get().SetSelection(doc, &region));
    }
    std::vector<std::u16string> Undo() const { return Host::Get().UndoSteps(doc); }
    static bool StartsWith(const std::u16string& text, const std::u16string& prefix) {
        return text.rfind(prefix, 0) == 0;
    }
    // The full name of group id of list 0: its text block's raw text.
    std::u16string GroupName(uint16_t id) const {
        // The name is two steps away: the group's fullNameID names a text block, whose first two
        // bytes hold the id of the raw text. In the case below, block 20 leads to the text
        // "Strings". A zero id, a missing record or one too short for the raw id gives an empty
        // name.
        const uint16_t block = Get<EDTGroupSpec>(doc, tag::StaffGroup, Key(0, id)).fullNameID;
        const auto text = Host::Get().GetRecord(doc, tag::Text, Key(block));
        if (block == 0 || !text || text->size() < 2) return u"";
        uint16_t raw = 0;
        std::memcpy(&raw, text->data(), 2);
        const auto units = Host::Get().GetRecord(doc, tag::BlockText, Key(raw));
        if (!units) return u"";
        std::u16string name;
        for (size_t i = 0; i + 1 < units->size(); i += 2) {
            // The raw text is a run of 16-bit units with the low byte first, ended by a zero unit.
            // The loop condition drops an odd byte at the end instead of reading past the record.
            const char16_t unit = char16_t((*units)[i] | ((*units)[i + 1] << 8));
            if (unit == 0) break;
            name.push_back(unit);
        }
        return name;
    }

    int16_t doc = 0;
};

TEST_F(KestruneCmdsBundle, SplitAndJoinFromTheMenuEachMakeOneNamedUndoStep) {
    LoadedPlugin& plugin = StartProductBundle("Kestrune");
    Score();
    EDTGroupSpec group{};
    group.firstStaff = 1;
    group.lastStaff = 2;
    group.startMeas = 1;
    group.endMeas = kGroupToTheEnd;
    // Group 1 of list 0 spans staves 1-2 from measure 1 to the end of the score, so a split at
    // measure 4 falls inside it.
    Put(doc, tag::StaffGroup, Key(0, 1), group);
    Select(4, 4, 1, 2); // the first measure of the second system: nothing is asked
    // Taken before the split so that the join can be compared with the whole document and not just
    // with the group's own fields.
    const nlohmann::json before = simhost::DocumentJson(doc);
    EXPECT_EQ(plugin.Invoke(kSplitGroups), 1);
    // The first part ends one measure before the split: 4 - 1 = 3.
    EXPECT_EQ(Get<EDTGroupSpec>(doc, tag::StaffGroup, Key(0, 1)).endMeas, 3);
    ASSERT_EQ(Undo().size(), 1u);
    EXPECT_EQ(Undo()[0], u"Split Staff Groups 4") << "the measure at the selection's start";

    Select(4, 4, 1, 2);
    EXPECT_EQ(plugin.Invoke(kJoinGroups), 1);
    ASSERT_EQ(Undo().size(), 2u);
    EXPECT_EQ(Undo()[1], u"Join Staff Groups 4");
    // Equality of the whole document means that the continued group made by the split is gone
    // again and that group 1 runs to the end as before.
    EXPECT_TRUE(simhost::DocumentJson(doc) == before) << "the join undid the split";
    EXPECT_TRUE(AlertTexts().empty());
}

TEST_F(KestruneCmdsBundle, TheContinuedGroupIsNamedAfterTheMeasureItStartsAt) {
    LoadedPlugin& plugin = StartProductBundle("Kestrune");
    Score();
    score_records::PutBlockText(doc, 20, u"Strings");
    EDTGroupSpec group{};
    group.firstStaff = 1;
    group.lastStaff = 2;
    group.startMeas = 1;
    group.endMeas = kGroupToTheEnd;
    // Ties the group to text block 20 written above; without it GroupName would have no text to
    // follow.
    group.fullNameID = 20;
    Put(doc, tag::StaffGroup, Key(0, 1), group);
    Select(7, 7, 1, 2);
    EXPECT_EQ(plugin.Invoke(kSplitGroups), 1);
    EXPECT_EQ(GroupName(1), u"Strings");
    EXPECT_EQ(GroupName(2), u"Strings (from measure 7)");
    // The split at measure 7 leaves the old group under id 1 and puts the continuation under id 2,
    // starting at the selected measure itself.
    EXPECT_EQ(Get<EDTGroupSpec>(doc, tag::StaffGroup, Key(0, 2)).startMeas, 7);
}

TEST_F(KestruneCmdsBundle, NothingToSplitIsReportedAndLeavesNoEdit) {
    LoadedPlugin& plugin = StartProductBundle("Kestrune");
    Score();
    Select(5, 5, 1, 3);
    const nlohmann::json before = simhost::DocumentJson(doc);
    // The answer is queued before the command runs, because the dialog is shown and closed inside
    // Invoke. An answer still in the queue afterwards would mean that no report appeared, which is
    // what the check of Empty() below relies on.
    Dialogs::Get().User().In(kQuestionDialog).Press(1);
    EXPECT_EQ(plugin.Invoke(kSplitGroups), 0);
    EXPECT_TRUE(Dialogs::Get().User().Empty()) << "the report was shown";
    EXPECT_TRUE(Undo().empty());
    EXPECT_TRUE(simhost::DocumentJson(doc) == before) << "nothing changed";
}

TEST_F(KestruneCmdsBundle, TheSevenInFiveRewriteRunsOverTheSelection) {
    LoadedPlugin& plugin = StartProductBundle("Kestrune");
    Score();
    EDTMeasureSpec2014 fiveFour = score_records::Measure(5);
    // PutMeasure replaces the record that Score() widened, so the width of 700 has to be given
    // again to keep the layout at three measures to a system.
    fiveFour.width = 700;
    score_records::PutMeasure(doc, 2, fiveFour);
    ASSERT_TRUE(simhost::PutEntries(doc, 1, 2, 0, {testsupport::Note(4096, {0})}));
    ASSERT_TRUE(simhost::UpdateLayout(doc));

    Select(1, 3, 1, 1);
    EXPECT_EQ(plugin.Invoke(kCrumbFill), 1);
    const auto entries = simhost::StoredEntries(doc, 1, 2, 0);
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 1u);
    // A 5/4 measure lasts 5 * 1024 = 5120. The lone note of 4096 covers four of those five units
    // and is rewritten to seven, 7 * 1024 = 7168; the 7:5 tuplet brings it back to 7168 * 5 / 7 =
    // 5120, the full measure.
    EXPECT_EQ((*entries)[0].duration, 7168);
    EXPECT_EQ(Host::Get().RecordCount(doc, tag::Tuplet), 1u);
    ASSERT_EQ(Undo().size(), 1u);
    // The name gives the selection 1-3, although measure 2 alone was rewritten.
    EXPECT_EQ(Undo()[0], u"Lone Entries as 7:5 Tuplets 1-3") << "the selected measures";
}

TEST_F(KestruneCmdsBundle, AnEntryWithoutAWidthIsLeftAsItIsAndTheRewriteGoesOn) {
    LoadedPlugin& plugin = StartProductBundle("Kestrune");
    Score();
    EDTMeasureSpec2014 fiveFour = score_records::Measure(5);
    fiveFour.width = 700;
    // Measure 2 holds a hidden whole note, which the host lays out without a width; measure 3 an
    // ordinary one.
    for (const int16_t measure : {2, 3}) {
        // Both measures get the same time, width and note value, so the hidden flag is the one
        // thing that can make their results differ. The hidden note comes first, so a walk that
        // stopped at it would leave measure 3 unchanged.
        score_records::PutMeasure(doc, measure, fiveFour);
        const EXENTRY whole = testsupport::Note(4096, {0}, measure == 2 ? kEntryHidden : 0u);
        ASSERT_TRUE(simhost::PutEntries(doc, 1, measure, 0, {whole}));
    }
    ASSERT_TRUE(simhost::UpdateLayout(doc));

    Select(1, 3, 1, 1);
    EXPECT_EQ(plugin.Invoke(kCrumbFill), 1);
    EXPECT_TRUE(AlertTexts().empty());
    const auto hidden = simhost::StoredEntries(doc, 1, 2, 0);
    const auto shown = simhost::StoredEntries(doc, 1, 3, 0);
    ASSERT_TRUE(hidden && hidden->size() == 1u);
    ASSERT_TRUE(shown && shown->size() == 1u);
    EXPECT_EQ((*hidden)[0].duration, 4096) << "the entry without a width is not rewritten";
    EXPECT_EQ((*shown)[0].duration, 7168) << "the walk went on past it";
    EXPECT_EQ(Host::Get().RecordCount(doc, tag::Tuplet), 1u);
    // Skipping the hidden note neither cancels the edit nor changes its name.
    EXPECT_EQ(Undo(), std::vector<std::u16string>{u"Lone Entries as 7:5 Tuplets 1-3"});
}

TEST_F(KestruneCmdsBundle, PageOrientedExpressionsArePlacedInOneEdit) {
    LoadedPlugin& plugin = StartProductBundle("Kestrune");
    Score();
    EDTTextExpression2012 fixed{};
    fixed.hAlign = 6;
    fixed.hJustify = 0;
    fixed.position24 = 3;
    const std::u16string description = u"Page-Oriented Header";
    // The record is the fixed part followed by the description in 16-bit units with a closing
    // zero. The 20 characters here take (20 + 1) * 2 = 42 bytes after the fixed part; the vector
    // is zero-filled, so the terminator needs no copy of its own.
    std::vector<uint8_t> bytes(sizeof fixed + (description.size() + 1) * 2, 0);
    std::memcpy(bytes.data(), &fixed, sizeof fixed);
    std::memcpy(bytes.data() + sizeof fixed, description.data(), description.size() * 2);
    ASSERT_TRUE(Host::Get().PutRecord(doc, tag::TextExpression, Key(1), bytes));
    MyExpressionAssign assignment{};
    assignment.expressionID = 1;
    assignment.staff = 1;
    // The assignment is the first one in measure 1 and points at text expression 1, put just
    // above.
    Put(doc, tag::ScoreExpr, Key(1, 0), assignment);
    EDTMeasureSpec2014 first = score_records::GetMeasure(doc, 1);
    // The flag is added to those the measure already has, so the record is read first and not
    // built anew.
    first.measFlags0 = uint16_t(first.measFlags0 | kMeas0Expressions);
    score_records::PutMeasure(doc, 1, first);

    Select(1, 1, 1, 1);
    Dialogs::Get().User().In(kQuestionDialog).Press(1); // no "Page-Oriented" category: reported
    // The result is 1 even though a report was shown: the missing category does not stop the
    // expression from being placed.
    EXPECT_EQ(plugin.Invoke(kPageExpressions), 1);
    const MyExpressionAssign placed = Get<MyExpressionAssign>(doc, tag::ScoreExpr, Key(1, 0));
    // The default page: the left margin at 144 EVPU, the top margin 144 EVPU below 3168.
    EXPECT_EQ(placed.horzOffset, 144);
    // Heights are measured upwards, so the top margin is taken off the page height: 3168 - 144 =
    // 3024. The cast makes the comparison one of signed 16-bit values.
    EXPECT_EQ(int16_t(placed.placement), 3168 - 144);
    ASSERT_EQ(Undo().size(), 1u);
    EXPECT_EQ(Undo()[0], u"Place Page-Oriented Expressions 1") << "the selected measure";
}

} // namespace
} // namespace bundletest
