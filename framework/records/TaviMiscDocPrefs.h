// The document's miscellaneous options ('pfMS'), part options ('otPG') and general options ('pfgp').
#pragma once

#include "host/prefs.h"
#include "host/tags.h"
#include "records/TaviEnigmaPref.h"
#include "records/TaviOther.h"

// The part options of the document: 'otPG' {0xFFFE, 0}. A document without the record reads as
// a fresh one (first word 1), which a commit then creates.
class TaviPartPrefs : public TaviOtherTemplate<EDTPartPrefs, tag::PartPrefs> {
public:
    TaviPartPrefs();

    // Always 1: the record as stored, or a fresh one when the document has none.
    tbool Load() override;
    // The record's Init; then the first word is 1 (transposed display).
    void Init(twobyte inci) override;
};

// The miscellaneous options 'pfMS' number 0. The record's special-part-extraction list (+80) is the
// part options' (+6): Load takes it from there, so that every commit of 'pfMS' writes it with them.
class TaviMiscDocPrefs : public TaviPrefTemplate<EDTMiscDocPrefs, tag::MiscDocPrefs> {
public:
    TaviMiscDocPrefs() : TaviPrefTemplate(0) {}

    // 1 whenever the record loaded.
    tbool Load() override;
};

// The general options 'pfgp' number 0: among them the unit lengths are shown to the user in and
// whether the host updates the layout after every change.
class TaviGeneralPrefs : public TaviPrefTemplate<EDTGeneralPrefs2008, tag::GeneralPrefs> {
public:
    TaviGeneralPrefs() : TaviPrefTemplate(0) {}

    // The custom zoom percentage of a view-percentage choice. The general options this build
    // knows hold no such field: there is nothing to read (0) and nothing to write.
    twobyte CustomZoom(twobyte /*choice*/) const { return 0; }
    void SetCustomZoom(twobyte /*choice*/, twobyte /*percent*/) {}
};
