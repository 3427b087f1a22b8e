// TaviLyricBaseline: the baseline of one lyric text number, a detail record whose tag names the
// kind of lyrics ('dtBv' verse, 'dtBc' chorus, 'dtBs' section). The document-wide baselines are
// the incidences of key {0, 0}, one per lyric text number (the number at +4); the wrapper finds
// a text number's baseline by walking them.
#pragma once

#include "host/lyrics.h"
#include "records/TaviOther.h"

class TaviLyricBaseline : public TaviDetFloatExTagTemplate<EDTBaseline> {
public:
    TaviLyricBaseline(ufourbyte baselineTag, utwobyte system, utwobyte staff, twobyte inci)
        : TaviDetFloatExTagTemplate(baselineTag, system, staff, inci) {}

    // The lyric text number this wrapper stands for: the number written by Commit (0 = keep the
    // record's) and the number a read from a record cache looks for.
    twobyte GetLyricNumber() const { return lyricNumberToUse; }
    void SetLyricNumber(twobyte number) { lyricNumberToUse = number; }

    // Re-initialises the record and keeps the key (the walks start from it).
    void InitNew(twobyte inci) override { Init(inci); }
    // Loads the incidence of the key whose lyric text number is n; false (re-initialised) when
    // there is none.
    tbool LoadForTextNum(twobyte n);
    // With a lyric number to use: writes it into the record and, when the key already has a
    // baseline of that number, overwrites that one; then the base commit.
    tbool Commit() override;
    // The other baseline's record, this record's lyric text number kept. other must be a lyric
    // baseline (else TaviAppError, 0).
    tbool CopyAttributes(const TaviEnigmaData& other) override;
    // Reads from the cache the incidence of the key whose lyric text number is the wrapper's.
    tbool LoadFromCache(TaviEnigmaCache& cache, EDataID& target, twobyte& copied) override;

private:
    twobyte lyricNumberToUse = 0;
};
