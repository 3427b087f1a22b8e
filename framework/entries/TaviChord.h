// TaviChord: a chord symbol attached to a staff in a measure ('SDCh' {staff, measure, incidence},
// its bit 0x0008 in flag word 2 of the measure record). It can be compared with another chord,
// copied to another measure of the same document at a shifted position, relinked, and transposed
// by scale degree and alteration under a key.
#pragma once

#include "entries/TaviTransposer.h"
#include "host/chords.h"
#include "host/tags.h"
#include "records/TaviMeasOther.h"

class TaviChord : public TaviMeasDetailTemplate<EDTChord2010, tag::Chord, kMeas2Chords, MEAS_OTHER_FLAG_FIELD_2> {
public:
    TaviChord(const TaviRegion* region, TaviEnigmaCache* cache, utwobyte staff, utwobyte measure, twobyte inci)
        : TaviMeasDetailTemplate(region, cache, staff, measure, inci) {}

    // other must be a chord of the same document: the same root (degree and alteration) and the
    // same bass alteration.
    tbool IsSameMeasOther(const TaviMeasOther& other, fourbyte fudge) const override;
    // source must be a chord of the same document: its whole record, at the target region's start
    // position.
    tbool CopyMeasOtherAttributes(const TaviMeasOther& source, fourbyte offset, tbool found, tbool forceCopy) override;
    fourbyte EDUStartPos() const override { return eduPos; }

    // Transposes the root and then the bass under keyWord (TaviTransposer::Transpose (type,
    // interval, intervalAlteration, keepSpelling, 0, extraAlteration)); a word whose result has
    // kUnspellable keeps its pitch. Answers the OR of both results. Nothing is committed.
    twobyte Transpose(TRANSPOSE_TYPE type, twobyte interval, twobyte intervalAlteration, twobyte keyWord,
                      twobyte keepSpelling, twobyte extraAlteration);

private:
    // The chord other is, checked for its type (type error under where) and document; null after
    // raising the error.
    const TaviChord* CheckedSource(const TaviMeasOther& other, const char* where) const;
};
