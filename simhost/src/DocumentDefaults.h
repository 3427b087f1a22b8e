// What a new document of the simulated host holds before anything is put into it: every
// preference record the framework reads, with the host's defaults.
#pragma once

#include "RecordStore.h"
#include "host/cells.h"

#include <cstdint>
#include <vector>

namespace simhost {

// Layers of a cell; the host keeps one layer preference record ('pfLA') per layer.
constexpr int16_t kLayerCount = kStoredCellLayers;

// Clef indexes of the definitions a new document holds.
constexpr uint16_t kTrebleClef = 0;
constexpr uint16_t kAltoClef = 1;
constexpr uint16_t kTenorClef = 2;
constexpr uint16_t kBassClef = 3;

// One default preference record: its tag, key and bytes.
struct DefaultRecord {
    uint32_t tag;
    RecordKey key;
    RecordBytes bytes;
};

// The default preference records (built once).
const std::vector<DefaultRecord>& DefaultPreferenceRecords();
// The default record stored under tag and key; null when the host has none there.
const DefaultRecord* FindDefaultPreference(uint32_t tag, const RecordKey& key);

// The key of preference number of tag as the framework writes it: {number} for 'pf'/'gb' tags,
// {0xFFFE, number} for the other preference tags, {number, inci 0} for an 'other' record.
RecordKey PreferenceKey(uint32_t tag, uint16_t number);
// The number PreferenceKey put into key.
uint16_t PreferenceNumber(uint32_t tag, const RecordKey& key);

// Puts every default preference record into records, replacing what is stored under its key.
void AddDefaultPreferences(RecordStore& records);
// Puts the default preference records that records lacks.
void AddMissingDefaultPreferences(RecordStore& records);

} // namespace simhost
