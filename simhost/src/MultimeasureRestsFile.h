// The readable form of multimeasure rests ('O\x02XI', keyed by the rest's first measure) in score
// files, beside the generic tag/key/bytes form:
//
//   "multimeasureRests": [{"first": 3, "last": 6, "width": 300, "shape": 2, "minLength": 2,
//                          "symbolLimit": 9, "barAdjust": [0, 0], "useSymbols": true}]
//
// "first" and "last" are the measures the rest covers (its record stores last + 1); the other
// fields are 0 (false) when left out. "look" lists the three appearance values the host keeps
// unread ([+4, +12, +14]), "value20" the value at +20 and "flags" the flag bits other than the
// symbols bit; each is written only when not 0. A rest is written in this form only when reading
// the form back gives the same bytes; every other rest record stays in the generic form.
#pragma once

#include "RecordStore.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace simhost {

// Adds the rests of file's "multimeasureRests" (when present) to records. A malformed list is
// refused: error says why and the answer is false.
bool ReadMultimeasureRests(const nlohmann::json& file, RecordStore& records, std::string& error);

// The rests of records in readable form (an empty array when there are none).
nlohmann::json MultimeasureRestsJson(const RecordStore& records);

// records without the rests MultimeasureRestsJson writes.
RecordStore WithoutReadableMultimeasureRests(const RecordStore& records);

} // namespace simhost
