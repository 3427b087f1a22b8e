// TaviLyricText: one lyric text ('txve' verse, 'txch' chorus or 'txse' section), numbered per
// kind, whose syllables the host splits. Copies into another document bring the text's lyric
// baseline along once the copy has its number.
#pragma once

#include "markings/TaviRawText.h"

class TaviLyricText : public TaviRawText {
public:
    // The text of that number (0 or 0xFFFF: a new one) of the kind the text tag names.
    TaviLyricText(ufourbyte textTag, utwobyte number) : TaviRawText(textTag, number) {}

    // The baseline tag of a text tag: 'dtBs', 'dtBc', else 'dtBv'.
    static ufourbyte BaselineTagFor(ufourbyte textTag);

    // A new text takes the number of the first empty text of its kind (saved over), and only
    // when there is none a new number.
    tbool Create() override;
    // A text is loaded and the host finds its first syllable.
    tbool SyllablesExist() const;
    // The number of syllables the host finds in the loaded text (bounded); 0 when not loaded.
    twobyte SyllableCount() const;
    // Both have text and the same syllables, each compared without its leading font commands and
    // only up to its first hyphen. other must be a lyric text (else TaviAppError, 0).
    tbool IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const override;
    using TaviRawText::IsSame;
    // Caches the text's lyric baseline with its incidences.
    tbool CacheDependentStructs(TaviEnigmaCache& cache) override;
    // After the text was committed: the source text's baseline is copied onto this text's number.
    tbool CopyDependentStructsPostCommit(const TaviEnigmaData& source, TaviEnigmaCache& cache,
                                         twobyte forceCopy) override;

    // Syllable index (from 0) of the loaded text as the host gives it; empty when there is none.
    std::u16string Syllable(twobyte index) const;
};
