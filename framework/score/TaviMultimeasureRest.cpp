/*
 * Fills, stores, copies and describes the records that turn a run of measures into one rest. The
 * end mark is exclusive, and the length, the short flag and the break tests all follow from it.
 * Load and CopyAttributes set the short flag that Commit reads later, so Commit can tell a rest
 * that was short from one shortened since. When a rest is copied, its end mark is shifted and cut
 * before the attributes come over, and SkipOnCopyTo relies on the start position that the copy
 * leaves behind.
 */
#include "score/TaviMultimeasureRest.h"

#include "entries/TaviEntryMetrics.h"
#include "markings/TaviShape.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviMeas.h"
#include "score/TaviMeasNumberRegion.h"
#include "score/TaviRegion.h"
#include "score/TaviStaff.h"
#include "score/TaviStaffSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// The automatic-update setting: the word at +8 of preference record 83.
using TaviPref83 = TaviGenericPrefItem<83, 0, 4>;
constexpr int kAutoUpdateWord = 4;

// Hosts from this version take flag bit 1 of new rests from the preferences.
constexpr ufourbyte kFlagBit1FromPrefsVersion = 0x1B200000;

constexpr twobyte kShapeField = 2;

// Each piece of a rest's description is made in a buffer of this many units.
constexpr uint64_t kPieceUnits = 512;

// Measure flag word 1: read by the clef test at the end of a rest that ends its system.
constexpr utwobyte kMeas1ClefAfterSystemRest = 0x4000;
// Display flags of the clef in force: 0x02 and 0x10 show no change, 0x08 shows one.
constexpr utwobyte kClefNoChangeShown = 0x02 | 0x10;
constexpr utwobyte kClefChangeShown = 0x08;

void CopyCut(const std::u16string& text, eUniChar16* out, uint64_t size) {
    // Without this return, size - 1 would wrap around and the terminator would land outside the
    // buffer.
    if (size == 0) return;
    // One unit is kept for the terminator: ten units of text with size 8 give seven units and a
    // zero.
    const size_t units = std::min<uint64_t>(text.size(), size - 1);
    std::copy_n(text.data(), units, out);
    out[units] = 0;
}

// A bracket of the region's current view as text (empty for no bracket).
std::u16string Bracket(const TaviMeasNumberRegion& region, bool left) {
    eUniChar16 text[3] = {};
    const ufourbyte character =
        left ? region.LeftMultimeasBracket(MNVIEW_CURRENT, text) : region.RightMultimeasBracket(MNVIEW_CURRENT, text);
    return character ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
}

// One range of a description: one measure's number, or first - last.
std::u16string Piece(const TaviMeasNumberRegion& region, twobyte first, twobyte last) {
    eUniChar16 text[kPieceUnits] = {};
    if (first == last)
        region.DisplayNumString(text, kPieceUnits, region.EffectiveMeasNum(first));
    else
        region.MultimeasRestDesc(text, kPieceUnits, first, last, 0, MNVIEW_CURRENT);
    return reinterpret_cast<const char16_t*>(text);
}

} // namespace

// ---- Preferences ----

tbool TaviMultiMeasRestPrefs::AutoUpdateSelected() {
    TaviPref83 record;
    if (!record.Load())
        return TaviLoadEDataFailed("static tbool TaviMultiMeasRestPrefs::AutoUpdateSelected()", tag::Pref83).Raise();
    return tbool(record.GetValue());
}

tbool TaviMultiMeasRestPrefs::SetAutoUpdate(twobyte value) {
    TaviPref83 record;
    if (!record.Load()) return 0;
    static_cast<utwobyte*>(record.DataBuffer())[kAutoUpdateWord] = utwobyte(value);
    record.SetLoaded(1);
    return record.Commit();
}

tbool TaviMultiMeasRestPrefs::CopyButSaveIDs(const void* source, fourbyte n) {
    const twobyte keptShape = shapeID;
    const tbool copied = TaviPrefTemplate::CopyButSaveIDs(source, n);
    // The number is put back whether or not the base copy succeeded.
    shapeID = keptShape;
    return copied;
}

fourbyte TaviMultiMeasRestPrefs::GetSerializedDependentStruct(twobyte n, utwobyte, void* out, fourbyte size) const {
    if (n != kShapeField) return 0;
    TaviShape shape{utwobyte(shapeID)};
    return shape.LoadAndGetValueForSerialization(out, size);
}

tbool TaviMultiMeasRestPrefs::PutSerializedDependentStruct(twobyte n, utwobyte, const void* in, fourbyte size) {
    if (n != kShapeField) return 0;
    TaviShape shape(0), scratch(0);
    // The shape is stored first and its resulting number kept. CopyButSaveIDs leaves that number
    // alone, so the field and the record can be taken in either order.
    shapeID = twobyte(shape.PutAndCommitValueForSerialization(in, size, scratch, 0, 0));
    return 1;
}

// ---- The rest ----

TaviMultimeasureRest::TaviMultimeasureRest(const TaviRegion* region, TaviEnigmaCache* cache, utwobyte measure,
                                           twobyte inci)
    : TaviMeasOtherTemplate(region, cache, measure, inci) {}

void TaviMultimeasureRest::InitFromPrefs(const TaviMultiMeasRestPrefs& prefs) {
    measWidth = prefs.measWidth;
    // Both pointers are converted to their host structs before the byte view, because the
    // appearance offset counts from the start of the struct, not of the class object.
    const auto* from = reinterpret_cast<const unsigned char*>(static_cast<const CurrMultiMeasRestPrefs*>(&prefs));
    auto* to = reinterpret_cast<unsigned char*>(static_cast<EDTMultimeasureRest*>(this));
    std::memcpy(to + kMMRestAppearanceOffset, from + kMMRestAppearanceOffset, kMMRestAppearanceSize);
    value20 = 0;
    utwobyte taken = kMMRestUseSymbols;
    if (Tavi::FinaleVersion >= kFlagBit1FromPrefsVersion) taken |= kMMRestFlagBit1;
    // Only the taken bits change. With bits 0 and 1 taken, rest flags 0x0005 and preference flags
    // 0x0002 give 0x0006: bit 2 stays and the lower two come from the preferences.
    restFlags = utwobyte((restFlags & ~taken) | (prefs.mmPrefFlags & taken));
}

tbool TaviMultimeasureRest::InitFromPrefs() {
    TaviMultiMeasRestPrefs prefs;
    if (!prefs.Load())
        return TaviAppError("TaviMultimeasureRest::InitFromPrefs", "Unable to get Multimeas Rest prefs").Raise();
    InitFromPrefs(prefs);
    return 1;
}

tbool TaviMultimeasureRest::Load() {
    if (!TaviMeasOther::Load()) return 0;
    // The test is strict: four measures with a minimum of 4 are not short.
    shortRest = Length() < minLength;
    return 1;
}

void TaviMultimeasureRest::Init(twobyte newInci) {
    TaviMeasOther::Init(newInci);
    targetStartPos = 0;
}

tbool TaviMultimeasureRest::Commit() {
    if (Length() < 1) return 0;
    // A rest loaded with four measures and a minimum of 4, then cut to three, gets a minimum of 3,
    // so its next load does not call it short. One that was already short keeps its minimum.
    if (!shortRest && Length() < minLength) minLength = Length();
    // This runs before the base commit, so the clearing stands even if that commit fails.
    if (region) SpansRegion(region->start.iuList).ClearYarrowen(1, 1);
    return TaviMeasOther::Commit();
}

tbool TaviMultimeasureRest::CommitClean() {
    // At this length Commit has no reason to lower the minimum. Three measures against a minimum
    // of 4 go on to the deletion below instead.
    if (Length() >= minLength) return Commit();
    // A rest that was not loaded has nothing to delete, which counts as success.
    if (!IsLoaded()) return 1;
    return Delete();
}

tbool TaviMultimeasureRest::CopyAttributes(const TaviEnigmaData& source) {
    const auto* rest = dynamic_cast<const TaviMultimeasureRest*>(&source);
    if (!rest)
        return TaviAppError("virtual tbool TaviMultimeasureRest::CopyAttributes(const TaviEnigmaData &)",
                            "Invalid source input.")
            .Raise();
    // The struct assignment below overwrites the end mark as well, so it is saved here.
    const utwobyte keptEnd = endMeas;
    *static_cast<EDTMultimeasureRest*>(this) = *static_cast<const EDTMultimeasureRest*>(rest);
    endMeas = keptEnd;
    // The source's length decides, not this rest's. A copy cut from six measures to two with a
    // minimum of 4 is therefore not short: Commit lowers its minimum to 2, while CommitClean would
    // not store it.
    shortRest = rest->Length() < rest->minLength;
    return 1;
}

TaviRegion TaviMultimeasureRest::SpansRegion(utwobyte list) const {
    TaviRegion span;
    span.SetDocumentID(region ? region->GetDocumentID() : GetDocumentID());
    span.start = {list, 1, FirstMeas(), 0};
    span.end = {list, 1, LastMeas(), kEndOfMeasure};
    span.MaximizeVertical(list);
    return span;
}

TaviRegion TaviMultimeasureRest::SpansRegion() const {
    return SpansRegion(region ? region->start.iuList : 0);
}

bool TaviMultimeasureRest::DrawnWithSymbols() const {
    // The limit itself is excluded: with a limit of 9, eight measures use symbols and nine do not.
    return (restFlags & kMMRestUseSymbols) && Length() < symbolLimit;
}

fourbyte TaviMultimeasureRest::AdjustmentForCenteredExpressions(twobyte staff, twobyte withBar) const {
    const TaviDocSwitch inDocument(*this);
    fourbyte width = 0;
    if (Length() >= 2 && TaviMeas(utwobyte(LastMeas()), 0).IsLast()) {
        TaviMeasureMetrics metrics(staff, FirstMeas());
        if (metrics.Get(1)) width = metrics.Block().width46;
    }
    fourbyte adjustment = TaviMeas(utwobyte(FirstMeas()), 1).AdjustmentForCenteredExpressions(width);
    if (withBar && !DrawnWithSymbols()) adjustment += (fourbyte(barAdjust1) + fourbyte(barAdjust2)) / 2;
    return adjustment;
}

// Only the width is scaled, and it is halved first. Width 301 at scale 0.5 gives 151, then 75.5,
// rounded to 76; bar adjustments of 10 and 5 add 8, making 84.
fourbyte TaviMultimeasureRest::CenterOfShapeScaled(double scale) const {
    const fourbyte half = (fourbyte(measWidth) + 1) / 2;
    fourbyte center = fourbyte(std::lround(half * scale));
    if (!DrawnWithSymbols()) center += (fourbyte(barAdjust1) + fourbyte(barAdjust2) + 1) / 2;
    return center;
}

tbool TaviMultimeasureRest::CopyMeasOtherAttributes(const TaviMeasOther& source, fourbyte offset, tbool, tbool) {
    const auto* rest = dynamic_cast<const TaviMultimeasureRest*>(&source);
    if (!rest)
        return TaviAppError("virtual tbool TaviMultimeasureRest::CopyMeasOtherAttributes(const TaviMeasOther &, const "
                            "TimeEdu32, const tbool, const tbool)",
                            "Invalid source input.")
            .Raise();
    // The end mark moves as far as the first measure does: a source from 5 with end mark 9, placed
    // on 12, gets end mark 16 and still covers four measures.
    SetEndMark(twobyte(rest->EndMark() + (FirstMeas() - rest->FirstMeas())));
    // The cut can come before the attributes because CopyAttributes keeps this end mark.
    CutAtBreaks();
    TaviRegion target;
    // On this failure the end mark has already changed, but the attributes have not.
    if (!GetTargetRegion(source, offset, target)) return 0;
    CopyAttributes(source);
    if (target.start.pos != 0) targetStartPos = target.start.pos;
    return 1;
}

void TaviMultimeasureRest::CutAtBreaks() {
    twobyte system = 1;
    for (int measure = FirstMeas(); measure < EndMark(); ++measure) {
        system = TaviStaffSystem::FindStaffSystemNum(twobyte(measure), 0, system);
        TaviMeas meas(utwobyte(measure), 0);
        if (!meas.Load()) return SetEndMark(twobyte(measure));
        const twobyte breaks = meas.BreaksMMRest(system, 0);
        // A break before the first measure is where the rest begins anyway, so it cuts nothing.
        const bool breaksBefore = (breaks & TaviMeas::kBreakBefore) && measure > FirstMeas();
        // For a rest from 12, a break before 14 gives end mark 14 and covers 12 and 13, while a
        // break after 14 gives 15. If 12 itself allows no rest, the length becomes 0 and Commit
        // refuses it.
        if ((breaks & TaviMeas::kNoMMRest) || breaksBefore) return SetEndMark(twobyte(measure));
        if (breaks & TaviMeas::kBreakAfter) return SetEndMark(twobyte(measure + 1));
    }
}

tbool TaviMultimeasureRest::SkipOnCopyTo() const {
    if (targetStartPos != 0) return 1;
    const twobyte system = region ? region->CurrSystemNum(0) : 0;
    const TaviMeas first(utwobyte(FirstMeas()), 1);
    // Only the first measure is tested here; CutAtBreaks deals with the later ones by shortening
    // the copy.
    return (first.BreaksMMRest(system, 0) & TaviMeas::kNoMMRest) ? 1 : 0;
}

tbool TaviMultimeasureRest::IsOutOfRange() const {
    if (!region) return 1;
    return region->ContainsRegion(SpansRegion(), 0) ? 0 : 1;
}

tbool TaviMultimeasureRest::GetTargetRegion(const TaviMeasOther& source, fourbyte offset, TaviRegion& out) const {
    const auto* rest = dynamic_cast<const TaviMultimeasureRest*>(&source);
    if (!rest)
        return TaviAppError("virtual tbool TaviMultimeasureRest::GetTargetRegion(const TaviMeasOther &, const "
                            "TimeEdu32, TaviRegion &) const",
                            "Invalid source input.")
            .Raise();
    const TaviRegion* from = rest->GetRegion();
    if (!from || !region) return 0;
    out = TaviRegion();
    out.SetDocumentID(from->GetDocumentID());
    // An empty source counts as one measure, so the span's end does not fall before its start:
    // first measure 5 with length 0 gives 5 to 5.
    const twobyte length = rest->Length() < 1 ? 1 : rest->Length();
    out.start = {from->start.iuList, from->IterSlot(), rest->FirstMeas(), 0};
    out.end = {from->start.iuList, from->IterSlot(), twobyte(rest->FirstMeas() + length - 1), kEndOfMeasure};
    return out.ShiftRegionToStartAt(*region, offset, 0);
}

void TaviMultimeasureRest::Description(eUniChar16* out, uint64_t size, const TaviMeasNumberRegion& region,
                                       twobyte wholeRange, twobyte* outSplit) const {
    // Cleared first, so both whole-range paths report no split; the fallback below passes null and
    // leaves this 0 in place.
    if (outSplit) *outSplit = 0;
    const twobyte last = LastMeas();
    if (wholeRange) {
        region.MultimeasRestDesc(out, size, FirstMeas(), last, 1, MNVIEW_CURRENT);
        return;
    }
    std::u16string text = Bracket(region, true);
    // The loop advances this copy, leaving the caller's region for the brackets and the fallback.
    TaviMeasNumberRegion working = region;
    twobyte split = 0;
    for (twobyte from = FirstMeas();;) {
        // The region's end mark is exclusive too. A rest over 5 to 12 in a region with end mark 9
        // gives 5 to 8 first, then 9 to 12 if the next region starts at 9 and reaches that far.
        const twobyte to = std::min<twobyte>(last, twobyte(working.endMeas - 1));
        text += Piece(working, from, to);
        if (to >= last) break;
        do {
            // The sequence ends before the rest does: the rest's whole range instead.
            if (!working.LoadNextInSequence()) return Description(out, size, region, 1, nullptr);
        } while (working.endMeas - 1 < to);
        text += u", ";
        // Measures between regions are left out: after a piece ending at 8, a region starting at
        // 11 continues from 11, while one starting at 7 continues from 9.
        from = working.startMeas > to ? twobyte(working.startMeas) : twobyte(to + 1);
        split = 1;
    }
    text += Bracket(region, false);
    // The cut applies to the finished text, so the right bracket is lost first.
    CopyCut(text, out, size);
    if (outSplit) *outSplit = split;
}

tbool TaviMultimeasureRest::HasClefChangeAtEnd() const {
    const TaviDocSwitch inDocument(*this);
    // A rest that reaches the document's last measure has no following measure whose clef could
    // differ.
    if (LastMeas() >= TaviDoc::LastMeas()) return 0;
    const TaviStaffSystem system(FirstMeas(), 0, 1);
    const TaviMeas lastMeasure(utwobyte(LastMeas()), 1);
    if (EndMark() == system.EndMeas() && (lastMeasure.measFlags1 & kMeas1ClefAfterSystemRest)) return 0;
    for (twobyte slot = 1;; ++slot) {
        const twobyte staff = SlotToInst(slot, system.Number());
        if (staff == 0) return 0;
        const TaviStaff atRest(utwobyte(staff), FirstMeas(), 0), after(utwobyte(staff), EndMark(), 0);
        // This ends the whole search, not just this staff's turn, so later slots are not examined.
        if (atRest.IsHidden() || after.IsClefHidden()) return 0;
        utwobyte flags = 0;
        const twobyte clef = after.CurrClef(&flags);
        // Tested before the flag that shows a change, so flags 0x0A, which hold both 0x02 and
        // 0x08, answer 0.
        if (flags & kClefNoChangeShown) return 0;
        if (flags & kClefChangeShown) return 1;
        // The clefs are compared only when no flag has decided; equal clefs move the search to the
        // next slot.
        if (clef != atRest.CurrClef(nullptr)) return 1;
    }
}
