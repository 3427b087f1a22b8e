// The readable form of preference records in score files, beside the generic tag/key/bytes form:
//
//   "preferences": [{"tag": "pfMS", "number": 0, "fields": {"beamSlope": 6, "clefChangePercent": 80}}]
//
// A preference record the host gives every new document (DocumentDefaults.h) is written in this
// form when it differs from the default, listing the named fields that differ (an array field as
// a list of numbers); a record equal to its default is not written, since a loaded document starts
// from the defaults. A record of another size than the host's structure stays in the generic form.
#pragma once

#include "RecordStore.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace simhost {

// Adds the records of a "preferences" list to records (each is the default with the listed fields
// set). A malformed list is refused: error says why and the answer is false.
bool ReadPreferenceRecords(const nlohmann::json& preferences, RecordStore& records, std::string& error);

// The readable form of the preference records of records that differ from their defaults.
nlohmann::json PreferenceRecordsJson(const RecordStore& records);

// records without those that the readable form covers (default preference records of the host's
// size), for the generic form.
RecordStore WithoutReadablePreferences(const RecordStore& records);

} // namespace simhost
