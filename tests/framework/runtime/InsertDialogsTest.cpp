// The framework's insert-measures and insert-systems dialogs, answered by the scripted user: what
// they insert where, what they remember for the next use, and how the window closes the gap of
// the lower-case option it does not offer.
#include "FrameworkTest.h"
#include "MeasureTextFixture.h"
#include "ScoreRecords.h"

#include "host/dialogs.h"
#include "host/functions.h"
#include "host/layout.h"
#include "host/measure_numbers.h"
#include "platform/view.h"
#include "runtime/CocoaGlueWindows.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "runtime/TaviInsertMeasuresDlg.h"
#include "runtime/TaviUtil.h"
#include "simhost/Dialogs.h"
#include "simhost/Layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace measure_text_fixture;
using simhost::Host;

constexpr int32_t kEnd = 0x7FFFFFFF;
constexpr int kKeyID = 29500; // any string id: the position key's text
constexpr auto kShift = kMeasNumberRegionsShift;
constexpr auto kSplit = kMeasNumberRegionsSplit;

// A plug-in whose work region the test chooses: measures first-last on slots 1-2.
class InsertPlugIn : public Tavi {
public:
    InsertPlugIn() : Tavi(nullptr, 29500, 0) {}
    twobyte ConfigDataSize() override { return 0; }
    void* ConfigData() override { return nullptr; }
    const eUniChar16* PlugInName() override { return reinterpret_cast<const eUniChar16*>(u"Insert"); }
    void Select(twobyte first, twobyte last) { m_workRegion = EREGION{{0, 1, first, 0}, {0, 2, last, kEnd}}; }
};

// The scripted user's hands: actions done in order in the modal dialog.
struct Act {
    enum Kind { Type, Check, Press } kind;
    int16_t item;
    std::u16string text = {};
    bool on = false;
};

void Script(const std::vector<Act>& acts) {
    simhost::ScriptedUser& user = simhost::Dialogs::Get().User();
    for (const Act& act : acts) {
        if (act.kind == Act::Type) user.Type(act.item, act.text);
        if (act.kind == Act::Check) user.Check(act.item, act.on);
        if (act.kind == Act::Press) user.Press(act.item);
    }
}

class InsertDialogs : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        ResetAnswers();
        doc = NewScore("Insert", 2, 10);
        for (uint16_t measure = 1; measure <= 10; ++measure)
            PutMeasureText(doc, 1, measure, measure, std::u16string(1, char16_t(u'A' + measure - 1)));
        ASSERT_TRUE(Host::Get().SetCurrentDocument(doc));
        plugIn.Select(3, 4);
    }
    void TearDown() override {
        simhost::Dialogs::Get().User().Clear();
        delete Tavi::pException;
        Tavi::pException = nullptr;
        ResetAnswers();
        FrameworkTest::TearDown();
    }
    // The process-wide answers start from their initial values in every case.
    static void ResetAnswers() {
        TaviInsertMeasuresDlg::g_insertAfter = 0;
        TaviInsertMeasuresDlg::g_useLowercase = 0;
        TaviInsertSystemsDlg::g_insertAfter = 0;
        TaviInsertSystemsDlg::g_useLowercase = 0;
        TaviInsertSystemsDlg::g_numberOfBarsPerSystem = 4;
    }

    // Staff 1's measure texts, one letter per measure ("." where there is none).
    std::u16string Letters() const {
        std::u16string letters;
        const auto count = uint16_t(Host::Get().RecordCount(doc, tag::Meas));
        for (uint16_t measure = 1; measure <= count; ++measure) {
            const std::u16string text = MeasureTextOf(doc, 1, measure);
            letters += text.empty() ? u"." : text;
        }
        return letters;
    }

    InsertPlugIn plugIn;
    int16_t doc = 0;
};

TEST_F(InsertDialogs, TheAnswersSayHowManyMeasuresGoWhere) {
    struct Case {
        const char* what;
        std::vector<Act> acts;
        twobyte result;
        std::u16string letters;
        twobyte insertAfter;  // remembered afterwards
        bool refused = false; // OK refused with the range message
    };
    const Case cases[] = {
        {"OK at once: one measure before", {{Act::Press, 1}}, 1, u"AB.CDEFGHIJ", 0},
        {"two after", {{Act::Type, 4, u"2"}, {Act::Check, 5, {}, true}, {Act::Press, 1}}, 1, u"ABCD..EFGHIJ", 1},
        {"a fraction is cut toward zero", {{Act::Type, 4, u"2.9"}, {Act::Press, 1}}, 1, u"AB..CDEFGHIJ", 0},
        {"Cancel inserts nothing and keeps the old answers",
         {{Act::Type, 4, u"2"}, {Act::Check, 5, {}, true}, {Act::Press, 2}},
         0,
         u"ABCDEFGHIJ",
         0},
        // A count no document can take is refused at OK with the range message; the dialog stays
        // until the user cancels it.
        {"no measures: refused, the dialog stays",
         {{Act::Type, 4, u"0"}, {Act::Check, 5, {}, true}, {Act::Press, 1}, {Act::Press, 2}},
         0,
         u"ABCDEFGHIJ",
         0,
         true},
        {"a count beyond 16 bits is refused and does not wrap into a smaller one",
         {{Act::Type, 4, u"65538"}, {Act::Press, 1}, {Act::Press, 2}},
         0,
         u"ABCDEFGHIJ",
         0,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int16_t mine = NewScore("Insert", 2, 10);
        for (uint16_t measure = 1; measure <= 10; ++measure)
            PutMeasureText(mine, 1, measure, measure, std::u16string(1, char16_t(u'A' + measure - 1)));
        ASSERT_TRUE(Host::Get().SetCurrentDocument(mine));
        doc = mine;
        ResetAnswers();
        Script(c.acts);
        const size_t alertsBefore = Host::Get().Alerts().size();
        EXPECT_EQ(TaviInsertMeasuresDlg::InvokeInsertMeasures(&plugIn, kKeyID, kShift), c.result);
        EXPECT_EQ(Letters(), c.letters);
        EXPECT_EQ(TaviInsertMeasuresDlg::g_insertAfter, c.insertAfter);
        EXPECT_TRUE(simhost::Dialogs::Get().User().Empty()) << "the dialog took every action";
        EXPECT_EQ(simhost::Dialogs::Get().OpenWindows().size(), 0u);
        const auto& alerts = Host::Get().Alerts();
        ASSERT_EQ(alerts.size(), alertsBefore + (c.refused ? 1 : 0));
        if (c.refused) {
            EXPECT_EQ(alerts.back().text, u"Enter a number from 1 to 32767.");
        }
    }
}

TEST_F(InsertDialogs, TheNextUseStartsFromTheLastAnswersButCountsOneAgain) {
    Script({{Act::Type, 4, u"2"}, {Act::Check, 5, {}, true}, {Act::Press, 1}});
    ASSERT_EQ(TaviInsertMeasuresDlg::InvokeInsertMeasures(&plugIn, kKeyID, kShift), 1);
    ASSERT_EQ(Letters(), u"ABCD..EFGHIJ");

    // OK at once: one measure, after the selection again.
    Script({{Act::Press, 1}});
    EXPECT_EQ(TaviInsertMeasuresDlg::InvokeInsertMeasures(&plugIn, kKeyID, kShift), 1);
    EXPECT_EQ(Letters(), u"ABCD...EFGHIJ");
}

// A measure-number region numbering 1-10 in letters from its first measure on: a split gives the
// inserted measures a region of their own whose first letter the dialog chose.
TEST_F(InsertDialogs, TheLowerCaseAnswerChoosesTheFirstLetterOfASplit) {
    for (const bool lower : {true, false}) {
        SCOPED_TRACE(lower);
        const int16_t mine = NewScore("Split", 2, 10);
        EDTMeasNumberRegion25_4 numbering{};
        numbering.startMeas = 1;
        numbering.endMeas = 11;
        numbering.baseChar = u'0';
        numbering.radix = 10;
        numbering.flags = kMeasNumPositional;
        score_records::Put(mine, tag::MeasNumberRegion, score_records::Key(1), numbering);
        ASSERT_TRUE(Host::Get().SetCurrentDocument(mine));
        plugIn.Select(5, 6);
        Script({{Act::Check, 6, {}, lower}, {Act::Press, 1}});
        ASSERT_EQ(TaviInsertMeasuresDlg::InvokeInsertMeasures(&plugIn, kKeyID, kSplit), 1);
        const auto inserted =
            score_records::Get<EDTMeasNumberRegion25_4>(mine, tag::MeasNumberRegion, score_records::Key(2));
        const int16_t first = inserted.startMeas;
        EXPECT_EQ(first, 5);
        EXPECT_EQ(ufourbyte(inserted.baseChar), lower ? ufourbyte('a') : ufourbyte('A'));
        EXPECT_EQ(TaviInsertMeasuresDlg::g_useLowercase, lower ? 1 : 0);
    }
}

// What a shown insertion window looks like: its items' tops (1 to the last), which are hidden, and
// its frame's width and height.
struct Layout {
    std::vector<int> tops;
    std::vector<bool> hidden;
    int width = 0, height = 0;
};

// The window shown without its modal loop, so that its items can be looked at, then closed.
template <class Dialog> Layout LayoutOf(Tavi& plugIn, twobyte showLowerCase, twobyte lastItem) {
    Dialog dialog(&plugIn, nullptr, showLowerCase);
    dialog.Display(nullptr, 0);
    OpaqueCocoaWindow* window = simhost::Dialogs::Get().FindWindow(Dialog::kResourceID);
    Layout layout;
    if (!window) return layout;
    for (twobyte item = 1; item <= lastItem; ++item) {
        ERECT rect{};
        TaviUtil::ZEPH_GetDlgItemRect(window, item, &rect);
        layout.tops.push_back(rect.top);
        layout.hidden.push_back(platform::ui::ViewHidden(simhost::Dialogs::Get().Item(window, item)));
    }
    CocoaGlue_Rect frame{};
    CocoaGlue_GetWindowRect(CocoaGlue_GetNSWindowFromDlg(window), &frame);
    layout.width = frame.right - frame.left;
    layout.height = frame.bottom - frame.top;
    dialog.Dismiss(window);
    return layout;
}

TEST_F(InsertDialogs, WithoutTheLowerCaseOptionTheButtonsMoveUpAndTheWindowShrinks) {
    struct Case {
        const char* what;
        Layout shown, hidden;
        twobyte above, box; // the item above the lower-case box, and the box (the last item)
    };
    const Case cases[] = {
        {"measures", LayoutOf<TaviInsertMeasuresDlg>(plugIn, 1, 6), LayoutOf<TaviInsertMeasuresDlg>(plugIn, 0, 6), 5,
         6},
        {"systems", LayoutOf<TaviInsertSystemsDlg>(plugIn, 1, 9), LayoutOf<TaviInsertSystemsDlg>(plugIn, 0, 9), 8, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.shown.tops.size(), size_t(c.box));
        ASSERT_EQ(c.hidden.tops.size(), size_t(c.box));
        const int gap = c.shown.tops[c.box - 1] - c.shown.tops[c.above - 1];
        ASSERT_GT(gap, 0);
        EXPECT_FALSE(c.shown.hidden[c.box - 1]);
        EXPECT_TRUE(c.hidden.hidden[c.box - 1]);
        for (twobyte item = 1; item < c.box; ++item) {
            const bool button = item <= 2;
            EXPECT_EQ(c.hidden.tops[item - 1], c.shown.tops[item - 1] - (button ? gap : 0)) << item;
        }
        EXPECT_EQ(c.hidden.height, c.shown.height - gap);
        EXPECT_EQ(c.hidden.width, c.shown.width);
    }
}

// What a shown insertion window offers at first: the focused item and the numbers and boxes shown.
struct Start {
    int16_t focus = 0;
    std::vector<int> shown; // the value of each item asked for, in order
};

template <class Dialog>
Start StartOf(Tavi& plugIn, const std::vector<twobyte>& numbers, const std::vector<twobyte>& boxes) {
    Dialog dialog(&plugIn, nullptr, 1);
    dialog.Display(nullptr, 0);
    OpaqueCocoaWindow* window = simhost::Dialogs::Get().FindWindow(Dialog::kResourceID);
    Start start;
    if (!window) return start;
    start.focus = simhost::Dialogs::Get().FocusedItem(window);
    for (twobyte item : numbers) {
        double number = 0;
        FX_GetDlgItemUser(window, item, hostdlg::kUserNumber, &number, kHostInterfaceVersion);
        start.shown.push_back(int(number));
    }
    for (twobyte item : boxes)
        start.shown.push_back(FX_GetDlgItemVal(window, item, hostdlg::kValueCheckBox, kHostInterfaceVersion));
    dialog.Dismiss(window);
    return start;
}

TEST_F(InsertDialogs, TheCountEditStartsAtOneWithTheFocusAndTheBoxesShowTheLastAnswers) {
    TaviInsertMeasuresDlg::g_insertAfter = 1;
    TaviInsertMeasuresDlg::g_useLowercase = 0;
    TaviInsertSystemsDlg::g_insertAfter = 0;
    TaviInsertSystemsDlg::g_useLowercase = 1;
    TaviInsertSystemsDlg::g_numberOfBarsPerSystem = 7;

    const Start measures = StartOf<TaviInsertMeasuresDlg>(plugIn, {4}, {5, 6});
    EXPECT_EQ(measures.focus, 4);
    EXPECT_EQ(measures.shown, (std::vector<int>{1, 1, 0}));

    const Start systems = StartOf<TaviInsertSystemsDlg>(plugIn, {4, 6}, {8, 9});
    EXPECT_EQ(systems.focus, 4);
    EXPECT_EQ(systems.shown, (std::vector<int>{1, 7, 0, 1}));
}

// Twelve measures of 700 EVPU, three to a system: systems 1-3, 4-6, 7-9 and 10-12.
class InsertSystemsDialog : public InsertDialogs {
protected:
    void SetUp() override {
        InsertDialogs::SetUp();
        doc = NewScore("Systems", 2, 12);
        for (int16_t measure = 1; measure <= 12; ++measure) {
            EDTMeasureSpec2014 spec = score_records::Measure();
            spec.width = 700;
            score_records::PutMeasure(doc, measure, spec);
        }
        ASSERT_TRUE(simhost::UpdateLayout(doc));
        ASSERT_TRUE(Host::Get().SetCurrentDocument(doc));
        plugIn.Select(8, 8);
    }
    // Each system as (first measure, last measure).
    std::vector<std::pair<int16_t, int16_t>> Systems() const {
        std::vector<std::pair<int16_t, int16_t>> systems;
        for (uint16_t number = 1; score_records::Has(doc, tag::StaffSystem, score_records::Key(number)); ++number) {
            const auto system =
                score_records::Get<EDTStaffSystemSpec2005>(doc, tag::StaffSystem, score_records::Key(number));
            const int16_t first = system.startMeas, end = system.endMeas;
            systems.emplace_back(first, int16_t(end - 1));
        }
        return systems;
    }
};

TEST_F(InsertSystemsDialog, SystemsOfTheChosenLengthGoAfterTheSelectionsSystem) {
    Script({{Act::Type, 4, u"2"}, {Act::Type, 6, u"2"}, {Act::Check, 8, {}, true}, {Act::Press, 1}});
    ASSERT_EQ(TaviInsertSystemsDlg::InvokeInsertSystems(&plugIn, kKeyID, kShift), 1);
    EXPECT_EQ(Systems(),
              (std::vector<std::pair<int16_t, int16_t>>{{1, 3}, {4, 6}, {7, 9}, {10, 11}, {12, 13}, {14, 16}}));
    EXPECT_EQ(TaviInsertSystemsDlg::g_numberOfBarsPerSystem, 2);
    EXPECT_EQ(TaviInsertSystemsDlg::g_insertAfter, 1);
    EXPECT_EQ(TaviInsertMeasuresDlg::g_insertAfter, 0) << "each dialog keeps its own answers";
    EXPECT_EQ(Tavi::pException, nullptr);
}

TEST_F(InsertSystemsDialog, CancelKeepsTheMeasuresPerSystemAndOKStoresThemEvenWhenNothingIsInserted) {
    const auto before = Systems();
    Script({{Act::Type, 6, u"5"}, {Act::Press, 2}});
    EXPECT_EQ(TaviInsertSystemsDlg::InvokeInsertSystems(&plugIn, kKeyID, kShift), 0);
    EXPECT_EQ(TaviInsertSystemsDlg::g_numberOfBarsPerSystem, 4);

    // 10000 systems of 5 measures are more than a document holds: the region refuses them.
    Script({{Act::Type, 4, u"10000"}, {Act::Type, 6, u"5"}, {Act::Press, 1}});
    EXPECT_EQ(TaviInsertSystemsDlg::InvokeInsertSystems(&plugIn, kKeyID, kShift), 0);
    EXPECT_EQ(TaviInsertSystemsDlg::g_numberOfBarsPerSystem, 5);
    EXPECT_EQ(Systems(), before);

    // The next use shows 5 measures per system: OK at once inserts one system of 5 before.
    Script({{Act::Press, 1}});
    EXPECT_EQ(TaviInsertSystemsDlg::InvokeInsertSystems(&plugIn, kKeyID, kShift), 1);
    EXPECT_EQ(Systems(), (std::vector<std::pair<int16_t, int16_t>>{{1, 3}, {4, 6}, {7, 11}, {12, 14}, {15, 17}}));
}

} // namespace
