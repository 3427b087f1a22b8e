// Records per view: linked records shared by the score and its parts, a part's own copies, and the
// records every view keeps for itself (pages, systems).
#include "RecordCalls.h"
#include "testsupport/DocumentDiff.h"

#include "simhost/Host.h"
#include "simhost/ScoreFile.h"
#include "testsupport/HostTest.h"

#include <gtest/gtest.h>

using namespace simhost_test;
using simhost::Host;

namespace {

// Both tags share one key layout, so the tests can use the same ids and differ just in how the
// views treat the records.
constexpr uint32_t kLinked = tag::Meas;  // {cmper1, inci}
constexpr uint32_t kPerView = tag::Page; // {cmper1, inci}, kept per view

// View 0 is the score, and the two parts get the numbers 1 and 2 in the order they are added. Show
// picks the view that Save, Create, Delete, Load and the walks act in; Seen and Own name their
// view and work whatever is current.
class ViewRecords : public testsupport::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        document = Host::Get().NewDocument("Views");
        Host::Get().AddPart(document, "Flute");
        Host::Get().AddPart(document, "Oboe");
    }
    // A failed ASSERT in a helper returns from the helper alone, so the test goes on after
    // recording the failure.
    void Show(int16_t part) { ASSERT_TRUE(Host::Get().SetCurrentPart(document, part)); }
    // What the view resolves to: a part's own copy if it has one, otherwise the score's record for
    // linked tags. Per-view tags have no such fallback.
    std::optional<Bytes> Seen(int16_t part, uint32_t tag, const EDataID& id) const {
        return Host::Get().GetRecordInView(document, part, tag, id);
    }
    // Looks at the part's own records without falling back to the score, so an empty answer for a
    // linked record means the part still shares it.
    std::optional<Bytes> Own(int16_t part, uint32_t tag, const EDataID& id) const {
        return Host::Get().GetPartOwnRecord(document, part, tag, id);
    }
    // The first word of each record a forward walk meets in the current view.
    static std::vector<uint8_t> WalkFirstBytes(uint32_t tag) {
        std::vector<uint8_t> seen;
        // An id of 0xFFFF in both words starts the walk before the first record. Each call then
        // moves id on to the record it found.
        EDataID id = Id(0xFFFF, 0xFFFF);
        Bytes bytes(2);
        ufourbyte size = 2;
        while (simhost::fx::FX_NextEData(tag, &id, bytes.data(), &size, kHostInterfaceVersion)) {
            seen.push_back(bytes[0]);
            // size goes in by pointer along with the buffer, so it is set to the buffer's length
            // again before the next step.
            size = 2;
        }
        return seen;
    }
    int16_t document = 0;
};

TEST_F(ViewRecords, SavingALinkedRecordInAPartMakesThatPartsCopy) {
    ASSERT_TRUE(Host::Get().PutRecord(document, kLinked, Id(1, 0), {1, 1}));
    Show(1);
    EDataID id = Id(1, 0);
    // Part 1 is current, so this save leaves the score's {1, 1} alone and stores {9, 9} as the
    // part's copy.
    ASSERT_TRUE(Save(kLinked, id, {9, 9}));
    EXPECT_EQ(Seen(1, kLinked, Id(1, 0)), (Bytes{9, 9}));
    EXPECT_EQ(Own(1, kLinked, Id(1, 0)), (Bytes{9, 9}));
    EXPECT_EQ(Seen(0, kLinked, Id(1, 0)), (Bytes{1, 1})) << "the score keeps its record";
    EXPECT_EQ(Seen(2, kLinked, Id(1, 0)), (Bytes{1, 1})) << "other parts see the score's";
    Bytes loaded;
    EXPECT_TRUE(Load(kLinked, Id(1, 0), loaded));
    EXPECT_EQ(loaded, (Bytes{9, 9}));

    Show(0);
    EXPECT_TRUE(Save(kLinked, id, {2, 2}));
    EXPECT_EQ(Seen(1, kLinked, Id(1, 0)), (Bytes{9, 9})) << "a score edit leaves the part's copy";
    EXPECT_EQ(Seen(2, kLinked, Id(1, 0)), (Bytes{2, 2}));
}

TEST_F(ViewRecords, WalksInAPartRunOverTheScoresKeysWithThePartsCopies) {
    for (uint16_t n : {1, 2, 3})
        ASSERT_TRUE(Host::Get().PutRecord(document, kLinked, Id(n, 0), {uint8_t(n), 0}));
    Show(1);
    EDataID id = Id(2, 0);
    ASSERT_TRUE(Save(kLinked, id, {20, 0}));
    // The keys 1, 2, 3 come from the score, and part 1's copy stands in for key 2 without adding a
    // key or changing the order.
    EXPECT_EQ(WalkFirstBytes(kLinked), (std::vector<uint8_t>{1, 20, 3}));
    EDataID back = Id(3, 0);
    Bytes bytes(2);
    ufourbyte size = 2;
    ASSERT_TRUE(simhost::fx::FX_PreviousEData(kLinked, &back, bytes.data(), &size, kHostInterfaceVersion));
    EXPECT_EQ(bytes[0], 20);
    Show(2);
    EXPECT_EQ(WalkFirstBytes(kLinked), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(ViewRecords, NewLinkedRecordsMadeInAPartAreShared) {
    Show(1);
    // 0xFFFF asks for a free number, and the chosen one is written back into the id: 1, since the
    // tag has no records yet. In the second word, as below, it asks for the next incidence.
    EDataID created = Id(0xFFFF, 0xFFFF);
    ASSERT_TRUE(Create(kLinked, created, {5, 0}));
    EXPECT_EQ(created.word[0], 1);
    EDataID appended = Id(1, 0xFFFF);
    ASSERT_TRUE(Save(kLinked, appended, {6, 0}));
    EXPECT_EQ(appended.word[1], 1);
    for (int16_t part : {0, 1, 2}) {
        EXPECT_EQ(Seen(part, kLinked, Id(1, 0)), (Bytes{5, 0})) << "view " << part;
        EXPECT_EQ(Seen(part, kLinked, Id(1, 1)), (Bytes{6, 0})) << "view " << part;
    }
    // The create went to the score even though part 1 was current, so the part has no copy to
    // drift from it.
    EXPECT_FALSE(Own(1, kLinked, Id(1, 0)));
    EDataID missing = Id(4, 0);
    EXPECT_FALSE(Save(kLinked, missing, {1, 0})) << "no copy of a record the score lacks";
    EXPECT_FALSE(Own(1, kLinked, Id(4, 0)));
}

TEST_F(ViewRecords, DeletingALinkedRecordDeletesItInEveryViewAndMovesLaterIncidencesEverywhere) {
    for (uint16_t inci : {0, 1, 2})
        ASSERT_TRUE(Host::Get().PutRecord(document, kLinked, Id(1, inci), {uint8_t(inci), 0}));
    Show(1);
    EDataID last = Id(1, 2);
    ASSERT_TRUE(Save(kLinked, last, {22, 0}));
    Show(2);
    EDataID middle = Id(1, 1);
    ASSERT_TRUE(Save(kLinked, middle, {11, 0}));

    // The score's incidences 1 and 2 move down to 0 and 1, and the copies move with the records
    // they belong to: part 1's {22, 0} from 2 to 1, part 2's {11, 0} from 1 to 0.
    ASSERT_TRUE(Delete(kLinked, Id(1, 0))) << "deleted from part 2";
    EXPECT_EQ(Seen(0, kLinked, Id(1, 0)), (Bytes{1, 0}));
    EXPECT_EQ(Seen(0, kLinked, Id(1, 1)), (Bytes{2, 0}));
    EXPECT_EQ(Own(1, kLinked, Id(1, 1)), (Bytes{22, 0})) << "part 1's copy moved down with its record";
    EXPECT_EQ(Own(2, kLinked, Id(1, 0)), (Bytes{11, 0}));
    EXPECT_FALSE(Seen(1, kLinked, Id(1, 2)));

    Show(0);
    // Incidence 0 is now the record part 2 has a copy of, so the copy goes with it. Part 1's copy
    // moves down once more, from 1 to 0.
    ASSERT_TRUE(Delete(kLinked, Id(1, 0)));
    EXPECT_FALSE(Own(2, kLinked, Id(1, 0))) << "a delete in the score drops the part copies";
    EXPECT_EQ(Own(1, kLinked, Id(1, 0)), (Bytes{22, 0}));
    EXPECT_FALSE(Delete(kLinked, Id(1, 5)));
}

TEST_F(ViewRecords, DeleteAndCreateInTheScoreRelinkARecord) {
    ASSERT_TRUE(Host::Get().PutRecord(document, kLinked, Id(3, 0), {1, 0}));
    Show(1);
    EDataID id = Id(3, 0);
    ASSERT_TRUE(Save(kLinked, id, {9, 0}));
    Show(0);
    ASSERT_TRUE(Delete(kLinked, Id(3, 0)));
    EDataID again = Id(3, 0);
    ASSERT_TRUE(Create(kLinked, again, {9, 0}));
    // The new record holds the same bytes as the old copy, so Seen alone could not tell them
    // apart; the missing own record proves the part is linked again.
    EXPECT_FALSE(Own(1, kLinked, Id(3, 0)));
    EXPECT_EQ(Seen(1, kLinked, Id(3, 0)), (Bytes{9, 0}));
}

TEST_F(ViewRecords, PagesAndSystemsAreKeptPerView) {
    EDataID scorePage = Id(1, 0);
    ASSERT_TRUE(Create(kPerView, scorePage, {1, 0}));
    Show(1);
    EXPECT_FALSE(Seen(1, kPerView, Id(1, 0))) << "a part has its own pages";
    // The part numbers its pages from its own records: it gets 1 although the score already has a
    // page 1.
    EDataID partPage = Id(0xFFFF, 0);
    ASSERT_TRUE(Create(kPerView, partPage, {7, 0}));
    EXPECT_EQ(partPage.word[0], 1) << "numbered within the part";
    EDataID second = Id(0xFFFF, 0);
    ASSERT_TRUE(Create(kPerView, second, {8, 0}));
    EXPECT_EQ(WalkFirstBytes(kPerView), (std::vector<uint8_t>{7, 8}));
    EXPECT_EQ(Seen(0, kPerView, Id(1, 0)), (Bytes{1, 0}));
    EXPECT_FALSE(Seen(2, kPerView, Id(1, 0)));

    ASSERT_TRUE(Delete(kPerView, Id(1, 0)));
    EXPECT_EQ(Seen(0, kPerView, Id(1, 0)), (Bytes{1, 0})) << "deleting a part's page leaves the score's";
    Show(0);
    ASSERT_TRUE(Delete(kPerView, Id(1, 0)));
    // Part 1's second page outlives both deletes and keeps the number 2: deleting moves incidences
    // down, not numbers.
    EXPECT_EQ(Own(1, kPerView, Id(2, 0)), (Bytes{8, 0}));
    EXPECT_TRUE(Host::Get().SetCurrentPart(document, 2));
    EXPECT_TRUE(WalkFirstBytes(tag::StaffSystem).empty());
}

TEST_F(ViewRecords, CancellingAnEditRestoresThePartsRecords) {
    ASSERT_TRUE(Host::Get().PutRecord(document, kLinked, Id(1, 0), {1, 0}));
    Show(1);
    const auto before = simhost::DocumentJson(document);
    ASSERT_TRUE(simhost::fx::FX_StartFinaleEdit_UTF16(HostText(u"Edit"), kHostInterfaceVersion));
    EDataID id = Id(1, 0);
    ASSERT_TRUE(Save(kLinked, id, {9, 0}));
    EDataID page = Id(0xFFFF, 0);
    ASSERT_TRUE(Create(kPerView, page, {4, 0}));
    // Makes sure the edit changed the document; otherwise the comparison after the cancel would
    // hold without anything being restored.
    EXPECT_NE(simhost::DocumentJson(document), before);
    ASSERT_TRUE(simhost::fx::FX_CancelFinaleEdit(kHostInterfaceVersion));
    EXPECT_SAME_DOCUMENT(simhost::DocumentJson(document), before);
    EXPECT_FALSE(Own(1, kLinked, Id(1, 0)));
}

TEST_F(ViewRecords, ScoreFilesKeepEachPartsOwnRecords) {
    ASSERT_TRUE(Host::Get().PutRecord(document, kLinked, Id(1, 0), {1, 0}));
    Show(2);
    EDataID id = Id(1, 0);
    ASSERT_TRUE(Save(kLinked, id, {9, 0}));
    EDataID page = Id(0xFFFF, 0);
    ASSERT_TRUE(Create(kPerView, page, {4, 0}));
    const nlohmann::json saved = simhost::SaveScore(document);
    // The file's array counts from 0, so parts[0] is part 1, which saved nothing, and parts[1] is
    // part 2 with its linked copy and its page.
    ASSERT_FALSE(saved["parts"][0].contains("records")) << "a part without records of its own";
    ASSERT_EQ(saved["parts"][1]["records"].size(), 2u);

    const auto loaded = simhost::LoadScore(saved);
    ASSERT_TRUE(loaded) << loaded.error;
    EXPECT_EQ(Host::Get().GetPartOwnRecord(loaded.document, 2, kLinked, Id(1, 0)), (Bytes{9, 0}));
    EXPECT_EQ(Host::Get().GetRecordInView(loaded.document, 2, kPerView, Id(1, 0)), (Bytes{4, 0}));
    // The page must come back as the part's own; loaded into the score it would be visible here.
    EXPECT_FALSE(Host::Get().GetRecordInView(loaded.document, 0, kPerView, Id(1, 0)));
}

TEST_F(ViewRecords, AScoreFileRefusesACopyOfARecordTheScoreLacks) {
    // "SOMS" is the linked tag spelled as text. The file has no score record under {4, 0}, so the
    // part's entry would be a copy of nothing, which Save refuses as well.
    const nlohmann::json file = {
        {"title", "Bad"},
        {"parts", {{{"id", 1}, {"name", "Flute"}, {"records", {{{"tag", "SOMS"}, {"key", {4, 0}}, {"bytes", "01"}}}}}}},
    };
    const auto loaded = simhost::LoadScore(file);
    EXPECT_FALSE(loaded);
    EXPECT_NE(loaded.error.find("a copy of a record the score lacks"), std::string::npos) << loaded.error;
    // A records value that is not a list must make the load fail too.
    const nlohmann::json badRecords = {{"parts", {{{"id", 1}, {"records", "none"}}}}};
    EXPECT_FALSE(simhost::LoadScore(badRecords));
}

} // namespace
