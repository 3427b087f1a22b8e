/*
 * Holds the record of one staff and measure: a clef, flags, a clef percent and one frame number
 * per layer. The frame numbers live in a vector sized by the host's layer count, and the record's
 * layers pointer must always point into that vector, so BindLayers follows each step that copies
 * or resets the object. When the clef list flag is set, the clef field holds the number of a list
 * of clef changes instead of a clef. For the cache the cell is flattened into an array of words,
 * with the frames written after the fixed fields.
 */
#include "records/TaviGfhold.h"

#include "host/functions.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/TaviException.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

constexpr twobyte kClefWord = 0;
constexpr twobyte kFlagsWord = 1;
constexpr twobyte kPercentWord = 2;

// The host's layer count (0 when the host does not say).
size_t HostLayerCount() {
    return size_t(std::max<twobyte>(FX_GetMaxLayers(kHostInterfaceVersion), 0));
}

// The cell's flags with the display flags of the clef change in force at its end.
utwobyte FlagsOfLastChange(utwobyte cellFlags, const EDTClefExtra& change) {
    // The three display bits are cleared first so that none of the cell's own survives beside
    // those of the change; the other cell flags pass through.
    utwobyte mapped = utwobyte(cellFlags & ~(kGfholdClefFlag1 | kGfholdClefFlag10 | kGfholdClefPercent));
    if (change.flags & kClefExtraFlag2) mapped |= kGfholdClefFlag10;
    if (change.flags & kClefExtraFlag8) mapped |= kGfholdClefPercent;
    if (change.flags & kClefExtraFlag10) mapped |= kGfholdClefFlag1;
    return mapped;
}

} // namespace

// ---- TaviGfhold ----

TaviGfhold::TaviGfhold(utwobyte staff, utwobyte measure, twobyte loadNow)
    : TaviDetailTemplate(staff, measure, 0), layerFrames(HostLayerCount(), 0) {
    Init(0);
    if (loadNow && !Load()) TaviLoadEDataFailed("TaviGfhold::TaviGfhold", tag::Gfhold).Raise();
}

// The copied record part brings along the other cell's layers pointer, which would dangle once
// that cell is gone, so it is bound again to this object's vector.
TaviGfhold::TaviGfhold(const TaviGfhold& other) : TaviDetailTemplate(other), layerFrames(other.layerFrames) {
    BindLayers();
}

TaviGfhold& TaviGfhold::operator=(const TaviGfhold& other) {
    if (this == &other) return *this;
    TaviDetailTemplate::operator=(other);
    layerFrames = other.layerFrames;
    // Assigning the vector may move its storage, so the binding has to come after it.
    BindLayers();
    return *this;
}

void TaviGfhold::BindLayers() {
    layers = layerFrames.empty() ? nullptr : layerFrames.data();
}

// The incidence argument is ignored and 0 is used. The vector is zeroed but keeps its length.
void TaviGfhold::Init(twobyte) {
    clef = 0;
    flags = 0;
    clefPercent = 0;
    std::fill(layerFrames.begin(), layerFrames.end(), twobyte(0));
    BindLayers();
    TaviDetailTemplate::Init(0);
}

tbool TaviGfhold::CopyEnigmaData(const void* source, size_t n) {
    if (!source) return 0;
    // Stops before layers, since a pointer taken from foreign bytes would replace the binding to
    // this cell's vector. The frame numbers are therefore not changed here.
    std::memcpy(DataBuffer(), source, std::min(n, offsetof(EDTGfhold2004, layers)));
    return 1;
}

tbool TaviGfhold::CopyAttributes(const TaviEnigmaData& other) {
    const auto* cell = dynamic_cast<const TaviGfhold*>(&other);
    if (!cell) return TaviDetailTemplate::CopyAttributes(other);
    clef = cell->clef;
    flags = cell->flags;
    clefPercent = cell->clefPercent;
    // The two cells may have different layer counts. With 4 layers here and 3 in the source, three
    // frames are copied and the fourth becomes 0; with 8 in the source, the first 4 are taken.
    const size_t shared = std::min(layerFrames.size(), cell->layerFrames.size());
    std::copy_n(cell->layerFrames.begin(), shared, layerFrames.begin());
    std::fill(layerFrames.begin() + ptrdiff_t(shared), layerFrames.end(), twobyte(0));
    return 1;
}

// A null source is a request to blank the content, while a negative length copies nothing; staff
// and measure stay in both cases.
tbool TaviGfhold::CopyButSaveIDs(const void* source, fourbyte n) {
    if (source) return CopyEnigmaData(source, size_t(std::max<fourbyte>(n, 0)));
    clef = 0;
    flags = 0;
    clefPercent = 0;
    std::fill(layerFrames.begin(), layerFrames.end(), twobyte(0));
    return 1;
}

// Vectors of different length are unequal, so cells with different layer counts never match, even
// if the extra frames are 0. Staff and measure are not compared.
tbool TaviGfhold::IsSame(const TaviEnigmaData& other, TaviEnigmaCache&) const {
    const auto* cell = dynamic_cast<const TaviGfhold*>(&other);
    return cell && clef == cell->clef && flags == cell->flags && clefPercent == cell->clefPercent &&
           layerFrames == cell->layerFrames;
}

void TaviGfhold::SetClefPercent(twobyte percent) {
    clefPercent = percent;
    // A percent equal to the clef change's leaves the flag as it is; ClearClefPercent is the call
    // that removes it.
    if (percent != ClefChangePercent()) SetFlag(kGfholdClefPercent);
}

void TaviGfhold::ClearClefPercent() {
    clefPercent = ClefChangePercent();
    ClearFlag(kGfholdClefPercent);
}

tbool TaviGfhold::HasFrame() const {
    return loaded && std::any_of(layerFrames.begin(), layerFrames.end(), [](twobyte frame) { return frame != 0; });
}

tbool TaviGfhold::IsMultiLayer() const {
    // Frames 5, 0, 7, 0 give a count of 2 and answer true; 5, 0, 0, 0 give 1 and answer false.
    return std::count_if(layerFrames.begin(), layerFrames.end(), [](twobyte frame) { return frame != 0; }) > 1;
}

twobyte TaviGfhold::LastClef(const TaviEnigmaCache* cache, utwobyte* outFlags, twobyte* outPercent) const {
    // The outputs are filled with the cell's own values first, so they are set on every path,
    // including the one where the list cannot be loaded.
    if (outFlags) *outFlags = flags;
    if (outPercent) *outPercent = clefPercent;
    if (!(flags & kGfholdClefList)) return clef;
    // The list lives in the document the cell was read from.
    const bool otherDocument = cache && cache->GetSourceDocument() != -1;
    // Must stay in scope while the list loads, because the list number means something only within
    // its own document. A source document of -1 selects the current one.
    const TaviDocSwitch here(otherDocument ? TaviDoc(cache->GetSourceDocument()) : TaviDoc::Current());
    TaviMidMeasureClefList list{utwobyte(clef)};
    const bool found = list.Load() && list.Count() > 0;
    if (!found)
        return TaviAppError("TaviClefChange::LoadCmper", "Unable to load effective clef for prior gfHold").Raise();
    const EDTClefExtra& last = list.Element(list.Count() - 1);
    if (outFlags) *outFlags = FlagsOfLastChange(flags, last);
    if (outPercent) *outPercent = last.percent;
    return last.clef;
}

// A cell without the flag and a list that fails to load give the same result, a list numbered
// kNoList, so callers cannot tell them apart.
TaviMidMeasureClefList TaviGfhold::GetMidMeasureClefList() const {
    if (flags & kGfholdClefList) {
        TaviMidMeasureClefList list{utwobyte(clef)};
        if (list.Load()) return list;
    }
    return TaviMidMeasureClefList(TaviMidMeasureClefList::kNoList);
}

tbool TaviGfhold::SetMidMeasureClefList(const TaviMidMeasureClefList& list) {
    TaviMidMeasureClefList copy(list);
    const bool hasList = flags & kGfholdClefList;
    // Over the cell's own list, or a new list whose number the host chooses.
    copy.SetCmper1(hasList ? utwobyte(clef) : TaviMidMeasureClefList::kNoList);
    copy.SetInci(0);
    copy.SetLoaded(hasList ? 1 : 0);
    // The list is written before the cell because a new list has no number until then. If this
    // fails, the cell's flag and clef are still unchanged.
    if (!copy.Commit()) return 0;
    SetFlag(kGfholdClefList);
    clef = twobyte(copy.PrimaryID());
    return Commit();
}

tbool TaviGfhold::CacheThis(TaviEnigmaCache& cache, twobyte withDependents, twobyte noUpdate) {
    TaviGfholdForCache cached(cmper1, cmper2);
    // Room for the fixed words plus one word per layer. The frames are stored by value because the
    // record itself holds just a pointer to them. LoadFromCache reads the same word order, so both
    // must change together.
    cached.SetNewSize(cached.InciSize((TaviGfholdForCache::kFirstFrameWord + layerFrames.size()) * sizeof(twobyte)));
    if (loaded) {
        cached.Element(kClefWord) = clef;
        cached.Element(kFlagsWord) = twobyte(flags);
        cached.Element(kPercentWord) = clefPercent;
        for (size_t layer = 0; layer < layerFrames.size(); ++layer)
            cached.Element(TaviGfholdForCache::kFirstFrameWord + layer) = layerFrames[layer];
    }
    return cached.CacheThis(cache, withDependents, noUpdate);
}

tbool TaviGfhold::LoadFromCache(TaviEnigmaCache& cache, EDataID& target, twobyte& copied) {
    TaviGfholdForCache cached(cmper1, cmper2);
    // An array too short for the fixed words is refused before anything is taken over, which also
    // keeps the subtraction below from wrapping around.
    if (!cached.LoadFromCache(cache, target, copied) || cached.Count() < TaviGfholdForCache::kFirstFrameWord) return 0;
    SetDocumentID(cached.GetDocumentID());
    clef = cached.Element(kClefWord);
    flags = utwobyte(cached.Element(kFlagsWord));
    clefPercent = cached.Element(kPercentWord);
    // The cache may come from a host with another layer count: take what both have.
    const size_t cachedLayers = cached.Count() - TaviGfholdForCache::kFirstFrameWord;
    // With 4 layers here and 3 in the cache, the fourth frame becomes 0; surplus cached layers are
    // ignored.
    for (size_t layer = 0; layer < layerFrames.size(); ++layer)
        layerFrames[layer] = layer < cachedLayers ? cached.Element(TaviGfholdForCache::kFirstFrameWord + layer) : 0;
    loaded = 1;
    return 1;
}

// ---- TaviGfholdForCache ----

TaviGfholdForCache::TaviGfholdForCache(utwobyte staff, utwobyte measure)
    : TaviEnigmaVarArrayTemplate(tag::Gfhold, staff, measure, 0) {}

// This and the next two overrides use the detail form of the identifier, so the flattened array is
// keyed by staff and measure like the cell it stands for.
twobyte TaviGfholdForCache::SetEDataID(EDataID& id) const {
    return SetDetailEDataID(id);
}

void TaviGfholdForCache::GetFromEDataID(const EDataID& id) {
    GetDetailFromEDataID(id);
}

tbool TaviGfholdForCache::IsThis(const EDataID& id) const {
    return IsThisDetail(id);
}
