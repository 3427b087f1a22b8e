// Score structure records: measures, staves and what hangs on them, time and key signature parts,
// repeat records. The host reads and writes these in place, so every layout is fixed byte for byte
// (packed to 2 bytes). Fields named reservedNN are the host's own: the framework carries them
// unread. Durations are EDU (1024 to the quarter), lengths EVPU, staff positions steps.
#pragma once

#include "host/types.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

// 'SOMS' {measure, inci 0}: one measure of the score, 30 bytes.
struct EDTMeasureSpec2014 {
    int16_t width;           // +0: EVPU
    uint16_t keySig;         // +2: key word of the measure (the host's key functions read it)
    int16_t keyless[2];      // +4: key-less attribute values (used when the staff has no key of its own)
    int16_t beats;           // +8: beats, or the composite numerator's record number (flags1 0x80)
    int16_t divBeat;         // +10: EDU per beat, or the composite denominator's record number (flags1 0x40)
    uint16_t measFlags1;     // +12: flag word 1 (kMeas1...)
    uint16_t measFlags0;     // +14: flag word 0 (kMeas0...)
    int16_t dispBeats;       // +16: displayed beats (flags2 0x0004)
    int16_t dispDivBeat;     // +18: displayed EDU per beat
    uint16_t measFlags2;     // +20: flag word 2 (kMeas2...)
    int16_t reserved22[2];   // +22
    int16_t frontSpaceExtra; // +26: EVPU added to the document's front space
    int16_t backSpaceExtra;  // +28: EVPU added to the document's back space
};

// Flag word 0 (offset 14).
constexpr uint16_t kMeas0TextRepeats = 0x0001;
constexpr uint16_t kMeas0MeasureText = 0x0100;
constexpr uint16_t kMeas0AlwaysShowTime = 0x0400;
constexpr uint16_t kMeas0AlwaysShowKey = 0x0800;
constexpr uint16_t kMeas0NotCounted = 0x1000; // left out of measure numbering
constexpr uint16_t kMeas0BreakMMRest = 0x2000;
constexpr uint16_t kMeas0Expressions = 0x4000;
// Flag word 1 (offset 12).
constexpr uint16_t kMeas1PositioningMask = 0x0007;
constexpr uint16_t kMeas1HideTime = 0x0010;
constexpr uint16_t kMeas1HideKey = 0x0020;
constexpr uint16_t kMeas1CompositeDenominator = 0x0040;
constexpr uint16_t kMeas1CompositeNumerator = 0x0080;
constexpr uint16_t kMeas1SeparateNumbers = 0x0400;
constexpr uint16_t kMeas1SmartShapes = 0x2000;
// Flag word 2 (offset 20).
constexpr uint16_t kMeas2AbbreviateDisplay = 0x0002;
constexpr uint16_t kMeas2DisplayTime = 0x0004;
constexpr uint16_t kMeas2Chords = 0x0008;
constexpr uint16_t kMeas2DisplayCompositeNumerator = 0x0100;
constexpr uint16_t kMeas2DisplayCompositeDenominator = 0x0200;

// 'SDFL' {staff, measure, inci 0}: what a staff holds of its own in one measure (independent time
// and key), 16 bytes.
struct EDTMeasureFloat2014 {
    uint16_t floatFlags; // +0: kFloat... bits
    int16_t beats;       // +2: as EDTMeasureSpec2014::beats (composite: kFloatCompositeNumerator)
    int16_t divBeat;     // +4: as EDTMeasureSpec2014::divBeat (composite: kFloatCompositeDenominator)
    int16_t dispBeats;   // +6: displayed time (kFloatDisplayTime)
    int16_t dispDivBeat; // +8
    uint16_t keySig;     // +10: the staff's own key word (kFloatKey)
    int16_t keyless[2];  // +12: the staff's key-less attribute values
};
constexpr uint16_t kFloatAbbreviateDisplay = 0x0002;
constexpr uint16_t kFloatCompositeDenominator = 0x0040;
constexpr uint16_t kFloatCompositeNumerator = 0x0080;
constexpr uint16_t kFloatDisplayCompositeNumerator = 0x0100;
constexpr uint16_t kFloatDisplayCompositeDenominator = 0x0200;
constexpr uint16_t kFloatTime = 0x0400;        // the staff has its own time signature here
constexpr uint16_t kFloatDisplayTime = 0x0800; // ... and its own displayed one
constexpr uint16_t kFloatKey = 0x8000;         // the staff has its own key signature here

// 'SOIS' {staff, inci 0}, read and written with layout version 0x12000000: one staff, 136 bytes.
// The same layout, computed by the host with the staff styles of a point applied, is the virtual
// staff 'SOSC' {staff, measure, EDU position (i32)}, which cannot be written.
struct EDTStaffSpec2012 {
    int16_t reserved0[2];       // +0
    uint16_t altNotation;       // +4: bits 0-3 notation type, 4-7 its layer (0-based), 0x0800 stems up
                                //     (type 2), 0x2000 the other layers stay visible
    int16_t fontID;             // +6: the staff's font number
    uint8_t staffOptions;       // +8: kStaffFlatBeams
    uint8_t reserved9;          // +9
    uint16_t staffFlags;        // +10: kStaff... bits
    uint8_t firstClef;          // +12: clef index
    uint8_t transposeClef;      // +13: clef index of the transposition clef
    uint16_t lineMask;          // +14: bit 0 custom lines; bit k (k >= 1) a line at position 32 - 2k
    uint16_t lines;             // +16: standard staff: line count; custom: bit k a line at position -2k
    int16_t reserved18;         // +18
    uint16_t transposition;     // +20: kTranspose... layout; 0 = none
    uint16_t displayFlags;      // +22: kStaffDisplay... bits
    uint16_t restPositions[2];  // +24: four signed bytes, rest positions by notated duration
    int16_t stemReversal;       // +28: staff position at which stems reverse
    uint16_t fullNameID;        // +30: text block of the full name (0 = none)
    uint16_t abbrvNameID;       // +32: text block of the abbreviated name (0 = none)
    int16_t reserved34[5];      // +34
    uint16_t hideFlags;         // +44: kStaffHide... bits
    uint16_t fretInstID;        // +46: tab instrument (0 = none)
    int16_t reserved48[18];     // +48
    int16_t reserved84;         // +84
    uint16_t shapeNoteTag;      // +86: redirections filled by the host on a staff read at a point:
    uint16_t shapeNoteCmper;    // +88:   low half of the dependent's tag and its number (0 = not
    uint16_t drumStaffTag;      // +90:   redirected)
    uint16_t drumStaffCmper;    // +92
    uint16_t namePosTag;        // +94
    uint16_t namePosCmper;      // +96
    uint16_t abbrvNamePosTag;   // +98
    uint16_t abbrvNamePosCmper; // +100
    int16_t reserved102[15];    // +102
    uint16_t keyless;           // +132: bit 0 keyless staff
    uint16_t partDisplayFlags;  // +134: 0x0002 hide the time signature in parts
};
struct EDTStaffSpec2014 : EDTStaffSpec2012 {};

constexpr ufourbyte kStaffRecordVersion = 0x12000000;
// EDTStaffSpec2012::staffOptions: the staff's beams are drawn flat.
constexpr uint8_t kStaffFlatBeams = 0x40;
// EDTStaffSpec2012::staffFlags.
constexpr uint16_t kStaffCustomShapeNotes = 0x0080;
constexpr uint16_t kStaffTab = 0x0200;
constexpr uint16_t kStaffStyleAssigns = 0x1000; // the staff has staff-style assignments
constexpr uint16_t kStaffPercussion = 0x2000;
// EDTStaffSpec2012::displayFlags.
constexpr uint16_t kStaffDisplayHideClef = 0x0008;
constexpr uint16_t kStaffDisplayHideTime = 0x0010;
constexpr uint16_t kStaffDisplayHideKey = 0x0020;
constexpr uint16_t kStaffDisplayHideMeasureNumbers = 0x0400; // numbers of measure-number regions hidden
constexpr uint16_t kStaffDisplayOwnTime = 0x4000;            // independent time signature
constexpr uint16_t kStaffDisplayOwnKey = 0x8000;             // independent key signature
// EDTStaffSpec2012::lineMask.
constexpr uint16_t kStaffCustomLines = 0x0001;
// EDTStaffSpec2012::transposition.
constexpr uint16_t kTransposeShowClef = 0x8000;
constexpr uint16_t kTransposeSimple = 0x2000; // interval: low byte; alteration: bits 8-11
                                              // (else interval bits 6-11, key change bits 0-5)
// EDTStaffSpec2012::hideFlags: the top two bits.
constexpr uint16_t kStaffHideMask = 0xC000;
constexpr uint16_t kStaffHiddenEverywhere = 0x8000;
constexpr uint16_t kStaffHiddenInScore = 0x4000;
// EDTStaffSpec2012::partDisplayFlags.
constexpr uint16_t kStaffPartHideTime = 0x0002;

// 'O\x06IS' {staff, inci 0}: the first 72 bytes of the staff record under another tag. Creating
// it creates the staff (the bytes beyond 72 zero); writing it leaves the staff's later bytes alone.
struct EDTStaffRaw {
    int16_t reserved0[5]; // +0: as EDTStaffSpec2012
    uint16_t staffFlags;  // +10: as EDTStaffSpec2012::staffFlags
    int16_t reserved12[30];
};
constexpr size_t kStaffRawBytes = 72;

// Name positions 'otNS' / 'otns' {staff, inci 0} (a staff style's: 'otNy' / 'otNY'), 12 bytes.
struct CurrEDTNamePos {
    int16_t horizontal; // +0: EVPU
    int16_t vertical;   // +2: EVPU
    uint16_t posFlags;  // +4
    int16_t reserved6[3];
};

// Drum staff 'otDS' {staff, inci 0} (a staff style's: 'otFY'), 12 bytes.
struct EDTDrumStaff2010 {
    uint16_t drumLibrary; // +0
    int16_t reserved2[5];
};

// 'otKF' {format number, inci 0}: the format of a nonstandard key, 12 bytes.
struct EDTKeyFormat {
    int16_t pitchClasses;  // +0: pitch classes of the key's octave
    int16_t diatonicSteps; // +2: diatonic degrees
    int16_t reserved4[4];
};

// One element of a key step map 'otKM' (per pitch class, ascending).
struct EDTKeyStep {
    int16_t degree;     // +0: degree number
    uint16_t stepFlags; // +2: kKeyStepDiatonic
};
constexpr uint16_t kKeyStepDiatonic = 0x8000;

// Elements of composite time signature parts 'otTU' and 'otTL'.
struct ECompositeTimeUpper {
    int16_t count;      // +0: beats of this element; 0 = not valid
    int16_t carried;    // +2: the host's own
    int16_t chainStart; // +4: non-zero: the element begins a chain
};
struct ECompositeTimeLower {
    int16_t duration;   // +0: EDU; 0 = not valid
    int16_t chainStart; // +2: non-zero: the element begins a chain
};

// Repeat records that jump to a target measure, 12 bytes each.
// 'SOES' {measure, inci 0}: ending bracket.
struct EDTEndingRepeat2005 {
    int16_t reserved0;
    int16_t targetMeas; // +2
    int16_t reserved4[3];
    uint16_t repeatFlags; // +10: bits 0x0070 = 0x0010: jumps to targetMeas
};
// 'O\x02BR' {measure, inci 0}: backward repeat bar.
struct EDTBackwardRepeat2005 {
    int16_t reserved0;
    int16_t targetMeas; // +2
    int16_t reserved4[2];
    uint16_t repeatFlags; // +8: bits 0x0070 = 0x0010: jumps to targetMeas
    int16_t reserved10;
};
// 'SORU' {measure, inci}: text repeat.
struct EDTTextRepeat2005 {
    int16_t reserved0[2];
    int16_t targetMeas; // +4
    int16_t styleID;    // +6: its 'SORS' style
    int16_t reserved8;
    uint16_t repeatFlags; // +10: 0x0080 the target follows inserted and deleted measures by itself
};
// 'SORS' {style, inci 0}: text repeat style.
struct EDTTextRepeatStyle2005 {
    int16_t reserved0[5];
    uint16_t styleFlags; // +10: low two bits 01 = a jump
};
constexpr uint16_t kRepeatActionMask = 0x0070;
constexpr uint16_t kRepeatJumpsToTarget = 0x0010;
constexpr uint16_t kTextRepeatAutoUpdate = 0x0080;

// 'ot22' {0xFFFE, 0}: preference record 22, of which the measure's key-signature visibility reads
// one value.
struct EDTPref22Record {
    int16_t reserved0[4];
    int16_t keySigOverride; // +8: non-zero: key signatures show by their accidentals alone
    int16_t reserved10;
};

#pragma pack(pop)

static_assert(sizeof(EDTMeasureSpec2014) == 30);
static_assert(offsetof(EDTMeasureSpec2014, keyless) == 4);
static_assert(offsetof(EDTMeasureSpec2014, beats) == 8);
static_assert(offsetof(EDTMeasureSpec2014, divBeat) == 10);
static_assert(offsetof(EDTMeasureSpec2014, measFlags1) == 12);
static_assert(offsetof(EDTMeasureSpec2014, measFlags0) == 14);
static_assert(offsetof(EDTMeasureSpec2014, dispBeats) == 16);
static_assert(offsetof(EDTMeasureSpec2014, dispDivBeat) == 18);
static_assert(offsetof(EDTMeasureSpec2014, measFlags2) == 20);
static_assert(offsetof(EDTMeasureSpec2014, frontSpaceExtra) == 26);
static_assert(offsetof(EDTMeasureSpec2014, backSpaceExtra) == 28);

static_assert(sizeof(EDTMeasureFloat2014) == 16);

static_assert(sizeof(EDTStaffSpec2014) == 136);
static_assert(offsetof(EDTStaffSpec2012, altNotation) == 4);
static_assert(offsetof(EDTStaffSpec2012, fontID) == 6);
static_assert(offsetof(EDTStaffSpec2012, staffOptions) == 8);
static_assert(offsetof(EDTStaffSpec2012, staffFlags) == 10);
static_assert(offsetof(EDTStaffSpec2012, firstClef) == 12);
static_assert(offsetof(EDTStaffSpec2012, transposeClef) == 13);
static_assert(offsetof(EDTStaffSpec2012, lineMask) == 14);
static_assert(offsetof(EDTStaffSpec2012, lines) == 16);
static_assert(offsetof(EDTStaffSpec2012, transposition) == 20);
static_assert(offsetof(EDTStaffSpec2012, displayFlags) == 22);
static_assert(offsetof(EDTStaffSpec2012, restPositions) == 24);
static_assert(offsetof(EDTStaffSpec2012, stemReversal) == 28);
static_assert(offsetof(EDTStaffSpec2012, fullNameID) == 30);
static_assert(offsetof(EDTStaffSpec2012, abbrvNameID) == 32);
static_assert(offsetof(EDTStaffSpec2012, hideFlags) == 44);
static_assert(offsetof(EDTStaffSpec2012, fretInstID) == 46);
static_assert(offsetof(EDTStaffSpec2012, reserved84) == 84);
static_assert(offsetof(EDTStaffSpec2012, shapeNoteTag) == 86);
static_assert(offsetof(EDTStaffSpec2012, shapeNoteCmper) == 88);
static_assert(offsetof(EDTStaffSpec2012, drumStaffTag) == 90);
static_assert(offsetof(EDTStaffSpec2012, drumStaffCmper) == 92);
static_assert(offsetof(EDTStaffSpec2012, namePosTag) == 94);
static_assert(offsetof(EDTStaffSpec2012, namePosCmper) == 96);
static_assert(offsetof(EDTStaffSpec2012, abbrvNamePosTag) == 98);
static_assert(offsetof(EDTStaffSpec2012, abbrvNamePosCmper) == 100);
static_assert(offsetof(EDTStaffSpec2012, keyless) == 132);
static_assert(offsetof(EDTStaffSpec2012, partDisplayFlags) == 134);

static_assert(sizeof(EDTStaffRaw) == kStaffRawBytes);
static_assert(offsetof(EDTStaffRaw, staffFlags) == 10);

static_assert(sizeof(CurrEDTNamePos) == 12);
static_assert(sizeof(EDTDrumStaff2010) == 12);

static_assert(sizeof(EDTKeyFormat) == 12);
static_assert(offsetof(EDTKeyFormat, diatonicSteps) == 2);
static_assert(sizeof(EDTKeyStep) == 4);
static_assert(offsetof(EDTKeyStep, stepFlags) == 2);
static_assert(sizeof(ECompositeTimeUpper) == 6);
static_assert(offsetof(ECompositeTimeUpper, chainStart) == 4);
static_assert(sizeof(ECompositeTimeLower) == 4);
static_assert(offsetof(ECompositeTimeLower, chainStart) == 2);

static_assert(sizeof(EDTPref22Record) == 12);
static_assert(offsetof(EDTPref22Record, keySigOverride) == 8);

static_assert(sizeof(EDTEndingRepeat2005) == 12);
static_assert(offsetof(EDTEndingRepeat2005, targetMeas) == 2);
static_assert(offsetof(EDTEndingRepeat2005, repeatFlags) == 10);
static_assert(sizeof(EDTBackwardRepeat2005) == 12);
static_assert(offsetof(EDTBackwardRepeat2005, targetMeas) == 2);
static_assert(offsetof(EDTBackwardRepeat2005, repeatFlags) == 8);
static_assert(sizeof(EDTTextRepeat2005) == 12);
static_assert(offsetof(EDTTextRepeat2005, targetMeas) == 4);
static_assert(offsetof(EDTTextRepeat2005, styleID) == 6);
static_assert(offsetof(EDTTextRepeat2005, repeatFlags) == 10);
static_assert(sizeof(EDTTextRepeatStyle2005) == 12);
static_assert(offsetof(EDTTextRepeatStyle2005, styleFlags) == 10);
