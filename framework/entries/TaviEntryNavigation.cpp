// Walks from an entry to its neighbours: in the frame, across measures, within one voice and
// over grace groups. Every answer is a new handle (a null one when there is none), its frame
// copied by TaviTGFPtr's rule.
#include "entries/TaviEntryPtr.h"

// Slots outside the frame, on either side, give a null handle. The cache and region travel along
// with a step inside the frame. FirstOfNextFrame and LastOfPrevFrame build plain handles instead,
// so a step over a barline drops both.
TaviEntryPtr TaviEntryPtr::AtSlot(twobyte at) const {
    if (at < 0 || at >= tgf.EntryCount()) return TaviEntryPtr();
    TaviEntryPtr result(at, tgf);
    result.cache = cache;
    result.region = region;
    return result;
}

// Looks one measure ahead and no further: an empty neighbouring frame ends the walk with a null
// handle.
TaviEntryPtr TaviEntryPtr::FirstOfNextFrame() const {
    const TaviTGFPtr next = tgf.NextTGF();
    return next.EntryCount() > 0 ? TaviEntryPtr(0, next) : TaviEntryPtr();
}

TaviEntryPtr TaviEntryPtr::LastOfPrevFrame() const {
    const TaviTGFPtr previous = tgf.PrevTGF();
    const twobyte count = previous.EntryCount();
    return count > 0 ? TaviEntryPtr(twobyte(count - 1), previous) : TaviEntryPtr();
}

TaviEntryPtr TaviEntryPtr::PrevEntry(twobyte sameFrame) const {
    if (!IsValid()) return TaviEntryPtr();
    if (slot > 0) return AtSlot(twobyte(slot - 1));
    return sameFrame ? TaviEntryPtr() : LastOfPrevFrame();
}

TaviEntryPtr TaviEntryPtr::NextEntry(twobyte sameFrame) const {
    if (!IsValid()) return TaviEntryPtr();
    if (slot + 1 < tgf.EntryCount()) return AtSlot(twobyte(slot + 1));
    return sameFrame ? TaviEntryPtr() : FirstOfNextFrame();
}

// The voice-2 entries of a launching entry follow it in its frame; the entry after them.
TaviEntryPtr TaviEntryPtr::NextAfterVoice2Group(twobyte sameFrame) const {
    // With a launching entry at slot 2 and its voice-2 entries at 3 and 4, the scan stops at slot
    // 5. When the group runs to the end of the frame, the answer depends on sameFrame.
    twobyte next = twobyte(slot + 1);
    while (next < tgf.EntryCount() && (EntryAt(next)->flags & kEntryVoice2))
        ++next;
    if (next < tgf.EntryCount()) return AtSlot(next);
    return sameFrame ? TaviEntryPtr() : FirstOfNextFrame();
}

TaviEntryPtr TaviEntryPtr::NextSameVEntry(twobyte sameFrame) const {
    if (!IsValid()) return TaviEntryPtr();
    if (IsVoice2()) {
        // Voice 2 exists only behind its launching entry, so this branch ignores sameFrame and
        // ends with the group.
        TaviEntryPtr next = NextEntry(1);
        return next.IsVoice2() ? next : TaviEntryPtr();
    }
    return LaunchesVoice2() ? NextAfterVoice2Group(sameFrame) : NextEntry(sameFrame);
}

TaviEntryPtr TaviEntryPtr::PrevSameVEntry(twobyte sameFrame) const {
    if (!IsValid()) return TaviEntryPtr();
    if (IsVoice2()) {
        TaviEntryPtr previous = PrevEntry(1);
        return previous.IsVoice2() ? previous : TaviEntryPtr();
    }
    TaviEntryPtr previous = PrevEntry(sameFrame);
    // Stepping back may land on the tail of an earlier voice-2 group, so the loop backs up to the
    // entry in front of it. At slot 0 PrevEntry(1) gives a null handle, which is not voice 2, and
    // the loop ends.
    while (previous.IsVoice2())
        previous = previous.PrevEntry(1);
    return previous;
}

TaviEntryPtr TaviEntryPtr::NextSameVEntryWithSkip(twobyte sameFrame) const {
    TaviEntryPtr next = NextSameVEntry(sameFrame);
    // Only a voice-2 entry at the end of its group goes on from here. It moves to the next voice-1
    // entry and then prefers the first voice-2 entry that one launches, falling back to the
    // voice-1 entry itself.
    if (next.IsValid() || !IsVoice2()) return next;
    next = NextEntry(sameFrame);
    while (next.IsVoice2())
        next = next.NextEntry(sameFrame);
    if (!next.LaunchesVoice2()) return next;
    TaviEntryPtr group = next.NextEntry(1);
    return group.IsVoice2() ? group : next;
}

TaviEntryPtr TaviEntryPtr::NextMetricEntry(twobyte sameFrame) const {
    if (!IsValid()) return TaviEntryPtr();
    if (LaunchesVoice2()) return NextAfterVoice2Group(sameFrame);
    TaviEntryPtr next = NextEntry(sameFrame);
    // Leaving voice 2, the next voice-1 entry counts only when it starts exactly where this one
    // ends. From position 1024 with a played duration of 512 it must start at 1536.
    if (IsVoice2() && next.IsValid() && !next.IsVoice2() &&
        next.GetStaffEllDur() != GetStaffEllDur() + GetStaffActDur())
        return TaviEntryPtr();
    return next;
}

TaviEntryPtr TaviEntryPtr::MainEntryForGraceNote() const {
    if (!tgf.GetTGF()) return TaviEntryPtr();
    if (!IsGrace()) return *this;
    TaviEntryPtr main = NextSameVEntryWithSkip(1);
    while (main.IsGrace())
        main = main.NextSameVEntryWithSkip(1);
    // A voice-2 grace note may find no main entry on the voice walk, so a second walk takes the
    // next entry that is not a grace note, whatever its voice.
    if (main.IsValid() || !IsVoice2()) return main;
    main = NextEntry(1);
    while (main.IsGrace())
        main = main.NextEntry(1);
    return main;
}

fourbyte TaviEntryPtr::GraceEllDur() const {
    if (!IsGrace()) return 0;
    fourbyte total = 0;
    // For three grace notes of 512 the first gives -1536, the second -1024 and the last -512.
    for (twobyte at = slot; at < tgf.EntryCount() && (EntryAt(at)->flags & kEntryGrace); ++at)
        total += EntryAt(at)->duration;
    return -total;
}

twobyte TaviEntryPtr::GraceNumber() const {
    if (!IsGrace()) return 0;
    twobyte number = 1;
    // Counts back to the first entry that is no grace note. From slot 0 the index starts at -1, so
    // the loop is skipped and the number is 1.
    for (twobyte at = twobyte(slot - 1); at >= 0 && (EntryAt(at)->flags & kEntryGrace); --at)
        ++number;
    return number;
}
