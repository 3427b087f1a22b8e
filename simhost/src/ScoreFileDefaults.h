// What a document opened from a score file holds beyond the preference defaults every new
// document has (DocumentDefaults.h), as the host's own new default document holds it:
//   - a staff record for every staff of the score's staff count (5 lines, no name), a measure
//     record for every measure of its measure count (4/4, no accidentals);
//   - the score's staff list (list 0) with those staves in order;
//   - the default marking categories 1-7 (id equal to type) with their names and fonts;
//   - the clef definitions ('gbcf'), which the host also hands out as one array ('ot95').
// A score file lists only what differs: a saved file leaves out every record still equal to its
// default here, and reading the file puts back every default the file does not give.
#pragma once

#include "RecordStore.h"

#include <cstdint>

namespace simhost {

// The staff and measure records the host makes for a new staff (5 lines) and a new measure
// (4/4, no accidentals).
RecordBytes DefaultStaffBytes();
RecordBytes DefaultMeasureBytes();

// Puts the default records that records lacks: staff records 1..staves, measure records
// 1..measures, the score's staff list
// from the staff records when it has none, and the marking categories.
void AddScoreFileDefaults(RecordStore& records, int16_t staves, int16_t measures);

// records without the records still equal to their default (the staff list only when it is the
// default list of the staff records).
RecordStore WithoutScoreFileDefaults(const RecordStore& records);

} // namespace simhost
