// Metrics of a note, and the note questions that depend on part voicing (a voiced staff shows
// only the notes its entry metrics list).
#include "entries/TaviNotePtr.h"

#include "entries/TaviEntryMetrics.h"

#include <algorithm>

namespace {

// The notes the metrics list, bounded to the records the block holds.
twobyte ListedNotes(const EEntryMetrics& metrics) {
    // Bounding the count keeps the index listed - 1 and the search loop inside notes; a negative
    // count turns into 0, an empty list.
    return std::clamp<twobyte>(metrics.head.noteCount, 0, kMaxMetricsNotes);
}

} // namespace

tbool TaviNotePtr::IsTopNote() const {
    if (!IsValid()) return 0;
    EEntryMetrics metrics{};
    // The two tests are ordered so that metrics are fetched only for a voiced staff. Without them
    // the slot decides, as the highest note has the last slot.
    if (!entry.IsOnVoicedStaff() || !entry.GetEntryMetrics(&metrics, 0, nullptr))
        return noteSlot == entry.GetNoteCount() - 1;
    const twobyte listed = ListedNotes(metrics);
    // Testing listed first keeps the index from becoming -1. IDs are compared because the list can
    // leave out notes, so a list position need not equal a slot.
    return listed > 0 && metrics.notes[listed - 1].noteID == GetNoteID();
}

tbool TaviNotePtr::IsOuter() const {
    return IsBottomNote() || IsTopNote();
}

tbool TaviNotePtr::IsTieContinuing() const {
    const ufourbyte flags = GetNote().flags;
    return (flags & kNoteTieEnd) != 0 && (flags & kNoteTieStart) != 0;
}

tbool TaviNotePtr::IsBottomNote() const {
    if (!IsValid()) return 0;
    EEntryMetrics metrics{};
    if (!entry.IsOnVoicedStaff() || !entry.GetEntryMetrics(&metrics, 0, nullptr)) return noteSlot == 0;
    return ListedNotes(metrics) > 0 && metrics.notes[0].noteID == GetNoteID();
}

tbool TaviNotePtr::IsVisibleInPart() const {
    if (!IsValid()) return 0;
    EEntryMetrics metrics{};
    if (!entry.IsOnVoicedStaff() || !entry.GetEntryMetrics(&metrics, 0, nullptr)) return 1;
    const twobyte id = GetNoteID();
    const twobyte listed = ListedNotes(metrics);
    for (twobyte i = 0; i < listed; ++i)
        if (metrics.notes[i].noteID == id) return 1;
    return 0;
}

tbool TaviNotePtr::GetNoteMetrics(ENoteMetrics* out, twobyte rebuild, EMeasureMetrics* measure) const {
    if (!IsValid()) return 0;
    EEntryMetrics metrics{};
    if (!entry.GetEntryMetrics(&metrics, rebuild, measure)) return 0;
    return GetNoteMetrics(out, metrics);
}

tbool TaviNotePtr::GetNoteMetrics(ENoteMetrics* out, const EEntryMetrics& metrics) const {
    // The slot indexes the metrics directly, so it is held to the array's capacity; on failure out
    // keeps its old contents.
    if (!IsValid() || !out || noteSlot >= kMaxMetricsNotes) return 0;
    *out = metrics.notes[noteSlot];
    return 1;
}

twobyte TaviNotePtr::OffsetFromEntry(const EEntryMetrics* metrics, twobyte rebuild) const {
    if (!IsValid()) return -1;
    // Declared outside the branch because metrics may point to it until the function returns.
    EEntryMetrics fetched{};
    if (!metrics) {
        if (!entry.GetEntryMetrics(&fetched, rebuild, nullptr)) return -1;
        metrics = &fetched;
    }
    ENoteMetrics note{};
    if (!GetNoteMetrics(&note, *metrics)) return -1;
    // With the note at 130 and the rectangle's left at 100 the result is 30.
    return twobyte(note.horizontal - metrics->head.noteRect.left);
}

twobyte TaviNotePtr::AbsOffsetFromEntry(const EEntryMetrics& metrics, const EMeasureMetrics& measure) const {
    if (!IsValid()) return -1;
    // The metrics are passed in, so nothing is fetched and the rebuild argument of 0 has no
    // effect.
    return twobyte(TaviAbsWithScale(OffsetFromEntry(&metrics, 0), measure.scale18));
}
