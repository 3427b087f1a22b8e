// The save panel through the glue and the framework's utility: what the panel is asked to show,
// and what comes back for each answer of the scripted user.
#include "FrameworkTest.h"

#include "platform/savepanel.h"
#include "runtime/CocoaGlue.h"
#include "runtime/TaviUtil.h"
#include "simhost/Dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Views the same units under the framework's character type. Nothing is copied, so the text must
// live as long as the pointer is used.
const eUniChar16* U(const char16_t* text) {
    return reinterpret_cast<const eUniChar16*>(text);
}

// Copies up to the first zero unit, so the buffer must be terminated.
std::u16string Read(const eUniChar16* text) {
    return reinterpret_cast<const char16_t*>(text);
}

class SavePanelTest : public FrameworkTest {
protected:
    simhost::ScriptedUser& User() { return simhost::Dialogs::Get().User(); }
    // Answers the newest request. EXPECT does not stop the function, so an empty list needs a
    // fallback; it is static because a reference to it is returned.
    const platform::savepanel::Request& LastRequest() {
        const auto& requests = platform::savepanel::Requests();
        EXPECT_FALSE(requests.empty());
        static const platform::savepanel::Request kNone;
        return requests.empty() ? kNone : requests.back();
    }
};

TEST_F(SavePanelTest, TheScriptedAnswerDecidesWhatComesBack) {
    using Kind = simhost::UserAction::Kind;
    // One script, the answer of the glue, and the number of actions still queued afterwards.
    struct Row {
        const char* what;
        const char* script;
        tbool answer;
        std::u16string out; // what the output buffer holds afterwards ("unchanged" is its old text)
        size_t actionsLeft;
    };
    const Row rows[] = {
        {"a chosen path is answered", "save \"/Users/me/Scores/Ballade.json\"", 1, u"/Users/me/Scores/Ballade.json", 0},
        {"escape cancels the panel", "escape", 0, u"unchanged", 0},
        {"the close box cancels the panel", "close", 0, u"unchanged", 0},
        {"an action meant for a dialog is left for it", "@20001 press 1", 0, u"unchanged", 1},
        {"a button press is no answer to a panel", "press 1", 0, u"unchanged", 1},
        {"with nothing scripted the panel is cancelled", "", 0, u"unchanged", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The rows with an action the panel does not take leave it in the queue, where the next
        // row's panel would meet it first.
        User().Clear();
        ASSERT_TRUE(User().LoadScript(row.script));
        eUniChar16 out[64];
        // Copies the nine letters without a terminator, which the next line adds.
        std::u16string(u"unchanged").copy(reinterpret_cast<char16_t*>(out), 10);
        out[9] = 0;
        EXPECT_EQ(CocoaGlue_SaveAsDialog(U(u"Ballade.json"), U(u"json"), nullptr, nullptr, out, std::size(out)),
                  row.answer);
        EXPECT_EQ(Read(out), row.out);
        EXPECT_EQ(User().Pending(), row.actionsLeft);
        if (row.actionsLeft) {
            // An action left over must not be a Save, since that is the kind a panel takes.
            EXPECT_NE(User().Front()->kind, Kind::Save);
        }
    }
}

// The request is recorded even though the user cancels, so Escape is enough to look at it. A null
// output buffer of size 0 is accepted here.
TEST_F(SavePanelTest, ThePanelShowsTheNameTypeFolderAndTitleItWasGiven) {
    User().Escape();
    TaviUtil::ZEPH_SaveAsDialog(U(u"Layout"), U(u"txt"), 21100, U(u"/Users/me/Exports"), nullptr, 0);
    platform::savepanel::Request expected;
    expected.title = u"Framework Tests 6.10";
    expected.name = u"Layout";
    expected.allowedType = u"txt";
    expected.othersAllowed = true;
    expected.folder = u"/Users/me/Exports";
    // Compares the whole request, so a field not set above must have kept its default.
    EXPECT_EQ(LastRequest(), expected);

    User().Escape();
    TaviUtil::ZEPH_SaveAsDialog(U(u"Layout"), U(u""), 0, nullptr, nullptr, 0);
    EXPECT_EQ(LastRequest().title, u"") << "title id 0: the panel keeps its own title";
    EXPECT_EQ(LastRequest().allowedType, u"") << "no type: any type";
    EXPECT_EQ(LastRequest().folder, u"");
}

// One unit of the buffer is kept for the closing zero. Size 5 leaves four units, enough for "/a"
// and the emoji's two; size 4 leaves three, which would split the pair.
TEST_F(SavePanelTest, AChosenPathIsCutToTheBufferOnACharacterBoundary) {
    struct Row {
        const char* what;
        size_t size;
        std::u16string out;
    };
    // "/a😀b": the emoji is two units, so a buffer of 4 units holds "/a" and not half of it.
    const Row rows[] = {
        {"room for all", 8, u"/a😀b"},
        {"room for the emoji", 5, u"/a😀"},
        {"half an emoji is dropped", 4, u"/a"},
        {"a buffer of one unit stays empty", 1, u""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        User().Save(u"/a😀b");
        // Filled with a nonzero unit, so the closing zero must come from the call.
        std::vector<eUniChar16> out(row.size, 0x7777);
        // The answer is 1 even when the path was cut; it says that a path was chosen, not that it
        // fitted.
        EXPECT_EQ(TaviUtil::ZEPH_SaveAsDialog(U(u"x"), U(u""), 0, nullptr, out.data(), row.size), 1);
        EXPECT_EQ(Read(out.data()), row.out);
    }
}

} // namespace
