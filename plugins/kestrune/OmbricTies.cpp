// The two tie commands: arpeggiated ties (each note of the selection tied to the next note of the
// same pitch, across the entries between them) and laissez-vibrer ties (short open ties to the
// right of each note, or, on a selection without notes, from the last notes before it through the
// selected measures).
//
// Ties that the host cannot draw between distant notes are slur-shaped smart shapes placed where
// the host would put a tie: type 1 curves over, type 0 under. Each new shape replaces the one an
// earlier run left for the same tie (OmbricEarlierShapes), so running a command twice does not
// double its shapes, and the shapes of other notes, other layers and the user stay.
#include "Ombric.h"

#include "entries/TaviEntryMetrics.h"
#include "entries/TaviEntryPtr.h"
#include "entries/TaviNotePtr.h"
#include "entries/TaviTGFPtr.h"
#include "entries/TaviTie.h"
#include "host/functions.h"
#include "host/tags.h"
#include "markings/TaviSmartShape.h"
#include "runtime/TaviException.h"
#include "score/TaviMeas.h"
#include "score/TaviRegion.h"

#include <algorithm>

namespace {

// Slur types that draw a tie-shaped curve over and under the notes.
constexpr twobyte kSlurUnder = 0;
constexpr twobyte kSlurOver = 1;
// Horizontal room (EVPU) an open tie reaches beyond its entry's right edge.
constexpr twobyte kOpenTieReach = 48;

// The halves of a packed offset: horizontal in the low, vertical in the high 16 bits.
twobyte OffsetX(fourbyte packed) {
    return twobyte(utwobyte(ufourbyte(packed) & 0xFFFF));
}
twobyte OffsetY(fourbyte packed) {
    return twobyte(utwobyte(ufourbyte(packed) >> 16));
}

// Where the pieces of a shape broken over a system end and start again, as the document's tie
// options place a broken tie's ends, both at height y.
void SetTieContinuations(TaviSmartShape& shape, const TaviTiePrefs& prefs, twobyte y) {
    const EDTTiePrefs& options = prefs.Options();
    const twobyte systemEnd = options.systemEndHoriz;
    const twobyte systemStart = options.systemStartHoriz;
    shape.SetPositionLeftCont(systemEnd, y);
    shape.SetPositionRightCont(twobyte(systemStart - twobyte(prefs.GetItem41Value())), y);
}

// Commits a new shape in place of the one an earlier run left for the same tie; a failure leaves
// a create error with where.
tbool CommitNewShape(TaviSmartShape& shape, OmbricEarlierShapes& earlier, const char* where) {
    if (!earlier.RemoveSameAs(shape, where)) return 0;
    if (shape.Commit()) return 1;
    return TaviCreateEDataFailed(where, tag::SmartShape).Raise();
}

// The work region as a region of the current document.
TaviRegion RegionOf(const EREGION& area) {
    TaviRegion region;
    region.Init(&area);
    return region;
}

// The horizontal end (EVPU from the entry) of an open tie on entry: a little beyond the right edge
// of the entry's extent, measured from the left of its stem (stem down) or of its noteheads.
twobyte OpenTieEndX(const TaviEntryPtr& entry) {
    const TaviEntryMetrics metrics(entry, 0);
    ERECT extent{};
    metrics.AbsExtentRect(extent);
    const ERECT notes = metrics.Block().head.noteRect;
    const ERECT stem = metrics.Block().head.stemRect;
    const fourbyte left = (notes.top > stem.top || notes.bottom >= stem.bottom) ? stem.left : notes.left;
    const fourbyte scale = metrics.Measure().Block().scale18;
    return twobyte(extent.right + kOpenTieReach - twobyte(TaviAbsWithScale(left, scale)));
}

// A tie-shaped slur from note to target, over when the start tie runs on the stem's side of an
// up-stemmed entry (or away from the stem of a down-stemmed one), else under.
tbool SetArpeggiatedTie(const TaviNotePtr& note, const TaviNotePtr& target, const TaviTiePrefs& prefs,
                        OmbricEarlierShapes& earlier, const char* where) {
    const TaviEntryPtr& from = note.GetEntryPtr();
    const TaviEntryPtr& to = target.GetEntryPtr();
    const TaviTie start(note, 0, 1);
    const TaviTie end(target, 1, 1);
    const bool stemUp = from.StemDirection(0) == 1;
    const twobyte type = stemUp == bool(start.IsDirectionSameAsStem()) ? kSlurOver : kSlurUnder;
    TaviSmartShape shape;
    shape.InitializeForType(type);
    shape.SetLeftGlobalEDUEndpoint(note.Inst(), from.GetTGFPtr().GetTGF()->measure, from.GetGlobalEllDur(), 0);
    shape.SetRightGlobalEDUEndpoint(target.Inst(), to.GetTGFPtr().GetTGF()->measure, to.GetGlobalEllDur(), 0);
    const twobyte direction = twobyte(2 - type);
    const fourbyte startOffset = start.GetRelativeOffsetFromNotehead(direction, 1, 0);
    const fourbyte endOffset = end.GetRelativeOffsetFromNotehead(direction, 1, 0);
    const twobyte y = OffsetY(startOffset);
    shape.SetPosition(OffsetX(startOffset), y, OffsetX(endOffset), y);
    SetTieContinuations(shape, prefs, y);
    return CommitNewShape(shape, earlier, where);
}

// Where the open ties of the measure pass run: from (leftMeasure, leftPos) to (rightMeasure,
// rightPos); single: one tie reaches the selection's end and starts at its note.
struct OpenTieSpan {
    bool single = false;
    twobyte leftMeasure = 0;
    fourbyte leftPos = 0;
    twobyte rightMeasure = 0;
    fourbyte rightPos = 0;
};

// One open tie per note of entry over span.
tbool SetOpenTiesOf(const TaviEntryPtr& entry, const OpenTieSpan& span, const TaviTiePrefs& prefs,
                    OmbricEarlierShapes& earlier) {
    static constexpr const char* kWhere =
        "virtual tbool Ombric::ProcessMeas(const twobyte, const twobyte, const twobyte, const CMPER)";
    twobyte startX = 0;
    if (!span.single) {
        startX = twobyte(TaviMeas(utwobyte(span.leftMeasure), 1).TotalBackSpaceExtra() -
                         TaviMeas(utwobyte(span.rightMeasure), 1).TotalFrontSpaceExtra());
    }
    for (twobyte slot = 0; slot < entry.GetNoteCount(); ++slot) {
        const TaviNotePtr note(slot, entry);
        const TaviTie start(note, 0, 0);
        const twobyte direction = start.Direction();
        TaviSmartShape shape;
        shape.InitializeForType(direction == TaviTie::kOver ? kSlurOver : kSlurUnder);
        shape.SetLeftGlobalEDUEndpoint(note.Inst(), span.leftMeasure, span.leftPos, 0);
        shape.SetRightGlobalEDUEndpoint(note.Inst(), span.rightMeasure, span.rightPos, 0);
        const fourbyte offset = start.GetRelativeOffsetFromNotehead(direction, 1, 0);
        const twobyte y = OffsetY(offset);
        shape.SetPosition(startX, y, 0, y);
        SetTieContinuations(shape, prefs, y);
        if (!CommitNewShape(shape, earlier, kWhere)) return 0;
    }
    return 1;
}

// The open ties from the last note entries (both voices) of layer before the work region.
tbool SetOpenTiesFromLayer(const EREGION& work, twobyte staff, twobyte layer, const OpenTieSpan& span,
                           const TaviTiePrefs& prefs, OmbricEarlierShapes& earlier) {
    twobyte found = 0;
    fourbyte foundPos = -1;
    if (!TaviMeas(utwobyte(work.start.meas), 1)
             .FindClosestPreviousNotePosition(staff, work.start.pos, layer, 1, found, foundPos))
        return 1;
    const TaviTGFPtr frame(staff, found, layer, 0);
    for (const twobyte voice2 : {0, 1}) {
        const twobyte slot = frame.EntrySlotForDuraPosV1V2Check(foundPos, 0, 1, voice2, 0, 1);
        const TaviEntryPtr entry = frame.Entry(slot);
        if (!entry.IsNote() || entry.IsVoice2() != bool(voice2)) continue;
        if (!SetOpenTiesOf(entry, span, prefs, earlier)) return 0;
    }
    return 1;
}

} // namespace

// ---- Arpeggiated ties ----

twobyte Ombric::ProcessEntryForArpeggiatedTies(EXTGF2005a* frame, EXENTRY* entry, twobyte* changed) {
    static constexpr const char* kWhere =
        "tbool Ombric::ProcessEntryForArpeggiatedTies(EXTGF2005a *, EXENTRY *, tbool *)";
    const TaviEntryPtr current(entry, frame);
    if (!current.IsNote()) return 1;
    TaviTiePrefs prefs;
    prefs.Load();
    // A target just after the selection's end still counts as inside.
    TaviRegion extended = RegionOf(WorkRegion());
    extended.AddEDUToEndAndExtendIfNeeded();
    for (twobyte slot = 0; slot < current.GetNoteCount(); ++slot) {
        TaviNotePtr note(slot, current);
        if (note.GetNote().flags & kNoteTieStart) continue;
        TaviNotePtr target = note.TiedToNote(1);
        if (!target.IsValid() || !extended.ContainsEntry(target.GetEntryPtr(), 0)) continue;
        if (current.IsGrace()) {
            // Grace notes take real ties: both flags set in the loaded frames.
            note.SetFlags(note.GetNote().flags | kNoteTieStart);
            target.SetFlags(target.GetNote().flags | kNoteTieEnd);
            // The target's frame in a later measure is not the walk's to save: it is saved here,
            // and a failure is reported like any other write of the command.
            if (!target.GetEntryPtr().HasSameTGF(current) && !target.GetEntryPtr().GetTGFPtr().SaveTGF())
                return TaviSaveEDataFailed(kWhere, MakeTag("aTGF")).Raise();
            *changed = 1;
            continue;
        }
        if (!SetArpeggiatedTie(note, target, prefs, m_earlierShapes, kWhere)) return 0;
    }
    return 1;
}

// ---- Laissez-vibrer ties: the entry pass ----

twobyte Ombric::ProcessEntryForLaissezVibrer(EXTGF2005a* frame, EXENTRY* entry, twobyte*) {
    static constexpr const char* kWhere =
        "tbool Ombric::ProcessEntryForLaissezVibrer(EXTGF2005a *, EXENTRY *, tbool *)";
    const TaviEntryPtr current(entry, frame);
    if (!current.IsNote() || current.IsGrace()) return 1;
    const twobyte endX = OpenTieEndX(current);
    TaviTiePrefs prefs;
    prefs.Load();
    const twobyte measure = current.GetTGFPtr().GetTGF()->measure;
    const fourbyte position = current.GetGlobalEllDur();
    for (twobyte slot = 0; slot < current.GetNoteCount(); ++slot) {
        const TaviNotePtr note(slot, current);
        if (note.GetNote().flags & kNoteTieStart) continue;
        const TaviTie start(note, 0, 0);
        const bool over = start.Direction() == TaviTie::kOver;
        TaviSmartShape shape;
        shape.InitializeForType(over ? kSlurOver : kSlurUnder);
        shape.SetLeftGlobalEDUEndpoint(note.Inst(), measure, position, 0);
        shape.SetRightGlobalEDUEndpoint(note.Inst(), measure, position, 0);
        const fourbyte offset = start.GetRelativeOffsetFromNotehead(over ? TaviTie::kOver : TaviTie::kUnder, 1, 1);
        shape.SetPosition(OffsetX(offset), OffsetY(offset), endX, OffsetY(offset));
        if (!CommitNewShape(shape, m_earlierShapes, kWhere)) return 0;
        m_laissezVibrerSet = 1;
    }
    return 1;
}

// ---- Laissez-vibrer ties: the measure pass ----

twobyte Ombric::ProcessMeas(twobyte, twobyte staff, twobyte measure, utwobyte) {
    if (CommandIndex() != kLaissezVibrer) return 1;
    const TaviRegion region = RegionOf(WorkRegion());
    const twobyte first = region.start.meas;
    const fourbyte firstPos = region.start.pos;
    const twobyte last = region.end.meas;
    // The last measure of a region of several measures is where the ties end, not start.
    if (measure > first && measure >= last) return 1;
    twobyte found = 0;
    fourbyte foundPos = -1;
    if (!TaviMeas(utwobyte(first), 1).FindClosestPreviousNotePosition(staff, firstPos, -1, 1, found, foundPos))
        return 1;
    OpenTieSpan span;
    span.single = SkipOptions() || first == last;
    const fourbyte duration = region.DuraOfMeas(measure);
    if (span.single) {
        span.leftPos = firstPos + duration - region.DuraOfMeas(first);
        // A selection up to the end of its last measure ends there, not at the open-ended mark.
        span.rightPos = std::min(region.EndDuraOfMeas(last, 1), region.DuraOfMeas(last));
    } else {
        span.leftPos = duration;
        span.rightPos = 0;
    }
    if (span.leftPos < 0 || duration < span.rightPos) return 1;
    span.leftMeasure = measure;
    span.rightMeasure = std::min(twobyte(measure + 1), last);
    TaviTiePrefs prefs;
    prefs.Load();
    const twobyte layers = FX_GetMaxLayers(kHostInterfaceVersion);
    for (twobyte layer = 0; layer < layers; ++layer) {
        if (!FX_GetShowLayer(layer, kHostInterfaceVersion)) continue;
        if (!SetOpenTiesFromLayer(WorkRegion(), staff, layer, span, prefs, m_earlierShapes)) return 0;
    }
    return 1;
}
