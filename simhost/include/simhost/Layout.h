// Layout of the simulated host's documents: staff systems and pages, laid out per view.
//
// When the layout is computed: never on its own. A new document has no systems and no pages, and
// a score file brings exactly the system and page records it holds (they travel in the generic
// record form), so a document without systems stays possible. The layout of a view is computed
// by FX_UpdateLayout (for the current view of the current document) or by UpdateLayout below.
// FX_UpdateLayout's first argument is a measure for some callers and a page for others; the
// host lays out the whole view whatever it is, so both readings get the same, complete layout.
//
// Host rules, chosen once here:
//   - Measures: 1 .. the score's last measure. A measure takes the width of its record ('SOMS',
//     EVPU), or kDefaultMeasureWidth when that is not positive. A multimeasure rest ('O\x02XI' at
//     its first measure) takes the room of one measure: its own width when positive, else its
//     first measure's; its measures are never split between systems.
//   - Systems: filled measure by measure while the measures fit the system's width: the page
//     format's width (record 'pfPF' 0 for the score, 1 for parts) less its left and right margins
//     and the system's own, scaled by 100 / the system's percentage; a system holds at least one
//     measure. A freeze record ('otFM' at the system's first measure) fixes where the system ends.
//     Systems are numbered 1, 2, ...; a system that existed keeps its record (margins, flags,
//     scaling, spacing, staff height) and only gets its measure range; a new one gets the
//     defaults below. Systems beyond the last one needed go, with their staff lists and staff
//     size reductions.
//   - Staves hidden per system: a system whose own staff list (list id = its number) already has
//     entries keeps it, so a staff left out of it stays out (an optimized system); a system
//     without a list of its own gets the view's staves (list 0), slot k at vertical offset
//     -(k - 1) x kStaffDistance.
//   - Pages: blank pages (first system -1) stay blank and keep their place; the other pages take
//     the systems in order while they fit the page's printable height (height less the top and
//     bottom margins, scaled by 100 / the page's percentage), at least one system a page. A
//     system's height is its top and bottom margins plus the distance from its first staff's top
//     line to its last staff's bottom line, scaled by its percentage. Pages that existed keep
//     their size and margins; new pages take them from the page format (the first margin set, the
//     second on even pages with facing pages; top and right margins stored as negative offsets).
//     Pages are renumbered 1, 2, ...; pages with systems that are no longer needed go.
//   - A view without measures has no systems; only its blank pages stay.
#pragma once

#include <cstdint>
#include <optional>

namespace simhost {

inline constexpr int16_t kDefaultMeasureWidth = 240; // EVPU: a measure whose record has no width
inline constexpr int32_t kStaffDistance = 288;       // EVPU between the top lines of adjacent slots
inline constexpr int16_t kStaffLinesHeight = 96;     // EVPU from top to bottom line of a standard staff
// A new system's record.
inline constexpr int16_t kDefaultSystemTop = 96;     // EVPU above its first staff
inline constexpr int16_t kDefaultSystemBottom = 192; // EVPU below its last staff

// Lays out the view part (0 = the score) of the document as the rules above say. False for a
// closed document or an unknown part.
bool UpdateLayout(int16_t document, int16_t part = 0);

// Where a measure stands in the laid-out view (the metrics are computed from it).
struct MeasurePlace {
    int16_t system = 0;      // the staff system holding it
    int32_t offset = 0;      // EVPU from the system's left edge to the measure, before the system's scaling
    int32_t width = 0;       // EVPU: the measure's (or its multimeasure rest's) room, before the system's scaling
    int16_t firstOfUnit = 0; // the measure that starts its place (a multimeasure rest's first measure)
};
// The place of measure in the view part of the document as last laid out: nullopt when the view
// has no system holding it, or the measure lies inside a multimeasure rest after its first measure.
std::optional<MeasurePlace> PlaceOfMeasure(int16_t document, int16_t part, int16_t measure);

} // namespace simhost
