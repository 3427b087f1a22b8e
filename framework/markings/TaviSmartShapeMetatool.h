// TaviSmartShapeMetatool: a key that places a smart shape ('ot&h'): the first word is the shape
// kind it places, the second a custom line number, meaningful only for the line kinds 15, 16, 18
// and 19. Across documents keys compare, copy and serialize with the custom line they name.
#pragma once

#include "markings/TaviMetatool.h"

class TaviSmartShapeMetatool : public TaviMetatool<tag::SmartShapeMetatool> {
public:
    explicit TaviSmartShapeMetatool(utwobyte number, twobyte inci = 0) : TaviMetatool(number, inci) {}

    std::unique_ptr<TaviMetatool> CloneUninitialized() const override;

    twobyte ShapeKind() const { return value; }
    // The custom line number as stored (see HasCustomLine for whether it counts).
    utwobyte CustomLineNumber() const { return utwobyte(kind); }
    // The kind places a custom line (15, 16, 18 or 19).
    tbool ShouldHaveCustomLine() const;
    // ShouldHaveCustomLine and a non-zero custom line number.
    tbool HasCustomLine() const;

    // The same kind and both or neither with a custom line; the lines compare by number within
    // the current document, by their definitions across documents. other must be a smart-shape
    // metatool (else TaviAppError and 0).
    tbool IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const override;
    using TaviEnigmaData::IsSame;
    // For the line kinds, the named custom line loads.
    tbool ValidForSerilization() const override;

    // Settings copies carry the full serialization (with the custom line).
    tbool IsSerializedValueASerialization() const override { return 1; }
    // Dependent record 2: the custom line definition as a settings-copy value.
    fourbyte GetSerializedDependentStruct(twobyte n, utwobyte version, void* out, fourbyte size) const override;
    tbool PutSerializedDependentStruct(twobyte n, utwobyte version, const void* in, fourbyte size) override;
    tbool PutSerializedDependentStructToCache(twobyte n, utwobyte version, const void* in, fourbyte size,
                                              TaviEnigmaCache& cache) override;
};
