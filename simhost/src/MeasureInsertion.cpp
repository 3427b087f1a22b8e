// Inserting and deleting measures in the simulated host: FX_InsertMeasures and FX_DeleteMeasures.
//
// Host rules, chosen once here:
//   - the score's records keyed by measure (the measure records, the cells and their music, and
//     what is attached to a measure or a cell) move with their measures; records of deleted
//     measures go with them;
//   - measure-number regions, bookmarks, the target measures of repeats, staff-system layouts and
//     freeze records, and the linked parts' own records are left as they are: callers that need
//     them in step move them themselves;
//   - a new measure takes the time, key and width of the measure before it (of the measure after
//     it at the start of the score) and has no music; a document without measure records only
//     changes its measure count;
//   - a deletion must leave at least one measure.
#include "HostState.h"
#include "ScoreStructure.h"

#include "host/records_score.h"
#include "host/tags.h"

#include <cstring>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace simhost {

namespace {

constexpr int32_t kMaxMeasure = 0x7FFF;

// A tag whose key holds a measure, and the key field that holds it.
struct MeasureKeyed {
    uint32_t tag;
    int field;
};

constexpr MeasureKeyed kMeasureKeyed[] = {
    {tag::Meas, 0},
    {tag::ScoreExpr, 0},
    {tag::SmartShapeMeas, 0},
    {tag::MultimeasureRest, 0},
    {tag::BeatChartElement, 0},
    {tag::BackwardRepeat, 0},
    {tag::EndingRepeat, 0},
    {tag::TextRepeat, 0},
    {tag::MeasFloat, 1},
    {tag::Gfhold, 1},
    {tag::MeasureText, 1},
    {tag::Chord, 1},
    {tag::MeasNumberSeparate, 1},
};

// Where a measure goes: its new number, or none when it is deleted.
using Mapping = std::function<std::optional<int32_t>(int32_t)>;

// The measure a key field names moved by mapping; fields outside the measure range stay.
std::optional<uint32_t> MovedField(uint32_t field, const Mapping& mapping) {
    if (field < 1 || field > uint32_t(kMaxMeasure)) return field;
    const std::optional<int32_t> moved = mapping(int32_t(field));
    if (!moved) return std::nullopt;
    return uint32_t(*moved);
}

// Rewrites the records of one tag under their moved keys. Keys are removed from the last one
// back, so that no removal moves a later incidence of the same key.
void MoveRecords(RecordStore& store, const MeasureKeyed& keyed, const Mapping& mapping) {
    const RecordStore::Records* records = store.Of(keyed.tag);
    if (!records) return;
    const std::vector<std::pair<RecordKey, RecordBytes>> all(records->begin(), records->end());
    for (auto record = all.rbegin(); record != all.rend(); ++record)
        store.Delete(keyed.tag, record->first);
    for (const auto& [key, bytes] : all) {
        const std::optional<uint32_t> field = MovedField(key.fields[size_t(keyed.field)], mapping);
        if (!field) continue;
        RecordKey moved = key;
        moved.fields[size_t(keyed.field)] = *field;
        store.Put(keyed.tag, moved, bytes);
    }
}

// The music of the cells under their moved measures.
void MoveCells(FrameStore& frames, const Mapping& mapping) {
    const FrameStore::Cells cells = frames.AllCells();
    for (const auto& [key, entries] : cells)
        frames.Put(key, {});
    for (const auto& [key, entries] : cells) {
        const std::optional<int32_t> measure = mapping(key.measure);
        if (!measure || !entries) continue;
        FrameKey moved = key;
        moved.measure = int16_t(*measure);
        frames.Put(moved, *entries);
    }
}

void MoveMeasures(DocumentContent& content, const Mapping& mapping) {
    for (const MeasureKeyed& keyed : kMeasureKeyed)
        MoveRecords(content.records, keyed, mapping);
    MoveCells(content.frames, mapping);
}

RecordKey MeasureKey(int32_t measure) {
    return RecordKey{{uint32_t(measure), 0, 0}};
}

// A new measure like the one at neighbour: its time, key and width, nothing else.
RecordBytes NewMeasureLike(const RecordStore& store, int32_t neighbour) {
    EDTMeasureSpec2014 model{};
    if (const RecordBytes* bytes = store.Find(tag::Meas, MeasureKey(neighbour)))
        std::memcpy(&model, bytes->data(), std::min(bytes->size(), sizeof model));
    EDTMeasureSpec2014 fresh{};
    fresh.width = model.width;
    fresh.keySig = model.keySig;
    fresh.beats = model.beats;
    fresh.divBeat = model.divBeat;
    RecordBytes bytes(sizeof fresh);
    std::memcpy(bytes.data(), &fresh, sizeof fresh);
    return bytes;
}

} // namespace

namespace impl {

tbool FX_InsertMeasures(twobyte measure, twobyte count, twobyte, ufourbyte) {
    Document* document = Host::Get().Internal().RequireDocument("FX_InsertMeasures");
    if (!document) return false;
    DocumentContent& content = document->content;
    const int32_t last = ScoreMeasures(content);
    if (count < 1 || measure < 1 || measure > last + 1 || last + count > kMaxMeasure) return false;
    const bool hasRecords = LastMeasureRecord(content) != 0;
    MoveMeasures(content, [&](int32_t m) -> std::optional<int32_t> { return m >= measure ? m + count : m; });
    if (hasRecords) {
        const int32_t neighbour = measure > 1 ? measure - 1 : measure + count;
        const RecordBytes fresh = NewMeasureLike(content.records, neighbour);
        for (int32_t added = measure; added < measure + count; ++added)
            content.records.Put(tag::Meas, MeasureKey(added), fresh);
    }
    content.measures = int16_t(std::max<int32_t>(content.measures, last) + count);
    return true;
}

tbool FX_DeleteMeasures(twobyte measure, twobyte count, twobyte, ufourbyte) {
    Document* document = Host::Get().Internal().RequireDocument("FX_DeleteMeasures");
    if (!document) return false;
    DocumentContent& content = document->content;
    const int32_t last = ScoreMeasures(content);
    if (count < 1 || measure < 1 || int32_t(measure) + count - 1 > last || count >= last) return false;
    const int32_t end = measure + count; // the first measure kept after the deleted ones
    MoveMeasures(content, [&](int32_t m) -> std::optional<int32_t> {
        if (m < measure) return m;
        if (m < end) return std::nullopt;
        return m - count;
    });
    content.measures = int16_t(last - count);
    return true;
}

} // namespace impl

} // namespace simhost
