// The beam selection command: one entry walk over the selection.
#include "Wickel.h"

#include "entries/TaviEntryPtr.h"
#include "host/frames.h"

// Walks the selected entries and sets or clears the beam-start flag of each short one, so that
// neighbours join into beams. DoPlugIn starts the walk, ProcessDocument resets the tracking for
// each document, and ProcessEntry decides entry by entry. Two pending flags, one per voice, carry
// the state between entries: a set flag normally makes the next short entry of its voice start a
// beam and is then cleared.
Wickel::Wickel(OpaqueCocoaWindow* window, twobyte settingsID, twobyte menuIndex) : Tavi(window, settingsID, menuIndex) {
    m_name.CreateFromFormatStrID(settingsID);
}

const eUniChar16* Wickel::PlugInName() {
    return m_name.GetText();
}

twobyte Wickel::DoPlugIn(EREGION*, EREGION*) {
    if (NoSelection()) return 0;
    m_voice1StartPending = 1;
    return ProcessEvery(PROCESS_EVERY_ENTRY, 1, 1, 1, -1, 0, 0);
}

twobyte Wickel::ProcessDocument(const EREGION& region, enumPROCESS_EVERY_TYPE kind, twobyte showStaff,
                                twobyte showMeasure, twobyte showLayer, twobyte firstMeasure, ufourbyte markerMask,
                                twobyte skipCoveredMeasures, twobyte& continueFlag) {
    m_lastStaff = 0;
    // Layers count from 0, so -1 makes NoteFrame take the first frame as new and set both pending
    // flags.
    m_lastLayer = -1;
    m_selection = TaviRegion(); // in the document being walked, which is current now
    m_selection.Init(&region);
    return DoProcessDocument(region, kind, showStaff, showMeasure, showLayer, firstMeasure, markerMask,
                             skipCoveredMeasures, continueFlag);
}

twobyte Wickel::ProcessEntry(EXTGF2005a* frame, EXENTRY* entry, twobyte* changed, twobyte*, utwobyte) {
    if (frame) NoteFrame(*frame);
    const TaviEntryPtr current(entry, frame);
    if (!current.IsValid()) {
        m_voice2StartPending = 1;
        return 1;
    }
    const bool voice2 = current.IsVoice2();
    twobyte& pending = voice2 ? m_voice2StartPending : m_voice1StartPending;
    // A voice-1 entry interrupts voice 2, so the next short voice-2 entry starts a new beam.
    if (!voice2) m_voice2StartPending = 1;
    if (!IsBeamed(current)) return 1;

    if (SkipOptions()) {
        SetBeamStart(current, true);
    } else {
        // Of three eighths in a row the first uses up the pending flag and starts the beam; the
        // other two have their flag cleared and continue it.
        SetBeamStart(current, pending != 0);
        pending = 0;
    }
    EndBeamAtSelection(current);
    if (changed) *changed = 1;
    return 1;
}

void Wickel::NoteFrame(const EXTGF2005a& frame) {
    const twobyte staff = frame.staff;
    const twobyte layer = frame.layer;
    if (staff == m_lastStaff && layer == m_lastLayer) return;
    m_voice1StartPending = 1;
    m_voice2StartPending = 1;
    m_lastStaff = staff;
    m_lastLayer = layer;
}

void Wickel::SetBeamStart(const TaviEntryPtr& entry, bool start) const {
    EXENTRY* record = entry.GetEntry();
    const ufourbyte flags = record->flags;
    record->flags = start ? (flags | kEntryBeamStart) : (flags & ~kEntryBeamStart);
}

bool Wickel::IsBeamed(const TaviEntryPtr& entry) {
    return entry.GetDuration() <= kLongestBeamedDuration;
}

void Wickel::EndBeamAtSelection(const TaviEntryPtr& entry) const {
    const TaviEntryPtr next = entry.NextSameVEntry(1);
    // A next entry inside the selection is left to its own ProcessEntry call. With the first two
    // of four eighths selected, the third gets the flag, so the beam ends after the second.
    if (!next.IsValid() || !IsBeamed(next) || m_selection.ContainsEntry(next, 1)) return;
    SetBeamStart(next, true);
}
