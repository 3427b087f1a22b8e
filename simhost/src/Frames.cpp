// Frames of entries: the store per document, the frames handed out, their timing, and the host
// functions on them. The timing rules are stated in Frames.h.
#include "Frames.h"

#include "HostState.h"
#include "RecordStore.h"
#include "ScoreStructure.h"
#include "simhost/Frames.h"

#include "host/cells.h"
#include "host/records_score.h"
#include "host/tags.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <numeric>
#include <string>

namespace simhost {

namespace {

Host::State& S() {
    return Host::Get().Internal();
}

// Most entries one frame may hold: a bound on what callers hand back.
constexpr int kMaxFrameEntries = 4096;
// Most tuplet records read on one entry.
constexpr int kMaxTupletsPerEntry = 32;

// An exact non-negative fraction of EDU.
struct Fraction {
    int64_t num = 0;
    int64_t den = 1;
};

Fraction Reduced(int64_t num, int64_t den) {
    const int64_t divisor = std::gcd(num, den);
    return divisor > 1 ? Fraction{num / divisor, den / divisor} : Fraction{num, den};
}
Fraction operator*(const Fraction& a, const Fraction& b) {
    return Reduced(a.num * b.num, a.den * b.den);
}
Fraction operator+(const Fraction& a, const Fraction& b) {
    return Reduced(a.num * b.den + b.num * a.den, a.den * b.den);
}
Fraction operator-(const Fraction& a, const Fraction& b) {
    return Reduced(a.num * b.den - b.num * a.den, a.den * b.den);
}
// Rounded half up (the values timed here are never negative).
int64_t Rounded(const Fraction& f) {
    return (2 * f.num + f.den) / (2 * f.den);
}

EDataID EntryDetailId(uint32_t entryNumber, uint16_t incidence) {
    EDataID id{};
    std::memcpy(&id.word[0], &entryNumber, sizeof entryNumber);
    id.word[2] = incidence;
    return id;
}

// The usable tuplet records of an entry, outermost (longest notated span) first.
struct TupletStart {
    int16_t incidence;
    Fraction span;  // notated span, EDU
    Fraction scale; // reference span / notated span
};

std::vector<TupletStart> TupletsOf(const RecordStore& records, uint32_t entryNumber) {
    std::vector<TupletStart> found;
    for (int incidence = 0; incidence < kMaxTupletsPerEntry; ++incidence) {
        const RecordBytes* bytes =
            records.Find(tag::Tuplet, KeyFromId(tag::Tuplet, EntryDetailId(entryNumber, uint16_t(incidence))));
        if (!bytes) break;
        EDTTuplet2005 tuplet{};
        std::memcpy(&tuplet, bytes->data(), std::min(bytes->size(), sizeof tuplet));
        const int64_t span = int64_t(tuplet.number) * tuplet.unit;
        const int64_t reference = int64_t(tuplet.referenceNumber) * tuplet.referenceUnit;
        if (span <= 0 || reference <= 0) continue;
        found.push_back({int16_t(incidence), {span, 1}, Reduced(reference, span)});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const TupletStart& a, const TupletStart& b) { return a.span.num > b.span.num; });
    return found;
}

// The timing of one voice: its position and the tuplets open in it, outermost first.
struct VoiceClock {
    struct Open {
        size_t info;        // index into the frame's tuplet information
        Fraction remaining; // notated span still to fill, EDU
        Fraction scale;
    };
    Fraction position;
    std::vector<Open> open;
};

// Times one non-grace entry in its voice: opens the entry's tuplets, scales its duration by all
// open ratios, fills each open span by the duration scaled by the ratios inside it, and closes
// the tuplets it fills.
Fraction TimeInVoice(VoiceClock& clock, int16_t slot, int16_t notated, std::vector<EXTUPLETINFO>& infos) {
    for (size_t i = 0; i < clock.open.size(); ++i)
        infos[clock.open[i].info].lastSlot = slot;
    Fraction played{std::max<int64_t>(notated, 0), 1};
    for (size_t level = clock.open.size(); level-- > 0;) {
        VoiceClock::Open& open = clock.open[level];
        open.remaining = open.remaining - played;
        played = played * open.scale;
    }
    std::erase_if(clock.open, [](const VoiceClock::Open& open) { return open.remaining.num <= 0; });
    return played;
}

void OpenTuplets(VoiceClock& clock, const RecordStore& records, const EXENTRY& entry, int16_t slot,
                 std::vector<EXTUPLETINFO>& infos) {
    if (!(entry.flags & kEntryTupletStart)) return;
    for (const TupletStart& start : TupletsOf(records, entry.entryNumber)) {
        EXTUPLETINFO info{};
        info.firstSlot = slot;
        info.lastSlot = slot;
        info.incidence = start.incidence;
        infos.push_back(info);
        clock.open.push_back({infos.size() - 1, start.span, start.scale});
    }
}

// Computes +136 and +140 of every entry by the timing rules; answers the tuplet information.
std::vector<EXTUPLETINFO> TimeEntries(EXENTRY* entries, int16_t count, const RecordStore& records) {
    std::vector<EXTUPLETINFO> infos;
    VoiceClock voice1, voice2;
    Fraction launchStart; // where the last voice-1 entry began
    bool inVoice2 = false;
    for (int16_t slot = 0; slot < count; ++slot) {
        EXENTRY& entry = entries[slot];
        const bool isVoice2 = entry.flags & kEntryVoice2;
        if (isVoice2 && !inVoice2) voice2 = VoiceClock{launchStart, {}};
        inVoice2 = isVoice2;
        VoiceClock& clock = isVoice2 ? voice2 : voice1;
        if (!isVoice2) launchStart = clock.position;
        OpenTuplets(clock, records, entry, slot, infos);
        const int64_t start = Rounded(clock.position);
        entry.elapsed = uint32_t(start);
        if (entry.flags & kEntryGrace) {
            entry.actual = 0;
            continue;
        }
        clock.position = clock.position + TimeInVoice(clock, slot, entry.duration, infos);
        entry.actual = uint32_t(Rounded(clock.position) - start);
    }
    return infos;
}

const RecordStore* RecordsOfFrameDocument(const EXTGF2005a* frame) {
    const Document* document = S().Find(S().frames.DocumentOf(frame));
    return document ? &document->content.records : nullptr;
}

// The document of a frame handed out; null (reported) for any other pointer.
Document* FrameDocument(const char* function, const EXTGF2005a* frame) {
    Document* document = S().Find(S().frames.DocumentOf(frame));
    if (!document) S().ReportMisuse(function, "not a frame the host handed out (or already freed)");
    return document;
}

bool FrameIsWellFormed(const EXTGF2005a& frame) {
    const int16_t count = frame.count;
    if (count < 0 || count > kMaxFrameEntries || (count > 0 && !frame.entries)) return false;
    for (int16_t slot = 0; slot < count; ++slot) {
        const int16_t notes = frame.entries[slot].noteCount;
        if (notes < 0 || notes > kMaxNotesPerEntry) return false;
    }
    return true;
}

// Notes lowest first (displacement, then alteration); notes without an ID get one above the
// highest ID of the entry.
void NormalizeNotes(EXENTRY& entry) {
    const int16_t count = entry.noteCount;
    std::array<EXNOTE, kMaxNotesPerEntry> notes{};
    std::memcpy(notes.data(), entry.notes, sizeof(EXNOTE) * size_t(count));
    std::stable_sort(notes.begin(), notes.begin() + count, [](const EXNOTE& a, const EXNOTE& b) {
        const int16_t da = a.displacement, db = b.displacement, aa = a.alteration, ab = b.alteration;
        return da != db ? da < db : aa < ab;
    });
    int16_t highest = 0;
    for (int16_t i = 0; i < count; ++i)
        highest = std::max<int16_t>(highest, notes[size_t(i)].noteID);
    for (int16_t i = 0; i < count; ++i)
        if (notes[size_t(i)].noteID == 0) notes[size_t(i)].noteID = ++highest;
    std::memcpy(entry.notes, notes.data(), sizeof(EXNOTE) * size_t(count));
}

// Numbers new entries, orders and numbers notes, clears the host-computed fields.
void NormalizeEntries(FrameStore& store, EXENTRY* entries, int16_t count) {
    uint32_t highest = store.lastEntryNumber;
    for (int16_t slot = 0; slot < count; ++slot) {
        EXENTRY& entry = entries[slot];
        if (entry.entryNumber == 0) entry.entryNumber = ++highest;
        NormalizeNotes(entry);
    }
    store.lastEntryNumber = highest;
}

// Writes the frame number of the layer into the cell record ('SDGF' {staff, measure}): layer + 1
// while the layer holds entries, 0 when it holds none. A cell is created only for music.
void UpdateCell(RecordStore& records, const FrameKey& key, bool hasEntries) {
    const RecordKey cellKey{{uint16_t(key.staff), uint16_t(key.measure), 0}};
    EDTGfholdStored cell{};
    const RecordBytes* stored = records.Find(tag::Gfhold, cellKey);
    if (!stored && !hasEntries) return;
    if (stored) std::memcpy(&cell, stored->data(), std::min(stored->size(), sizeof cell));
    if (key.layer >= kStoredCellLayers) return;
    cell.frames[key.layer] = hasEntries ? int16_t(key.layer + 1) : int16_t(0);
    RecordBytes bytes(sizeof cell);
    std::memcpy(bytes.data(), &cell, sizeof cell);
    // A cell that already says so is left alone: the cell records stay shared with an open edit.
    if (stored && *stored == bytes) return;
    records.Put(tag::Gfhold, cellKey, bytes);
}

void StoreCell(DocumentContent& content, const FrameKey& key, CellEntries entries) {
    for (EXENTRY& entry : entries)
        entry.elapsed = entry.actual = 0;
    UpdateCell(content.records, key, !entries.empty());
    content.frames.Put(key, std::move(entries));
}

void Retime(EXTGF2005a& frame) {
    if (const RecordStore* records = RecordsOfFrameDocument(&frame)) TimeFrame(frame, *records);
}

// A plain rest: voice 1, no grace, tuplet, notes, detail or hiding bits (the bits the framework
// sets on rests it makes and a beam start are allowed).
bool IsPlainRest(const EXENTRY& entry) {
    const uint32_t allowed = kEntryMadeRest | kEntryMadeByFramework | kEntryBeamStart;
    return (entry.flags & ~allowed) == 0 && entry.flags2 == 0 && entry.noteCount == 0;
}

// A plain (2^k) or single-dotted (3 x 2^k) duration.
bool IsNotatable(int32_t duration) {
    if (duration <= 0) return false;
    const uint32_t d = uint32_t(duration);
    return std::has_single_bit(d) || (d % 3 == 0 && std::has_single_bit(d / 3));
}

bool InsideTuplet(const EXTGF2005a& frame, int16_t slot) {
    for (int16_t i = 0; i < frame.tupletCount; ++i) {
        const EXTUPLETINFO info = frame.tuplets[i];
        if (slot >= info.firstSlot && slot <= info.lastSlot) return true;
    }
    return false;
}

// One reduction step: drops a non-grace entry of no duration or merges a pair of plain rests.
bool ReduceOnce(EXTGF2005a& frame) {
    std::vector<EXENTRY> entries(frame.entries, frame.entries + frame.count);
    for (size_t slot = 0; slot < entries.size(); ++slot) {
        if (!(entries[slot].flags & kEntryGrace) && entries[slot].duration <= 0) {
            entries.erase(entries.begin() + std::ptrdiff_t(slot));
            SetFrameEntries(frame, entries.data(), entries.size());
            return true;
        }
        if (slot + 1 == entries.size()) break;
        const EXENTRY& a = entries[slot];
        const EXENTRY& b = entries[slot + 1];
        const int32_t sum = int32_t(a.duration) + int32_t(b.duration);
        if (!IsPlainRest(a) || !IsPlainRest(b) || sum > INT16_MAX || !IsNotatable(sum) ||
            InsideTuplet(frame, int16_t(slot)) || InsideTuplet(frame, int16_t(slot + 1)))
            continue;
        entries[slot].duration = int16_t(sum);
        entries.erase(entries.begin() + std::ptrdiff_t(slot + 1));
        SetFrameEntries(frame, entries.data(), entries.size());
        return true;
    }
    return false;
}

// Accidentals of the standard key signature with `accidentals` (sharps positive) on each letter
// C D E F G A B (diatonic steps 0-6).
int KeyAccidentalOnStep(int accidentals, int step) {
    static constexpr int kSharpOrder[7] = {3, 0, 4, 1, 5, 2, 6}; // F C G D A E B
    for (int i = 0; i < 7; ++i) {
        if (kSharpOrder[i] != step) continue;
        if (accidentals > 0) return i < accidentals ? 1 : 0;
        return (6 - i) < -accidentals ? -1 : 0; // flats run B E A D G C F
    }
    return 0;
}

int FloorDiv(int a, int b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}
int FloorMod(int a, int b) {
    return a - FloorDiv(a, b) * b;
}

} // namespace

namespace {

bool SameEntries(const CellEntries& a, const CellEntries& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(EXENTRY) * a.size()) == 0;
}

} // namespace

void FrameStore::Put(const FrameKey& key, CellEntries entries) {
    for (const EXENTRY& entry : entries)
        lastEntryNumber = std::max(lastEntryNumber, uint32_t(entry.entryNumber));
    const CellEntries* stored = Find(key);
    if (stored ? SameEntries(*stored, entries) : entries.empty()) return;
    if (!cells_)
        cells_ = std::make_shared<Cells>();
    else if (cells_.use_count() > 1)
        cells_ = std::make_shared<Cells>(*cells_);
    // Made here as a non-const map and held by this store alone: writing it is sound.
    Cells& cells = const_cast<Cells&>(*cells_);
    if (entries.empty())
        cells.erase(key);
    else
        cells[key] = std::make_shared<const CellEntries>(std::move(entries));
}

const CellEntries* FrameStore::Find(const FrameKey& key) const {
    if (!cells_) return nullptr;
    const auto cell = cells_->find(key);
    return cell == cells_->end() ? nullptr : cell->second.get();
}

const FrameStore::Cells& FrameStore::AllCells() const {
    static const Cells kNone;
    return cells_ ? *cells_ : kNone;
}

bool FrameStore::operator==(const FrameStore& other) const {
    if (lastEntryNumber != other.lastEntryNumber) return false;
    if (cells_ == other.cells_) return true;
    const Cells& mine = AllCells();
    const Cells& theirs = other.AllCells();
    return std::equal(mine.begin(), mine.end(), theirs.begin(), theirs.end(), [](const auto& a, const auto& b) {
        return a.first == b.first && (a.second == b.second || SameEntries(*a.second, *b.second));
    });
}

FrameRegistry::~FrameRegistry() {
    for (const auto& [frame, document] : live_)
        DestroyFrame(frame);
}

EXTGF2005a* FrameRegistry::Add(int16_t document, const FrameKey& key, const CellEntries& entries) {
    auto* frame = new EXTGF2005a{};
    frame->staff = key.staff;
    frame->measure = key.measure;
    frame->layer = key.layer;
    SetFrameEntries(*frame, entries.data(), entries.size());
    live_[frame] = document;
    return frame;
}

int16_t FrameRegistry::DocumentOf(const EXTGF2005a* frame) const {
    const auto found = live_.find(const_cast<EXTGF2005a*>(frame));
    return found == live_.end() ? 0 : found->second;
}

bool FrameRegistry::Free(EXTGF2005a* frame) {
    if (!live_.erase(frame)) return false;
    DestroyFrame(frame);
    return true;
}

std::vector<std::string> FrameRegistry::Unfreed() const {
    std::vector<std::string> lines;
    for (const auto& [frame, document] : live_)
        lines.push_back("frame of staff " + std::to_string(frame->staff) + ", measure " +
                        std::to_string(frame->measure) + ", layer " + std::to_string(frame->layer) + " in document " +
                        std::to_string(document) + " never freed");
    return lines;
}

void DestroyFrame(EXTGF2005a* frame) {
    delete[] frame->entries;
    delete[] frame->tuplets;
    delete frame;
}

void SetFrameEntries(EXTGF2005a& frame, const EXENTRY* entries, size_t count) {
    count = std::min<size_t>(count, INT16_MAX);
    EXENTRY* copy = count ? new EXENTRY[count] : nullptr;
    if (count) std::memcpy(copy, entries, sizeof(EXENTRY) * count);
    delete[] frame.entries;
    frame.entries = copy;
    frame.count = int16_t(count);
}

void TimeFrame(EXTGF2005a& frame, const RecordStore& records) {
    const std::vector<EXTUPLETINFO> infos = TimeEntries(frame.entries, frame.count, records);
    delete[] frame.tuplets;
    frame.tuplets = nullptr;
    const size_t count = std::min<size_t>(infos.size(), INT16_MAX);
    if (count) {
        frame.tuplets = new EXTUPLETINFO[count];
        std::memcpy(frame.tuplets, infos.data(), sizeof(EXTUPLETINFO) * count);
    }
    frame.tupletCount = int16_t(count);
}

void ReportUnfreedFrames() {
    for (const std::string& line : S().frames.Unfreed())
        S().ReportMisuse("FX_LoadTGF", line);
}

void PutCellEntries(DocumentContent& content, const FrameKey& key, CellEntries entries) {
    NormalizeEntries(content.frames, entries.data(), int16_t(entries.size()));
    StoreCell(content, key, std::move(entries));
}

bool PutEntries(int16_t document, int16_t staff, int16_t measure, int16_t layer, const std::vector<EXENTRY>& entries) {
    Document* found = S().Find(document);
    if (!found || staff < 1 || measure < 1 || layer < 0 || layer >= kStoredCellLayers) return false;
    if (entries.size() > size_t(kMaxFrameEntries)) return false;
    for (const EXENTRY& entry : entries)
        if (entry.noteCount < 0 || entry.noteCount > kMaxNotesPerEntry) return false;
    PutCellEntries(found->content, {staff, measure, layer}, entries);
    return true;
}

std::optional<std::vector<EXENTRY>> StoredEntries(int16_t document, int16_t staff, int16_t measure, int16_t layer) {
    const Document* found = S().Find(document);
    if (!found) return std::nullopt;
    const CellEntries* cell = found->content.frames.Find({staff, measure, layer});
    return cell ? *cell : std::vector<EXENTRY>{};
}

size_t LiveFrames() {
    return S().frames.Unfreed().size();
}

namespace impl {

EXTGF2005a* FX_LoadTGF(utwobyte list, twobyte slot, twobyte measure, twobyte layer, twobyte, ufourbyte version) {
    Document* document = S().RequireDocument("FX_LoadTGF");
    if (!document) return nullptr;
    const twobyte staff = impl::FX_SlotToInst(slot, list, version);
    if (staff < 1 || measure < 1 || measure > ScoreMeasures(document->content)) return nullptr;
    if (layer < 0 || layer >= impl::FX_GetMaxLayers(version)) return nullptr;
    const FrameKey key{staff, measure, layer};
    static const CellEntries kNoEntries;
    const CellEntries* cell = document->content.frames.Find(key);
    EXTGF2005a* frame = S().frames.Add(document->id, key, cell ? *cell : kNoEntries);
    frame->list = list;
    frame->slot = slot;
    TimeFrame(*frame, document->content.records);
    return frame;
}

tbool FX_SaveTGF(EXTGF2005a* frame, ufourbyte) {
    Document* document = FrameDocument("FX_SaveTGF", frame);
    if (!document) return 0;
    if (document->id != S().current) {
        S().ReportMisuse("FX_SaveTGF", "frame of document " + std::to_string(document->id) + " saved while document " +
                                           std::to_string(S().current) + " is current");
        return 0;
    }
    if (!FrameIsWellFormed(*frame)) return 0;
    NormalizeEntries(document->content.frames, frame->entries, frame->count);
    StoreCell(document->content, {frame->staff, frame->measure, frame->layer},
              CellEntries(frame->entries, frame->entries + frame->count));
    TimeFrame(*frame, document->content.records);
    return 1;
}

tbool FX_FreeTGF(EXTGF2005a* frame, ufourbyte) {
    if (S().frames.Free(frame)) return 1;
    S().ReportMisuse("FX_FreeTGF", "not a frame the host handed out (or already freed)");
    return 0;
}

tbool FX_InsertEXENTRY(EXTGF2005a* frame, twobyte slot, twobyte count, ufourbyte) {
    if (!FrameDocument("FX_InsertEXENTRY", frame) || !FrameIsWellFormed(*frame)) return 0;
    if (slot < 0 || slot > frame->count || count < 1 || frame->count + count > kMaxFrameEntries) return 0;
    std::vector<EXENTRY> entries(frame->entries, frame->entries + frame->count);
    EXENTRY rest{};
    rest.duration = 1024;
    entries.insert(entries.begin() + slot, size_t(count), rest);
    SetFrameEntries(*frame, entries.data(), entries.size());
    Retime(*frame);
    return 1;
}

tbool FX_DeleteEXENTRY(EXTGF2005a* frame, twobyte first, twobyte count, ufourbyte) {
    if (!FrameDocument("FX_DeleteEXENTRY", frame) || !FrameIsWellFormed(*frame)) return 0;
    if (first < 0 || first >= frame->count || count < 1) return 0;
    const int16_t removed = std::min<int16_t>(count, int16_t(frame->count - first));
    std::vector<EXENTRY> entries(frame->entries, frame->entries + frame->count);
    entries.erase(entries.begin() + first, entries.begin() + first + removed);
    SetFrameEntries(*frame, entries.data(), entries.size());
    Retime(*frame);
    return 1;
}

tbool FX_ReduceEntries(EXTGF2005a* frame, ufourbyte) {
    if (!FrameDocument("FX_ReduceEntries", frame) || !FrameIsWellFormed(*frame)) return 0;
    Retime(*frame);
    while (ReduceOnce(*frame))
        Retime(*frame);
    return 1;
}

fourbyte FX_GetTGFDuration(EXTGF2005a* frame, ufourbyte) {
    const RecordStore* records = FrameDocument("FX_GetTGFDuration", frame) ? RecordsOfFrameDocument(frame) : nullptr;
    if (!records || !FrameIsWellFormed(*frame)) return 0;
    std::vector<EXENTRY> entries(frame->entries, frame->entries + frame->count);
    TimeEntries(entries.data(), frame->count, *records);
    fourbyte end = 0;
    for (const EXENTRY& entry : entries)
        if (!(entry.flags & kEntryVoice2)) end = fourbyte(entry.elapsed + entry.actual);
    return end;
}

// The pitch: the note's letter is its displacement counted from the key's tonic (for a major
// key the letter `accidentals` fifths above C, for a minor key three fifths further), middle C's
// octave holding displacement 0; the key signature's accidental on that letter and the note's
// own alteration follow. Keys other than the standard ones are taken by their accidentals as major.
twobyte FX_NoteToMidi(const EXNOTE* note, utwobyte key, ufourbyte) {
    if (!note) {
        S().ReportMisuse("FX_NoteToMidi", "null note");
        return 0;
    }
    const int accidentals = int8_t(key & 0xFF);
    const bool minor = key < 512 && (key >> 8) == 1;
    const int tonic = FloorMod(4 * (accidentals + (minor ? 3 : 0)), 7);
    const int step = tonic + note->displacement;
    static constexpr int kMajorSemitones[7] = {0, 2, 4, 5, 7, 9, 11};
    const int letter = FloorMod(step, 7);
    const int midi = 60 + 12 * FloorDiv(step, 7) + kMajorSemitones[letter] +
                     KeyAccidentalOnStep(key > 0x3FFF ? 0 : accidentals, letter) + note->alteration;
    return twobyte(std::clamp(midi, 0, 127));
}

namespace {

// EDU per beat of measure: timeSig's, else the measure's own (a quarter under a composite time
// signature); 0 when there is none.
int32_t BeatOf(const RecordStore& records, int16_t measure, const ETimeSig* timeSig) {
    if (timeSig) return timeSig->divBeat;
    const auto bytes = records.FindBytes(tag::Meas, RecordKey{{uint16_t(measure), 0, 0}});
    if (!bytes) return 0;
    EDTMeasureSpec2014 meas{};
    std::memcpy(&meas, bytes->data(), std::min(bytes->size(), sizeof meas));
    return (meas.measFlags1 & kMeas1CompositeDenominator) ? 1024 : meas.divBeat;
}

void RebeamCell(DocumentContent& content, const FrameKey& key, int32_t beat) {
    const CellEntries* cell = content.frames.Find(key);
    if (!cell || beat <= 0) return;
    CellEntries entries = *cell;
    TimeEntries(entries.data(), int16_t(entries.size()), content.records);
    for (EXENTRY& entry : entries) {
        if (entry.flags & kEntryGrace) continue;
        const bool startsBeat = entry.elapsed % uint32_t(beat) == 0;
        entry.flags = startsBeat ? (entry.flags | kEntryBeamStart) : (entry.flags & ~kEntryBeamStart);
    }
    PutCellEntries(content, key, std::move(entries));
}

} // namespace

tbool FX_RebeamRegion(const EREGION* region, const ETimeSig* timeSig, ufourbyte version) {
    Document* document = S().RequireDocument("FX_RebeamRegion");
    if (!document || !region) return 0;
    const int last = std::min<int>(region->end.meas, ScoreMeasures(document->content));
    for (int measure = std::max<int>(region->start.meas, 1); measure <= last; ++measure) {
        const int32_t beat = BeatOf(document->content.records, int16_t(measure), timeSig);
        for (int slot = region->start.slot; slot <= region->end.slot; ++slot) {
            const twobyte staff = FX_SlotToInst(twobyte(slot), region->start.iuList, version);
            if (staff < 1) continue;
            for (int16_t layer = 0; layer < kStoredCellLayers; ++layer)
                RebeamCell(document->content, {staff, int16_t(measure), layer}, beat);
        }
    }
    return 1;
}

} // namespace impl

} // namespace simhost
