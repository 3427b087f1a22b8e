// The item numbers of the Palvorin window and its lists dialog as the host shows them, for the
// window and fault-sweep tests. Written out here rather than taken from the plug-in, so that an
// item that moves fails them.
#pragma once

#include <cstdint>

namespace bundletest {

inline constexpr int16_t kWindowID = 21800;
inline constexpr int16_t kQuestionDialog = 20001; // the framework's question dialog
inline constexpr int16_t kGo = 1, kClose = 2, kList = 3, kReplace = 4, kAdd = 5, kDelete = 6, kDuration = 8,
                         kWidth = 12, kScaling = 14, kFirst = 16, kLast = 18, kLinkRegion = 19, kCloseAfterGoBox = 27,
                         kMenuItemsLabel = 29, kMenuItems = 30, kIgnoreGraceBox = 35;
inline constexpr int16_t kListsDialog = 21801, kEditLists = 31;
inline constexpr int16_t kListRows = 3, kListAdd = 4, kListDelete = 5, kListName = 6, kListRename = 7, kPartsPopup = 9;

} // namespace bundletest
