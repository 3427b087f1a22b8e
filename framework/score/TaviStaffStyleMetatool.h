// TaviStaffStyleMetatool: the metatool key that assigns a staff style ('ot&s', numbered by the
// key; its first word is the style id).
#pragma once

#include "host/tags.h"
#include "markings/TaviMetatool.h"

class TaviStaffStyleMetatool : public TaviMetatool<tag::StaffStyleMetatool> {
public:
    explicit TaviStaffStyleMetatool(utwobyte number, twobyte inci = 0) : TaviMetatool(number, inci) {}

    // A new wrapper (key 0, incidence 0), owned by the caller.
    std::unique_ptr<TaviMetatool> CloneUninitialized() const override;
    // Within the current document the same style id; across documents styles that compare the
    // same (CheckIsSame through cache). other must be a staff-style metatool (else TaviAppError
    // and 0).
    tbool IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const override;
    using TaviEnigmaData::IsSame;
    // The style loads and is not an instrument style.
    tbool ValidForSerilization() const override;
    // The style with its dependents (nothing for style 0 or a style that does not load).
    tbool CacheDependentStructs(TaviEnigmaCache& cache) override;
    // source's style copied into the current document with its dependents (an identical style
    // found there is taken instead); style 0 stays 0.
    tbool CopyDependentStructs(const TaviEnigmaData& source, TaviEnigmaCache& cache, twobyte forceCopy) override;
    // Dependent structure 2: the whole style's serialization; written back as a new style that
    // this metatool then names. Other numbers are refused.
    fourbyte GetSerializedDependentStruct(twobyte n, utwobyte version, void* out, fourbyte size) const override;
    tbool PutSerializedDependentStruct(twobyte n, utwobyte version, const void* in, fourbyte size) override;
    tbool PutSerializedDependentStructToCache(twobyte n, utwobyte version, const void* in, fourbyte size,
                                              TaviEnigmaCache& cache) override;

    utwobyte StyleID() const { return utwobyte(value); }
    void SetStyleID(utwobyte style) { value = twobyte(style); }
};
