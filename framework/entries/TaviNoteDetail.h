// TaviNoteDetail: the base of the records that belong to one note of an entry (note details).
//
// A note detail is an entry detail whose record starts with the ID of its note (EXNOTE::noteID);
// a note may carry several records of one kind, told apart by their order among the entry's
// incidences. Besides the entry flag (kept in step by TaviEntryDetail), a kind may mark its notes
// with a note flag (two, for kinds with an upward and a downward variant). Note flags live in the
// note records of the frame: the caller saves the frame afterwards.
//
//   flag-owned (constructor): the note flag belongs to the note (a tie exists without any
//     record); the detail then only alters notes that carry the flag and never clears it.
//   flag-alone (template value): a note with the note flag counts as carrying the detail even
//     when no record exists.
//
// TaviNoteDetTemplate<T, Tag, Tag2, Flag, Selector, NoteFlag, FlagAlone, Version> binds a record
// structure, its tags, the entry flag and the note flag. The small note details of this family:
//   TaviDotAlts          'eddo'     augmentation dot alterations
//   TaviCrossStaff       'edCD'     the staff a cross-staff note is shown on
//   TaviAccidentalMods   'E\x02Ah'  accidental modifications
//   TaviNoteheadMods     'E\x02cn'  notehead modifications
//   TaviPercNoteCode     'ednC'     percussion note codes
// and the entry detail TaviNoteAlts ('edAS', one record of note alterations per entry).
#pragma once

#include "entries/TaviNotePtr.h"
#include "host/entry_details.h"
#include "host/frames.h"
#include "host/tags.h"
#include "records/TaviEntryDetail.h"

class TaviNoteDetail : public TaviEntryDetail {
public:
    ~TaviNoteDetail() override = default;

    // ---- The note ----

    // The record's first word; 0 without a record of more than one byte.
    twobyte NoteID() const;
    void SetNoteID(twobyte id);
    // The note at slot of the detail's entry.
    TaviNotePtr Note(twobyte slot) const { return TaviNotePtr(slot, entry); }
    // The note flag of the variant matching the entry's stem (other 0) or of the other one (1).
    ufourbyte NoteFlag(twobyte other) const;
    tbool NoteHasFlag(const TaviNotePtr& note) const;
    // Whether a record of the kind still exists for the note.
    tbool NoteNeedsFlag(const TaviNotePtr& note) const;

    // ---- Records of one note ----

    // Loads the nth (from 0) record of the entry that belongs to note.
    tbool LoadForNote(const TaviNotePtr& note, twobyte nth);
    // Loads the record of note that IsSame as source.
    tbool LoadSameDetailForNote(const TaviEntryDetail& source, const TaviNotePtr& note);
    // Writes the record for note (deleting an empty one) and sets the note's flags. An empty record
    // that was never stored writes nothing and sets a flag only when the flag alone is the detail.
    tbool CommitForNote(TaviNotePtr& note);
    tbool DeleteForNote(TaviNotePtr& note);
    void ClearNoteFlagsForNote(TaviNotePtr& note) const;

    // ---- Entry-detail operations ----

    tbool ClearNoteFlags(TaviEntryPtr& target) override;
    // Another note detail with the same note ID.
    tbool IsSame(const TaviEntryDetail& other) const override;
    // The record's bytes; this record's note ID is put back.
    tbool CopyAttributes(const TaviEntryDetail& source, twobyte found) override;
    // Nothing after the note ID.
    tbool IsEmpty() const override;
    tbool CreateWhenCopyingAttributesOnly() const override { return 1; }

    // ---- Copies note by note ----

    // Whether every note of the entry carries the same records as its first note.
    tbool AreAllTheSame() const;
    // The source note whose records go to this entry's note at slot (-1: none).
    twobyte GetSourceNoteSlot(const TaviNoteDetail& source, twobyte slot, twobyte byPitch) const;
    tbool CopyNoteDetail(TaviEntryDetail& source, TaviEntryPtr& target, twobyte create, twobyte byPitch,
                         twobyte newDependents, twobyte* created);

    tbool IsFlagOwned() const { return flagOwned; }

protected:
    TaviNoteDetail(const TaviEntryPtr& owner, ufourbyte version, ufourbyte tag, ufourbyte tag2, ufourbyte flag,
                   twobyte selector, twobyte incidence, ufourbyte noteFlag, ufourbyte noteFlag2, twobyte flagOwned,
                   twobyte flagAlone)
        : TaviEntryDetail(owner, version, tag, tag2, flag, 0, 0, selector, incidence), noteFlag(noteFlag),
          noteFlag2(noteFlag2), flagOwned(flagOwned), flagAlone(flagAlone) {}
    TaviNoteDetail(const TaviNoteDetail&) = default;
    TaviNoteDetail& operator=(const TaviNoteDetail&) = default;

    ufourbyte noteFlag = 0;     // note flag of the (upward) variant; 0 = none
    ufourbyte noteFlag2 = 0;    // the downward variant's note flag; 0 = one variant
    ufourbyte noteFlagMask = 0; // further note flag bits cleared with the flag
    twobyte flagOwned = 0;      // 1: the note flag belongs to the note (see above)
    twobyte flagAlone = 0;      // 1: the note flag alone counts as the detail

private:
    // The number of records of the entry that belong to note.
    twobyte CountForNote(const TaviNotePtr& note);
    // The records of one target note copied from source note s (step 5 of CopyNoteDetail).
    tbool CopyRecordsOfNote(TaviNoteDetail& source, TaviNotePtr& sourceNote, TaviNotePtr& targetNote, bool allow,
                            twobyte newDependents, twobyte* created);
};

template <class T, ufourbyte Tag, ufourbyte Tag2, ufourbyte Flag, twobyte Selector, ufourbyte NoteFlagBit,
          twobyte FlagAlone, ufourbyte Version = kHostInterfaceVersion>
class TaviNoteDetTemplate : public TaviNoteDetail, public T {
public:
    TaviNoteDetTemplate(const TaviEntryPtr& owner, twobyte incidence, twobyte flagOwnedSwitch)
        : TaviNoteDetail(owner, Version, Tag, Tag2, Flag, Selector, incidence, NoteFlagBit, 0, flagOwnedSwitch,
                         FlagAlone),
          T{} {
        Init(incidence);
    }
    // The entry still has a record of the tag at incidence 0.
    tbool EntryNeedsFlag() const override {
        return entry.LoadEntryDetail(tag, 0, nullptr, fourbyte(sizeof(T)), version);
    }
    void* DataBuffer() override { return static_cast<T*>(this); }
    const void* DataBuffer() const override { return static_cast<const T*>(this); }
    fourbyte DataSize() const override { return fourbyte(sizeof(T)); }
};

class TaviDotAlts : public TaviNoteDetTemplate<EDTDotMods, tag::DotAlts, 0, kEntryDotTieMods, 0, 0, 0> {
public:
    explicit TaviDotAlts(const TaviEntryPtr& owner, twobyte incidence = -1)
        : TaviNoteDetTemplate(owner, incidence, 0) {}
    tbool EntryNeedsFlag() const override { return entry.HasSpecialAlts(); }
    TaviEntryDetail* Clone() const override { return new TaviDotAlts(*this); }
};

class TaviCrossStaff
    : public TaviNoteDetTemplate<EDTCrossStaff, tag::CrossStaff, 0, kEntryCrossStaff, 0, kNoteCrossStaff, 0> {
public:
    explicit TaviCrossStaff(const TaviEntryPtr& owner, twobyte incidence = -1)
        : TaviNoteDetTemplate(owner, incidence, 0) {}
    tbool IsEmpty() const override { return targetStaff == 0; }
    // The whole record, the target staff mapped by SameInstrument, this record's note ID kept.
    tbool CopyAttributes(const TaviEntryDetail& source, twobyte found) override;
    // The staff of this document as many slots from this entry's staff as source's target staff
    // lies from source's entry's staff (slots of staff list 0).
    twobyte SameInstrument(const TaviCrossStaff& source) const;
    TaviEntryDetail* Clone() const override { return new TaviCrossStaff(*this); }
};

class TaviAccidentalMods
    : public TaviNoteDetTemplate<EDTAccidentalMods2012, tag::AccidentalMods, 0, kEntryNoteDetails, 0, 0, 0> {
public:
    explicit TaviAccidentalMods(const TaviEntryPtr& owner, twobyte incidence = -1)
        : TaviNoteDetTemplate(owner, incidence, 0) {
        Init(incidence);
    }
    // The base Init, then the default size.
    void Init(twobyte incidence) override;
    // The size is 0 or the default and nothing else is set.
    tbool IsEmpty() const override;
    // The note-detail copy; a font of its own becomes the target document's number for it.
    tbool CopyAttributes(const TaviEntryDetail& source, twobyte found) override;
    tbool EntryNeedsFlag() const override { return entry.HasNoteDetails(); }
    TaviEntryDetail* Clone() const override { return new TaviAccidentalMods(*this); }
};

class TaviNoteheadMods
    : public TaviNoteDetTemplate<EDTNoteheadMods2012, tag::NoteheadMods, 0, kEntryNoteDetails, 0, 0, 0> {
public:
    explicit TaviNoteheadMods(const TaviEntryPtr& owner, twobyte incidence = -1)
        : TaviNoteDetTemplate(owner, incidence, 0) {
        Init(incidence);
    }
    void Init(twobyte incidence) override;
    tbool IsEmpty() const override;
    tbool CopyAttributes(const TaviEntryDetail& source, twobyte found) override;
    tbool EntryNeedsFlag() const override { return entry.HasNoteDetails(); }
    TaviEntryDetail* Clone() const override { return new TaviNoteheadMods(*this); }

    ufourbyte GetNoteheadChar() const { return character; }
    void SetNoteheadCharTo(ufourbyte value) { character = value; }
};

class TaviPercNoteCode : public TaviNoteDetTemplate<EDTPercNoteCode, tag::PercNoteCode, 0, kEntryNoteDetails, 0, 0, 0> {
public:
    explicit TaviPercNoteCode(const TaviEntryPtr& owner, twobyte incidence = -1)
        : TaviNoteDetTemplate(owner, incidence, 0) {}
    tbool EntryNeedsFlag() const override { return entry.HasNoteDetails(); }
    TaviEntryDetail* Clone() const override { return new TaviPercNoteCode(*this); }
};

// The note alterations of an entry: one record, copied even when the source has none.
class TaviNoteAlts : public TaviEntDetTemplate<EDTAlter, tag::NoteAlts, 0, kEntryNoteDetails, 0> {
public:
    explicit TaviNoteAlts(const TaviEntryPtr& owner, twobyte incidence = 0) : TaviEntDetTemplate(owner, incidence) {}
    tbool IsSame(const TaviEntryDetail&) const override { return 1; }
    tbool CopyEvenIfSourceDoesntExist() const override { return 1; }
    tbool CreateWhenCopyingAttributesOnly() const override { return 1; }
    tbool HasOnlyOneInci() const override { return 1; }
    tbool EntryNeedsFlag() const override { return entry.HasNoteDetails(); }
    TaviEntryDetail* Clone() const override { return new TaviNoteAlts(*this); }
};
