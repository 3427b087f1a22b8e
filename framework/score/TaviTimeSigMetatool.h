// TaviTimeSigMetatool: a key that places a time signature ('ot&t'): the real and the displayed
// signature, each plain (beats of a duration) or composite (its words then number composite
// numerator 'otTU' / denominator 'otTL' records). The composite records travel with it: settings
// copies carry them, and writing one makes new composite records in the target document.
#pragma once

#include "host/metatools.h"
#include "markings/TaviMetatool.h"
#include "score/TaviTimeSig.h"

class TaviTimeSigMetatool : public TaviMetatool<tag::TimeSigMetatool, kHostInterfaceVersion, EDTTimeSigMetatool> {
public:
    static constexpr size_t kSignatureCount = 2;

    explicit TaviTimeSigMetatool(utwobyte number, twobyte inci = 0) : TaviMetatool(number, inci) {}

    std::unique_ptr<TaviMetatool> CloneUninitialized() const override;
    // Both signatures the same as time signatures (composite parts compared as arrays). other
    // must be a time-signature metatool (else TaviAppError and 0).
    tbool IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const override;
    using TaviEnigmaData::IsSame;
    // Deletes the composite parts of both signatures, then the record; 1 only when all succeeded.
    tbool Delete() override;
    // The composite parts of both signatures load.
    tbool ValidForSerilization() const override;
    // Settings copies carry the full serialization (with the composite parts).
    tbool IsSerializedValueASerialization() const override { return 1; }

    // Dependents: 2 / 3 the first signature's composite numerator / denominator, 4 / 5 the
    // second's (one zero byte for a plain part). Reading writes a composite part into a new
    // record of the current document and names it (a scratch record writes nothing); a part
    // that cannot be written answers 0 with the word unchanged.
    fourbyte GetSerializedDependentStruct(twobyte n, utwobyte version, void* out, fourbyte size) const override;
    tbool PutSerializedDependentStruct(twobyte n, utwobyte version, const void* in, fourbyte size) override;
    tbool PutSerializedDependentStructToCache(twobyte n, utwobyte version, const void* in, fourbyte size,
                                              TaviEnigmaCache& cache) override;

    // Signature index (0 or 1) as a time signature (never abbreviated).
    TaviTimeSig Signature(size_t index) const;
};
