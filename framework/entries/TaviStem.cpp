// TaviStem: the stem alteration record of one entry, the stem length the host laid out, and the
// adjustments that give a stem a wanted length or offset.
#include "entries/TaviStem.h"

#include "entries/TaviBeam.h"
#include "entries/TaviEntryMetrics.h"
#include "entries/TaviStemAlt.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr twobyte kMaxDeletes = 0x7FFF;
constexpr fourbyte kStepEVPU = 12; // one staff step
constexpr fourbyte kSpaceEVPU = 6; // stems are snapped to multiples of this

// A 32-bit length kept within the 16 bits a stem record and the callers hold.
twobyte ClampLength(fourbyte value) {
    return twobyte(std::clamp<fourbyte>(value, INT16_MIN, INT16_MAX));
}

// Leaves TaviNoEntryMetrics naming the entry; answers false.
bool NoMetrics(const TaviEntryPtr& entry) {
    const EXTGF2005a* frame = entry.GetTGFPtr().GetTGF();
    const twobyte staff = frame ? frame->staff : twobyte(0);
    const twobyte measure = frame ? frame->measure : twobyte(0);
    const twobyte layer = frame ? frame->layer : twobyte(0);
    TaviNoEntryMetrics("TaviStem::StemLength", entry.GetSlot(), staff, measure, layer).Raise();
    return false;
}

} // namespace

TaviStem::TaviStem(const TaviEntryPtr& owner, twobyte beamed) : STHG{}, entry(owner), inBeam(beamed) {
    Initialize();
}

void TaviStem::Initialize() {
    loaded = 0;
    if (!InitPrefs()) return;
    if (!entry.IsValid()) {
        InitAltRecord();
        TaviAppError("TaviStem::TaviStem", "Attempted to create a stem with null entry.").Raise();
        return;
    }
    if (entry.HasFlag(kEntryStemDetails, 0, 0) && LoadAltRecord()) return;
    InitAltRecord();
}

tbool TaviStem::InitPrefs() {
    if (!beamPrefs.Load()) return TaviLoadEDataFailed("TaviStem::InitPrefs", tag::BeamPrefs).Raise();
    if (!stemsPrefs.Load()) return TaviLoadEDataFailed("TaviStem::InitPrefs", tag::StemsPrefs).Raise();
    return 1;
}

twobyte TaviStem::Resolve(twobyte direction) const {
    return direction == TaviUtil::STEMDIR_UNDETERMINED ? entry.StemDirection(1) : direction;
}

twobyte TaviStem::Adjustment(twobyte direction) const {
    return Resolve(direction) == TaviUtil::STEMDIR_UP ? twobyte(upAdjust) : twobyte(downAdjust);
}

// ---- The alteration record ----

void TaviStem::InitAltRecord() {
    RevertToDefault();
    loaded = 0;
}

void TaviStem::RevertToDefault() {
    AltRecord() = STHG{};
}

tbool TaviStem::IsAltRecordEmpty() const {
    static const STHG kZero{};
    return std::memcmp(&AltRecord(), &kZero, sizeof(STHG)) == 0 ? 1 : 0;
}

tbool TaviStem::LoadAltRecord() {
    if (loaded) return 1;
    loaded = entry.LoadEntryDetail(Tag(), 0, &AltRecord(), sizeof(STHG), kHostInterfaceVersion) ? 1 : 0;
    return loaded;
}

tbool TaviStem::CreateAltRecord() {
    if (loaded) return 1;
    loaded = entry.CreateEntryDetail(Tag(), &AltRecord(), sizeof(STHG), 0, kHostInterfaceVersion) ? 1 : 0;
    if (!loaded) return TaviCreateEDataFailed("TaviStem::CreateAltRecord", Tag()).Raise();
    return 1;
}

tbool TaviStem::SaveAltRecord() {
    if (!loaded) return 1;
    if (entry.SaveEntryDetail(Tag(), 0, &AltRecord(), sizeof(STHG), kHostInterfaceVersion)) return 1;
    return TaviSaveEDataFailed("TaviStem::SaveAltRecord", Tag()).Raise();
}

tbool TaviStem::DeleteAltRecord() {
    if (!loaded) return 1;
    twobyte deleted = 0;
    while (deleted < kMaxDeletes && entry.DeleteEntryDetail(Tag(), 0, kHostInterfaceVersion))
        ++deleted;
    if (deleted == 0) return TaviDeleteEDataFailed("TaviStem::DeleteAltRecord", Tag()).Raise();
    InitAltRecord();
    return 1;
}

tbool TaviStem::CommitAltRecord(TaviEntryPtr& target) {
    TaviStemAlt alt(entry, 0, Tag());
    static_cast<STHG&>(alt) = AltRecord();
    if (IsAltRecordEmpty() && alt.CanDeleteEmpty()) {
        if (!DeleteAltRecord()) return 0;
        if (!target.HasStemDetails()) alt.ClearFlag(target);
        return 1;
    }
    if (!(loaded ? SaveAltRecord() : CreateAltRecord())) return 0;
    alt.SetFlag(target);
    return 1;
}

// ---- Lengths ----

bool TaviStem::LaidOutLength(twobyte resolved, fourbyte& length) const {
    length = 0;
    EEntryMetrics metrics{};
    EMeasureMetrics measure{};
    if (!entry.GetEntryMetrics(&metrics, 0, &measure)) return NoMetrics(entry);
    const fourbyte scale = measure.scale18;
    // A zero scale word marks metrics the host could not make: nothing to divide by.
    if (scale == 0) return NoMetrics(entry);
    const ERECT stem = metrics.head.stemRect;
    const fourbyte tip = resolved == TaviUtil::STEMDIR_UP ? stem.top : stem.bottom;
    const fourbyte reference = measure.staffTop;
    // Bounded before rounding: the host's blocks are outside input.
    const double fromStaff =
        std::clamp(double(tip) / (double(scale) / 10000.0) - double(reference), double(INT16_MIN), double(INT16_MAX));
    length = 2 * TaviRoundHalfAway(fromStaff * 0.5) - kStepEVPU * fourbyte(entry.StemSideStaffPos(resolved));
    return true;
}

bool TaviStem::SnappedLength(twobyte resolved, fourbyte& length) const {
    if (!LaidOutLength(resolved, length)) return false;
    const fourbyte adjustment = Adjustment(resolved);
    const fourbyte fromDefault = length - adjustment;
    if (fromDefault % kSpaceEVPU == 0 || entry.IsInBeam()) return true;
    // Documents whose stem lengths are not whole spaces keep the laid-out length.
    if (stemsPrefs.stems[1] % kSpaceEVPU != 0 || stemsPrefs.stems[2] % kSpaceEVPU != 0) return true;
    length = adjustment + kSpaceEVPU * TaviRoundHalfAway(double(fromDefault) / double(kSpaceEVPU));
    return true;
}

twobyte TaviStem::GetStemLengthFromMetrics(twobyte direction) const {
    fourbyte length = 0;
    LaidOutLength(Resolve(direction), length);
    return ClampLength(length);
}

twobyte TaviStem::StemLength(twobyte direction) const {
    fourbyte length = 0;
    SnappedLength(Resolve(direction), length);
    return ClampLength(length);
}

twobyte TaviStem::PlainDefaultStemLen(twobyte direction) const {
    return ClampLength(fourbyte(StemLength(direction)) - Adjustment(direction));
}

twobyte TaviStem::DefaultStemLen(twobyte direction) const {
    const twobyte resolved = Resolve(direction);
    if (!entry.IsInvisible(resolved)) return PlainDefaultStemLen(resolved);
    const TaviBeam beam = entry.Beam();
    if (!beam.IsBeamOverSystemBreak(resolved)) return PlainDefaultStemLen(resolved);
    // The hidden end of a beam continued across a system break takes its length from the other
    // end; that end's own length is taken plainly, so that two hidden ends cannot ask each other.
    const fourbyte rightAdjust = beam.AltRecord().rightVAdjust;
    if (beam.GetFirst().IsSameEntry(entry))
        return ClampLength(beam.GetLast().Stem().PlainDefaultStemLen(resolved) - rightAdjust);
    return ClampLength(beam.GetFirst().Stem().PlainDefaultStemLen(resolved) + rightAdjust);
}

// ---- Changes ----

void TaviStem::SetStemOffset(twobyte offset, twobyte direction) {
    const bool up = Resolve(direction) == TaviUtil::STEMDIR_UP;
    upAdjust = up ? offset : twobyte(0);
    downAdjust = up ? twobyte(0) : offset;
}

tbool TaviStem::SetStemLength(twobyte length, twobyte direction) {
    const twobyte resolved = Resolve(direction);
    const tbool changing = entry.HasStemLengthChangingArticulation();
    // Without the laid-out length there is nothing to measure the wanted one against: the
    // adjustment stays as it is (the error is pending).
    fourbyte current = 0;
    if (!SnappedLength(resolved, current)) return changing;
    const twobyte wanted = ClampLength(fourbyte(length) - current + Adjustment(resolved));
    if (resolved == TaviUtil::STEMDIR_UP) {
        upAdjust = (wanted < 0 && changing) ? twobyte(0) : wanted;
        downAdjust = 0;
    } else {
        downAdjust = (wanted > 0 && changing) ? twobyte(0) : wanted;
        upAdjust = 0;
    }
    return changing;
}
