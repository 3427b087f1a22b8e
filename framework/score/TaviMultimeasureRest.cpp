#include "score/TaviMultimeasureRest.h"

#include "markings/TaviShape.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviRegion.h"

#include <cmath>
#include <cstring>

namespace {

// The automatic-update setting: the word at +8 of preference record 83.
using TaviPref83 = TaviGenericPrefItem<83, 0, 4>;
constexpr int kAutoUpdateWord = 4;

// Hosts from this version take flag bit 1 of new rests from the preferences.
constexpr ufourbyte kFlagBit1FromPrefsVersion = 0x1B200000;

constexpr twobyte kShapeField = 2;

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
    shapeID = twobyte(shape.PutAndCommitValueForSerialization(in, size, scratch, 0, 0));
    return 1;
}

// ---- The rest ----

TaviMultimeasureRest::TaviMultimeasureRest(const TaviRegion* region, TaviEnigmaCache* cache, utwobyte measure,
                                           twobyte inci)
    : TaviMeasOtherTemplate(region, cache, measure, inci) {}

void TaviMultimeasureRest::InitFromPrefs(const TaviMultiMeasRestPrefs& prefs) {
    measWidth = prefs.measWidth;
    const auto* from = reinterpret_cast<const unsigned char*>(static_cast<const CurrMultiMeasRestPrefs*>(&prefs));
    auto* to = reinterpret_cast<unsigned char*>(static_cast<EDTMultimeasureRest*>(this));
    std::memcpy(to + kMMRestAppearanceOffset, from + kMMRestAppearanceOffset, kMMRestAppearanceSize);
    value20 = 0;
    utwobyte taken = kMMRestUseSymbols;
    if (Tavi::FinaleVersion >= kFlagBit1FromPrefsVersion) taken |= kMMRestFlagBit1;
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
    shortRest = Length() < minLength;
    return 1;
}

void TaviMultimeasureRest::Init(twobyte newInci) {
    TaviMeasOther::Init(newInci);
    targetStartPos = 0;
}

tbool TaviMultimeasureRest::Commit() {
    if (Length() < 1) return 0;
    if (!shortRest && Length() < minLength) minLength = Length();
    if (region) SpansRegion(region->start.iuList).ClearYarrowen(1, 1);
    return TaviMeasOther::Commit();
}

tbool TaviMultimeasureRest::CommitClean() {
    if (Length() >= minLength) return Commit();
    if (!IsLoaded()) return 1;
    return Delete();
}

tbool TaviMultimeasureRest::CopyAttributes(const TaviEnigmaData& source) {
    const auto* rest = dynamic_cast<const TaviMultimeasureRest*>(&source);
    if (!rest)
        return TaviAppError("virtual tbool TaviMultimeasureRest::CopyAttributes(const TaviEnigmaData &)",
                            "Invalid source input.")
            .Raise();
    const utwobyte keptEnd = endMeas;
    *static_cast<EDTMultimeasureRest*>(this) = *static_cast<const EDTMultimeasureRest*>(rest);
    endMeas = keptEnd;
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
    return (restFlags & kMMRestUseSymbols) && Length() < symbolLimit;
}

fourbyte TaviMultimeasureRest::CenterOfShapeScaled(double scale) const {
    const fourbyte half = (fourbyte(measWidth) + 1) / 2;
    fourbyte center = fourbyte(std::lround(half * scale));
    if (!DrawnWithSymbols()) center += (fourbyte(barAdjust1) + fourbyte(barAdjust2) + 1) / 2;
    return center;
}

tbool TaviMultimeasureRest::CopyMeasOtherAttributes(const TaviMeasOther&, fourbyte, tbool, tbool) {
    return TaviAppError("virtual tbool TaviMultimeasureRest::CopyMeasOtherAttributes(const TaviMeasOther &, const "
                        "TimeEdu32, const tbool, const tbool)",
                        "Copies of multimeasure rests are not available.")
        .Raise();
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
    const twobyte length = rest->Length() < 1 ? 1 : rest->Length();
    out.start = {from->start.iuList, from->IterSlot(), rest->FirstMeas(), 0};
    out.end = {from->start.iuList, from->IterSlot(), twobyte(rest->FirstMeas() + length - 1), kEndOfMeasure};
    return out.ShiftRegionToStartAt(*region, offset, 0);
}
