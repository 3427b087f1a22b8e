// TaviTie: the record, its local option word, reverting, height, span and the slur search along
// a tie chain. Direction and placement are in TaviTiePlacement.cpp, offsets and length in
// TaviTieOffset.cpp.
#include "entries/TaviTie.h"

#include "score/TaviStaff.h"

namespace {

// Steps beyond an outer staff line at which a tie pointing into the staff still counts as in it.
constexpr twobyte kInStaffMargin = 2;
// Walks along a tie chain stop after this many notes (the chain runs one way and ends, but its
// notes come from the document).
constexpr int kMaxChainSteps = 0x7FFF;

bool SlurStarts(const TaviEntryPtr& entry) {
    return entry.SlurStartsHere();
}
bool SlurEnds(const TaviEntryPtr& entry) {
    return entry.SlurEndsHere();
}

} // namespace

TaviTie::TaviTie(const TaviNotePtr& tieNote, twobyte end, twobyte ignore)
    : TaviTieDetTemplate(tieNote.GetEntryPtr(), -1, 1), note(tieNote), isEnd(end), ignoreTieEndFlag(ignore) {
    if (isEnd) {
        tag = tag::TieEnd;
        noteFlag = kNoteTieEnd;
    }
    // Options that do not load stay zero: the ties then follow the host's plain defaults.
    prefs.Load();
    if (!LoadForNote(note, 0)) Init(-1);
}

tbool TaviTie::Save() {
    SetLocalBits();
    return TaviTieDetTemplate::Save();
}

tbool TaviTie::Create() {
    SetLocalBits();
    return TaviTieDetTemplate::Create();
}

void TaviTie::SetLocalBits() {
    const EDTTiePrefs& options = prefs.Options();
    uint16_t word = localOptions;
    if (options.avoidOneDot) {
        word |= kTieLocalAlwaysSet | kTieLocalOneDot;
    } else {
        word = uint16_t((word & ~kTieLocalCopies) | kTieLocalAlwaysSet);
    }
    word &= uint16_t(~(kTieLocalMoreDots | kTieLocalOptionBits | kTieLocalTieEndSpecial));
    if (options.avoidMoreDots) word |= kTieLocalMoreDots;
    if (options.optionBits & kTiePrefsLocalBits) word |= kTieLocalOptionBits;
    if (options.tieEndSpecial) word |= kTieLocalTieEndSpecial;
    localOptions = word;
}

// ---- Reverting and height ----

void TaviTie::RevertToSorrendelDefault() {
    localOptions &= uint16_t(~(kTieLocalOuterSet | kTieLocalOuterValue));
    direction &= uint16_t(~(kTieDirectionFixed | kTieDirectionLocal | kTieDirectionUnder));
    RevertPositionToDefault();
    RevertHeightToDefault();
}

void TaviTie::RevertPositionToDefault() {
    startHoriz = endHoriz = 0;
    startVert = endVert = 0;
    startPlace = endPlace = 0;
}

void TaviTie::RevertHeightToDefault() {
    leftContour[0] = leftContour[1] = 0;
    rightContour[0] = rightContour[1] = 0;
    contour = 0;
}

void TaviTie::SetHeight(twobyte first, twobyte second) {
    leftContour[1] = rightContour[1] = first;
    leftContour[0] = rightContour[0] = second;
    contour = prefs.Options().contourHeightMode ? kTieContourSet : kTieContourSetAlt;
}

// ---- Span and staff ----

twobyte TaviTie::SpanType(twobyte crossCheck) const {
    if (isEnd && prefs.Options().tieEndsSpanType3) return 3;
    const fourbyte length = Length(crossCheck);
    const EDTTieContourPrefs& limits = prefs.Contours();
    if (length >= limits.longSpanLimit) return 2;
    if (length > limits.shortSpanLimit) return 1;
    return 0;
}

tbool TaviTie::IsTieInStaff() const {
    if (!HasNote()) return 0;
    const TaviStaff staff = note.Staff();
    const twobyte top = staff.GetTopStaffLine();
    const twobyte bottom = staff.GetBotStaffLine();
    if (top == bottom) return 0;
    const twobyte position = note.GetStaffPos(nullptr);
    const twobyte dir = Direction();
    const bool belowTop = position < top || (position <= top + kInStaffMargin && dir == kUnder);
    const bool aboveBottom = position > bottom || (position >= bottom - kInStaffMargin && dir == kOver);
    return belowTop && aboveBottom;
}

// ---- Slurs along a tie chain ----
// forward: the search runs to the tied-to notes (the chain is held by tie-start flags), else to
// the tied-from notes (tie-end flags). The first note is this object's other note when the search
// runs away from it; a tie-end object searching backward moves to its tied-from note only along
// a chain. A hit from the other note needs that note to carry the flag of the tie it came by.

tbool TaviTie::SlurSearch(bool forward, bool fromOtherNote, twobyte followChain, bool (*test)(const TaviEntryPtr&),
                          TaviNotePtr* found) const {
    TaviNotePtr at = note;
    if (forward && !isEnd) at = note.TiedToNote(ignoreTieEndFlag);
    if (!forward && isEnd) {
        if (!followChain) return 0;
        at = note.TiedFromNote();
    }
    const ufourbyte chainFlag = forward ? kNoteTieStart : kNoteTieEnd;
    const ufourbyte hitFlag = fromOtherNote ? (forward ? kNoteTieEnd : kNoteTieStart) : 0;
    for (int step = 0; step < kMaxChainSteps && at.IsValid(); ++step) {
        if (test(at.GetEntryPtr()) && (!hitFlag || at.HasFlag(hitFlag, 0))) {
            if (found) *found = at;
            return 1;
        }
        if (!followChain || !at.HasFlag(chainFlag, 0)) return 0;
        at = forward ? at.TiedToNote(ignoreTieEndFlag) : at.TiedFromNote();
    }
    return 0;
}

tbool TaviTie::DoesSlurStartHere(twobyte followChain, twobyte fromOtherNote, TaviNotePtr* found) const {
    return SlurSearch(fromOtherNote != 0, fromOtherNote != 0, followChain, SlurStarts, found);
}

tbool TaviTie::DoesSlurEndHere(twobyte followChain, twobyte fromOtherNote, TaviNotePtr* found) const {
    return SlurSearch(fromOtherNote == 0, fromOtherNote != 0, followChain, SlurEnds, found);
}
