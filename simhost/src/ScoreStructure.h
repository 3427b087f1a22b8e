// Measures and staves of the simulated host: what the host computes from the measure and staff
// records (keys, measure numbers, staff names, the staff at a point) and how
// the score's extent follows those records.
//
// Host rules, chosen once here (measure durations: MeasureDurations.cpp):
//   - a measure's key is the word in its record; a staff with its own key there ('SDFL', kFloatKey)
//     has that one; a transposed key adds the staff's transposition (in fifths) to a standard key,
//     kept within seven accidentals by the enharmonic key;
//   - a measure's displayed number counts the measures up to it that are not left out of
//     numbering (flag word 0, 0x1000), unless a measure-number region numbers it
//     (MeasureNumbers.h); a measure left out has no number text;
//   - staves of the score's list that carry the same name text are numbered in list order;
//   - the staff at a point is the staff record with the independent time and key bits of its
//     measure (display flags 0x4000, 0x8000) set where its 'SDFL' record has its own time or key.
#pragma once

#include "HostState.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace simhost {

// The staff record ids of content, ascending.
std::vector<int16_t> StaffRecordIds(const DocumentContent& content);
// The highest measure record number of content; 0 when there is none.
int16_t LastMeasureRecord(const DocumentContent& content);
// The score's extent: its staff records and its last measure record when it has them, else the
// size set through the API.
int16_t ScoreStaves(const DocumentContent& content);
int16_t ScoreMeasures(const DocumentContent& content);
// The staff at a slot of the score's list while the list keeps no entries of its own: the staff
// records in ascending order, else staves 1 .. ScoreStaves. 0 when the slot has none.
int16_t DefaultScoreListStaff(const DocumentContent& content, int16_t slot);
// That whole list, slot 1 first.
std::vector<int16_t> DefaultScoreList(const DocumentContent& content);

// The staff at a point ('SOSC') and the raw staff ('O\x06IS', the first 72 bytes of the staff
// record) are views of the staff record, not records of their own.
bool IsStaffViewTag(uint32_t tag);
tbool LoadStaffView(Document& document, uint32_t tag, const EDataID& id, void* buffer, ufourbyte* size);
// Writes a raw staff into its staff record: a save keeps the bytes beyond 72, a create makes the
// staff with them zero. The point view cannot be written.
tbool StoreStaffView(Document& document, uint32_t tag, bool create, const EDataID& id, const void* buffer,
                     ufourbyte size);

} // namespace simhost
