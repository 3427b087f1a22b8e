// Articulations: the mark on an entry (TaviArticulation, entry detail 'edIM', entry flag 0x200000),
// the document-wide definition it names (TaviArticulationDefinition, 'O\x04IX', numbered from 1)
// and the articulation metatool that places a definition (TaviArticulationMetatool, 'ot&a').
//
// All three copy themselves into another document with what they depend on: a mark brings its
// definition, a definition brings the shapes it draws and takes the target document's numbers of
// its fonts, a metatool brings its definition.
#pragma once

#include "host/articulations.h"
#include "host/frames.h"
#include "host/tags.h"
#include "markings/TaviMetatool.h"
#include "records/TaviEntryDetail.h"
#include "records/TaviOther.h"

class TaviFont;
class TaviRegion;
class TaviVarStringUtf16;

class TaviArticulationDefinition
    : public TaviOtherTemplate<EDTArticulationDefinition25_6, tag::ArticulationDefinition> {
public:
    // The definition of that number in the current document (not loaded); 0xFFFF a new one.
    explicit TaviArticulationDefinition(utwobyte number, twobyte inci = 0) : TaviOtherTemplate(number, inci) {}
    // A new definition (not stored) drawing symbol in font, normal and flipped alike.
    TaviArticulationDefinition(ufourbyte symbol, const TaviFont& font);

    // Normal and flipped font number, size and effects := the font's.
    void SetAllFontInfoTo(const TaviFont& font);
    // The normal and the flipped font (number, size, effects) as font values.
    void GetMainFont(TaviFont& font) const;
    void GetFlipFont(TaviFont& font) const;
    // Ascent, descent, leading and height of the normal character in the normal font, as the host
    // measures them (character 0 when the normal symbol is a shape).
    void MainCharDimensions(fourbyte (&dimensions)[4]) const;

    // No automatic placement option, flag word at most kArticFlagKept, no automatic vertical mode.
    tbool IsFullyManual() const;
    // Drops every automatic placement option (see IsFullyManual).
    void MakeFullyManual();
    // A host that knows stem-length offsets (0x1A000000 on), the stem-length placement mode and an
    // offset that is not 0.
    tbool ChangesStemLength() const;

    // Loose comparison (symbols, option word and the symbol flags) or exact comparison (every
    // field, fonts by name across documents). other must be a definition (else TaviAppError, 0).
    tbool Compare(const TaviEnigmaData& other, TaviEnigmaCache& cache, tbool exact) const;
    tbool IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const override;
    tbool IsSameExact(const TaviEnigmaData& other, TaviEnigmaCache& cache) const override;
    using TaviEnigmaData::IsSame;

    // Caches the normal and the flipped shape (when the flags name them and they load).
    tbool CacheDependentStructs(TaviEnigmaCache& cache) override;
    // Copies the source's shapes into the current document and names the copies; both font numbers
    // become this document's numbers of the source's fonts.
    tbool CopyDependentStructs(const TaviEnigmaData& source, TaviEnigmaCache& cache, twobyte forceCopy) override;

    // Settings copies carry the full serialization (with the shapes and font names).
    tbool IsSerializedValueASerialization() const override { return 1; }
    // Dependent records of a serialization: 2 the normal shape, 3 the flipped shape, 4 the normal
    // font's name, 5 the flipped font's name.
    fourbyte GetSerializedDependentStruct(twobyte n, utwobyte version, void* out, fourbyte size) const override;
    tbool PutSerializedDependentStruct(twobyte n, utwobyte version, const void* in, fourbyte size) override;
    tbool PutSerializedDependentStructToCache(twobyte n, utwobyte version, const void* in, fourbyte size,
                                              TaviEnigmaCache& cache) override;

private:
    tbool CompareExactFields(const TaviArticulationDefinition& other) const;
    tbool CompareMainSymbol(const TaviArticulationDefinition& other, TaviEnigmaCache& cache) const;
    tbool CompareFlipSymbol(const TaviArticulationDefinition& other, TaviEnigmaCache& cache) const;
};

class TaviArticulation : public TaviEntDetTemplate<EDTArticulation25_6, tag::Articulation, 0, kEntryArticulations, 0> {
public:
    explicit TaviArticulation(const TaviEntryPtr& owner, twobyte incidence = 0)
        : TaviEntDetTemplate(owner, incidence) {}

    // The first host version whose marks carry the word at +12 and whose definitions carry
    // stem-length offsets.
    static constexpr ufourbyte kStemLengthHostVersion = 0x1A000000;
    // The recorded host version is kStemLengthHostVersion or later.
    static tbool HostKnowsStemLengths();

    twobyte DefinitionNumber() const { return definition; }
    void SetDefinitionNumber(twobyte number) { definition = number; }

    // Marks the record as new to the host (+12 = -1, hosts from 0x1A000000), then the base create.
    tbool Create() override;
    // The base delete (false when the host refuses it).
    tbool Delete(TaviEntryPtr& target) override;
    // No definition named.
    tbool IsEmpty() const override { return definition == 0 ? 1 : 0; }
    ufourbyte IdentityKey() const override { return ufourbyte(utwobyte(definition)); }
    // The same definition: by number within a document, by content across documents.
    tbool IsSame(const TaviEntryDetail& other) const override;
    // Bytes 0-11 of the source (keepDefinition: this record's definition stays); +12 always stays.
    tbool CopyAttributes(const TaviEntryDetail& source, twobyte keepDefinition) override;
    tbool CacheDependentStructs(TaviEnigmaCache& cache) override;
    // A copy of the source's definition in the current document becomes this record's.
    tbool CopyDependentStructs(const TaviEntryDetail& source, TaviEnigmaCache& cache, twobyte forceCopy) override;
    TaviEntryDetail* Clone() const override { return new TaviArticulation(*this); }

    // Loads the entry's first articulation naming definition; false (not loaded) when none does.
    tbool LoadForDef(twobyte definitionNumber);
    // Whether the definition it names changes the entry's stem length.
    tbool ChangesStemLength() const;
    // "<instrument name> - <start point of the region at the entry's position>"; the region of the
    // entry's measure currently in view when region is null. Empty when nothing is loaded.
    void GetLocationDescription(TaviVarStringUtf16& text, const TaviRegion* region) const;
};

class TaviArticulationMetatool : public TaviMetatool<tag::ArticulationMetatool> {
public:
    explicit TaviArticulationMetatool(utwobyte number, twobyte inci = 0) : TaviMetatool(number, inci) {}

    std::unique_ptr<TaviMetatool> CloneUninitialized() const override;
    twobyte DefinitionNumber() const { return value; }
    // The same definition number within a document, equal definitions across documents. other
    // must be an articulation metatool (else TaviAppError, 0).
    tbool IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const override;
    using TaviEnigmaData::IsSame;
    // The definition it names loads.
    tbool ValidForSerilization() const override;
    tbool CacheDependentStructs(TaviEnigmaCache& cache) override;
    // A copy of the source's definition in the current document becomes this metatool's; 0 stays 0.
    tbool CopyDependentStructs(const TaviEnigmaData& source, TaviEnigmaCache& cache, twobyte forceCopy) override;
    tbool IsSerializedValueASerialization() const override { return 1; }
    // Dependent record 2: the named definition's serialization. Putting it commits the definition
    // (or finds an equal one) and takes its number; when the commit fails the answer is false and
    // the number stays.
    fourbyte GetSerializedDependentStruct(twobyte n, utwobyte version, void* out, fourbyte size) const override;
    tbool PutSerializedDependentStruct(twobyte n, utwobyte version, const void* in, fourbyte size) override;
    tbool PutSerializedDependentStructToCache(twobyte n, utwobyte version, const void* in, fourbyte size,
                                              TaviEnigmaCache& cache) override;
};
