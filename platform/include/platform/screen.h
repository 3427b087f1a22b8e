// Screens and the menu bar. Coordinates are the system's screen coordinates: points, origin at
// the bottom left of the main screen, y growing upward. By default there is one screen of
// 1440 x 900 at the origin with a menu bar of 22 points; tests set others.
#pragma once

#include "platform/geometry.h"

#include <vector>

namespace platform::ui {

struct Screen {
    Rect frame;        // the whole screen
    Rect visibleFrame; // without the menu bar (on the main screen) and the dock
    bool operator==(const Screen&) const = default;
};

// In the system's order; the first is the main screen.
std::vector<Screen> Screens();
// Replaces the screens (an empty list is refused and keeps the present ones). Pointers from
// ScreenWithPoint become invalid.
void SetScreens(const std::vector<Screen>& screens);
// The first screen, in order, whose frame contains the point; null when none does. A frame
// contains its left and bottom edges but not its right and top edges.
const Screen* ScreenWithPoint(Point point);

double MenuBarHeight();
void SetMenuBarHeight(double height);

// Back to the single default screen and menu bar.
void ScreensResetForTesting();

} // namespace platform::ui
