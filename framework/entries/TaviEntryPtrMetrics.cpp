// Metrics of an entry and the questions built on them.
#include "entries/TaviEntryPtr.h"

#include "entries/TaviEntryMetrics.h"
#include "entries/TaviNotePtr.h"
#include "host/functions.h"
#include "records/TaviMetricsCache.h"
#include "records/TaviPseudoPref.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviPartView.h"
#include "score/TaviStaff.h"

#include <algorithm>
#include <climits>

namespace {

// Leaves TaviNoEntryMetrics naming the entry whose metrics failed; answers 0.
tbool NoMetrics(const TaviEntryPtr& entry, const char* where) {
    // An entry with no frame still has to produce an error, so its staff, measure and layer are
    // reported as 0 instead of being read through a null pointer.
    const EXTGF2005a* frame = entry.GetTGFPtr().GetTGF();
    const twobyte staff = frame ? frame->staff : twobyte(0);
    const twobyte measure = frame ? frame->measure : twobyte(0);
    const twobyte layer = frame ? frame->layer : twobyte(0);
    return TaviNoEntryMetrics(where, entry.GetSlot(), staff, measure, layer).Raise();
}

// A scaled value divided by scale word s / 10000 (unchanged for a zero word).
double PerScale(double value, fourbyte s) {
    // With s at 15000, a value of 300 becomes 200. The zero test also prevents a division by zero.
    return s ? value / (s / 10000.0) : value;
}

// The entry's metrics and its measure's, or TaviNoEntryMetrics with where.
bool MetricsOrRaise(const TaviEntryPtr& entry, EEntryMetrics& metrics, EMeasureMetrics* measure, const char* where) {
    if (entry.GetEntryMetrics(&metrics, 0, measure)) return true;
    NoMetrics(entry, where);
    return false;
}

// A ledger line's reach (EVPU, a negative setting as 0) in scaled units of scale word s.
fourbyte LedgerReach(twobyte setting, fourbyte s) {
    // A setting of 5 at scale word 5000 gives 2.5, which rounds to 3. Rounding here keeps the
    // extents built from it whole numbers.
    return TaviRoundHalfAway(std::max<twobyte>(setting, 0) * (s / 10000.0));
}

// Whether the notes-and-rests options keep entries' horizontal offsets unscaled.
bool OffsetsUnscaled() {
    // Preferences that fail to load count as the option being off, so callers go on to scale the
    // offset.
    TaviNotesRestsPrefs prefs;
    return prefs.Load() && prefs.notesRestsMisc[TaviPseudoNotesRestsPrefs::kUnscaledOffsets] != 0;
}

} // namespace

// The document switch comes before the current part is asked for and stays in force until the
// staff has been tested, so both answers concern the entry's own document.
tbool TaviEntryPtr::IsOnVoicedStaff() const {
    if (!IsValid()) return 0;
    const TaviDocSwitch current(tgf.GetDoc());
    return TaviPartView(tgf.GetDoc(), FX_GetCurrentPartID(kHostInterfaceVersion)).IsVoicedStaff(tgf.GetTGF()->staff);
}

// Off a voiced staff this is the stored note count and no metrics are needed. On one, the count
// comes from the metrics, held between 0 and kMaxMetricsNotes, and failed metrics give 0.
twobyte TaviEntryPtr::NumVisibleNotesInPart() const {
    if (!IsOnVoicedStaff()) return GetNoteCount();
    EEntryMetrics metrics{};
    if (!GetEntryMetrics(&metrics, 0, nullptr)) return 0;
    return std::clamp<twobyte>(metrics.head.noteCount, 0, kMaxMetricsNotes);
}

// A note entry counts as a rest when its voiced staff leaves none of its notes in the metrics.
// Metrics that can't be had answer 0, so failure is not mistaken for an empty list.
tbool TaviEntryPtr::IsVisibleRest() const {
    if (IsRest()) return 1;
    if (!IsValid() || !IsOnVoicedStaff()) return 0;
    EEntryMetrics metrics{};
    return GetEntryMetrics(&metrics, 0, nullptr) && metrics.head.noteCount <= 0 ? 1 : 0;
}

// Answers from the cache when it can, otherwise asks the host and stores the result. A zero
// rebuild or not matters only once the host is asked, since a cache hit returns before rebuild is
// looked at.
tbool TaviEntryPtr::GetEntryMetrics(EEntryMetrics* out, twobyte rebuild, EMeasureMetrics* measure) const {
    static constexpr const char* kWhere = "TaviEntryPtr::GetEntryMetrics";
    if (!IsValid() || !out) return 0;
    EMeasureMetrics cachedMeasure{};
    // The cached measure goes into a local first, because it is of use to the caller only if the
    // entry's metrics can be had as well.
    const bool measureCached = measure && TaviMetricsCache::GetMeasMetFromCache(tgf, cachedMeasure);
    // A wanted but uncached measure rules out this shortcut even when the entry itself is cached,
    // as both blocks must be filled on success.
    if ((!measure || measureCached) && TaviMetricsCache::GetEntryMetFromCache(*this, *out)) {
        if (measure) *measure = cachedMeasure;
        return 1;
    }
    const TaviDocSwitch current(tgf.GetDoc());
    // The visibility tests guard the host call only, so a cached entry is answered without them.
    if (!IsVisible()) return TaviEntryNotVisibleError(kWhere).Raise();
    if (!tgf.IsPageViewVisible()) return TaviNotPageViewVisibleError(kWhere).Raise();
    // Measure metrics found in the cache are not asked of the host again.
    EMeasureMetrics* asked = measure && !measureCached ? measure : nullptr;
    // Clearing the keys beforehand lets the test after the host call tell whether the host filled
    // the measure block or left it alone.
    if (asked) TaviZeroMetricsKeys(*asked);
    const EXTGF2005a& frame = *tgf.GetTGF();
    tbool found =
        FX_GetEntryMetrics(frame.staff, frame.measure, GetEntryNumber(), out, asked, rebuild, kHostInterfaceVersion);
    // The host can succeed for the entry yet leave the measure without keys. The measure is then
    // fetched on its own, and if that fails the whole call fails and nothing is cached.
    if (found && asked && !TaviHasMetricsKeys(*asked)) found = tgf.GetMeasureMetrics(asked, 0);
    if (!found) return 0;
    if (measureCached) *measure = cachedMeasure;
    if (asked) TaviMetricsCache::PutMeasMetInCache(tgf, *asked);
    TaviMetricsCache::PutEntryMetInCache(*this, *out);
    return 1;
}

// Resets the metrics cache before asking the host to rebuild, so later calls don't find values
// from before the rebuild. The metrics received here are dropped and not cached; only success or
// failure is returned.
tbool TaviEntryPtr::RebuildEntryMetrics() const {
    if (!IsValid()) return 0;
    TaviMetricsCache::InitCache();
    const TaviDocSwitch current(tgf.GetDoc());
    const EXTGF2005a& frame = *tgf.GetTGF();
    EEntryMetrics metrics{};
    return FX_GetEntryMetrics(frame.staff, frame.measure, GetEntryNumber(), &metrics, nullptr, 1,
                              kHostInterfaceVersion);
}

// Measures from this entry's left edge to the other's right edge. Both scale words come from this
// entry's measure, even if the other entry lies in a different one.
fourbyte TaviEntryPtr::HorizDistanceTo(const TaviEntryPtr& other, twobyte fromStems, twobyte unscaled) const {
    static constexpr const char* kWhere = "TaviEntryPtr::HorizDistanceTo";
    EEntryMetrics mine{}, theirs{};
    EMeasureMetrics measure{};
    if (!MetricsOrRaise(*this, mine, &measure, kWhere) || !MetricsOrRaise(other, theirs, nullptr, kWhere)) return 0;
    double span = 0;
    if (fromStems) {
        span = double(theirs.head.stemRect.right) - mine.head.stemRect.left;
    } else {
        span = double(theirs.head.noteRect.right) - mine.head.noteRect.left;
        // Between noteheads, a stem offset is taken out of the span in two cases: this entry's
        // when its stem is not up, and the other's when its stem is up.
        if (mine.head.stemOffset != 0 && !TaviMetricsStemUp(mine.head)) span -= mine.head.stemOffset;
        if (theirs.head.stemOffset != 0 && TaviMetricsStemUp(theirs.head)) span -= theirs.head.stemOffset;
    }
    // A span of 300 with scale18 at 15000 becomes 200, and scale6 at 5000 then makes it 400. The
    // unscaled argument skips just the second step.
    span = PerScale(span, measure.scale18);
    if (!unscaled) span = PerScale(span, measure.scale6);
    // The cast truncates, so adding 0.499 sends a positive exact half down: 10.5 gives 10, while
    // 10.6 gives 11.
    return fourbyte(span + 0.499);
}

fourbyte TaviEntryPtr::HorizDistToEdge(twobyte fromLeft, twobyte fromStem, twobyte unscaled) const {
    EEntryMetrics metrics{};
    EMeasureMetrics measure{};
    if (!MetricsOrRaise(*this, metrics, &measure, "TaviEntryPtr::HorizDistToEdge")) return 0;
    const double edge = double(measure.left) + (fromLeft ? 0 : measure.width10 + measure.width46);
    const ERECT side = fromStem ? metrics.head.stemRect : metrics.head.noteRect;
    // The edge is multiplied up to the rectangle's units before subtracting. A left edge of 100
    // with scale14 at 20000 is 200; less a side.left of 260 that is -60, and scale18 at 15000
    // makes it -40. An entry to the right of the left edge therefore gives a negative distance.
    double distance = PerScale(measure.scale14 / 10000.0 * edge - (fromLeft ? side.left : side.right), measure.scale18);
    if (!unscaled) distance = PerScale(distance, measure.scale6);
    return TaviRoundHalfAway(distance);
}

tbool TaviEntryPtr::AbsExtentRect(ERECT& out, EEntryMetrics* metrics, EMeasureMetrics* measure) const {
    static constexpr const char* kWhere =
        "tbool TaviEntryPtr::AbsExtentRect(ERECT &, EEntryMetrics *, EMeasureMetrics *) const";
    if (!IsValid()) return TaviAppError(kWhere, "Entry is NULL.").Raise();
    EEntryMetrics entryMetrics{};
    EMeasureMetrics measureMetrics{};
    if (!MetricsOrRaise(*this, entryMetrics, &measureMetrics, kWhere)) return 0;
    // The outputs are written only past this point, so a failed call leaves the caller's rectangle
    // and both optional blocks as they were.
    out = TaviMetricsExtent(entryMetrics.head, measureMetrics.scale18);
    if (metrics) *metrics = entryMetrics;
    if (measure) *measure = measureMetrics;
    return 1;
}

fourbyte TaviEntryPtr::AbsEntryWidth(EEntryMetrics* metrics, EMeasureMetrics* measure) const {
    ERECT extent{};
    if (!AbsExtentRect(extent, metrics, measure)) return 0;
    // Both edges belong to the extent, hence the extra 1: left 10 and right 19 make a width of 10.
    // A result of 0 from the line above means failure.
    return extent.right - extent.left + 1;
}

tbool TaviEntryPtr::SystemExtentRect(ERECT& out, twobyte) const {
    static constexpr const char* kWhere = "TaviEntryPtr::SystemExtentRect";
    if (!IsValid()) return TaviAppError(kWhere, "Entry is NULL.").Raise();
    EEntryMetrics metrics{};
    EMeasureMetrics measure{};
    if (!MetricsOrRaise(*this, metrics, &measure, kWhere)) return 0;
    const fourbyte s14 = measure.scale14, s18 = measure.scale18;
    out = TaviMetricsExtent(metrics.head, s14);
    const TaviDocSwitch current(tgf.GetDoc());
    const TaviStaff staff = Staff();
    // A staff without lines answers the no-lines distance for every position.
    if (staff.EVPUDistanceFromStaff(0, nullptr) != TaviStaff::kNoLinesAbove) {
        // Converts by the ratio of the two scale words: 1000 with s18 at 5000 and s14 at 10000
        // becomes 500. Equal words need no conversion, and a zero s14 can't be divided by.
        const auto toS14 = [s14, s18](fourbyte value) {
            return s18 == s14 || s14 == 0 ? value : TaviRoundHalfAway(double(value) * s18 / s14);
        };
        const fourbyte top = toS14(12 * staff.GetTopStaffLine());
        const fourbyte bottom = toS14(12 * staff.GetBotStaffLine());
        const fourbyte lines = toS14(measure.staffTop);
        // Vertical values grow upwards, so the larger top and the smaller bottom stretch the
        // extent until it takes in the staff lines.
        out.top = std::max({out.top, top + lines});
        out.bottom = std::min({out.bottom, bottom + lines});
    }
    // Both edges move by the same amount, which makes them relative to systemTop and keeps the
    // height. This must follow the comparison with the staff lines, which is made before that
    // shift.
    out.top -= measure.systemTop;
    out.bottom -= measure.systemTop;
    return 1;
}

// Aligns the left edges of the two entries' noteheads by changing this entry's horizontal offset.
// The changed record is not saved here.
tbool TaviEntryPtr::VerticalAlignTo(const TaviEntryPtr& other) {
    static constexpr const char* kWhere = "TaviEntryPtr::VerticalAlignTo";
    EEntryMetrics mine{}, theirs{};
    EMeasureMetrics measure{};
    if (!MetricsOrRaise(*this, mine, &measure, kWhere) || !MetricsOrRaise(other, theirs, nullptr, kWhere)) return 0;
    fourbyte distance = theirs.head.noteRect.left - mine.head.noteRect.left;
    const TaviDocSwitch current(tgf.GetDoc());
    // Edges at 500 and 440 are 60 apart; with scale18 at 15000 the stored offset changes by 40, or
    // by the full 60 when offsets are kept unscaled.
    if (!OffsetsUnscaled()) distance = TaviRoundHalfAway(PerScale(distance, measure.scale18));
    EXENTRY* record = GetEntry();
    const fourbyte offset = fourbyte(record->hOffset) + distance;
    // The sum is formed in 32 bits and then limited, so 32700 plus 100 is stored as 32767 instead
    // of wrapping to a negative offset.
    record->hOffset = twobyte(std::clamp<fourbyte>(offset, SHRT_MIN, SHRT_MAX));
    return 1;
}

tbool TaviEntryPtr::GetExtentsForNoteheadsWithLedgerLines(const TaviEntryMetrics& metrics, fourbyte& left,
                                                          fourbyte& right, twobyte firstNote, twobyte lastNote) const {
    static constexpr const char* kWhere =
        "tbool TaviEntryPtr::GetExtentsForNoteheadsWithLedgerLines(const TaviEntryMetrics &, Evpu32 &, Evpu32 &, "
        "const twobyte, const twobyte) const";
    // These starting values mean that no ledger line was found. They remain in the outputs when 0
    // is returned, so callers must test the result before using either extent.
    left = INT32_MAX;
    right = INT32_MIN;
    if (HasFlag(kEntry2NoLedgerLines, 0, 1)) return 0;
    const TaviDocSwitch current(tgf.GetDoc());
    TaviLinesPrefs lines;
    if (!lines.Load()) return TaviLoadEDataFailed(kWhere, lines.GetTag()).Raise();
    const fourbyte s18 = metrics.Measure().Block().scale18;
    const fourbyte reachLeft = LedgerReach(lines.lines[TaviPseudoLinesPrefs::kLedgerLeft], s18);
    const fourbyte reachRight = LedgerReach(lines.lines[TaviPseudoLinesPrefs::kLedgerRight], s18);
    // Only notes the metrics list have a rectangle.
    const twobyte last = std::min<twobyte>(lastNote, twobyte(std::min(GetNoteCount(), metrics.NoteCount()) - 1));
    for (twobyte note = std::max<twobyte>(firstNote, 0); note <= last; ++note) {
        if (!TaviNotePtr(note, *this).HasLedgerLine()) continue;
        ERECT rect{};
        metrics.NoteRect(note, rect);
        const fourbyte noteLeft = rect.left, noteRight = rect.right;
        left = std::min(left, noteLeft - reachLeft);
        right = std::max(right, noteRight + reachRight);
    }
    return left != INT32_MAX && right != INT32_MIN ? 1 : 0;
}
