// Tuplet metatools keep one key per content: a commit removes another key holding the same
// settings and saves over its own.
#include "FrameworkTest.h"

#include "host/metatools.h"
#include "host/tags.h"
#include "markings/TaviTupletMetatool.h"
#include "simhost/Host.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using simhost::Host;

class TupletMetatools : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        document = Host::Get().NewDocument("Tuplets");
    }
    static void Commit(utwobyte key, int16_t setting) {
        TaviTupletMetatool tool(key);
        tool.settings[0] = setting;
        tool.settings[17] = 5;
        EXPECT_TRUE(tool.Commit());
    }
    // (key, first setting) of every stored metatool in key order.
    static std::vector<std::pair<int, int>> Keys() {
        std::vector<std::pair<int, int>> keys;
        TaviTupletMetatool tool(0);
        while (tool.LoadNext())
            keys.emplace_back(tool.GetCmper1(), tool.settings[0]);
        return keys;
    }
    int16_t document = 0;
};

TEST_F(TupletMetatools, CommitKeepsOneKeyPerContent) {
    Commit(2, 3);
    Commit(4, 5);
    EXPECT_EQ(Keys(), (std::vector<std::pair<int, int>>{{2, 3}, {4, 5}}));
    Commit(6, 3);
    EXPECT_EQ(Keys(), (std::vector<std::pair<int, int>>{{4, 5}, {6, 3}})) << "the settings of key 2 moved to 6";
    Commit(6, 3);
    EXPECT_EQ(Host::Get().RecordCount(document, tag::TupletMetatool), 2u) << "saved over its own key";
    Commit(8, 0);
    EXPECT_EQ(Keys(), (std::vector<std::pair<int, int>>{{4, 5}, {6, 3}, {8, 0}}));
}

} // namespace
