// Staff lists of the simulated host's documents.
//
// A staff list maps 1-based slots to staves. List 0 is the score's own list; a staff system's list
// has the system's number; 65500 + n - 1 is the list of the host's staff set n (n = 1..8). As in
// the host, a list is kept in the document as its entries, 'SOIu' records keyed (list id, slot - 1)
// whose first field is the staff id; so lists travel with edits, undo and score files. List 0
// without entries of its own is the score's staves 1..Staves() in order.
#pragma once

#include <cstdint>
#include <vector>

namespace simhost {

// Staff-list ids of the host's staff sets: kFirstStaffSetList + n - 1 for set n.
inline constexpr uint16_t kFirstStaffSetList = 65500;
inline constexpr int kStaffSetCount = 8;

// Replaces the list's entries in the document with staves, slot 1 first (empty: no list).
bool SetStaffList(int16_t document, uint16_t list, const std::vector<int16_t>& staves);
// The staves of the list, slot 1 first.
std::vector<int16_t> StaffList(int16_t document, uint16_t list);

} // namespace simhost
