// Kestrune's system layout and page layout copy windows applied in the test process: ranges copied
// and repeated onto later systems and pages (stopping where the target ends), the margins and
// baselines options, the refused choices with their alerts, a failed copy that cancels its edit,
// the page transfer's filter, and the page launcher's checks of the host and of automatic update.
#include "FrameworkTest.h"
#include "ScoreRecords.h"
#include "testsupport/DocumentDiff.h"

#include "ButtonUser.h"
#include "KestruneScores.h"
#include "Ombric.h"
#include "OmbricCopyPageLayoutDlg.h"
#include "OmbricCopySysLayout.h"

#include "host/baselines.h"
#include "host/layout.h"
#include "host/prefs.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"
#include "score/TaviPartView.h"
#include "simhost/Layout.h"
#include "simhost/ScoreFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace score_records;
using kestrune_scores::NumberedSystems;
using simhost::Host;

// Walks up from system 1 and ends at the first number without a record, so it relies on systems
// being numbered without gaps. The result's length is the number of systems.
std::vector<int> SystemLefts(int16_t doc) {
    std::vector<int> lefts;
    for (uint16_t number = 1; Has(doc, tag::StaffSystem, Key(number)); ++number)
        lefts.push_back(Get<EDTStaffSystemSpec2005>(doc, tag::StaffSystem, Key(number)).left);
    return lefts;
}

class KestruneLayoutCopy : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        // The presenter is a member of this fixture, so TearDown has to clear the pointer before
        // the fixture is destroyed.
        TaviAlert::SetPresenter(&user);
        // The version is a global that some tests lower. It is saved here and put back in TearDown
        // so that the change does not reach other tests.
        savedVersion = Tavi::FinaleVersion;
        Tavi::FinaleVersion = kHostInterfaceVersion;
    }
    void TearDown() override {
        Tavi::FinaleVersion = savedVersion;
        TaviAlert::SetPresenter(nullptr);
        FrameworkTest::TearDown();
    }

    // Applies the system window once (baselines mode when baselines) with the statics as set.
    static twobyte ApplySystems(twobyte baselines = 0) {
        // The owner is declared first so that it outlives the window, which holds to it during the
        // run. A result of 1 means the copy went through, and 0 that it was refused or failed.
        Ombric owner(Host::Get().MainWindow(), Ombric::kBaseID, Ombric::kCopySystemLayout, nullptr);
        OmbricCopySysLayout window(owner, reinterpret_cast<const eUniChar16*>(u"Copy System Layout"),
                                   reinterpret_cast<const eUniChar16*>(u"Copy"), baselines);
        return window.DoPlugIn(nullptr, nullptr);
    }
    // Source and target views: the score of from and of to; systems first..last onto startingAt.
    static void ChooseSystems(int16_t from, int16_t to, twobyte first, twobyte last, twobyte startingAt,
                              twobyte copies = 0) {
        // The window takes its choices from these statics, which last from test to test, so every
        // one listed is written on each call. The boxes for expressions and chords are not among
        // them; tests that change those set them themselves.
        OmbricCopySysLayout::g_fromDoc = from;
        OmbricCopySysLayout::g_fromPartID = 0;
        OmbricCopySysLayout::g_toDoc = to;
        OmbricCopySysLayout::g_toPartID = 0;
        OmbricCopySysLayout::g_from = first;
        OmbricCopySysLayout::g_to = last;
        OmbricCopySysLayout::g_startingAt = startingAt;
        // A copies value of 0 turns repeating off, which still leaves one plain copy.
        OmbricCopySysLayout::g_replicate = twobyte(copies != 0);
        OmbricCopySysLayout::g_numReplications = copies;
        OmbricCopySysLayout::g_doIncludeMargins = 1;
        OmbricCopySysLayout::g_matchOpt = INSTMATCH_SAMEID;
    }
    // The host alerts shown so far with the localized text of stringID.
    static size_t AlertsOf(int stringID) {
        // The buffer starts as zeros and is compared as a terminated string. Only an alert whose
        // whole text equals the localized string counts, so an alert with text filled into it
        // would not match.
        std::vector<eUniChar16> text(1024, 0);
        TaviUtil::ZEPH_GetUtf16StringFromID(text.data(), text.size(), stringID);
        const std::u16string expected(reinterpret_cast<const char16_t*>(text.data()));
        size_t count = 0;
        // Counts over all alerts recorded so far, so a caller that may find earlier ones takes the
        // count before and after and compares the two.
        for (const simhost::AlertRecord& alert : Host::Get().Alerts())
            if (alert.text == expected) ++count;
        return count;
    }

    ButtonUser user;
    ufourbyte savedVersion = 0;
};

// ---- Systems ----

TEST_F(KestruneLayoutCopy, SystemRangeRepeatsOntoLaterSystemsUntilTheTargetEnds) {
    // 24 measures: systems 1-8.
    struct Case {
        const char* name;
        twobyte copies;
        twobyte margins;
        std::vector<int> lefts;
    };
    // Systems 2 and 3 go onto 5 and up. One copy gives systems 5 and 6 the margins 2 and 3, and
    // two copies fill 5 to 8. With five copies only two fit before system 8, and the rest are
    // dropped without an error. With margins off, the numbers stay as they were.
    const Case cases[] = {
        {"once", 0, 1, {1, 2, 3, 4, 2, 3, 7, 8}},
        {"twice", 2, 1, {1, 2, 3, 4, 2, 3, 2, 3}},
        {"more often than the target holds", 5, 1, {1, 2, 3, 4, 2, 3, 2, 3}},
        {"margins kept", 2, 0, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each system's left margin equals its own number at the start, so a value that differs
        // from its place names the system it was copied from.
        const int16_t doc = NumberedSystems("Systems", 2, 24);
        ASSERT_EQ(SystemLefts(doc).size(), 8u);
        ChooseSystems(doc, doc, 2, 3, 5, c.copies);
        // Set after ChooseSystems, which turns the margins on each time.
        OmbricCopySysLayout::g_doIncludeMargins = c.margins;
        // The exception pointer may be null, so the failure message reads the code only when there
        // is one.
        EXPECT_EQ(ApplySystems(), 1) << (Tavi::pException ? Tavi::pException->GetCode() : 0);
        EXPECT_EQ(SystemLefts(doc), c.lefts);
        Host::Get().CloseDocument(doc);
    }
}

TEST_F(KestruneLayoutCopy, BaselinesModeCopiesBaselinesAndLeavesTheLayout) {
    const int16_t doc = NumberedSystems("Systems", 2, 24);
    // The key begins with the system and then the staff, so this is system 2, staff 1. After the
    // copy the same value must be found under system 6.
    Put(doc, tag::ExpressionAboveBaseline, Key(2, 1, 0), EDTBaseline{{66, 0}, 0, {0, 0}});
    ChooseSystems(doc, doc, 2, 2, 6);
    ASSERT_EQ(ApplySystems(1), 1);
    EXPECT_EQ(SystemLefts(doc), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(Get<EDTBaseline>(doc, tag::ExpressionAboveBaseline, Key(6, 1, 0)).values[0], 66);

    // Without the expressions box, no expression baseline goes.
    ChooseSystems(doc, doc, 2, 2, 7);
    OmbricCopySysLayout::g_doExpressions = 0;
    ASSERT_EQ(ApplySystems(1), 1);
    // ChooseSystems does not touch this box, so it is turned on again here for the tests that
    // follow.
    OmbricCopySysLayout::g_doExpressions = 1;
    EXPECT_FALSE(Has(doc, tag::ExpressionAboveBaseline, Key(7, 1, 0)));
}

TEST_F(KestruneLayoutCopy, ChordBaselinesGoOnlyWithAHostThatKnowsThem) {
    struct Case {
        const char* name;
        ufourbyte version;
        bool copied;
    };
    // The expression baseline is copied for both versions, which shows that the copy ran with the
    // older host too and left out only the chord baseline.
    for (const Case& c : {Case{"current host", kHostInterfaceVersion, true}, Case{"older host", 0x11000000, false}}) {
        SCOPED_TRACE(c.name);
        const int16_t doc = NumberedSystems("Systems", 2, 24);
        Put(doc, tag::ChordBaseline, Key(2, 1, 0), EDTBaseline{{55, 0}, 0, {0, 0}});
        Put(doc, tag::ExpressionAboveBaseline, Key(2, 1, 0), EDTBaseline{{66, 0}, 0, {0, 0}});
        // Lowered only for the copy itself. The score is built, and the next case begins, under
        // the current version.
        Tavi::FinaleVersion = c.version;
        ChooseSystems(doc, doc, 2, 2, 6);
        // The chord box is on in both cases, so the version alone decides whether the chord
        // baseline is copied.
        OmbricCopySysLayout::g_doChords = 1;
        EXPECT_EQ(ApplySystems(1), 1);
        Tavi::FinaleVersion = kHostInterfaceVersion;
        EXPECT_EQ(Has(doc, tag::ChordBaseline, Key(6, 1, 0)), c.copied);
        EXPECT_EQ(Get<EDTBaseline>(doc, tag::ExpressionAboveBaseline, Key(6, 1, 0)).values[0], 66);
        Host::Get().CloseDocument(doc);
    }
}

TEST_F(KestruneLayoutCopy, RefusedSystemChoicesShowTheirAlertAndChangeNothing) {
    const int16_t doc = NumberedSystems("Systems", 2, 24);
    const nlohmann::json before = simhost::DocumentJson(doc);
    struct Case {
        const char* name;
        twobyte first;
        twobyte startingAt;
        int alert;
    };
    // The first case asks for system 0, though numbering starts at 1. The second starts at 9 in a
    // score of eight systems. Both must stop before the document is altered.
    const Case cases[] = {
        {"no source system", 0, 2, 21408},
        {"start beyond the target", 1, 9, 21432},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChooseSystems(doc, doc, c.first, c.first, c.startingAt);
        const size_t shown = AlertsOf(c.alert);
        EXPECT_EQ(ApplySystems(), 0);
        EXPECT_EQ(AlertsOf(c.alert), shown + 1);
        EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
        EXPECT_EQ(Host::Get().CurrentDocument(), doc);
    }
}

// Staves are matched by the same number, so copying from three staves to two cannot place staff 3.
// The call answers 0, the exception stays readable for the caller, and the target equals its
// earlier snapshot.
TEST_F(KestruneLayoutCopy, AFailedSystemCopyCancelsItsEditAndKeepsItsError) {
    const int16_t source = NumberedSystems("Three staves", 3, 24);
    const int16_t target = NumberedSystems("Two staves", 2, 24);
    // The source is made current on purpose to differ from the target being edited, so the last
    // check can tell whether the earlier view was restored.
    Host::Get().SetCurrentDocument(source);
    const nlohmann::json before = simhost::DocumentJson(target);
    // Staff 3 of the source has no staff of its number in the target.
    ChooseSystems(source, target, 1, 1, 1);
    // Built here and not through ApplySystems, so that the owner and the window still exist while
    // the exception is read.
    Ombric owner(Host::Get().MainWindow(), Ombric::kBaseID, Ombric::kCopySystemLayout, nullptr);
    OmbricCopySysLayout window(owner, reinterpret_cast<const eUniChar16*>(u"Copy System Layout"),
                               reinterpret_cast<const eUniChar16*>(u"Copy"), 0);
    EXPECT_EQ(window.DoPlugIn(nullptr, nullptr), 0);
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_EQ(Tavi::pException->GetCode(), kTaviStaffMappingError);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(target), before);
    EXPECT_EQ(Host::Get().CurrentDocument(), source) << "the view current before is current again";
}

// From 4 to 2 there is nothing to copy, so a repeat gains no ground. The call must still come to
// an end with three repeats asked for, and it answers 1 because an empty range is not a refusal.
TEST_F(KestruneLayoutCopy, ABackwardRangeCopiesNothingAndEnds) {
    const int16_t doc = NumberedSystems("Systems", 2, 24);
    ChooseSystems(doc, doc, 4, 2, 5, 3);
    EXPECT_EQ(ApplySystems(), 1);
    EXPECT_EQ(SystemLefts(doc), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// ---- Pages ----

// A laid-out score with its pages' left margins set to 100 + their numbers.
int16_t Pages(const std::string& title, int16_t measures) {
    const int16_t doc = NumberedSystems(title, 2, measures);
    for (uint16_t page = 1; Has(doc, tag::Page, Key(page)); ++page) {
        // The record is read, changed and written back, so the page's other values stay as the
        // layout made them.
        EDTPageSpec spec = Get<EDTPageSpec>(doc, tag::Page, Key(page));
        spec.left = int16_t(100 + page);
        Put(doc, tag::Page, Key(page), spec);
    }
    return doc;
}

// Stops at the first missing page number, as SystemLefts does for systems. A value of 103 stands
// for page 3's own margin, and 101 on a later page shows a copy of page 1.
std::vector<int> PageLefts(int16_t doc) {
    std::vector<int> lefts;
    for (uint16_t page = 1; Has(doc, tag::Page, Key(page)); ++page)
        lefts.push_back(Get<EDTPageSpec>(doc, tag::Page, Key(page)).left);
    return lefts;
}

// Source and target are the same score. Unlike ChooseSystems, the repeat switch and the count are
// passed separately, so a test can set a count with repeating off, or repeating on with a count of
// 0.
void ChoosePages(int16_t doc, twobyte first, twobyte last, twobyte startingAt, twobyte replicate, twobyte count) {
    OmbricCopyPageLayoutDlg::g_fromDocID = OmbricCopyPageLayoutDlg::g_toDocID = doc;
    OmbricCopyPageLayoutDlg::g_fromPartID = OmbricCopyPageLayoutDlg::g_toPartID = 0;
    OmbricCopyPageLayoutDlg::g_from = first;
    OmbricCopyPageLayoutDlg::g_to = last;
    OmbricCopyPageLayoutDlg::g_startingAt = startingAt;
    OmbricCopyPageLayoutDlg::g_replicate = replicate;
    OmbricCopyPageLayoutDlg::g_numReplications = count;
    OmbricCopyPageLayoutDlg::g_matchOpt = INSTMATCH_SAMEID;
}

twobyte ApplyPages() {
    Ombric owner(Host::Get().MainWindow(), Ombric::kBaseID, Ombric::kCopyPageLayout, nullptr);
    OmbricCopyPageLayoutDlg window(owner, reinterpret_cast<const eUniChar16*>(u"Copy Page Layout"),
                                   reinterpret_cast<const eUniChar16*>(u"Copy"));
    return window.DoPlugIn(nullptr, nullptr);
}

TEST_F(KestruneLayoutCopy, PageRepeatsRunAsOftenAsAskedOrUntilThePagesRunOut) {
    struct Case {
        const char* name;
        twobyte replicate;
        twobyte count;
        // A value of 0 here means every page after the first, because the number of pages is known
        // only once the score is laid out.
        size_t copiedPages; // pages from 2 on that take page 1's margin
    };
    // In the first case the count of 5 has no effect because repeating is off. In the second, page
    // 1 goes onto pages 2, 3 and 4.
    const Case cases[] = {
        {"no repeat", 0, 5, 1},
        {"three times", 1, 3, 3},
        {"count 0: to the last page", 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int16_t doc = Pages("Pages", 150);
        const size_t pages = PageLefts(doc).size();
        // With three copies, pages 2 to 4 change, so a fifth page is needed to see that copying
        // stops there.
        ASSERT_GE(pages, 5u) << "the score needs five pages or more";
        ChoosePages(doc, 1, 1, 2, c.replicate, c.count);
        EXPECT_EQ(ApplyPages(), 1);
        std::vector<int> expected = {101};
        const size_t copied = c.copiedPages == 0 ? pages - 1 : c.copiedPages;
        // For three copies the expected list is 101, 101, 101, 101, then 105, 106 and so on up to
        // the last page.
        for (size_t page = 2; page <= pages; ++page)
            expected.push_back(page <= copied + 1 ? 101 : int(100 + page));
        EXPECT_EQ(PageLefts(doc), expected);
        Host::Get().CloseDocument(doc);
    }
}

TEST_F(KestruneLayoutCopy, PageStartBeyondTheTargetShowsItsAlert) {
    const int16_t doc = Pages("Pages", 24);
    const nlohmann::json before = simhost::DocumentJson(doc);
    // Relies on 24 measures filling fewer than five pages, so that page 5 lies beyond the end.
    ChoosePages(doc, 1, 1, 5, 0, 0);
    const size_t shown = AlertsOf(21421);
    EXPECT_EQ(ApplyPages(), 0);
    EXPECT_EQ(AlertsOf(21421), shown + 1);
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(doc), before);
}

TEST_F(KestruneLayoutCopy, PageFilterFollowsTheBoxesAndIgnoresTheMeasureLayoutDetailsWithoutIt) {
    struct Case {
        twobyte measureLayout, baselines, spacing, rests, styles;
        utwobyte filter;
    };
    // Measure layout gives 0x01, baselines 0x02, multimeasure rests 0x08, and spacing with staff
    // styles together 0x14. The second case gives 0x15 from 0x01 and 0x14. In the third, measure
    // layout is off, so the last three boxes drop out and only 0x02 remains.
    const Case cases[] = {
        {1, 1, 1, 1, 1, 0x1F}, {1, 0, 1, 0, 1, 0x15}, {0, 1, 1, 1, 1, 0x02},
        {0, 0, 1, 1, 1, 0x00}, {1, 0, 0, 0, 0, 0x01},
    };
    for (const Case& c : cases) {
        OmbricCopyPageLayoutDlg::g_includeMeasureLayout = c.measureLayout;
        OmbricCopyPageLayoutDlg::g_includeSystemBaselines = c.baselines;
        OmbricCopyPageLayoutDlg::g_includePalvorin = c.spacing;
        OmbricCopyPageLayoutDlg::g_includeMultimeasRests = c.rests;
        OmbricCopyPageLayoutDlg::g_includeStaffStyles = c.styles;
        EXPECT_EQ(OmbricCopyPageLayoutDlg::Filters(), c.filter)
            << c.measureLayout << c.baselines << c.spacing << c.rests << c.styles;
    }
    // The boxes are statics that the other page copies read as well, so all five are turned on
    // again after the last case.
    for (twobyte* box :
         {&OmbricCopyPageLayoutDlg::g_includeMeasureLayout, &OmbricCopyPageLayoutDlg::g_includeSystemBaselines,
          &OmbricCopyPageLayoutDlg::g_includePalvorin, &OmbricCopyPageLayoutDlg::g_includeMultimeasRests,
          &OmbricCopyPageLayoutDlg::g_includeStaffStyles})
        *box = 1;
}

// Calls the launcher itself and not the window. Both checks come before a window is made, and each
// makes the call answer 0.
TEST_F(KestruneLayoutCopy, PageLauncherRefusesOldHostsAndKeepsTheAutomaticUpdateWhenTheUserDeclines) {
    const int16_t doc = Pages("Pages", 24);
    Ombric owner(Host::Get().MainWindow(), Ombric::kBaseID, Ombric::kCopyPageLayout, nullptr);

    Tavi::FinaleVersion = 0x11000000;
    const size_t old = AlertsOf(21420);
    EXPECT_EQ(owner.CopyPageLayout(nullptr), 0);
    EXPECT_EQ(AlertsOf(21420), old + 1);
    // The version has to be current again, or the second call would end at the version check and
    // never reach the question about automatic update.
    Tavi::FinaleVersion = kHostInterfaceVersion;

    auto prefs = Get<EDTGeneralPrefs2008>(doc, tag::GeneralPrefs, Key(0));
    prefs.autoUpdateLayout = 1;
    Put(doc, tag::GeneralPrefs, Key(0), prefs);
    // The answer is queued before the call, since the launcher asks its question while it runs.
    // Answering no must leave the preference at 1.
    Host::Get().ScriptAlertAnswers({TaviAlert::kNo});
    EXPECT_EQ(owner.CopyPageLayout(nullptr), 0);
    EXPECT_EQ(AlertsOf(21423), 1u);
    EXPECT_EQ(Get<EDTGeneralPrefs2008>(doc, tag::GeneralPrefs, Key(0)).autoUpdateLayout, 1);
    EXPECT_EQ(TaviModeless::g_currentWindow, nullptr) << "no window";
}

} // namespace
