/*
 * Owns blocks of drawing metrics that the host fills for a measure or an entry, and works out
 * note, stem and staff geometry from them. Filling and releasing go in pairs through a held flag,
 * so a block is given back once and zeroed afterwards. An entry's metrics contain those of its
 * measure: one host call fills both, and the scale words in the measure part drive the entry's
 * geometry. That geometry reads the stored blocks directly, so it is meaningful only after a
 * successful fill.
 */
#include "entries/TaviEntryMetrics.h"

#include "entries/TaviEntryPtr.h"
#include "host/functions.h"
#include "runtime/Tavi.h"
#include "score/TaviDoc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

fourbyte TaviRoundHalfAway(double value) {
    // Values come from document records and host blocks: one beyond 32 bits saturates (a plain
    // conversion would be undefined and wraps on common hardware); NaN gives 0.
    if (std::isnan(value)) return 0;
    value =
        std::clamp(value, double(std::numeric_limits<fourbyte>::min()), double(std::numeric_limits<fourbyte>::max()));
    // The cast truncates toward zero, so half is added away from zero first: 2.5 gives 3 and -2.5
    // gives -3. After the clamp even the largest value plus 0.5 still truncates to a value that
    // fits.
    return fourbyte(value < 0 ? value - 0.5 : value + 0.5);
}

fourbyte TaviAbsWithScale(fourbyte scaled, fourbyte s) {
    // A zero scale word cannot be divided by, so the value passes through. Otherwise, with s 5000,
    // 300 becomes 300 / 0.5 = 600.
    if (s == 0) return scaled;
    return TaviRoundHalfAway(scaled / (s / 10000.0));
}

void TaviZeroMetricsKeys(EMeasureMetrics& metrics) {
    metrics.scale6 = 0;
    metrics.scale18 = 0;
}

bool TaviHasMetricsKeys(const EMeasureMetrics& metrics) {
    return metrics.scale6 != 0 && metrics.scale18 != 0;
}

bool TaviMetricsStemUp(const EEntryMetricsHead& head) {
    const ERECT note = head.noteRect, stem = head.stemRect;
    return stem.top >= note.top && stem.bottom > note.bottom;
}

// Not the negation of the stem-up test: with a note rectangle from 0 to 10 and a stem rectangle
// from 2 to 8, neither holds. Code that needs a definite down stem has to ask here.
bool TaviMetricsStemDown(const EEntryMetricsHead& head) {
    const ERECT note = head.noteRect, stem = head.stemRect;
    return stem.bottom <= note.bottom && stem.top < note.top;
}

namespace {

ERECT AbsRect(const ERECT& rect, fourbyte s) {
    return ERECT{TaviAbsWithScale(rect.left, s), TaviAbsWithScale(rect.top, s), TaviAbsWithScale(rect.right, s),
                 TaviAbsWithScale(rect.bottom, s)};
}

// round(s / 10000 x value)
fourbyte Scaled(fourbyte value, fourbyte s) {
    // The opposite direction of TaviAbsWithScale: with s 5000, 600 becomes 300. A zero s gives 0
    // here, not the value itself.
    return TaviRoundHalfAway(s / 10000.0 * value);
}

} // namespace

ERECT TaviMetricsExtent(const EEntryMetricsHead& head, fourbyte s) {
    const ERECT note = head.noteRect, stem = head.stemRect;
    // Packed fields go in by value (initializer lists), never by reference.
    const ERECT extent{std::min({note.left, stem.left}), std::max({note.top, stem.top}),
                       std::max({note.right, stem.right}), std::min({note.bottom, stem.bottom})};
    return AbsRect(extent, s);
}

// ---- TaviMeasureMetrics ----

TaviMeasureMetrics::TaviMeasureMetrics(twobyte staff, twobyte measure) : staff(staff), measure(measure) {}

TaviMeasureMetrics::~TaviMeasureMetrics() {
    Free();
}

void TaviMeasureMetrics::Free() {
    // The flag is cleared and the block zeroed after the release, so a second call does nothing at
    // the host and no pointer into its attachment list stays behind.
    if (held) FX_FreeMeasureMetrics(&block, kHostInterfaceVersion);
    held = 0;
    block = EMeasureMetrics{};
}

tbool TaviMeasureMetrics::Get(twobyte rebuild) {
    Free();
    const tbool result = FX_GetMeasureMetrics(staff, measure, &block, rebuild, kHostInterfaceVersion);
    if (!result) return 0;
    static const EMeasureMetrics kZero{};
    // Set before the all-zero test, because Free returns the block to the host only while it is
    // marked as held.
    held = 1;
    if (std::memcmp(&block, &kZero, sizeof block) == 0) {
        Free();
        return 0;
    }
    return result;
}

tbool TaviMeasureMetrics::GetTryNoRebuild(twobyte rebuild) {
    if (Get(rebuild)) return 1;
    return rebuild == 0 ? Get(1) : 0;
}

twobyte TaviMeasureMetrics::AttachmentXInMMCoordinates(ufourbyte type, fourbyte subtype) const {
    const EMetricsAttachment* list = block.attachments;
    const fourbyte count = std::max<fourbyte>(block.attachmentCount, 0);
    const fourbyte s14 = block.scale14, s18 = block.scale18;
    if (!list || s14 == 0) return 0;
    for (fourbyte i = 0; i < count; ++i) {
        // The product is formed in double, since two 32-bit factors could overflow. An x of 100
        // with S18 5000 and S14 10000 gives 50.
        if (ufourbyte(list[i].type) == type && list[i].subtype == subtype)
            return twobyte(TaviRoundHalfAway(double(list[i].x) * s18 / s14));
    }
    return 0;
}

// ---- TaviEntryMetrics ----

TaviEntryMetrics::TaviEntryMetrics(const TaviEntryPtr& entry, twobyte rebuild) : measure(0, 0) {
    const EXTGF2005a* frame = entry.GetTGFPtr().GetTGF();
    if (!frame) return;
    // Get takes staff and measure from this member, so the cell must be set before it runs.
    measure.SetCell(frame->staff, frame->measure);
    if (entry.GetTGFPtr().EntryCount() == 0) return;
    // The host call names only staff, measure and entry number, so the entry's document is made
    // current for it.
    const TaviDocSwitch current(entry.GetTGFPtr().GetDoc());
    const fourbyte number = fourbyte(entry.GetEntryNumber());
    if (!Get(number, rebuild) && rebuild == 0) Get(number, 1);
}

TaviEntryMetrics::~TaviEntryMetrics() {
    Free();
}

void TaviEntryMetrics::Free() {
    if (held) FX_FreeEntryMetrics(&block, kHostInterfaceVersion);
    held = 0;
    block = EEntryMetrics2014{};
    measure.Free();
}

tbool TaviEntryMetrics::Get(fourbyte entryNumber, twobyte rebuild) {
    Free();
    const tbool result = FX_GetEntryMetrics2014(measure.GetStaff(), measure.GetMeasure(), ufourbyte(entryNumber),
                                                &block, &measure.Block(), rebuild, kHostInterfaceVersion);
    if (!result) return 0;
    held = 1;
    // The same host call filled the measure block, so it is marked too; otherwise measure.Free()
    // would not return it.
    measure.SetHeld();
    return result;
}

twobyte TaviEntryMetrics::NoteCount() const {
    // The bound keeps loops and index checks inside the block's note array, whatever count the
    // host reports.
    return std::clamp<twobyte>(block.head.noteCount, 0, kMaxMetricsNotes);
}

fourbyte TaviEntryMetrics::ScaledVertical(twobyte note, fourbyte s) const {
    // The index is not checked here; callers first make sure that the note is listed.
    return Scaled(block.notes[note].vertical, s);
}

fourbyte TaviEntryMetrics::NoteHeight(twobyte) const {
    const twobyte count = NoteCount();
    if (count == 0) return 0;
    const ERECT rect = block.head.noteRect;
    // With the stem up, S18 10000, a rectangle bottom of 88 and first note at 100, the height is 2
    // x 12 = 24. The other case measures from the top edge to the last note.
    if (IsStemUp()) return 2 * std::abs(rect.bottom - ScaledVertical(0, S18()));
    return 2 * std::abs(rect.top - ScaledVertical(twobyte(count - 1), S18()));
}

fourbyte TaviEntryMetrics::TotalNoteHeight() const {
    const twobyte count = NoteCount();
    if (count == 0) return 0;
    const ERECT rect = block.head.noteRect;
    // Runs from the same edge to the centre of the farthest note, and the half height added below
    // covers the rest of that head. With the bottom at 88 and the last note at 148, 60 + 12 = 72;
    // a single note gives just NoteHeight.
    const fourbyte span = IsStemUp() ? std::abs(rect.bottom - ScaledVertical(twobyte(count - 1), S18()))
                                     : std::abs(rect.top - ScaledVertical(0, S18()));
    return span + NoteHeight(0) / 2;
}

void TaviEntryMetrics::NoteRect(twobyte note, ERECT& out) const {
    out = ERECT{};
    if (note < 0 || note >= NoteCount()) return;
    const ENoteMetrics2014& record = block.notes[note];
    const fourbyte centre = Scaled(record.vertical, S14());
    // NoteHeight is always twice a whole number, so halving loses nothing. A centre of 100 and
    // height of 24 give top 112 and bottom 88.
    const fourbyte half = NoteHeight(note) / 2;
    out.left = record.horizontal;
    out.right = out.left + record.width;
    out.top = centre + half;
    out.bottom = centre - half;
}

void TaviEntryMetrics::RelativeNoteRect(twobyte note, ERECT& out, twobyte staff) const {
    NoteRect(note, out);
    fourbyte staffTop = measure.Block().staffTop;
    if (staff != measure.GetStaff()) {
        TaviMeasureMetrics other(staff, measure.GetMeasure());
        // Without the other staff's metrics there is no place to measure from.
        if (!other.GetTryNoRebuild(0)) {
            out = ERECT{};
            return;
        }
        // Copied out because the other staff's metrics are released at the end of this block.
        staffTop = other.Block().staffTop;
    }
    const fourbyte dx = IsStemUp() ? block.head.noteRect.left : block.head.stemRect.left;
    // Scaled with S14 like the note centres in NoteRect, so that both are in the same measure when
    // subtracted.
    const fourbyte dy = Scaled(staffTop, S14());
    out = ERECT{out.left - dx, out.top - dy, out.right - dx, out.bottom - dy};
}

void TaviEntryMetrics::AbsRelativeNoteRect(twobyte note, ERECT& out, twobyte staff, twobyte useScaleA) const {
    RelativeNoteRect(note, out, staff);
    out = AbsRect(out, useScaleA ? S14() : S18());
}

void TaviEntryMetrics::ActualNoteheadRect(ERECT& out) const {
    const ERECT rect = block.head.noteRect;
    const fourbyte total = TotalNoteHeight();
    out.left = rect.left;
    out.right = rect.right;
    // The edge away from the stem is kept and the other is rebuilt from the total height: stem up
    // with bottom 88 and total 72 gives top 160.
    out.bottom = IsStemUp() ? rect.bottom : rect.top - total;
    out.top = out.bottom + total;
}

void TaviEntryMetrics::AbsExtentRect(ERECT& out) const {
    out = TaviMetricsExtent(block.head, S18());
}

void TaviEntryMetrics::AbsLeftNoteheadRect(ERECT& out) const {
    out = block.head.noteRect;
    // Ending at the stem's right edge leaves out heads that lie beyond an up stem; in the other
    // cases the full note rectangle stays.
    if (IsStemUp()) out.right = block.head.stemRect.right;
    out = AbsRect(out, S18());
}

void TaviEntryMetrics::AbsRightNoteheadRect(ERECT& out) const {
    out = block.head.noteRect;
    if (TaviMetricsStemDown(block.head)) out.left = block.head.stemRect.left;
    out = AbsRect(out, S18());
}

void TaviEntryMetrics::AbsStemRect(ERECT& out) const {
    out = AbsRect(block.head.stemRect, S18());
}

fourbyte TaviEntryMetrics::AbsBottomOfNotes() const {
    const twobyte count = NoteCount();
    const ERECT rect = block.head.noteRect;
    if (count > 0 && TaviMetricsStemDown(block.head)) {
        // Mirrors the distance from the top edge to the last note below the first one: top 160,
        // last 148 and first 100 give 148 + 100 - 160 = 88.
        const fourbyte bottom = block.notes[count - 1].vertical + block.notes[0].vertical - rect.top;
        return TaviAbsWithScale(bottom, S14());
    }
    return TaviAbsWithScale(rect.bottom, S14());
}

const EMetricsAttachment* TaviEntryMetrics::Attachments(twobyte note, fourbyte& count) const {
    // An index such as -1 deliberately selects the entry's own list. The pointer returned may be
    // null, so callers test it as well as the count.
    if (note >= 0 && note < NoteCount()) {
        count = std::max({block.notes[note].attachmentCount, 0});
        return block.notes[note].attachments;
    }
    count = std::max({block.attachmentCount, 0});
    return block.attachments;
}

twobyte TaviEntryMetrics::FindAttachment(ufourbyte type, fourbyte subtype, twobyte note) const {
    fourbyte count = 0;
    const EMetricsAttachment* list = Attachments(note, count);
    // The limit keeps the index within the 16-bit result.
    for (fourbyte i = 0; list && i < count && i < 0x7FFF; ++i)
        if (ufourbyte(list[i].type) == type && list[i].subtype == subtype) return twobyte(i);
    return -1;
}

const EMetricsAttachment* TaviEntryMetrics::AttachmentAt(twobyte index, twobyte note) const {
    fourbyte count = 0;
    const EMetricsAttachment* list = Attachments(note, count);
    // The pointer leads into the host's list and must not be used after Free.
    return list && index >= 0 && index < count ? &list[index] : nullptr;
}

fourbyte TaviEntryMetrics::AttachmentX(twobyte index, twobyte note) const {
    const EMetricsAttachment* item = AttachmentAt(index, note);
    // 0 is also a possible position; FindAttachment answering -1 is what tells that an attachment
    // is absent.
    return item ? item->x : 0;
}

fourbyte TaviEntryMetrics::AttachmentY(twobyte index, twobyte note) const {
    const EMetricsAttachment* item = AttachmentAt(index, note);
    return item ? item->y : 0;
}
