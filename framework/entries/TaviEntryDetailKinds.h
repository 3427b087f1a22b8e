// The entry-detail kind mask: the kinds of records attached to an entry (and the kinds that are
// entry flag bits alone) that TaviEntryPtr's engine copies, clears, relinks and caches
// (CopyEntryDetails, ClearEntryDetails, RelinkEntryDetails, CacheEntryDetails,
// TransferEntryDetails). Plug-ins keep masks in their options and the region walks pass them on
// unchanged, so the bit values never change. The mask is 64 bits wide; only the low 32 are used.
//
// Besides the kinds, four bits modify how other kinds are handled (kLyricSmartShapes,
// kTieFlagOnly, kTupletCopiesDuration, kNotesByPitch).
//
// The kinds without a record of their own are entry flag bits wrapped as flag-only details:
//   TaviFrozenStemDetail   bits 0x101 (frozen, stem up) / 0x100 (frozen, stem down)
//   TaviEntryBit10Detail   bit 0x10 of the entry flags, kept as the host set it
//   TaviEntryBit08Detail   bit 0x08 of the entry flags, kept as the host set it
#pragma once

#include "host/frames.h"
#include "records/TaviEntryDetail.h"

#include <cstdint>

namespace TaviEntryDetailKind {

inline constexpr uint64_t kTuplets = 0x1;                    // TaviTuplet
inline constexpr uint64_t kArticulations = 0x2;              // TaviArticulation
inline constexpr uint64_t kLyrics = 0x8;                     // TaviLyricAssign (3 tags), TaviLyricEntryInfo
inline constexpr uint64_t kPrimaryBeamBreaks = 0x10;         // TaviPrimaryBeamBreak (flag only)
inline constexpr uint64_t kCrossStaff = 0x20;                // TaviCrossStaff (note detail)
inline constexpr uint64_t kPrimaryBeamAlts = 0x40;           // TaviBeamAlt, low then high
inline constexpr uint64_t kSecondaryBeamAlts = 0x80;         // TaviBeamAlt, low then high
inline constexpr uint64_t kSecondaryBeamBreaks = 0x100;      // TaviSecondaryBeamBreak
inline constexpr uint64_t kBeamExtensions = 0x200;           // TaviBeamExtension
inline constexpr uint64_t kStemAlts = 0x400;                 // TaviStemAlt, first tag
inline constexpr uint64_t kStemAlts2 = 0x800;                // TaviStemAlt, second tag
inline constexpr uint64_t kCustomStems = 0x1000;             // TaviCustomStem
inline constexpr uint64_t kBeamStubDirections = 0x2000;      // TaviBeamStubDirection
inline constexpr uint64_t kFrozenStems = 0x4000;             // TaviFrozenStemDetail (flag only)
inline constexpr uint64_t kEntryBits = 0x8000;               // TaviEntryBit10Detail, TaviEntryBit08Detail
inline constexpr uint64_t kHorizontalOffsets = 0x10000;      // the entry's own offset field
inline constexpr uint64_t kAccidentalMods = 0x20000;         // TaviAccidentalMods (note detail)
inline constexpr uint64_t kNoteheadMods = 0x40000;           // TaviNoteheadMods (note detail)
inline constexpr uint64_t kSmartShapeMarks = 0x80000;        // TaviSmartShapeAssign with its shape
inline constexpr uint64_t kTieStarts = 0x100000;             // TaviTieStartRaw (note detail)
inline constexpr uint64_t kTieEnds = 0x200000;               // TaviTieEndRaw (note detail)
inline constexpr uint64_t kTieFlagOnly = 0x400000;           // tie details alter only notes with the tie flag
inline constexpr uint64_t kDotMods = 0x800000;               // TaviDotAlts (note detail)
inline constexpr uint64_t kLyricSmartShapes = 0x1000000;     // with kLyrics: TaviSmartShapeLyricAssign too
inline constexpr uint64_t kTupletCopiesDuration = 0x2000000; // with kTuplets: the duration goes along
inline constexpr uint64_t kNotatedDurations = 0x4000000;     // the entry's own duration field
inline constexpr uint64_t kNotesByPitch = 0x8000000;         // note details pair notes by pitch
inline constexpr uint64_t kPercussionNoteCodes = 0x10000000; // TaviPercNoteCode (note detail)
inline constexpr uint64_t kNoteAlts = 0x20000000;            // TaviNoteAlts

} // namespace TaviEntryDetailKind

// Entry flag bits that only the flag-only kinds name.
inline constexpr uint32_t kEntryBit08 = 0x00000008;
inline constexpr uint32_t kEntryBit10 = 0x00000010;

// The frozen stem: the flag of the entry's own direction is 0x101 (up) or 0x100 (down); both
// bits belong to the kind.
using TaviFrozenStemDetail =
    TaviNullEntryDetail<kEntryFreezeStem | kEntryStemUp, kEntryFreezeStem, kEntryFreezeStem | kEntryStemUp, 0>;
using TaviEntryBit10Detail = TaviNullEntryDetail<kEntryBit10, 0, 0, 0>;
using TaviEntryBit08Detail = TaviNullEntryDetail<kEntryBit08, 0, 0, 0>;
