// Whole jobs of the plug-ins done as a user does them, one session file each, through hostsim
// itself; each trace is checked, not only the final score.
#include "HostsimRun.h"

#include <nlohmann/json.hpp>

namespace hostsimtest {
namespace {

using SessionTest = HostsimRun;

TEST_F(SessionTest, GlemmothTakesTheSourceThenCopiesOntoANewSelection) {
    const ProcessRun run = Session("glemmoth-copy.json", {"Glemmoth"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(LinesInOrder(run.out, {
                                          "step 3: menu \"Glemmoth...\"",
                                          "dialog 20500 \"Glemmoth v6.10\" opened (modeless)",
                                          "step 4: act [\"@20500 press 5\"]",
                                          "nothing changed: the command changed nothing",
                                          "step 6: act [\"@20500 check 21 on\",\"@20500 press 1\"]",
                                          "undo Etude \"Glemmoth 3\" committed",
                                          "changed Etude: staff 2 measure 3 layer 0 entry 1: hOffset: none -> 24",
                                          "changed Etude: staff 2 measure 3 layer 0 entry 2: hOffset: none -> -12",
                                          "step 7: save \"Etude\"",
                                      }));
    // Only the selection took the copy: the source and the other cells are as they were.
    const nlohmann::json saved = nlohmann::json::parse(ReadFile(Fixtures() + "/glemmoth-out.json"));
    int offsets = 0;
    for (const auto& cell : saved["entries"])
        for (const auto& entry : cell["list"])
            offsets += entry.contains("hOffset");
    EXPECT_EQ(offsets, 4);
}

} // namespace
} // namespace hostsimtest
