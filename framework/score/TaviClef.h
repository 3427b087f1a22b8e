// Clefs: one clef definition (TaviClef, 'gbcf'), all definitions as one array (TaviClefArrayRaw,
// 'ot95'), and one clef change of a staff in a measure (TaviClefChange, 'otCE').
//
// A cell record (TaviGfhold) holds either a plain clef at the start of its measure or, with
// kGfholdClefList, the number of a mid-measure clef list: the run of 'otCE' records {list, inci},
// incidence 0 the clef at the start of the measure (position 0), the following incidences the
// changes inside it. Positions in a list are on the document's common time line (the measure's
// duration on staff 0); Staff2GlobalEDU and Global2StaffEDU convert from and to the staff's own.
//
// A TaviClefChange is bound to one staff and measure; Init reads the cell again and so decides
// whether the item addresses a list (cmper = the list number) or the cell's plain clef (cmper
// 0xFFFF, incidence 0 made up from the cell on Load). Committing a change inside a measure turns
// the cell's plain clef into a list; deleting the last change inside it turns the list back into
// a plain clef.
#pragma once

#include "host/cells.h"
#include "host/clefs.h"
#include "host/tags.h"
#include "markings/TaviFont.h"
#include "records/TaviEnigmaPref.h"
#include "records/TaviEnigmaVarLen.h"
#include "records/TaviGfhold.h"
#include "records/TaviMeasOther.h"

class TaviClef : public TaviPrefTemplate<EDTClefDef2012, tag::Clef> {
public:
    // The definition of a clef index; nothing loaded.
    explicit TaviClef(utwobyte index);
    // The clef in force on a staff at a measure and EDU position (staff time), loaded. A clef that
    // cannot be found leaves the pending error of the lookup and the wrapper not loaded.
    TaviClef(twobyte staff, twobyte measure, fourbyte position);

    // The clef's own font when it has one, else the document's default music font (font 0).
    TaviFont CalcFont() const;
    // Whether the clef's character is a G clef of its font (SMuFL or not).
    tbool IsGClef() const;
    // Writes the definition into the document's array of definitions (TaviClefArrayRaw): an index
    // outside the array leaves TaviAppError "Array element out of range" and answers 0.
    tbool Save() override;
    // The record copy, keeping this clef's shape.
    tbool CopyButSaveIDs(const void* source, fourbyte n) override;
    // Dependents in a serialization: 2 the shape of a shape clef (else shape 0), 3 the name of the
    // clef's own font, 4 one zero byte. Reading them back takes the shape as a new (or the same
    // existing) shape of this document and the font by name; blobs of layouts up to 0x10FFFFFF
    // carry no dependents (TaviSerialVersionFinaleError).
    fourbyte GetSerializedDependentStruct(twobyte n, utwobyte version, void* out, fourbyte size) const override;
    tbool PutSerializedDependentStruct(twobyte n, utwobyte version, const void* in, fourbyte size) override;

    utwobyte Index() const { return cmper1; }
    // The staff position (steps from the top line) of pitch value 0 under this clef.
    twobyte MiddleCPos() const { return middleCPos; }
};

// Every clef definition of the document as one array of 20-byte elements.
class TaviClefArrayRaw : public TaviEnigmaVarArrayTemplate<EDTClefDef2012> {
public:
    TaviClefArrayRaw();
};

class TaviClefChange : public TaviMeasOtherTemplate<EDTClefExtra, tag::ClefChange, 0, MEAS_OTHER_FLAG_FIELD_0> {
public:
    // The cmper of an item whose cell has no list.
    static constexpr utwobyte kNoList = 0xFFFF;

    // A change of staff in measure, bound to region and cache (both may be null), at inci.
    TaviClefChange(const TaviRegion* region, TaviEnigmaCache* cache, twobyte staff, twobyte measure, twobyte inci);

    // ---- Record operations ----

    // The record's Init, the document's clef-change percent, then LoadClefCmper.
    void Init(twobyte inci) override;
    // With a list the record (host or bound cache); without one incidence 0 made up from the cell.
    tbool Load() override;
    tbool Commit() override;
    tbool Delete() override;
    // Without a list Load; with one the highest incidence that exists.
    tbool LoadLastInci() override;
    // Incidence 0 (the clef at the start of the measure) is never empty.
    tbool IsEmpty() const override;
    tbool IsCacheable() const override;
    tbool CacheThis(TaviEnigmaCache& cache, twobyte withDependents, twobyte noUpdate) override;
    // The effective cell.
    tbool CacheDependentStructs(TaviEnigmaCache& cache) override;

    // ---- Measure-attached item ----

    twobyte MeasNum() const override { return measure; }
    void SetMeasNum(twobyte value) override;
    twobyte InstNum() const override { return staff; }
    fourbyte EDUStartPos() const override { return position; }
    // source must be a clef change; the same clef index.
    tbool IsSameMeasOther(const TaviMeasOther& source, fourbyte fudge) const override;
    // Takes source's clef at its place in this item's region (see the source file).
    tbool CopyMeasOtherAttributes(const TaviMeasOther& source, fourbyte offset, tbool found, tbool forceCopy) override;
    // The clef-change part of the region: from source up to just before the staff's next change.
    tbool GetTargetRegion(const TaviMeasOther& source, fourbyte offset, TaviRegion& out) const override;
    // Whether the measure shows a clef of its own here (see the source file).
    tbool MeasHasThisOther(const TaviMeas& meas) const override;
    tbool SkipOnCopyTo() const override;
    tbool SkipOnClear() const override;
    tbool SkipOnRelink() const override;

    // ---- Clef changes ----

    // Reads the effective cell and sets the cmper and the cell members from it.
    void LoadClefCmper();
    // The cell of this staff for this measure, or the nearest earlier one that exists, or one made
    // up from the staff's first clef. Always 1.
    tbool LoadEffectiveGfhold(TaviGfhold& cell) const;
    // Positions between the staff's time and the common time line, rounded to the nearest EDU.
    fourbyte Staff2GlobalEDU(fourbyte staffPosition) const;
    fourbyte Global2StaffEDU(fourbyte globalPosition) const;
    // Loads the change in force at a staff position of this measure.
    tbool LoadEffectiveAt(fourbyte staffPosition);
    // Loads the change inside the measure with the smallest position after position.
    tbool LoadNextMidMeasClefChange(fourbyte globalPosition);
    // Turns this item into the staff's next clef change after 'after' (up to the region's end).
    tbool LoadNextClefChange(const TaviClefChange& after);

    bool HasList() const { return cmper1 != kNoList; }
    utwobyte CellClef() const { return cellClef; }
    utwobyte CellFlags() const { return cellFlags; }
    twobyte CellPercent() const { return cellPercent; }

private:
    // The document whose measure durations and records this item reads (the cache's source).
    TaviDoc SourceDoc() const;
    // Whether the measure's cell exists (through the bound cache when bound).
    bool LoadCell(TaviGfhold& cell) const;
    // A working change of the same staff and measure, region and cache.
    TaviClefChange Working() const;
    // The clef in force at the end of the previous measure; false when there is none.
    bool ClefAtEndOfPreviousMeasure(twobyte& clef, twobyte& percent) const;
    // Commit steps (see the source file).
    tbool CommitWithoutList();
    tbool CommitStartClef(TaviGfhold& cell);
    tbool StartList(TaviGfhold& cell);
    tbool InsertIntoList();
    // Moves the list's incidences from this change's incidence to lastInci up by one.
    tbool ShiftTailUp(twobyte lastInci) const;
    tbool DissolveList();
    tbool DeleteStartClef();
    // Carries the clef into the following measures' start clefs (CopyMeasOtherAttributes).
    void CarryForward(twobyte lastMeasure) const;

    twobyte staff = 0;       // the staff (InstNum)
    twobyte measure = 0;     // the measure (MeasNum)
    utwobyte cellClef = 0;   // clef of the effective cell; 0xFFFF when the cell holds a list
    utwobyte cellFlags = 0;  // its kGfhold... flags
    twobyte cellPercent = 0; // its clef percent
};
