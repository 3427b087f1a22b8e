// The item numbers of the smart-shape editor's window as the host shows it, for the window and
// fault-sweep tests. Written out here rather than taken from the plug-in, so that an item that
// moves fails them.
#pragma once

#include <cstdint>

namespace bundletest {

inline constexpr int16_t kWindowID = 21900;
inline constexpr int16_t kApply = 1, kClose = 2, kPopup = 4, kLeftMeasure = 7, kLeftX = 11, kLeftY = 13;
inline constexpr int16_t kRightMeasure = 16, kRightFormat = 17, kRightPos = 18, kRightX = 20, kRightY = 22;
inline constexpr int16_t kMakeHorizontal = 24, kApplyHorizontal = 25, kListUnattached = 26;
inline constexpr int16_t kHorizontalTargets = 29, kKeepVertical = 31, kBothEnds = 33, kRightEnd = 35, kFlip = 36;

} // namespace bundletest
