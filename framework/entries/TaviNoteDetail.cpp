/*
 * Handles records that belong to single notes although they are stored on the entry: the first two
 * bytes name the note by ID, and the records of all notes share one series of incidences.
 * LoadForNote picks a note's records out of that series; CommitForNote and DeleteForNote change
 * them and keep the flag in the note in step. CopyNoteDetail pairs target notes with source notes
 * through GetSourceNoteSlot, and CopyRecordsOfNote copies the records of each pair. The walks
 * reload the wrapper they run on, so its earlier content is lost.
 */
#include "entries/TaviNoteDetail.h"

#include "records/TaviEnigmaCache.h"
#include "runtime/TaviException.h"
#include "score/TaviDoc.h"

#include <cstring>
#include <memory>

namespace {

// Incidences of one kind on an entry that a walk reads at most (the host's incidence is signed).
constexpr twobyte kMaxInci = 0x7FFF;

// A note handle sharing entry's frame, so that note flags written through it land in that frame.
TaviNotePtr SharedNote(const TaviEntryPtr& entry, twobyte slot) {
    return TaviNotePtr(slot, entry.GetSlot(), entry.GetTGFPtr().GetTGF(), 0);
}

// Equal records but for the note ID.
bool SameContent(const TaviEntryDetail& a, const TaviEntryDetail& b) {
    const fourbyte size = a.DataSize();
    if (size != b.DataSize()) return false;
    // Records this short hold no more than the note ID, so nothing is left that could differ.
    if (size <= 2) return true;
    return std::memcmp(static_cast<const char*>(a.DataBuffer()) + 2, static_cast<const char*>(b.DataBuffer()) + 2,
                       size_t(size - 2)) == 0;
}

} // namespace

// ---- The note ----

twobyte TaviNoteDetail::NoteID() const {
    if (!DataBuffer() || DataSize() <= 1) return 0;
    twobyte id = 0;
    std::memcpy(&id, DataBuffer(), sizeof id);
    return id;
}

void TaviNoteDetail::SetNoteID(twobyte id) {
    if (DataBuffer() && DataSize() > 1) std::memcpy(DataBuffer(), &id, sizeof id);
}

ufourbyte TaviNoteDetail::NoteFlag(twobyte other) const {
    // A kind with two flags uses noteFlag for stem up and noteFlag2 for stem down. With other set
    // the answer is the flag of the opposite direction, which CommitForNote needs to clear it; a
    // kind with one flag has no opposite and gives 0.
    if (!noteFlag2) return other ? 0 : noteFlag;
    const bool up = StemDirection() == 1;
    return (up == (other == 0)) ? noteFlag : noteFlag2;
}

tbool TaviNoteDetail::NoteHasFlag(const TaviNotePtr& note) const {
    return note.HasFlag(NoteFlag(0), noteFlagMask);
}

tbool TaviNoteDetail::NoteNeedsFlag(const TaviNotePtr& note) const {
    // The search reads into a scratch buffer because this wrapper's own record must survive the
    // question.
    std::unique_ptr<char[]> scratch(new char[size_t(DataSize())]);
    return note.LoadNoteData(ExTag(0), scratch.get(), DataSize());
}

// ---- Records of one note ----

tbool TaviNoteDetail::LoadForNote(const TaviNotePtr& note, twobyte nth) {
    if (note.GetNoteSlot() < 0 || !note.GetEntryPtr().GetTGFPtr().GetTGF()) return 0;
    const twobyte id = note.GetNoteID();
    twobyte matches = 0;
    // nth counts only the records of this note. With note IDs 3, 5, 5 along the incidences, nth 1
    // of note 5 is incidence 2. The first missing incidence ends the walk.
    for (twobyte i = 0; i < kMaxInci; ++i) {
        Init(i);
        if (!LoadInWalk()) break;
        if (NoteID() == id && matches++ == nth) return 1;
    }
    Init(-1);
    return 0;
}

tbool TaviNoteDetail::LoadSameDetailForNote(const TaviEntryDetail& source, const TaviNotePtr& note) {
    Init(-1);
    // The flags are asked first, which spares the walk for a note that has no such detail. On
    // success the matching record stays loaded for the caller to change and commit; otherwise the
    // wrapper is left blank.
    if (!EntryHasThisDetail() || !NoteHasFlag(note)) return 0;
    for (twobyte nth = 0; nth < kMaxInci && LoadForNote(note, nth); ++nth)
        if (IsSame(source)) return 1;
    Init(-1);
    return 0;
}

tbool TaviNoteDetail::CommitForNote(TaviNotePtr& note) {
    // A record that was loaded and has since been emptied is deleted instead of being written as a
    // blank one.
    if (IsEmpty() && loaded) {
        if (!Delete(entry)) return 0;
        ClearNoteFlagsForNote(note);
        return 1;
    }
    if (!IsEmpty()) {
        // The ID must be in place before the commit, since it is the only link from the record to
        // its note.
        if (note.IsValid()) SetNoteID(note.GetNoteID());
        if (!Commit(entry)) return 0;
    } else if (!flagAlone) {
        // Nothing to write, and a flag that stands for a record (a cross-staff note) would name
        // a record the note does not have; only a flag that is the detail by itself is set.
        return 1;
    }
    // Old flags are removed before the new one is set. For a kind with two flags, the flag of the
    // other stem direction goes too, so that the note does not carry both.
    ufourbyte flags = note.GetNote().flags & ~noteFlagMask;
    if (noteFlag2) flags &= ~NoteFlag(1);
    note.SetFlags(flags | NoteFlag(0));
    return 1;
}

tbool TaviNoteDetail::DeleteForNote(TaviNotePtr& note) {
    // The deletion has to come first: clearing the flags looks for remaining records of the note,
    // and this one would otherwise keep them set.
    if (!Delete(entry)) return 0;
    ClearNoteFlagsForNote(note);
    return 1;
}

void TaviNoteDetail::ClearNoteFlagsForNote(TaviNotePtr& note) const {
    // Another record of the same kind on the note keeps the flag, and flags marked flagOwned are
    // left alone.
    if (flagOwned || !note.IsValid() || NoteNeedsFlag(note)) return;
    note.SetFlags(note.GetNote().flags & ~(noteFlag | noteFlag2 | noteFlagMask));
}

tbool TaviNoteDetail::ClearNoteFlags(TaviEntryPtr& target) {
    if (flagOwned) return 0;
    tbool cleared = 0;
    for (twobyte slot = 0; slot < target.GetNoteCount(); ++slot) {
        TaviNotePtr note = SharedNote(target, slot);
        if (!NoteHasFlag(note)) continue;
        // ClearNoteFlagsForNote may decide to keep the flags, so the result comes from comparing
        // the flag word before and after.
        const ufourbyte before = note.GetNote().flags;
        ClearNoteFlagsForNote(note);
        if (note.GetNote().flags != before) cleared = 1;
    }
    return cleared;
}

// ---- Entry-detail operations ----

tbool TaviNoteDetail::IsSame(const TaviEntryDetail& other) const {
    const auto* detail = dynamic_cast<const TaviNoteDetail*>(&other);
    // Only the note ID is compared, not the content. A detail of another class is simply not the
    // same; no error is raised.
    return detail && detail->NoteID() == NoteID();
}

tbool TaviNoteDetail::CopyAttributes(const TaviEntryDetail& source, twobyte found) {
    // The base copy brings the source's ID, which names a note of the source entry, so the own ID
    // is put back afterwards.
    const twobyte id = NoteID();
    TaviEntryDetail::CopyAttributes(source, found);
    SetNoteID(id);
    return 1;
}

tbool TaviNoteDetail::IsEmpty() const {
    const fourbyte size = DataSize();
    if (!DataBuffer() || size <= 2) return 1;
    const auto* bytes = static_cast<const unsigned char*>(DataBuffer());
    // The scan starts after the note ID, so a record that only names its note is still empty.
    for (fourbyte i = 2; i < size; ++i)
        if (bytes[i]) return 0;
    return 1;
}

// ---- Copies note by note ----

twobyte TaviNoteDetail::CountForNote(const TaviNotePtr& note) {
    twobyte count = 0;
    // The flag is part of the condition, so a note without it counts 0 even if records with its ID
    // exist. The final, failing LoadForNote leaves the wrapper blank.
    while (count < kMaxInci && NoteHasFlag(note) && LoadForNote(note, count))
        ++count;
    return count;
}

tbool TaviNoteDetail::AreAllTheSame() const {
    if (!entry.GetTGFPtr().GetTGF()) return 0;
    const TaviNotePtr first = Note(0);
    // If the first note lacks the detail the answer is 0, even when no other note has it either.
    if (!NoteHasFlag(first)) return 0;
    // Records are compared apart from their note IDs, which differ from note to note.
    std::unique_ptr<TaviNoteDetail> own(static_cast<TaviNoteDetail*>(Clone()));
    // Counting and loading overwrite the wrapper they run on, so two clones do the reading and
    // this record stays untouched.
    std::unique_ptr<TaviNoteDetail> other(static_cast<TaviNoteDetail*>(Clone()));
    const twobyte count = own->CountForNote(first);
    for (twobyte slot = 1; slot < entry.GetNoteCount(); ++slot) {
        const TaviNotePtr note = Note(slot);
        if (!NoteHasFlag(note) || other->CountForNote(note) != count) return 0;
        for (twobyte nth = 0; nth < count; ++nth) {
            if (!own->LoadForNote(first, nth) || !other->LoadForNote(note, nth)) return 0;
            // Records are compared pairwise in incidence order: the same two records in reverse
            // order on another note make the notes different.
            if (!SameContent(*own, *other)) return 0;
        }
    }
    return 1;
}

twobyte TaviNoteDetail::GetSourceNoteSlot(const TaviNoteDetail& source, twobyte slot, twobyte byPitch) const {
    // When all source notes carry the same details, the first one can serve every target note,
    // even if the target has more notes than the source.
    if (source.AreAllTheSame()) return 0;
    if (!byPitch) return slot;
    const TaviNotePtr own = Note(slot);
    twobyte ownAlteration = 0;
    const twobyte ownValue = own.TCDNormalConcert(&ownAlteration);
    const twobyte ownShown = own.EffectiveAlteration();
    const TaviEntryPtr& from = source.GetEntry();
    for (twobyte s = 0; s < from.GetNoteCount(); ++s) {
        const TaviNotePtr candidate(s, from);
        twobyte alteration = 0;
        const twobyte value = candidate.TCDNormalConcert(&alteration);
        // The pitch must agree in value, alteration and shown alteration. The first match wins, so
        // of two equal source notes the lower slot is used; without a match the result is -1 and
        // the target note is skipped.
        if (value == ownValue && alteration == ownAlteration && candidate.EffectiveAlteration() == ownShown) return s;
    }
    return -1;
}

tbool TaviNoteDetail::CopyNoteDetail(TaviEntryDetail& source, TaviEntryPtr& target, twobyte create, twobyte byPitch,
                                     twobyte newDependents, twobyte* created) {
    const bool allow = create || CreateWhenCopyingAttributesOnly();
    auto* from = dynamic_cast<TaviNoteDetail*>(&source);
    if (!from)
        return TaviAppError("tbool TaviNoteDetail::CopyNoteDetail(TaviEntryDetail &, TaviEntryPtr &, const tbool, "
                            "const tbool, const tbool, tbool *)",
                            "dynamic_cast failed.")
            .Raise();
    // With no record on the source entry there is nothing to copy, except for kinds whose flag can
    // stand alone: their notes may be flagged without any record.
    if (!from->EntryHasThisDetail() && (!flagAlone || flagOwned)) return 1;
    if (!allow && !EntryHasThisDetail()) return 1;
    for (twobyte slot = 0; slot < target.GetNoteCount(); ++slot) {
        const twobyte s = GetSourceNoteSlot(*from, slot, byPitch);
        if (s < 0) continue;
        // When slots are paired by position, a source with 2 notes serves target slots 0 and 1,
        // and slot 2 ends the loop, since later slots would lie beyond the source too.
        if (!from->entry.IsValid() || s >= from->entry.GetNoteCount()) break;
        TaviNotePtr targetNote = SharedNote(target, slot);
        // A flagOwned kind does not set out to flag notes itself, so only notes that already have
        // the flag receive records.
        if (flagOwned && !NoteHasFlag(targetNote)) continue;
        TaviNotePtr sourceNote = from->Note(s);
        if (!CopyRecordsOfNote(*from, sourceNote, targetNote, allow, newDependents, created)) return 0;
    }
    return 1;
}

tbool TaviNoteDetail::CopyRecordsOfNote(TaviNoteDetail& source, TaviNotePtr& sourceNote, TaviNotePtr& targetNote,
                                        bool allow, twobyte newDependents, twobyte* created) {
    for (twobyte nth = 0; nth < kMaxInci; ++nth) {
        const bool sourceLoaded = source.LoadForNote(sourceNote, nth);
        // For a flagAlone kind, a flagged source note gets a pass without a record, so that a flag
        // with no record behind it still reaches the target.
        if (!sourceLoaded && (!flagAlone || !source.NoteHasFlag(sourceNote))) break;
        const bool found = LoadSameDetailForNote(source, targetNote);
        // Without leave to create, a source record with no counterpart on the target is passed
        // over, and the next one is tried.
        if (!allow && !found) {
            if (!sourceLoaded) break;
            continue;
        }
        if (sourceLoaded) CopyAttributes(source, found);
        // Dependents are copied only for a new record from a cached source. This comes after
        // CopyAttributes, which would overwrite references set here, and before the commit, so
        // that the changed record is the one written.
        if (!found && source.IsFromCache() && !CopyDependentStructs(source, *source.entry.GetCache(), newDependents))
            return TaviAppError("TaviNoteDetail::CopyNoteDetail", "CopyDependentStructs() failed.").Raise();
        if (!CommitForNote(targetNote)) return 0;
        if (!found && created) *created = 1;
        // The pass without a record is the last one; going on would repeat it up to kMaxInci.
        if (!sourceLoaded) break;
    }
    return 1;
}

// ---- The small note details ----

tbool TaviCrossStaff::CopyAttributes(const TaviEntryDetail& source, twobyte found) {
    const auto* from = dynamic_cast<const TaviCrossStaff*>(&source);
    if (!from)
        return TaviAppError("virtual tbool TaviCrossStaff::CopyAttributes(const TaviEntryDetail &, const tbool)",
                            "dynamic_cast failed.")
            .Raise();
    TaviNoteDetail::CopyAttributes(source, found);
    // The base copy has just brought the source's staff number, which need not fit the target, so
    // it is replaced by the staff at the same distance.
    targetStaff = SameInstrument(*from);
    return 1;
}

twobyte TaviCrossStaff::SameInstrument(const TaviCrossStaff& source) const {
    const EXTGF2005a* sourceFrame = source.entry.GetTGFPtr().GetTGF();
    const EXTGF2005a* ownFrame = entry.GetTGFPtr().GetTGF();
    if (!sourceFrame || !ownFrame) return 0;
    const TaviDoc& sourceDoc = source.entry.GetTGFPtr().GetDoc();
    const TaviDoc& ownDoc = entry.GetTGFPtr().GetDoc();
    twobyte distance = 0;
    {
        // Staff slots are looked up with their own document current. The inner block ends this
        // switch before the other document is made current.
        TaviDocSwitch current(sourceDoc);
        distance = twobyte(sourceDoc.InstToSlot(source.targetStaff, 0) - sourceDoc.InstToSlot(sourceFrame->staff, 0));
    }
    TaviDocSwitch current(ownDoc);
    // The distance is kept in slots, not staff numbers. If the source frame is in slot 3 and its
    // note is shown in slot 4, the distance is 1, and a copy from a frame in slot 6 is shown on
    // the staff in slot 7.
    return ownDoc.SlotToInst(twobyte(ownDoc.InstToSlot(ownFrame->staff, 0) + distance), 0);
}

namespace {

// The target document's number for a record's own font (0 when the source has none).
template <class Record> void MapOwnFont(Record& record, const Record& source, utwobyte bit, const TaviDoc& sourceDoc) {
    if (!(record.flags & bit)) return;
    const utwobyte font = (source.flags & bit) ? utwobyte(source.fontID) : utwobyte(0);
    // The font number is looked up in the current document, so the target must be current when
    // attributes are copied.
    record.fontID = twobyte(TaviDoc::Current().GetTargetFontID(font, sourceDoc.GetDocumentID()));
}

bool ModsEmpty(const unsigned char* bytes, int16_t percent) {
    // A percent of 0 and the default percent both count as unchanged; any other value is content
    // by itself.
    if (percent != 0 && percent != kModsDefaultPercent) return false;
    // The bytes before 4, the note ID among them, do not count here; a single nonzero byte from 4
    // to 19 makes the record count as filled.
    for (int i = 4; i < 20; ++i)
        if (bytes[i]) return false;
    return true;
}

} // namespace

void TaviAccidentalMods::Init(twobyte incidence) {
    TaviNoteDetTemplate::Init(incidence);
    // Set after the base has initialised the record, so that a new record starts at the default
    // size.
    percent = kModsDefaultPercent;
}

tbool TaviAccidentalMods::IsEmpty() const {
    // The general test takes any nonzero byte after the note ID for content, so it could not treat
    // a default percent as empty.
    return ModsEmpty(static_cast<const unsigned char*>(DataBuffer()), percent);
}

tbool TaviAccidentalMods::CopyAttributes(const TaviEntryDetail& source, twobyte found) {
    // The copy has to come first: it brings the flag word, whose font bit MapOwnFont tests, and
    // the source's font number, which is then replaced.
    TaviNoteDetail::CopyAttributes(source, found);
    if (const auto* from = dynamic_cast<const TaviAccidentalMods*>(&source))
        MapOwnFont<EDTAccidentalMods2012>(*this, *from, kAccidentalModsFont, from->entry.GetTGFPtr().GetDoc());
    return 1;
}

void TaviNoteheadMods::Init(twobyte incidence) {
    TaviNoteDetTemplate::Init(incidence);
    // LoadForNote initialises the record on each step of its walk, so a note without a notehead
    // record also ends up with the default percent.
    percent = kModsDefaultPercent;
}

tbool TaviNoteheadMods::IsEmpty() const {
    // CommitForNote relies on this answer to delete a notehead record that has been set back to
    // its defaults.
    return ModsEmpty(static_cast<const unsigned char*>(DataBuffer()), percent);
}

tbool TaviNoteheadMods::CopyAttributes(const TaviEntryDetail& source, twobyte found) {
    // As with accidentals, the font is mapped after the copy; mapped earlier, it would be
    // overwritten by the source's number.
    TaviNoteDetail::CopyAttributes(source, found);
    if (const auto* from = dynamic_cast<const TaviNoteheadMods*>(&source))
        MapOwnFont<EDTNoteheadMods2012>(*this, *from, kNoteheadModsFont, from->entry.GetTGFPtr().GetDoc());
    return 1;
}
