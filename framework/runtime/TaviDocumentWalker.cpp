// The region and document walker of Tavi: one pass over the work region of one or every open
// document, measure by measure, staff by staff, layer by layer and entry by entry, calling the
// plug-in's Process hooks, saving the frames they changed, reporting progress, and wrapping each
// document in one undoable host edit.
#include "entries/TaviEntryPtr.h"
#include "entries/TaviTGFPtr.h"
#include "host/functions.h"
#include "markings/TaviScoreExpr.h"
#include "markings/TaviTextExpression.h"
#include "markings/TaviTextExpressionMarkers.h"
#include "records/TaviGfhold.h"
#include "records/TaviMetricsCache.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "runtime/TaviMassEditProgress.h"
#include "runtime/TaviUtil.h"
#include "score/TaviDoc.h"
#include "score/TaviMeas.h"
#include "score/TaviMultimeasureRest.h"
#include "score/TaviPage.h"
#include "score/TaviStaffSystem.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace {

// Units of the undo text of a document's edit.
constexpr size_t kUndoTextUnits = 256;
// Cells whose frames are never walked.
constexpr utwobyte kCellNotWalked = 0x40;
constexpr fourbyte kFramesTag = MakeTag("aTGF");
// Incidences of a measure's expression assignments stop below this.
constexpr twobyte kLastIncidence = 0x7FFF;

// The arguments a pass hands to each document's walk unchanged.
struct WalkOptions {
    Tavi::enumPROCESS_EVERY_TYPE kind;
    twobyte showStaff;
    twobyte showMeasure;
    twobyte showLayer;
    twobyte firstMeasure;
    ufourbyte markerMask;
    twobyte skipCoveredMeasures;
};

// Deletes the pending error and empties the slot.
void DropPendingError() {
    delete Tavi::pException;
    Tavi::pException = nullptr;
}

fourbyte PendingCode() {
    return Tavi::pException ? Tavi::pException->GetCode() : 0;
}

// Whether the frame holds an entry at index (0 or more): TaviTGFPtr::EntryCount(frame) > index,
// asked before every entry of a walk (a hook may add or remove entries).
bool HoldsEntry(const EXTGF2005a* frame, ptrdiff_t index) {
    return frame->entries && index < frame->count;
}

} // namespace

// The walk of one document: the state of one DoProcessDocument call.
//
// What the rules ask of the host once per cell, per measure or per walk is asked there and kept:
// the cell record once for all its layers, a slot's staff and whether a layer is shown once per
// walk (the walk's hooks change neither the staff list nor the shown layers), and which document
// is current only after plug-in code ran.
class TaviDocumentWalker {
public:
    TaviDocumentWalker(Tavi& plugin, const EREGION& region, const WalkOptions& options, twobyte& continueFlag)
        : plugin(plugin), region(region), options(options), continueFlag(continueFlag), progress(&region, 0),
          maxLayers(FX_GetMaxLayers(kHostInterfaceVersion)), staves(twobyte(region.end.slot - region.start.slot + 1)),
          slots(size_t(std::max(region.end.slot - region.start.slot + 1, 0))),
          pageView(TaviUtil::ZEPH_GetPageView() != 0), document(frames.GetDoc().GetDocumentID()),
          staffOfSlot(slots, kNotAsked), shownLayers(size_t(std::max<twobyte>(maxLayers, 0)), -1), leftOut(slots, -1) {}

    twobyte Run();

private:
    // A staff the host was not yet asked for.
    static constexpr int kNotAsked = -1 - 0xFFFF;

    void Stop() { continueFlag = 0; }
    // Plug-in code ran: it may have left another document current.
    void PluginCodeRan() { documentKnownCurrent = false; }
    // Runs read (a host read or free of the walked document) with that document current, as a
    // scoped document switch does, asking the host only when plug-in code ran since it last did.
    template <class Read> auto InDocument(Read read);
    // Asks the host whether the walked document is current; a yes holds until plug-in code runs.
    bool IsWalkedDocumentCurrent();
    // Counts progress steps; false (the user cancelled) sets the plug-in's cancel and stops.
    bool Progress(twobyte steps, twobyte staff, twobyte measure, twobyte layer);
    // A measure inside a multimeasure rest after its first; notes the span of a rest that starts here.
    bool IsCovered(twobyte measure);
    // Loads the measure's staff system (retried once after a layout update); false stops the walk.
    bool LoadSystem(twobyte measure);
    void WalkMeasure(twobyte measure);
    // The steps of one cell (WalkStaff and the always-inline functions below) are inlined into the
    // measure's loop over its slots: a walk takes them for every staff of every measure.
    [[gnu::always_inline]] inline void WalkStaff(twobyte slot, twobyte measure);
    // The staff of a slot of the region in the region's staff list.
    twobyte StaffOfSlot(twobyte slot);
    // The staff is not in the current system's staff list.
    [[gnu::always_inline]] inline bool IsLeftOutOfSystem(twobyte slot, twobyte staff);
    // Whether the host shows the layer.
    bool IsShown(twobyte layer);
    // The cell of staff and measure, loaded into the walk's one cell record; false when it does not load.
    [[gnu::always_inline]] inline bool LoadCell(twobyte staff, twobyte measure);
    // The walk's cell record, made at its first cell (out of line: once per walk).
    [[gnu::noinline, gnu::cold]] void MakeCell(twobyte staff, twobyte measure);
    [[gnu::always_inline]] inline void WalkLayers(twobyte slot, twobyte staff, twobyte measure, bool hidden);
    void WalkFrame(EXTGF2005a* frame, twobyte measure);
    // inside (index): whether the entry at index lies inside the region.
    template <class Inside> void WalkEntries(EXTGF2005a* frame, Inside inside, twobyte* changed);
    // False when a hook stopped the walk.
    bool WalkNotes(EXTGF2005a* frame, twobyte index, twobyte* changed);
    // Whether the entry at index of the frame positioned holds lies inside the region.
    bool InRegion(const TaviTGFPtr& positioned, twobyte index, twobyte measure) const;
    // What a hook changed is saved, and the first frame with entries of the pass in any case.
    bool MustSave(const EXTGF2005a* frame, twobyte changed) const {
        return changed || (!frameSaved && TaviTGFPtr::EntryCount(frame) != 0);
    }
    void SaveFrame(EXTGF2005a* frame);

    Tavi& plugin;
    const EREGION& region; // the region of this document
    const WalkOptions& options;
    twobyte& continueFlag; // the pass's: cleared by any stop
    TaviMassEditProgress progress;
    const TaviTGFPtr frames{nullptr, 0};  // saves frames of the walked document (current when the walk starts)
    twobyte maxLayers;                    // layers of a cell
    twobyte staves;                       // slots of the region
    size_t slots;                         // slots of the region, none when it names none
    bool pageView;                        // the document window shows the page view
    twobyte document;                     // the walked document
    bool documentKnownCurrent = false;    // the walked document is current and no plug-in code ran since
    std::optional<TaviGfhold> cell;       // the cell record, made at the first cell
    std::vector<int> staffOfSlot;         // per slot of the region: its staff, or kNotAsked
    std::vector<signed char> shownLayers; // per layer: 1 shown, 0 hidden, -1 not asked
    twobyte lastCovered = 0;              // last measure of the latest multimeasure rest met
    twobyte searchFrom = 1;               // system the next system search starts at
    utwobyte system = 0;                  // the current measure's staff system
    std::vector<signed char> leftOut;     // per slot of the region: 1 left out of the system, 0 in it, -1 not asked
    bool frameSaved = false;              // some frame of this document was saved
};

template <class Read> auto TaviDocumentWalker::InDocument(Read read) {
    if (documentKnownCurrent || IsWalkedDocumentCurrent()) return read();
    const TaviDocSwitch walked{TaviDoc(document)};
    return read();
}

bool TaviDocumentWalker::IsWalkedDocumentCurrent() {
    documentKnownCurrent = TaviDoc::Current().GetDocumentID() == document;
    return documentKnownCurrent;
}

twobyte TaviDocumentWalker::Run() {
    EREGION whole{};
    TaviUtil::ZEPH_GetDocRegion(whole);
    if (!plugin.DoShowProgress()) progress.SetShown(0);
    if (!plugin.ProcessStartDocument()) Stop();
    plugin.m_currentMeasure = 0;
    bool reachedEnd = false;
    // int: the measure after the last one a region can name still counts on.
    for (int measure = std::max(region.start.meas, options.firstMeasure); continueFlag; ++measure) {
        if (measure > region.end.meas || measure > whole.end.meas) {
            reachedEnd = true;
            break;
        }
        WalkMeasure(twobyte(measure));
        plugin.m_currentMeasure = twobyte(measure);
    }
    progress.End(reachedEnd ? 0 : 1);
    // A stopped walk did not do what it was asked, whatever it loaded before the stop.
    return continueFlag;
}

bool TaviDocumentWalker::Progress(twobyte steps, twobyte staff, twobyte measure, twobyte layer) {
    if (progress.Show(steps, staff, measure, layer)) return true;
    plugin.m_cancel = 1;
    Stop();
    return false;
}

bool TaviDocumentWalker::IsCovered(twobyte measure) {
    if (!options.skipCoveredMeasures) return false;
    if (measure <= lastCovered) return true;
    TaviMultimeasureRest rest(nullptr, nullptr, utwobyte(measure));
    if (rest.Load()) lastCovered = rest.LastMeas();
    return false;
}

bool TaviDocumentWalker::LoadSystem(twobyte measure) {
    // Only a load failure this search raised is worth a layout update; an error that was pending
    // before stays for the command to show.
    const bool pendingBefore = Tavi::ErrorPending();
    utwobyte found = TaviStaffSystem(measure, 0, searchFrom).Number();
    if (!pendingBefore && PendingCode() == kTaviLoadEDataFailed) {
        DropPendingError();
        FX_UpdateLayout(twobyte(TaviPage::LastPageInView()), 0, kHostInterfaceVersion);
        found = TaviStaffSystem(measure, 0, searchFrom).Number();
    }
    if (Tavi::ErrorPending()) {
        Stop();
        return false;
    }
    // A system's staves stay as they are during a walk: each slot is asked once per system.
    if (found != system) leftOut.assign(slots, -1);
    system = found;
    searchFrom = twobyte(found);
    return true;
}

void TaviDocumentWalker::WalkMeasure(twobyte measure) {
    // The hooks of the measure before, of the start of the document, or of the measure stack.
    PluginCodeRan();
    if (IsCovered(measure) || !LoadSystem(measure)) return;
    if (options.markerMask != 0) plugin.GetExpressionFlags(measure, options.markerMask);
    if (options.kind == Tavi::PROCESS_EVERY_MEASSTACK) {
        if (!plugin.ProcessMeasStack(measure, system)) Stop();
        Progress(twobyte(maxLayers * staves), 0, measure, -1);
        return;
    }
    // int: a region ending at the last slot a list can hold must not wrap round to the first.
    for (int slot = region.start.slot; slot <= region.end.slot && continueFlag; ++slot)
        WalkStaff(twobyte(slot), measure);
}

twobyte TaviDocumentWalker::StaffOfSlot(twobyte slot) {
    int& staff = staffOfSlot[size_t(slot - region.start.slot)];
    if (staff == kNotAsked) staff = FX_SlotToInst(slot, region.start.iuList, kHostInterfaceVersion);
    return twobyte(staff);
}

void TaviDocumentWalker::WalkStaff(twobyte slot, twobyte measure) {
    const twobyte staff = StaffOfSlot(slot);
    if (options.kind == Tavi::PROCESS_EVERY_MEASURE) {
        if (!plugin.ProcessMeas(slot, staff, measure, system)) Stop();
        Progress(maxLayers, 0, measure, -1);
        return;
    }
    // Staves the page view does not show in this system hold no frames worth walking.
    const bool hidden = plugin.m_wholeStaves && pageView && IsLeftOutOfSystem(slot, staff);
    WalkLayers(slot, staff, measure, hidden);
}

bool TaviDocumentWalker::IsLeftOutOfSystem(twobyte slot, twobyte staff) {
    signed char& known = leftOut[size_t(slot - region.start.slot)];
    if (known < 0) known = FX_InstToSlot(staff, twobyte(system), kHostInterfaceVersion) == 0;
    return known != 0;
}

bool TaviDocumentWalker::IsShown(twobyte layer) {
    signed char& shown = shownLayers[size_t(layer)];
    if (shown < 0) shown = FX_GetShowLayer(layer, kHostInterfaceVersion) != 0;
    return shown != 0;
}

void TaviDocumentWalker::MakeCell(twobyte staff, twobyte measure) {
    cell.emplace(utwobyte(staff), utwobyte(measure));
}

bool TaviDocumentWalker::LoadCell(twobyte staff, twobyte measure) {
    if (!cell) MakeCell(staff, measure);
    cell->SetCmper1(utwobyte(staff));
    cell->SetCmper2(utwobyte(measure));
    cell->SetLoaded(0);
    // Inside InDocument the walked document is current: the record need not ask the host which.
    return InDocument([this] { return cell->LoadInCurrentDocument(document) != 0; });
}

void TaviDocumentWalker::WalkLayers(twobyte slot, twobyte staff, twobyte measure, bool hidden) {
    const bool walkable = !hidden && LoadCell(staff, measure) && !(cell->Flag() & kCellNotWalked);
    const twobyte progressStaff = options.showStaff ? staff : twobyte(0);
    const twobyte progressMeasure = options.showMeasure ? measure : twobyte(0);
    const bool showLayer = options.showLayer != 0;
    // The walk's own cell record: no hook reaches it, so its frames are read once for all layers.
    const std::span<const twobyte> frames = walkable ? cell->LayerFrames() : std::span<const twobyte>();
    for (twobyte layer = 0; layer < maxLayers && continueFlag; ++layer) {
        if (size_t(layer) < frames.size() && frames[size_t(layer)] != 0 && IsShown(layer)) {
            EXTGF2005a* frame = InDocument(
                [&] { return TaviTGFPtr::LoadInCurrentDocument(region.start.iuList, slot, measure, layer, 1); });
            if (frame) WalkFrame(frame, measure);
        }
        if (!Progress(1, progressStaff, progressMeasure, showLayer ? layer : twobyte(-1))) return;
    }
}

void TaviDocumentWalker::WalkFrame(EXTGF2005a* frame, twobyte measure) {
    twobyte changed = 0;
    if (options.kind == Tavi::PROCESS_EVERY_TGF) {
        if (!plugin.ProcessTGF(region, frame, &changed, system)) Stop();
    } else if (measure > region.start.meas && measure < region.end.meas) {
        // Between the region's first and last measures every entry is in it: no entry needs its
        // position, so no handle (and none of the measure durations it reads) is made for them.
        const auto everyEntry = [](twobyte) { return true; };
        WalkEntries(frame, everyEntry, &changed);
    } else {
        const TaviTGFPtr positioned(frame, 0);
        const auto inRegion = [&](twobyte index) { return InRegion(positioned, index, measure); };
        WalkEntries(frame, inRegion, &changed);
    }
    PluginCodeRan();
    // An error a hook left pending ends the walk as a false answer does: the document's edit is
    // cancelled, so the frame is not saved.
    if (Tavi::ErrorPending()) Stop();
    if (continueFlag && MustSave(frame, changed)) SaveFrame(frame);
    InDocument([frame] { return TaviTGFPtr::FreeInCurrentDocument(frame); });
}

bool TaviDocumentWalker::InRegion(const TaviTGFPtr& positioned, twobyte index, twobyte measure) const {
    const fourbyte position = TaviEntryPtr(index, positioned).GetGlobalEllDur();
    const bool afterStart = measure > region.start.meas || position >= region.start.pos;
    const bool beforeEnd = measure < region.end.meas || position <= region.end.pos;
    return afterStart && beforeEnd;
}

template <class Inside> void TaviDocumentWalker::WalkEntries(EXTGF2005a* frame, Inside inside, twobyte* changed) {
    // The count is read again at each step: a hook may add or remove entries. The index is wider
    // than an entry index, so that a jump to the last index a hook can name ends the frame rather
    // than wrapping round to its start.
    if (options.kind == Tavi::PROCESS_EVERY_NOTE) {
        for (int index = 0; index < TaviTGFPtr::EntryCount(frame); ++index)
            if (inside(twobyte(index)) && !WalkNotes(frame, twobyte(index), changed)) return;
        return;
    }
    // In locals: the compiler cannot tell that a hook leaves the walker alone, and would read
    // them again for every entry.
    Tavi& hooks = plugin;
    const utwobyte inSystem = system;
    for (ptrdiff_t next = 0; HoldsEntry(frame, next); ++next) {
        if (!inside(twobyte(next))) continue;
        twobyte continueAfter = -1;
        if (!hooks.ProcessEntry(frame, frame->entries + next, changed, &continueAfter, inSystem)) {
            Stop();
            return;
        }
        next = std::max<ptrdiff_t>(next, continueAfter); // a jump forward only
    }
}

bool TaviDocumentWalker::WalkNotes(EXTGF2005a* frame, twobyte index, twobyte* changed) {
    // The entry and its notes are read again after each call: a hook may change them.
    for (twobyte note = 0; index < TaviTGFPtr::EntryCount(frame); ++note) {
        EXENTRY* entry = frame->entries + index;
        if (note >= std::clamp<twobyte>(entry->noteCount, 0, kMaxNotesPerEntry)) return true;
        if (!plugin.ProcessNote(frame, entry, entry->notes + note, changed, system)) {
            Stop();
            return false;
        }
    }
    return true;
}

void TaviDocumentWalker::SaveFrame(EXTGF2005a* frame) {
    if (frames.SaveTGF(frame)) {
        frameSaved = true;
        return;
    }
    TaviSaveEDataFailed("Tavi::ProcessEvery", kFramesTag).Raise();
    Tavi::HandleException();
    plugin.CancelApplyEdit();
    Stop();
}

twobyte Tavi::DoProcessDocument(const EREGION& region, enumPROCESS_EVERY_TYPE kind, twobyte showStaff,
                                twobyte showMeasure, twobyte showLayer, twobyte firstMeasure, ufourbyte markerMask,
                                twobyte skipCoveredMeasures, twobyte& continueFlag) {
    m_markerFlags.clear();
    const WalkOptions options{kind, showStaff, showMeasure, showLayer, firstMeasure, markerMask, skipCoveredMeasures};
    return TaviDocumentWalker(*this, region, options, continueFlag).Run();
}

twobyte Tavi::ProcessDocument(const EREGION& region, enumPROCESS_EVERY_TYPE kind, twobyte showStaff,
                              twobyte showMeasure, twobyte showLayer, twobyte firstMeasure, ufourbyte markerMask,
                              twobyte skipCoveredMeasures, twobyte& continueFlag) {
    return DoProcessDocument(region, kind, showStaff, showMeasure, showLayer, firstMeasure, markerMask,
                             skipCoveredMeasures, continueFlag);
}

twobyte Tavi::ProcessEvery(enumPROCESS_EVERY_TYPE kind, twobyte showStaff, twobyte showMeasure, twobyte showLayer,
                           twobyte firstMeasure, ufourbyte markerMask, twobyte skipCoveredMeasures) {
    const twobyte current = FX_GetCurrentEnigmaDocument(kHostInterfaceVersion);
    const bool everyDocument = m_ownsUndo && m_allDocuments;
    twobyte continueFlag = 1;
    twobyte answer = 0;
    // One document: made current, its region chosen, walked inside its own edit.
    const auto walkDocument = [&](twobyte document) {
        EREGION region = m_workRegion;
        if (everyDocument) {
            FX_SetCurrentEnigmaDocument(document, kHostInterfaceVersion);
            if (m_noSelection && document != current) TaviUtil::ZEPH_GetDocRegion(region);
        }
        TaviMetricsCache::InitCache();
        if (m_ownsUndo) {
            eUniChar16 undoText[kUndoTextUnits];
            GetUndoString(undoText, kUndoTextUnits, region, 0);
            // Without an open edit the changes could not be undone: the document is left alone.
            twobyte previous = 0;
            if (!TaviDoc::Current().TryStartFinaleEdit(undoText, previous)) {
                continueFlag = 0;
                return;
            }
        }
        const bool checkLayout = DoCheckAutoUpdateLayout() != 0;
        const twobyte previousLayout = checkLayout ? TaviUtil::ZEPH_DoAutoUpdateLayout(0) : 0;
        twobyte result = ProcessDocument(region, kind, showStaff, showMeasure, showLayer, firstMeasure, markerMask,
                                         skipCoveredMeasures, continueFlag);
        if (checkLayout) TaviUtil::ZEPH_DoAutoUpdateLayout(previousLayout);
        // An error a hook left pending stops the pass as a false answer does, so that its
        // document's edit is cancelled and no further document is walked.
        if (Tavi::ErrorPending()) continueFlag = 0;
        if (!continueFlag) result = 0;
        if (document == current) answer = result;
        if (!m_ownsUndo) return;
        TaviDoc(document).EndFinaleEdit(continueFlag && DoEndFinaleEdit());
        if (result && document != current) FX_RedrawMusic(&region, kHostInterfaceVersion);
    };
    if (!everyDocument) {
        walkDocument(current);
    } else {
        for (twobyte d = FX_GetNextEnigmaDocument(0, kHostInterfaceVersion); d != 0 && continueFlag;
             d = FX_GetNextEnigmaDocument(d, kHostInterfaceVersion))
            walkDocument(d);
        // The document the command started in is current again, whichever the pass ended in.
        FX_SetCurrentEnigmaDocument(current, kHostInterfaceVersion);
    }
    TaviMetricsCache::InitCache();
    return answer;
}

void Tavi::GetExpressionFlags(twobyte measure, ufourbyte mask) {
    m_markerFlags.clear();
    if (mask == 0) return;
    TaviMeas record(utwobyte(measure), 0);
    if (!record.Load() || !(record.measFlags0 & kMeas0Expressions)) return;
    TaviScoreExpr assignment(nullptr, nullptr, utwobyte(measure), 0);
    // The record alone: a definition that does not load makes no marker, and raises no error the
    // walk would take for its own.
    const auto loadRecord = [&assignment](twobyte inci) {
        assignment.Init(inci);
        return assignment.TaviMeasOther::Load();
    };
    for (twobyte inci = 0; inci < kLastIncidence && loadRecord(inci); ++inci) {
        // Markers are text expressions: a shape placement names a shape definition, whose number
        // says nothing about the text definition of the same number.
        if (assignment.assignFlags & kExprAssignShape) continue;
        if (!assignment.ExistsInCurrentStaffView()) continue;
        TaviTextExpression definition(assignment.expressionID);
        if (!definition.Load()) continue;
        const ufourbyte bits = definition.ActionFlags(kExpFlagAll) & mask;
        if (bits != 0) m_markerFlags[inci] = bits;
    }
}
