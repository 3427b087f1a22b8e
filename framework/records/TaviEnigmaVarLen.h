// Records without a fixed size, and lists kept by the host as runs of small records.
//
//   TaviEnigmaVarLen            a record whose buffer is allocated to the size the host reports
//                               (texts, shapes, text expressions)
//   TaviEnigmaVarLenTemplate    the same with a minimum allocation
//   TaviEnigmaVarArray          a byte array stored as a run of ChunkSize-byte records under one
//                               key (TaviUtil::ZEPH_MiscOtherDataIO, TaviChunkedStore.cpp)
//   TaviEnigmaVarArrayTemplate  the array with a typed element
//   TaviMidMeasureClefList      the clef changes of a cell ('otCE' records of one list)
//
// Keys: a tag of the 'dt' family is a detail key {cmper1, cmper2, inci} (6 bytes), every other tag
// an 'other' key {cmper1, inci} (4 bytes).
#pragma once

#include "host/cells.h"
#include "records/TaviEnigmaData.h"
#include "runtime/TaviVarLenStruct.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

class TaviEnigmaVarLen : public TaviEnigmaData, public TaviVarLenStruct<void> {
public:
    TaviEnigmaVarLen(ufourbyte tag, utwobyte cmper1, utwobyte cmper2, twobyte inci,
                     ufourbyte version = kHostInterfaceVersion);
    TaviEnigmaVarLen(const TaviEnigmaVarLen&) = default;
    TaviEnigmaVarLen& operator=(const TaviEnigmaVarLen&) = default;
    ~TaviEnigmaVarLen() override = default;

    // Asks the host for the record's size, allocates max(size, MinimumAllocation) bytes and reads
    // it. 1 at once when loaded; 0 when the host has no such record.
    tbool Load() override;
    // The record after the key in the host's order (any size); none: InitNew (0) and 0.
    tbool LoadNext() override;
    // The last record of the tag.
    tbool LoadLast() override;
    // Sized by the cache's copy, then read from it.
    tbool LoadFromCache(TaviEnigmaCache& cache, EDataID& target, twobyte& copied) override;
    // Resizes to n bytes, then copies them.
    tbool CopyEnigmaData(const void* source, size_t n) override;
    // Both without a buffer, or the same bytes. other must be a variable-length record (else
    // TaviAppError and 0).
    tbool IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const override;
    using TaviEnigmaData::IsSame;
    // Allocates MinimumAllocation bytes, then the base Init.
    void Init(twobyte inci) override;
    // cmper1 = cmper2 = 0xFFFF, then Init (0).
    void InitNew(twobyte inci) override;
    void* DataBuffer() const override { return GetPtr(); }
    fourbyte DataSize() const override;
    twobyte SetEDataID(EDataID& id) const override;
    void GetFromEDataID(const EDataID& id) override;
    // cmper1 and the incidence equal id's.
    tbool IsThis(const EDataID& id) const override;

    // Reallocates the buffer to n bytes (at least MinimumAllocation), keeping what fits; 1 for 0 bytes.
    tbool SetNewSize(uint64_t n) override;
    // True for a record whose number the host is still to choose (cmper1 0xFFFF).
    virtual tbool IsNewCmper() const;
    // The smallest buffer the record keeps: 0.
    virtual uint64_t MinimumAllocation() const;

protected:
    bool IsDetailKey() const;
    int IncidenceWord() const { return IsDetailKey() ? 2 : 1; }
    // Takes the key the host found and reads the record there (LoadNext and LoadLast).
    tbool LoadFoundKey(tbool found, const EDataID& id);
};

// A variable-length record of at least MinimumSize bytes; T is the record's leading structure.
template <class T, uint64_t MinimumSize> class TaviEnigmaVarLenTemplate : public TaviEnigmaVarLen {
public:
    TaviEnigmaVarLenTemplate(ufourbyte tag, utwobyte cmper1, utwobyte cmper2, twobyte inci)
        : TaviEnigmaVarLen(tag, cmper1, cmper2, inci) {
        Init(inci); // again, now that MinimumAllocation is this class's
    }
    uint64_t MinimumAllocation() const override { return MinimumSize; }
    // The record's leading structure; null without a buffer.
    T* Record() const { return DataSize() >= fourbyte(sizeof(T)) ? static_cast<T*>(GetPtr()) : nullptr; }
};

class TaviEnigmaVarArray : public TaviEnigmaVarLen {
public:
    TaviEnigmaVarArray(ufourbyte tag, utwobyte cmper1, utwobyte cmper2, twobyte inci);

    // Reads the whole run at the key into a buffer of its size. 1 when loaded.
    tbool Load() override;
    // The run that follows this one (or the key) in the host's order.
    tbool LoadNext() override;
    // Writes min(DataSize, maximum) bytes over the run and removes the records beyond its new
    // end. 0 when nothing was written; a run written in part raises TaviSaveEDataFailed, answers
    // 0 and removes nothing.
    tbool Save() override;
    // Writes a new run and reads it back from its first record; 0 (TaviCreateEDataFailed) when
    // the host wrote nothing.
    tbool Create() override;
    // Removes the run from the wrapper's incidence on: the host's answer, or 1 when nothing was
    // there; on success InitNew (0).
    tbool Delete() override;

    // Bytes per record of the run: 12.
    virtual uint64_t ChunkSize() const;

    // The byte length of the run at the key, asked of the host (not the buffer's size: DataSize).
    uint64_t GetSize() const;
    // The incidence of the last chunk of the buffer.
    twobyte MaxActualInci() const;
    // n rounded up to whole chunks.
    uint64_t InciSize(uint64_t n) const;

    // At most this many bytes are written; -1 = no limit.
    int64_t GetMaxByteCount() const { return maxByteCount; }
    void SetMaxByteCount(int64_t count) { maxByteCount = count; }

protected:
    // 'dt' runs whose full chunks carry their cmper2 are removed across cmper2 values.
    bool DeletesAcrossCmper2() const { return IsDetailKey() && ChunkSize() > 11; }
    uint64_t BytesToWrite() const;
    // The cmper2 that the full chunk at offset carries in a 'dt' run of 12-byte chunks; false for
    // runs whose chunks carry none, or past the last full chunk.
    bool Cmper2At(uint64_t offset, utwobyte& cmper2Out) const;
    // The keys of the chunks of the first bytes of the array written from start, as the chunked
    // store keys them: a full 'dt' chunk names its cmper2, and a new cmper2 restarts at incidence 0.
    std::vector<EDataID> ChunkKeys(const EDataID& start, uint64_t bytes) const;
    // The cmper2 of the first chunk of written bytes (as Cmper2At).
    bool LeadingCmper2(uint64_t written, utwobyte& cmper2Out) const;
    // After a save from start of written bytes of a 'dt' run of 12-byte chunks: removes the records
    // of its cmper1 from start on that the save did not write (stale incidences of a cmper2, and
    // cmper2s the array no longer uses).
    void RemoveUnwrittenDtRecords(const EDataID& start, uint64_t written) const;

private:
    int64_t maxByteCount = -1; // most bytes a save or create writes; -1 = no limit
};

// A run of elements of type T.
template <class T> class TaviEnigmaVarArrayTemplate : public TaviEnigmaVarArray {
    static_assert(std::is_trivially_copyable_v<T>, "elements are copied byte for byte");

public:
    TaviEnigmaVarArrayTemplate(ufourbyte tag, utwobyte cmper1, utwobyte cmper2, twobyte inci)
        : TaviEnigmaVarArray(tag, cmper1, cmper2, inci) {}

    // The array Load; with element checking on, only the leading valid elements are kept (at most
    // the element count), the element count becomes their number and the buffer is cut to whole
    // chunks around them.
    tbool Load() override {
        if (!TaviEnigmaVarArray::Load() || !elementCheck) return loaded;
        const uint64_t limit = Count();
        uint64_t valid = 0;
        while (valid < limit && ElementIsValid(valid))
            ++valid;
        elementCount = int64_t(valid);
        SetNewSize(InciSize(valid * sizeof(T)));
        return loaded;
    }
    // No element limit; MinimumAllocation bytes; the record's Init.
    void Init(twobyte newInci) override {
        elementCount = -1;
        TaviEnigmaVarLen::Init(newInci);
    }
    // other must be an array of the same element type; then IsSameArray.
    tbool IsSame(const TaviEnigmaData& other, TaviEnigmaCache&) const override {
        const auto* array = dynamic_cast<const TaviEnigmaVarArrayTemplate*>(&other);
        return array && IsSameArray(*array);
    }
    using TaviEnigmaData::IsSame;

    // Equal element counts and equal elements; two empty arrays are the same.
    tbool IsSameArray(const TaviEnigmaVarArrayTemplate& other) const {
        const uint64_t count = Count();
        if (count != other.Count()) return 0;
        return count == 0 || std::memcmp(GetPtr(), other.GetPtr(), count * sizeof(T)) == 0;
    }
    // Whether element index holds a real value (element checking keeps the leading valid ones).
    virtual tbool ElementIsValid(uint64_t) const { return 1; }

    // min(whole elements in the buffer, element count).
    uint64_t Count() const {
        const uint64_t inBuffer = uint64_t(std::max<fourbyte>(DataSize(), 0)) / sizeof(T);
        return elementCount >= 0 && uint64_t(elementCount) < inBuffer ? uint64_t(elementCount) : inBuffer;
    }
    // Element index (below Count()).
    T& Element(uint64_t index) const { return static_cast<T*>(GetPtr())[index]; }

    void SetElementCheck(bool on) { elementCheck = on ? 1 : 0; }
    void SetElementCount(int64_t count) { elementCount = count; }
    int64_t GetElementCount() const { return elementCount; }

private:
    int64_t elementCheck = 0;  // 0: keep every element; else keep the leading valid ones on Load
    int64_t elementCount = -1; // elements in use; -1 = as many as the buffer holds
};

// The clef changes of a cell: incidence 0 the clef at the start of the measure, the following ones
// the changes inside it ('otCE' records of one list number).
class TaviMidMeasureClefList : public TaviEnigmaVarArrayTemplate<EDTClefExtra> {
public:
    static constexpr utwobyte kNoList = 0xFFFF;

    explicit TaviMidMeasureClefList(utwobyte listID);
};
