// Document preference records: the layouts of the host's option records that the framework reads
// and writes in place. Every record is packed to 2 bytes, as the host stores it; fields are 16-bit
// unless declared 32-bit. Lengths are EVPU unless a field says otherwise (EFIX = 1/64 EVPU).
//
// Several records are shared by many option pages (accidentals, dots, barlines, beams, clefs...):
// a field named after a page and an ordinal (acci0, barline2...) is one the host shows on that page
// and the framework copies without reading its meaning. Fields with a known use carry its name.
//
// Keys (host/tags.h): 'pf'/'gb' records {number}; the others {0xFFFE, number}; the part
// preferences 'otPG' are an 'other' record {0xFFFE, inci 0}. Each document has number 0 of every
// record here unless a record says otherwise.
#pragma once

#include "host/types.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 2)

// 'pfDP': distances between symbols.
struct EDTDistancePrefs {
    int16_t acci0, acci1, acci2, acci3;   // +0: accidentals page
    int16_t musicChars0, musicChars1;     // +8: music characters page
    int16_t musicChars2;                  // +12
    int16_t barline0, barline1;           // +14: barlines page
    int32_t barline2;                     // +18
    int16_t beamSeparation;               // +22: distance between beam levels
    int16_t beam1;                        // +24
    int16_t clefChangeOffset;             // +26: clef change before a barline
    int16_t clef1, clef2;                 // +28
    int16_t dot0, dot1, dot2, dot3;       // +32: augmentation dots page
    int16_t grace0;                       // +40: grace notes page
    int16_t keySig0, keySig1, keySig2;    // +42: key signatures page
    int16_t keySig3;                      // +48
    int16_t notesRests0, notesRests1;     // +50: notes and rests page
    int32_t stem0;                        // +54: stems page
    int16_t timeSig0, timeSig1, timeSig2; // +58: time signatures page
    int16_t timeSig3, timeSig4;           // +64
    int16_t tupletStemUpOffset;           // +68: tuplet from an upward stem
    int16_t tupletStemDownOffset;         // +70: tuplet from a downward stem
    int16_t partsSystemDistance;          // +72: page format of parts
    int16_t scoreSystemDistance;          // +74: page format of the score
};

// 'pfSI': sizes.
struct EDTSizePrefs {
    int16_t barline3, barline4;             // +0: barlines page
    int32_t barline5;                       // +4
    int32_t beamWidth;                      // +8: EFIX, primary beam thickness
    int16_t beam3;                          // +12
    int16_t grace1, grace2, grace3;         // +14: grace notes page
    int16_t lines0, lines1, lines2, lines3; // +20: lines page
    int16_t lines4, lines5, lines6;         // +28
    int32_t lines7;                         // +34
    int16_t stems1, stems2, stems3;         // +38: stems page (stems2 = normal stem length)
    int16_t stems4, stems5;                 // +44
    int32_t tieThickness;                   // +48: EFIX
    int16_t tupletBracketThickness;         // +52: tuplets page
    int16_t reserved54;                     // +54: not used, 0
};

// 'pfMS': miscellaneous document options.
struct EDTMiscDocPrefs {
    int16_t barline6, barline7, barline8;   // +0: barlines page
    int16_t barline9, barline10, barline11; // +6
    int16_t barline12;                      // +12
    uint16_t beamStyle;                     // +14: 1 = flat beams
    uint16_t beamOptions;                   // +16: kBeam... bits; bit 0x0004 belongs to the stems page
    int16_t beamSlope;                      // +18: maximum slope
    int16_t clefOnlyOnFirstSystem;          // +20: non-zero hides the clef at later system starts
    int16_t clef4;                          // +22: clef page
    int16_t clefChangePercent;              // +24: size of clef changes, percent
    int16_t lines8;                         // +26: lines page
    int16_t dot4;                           // +28: augmentation dots page
    int16_t grace4, grace5;                 // +30: grace notes page
    int16_t keySig4, keySig5, keySig6;      // +34: key signatures page
    int16_t keySig7, keySig8;               // +40
    int16_t timeSig5, timeSig6, timeSig7;   // +44: time signatures page
    int16_t stems6;                         // +50: stems page
    int16_t reserved52, reserved54;         // +52: not used, 0
    uint16_t signatureOptions;              // +56: kSignature... bits (clef, key and time pages)
    int16_t text0, text1, text2;            // +58: text page
    int16_t notesRests2, notesRests3;       // +64: notes and rests page
    int16_t notesRests4;                    // +68
    int16_t partsSystem1, partsSystem2;     // +70: page format of parts
    int16_t scoreSystem1, scoreSystem2;     // +74: page format of the score
    int16_t reserved78;                     // +78: not used, 0
    uint16_t specialPartExtractionList;     // +80: staff list of the special part extraction (from 'otPG')
    int16_t reserved82;                     // +82: not used, 0
    int32_t lines9, lines10;                // +84: lines page
    int16_t chord2, chord1;                 // +92: chord options
    int32_t chord0;                         // +96
    int16_t chordStyle;                     // +100: 1 or 2
    int16_t reserved102;                    // +102: not used, 0
};

// Bits of EDTMiscDocPrefs::beamOptions.
constexpr uint16_t kBeamIncludeRests = 0x0001;
constexpr uint16_t kBeamStemsPageFlag = 0x0004; // held by the stems page
constexpr uint16_t kBeamRestsLikeNotes = 0x0020;
constexpr uint16_t kBeamPrimaryInSpace = 0x0080;
constexpr uint16_t kBeamExtendSecondaryOverRests = 0x0100;
// Bits of EDTMiscDocPrefs::signatureOptions, one per page.
constexpr uint16_t kSignatureKeyPage = 0x0001;
constexpr uint16_t kSignatureTimePage = 0x0002;
constexpr uint16_t kSignatureClefPage = 0x0004;

// 'pfmc': the characters of the document's music font (code points).
struct EDTMusicCharsPrefs2012 {
    uint32_t symbols[51];             // +0: characters of the music font, by symbol
    int32_t timeSigCommon;            // +204: time signatures page
    uint32_t symbols2[2];             // +208
    int32_t timeSigCut;               // +216: time signatures page
    int32_t timeSigPlus;              // +220: time signatures page
    uint32_t symbols3[10];            // +224
    int16_t notesRests5, notesRests6; // +264: notes and rests page
    int16_t notesRests7, notesRests8; // +268
    int16_t notesRests9;              // +272
    int16_t restOffsets[7];           // +274: vertical offsets of rests (the even ones move together)
};

// 'pfTP': tuplet options.
struct EDTTupletPrefs2005 {
    int16_t numberStyle;                   // +0
    int16_t shapeStyle;                    // +2
    int16_t placement;                     // +4
    uint16_t flags;                        // +6
    int16_t bracketMode;                   // +8: the host also keeps it in 'ot56' word 4
    int16_t numberOffsetH, numberOffsetV;  // +10
    int16_t shapeOffsetH, shapeOffsetV;    // +14
    int16_t leftHook, rightHook;           // +18
    int16_t leftExtension, rightExtension; // +22
    int16_t manualSlope;                   // +26
    int16_t maxSlope;                      // +28
    int16_t reserved30[3];                 // +30: not used, 0
};

// 'ot23', 'ot41', 'ot56' and the other small numbered records: six 16-bit words.
struct EDTGenericPrefItem {
    int16_t words[6];
};

// 'otPG' {0xFFFE, 0}: part options of the document.
struct EDTPartPrefs {
    int16_t concertPitch;               // +0: 0 displays concert pitch
    int16_t reserved2, reserved4;       // +2: not used, 0
    uint16_t specialPartExtractionList; // +6: staff list of the special part extraction
    int16_t reserved8, reserved10;      // +8: not used, 0
};

// 'pfLA' numbers 0-3: one record per layer.
struct EDTLayerPrefs {
    int16_t restOffset; // +0: staff steps
    uint16_t flags;     // +2
};

// 'pfPF' number 0 (score) and 1 (parts): page format.
struct EDTPageFormatPrefs {
    int32_t pageHeight;       // +0: EVPU
    int32_t pageWidth;        // +4: EVPU
    int16_t pagePercent;      // +8
    int16_t margins[4];       // +10: top, left, bottom, right (odd pages)
    int16_t facingMargins[4]; // +18: top, left, bottom, right (even pages, facing)
    int16_t reserved26[5];    // +26: not used, 0
    int16_t facingPages;      // +36
    int16_t reserved38[5];    // +38: not used, 0
};

// 'pfdf' numbers 1-39: the document's default fonts (number 0 in the record is no font).
struct EEnigmaFont {
    uint16_t font;     // +0: font number of the document
    int16_t size;      // +2: points
    uint16_t effects;  // +4: 0x1 bold, 0x2 italic, 0x4 underline, 0x20 strikeout, 0x40 fixed size
    int16_t reserved6; // +6: not used, 0
};

// 'pfgp' number 0: general options of the document.
struct EDTGeneralPrefs2008 {
    int16_t reserved0[15];    // +0: the host's own, carried unread
    int16_t measurementUnit;  // +30: unit of lengths shown to the user, hostdlg::kUnit...
    int16_t reserved32[11];   // +32: the host's own, carried unread
    int16_t autoUpdateLayout; // +54: non-zero: the host updates the layout after every change
};

#pragma pack(pop)

static_assert(sizeof(EDTDistancePrefs) == 76);
static_assert(offsetof(EDTDistancePrefs, musicChars0) == 8);
static_assert(offsetof(EDTDistancePrefs, barline0) == 14);
static_assert(offsetof(EDTDistancePrefs, barline2) == 18);
static_assert(offsetof(EDTDistancePrefs, beamSeparation) == 22);
static_assert(offsetof(EDTDistancePrefs, clefChangeOffset) == 26);
static_assert(offsetof(EDTDistancePrefs, dot0) == 32);
static_assert(offsetof(EDTDistancePrefs, grace0) == 40);
static_assert(offsetof(EDTDistancePrefs, keySig0) == 42);
static_assert(offsetof(EDTDistancePrefs, notesRests0) == 50);
static_assert(offsetof(EDTDistancePrefs, stem0) == 54);
static_assert(offsetof(EDTDistancePrefs, timeSig0) == 58);
static_assert(offsetof(EDTDistancePrefs, tupletStemUpOffset) == 68);
static_assert(offsetof(EDTDistancePrefs, partsSystemDistance) == 72);
static_assert(offsetof(EDTDistancePrefs, scoreSystemDistance) == 74);

static_assert(sizeof(EDTSizePrefs) == 56);
static_assert(offsetof(EDTSizePrefs, barline5) == 4);
static_assert(offsetof(EDTSizePrefs, beamWidth) == 8);
static_assert(offsetof(EDTSizePrefs, beam3) == 12);
static_assert(offsetof(EDTSizePrefs, grace1) == 14);
static_assert(offsetof(EDTSizePrefs, lines0) == 20);
static_assert(offsetof(EDTSizePrefs, lines7) == 34);
static_assert(offsetof(EDTSizePrefs, stems1) == 38);
static_assert(offsetof(EDTSizePrefs, stems5) == 46);
static_assert(offsetof(EDTSizePrefs, tupletBracketThickness) == 52);

static_assert(sizeof(EDTMiscDocPrefs) == 104);
static_assert(offsetof(EDTMiscDocPrefs, beamStyle) == 14);
static_assert(offsetof(EDTMiscDocPrefs, beamOptions) == 16);
static_assert(offsetof(EDTMiscDocPrefs, beamSlope) == 18);
static_assert(offsetof(EDTMiscDocPrefs, clefOnlyOnFirstSystem) == 20);
static_assert(offsetof(EDTMiscDocPrefs, clefChangePercent) == 24);
static_assert(offsetof(EDTMiscDocPrefs, lines8) == 26);
static_assert(offsetof(EDTMiscDocPrefs, dot4) == 28);
static_assert(offsetof(EDTMiscDocPrefs, grace4) == 30);
static_assert(offsetof(EDTMiscDocPrefs, keySig4) == 34);
static_assert(offsetof(EDTMiscDocPrefs, timeSig5) == 44);
static_assert(offsetof(EDTMiscDocPrefs, stems6) == 50);
static_assert(offsetof(EDTMiscDocPrefs, signatureOptions) == 56);
static_assert(offsetof(EDTMiscDocPrefs, text0) == 58);
static_assert(offsetof(EDTMiscDocPrefs, notesRests2) == 64);
static_assert(offsetof(EDTMiscDocPrefs, partsSystem1) == 70);
static_assert(offsetof(EDTMiscDocPrefs, scoreSystem1) == 74);
static_assert(offsetof(EDTMiscDocPrefs, specialPartExtractionList) == 80);
static_assert(offsetof(EDTMiscDocPrefs, lines9) == 84);
static_assert(offsetof(EDTMiscDocPrefs, lines10) == 88);
static_assert(offsetof(EDTMiscDocPrefs, chord2) == 92);
static_assert(offsetof(EDTMiscDocPrefs, chord0) == 96);
static_assert(offsetof(EDTMiscDocPrefs, chordStyle) == 100);

static_assert(sizeof(EDTMusicCharsPrefs2012) == 288);
static_assert(offsetof(EDTMusicCharsPrefs2012, timeSigCommon) == 204);
static_assert(offsetof(EDTMusicCharsPrefs2012, timeSigCut) == 216);
static_assert(offsetof(EDTMusicCharsPrefs2012, timeSigPlus) == 220);
static_assert(offsetof(EDTMusicCharsPrefs2012, notesRests5) == 264);
static_assert(offsetof(EDTMusicCharsPrefs2012, notesRests9) == 272);
static_assert(offsetof(EDTMusicCharsPrefs2012, restOffsets) == 274);

static_assert(sizeof(EDTTupletPrefs2005) == 36);
static_assert(offsetof(EDTTupletPrefs2005, bracketMode) == 8);
static_assert(sizeof(EDTGenericPrefItem) == 12);
static_assert(sizeof(EDTPartPrefs) == 12);
static_assert(offsetof(EDTPartPrefs, specialPartExtractionList) == 6);
static_assert(sizeof(EDTLayerPrefs) == 4);
static_assert(sizeof(EDTPageFormatPrefs) == 48);
static_assert(offsetof(EDTPageFormatPrefs, pagePercent) == 8);
static_assert(offsetof(EDTPageFormatPrefs, margins) == 10);
static_assert(offsetof(EDTPageFormatPrefs, facingMargins) == 18);
static_assert(offsetof(EDTPageFormatPrefs, facingPages) == 36);
static_assert(sizeof(EEnigmaFont) == 8);
static_assert(sizeof(EDTGeneralPrefs2008) == 56);
static_assert(offsetof(EDTGeneralPrefs2008, measurementUnit) == 30);
static_assert(offsetof(EDTGeneralPrefs2008, autoUpdateLayout) == 54);

// Sizes in bytes of option records every document holds whose layouts nothing here names yet; the
// structures that name them keep these sizes.
constexpr size_t kTiePrefsBytes = 46;          // 'pfTI' number 0: tie options
constexpr size_t kTieContourPrefsBytes = 30;   // 'pfTC' number 0: tie contours
constexpr size_t kTieOffsetBytes = 48;         // 'pfTp' number 0: six rows of four 16-bit tie-end offsets
constexpr size_t kGridGuidePrefsBytes = 132;   // 'pfGG' number 0: grids and guides
constexpr size_t kMusicSpacingPrefsBytes = 36; // 'pfSP' number 0: music spacing

// Numbers of the records above.
constexpr uint16_t kPartPrefsNumber = 0xFFFE; // 'otPG'
constexpr int kDefaultFontCount = 39;         // 'pfdf' 1-39
