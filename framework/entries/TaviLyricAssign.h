// Lyric records on an entry: the assignment of one syllable of one lyric text (TaviLyricAssign,
// 'SdvE' verse, 'SdcH' chorus or 'SdsE' section, chosen at construction) and the per-entry lyric
// information (TaviLyricEntryInfo, 'edLE'). Both kinds share the entry's lyric flag (0x100000),
// which stays while any record of the four tags remains on the entry.
#pragma once

#include "host/frames.h"
#include "host/lyrics.h"
#include "host/tags.h"
#include "records/TaviEntryDetail.h"

class TaviLyricAssign : public TaviEntDetTemplateFloatExTag<EDTLyric2011, kEntryLyrics, 0> {
public:
    TaviLyricAssign(const TaviEntryPtr& owner, twobyte incidence, ufourbyte assignTag)
        : TaviEntDetTemplateFloatExTag(owner, incidence, assignTag) {}

    // The text tag of an assignment tag: 'txse', 'txch', else 'txve'.
    static ufourbyte TextTagFor(ufourbyte assignTag);

    twobyte TextNumber() const { return textNumber; }
    void SetTextNumber(twobyte number) { textNumber = number; }
    twobyte SyllableNumber() const { return syllable; }
    ufourbyte TextTag() const { return TextTagFor(tag); }

    // Any lyric record of the entry keeps the lyric flag.
    tbool EntryNeedsFlag() const override;
    // No text named.
    tbool IsEmpty() const override { return textNumber == 0 ? 1 : 0; }
    // The same tag and syllable, and the same text: by number within a document, by its syllables
    // across documents.
    tbool IsSame(const TaviEntryDetail& other) const override;
    // All 20 bytes of the source (keepText: this record's text number stays).
    tbool CopyAttributes(const TaviEntryDetail& source, twobyte keepText) override;
    tbool CacheDependentStructs(TaviEnigmaCache& cache) override;
    // A new copy of the source's text in the current document becomes this record's text.
    tbool CopyDependentStructs(const TaviEntryDetail& source, TaviEnigmaCache& cache, twobyte forceCopy) override;
    TaviEntryDetail* Clone() const override { return new TaviLyricAssign(*this); }
};

class TaviLyricEntryInfo : public TaviEntDetTemplate<EDTLyricEntryInfo, tag::LyricEntryInfo, 0, kEntryLyrics, 0> {
public:
    explicit TaviLyricEntryInfo(const TaviEntryPtr& owner, twobyte incidence = 0)
        : TaviEntDetTemplate(owner, incidence) {}

    // Any lyric record of the entry keeps the lyric flag.
    tbool EntryNeedsFlag() const override;
    TaviEntryDetail* Clone() const override { return new TaviLyricEntryInfo(*this); }
};
