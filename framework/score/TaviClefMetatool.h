// TaviClefMetatool: a key that places a clef ('ot&f'); its first word is the clef index.
#pragma once

#include "markings/TaviMetatool.h"

class TaviClefMetatool : public TaviMetatool<tag::ClefMetatool> {
public:
    explicit TaviClefMetatool(utwobyte number, twobyte inci = 0) : TaviMetatool(number, inci) {}

    std::unique_ptr<TaviMetatool> CloneUninitialized() const override;
    // Within one document: the same clef index. Clef metatools of two documents cannot be
    // compared (TaviAppError and 0), nor a record of another class.
    tbool IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const override;
    using TaviEnigmaData::IsSame;

    twobyte ClefIndex() const { return value; }
};
