/*
 * Loads shape records, finds the items of their two lists and decides whether two shapes draw the
 * same. Item lengths are not fixed: ListLayout derives them from the header's offsets and counts
 * and the record size, and both item accessors go through it. The comparison uses the same check
 * to choose between comparing fields and comparing raw bytes.
 */
#include "markings/TaviShape.h"

#include "runtime/TaviException.h"

#include <cstring>

namespace {

// Copies the bytes out because a field inside an item need not be aligned for T. The caller must
// know that the whole value lies within the item.
template <typename T> T Read(const uint8_t* bytes, size_t offset) {
    T value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

bool SameInstruction(const uint8_t* a, const uint8_t* b) {
    using F = EShapeInstructionFields;
    return Read<uint16_t>(a, F::kOpcode) == Read<uint16_t>(b, F::kOpcode) && a[F::kKind] == b[F::kKind] &&
           Read<uint16_t>(a, F::kArgument) == Read<uint16_t>(b, F::kArgument);
}

// A NaN value is never equal, so an unordered comparison counts as different.
bool SamePathData(const uint8_t* a, const uint8_t* b, size_t length) {
    using F = EShapePathDataFields;
    if (!(Read<double>(a, F::kValue) == Read<double>(b, F::kValue))) return false;
    if (Read<int32_t>(a, F::kInteger) != Read<int32_t>(b, F::kInteger)) return false;
    // The marker depends on the item length: absent, a single byte or a 16-bit word. Reading a
    // word from an item with one marker byte would run past its end. Only zero or non-zero counts,
    // so markers 1 and 7 are equal.
    if (length <= F::kMarker) return true;
    if (length == F::kMarker + 1) return (a[F::kMarker] == 0) == (b[F::kMarker] == 0);
    return (Read<int16_t>(a, F::kMarker) == 0) == (Read<int16_t>(b, F::kMarker) == 0);
}

} // namespace

// Each length is the list's span divided by its count, rounded down, so the last item cannot pass
// the end of the list. With offsets 140 and 183 and 4 instructions, 43 / 4 gives 10 bytes each and
// 3 are left over. An empty list gets length 0 and skips the minimum check.
bool TaviShape::ListLayout(size_t& instructionLength, size_t& itemLength) const {
    const EDTShape2014b* header = Record();
    if (!header) return false;
    const int64_t size = DataSize();
    const int64_t instructions = header->instructionOffset, pathData = header->pathDataOffset;
    const int64_t instructionCount = header->instructionCount, itemCount = header->pathDataCount;
    if (instructions < int64_t(sizeof(EDTShape2014b)) || pathData < instructions || pathData > size) return false;
    if (instructionCount < 0 || itemCount < 0) return false;
    instructionLength = instructionCount ? size_t((pathData - instructions) / instructionCount) : 0;
    itemLength = itemCount ? size_t((size - pathData) / itemCount) : 0;
    if (instructionCount && instructionLength < EShapeInstructionFields::kMinimumSize) return false;
    return !itemCount || itemLength >= EShapePathDataFields::kMinimumSize;
}

tbool TaviShape::Load() {
    if (IsLoaded()) return 1;
    TaviRawShape raw(GetCmper1());
    if (!raw.Load()) return 0;
    if (!raw.IsEmptyShape()) return TaviEnigmaVarLenTemplate::Load();
    // An empty shape never reaches the base load, so its buffer and loaded state are set here. Its
    // zero offsets make ListLayout fail, and IsSame then compares it as raw bytes.
    if (!SetNewSize(MinimumAllocation())) return 0;
    std::memset(GetPtr(), 0, size_t(MinimumAllocation()));
    SetLoaded(1);
    return 1;
}

const uint8_t* TaviShape::Instruction(int i) const {
    size_t instructionLength = 0, itemLength = 0;
    if (!ListLayout(instructionLength, itemLength) || i < 0 || i >= Record()->instructionCount) return nullptr;
    return Bytes() + Record()->instructionOffset + size_t(i) * instructionLength;
}

const uint8_t* TaviShape::PathData(int i) const {
    size_t instructionLength = 0, itemLength = 0;
    if (!ListLayout(instructionLength, itemLength) || i < 0 || i >= Record()->pathDataCount) return nullptr;
    return Bytes() + Record()->pathDataOffset + size_t(i) * itemLength;
}

tbool TaviShape::IsSame(const TaviEnigmaData& other, TaviEnigmaCache&) const {
    const auto* shape = dynamic_cast<const TaviShape*>(&other);
    if (!shape)
        return TaviAppError("virtual tbool TaviShape::IsSame(const TaviEnigmaData &, TaviEnigmaCache &) const",
                            "dynamic_cast failed.")
            .Raise();
    const fourbyte size = DataSize();
    if (size != shape->DataSize()) return 0;
    if (size <= 0) return 1;
    const uint8_t* mine = Bytes();
    const uint8_t* theirs = shape->Bytes();
    size_t instructionLength = 0, itemLength = 0;
    // The second call overwrites the lengths of the first. That does no harm, as equal sizes,
    // offsets and counts, established before the loops, give equal lengths.
    if (!ListLayout(instructionLength, itemLength) || !shape->ListLayout(instructionLength, itemLength))
        return size <= 2 || std::memcmp(mine + 2, theirs + 2, size_t(size) - 2) == 0 ? 1 : 0;
    // Tested apart because the two header comparisons below leave out the bytes from marker114 up
    // to instructionOffset.
    if ((Record()->marker114 == 0) != (shape->Record()->marker114 == 0)) return 0;
    // The header from byte 2 on; its list offsets and counts are equal from here on.
    if (std::memcmp(mine + 2, theirs + 2, offsetof(EDTShape2014b, marker114) - 2) != 0) return 0;
    if (std::memcmp(mine + offsetof(EDTShape2014b, instructionOffset),
                    theirs + offsetof(EDTShape2014b, instructionOffset),
                    sizeof(EDTShape2014b) - offsetof(EDTShape2014b, instructionOffset)) != 0)
        return 0;
    for (int i = 0; i < Record()->instructionCount; ++i)
        if (!SameInstruction(Instruction(i), shape->Instruction(i))) return 0;
    for (int i = 0; i < Record()->pathDataCount; ++i)
        if (!SamePathData(PathData(i), shape->PathData(i), itemLength)) return 0;
    return 1;
}
