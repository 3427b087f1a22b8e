// The measure-item kind mask: the kinds of records attached to a measure (or to a staff, or kept
// in the measure record itself) that TaviMeas's item engine copies, clears, relinks and caches
// (CopyMeasOthers, ClearMeasOthers, RelinkMeasOthers, CacheMeasOthers). Plug-ins keep masks in
// their options and the region walks pass them on unchanged, so the bit values never change.
// Bits not named here are ignored.
//
// Expressions are one kind selected by any of three bits; together they give the copy filter of
// TaviScoreExpr (TaviMeas::ScoreExprFlag): kExpressionsOnEntries 0x1, kExpressionsOnStaffLists
// 0x2, kExpressionsOffEntries 0x4. Staff styles are one kind whose two bits, read as a value 1-3,
// are the selection mode of TaviStaffStyleAssign (TaviMeas::StaffStyleFlag).
#pragma once

#include "host/types.h"

namespace TaviMeasItemKind {

inline constexpr ufourbyte kSmartShapes = 0x0001;             // TaviSmartShapeMeas with its shape
inline constexpr ufourbyte kExpressionsOnStaffLists = 0x0002; // TaviScoreExpr: staff-list placements
inline constexpr ufourbyte kClefChanges = 0x0004;             // TaviClefChange (per staff)
inline constexpr ufourbyte kMeasureText = 0x0008;             // TaviMeasureText with its text block (per staff)
inline constexpr ufourbyte kStaffStylesClassSet = 0x0010;     // TaviStaffStyleAssign, styles with the class bit
inline constexpr ufourbyte kStaffStylesClassClear = 0x0020;   // TaviStaffStyleAssign, styles without it
inline constexpr ufourbyte kExpressionsOnEntries = 0x0040;    // TaviScoreExpr: note-attached, onto a matching entry
inline constexpr ufourbyte kExpressionsOffEntries = 0x0080;   // TaviScoreExpr: note-attached, landing elsewhere
inline constexpr ufourbyte kChords = 0x0100;                  // TaviChord (per staff)
inline constexpr ufourbyte kBeatChart = 0x0200;               // TaviBeatChartElement, element by element
inline constexpr ufourbyte kMeasureWidth = 0x0400;            // TaviMeasWidth (never cleared)
inline constexpr ufourbyte kNoteSpacing = 0x0800;             // TaviPalvorin: the whole beat chart as one object
inline constexpr ufourbyte kMultimeasureRest = 0x1000;        // TaviMultimeasureRest starting in the measure
inline constexpr ufourbyte kExtraSpace = 0x2000;              // TaviMeasExtraSpaceFront, then ...Back
inline constexpr ufourbyte kStaffStylesInAllViews = 0x4000;   // staff styles are stored and deleted in every part too

inline constexpr ufourbyte kExpressions = kExpressionsOnStaffLists | kExpressionsOnEntries | kExpressionsOffEntries;
inline constexpr ufourbyte kStaffStyles = kStaffStylesClassSet | kStaffStylesClassClear;

} // namespace TaviMeasItemKind
