// TaviSerializableObject: the field-wise serialization format of records that must survive
// outside the host's document (in the preferences, in document-stored data, between documents).
//
// A blob is little-endian: u16 writer's version, u32 total length, u16 header size (12), u16
// field header size (6), u16 number of fields; then the fields, each an i16 field number (1, 2,
// 3 ... in order), an i32 data size and the data, the next field starting at the next even
// offset. A later build reads an older blob field by field and refuses a newer one.
//
// Blobs are read back from documents and preferences: the readers check that the header, every
// field header and every field's data lie inside the blob before they take anything.
#pragma once

#include "host/types.h"

class TaviEnigmaCache;

class TaviSerializableObject {
public:
    // The header of one field as it lies in a blob; the data follows it.
    struct Field;

    static constexpr utwobyte kHeaderSize = 12;
    static constexpr utwobyte kFieldHeaderSize = 6;

    virtual utwobyte GetSerializationVersion() const = 0;
    // Whether this object reads blobs of an older version.
    virtual tbool SupportsEarlierSerializationVersion(utwobyte version) const;
    // Size of field number for version; 0 or less: no such field (ends the list).
    virtual fourbyte GetFieldSize(twobyte number, utwobyte version) const = 0;
    // Writes the field's data (size bytes) to out.
    virtual tbool GetField(twobyte number, utwobyte version, void* out, fourbyte size) const = 0;
    // Takes the field's data.
    virtual tbool PutField(twobyte number, utwobyte version, const void* in, fourbyte size) = 0;
    // Takes the field's data into a record cache instead of the object.
    virtual tbool PutFieldToCache(twobyte number, utwobyte version, const void* in, fourbyte size,
                                  TaviEnigmaCache& cache) = 0;
    // Prepares the object before fields are taken.
    virtual void InitForPutSerialized();

    // 12 plus each field's 6 + size, rounded up to even.
    fourbyte GetSerializedSize() const;
    // Writes the blob into out. Unless noSizeCheck, fails (0, nothing written) when length is
    // below GetSerializedSize() and writes that size as the blob's length. A field that fails to
    // write ends the blob before it (header length and count describe the fields written) and
    // the answer is 0.
    tbool GetSerialized(void* out, fourbyte length, twobyte noSizeCheck) const;
    // Writes one field (number, size, data) to out; 0 when the field has no size.
    tbool PackField(twobyte number, Field* out, utwobyte version) const;
    // Reads a blob of length bytes. A newer version, an older one this object does not read, or a
    // blob whose parts do not fit inside length leave a TaviSerialVersionError and answer 0 with
    // the object unchanged. A field the object refuses stops with 0.
    tbool PutSerialized(const void* blob, fourbyte length);
    // As PutSerialized, into cache, accepting every older version; a length below 12 does
    // nothing and answers 1.
    tbool PutSerializedToCache(const void* blob, fourbyte length, TaviEnigmaCache& cache);

protected:
    // Not deleted through this base.
    ~TaviSerializableObject() = default;

private:
    // Checks and reads a blob into the object, or into cache when one is given.
    tbool TakeBlob(const void* blob, fourbyte length, const char* where, TaviEnigmaCache* cache);
};

#pragma pack(push, 2)
struct TaviSerializableObject::Field {
    twobyte number; // 1, 2, 3 ...
    fourbyte size;  // bytes of data after this header
};
#pragma pack(pop)
static_assert(sizeof(TaviSerializableObject::Field) == TaviSerializableObject::kFieldHeaderSize);
