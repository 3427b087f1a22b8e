/*
 * Loads, saves and walks records whose size is known only at run time. A plain record asks the
 * host for its size, allocates that much and leaves the reading to TaviEnigmaData, while an array
 * passes its buffer through ZEPH_MiscOtherDataIO as a run of chunks. The key fields and the buffer
 * are the shared state, and the key must be right before a load. Saving and creating an array also
 * work out which keys its chunks took, to remove stale records or to find the run's first one
 * again.
 */
#include "records/TaviEnigmaVarLen.h"

#include "host/functions.h"
#include "host/tags.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <vector>

namespace {

twobyte CurrentDocumentID() {
    return FX_GetCurrentEnigmaDocument(kHostInterfaceVersion);
}

// Whether a record with key id exists (a size query).
bool RecordExists(ufourbyte tag, EDataID id, ufourbyte version) {
    ufourbyte size = 0;
    return FX_LoadEData(tag, &id, nullptr, &size, version) != 0;
}

} // namespace

// ---- TaviEnigmaVarLen ----

TaviEnigmaVarLen::TaviEnigmaVarLen(ufourbyte tag, utwobyte cmper1, utwobyte cmper2, twobyte inci, ufourbyte version)
    : TaviEnigmaData(tag, cmper1, cmper2, inci, version, 1) {
    // During construction this call reaches the Init and MinimumAllocation of this class, not
    // those of a derived one. A class with a larger minimum must therefore call Init again in its
    // own constructor.
    Init(inci);
}

bool TaviEnigmaVarLen::IsDetailKey() const {
    return (tag >> 16) == 0x6474;
} // 'dt'

fourbyte TaviEnigmaVarLen::DataSize() const {
    // The buffer's size is 64-bit and the result signed, so a larger size is held at INT32_MAX
    // instead of turning negative.
    return fourbyte(std::min<uint64_t>(GetSize(), INT32_MAX));
}

twobyte TaviEnigmaVarLen::SetEDataID(EDataID& id) const {
    id = EDataID{};
    id.word[0] = cmper1;
    if (IsDetailKey()) id.word[1] = cmper2;
    id.word[IncidenceWord()] = utwobyte(inci);
    // The incidence is the key's last word, so its position gives the length: word 1 makes 4
    // bytes, word 2 of a detail key makes 6.
    return twobyte(2 * (IncidenceWord() + 1));
}

void TaviEnigmaVarLen::GetFromEDataID(const EDataID& id) {
    cmper1 = id.word[0];
    if (IsDetailKey()) cmper2 = id.word[1];
    inci = twobyte(id.word[IncidenceWord()]);
}

tbool TaviEnigmaVarLen::IsThis(const EDataID& id) const {
    return id.word[0] == cmper1 && id.word[IncidenceWord()] == utwobyte(inci);
}

tbool TaviEnigmaVarLen::SetNewSize(uint64_t n) {
    return TaviVarLenStruct::SetNewSize(std::max(n, MinimumAllocation()));
}

tbool TaviEnigmaVarLen::IsNewCmper() const {
    return cmper1 == kNewRecord;
}

uint64_t TaviEnigmaVarLen::MinimumAllocation() const {
    return 0;
}

void TaviEnigmaVarLen::Init(twobyte newInci) {
    SetNewSize(MinimumAllocation());
    TaviEnigmaData::Init(newInci);
}

void TaviEnigmaVarLen::InitNew(twobyte) {
    cmper1 = cmper2 = kNewRecord;
    Init(0);
}

tbool TaviEnigmaVarLen::Load() {
    if (loaded) return TaviEnigmaData::Load();
    EDataID id;
    SetEDataID(id);
    ufourbyte size = 0;
    // The null buffer makes this a size query. A missing or zero-sized record returns before the
    // buffer is touched, with loaded still 0.
    if (!FX_LoadEData(tag, &id, nullptr, &size, version) || size == 0) return loaded;
    if (!SetNewSize(size)) return loaded;
    return TaviEnigmaData::Load();
}

tbool TaviEnigmaVarLen::LoadFoundKey(tbool found, const EDataID& id) {
    if (!found) {
        InitNew(0);
        return 0;
    }
    // The key is taken first because Init is handed the incidence found, and Load then asks for
    // the size of the record at that key.
    GetFromEDataID(id);
    Init(inci);
    return Load();
}

tbool TaviEnigmaVarLen::LoadNext() {
    EDataID id;
    SetEDataID(id);
    ufourbyte size = 0;
    return LoadFoundKey(FX_NextEData(tag, &id, nullptr, &size, version), id);
}

tbool TaviEnigmaVarLen::LoadLast() {
    // The search runs backwards from the highest cmper1, so the record it meets is the last of the
    // tag.
    cmper1 = kNewRecord;
    EDataID id;
    SetEDataID(id);
    ufourbyte size = 0;
    return LoadFoundKey(FX_PreviousEData(tag, &id, nullptr, &size, version), id);
}

tbool TaviEnigmaVarLen::LoadFromCache(TaviEnigmaCache& cache, EDataID& target, twobyte& copied) {
    if (loaded) return TaviEnigmaData::LoadFromCache(cache, target, copied);
    EDataID id;
    const twobyte length = SetEDataID(id);
    const uint64_t size = cache.GetCachedEnigmaSize(cache.GetSourceDocument(), tag, id, OrderingKey(), length);
    if (size == 0 || !SetNewSize(size)) return 0;
    return TaviEnigmaData::LoadFromCache(cache, target, copied);
}

tbool TaviEnigmaVarLen::CopyEnigmaData(const void* source, size_t n) {
    if (!SetNewSize(n)) return 0;
    return TaviEnigmaData::CopyEnigmaData(source, n);
}

tbool TaviEnigmaVarLen::IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const {
    const auto* record = dynamic_cast<const TaviEnigmaVarLen*>(&other);
    if (!record)
        return TaviAppError("virtual tbool TaviEnigmaVarLen::IsSame(const TaviEnigmaData &, TaviEnigmaCache &) const",
                            "dynamic_cast failed.")
            .Raise();
    // Settles missing buffers here, so that the base compares only two that exist: 1 when both are
    // missing, 0 when just one is.
    if (!GetPtr() || !record->GetPtr()) return !GetPtr() && !record->GetPtr();
    return TaviEnigmaData::IsSame(other, cache);
}

// ---- TaviEnigmaVarArray ----

TaviEnigmaVarArray::TaviEnigmaVarArray(ufourbyte tag, utwobyte cmper1, utwobyte cmper2, twobyte inci)
    : TaviEnigmaVarLen(tag, cmper1, cmper2, inci) {}

uint64_t TaviEnigmaVarArray::ChunkSize() const {
    return 12;
}

uint64_t TaviEnigmaVarArray::GetSize() const {
    EDataID id;
    SetEDataID(id);
    // Without a buffer the run is only measured, and the large limit lets the count go on to its
    // end.
    return TaviUtil::ZEPH_MiscOtherDataIO(TaviUtil::IO_LOAD, tag, id, nullptr, 0x7FFFFFFF, ChunkSize());
}

twobyte TaviEnigmaVarArray::MaxActualInci() const {
    const fourbyte size = DataSize();
    // Taking one off the size keeps a full last chunk from counting as one more: with 12-byte
    // chunks, 24 bytes give 1 and 25 give 2.
    return size < 1 ? twobyte(0) : twobyte(uint64_t(size - 1) / ChunkSize());
}

uint64_t TaviEnigmaVarArray::InciSize(uint64_t n) const {
    const uint64_t chunk = ChunkSize();
    // With 12-byte chunks, 0 stays 0, 13 becomes 24 and 24 stays 24.
    return (n + chunk - 1) / chunk * chunk;
}

uint64_t TaviEnigmaVarArray::BytesToWrite() const {
    const uint64_t size = uint64_t(std::max<fourbyte>(DataSize(), 0));
    return maxByteCount < 0 ? size : std::min(size, uint64_t(maxByteCount));
}

tbool TaviEnigmaVarArray::Load() {
    if (loaded) return loaded;
    const uint64_t size = GetSize();
    if (size == 0 || !SetNewSize(size)) return loaded;
    EDataID id;
    SetEDataID(id);
    const uint64_t read =
        TaviUtil::ZEPH_MiscOtherDataIO(TaviUtil::IO_LOAD, tag, id, GetPtr(), uint64_t(DataSize()), ChunkSize());
    loaded = read > 0 ? 1 : 0;
    if (loaded) SetDocumentID(CurrentDocumentID());
    return loaded;
}

tbool TaviEnigmaVarArray::LoadNext() {
    // From a loaded run the walk starts at its last chunk, so that it steps past the whole run
    // (in a 'dt' run whose chunks carry their cmper2, the key of its last chunk).
    EDataID id;
    SetEDataID(id);
    if (loaded) {
        const std::vector<EDataID> keys =
            DeletesAcrossCmper2() ? ChunkKeys(id, uint64_t(std::max<fourbyte>(DataSize(), 0))) : std::vector<EDataID>();
        if (!keys.empty()) {
            id = keys.back();
        } else {
            // The argument is worked out from the buffer before Init shrinks it, and the key is
            // then rebuilt with the new incidence.
            Init(MaxActualInci());
            SetEDataID(id);
        }
    }
    // This step only finds the next key; Load below measures and reads the run that starts there.
    if (!TaviUtil::ZEPH_MiscOtherDataIO(TaviUtil::IO_NEXT, tag, id, nullptr, ChunkSize(), ChunkSize())) return 0;
    GetFromEDataID(id);
    Init(inci);
    return Load();
}

// Writing comes before removing, so a write that fails or stops short returns with the old records
// still in place. For keys without a carried cmper2, 30 bytes written from incidence 0 fill three
// 12-byte chunks, and removal starts at incidence 3.
tbool TaviEnigmaVarArray::Save() {
    const uint64_t length = BytesToWrite();
    EDataID id;
    SetEDataID(id);
    // A copy of the first key, since id is handed to the store and the clean-up must start from
    // the run's beginning.
    const EDataID start = id;
    const uint64_t written = TaviUtil::ZEPH_MiscOtherDataIO(TaviUtil::IO_SAVE, tag, id, GetPtr(), length, ChunkSize());
    if (written == 0) return 0;
    // A run cut short keeps its old records: removing them would lose the rest of the array.
    if (written < length) return TaviSaveEDataFailed("TaviEnigmaVarArray::Save", tag).Raise();
    // Remove what lies beyond the new end of the run.
    if (DeletesAcrossCmper2())
        RemoveUnwrittenDtRecords(start, written);
    else
        TaviUtil::ZEPH_DeleteEDataID(tag, start, twobyte(utwobyte(inci) + InciSize(written) / ChunkSize()), 0);
    return 1;
}

// Example: a save from {5, 1, 0} whose full chunks carry cmper2 1, 1 and 2 gives the extents 1 ->
// 2 and 2 -> 1. The walk then removes cmper2 1 from incidence 2, cmper2 2 from incidence 1, and a
// later cmper2 of cmper1 5 from incidence 0.
void TaviEnigmaVarArray::RemoveUnwrittenDtRecords(const EDataID& start, uint64_t written) const {
    // One past the last incidence the save wrote under each cmper2.
    std::map<utwobyte, utwobyte> extent;
    extent[start.word[1]] = start.word[2]; // the start's cmper2 keeps what lies before the run
    for (const EDataID& key : ChunkKeys(start, written)) {
        // A cmper2 met for the first time starts at 0, and the maximum keeps the furthest end when
        // several chunks share it.
        utwobyte& end = extent[key.word[1]];
        end = std::max(end, utwobyte(key.word[2] + 1));
    }
    // From the run's start on, every cmper2 of its cmper1 keeps only what was written.
    EDataID at = start;
    // A 16-bit cmper2 has 65536 values, so this bound ends the walk whatever the host answers.
    for (ufourbyte groups = 0; groups <= 0xFFFF; ++groups) {
        const auto kept = extent.find(at.word[1]);
        const utwobyte keep = kept == extent.end() ? utwobyte(0) : kept->second;
        TaviUtil::ZEPH_DeleteEDataID(tag, at, twobyte(keep), 0);
        at.word[2] = 0xFFFF; // the next record is the first of the next cmper2
        ufourbyte size = 0;
        if (!FX_NextEData(tag, &at, nullptr, &size, version) || at.word[0] != start.word[0]) return;
    }
}

tbool TaviEnigmaVarArray::Create() {
    const uint64_t length = BytesToWrite();
    EDataID id;
    SetEDataID(id);
    const uint64_t written =
        TaviUtil::ZEPH_MiscOtherDataIO(TaviUtil::IO_CREATE, tag, id, GetPtr(), length, ChunkSize());
    if (written == 0) return TaviCreateEDataFailed("TaviEnigmaVarArray::Create", tag).Raise();
    // id stands after the last record written: step back to the run's first record.
    const utwobyte startCmper2 = cmper2;
    const twobyte startInci = inci;
    GetFromEDataID(id);
    // For 30 bytes in 12-byte chunks and id at incidence 3, this gives 3 - 36 / 12 = 0.
    twobyte first = twobyte(utwobyte(inci) - InciSize(written) / ChunkSize());
    utwobyte leading = 0;
    // The subtraction holds only while the run stays under one cmper2, because each new one
    // restarts the incidences at 0. When the first chunk carries the cmper2 the wrapper began
    // with, the old starting incidence still applies; under another it is 0.
    if (LeadingCmper2(written, leading) && leading != cmper2) {
        // The run went on under other cmper2s: it begins at the key of its first chunk.
        first = leading == startCmper2 ? startInci : twobyte(0);
        cmper2 = leading;
    }
    // Init gives up the buffer, so the first chunk's cmper2 had to be read before this. Load then
    // fills it again from the stored run.
    Init(first);
    Load();
    if (!loaded) return TaviCreateEDataFailed("TaviEnigmaVarArray::Create", tag).Raise();
    return loaded;
}

bool TaviEnigmaVarArray::Cmper2At(uint64_t offset, utwobyte& cmper2Out) const {
    // Only full 12-byte 'dt' chunks carry their record's cmper2 (in bytes 10-11).
    constexpr uint64_t kFullChunk = 12;
    constexpr uint64_t kCmper2Offset = 10;
    const uint64_t size = uint64_t(std::max<fourbyte>(DataSize(), 0));
    // The last test refuses a short final chunk: 30 bytes have full chunks at offsets 0 and 12,
    // but 24 + 12 exceeds 30.
    if (!IsDetailKey() || ChunkSize() != kFullChunk || !GetPtr() || offset + kFullChunk > size) return false;
    std::memcpy(&cmper2Out, static_cast<const unsigned char*>(GetPtr()) + offset + kCmper2Offset, sizeof cmper2Out);
    return true;
}

// Example: from {7, 1, 4}, full chunks carrying 1, 1 and 3 get the keys {7, 1, 4}, {7, 1, 5} and
// {7, 3, 0}. A short last chunk carries no cmper2 and simply takes the next incidence under the
// current one.
std::vector<EDataID> TaviEnigmaVarArray::ChunkKeys(const EDataID& start, uint64_t bytes) const {
    std::vector<EDataID> keys;
    EDataID key = start;
    utwobyte carried = 0;
    const int incidence = IncidenceWord();
    for (uint64_t offset = 0; offset < bytes; offset += ChunkSize()) {
        // bytes may be less than the buffer holds, so a chunk must lie wholly within it before its
        // cmper2 counts.
        if (bytes - offset >= ChunkSize() && Cmper2At(offset, carried) && carried != key.word[1]) {
            key.word[1] = carried;
            key.word[incidence] = 0;
        }
        keys.push_back(key);
        ++key.word[incidence];
    }
    return keys;
}

bool TaviEnigmaVarArray::LeadingCmper2(uint64_t written, utwobyte& cmper2Out) const {
    return written >= ChunkSize() && Cmper2At(0, cmper2Out);
}

tbool TaviEnigmaVarArray::Delete() {
    EDataID id;
    SetEDataID(id);
    const bool removed = TaviUtil::ZEPH_DeleteEDataID(tag, id, inci, DeletesAcrossCmper2() ? 1 : 0);
    // Nothing to remove counts as removed; a record still there is the host's refusal.
    if (!removed && RecordExists(tag, id, version)) return 0;
    // The stored run is gone, so the wrapper goes back to the key of a new record and drops its
    // old contents.
    InitNew(0);
    return 1;
}

// ---- TaviMidMeasureClefList ----

TaviMidMeasureClefList::TaviMidMeasureClefList(utwobyte listID)
    : TaviEnigmaVarArrayTemplate<EDTClefExtra>(tag::ClefChange, listID, 0, 0) {}
