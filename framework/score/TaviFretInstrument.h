// TaviFretInstrument: the instrument of a tab staff ('O\x15fI', keyed by the fret instrument id),
// and the shape-note records of staves and staff styles (TaviShapeNotesBase and its classes).
#pragma once

#include "host/instruments.h"
#include "host/tags.h"
#include "records/TaviOther.h"

class TaviFretInstrument : public TaviOtherTemplate<EDTFretInstrument25_3, tag::FretInstrument> {
public:
    // The instrument id (0xFFFF: none yet), nothing loaded.
    explicit TaviFretInstrument(utwobyte id) : TaviOtherTemplate(id, 0) {}

    // The instrument with the next id: the records kept beside the instruments ('otfI') are
    // walked from this id until one of another id; that instrument is loaded. False after the last.
    tbool LoadNext() override;
};

// A shape-note record (T = EDTShapeNotes2012 or EDTShapeNoteAttributes); the owner sets the tag.
// cmper1 = the staff or staff style, cmper2 = 0 double whole, 1 whole, 2 half, 3 quarter, 4 the
// attributes.
template <class T> class TaviShapeNotesBase : public TaviDetailTemplate<T, 0> {
public:
    TaviShapeNotesBase(utwobyte owner, utwobyte value) : TaviDetailTemplate<T, 0>(owner, value, 0) {}

    // No owner yet (cmper1 0xFFFF), then Init (0).
    void InitNew(twobyte) override {
        this->cmper1 = TaviEnigmaData::kNewRecord;
        this->Init(0);
    }
    // The record is written under its fixed numbers (saved over the stored one, else created at
    // that key). Without an owner: TaviCreateEDataFailed and false.
    tbool Create() override;
};

class TaviShapeNoteDoubleWhole : public TaviShapeNotesBase<EDTShapeNotes2012> {
public:
    explicit TaviShapeNoteDoubleWhole(utwobyte owner) : TaviShapeNotesBase(owner, 0) {}
};
class TaviShapeNoteWhole : public TaviShapeNotesBase<EDTShapeNotes2012> {
public:
    explicit TaviShapeNoteWhole(utwobyte owner) : TaviShapeNotesBase(owner, 1) {}
};
class TaviShapeNoteHalf : public TaviShapeNotesBase<EDTShapeNotes2012> {
public:
    explicit TaviShapeNoteHalf(utwobyte owner) : TaviShapeNotesBase(owner, 2) {}
};
class TaviShapeNoteQuarter : public TaviShapeNotesBase<EDTShapeNotes2012> {
public:
    explicit TaviShapeNoteQuarter(utwobyte owner) : TaviShapeNotesBase(owner, 3) {}
};
class TaviShapeNoteAttributes : public TaviShapeNotesBase<EDTShapeNoteAttributes> {
public:
    explicit TaviShapeNoteAttributes(utwobyte owner) : TaviShapeNotesBase(owner, 4) {}
};

extern template class TaviShapeNotesBase<EDTShapeNotes2012>;
extern template class TaviShapeNotesBase<EDTShapeNoteAttributes>;
