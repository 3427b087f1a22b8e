// A score file opens as the host's new document: a bare staff and measure count gives working
// staves and measures, the default marking categories and clef definitions are there, and a saved
// file lists only what differs from that document.
#include "BundleTest.h"
#include "testsupport/DocumentDiff.h"
#include "testsupport/HollistaneStaffSet.h"

#include "host/tags.h"
#include "simhost/Host.h"
#include "simhost/ScoreFile.h"
#include "simhost/StaffLists.h"

#include <gtest/gtest.h>

using nlohmann::json;
using simhost::Host;

namespace bundletest {
namespace {

EDataID Key(uint16_t first, uint16_t second = 0) {
    EDataID id{};
    id.word[0] = first;
    id.word[1] = second;
    return id;
}

json BareScore() {
    return {{"title", "Bare"},
            {"staves", 2},
            {"measures", 6},
            {"selection",
             {{"start", {{"list", 0}, {"slot", 1}, {"measure", 1}, {"pos", 0}}},
              {"end", {{"list", 0}, {"slot", 2}, {"measure", 6}, {"pos", 0}}}}}};
}

class ScoreFileDefaults : public BundleTest {};

TEST_F(ScoreFileDefaults, ABareStaffCountGivesStavesAPlugInCanWorkOn) {
    simhost::LoadedPlugin& yarrowen = StartProductBundle("Yarrowen");
    const auto loaded = simhost::LoadScore(BareScore());
    ASSERT_TRUE(loaded) << loaded.error;
    EXPECT_EQ(yarrowen.Invoke(1), 1); // Create Multimeasure Rests over the whole score
    EXPECT_TRUE(AlertTexts().empty()) << AlertTexts().front();
    EXPECT_TRUE(Host::Get().GetRecord(loaded.document, tag::MultimeasureRest, Key(1)));
}

// The score's own list (list 0) is there as records, as in every host document: a selection in it
// gives Hollistane the staves' places.
TEST_F(ScoreFileDefaults, ASelectionInTheScoresListGivesAStaffSetFromABareCount) {
    constexpr uint16_t kCreateCategoryQuestion = 20054;
    simhost::LoadedPlugin& hollistane = StartProductBundle("Hollistane");
    json score = BareScore();
    score["staves"] = 3;
    score["selection"]["end"]["slot"] = 3;
    const auto loaded = simhost::LoadScore(score);
    ASSERT_TRUE(loaded) << loaded.error;
    RememberAnswer(kCreateCategoryQuestion, 1);
    testsupport::StoreStaffSet(hollistane);
    EXPECT_EQ(simhost::StaffList(loaded.document, simhost::kFirstStaffSetList + 1), (std::vector<int16_t>{1, 2, 3}));
}

TEST_F(ScoreFileDefaults, ANewDocumentHoldsStavesMeasuresTheScoresListCategoriesAndClefs) {
    const auto loaded = simhost::LoadScore(BareScore());
    ASSERT_TRUE(loaded) << loaded.error;
    const int16_t document = loaded.document;
    auto& host = Host::Get();
    for (uint16_t staff : {1, 2}) {
        EXPECT_TRUE(host.GetRecord(document, tag::Staff, Key(staff))) << staff;
        const auto entry = host.GetRecord(document, tag::InstrumentUsed, Key(0, uint16_t(staff - 1)));
        ASSERT_TRUE(entry) << staff;
        EXPECT_EQ((*entry)[0], staff);
    }
    EXPECT_FALSE(host.GetRecord(document, tag::Staff, Key(3)));
    EXPECT_TRUE(host.GetRecord(document, tag::Meas, Key(6)));
    EXPECT_FALSE(host.GetRecord(document, tag::Meas, Key(7)));
    for (uint16_t category = 1; category <= 7; ++category) {
        EXPECT_TRUE(host.GetRecord(document, tag::MarkingCategoryRaw, Key(category))) << category;
        EXPECT_TRUE(host.GetRecord(document, tag::MarkingCategoryName, Key(category))) << category;
    }
    // The clef array is the host's view of the clef definitions, so the document keeps only those.
    EXPECT_TRUE(host.GetRecord(document, tag::Clef, Key(0)));
    EXPECT_FALSE(host.GetRecord(document, tag::ClefArray, Key(0xFFFE, 0)));
}

TEST_F(ScoreFileDefaults, ASavedNewDocumentListsOnlyWhatDiffers) {
    const auto loaded = simhost::LoadScore(BareScore());
    ASSERT_TRUE(loaded) << loaded.error;
    const json saved = simhost::SaveScore(loaded.document);
    EXPECT_EQ(saved["staves"], 2);
    EXPECT_EQ(saved["measures"], 6);
    EXPECT_EQ(saved["records"], json::array());
    EXPECT_EQ(saved["preferences"], json::array());

    // A changed default is written, and reads back to the same document.
    EXPECT_TRUE(Host::Get().PutRecord(loaded.document, tag::MarkingCategoryRaw, Key(4), std::vector<uint8_t>(36, 1)));
    const json changed = simhost::SaveScore(loaded.document);
    ASSERT_EQ(changed["records"].size(), 1u);
    EXPECT_EQ(changed["records"][0]["tag"], "O\\x03MC");
    const auto again = simhost::LoadScore(changed);
    ASSERT_TRUE(again) << again.error;
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(again.document), changed);
}

} // namespace
} // namespace bundletest
