// Metrics of the simulated host (simhost/Metrics.h) and the host's metrics calls.
//
// Host rules, chosen once here. Metrics are computed for the current view of the current document
// from its layout as last laid out and from the stored music; rebuild changes nothing, as they are
// computed afresh at every call (a frame's unsaved changes are not seen).
//   - A staff has metrics in a measure only when the view's layout places the measure (a measure
//     inside a multimeasure rest after its first measure has no place) and the staff is in the
//     staff list of the system that holds it. Measure metrics need music in some layer of the
//     cell; metrics of a frame need music in the frame's own layer.
//   - Scale words (1/10000): S14 = the system's percentage x 100, S6 = the staff's size in the
//     system ('dtLP', 100 when none) x 100, S18 = the two percentages multiplied (as drawn).
//   - Horizontal: the measure's left (+38) is the system's left margin plus the room of the
//     measures before it in the system (EVPU before the system's scaling); +10 holds a lead-in of
//     kLeadIn and +46 the rest of the measure's room. An entry stands at lead-in + its staff-time
//     position x (room - lead-in) / the measure's duration, plus its own horizontal offset; drawn
//     x = round(S14 x left) + round(S18 x that position) (scale words / 10000).
//   - Vertical: system n's top line stands at -(n - 1) x kSystemPitch (+22); a staff's top line at
//     that plus the slot's offset in the system's list (+26). Every staff reads as a treble staff
//     in C: a note's staff position is its displacement - 10 (steps, 12 EVPU each at the staff's
//     size); a note's vertical position = staff top + round(S6 x 12 x position), drawn y =
//     round(S14 x vertical). Rests stand on the middle line (position -4).
//   - Noteheads are kNoteheadWidth wide and one step high on each side of their centre; a note
//     entry's stem (kStemWidth wide, kStemLength beyond the outer note) is up when frozen up, or,
//     not frozen, when its outer notes lie below the middle line on average. A rest has no stem:
//     its stem rectangle is its note rectangle. The stem offset (+46) is the notehead's width.
//   - Entry edges (+48 right, +52 left, drawn): the outermost sides of the noteheads and the stem;
//     the layout draws no accidentals or dots beside them. +356 + i holds 1 for each note i the
//     metrics list (368-byte layout).
//   - Staff lines (+30 top line, +34 bottom line): vertical positions as +26, the bottom line
//     four spaces below the top one at the staff's size. +68 is the measure's horizontal
//     position, its left (+38): the lead-in lies inside the measure's room.
//   - Notes listed: every note of a note entry, lowest first; only the highest when the view's
//     part-voicing record of the staff ('otVD') has the voiced flag; none for a rest. Hidden
//     entries have no metrics.
//   - Attachments (x and y drawn): the measure lists its left edge {1, 0} and right edge {1, 1};
//     an entry its stem end {2, 0} (a rest: its centre {2, 1}); a note its notehead centre {3, 0}.
//     Only FX_GetMeasureMetrics and FX_GetEntryMetrics2014 hand out lists; each list is a host
//     allocation freed by FX_FreeMeasureMetrics / FX_FreeEntryMetrics.
#include "simhost/Metrics.h"

#include "Frames.h"
#include "HostState.h"
#include "ViewRecords.h"
#include "host/cells.h"
#include "host/layout.h"
#include "host/parts.h"
#include "host/tags.h"
#include "simhost/Host.h"
#include "simhost/Layout.h"
#include "simhost/StaffLists.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace simhost {

namespace {

constexpr int32_t kLeadIn = 24;           // EVPU from the measure's left edge to its first entry
constexpr int32_t kSystemPitch = 1000;    // EVPU between the top lines of consecutive systems
constexpr int32_t kNoteheadWidth = 24;    // EVPU
constexpr int32_t kStepHeight = 12;       // EVPU: half a staff space
constexpr int32_t kStemWidth = 2;         // EVPU
constexpr int32_t kStemLength = 84;       // EVPU beyond the outer note
constexpr int32_t kMiddleLine = -4;       // staff position of the middle line
constexpr int32_t kMiddleCPosition = -10; // staff position of displacement 0
constexpr int32_t kBottomLine = -8;       // staff position of the bottom line

struct MetricsState {
    MeasureMetricsHook measureHook;
    EntryMetricsHook entryHook;
    EntryAttachmentsHook attachmentsHook;
    MeasureAttachmentsHook measureAttachmentsHook;
    std::set<EMetricsAttachment*> live;
    size_t handedOut = 0;
};

MetricsState& M() {
    static MetricsState state;
    return state;
}

Host::State& S() {
    return Host::Get().Internal();
}

int32_t Round(double value) {
    return int32_t(value < 0 ? value - 0.5 : value + 0.5);
}

template <class T> std::optional<T> Read(const RecordBytes* bytes) {
    if (!bytes) return std::nullopt;
    T record{};
    std::memcpy(&record, bytes->data(), std::min(bytes->size(), sizeof record));
    return record;
}

RecordKey Key(uint32_t tag, uint16_t word0, uint16_t word1 = 0) {
    EDataID id{};
    id.word[0] = word0;
    id.word[1] = word1;
    return KeyFromId(tag, id);
}

// Where a staff's measure was drawn in the current view.
struct Geometry {
    int32_t s6 = 10000, s14 = 10000, s18 = 10000; // scale words
    int32_t left = 0;                             // +38
    int32_t room = 0;                             // +10 plus +46
    int32_t systemTop = 0;                        // +22
    int32_t staffTop = 0;                         // +26
    int64_t duration = 0;                         // the measure's duration on the staff, EDU

    int32_t DrawnX(int32_t position) const { return Round(s14 / 1e4 * left) + Round(s18 / 1e4 * position); }
    int32_t Vertical(int32_t staffPosition) const { return staffTop + Round(s6 / 1e4 * kStepHeight * staffPosition); }
    int32_t DrawnY(int32_t staffPosition) const { return Round(s14 / 1e4 * Vertical(staffPosition)); }
    int32_t Drawn(int32_t length) const { return Round(s18 / 1e4 * length); }
};

std::optional<Geometry> GeometryOf(Document& document, int16_t staff, int16_t measure) {
    const int16_t part = document.currentPart;
    const auto place = PlaceOfMeasure(document.id, part, measure);
    if (!place) return std::nullopt;
    const std::vector<int16_t> list = StaffList(document.id, uint16_t(place->system), part);
    const auto found = std::find(list.begin(), list.end(), staff);
    if (found == list.end()) return std::nullopt;
    const ViewRecords view(document.content, part);
    const auto system = Read<EDTStaffSystemSpec2005>(view.Find(tag::StaffSystem, Key(tag::StaffSystem, place->system)));
    const auto slot = Read<EDTInstrumentUsed>(view.Find(
        tag::InstrumentUsed, Key(tag::InstrumentUsed, uint16_t(place->system), uint16_t(found - list.begin()))));
    const auto size = Read<EDTStaffEnduction>(
        view.Find(tag::StaffEnduction, Key(tag::StaffEnduction, uint16_t(place->system), uint16_t(staff))));
    if (!system || !slot) return std::nullopt;
    Geometry geometry;
    const int32_t systemPercent = system->percent > 0 ? system->percent : 100;
    const int32_t staffPercent = size && size->percent > 0 ? size->percent : 100;
    geometry.s14 = systemPercent * 100;
    geometry.s6 = staffPercent * 100;
    geometry.s18 = systemPercent * staffPercent;
    geometry.left = std::abs(system->left) + place->offset;
    geometry.room = place->width;
    geometry.systemTop = -(place->system - 1) * kSystemPitch;
    geometry.staffTop = geometry.systemTop + slot->offset;
    geometry.duration = impl::FX_GetMeasureDuration(staff, measure, kHostInterfaceVersion);
    return geometry;
}

const CellEntries* StoredCell(const Document& document, int16_t staff, int16_t measure, int16_t layer) {
    const CellEntries* cell = document.content.frames.Find({staff, measure, layer});
    return cell && !cell->empty() ? cell : nullptr;
}

bool CellHasMusic(const Document& document, int16_t staff, int16_t measure) {
    for (int16_t layer = 0; layer < kStoredCellLayers; ++layer)
        if (StoredCell(document, staff, measure, layer)) return true;
    return false;
}

EMeasureMetrics MeasureBlock(const Geometry& geometry, int16_t staff, int16_t measure) {
    EMeasureMetrics block{};
    block.scale6 = geometry.s6;
    block.scale14 = geometry.s14;
    block.scale18 = geometry.s18;
    block.systemTop = geometry.systemTop;
    block.staffTop = geometry.staffTop;
    block.value30 = geometry.Vertical(0);
    block.value34 = geometry.Vertical(kBottomLine);
    block.left = geometry.left;
    block.value68 = geometry.left;
    const int32_t leadIn = std::min(kLeadIn, geometry.room);
    block.width10 = int16_t(leadIn);
    block.width46 = int16_t(std::clamp<int32_t>(geometry.room - leadIn, 0, INT16_MAX));
    if (M().measureHook) M().measureHook(staff, measure, block);
    return block;
}

EMetricsAttachment* NewList(const std::vector<EMetricsAttachment>& items) {
    if (items.empty()) return nullptr;
    auto* list = new EMetricsAttachment[items.size()];
    std::copy(items.begin(), items.end(), list);
    M().live.insert(list);
    ++M().handedOut;
    return list;
}

bool FreeList(EMetricsAttachment* list, const char* function) {
    if (!list) return true;
    if (!M().live.erase(list)) {
        S().ReportMisuse(function, "not an attachment list the host handed out (or already freed)");
        return false;
    }
    delete[] list;
    return true;
}

EMetricsAttachment Attachment(int32_t type, int32_t subtype, int32_t x, int32_t y) {
    EMetricsAttachment item{};
    item.type = type;
    item.subtype = subtype;
    item.x = x;
    item.y = y;
    return item;
}

void AddMeasureAttachments(EMeasureMetrics& block, const Geometry& geometry, int16_t staff, int16_t measure) {
    const int32_t y = Round(geometry.s14 / 1e4 * geometry.staffTop);
    const int32_t right = geometry.DrawnX(int32_t(block.width10) + int32_t(block.width46));
    std::vector<EMetricsAttachment> items{Attachment(1, 0, geometry.DrawnX(0), y), Attachment(1, 1, right, y)};
    if (M().measureAttachmentsHook) M().measureAttachmentsHook(staff, measure, items);
    block.attachmentCount = int32_t(items.size());
    block.attachments = NewList(items);
}

// The staff-time positions of a stored cell's entries, as a loaded frame has them.
std::vector<uint32_t> Positions(const Document& document, const CellEntries& entries) {
    auto* frame = new EXTGF2005a{};
    SetFrameEntries(*frame, entries.data(), entries.size());
    TimeFrame(*frame, document.content.records);
    std::vector<uint32_t> positions;
    for (int16_t slot = 0; slot < frame->count; ++slot) {
        const uint32_t elapsed = frame->entries[slot].elapsed; // a packed field: copied, never referenced
        positions.push_back(elapsed);
    }
    DestroyFrame(frame);
    return positions;
}

struct FoundEntry {
    EXENTRY entry{};
    uint32_t position = 0; // staff time, EDU
};

std::optional<FoundEntry> FindEntry(const Document& document, int16_t staff, int16_t measure, uint32_t number) {
    for (int16_t layer = 0; layer < kStoredCellLayers; ++layer) {
        const CellEntries* cell = StoredCell(document, staff, measure, layer);
        if (!cell) continue;
        for (size_t slot = 0; slot < cell->size(); ++slot)
            if ((*cell)[slot].entryNumber == number) return FoundEntry{(*cell)[slot], Positions(document, *cell)[slot]};
    }
    return std::nullopt;
}

bool IsVoiced(Document& document, int16_t staff) {
    const ViewRecords view(document.content, document.currentPart);
    const auto voicing = Read<__XEDTVoicingDef>(view.Find(tag::PartVoicing, Key(tag::PartVoicing, uint16_t(staff))));
    return voicing && (voicing->flags & kPartVoicedStaff);
}

bool StemUp(const EXENTRY& entry, int32_t low, int32_t high) {
    if (entry.flags & kEntryFreezeStem) return (entry.flags & kEntryStemUp) != 0;
    return low + high < 2 * kMiddleLine;
}

int32_t EntryX(const Geometry& geometry, const FoundEntry& found) {
    const int32_t span = std::max(geometry.room - kLeadIn, 0);
    const int64_t into = geometry.duration > 0 ? int64_t(found.position) * span / geometry.duration : 0;
    return kLeadIn + int32_t(into) + found.entry.hOffset;
}

void FillRest(EEntryMetrics2014& block, const Geometry& geometry, int32_t x) {
    const int32_t centre = geometry.DrawnY(kMiddleLine);
    const int32_t half = geometry.Drawn(2 * kStepHeight);
    block.head.noteRect = ERECT{x, centre + half, x + geometry.Drawn(kNoteheadWidth), centre - half};
    block.head.stemRect = block.head.noteRect;
}

void FillNotes(EEntryMetrics2014& block, const Geometry& geometry, const EXENTRY& entry, int32_t x, bool voiced) {
    const int16_t count = std::clamp<int16_t>(entry.noteCount, 0, kMaxNotesPerEntry);
    const int32_t low = entry.notes[0].displacement + kMiddleCPosition;
    const int32_t high = entry.notes[count - 1].displacement + kMiddleCPosition;
    const int32_t half = geometry.Drawn(kStepHeight);
    const int32_t width = geometry.Drawn(kNoteheadWidth);
    block.head.noteRect = ERECT{x, geometry.DrawnY(high) + half, x + width, geometry.DrawnY(low) - half};
    const int32_t stem = geometry.Drawn(kStemLength);
    if (StemUp(entry, low, high)) {
        block.head.stemRect = ERECT{x + width - geometry.Drawn(kStemWidth), geometry.DrawnY(high) + stem, x + width,
                                    geometry.DrawnY(low)};
    } else {
        block.head.stemRect =
            ERECT{x, geometry.DrawnY(high), x + geometry.Drawn(kStemWidth), geometry.DrawnY(low) - stem};
    }
    block.head.stemOffset = int16_t(width);
    const int16_t first = voiced ? int16_t(count - 1) : int16_t(0);
    for (int16_t slot = first; slot < count; ++slot) {
        ENoteMetrics2014& note = block.notes[slot - first];
        note.vertical = geometry.Vertical(entry.notes[slot].displacement + kMiddleCPosition);
        note.horizontal = x;
        note.width = int16_t(width);
        note.noteID = entry.notes[slot].noteID;
    }
    block.head.noteCount = int16_t(count - first);
    for (int16_t slot = first; slot < count && slot < int16_t(sizeof block.reserved356); ++slot)
        block.reserved356[slot] = 1;
}

// The entry's outermost left and right sides (+52, +48).
void FillEdges(EEntryMetricsHead& head) {
    const ERECT note = head.noteRect, stem = head.stemRect; // copied out of the packed block
    const int32_t right = std::max(note.right, stem.right);
    const int32_t left = std::min(note.left, stem.left);
    std::memcpy(head.reserved48, &right, sizeof right);
    std::memcpy(head.reserved48 + sizeof right, &left, sizeof left);
}

EEntryMetrics2014 EntryBlock(Document& document, const Geometry& geometry, int16_t staff, int16_t measure,
                             const FoundEntry& found) {
    EEntryMetrics2014 block{};
    const int32_t x = geometry.DrawnX(EntryX(geometry, found));
    const bool isNote = (found.entry.flags & kEntryNote) && found.entry.noteCount > 0;
    if (isNote)
        FillNotes(block, geometry, found.entry, x, IsVoiced(document, staff));
    else
        FillRest(block, geometry, x);
    FillEdges(block.head);
    if (M().entryHook) M().entryHook(staff, measure, found.entry.entryNumber, block);
    return block;
}

// Where an entry's attachment lists go to the tests' hook before they are handed out.
struct EntryCell {
    int16_t staff;
    int16_t measure;
    uint32_t entryNumber;
};

EMetricsAttachment* HandOut(std::vector<EMetricsAttachment> items, const EntryCell& cell, int16_t note,
                            int32_t& count) {
    if (M().attachmentsHook) M().attachmentsHook(cell.staff, cell.measure, cell.entryNumber, note, items);
    count = int32_t(items.size());
    return NewList(items);
}

void AddEntryAttachments(EEntryMetrics2014& block, const Geometry& geometry, bool isNote, const EntryCell& cell) {
    const ERECT stem = block.head.stemRect;
    const ERECT rect = block.head.noteRect;
    const EMetricsAttachment own = isNote
                                       ? Attachment(2, 0, stem.left, stem.top > rect.top ? stem.top : stem.bottom)
                                       : Attachment(2, 1, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    int32_t count = 0;
    block.attachments = HandOut({own}, cell, -1, count);
    block.attachmentCount = count;
    const int16_t notes = std::clamp<int16_t>(block.head.noteCount, 0, kMaxMetricsNotes);
    for (int16_t slot = 0; slot < notes; ++slot) {
        ENoteMetrics2014& note = block.notes[slot];
        const int32_t x = note.horizontal + note.width / 2;
        note.attachments = HandOut({Attachment(3, 0, x, Round(geometry.s14 / 1e4 * note.vertical))}, cell, slot, count);
        note.attachmentCount = count;
    }
}

EEntryMetrics Short(const EEntryMetrics2014& block) {
    EEntryMetrics out{};
    out.head = block.head;
    for (int slot = 0; slot < kMaxMetricsNotes; ++slot)
        std::memcpy(&out.notes[slot], &block.notes[slot], sizeof(ENoteMetrics));
    return out;
}

// The entry's block and the measure's geometry for the current document; nullopt when the host
// has no metrics for it.
struct EntryResult {
    EEntryMetrics2014 block{};
    Geometry geometry;
    bool isNote = false;
};

std::optional<EntryResult> ComputeEntry(const char* function, int16_t staff, int16_t measure, uint32_t number) {
    Document* document = S().RequireDocument(function);
    if (!document) return std::nullopt;
    const auto geometry = GeometryOf(*document, staff, measure);
    const auto found = geometry ? FindEntry(*document, staff, measure, number) : std::nullopt;
    if (!found || (found->entry.flags & kEntryHidden)) return std::nullopt;
    EntryResult result{EntryBlock(*document, *geometry, staff, measure, *found), *geometry,
                       (found->entry.flags & kEntryNote) && found->entry.noteCount > 0};
    return result;
}

} // namespace

void SetMeasureMetricsHook(MeasureMetricsHook hook) {
    M().measureHook = std::move(hook);
}
void SetEntryMetricsHook(EntryMetricsHook hook) {
    M().entryHook = std::move(hook);
}
void SetEntryAttachmentsHook(EntryAttachmentsHook hook) {
    M().attachmentsHook = std::move(hook);
}
void SetMeasureAttachmentsHook(MeasureAttachmentsHook hook) {
    M().measureAttachmentsHook = std::move(hook);
}
size_t LiveMetricsAttachmentLists() {
    return M().live.size();
}
size_t MetricsAttachmentListsHandedOut() {
    return M().handedOut;
}

void ResetMetrics() {
    for (EMetricsAttachment* list : M().live)
        delete[] list;
    M() = MetricsState{};
}

void ReportUnfreedMetrics() {
    if (!M().live.empty())
        S().ReportMisuse("FX_GetMeasureMetrics", std::to_string(M().live.size()) + " attachment lists never freed");
}

namespace impl {

tbool FX_GetMeasureMetrics(twobyte staff, twobyte measure, EMeasureMetrics* out, tbool, ufourbyte) {
    Document* document = S().RequireDocument("FX_GetMeasureMetrics");
    if (!document || !out) return 0;
    const auto geometry = GeometryOf(*document, staff, measure);
    if (!geometry || !CellHasMusic(*document, staff, measure)) return 0;
    *out = MeasureBlock(*geometry, staff, measure);
    AddMeasureAttachments(*out, *geometry, staff, measure);
    return 1;
}

tbool FX_FreeMeasureMetrics(EMeasureMetrics* metrics, ufourbyte) {
    if (!metrics) {
        S().ReportMisuse("FX_FreeMeasureMetrics", "null metrics");
        return 0;
    }
    const bool freed = FreeList(metrics->attachments, "FX_FreeMeasureMetrics");
    metrics->attachments = nullptr;
    metrics->attachmentCount = 0;
    return freed;
}

tbool FX_GetEntryMetrics(twobyte staff, twobyte measure, ufourbyte entryNumber, EEntryMetrics* out,
                         EMeasureMetrics* measureMetrics, tbool, ufourbyte) {
    if (!out) return 0;
    const auto result = ComputeEntry("FX_GetEntryMetrics", staff, measure, entryNumber);
    if (!result) return 0;
    *out = Short(result->block);
    if (measureMetrics) *measureMetrics = MeasureBlock(result->geometry, staff, measure);
    return 1;
}

tbool FX_GetEntryMetrics2014(twobyte staff, twobyte measure, ufourbyte entryNumber, EEntryMetrics2014* out,
                             EMeasureMetrics* measureMetrics, tbool, ufourbyte) {
    if (!out) return 0;
    auto result = ComputeEntry("FX_GetEntryMetrics2014", staff, measure, entryNumber);
    if (!result) return 0;
    AddEntryAttachments(result->block, result->geometry, result->isNote, EntryCell{staff, measure, entryNumber});
    *out = result->block;
    if (measureMetrics) {
        *measureMetrics = MeasureBlock(result->geometry, staff, measure);
        AddMeasureAttachments(*measureMetrics, result->geometry, staff, measure);
    }
    return 1;
}

tbool FX_GetTGFEntryMetrics(EXTGF2005a* frame, EEntryMetrics* entries, EMeasureMetrics* out, tbool, ufourbyte) {
    Document* document = S().RequireDocument("FX_GetTGFEntryMetrics");
    if (!document || !frame) return 0;
    if (S().frames.DocumentOf(frame) != document->id) {
        S().ReportMisuse("FX_GetTGFEntryMetrics", "not a frame of the current document the host handed out");
        return 0;
    }
    const int16_t staff = frame->staff, measure = frame->measure;
    const auto geometry = GeometryOf(*document, staff, measure);
    if (!geometry || !StoredCell(*document, staff, measure, frame->layer)) return 0;
    if (out) *out = MeasureBlock(*geometry, staff, measure);
    for (int16_t slot = 0; entries && slot < frame->count; ++slot) {
        const auto found = FindEntry(*document, staff, measure, frame->entries[slot].entryNumber);
        entries[slot] = found && !(found->entry.flags & kEntryHidden)
                            ? Short(EntryBlock(*document, *geometry, staff, measure, *found))
                            : EEntryMetrics{};
    }
    return 1;
}

tbool FX_FreeEntryMetrics(EEntryMetrics2014* metrics, ufourbyte) {
    if (!metrics) {
        S().ReportMisuse("FX_FreeEntryMetrics", "null metrics");
        return 0;
    }
    bool freed = FreeList(metrics->attachments, "FX_FreeEntryMetrics");
    metrics->attachments = nullptr;
    metrics->attachmentCount = 0;
    for (ENoteMetrics2014& note : metrics->notes) {
        freed = FreeList(note.attachments, "FX_FreeEntryMetrics") && freed;
        note.attachments = nullptr;
        note.attachmentCount = 0;
    }
    return freed;
}

} // namespace impl

} // namespace simhost
