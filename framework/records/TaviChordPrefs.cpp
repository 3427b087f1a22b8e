/*
 * Maps one page of chord options onto two host records and back. Load fills the page from both,
 * the field methods copy the page as a block of bytes, and Commit spreads it over freshly loaded
 * records, so that fields outside the page keep their current values.
 */
#include "records/TaviChordPrefs.h"

#include "records/TaviMiscDocPrefs.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr twobyte kPageField = 1;
constexpr twobyte kChordStyleTwo = 2;
constexpr twobyte kChordStyleOne = 1;

} // namespace

tbool TaviChordPrefs::Load() {
    TaviChordRecordPrefs record(0);
    TaviMiscDocPrefs misc;
    if (!record.Load() || !misc.Load()) return 0;
    chord0 = misc.chord0;
    chordWord6 = record.chordWord6;
    chordWord8 = record.chordWord8;
    chordWord10 = record.chordWord10;
    // Any nonzero chord1 becomes 1 in the page, and Commit writes that 1 back.
    chord1Set = misc.chord1 != 0 ? 1 : 0;
    chord2 = misc.chord2;
    chordWord4 = record.chordWord4;
    chordStyle = record.chordStyle;
    chordWord2 = record.chordWord2;
    styleIsTwo = misc.chordStyle == kChordStyleTwo ? 1 : 0;
    SetLoaded(1);
    return 1;
}

tbool TaviChordPrefs::Commit() {
    TaviChordRecordPrefs record(0);
    TaviMiscDocPrefs misc;
    if (!record.Load() || !misc.Load()) return 0;
    misc.chord0 = chord0;
    record.chordWord6 = chordWord6;
    record.chordWord8 = chordWord8;
    record.chordWord10 = chordWord10;
    misc.chord1 = chord1Set;
    misc.chord2 = chord2;
    record.chordWord4 = chordWord4;
    record.chordStyle = uint8_t(chordStyle & 0xFF);
    record.chordWord2 = chordWord2;
    misc.chordStyle = styleIsTwo ? kChordStyleTwo : kChordStyleOne;
    return record.Commit() && misc.Commit() ? 1 : 0;
}

fourbyte TaviChordPrefs::GetFieldSize(twobyte field, utwobyte) const {
    return field == kPageField ? DataSize() : 0;
}

tbool TaviChordPrefs::GetField(twobyte field, utwobyte, void* out, fourbyte size) const {
    if (field != kPageField || !out || size <= 0) return 0;
    // A smaller buffer receives just the start of the page; a larger one is left untouched beyond
    // it.
    std::memcpy(out, DataBuffer(), size_t(std::min(size, DataSize())));
    return 1;
}

tbool TaviChordPrefs::PutField(twobyte field, utwobyte, const void* in, fourbyte size) {
    if (field != kPageField) return 0;
    // A short input replaces the start of the page and leaves the rest. Null or empty input
    // changes nothing, yet still returns 1.
    if (in && size > 0) std::memcpy(DataBuffer(), in, size_t(std::min(size, DataSize())));
    return 1;
}
