// Frames of entries in the simulated host: per document and cell (staff, measure, layer) an
// ordered list of entries with their notes, and the frames handed out to callers.
//
// Timing rules of the simulated host (FX_LoadTGF and every call that changes a loaded frame):
//   - entries are timed voice by voice from the start of the measure, each voice-1 entry
//     starting where the previous voice-1 entry ends;
//   - voice-2 entries (kEntryVoice2) follow the voice-1 entry that launches them
//     (kEntryLaunchesVoice2) and are timed from that entry's position; the next voice-1 entry
//     still starts where the launching entry ends;
//   - grace notes take no time and stand at the position of the entry they precede (the voice's
//     position when they are met);
//   - a tuplet record on an entry covers the entries of the entry's voice from it until their
//     notated durations fill its notated span (number x unit) and scales their played durations
//     by reference span / notated span; nested tuplets multiply their ratios, an inner tuplet's
//     entries filling the outer span by their scaled durations. A record with a zero field is
//     passed over.
#pragma once

#include "host/frames.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace simhost {

class RecordStore;
struct Document;

// The stored music of one cell layer: entries in frame order. The host-computed fields (+136,
// +140) are kept zero in the store.
using CellEntries = std::vector<EXENTRY>;

struct FrameKey {
    int16_t staff = 0;
    int16_t measure = 0;
    int16_t layer = 0; // 0-based
    auto operator<=>(const FrameKey&) const = default;
};

class FrameStore {
public:
    using Cells = std::map<FrameKey, std::shared_ptr<const CellEntries>>;

    uint32_t lastEntryNumber = 0; // highest entry number handed out or stored in the document

    // A cell's entries; null when it has none.
    const CellEntries* Find(const FrameKey& key) const;
    // Every cell with entries, in key order.
    const Cells& AllCells() const;

    // Stores a cell's entries (none: the cell goes) and keeps lastEntryNumber at or above every
    // stored number, so new numbers are found without a scan of the document. Entries equal to
    // the stored ones leave the store as it is (still shared with an open edit's snapshot).
    void Put(const FrameKey& key, CellEntries entries);

    bool operator==(const FrameStore& other) const;

private:
    // Cells without entries have no element. Cells are never changed in place: an open edit
    // keeps a copy of the document's content, and the cell map is shared with that copy until one
    // of them stores a cell, a cell's entries until that cell is stored; Put stores a new list.
    // Null: no cell.
    std::shared_ptr<const Cells> cells_;
};

// Frames handed out by FX_LoadTGF and not yet freed, with the document each belongs to. Frees
// what is left when the host's state goes.
class FrameRegistry {
public:
    FrameRegistry() = default;
    FrameRegistry(const FrameRegistry&) = delete;
    FrameRegistry& operator=(const FrameRegistry&) = delete;
    ~FrameRegistry();

    EXTGF2005a* Add(int16_t document, const FrameKey& key, const CellEntries& entries);
    // The document of a frame handed out, 0 for any other pointer.
    int16_t DocumentOf(const EXTGF2005a* frame) const;
    bool Free(EXTGF2005a* frame);
    // One line per frame not yet freed.
    std::vector<std::string> Unfreed() const;

private:
    std::map<EXTGF2005a*, int16_t> live_;
};

// Frees a frame's arrays and the frame (for frames the registry made).
void DestroyFrame(EXTGF2005a* frame);

// Replaces the frame's entries with count entries (copied from entries), bounded to INT16_MAX.
void SetFrameEntries(EXTGF2005a& frame, const EXENTRY* entries, size_t count);

// Computes the positions and played durations of the frame's entries and its tuplet array from
// the document's tuplet records, by the timing rules above.
void TimeFrame(EXTGF2005a& frame, const RecordStore& records);

// Stores the entries of a cell layer in content as FX_SaveTGF does (new entry numbers and note
// ids, notes lowest first; the cell record follows).
void PutCellEntries(struct DocumentContent& content, const FrameKey& key, CellEntries entries);

// Adds the report of every frame never freed to the host's misuse list (the fixture's end-of-test check).
void ReportUnfreedFrames();

} // namespace simhost
