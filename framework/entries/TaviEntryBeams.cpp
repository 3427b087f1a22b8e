// TaviEntryPtr: the entry's beam group within its frame, whether a beam may run through the entry,
// and the entry's stem direction (as the beam group decides it, as the layout forces it, as the
// host drew it).
#include "entries/TaviBeam.h"
#include "entries/TaviBeamAlt.h"
#include "entries/TaviEntryPtr.h"
#include "entries/TaviLayer.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/TaviUtil.h"
#include "score/TaviStaff.h"

namespace {

constexpr twobyte kQuarter = 1024; // EDU: entries this long or longer are never beamed
constexpr twobyte kUp = TaviUtil::STEMDIR_UP;
constexpr twobyte kDown = TaviUtil::STEMDIR_DOWN;
constexpr twobyte kUndetermined = TaviUtil::STEMDIR_UNDETERMINED;
// Bits of the staff record's flag and hide word (+44).
constexpr utwobyte kStaffBeamingBits = 0x0410; // both set: the staff's entries may be beamed
constexpr utwobyte kStaffStemsUp = 0x0040;
constexpr utwobyte kStaffStemsDown = 0x0020;
// The alternate notation type whose stems the notation word fixes, and its stems-up bit.
constexpr twobyte kSlashNotation = 2;
constexpr utwobyte kSlashStemsUp = 0x0800;
// Longest walk over the entries of one frame.
constexpr int kMaxWalk = 0x7FFF;

bool StaffAllowsBeams(const TaviStaff& staff) {
    const utwobyte word = staff.hideFlags;
    return (word & kStaffBeamingBits) == kStaffBeamingBits;
}

twobyte FrozenDirection(ufourbyte flags) {
    return (flags & kEntryStemUp) ? kUp : kDown;
}

bool SameGraceState(const TaviEntryPtr& a, const TaviEntryPtr& b) {
    return a.IsGrace() == b.IsGrace();
}

// Whether R (rests beam with notes) or the entry is not a visible rest, and it is visible.
bool BeamsAsNote(const TaviEntryPtr& entry, bool includeRests) {
    return (includeRests || !entry.IsVisibleRest()) && entry.IsVisible();
}

} // namespace

twobyte TaviEntryPtr::StemDirection(twobyte evenForRest) const {
    if (!IsValid() || (IsRest() && !evenForRest)) return kUndetermined;
    if (cache) {
        const twobyte memo = cache->LoadCachedStemDirection(fourbyte(GetEntryNumber()));
        if (memo != kUndetermined) return memo;
    }
    twobyte direction = kUndetermined;
    {
        const TaviDocSwitch current(tgf.GetDoc());
        twobyte firstSlot = slot, lastSlot = slot;
        GetBeamSlots(&firstSlot, &lastSlot);
        // Sharing handles on this frame: the group lives only for this question.
        const TaviBeam beam(tgf.Entry(firstSlot), tgf.Entry(lastSlot));
        direction = beam.GetStemDirection(1);
    }
    if (cache) cache->CacheStemDirection(fourbyte(GetEntryNumber()), TaviUtil::enumSTEM_DIRECTION(direction));
    return direction;
}

twobyte TaviEntryPtr::StemDirectionOverride() const {
    if (!IsValid()) return kUndetermined;
    const TaviDocSwitch current(tgf.GetDoc());
    const TaviStaff staff = Staff();
    const ufourbyte flags = GetFlags();
    if (staff.AltNotationType() == kSlashNotation) {
        const utwobyte notation = staff.altNotation;
        return (notation & kSlashStemsUp) ? kUp : kDown;
    }
    if (flags & kEntryFreezeStem) return FrozenDirection(flags);
    const twobyte layered = TaviLayer(tgf.GetTGF()->layer).LayerStemDirection(*this);
    if (layered == kUp || layered == kDown) return layered;
    const utwobyte staffFlags = staff.hideFlags;
    if (staffFlags & kStaffStemsUp) return kUp;
    if (staffFlags & kStaffStemsDown) return kDown;
    if (flags & (kEntryVoice2 | kEntryLaunchesVoice2)) return FrozenDirection(flags);
    return TaviUtil::STEMDIR_FREE;
}

twobyte TaviEntryPtr::StemDirFromMetrics() const {
    if (!IsValid()) return kUndetermined;
    // A hidden entry or a staff not shown in page view has no metrics; asking for them would
    // leave an error pending for a question that only answers "undetermined".
    {
        const TaviDocSwitch current(tgf.GetDoc());
        if (!IsVisible() || !tgf.IsPageViewVisible()) return kUndetermined;
    }
    EEntryMetrics metrics{};
    if (!GetEntryMetrics(&metrics, 0, nullptr)) return kUndetermined;
    // Vertical coordinates grow upward. Copied by value: the metrics are packed.
    const ERECT note = metrics.head.noteRect;
    const ERECT stem = metrics.head.stemRect;
    if (stem.top >= note.top && stem.bottom > note.bottom) return kUp;
    if (stem.bottom <= note.bottom && stem.top < note.top) return kDown;
    return kUndetermined;
}

twobyte TaviEntryPtr::StemSign(twobyte direction) const {
    if (direction == kUndetermined) direction = StemDirection(1);
    return direction == kUp ? 1 : -1;
}

tbool TaviEntryPtr::BeamMustStartHere() const {
    if (!IsValid() || GetDuration() >= kQuarter || (GetFlags() & kEntryBeamStart)) return 1;
    const TaviDocSwitch current(tgf.GetDoc());
    return StaffAllowsBeams(Staff()) ? 0 : 1;
}

tbool TaviEntryPtr::IsBeamContinuable(twobyte fromNeighbour, twobyte forward) const {
    if (!IsValid()) return 0;
    const bool tolerant = fromNeighbour && !forward;
    const bool beamStart = (GetFlags() & kEntryBeamStart) != 0;
    if (!tolerant && beamStart) return 0;
    const TaviDocSwitch current(tgf.GetDoc());
    const bool includeRests = tgf.GetDoc().IncludeRestsInBeamGroup();
    if ((IsVisibleRest() && !includeRests) || !IsVisible()) {
        // Passed over like a gap: only inside the frame and between continuable neighbours.
        if (beamStart || slot == 0 || slot == tgf.EntryCount() - 1) return 0;
        const TaviEntryPtr here = tgf.Entry(slot);
        if (!(fromNeighbour && forward) && !here.PrevSameVEntry(1).IsBeamContinuable(1, 0)) return 0;
        if (!tolerant && !here.NextSameVEntry(1).IsBeamContinuable(1, 1)) return 0;
    }
    return GetDuration() < kQuarter ? 1 : 0;
}

void TaviEntryPtr::GetBeamSlots(twobyte* first, twobyte* last) const {
    twobyte from = slot, to = slot;
    if (IsValid() && GetDuration() < kQuarter) {
        const TaviDocSwitch current(tgf.GetDoc());
        const bool includeRests = tgf.GetDoc().IncludeRestsInBeamGroup();
        const TaviEntryPtr self = tgf.Entry(slot);
        const bool grace = IsGrace();

        // Back to where the group starts.
        int steps = 0;
        for (TaviEntryPtr at = self; at.IsValid() && steps < kMaxWalk; at = at.PrevSameVEntry(1), ++steps) {
            from = at.GetSlot();
            if (!at.IsBeamContinuable(0, 0)) {
                if (at.GetSlot() == slot) break;
                if (!(BeamsAsNote(at, includeRests) && at.GetDuration() < kQuarter))
                    from = at.NextSameVEntry(1).GetSlot();
                break;
            }
            if (grace && !at.IsGrace()) break;
        }
        if (from < 0) from = 0;
        // Forward to the first entry that can carry this entry's beam.
        while (from < slot) {
            const TaviEntryPtr at = tgf.Entry(from);
            if (SameGraceState(at, self) && StaffAllowsBeams(at.Staff())) break;
            const twobyte next = at.NextSameVEntry(1).GetSlot();
            from = next > from ? next : slot;
        }
        const bool alone = from == slot && ((IsRest() && !includeRests) || !IsVisible() || !StaffAllowsBeams(Staff()));
        if (!alone) {
            steps = 0;
            for (TaviEntryPtr at = self.NextSameVEntry(1); at.IsBeamContinuable(0, 0) && steps < kMaxWalk;
                 at = at.NextSameVEntry(1), ++steps) {
                if (grace && !at.IsGrace()) break;
                to = at.GetSlot();
            }
            while (to > slot && !SameGraceState(tgf.Entry(to), self)) {
                const twobyte previous = tgf.Entry(to).PrevSameVEntry(1).GetSlot();
                to = previous >= slot ? previous : slot;
            }
        }
    }
    if (first) *first = from;
    if (last) *last = to;
}

tbool TaviEntryPtr::IsInBeam() const {
    twobyte first = slot, last = slot;
    GetBeamSlots(&first, &last);
    return first != last;
}

tbool TaviEntryPtr::IsBeamStart() const {
    twobyte first = slot, last = slot;
    GetBeamSlots(&first, &last);
    return first != last && first == slot;
}

TaviBeam TaviEntryPtr::Beam() const {
    twobyte first = slot, last = slot;
    GetBeamSlots(&first, &last);
    return TaviBeam(AtSlot(first), AtSlot(last));
}

tbool TaviEntryPtr::HideBeams() {
    if (!IsValid()) return 0;
    if (GetDuration() >= kQuarter) return 1;
    for (const ufourbyte tag : {tag::BeamAlt, tag::BeamAltDown}) {
        TaviBeamAlt alteration(*this, 0, tag);
        alteration.Load();
        alteration.width = 0;
        if (!alteration.Commit(*this)) return 0;
    }
    return 1;
}
