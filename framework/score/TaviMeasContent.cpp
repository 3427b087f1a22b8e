// The music of a measure: whether staves and stacks of staves are empty or equal to another
// measure's, how the measure breaks a multimeasure rest, whether its staves are standard ones and
// where the closest earlier note lies.
#include "entries/TaviEntryPtr.h"
#include "entries/TaviTGFPtr.h"
#include "host/functions.h"
#include "markings/TaviScoreExpr.h"
#include "markings/TaviTextExpression.h"
#include "markings/TaviTextExpressionMarkers.h"
#include "records/TaviGfhold.h"
#include "score/TaviMeas.h"
#include "score/TaviPartView.h"
#include "score/TaviRegion.h"
#include "score/TaviRepeat.h"
#include "score/TaviStaff.h"
#include "score/TaviStaffStyle.h"
#include "score/TaviStaffSystem.h"

#include <algorithm>

namespace {

// Alternate notation types of a staff (TaviStaff::AltNotationType) that these rules name: types 1
// and 3 always draw music, 4 and 6 never match another measure's music, 5 shows no rest.
constexpr twobyte kAltType1 = 1;
constexpr twobyte kAltType3 = 3;
constexpr twobyte kAltType4 = 4;
constexpr twobyte kAltType5 = 5;
constexpr twobyte kAltType6 = 6;

// Flag word 0 bits that separate two measures: a text repeat and the two repeat barlines.
constexpr utwobyte kMeas0BackwardRepeat = 0x0004;
constexpr utwobyte kMeas0ForwardRepeat = 0x0008;
// Unlike the two repeat bits, this one plays no part in IsInstEqual; only RepeatBreaks reads it,
// and only while 0x0004 is clear.
constexpr utwobyte kMeas0BarlineBreak = 0x0002;

constexpr twobyte kLastSlot = 0x7FFF;
constexpr twobyte kLastIncidence = 0x7FFF;
// With every bit set this also serves as a signal: BreaksMMRest compares the result of
// ExpressionBreaks with it for equality, so ExpressionBreaks must not build the same value out of
// ordinary breaks.
constexpr twobyte kNoMMRestAtAll = TaviMeas::kBreakBefore | TaviMeas::kBreakAfter | TaviMeas::kNoMMRest;

twobyte MaxLayers() {
    return FX_GetMaxLayers(kHostInterfaceVersion);
}

// The staves of the slots of a region (list 0 and every slot for null), up to the first slot
// without staff; visit answers false to stop the walk, which then answers false.
template <class Visit> bool AllStavesOf(const TaviDoc& document, const EREGION* region, Visit visit) {
    const utwobyte list = region ? region->start.iuList : 0;
    // Slots count from 1, so a region that starts at slot 0 is walked from slot 1.
    const int first = region ? std::max<int>(region->start.slot, 1) : 1;
    const int last = region ? region->end.slot : kLastSlot;
    // The counter is an int because last can be 0x7FFF: a twobyte could not step past it to end
    // the loop.
    for (int slot = first; slot <= last; ++slot) {
        const twobyte staff = document.SlotToInst(twobyte(slot), list);
        // Running out of staves counts as success, so a list without staves makes both
        // IsStackEmpty and IsStackEqual answer true.
        if (staff == 0) return true;
        if (!visit(staff)) return false;
    }
    return true;
}

// Whether a frame shows something in a voiced part: a rest-only frame, or a note that the part
// shows.
bool ShowsInVoicedPart(const TaviTGFPtr& frame) {
    bool anyNote = false;
    for (twobyte slot = 0; slot < frame.EntryCount(); ++slot) {
        const TaviEntryPtr entry = frame.Entry(slot);
        if (!entry.IsNote()) continue;
        anyNote = true;
        if (entry.NumVisibleNotesInPart() > 0) return true;
    }
    // A frame without entries shows nothing, and neither does one whose notes are all hidden in
    // the part; rests count only when there is no note beside them.
    return frame.EntryCount() > 0 && !anyNote;
}

} // namespace

// The staff read at the start of each staff-style span of the measure: a span ends where an
// assignment of the staff in force ends inside the measure or just before one starts there.
template <class Visit> void TaviMeas::VisitStyleSpans(twobyte staff, Visit visit) const {
    const TaviDocSwitch inDocument(*this);
    const fourbyte duration = GetMeasureDuration(staff, MeasNum());
    // The first span is visited whatever the duration. With a duration of 4096 and an assignment
    // ending at 1023, visit sees the staff at 0 and at 1024. StyleSpanEnd never answers less than
    // pos, so pos grows with each turn and the walk ends.
    for (fourbyte pos = 0;;) {
        if (!visit(TaviStaff(utwobyte(staff), MeasNum(), pos))) return;
        const fourbyte end = StyleSpanEnd(staff, pos);
        if (end == kEndOfMeasure || end + 1 >= duration) return;
        pos = end + 1;
    }
}

// Takes the nearest boundary at or after pos over all assignments of the staff, or kEndOfMeasure
// when none falls inside the measure. From pos 0, an assignment that ends here at 2047 and another
// that starts at 1024 give 1023; from 1024 the first one gives 2047.
fourbyte TaviMeas::StyleSpanEnd(twobyte staff, fourbyte pos) const {
    fourbyte end = kEndOfMeasure;
    TaviStaffStyleAssign assignment(utwobyte(staff), 0, TaviStaffStyleAssign::kModeAll, 0, nullptr, nullptr);
    for (twobyte inci = 0; inci < kLastIncidence && assignment.LoadInci(inci); ++inci) {
        const EXMEASRANGE range = assignment.Range();
        const bool startsLater = range.startMeas == MeasNum() && range.startPos > pos;
        // An assignment that starts exactly at pos counts as begun, so its end can close the span
        // that it opens.
        const bool startedBefore = range.startMeas < MeasNum() || (range.startMeas == MeasNum() && !startsLater);
        if (startsLater) end = std::min(end, fourbyte(range.startPos - 1));
        // Only an end in this measure matters; an assignment that runs on into a later measure
        // sets no boundary here.
        if (startedBefore && range.endMeas == MeasNum() && range.endPos >= pos) end = std::min(end, range.endPos);
    }
    return end;
}

tbool TaviMeas::HasEntries(twobyte staff) const {
    const TaviGfhold cell = Cell(staff);
    if (!cell.IsLoaded()) return 0;
    // Outside a voiced staff of the current part a frame is enough, whatever it holds. On a voiced
    // staff the frames must be read, because their notes may all belong to another part.
    if (!TaviStaffView::CurrPartForDoc(GetDocumentID()).IsVoicedStaff(staff)) return cell.HasFrame();
    const TaviDocSwitch inDocument(*this);
    for (twobyte layer = 0; layer < MaxLayers(); ++layer) {
        if (cell.FrameID(layer) == 0) continue;
        const TaviTGFPtr frame(staff, MeasNum(), layer, GetDocumentID());
        if (ShowsInVoicedPart(frame)) return 1;
    }
    return 0;
}

// Staff styles are judged before entries. One span of type 1 or 3 makes the measure not empty even
// without a frame; if every span is blank, it is empty even with notes. In a mixed case, such as
// one blank and one normal span, HasEntries decides.
tbool TaviMeas::IsInstEmpty(twobyte staff) const {
    const TaviDocSwitch inDocument(*this);
    bool blank = true, neverEmpty = false;
    VisitStyleSpans(staff, [&](const TaviStaff& span) {
        const twobyte type = span.AltNotationType();
        if (type == kAltType1 || type == kAltType3) {
            neverEmpty = true;
            return false;
        }
        blank = blank && span.IsAltNotationBlankInAllLayers();
        return true;
    });
    if (neverEmpty) return 0;
    return blank || !HasEntries(staff);
}

// Here the question is whether notes would be seen. If every span is hidden or of type 5, the
// staff agrees to the rest even when it holds notes; a single visible span of another type makes
// HasEntries decide.
tbool TaviMeas::CanInstShowMMRest(twobyte staff) const {
    const TaviDocSwitch inDocument(*this);
    bool refuses = false, shows = false;
    VisitStyleSpans(staff, [&](const TaviStaff& span) {
        const twobyte type = span.AltNotationType();
        if (type == kAltType1 || type == kAltType3 || type == kAltType4) {
            refuses = true;
            return false;
        }
        if (!span.IsHidden() && type != kAltType5) shows = true;
        return true;
    });
    if (refuses) return 0;
    return !shows || !HasEntries(staff);
}

// Stops at the first staff that is not empty.
tbool TaviMeas::IsStackEmpty(const EREGION* region) const {
    return AllStavesOf(*this, region, [&](twobyte staff) { return IsInstEmpty(staff) != 0; });
}

tbool TaviMeas::IsStackEqual(const TaviMeas& other, const EREGION* region) const {
    return AllStavesOf(*this, region, [&](twobyte staff) { return IsInstEqual(other, staff) != 0; });
}

tbool TaviMeas::IsInstEqual(const TaviMeas& other, twobyte staff) const {
    // The fields are compared as stored, not as a total duration, so 4 beats of 1024 and 2 beats
    // of 2048 differ although both last 4096.
    if (beats != other.beats || divBeat != other.divBeat) return 0;
    if (MeasNum() != other.MeasNum()) {
        // Only the sides that face each other count. For measures 4 and 5, a forward repeat on 5
        // or a backward repeat on 4 separates them, while a forward repeat on 4 does not; a text
        // repeat on either one does.
        const TaviMeas& later = MeasNum() > other.MeasNum() ? *this : other;
        const TaviMeas& earlier = MeasNum() > other.MeasNum() ? other : *this;
        if (later.measFlags0 & (kMeas0TextRepeats | kMeas0ForwardRepeat)) return 0;
        if (earlier.measFlags0 & (kMeas0TextRepeats | kMeas0BackwardRepeat)) return 0;
    }
    if (KeyWord(staff) != other.KeyWord(staff)) return 0;
    // Notation that draws no notes of its own decides without looking at the frames.
    int spans = 0, type1Spans = 0;
    // -1 means undecided. The walk stops at the first span that decides, so types 3 then 4 give
    // equal, and types 1 then 4 give unequal. Only the spans of other are read.
    tbool decided = -1;
    other.VisitStyleSpans(staff, [&](const TaviStaff& span) {
        const twobyte type = span.AltNotationType();
        ++spans;
        if (type == kAltType4 || type == kAltType6) decided = 0;
        if (type == kAltType3) decided = 1;
        if (type == kAltType1) ++type1Spans;
        return decided < 0;
    });
    if (decided >= 0) return decided;
    // Type 1 settles the matter only if it covers the whole measure; beside a span of another type
    // the frames still have to match.
    if (spans > 0 && type1Spans == spans) return 1;
    const TaviGfhold mine = Cell(staff), theirs = other.Cell(staff);
    for (twobyte layer = 0; layer < MaxLayers(); ++layer) {
        // Layers that are not shown are left out, so measures that differ only there are equal.
        if (!FX_GetShowLayer(layer, kHostInterfaceVersion)) continue;
        const bool hasMine = mine.FrameID(layer) != 0, hasTheirs = theirs.FrameID(layer) != 0;
        if (!hasMine && !hasTheirs) continue;
        if (hasMine != hasTheirs) return 0;
        const TaviTGFPtr a(staff, MeasNum(), layer, GetDocumentID());
        const TaviTGFPtr b(staff, other.MeasNum(), layer, other.GetDocumentID());
        // A frame that cannot be read counts as a difference, not as an empty layer.
        if (!a.GetTGF() || !b.GetTGF() || !a.IsEqual(b)) return 0;
    }
    return 1;
}

tbool TaviMeas::HasNonStandardStaff(utwobyte iuList, twobyte updateLayout) const {
    const TaviDocSwitch inDocument(*this);
    // List 0 stands for the measure's own staff system here, whereas BreaksMMRest passes 0 on as
    // the list itself.
    const utwobyte list = iuList != 0 ? iuList : utwobyte(StaffSystemNum(updateLayout));
    for (twobyte slot = 1;; ++slot) {
        const twobyte staff = SlotToInst(slot, list);
        if (staff == 0) return 0;
        // The staff is read at position 0 only, so a staff style that begins later in the measure
        // does not count.
        if (!TaviStaff(utwobyte(staff), MeasNum(), 0).IsStandardStaff()) return 1;
    }
}

tbool TaviMeas::FindClosestPreviousNotePosition(twobyte staff, fourbyte eduPos, twobyte layer, twobyte firstMeasure,
                                                twobyte& outMeasure, fourbyte& outPos) const {
    // Both outputs are reset before the search, so a failed one leaves 0 and -1; the -1 also lets
    // a note at position 0 win the comparison below.
    outMeasure = 0;
    outPos = -1;
    const TaviDocSwitch inDocument(*this);
    // A negative layer asks for all layers; otherwise both bounds are the one layer.
    const twobyte fromLayer = layer < 0 ? 0 : layer;
    const twobyte toLayer = layer < 0 ? twobyte(MaxLayers() - 1) : layer;
    const twobyte lowest = std::max<twobyte>(firstMeasure, 1);
    for (twobyte measure = MeasNum(); measure >= lowest; --measure) {
        const TaviGfhold cell = TaviMeas(utwobyte(measure), 0).Cell(staff);
        for (twobyte at = fromLayer; at <= toLayer; ++at) {
            if (cell.FrameID(at) == 0 || !FX_GetShowLayer(at, kHostInterfaceVersion)) continue;
            const TaviTGFPtr frame(staff, measure, at, GetDocumentID());
            for (twobyte slot = 0; slot < frame.EntryCount(); ++slot) {
                const TaviEntryPtr entry = frame.Entry(slot);
                if (!entry.IsNote()) continue;
                // The limit applies only in the starting measure and is strict: with eduPos 1024 a
                // note at 512 counts and one at 1024 does not. In earlier measures every note
                // qualifies.
                if (measure == MeasNum() && entry.GetGlobalEllDur() >= eduPos) continue;
                outMeasure = measure;
                outPos = std::max(outPos, entry.GetGlobalEllDur());
            }
        }
        // Tested after all layers, since a later layer may hold the closer note: last notes at
        // 2048 and 3072 give 3072. A nonzero outMeasure means that one was found.
        if (outMeasure != 0) return 1;
    }
    return 0;
}

// Collects break bits over the staves of the list, then adds those of the expressions and of the
// measure flag. A single staff that cannot show the rest, or one expression with the skip flag,
// overrides everything gathered so far.
twobyte TaviMeas::BreaksMMRest(twobyte system, twobyte ignoreFlagged) const {
    const TaviDocSwitch inDocument(*this);
    const utwobyte list = system != 0 ? utwobyte(system) : 0;
    twobyte result = 0, repeats = -1;
    // The measure's barline and text repeats break the same way on every staff: read them once.
    const auto repeatBreaks = [&] {
        if (repeats < 0) repeats = RepeatBreaks();
        return repeats;
    };
    for (twobyte slot = 1;; ++slot) {
        const twobyte staff = SlotToInst(slot, list);
        if (staff == 0) break;
        if (!CanInstShowMMRest(staff)) return kNoMMRestAtAll;
        if (!(result & kBreakBefore) && (InstHasVisibleKeySig(staff) || InstHasVisibleTimeSig(staff)))
            result |= kBreakBefore;
        // Repeats can only add these two bits, so they are not read once both are set.
        if ((result & (kBreakBefore | kBreakAfter)) != (kBreakBefore | kBreakAfter)) result |= repeatBreaks();
    }
    const twobyte expressions = ExpressionBreaks(system, ignoreFlagged);
    if (expressions == kNoMMRestAtAll) return kNoMMRestAtAll;
    result |= expressions;
    if (measFlags0 & kMeas0BreakMMRest) result |= kBreakAfter;
    return result;
}

twobyte TaviMeas::ExpressionBreaks(twobyte system, twobyte ignoreFlagged) const {
    TaviRegion whole;
    whole.SetDocumentID(GetDocumentID());
    const utwobyte list = system != 0 ? utwobyte(system) : 0;
    whole.MaximizeVertical(list);
    whole.start.meas = 1;
    whole.end.meas = LastMeas();
    whole.end.pos = kEndOfMeasure;
    twobyte breaks = 0;
    TaviScoreExpr assignment(nullptr, nullptr, utwobyte(MeasNum()), 0);
    for (twobyte inci = 0; inci < kLastIncidence && assignment.LoadInci(inci); ++inci) {
        if (!assignment.ExistsInCurrentStaffView()) continue;
        if (ignoreFlagged && (assignment.assignFlags & kExprAssignHidden)) continue;
        // Slot 0 means that the expression's staff is not in this list, so it cannot break the
        // rest here.
        if (InstToSlot(assignment.EffectiveInst(whole), list) == 0) continue;
        // Tested before the shape check, so shape expressions can break the rest too.
        if (assignment.cachedDefFlag != 0) breaks |= kBreakBefore;
        // Only text definitions carry markers; a shape placement names a shape definition.
        if (assignment.assignFlags & kExprAssignShape) continue;
        TaviTextExpression definition(assignment.expressionID);
        // Leaves at once and drops the breaks gathered so far; a definition that does not load has
        // no effect.
        if (definition.Load() && definition.ActionFlags(kExpFlagYarrowenSkip)) return kNoMMRestAtAll;
    }
    return breaks;
}

twobyte TaviMeas::RepeatBreaks() const {
    twobyte breaks = 0;
    if (measFlags0 & kMeas0ForwardRepeat) breaks |= kBreakBefore;
    if (measFlags0 & kMeas0BackwardRepeat) breaks |= kBreakAfter;
    // With 0x0002 alone the break comes before the measure; with 0x0006 the backward repeat takes
    // precedence and only the break after remains.
    if ((measFlags0 & kMeas0BarlineBreak) && !(measFlags0 & kMeas0BackwardRepeat)) breaks |= kBreakBefore;
    if (!(measFlags0 & kMeas0TextRepeats)) return breaks;
    for (twobyte inci = 0;; ++inci) {
        TaviTextRepeat repeat(utwobyte(MeasNum()), inci);
        if (!repeat.Load()) return breaks;
        TaviTextRepeatDef style(utwobyte(repeat.StyleID()), 0);
        // A jump is carried out at the end of its measure and so breaks after it; other text
        // repeats break before.
        if (style.Load()) breaks |= style.IsJump() ? kBreakAfter : kBreakBefore;
    }
}

utwobyte TaviMeas::KeyWord(twobyte staff) const {
    // The key call takes no document, so each measure switches to its own; IsInstEqual can
    // therefore compare measures of two documents.
    const TaviDocSwitch inDocument(*this);
    return FX_GetKeySig(MeasNum(), staff, 1, 0, kHostInterfaceVersion);
}

TaviGfhold TaviMeas::Cell(twobyte staff) const {
    const TaviDocSwitch inDocument(*this);
    TaviGfhold cell{utwobyte(staff), utwobyte(MeasNum())};
    // The cell is returned whether or not it loads; HasEntries asks IsLoaded before using it.
    cell.Load();
    return cell;
}
