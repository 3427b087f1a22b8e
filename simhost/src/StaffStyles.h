// Staff styles in the simulated host: the staff at a point ('SOSC') with the staff-style
// assignments in force there applied.
//
// Host rules, chosen once here:
//   - an assignment ('O\x02Sy' {staff, inci}) is in force at a point from its start to its end,
//     both inclusive (an end position 0x7FFFFFFF is the end of its measure); assignments apply in
//     incidence order, so a later one wins where two change the same attribute; an assignment
//     whose style ('SOSY') is missing changes nothing;
//   - what a style changes follows its override masks: notation style (the notation word, the tab
//     and percussion flags, the tab instrument, the drum staff redirected to the style's),
//     transposition, the full and abbreviated name texts, the name positions and the shape notes
//     (both redirected to the style's records), and, as this host's own choice for the further
//     mask bits, the staff lines (kStyleMask1Lines) and the staff's hiding (kStyleMask3Hide).
#pragma once

#include "ViewRecords.h"
#include "host/records_score.h"
#include "host/types.h"

namespace simhost {

// Applies to record (the staff record of id's staff) the assignments in force at id's point
// (the 'SOSC' key: staff, measure, 32-bit EDU position).
void ApplyStaffStyles(const ViewRecords& view, const EDataID& id, EDTStaffSpec2014& record);

} // namespace simhost
