// DrevinItems: what the copy and the paste engine must agree on about the preference items: the
// range of item numbers, the items both treat apart from the table's generic records, and the
// host's units those items are kept in.
#pragma once

#include "Drevin.h"

#include <cstdint>

namespace DrevinItems {

// Whether item indexes the item table.
constexpr bool IsItem(twobyte item) {
    return item >= 0 && item < Drevin::kItemCount;
}

// Items both engines treat apart.
constexpr twobyte kMultiPieceItem = 10;  // a record kept as a run of pieces (kPieceBytes each)
constexpr twobyte kStaffItem = 13;       // staves: only those with a slot in the score's staff list
constexpr twobyte kNeverCopiedItem = 58; // never read, and a block of it writes nothing
constexpr twobyte kStaffNameItem = 62;   // a staff's names, its block keyed by the staff's slot

// Records kept by the host as runs of 12-byte pieces.
constexpr uint64_t kPieceBytes = 12;
// The staff list of the score (list 0), whose slots the staff items follow.
constexpr utwobyte kScoreList = 0;

} // namespace DrevinItems
