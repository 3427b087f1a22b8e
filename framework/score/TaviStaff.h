// TaviStaff: one staff of a document: the host's staff record ('SOIS', layout version 0x12000000)
// with the records that hang on it (name texts, name positions, drum staff).
//
// Built with a measure it is the staff at that point of the score with the staff styles of the
// point applied: a read-only "virtual" staff ('SOSC', key {staff, measure, EDU position}) that
// the host computes; its dependents then follow the host's redirections to a style's records.
//
// Staff positions are in steps: 2 steps between adjacent lines, 0 = the top line of a standard
// staff, positive upwards; 12 EVPU to a step.
#pragma once

#include "host/records_score.h"
#include "host/tags.h"
#include "markings/TaviText.h"
#include "records/TaviOther.h"
#include "runtime/TaviVarString.h"
#include "score/TaviFretInstrument.h"

// A staff's name position (full or abbreviated; a staff style's under its own tags). The owner
// sets the tag.
class TaviNamePos : public TaviOtherTemplate<CurrEDTNamePos, 0> {
public:
    using TaviOtherTemplate::TaviOtherTemplate;
};

// A percussion staff's drum staff record; the owner sets the tag.
class TaviDrumStaff : public TaviOtherTemplate<EDTDrumStaff2010, 0> {
public:
    using TaviOtherTemplate::TaviOtherTemplate;
};

// The raw staff record: the first 72 bytes of the staff record under 'O\x06IS'.
using TaviStaffRaw = TaviOtherTemplate<EDTStaffRaw, tag::StaffRaw>;

class TaviStaff : public TaviOtherTemplate<EDTStaffSpec2014, tag::Staff, kStaffRecordVersion> {
public:
    // EVPU per step.
    static constexpr fourbyte kEvpuPerStep = 12;
    // DistanceFromStaff of a position too far from the staff to count (and of every position of a
    // staff without lines), by the position's sign.
    static constexpr twobyte kFarAbove = 2048;
    static constexpr twobyte kFarBelow = -2048;
    // EVPUDistanceFromStaff of every position of a staff without lines, by the position's sign.
    static constexpr fourbyte kNoLinesAbove = 0x7FFFFFFF;
    static constexpr fourbyte kNoLinesBelow = fourbyte(0x80000001);
    // String id of the name of a staff without name text (formatted with the staff's id).
    static constexpr fourbyte kUnnamedStaffStringID = 20070;

    // The staff record and its dependents, nothing loaded; createThroughRaw: Create writes the
    // raw staff record instead (see Create).
    TaviStaff(utwobyte staff, twobyte createThroughRaw);
    // measure > 0: the virtual staff at (measure, position), read only; else the plain staff.
    // Loads at once; a failed load leaves TaviLoadEDataFailed ("TaviStaff::TaviStaff").
    TaviStaff(utwobyte staff, twobyte measure, fourbyte position);

    // ---- Record operations ----

    // The record, then OnLoadSuccessful.
    tbool Load() override;
    tbool LoadNext() override;
    // Refused for a virtual staff (TaviAppError). Otherwise the names (when they were read), the
    // record's Commit, then the dependents are pointed at their records and the name positions
    // committed; stops at the first failure. The drum staff is stored by SaveDrumStaff only.
    tbool Commit() override;
    // The name texts, the name positions (when loaded), the tab instrument (unless another staff
    // plays on it), the shape notes, then the record. The drum staff is deleted by DeleteDrumStaff
    // only.
    tbool Delete() override;
    // The record's Init with incidence 0 (the argument is not used); the names are to be read
    // again.
    void Init(twobyte inci) override;
    // Without createThroughRaw the record's Create. With it, the raw staff record of the same
    // staff takes this record's first 72 bytes and is committed; when it is then loaded this
    // staff is read back.
    tbool Create() override;
    // Plain staff {staff, inci}: 4 bytes; virtual staff {staff, measure, position}: 8 bytes.
    twobyte SetEDataID(EDataID& id) const override;
    // Keeps the name ids, the tab instrument id and the host's redirections (bytes 84-101),
    // zero-fills the record, copies min(n, 136) bytes of source over it and puts the kept values
    // back.
    tbool CopyButSaveIDs(const void* source, fourbyte n) override;
    void InitForPutSerialized() override;
    // A staff's settings-copy value is its whole serialization, so that it travels with its names
    // and dependents.
    tbool IsSerializedValueASerialization() const override { return 1; }

    // Points the dependents at their records, loads both name positions and, for a percussion
    // staff, the drum staff. Always 1.
    tbool OnLoadSuccessful();
    // Points each dependent at the record that applies: the host's redirection when the record
    // carries one, else the staff's own.
    void UpdateTags();
    // Reads both name texts, once: a name id of 0 gives a new, empty text. 0 when a name text does
    // not load; that name then keeps its id on SaveNames unless text is put into it.
    tbool LoadNames();
    // Commits the name texts read by LoadNames and takes their ids (0 for a text without text).
    tbool SaveNames();
    tbool SaveOneName(TaviText& name, utwobyte& id);
    // Deletes the name texts (read first).
    tbool DeleteNames();
    tbool GetNamePosInfo(TaviNamePos& position) { return position.Load(); }
    tbool SaveOneNamePos(TaviNamePos& position) { return position.Commit(); }
    // A tab staff's instrument (tab flag and instrument id set): loaded; else 1.
    tbool GetTabInstrument();
    // A tab staff's instrument committed and its id taken (the tab flag cleared when it is then
    // not loaded); any other staff's instrument id becomes 0. 0 when the commit fails.
    tbool SaveTabInstrument();
    // The four shape-note records, read once (only for a staff with custom shape notes: true when
    // all four loaded) / written back when they were read (with the flag clear they are deleted;
    // when none is stored afterwards the flag is cleared and the staff saved) / deleted.
    tbool LoadNoteShapes();
    tbool SaveNoteShapes();
    tbool DeleteNoteShapes();
    // A percussion staff's drum staff: loaded / committed (clearing the percussion flag when it is
    // then not loaded) / deleted. 1 otherwise.
    tbool LoadDrumStaff();
    tbool SaveDrumStaff();
    tbool DeleteDrumStaff();

    // ---- Field-wise serialization (TaviStaffSerialization.cpp) ----
    // Fields: 1 the record, 2 / 3 the full / abbreviated name text, 4 / 5 their positions, 6 the
    // tab instrument, 7-10 the shape notes, 11 the drum staff, 12 the font by name. A dependent
    // that the staff does not have is one zero byte.

    fourbyte GetFieldSize(twobyte field, utwobyte version) const override;
    tbool GetField(twobyte field, utwobyte version, void* out, fourbyte size) const override;
    tbool PutField(twobyte field, utwobyte version, const void* in, fourbyte size) override;

    // ---- Questions ----

    twobyte StaffID() const { return twobyte(cmper1); }
    bool IsVirtual() const { return !modifiable; }
    twobyte AltNotationType() const { return twobyte(altNotation & 0x000F); }
    twobyte AltNotationLayer() const { return twobyte((altNotation >> 4) & 0x000F); }
    // Whether a layer (0-based) shows: outside the alternate notation layer, bit 13 of the
    // notation word; in it, only with notation type 2 among types 1-6 (0 and 7-15: shown).
    tbool IsLayerVisible(twobyte layer) const;
    // Whether the staff shows nothing in this measure: alternate notation type 6 ("blank") with
    // the other layers hidden, or with no other layer holding music in the staff's cell here.
    tbool IsAltNotationBlankInAllLayers() const;
    // The highest / lowest line (steps); 0 for a staff without lines.
    twobyte GetTopStaffLine() const;
    twobyte GetBotStaffLine() const;
    // Distance in EVPU of vpos (0 = top line position) from the staff: positive above the top
    // line, negative below the bottom line, 0 on the staff (*onLine 1 exactly on the top or
    // bottom line).
    fourbyte EVPUDistanceFromStaff(fourbyte vpos, twobyte* onLine) const;
    // The same in steps for a staff position; kFarAbove / kFarBelow from 171 EVPU on.
    twobyte DistanceFromStaff(twobyte staffPos, twobyte* onLine) const;
    tbool IsLineInStaff(twobyte staffPos) const;
    // Top line 0, bottom line -8: five lines.
    tbool IsStandardStaff() const;
    // Whether the staff shows concert pitch: the document displays concert pitch, unless the staff
    // transposes by whole octaves and the document keeps octave transpositions.
    tbool IsDisplayConcertPitch() const;
    // Whether a transposing clef shows (*clef: its clef index).
    tbool HasTransposingClef(twobyte* clef) const;
    // The clef in force (clef index): the transposition clef when it shows, else the clef change
    // in force at the staff's point (*flags, when given: its display flags; else 0). No clef in
    // force leaves a TaviAppError and answers 0. (TaviStaffClef.cpp)
    twobyte CurrClef(utwobyte* flags) const;
    // Hidden everywhere, or hidden in the score while the score is current.
    tbool IsHidden() const;
    // The hide-clef flag; else, past the start of the piece, the document's clef-only-on-first-
    // system option.
    tbool IsClefHidden() const;
    // The staff's hide-time flag of the current view (score or parts); the masked bit.
    utwobyte IsTimeSigHidden() const;
    // Whether another view of the current document (the score too with includeScore) lists the
    // staff. The view current before is current again afterwards.
    tbool ExistsInAnotherPart(twobyte includeScore) const;
    // The staff's name as the host numbers it (the full name, else the abbreviated one), at most
    // count - 1 units, terminated: plain leaves the text commands out; white space becomes blanks,
    // trailing blanks go, upperCase upper-cases letters. A staff without name text is called by
    // string 20070 with its id. Nothing for count <= 0.
    void GetName(eUniChar16* buffer, twobyte count, twobyte plain, twobyte upperCase) const;
    // The name of the instrument the staff belongs to: the plain full name of the multi-staff
    // instrument's group that holds the staff (for a staff at a point, the group covering its
    // measure), else the staff's own name (GetName). *inGroup (when given): a group was found.
    TaviVarStringUtf16 GetInstrumentName(twobyte upperCase, twobyte* inGroup) const;
    // For a staff of a multi-staff instrument: the instrument's name followed, when the staff has
    // a name of its own, by that name in square brackets ("Piano [RH]"); the staff's name alone
    // when the instrument's name is empty. Any other staff: GetInstrumentName.
    TaviVarStringUtf16 GetCombinedInstrumentStaffName(twobyte upperCase) const;

    twobyte GetMeasure() const { return measure; }
    fourbyte GetPosition() const { return position; }
    TaviText& FullName() { return fullName; }
    TaviText& AbbreviatedName() { return abbrvName; }
    TaviNamePos& FullNamePos() { return fullNamePos; }
    TaviNamePos& AbbreviatedNamePos() { return abbrvNamePos; }
    TaviDrumStaff& DrumStaff() { return drumStaff; }
    TaviFretInstrument& TabInstrument() { return tabInstrument; }
    // The shape-note record of notated value 0 (double whole) to 3 (quarter).
    TaviEnigmaData& ShapeNote(twobyte value);

private:
    bool HasLines() const;
    // The staff's own name (GetName, not plain) in a buffer of at least 60 bytes, larger when its
    // name text is.
    TaviVarStringUtf16 OwnName(twobyte upperCase) const;
    // Whether a staff other than this one plays on the tab instrument.
    bool TabInstrumentIsShared() const;

    twobyte measure = 0;                          // measure of a virtual staff; 0 for a plain staff
    fourbyte position = 0;                        // EDU position of a virtual staff
    tbool modifiable = 1;                         // 1 plain staff, 0 virtual staff (Commit refuses)
    tbool createThroughRaw = 0;                   // Create writes the raw staff record ('O\x06IS') instead
    tbool namesLoaded = 0;                        // LoadNames ran (it runs once)
    TaviText fullName{tag::BlockText, 0, 0};      // text block of the full name (fullNameID)
    TaviText abbrvName{tag::BlockText, 0, 0};     // text block of the abbreviated name (abbrvNameID)
    tbool fullNameMissing = 0;                    // fullNameID names a text that did not load: SaveNames keeps it
    tbool abbrvNameMissing = 0;                   // the same for abbrvNameID
    TaviNamePos fullNamePos;                      // 'otNS' (or the style's), cmper = staff
    TaviNamePos abbrvNamePos;                     // 'otns' (or the style's), cmper = staff
    TaviDrumStaff drumStaff;                      // 'otDS' (or the style's), cmper = staff
    TaviFretInstrument tabInstrument{kNewRecord}; // 'O\x15fI', cmper = fretInstID once loaded
    tbool shapesLoaded = 0;                       // LoadNoteShapes ran (it runs once)
    TaviShapeNoteDoubleWhole doubleWholeShape{0}; // 'D\x15HI' (or the style's), cmper1 = staff
    TaviShapeNoteWhole wholeShape{0};
    TaviShapeNoteHalf halfShape{0};
    TaviShapeNoteQuarter quarterShape{0};
};
