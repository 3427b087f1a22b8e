/*
 * Turns an object into a blob of numbered fields and back, with the derived class supplying the
 * size and data of each field through virtual calls. Writing asks for field 1, 2, 3 and so on
 * until a size of 0 or less, and the sizing and writing passes must get the same answers for the
 * blob to fit. Reading goes through one routine for both the object and the cache: it checks the
 * version, locates all fields, calls InitForPutSerialized and only then hands the fields over in
 * stored order. The located fields point into the caller's blob, which must stay alive and
 * unchanged during the call.
 */
#include "runtime/TaviSerializableObject.h"

#include "runtime/TaviException.h"

#include <cstring>
#include <optional>
#include <vector>

namespace {

uint16_t ReadU16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Each byte is widened before its shift, so a top byte of 0x80 or more does not run into the sign
// bit of an int. Reading bytewise also lets p be unaligned.
uint32_t ReadU32(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void WriteU16(unsigned char* p, uint16_t value) {
    p[0] = static_cast<unsigned char>(value);
    p[1] = static_cast<unsigned char>(value >> 8);
}

void WriteU32(unsigned char* p, uint32_t value) {
    WriteU16(p, static_cast<uint16_t>(value));
    WriteU16(p + 2, static_cast<uint16_t>(value >> 16));
}

// Bytes a field takes in a blob: its header and data, rounded up to even.
uint64_t FieldSpan(uint64_t fieldHeaderSize, uint64_t size) {
    // With a 6-byte header, 3 bytes of data give 9, rounded to 10, while 4 bytes give exactly 10.
    return (fieldHeaderSize + size + 1) & ~uint64_t{1};
}

struct BlobField {
    twobyte number;
    fourbyte size;
    const unsigned char* data;
};

// The fields of a blob of length bytes; nullopt when the header, a field header or a field's
// data does not lie inside it. The stored header and field-header sizes place the fields, so a
// later writer may lengthen either header.
std::optional<std::vector<BlobField>> ReadFields(const unsigned char* blob, uint64_t length) {
    // The fixed header must be present before the reads at offsets 6 to 11.
    if (length < TaviSerializableObject::kHeaderSize) return std::nullopt;
    const uint64_t headerSize = ReadU16(blob + 6);
    const uint64_t fieldHeaderSize = ReadU16(blob + 8);
    const uint16_t count = ReadU16(blob + 10);
    if (headerSize < TaviSerializableObject::kHeaderSize || fieldHeaderSize < TaviSerializableObject::kFieldHeaderSize)
        return std::nullopt;
    std::vector<BlobField> fields;
    uint64_t offset = headerSize;
    for (uint16_t i = 0; i < count; ++i) {
        if (offset + fieldHeaderSize > length) return std::nullopt;
        const auto number = static_cast<twobyte>(ReadU16(blob + offset));
        const auto size = static_cast<fourbyte>(ReadU32(blob + offset + 2));
        // The sign test has to come first: a size of -1 converted to 64 bits would wrap the sum to
        // a small number and pass the length test.
        if (size < 0 || offset + fieldHeaderSize + static_cast<uint64_t>(size) > length) return std::nullopt;
        fields.push_back({number, size, blob + offset + fieldHeaderSize});
        // After an odd-sized last field this may step one past length, which does no harm: the pad
        // byte is not required, and a further field would fail the test above.
        offset += FieldSpan(fieldHeaderSize, static_cast<uint64_t>(size));
    }
    return fields;
}

tbool RaiseVersionError(const char* where) {
    return TaviSerialVersionError(where).Raise();
}

} // namespace

tbool TaviSerializableObject::SupportsEarlierSerializationVersion(utwobyte) const {
    return 1;
}

void TaviSerializableObject::InitForPutSerialized() {}

// Fields of 3 and 4 bytes give 12 + 10 + 10 = 32. The first number without a size ends the count,
// so a gap in the numbering hides the fields after it.
fourbyte TaviSerializableObject::GetSerializedSize() const {
    const utwobyte version = GetSerializationVersion();
    uint64_t size = kHeaderSize;
    for (twobyte number = 1;; ++number) {
        const fourbyte fieldSize = GetFieldSize(number, version);
        if (fieldSize <= 0) break;
        size += FieldSpan(kFieldHeaderSize, static_cast<uint64_t>(fieldSize));
    }
    return static_cast<fourbyte>(size);
}

// out needs room for the header, the data and, for an odd size, the pad byte: 3 bytes of data put
// the pad at offset 9 and the next field at 10.
tbool TaviSerializableObject::PackField(twobyte number, Field* out, utwobyte version) const {
    const fourbyte size = GetFieldSize(number, version);
    if (size <= 0) return 0;
    auto* bytes = reinterpret_cast<unsigned char*>(out);
    WriteU16(bytes, static_cast<uint16_t>(number));
    WriteU32(bytes + 2, static_cast<uint32_t>(size));
    if (size % 2) bytes[kFieldHeaderSize + size] = 0; // the pad byte before the next field
    return GetField(number, version, bytes + kFieldHeaderSize, size);
}

// With noSizeCheck set, length is written into the header as given and does not limit the writing,
// so out must already hold GetSerializedSize() bytes.
tbool TaviSerializableObject::GetSerialized(void* out, fourbyte length, twobyte noSizeCheck) const {
    const fourbyte size = GetSerializedSize();
    if (!noSizeCheck) {
        if (length < size) return 0;
        length = size;
    }
    auto* bytes = static_cast<unsigned char*>(out);
    const utwobyte version = GetSerializationVersion();
    WriteU16(bytes, version);
    WriteU32(bytes + 2, static_cast<uint32_t>(length));
    WriteU16(bytes + 6, kHeaderSize);
    WriteU16(bytes + 8, kFieldHeaderSize);
    // The count starts at 0 and is raised after each complete field, so it is right wherever the
    // loop stops.
    WriteU16(bytes + 10, 0);
    uint64_t offset = kHeaderSize;
    for (twobyte number = 1; GetFieldSize(number, version) > 0; ++number) {
        if (!PackField(number, reinterpret_cast<Field*>(bytes + offset), version)) {
            // The blob ends before the field that failed.
            WriteU32(bytes + 2, static_cast<uint32_t>(offset));
            return 0;
        }
        WriteU16(bytes + 10, static_cast<uint16_t>(number));
        offset += FieldSpan(kFieldHeaderSize, static_cast<uint64_t>(GetFieldSize(number, version)));
    }
    return 1;
}

tbool TaviSerializableObject::TakeBlob(const void* blob, fourbyte length, const char* where, TaviEnigmaCache* cache) {
    const auto* bytes = static_cast<const unsigned char*>(blob);
    if (!bytes || length < kHeaderSize) return RaiseVersionError(where);
    const utwobyte version = ReadU16(bytes);
    const utwobyte own = GetSerializationVersion();
    // A cache takes every older version; the object itself decides.
    if (version > own || (!cache && version < own && !SupportsEarlierSerializationVersion(version)))
        return RaiseVersionError(where);
    // All fields are located before the object is touched, so a malformed blob cannot leave it
    // half filled.
    const auto fields = ReadFields(bytes, static_cast<uint64_t>(length));
    if (!fields) return RaiseVersionError(where);
    InitForPutSerialized();
    for (const BlobField& field : *fields) {
        const tbool taken = cache ? PutFieldToCache(field.number, version, field.data, field.size, *cache)
                                  : PutField(field.number, version, field.data, field.size);
        // Fields taken before the refused one stay in place; nothing is rolled back.
        if (!taken) return 0;
    }
    return 1;
}

tbool TaviSerializableObject::PutSerialized(const void* blob, fourbyte length) {
    return TakeBlob(blob, length, "TaviSerializableObject::PutSerialized", nullptr);
}

tbool TaviSerializableObject::PutSerializedToCache(const void* blob, fourbyte length, TaviEnigmaCache& cache) {
    // A null blob also counts as nothing to read and answers 1, whereas PutSerialized raises an
    // error for it.
    if (!blob || length < kHeaderSize) return 1;
    return TakeBlob(blob, length, "TaviSerializableObject::PutSerializedToCache", &cache);
}
