// Kestrune's menu as the host shows it: the index of each command the bundle tests choose. Written
// out here rather than taken from the plug-in, so that a command that moves in the menu fails them.
// Also the few host values the bundle tests share.
#pragma once

#include <cstdint>

namespace bundletest {

// The framework's question dialog, and the end of a measure as a region's end position.
inline constexpr int16_t kQuestionDialog = 20001;
inline constexpr int32_t kEnd = 0x7FFFFFFF;

// The commands.
inline constexpr int kSplitGroups = 0;
inline constexpr int kJoinGroups = 1;
inline constexpr int kCopySystemLayout = 2;
inline constexpr int kSaveSystemLayout = 3;
inline constexpr int kRestoreSystemLayout = 4;
inline constexpr int kMoveLyrics = 5;
inline constexpr int kCopyBaselines = 6;
inline constexpr int kCrumbFill = 7;
inline constexpr int kPageExpressions = 8;
inline constexpr int kCopyPageLayout = 9;
inline constexpr int kMoveExpressions = 10;
inline constexpr int kResizeStaves = 11;
inline constexpr int kArpeggiatedTies = 14;
inline constexpr int kLaissezVibrer = 15;
inline constexpr int kBookmarks = 16;
inline constexpr int kInsertMeasures = 17;
inline constexpr int kDeleteMeasures = 18;
inline constexpr int kInsertSystems = 19;
inline constexpr int kDeleteSystems = 20;
inline constexpr int kRolledChords = 21;

} // namespace bundletest
