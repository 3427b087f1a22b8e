// TaviEnigmaData: field-wise serialization of records and the settings-copy values built on it.
//
// Fields of a record's blob (serialization version v):
//   1           the record structure (GetDataSizeForSerialization bytes, as GetEnigmaData gives them)
//   2           v >= 2: the record's layout version word (4 bytes); v == 1: dependent structure 2
//   3, 4 ...    dependent structures: v >= 2 numbers them field - 1, v == 1 numbers them field
// A record whose GetDataSizeForSerialization is 0 has no fields at all.
//
// A settings-copy value is a record's full blob (IsSerializedValueASerialization) or its raw
// structure; a record that cannot be loaded is exported as the one-byte placeholder 0, which
// imports as no record.
#include "records/TaviEnigmaData.h"

#include "host/functions.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/TaviException.h"
#include "score/TaviPartView.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr twobyte kStructureField = 1;
constexpr twobyte kVersionField = 2;
constexpr fourbyte kVersionBytes = sizeof(ufourbyte);

// Whether field 2 of a blob of this version is the layout version word.
bool HasVersionField(utwobyte serialVersion) {
    return serialVersion > 1;
}

// The number of the dependent structure that field carries.
twobyte DependentNumber(twobyte field, utwobyte serialVersion) {
    return serialVersion != 1 ? twobyte(field - 1) : field;
}

// A throw-away cache that takes records of any document (source -1) for one operation. It is
// bound to the part current now, so that it reads as the current document's for the whole call.
TaviEnigmaCache AnyDocumentCache() {
    return TaviEnigmaCache(TaviPartView(TaviDoc(-1), FX_GetCurrentPartID(kHostInterfaceVersion)));
}

// A value that stands for no record: the one-byte placeholder 0, or too short to be anything.
bool IsEmptyValue(const void* value, fourbyte size, bool isSerialization) {
    if (!value) return true;
    if (isSerialization) return size < fourbyte(TaviSerializableObject::kHeaderSize);
    return size <= 0 || (size == 1 && *static_cast<const unsigned char*>(value) == 0);
}

// Writes the one-byte placeholder when there is room; answers its size.
fourbyte WritePlaceholder(void* out, fourbyte size) {
    if (out && size > 0) *static_cast<unsigned char*>(out) = 0;
    return 1;
}

bool IsRealRecordNumber(utwobyte number) {
    return number != TaviEnigmaData::kNoRecord && number != TaviEnigmaData::kNewRecord;
}

} // namespace

fourbyte TaviEnigmaData::GetFieldSize(twobyte field, utwobyte serialVersion) const {
    const fourbyte structureSize = GetDataSizeForSerialization();
    if (structureSize <= 0) return 0;
    if (field == kStructureField) return structureSize;
    if (field == kVersionField && HasVersionField(serialVersion)) return kVersionBytes;
    return GetSerializedDependentStruct(DependentNumber(field, serialVersion), serialVersion, nullptr, 0);
}

tbool TaviEnigmaData::GetField(twobyte field, utwobyte serialVersion, void* out, fourbyte size) const {
    if (GetDataSizeForSerialization() <= 0 || !out || size <= 0) return 0;
    if (field == kVersionField && HasVersionField(serialVersion)) {
        std::memcpy(out, &version, size_t(std::min(size, kVersionBytes)));
        return 1;
    }
    if (field == kStructureField) return GetEnigmaData(out, size_t(size));
    return GetSerializedDependentStruct(DependentNumber(field, serialVersion), serialVersion, out, size) > 0 ? 1 : 0;
}

tbool TaviEnigmaData::PutField(twobyte field, utwobyte serialVersion, const void* in, fourbyte size) {
    if (field == kVersionField && HasVersionField(serialVersion)) {
        // A short field fills the low bytes of a cleared word: nothing of the old word stays.
        ufourbyte stored = 0;
        if (in && size > 0) std::memcpy(&stored, in, size_t(std::min(size, kVersionBytes)));
        if (!CanChangeToStruct(stored)) return TaviSerialVersionFinaleError("TaviEnigmaData::PutField").Raise();
        ChangeToStruct(stored);
        return 1;
    }
    if (field == kStructureField) {
        if (in && size > 0) CopyButSaveIDs(in, size);
        return 1;
    }
    return PutSerializedDependentStruct(DependentNumber(field, serialVersion), serialVersion, in, size);
}

tbool TaviEnigmaData::PutFieldToCache(twobyte field, utwobyte serialVersion, const void* in, fourbyte size,
                                      TaviEnigmaCache& cache) {
    if (field == kVersionField && HasVersionField(serialVersion)) {
        if (!PutField(field, serialVersion, in, size)) return 0;
        EDataID id{};
        const twobyte idLength = SetEDataID(id);
        cache.CacheFxtVersion(tag, id, OrderingKey(), idLength, version);
        return 1;
    }
    if (field == kStructureField) return CacheField(in, size > 0 ? size_t(size) : 0, cache, 0);
    return PutSerializedDependentStructToCache(DependentNumber(field, serialVersion), serialVersion, in, size, cache);
}

tbool TaviEnigmaData::CacheField(const void* data, size_t size, TaviEnigmaCache& cache, twobyte isSerialization) {
    if (isSerialization) {
        if (!PutSerialized(data, fourbyte(std::min<size_t>(size, size_t(INT32_MAX))))) return 0;
    } else if (data && size > 0) {
        CopyEnigmaData(data, size);
    }
    if (!IsRealRecordNumber(PrimaryID())) return 1;
    return CacheThis(cache, 0, 1);
}

fourbyte TaviEnigmaData::LoadAndGetSerialized(void* out, twobyte useNext, twobyte* invalid) {
    if (invalid) *invalid = 0;
    if (!(useNext ? LoadNext() : Load())) return 0;
    if (!ValidForSerilization()) {
        if (invalid) *invalid = 1;
        return 0;
    }
    const fourbyte size = GetSerializedSize();
    if (!out) return size;
    // The caller sized out with a size query first.
    return GetSerialized(out, size, 1) ? size : 0;
}

fourbyte TaviEnigmaData::GetSerializedOrPlaceholder(void* out, fourbyte size) {
    if (!loaded || IsEmpty()) return WritePlaceholder(out, size);
    if (!ValidForSerilization()) return 0;
    const fourbyte needed = GetSerializedSize();
    if (!out) return needed;
    // The blob is written only when it fits the caller's buffer.
    return GetSerialized(out, size, 0) ? needed : 0;
}

tbool TaviEnigmaData::PutAndCommitSerialized(const void* data, fourbyte size, twobyte loadFirst, twobyte commit,
                                             twobyte mustLoad, TaviEnigmaData* scratchRecord, twobyte exactOnly,
                                             utwobyte maxID, twobyte overwriteFound) {
    if (scratchRecord) {
        TaviEnigmaCache cache = AnyDocumentCache();
        if (scratchRecord->PutSerializedToCache(data, size, cache)) {
            // Search in the layout the blob was written in.
            const ufourbyte ownVersion = version;
            ChangeToStruct(scratchRecord->GetVersion());
            const tbool found = LoadSameEnigmaData(*scratchRecord, cache, exactOnly, 0, maxID);
            if (found && !overwriteFound) return 1;
            ChangeToStruct(ownVersion);
            if (!found) InitNew(-1);
        }
    }
    if (!loaded && loadFirst && !Load() && mustLoad) return 0;
    if (!PutSerialized(data, size))
        return TaviAppError("TaviEnigmaData::PutAndCommitSerialized", "PutSerialized failed.").Raise();
    return commit ? Commit() : tbool(1);
}

fourbyte TaviEnigmaData::GetSerializedValueSize() const {
    return IsSerializedValueASerialization() ? GetSerializedSize() : DataSize();
}

fourbyte TaviEnigmaData::GetSerializedValue(void* out, fourbyte size) const {
    const fourbyte needed = GetSerializedValueSize();
    // A value that does not fit is not written in part.
    if (!out || needed <= 0 || size < needed) return 0;
    const tbool written =
        IsSerializedValueASerialization() ? GetSerialized(out, size, 0) : GetEnigmaData(out, size_t(size));
    return written ? needed : 0;
}

tbool TaviEnigmaData::CopySerializedValue(const void* value, fourbyte size) {
    if (!value || size <= 0) return 0;
    if (IsSerializedValueASerialization()) return PutSerialized(value, size);
    return CopyEnigmaData(value, size_t(size));
}

fourbyte TaviEnigmaData::LoadAndGetValueForSerialization(void* out, fourbyte size) {
    if (!IsRealRecordNumber(PrimaryID()) || !Load()) return WritePlaceholder(out, size);
    if (!out) return GetSerializedValueSize();
    return GetSerializedValue(out, size);
}

tbool TaviEnigmaData::HoldsSerializedValue(const void* value, fourbyte size) const {
    return IsEmptyValue(value, size, IsSerializedValueASerialization()) ? 0 : 1;
}

utwobyte TaviEnigmaData::PutAndCommitValueForSerialization(const void* value, fourbyte size,
                                                           TaviEnigmaData& scratchRecord, twobyte directWrite,
                                                           twobyte findOnly) {
    if (!HoldsSerializedValue(value, size)) return 0;
    if (!directWrite) {
        scratchRecord.SetScratch(1);
        if (!scratchRecord.CopySerializedValue(value, size)) return 0;
        if (LoadSameEnigmaData(scratchRecord, 0, 0, kNewRecord)) return PrimaryID();
        if (findOnly) return 0;
        InitNew(-1);
    }
    // A value that cannot be taken is not committed: nothing half-read reaches the document.
    if (!CopySerializedValue(value, size) || !Commit()) return 0;
    return PrimaryID();
}
