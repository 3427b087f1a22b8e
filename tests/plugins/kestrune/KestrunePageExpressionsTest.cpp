// Page-oriented expressions run in the test process on a small laid-out score: where headers,
// footers and system items land, which assignments are left alone, the alerts shown once per
// run, and the run over the score and every linked part.
#include "ButtonUser.h"
#include "EntryFixture.h"
#include "ExpressionFixture.h"
#include "testsupport/DocumentDiff.h"

#include "Ombric.h"

#include "host/expressions.h"
#include "host/layout.h"
#include "host/score_expressions.h"
#include "score/TaviPage.h"
#include "score/TaviStaffSystem.h"
#include "simhost/Layout.h"
#include "simhost/Metrics.h"
#include "simhost/ScoreFile.h"

#include <memory>
#include <string>
#include <vector>

using namespace expression_fixture;

namespace {

constexpr int16_t kStaves = 2;
constexpr int16_t kMeasures = 12;
constexpr uint16_t kCategory = 9;

// The default page: 2448 x 3168 EVPU with margins of 144 on every side, at 100 %.
constexpr int16_t kPageLeft = 144;
constexpr int16_t kPageRight = 2448 - 144;
constexpr int16_t kPageCentre = (kPageLeft + kPageRight) / 2;
constexpr int16_t kPageTop = 3168 - 144;
constexpr int16_t kPageBottom = 144;

// The definition's own offsets, added on top of the edge.
constexpr int16_t kOwnH = 10;
constexpr int16_t kOwnV = 20;

// A test build of the command that can pretend the Option key was held.
class OptionOmbric : public Ombric {
public:
    using Ombric::Ombric;
    void HoldOption() { m_skipOptions = 1; }
};

struct Def {
    std::u16string description;
    int16_t justification = 0;
    int16_t vertical = 3;  // vertical alignment
    int16_t alignment = 6; // horizontal alignment point
    uint16_t category = 0;
};

class KestrunePageExpressions : public EntryTest {
protected:
    void SetUp() override {
        EntryTest::SetUp();
        TaviAlert::SetPresenter(&user);
        document = NewScore("Pages", kStaves, kMeasures);
        ASSERT_TRUE(simhost::Host::Get().SetScoreSize(document, kStaves, kMeasures));
        for (int16_t staff = 1; staff <= kStaves; ++staff)
            for (int16_t measure = 1; measure <= kMeasures; ++measure)
                Put(document, staff, measure, 0, {Rest(4096)});
        ASSERT_TRUE(simhost::UpdateLayout(document));
    }
    void TearDown() override {
        plugIn.reset();
        TaviAlert::SetPresenter(nullptr);
        EntryTest::TearDown();
    }

    void PutDef(uint16_t number, const Def& def) {
        EDTTextExpression2012 fixed{};
        fixed.hAlign = def.alignment;
        fixed.hJustify = def.justification;
        fixed.position16 = kOwnH;
        fixed.position24 = def.vertical;
        fixed.position30 = kOwnV;
        fixed.category = def.category;
        std::vector<uint8_t> bytes(sizeof fixed + (def.description.size() + 1) * 2, 0);
        std::memcpy(bytes.data(), &fixed, sizeof fixed);
        std::memcpy(bytes.data() + sizeof fixed, def.description.data(), def.description.size() * 2);
        ASSERT_TRUE(simhost::Host::Get().PutRecord(document, tag::TextExpression, Key(number), bytes));
    }
    // The marking category "Page-Oriented" as the host keeps it: the raw record and its name.
    void PutPageCategory() {
        EDTMarkingCategoryRaw raw{};
        raw.type = 0;
        score_records::Put(document, tag::MarkingCategoryRaw, Key(kCategory), raw);
        std::u16string units = std::u16string(u"Page-Oriented") + u'\0';
        units.resize((units.size() + 5) / 6 * 6, u'\0');
        for (size_t chunk = 0; chunk * 6 < units.size(); ++chunk) {
            std::vector<uint8_t> bytes(12);
            std::memcpy(bytes.data(), units.data() + chunk * 6, 12);
            ASSERT_TRUE(simhost::Host::Get().PutRecord(document, tag::MarkingCategoryName,
                                                       Key(kCategory, uint16_t(chunk)), bytes));
        }
    }

    // Runs the command over the selection (null: none), as the menu command does.
    twobyte Run(const EREGION* selection, bool option = false) {
        plugIn = std::make_unique<OptionOmbric>(simhost::Host::Get().MainWindow(), Ombric::kBaseID,
                                                Ombric::kPageExpressions, nullptr);
        if (option) plugIn->HoldOption();
        EREGION whole = simhost::Host::Get().WholeDocumentRegion(document);
        EREGION chosen = selection ? *selection : whole;
        plugIn->GetWorkRegion(selection ? &chosen : nullptr, &whole);
        return plugIn->SetPageExpressions();
    }
    twobyte RunAll() { return Run(nullptr); }

    static int16_t HOffset(int16_t measure, uint16_t inci) {
        return StoredAssign(TaviDoc::Current().GetDocumentID(), measure, inci).horzOffset;
    }
    static int16_t VOffset(int16_t measure, uint16_t inci) {
        return int16_t(StoredAssign(TaviDoc::Current().GetDocumentID(), measure, inci).placement);
    }
    nlohmann::json Snapshot() const { return simhost::DocumentJson(document); }

    int16_t document = 0;
    std::unique_ptr<OptionOmbric> plugIn;
    ButtonUser user;
};

TEST_F(KestrunePageExpressions, HeadersFootersAndOtherItemsLandAtTheirPageEdges) {
    PutPageCategory();
    struct Case {
        const char* name;
        Def def;
        int16_t h, v; // offsets after the run; v 0: not placed vertically
    };
    const std::vector<Case> cases = {
        {"header, left", {u"Page-Oriented   Header", 0}, kPageLeft + kOwnH, kPageTop + kOwnV},
        {"footer, right", {u"Page-Oriented Footer", 2}, kPageRight + kOwnH, kPageBottom + kOwnV},
        {"other item, centre", {u"Page-Oriented Title", 1}, kPageCentre + kOwnH, 0},
        {"header by category", {u"Header", 1, 3, 6, kCategory}, kPageCentre + kOwnH, kPageTop + kOwnV},
    };
    uint16_t number = 1;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        PutDef(number, row.def);
        PutAssigns(document, 1, {{number}});
        ASSERT_EQ(RunAll(), 1);
        EXPECT_EQ(Tavi::pException, nullptr);
        EXPECT_EQ(HOffset(1, 0), row.h);
        EXPECT_EQ(VOffset(1, 0), row.v);
        ++number;
    }
    EXPECT_EQ(user.asked, 0);
}

TEST_F(KestrunePageExpressions, WhereTheMeasureListsTheAssignmentNowIsTakenOffItsNewOffsets) {
    // The host's measure metrics list the assignment (its tag, its incidence) 30 EVPU into the
    // measure and 50 up: the offsets are relative to where it stands, so both come off.
    PutPageCategory();
    PutDef(1, {u"Page-Oriented Header", 0});
    PutAssigns(document, 1, {{1}});
    simhost::SetMeasureAttachmentsHook([](int16_t staff, int16_t measure, std::vector<EMetricsAttachment>& list) {
        if (staff != 1 || measure != 1) return;
        EMetricsAttachment placed{};
        placed.type = int32_t(tag::ScoreExpr);
        placed.subtype = 0;
        placed.x = 30;
        placed.y = 50;
        list.push_back(placed);
    });
    ASSERT_EQ(RunAll(), 1);
    EXPECT_EQ(Tavi::pException, nullptr);
    EXPECT_EQ(HOffset(1, 0), kPageLeft + kOwnH - 30);
    EXPECT_EQ(VOffset(1, 0), kPageTop + kOwnV - 50);
}

TEST_F(KestrunePageExpressions, AReducedPageScalesItsMarginsButTheOwnOffsetsAlways) {
    // At 75 % the page's margins scale unless the page holds them; the definition's own offsets
    // always take the percentage (rounded half away from zero: 7.5 gives 8).
    struct Case {
        const char* name;
        uint16_t flags;
        int16_t h, v;
    };
    const std::vector<Case> cases = {
        {"scaled", 0, 108 + 8, 2268 + 15},
        {"margins held", kPageHoldMargins, kPageLeft + 8, kPageTop + 15},
    };
    PutDef(1, {u"Page-Oriented Header", 0});
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        PutAssigns(document, 1, {{1}});
        EDTPageSpec page = score_records::Get<EDTPageSpec>(document, tag::Page, Key(1));
        page.percent = 75;
        page.flags = row.flags;
        score_records::Put(document, tag::Page, Key(1), page);
        ASSERT_EQ(RunAll(), 1);
        EXPECT_EQ(HOffset(1, 0), row.h);
        EXPECT_EQ(VOffset(1, 0), row.v);
    }
}

TEST_F(KestrunePageExpressions, SystemItemsAlignToTheirOwnOrThePagesLastSystem) {
    PutPageCategory();
    // The second system, the last on the first page, is indented.
    TaviStaffSystem second(2);
    ASSERT_TRUE(second.IsLoaded());
    ASSERT_EQ(TaviPage::SearchForSystem(2, 0), TaviPage::SearchForSystem(1, 0)) << "one page holds both";
    second.left = twobyte(second.left + 100);
    ASSERT_TRUE(second.Commit());
    TaviPage page(TaviPage::kNoPage);
    ASSERT_TRUE(page.LoadForSystem(1, 0));
    ASSERT_NE(page.AbsSysLeft(1), page.AbsSysLeft(2));

    PutDef(1, {u"System", 0, 2, 6, kCategory});
    PutDef(2, {u"Page-Oriented Bottom System Footer", 0});
    PutAssigns(document, 1, {{1}, {2}});
    ASSERT_EQ(RunAll(), 1);
    EXPECT_EQ(HOffset(1, 0), page.AbsSysLeft(1) + kOwnH);
    EXPECT_EQ(VOffset(1, 0), 0) << "a system item is not placed vertically";
    EXPECT_EQ(HOffset(1, 1), page.AbsSysLeft(2) + kOwnH);
    EXPECT_EQ(VOffset(1, 1), kPageBottom + kOwnV);
}

TEST_F(KestrunePageExpressions, AssignmentsThatAreNotPageOrientedOrCannotBePlacedStay) {
    // No "Page-Oriented" category in this document: the description alone counts.
    PutDef(1, {u"Header", 0, 3, 6, kCategory}); // its category is no page category here
    PutDef(2, {u"Page-Oriented Header", 0});
    PutDef(3, {u"Page-Oriented Footer", 0, 3, 5}); // another alignment point
    PutDef(4, {u"Page-Oriented Header", 0, 2});    // a header not aligned vertically to the page
    PutDef(5, {u"page-oriented Header", 0});       // the prefix is case-sensitive
    score_records::Put(document, tag::ShapeExpression, Key(2), CurrentEDTShapeExpression{}); // shape expression 2
    PutAssigns(document, 1,
               {{1}, {2, 1, kExprAssignShape}, {2, 1, kExprAssignHidden}, {3}, {3}, {4}, {4}, {5}, {2, 2}});
    const EREGION staffOne{{0, 1, 1, 0}, {0, 1, kMeasures, 0x7FFFFFFF}};
    const nlohmann::json before = Snapshot();
    user.asked = 0;
    ASSERT_EQ(Run(&staffOne), 1);
    // The missing category is reported; each of the two placement alerts once.
    EXPECT_EQ(user.asked, 3);
    EXPECT_SAME_DOCUMENT(Snapshot(), before);
}

TEST_F(KestrunePageExpressions, WithTheOptionKeyAndNoSelectionTheScoreAndEveryPartAreDone) {
    PutPageCategory();
    PutDef(1, {u"Page-Oriented Header", 0});
    PutAssigns(document, 1, {{1}});
    const int16_t part = simhost::Host::Get().AddPart(document, "Violin");
    ASSERT_TRUE(simhost::UpdateLayout(document, part));
    const nlohmann::json before = Snapshot();

    user.button = 2; // No
    EXPECT_EQ(Run(nullptr, true), 0);
    EXPECT_EQ(user.asked, 1);
    EXPECT_SAME_DOCUMENT(Snapshot(), before);

    user.button = 1; // Yes
    ASSERT_EQ(Run(nullptr, true), 1);
    EXPECT_EQ(simhost::Host::Get().CurrentPart(document), 0) << "the view current before is current again";
    EXPECT_EQ(HOffset(1, 0), kPageLeft + kOwnH);
    // The part sees the score's placed assignment and places it again on its own page. The
    // simulated host lists no expression items in its measure metrics, so the current x and y
    // count as 0 and the part's copy takes the edge a second time.
    const auto inPart = simhost::Host::Get().GetPartOwnRecord(document, part, tag::ScoreExpr, Key(1, 0));
    ASSERT_TRUE(inPart.has_value()) << "the part was walked";
    MyExpressionAssign partAssign{};
    std::memcpy(&partAssign, inPart->data(), std::min(inPart->size(), sizeof partAssign));
    EXPECT_EQ(partAssign.horzOffset, 2 * (kPageLeft + kOwnH));
    EXPECT_EQ(int16_t(partAssign.placement), 2 * (kPageTop + kOwnV));
}

TEST_F(KestrunePageExpressions, AFailedWriteStopsTheWalkWithASaveError) {
    PutPageCategory();
    PutDef(1, {u"Page-Oriented Header", 0});
    PutAssigns(document, 1, {{1}});
    simhost::Host::Get().FailCall("FX_SaveEData", tag::ScoreExpr);
    RunAll();
    simhost::Host::Get().ClearFaults();
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_EQ(Tavi::pException->GetCode(), kTaviSaveEDataFailed);
}

} // namespace
