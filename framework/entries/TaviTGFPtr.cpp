/*
 * Loads one host frame of entries, hands out lookups and entry handles on it, and saves, reloads
 * and frees it. The constructors and copies go through LoadTGF, which makes the handle's document
 * current for the host call, so document must be set before a frame is loaded or freed. ReloadTGF
 * and ReduceEntries replace an owned frame with a fresh host copy, which ends the life of pointers
 * into the old one. The entry lookups read the frame in place through sharing handles, without a
 * host load per entry.
 */
#include "entries/TaviTGFPtr.h"

#include "entries/TaviEntryPtr.h"
#include "host/functions.h"
#include "records/TaviGfhold.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviStaff.h"

// Stays empty, with both durations 0, when InstToSlot gives 0 or less or the host gives no frame;
// owns is set only after a successful load.
TaviTGFPtr::TaviTGFPtr(twobyte staff, twobyte measure, twobyte layer, twobyte doc)
    : document(doc ? TaviDoc(doc) : TaviDoc::Current()) {
    TaviDocSwitch current(document);
    const twobyte slot = document.InstToSlot(staff, 0);
    if (slot <= 0) return;
    frame = LoadTGF(0, slot, measure, layer, 1);
    if (!frame) return;
    owns = 1;
    FillDurations();
}

// No document switch is needed around FillDurations here, because the handle has just taken the
// current document as its own.
TaviTGFPtr::TaviTGFPtr(EXTGF2005a* hostFrame, twobyte ownsFrame)
    : document(TaviDoc::Current()), frame(hostFrame), owns(hostFrame ? ownsFrame : twobyte(0)) {
    FillDurations();
}

TaviTGFPtr::TaviTGFPtr(const TaviTGFPtr& other)
    : document(other.document), owns(other.owns), nominalDuration(other.nominalDuration),
      staffDuration(other.staffDuration) {
    CopyTGFPtr(other);
}

// The old frame goes first, while document and owns still describe it; only then are the new
// values taken, since CopyTGFPtr loads in the new document.
TaviTGFPtr& TaviTGFPtr::operator=(const TaviTGFPtr& other) {
    if (this == &other) return *this;
    DeleteTGFPtr();
    document = other.document;
    owns = other.owns;
    nominalDuration = other.nominalDuration;
    staffDuration = other.staffDuration;
    CopyTGFPtr(other);
    return *this;
}

TaviTGFPtr::~TaviTGFPtr() {
    DeleteTGFPtr();
}

// Neither frees the frame held before nor sets owns: the caller does both. A private copy comes
// from the host, so edits that source has not saved are not in it.
EXTGF2005a* TaviTGFPtr::CopyTGFPtr(const TaviTGFPtr& source) {
    frame = source.frame;
    if (source.owns && source.frame) {
        const EXTGF2005a& original = *source.frame;
        frame = LoadTGF(original.list, original.slot, original.measure, original.layer, 1);
    }
    return frame;
}

tbool TaviTGFPtr::DeleteTGFPtr() {
    tbool result = 0;
    // Both tests are needed: owns can be 1 with a null frame, after an earlier delete or a copy
    // whose load gave nothing.
    if (owns && frame) result = FreeTGF(frame);
    frame = nullptr;
    return result;
}

EXTGF2005a* TaviTGFPtr::LoadTGF(utwobyte list, twobyte slot, twobyte measure, twobyte layer, twobyte flag) const {
    TaviDocSwitch current(document);
    return LoadInCurrentDocument(list, slot, measure, layer, flag);
}

EXTGF2005a* TaviTGFPtr::LoadInCurrentDocument(utwobyte list, twobyte slot, twobyte measure, twobyte layer,
                                              twobyte flag) {
    EXTGF2005a* loaded = FX_LoadTGF(list, slot, measure, layer, flag, kHostInterfaceVersion);
    // The bundle's count of frames it holds; the host reads it to find frames never freed.
    if (loaded) ++LoadedTGFCounter;
    return loaded;
}

// Does not switch documents itself, unlike loading and freeing; a caller such as ReloadTGF makes
// the document current first.
tbool TaviTGFPtr::SaveTGF(EXTGF2005a* hostFrame) const {
    if (TaviDoc::Current() != document)
        return TaviAppError("tbool TaviTGFPtr::SaveTGF() const", "Attempted to update a non-current document").Raise();
    return FX_SaveTGF(hostFrame, kHostInterfaceVersion);
}

tbool TaviTGFPtr::FreeTGF(EXTGF2005a* hostFrame) const {
    TaviDocSwitch current(document);
    return FreeInCurrentDocument(hostFrame);
}

tbool TaviTGFPtr::FreeInCurrentDocument(EXTGF2005a* hostFrame) {
    const tbool freed = FX_FreeTGF(hostFrame, kHostInterfaceVersion);
    // A frame the host did not free stays in the count.
    if (freed) --LoadedTGFCounter;
    return freed;
}

// Only an owned, non-null frame can be reloaded. A failed save or load raises an error and leaves
// the old frame in place. After success, entry handles and references taken from the old frame are
// dangling and must be fetched again.
tbool TaviTGFPtr::ReloadTGF(twobyte saveFirst) {
    static constexpr const char* kWhere = "TaviTGFPtr::ReloadTGF";
    if (!owns) return TaviAppError(kWhere, "TGFPtr is not self-destroy.").Raise();
    if (!frame) return TaviAppError(kWhere, "TGFPtr is NULL.").Raise();
    tbool saved = 1;
    {
        TaviDocSwitch current(document);
        if (saveFirst) saved = SaveTGF();
    }
    if (!saved) return TaviSaveEDataFailed(kWhere, MakeTag("aTGF")).Raise();
    const EXTGF2005a& old = *frame;
    // The fresh copy is loaded before the old frame is freed, because the old frame supplies the
    // list, slot, measure and layer to load.
    EXTGF2005a* fresh = LoadTGF(old.list, old.slot, old.measure, old.layer, 1);
    if (!fresh) return TaviAppError(kWhere, "Unable to reload.").Raise();
    FreeTGF(frame);
    frame = fresh;
    return 1;
}

tbool TaviTGFPtr::ReduceEntries(twobyte reload) {
    tbool reduced = 0;
    {
        TaviDocSwitch current(document);
        reduced = FX_ReduceEntries(frame, kHostInterfaceVersion);
    }
    // An unreduced frame still holds the entries deleted from it: it is not saved as if reduced.
    if (!reduced) return TaviAppError("TaviTGFPtr::ReduceEntries", "Unable to reduce.").Raise();
    // Reloading saves first, so it needs an owning handle; with reload 0 the reduced frame is not
    // saved here.
    return reload ? ReloadTGF(1) : tbool(1);
}

tbool TaviTGFPtr::ReduceEntries(const std::set<int>& entryNumbers, twobyte reload) {
    for (const int number : entryNumbers) {
        // The slot is looked up anew for each number, so a slot that moved through an earlier
        // deletion does no harm.
        const twobyte slot = EntrySlot(number);
        if (slot < 0) continue;
        TaviEntryPtr entry(slot, TaviTGFPtr(frame, 0));
        // The wrapping constructor took the current document, which may differ from this handle's;
        // the entry must work in the document of its frame.
        entry.GetTGFPtr().document = document;
        entry.Delete();
    }
    return ReduceEntries(reload);
}

// The returned handle points into this frame, so it must not be used after the frame is freed or
// reloaded.
TaviEntryPtr TaviTGFPtr::Entry(twobyte slot) const {
    if (slot < 0 || slot >= EntryCount()) return TaviEntryPtr();
    // A sharing view of this handle's frame, built without copying an owning handle (which would
    // load a private copy from the host): nothing is loaded or freed for it.
    TaviTGFPtr sharing = EmptyOfSameDocument();
    sharing.frame = frame;
    sharing.nominalDuration = nominalDuration;
    sharing.staffDuration = staffDuration;
    return TaviEntryPtr(slot, sharing);
}

twobyte TaviTGFPtr::EntrySlot(fourbyte entryNumber) const {
    const twobyte count = EntryCount();
    for (twobyte slot = 0; slot < count; ++slot)
        if (frame->entries[slot].entryNumber == ufourbyte(entryNumber)) return slot;
    return -1;
}

fourbyte TaviTGFPtr::EllDurAtSlot(twobyte slot) const {
    if (slot < 0 || !frame) return 0;
    // With 3 entries, slots 0 to 2 give their stored position, while slot 3 or higher gives the
    // duration of the whole frame.
    if (slot >= EntryCount()) {
        TaviDocSwitch current(document);
        return FX_GetTGFDuration(frame, kHostInterfaceVersion);
    }
    return fourbyte(frame->entries[slot].elapsed);
}

tbool TaviTGFPtr::ContainsEllDur(fourbyte position) const {
    if (EntryCount() == 0) return 0;
    TaviDocSwitch current(document);
    return position < FX_GetTGFDuration(frame, kHostInterfaceVersion);
}

twobyte TaviTGFPtr::EntrySlotForDuraPosV1V2Check(fourbyte position, fourbyte graceOffset, twobyte voiceCheck,
                                                 twobyte wantVoice2, twobyte fallBack, twobyte notesOnly) const {
    if (!frame) return -1;
    const twobyte found = SlotForPosition(position, graceOffset, voiceCheck, wantVoice2, fallBack, notesOnly);
    // The second pass drops the voice condition. It runs only if the first found nothing, and a
    // fallback candidate counts as found, whatever its voice.
    if (found >= 0 || !voiceCheck) return found;
    return SlotForPosition(position, graceOffset, 0, 0, fallBack, notesOnly);
}

// One pass of the position lookup: the first exact match, else the fallback candidate (the last
// entry before the position, or at it with a grace offset at or after the wanted one).
twobyte TaviTGFPtr::SlotForPosition(fourbyte position, fourbyte graceOffset, twobyte voiceCheck, twobyte wantVoice2,
                                    twobyte fallBack, twobyte notesOnly) const {
    twobyte candidate = -1;
    const twobyte count = EntryCount();
    for (twobyte slot = 0; slot < count; ++slot) {
        const TaviEntryPtr entry = Entry(slot);
        if (notesOnly && !entry.IsNote()) continue;
        const fourbyte at = entry.GetGlobalEllDur();
        const fourbyte grace = entry.GraceEllDur();
        const bool anyGrace = graceOffset == kAnyGraceOffset;
        // With entries at 0, 1024 and 2048 and position 1536, the candidate moves from slot 0 to
        // slot 1 and stays there, as 2048 is too late. The voice is not tested here.
        if (fallBack && (at < position || (at == position && (anyGrace || grace >= graceOffset)))) candidate = slot;
        const bool voiceMatches = !voiceCheck || entry.IsVoice2() == bool(wantVoice2);
        if (at == position && (anyGrace || grace == graceOffset) && voiceMatches) return slot;
    }
    return candidate;
}

tbool TaviTGFPtr::IsMultiLayer() const {
    if (!frame) return 0;
    TaviDocSwitch current(document);
    const TaviGfhold cell(utwobyte(frame->staff), utwobyte(frame->measure), 1);
    // A pending error makes the answer 0 before the cell is asked.
    if (Tavi::ErrorPending()) return 0;
    return cell.IsMultiLayer();
}

TaviTGFPtr TaviTGFPtr::EmptyOfSameDocument() const {
    TaviTGFPtr empty;
    empty.document = document;
    return empty;
}

// Reads frame without a check, so callers test it for null first. The result becomes owning only
// once its load has succeeded.
TaviTGFPtr TaviTGFPtr::FrameInMeasure(twobyte measure) const {
    TaviTGFPtr result = EmptyOfSameDocument();
    result.frame = LoadTGF(frame->list, frame->slot, measure, frame->layer, 1);
    if (!result.frame) return result;
    result.owns = 1;
    TaviDocSwitch current(document);
    result.FillDurations();
    return result;
}

TaviTGFPtr TaviTGFPtr::NextTGF() const {
    if (!frame) return EmptyOfSameDocument();
    return FrameInMeasure(twobyte(frame->measure + 1));
}

TaviTGFPtr TaviTGFPtr::PrevTGF() const {
    // Measure 1 has no predecessor, so the host is not asked for measure 0.
    if (!frame || frame->measure <= 1) return EmptyOfSameDocument();
    return FrameInMeasure(twobyte(frame->measure - 1));
}

// The null test comes before frame->staff is read; the other overload repeats it for its own
// callers.
TaviStaff TaviTGFPtr::Staff(fourbyte position) const {
    if (!frame) {
        TaviAppError("TaviTGFPtr::Staff", "TGF is null.").Raise();
        return TaviStaff(0, 0);
    }
    return Staff(frame->staff, position);
}

TaviStaff TaviTGFPtr::Staff(twobyte staff, fourbyte position) const {
    if (!frame) {
        TaviAppError("TaviTGFPtr::Staff", "TGF is null.").Raise();
        return TaviStaff(0, 0);
    }
    TaviDocSwitch current(document);
    return TaviStaff(utwobyte(staff), frame->measure, position);
}

// Two handles without entries are equal, even if one has no frame.
tbool TaviTGFPtr::IsEqual(const TaviTGFPtr& other) const {
    const twobyte count = EntryCount();
    if (count != other.EntryCount()) return 0;
    for (twobyte slot = 0; slot < count; ++slot)
        if (!Entry(slot).IsEqual(other.Entry(slot), 0)) return 0;
    return 1;
}

// Owning handles hold separate copies of a frame, so differing pointers are compared by cell. Two
// null frames are the same, whatever their documents.
tbool TaviTGFPtr::IsSame(const TaviTGFPtr& other) const {
    if (frame == other.frame) return 1;
    if (!frame || !other.frame) return 0;
    return document == other.document && frame->staff == other.frame->staff && frame->measure == other.frame->measure &&
           frame->layer == other.frame->layer;
}

// The result points into the frame's own tuplet array and lasts only as long as the frame.
const EXTUPLETINFO* TaviTGFPtr::GetTupletInfo(twobyte firstSlot, twobyte incidence) const {
    if (!frame || !frame->tuplets) return nullptr;
    const twobyte count = frame->tupletCount;
    for (twobyte i = 0; i < count; ++i)
        if (frame->tuplets[i].firstSlot == firstSlot && frame->tuplets[i].incidence == incidence)
            return &frame->tuplets[i];
    return nullptr;
}

// Callers have the handle's document current. ReloadTGF does not call this, as the reloaded frame
// is of the same staff and measure.
void TaviTGFPtr::FillDurations() {
    if (!frame) {
        nominalDuration = staffDuration = 0;
        return;
    }
    nominalDuration = document.GetMeasureDuration(0, frame->measure);
    staffDuration = document.GetMeasureDuration(frame->staff, frame->measure);
}
