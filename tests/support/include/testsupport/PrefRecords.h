// Typed setters for a document's preference records: each reads the record as the document holds
// it (zero when it has none), lets the caller set named fields of the host's structure, and writes
// the whole record back, so that a test says which option it changes instead of at which byte.
//
//   testsupport::EditViewOptions(document, [](EDTPrefFI10Record& options) { options.showActiveLayerOnly = 1; });
#pragma once

#include "host/music_spacing.h"
#include "host/parts.h"
#include "host/tags.h"
#include "simhost/Host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace testsupport {

// The record tag/number of document, changed by change(Record&) and stored whole.
template <class Record, class Change>
void EditPrefRecord(int16_t document, uint32_t tag, uint16_t number, Change&& change) {
    EDataID id{};
    id.word[0] = number;
    Record record{};
    if (const auto stored = simhost::Host::Get().GetRecord(document, tag, id))
        std::memcpy(&record, stored->data(), std::min(stored->size(), sizeof record));
    change(record);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    ASSERT_TRUE(simhost::Host::Get().PutRecord(document, tag, id, std::vector<uint8_t>(bytes, bytes + sizeof record)));
}

// 'otFI' number 10: how the document's views show it (the active layer alone, octave transpositions).
template <class Change> void EditViewOptions(int16_t document, Change&& change) {
    EditPrefRecord<EDTPrefFI10Record>(document, tag::MiscPrefs, 10, change);
}

// 'pfSP' number 0: music spacing.
template <class Change> void EditMusicSpacing(int16_t document, Change&& change) {
    EditPrefRecord<EDTMusicSpacingPrefs>(document, tag::MusicSpacingPrefs, 0, change);
}

} // namespace testsupport
