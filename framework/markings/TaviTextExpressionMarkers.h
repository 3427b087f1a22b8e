// Skip markers: text expression definitions whose description is one of twelve fixed texts. Where
// a user places such an expression in a measure, the plug-ins that honour the marker leave the
// measure (or the entry the expression tracks) alone or treat it specially. Rehearsal marks add
// their own bits whatever the description. TaviTextExpression::ActionFlags turns a definition
// into these bits (TaviTextExpressionMarkers.cpp).
#pragma once

// Marker bits (one 32-bit mask).
constexpr unsigned kExpFlagYarrowenSkip = 0x0008;
constexpr unsigned kExpFlagPalvorinSkipMeasure = 0x0010;
constexpr unsigned kExpFlagPalvorinUseScoreSpacing = 0x0100;
constexpr unsigned kExpFlagPalvorinMatchScoreSystem = 0x0200;
constexpr unsigned kExpFlagPalvorinIgnoreGraceNotes = 0x0400;
constexpr unsigned kExpFlagPalvorinIgnoreClefs = 0x0800;
constexpr unsigned kExpFlagCorvathSkipBeam = 0x0001;
constexpr unsigned kExpFlagCorvathSkipStem = 0x0002;
constexpr unsigned kExpFlagCorvathIgnorePattern = 0x0004;
constexpr unsigned kExpFlagSorrendelSkipTies = 0x0020;
constexpr unsigned kExpFlagSorrendelSkipTieEnds = 0x0040;
constexpr unsigned kExpFlagDosquenSkip = 0x0080;
// Bits of rehearsal marks: every rehearsal mark; one whose word at +2 is 6; one whose flags have
// their top bit set.
constexpr unsigned kExpFlagRehearsalMark = 0x1000;
constexpr unsigned kExpFlagRehearsalMarkKind6 = 0x2000;
constexpr unsigned kExpFlagRehearsalMarkTopFlag = 0x4000;
constexpr unsigned kExpFlagAll = 0xFFFFFFFF;

// The description of the marker that Quiravel places and Palvorin honours.
inline constexpr char kIgnoreGraceNotesMarkerText[] = "Palvorin: ignore grace notes";
