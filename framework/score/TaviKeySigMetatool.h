// TaviKeySigMetatool: a key that places a key signature ('ot&k'); its first word is the key word
// it places. A nonstandard key travels with it: settings copies carry the key's whole family, and
// a copy names the equal key of the target document (made there when there is none).
#pragma once

#include "markings/TaviMetatool.h"

class TaviKeySigMetatool : public TaviMetatool<tag::KeySigMetatool> {
public:
    // Key words from this one on name nonstandard keys.
    static constexpr utwobyte kFirstNonstandardKeyWord = 512;
    // Key words above this one are the key mode itself; below, the mode is the high byte.
    static constexpr utwobyte kLastLinearKeyWord = 0x3FFF;

    explicit TaviKeySigMetatool(utwobyte number, twobyte inci = 0) : TaviMetatool(number, inci) {}

    // The key mode a key word names: 0 for a standard key, the word itself above 0x3FFF, else its
    // high byte.
    static utwobyte KeyModeOf(utwobyte keyWord);

    std::unique_ptr<TaviMetatool> CloneUninitialized() const override;
    // Record bytes 2-11 equal and both keys standard or both nonstandard; then equal key words
    // within one document or for standard keys, across documents equal keys (through cache).
    // other must be a key-signature metatool (else TaviAppError and 0).
    tbool IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const override;
    using TaviEnigmaData::IsSame;
    // Settings copies carry the full serialization (with the key).
    tbool IsSerializedValueASerialization() const override { return 1; }
    // Caches the nonstandard key with its family (when it loads); nothing for a standard key.
    tbool CacheDependentStructs(TaviEnigmaCache& cache) override;
    // Dependent 2: the nonstandard key (one zero byte for a standard key). Reading leaves a
    // standard key word alone and otherwise names the equal key of the current document, made
    // there when there is none (a scratch metatool only looks it up); the key word keeps its low
    // byte for a linear mode. A key that can be neither found nor made, or whose linear mode does
    // not fit a key word, answers 0 with the word unchanged.
    fourbyte GetSerializedDependentStruct(twobyte n, utwobyte version, void* out, fourbyte size) const override;
    tbool PutSerializedDependentStruct(twobyte n, utwobyte version, const void* in, fourbyte size) override;
    tbool PutSerializedDependentStructToCache(twobyte n, utwobyte version, const void* in, fourbyte size,
                                              TaviEnigmaCache& cache) override;

    utwobyte KeyWord() const { return utwobyte(value); }
    bool IsStandardKey() const { return KeyWord() < kFirstNonstandardKeyWord; }
};
