// TaviDoc: the handle of one open document of the host.
//
// The host acts on one current document at a time. Every operation that reaches the host for a
// document first makes that document current and afterwards puts back the one that was current:
//     const twobyte previous = document.SetFinaleToThisDocument();
//     ... work ...
//     TaviDoc(previous).SetFinaleToThisDocument();
// (TaviDocSwitch below does this for a scope.) The functions here that switch documents say
// whether they restore anything.
//
// Font numbers are per document; a font's name is the key that carries it from one document (or
// from stored settings) into another.
#pragma once

#include "host/types.h"

#include <cstddef>
#include <set>

class TaviVarStringUtf16;

class TaviDoc {
public:
    // Units of a font name buffer.
    static constexpr size_t kFontNameUnits = 512;

    TaviDoc() = default;
    explicit TaviDoc(twobyte documentID) : documentID(documentID) {}

    // The host's current document (id 0 when none is open).
    static TaviDoc Current();

    twobyte GetDocumentID() const { return documentID; }
    void SetDocumentID(twobyte id) { documentID = id; }

    // Makes this document current when it is not; answers the id that was current before. It
    // never restores anything itself.
    twobyte SetFinaleToThisDocument() const;
    // Moves to the host's next open document; false (id 0) after the last.
    tbool SetToNext();
    // The ids of all open documents.
    static std::set<twobyte> OpenDocuments();
    // True when the host has at least two open documents.
    static tbool AreMultipleDocsOpen();

    // ---- Undoable edits (one undo step each) ----
    // Calling order: keep the answer of StartFinaleEdit, make the changes, then end the edit with
    // the success flag and that answer: EndFinaleEdit(ok, previous).

    // Makes this document current and opens an undoable host edit named by text (or by the
    // framework string stringID, at most 512 characters); answers the previously current id and
    // does not restore it.
    twobyte StartFinaleEdit(const eUniChar16* text) const;
    twobyte StartFinaleEdit(fourbyte stringID) const;
    // StartFinaleEdit that answers whether the host opened the edit in this document; previous
    // gets the id current before. When the host refuses (or cannot make this document current),
    // "The edit could not be started." is left pending and previous is current again: without an
    // open edit no change could be undone, so the caller changes nothing and ends no edit.
    tbool TryStartFinaleEdit(const eUniChar16* text, twobyte& previous) const;
    tbool TryStartFinaleEdit(fourbyte stringID, twobyte& previous) const;
    // Makes this document current and closes its edit: commits it when commit is set and no
    // error is pending (Tavi::pException null or of code 0) and answers true; otherwise cancels
    // it, so the host undoes its changes, and answers false. Does not restore the previous document.
    tbool EndFinaleEdit(tbool commit) const;
    // EndFinaleEdit (commit); after a commit in a document other than documentToRestore the music
    // is redrawn; then documentToRestore is current again. Answers whether the edit was committed.
    tbool EndFinaleEdit(tbool commit, twobyte documentToRestore) const;

    // ---- Staves, measures and regions (this document current, the previous one restored) ----

    // The staff at a 1-based slot of a staff list; 0 when none.
    twobyte SlotToInst(twobyte slot, utwobyte list) const;
    // The 1-based slot of a staff in a staff list; 0 when absent.
    twobyte InstToSlot(twobyte staff, utwobyte list) const;
    // The duration in EDU of a measure on a staff (staff 0: the measure's nominal duration).
    fourbyte GetMeasureDuration(twobyte staff, twobyte measure) const;
    // The host's selection; the whole document when nothing is selected.
    void GetEffectiveSelRegion(EREGION& region) const;
    // The last measure of the whole document.
    twobyte LastMeas() const;
    // The document's display name (its file name; else fallback unless noFallback), at most
    // size - 1 units, terminated.
    eUniChar16* DocumentDescription(eUniChar16* buffer, uint64_t size, const char* fallback, twobyte noFallback) const;
    // The display name, at most 1024 characters, without fallback.
    void DocumentDescription(TaviVarStringUtf16& description) const;

    // ---- Fonts across documents (this document current, the previous one restored) ----

    // The name of a font number of this document (kFontNameUnits units); true when the document
    // knows the number (otherwise name is empty).
    tbool FontNumToName(utwobyte font, eUniChar16 (&name)[kFontNameUnits]) const;
    // This document's number for a font name: the host's lookup, and when that misses a scan of
    // the numbers 1, 2, 3 ... up to the first the document does not know; 0 when none carries it.
    utwobyte FontNameToNum(const eUniChar16 (&name)[kFontNameUnits]) const;
    // Whether font of this document and otherFont of otherDoc are the same font: equal numbers
    // within one document (or when either id is -1), else equal known names (font 0 matches only 0).
    tbool IsSameFont(utwobyte font, utwobyte otherFont, twobyte otherDoc) const;
    // This document's number for font of sourceDoc: unchanged within one document; 0 for font 0
    // or a number sourceDoc does not know.
    utwobyte GetTargetFontID(utwobyte font, twobyte sourceDoc) const;
    // The font's name as stored in settings: terminated UTF-16 bytes (2 × length + 2), or one zero
    // byte for a number the document does not know. With a null destination answers the size
    // needed; otherwise copies at most size bytes and answers the bytes copied.
    fourbyte GetFontNameForSerialization(utwobyte font, void* destination, fourbyte size) const;
    // This document's number for a font name read from stored settings: 8-bit text of length
    // characters for data versions below 0x19000000, UTF-16 (length bytes) from then on; at most
    // 512 bytes are taken. 0 for an empty name.
    utwobyte GetFontNumFromSerializedName(const void* data, fourbyte length, ufourbyte dataVersion) const;

    // ---- Document options (this document current, the previous one restored) ----
    // Each loads its record; when that fails it answers 0 and leaves TaviLoadEDataFailed (29998)
    // with the record's tag and a where-text naming the reader.

    // Whether the document shows concert pitch (the part options' first word is 0; a document
    // without part options shows transposed pitch).
    tbool DisplayConcertPitchOption() const;
    // Whether octave transpositions stay in concert pitch; 0 without reading for hosts before
    // 0x19200000.
    tbool KeepOctaveTranspositionInConcertPitchOption() const;
    // Whether only the active layer is shown; the setter writes and commits the option and
    // answers the commit.
    tbool ShowActiveLayerOnlyOption() const;
    tbool SetShowActiveLayerOnlyOption(const tbool value) const;
    // Clef options: the size of clef changes (percent) and their distance before a barline (EVPU).
    twobyte ClefChangePercent() const;
    twobyte ClefChangeOffsetFromBarline() const;
    // Beam options.
    tbool IncludeRestsInBeamGroup() const;
    tbool AllowPrimaryBeamInSpace() const;
    tbool ExtendSecondaryBeamOverRests() const;
    twobyte BeamSeparation() const; // EVPU between beam levels
    twobyte BeamSlope() const;      // the largest slope
    // The normal stem length (EVPU).
    twobyte StemLengthNormal() const;
    // The tuplet offset for stems up (direction 1) or down (2), EVPU; 0 for any other direction.
    twobyte TupletStemOff(twobyte direction) const;
    // The host's active layer (0-based): the layer shown while only the active layer is shown
    // (the option is switched on for the question and back off after); 0 when none is shown.
    twobyte GetCurrentLayer() const;

    bool operator==(const TaviDoc&) const = default;

private:
    twobyte documentID = 0; // the host's document number; 0 = none
};

// Makes a document current for a scope; the document current before is current again at its end.
class TaviDocSwitch {
public:
    explicit TaviDocSwitch(const TaviDoc& document) : previous(document.SetFinaleToThisDocument()) {}
    ~TaviDocSwitch() { TaviDoc(previous).SetFinaleToThisDocument(); }
    TaviDocSwitch(const TaviDocSwitch&) = delete;
    TaviDocSwitch& operator=(const TaviDocSwitch&) = delete;

    twobyte Previous() const { return previous; }

private:
    twobyte previous; // the document current before the switch
};
