// Staff lists of the simulated host's documents.
//
// A staff list maps 1-based slots to staves. List 0 is the score's own list; a staff system's list
// has the system's number; 65500 + n - 1 is the list of the host's staff set n (n = 1..8). As in
// the host, a list is kept in the document as its entries, 'SOIu' records keyed (list id, slot - 1)
// whose first field is the staff id; so lists travel with edits, undo and score files. List 0
// without entries of its own is the score's staves 1..Staves() in order.
//
// Each view has its lists: a linked part may keep its own entries of a list (a part shows only
// its staves, and its staff systems are its own); a part without entries of its own for a list
// sees the score's list. FX_SlotToInst and FX_InstToSlot answer for the current view of the
// current document.
#pragma once

#include <cstdint>
#include <vector>

namespace simhost {

// Staff-list ids of the host's staff sets: kFirstStaffSetList + n - 1 for set n.
inline constexpr uint16_t kFirstStaffSetList = 65500;
inline constexpr int kStaffSetCount = 8;

// Replaces the list's entries in a view of the document (part 0: the score) with staves, slot 1
// first; an empty list removes the view's entries. False for a closed document, an unknown part
// or a staff id below 1.
bool SetStaffList(int16_t document, uint16_t list, const std::vector<int16_t>& staves, int16_t part = 0);
// The staves of the list as a view of the document sees it, slot 1 first.
std::vector<int16_t> StaffList(int16_t document, uint16_t list, int16_t part = 0);

} // namespace simhost
