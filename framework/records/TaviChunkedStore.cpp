// The chunked store: a byte array kept by the host as a run of small records of one tag and one
// cmper1 (staff lists of score expressions, mid-measure clef lists, key step maps, composite time
// signature parts ...).
//
// Layout. n bytes take ceil(n / chunk) records: record k holds bytes k*chunk .. k*chunk + chunk - 1
// (the last one fewer), and the incidence word of the key grows by one from record to record (the
// third key word for 'dt' tags, the second otherwise). A record of the store holds at most 12
// bytes. For 'dt' tags with 12-byte chunks, bytes 10-11 of each full chunk carry the cmper2 of the
// record that holds it: a writer moves them into the key (written to the host as 0; a new cmper2
// restarts the incidence at 0), a reader puts each record's cmper2 back there.
#include "runtime/TaviUtil.h"

#include "host/functions.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint64_t kMaxChunk = 12;
constexpr uint64_t kCmper2Offset = 10; // bytes 10-11 of a full 'dt' chunk
constexpr ufourbyte kStoreVersion = kHostInterfaceVersion;

bool IsDetailTag(ufourbyte tag) {
    return (tag >> 16) == 0x6474;
} // 'dt'
int IncidenceWord(bool detail) {
    return detail ? 2 : 1;
}

// One transfer between a caller's buffer and a run of records.
class ChunkTransfer {
public:
    ChunkTransfer(TaviUtil::enumIO_TYPE io, ufourbyte tag, EDataID& id, uint64_t chunk)
        : io(io), tag(tag), id(id), chunk(chunk), detail(IsDetailTag(tag)), full12(detail && chunk == kMaxChunk),
          smallDetail(detail && chunk < 11) {}

    bool Writing() const { return io == TaviUtil::IO_SAVE || io == TaviUtil::IO_CREATE; }
    bool Full12() const { return full12; }

    // Writes len bytes of source as the next record; false when the host refuses.
    bool WriteChunk(const unsigned char* source, uint64_t len, bool split) {
        unsigned char scratch[kMaxChunk] = {};
        std::memcpy(scratch, source, len);
        if (split) TakeCmper2(scratch);
        if (!WriteRecord(scratch, len)) return false;
        ++id.word[IncidenceWord(detail)];
        return true;
    }

    // Reads the next record of the run into destination (null: counts only); answers the bytes it
    // holds, 0 when the run has ended or the host refuses.
    uint64_t ReadChunk(unsigned char* destination, uint64_t len, bool split) {
        unsigned char scratch[kMaxChunk] = {};
        ufourbyte size = ufourbyte(len);
        const bool useLoad = io == TaviUtil::IO_LOAD && first;
        const tbool found = useLoad ? FX_LoadEData(tag, &id, scratch, &size, kStoreVersion)
                                    : FX_NextEData(tag, &id, scratch, &size, kStoreVersion);
        if (!found || !InRun()) return 0;
        // A record is counted by its real size: a short last record ends the array there.
        uint64_t got = std::min<uint64_t>(len, size);
        if (split) {
            // A full chunk kept as 10 bytes is widened to carry its cmper2 (a full chunk leaves at
            // least 2 more bytes of the array, so the widened chunk still fits). A shorter record
            // is the array's last, written without cmper2: its bytes stay as they are.
            if (got == kCmper2Offset) got = kMaxChunk;
            if (got == kMaxChunk) std::memcpy(scratch + kCmper2Offset, &id.word[1], sizeof(utwobyte));
        }
        if (destination) std::memcpy(destination, scratch, got);
        return got;
    }

private:
    // Moves bytes 10-11 of a full 'dt' chunk into the key's cmper2.
    void TakeCmper2(unsigned char* scratch) {
        utwobyte cmper2 = 0;
        std::memcpy(&cmper2, scratch + kCmper2Offset, sizeof cmper2);
        std::memset(scratch + kCmper2Offset, 0, sizeof cmper2);
        if (cmper2 == id.word[1]) return;
        id.word[1] = cmper2;
        id.word[2] = 0;
    }

    bool WriteRecord(const unsigned char* scratch, uint64_t len) {
        const bool createBig = io == TaviUtil::IO_CREATE && chunk >= 11 && detail;
        const bool create = io == TaviUtil::IO_CREATE && (!createBig || id.word[0] == 0xFFFF);
        if (create) return FX_CreateEData(tag, &id, scratch, ufourbyte(len), kStoreVersion);
        // A run that grows has no record yet beyond its old end: such a chunk is created, so that
        // a longer array is written whole instead of being cut at the old length.
        return FX_SaveEData(tag, &id, scratch, ufourbyte(len), kStoreVersion) ||
               FX_CreateEData(tag, &id, scratch, ufourbyte(len), kStoreVersion);
    }

    // The first record read fixes the run's cmper1 (and, for small 'dt' chunks, its cmper2); a
    // record of another key ends the run and puts id back on the run's last record.
    bool InRun() {
        if (first) {
            first = false;
            runCmper1 = id.word[0];
            runCmper2 = id.word[1];
            return true;
        }
        if (id.word[0] == runCmper1 && (!smallDetail || id.word[1] == runCmper2)) return true;
        ufourbyte size = 0;
        FX_PreviousEData(tag, &id, nullptr, &size, kStoreVersion);
        return false;
    }

    TaviUtil::enumIO_TYPE io;
    ufourbyte tag;
    EDataID& id;
    uint64_t chunk;
    bool detail;      // 'dt' tag: {cmper1, cmper2, inci}
    bool full12;      // 'dt' tag with 12-byte chunks: cmper2 travels in bytes 10-11
    bool smallDetail; // 'dt' tag with chunks below 11 bytes: the run is one cmper2
    bool first = true;
    utwobyte runCmper1 = 0;
    utwobyte runCmper2 = 0;
};

} // namespace

uint64_t TaviUtil::ZEPH_MiscOtherDataIO(enumIO_TYPE io, ufourbyte tag, EDataID& id, const void* data, uint64_t length,
                                        uint64_t chunk) {
    if (chunk < 1 || chunk > kMaxChunk) return 0;
    ChunkTransfer transfer(io, tag, id, chunk);
    // Load and next write into the caller's buffer; save and create only read it.
    auto* bytes = static_cast<unsigned char*>(const_cast<void*>(data));
    uint64_t offset = 0;
    while (offset < length) {
        const uint64_t remaining = length - offset;
        const uint64_t len = std::min(chunk, remaining);
        const bool split = transfer.Full12() && remaining >= kMaxChunk;
        uint64_t moved = len;
        if (transfer.Writing()) {
            if (!bytes || !transfer.WriteChunk(bytes + offset, len, split)) break;
        } else {
            moved = transfer.ReadChunk(bytes ? bytes + offset : nullptr, len, split);
            if (moved == 0) break;
        }
        offset += moved;
    }
    // Only a read fills the caller's buffer: its unread rest is zeroed. A save's or create's
    // source belongs to the caller and is never written.
    const bool reading = io == IO_LOAD || io == IO_NEXT;
    if (reading && bytes && offset < length) std::memset(bytes + offset, 0, length - offset);
    return offset;
}

tbool TaviUtil::ZEPH_DeleteEDataID(ufourbyte tag, const EDataID& id, twobyte fromInci, twobyte allCmper2) {
    const bool detail = IsDetailTag(tag);
    EDataID key = id;
    key.word[IncidenceWord(detail)] = utwobyte(fromInci);
    bool deleted = false;
    for (;;) {
        // The host moves the later incidences down, so the same key is deleted again.
        if (FX_DeleteEData(tag, &key, kStoreVersion)) {
            deleted = true;
            continue;
        }
        if (!detail || !allCmper2) break;
        // A 'dt' run may go on under another cmper2 of the same cmper1: delete on from there.
        // Each step moves strictly forward in the host's order, so the walk ends.
        ufourbyte size = 0;
        if (!FX_NextEData(tag, &key, nullptr, &size, kStoreVersion) || key.word[0] != id.word[0]) break;
    }
    return deleted ? 1 : 0;
}
