// Fenric: options, the passes over each staff and the changes made to each tuplet.
#include "Fenric.h"

#include "entries/TaviBeam.h"
#include "entries/TaviTGFPtr.h"
#include "host/functions.h"
#include "host/tags.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviException.h"
#include "runtime/TaviMassEditProgress.h"
#include "score/TaviStaff.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Incidences of an entry's tuplets stop below this.
constexpr twobyte kLastIncidence = 0x7FFF;
// The running counts stop here instead of wrapping.
constexpr twobyte kMaxCount = 0x7FFF;
constexpr twobyte kUp = TaviUtil::STEMDIR_UP;
constexpr twobyte kDown = TaviUtil::STEMDIR_DOWN;
constexpr twobyte kOwnDirection = TaviUtil::STEMDIR_UNDETERMINED;
// The angle conversions use this value of pi, so that stored angles give the same rises as before.
constexpr double kPi = 3.14159;

// Any pending error, also one of code 0 (a message): each is shown where the tuplet was measured.
bool AnyErrorPending() {
    return Tavi::pException != nullptr;
}

// Saturates instead of wrapping, because the results go into 16-bit words: 40000 becomes 32767,
// where a plain cast would flip the sign. Callers therefore do their sums in long long before they
// come here.
twobyte Clamp16(long long value) {
    return twobyte(std::clamp<long long>(value, -32768, 32767));
}

// Moves the tuplet's vertical offset (+12) by amount.
void MoveVertically(TaviTuplet& tuplet, long long amount) {
    tuplet.vOffset = Clamp16(tuplet.vOffset + amount);
}

fourbyte TopLine(const TaviStaff& staff) {
    return fourbyte(staff.GetTopStaffLine()) * TaviStaff::kEvpuPerStep;
}

fourbyte BottomLine(const TaviStaff& staff) {
    return fourbyte(staff.GetBotStaffLine()) * TaviStaff::kEvpuPerStep;
}

// The staff of the entry's frame as it stands at the entry.
TaviStaff StaffAt(const TaviEntryPtr& entry) {
    // A missing frame or entry record does not fail here: the staff, measure and position
    // concerned fall back to 0.
    const EXTGF2005a* frame = entry.GetTGFPtr().GetTGF();
    const EXENTRY* record = entry.GetEntry();
    const twobyte staff = frame ? twobyte(frame->staff) : 0;
    const twobyte measure = frame ? twobyte(frame->measure) : 0;
    const fourbyte position = record ? fourbyte(record->elapsed) : 0;
    return TaviStaff(utwobyte(staff), measure, position);
}

// Whether the entry lies in the region's positions: the first measure from its start position on,
// the last measure before its end position.
bool InRegionPositions(const EREGION& region, twobyte measure, const TaviEntryPtr& entry) {
    // Dereferences the entry record without a check, so the caller must have found the entry valid
    // first. The start position is inclusive and the end position exclusive, and both tests apply
    // when the region is a single measure.
    const fourbyte position = fourbyte(entry.GetEntry()->elapsed);
    const twobyte first = region.start.meas;
    const twobyte last = region.end.meas;
    const fourbyte start = region.start.pos;
    const fourbyte end = region.end.pos;
    if (measure == first && position < start) return false;
    if (measure == last && end != kEndOfMeasure && position >= end) return false;
    return true;
}

} // namespace

// ---- The host-owned words of a tuplet record ----

namespace FenricTuplet {

// The offset counts from the start of the record, and reserved20 begins at byte 20, so offset 22
// reads bytes 2 and 3 of that area. There is no range check: only offsets 20 to 26 stay inside the
// area. The memcpy avoids any demand on alignment or type.
twobyte Word(const TaviTuplet& tuplet, int offset) {
    twobyte value = 0;
    std::memcpy(&value, tuplet.reserved20 + (offset - 20), sizeof value);
    return value;
}

void SetWord(TaviTuplet& tuplet, int offset, twobyte value) {
    std::memcpy(tuplet.reserved20 + (offset - 20), &value, sizeof value);
}

} // namespace FenricTuplet

using FenricTuplet::SetWord;
using FenricTuplet::Word;

// The name is converted separately for the base class because bases are constructed before
// members: m_name does not exist yet when the base arguments are evaluated.
Fenric::Fenric(OpaqueCocoaWindow* window, twobyte baseID, twobyte menuIndex, const char* name)
    : TaviModeless(window, baseID, menuIndex, TaviVarStringUtf16(name, 0).GetText(),
                   reinterpret_cast<const eUniChar16*>(kVersionText), 0, 0),
      m_name(name, 0) {}

const eUniChar16* Fenric::PlugInName() {
    return m_name.GetText();
}

// ---- Options ----

void Fenric::ReadConfig() {
    // Reading starts from fresh defaults, so options left from an earlier read do not linger in
    // the record. The result of the read then tells CompleteFromStored what to work from.
    m_config = FenricConfig{};
    const fourbyte stored = GetSettingsBuffer(PlugInName(), &m_config, fourbyte(sizeof m_config));
    m_config.CompleteFromStored(stored);
}

void Fenric::WriteConfig() {
    m_config.recordSize = int16_t(sizeof m_config);
    PutSettings(PlugInName());
}

// ---- The run ----

twobyte Fenric::DoPlugIn(EREGION*, EREGION*) {
    // Both arguments are ignored; the work is done on m_workRegion.
    return DoPluginOnDocument(m_workRegion);
}

tbool Fenric::DoPluginOnDocument(const EREGION& region) {
    // The gathering pass is needed only for a common position taken from the tuplets themselves.
    // In mode 3 CommonTarget works from the staff lines, so nothing has to be measured beforehand.
    const bool gather = m_config.verticalOn && m_config.positioningKind == 1 && m_config.commonMode != 3;
    TaviMassEditProgress progress(&region, 0);
    bool ok = true;
    for (int slot = region.start.slot; ok && slot <= region.end.slot; ++slot) {
        if (gather) {
            // Reset for each staff slot: otherwise the position gathered on one staff would be
            // carried into the next.
            m_overPos = m_underPos = m_overCount = m_underCount = 0;
            ok = ProcessEntries(region, twobyte(slot), kGatherPass, nullptr);
        }
        // The changing pass must follow the whole gathering pass of the staff, because the target
        // depends on every tuplet gathered there. Only this pass gets the progress object, so
        // cancelling through it is noticed here and not while gathering.
        if (ok) ok = ProcessEntries(region, twobyte(slot), kChangePass, &progress);
    }
    progress.End(ok ? 0 : 1);
    // Errors are shown where they happen, so the apply finds none pending.
    if (!ok) CancelApplyEdit();
    return ok ? 1 : 0;
}

tbool Fenric::ProcessEntries(const EREGION& region, twobyte slot, enumPROCESSING_PASS pass,
                             TaviMassEditProgress* progress) {
    const twobyte layers = FX_GetMaxLayers(kHostInterfaceVersion);
    // The counter is an int so that an end measure of 32767 still ends the loop; a 16-bit counter
    // could never pass it. Measures below 1 are skipped.
    for (int measure = std::max<int>(region.start.meas, 1); measure <= region.end.meas; ++measure) {
        for (twobyte layer = 0; layer < layers; ++layer) {
            // Layers that are not shown are left out in both passes, so their tuplets neither
            // influence the common position nor get changed.
            if (!FX_GetShowLayer(layer, kHostInterfaceVersion)) continue;
            EXTGF2005a* loaded =
                FX_LoadTGF(region.start.iuList, slot, twobyte(measure), layer, 1, kHostInterfaceVersion);
            if (!loaded) continue;
            // Copied now because loaded is handed to the frame wrapper, whose life ends with the
            // inner block, before the progress call that still needs the staff number.
            const twobyte staff = loaded->staff;
            {
                const TaviTGFPtr frame(loaded, 1);
                if (!ProcessFrame(region, frame, pass)) return 0;
            }
            // Stopping here and an error in ProcessFrame both return 0; m_cancel is set only here,
            // which keeps the two apart.
            if (progress && !progress->Show(1, staff, twobyte(measure), layer)) {
                m_cancel = 1;
                return 0;
            }
        }
    }
    return 1;
}

tbool Fenric::ProcessFrame(const EREGION& region, const TaviTGFPtr& frame, enumPROCESSING_PASS pass) {
    const EXTGF2005a* host = frame.GetTGF();
    const twobyte count = host->count;
    const twobyte measure = host->measure;
    for (twobyte slot = 0; slot < count; ++slot) {
        TaviEntryPtr entry = frame.Entry(slot);
        // Validity must be tested first, since InRegionPositions reads the entry record. Only the
        // entry where the tuplet starts is compared with the region, so a tuplet that begins
        // inside and ends beyond it is still processed whole.
        if (!entry.IsValid() || !InRegionPositions(region, measure, entry)) continue;
        if (!entry.IsVisible() || !(entry.GetFlags() & kEntryTupletStart)) continue;
        if (!ProcessEntryTuplets(entry, pass)) return 0;
    }
    return 1;
}

void Fenric::NoteNewerLayout() {
    if (m_tupletAlertShown) return;
    TaviAlert::AlertStrIDCheckAgain(this, Window(), TaviAlert::kOkOnly, kNewerLayoutAlertID);
    m_tupletAlertShown = 1;
}

// All the conditions must hold together. Both passes ask this same question, so the tuplets that
// shape the common position are chosen by the same rules as those that are moved to it.
bool Fenric::TupletQualifies(const TaviTuplet& tuplet) const {
    if (!(tuplet.IsOver() ? m_config.doOver : m_config.doUnder)) return false;
    if (m_config.onlyLongLastEntry && !tuplet.EndsWithLongNoteValue()) return false;
    return !m_config.onlyRestAtEnd || tuplet.HasRestAtEndPoint();
}

// Walks the incidences from 0 until a load fails. A skipped tuplet does not end the walk, so later
// ones on the same entry are still reached. Returning 1 goes on to the next entry, and 0 stops the
// whole pass.
tbool Fenric::ProcessEntryTuplets(TaviEntryPtr& entry, enumPROCESSING_PASS pass) {
    bool metricsLoaded = false;
    for (twobyte inci = 0; inci < kLastIncidence; ++inci) {
        TaviTuplet tuplet(entry, inci);
        if (!tuplet.Load()) break;
        if (!tuplet.IsPreFin2005()) {
            NoteNewerLayout();
            continue;
        }
        if (!(utwobyte(tuplet.options) & kAnyPartShown)) continue;
        // Fetched at most once per entry, and only when it has an older-layout tuplet with
        // something shown. The metrics themselves are not used here; only the success of the call
        // matters.
        if (!metricsLoaded) {
            EEntryMetrics metrics{};
            // An entry without metrics cannot be placed: it is passed over.
            if (!entry.GetEntryMetrics(&metrics, 0, nullptr)) {
                // The pending error has to be cleared, or the next AnyErrorPending test would
                // report it against an unrelated tuplet.
                delete Tavi::pException;
                Tavi::pException = nullptr;
                return 1;
            }
            metricsLoaded = true;
        }
        if (!TupletQualifies(tuplet)) continue;
        if (pass == kGatherPass) {
            if (!CalculateTupletPosition(tuplet)) return 0;
        } else if (pass == kChangePass) {
            if (!ProcessTuplet(tuplet, entry)) return 0;
        } else {
            TaviAppError("Fenric::ProcessEntries", "Invalid Pass Value").Raise();
            HandleException();
            return 0;
        }
    }
    return 1;
}

// ---- The gathering pass ----

tbool Fenric::CalculateTupletPosition(const TaviTuplet& tuplet) {
    const long long p = tuplet.StaffVPos(kOwnDirection);
    // Tested before the running values are touched, so a tuplet that could not be measured does
    // not count. HandleException decides whether the pass stops or goes on without it.
    if (AnyErrorPending()) return HandleException() ? 0 : 1;
    const bool under = !tuplet.IsOver() && m_config.underOwnPosition;
    // References select the pair to update. Unless tuplets below have their own position, they
    // share the pair for above and are compared by its rule, where the lowest position counts as
    // the nearest.
    twobyte& value = under ? m_underPos : m_overPos;
    twobyte& count = under ? m_underCount : m_overCount;
    // Nearest the notes is the lowest position above them and the highest one below.
    const bool nearer = under ? p > value : p < value;
    const bool farther = under ? p < value : p > value;
    switch (m_config.commonMode) {
    case 0:
        // The first tuplet is taken as it is: the 0 left by the reset is not a measured position
        // and must not take part in the comparison.
        if (count == 0 || nearer) value = Clamp16(p);
        break;
    case 1:
        if (count == 0 || farther) value = Clamp16(p);
        break;
    case 2: {
        const long long c = count;
        // Running average: the old value weighs as much as the c tuplets behind it, and half the
        // divisor is added before dividing. With value 10 from 2 tuplets and p = 18 this is (20 +
        // 18 + 1) / 3 = 13, where plain division of 38 by 3 would give 12.
        value = Clamp16((c * value + p + (c + 1) / 2) / (c + 1));
        break;
    }
    default:
        break;
    }
    if (count < kMaxCount) ++count;
    return 1;
}

// ---- The changing pass ----

fourbyte Fenric::CommonTarget(bool over, const TaviStaff& staff) const {
    // Must stay the same test as in CalculateTupletPosition, or the target would be read from a
    // pair that was not filled. In mode 3 the distance counts outwards from the staff on both
    // sides.
    const bool under = !over && m_config.underOwnPosition;
    if (m_config.commonMode == 3)
        return under ? BottomLine(staff) - m_config.fixedDistance : TopLine(staff) + m_config.fixedDistance;
    return under ? m_underPos : m_overPos;
}

bool Fenric::PlaceVertically(TaviTuplet& tuplet, const TaviEntryPtr& entry, twobyte direction, bool over) {
    if (!m_config.verticalOn) return false;
    if (m_config.positioningKind == 0) {
        AutoPositionTuplet(tuplet, entry, direction);
        return true;
    }
    // An unknown kind or mode leaves the tuplet where it is and reports no change.
    if (m_config.positioningKind != 1 || m_config.commonMode < 0 || m_config.commonMode > 3) return false;
    const fourbyte target = CommonTarget(over, StaffAt(entry));
    // The move is the difference between the target and the present position, turned into the
    // sense of the vertical offset. For a target of 96, a position of 60 and a factor of -1, the
    // offset changes by -36.
    const long long move =
        (long long)(target - tuplet.StaffVPos(kOwnDirection)) * tuplet.VerticalOffsetDirection(direction);
    MoveVertically(tuplet, move);
    return true;
}

bool Fenric::SetOffsetsAndPair(TaviTuplet& tuplet, twobyte direction, bool over) {
    bool changed = false;
    const twobyte d = tuplet.VerticalOffsetDirection(direction);
    if (m_config.addOffset) {
        MoveVertically(tuplet, (long long)d * m_config.offsetValue);
        changed = true;
    }
    if (m_config.fixBeamSideNumber) {
        tuplet.FixBeamSideNumber(direction);
        changed = true;
    }
    // Both words get the same value, with the sign reversed for a tuplet above. With d = 1 and a
    // pair value of 6, a tuplet above gets -6 twice and one below gets 6 twice. The side is the
    // one from before the move, since PlaceVertically may already have shifted the tuplet.
    if (m_config.setPair) {
        long long value = (long long)d * m_config.pairValue;
        if (over) value = -value;
        SetWord(tuplet, kPairFirst, Clamp16(value));
        SetWord(tuplet, kPairSecond, Clamp16(value));
        changed = true;
    }
    return changed;
}

bool Fenric::SetStartAndEnd(TaviTuplet& tuplet) {
    bool changed = false;
    const twobyte mode = m_config.startEndMode;
    const bool flagWasSet = (tuplet.reserved8 & kStartEndFlag) != 0;
    if (mode == 4) {
        tuplet.reserved8 = twobyte(tuplet.reserved8 | kStartEndFlag);
        changed = true;
    } else {
        // Every mode but 4 clears the flag, and this counts as a change only if it was set. That
        // way an otherwise untouched tuplet is not written back.
        tuplet.reserved8 = twobyte(tuplet.reserved8 & ~kStartEndFlag);
        changed = flagWasSet;
    }
    // Only mode 2 adds to the stored words; the other modes replace them. With 10 stored and an
    // option value of 6 the word becomes 16 in mode 2 and 6 otherwise. In mode 2 each further run
    // adds again.
    const bool add = mode == 2;
    if (m_config.changeStart) {
        const long long base = add ? Word(tuplet, kStartValue) : 0;
        SetWord(tuplet, kStartValue, Clamp16(base + m_config.startValue));
        changed = true;
    }
    if (m_config.changeEnd) {
        const long long base = add ? Word(tuplet, kEndValue) : 0;
        SetWord(tuplet, kEndValue, Clamp16(base + m_config.endValue));
        changed = true;
    }
    if (m_config.centre) {
        // Uses the start and end words as the steps above left them, so it has to come last. Start
        // 10 and end 20 give offsets of 15 and -15. It also works on the stored words when neither
        // value is being changed.
        const long long mean = ((long long)Word(tuplet, kStartValue) + Word(tuplet, kEndValue)) / 2;
        tuplet.hOffset = Clamp16(mean);
        tuplet.hOffset2 = Clamp16(-mean);
        changed = true;
    }
    return changed;
}

bool Fenric::SetFormatAndBracket(TaviTuplet& tuplet, const TaviEntryPtr& entry, twobyte h0) {
    bool changed = false;
    if (m_config.formatBracketOption) {
        if (m_config.formatBracketMode == 0) {
            tuplet.FormatOffsetIgnIfAppropriate();
            changed = true;
        } else if (m_config.formatBracketMode == 1) {
            // The flag to ignore the format offset is cleared when the last entry lies in the same
            // beam as the first and set when it does not.
            const bool endInBeam = entry.Beam().IsEntryInBeam(tuplet.EndEntry());
            const utwobyte options = tuplet.options;
            tuplet.options = endInBeam ? utwobyte(options & ~TaviTuplet::kIgnoreFormatOffset)
                                       : utwobyte(options | TaviTuplet::kIgnoreFormatOffset);
            changed = true;
        }
    }
    // Handles tuplets that now ignore the format offset: the discrepancy measured before any
    // change is taken back out. With h0 = 6 and a factor of -1 the adjustment is 6.
    // CorrectStemSide deals with the tuplets where the flag is clear.
    if (m_config.correctFormatOffset && !m_config.centre && (tuplet.options & TaviTuplet::kIgnoreFormatOffset) &&
        h0 != 0) {
        tuplet.DoFormatOffsetAdj(twobyte(-(tuplet.VerticalOffsetDirection(kOwnDirection) * h0)));
        changed = true;
    }
    return changed;
}

bool Fenric::CorrectStemSide(TaviTuplet& tuplet, twobyte h0, twobyte h1) {
    bool changed = false;
    // Side and stem side are asked again here because the earlier steps may have moved the tuplet
    // across its notes; the side remembered by ProcessTuplet is not used.
    const bool stemSide = tuplet.IsStemSide(kOwnDirection) != 0;
    const bool over = tuplet.IsOver() != 0;
    if (m_config.stemOverAddStart && stemSide && over && !tuplet.BegNeedsIgnoreFormatOffset()) {
        // Adds to the start word, so repeated runs add up unless SetStartAndEnd replaces the word
        // first. The end word below is overwritten instead and stays the same from run to run.
        SetWord(tuplet, kStartValue, Clamp16((long long)Word(tuplet, kStartValue) + m_config.stemOverStartAmount));
        changed = true;
    }
    if (m_config.stemUnderSetEnd && stemSide && !over && !tuplet.EndNeedsIgnoreFormatOffset()) {
        SetWord(tuplet, kEndValue, m_config.stemUnderEndValue);
        changed = true;
    }
    if (m_config.correctFormatOffset && !(tuplet.options & TaviTuplet::kIgnoreFormatOffset) &&
        (h1 != h0 || m_config.centre)) {
        const twobyte d = tuplet.VerticalOffsetDirection(kOwnDirection);
        // A discrepancy that exists now is applied; one that has gone is taken back. With d = 1,
        // going from h0 = 0 to h1 = 6 adjusts by 6, and going from 6 to 0 adjusts by -6. Equal
        // values need nothing, except with centring, where a remaining h1 is applied again.
        if (h1 != 0) {
            tuplet.DoFormatOffsetAdj(twobyte(h1 * d));
            changed = true;
        } else if (!m_config.centre) {
            tuplet.DoFormatOffsetAdj(twobyte(-(h0 * d)));
            changed = true;
        }
    }
    if (m_config.storeStemSideFlag) {
        const utwobyte options = tuplet.options;
        tuplet.options = stemSide ? utwobyte(options | kStemSideFlag) : utwobyte(options & ~kStemSideFlag);
        changed = true;
    }
    return changed;
}

tbool Fenric::ProcessTuplet(TaviTuplet& tuplet, TaviEntryPtr& entry) {
    const twobyte direction = entry.StemDirection(1);
    // Measured before anything is changed, so that the later steps can compare it with h1.
    const twobyte h0 = tuplet.HasFormatOffsetDiscrepancy(kOwnDirection);
    if (AnyErrorPending()) {
        HandleException();
        return 0;
    }
    // The side the tuplet stood on before it moved decides the common position and the pair.
    const bool over = tuplet.IsOver() != 0;
    bool changed = PlaceVertically(tuplet, entry, direction, over);
    // The call stands before the || on purpose: with changed on the left, short-circuiting would
    // skip the step as soon as an earlier one had changed something.
    changed = SetOffsetsAndPair(tuplet, direction, over) || changed;
    changed = SetStartAndEnd(tuplet) || changed;
    changed = SetFormatAndBracket(tuplet, entry, h0) || changed;
    // Measured again because the steps above may have altered the position, the offsets and the
    // option flags. The test that follows also catches errors left pending by those steps.
    const twobyte h1 = tuplet.HasFormatOffsetDiscrepancy(kOwnDirection);
    if (AnyErrorPending()) {
        HandleException();
        return 0;
    }
    changed = CorrectStemSide(tuplet, h0, h1) || changed;
    // Nothing is saved for a tuplet that no step touched.
    if (!changed) return 1;
    if (!tuplet.Commit(entry)) {
        TaviSaveEDataFailed("Fenric::ProcessTuplet", tag::Tuplet).Raise();
        HandleException();
        return 0;
    }
    return 1;
}

// ---- Automatic placement ----

void Fenric::AutoPositionTuplet(TaviTuplet& tuplet, const TaviEntryPtr& entry, twobyte direction) {
    // The old slope is dropped before anything is measured. AutoSlope returns early in several
    // cases, and the bracket then stays flat.
    tuplet.SetSlope(0, direction);
    const TaviStaff staff = StaffAt(entry);
    const fourbyte noteSide = GetPrefNoteSidePos(tuplet, entry, staff, direction);
    const fourbyte stemSidePos = GetPrefStemSidePos(entry, staff, direction);
    bool stemSide = false;
    switch (m_config.autoSide) {
    case 4:
        stemSide = true;
        break;
    case 2:
        // Cases 2 and 3 pick a fixed side of the music. Case 2 puts the tuplet above, which is the
        // stem side for stems up and the note side for stems down; case 3 puts it below in the
        // same way.
        stemSide = direction == kUp;
        break;
    case 3:
        stemSide = direction == kDown;
        break;
    case 1:
        // Chooses the side that reaches less far out of the staff. With the top line at 0, the
        // bottom line at -96, the stem side at 40 and the note side at -150, the distances are 40
        // and 54, so the stem side wins. A tie goes to the notes.
        if (direction == kUp) stemSide = stemSidePos - TopLine(staff) < BottomLine(staff) - noteSide;
        if (direction == kDown) stemSide = BottomLine(staff) - stemSidePos < noteSide - TopLine(staff);
        break;
    default:
        break;
    }
    const twobyte sign = entry.StemSign(direction);
    fourbyte target = 0;
    if (stemSide) {
        // The clearance is taken out of the staff limit to get the limit for the stem tip itself.
        // With sign 1, a limit of 24 and a clearance of 18, the tip limit is 6. The note side does
        // the same with the opposite sign.
        const fourbyte requested = GetClosestStemStaffPos(staff, direction) - m_config.stemClearance * sign;
        target = stemSidePos + tuplet.OffsetForOutOfLineStems(requested, direction);
    } else {
        const fourbyte requested = GetClosestNoteStaffPos(staff, direction) + m_config.noteClearance * sign;
        target = noteSide + tuplet.OffsetForOutOfLineNotes(requested, m_config.noteSideUseMiddle, direction);
    }
    MoveVertically(tuplet,
                   (long long)(target - tuplet.StaffVPos(kOwnDirection)) * tuplet.VerticalOffsetDirection(direction));
    // The order matters: the clearance step works from the middle of the bracket and so needs the
    // final slope and the moves made with it.
    AutoSlope(tuplet, entry, staff, direction, stemSide);
    AutoStaffClearance(tuplet, staff, direction, stemSide);
}

void Fenric::AutoSlope(TaviTuplet& tuplet, const TaviEntryPtr& entry, const TaviStaff& staff, twobyte direction,
                       bool stemSide) {
    if (!m_config.slopeOn) return;
    const bool beamSideKind =
        (tuplet.options & TaviTuplet::kPlacementReferenceMask) == TaviTuplet::kPlacementReferenceBeamSide;
    if (beamSideKind && entry.IsInBeam()) return;
    const TaviEntryPtr last = tuplet.EndEntry();
    // With stems in different directions the two ends would be measured on opposite sides, and
    // their difference would be no slope.
    if (!last.IsValid() || last.StemDirection(1) != direction) return;
    const auto side = [&](const TaviEntryPtr& at) {
        return stemSide ? GetPrefStemSidePos(at, staff, direction) : GetPrefNoteSidePos(tuplet, at, staff, direction);
    };
    long long rise = (long long)side(last) - side(entry);
    const bool jagged = tuplet.StemsHaveJaggedContour(direction) || tuplet.NotesHaveJaggedContour(direction);
    const long long width = entry.HorizDistanceTo(last, 0, 0);
    const twobyte sign = entry.StemSign(direction);
    const twobyte d = tuplet.VerticalOffsetDirection(direction);
    if (m_config.limitSlope) {
        const bool restAtEnd = tuplet.HasRestAtEndPoint() != 0;
        long long allowed = 0;
        bool limited = false;
        // With a rest at an end and the matching option on, the allowed rise stays 0 and the
        // bracket is made flat, whether or not the contour is jagged.
        if (!m_config.noSlopeWithRestAtEnd || !restAtEnd) {
            allowed = LargestRise(m_config.maxSlopeDegrees, fourbyte(width));
            limited = allowed < std::llabs(rise) && (!m_config.limitOnlyJagged || jagged);
        } else {
            limited = rise != 0;
        }
        if (limited) {
            // The part of the rise that is cut off is made up by moving the bracket, away from the
            // notes or stems, where the tuplet asks for it. A rise of -50 with 35 allowed gives an
            // excess of 15 and a new rise of -35.
            const long long excess = std::llabs(rise) - allowed;
            if (stemSide && tuplet.NeedStemSlopeOffset(direction)) MoveVertically(tuplet, excess * sign * d);
            if (!stemSide && tuplet.NeedNoteSlopeOffset(direction)) MoveVertically(tuplet, -excess * sign * d);
            rise = rise < 0 ? -allowed : allowed;
        }
    }
    tuplet.SetSlope(Clamp16(rise), direction);
    if (m_config.offsetPerDegree && (jagged || !m_config.offsetOnlyJagged) && width != 0) {
        // Uses the rise after limiting. The angle has no sign, so rising and falling brackets move
        // the same way: a rise of 35 over 200 is 10 degrees, which at 2 EVPU per degree gives 20.
        const long long angle = SlopeAngle(fourbyte(rise), fourbyte(width));
        const long long amount = (long long)m_config.evpuPerDegree * sign * angle;
        MoveVertically(tuplet, d * (stemSide ? amount : -amount));
    }
}

void Fenric::AutoStaffClearance(TaviTuplet& tuplet, const TaviStaff& staff, twobyte direction, bool stemSide) {
    const long long clearance = stemSide ? m_config.stemSideStaffClear : m_config.noteSideStaffClear;
    // Half the slope is added to get the height at the middle of the bracket rather than at its
    // start; a slope of 7 adds 4.
    const long long p = (long long)tuplet.StaffVPos(direction) + (tuplet.bracketSlope + 1) / 2;
    const long long distance = staff.EVPUDistanceFromStaff(fourbyte(p), nullptr);
    if (std::llabs(distance) >= clearance) return;
    // Towards the staff line beyond p on the tuplet's side.
    const bool awayUp = (stemSide && direction == kDown) || (!stemSide && direction == kUp);
    const long long t = awayUp ? 23 : -23;
    const bool rounding = awayUp ? p > 0 : p < 0;
    // Integer division cuts towards zero, so 23 is added only where that would go the wrong way.
    // Going up, p = 50 gives 73 / 24 = 3, the line at 72, and p = -50 gives -2, the line at -48.
    // Going down mirrors this.
    const long long q = (rounding ? p + t : p) / 24;
    const long long gap = std::llabs(24 * q - p);
    if (gap < clearance) MoveVertically(tuplet, (clearance - gap) * tuplet.VerticalOffsetDirection(direction));
}

fourbyte Fenric::LargestRise(twobyte degrees, fourbyte width) {
    // The angle comes from the preferences: kept below a right angle, and the rise within what a
    // record word holds.
    const double angle = std::clamp<int>(degrees, 0, 89) * kPi / 180;
    // Rounds to a whole number, with an exact half going down: 10 degrees over a width of 200 is
    // 35.27 and gives 35, and 12.5 would give 12.
    const double rise = std::floor(std::tan(angle) * std::fabs(double(width)) + 0.499);
    return fourbyte(std::clamp(rise, 0.0, 32767.0));
}

fourbyte Fenric::SlopeAngle(fourbyte rise, fourbyte width) {
    // Avoids the division by zero; a bracket without width counts as flat.
    if (width == 0) return 0;
    const double ratio = std::fabs(double(rise)) / std::fabs(double(width));
    return fourbyte(std::floor(std::atan(ratio) * 180 / kPi + 0.499));
}

// ---- Side positions ----

fourbyte Fenric::GetRawNoteSidePos(twobyte staffPos, twobyte stemSign) const {
    return fourbyte(staffPos) * TaviStaff::kEvpuPerStep - fourbyte(stemSign) * m_config.noteClearance;
}

fourbyte Fenric::GetClosestNoteStaffPos(const TaviStaff& staff, twobyte direction) const {
    if (direction == kUp) return BottomLine(staff) - m_config.staffLimit;
    return TopLine(staff) + m_config.staffLimit;
}

fourbyte Fenric::GetPrefNoteSidePos(const TaviTuplet& tuplet, const TaviEntryPtr& entry, const TaviStaff& staff,
                                    twobyte direction) const {
    const utwobyte options = tuplet.options;
    // The middle of the tuplet replaces the entry's own note only if the stem-side flag is not
    // being stored and the placement mode is either empty or by notes under one beam with the
    // tuplet in one beam.
    const bool byMiddle = !m_config.storeStemSideFlag && m_config.noteSideUseMiddle &&
                          (!(options & TaviTuplet::kPlacementModeMask) ||
                           ((options & TaviTuplet::kByNotesUnderOneBeam) && tuplet.IsInOneBeam()));
    const twobyte position = byMiddle ? tuplet.StaffPosInMiddle(direction) : entry.NoteSideStaffPos(direction);
    const fourbyte side = GetRawNoteSidePos(position, entry.StemSign(direction));
    const fourbyte closest = GetClosestNoteStaffPos(staff, direction);
    // Takes whichever lies further out, so the bracket clears both the notes and the staff limit.
    // For stems up, with the note side at -70 and the limit at -110, the result is -110.
    return direction == kUp ? std::min(side, closest) : std::max(side, closest);
}

fourbyte Fenric::GetRawStemSidePos(const TaviEntryPtr& entry, twobyte direction) const {
    // The sign is opposite to that in GetRawNoteSidePos, because the clearance has to lead away
    // from the tip, out on the stem side.
    return fourbyte(entry.StemOrBeamTip(direction)) + fourbyte(entry.StemSign(direction)) * m_config.stemClearance;
}

fourbyte Fenric::GetClosestStemStaffPos(const TaviStaff& staff, twobyte direction) const {
    if (direction == kUp) return TopLine(staff) + m_config.staffLimit;
    return BottomLine(staff) - m_config.staffLimit;
}

fourbyte Fenric::GetPrefStemSidePos(const TaviEntryPtr& entry, const TaviStaff& staff, twobyte direction) const {
    const fourbyte side = GetRawStemSidePos(entry, direction);
    const fourbyte closest = GetClosestStemStaffPos(staff, direction);
    // The mirror image of GetPrefNoteSidePos: for stems up this side lies above the staff, so the
    // higher of the two positions is the outer one.
    return direction == kUp ? std::max(side, closest) : std::min(side, closest);
}
