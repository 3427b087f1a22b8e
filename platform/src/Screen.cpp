// Screens and the menu bar: plain settings that tests replace.
#include "platform/screen.h"

#include "platform/log.h"

namespace platform::ui {

namespace {

constexpr double kDefaultMenuBarHeight = 22;

Screen DefaultScreen() {
    Screen screen;
    screen.frame = {0, 0, 1440, 900};
    // The height comes to 900 - 22 = 878, while origin and width stay those of the full frame.
    screen.visibleFrame = {0, 0, 1440, 900 - kDefaultMenuBarHeight};
    return screen;
}

struct State {
    std::vector<Screen> screens{DefaultScreen()};
    double menuBarHeight = kDefaultMenuBarHeight;
};

State& TheState() {
    static State state;
    return state;
}

} // namespace

std::vector<Screen> Screens() {
    return TheState().screens;
}

void SetScreens(const std::vector<Screen>& screens) {
    // An empty list leaves the old one in place, so at least one screen is stored at any time.
    if (screens.empty()) {
        Log("SetScreens: refused an empty list of screens");
        return;
    }
    TheState().screens = screens;
}

// The pointer leads into the stored list, so it holds only until SetScreens or
// ScreensResetForTesting replaces that list. Where frames overlap, the earlier screen wins.
const Screen* ScreenWithPoint(Point point) {
    for (const Screen& screen : TheState().screens)
        if (screen.frame.Contains(point)) return &screen;
    return nullptr;
}

double MenuBarHeight() {
    return TheState().menuBarHeight;
}
// Screens already stored keep their visibleFrame.
void SetMenuBarHeight(double height) {
    TheState().menuBarHeight = height;
}

void ScreensResetForTesting() {
    TheState() = State();
}

} // namespace platform::ui
