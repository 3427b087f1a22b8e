// TaviTie: the offsets of the tie's ends (the document's defaults per placement type, the stored
// alterations, moves), the ends' positions against their noteheads and the tie's length.
#include "entries/TaviTie.h"

#include "entries/TaviEntryMetrics.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// Highest row index the offset table is read with. Types 0 to 5 pass the range check, while
// kIndeterminate (99) falls outside it.
constexpr twobyte kLastType = TaviTie::kStemSideUnder;
// Offset-type codes of the placement words.
constexpr twobyte kCodeInnerEnd = 1;
constexpr twobyte kCodeInnerStart = 2;
constexpr twobyte kCodeInnerEndBeside2nd = 3;
constexpr twobyte kCodeInnerStartBeside2nd = 4;
constexpr twobyte kCodeOuterUnder = 5;
constexpr twobyte kCodeOuterOver = 6;
constexpr twobyte kCodeAfterDots = 7;
constexpr twobyte kCodeTieEndSpecial = 8;
constexpr twobyte kCodeStemSideUnderEnd = 11;
constexpr twobyte kCodeStemSideUnderStart = 12;
constexpr twobyte kCodeStemSideOverEnd = 13;
constexpr twobyte kCodeStemSideOverStart = 14;
constexpr twobyte kCodeEndOfSystem = 15;
constexpr twobyte kCodeSystemStart = 16;
constexpr twobyte kCodeInvalid = 99;

constexpr twobyte kStemDown = 2;
// EVPU between a notehead and a tie end beside it.
constexpr fourbyte kNoteheadGap = 8;
// Length: shares of the note's width where a tie leaves and reaches an outer notehead, and the
// correction of an end beside a notehead (EVPU).
constexpr double kOuterStartShare = 0.4375;
// The two shares mirror each other and add up to 1. On a note 32 wide, a tie leaves at 14 and
// another arrives at 18, so they do not meet in one point.
constexpr double kOuterEndShare = 0.5625;
constexpr double kBesideCorrection = -6;
// Metric scales are stored in ten-thousandths, so 10000 stands for 1.0 and 7500 for 0.75.
constexpr double kScaleUnit = 10000.0;

bool IsInner(twobyte type) {
    return type == TaviTie::kInnerOver || type == TaviTie::kInnerUnder;
}
bool IsValidType(twobyte type) {
    return type >= 0 && type <= kLastType;
}

// Going through an unsigned 16-bit type keeps the sign bits of a negative horizontal value out of
// the vertical half: horizontal -8 and vertical 6 pack to 0x0006FFF8.
fourbyte Pack(fourbyte horizontal, fourbyte vertical) {
    return fourbyte((ufourbyte(utwobyte(horizontal)) & 0xFFFF) | (ufourbyte(utwobyte(vertical)) << 16));
}
// The cast back to a signed word restores the sign, so a low half of 0xFFF8 reads as -8.
twobyte Horizontal(fourbyte packed) {
    return twobyte(utwobyte(ufourbyte(packed) & 0xFFFF));
}
twobyte Vertical(fourbyte packed) {
    return twobyte(utwobyte(ufourbyte(packed) >> 16));
}
// Offsets stay within the record's 16-bit fields.
int16_t Clamp16(fourbyte value) {
    return int16_t(std::clamp<fourbyte>(value, -32768, 32767));
}

// The first 16-bit field of measure metrics: metrics of one system line share it.
utwobyte FirstWord(const EMeasureMetrics& metrics) {
    utwobyte word;
    // Copying the bytes reads the leading field without naming it and without an aliasing cast.
    // Length only compares the result for equality.
    std::memcpy(&word, &metrics, sizeof word);
    return word;
}

// Leaves TaviNoEntryMetrics naming the entry whose metrics failed.
void NoMetrics(const TaviEntryPtr& entry) {
    // The frame may be null here, in which case staff, measure and layer are reported as 0.
    const EXTGF2005a* frame = entry.GetTGFPtr().GetTGF();
    TaviNoEntryMetrics("TaviTie::Length", entry.GetSlot(), frame ? frame->staff : twobyte(0),
                       frame ? frame->measure : twobyte(0), frame ? frame->layer : twobyte(0))
        .Raise();
}

// One end of the record: its horizontal and vertical offsets and its placement word.
struct EndFields {
    int16_t horizontal;
    int16_t vertical;
    uint16_t word;
};
EndFields ReadEnd(const EDTTieMods& record, twobyte forEnd) {
    if (forEnd) return {record.endHoriz, record.endVert, record.endPlace};
    return {record.startHoriz, record.startVert, record.startPlace};
}
// The three fields are written together because the placement word decides how the two offsets are
// read. Changing one without the others would turn an absolute value into a relative one, or the
// reverse.
void WriteEnd(EDTTieMods& record, twobyte forEnd, const EndFields& fields) {
    if (forEnd) {
        record.endHoriz = fields.horizontal;
        record.endVert = fields.vertical;
        record.endPlace = fields.word;
        return;
    }
    record.startHoriz = fields.horizontal;
    record.startVert = fields.vertical;
    record.startPlace = fields.word;
}

} // namespace

// ---- Default and effective offsets ----

fourbyte TaviTie::PrefsOffset(twobyte type, twobyte forEnd, twobyte crossCheck) const {
    // Must come before the table lookup, since an indeterminate type (99) would index far past the
    // rows.
    if (!IsValidType(type)) {
        return TaviAppError("TaviTie::PrefsOffset", "No Prefs Offset for Inderterminate Placement").Raise();
    }
    const TaviTieOffsetRow row = prefs.Offsets().rows[type];
    if (forEnd) {
        // At a system's end there is no notehead to measure from, so the horizontal default comes
        // from the options. The vertical default still follows the placement type.
        if (IsEndOfSystem(crossCheck)) return Pack(prefs.Options().systemEndHoriz, row.endVert);
        return Pack(row.endHoriz, row.endVert);
    }
    // The start of a tie-end object is where the tie resumes at the start of a system, hence the
    // separate horizontal default.
    if (isEnd) return Pack(prefs.Options().systemStartHoriz, row.startVert);
    return Pack(row.startHoriz, row.startVert);
}

fourbyte TaviTie::EffectiveOffset(twobyte type, twobyte forEnd, twobyte crossCheck) const {
    const EndFields stored = ReadEnd(*this, forEnd);
    // Absolute values already contain the default and are taken as they are. Otherwise the stored
    // values are added to it: stored 4 with default 6 draws at 10, and an all-zero record draws at
    // the default.
    if (stored.word & kTiePlaceAbsolute) return Pack(stored.horizontal, stored.vertical);
    const fourbyte defaults = PrefsOffset(type, forEnd, crossCheck);
    return Pack(stored.horizontal + Horizontal(defaults), stored.vertical + Vertical(defaults));
}

twobyte TaviTie::OffsetTypeFlag(twobyte type, twobyte forEnd, twobyte crossCheck, twobyte tieDirection) const {
    // System edges are tested before the type, so a tie broken there gets its edge code whatever
    // placement type was passed in.
    if (!forEnd && isEnd) return kCodeSystemStart;
    if (forEnd && IsEndOfSystem(crossCheck)) return kCodeEndOfSystem;
    switch (type) {
    case kOuterOver:
        return kCodeOuterOver;
    case kOuterUnder:
        return kCodeOuterUnder;
    case kStemSideOver:
        return forEnd ? kCodeStemSideOverEnd : kCodeStemSideOverStart;
    case kStemSideUnder:
        return forEnd ? kCodeStemSideUnderEnd : kCodeStemSideUnderStart;
    default:
        break;
    }
    if (!IsInner(type)) {
        TaviAppError("TaviTie::OffsetTypeFlag", "Invalid Placement Type").Raise();
        return kCodeInvalid;
    }
    const TaviEntryPtr& owner = note.GetEntryPtr();
    const EDTTiePrefs& options = prefs.Options();
    const twobyte stem = owner.StemDirection(0);
    const bool nonAligned = owner.HasNonAligned2nd(stem);
    if (!forEnd) {
        // Dots matter only at the start, because they stand between the notehead and the tie. One
        // dot and several dots are governed by separate options, and this code takes precedence
        // over the one for seconds.
        const twobyte dots = owner.NumAugDots();
        if ((dots == 1 && options.avoidOneDot) || (dots > 1 && options.avoidMoreDots)) return kCodeAfterDots;
        // With the stem down only a lower second whose tie is not over counts; otherwise every
        // note that is not an upper second does. The end's test below is the mirror image, with
        // the two stem cases exchanged.
        const bool beside = stem == kStemDown ? (note.IsLower2nd() && tieDirection != kOver) : !note.IsUpper2nd();
        return nonAligned && beside ? kCodeInnerStartBeside2nd : kCodeInnerStart;
    }
    if (options.tieEndSpecial && owner.GetNoteCount() == 1) {
        // The special flag sits on the note the tie arrives at, which for a tie-end object is its
        // own note.
        const TaviNotePtr tiedTo = isEnd ? note : note.TiedToNote(ignoreTieEndFlag);
        if (tiedTo.HasFlag(kNoteTieEndSpecial, 0)) return kCodeTieEndSpecial;
    }
    const bool beside = stem == kStemDown ? !note.IsLower2nd() : (note.IsUpper2nd() && tieDirection != kUnder);
    return nonAligned && beside ? kCodeInnerEndBeside2nd : kCodeInnerEnd;
}

// ---- Moving the ends ----

void TaviTie::OffsetOneEnd(twobyte type, const TaviTieOffsetHV& hv, twobyte forEnd, twobyte crossCheck,
                           twobyte replace) {
    // A zero move without replace leaves the record untouched. With replace it must go on, because
    // it then resets the end to its default.
    if ((!replace && hv.horizontal == 0 && hv.vertical == 0) || !IsValidType(type)) return;
    const fourbyte defaults = PrefsOffset(type, forEnd, crossCheck);
    const fourbyte defaultH = Horizontal(defaults), defaultV = Vertical(defaults);
    EndFields end = ReadEnd(*this, forEnd);
    fourbyte x = end.horizontal, y = end.vertical;
    // Example with default 6, a stored relative 4 and a move of 5: replace gives 6 + 5 = 11, while
    // a plain move gives 4 + 6 + 5 = 15.
    if (replace) {
        x = defaultH;
        y = defaultV;
    } else if (!(end.word & kTiePlaceAbsolute)) {
        // Relative values become absolute before the move is added.
        x += defaultH;
        y += defaultV;
    }
    x = Clamp16(x + hv.horizontal);
    y = Clamp16(y + hv.vertical);
    // Clearing the word along with the offsets makes the end relative again, so it follows later
    // changes of the document's defaults. With default 6 and a stored relative 4, a move of -4
    // gives 6 and ends here if the vertical value matches too.
    if (x == defaultH && y == defaultV) {
        WriteEnd(*this, forEnd, {0, 0, 0});
        return;
    }
    const twobyte tieDirection = Direction();
    uint16_t word = kTiePlaceAbsolute;
    if (tieDirection == kOver) word |= kTiePlaceOver;
    if (tieDirection == kUnder) word |= kTiePlaceUnder;
    word = uint16_t(word + OffsetTypeFlag(type, forEnd, crossCheck, tieDirection));
    WriteEnd(*this, forEnd, {int16_t(x), int16_t(y), word});
}

void TaviTie::DoOffset(twobyte startType, twobyte endType, const TaviTieOffsetSpec& spec, twobyte crossCheck,
                       twobyte replace) {
    OffsetOneEnd(startType, spec.start, 0, crossCheck, replace);
    OffsetOneEnd(endType, spec.end, 1, crossCheck, replace);
}

void TaviTie::Offset(const TaviTieOffsetSpec& spec, twobyte crossCheck, twobyte replace) {
    twobyte startType = kIndeterminate, endType = kIndeterminate;
    // Both types are settled before either end is written, so storing the start's move cannot
    // change the type used for the end. kUndetermined lets the tie's own direction decide.
    GetPlacement(&startType, &endType, crossCheck, kUndetermined, 0);
    DoOffset(startType, endType, spec, crossCheck, replace);
}

void TaviTie::Offset(const TaviTieOffsetRecord& table, twobyte crossCheck, twobyte replace) {
    twobyte startType = kIndeterminate, endType = kIndeterminate;
    GetPlacement(&startType, &endType, crossCheck, kUndetermined, 0);
    TaviTieOffsetSpec spec;
    // An end without a valid type keeps a zero spec, and OffsetOneEnd then skips it for the same
    // reason.
    if (IsValidType(startType)) {
        const TaviTieOffsetRow row = table.rows[startType];
        spec.start = {row.startHoriz, row.startVert};
    }
    if (IsValidType(endType)) {
        const TaviTieOffsetRow row = table.rows[endType];
        spec.end = {row.endHoriz, row.endVert};
    }
    DoOffset(startType, endType, spec, crossCheck, replace);
}

void TaviTie::InSetRight(twobyte amount, twobyte crossCheck) {
    TaviTieOffsetSpec spec;
    // The start's move stays zero and replace is 0, so OffsetOneEnd returns early for the start
    // and its record is kept.
    spec.end.horizontal = amount;
    Offset(spec, crossCheck, 0);
}

// ---- Positions ----

fourbyte TaviTie::GetRelativeOffsetFromNotehead(twobyte tieDirection, twobyte flag, twobyte noLookAhead) const {
    if (!HasNote()) return 0;
    if (tieDirection == kUndetermined) tieDirection = Direction();
    twobyte startType = kIndeterminate, endType = kIndeterminate;
    GetPlacement(&startType, &endType, 0, tieDirection, noLookAhead);
    const twobyte type = isEnd ? endType : startType;
    if (!IsValidType(type)) return 0;
    const fourbyte offset = EffectiveOffset(type, isEnd, 0);
    const TaviEntryMetrics metrics(note.GetEntryPtr(), 0);
    ERECT rect{};
    metrics.AbsRelativeNoteRect(note.GetNoteSlot(), rect, note.GetEntryPtr().GetTGFPtr().GetTGF()->staff, flag);
    const fourbyte top = rect.top, bottom = rect.bottom, left = rect.left, right = rect.right;
    const bool over = tieDirection == kOver;
    fourbyte x = 0, y = over ? top : bottom;
    if (type == kOuterOver || type == kOuterUnder) {
        // Outer ends sit at the notehead's horizontal centre: left 0 and right 23 give 0 + 24 / 2
        // = 12.
        x = left + TaviRoundHalfAway((right - left + 1) / 2.0);
    } else {
        x = isEnd ? left - kNoteheadGap : right + kNoteheadGap;
        // Inner ends move to the notehead's vertical centre. Stem-side ends keep the top or bottom
        // chosen above from the direction.
        if (IsInner(type)) y = bottom + TaviRoundHalfAway((top - bottom + 1) / 2.0);
    }
    return Pack(x + Horizontal(offset), y + Vertical(offset));
}

// ---- Length ----

fourbyte TaviTie::Length(twobyte crossCheck) const {
    // An error left by earlier code is set aside while the length is worked out, so that only
    // this computation's own errors zero it; the earlier error, raised first, stays pending.
    std::unique_ptr<TaviException> earlier(std::exchange(Tavi::pException, nullptr));
    // The pending slot is empty at this point, which the error checks inside MeasuredLength rely
    // on.
    const fourbyte length = MeasuredLength(crossCheck);
    if (earlier) {
        // Only one error can be pending, so one raised by the measurement is dropped when an
        // earlier one returns to the slot; the length is still 0. Without an earlier error, the
        // new one stays pending for the caller.
        delete Tavi::pException;
        Tavi::pException = earlier.release();
    }
    return length;
}

fourbyte TaviTie::MeasuredLength(twobyte crossCheck) const {
    if (!HasNote()) return 0;
    ENoteMetrics own{};
    EMeasureMetrics measure{};
    if (!note.GetNoteMetrics(&own, 0, &measure)) {
        NoMetrics(note.GetEntryPtr());
        return 0;
    }
    TaviNotePtr tiedTo;
    ENoteMetrics tiedMetrics{};
    EMeasureMetrics tiedMeasure{};
    // A tie-end object leaves tiedTo invalid, since its length runs from the left of its measure
    // to its own note. For a tie-start object a missing tied-to note is no error, but one without
    // metrics is.
    if (!isEnd) tiedTo = note.TiedToNote(ignoreTieEndFlag);
    if (tiedTo.IsValid() && !tiedTo.GetNoteMetrics(&tiedMetrics, 0, &tiedMeasure)) {
        NoMetrics(tiedTo.GetEntryPtr());
        return 0;
    }
    twobyte startType = kIndeterminate, endType = kIndeterminate;
    GetPlacement(&startType, &endType, crossCheck, kUndetermined, 0);

    const fourbyte scale18 = measure.scale18, scale6 = measure.scale6, left = measure.left;
    const double s = scale18 / kScaleUnit;
    const double f = crossCheck ? 1.0 : scale6 / kScaleUnit;
    // Both factors are divisors below, so a zero scale is reported as missing metrics.
    if (s == 0 || f == 0) {
        NoMetrics(note.GetEntryPtr());
        return 0;
    }
    const double width = own.width;

    double startX = 0, startCorrection = 0;
    if (isEnd) {
        startX = s * left / f;
    } else if (startType == kInnerOver || startType == kInnerUnder || startType == kStemSideOver) {
        // Stem-side over starts beside the notehead, but stem-side under starts at a share of its
        // width. At the end the two change roles.
        startX = own.horizontal / f + width;
        startCorrection = kBesideCorrection;
    } else if (startType == kOuterOver || startType == kOuterUnder || startType == kStemSideUnder) {
        startX = own.horizontal / f + kOuterStartShare * width;
    } else {
        TaviAppError("TaviTie::Length", "Invalid Start Placement").Raise();
    }

    double endX = 0, endCorrection = 0;
    if (isEnd || (tiedTo.IsValid() && FirstWord(tiedMeasure) == FirstWord(measure))) {
        // Worked example with both scales at 1, width 24, notes at 100 and 300 and inner types:
        // start 124, end 300, difference 176, less 6 for each end gives 164 before the offsets.
        const fourbyte endNoteX = isEnd ? own.horizontal : tiedMetrics.horizontal;
        endX = endNoteX / f;
        if (endType == kOuterOver || endType == kOuterUnder || endType == kStemSideOver) {
            endX += kOuterEndShare * width;
        } else if (IsValidType(endType)) {
            endCorrection = kBesideCorrection;
        } else {
            TaviAppError("TaviTie::Length", "Invalid End Placement").Raise();
        }
    } else {
        // The tie runs on past its measure: to the next measure's start on the same line, else
        // to this measure's right edge.
        const TaviTGFPtr next = note.GetEntryPtr().GetTGFPtr().NextTGF();
        EMeasureMetrics nextMeasure{};
        if (next.GetTGF() && next.GetMeasureMetrics(&nextMeasure, 0) && FirstWord(nextMeasure) == FirstWord(measure)) {
            const fourbyte nextLeft = nextMeasure.left;
            endX = s * nextLeft / f;
        } else {
            const fourbyte rightEdge = left + measure.width10;
            endX = s * rightEdge / f;
            // Kept apart from endX so that it is added after the division by the scale.
            endCorrection = measure.width46;
        }
    }
    // Raise records an error without leaving the function, so the placement branches above run on
    // to this check.
    if (Tavi::pException) return 0;

    double length = endX - startX;
    if (scale18 != fourbyte(kScaleUnit)) length /= s;
    length += startCorrection + endCorrection;
    // Moving the end right lengthens the tie and moving the start right shortens it: end 4 and
    // start 6 change the length by -2. These offsets are added after the scaling and are not
    // divided by it.
    length +=
        Horizontal(EffectiveOffset(endType, 1, crossCheck)) - Horizontal(EffectiveOffset(startType, 0, crossCheck));
    // A second check is needed because looking up the default offsets can raise an error too.
    if (Tavi::pException) return 0;
    return TaviRoundHalfAway(length);
}
