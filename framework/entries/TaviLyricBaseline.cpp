/*
 * Finds and writes lyric baselines by the text number inside the record, since the key and
 * incidence do not tell which text a baseline belongs to. Loading, from the document or a cache,
 * walks the incidences from 0 until the number matches or one is missing. Commit uses the same
 * walk to choose the incidence it writes to.
 */
#include "entries/TaviLyricBaseline.h"

#include "runtime/TaviException.h"

namespace {

// Incidences of one key are outside input: walks stop at the largest one a key can have.
constexpr twobyte kLastIncidence = 0x7FFF;

} // namespace

tbool TaviLyricBaseline::LoadForTextNum(twobyte n) {
    InitNew(-1);
    for (twobyte incidence = 0; incidence < kLastIncidence; ++incidence) {
        if (!LoadInci(incidence)) break;
        if (lyricNumber == n) return 1;
    }
    Init(-1);
    return 0;
}

tbool TaviLyricBaseline::Commit() {
    if (lyricNumberToUse != 0) {
        lyricNumber = lyricNumberToUse;
        // One baseline per lyric text number: an existing one of the number is overwritten.
        TaviLyricBaseline existing(tag, cmper1, cmper2, -1);
        // The search runs on a second wrapper because the walk overwrites the record it loads
        // into, and this one holds the data to be written.
        if (existing.LoadForTextNum(lyricNumberToUse)) {
            SetInci(existing.GetInci());
            SetLoaded(1);
        }
    }
    return TaviDetFloatExTagTemplate::Commit();
}

tbool TaviLyricBaseline::CopyAttributes(const TaviEnigmaData& other) {
    const auto* baseline = dynamic_cast<const TaviLyricBaseline*>(&other);
    if (!baseline)
        return TaviAppError("virtual tbool TaviLyricBaseline::CopyAttributes(const TaviEnigmaData &)",
                            "dynamic_cast failed.")
            .Raise();
    const twobyte kept = lyricNumber;
    *static_cast<EDTBaseline*>(this) = *static_cast<const EDTBaseline*>(baseline);
    // The number ties the record to its text, so the source's must not replace it.
    lyricNumber = kept;
    return 1;
}

tbool TaviLyricBaseline::LoadFromCache(TaviEnigmaCache& cache, EDataID& target, twobyte& copied) {
    for (twobyte incidence = 0; incidence < kLastIncidence; ++incidence) {
        Init(incidence);
        if (!TaviDetFloatExTagTemplate::LoadFromCache(cache, target, copied)) break;
        if (lyricNumber == lyricNumberToUse) return 1;
    }
    Init(-1);
    return 0;
}
