// Tuplets: the record operations, the tuplet's entries and the ratio in effect.
#include "entries/TaviTuplet.h"

#include "entries/TaviEntryMetrics.h"
#include "runtime/TaviException.h"

#include <cstring>

namespace {

// Incidences of tuplet records on one entry that a walk reads at most (the incidence is signed).
constexpr twobyte kMaxInci = 0x7FFF;
// An entry starts within the tuplet while it lies less than this before the notated span's end.
constexpr fourbyte kEndTolerance = 10;
// Bytes of the number, unit and reference words at the start of the record.
constexpr size_t kRatioBytes = 8;

constexpr const char* kEndSlotWhere = "void TaviTuplet::GetEndEntrySlot() const";

} // namespace

void TaviTuplet::Init(twobyte incidence) {
    TaviEntDetTemplate::Init(incidence);
    endEntrySlot = -1;
}

tbool TaviTuplet::IsEmpty() const {
    return number == 0 || unit == 0;
}

tbool TaviTuplet::IsSame(const TaviEntryDetail& other) const {
    const auto* tuplet = dynamic_cast<const TaviTuplet*>(&other);
    if (!tuplet)
        return TaviAppError("virtual tbool TaviTuplet::IsSame(const TaviEntryDetail &) const", "dynamic_cast failed.")
            .Raise();
    return NotatedSpan() == tuplet->NotatedSpan() && ReferenceSpan() == tuplet->ReferenceSpan();
}

tbool TaviTuplet::CopyAttributes(const TaviEntryDetail& source, twobyte keepRatio) {
    const auto* tuplet = dynamic_cast<const TaviTuplet*>(&source);
    if (!tuplet)
        return TaviAppError("virtual tbool TaviTuplet::CopyAttributes(const TaviEntryDetail &, const tbool)",
                            "dynamic_cast failed.")
            .Raise();
    unsigned char ratio[kRatioBytes];
    std::memcpy(ratio, DataBuffer(), kRatioBytes);
    std::memcpy(DataBuffer(), tuplet->DataBuffer(), sizeof(EDTTuplet2005));
    if (keepRatio) std::memcpy(DataBuffer(), ratio, kRatioBytes);
    return 1;
}

tbool TaviTuplet::CopyEntryDuraAfterCommit() const {
    return copyEntryDuration && entry.IsValid() && entry.GetDuration() >= ReferenceSpan();
}

// ---- The tuplet's entries ----

TaviEntryPtr TaviTuplet::SharedStart() const {
    TaviEntryPtr start = entry.GetTGFPtr().Entry(entry.GetSlot());
    start.SetCache(entry.GetCache());
    start.SetRegion(entry.GetRegion());
    return start;
}

bool TaviTuplet::Encloses(const TaviTuplet& other) const {
    const fourbyte reference = ReferenceSpan(), otherReference = other.ReferenceSpan();
    if (otherReference != reference) return otherReference < reference;
    const fourbyte notated = NotatedSpan(), otherNotated = other.NotatedSpan();
    if (otherNotated != notated) return otherNotated < notated;
    return other.GetInci() >= inci;
}

double TaviTuplet::EffectiveEVPUModifier() const {
    const TaviEntryPtr start = SharedStart();
    const twobyte notated = start.GetDuration();
    if (notated == 0) return 0;
    double modifier = double(start.GetStaffActDur()) / notated;
    TaviTuplet other(start, -1);
    for (twobyte i = 0; i < kMaxInci && other.LoadInci(i); ++i) {
        // A record without a span has no ratio to divide out.
        if (i == inci || other.NotatedSpan() == 0 || other.ReferenceSpan() == 0) continue;
        if (Encloses(other)) modifier /= double(other.ReferenceSpan()) / double(other.NotatedSpan());
    }
    return modifier;
}

twobyte TaviTuplet::EndSlotByWalk() const {
    const double modifier = EffectiveEVPUModifier();
    if (modifier <= 0) return -1;
    TaviEntryPtr at = SharedStart();
    const fourbyte startPosition = at.GetStaffEllDur();
    const fourbyte last = NotatedSpan() - kEndTolerance;
    twobyte end = -1;
    for (; at.IsValid(); at = at.NextSameVEntry(1)) {
        if (TaviRoundHalfAway((at.GetStaffEllDur() - startPosition) / modifier) > last) break;
        end = at.GetSlot();
    }
    return end;
}

void TaviTuplet::GetEndEntrySlot() const {
    if (!entry.IsValid()) {
        TaviAppError(kEndSlotWhere, "Unable to get end entry slot for tuplet.").Raise();
        return;
    }
    const TaviTGFPtr& frame = entry.GetTGFPtr();
    const EXTUPLETINFO* info = frame.GetTupletInfo(entry.GetSlot(), inci);
    // The host's information is taken when it names a slot of this frame at or after the start.
    const twobyte hostLast = info ? twobyte(info->lastSlot) : twobyte(-1);
    if (hostLast >= entry.GetSlot() && hostLast < frame.EntryCount())
        endEntrySlot = hostLast;
    else
        endEntrySlot = EndSlotByWalk();
    if (endEntrySlot < 0) TaviAppError(kEndSlotWhere, "Unable to get end entry slot for tuplet.").Raise();
}

twobyte TaviTuplet::EndSlot() const {
    if (endEntrySlot < 0) GetEndEntrySlot();
    return endEntrySlot;
}

TaviEntryPtr TaviTuplet::EndEntry() const {
    TaviEntryPtr end(EndSlot(), entry.GetTGFPtr());
    end.SetCache(entry.GetCache());
    end.SetRegion(entry.GetRegion());
    return end;
}

tbool TaviTuplet::IsEntryInTuplet(const TaviEntryPtr& other) const {
    // Only entries of the start entry's frame: a slot number of another frame says nothing.
    if (!other.IsValid() || !entry.IsValid() || !other.HasSameTGF(entry)) return 0;
    const twobyte at = other.GetSlot();
    return at >= entry.GetSlot() && at <= EndSlot();
}

tbool TaviTuplet::HasRestAtEndPoint() const {
    if (entry.IsRest()) return 1;
    if (!entry.IsValid() || EndSlot() < 0) return 0;
    return entry.GetTGFPtr().Entry(endEntrySlot).IsRest();
}

tbool TaviTuplet::EndsWithLongNoteValue() const {
    const TaviEntryPtr end = EndEntry();
    if (!end.IsValid()) return 0;
    return end.GetDuration() > unit ? 1 : 0;
}

tbool TaviTuplet::IsPreFin2005() const {
    const utwobyte firstFlags = utwobyte(reserved8);
    if (options & kEnhanced) return 0;
    if (firstFlags & 0x0009) return 0;
    return ((options & kPlacementReferenceMask) >> 4) < 2 ? 1 : 0;
}
