// TaviTGFPtr: the framework's handle on a host frame of entries (one layer of one staff in one
// measure, host/frames.h).
//
// A handle is empty (no frame), sharing (a frame somebody else frees) or owning (it loaded the
// frame and frees it). Every owning handle holds its own host copy: copying an owning handle
// loads a second, private copy of the same frame, so two owning handles never share a frame.
// Copying a sharing handle shares the pointer. Changes to entries and notes stay in the copy
// until SaveTGF, which is allowed only while the handle's document is the host's current one.
//
// Handles live on the stack or inside other handles, never on the heap. Each copy of an owning
// handle costs a host load and each destruction a host free: pass handles by reference and use
// the sharing entry handles of Entry() inside one frame.
//
// Measure metrics of a frame (TaviTGFPtrMetrics.cpp): the host computes them only for staves
// visible in page view; they are kept in TaviMetricsCache for the rest of the command.
#pragma once

#include "host/frames.h"
#include "host/metrics.h"
#include "host/types.h"
#include "score/TaviDoc.h"

#include <set>

class TaviEntryPtr;
class TaviStaff;
class TaviStaffSystem;

class TaviTGFPtr {
public:
    // The grace offset that matches any grace offset in EntrySlotForDuraPosV1V2Check.
    static constexpr fourbyte kAnyGraceOffset = 0x7FFFFFFF;

    TaviTGFPtr() = default;
    // Loads the frame of a staff (by its slot in staff list 0), measure and layer of document doc
    // (0: the current document), with that document current and the previous one restored. A
    // staff that is not in list 0, or a frame the host does not give, leaves the handle empty.
    TaviTGFPtr(twobyte staff, twobyte measure, twobyte layer, twobyte doc);
    // Wraps a frame somebody already loaded, in the current document; owns is forced to 0 for a
    // null frame.
    TaviTGFPtr(EXTGF2005a* frame, twobyte owns);
    TaviTGFPtr(const TaviTGFPtr& other);
    TaviTGFPtr& operator=(const TaviTGFPtr& other);
    ~TaviTGFPtr();

    // Takes source's frame pointer, or a private copy loaded from the host when source owns its
    // frame. Answers the frame now held.
    EXTGF2005a* CopyTGFPtr(const TaviTGFPtr& source);
    // Frees an owned frame; the pointer becomes null either way, the owns flag stays. Answers the
    // host's free result (0 when nothing was freed).
    tbool DeleteTGFPtr();

    // FX_LoadTGF with the handle's document current; null when the host gives no frame.
    EXTGF2005a* LoadTGF(utwobyte list, twobyte slot, twobyte measure, twobyte layer, twobyte flag) const;
    // FX_LoadTGF and FX_FreeTGF in the current document, counted in LoadedTGFCounter: for a walk
    // that keeps its document current itself.
    static EXTGF2005a* LoadInCurrentDocument(utwobyte list, twobyte slot, twobyte measure, twobyte layer, twobyte flag);
    static tbool FreeInCurrentDocument(EXTGF2005a* frame);
    // FX_SaveTGF; refused (TaviAppError, 0) unless the handle's document is the current one.
    tbool SaveTGF() const { return SaveTGF(frame); }
    // The same for a frame of the handle's document that no handle holds.
    tbool SaveTGF(EXTGF2005a* frame) const;
    // FX_FreeTGF with the handle's document current.
    tbool FreeTGF(EXTGF2005a* frame) const;
    // Loads a fresh copy of an owned frame (saving it first when saveFirst) and frees the old one.
    tbool ReloadTGF(twobyte saveFirst);
    // Lets the host drop the entries the frame no longer needs; reloads (saving first) when reload.
    // A host that does not reduce the frame is an error (pending), and nothing is saved.
    tbool ReduceEntries(twobyte reload);
    // Deletes the entries of those numbers (ascending; numbers not in the frame do nothing), then
    // ReduceEntries(reload).
    tbool ReduceEntries(const std::set<int>& entryNumbers, twobyte reload);

    // A sharing handle on the entry at slot; a null entry handle for a slot outside the frame.
    TaviEntryPtr Entry(twobyte slot) const;
    // The slot holding the entry number; -1 when absent or without a frame.
    twobyte EntrySlot(fourbyte entryNumber) const;
    // The staff-time position of the entry at slot (EDU); 0 for a negative slot or without a
    // frame; the frame's duration for a slot past the last entry.
    fourbyte EllDurAtSlot(twobyte slot) const;
    // Whether the frame has entries and position (staff time, EDU) lies before its end.
    tbool ContainsEllDur(fourbyte position) const;
    // The slot of the entry at a global position (EDU) with a grace offset (kAnyGraceOffset: any),
    // optionally in the wanted voice, falling back to the last entry before the position, and
    // passing over rests when notesOnly; -1 when none.
    twobyte EntrySlotForDuraPosV1V2Check(fourbyte position, fourbyte graceOffset, twobyte voiceCheck,
                                         twobyte wantVoice2, twobyte fallBack, twobyte notesOnly) const;
    // Whether the frame's cell holds music in several layers.
    tbool IsMultiLayer() const;
    // Owning handles on the frame of the same list, slot and layer in the next / previous
    // measure; empty handles of the same document when there is none.
    TaviTGFPtr NextTGF() const;
    TaviTGFPtr PrevTGF() const;
    // The staff record of the frame's staff (or of staff) at the frame's measure and position.
    TaviStaff Staff(fourbyte position) const;
    TaviStaff Staff(twobyte staff, fourbyte position) const;
    // Same number of entries and equal entries slot by slot.
    tbool IsEqual(const TaviTGFPtr& other) const;
    // The same frame pointer, or frames of the same document, staff, measure and layer.
    tbool IsSame(const TaviTGFPtr& other) const;
    // The tuplet-information element of the tuplet whose first entry is at firstSlot with that
    // record incidence; null when none.
    const EXTUPLETINFO* GetTupletInfo(twobyte firstSlot, twobyte incidence) const;

    // ---- Measure metrics (TaviTGFPtrMetrics.cpp) ----
    // With the document current: the staff takes part in the document's special part extraction
    // and is not left out of the system that holds the measure.
    tbool IsPageViewVisible() const;
    // FX_GetTGFEntryMetrics for frame with a zeroed scratch array of entry metrics (discarded);
    // out may be null. Answers the host's result.
    tbool TryForMeasureMetrics(EXTGF2005a* hostFrame, EMeasureMetrics* out, twobyte rebuild) const;
    // The measure metrics of the frame's cell: from the cache, else from this frame or the frames
    // of the other layers of the cell. A staff not visible in page view leaves
    // TaviNotPageViewVisibleError and answers 0; metrics found go into the cache.
    tbool GetMeasureMetrics(EMeasureMetrics* out, twobyte rebuild) const;
    // Reloads an owned frame (saving it first when saveFirst; a failure answers 0), empties the
    // metrics caches and has the host rebuild the frame's metrics. Answers 1.
    tbool RebuildMetrics(twobyte saveFirst);
    // For a frame without entries only (0 otherwise): measure metrics through a temporary eighth
    // note, inserted, saved, asked for and deleted again (the frame is saved empty again).
    tbool ForceGetMetricsWithInsertDelete(EMeasureMetrics* out);
    // GetMeasureMetrics, else ForceGetMetricsWithInsertDelete; for a measure inside a multimeasure
    // rest, the metrics of the rest's first measure (searched back to the system's first measure).
    tbool GetMeasureMetricsInclMultiRests(EMeasureMetrics* out, const TaviStaffSystem& system);

    EXTGF2005a* GetTGF() const { return frame; }
    const TaviDoc& GetDoc() const { return document; }
    twobyte GetOwns() const { return owns; }
    fourbyte GetNominalMeasureDuration() const { return nominalDuration; }
    fourbyte GetStaffMeasureDuration() const { return staffDuration; }
    // The frame's entry count (0 without a frame or entry array), bounded to the array the host gave.
    twobyte EntryCount() const { return EntryCount(frame); }
    // The same for a host frame no handle holds. Inline: walks ask it before every entry.
    static twobyte EntryCount(const EXTGF2005a* frame) {
        if (!frame || !frame->entries) return 0;
        return frame->count > 0 ? frame->count : twobyte(0);
    }

private:
    // Fills both durations from the frame's measure and staff (0 without a frame).
    void FillDurations();
    // An empty handle of this handle's document.
    TaviTGFPtr EmptyOfSameDocument() const;
    // An owning handle on the frame of this frame's list, slot and layer in measure.
    TaviTGFPtr FrameInMeasure(twobyte measure) const;
    twobyte SlotForPosition(fourbyte position, fourbyte graceOffset, twobyte voiceCheck, twobyte wantVoice2,
                            twobyte fallBack, twobyte notesOnly) const;

    TaviDoc document;             // the document the frame belongs to; first, so it can be made current
    EXTGF2005a* frame = nullptr;  // the host frame, or null
    twobyte owns = 0;             // 1: this handle loaded the frame and frees it ("self-destroy")
    fourbyte nominalDuration = 0; // EDU: the measure's duration on staff 0; 0 without a frame
    fourbyte staffDuration = 0;   // EDU: the measure's duration on the frame's staff; 0 without a frame
};
