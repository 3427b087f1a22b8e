// Document option pages: accidentals, augmentation dots, barlines, beams, clefs, grace notes, key
// signatures, lines, notes and rests, stems, text, time signatures, tuplets and music characters.
//
// The host keeps most document options in a few large preference records ('pfDP' distances,
// 'pfSI' sizes, 'pfMS' miscellaneous, 'pfmc' music characters, host/prefs.h). Each page is a
// record wrapper of its own whose buffer is a small structure gathered field by field from those
// records on Load and scattered back on Commit, so that a page can be copied, compared and
// serialized like a record while the host only ever sees its own records change. A commit loads the
// host records again and writes over the page's fields only: every other field keeps the host's
// current value. The page's tag names no host record; a page has no key and cannot be created,
// deleted or walked (those operations answer 0).
//
// Flag words shared between pages are split by bits: 'pfMS' +16 belongs to the beam page except
// bit kBeamStemsPageFlag (the stems page's); 'pfMS' +56 gives one bit each to the clef, key and
// time signature pages. A page holds its bit as a 16-bit truth value and writes back that bit alone.
#pragma once

#include "host/prefs.h"
#include "host/tags.h"
#include "records/TaviEnigmaData.h"
#include "records/TaviEnigmaPref.h"

// ---- Page structures (lengths EVPU, widths EFIX where marked; the source of each field in the
// host's records is given in TaviPseudoPref.cpp) ----

#pragma pack(push, 2)
struct TaviPseudoAcciPrefs {
    twobyte acci[4]; // 'pfDP' acci0-acci3
};
struct TaviPseudoDotPrefs {
    twobyte dot[4]; // 'pfDP' dot0-dot3
    twobyte dot4;   // 'pfMS'
};
struct TaviPseudoBarlinePrefs {
    twobyte barline0, barline1; // 'pfDP'
    fourbyte barline2;          // 'pfDP'
    twobyte barline3, barline4; // 'pfSI'
    fourbyte barline5;          // 'pfSI', EFIX
    twobyte barlineMisc[7];     // 'pfMS' barline6-barline12
};
struct TaviPseudoBeamPrefs {
    twobyte beamSeparation; // distance between beam levels
    twobyte beam1;
    fourbyte beamWidth; // EFIX, primary beam thickness
    twobyte beam3;
    utwobyte beamStyle;   // 1 = flat beams
    utwobyte beamOptions; // kBeam... bits, without kBeamStemsPageFlag
    twobyte beamSlope;    // maximum slope
};
struct TaviPseudoClefPrefs {
    twobyte clefChangeOffset; // clef change before a barline
    twobyte clef1, clef2;
    twobyte clefOnlyOnFirstSystem; // non-zero hides the clef at later system starts
    twobyte clef4;
    twobyte clefChangePercent; // size of clef changes, percent
    twobyte clefSignatureFlag; // truth value of kSignatureClefPage
};
struct TaviPseudoGraceNotePrefs {
    twobyte grace0;         // 'pfDP'
    twobyte grace1, grace2; // 'pfSI' (grace1: size percent)
    twobyte grace3;         // 'pfSI'
    twobyte grace4, grace5; // 'pfMS'
};
struct TaviPseudoKeySigPrefs {
    twobyte keySig[4];        // 'pfDP' keySig0-keySig3
    twobyte keySigMisc[5];    // 'pfMS' keySig4-keySig8
    twobyte keySignatureFlag; // truth value of kSignatureKeyPage
};
struct TaviPseudoLinesPrefs {
    // Indexes into lines: how far a ledger line reaches beyond a notehead on its left and on its
    // right (EVPU) — the pair that note spacing narrows when it tightens the music.
    static constexpr int kLedgerLeft = 3;  // 'pfSI' +26
    static constexpr int kLedgerRight = 5; // 'pfSI' +30

    twobyte lines[7]; // 'pfSI' lines0-lines6
    fourbyte lines7;  // 'pfSI'
    twobyte lines8;   // 'pfMS'
    fourbyte lines9;  // 'pfMS'
    fourbyte lines10; // 'pfMS'
};
struct TaviPseudoNotesRestsPrefs {
    // Index into notesRestsMisc of the switch under which the host draws entries' horizontal
    // offsets unscaled: an alignment then moves an entry by the drawn (scaled) length ('pfMS' +64).
    static constexpr int kUnscaledOffsets = 0;

    twobyte notesRests0, notesRests1; // 'pfDP'
    twobyte notesRestsMisc[3];        // 'pfMS' notesRests2-notesRests4
    twobyte notesRestsChars[5];       // 'pfmc' notesRests5-notesRests9
};
struct TaviPseudoStemsPrefs {
    fourbyte stem0;        // 'pfDP'
    twobyte stems[5];      // 'pfSI' stems1-stems5 (stems[1]: normal stem length)
    twobyte stemsBeamFlag; // truth value of kBeamStemsPageFlag
    twobyte stems6;        // 'pfMS'
};
struct TaviPseudoTextPrefs {
    twobyte text[3]; // 'pfMS' text0-text2
};
struct TaviPseudoTimeSigPrefs {
    twobyte timeSig[5];         // 'pfDP' timeSig0-timeSig4
    twobyte timeSig5, timeSig6; // 'pfMS'
    utwobyte timeSigCut;        // low half of 'pfmc' timeSigCut
    twobyte timeSig7;           // 'pfMS'
    utwobyte timeSigPlus;       // low half of 'pfmc' timeSigPlus
    twobyte timeSignatureFlag;  // truth value of kSignatureTimePage
    utwobyte timeSigCommon;     // low half of 'pfmc' timeSigCommon
};
struct TaviPseudoTupletPrefs {
    twobyte tupletStemUpOffset;     // 'pfDP'
    twobyte tupletStemDownOffset;   // 'pfDP'
    twobyte tupletBracketThickness; // 'pfSI'
    twobyte tupletItem23;           // word 5 of 'ot23'
};
struct TaviPseudoMusicCharsPrefs {
    twobyte musicChars[3]; // 'pfDP' musicChars0-musicChars2
};
#pragma pack(pop)

static_assert(sizeof(TaviPseudoAcciPrefs) == 8);
static_assert(sizeof(TaviPseudoDotPrefs) == 10);
static_assert(sizeof(TaviPseudoBarlinePrefs) == 30 && offsetof(TaviPseudoBarlinePrefs, barline3) == 8 &&
              offsetof(TaviPseudoBarlinePrefs, barlineMisc) == 16);
static_assert(sizeof(TaviPseudoBeamPrefs) == 16 && offsetof(TaviPseudoBeamPrefs, beamWidth) == 4 &&
              offsetof(TaviPseudoBeamPrefs, beamOptions) == 12);
static_assert(sizeof(TaviPseudoClefPrefs) == 14 && offsetof(TaviPseudoClefPrefs, clefChangePercent) == 10);
static_assert(sizeof(TaviPseudoGraceNotePrefs) == 12);
static_assert(sizeof(TaviPseudoKeySigPrefs) == 20 && offsetof(TaviPseudoKeySigPrefs, keySignatureFlag) == 18);
static_assert(sizeof(TaviPseudoLinesPrefs) == 28 && offsetof(TaviPseudoLinesPrefs, lines8) == 18 &&
              offsetof(TaviPseudoLinesPrefs, lines10) == 24);
static_assert(sizeof(TaviPseudoNotesRestsPrefs) == 20 && offsetof(TaviPseudoNotesRestsPrefs, notesRestsChars) == 10);
static_assert(sizeof(TaviPseudoStemsPrefs) == 18 && offsetof(TaviPseudoStemsPrefs, stemsBeamFlag) == 14);
static_assert(sizeof(TaviPseudoTextPrefs) == 6);
static_assert(sizeof(TaviPseudoTimeSigPrefs) == 24 && offsetof(TaviPseudoTimeSigPrefs, timeSigCut) == 14 &&
              offsetof(TaviPseudoTimeSigPrefs, timeSignatureFlag) == 20 &&
              offsetof(TaviPseudoTimeSigPrefs, timeSigCommon) == 22);
static_assert(sizeof(TaviPseudoTupletPrefs) == 8);
static_assert(sizeof(TaviPseudoMusicCharsPrefs) == 6);

// ---- The page wrapper ----

// A page of structure T under the page's own Tag: no key, version 0x1A100000, zeroed on Init.
template <class T, ufourbyte Tag> class TaviPseudoPref : public TaviRecordOf<T, TaviEnigmaData> {
public:
    TaviPseudoPref() : TaviRecordOf<T, TaviEnigmaData>(Tag, 0, 0, 0, kHostInterfaceVersion, 1) { this->Init(0); }

    twobyte SetEDataID(EDataID& id) const override {
        id = EDataID{};
        return 0;
    }
    void GetFromEDataID(const EDataID&) override {}
    tbool IsThis(const EDataID&) const override { return 1; }
    // Every document has each page: a page is always the same record as another of its kind.
    tbool IsSame(const TaviEnigmaData&, TaviEnigmaCache&) const override { return 1; }
    using TaviEnigmaData::IsSame;
    tbool LoadNext() override { return 0; }
    tbool Delete() override { return 0; }
    tbool Save() override { return 0; }
    tbool Create() override { return 0; }
    // A page read from a blob starts from the document's values (zeroed only when they cannot be
    // read), so that fields the blob lacks keep them.
    void InitForPutSerialized() override {
        if (!this->Load()) this->CopyButSaveIDs(nullptr, 0);
    }
};

// The simple pages: Load gathers the page from the host records, Commit scatters it back and
// commits each record it touches ('pfDP', 'pfSI', 'pfMS', 'pfmc', in that order). Both answer 0
// at the first record that does not load or commit.
#define TAVI_PSEUDO_PREF_PAGE(Class, Page, Tag)                                                                        \
    class Class : public TaviPseudoPref<Page, Tag> {                                                                   \
    public:                                                                                                            \
        tbool Load() override;                                                                                         \
        tbool Commit() override;                                                                                       \
    };
TAVI_PSEUDO_PREF_PAGE(TaviAcciPrefs, TaviPseudoAcciPrefs, tag::AcciPrefs)
TAVI_PSEUDO_PREF_PAGE(TaviDotPrefs, TaviPseudoDotPrefs, tag::DotPrefs)
TAVI_PSEUDO_PREF_PAGE(TaviBarlinePrefs, TaviPseudoBarlinePrefs, tag::BarlinePrefs)
TAVI_PSEUDO_PREF_PAGE(TaviBeamPrefs, TaviPseudoBeamPrefs, tag::BeamPrefs)
TAVI_PSEUDO_PREF_PAGE(TaviClefPrefs, TaviPseudoClefPrefs, tag::ClefPrefs)
TAVI_PSEUDO_PREF_PAGE(TaviGraceNotePrefs, TaviPseudoGraceNotePrefs, tag::GraceNotePrefs)
TAVI_PSEUDO_PREF_PAGE(TaviKeySigPrefs, TaviPseudoKeySigPrefs, tag::KeySigPrefs)
TAVI_PSEUDO_PREF_PAGE(TaviLinesPrefs, TaviPseudoLinesPrefs, tag::LinesPrefs)
TAVI_PSEUDO_PREF_PAGE(TaviStemsPrefs, TaviPseudoStemsPrefs, tag::StemsPrefs)
TAVI_PSEUDO_PREF_PAGE(TaviTextPrefs, TaviPseudoTextPrefs, tag::TextPrefs)
// These two write their records one at a time: load, write and commit 'pfDP', then 'pfMS', then 'pfmc'.
TAVI_PSEUDO_PREF_PAGE(TaviNotesRestsPrefs, TaviPseudoNotesRestsPrefs, tag::NotesRestsPrefs)
TAVI_PSEUDO_PREF_PAGE(TaviTimeSigPrefs, TaviPseudoTimeSigPrefs, tag::TimeSigPrefs)
#undef TAVI_PSEUDO_PREF_PAGE

// The tuplet page. Besides its page it holds the tuplet options record itself, and serializes
// (version 1) the page as field 1 and that record's own blob as field 2.
class TaviTupletPrefs : public TaviPseudoPref<TaviPseudoTupletPrefs, tag::TupletPrefs> {
public:
    using TaviTuplet2005Prefs = TaviPrefTemplate<EDTTupletPrefs2005, tag::TupletPrefs>;

    // The tuplet record, page words 0-2 from 'pfDP' and 'pfSI', then: word 4 of 'ot56' into the
    // record's +8 and word 5 of 'ot23' into page word 3, each only when that record loads.
    tbool Load() override;
    // The tuplet record, 'pfDP' and 'pfSI', then 'ot56' (its word 4 from the record's +8) and
    // 'ot23' (its word 5 from page word 3); 0 at the first record that does not load or commit.
    tbool Commit() override;

    utwobyte GetSerializationVersion() const override { return 1; }
    fourbyte GetSerializedDependentStruct(twobyte n, utwobyte version, void* out, fourbyte size) const override;
    // Field 2: fills the tuplet record; a record of a layout up to 0x09FFFFFF has no +8 value and
    // takes the current layout.
    tbool PutSerializedDependentStruct(twobyte n, utwobyte version, const void* in, fourbyte size) override;
    tbool PutSerializedDependentStructToCache(twobyte n, utwobyte version, const void* in, fourbyte size,
                                              TaviEnigmaCache& cache) override;

    TaviTuplet2005Prefs& Record() { return record; }

private:
    TaviTuplet2005Prefs record{0}; // 'pfTP' number 0
};

// The music-characters page. Besides its page it holds the music characters record itself; it
// serializes (version 2, no earlier version) the page as field 1 and that record's blob as field 2.
class TaviMusicCharsPrefs : public TaviPseudoPref<TaviPseudoMusicCharsPrefs, tag::MusicCharsPrefs> {
public:
    using TaviMusicChars2012Prefs = TaviPrefTemplate<EDTMusicCharsPrefs2012, tag::MusicCharsPrefs>;

    // The record (read afresh) and page words 0-2 from 'pfDP'.
    tbool Load() override;
    // Commits the held record, except the fields that belong to the time signature and notes and
    // rests pages ('pfmc' +204, +216, +220, +264-272), which keep the host's current values;
    // then writes the page back into 'pfDP'.
    tbool Commit() override;

    tbool SupportsEarlierSerializationVersion(utwobyte) const override { return 0; }
    fourbyte GetFieldSize(twobyte field, utwobyte version) const override;
    tbool GetField(twobyte field, utwobyte version, void* out, fourbyte size) const override;
    tbool PutField(twobyte field, utwobyte version, const void* in, fourbyte size) override;
    tbool PutFieldToCache(twobyte field, utwobyte version, const void* in, fourbyte size,
                          TaviEnigmaCache& cache) override;

    TaviMusicChars2012Prefs& Record() { return record; }

private:
    TaviMusicChars2012Prefs record{0}; // 'pfmc' number 0
};
