// TaviChordPrefs: the chord options as one page, gathered from the chord options record ('pfcp')
// and four fields of the miscellaneous options ('pfMS'), so that they are copied, compared and
// serialized like one record while the host sees only its own two records change.
#pragma once

#include "host/option_records.h"
#include "records/TaviPseudoPref.h"

#pragma pack(push, 2)
struct TaviPseudoChordPrefs {
    fourbyte chord0;     // 'pfMS' chord0 (+96)
    twobyte chordWord6;  // 'pfcp' +6
    twobyte chordWord8;  // 'pfcp' +8
    twobyte chordWord10; // 'pfcp' +10
    twobyte chord1Set;   // 'pfMS' chord1 (+94) as a truth value
    twobyte chord2;      // 'pfMS' chord2 (+92)
    twobyte chordWord4;  // 'pfcp' +4
    twobyte chordStyle;  // 'pfcp' byte 0
    twobyte chordWord2;  // 'pfcp' +2
    twobyte styleIsTwo;  // truth value of 'pfMS' chordStyle (+100) == 2
};
#pragma pack(pop)

static_assert(sizeof(TaviPseudoChordPrefs) == 22);
static_assert(offsetof(TaviPseudoChordPrefs, chordWord6) == 4);
static_assert(offsetof(TaviPseudoChordPrefs, chord1Set) == 10);
static_assert(offsetof(TaviPseudoChordPrefs, chordStyle) == 16);
static_assert(offsetof(TaviPseudoChordPrefs, styleIsTwo) == 20);

class TaviChordPrefs : public TaviPseudoPref<TaviPseudoChordPrefs, tag::ChordPrefs> {
public:
    using TaviChordRecordPrefs = TaviPrefTemplate<EDTChordPrefs, tag::ChordPrefs>;

    // Loads both host records (0 when either does not load) and gathers the page.
    tbool Load() override;
    // Loads both records again, writes the page over its fields (the chord style's low byte into
    // byte 0; a set styleIsTwo writes 2 into 'pfMS' chordStyle, a clear one 1), then commits the
    // chord record and the miscellaneous record; 0 at the first failure.
    tbool Commit() override;

    // One field: number 1, the page (at most 22 bytes are taken); other fields have no size and
    // are refused.
    fourbyte GetFieldSize(twobyte field, utwobyte version) const override;
    tbool GetField(twobyte field, utwobyte version, void* out, fourbyte size) const override;
    tbool PutField(twobyte field, utwobyte version, const void* in, fourbyte size) override;
};
