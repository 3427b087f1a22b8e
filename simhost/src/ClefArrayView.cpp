/*
 * Answers reads, walks and saves of the clef array from the single clef definitions. Each call
 * joins the definitions afresh into one run of bytes and works on a piece of it; no copy is kept
 * between calls, so a changed definition shows in the next read. These functions do not check for
 * array records of the document's own: UsesClefArrayView is the test for that.
 */
#include "ClefArrayView.h"

#include "DocumentDefaults.h"
#include "host/clefs.h"
#include "host/tags.h"

#include <algorithm>

namespace simhost {

namespace {

constexpr size_t kPieceBytes = 12;
constexpr size_t kDefinitionBytes = sizeof(EDTClefDef2012);
// Clef indexes are 16-bit and the host's index 0xFFFF means none.
constexpr uint32_t kMaxDefinitions = 0xFFFF;

RecordKey PieceKey(uint32_t piece) {
    return RecordKey{{kClefArrayNumber, piece, 0}};
}

// The definitions 0, 1, ... up to the first missing one, each cut or zero-filled to its size.
RecordBytes Definitions(const ViewRecords& records) {
    RecordBytes all;
    for (uint32_t index = 0; index < kMaxDefinitions; ++index) {
        const auto bytes = records.FindBytes(tag::Clef, PreferenceKey(tag::Clef, uint16_t(index)));
        if (!bytes) break;
        const size_t at = all.size();
        all.resize(at + kDefinitionBytes, 0);
        std::copy_n(bytes->begin(), std::min(bytes->size(), kDefinitionBytes), all.begin() + std::ptrdiff_t(at));
    }
    return all;
}

uint32_t PieceCount(const RecordBytes& all) {
    // Rounds up, so a short last piece counts: two definitions are 40 bytes and make (40 + 11) /
    // 12 = 4 pieces, the last holding bytes 36 to 39.
    return uint32_t((all.size() + kPieceBytes - 1) / kPieceBytes);
}

// piece must be below PieceCount(all); past it, the unsigned subtraction below would wrap.
RecordBytes Piece(const RecordBytes& all, uint32_t piece) {
    const size_t at = piece * kPieceBytes;
    const size_t length = std::min(kPieceBytes, all.size() - at);
    return RecordBytes(all.begin() + std::ptrdiff_t(at), all.begin() + std::ptrdiff_t(at + length));
}

} // namespace

bool UsesClefArrayView(const ViewRecords& records, uint32_t tag) {
    if (tag != tag::ClefArray) return false;
    RecordKey first{};
    return records.First(tag, first) == nullptr;
}

std::optional<RecordBytes> ClefArrayView(const ViewRecords& records, const RecordKey& key) {
    if (key.fields[0] != kClefArrayNumber) return std::nullopt;
    const RecordBytes all = Definitions(records);
    if (key.fields[1] >= PieceCount(all)) return std::nullopt;
    return Piece(all, key.fields[1]);
}

std::optional<RecordBytes> ClefArrayViewStep(const ViewRecords& records, RecordKey& key, bool forward, bool fromStart) {
    const RecordBytes all = Definitions(records);
    const uint32_t count = PieceCount(all);
    if (count == 0) return std::nullopt;
    const uint32_t number = key.fields[0];
    uint32_t piece = 0;
    // A walk back from the new-record key starts at the end, as for the host's other records.
    if (forward && (fromStart || number < kClefArrayNumber)) {
        piece = 0;
    } else if (forward) {
        // Array keys all have the one number, so nothing follows a key with a higher one, nor the
        // last piece.
        if (number > kClefArrayNumber || key.fields[1] + 1 >= count) return std::nullopt;
        piece = key.fields[1] + 1;
    } else {
        if (number < kClefArrayNumber || (number == kClefArrayNumber && key.fields[1] == 0)) return std::nullopt;
        // A key past the end steps back to the last piece: with 4 pieces, key 9 gives min(8, 3) =
        // 3, while key 2 gives 1.
        piece = number > kClefArrayNumber ? count - 1 : std::min(key.fields[1] - 1, count - 1);
    }
    key = PieceKey(piece);
    return Piece(all, piece);
}

bool StoreClefArrayView(ViewRecords& records, const RecordKey& key, const RecordBytes& bytes) {
    if (key.fields[0] != kClefArrayNumber) return false;
    const RecordBytes all = Definitions(records);
    if (key.fields[1] >= PieceCount(all)) return false;
    const size_t start = key.fields[1] * kPieceBytes;
    const size_t end = std::min({start + std::min(bytes.size(), kPieceBytes), all.size()});
    // Each round handles one definition, since a piece may straddle two: piece 1 covers bytes 12
    // to 23, so its first 8 bytes go to definition 0 at offset 12 and its last 4 to the start of
    // definition 1.
    for (size_t at = start; at < end;) {
        const uint32_t index = uint32_t(at / kDefinitionBytes);
        // Starts from the whole current definition, so that the bytes this piece does not cover
        // are saved back unchanged.
        RecordBytes definition(all.begin() + std::ptrdiff_t(index * kDefinitionBytes),
                               all.begin() + std::ptrdiff_t((index + 1) * kDefinitionBytes));
        const size_t stop = std::min(end, size_t(index + 1) * kDefinitionBytes);
        std::copy(bytes.begin() + std::ptrdiff_t(at - start), bytes.begin() + std::ptrdiff_t(stop - start),
                  definition.begin() + std::ptrdiff_t(at - index * kDefinitionBytes));
        RecordKey definitionKey = PreferenceKey(tag::Clef, uint16_t(index));
        if (!records.Save(tag::Clef, definitionKey, definition)) return false;
        at = stop;
    }
    return true;
}

} // namespace simhost
