// Tie records: the alteration of one end of a tie (a note detail under 'E\x03Ts' for the note a
// tie starts at, 'E\x03Te' for the note it ends at) and the document's tie options ('pfTI'
// options, 'pfTp' default offsets of the tie ends, 'pfTC' contour options). Lengths are EVPU.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/prefs.h"

#pragma pack(push, 2)

// 'E\x03Ts' / 'E\x03Te': the alteration of one end of a tie (30 bytes), keyed like every note
// detail {entry number, incidence}; one record per note.
struct EDTTieMods {
    int16_t noteID;          // +0: the note the record belongs to (EXNOTE::noteID)
    int16_t startHoriz;      // +2: start horizontal offset
    int16_t endHoriz;        // +4: end horizontal offset
    uint16_t localOptions;   // +6: kTieLocal... bits
    uint16_t direction;      // +8: kTieDirection... bits
    int16_t reserved10;      // +10: the host's own
    int16_t startVert;       // +12: start vertical offset
    int16_t endVert;         // +14: end vertical offset
    uint16_t startPlace;     // +16: start placement word (kTiePlace... + offset-type code); 0 = relative
    uint16_t endPlace;       // +18: end placement word, same layout
    int16_t leftContour[2];  // +20: left contour pair
    int16_t rightContour[2]; // +24: right contour pair
    uint16_t contour;        // +28: 0 = default contour, else kTieContourSet / kTieContourSetAlt (set by a height)
};

// 'pfTI' number 0: the document's tie options (46 bytes).
struct EDTTiePrefs {
    int16_t reserved0[8];       // +0: the host's own
    int16_t systemStartHoriz;   // +16: horizontal offset of a tie's start at a system's start (tie-end records)
    int16_t systemEndHoriz;     // +18: horizontal offset of a tie's end at its system's end
    int16_t outerPlacement;     // +20: non-zero: outer notes of a chord take the outer placement types
    uint16_t optionBits;        // +22: kTiePrefsLocalBits mirrored into local bit 0x0080
    int16_t chordDirectionRule; // +24: inner notes of chords: 0 against the stem, 1 by staff position, 2 by halves
    int16_t secondsRule;        // +26: non-zero: the notes of a second are tied apart
    int16_t mixedStemsRule;     // +28: single notes between opposite stems: 0 over, 1 under, else against the stem
    int16_t avoidOneDot;        // +30: non-zero: ties of entries with one dot start after it
    int16_t avoidMoreDots;      // +32: the same for entries with more dots
    int16_t tieEndSpecial;      // +34: non-zero: tie ends on kNoteTieEndSpecial notes of single notes
    int16_t reserved36[2];      // +36: the host's own
    int16_t contourHeightMode;  // +40: non-zero: SetHeight writes kTieContourSet, else kTieContourSetAlt
    int16_t reserved42;         // +42: the host's own
    int16_t tieEndsSpanType3;   // +44: non-zero: every tie-end record counts as span type 3
};

// One placement type's default offsets of both ends of a tie.
struct TaviTieOffsetRow {
    int16_t startHoriz; // +0
    int16_t startVert;  // +2
    int16_t endHoriz;   // +4
    int16_t endVert;    // +6
};

// 'pfTp' number 0: the default offsets of a tie's ends, one row per placement type 0-5 (48 bytes).
struct TaviTieOffsetRecord {
    TaviTieOffsetRow rows[6];

    // No placement type moves either end.
    bool IsZero() const {
        for (const TaviTieOffsetRow& row : rows)
            if (row.startHoriz != 0 || row.startVert != 0 || row.endHoriz != 0 || row.endVert != 0) return false;
        return true;
    }
};

// 'pfTC' number 0: tie contour options (30 bytes).
struct EDTTieContourPrefs {
    int16_t shortSpanLimit; // +0: ties up to this length are short
    int16_t reserved2[13];  // +2: the host's own
    int16_t longSpanLimit;  // +28: ties from this length on are long
};

#pragma pack(pop)

static_assert(sizeof(EDTTieMods) == 30);
static_assert(offsetof(EDTTieMods, startHoriz) == 2);
static_assert(offsetof(EDTTieMods, endHoriz) == 4);
static_assert(offsetof(EDTTieMods, localOptions) == 6);
static_assert(offsetof(EDTTieMods, direction) == 8);
static_assert(offsetof(EDTTieMods, startVert) == 12);
static_assert(offsetof(EDTTieMods, endVert) == 14);
static_assert(offsetof(EDTTieMods, startPlace) == 16);
static_assert(offsetof(EDTTieMods, endPlace) == 18);
static_assert(offsetof(EDTTieMods, leftContour) == 20);
static_assert(offsetof(EDTTieMods, rightContour) == 24);
static_assert(offsetof(EDTTieMods, contour) == 28);

static_assert(sizeof(EDTTiePrefs) == kTiePrefsBytes);
static_assert(offsetof(EDTTiePrefs, systemStartHoriz) == 16);
static_assert(offsetof(EDTTiePrefs, systemEndHoriz) == 18);
static_assert(offsetof(EDTTiePrefs, outerPlacement) == 20);
static_assert(offsetof(EDTTiePrefs, optionBits) == 22);
static_assert(offsetof(EDTTiePrefs, chordDirectionRule) == 24);
static_assert(offsetof(EDTTiePrefs, secondsRule) == 26);
static_assert(offsetof(EDTTiePrefs, mixedStemsRule) == 28);
static_assert(offsetof(EDTTiePrefs, avoidOneDot) == 30);
static_assert(offsetof(EDTTiePrefs, avoidMoreDots) == 32);
static_assert(offsetof(EDTTiePrefs, tieEndSpecial) == 34);
static_assert(offsetof(EDTTiePrefs, contourHeightMode) == 40);
static_assert(offsetof(EDTTiePrefs, tieEndsSpanType3) == 44);
static_assert(sizeof(TaviTieOffsetRecord) == kTieOffsetBytes);
static_assert(sizeof(EDTTieContourPrefs) == kTieContourPrefsBytes);
static_assert(offsetof(EDTTieContourPrefs, longSpanLimit) == 28);

// EDTTieMods::localOptions.
constexpr uint16_t kTieLocalOuterSet = 0x0001;      // the outer-placement choice is the record's own
constexpr uint16_t kTieLocalOuterValue = 0x0002;    // its value
constexpr uint16_t kTieLocalAlwaysSet = 0x0154;     // 0x0004, 0x0010, 0x0040, 0x0100
constexpr uint16_t kTieLocalOneDot = 0x0008;        // copy of EDTTiePrefs::avoidOneDot
constexpr uint16_t kTieLocalMoreDots = 0x0020;      // copy of EDTTiePrefs::avoidMoreDots
constexpr uint16_t kTieLocalOptionBits = 0x0080;    // copy of EDTTiePrefs::optionBits & kTiePrefsLocalBits
constexpr uint16_t kTieLocalTieEndSpecial = 0x0200; // copy of EDTTiePrefs::tieEndSpecial
constexpr uint16_t kTieLocalCopies = 0x03FC;        // 0x0004-0x0200: every bit SetLocalBits rewrites
constexpr uint16_t kTiePrefsLocalBits = 0x0003;     // EDTTiePrefs::optionBits mirrored by kTieLocalOptionBits

// EDTTieMods::direction.
constexpr uint16_t kTieDirectionFixed = 0x0800; // the record fixes the direction
constexpr uint16_t kTieDirectionUnder = 0x0001; // with kTieDirectionFixed: under (clear: over)
constexpr uint16_t kTieDirectionLocal = 0x1000; // a further local bit

// EDTTieMods::startPlace / endPlace: 0, or kTiePlaceAbsolute + kTiePlaceOver or kTiePlaceUnder + a code.
constexpr uint16_t kTiePlaceAbsolute = 0x4000; // the offsets are absolute, not added to the defaults
constexpr uint16_t kTiePlaceOver = 0x2000;
constexpr uint16_t kTiePlaceUnder = 0x1000;

// EDTTieMods::contour.
constexpr uint16_t kTieContourSet = 0x4000;
constexpr uint16_t kTieContourSetAlt = 0x6000;

// Note flags (EXNOTE::flags) that tie placement reads; the host's further meaning is its own.
constexpr uint32_t kNoteTieEndSpecial = 0x01000000;   // with EDTTiePrefs::tieEndSpecial: end code 8
constexpr uint32_t kNoteTieStemSideDown = 0x04000000; // decides a tie under a down-stem note's stem side
constexpr uint32_t kNoteTieStemSideUp = 0x08000000;   // decides a tie over an up-stem note's stem side
