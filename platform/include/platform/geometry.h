// Points and rectangles of the window model, in points (doubles), y growing upward as the system
// counts it. A rectangle is its origin (bottom left) and its size.
#pragma once

namespace platform::ui {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const Rect&) const = default;

    double Right() const { return x + width; }
    double Top() const { return y + height; }
    // The left and bottom edges belong to the rectangle, the right and top edges do not.
    bool Contains(Point p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
};

} // namespace platform::ui
