// Matching staves between views: by slot and full name, by a given slot, by id, and the mapping
// error when a staff has no match.
#include "FrameworkTest.h"
#include "HostCurrentState.h"

#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviPartView.h"
#include "simhost/Host.h"
#include "simhost/ScoreFile.h"
#include "simhost/StaffLists.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using json = nlohmann::json;
using simhost::Host;

// Hands back the id of the loaded document. The check is an EXPECT because an ASSERT needs a void
// function, so after a failed load the caller still gets whatever id the result holds.
twobyte Load(const json& score) {
    const auto loaded = simhost::LoadScore(score);
    EXPECT_TRUE(loaded) << loaded.error;
    return loaded.document;
}

class StaffMatching : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        // The source: Flute, Oboe, Horn (staves 1-3). The target: Horn (1), Oboe (2).
        source = Load({{"title", "Source"},
                       {"staves", json::array({{{"id", 1}, {"name", "Flute"}},
                                               {{"id", 2}, {"name", "Oboe"}},
                                               {{"id", 3}, {"name", "Horn"}}})},
                       {"measures", 1}});
        target = Load({{"title", "Target"},
                       {"staves", json::array({{{"id", 1}, {"name", "Horn"}}, {{"id", 2}, {"name", "Oboe"}}})},
                       {"measures", 1}});
    }
    twobyte source = 0;
    twobyte target = 0;
};

// Staff 2, the Oboe, sits in slot 2 of both lists, so the slot matches at once. Staff 3, the Horn,
// sits in slot 3, which the two-staff target lacks, so the name decides and gives staff 1. With
// slot 2 given, the name no longer counts: the Horn gets staff 2.
TEST_F(StaffMatching, StaffIsFoundBySlotAndNameElseByName) {
    const TaviPartView from(TaviDoc(source), 0);
    const TaviPartView to(TaviDoc(target), 0);
    struct Row {
        const char* what;
        twobyte staff;
        twobyte slot;
        twobyte found;
    };
    const Row rows[] = {
        {"the same slot with the same name", 2, 0, 2},
        {"another slot: the first staff of that name", 3, 0, 1},
        {"no staff of that name", 1, 0, 0},
        {"a given slot", 3, 2, 2},
        {"a slot the list lacks", 3, 5, 0},
    };
    for (const Row& row : rows) {
        // Starts at -1 so that a lookup that did not run cannot pass for the 0 that means no
        // match.
        twobyte found = -1;
        EXPECT_TRUE(LeavesCurrentStateAlone([&] { found = to.FindSameInst(from, row.staff, row.slot); })) << row.what;
        EXPECT_EQ(found, row.found) << row.what;
    }
    // The source has no staff 7; when both views are the same one, the id comes back whether or
    // not the list holds it.
    EXPECT_EQ(from.FindSameInst(from, 7, 0), 7) << "one view: the staff itself";
}

TEST_F(StaffMatching, MapTakesEveryStaffOrStopsWithTheMappingError) {
    const TaviPartView from(TaviDoc(source), 0);
    const TaviPartView to(TaviDoc(target), 0);
    // Keys are source staves. A value goes in as the wanted slot, 0 for none, and comes out as the
    // staff found.
    std::map<twobyte, twobyte> map{{2, 0}, {3, 0}};
    EXPECT_TRUE(LeavesCurrentStateAlone([&] { EXPECT_EQ(to.MapSourceInsts(map, from, INSTMATCH_BYNAME), 1); }));
    EXPECT_EQ(map, (std::map<twobyte, twobyte>{{2, 2}, {3, 1}}));
    EXPECT_EQ(Tavi::pException, nullptr);

    std::map<twobyte, twobyte> sameIds{{3, 0}};
    EXPECT_EQ(to.MapSourceInsts(sameIds, from, INSTMATCH_SAMEID), 0) << "staff 3 is not in the target's list";
    ASSERT_NE(Tavi::pException, nullptr);
    EXPECT_EQ(Tavi::pException->GetCode(), 29984);
}

// The part does not show staff 2, so matching by id would find nothing there. Between views of one
// document the slot decides instead: slot 1 of the list {3} is staff 3.
TEST_F(StaffMatching, PartsOfOneDocumentAreMatchedBySlotWhateverIsAsked) {
    const twobyte part = Host::Get().AddPart(source, "Brass");
    ASSERT_TRUE(simhost::SetStaffList(source, 0, {3}, part)); // the part shows the horn alone
    const TaviPartView score(TaviDoc(source), 0);
    const TaviPartView brass(TaviDoc(source), part);
    std::map<twobyte, twobyte> map{{2, 1}}; // the value is the slot to take
    EXPECT_EQ(brass.MapSourceInsts(map, score, INSTMATCH_SAMEID), 1);
    EXPECT_EQ(map.at(2), 3) << "slot 1 of the part's list, not staff 2";
}

} // namespace
