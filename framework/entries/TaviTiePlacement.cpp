// TaviTie: the tie's direction and the placement types of its two ends, decided the way the host
// decides them when it draws the tie.
#include "entries/TaviTie.h"

#include "entries/TaviLayer.h"
#include "score/TaviMeas.h"
#include "score/TaviStaffSystem.h"

namespace {

constexpr twobyte kStemUp = 1;
constexpr twobyte kStemDown = 2;
// Entries of this notated duration or longer have no stem (EDU).
constexpr twobyte kStemlessDuration = 4096;

// Chord direction rules of the tie options.
constexpr twobyte kRuleByPosition = 1;
constexpr twobyte kRuleByHalves = 2;
// Mixed stems rules of the tie options.
constexpr twobyte kMixedOver = 0;
constexpr twobyte kMixedUnder = 1;

// kIndeterminate does not count as inner, so a caller that wants an outer type must rule it out
// separately, as IsOuter does.
bool IsInner(twobyte type) {
    return type == TaviTie::kInnerOver || type == TaviTie::kInnerUnder;
}

twobyte OverOrUnder(bool over) {
    return over ? TaviTie::kOver : TaviTie::kUnder;
}

} // namespace

// ---- Direction ----

twobyte TaviTie::Direction() const {
    // The sources are tried in a fixed order and the first with an answer wins: the tie's own
    // fixed direction, the entry's flip flag, the layer, the V1/V2 stem direction, the entry's
    // by-stem flag, then the default rules. Moving a test changes which setting overrides which.
    if (!HasNote()) return kUndetermined;
    if (direction & kTieDirectionFixed) return OverOrUnder(!(direction & kTieDirectionUnder));
    const TaviEntryPtr& owner = note.GetEntryPtr();
    if (owner.HasFlag(kEntryTieByFlip, 0, 0)) return OverOrUnder(note.HasFlag(kNoteTieFlipped, 0));
    const TaviLayer layer(owner.GetTGFPtr().GetTGF()->layer);
    if (const twobyte forced = layer.LayerTieDirection(owner)) return forced;
    // Here and in the by-stem case below the tie goes to the stem's side, stem up giving over.
    // DefaultDirection starts from the reverse.
    const twobyte voice = owner.V1V2StemDirection();
    if (voice) return OverOrUnder(voice == kStemUp);
    if (owner.HasFlag(kEntryTieByStem, 0, 0)) return OverOrUnder(owner.StemDirection(0) == kStemUp);
    return DefaultDirection();
}

// The starting choice is away from the stem: stem up gives under, anything else gives over. Only
// notes visible in the part are counted, so a chord that shows a single note there takes the
// single-note path.
twobyte TaviTie::DefaultDirection() const {
    if (!HasNote()) return kUndetermined;
    const twobyte stem = note.GetEntryPtr().StemDirection(0);
    const twobyte againstStem = stem == kStemUp ? kUnder : kOver;
    if (note.GetEntryPtr().NumVisibleNotesInPart() > 1) return ChordDirection(againstStem);
    return SingleNoteDirection(stem, againstStem);
}

// The outermost notes are settled first, so the rule option matters only for the notes between
// them. The fallback survives when the rule is neither of the two known values or the staff
// position cannot be had.
twobyte TaviTie::ChordDirection(twobyte fallback) const {
    const EDTTiePrefs& options = prefs.Options();
    twobyte result = fallback;
    if (note.IsBottomNote()) {
        result = kUnder;
    } else if (note.IsTopNote()) {
        result = kOver;
    } else {
        const twobyte count = note.GetEntryPtr().NumVisibleNotesInPart();
        const twobyte index = note.GetNoteSlot();
        twobyte rule = options.chordDirectionRule;
        if (rule == kRuleByHalves) {
            // The lower half under, the upper half over; the middle note of an odd chord by position.
            if (index < count / 2) return SecondsAdjusted(kUnder);
            // With 5 notes, slots below 2 go under, slots from 3 up go over, and slot 2 falls
            // through to the position rule. With 4 notes both limits are 2, so none falls through.
            if (index >= (count + 1) / 2) return SecondsAdjusted(kOver);
            rule = kRuleByPosition;
        }
        twobyte position = 0, onLine = 0, reference = 0;
        if (rule == kRuleByPosition && note.GetStaffInfo(&position, &onLine, &reference)) {
            // A note exactly at the reference position goes over.
            result = position < reference ? kUnder : kOver;
        }
    }
    return SecondsAdjusted(result);
}

// Parts the ties of a second: the lower note's over becomes under, and the upper note's under
// becomes over. A note inside a cluster is both upper and lower, so it keeps the result it came
// with.
twobyte TaviTie::SecondsAdjusted(twobyte result) const {
    if (!prefs.Options().secondsRule) return result;
    const bool upper = note.IsUpper2nd();
    const bool lower = note.IsLower2nd();
    if (result == kOver && lower && !upper) return kUnder;
    if (result == kUnder && upper && !lower) return kOver;
    return result;
}

twobyte TaviTie::SingleNoteDirection(twobyte stem, twobyte fallback) const {
    if (ignoreTieEndFlag) return fallback;
    const twobyte neighbour = NeighbourStemDirection(stem);
    // The mixed stems option counts only when the neighbour's stem is known and differs from this
    // one.
    if (neighbour == kUndetermined || neighbour == stem) return fallback;
    switch (prefs.Options().mixedStemsRule) {
    case kMixedOver:
        return kOver;
    case kMixedUnder:
        return kUnder;
    default:
        return fallback;
    }
}

// Looks backward from a tie end and forward from a tie start, where the tied-to note's stem is
// preferred to the next entry's. Answering kUndetermined makes SingleNoteDirection keep its
// fallback.
twobyte TaviTie::NeighbourStemDirection(twobyte stem) const {
    const TaviEntryPtr& owner = note.GetEntryPtr();
    if (isEnd) return owner.PrevEntry(0).StemDirection(0);
    const TaviNotePtr tiedTo = note.TiedToNote(0);
    if (tiedTo.IsValid()) {
        const twobyte direction = tiedTo.GetEntryPtr().StemDirection(0);
        if (direction != kUndetermined) return direction;
    }
    const TaviEntryPtr next = owner.NextEntry(0);
    if (!next.IsNote()) return kUndetermined;
    const twobyte direction = next.StemDirection(0);
    // A free entry that launches a second voice in this entry's direction says little: the entry
    // after it decides.
    if (!next.HasFlag(kEntryFreezeStem, 0, 0) && next.LaunchesVoice2() && direction == stem) {
        const twobyte after = next.NextEntry(0).StemDirection(0);
        // Answering this entry's own stem makes the two stems count as equal, so the mixed stems
        // option stays out of it.
        return after == kUndetermined ? stem : after;
    }
    return direction;
}

tbool TaviTie::IsDirectionSameAsStem() const {
    const twobyte tie = Direction();
    const twobyte stem = note.GetEntryPtr().StemDirection(0);
    return (tie == kOver && stem == kStemUp) || (tie == kUnder && stem == kStemDown);
}

// ---- Placement ----

twobyte TaviTie::GetStemTieOffsetType(twobyte forEnd, twobyte tieDirection, twobyte stemDirection,
                                      const TaviNotePtr& other, ufourbyte noteFlags, twobyte flagsGiven) const {
    if (!HasNote()) return kIndeterminate;
    // The outer-note test and the note flags are read from this note, which may belong to the next
    // chord rather than to the tie's own.
    const TaviNotePtr& at = other.IsValid() ? other : note;
    const bool over = tieDirection != kUnder;
    const twobyte inner = over ? kInnerOver : kInnerUnder;
    // Only the outermost note on the tie's side of the chord can have an outer placement; a tie
    // over any lower note would run into the notes above it.
    const bool outerNote = over ? at.IsTopNote() : at.IsBottomNote();
    if (!outerNote) return inner;
    // A choice set on the tie itself overrides the document's option, also when that choice is
    // "not outer".
    const bool outer = (localOptions & kTieLocalOuterSet) ? (localOptions & kTieLocalOuterValue) != 0
                                                          : prefs.Options().outerPlacement != 0;
    if (!outer) return inner;
    // The stem that matters belongs to the chord at the asked end: the tie's own note for a start
    // or for an end-only tie, otherwise the note it is tied to.
    const TaviNotePtr stemmed = (!forEnd || isEnd) ? note : note.TiedToNote(ignoreTieEndFlag);
    // Relies on each outer type being numbered two above its inner type; renumbering the placement
    // types breaks this.
    const twobyte outerType = twobyte(inner + 2);
    if (!stemmed.IsValid() || stemmed.GetEntryPtr().GetDuration() >= kStemlessDuration) return outerType;
    // With flagsGiven the caller's flags stand alone; without it they are added to the note's own,
    // so a caller can pass flags gathered from a whole chord.
    const ufourbyte flags = flagsGiven ? noteFlags : (noteFlags | at.GetNote().flags);
    const bool stemUpOver = stemDirection == kStemUp && over;
    const bool stemDownUnder = stemDirection == kStemDown && !over;
    if (forEnd) {
        // A down stem stands at the left of its notehead, where a tie arrives, so under a down
        // stem the stem side is the default and the flag turns it off. For an up stem the flag is
        // needed to turn it on.
        if (stemDownUnder && !(flags & kNoteTieStemSideDown)) return kStemSideUnder;
        if (stemUpOver && (flags & kNoteTieStemSideUp)) return kStemSideOver;
        return outerType;
    }
    // The start mirrors the end: an up stem stands at the right, where the tie leaves, so here
    // stem up is the default case and stem down needs its flag.
    if (stemUpOver && !(flags & kNoteTieStemSideUp)) return kStemSideOver;
    if (stemDownUnder && (flags & kNoteTieStemSideDown)) return kStemSideUnder;
    return outerType;
}

twobyte TaviTie::NextEntryEndType(twobyte tieDirection, twobyte crossCheck) const {
    const bool over = tieDirection != kUnder;
    const TaviEntryPtr next = note.GetEntryPtr().NextEntry(0);
    if (!next.IsValid()) {
        if (IsEndOfSystem(crossCheck)) return over ? kStemSideOver : kStemSideUnder;
        return over ? kInnerOver : kInnerUnder;
    }
    if (!next.IsNote() || next.NumVisibleNotesInPart() < 1) {
        // With no visible note to aim at, the stem is taken to point the tie's way and the tie's
        // own note stands in. Flags of 0 marked as given keep that note's own flags out.
        return GetStemTieOffsetType(1, tieDirection, over ? kStemUp : kStemDown, note, 0, 1);
    }
    const twobyte nextStem = next.StemDirection(0);
    const twobyte displacement = note.GetDisplacement();
    if (!over) {
        const TaviNotePtr bottom(next.BottomNoteSlot(), next);
        // The next chord reaches below this note, so an outer end would collide with it. With this
        // note at 3, a bottom note at 1 gives inner, while one at 3 goes on to the full test.
        if (bottom.GetDisplacement() < displacement) return kInnerUnder;
        return GetStemTieOffsetType(1, kUnder, nextStem, bottom, 0, 0);
    }
    const TaviNotePtr top(next.TopNoteSlot(), next);
    if (displacement < top.GetDisplacement()) return kInnerOver;
    ufourbyte flags = 0;
    if (nextStem == kStemUp) {
        // One visible note with the stem-side flag is enough for the whole chord, so the flags are
        // gathered from all its visible notes, not just the top one.
        for (twobyte slot = 0; slot < next.GetNoteCount(); ++slot) {
            const TaviNotePtr each(slot, next);
            if (each.IsVisibleInPart()) flags |= each.GetNote().flags & kNoteTieStemSideUp;
        }
    }
    return GetStemTieOffsetType(1, tieDirection, nextStem, top, flags, 0);
}

twobyte TaviTie::GetPlacement(twobyte* start, twobyte* end, twobyte crossCheck, twobyte tieDirection,
                              twobyte noLookAhead) const {
    twobyte startType = kIndeterminate, endType = kIndeterminate;
    if (HasNote()) {
        if (tieDirection == kUndetermined) tieDirection = Direction();
        const twobyte stem = note.GetEntryPtr().StemDirection(0);
        startType = GetStemTieOffsetType(0, tieDirection, stem, TaviNotePtr(), 0, 0);
        if (isEnd) {
            endType = GetStemTieOffsetType(1, tieDirection, stem, TaviNotePtr(), 0, 0);
        } else if (noLookAhead) {
            endType = startType;
        } else if (const TaviNotePtr tiedTo = note.TiedToNote(ignoreTieEndFlag); tiedTo.IsValid()) {
            endType = GetStemTieOffsetType(1, tieDirection, tiedTo.GetEntryPtr().StemDirection(0), tiedTo, 0, 0);
        } else {
            endType = NextEntryEndType(tieDirection, crossCheck);
        }
        // Both ends inner, or both outer.
        if (IsInner(startType)) {
            // Inner wins over outer whichever end it comes from: a start of kStemSideOver with an
            // end of kInnerOver gives kInnerOver for both.
            endType = startType;
        } else if (IsInner(endType)) {
            startType = endType;
        }
    }
    // Either pointer may be null. Without a note both types stay kIndeterminate.
    if (start) *start = startType;
    if (end) *end = endType;
    return endType;
}

tbool TaviTie::IsOuter(twobyte crossCheck) const {
    twobyte start = kIndeterminate, end = kIndeterminate;
    GetPlacement(&start, &end, crossCheck, kUndetermined, 0);
    const twobyte type = isEnd ? end : start;
    return type != kIndeterminate && !IsInner(type);
}

tbool TaviTie::IsEndOfSystem(twobyte checkNext) const {
    if (isEnd || !HasNote()) return 0;
    const TaviEntryPtr& owner = note.GetEntryPtr();
    const twobyte measure = owner.GetTGFPtr().GetTGF()->measure;
    // The last entry of the last measure counts as a system end even without checkNext, as nothing
    // follows it.
    if (!owner.NextEntry(1).IsValid() && TaviMeas(utwobyte(measure), 0).IsLast()) return 1;
    if (!checkNext) return 0;
    const TaviNotePtr tiedTo = note.TiedToNote(ignoreTieEndFlag);
    if (!tiedTo.IsValid()) return 0;
    const twobyte tiedMeasure = tiedTo.GetEntryPtr().GetTGFPtr().GetTGF()->measure;
    // Notes in the same measure are taken to share a system, which saves the two system lookups.
    if (tiedMeasure == measure) return 0;
    return TaviStaffSystem::FindStaffSystemNum(measure, 0, 1) != TaviStaffSystem::FindStaffSystemNum(tiedMeasure, 0, 1);
}
