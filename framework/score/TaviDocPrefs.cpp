// The document options TaviDoc reads: each from its record, asked in this document.
#include "score/TaviDoc.h"

#include "host/functions.h"
#include "host/prefs.h"
#include "records/TaviMiscDocPrefs.h"
#include "records/TaviPseudoPref.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviMiscPrefs.h"

namespace {

// Hosts from this version keep the octave-transposition option.
constexpr ufourbyte kOctaveTranspositionVersion = 0x19200000;

constexpr twobyte kStemUp = 1;
constexpr twobyte kStemDown = 2;

// Loads record in document (the previous document restored); a failure leaves
// TaviLoadEDataFailed with the record's tag and where.
template <class Record> bool LoadOption(const TaviDoc& document, Record& record, const char* where) {
    // Held through Raise, so the load and its error report both happen with document current, and
    // either return restores the previous one.
    const TaviDocSwitch here(document);
    record.Init(0);
    if (record.Load()) return true;
    TaviLoadEDataFailed(where, record.GetTag()).Raise();
    return false;
}

// A field of a record loaded in document; 0 when the record does not load.
template <class Record, class Read> auto ReadOption(const TaviDoc& document, const char* where, Read read) {
    Record record;
    // The zero is built in the type that read answers, so both branches agree. A failed load thus
    // looks the same as a stored 0; only the pending error tells them apart.
    return LoadOption(document, record, where) ? read(record) : decltype(read(record))(0);
}

tbool HasBeamOption(const TaviDoc& document, const char* where, utwobyte bit) {
    // Comparing with 0 turns the masked bit into 1: options 0x0006 with bit 0x0004 give 4,
    // answered as 1.
    return ReadOption<TaviBeamPrefs>(document, where,
                                     [bit](const TaviBeamPrefs& page) { return tbool((page.beamOptions & bit) != 0); });
}

} // namespace

tbool TaviDoc::DisplayConcertPitchOption() const {
    // The stored word is inverted: 0 answers 1 and 5 answers 0. ReadOption's own 0 for a failed
    // load is not inverted, so it means transposed pitch.
    return ReadOption<TaviPartPrefs>(*this, "TaviDoc::IsDisplayConcertPitchSet",
                                     [](const TaviPartPrefs& prefs) { return tbool(prefs.concertPitch == 0); });
}

tbool TaviDoc::KeepOctaveTranspositionInConcertPitchOption() const {
    // Returns ahead of ReadOption, so an older host gets a plain 0 and no load error is left
    // pending.
    if (Tavi::FinaleVersion < kOctaveTranspositionVersion) return 0;
    return ReadOption<TaviMiscPrefs>(
        *this, "tbool TaviDoc::KeepOctaveTranspositionInConcertPitchOption() const",
        [](const TaviMiscPrefs& prefs) { return tbool(prefs.keepOctaveTransposition != 0); });
}

tbool TaviDoc::ShowActiveLayerOnlyOption() const {
    return ReadOption<TaviMiscPrefs>(*this, "tbool TaviDoc::ShowActiveLayerOnlyOption() const",
                                     [](const TaviMiscPrefs& prefs) { return tbool(prefs.showActiveLayerOnly != 0); });
}

tbool TaviDoc::SetShowActiveLayerOnlyOption(const tbool value) const {
    TaviMiscPrefs prefs;
    if (!LoadOption(*this, prefs, "tbool TaviDoc::SetShowActiveLayerOnlyOption(const tbool)")) return 0;
    // LoadOption has already put the previous document back, so this document must be made current
    // again for the commit. The record was loaded first so that its other options are written back
    // as they were stored.
    const TaviDocSwitch here(*this);
    prefs.showActiveLayerOnly = value;
    return prefs.Commit();
}

twobyte TaviDoc::ClefChangePercent() const {
    return ReadOption<TaviClefPrefs>(*this, "TaviDoc::ClefChangePercent",
                                     [](const TaviClefPrefs& page) { return page.clefChangePercent; });
}

twobyte TaviDoc::ClefChangeOffsetFromBarline() const {
    return ReadOption<TaviClefPrefs>(*this, "TaviDoc::ClefChangeOffsetFromBarline",
                                     [](const TaviClefPrefs& page) { return page.clefChangeOffset; });
}

tbool TaviDoc::IncludeRestsInBeamGroup() const {
    return HasBeamOption(*this, "TaviDoc::IncludeRestsInBeamGroup", kBeamIncludeRests);
}

tbool TaviDoc::AllowPrimaryBeamInSpace() const {
    return HasBeamOption(*this, "TaviDoc::AllowPrimaryBeamInSpace", kBeamPrimaryInSpace);
}

tbool TaviDoc::ExtendSecondaryBeamOverRests() const {
    return HasBeamOption(*this, "TaviDoc::ExtendSecondaryBeamOverRests", kBeamExtendSecondaryOverRests);
}

twobyte TaviDoc::BeamSeparation() const {
    return ReadOption<TaviBeamPrefs>(*this, "TaviDoc::BeamSeparation",
                                     [](const TaviBeamPrefs& page) { return page.beamSeparation; });
}

twobyte TaviDoc::BeamSlope() const {
    return ReadOption<TaviBeamPrefs>(*this, "TaviDoc::BeamSlope",
                                     [](const TaviBeamPrefs& page) { return page.beamSlope; });
}

twobyte TaviDoc::StemLengthNormal() const {
    // The stem lengths are an array in the record; the normal length is its second entry.
    return ReadOption<TaviStemsPrefs>(*this, "TaviDoc::StemLengthNormal",
                                      [](const TaviStemsPrefs& page) { return page.stems[1]; });
}

twobyte TaviDoc::TupletStemOff(twobyte direction) const {
    // The record is loaded before direction is looked at, so direction 3 answers 0 but still
    // leaves an error when the load fails. The last return needs its twobyte cast: a lambda
    // without a declared return type must return the same type everywhere, and a bare 0 is an int.
    return ReadOption<TaviTupletPrefs>(*this, "TaviDoc::TupletStemOff", [direction](const TaviTupletPrefs& page) {
        if (direction == kStemUp) return page.tupletStemUpOffset;
        if (direction == kStemDown) return page.tupletStemDownOffset;
        return twobyte(0);
    });
}

twobyte TaviDoc::GetCurrentLayer() const {
    // The option functions below make their own switches. With this document already current,
    // those find nothing to change and restore this same document, so the host's layer calls also
    // reach it.
    const TaviDocSwitch here(*this);
    const bool wasOn = ShowActiveLayerOnlyOption();
    // With the option on, the first layer the host reports as shown is the active one. If it was
    // on already, nothing is written here or after the loop.
    if (!wasOn) SetShowActiveLayerOnlyOption(1);
    twobyte layer = 0;
    const twobyte layers = FX_GetMaxLayers(kHostInterfaceVersion);
    for (twobyte each = 0; each < layers; ++each) {
        if (FX_GetShowLayer(each, kHostInterfaceVersion)) {
            layer = each;
            // Leaves the loop rather than the function, because the option must still be switched
            // back off below. If only layer 2 is shown, the host is asked about 0, 1 and 2, and
            // the answer is 2.
            break;
        }
    }
    if (!wasOn) SetShowActiveLayerOnlyOption(0);
    return layer;
}
