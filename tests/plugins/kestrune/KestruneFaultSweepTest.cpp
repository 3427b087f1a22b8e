// Host-call fault sweeps of the Kestrune commands that write to the document, chosen through the
// bundle in the simulated host: each host call of a clean run fails in turn, and every run must
// end without a crash, with every frame freed, no edit left open and, when it reported an error,
// with the document exactly as it was, and every metrics list handed out freed (the sweep's
// kLeftOut in BundleFaultSweep.h says which closing calls it leaves out and why).
#include "BundleFaultSweep.h"
#include "BundleTest.h"
#include "KestruneMenu.h"
#include "KestruneScores.h"
#include "ScoreRecords.h"
#include "ScriptedWindow.h"
#include "testsupport/DocumentDiff.h"
#include "testsupport/ScoreBuilder.h"

#include "host/articulations.h"
#include "host/baselines.h"
#include "host/expressions.h"
#include "host/frames.h"
#include "host/layout.h"
#include "host/metrics.h"
#include "host/prefs.h"
#include "host/score_expressions.h"
#include "host/staff_groups.h"
#include "host/tags.h"
#include "simhost/Dialogs.h"
#include "simhost/Host.h"
#include "simhost/Layout.h"
#include "simhost/Metrics.h"
#include "simhost/ScoreFile.h"

#include <cstring>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace bundletest {
namespace {

using score_records::Get;
using score_records::Key;
using score_records::Put;
using simhost::Dialogs;
using simhost::Host;
using simhost::LoadedPlugin;

constexpr uint32_t kUp = kEntryFreezeStem | kEntryStemUp;
constexpr int16_t kQuarter = 1024;
// Definition options of a sign that stretches over a rolled chord.
constexpr uint16_t kArpeggioOptions = 0x0040;

using testsupport::Note;
using testsupport::Rest;

// Public: the sweep's table readies each case's fixture through a reference to the test.
class KestruneFaultSweep : public BundleTest {
public:
    // Six measures of 700 EVPU on three staves, laid out three to a system; staff 1, measure 1
    // holds entries, every other cell a whole rest; made current.
    int16_t Score(const std::vector<EXENTRY>& first = {Rest(4096)}, int16_t measures = 6) {
        doc = score_records::NewScore("Kestrune", 3, measures);
        kestrune_scores::WidenMeasures(doc, 1, measures);
        for (int16_t measure = 1; measure <= measures; ++measure)
            for (int16_t staff = 1; staff <= 3; ++staff)
                EXPECT_TRUE(simhost::PutEntries(doc, staff, measure, 0,
                                                staff == 1 && measure == 1 ? first : std::vector{Rest(4096)}));
        Host::Get().SetScoreSize(doc, 3, measures);
        EXPECT_TRUE(simhost::UpdateLayout(doc));
        EXPECT_TRUE(Host::Get().SetCurrentDocument(doc));
        return doc;
    }
    void Select(int16_t firstMeasure, int16_t lastMeasure, int16_t firstSlot, int16_t lastSlot) {
        const EREGION region{{0, firstSlot, firstMeasure, 0}, {0, lastSlot, lastMeasure, kEnd}};
        ASSERT_TRUE(Host::Get().SetSelection(doc, &region));
    }
    void PutGroup(uint16_t number, int16_t startMeas, int16_t endMeas) {
        EDTGroupSpec group{};
        group.firstStaff = 1;
        group.lastStaff = 2;
        group.startMeas = startMeas;
        group.endMeas = endMeas;
        Put(doc, tag::StaffGroup, Key(0, number), group);
    }
    // Measure 2 of staff 1 in 5/4 holding one whole note: a lone entry to rewrite.
    void PutLoneEntry() {
        EDTMeasureSpec2014 fiveFour = score_records::Measure(5);
        fiveFour.width = 700;
        score_records::PutMeasure(doc, 2, fiveFour);
        EXPECT_TRUE(simhost::PutEntries(doc, 1, 2, 0, {Note(4096, {0})}));
        EXPECT_TRUE(simhost::UpdateLayout(doc));
    }
    // A page-oriented expression on staff 1, measure 1.
    void PutPageExpression() {
        EDTTextExpression2012 fixed{};
        fixed.hAlign = 6;
        fixed.position24 = 3;
        const std::u16string description = u"Page-Oriented Header";
        std::vector<uint8_t> bytes(sizeof fixed + (description.size() + 1) * 2, 0);
        std::memcpy(bytes.data(), &fixed, sizeof fixed);
        std::memcpy(bytes.data() + sizeof fixed, description.data(), description.size() * 2);
        EXPECT_TRUE(Host::Get().PutRecord(doc, tag::TextExpression, Key(1), bytes));
        MyExpressionAssign assignment{};
        assignment.expressionID = 1;
        assignment.staff = 1;
        Put(doc, tag::ScoreExpr, Key(1, 0), assignment);
        EDTMeasureSpec2014 first = score_records::GetMeasure(doc, 1);
        first.measFlags0 = uint16_t(first.measFlags0 | kMeas0Expressions);
        score_records::PutMeasure(doc, 1, first);
    }

    // A chord C-E on beat 1 of measure 1 on each staff, each entry marked with definition 1, a
    // sign that stretches over the chord; the metrics place the sign of the top staff's entry.
    void PutMarkedChord() {
        EDTArticulationDefinition25_6 definition{};
        definition.mainChar = definition.flipChar = 'A';
        definition.mainSize = definition.flipSize = 24;
        definition.options = kArpeggioOptions;
        std::vector<uint8_t> bytes(sizeof definition);
        std::memcpy(bytes.data(), &definition, sizeof definition);
        EXPECT_TRUE(Host::Get().PutRecord(doc, tag::ArticulationDefinition, Key(1), bytes));
        EDTArticulation25_6 mark{};
        mark.definition = 1;
        mark.hostMarker = -1;
        std::vector<uint8_t> markBytes(sizeof mark);
        std::memcpy(markBytes.data(), &mark, sizeof mark);
        for (int16_t staff = 1; staff <= 3; ++staff) {
            EXPECT_TRUE(simhost::PutEntries(doc, staff, 1, 0,
                                            {Note(kQuarter, {0, 2}, kUp | kEntryArticulations), Rest(3 * kQuarter)}));
            const auto stored = simhost::StoredEntries(doc, staff, 1, 0);
            ASSERT_TRUE(stored && !stored->empty());
            const uint32_t number = (*stored)[0].entryNumber;
            const EDataID id{{uint16_t(number & 0xFFFF), uint16_t(number >> 16), 0, 0}};
            EXPECT_TRUE(Host::Get().PutRecord(doc, tag::Articulation, id, markBytes));
        }
        EXPECT_TRUE(simhost::UpdateLayout(doc));
        simhost::SetEntryAttachmentsHook(
            [](int16_t staff, int16_t, uint32_t, int16_t note, std::vector<EMetricsAttachment>& list) {
                if (staff == 1 && note == -1) list.push_back({int32_t(tag::Articulation), 0, 0, 3, 7, 0, 0});
            });
    }

    int16_t doc = 0;
};

// The C, E and G of an arpeggio ring on into the chord C-E-G on beat 4.
std::vector<EXENTRY> Arpeggio() {
    return {Note(kQuarter, {0}, kUp), Note(kQuarter, {2}, kUp), Note(kQuarter, {4}, kUp),
            Note(kQuarter, {0, 2, 4}, kUp)};
}

// A menu command with its fixture: the entries of staff 1, measure 1, what readies the fixture
// (its records, the selection, the answers the user gives) and the score's length.
struct Case {
    const char* name;
    int menuIndex;
    std::vector<EXENTRY> first;
    std::function<void(KestruneFaultSweep&, LoadedPlugin&)> ready;
    int16_t measures = 6;
};

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"SplitGroups",
         kSplitGroups,
         {Rest(4096)},
         [](KestruneFaultSweep& t, LoadedPlugin&) {
             t.PutGroup(1, 1, kGroupToTheEnd);
             t.Select(4, 4, 1, 2);
         }},
        {"JoinGroups",
         kJoinGroups,
         {Rest(4096)},
         [](KestruneFaultSweep& t, LoadedPlugin& plugin) {
             t.PutGroup(1, 1, kGroupToTheEnd);
             t.Select(4, 4, 1, 2);
             EXPECT_EQ(plugin.Invoke(kSplitGroups), 1);
             t.Select(4, 4, 1, 2);
         }},
        {"RestoreSystemLayout",
         kRestoreSystemLayout,
         {Rest(4096)},
         [](KestruneFaultSweep& t, LoadedPlugin& plugin) {
             Dialogs::Get().User().In(kQuestionDialog).Press(1); // the saved alert
             EXPECT_EQ(plugin.Invoke(kSaveSystemLayout), 1);
             auto system = Get<EDTStaffSystemSpec2005>(t.doc, tag::StaffSystem, Key(2));
             system.left = int16_t(system.left + 40);
             Put(t.doc, tag::StaffSystem, Key(2), system);
             t.Select(4, 6, 1, 3);
         }},
        {"SevenInFive",
         kCrumbFill,
         {Rest(4096)},
         [](KestruneFaultSweep& t, LoadedPlugin&) {
             t.PutLoneEntry();
             t.Select(1, 3, 1, 1);
         }},
        {"PageOrientedExpressions",
         kPageExpressions,
         {Rest(4096)},
         [](KestruneFaultSweep& t, LoadedPlugin&) {
             t.PutPageExpression();
             t.Select(1, 1, 1, 1);
             Dialogs::Get().User().In(kQuestionDialog).Press(1); // no "Page-Oriented" category
         }},
        {"ArpeggiatedTies", kArpeggiatedTies, Arpeggio(),
         [](KestruneFaultSweep& t, LoadedPlugin&) { t.Select(1, 1, 1, 1); }, 2},
        {"LaissezVibrer",
         kLaissezVibrer,
         {Note(kQuarter, {0, 4}, kUp), Rest(kQuarter), Note(2 * kQuarter, {2}, kUp)},
         [](KestruneFaultSweep& t, LoadedPlugin&) { t.Select(1, 1, 1, 1); },
         2},
        {"InsertMeasures",
         kInsertMeasures,
         {Rest(4096)},
         [](KestruneFaultSweep& t, LoadedPlugin&) {
             t.Select(2, 2, 1, 3);
             Dialogs::Get().User().Type(4, u"2").Press(1);
         }},
        {"DeleteMeasures",
         kDeleteMeasures,
         {Rest(4096)},
         [](KestruneFaultSweep& t, LoadedPlugin&) { t.Select(2, 3, 1, 3); }},
        {"InsertSystems",
         kInsertSystems,
         {Rest(4096)},
         [](KestruneFaultSweep& t, LoadedPlugin&) {
             t.Select(2, 2, 1, 3);
             Dialogs::Get().User().Type(4, u"1").Type(6, u"2").Press(1);
         }},
        {"RolledChords",
         kRolledChords,
         {Rest(4096)},
         [](KestruneFaultSweep& t, LoadedPlugin&) {
             t.PutMarkedChord();
             t.Select(1, 1, 1, 3);
         }},
        {"DeleteSystems",
         kDeleteSystems,
         {Rest(4096)},
         [](KestruneFaultSweep& t, LoadedPlugin&) { t.Select(4, 4, 1, 3); }},
    };
    return cases;
}

class KestruneMenuCommandSweep : public KestruneFaultSweep, public testing::WithParamInterface<size_t> {};

TEST_P(KestruneMenuCommandSweep, EachFailingHostCallLeavesNoFrameNoOpenEditAndNoHalfChangedDocument) {
    const Case& c = Cases()[GetParam()];
    LoadedPlugin& plugin = StartProductBundle("Kestrune");
    bundle_fault_sweep::Command command;
    command.prepare = [&] {
        Score(c.first, c.measures);
        c.ready(*this, plugin);
        return std::vector<int16_t>{doc};
    };
    command.run = [&] { plugin.Invoke(c.menuIndex); };
    // A dialog that did not open leaves its script; every metrics list handed out is freed.
    command.finish = [] {
        Dialogs::Get().User().Clear();
        EXPECT_EQ(simhost::LiveMetricsAttachmentLists(), 0u) << "metrics attachment lists left";
    };
    bundle_fault_sweep::Sweep(command);
}

INSTANTIATE_TEST_SUITE_P(Commands, KestruneMenuCommandSweep, testing::Range(size_t(0), Cases().size()),
                         [](const testing::TestParamInfo<size_t>& info) { return Cases()[info.param].name; });

// A window command with its fixture: what readies the document before the window opens and what
// the user does in the window before pressing its apply button.
struct WindowCase {
    const char* name;
    int menuIndex;
    int16_t windowID;
    std::function<void(KestruneFaultSweep&)> ready;
    std::function<void(OpaqueCocoaWindow*)> choose;
    int16_t measures = 6;
};

constexpr int16_t kApplyItem = 1;
constexpr int16_t kCloseItem = 2;

const std::vector<WindowCase>& WindowCases() {
    using scripted_window::Press;
    using scripted_window::SetCheck;
    using scripted_window::Type;
    static const std::vector<WindowCase> cases = {
        {"ResizeStaves", kResizeStaves, 21405, [](KestruneFaultSweep& t) { t.Select(4, 6, 1, 2); },
         [](OpaqueCocoaWindow* window) { EXPECT_TRUE(Type(window, 4, u"75")); }},
        // System 1 (its left margin moved) copied onto system 2, margins included.
        {"CopySystemLayout", kCopySystemLayout, 21402,
         [](KestruneFaultSweep& t) {
             auto system = Get<EDTStaffSystemSpec2005>(t.doc, tag::StaffSystem, Key(1));
             system.left = int16_t(system.left + 30);
             Put(t.doc, tag::StaffSystem, Key(1), system);
         },
         [](OpaqueCocoaWindow* window) {
             EXPECT_TRUE(Press(window, 7));            // one system
             EXPECT_TRUE(Type(window, 10, u"1"));      // system 1
             EXPECT_TRUE(Type(window, 17, u"2"));      // onto system 2
             EXPECT_TRUE(SetCheck(window, 18, false)); // once
             EXPECT_TRUE(SetCheck(window, 21, true));  // margins too
         }},
        // The expression baseline of staff 1 in system 1 copied onto system 2.
        {"CopyBaselines", kCopyBaselines, 21402,
         [](KestruneFaultSweep& t) {
             Put(t.doc, tag::ExpressionAboveBaseline, Key(1, 1, 0), EDTBaseline{{66, 0}, 0, {0, 0}});
         },
         [](OpaqueCocoaWindow* window) {
             EXPECT_TRUE(Press(window, 7));            // one system
             EXPECT_TRUE(Type(window, 10, u"1"));      // system 1
             EXPECT_TRUE(Type(window, 17, u"2"));      // onto system 2
             EXPECT_TRUE(SetCheck(window, 18, false)); // once
             EXPECT_TRUE(SetCheck(window, 28, true));  // expression baselines
         }},
        // Page 1 (its left margin moved) copied onto page 2, the automatic update already off.
        {"CopyPageLayout", kCopyPageLayout, 21403,
         [](KestruneFaultSweep& t) {
             EXPECT_TRUE(score_records::Has(t.doc, tag::Page, Key(2))) << "the score needs two pages";
             auto page = Get<EDTPageSpec>(t.doc, tag::Page, Key(1));
             page.left = int16_t(page.left + 30);
             Put(t.doc, tag::Page, Key(1), page);
             auto prefs = Get<EDTGeneralPrefs2008>(t.doc, tag::GeneralPrefs, Key(0));
             prefs.autoUpdateLayout = 0;
             Put(t.doc, tag::GeneralPrefs, Key(0), prefs);
         },
         [](OpaqueCocoaWindow* window) {
             EXPECT_TRUE(Press(window, 7));            // one page
             EXPECT_TRUE(Type(window, 10, u"1"));      // page 1
             EXPECT_TRUE(Type(window, 17, u"2"));      // onto page 2
             EXPECT_TRUE(SetCheck(window, 18, false)); // once
             EXPECT_TRUE(SetCheck(window, 22, false)); // the page's own layout only
         },
         10},
        // Verse 1 becomes verse 3.
        {"MoveLyrics", kMoveLyrics, 21401,
         [](KestruneFaultSweep& t) {
             const std::u16string text = u"one two";
             std::vector<uint8_t> bytes((text.size() + 1) * 2, 0);
             std::memcpy(bytes.data(), text.data(), text.size() * 2);
             EXPECT_TRUE(Host::Get().PutRecord(t.doc, tag::LyricVerseText, Key(1), bytes));
         },
         [](OpaqueCocoaWindow* window) {
             EXPECT_TRUE(Type(window, 4, u"1"));
             EXPECT_TRUE(Type(window, 6, u"3"));
             EXPECT_TRUE(SetCheck(window, 7, false)); // the text only
         }},
        // The expression at the start of measure 1 moves to the start of measure 2.
        {"MoveExpressions", kMoveExpressions, 21404,
         [](KestruneFaultSweep& t) {
             t.PutPageExpression();
             t.Select(1, 1, 1, 1);
         },
         [](OpaqueCocoaWindow* window) {
             EXPECT_TRUE(SetCheck(window, 14, true));
             EXPECT_TRUE(Type(window, 10, u"2"));
         }},
    };
    return cases;
}

class KestruneWindowApplySweep : public KestruneFaultSweep, public testing::WithParamInterface<size_t> {};

TEST_P(KestruneWindowApplySweep, EachFailingHostCallLeavesNoFrameNoOpenEditAndNoHalfChangedDocument) {
    const WindowCase& c = WindowCases()[GetParam()];
    LoadedPlugin& plugin = StartProductBundle("Kestrune");
    OpaqueCocoaWindow* window = nullptr;
    bundle_fault_sweep::Command command;
    command.prepare = [&] {
        Score({Rest(4096)}, c.measures);
        c.ready(*this);
        plugin.Invoke(c.menuIndex);
        window = Dialogs::Get().FindWindow(c.windowID);
        EXPECT_NE(window, nullptr);
        if (window) c.choose(window);
        return std::vector<int16_t>{doc};
    };
    command.run = [&] {
        if (window) scripted_window::Press(window, kApplyItem);
    };
    // Closing the window deletes its object; every metrics list handed out is freed.
    command.finish = [&] {
        if (Dialogs::Get().FindWindow(c.windowID)) scripted_window::Press(window, kCloseItem);
        Dialogs::Get().User().Clear();
        EXPECT_EQ(simhost::LiveMetricsAttachmentLists(), 0u) << "metrics attachment lists left";
    };
    bundle_fault_sweep::Sweep(command);
}

INSTANTIATE_TEST_SUITE_P(Windows, KestruneWindowApplySweep, testing::Range(size_t(0), WindowCases().size()),
                         [](const testing::TestParamInfo<size_t>& info) { return WindowCases()[info.param].name; });

// The case of cases named name.
template <class CaseType> const CaseType& Named(const std::vector<CaseType>& cases, std::string_view name) {
    for (const CaseType& c : cases)
        if (name == c.name) return c;
    ADD_FAILURE() << "no case " << name;
    return cases.front();
}

// A command whose edit the host refuses says so and writes nothing: before, it changed the
// document outside any edit and then closed an edit that was never opened.
TEST_F(KestruneFaultSweep, ACommandWhoseEditIsRefusedSaysSoAndChangesNothing) {
    LoadedPlugin& plugin = StartProductBundle("Kestrune");
    Score();
    Select(2, 3, 1, 3);
    const nlohmann::json before = simhost::DocumentJson(doc);
    Host::Get().FailCall("FX_StartFinaleEdit_UTF16");
    EXPECT_EQ(plugin.Invoke(kDeleteMeasures), 0);
    Host::Get().ClearFaults();
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
    ASSERT_EQ(AlertTexts().size(), 1u);
    EXPECT_NE(AlertTexts()[0].find("The edit could not be started."), std::string::npos) << AlertTexts()[0];
    EXPECT_EQ(Host::Get().EditDepth(doc), 0);
    EXPECT_TRUE(Host::Get().Misuse().empty());
}

// The same for the system layout window, whose copy opens an edit of its own in the target.
TEST_F(KestruneFaultSweep, ASystemLayoutCopyWhoseEditIsRefusedSaysSoAndChangesNothing) {
    LoadedPlugin& plugin = StartProductBundle("Kestrune");
    Score();
    const WindowCase& c = Named(WindowCases(), "CopySystemLayout");
    c.ready(*this);
    plugin.Invoke(c.menuIndex);
    OpaqueCocoaWindow* window = Dialogs::Get().FindWindow(c.windowID);
    ASSERT_NE(window, nullptr);
    c.choose(window);
    const nlohmann::json before = simhost::DocumentJson(doc);
    Host::Get().FailCall("FX_StartFinaleEdit_UTF16");
    EXPECT_TRUE(scripted_window::Press(window, kApplyItem));
    Host::Get().ClearFaults();
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
    ASSERT_EQ(AlertTexts().size(), 1u);
    EXPECT_NE(AlertTexts()[0].find("The edit could not be started."), std::string::npos) << AlertTexts()[0];
    EXPECT_EQ(Host::Get().EditDepth(doc), 0);
    EXPECT_TRUE(Host::Get().Misuse().empty());
    EXPECT_TRUE(scripted_window::Press(window, kCloseItem));
}

// A record delete the host refuses stops the command with an error and leaves the document as it
// was. Before, a system's old staff list stayed ahead of the rebuilt one (the restored or copied
// system listed its staves twice) and a moved expression stayed in its old measure too (shown
// twice), and the command went on as if nothing had failed.
TEST_F(KestruneFaultSweep, ARefusedRecordDeleteIsReportedAndChangesNothing) {
    struct DeleteCase {
        const char* name;
        bool window;
        uint32_t tag;
    };
    const DeleteCase cases[] = {{"RestoreSystemLayout", false, tag::InstrumentUsed},
                                {"CopySystemLayout", true, tag::InstrumentUsed},
                                {"CopyPageLayout", true, tag::InstrumentUsed},
                                {"MoveExpressions", true, tag::ScoreExpr}};
    LoadedPlugin& plugin = StartProductBundle("Kestrune");
    for (const DeleteCase& d : cases) {
        SCOPED_TRACE(d.name);
        OpaqueCocoaWindow* window = nullptr;
        if (d.window) {
            const WindowCase& c = Named(WindowCases(), d.name);
            Score({Rest(4096)}, c.measures);
            c.ready(*this);
            plugin.Invoke(c.menuIndex);
            window = Dialogs::Get().FindWindow(c.windowID);
            ASSERT_NE(window, nullptr);
            c.choose(window);
        } else {
            const Case& c = Named(Cases(), d.name);
            Score(c.first, c.measures);
            c.ready(*this, plugin);
        }
        const nlohmann::json before = simhost::DocumentJson(doc);
        const size_t alerts = Host::Get().Alerts().size();
        Host::Get().FailCall("FX_DeleteEData", d.tag, 1);
        if (window) {
            EXPECT_TRUE(scripted_window::Press(window, kApplyItem));
        } else {
            EXPECT_EQ(plugin.Invoke(Named(Cases(), d.name).menuIndex), 0);
        }
        Host::Get().ClearFaults();
        EXPECT_EQ(Host::Get().Alerts().size(), alerts + 1) << "the error was shown";
        EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
        EXPECT_EQ(Host::Get().EditDepth(doc), 0);
        if (window) {
            EXPECT_TRUE(scripted_window::Press(window, kCloseItem));
        }
        Dialogs::Get().User().Clear();
        Host::Get().CloseDocument(doc);
    }
}

} // namespace
} // namespace bundletest
