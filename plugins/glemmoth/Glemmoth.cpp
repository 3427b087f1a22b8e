// Glemmoth: options, kind masks, the copy from the source region onto the selection, and the
// clear and relink of the chosen kinds in the selection.
#include "Glemmoth.h"

#include "entries/TaviEntryDetailKinds.h"
#include "entries/TaviEntryPtr.h"
#include "entries/TaviTGFPtr.h"
#include "host/functions.h"
#include "host/tags.h"
#include "records/TaviEnigmaCache.h"
#include "records/TaviGfhold.h"
#include "runtime/FinMenus.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviException.h"
#include "runtime/TaviMassEditProgress.h"
#include "runtime/TaviUtil.h"
#include "score/TaviDoc.h"
#include "score/TaviMeas.h"
#include "score/TaviMeasItemKinds.h"
#include "score/TaviPartView.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace E = TaviEntryDetailKind;
namespace M = TaviMeasItemKind;

namespace {

constexpr ufourbyte kFrameTag = MakeTag("aTGF");
// Measure items that belong to the whole measure: copied on the target's first staff only.
constexpr ufourbyte kWholeMeasureKinds = M::kMeasureWidth | M::kNoteSpacing | M::kMultimeasureRest | M::kExtraSpace;
// Starting value of the permission mask in MoveMeas: ANDed with the option mask it removes
// nothing, so only an explicit restriction narrows the kinds.
constexpr ufourbyte kAllKinds = 0xFFFFFFFF;
constexpr size_t kUndoUnits = 256;
// Walks over a frame's entries stop here whatever the frame claims.
constexpr twobyte kMaxEntries = 0x7FFF;

// Answers false both without a current document and without a selection; each caller then chooses
// its own alert. The second region is only there because the host call fills two, and it is
// discarded.
bool CurrentSelection(EREGION& selection) {
    EREGION whole{};
    if (FX_GetCurrentEnigmaDocument(kHostInterfaceVersion) == 0) return false;
    return FX_GetCurERegions(&selection, &whole, kHostInterfaceVersion) != 0;
}

// The pending error, if any, is shown; answers whether one was shown.
bool ShowPendingError() {
    // Copy and clear steps may fail by leaving an error in pException and answering false. The
    // commands call this after the walk, so a step need not show its own error. A cancelled walk
    // leaves no error and therefore shows nothing here.
    if (!Tavi::pException) return false;
    Tavi::HandleException();
    return true;
}

// Opens the undoable edit named undo in the current document. A refusal is shown: without an
// open edit nothing could be undone, so the caller changes nothing.
bool StartEdit(const eUniChar16* undo) {
    twobyte previous = 0;
    if (TaviDoc::Current().TryStartFinaleEdit(undo, previous)) return true;
    ShowPendingError();
    return false;
}

// Rebeams the target's measures. When the host refuses, the error is left pending: the copy or
// clear fails as a whole rather than keep its changes under the old beams.
bool RebeamTarget(const TaviRegion& target) {
    if (target.RebeamBars(nullptr)) return true;
    TaviAppError("Glemmoth::RebeamTarget", "The changed measures could not be rebeamed.").Raise();
    return false;
}

// With a cache the cell is looked up through it, which MoveMeas needs for a source outside the
// current view; with null it is loaded from the current document. A cell that cannot be loaded
// counts as having no music.
bool CellHasMusic(twobyte staff, twobyte measure, TaviEnigmaCache* cache) {
    TaviGfhold cell{utwobyte(staff), utwobyte(measure)};
    const tbool loaded = cache ? cell.LoadCheckCache(*cache) : cell.Load();
    return loaded && cell.HasFrame();
}

// Only the first count elements of layers are meaningful; they hold the shown layer numbers in
// ascending order.
struct ShownLayers {
    twobyte layers[32] = {};
    twobyte count = 0;
};

ShownLayers GetShownLayers() {
    ShownLayers shown;
    // The upper bound is the size of the layers array. It keeps the loop from writing past the end
    // even if the host reports more layers.
    const twobyte max = std::clamp<twobyte>(FX_GetMaxLayers(kHostInterfaceVersion), 0, 32);
    for (twobyte layer = 0; layer < max; ++layer)
        if (FX_GetShowLayer(layer, kHostInterfaceVersion)) shown.layers[shown.count++] = layer;
    return shown;
}

// Replaces the load error of the measure wrapper with one that names the caller; answers 0.
tbool RaiseLoadFailed(const char* where) {
    delete Tavi::pException;
    Tavi::pException = new TaviLoadEDataFailed(where, tag::Meas);
    return 0;
}

// Two terminated texts of at most units units (terminator included) are equal up to the terminator.
bool SameText(const eUniChar16* a, const eUniChar16* b, size_t units) {
    // The difference test comes before the terminator test, so checking only a for zero is enough:
    // if one text ends earlier, the units differ there and the answer is already false. Units
    // after a common terminator are not compared.
    for (size_t i = 0; i < units; ++i) {
        if (a[i] != b[i]) return false;
        if (a[i] == 0) return true;
    }
    return true;
}

// The document has a linked part: the first part after the score is a part id (past the last
// part the host answers an id with the sign bit set).
bool HasLinkedParts(const TaviDoc& document) {
    // The switch is a named local so that it lasts until the return value has been computed; a
    // temporary would be gone before the host is asked.
    const TaviDocSwitch inDocument(document);
    return FX_GetNextPartID(0, kHostInterfaceVersion) > 0;
}

void RunUpdateLyrics() {
    FinMenus::ZEPH_MenuItemExec(FinMenus::kMenuUpLy, kHostInterfaceVersion, Tavi::ms_finaleWindow, 0);
}

// Both ids are needed because the same part id can occur in two documents.
bool SameView(const TaviPartView& a, const TaviPartView& b) {
    return a.GetDocumentID() == b.GetDocumentID() && a.GetPartID() == b.GetPartID();
}

} // namespace

// The base is constructed before m_name, so the name handed to it comes from a temporary that
// lives only until the base constructor returns.
Glemmoth::Glemmoth(OpaqueCocoaWindow* window, twobyte baseID, twobyte menuIndex, const char* name)
    : TaviModeless(window, baseID, menuIndex, TaviVarStringUtf16(name, 0).GetText(),
                   reinterpret_cast<const eUniChar16*>(kVersionText), 0, 0),
      m_name(name, 0) {}

const eUniChar16* Glemmoth::PlugInName() {
    return m_name.GetText();
}

void Glemmoth::ResetAlerts() const {
    Tavi::ResetAlerts();
    for (const twobyte id : {kNoSourceAlertID, kSourceChangedAlertID, kChordsOtherPartAlertID})
        TaviUtil::ZEPH_DeleteSettings(TaviAlert::kRecordTag, id, TaviAlert::kRecordName);
}

// ---- Options ----

void Glemmoth::ReadConfig() {
    // Defaults go in before the read, so anything the stored settings do not overwrite starts from
    // its default when CompleteFromStored runs with the read's result.
    m_config = GlemmothConfig{};
    const fourbyte stored = GetSettingsBuffer(PlugInName(), &m_config, fourbyte(sizeof m_config));
    m_config.CompleteFromStored(stored);
}

void Glemmoth::WriteConfig() {
    PutSettings(PlugInName());
}

// ---- Kind masks ----

ufourbyte Glemmoth::MeasMoveFlags(twobyte pass) const {
    // The mask is rebuilt from the options on each call and also depends on which document is
    // current, because of the chords test. Call it with the target's document current, as the copy
    // does before it switches to the source's view.
    const GlemmothConfig& c = m_config;
    ufourbyte mask = 0;
    const auto add = [&mask](int16_t word, ufourbyte bits) {
        if (word) mask |= bits;
    };
    add(c.smartShapes, M::kSmartShapes);
    add(c.expressionsOnStaffLists, M::kExpressionsOnStaffLists);
    add(c.clefChanges, M::kClefChanges);
    add(c.measureText, M::kMeasureText);
    add(c.staffStylesClassSet, M::kStaffStylesClassSet);
    add(c.staffStylesClassClear, M::kStaffStylesClassClear);
    // This bit only qualifies staff style kinds, so it is added when at least one of them is
    // already chosen. On its own it would make the mask nonzero with nothing to copy.
    if (c.staffStylesInAllViews && (mask & M::kStaffStyles)) mask |= M::kStaffStylesInAllViews;
    // Chords need the source in the current document. Before any source has been taken the test
    // passes, so clear and relink can still handle chords.
    const bool sourceHere =
        !m_sourceStored || m_source.GetDocumentID() == FX_GetCurrentEnigmaDocument(kHostInterfaceVersion);
    if (sourceHere) add(c.chords, M::kChords);
    // Choosing staff-list expressions also brings in those off entries, but only together with
    // expressions on entries. For example, on-entries plus staff lists sets both entry bits, while
    // off-entries alone sets neither.
    if (c.expressionsOnEntries) {
        mask |= M::kExpressionsOnEntries;
        if (c.expressionsOffEntries || c.expressionsOnStaffLists) mask |= M::kExpressionsOffEntries;
    }
    add(c.beatChart, M::kBeatChart);
    add(c.measureWidths, M::kMeasureWidth);
    add(c.noteSpacing, M::kNoteSpacing);
    add(c.multimeasureRests, M::kMultimeasureRest);
    add(c.extraSpace, M::kExtraSpace);
    // Pass 0 carries every chosen kind; pass 1 repeats the beat chart alone, and only if it is
    // chosen.
    return pass > 0 ? (mask & M::kBeatChart) : mask;
}

uint64_t Glemmoth::EntryMoveFlags(twobyte pass) const {
    const GlemmothConfig& c = m_config;
    // The kinds are gathered in two sets: d for ordinary details and f, further down, for tuplets
    // and notated durations. The pass decides which set is answered.
    uint64_t d = 0;
    const auto add = [&d](int16_t word, uint64_t bits) {
        if (word) d |= bits;
    };
    add(c.articulations, E::kArticulations);
    add(c.lyrics, E::kLyrics | E::kLyricSmartShapes);
    // The group switch overrides its members: with it off, the single options keep their stored
    // values but contribute no bits. The note group below works the same way.
    if (c.stemBeamGroup) {
        add(c.primaryBeamBreaks, E::kPrimaryBeamBreaks);
        add(c.primaryBeamAlts, E::kPrimaryBeamAlts);
        add(c.secondaryBeamAlts, E::kSecondaryBeamAlts);
        add(c.secondaryBeamBreaks, E::kSecondaryBeamBreaks);
        add(c.beamExtensions, E::kBeamExtensions);
        add(c.stemAlts, E::kStemAlts);
        add(c.stemAlts2, E::kStemAlts2);
        add(c.customStems, E::kCustomStems);
        add(c.beamStubDirections, E::kBeamStubDirections);
        add(c.frozenStems, E::kFrozenStems);
        add(c.entryBits, E::kEntryBits);
        add(c.noteAlts, E::kNoteAlts);
    }
    if (c.noteGroup) {
        add(c.accidentalMods, E::kAccidentalMods);
        add(c.crossStaff, E::kCrossStaff);
        add(c.dotMods, E::kDotMods);
        add(c.noteheadMods, E::kNoteheadMods);
        // The flag-only bit modifies the tie kinds and is therefore set only along with them.
        if (c.ties) d |= E::kTieStarts | E::kTieEnds | (c.tieFlagOnly ? E::kTieFlagOnly : 0);
    }
    add(c.horizontalOffsets, E::kHorizontalOffsets);
    add(c.smartShapeMarks, E::kSmartShapeMarks);

    uint64_t f = 0;
    if (c.tuplets) f = E::kTuplets | (c.tupletDuration ? E::kTupletCopiesDuration : 0);
    if (c.notatedDurations) f |= E::kNotatedDurations;
    // With f empty everything goes in pass 0. Otherwise f goes first and d second, so that the
    // second pass finds its targets by position after tuplets and durations are in place. Tuplets
    // with articulations give tuplets in pass 0 and articulations in pass 1; articulations alone
    // give them in pass 0 and nothing in pass 1. Pass -1 gives the union.
    if (f == 0) return pass > 0 ? 0 : d;
    if (pass == 0) return f;
    return pass > 0 ? d : (f | d);
}

tbool Glemmoth::SecondPassRequired() const {
    // This must name the same options that fill f in EntryMoveFlags. If one were missing here, the
    // ordinary details would be put off to a second pass that never runs.
    if (m_config.tuplets || m_config.notatedDurations) return 1;
    return (MeasMoveFlags(0) & M::kBeatChart) != 0;
}

// ---- Copy steps ----

tbool Glemmoth::MoveEntry(const TaviEntryPtr& source, TaviEntryPtr& target, twobyte create, twobyte* changed) {
    // The mask follows m_pass, which the copy loop sets, so the same entry pair is handled with
    // different kinds in each pass. An empty mask counts as success.
    const uint64_t mask = EntryMoveFlags(m_pass);
    if (mask == 0) return 1;
    twobyte frameChanged = 0;
    // Two change flags are passed: changed belongs to the whole pass and later decides on
    // rebeaming, while frameChanged concerns this entry and decides whether its frame has to be
    // saved.
    const tbool copied = target.CopyEntryDetails(mask, source, create, m_config.attributeOption, changed, &frameChanged,
                                                 m_config.mirrorMissing);
    if (!copied || !frameChanged) return copied;
    if (target.GetTGFPtr().SaveTGF()) return 1;
    // An error already raised by the save is kept, since it is more specific; this one is only
    // made when none is pending.
    if (!pException) pException = new TaviSaveEDataFailed("Glemmoth::MoveEntry", kFrameTag);
    ShowPendingError();
    return 0;
}

tbool Glemmoth::MoveMeas(const TaviRegion& source, fourbyte sourceDuration, const TaviRegion& target, fourbyte offset,
                         twobyte create, TaviEnigmaCache& cache) {
    ufourbyte allowed = kAllKinds;
    // Slots may be stored in either order, so the smaller end is the top staff of the target.
    // Whole-measure kinds are tied to it to be written once per measure and not once per staff.
    const bool firstSlot = target.IterSlot() == std::min(target.start.slot, target.end.slot);
    // Restricts only the case of music meeting an empty target cell. An empty source cell still
    // copies all chosen kinds, and even in the restricted case the first staff keeps the
    // whole-measure kinds, which do not depend on a cell's music.
    if (m_config.onlyIntoCellsWithMusic &&
        CellHasMusic(source.Slot2Inst(source.IterSlot()), source.IterMeasure(), &cache) &&
        !CellHasMusic(target.Slot2Inst(target.IterSlot()), target.IterMeasure(), nullptr))
        allowed = firstSlot ? kWholeMeasureKinds : 0;
    ufourbyte mask = allowed & MeasMoveFlags(m_pass);
    if (!firstSlot) mask &= ~kWholeMeasureKinds;
    // Chords of another view were not cached: they cannot be read through the cache.
    if (m_chordsLeftOut) mask &= ~M::kChords;
    // Leaving before the measure is loaded means that a measure with nothing to receive cannot
    // fail the copy.
    if (mask == 0) return 1;
    TaviMeas measure(utwobyte(target.IterMeasure()), 1);
    if (!measure.IsLoaded()) return RaiseLoadFailed("Glemmoth::MoveMeas");
    // A tolerance as long as the source or longer is dropped. With a tolerance of 1024, a source
    // of 4096 uses 1024, but a source of 1024 uses 0.
    const fourbyte tolerance =
        (m_config.useTolerance && m_config.tolerance < sourceDuration) ? fourbyte(m_config.tolerance) : 0;
    return measure.CopyMeasOthers(mask, source, target, cache, offset, tolerance, create, m_config.attributeOption);
}

// ---- Walks ----

twobyte Glemmoth::ProgressStep() const {
    // Without entry details only the first shown layer is walked: one visit stands for every layer.
    return EntryMoveFlags(-1) ? 1 : 4;
}

tbool Glemmoth::ForEachSlotLayer(const TaviRegion& target, tbool allLayers, const SlotLayerVisit& visit) {
    // Measure items are handled with the first shown layer, so one layer is walked even when no
    // entry kinds are chosen. With no layer shown at all there are no visits, and the walk counts
    // as successful.
    const ShownLayers shown = GetShownLayers();
    const twobyte layers = allLayers ? shown.count : std::min<twobyte>(shown.count, 1);
    const twobyte low = std::min(target.start.slot, target.end.slot);
    const twobyte high = std::max(target.start.slot, target.end.slot);
    // Slots count from 1, so lower values are skipped. The int counter can step past the largest
    // twobyte value, which lets the loop end even when high is that value.
    for (int slot = std::max<int>(low, 1); slot <= high; ++slot) {
        for (twobyte i = 0; i < layers; ++i)
            if (!visit(twobyte(slot), shown.layers[i], i == 0)) return 0;
    }
    return 1;
}

bool Glemmoth::CopyFrameEntries(TaviRegion& source, TaviRegion& lookup, twobyte layer, fourbyte accumulated,
                                TaviEnigmaCache* cache, twobyte create, twobyte* changed) {
    const TaviTGFPtr frame = source.CurrTGF(layer, 0);
    // A measure without a frame in this layer has nothing to copy and is not a failure.
    if (!frame.GetTGF()) return true;
    const fourbyte measureOffset = source.IterOffset();
    const twobyte count = std::min(frame.EntryCount(), kMaxEntries);
    for (twobyte slot = 0; slot < count; ++slot) {
        TaviEntryPtr entry = frame.Entry(slot);
        // The region may begin or end inside a measure, so the frame can hold entries outside it;
        // these are passed over.
        if (!entry.IsValid() || !source.ContainsEntry(entry, 1)) continue;
        if (cache) entry.SetCache(cache);
        entry.SetRegion(&source);
        // The sum is the entry's distance from the start of the target. For an entry at 1024 in a
        // source measure at 4096, during the second round of a source 8192 long, it is 4096 + 1024
        // + 8192 = 13312. Grace position, layer and voice must match too, so that a grace note
        // does not land on its main note.
        TaviEntryPtr target = lookup.EntryAt(measureOffset + entry.GetGlobalEllDur() + accumulated, entry.GraceEllDur(),
                                             layer, entry.IsVoice2() ? 1 : 0, 1);
        // Where the target has no entry at that position, the source entry is skipped and the walk
        // goes on.
        if (!target.IsValid()) continue;
        if (!MoveEntry(entry, target, create, changed)) return false;
    }
    return true;
}

bool Glemmoth::CopySlotLayer(TaviRegion& source, fourbyte sourceDura, TaviRegion& target, twobyte slot, twobyte layer,
                             bool firstLayer, TaviEnigmaCache& cache, TaviMassEditProgress& progress, twobyte create,
                             twobyte* changed) {
    const twobyte sourceSlots = twobyte(std::abs(source.end.slot - source.start.slot) + 1);
    const twobyte targetLow = std::min(target.start.slot, target.end.slot);
    // Source staves repeat down the target by remainder. With source slots 3 to 4 and a target
    // starting at slot 5, target slots 5, 6 and 7 take source slots 3, 4 and 3.
    const twobyte sourceSlot = twobyte(std::min(source.start.slot, source.end.slot) + (slot - targetLow) % sourceSlots);
    const uint64_t entryMask = EntryMoveFlags(m_pass);
    // Null when the cache belongs to the current document, so that CopyFrameEntries then attaches
    // no cache to the entries it reads.
    TaviEnigmaCache* entryCache = cache.IsFromCurrentDocument() ? nullptr : &cache;
    if (!target.MoveFirstMeas(slot) || !source.MoveFirstMeas(sourceSlot)) return true;
    // Entry lookups move a region's iterator: they go through a copy so the walk keeps its place.
    TaviRegion lookup(target);
    fourbyte accumulated = 0;
    while (target.IterValid() && source.IterValid()) {
        // Tells how far into the target measure the source measure begins, which matters when
        // their barlines do not coincide. A source measure at 3072 that falls in a target measure
        // starting at 0 gives 3072.
        const fourbyte offset = source.IterOffset() + accumulated - target.IterOffset();
        if (firstLayer && !MoveMeas(source, sourceDura, target, offset, create, cache)) return false;
        if (entryMask && !CopyFrameEntries(source, lookup, layer, accumulated, entryCache, create, changed))
            return false;
        if (!progress.Show(ProgressStep(), target.Slot2Inst(slot), target.IterMeasure(), entryMask ? layer : -1))
            return false;
        // After its last measure the source starts again, and accumulated grows by its whole
        // duration so that positions keep rising. This relies on sourceDura being above 0; with 0
        // the target would never advance.
        if (!source.MoveNextMeas()) {
            source.MoveFirstMeas(sourceSlot);
            accumulated += sourceDura;
        }
        // The target follows the source in time and not measure by measure, so short source
        // measures can visit one long target measure several times. With a source of 8192, the
        // second round begins at 0 + 8192. The loop ends when no such position exists in the
        // target.
        if (!target.MoveToDuraPos(std::max<fourbyte>(0, source.IterOffset() + accumulated))) break;
    }
    return true;
}

// ---- The copy ----

tbool Glemmoth::ProcessTargetWithSource(twobyte create) {
    EREGION selection{};
    if (!CurrentSelection(selection)) {
        TaviAlert::MsgBox(kNoTargetAlertID, 0);
        return 0;
    }
    TaviRegion target;
    target.Init(&selection);
    const TaviPartView current(FX_GetCurrentPartID(kHostInterfaceVersion));
    const TaviPartView sourceView(m_source);
    // Copying a region onto itself is answered as success before any edit is opened, so no undo
    // step appears. A source limited to a single layer is exempt from this shortcut.
    if (!m_source.IsSingleLayer() && SameView(current, sourceView) && m_source == target) return 1;

    // The kinds as the target's document sees them: chords are left out silently when the source
    // lies in another document; only a source in another part of it is announced.
    ufourbyte measMask = MeasMoveFlags(0);
    // The source in its own view: its duration and, from another view, its records cached.
    sourceView.MakeCurrentInFinale();
    // The working copy is set up and its duration measured while the source's view is current; the
    // order of the view switches around these lines matters.
    TaviRegion source(m_source);
    source.InitNull();
    const fourbyte sourceDura = source.SelectedDura();
    TaviEnigmaCache cache(sourceView);
    if (!SameView(current, sourceView)) {
        source.CacheCreate();
        if (measMask & M::kChords) {
            TaviAlert::AlertStrIDCheckAgain(this, nullptr, TaviAlert::kOkOnly, kChordsOtherPartAlertID);
            measMask &= ~M::kChords;
            // MoveMeas builds its mask again from the options and does not see measMask, so the
            // omission has to travel in this member. Each return after this point must reset it,
            // or a later copy would lose its chords too.
            m_chordsLeftOut = 1;
        }
        // Pass -1 caches the entry kinds of both passes now, because the source's view is no
        // longer current once the walk begins.
        source.TGFCacheEntryDetails(EntryMoveFlags(-1), cache);
        source.CacheMeasures(measMask, cache);
    }
    // The edit is opened in the current document, so the target's view must be back before the
    // undo text is made and the edit starts.
    current.MakeCurrentInFinale();

    eUniChar16 undo[kUndoUnits] = {};
    GetUndoString(undo, kUndoUnits, target, kBaseID);
    if (!StartEdit(undo)) {
        m_chordsLeftOut = 0;
        return 0;
    }
    tbool ok = 1;
    // Runs inside the edit just opened, hence the 0: clearing and copying are undone as one step,
    // and a failed clear skips the copy and cancels the whole edit.
    if (m_config.clearFirst) ok = ProcessTargetWithoutSource(kClear, 0);
    ufourbyte measMaskUsed = 0;
    // An empty source copies nothing, and the repetition in CopySlotLayer could not advance with
    // it. The edit still ends normally, keeping whatever clearFirst has done.
    if (ok && sourceDura > 0) {
        TaviMassEditProgress progress(&target, 0);
        measMaskUsed = MeasMoveFlags(0);
        // The member itself is the loop counter because the mask builders, MoveEntry and MoveMeas
        // read it. It is set back to 0 after the loop.
        for (m_pass = 0; ok && m_pass <= (SecondPassRequired() ? 1 : 0); ++m_pass) {
            twobyte changed = 0;
            const tbool allLayers = EntryMoveFlags(m_pass) != 0;
            ok = ForEachSlotLayer(target, allLayers, [&](twobyte slot, twobyte layer, bool first) {
                return CopySlotLayer(source, sourceDura, target, slot, layer, first, cache, progress, create, &changed);
            });
            // Rebeaming happens at the end of each pass that changed something, so a second pass
            // meets measures that are already rebeamed.
            if (ok && changed && m_config.rebeam) ok = RebeamTarget(target);
        }
        m_pass = 0;
        // Errors left by the walk or by the rebeaming are shown here, and a pending error turns
        // the result into a failure.
        if (ShowPendingError()) ok = 0;
        progress.End(!ok);
    }
    // The mask stays 0 when no copy took place, so the layout is updated only if multimeasure
    // rests were really among the copied kinds.
    if (ok && (measMaskUsed & M::kMultimeasureRest)) FX_UpdateLayout(1, 0, kHostInterfaceVersion);
    if (ok) FX_RedrawMusic(&target, kHostInterfaceVersion);
    // Called while the edit is still open, and after a failure as well, before the edit is ended
    // or cancelled.
    if (m_config.lyrics) RunUpdateLyrics();
    if (ok)
        FX_EndFinaleEdit(kHostInterfaceVersion);
    else
        FX_CancelFinaleEdit(kHostInterfaceVersion);
    current.MakeCurrentInFinale();
    m_chordsLeftOut = 0;
    return ok;
}

// ---- Clear and relink ----

bool Glemmoth::AcceptRelinkChoice() {
    const bool frozen = m_config.stemBeamGroup && m_config.frozenStems;
    const bool offsets = m_config.horizontalOffsets != 0;
    // The question comes up only when exactly one of frozen stems and horizontal offsets would be
    // relinked. Frozen stems count only while their group is switched on: if the group is off and
    // offsets are on, the user is asked.
    if (frozen == offsets) return true;
    return TaviAlert::AlertStrIDCheckAgain(this, nullptr, TaviAlert::kYesNo, kRelinkMismatchAlertID) == TaviAlert::kYes;
}

bool Glemmoth::ClearSlotLayer(ProcessTargetWithoutSourceCommand command, TaviRegion& target, twobyte slot,
                              twobyte layer, bool firstLayer, TaviMassEditProgress& progress, twobyte* changed) {
    // Clear and relink need no order between kinds, so a single walk takes the union of both
    // passes.
    const uint64_t entryMask = EntryMoveFlags(-1);
    for (tbool valid = target.MoveFirstMeas(slot); valid; valid = target.MoveNextMeas()) {
        // Measure items are handled once per staff and measure, together with the first shown
        // layer; the other layers bring only their entries.
        if (firstLayer && !ProcessTargetMeas(command, target)) return false;
        if (entryMask) {
            const TaviTGFPtr frame = target.CurrTGF(layer, 0);
            const twobyte count = frame.GetTGF() ? std::min(frame.EntryCount(), kMaxEntries) : twobyte(0);
            for (twobyte at = 0; at < count; ++at) {
                TaviEntryPtr entry = frame.Entry(at);
                if (!entry.IsValid() || !target.ContainsEntry(entry, 1)) continue;
                entry.SetRegion(&target);
                if (!ProcessTargetEntry(command, entry, changed)) return false;
            }
        }
        if (!progress.Show(ProgressStep(), target.Slot2Inst(slot), target.IterMeasure(), entryMask ? layer : -1))
            return false;
    }
    return true;
}

tbool Glemmoth::ProcessTargetWithoutSource(ProcessTargetWithoutSourceCommand command, twobyte ownEdit) {
    EREGION selection{};
    if (!CurrentSelection(selection)) {
        TaviAlert::MsgBox(kNoClearTargetAlertID, 0);
        return 0;
    }
    // Asked before an edit is opened, so answering No leaves nothing to cancel.
    if (command == kRelink && !AcceptRelinkChoice()) return 0;
    TaviRegion target;
    target.Init(&selection);
    const TaviPartView current(FX_GetCurrentPartID(kHostInterfaceVersion));
    // Without its own edit this runs as the clearing step of a copy. The caller then owns the edit
    // and does the redrawing, ending or cancelling, and a failure is only reported back.
    if (ownEdit) {
        eUniChar16 undo[kUndoUnits] = {};
        GetUndoString(undo, kUndoUnits, target, command == kRelink ? kRelinkUndoID : kClearUndoID);
        if (!StartEdit(undo)) return 0;
    }
    twobyte changed = 0;
    tbool ok = 1;
    {
        // The inner block ends the life of the progress before the target is rebeamed.
        TaviMassEditProgress progress(&target, 0);
        ok = ForEachSlotLayer(target, EntryMoveFlags(-1) != 0, [&](twobyte slot, twobyte layer, bool first) {
            return ClearSlotLayer(command, target, slot, layer, first, progress, &changed);
        });
        if (ShowPendingError()) ok = 0;
        progress.End(!ok);
    }
    // Only clearing sets changed, so relinking never leads to rebeaming. A refused rebeam is shown
    // here because the check after the walk has already passed.
    if (ok && changed && m_config.rebeam && !RebeamTarget(target)) {
        ShowPendingError();
        ok = 0;
    }
    if (ok && ownEdit) FX_RedrawMusic(&target, kHostInterfaceVersion);
    if (m_config.lyrics) RunUpdateLyrics();
    if (!ownEdit) return ok;
    if (ok)
        FX_EndFinaleEdit(kHostInterfaceVersion);
    else
        FX_CancelFinaleEdit(kHostInterfaceVersion);
    current.MakeCurrentInFinale();
    return ok;
}

tbool Glemmoth::ProcessTargetEntry(ProcessTargetWithoutSourceCommand command, TaviEntryPtr& entry,
                                   twobyte* changed) const {
    static constexpr const char* kWhere = "tbool Glemmoth::ProcessTargetEntry(const "
                                          "ProcessTargetWithoutSourceCommand, TaviEntryPtr &, tbool *) const";
    const uint64_t mask = EntryMoveFlags(-1);
    if (mask == 0) return 1;
    tbool ok = 0;
    if (command == kRelink) {
        ok = entry.RelinkEntryDetails(mask, m_config.relinkOptionNegated ? 0 : 1);
        // A failure that left no error gets a general one, so that the user is told something when
        // the walk stops.
        if (!ok && !pException) pException = new TaviAppError(kWhere, "");
    } else {
        twobyte deleted = 0, entryChanged = 0;
        ok = entry.ClearEntryDetails(mask, deleted, nullptr, &entryChanged);
        // The frame is saved only if details were deleted or the entry itself changed; entries
        // that had nothing to clear cost no save and do not cause rebeaming.
        if (ok && (deleted || entryChanged)) {
            if (changed) *changed = 1;
            if (!entry.GetTGFPtr().SaveTGF()) {
                if (!pException) pException = new TaviSaveEDataFailed("Glemmoth::ClearEntry", kFrameTag);
                ShowPendingError();
                return 0;
            }
        }
        if (!ok && !pException) pException = new TaviAppError(kWhere, "Clear Entry Details failed.");
    }
    if (!ok) ShowPendingError();
    return ok;
}

tbool Glemmoth::ProcessTargetMeas(ProcessTargetWithoutSourceCommand command, const TaviRegion& region) const {
    TaviMeas measure(utwobyte(region.IterMeasure()), 1);
    if (!measure.IsLoaded()) return RaiseLoadFailed("Glemmoth::ClearMeas");
    const ufourbyte mask = MeasMoveFlags(0);
    if (mask == 0) return 1;
    if (command == kRelink) return measure.RelinkMeasOthers(mask, region, m_config.relinkOptionNegated ? 0 : 1);
    return measure.ClearMeasOthers(mask, region);
}

// ---- Source ----

void Glemmoth::SetSourceRegion(const EREGION* region) {
    // The old description goes first. With a null region the stored source itself stays, but
    // without a description, so VerifyRegion will not match it against a non-empty one.
    m_sourceDesc[0] = 0;
    if (!region) return;
    m_source = TaviRegion();
    m_source.Init(region);
    m_sourceStored = 1;
    const ShownLayers shown = GetShownLayers();
    // With exactly one layer shown, the source is bound to that layer from now on, even if other
    // layers are shown when the copy is made.
    if (shown.count == 1) m_source.SetSingleLayer(shown.layers[0]);
    // This text also serves as the record of the source's state: VerifyRegion describes the source
    // again and compares. Both buffers therefore have the same size, terminator included.
    m_source.GetDesc(m_sourceDesc, kDescUnits + 1, 1);
}

bool Glemmoth::SourceInCurrentView() const {
    if (!m_sourceStored || FX_GetCurrentEnigmaDocument(kHostInterfaceVersion) != m_source.GetDocumentID()) return false;
    return SameView(TaviPartView(FX_GetCurrentPartID(kHostInterfaceVersion)), TaviPartView(m_source));
}

void Glemmoth::ForgetSourceDescription(OpaqueCocoaWindow* window) {
    m_sourceDesc[0] = 0;
    ShowSourceRegion(window);
}

void Glemmoth::GetSourceRegion(OpaqueCocoaWindow* window) {
    EREGION selection{};
    // A selection replaces the source. Without one, a source taken earlier stays stored and only
    // loses its description; the alert appears only when there is no source at all.
    if (CurrentSelection(selection))
        SetSourceRegion(&selection);
    else if (m_sourceStored)
        m_sourceDesc[0] = 0;
    else
        TaviAlert::AlertStrIDCheckAgain(this, window, TaviAlert::kOkOnly, kNoSourceAlertID);
    ShowSourceRegion(window);
}

tbool Glemmoth::VerifyRegion(OpaqueCocoaWindow* window) {
    if (!m_sourceStored) return 0;
    const TaviPartView view(m_source);
    if (!view.DoesThisPartExist()) {
        TaviAlert::MsgBox(kSourceGoneAlertID, 0);
        ForgetSourceDescription(window);
        return 0;
    }
    eUniChar16 now[kDescUnits + 1] = {};
    DescribeSource(now, kDescUnits + 1);
    if (pException) {
        const bool unreadable = pException->GetCode() == kTaviLoadEDataFailed;
        // A load failure means the source can no longer be read and is reported like a missing
        // part. The error is deleted and set to null so that it is not shown a second time; other
        // errors are shown as they are.
        if (unreadable) {
            delete pException;
            pException = nullptr;
            TaviAlert::MsgBox(kSourceGoneAlertID, 0);
        } else {
            ShowPendingError();
        }
        ForgetSourceDescription(window);
        return 0;
    }
    if (SameText(now, m_sourceDesc, kDescUnits + 1)) return 1;
    // With linked parts a changed source is refused outright, without the choice to continue. The
    // description is kept, so the next try makes the same comparison.
    if (HasLinkedParts(m_source)) {
        TaviAlert::MsgBox(kSourceChangedPartsAlertID, 0);
        return 0;
    }
    // Yes accepts the change for this copy but does not store the new description; No clears the
    // description and stops the copy.
    if (TaviAlert::AlertStrIDCheckAgain(this, window, TaviAlert::kYesNo, kSourceChangedAlertID) == TaviAlert::kYes)
        return 1;
    ForgetSourceDescription(window);
    return 0;
}

tbool Glemmoth::OnGo(OpaqueCocoaWindow* window, bool& dismissed) {
    if (!m_sourceStored) {
        TaviAlert::AlertStrIDCheckAgain(this, window, TaviAlert::kOkOnly, kNoSourceAlertID);
        return 0;
    }
    if (!VerifyRegion(window)) return 0;
    const tbool ok = ProcessTargetWithSource(m_config.onlyUpdateExisting ? 0 : 1);
    // Only the flag is set here; closing is left to the caller. Without a window there is nothing
    // to close, so the option has no effect.
    if (ok && m_config.closeAfterCopy && window) dismissed = true;
    return ok;
}

tbool Glemmoth::OnClear(OpaqueCocoaWindow*) {
    return ProcessTargetWithoutSource(kClear, 1);
}

tbool Glemmoth::OnRelink(OpaqueCocoaWindow*) {
    return ProcessTargetWithoutSource(kRelink, 1);
}

twobyte Glemmoth::DoDialog(EREGION* selection, EREGION* wholeDocument) {
    SetSourceRegion(selection);
    return TaviModeless::DoDialog(selection, wholeDocument);
}

twobyte Glemmoth::ReInvoke() {
    // Holding Shift takes a new source without copying or opening the window. The null window
    // makes the display fall back to the one already shown.
    if (TaviUtil::ZEPH_ShiftStateRealtime() && m_config.shiftTakesSource) {
        GetSourceRegion(nullptr);
        return 1;
    }
    bool dismissed = false;
    OpaqueCocoaWindow* window = ShownWindow();
    // OnGo runs only if the option is set. A refused, cancelled or failed copy falls through and
    // brings the window back.
    if (m_config.reinvokeCopies && OnGo(window, dismissed)) {
        // Ending the window deletes this object: nothing of it is touched afterwards.
        if (dismissed) Dismiss(window);
        return 1;
    }
    ShowTaviDialog();
    return 0;
}
