/*
 * Implements the core of the entry handle: it resolves a frame and slot, derives measure-time
 * values from them, and reads or edits the entry and its attached records. The constructors settle
 * the slot first and compute the derived values last, because that computation reads the entry
 * through the slot. Most methods begin with the validity test and give a neutral answer when it
 * fails. Edits go straight into the frame in memory, so the caller has to save the frame, while
 * detail records go to the host at once.
 */
#include "entries/TaviEntryPtr.h"

#include "entries/TaviNotePtr.h"
#include "host/functions.h"
#include "host/tags.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUtil.h"
#include "score/TaviStaff.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// value x N / S rounded half up, in 64 bits so that no product overflows; 0 when S is 0.
fourbyte ToMeasureTime(fourbyte value, fourbyte nominal, fourbyte staff) {
    if (staff == 0) return 0;
    // Adding half the divisor first does the rounding. With value 1024, nominal 4096 and staff
    // 3072 the sum is 4195840, and dividing by 3072 gives 1365.
    return fourbyte((int64_t(value) * nominal + staff / 2) / staff);
}

} // namespace

TaviEntryPtr::TaviEntryPtr() : tgf(nullptr, 0) {}

TaviEntryPtr::TaviEntryPtr(twobyte entrySlot, const TaviTGFPtr& frame) : tgf(frame), slot(entrySlot) {
    // Only a negative slot is turned into a null handle here. A slot past the end is kept, and
    // IsValid rejects it.
    if (entrySlot < 0) {
        tgf = TaviTGFPtr(nullptr, 0);
        slot = -1;
    }
    InitGlobalEDUValues();
}

TaviEntryPtr::TaviEntryPtr(const EXENTRY* entry, EXTGF2005a* frame) : tgf(frame, 0) {
    // With a null entry the slot keeps its initial -1, so the handle has a frame but is not valid.
    if (entry) slot = tgf.EntrySlot(fourbyte(entry->entryNumber));
    InitGlobalEDUValues();
}

TaviEntryPtr::TaviEntryPtr(fourbyte entryNumber, twobyte staff, twobyte measure, twobyte doc, twobyte layer)
    : tgf(nullptr, 0) {
    const twobyte first = layer < 0 ? twobyte(0) : layer;
    const twobyte last = layer < 0 ? twobyte(FX_GetMaxLayers(kHostInterfaceVersion) - 1) : layer;
    for (twobyte trial = first; trial <= last; ++trial) {
        tgf = TaviTGFPtr(staff, measure, trial, doc);
        slot = tgf.EntrySlot(entryNumber);
        if (slot >= 0) break;
    }
    // The search leaves the last frame tried in tgf. Dropping it keeps a failed lookup from
    // looking like a handle on that frame.
    if (slot < 0) tgf = TaviTGFPtr(nullptr, 0);
    InitGlobalEDUValues();
}

bool TaviEntryPtr::IsValid() const {
    // The entry count is asked on each call, so a handle stops being valid when its frame shrinks
    // below its slot.
    return slot >= 0 && slot < tgf.EntryCount();
}

EXENTRY* TaviEntryPtr::EntryAt(twobyte at) const {
    // The pointer leads into the frame's own entry array and must not be kept longer than that
    // array lives.
    return at >= 0 && at < tgf.EntryCount() ? &tgf.GetTGF()->entries[at] : nullptr;
}

EXENTRY* TaviEntryPtr::GetEntry() const {
    return EntryAt(slot);
}

ufourbyte TaviEntryPtr::GetEntryNumber() const {
    return IsValid() ? ufourbyte(GetEntry()->entryNumber) : 0;
}
twobyte TaviEntryPtr::GetDuration() const {
    return IsValid() ? twobyte(GetEntry()->duration) : twobyte(0);
}
ufourbyte TaviEntryPtr::GetFlags() const {
    return IsValid() ? ufourbyte(GetEntry()->flags) : 0;
}

twobyte TaviEntryPtr::GetNoteCount() const {
    if (!IsValid()) return 0;
    const twobyte count = GetEntry()->noteCount;
    // The stored count is bounded so that loops over the notes stay inside the fixed note array.
    return std::clamp<twobyte>(count, 0, kMaxNotesPerEntry);
}

fourbyte TaviEntryPtr::GetStaffEllDur() const {
    return IsValid() ? fourbyte(GetEntry()->elapsed) : 0;
}
fourbyte TaviEntryPtr::GetStaffActDur() const {
    return IsValid() ? fourbyte(GetEntry()->actual) : 0;
}

// Both values are snapshots. After a change to the entry's elapsed or actual field this must run
// again, or Staff will ask about the old position. It also resets the remembered detail incidence.
void TaviEntryPtr::InitGlobalEDUValues() {
    detailIncidence = 0;
    const fourbyte nominal = tgf.GetNominalMeasureDuration(), staff = tgf.GetStaffMeasureDuration();
    globalPosition = IsValid() ? ToMeasureTime(GetStaffEllDur(), nominal, staff) : 0;
    globalDuration = IsValid() ? ToMeasureTime(GetStaffActDur(), nominal, staff) : 0;
}

// ---- Entry details ----

EDataID TaviEntryPtr::DetailKey(twobyte incidence) const {
    EDataID id{};
    const ufourbyte number = GetEntryNumber();
    // The four bytes of the entry number fill words 0 and 1 of the key, and the incidence goes
    // into word 2. An invalid handle would give entry number 0, so callers test validity first.
    std::memcpy(&id.word[0], &number, sizeof number);
    id.word[2] = utwobyte(incidence);
    return id;
}

bool TaviEntryPtr::MayWrite(const char* where) const {
    // Writes do not switch documents as loading does: the frame's document must already be the
    // current one, otherwise an error is raised and the write refused.
    if (TaviDoc::Current() == tgf.GetDoc()) return true;
    TaviAppError(where, "Attempted to update a non-current document").Raise();
    return false;
}

tbool TaviEntryPtr::LoadEntryDetail(ufourbyte tag, twobyte incidence, void* buffer, fourbyte size,
                                    ufourbyte version) const {
    if (!IsValid()) return 0;
    EDataID id = DetailKey(incidence);
    // A bound cache answers alone, with no fallback to the host. On this path the version argument
    // is not used and the remembered incidence stays as it was.
    if (cache) {
        ufourbyte cachedVersion = kHostInterfaceVersion;
        return cache->LoadCachedEnigmaStruct(tgf.GetDoc().GetDocumentID(), tag, id, GetEntryNumber(), 6, cachedVersion,
                                             buffer, size, nullptr, nullptr);
    }
    TaviDocSwitch current(tgf.GetDoc());
    ufourbyte bytes = ufourbyte(size);
    if (!FX_LoadEData(tag, &id, buffer, &bytes, version)) return 0;
    // The incidence is read from the key as it stands after the call, not from the argument, so
    // GetDetailIncidence reports what the host left there.
    const_cast<TaviEntryPtr*>(this)->detailIncidence = twobyte(id.word[2]);
    return 1;
}

tbool TaviEntryPtr::CreateEntryDetail(ufourbyte tag, void* buffer, fourbyte size, twobyte incidence,
                                      ufourbyte version) const {
    if (!IsValid() ||
        !MayWrite("tbool TaviEntryPtr::CreateEntryDetail(const EXTAG, void *, const fourbyte, const twobyte, const "
                  "EDWORD) const"))
        return 0;
    EDataID id = DetailKey(incidence);
    if (!FX_CreateEData(tag, &id, buffer, ufourbyte(size), version)) return 0;
    // As in loading, the key after the call tells which incidence the new record has.
    // SaveEntryDetail and DeleteEntryDetail leave the remembered incidence alone.
    const_cast<TaviEntryPtr*>(this)->detailIncidence = twobyte(id.word[2]);
    return 1;
}

tbool TaviEntryPtr::SaveEntryDetail(ufourbyte tag, twobyte incidence, void* buffer, fourbyte size,
                                    ufourbyte version) const {
    if (!IsValid() || !MayWrite("TaviEntryPtr::SaveEntryDetail")) return 0;
    EDataID id = DetailKey(incidence);
    return FX_SaveEData(tag, &id, buffer, ufourbyte(size), version);
}

tbool TaviEntryPtr::DeleteEntryDetail(ufourbyte tag, twobyte incidence, ufourbyte version) const {
    if (!IsValid() || !MayWrite("TaviEntryPtr::DeleteEntryDetail")) return 0;
    EDataID id = DetailKey(incidence);
    return FX_DeleteEData(tag, &id, version);
}

bool PrivateSharedEntryNeedsLyricFlag(const TaviEntryPtr& entry) {
    static constexpr ufourbyte kAssignments[] = {MakeTag("SdvE"), MakeTag("SdcH"), MakeTag("SdsE")};
    for (const ufourbyte tag : kAssignments)
        if (entry.LoadEntryDetail(tag, 0, nullptr, 20, kHostInterfaceVersion)) return true;
    return entry.LoadEntryDetail(MakeTag("edLE"), 0, nullptr, 10, kHostInterfaceVersion);
}

// ---- Position and identity ----

EMUSICPOINT TaviEntryPtr::GetMusicPoint() const {
    const EXTGF2005a* frame = tgf.GetTGF();
    // Only a missing frame gives the 0xFFFF point. A handle with a frame but an invalid slot still
    // names the frame's place, with position 0.
    if (!frame) return {utwobyte(0xFFFF), 0, 0, 0};
    return {frame->list, frame->slot, frame->measure, GetStaffEllDur()};
}

fourbyte TaviEntryPtr::StaffEllDurCalculated() const {
    // With mask 0 the combined value must be present in full, so this branch needs both the grace
    // and the voice-2 bit.
    if (HasFlag(kEntryGrace | kEntryVoice2, 0, 0)) {
        const TaviEntryPtr main = MainEntryForGraceNote();
        if (main.IsValid()) return main.GetStaffEllDur();
    }
    return GetStaffEllDur();
}

tbool TaviEntryPtr::HasSameTGF(const TaviEntryPtr& other) const {
    if (!IsValid() || !other.IsValid()) return 0;
    const EXTGF2005a& a = *tgf.GetTGF();
    const EXTGF2005a& b = *other.tgf.GetTGF();
    // Two handles may hold separate copies of one frame, so document, staff, measure and layer are
    // compared instead of frame pointers.
    return tgf.GetDoc() == other.tgf.GetDoc() && a.staff == b.staff && a.measure == b.measure && a.layer == b.layer;
}

tbool TaviEntryPtr::IsSameEntry(const TaviEntryPtr& other) const {
    return IsValid() && other.IsValid() && tgf.GetDoc() == other.tgf.GetDoc() &&
           GetEntryNumber() == other.GetEntryNumber();
}

TaviStaff TaviEntryPtr::Staff() const {
    return tgf.Staff(globalPosition);
}

tbool TaviEntryPtr::HasFlag(ufourbyte value, ufourbyte mask, twobyte secondWord) const {
    if (!IsValid()) return 0;
    const ufourbyte word = secondWord ? ufourbyte(GetEntry()->flags2) : ufourbyte(GetEntry()->flags);
    // A zero mask requires all the bits of value. A mask wider than value also requires bits to be
    // clear: value 0x2 with mask 0x6 matches only when 0x2 is set and 0x4 is not.
    return value == ((mask ? mask : value) & word);
}

// ---- Changes to the entry record ----

void TaviEntryPtr::MakeRest() {
    EXENTRY* entry = GetEntry();
    if (!entry) return;
    entry->flags = (entry->flags & 0x3EFFFFFFu) | kEntryMadeByFramework | kEntryMadeRest;
    // Zeroes every byte from noteCount up to elapsed, so the notes go while position and played
    // duration stay. The range follows the member order of EXENTRY: a field placed between those
    // two is wiped as well.
    std::memset(reinterpret_cast<uint8_t*>(entry) + offsetof(EXENTRY, noteCount), 0,
                offsetof(EXENTRY, elapsed) - offsetof(EXENTRY, noteCount));
}

void TaviEntryPtr::AddAugDot() {
    EXENTRY* entry = GetEntry();
    if (!entry) return;
    const twobyte duration = entry->duration;
    // Each call fills in the next lower bit: 1024 becomes 1536, and a second call makes it 1792.
    entry->duration = twobyte(duration | (duration >> 1));
}

twobyte TaviEntryPtr::NumAugDots() const {
    const fourbyte duration = GetDuration();
    // A duration with k dots is a multiple of 2^(k+1) - 1. The largest unit must be tried first:
    // 3840 is 15 x 256 and has three dots, but it also divides by 3, which would give one.
    for (int n = 15; n >= 2; --n) {
        const fourbyte unit = (fourbyte(1) << n) - 1;
        if (duration >= unit && duration % unit == 0) return twobyte(n - 1);
    }
    return 0;
}

twobyte TaviEntryPtr::NumFlags() const {
    const fourbyte duration = GetDuration();
    for (int i = 0; i <= 9; ++i)
        if ((2 << i) > duration) return twobyte(10 - i);
    return 0;
}

void TaviEntryPtr::CopyEntry(const TaviEntryPtr& source) {
    EXENTRY* target = GetEntry();
    const EXENTRY* from = source.GetEntry();
    if (!target || !from || target == from) return;
    // The first four bytes stay the target's own. The 140 bytes after them are replaced, up to and
    // including the played duration at +140, so the target's global values are stale until
    // InitGlobalEDUValues runs.
    std::memcpy(reinterpret_cast<uint8_t*>(target) + 4, reinterpret_cast<const uint8_t*>(from) + 4, 140);
}

void TaviEntryPtr::CopyEFBits(const TaviEntryPtr& source, ufourbyte bits) {
    EXENTRY* entry = GetEntry();
    if (!entry || !source.IsValid()) return;
    // A single matching bit in the source is enough to set the whole group: with bits 0x6 and a
    // source holding only 0x2, the target gets 0x6.
    if (source.GetFlags() & bits)
        entry->flags = entry->flags | bits;
    else
        entry->flags = entry->flags & ~bits;
}

void TaviEntryPtr::MatchTieEnds(const TaviEntryPtr& source) {
    EXENTRY* entry = GetEntry();
    if (!entry || !source.IsValid()) return;
    // Notes are paired by index, not by pitch, and notes beyond the shorter entry keep their
    // flags.
    const twobyte count = std::min(GetNoteCount(), source.GetNoteCount());
    for (twobyte i = 0; i < count; ++i) {
        const ufourbyte from = source.GetEntry()->notes[i].flags;
        const ufourbyte to = entry->notes[i].flags;
        entry->notes[i].flags = (to & ~kNoteTieEnd) | (from & kNoteTieEnd);
    }
}

tbool TaviEntryPtr::IsAllTieEnds() const {
    if (!IsNote()) return 0;
    const twobyte count = GetNoteCount();
    for (twobyte i = 0; i < count; ++i)
        if (!(GetEntry()->notes[i].flags & kNoteTieEnd)) return 0;
    return 1;
}

void TaviEntryPtr::MergeNotes(const TaviEntryPtr& other) {
    if (!IsNote() || !other.IsNote()) return;
    EXENTRY* entry = GetEntry();
    const twobyte have = GetNoteCount();
    // Only as many notes are taken as there is room for; the rest are dropped. They are appended
    // without sorting or a check for equal pitches.
    const twobyte added = std::min<twobyte>(other.GetNoteCount(), twobyte(kMaxNotesPerEntry - have));
    for (twobyte i = 0; i < added; ++i) {
        EXNOTE note = other.GetEntry()->notes[i];
        // The copied ID belongs to a note of the other entry, so it is cleared instead of
        // appearing twice.
        note.noteID = 0;
        entry->notes[have + i] = note;
    }
    entry->noteCount = twobyte(have + added);
}

tbool TaviEntryPtr::SetAllNoteheadsTo(twobyte notehead) {
    // Notehead characters run above 0x7FFF (private-use music symbols): never sign-extended.
    const ufourbyte character = utwobyte(notehead);
    const twobyte count = GetNoteCount();
    for (twobyte note = 0; note < count; ++note)
        if (!TaviNotePtr(note, *this).SetNoteheadTo(character)) return 0;
    return 1;
}

tbool TaviEntryPtr::FreezeStemDir(twobyte direction) {
    EXENTRY* entry = GetEntry();
    if (!entry) return 0;
    // Direction 2 freezes the stem down by clearing the up bit, and 1 freezes it up. Other values
    // change nothing and answer 0.
    if (direction == 2) {
        entry->flags = (entry->flags & ~(kEntryFreezeStem | kEntryStemUp)) | kEntryFreezeStem;
        return 1;
    }
    if (direction == 1) {
        entry->flags = entry->flags | kEntryFreezeStem | kEntryStemUp;
        return 1;
    }
    return 0;
}

tbool TaviEntryPtr::Delete() {
    if (!IsValid()) return 0;
    tbool deleted;
    {
        // The inner block ends this switch before the handle is replaced, since a null handle
        // takes the document that is current at that moment.
        TaviDocSwitch current(tgf.GetDoc());
        deleted = TaviUtil::ZEPH_DeleteEXENTRY(tgf.GetTGF(), slot, 1, kHostInterfaceVersion);
    }
    if (!deleted) return 0;
    *this = TaviEntryPtr();
    return 1;
}

// Wraps the host's delete so that the remaining notes keep their spelling: it records displacement
// and alteration first, lets the host delete, then puts back what the host changed.
tbool TaviUtil::ZEPH_DeleteEXENTRY(EXTGF2005a* frame, twobyte first, twobyte count, ufourbyte version) {
    struct Spelling {
        twobyte displacement;
        twobyte alteration;
    };
    // The spelling of every note of every entry before the host deletes.
    std::vector<std::array<Spelling, kMaxNotesPerEntry>> saved;
    const twobyte before = frame && frame->entries ? std::max<twobyte>(frame->count, 0) : twobyte(0);
    for (twobyte slot = 0; slot < before; ++slot) {
        // Every note position is recorded whatever the note count, so a later lookup by note index
        // always finds an element.
        std::array<Spelling, kMaxNotesPerEntry> notes{};
        for (int i = 0; i < kMaxNotesPerEntry; ++i)
            notes[size_t(i)] = {frame->entries[slot].notes[i].displacement, frame->entries[slot].notes[i].alteration};
        saved.push_back(notes);
    }
    const tbool result = FX_DeleteEXENTRY(frame, first, count, version);
    const twobyte after = frame && frame->entries ? std::max<twobyte>(frame->count, 0) : twobyte(0);
    for (twobyte slot = 0; slot < after; ++slot) {
        // Maps a slot after the delete to its old one. With two entries removed from slot 3, slots
        // 0 to 2 map to themselves and slot 3 maps to old slot 5.
        const int earlier = slot < first ? slot : slot + count;
        if (earlier < 0 || size_t(earlier) >= saved.size()) continue;
        EXENTRY& entry = frame->entries[slot];
        const twobyte notes = std::clamp<twobyte>(entry.noteCount, 0, kMaxNotesPerEntry);
        for (twobyte i = 0; i < notes; ++i) {
            const Spelling spelling = saved[size_t(earlier)][size_t(i)];
            // A changed displacement is what triggers the restore, and then both values are put
            // back together. A difference in alteration alone is left as the host set it.
            if (entry.notes[i].displacement == spelling.displacement) continue;
            entry.notes[i].displacement = spelling.displacement;
            entry.notes[i].alteration = spelling.alteration;
        }
    }
    return result;
}

// ---- Notes and voices ----

twobyte TaviEntryPtr::NoteSlot(twobyte noteID) const {
    const twobyte count = GetNoteCount();
    for (twobyte i = 0; i < count; ++i)
        if (GetEntry()->notes[i].noteID == noteID) return i;
    return -1;
}

twobyte TaviEntryPtr::EquivalentNoteID(const TaviEntryPtr& other, twobyte noteID) const {
    const twobyte index = other.NoteSlot(noteID);
    const twobyte count = GetNoteCount();
    // No answer for an entry without notes: there is no note to stand for the other's.
    if (index < 0 || count == 0) return 0;
    // An index beyond this entry's notes falls back to its last note: index 3 against an entry of
    // two notes gives the ID at index 1.
    return GetEntry()->notes[std::min<twobyte>(index, twobyte(count - 1))].noteID;
}

twobyte TaviEntryPtr::EqualNoteSlot(const TaviNotePtr& note, ufourbyte noteFlags) const {
    if (!IsNote() || !note.IsValid()) return -1;
    TaviDocSwitch current(tgf.GetDoc());
    twobyte wantAlteration = 0;
    const twobyte wanted = note.TCDNormalConcert(&wantAlteration);
    const twobyte count = GetNoteCount();
    for (twobyte i = 0; i < count; ++i) {
        const TaviNotePtr candidate(i, *this);
        twobyte alteration = 0;
        // Both parts of the concert pitch must agree, so the same staff step with another
        // alteration does not match.
        if (candidate.TCDNormalConcert(&alteration) != wanted || alteration != wantAlteration) continue;
        // One of the asked flags is enough. A note without any is passed over, and a later note of
        // equal pitch can still match.
        if (noteFlags && !(GetEntry()->notes[i].flags & noteFlags)) continue;
        return i;
    }
    return -1;
}

twobyte TaviEntryPtr::V1V2StemDirection() const {
    if (!tgf.GetTGF()) return 99;
    // Zero means the entry takes no part in a voice pair. Otherwise the stem bit decides: 1 for
    // up, 2 for down.
    if (!(GetFlags() & (kEntryVoice2 | kEntryLaunchesVoice2))) return 0;
    return (GetFlags() & kEntryStemUp) ? 1 : 2;
}

twobyte TaviEntryPtr::AltNotationType() const {
    if (!IsValid()) return 0;
    const TaviStaff staff = Staff();
    // The staff names one layer for its alternate notation; entries in other layers get 0.
    return staff.AltNotationLayer() == tgf.GetTGF()->layer ? staff.AltNotationType() : twobyte(0);
}

tbool TaviEntryPtr::IsEqual(const TaviEntryPtr& other, twobyte mode) const {
    if (!IsValid() || !other.IsValid()) return 0;
    // Mode 0 compares the entry records as well as the notes; other modes go straight to the
    // notes.
    if (mode == 0) {
        const EXENTRY& a = *GetEntry();
        const EXENTRY& b = *other.GetEntry();
        // The exclusive-or leaves a 1 wherever the flags differ, and the mask picks the
        // differences that count.
        if (a.duration != b.duration || ((a.flags ^ b.flags) & 0xC0888000u) ||
            ((a.flags2 ^ b.flags2) & kEntry2Compared) || a.elapsed != b.elapsed || a.actual != b.actual)
            return 0;
        const twobyte type = AltNotationType();
        if (type != other.AltNotationType()) return 0;
        // Under alternate notation type 2 the notes are not compared, so entries with different
        // pitches can be equal.
        if (type == 2) return 1;
    }
    const twobyte count = GetNoteCount();
    if (count != other.GetNoteCount()) return 0;
    for (twobyte i = 0; i < count; ++i)
        if (!TaviNotePtr(i, *this).IsEqual(TaviNotePtr(i, other), mode)) return 0;
    return 1;
}

tbool TaviEntryPtr::IsVisible() const {
    // The entry's own hidden flag settles the question before the staff is asked about the layer.
    if (!IsValid() || (GetFlags() & kEntryHidden)) return 0;
    return Staff().IsLayerVisible(tgf.GetTGF()->layer);
}
