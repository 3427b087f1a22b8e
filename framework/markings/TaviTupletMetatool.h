// TaviTupletMetatool: a key that places a tuplet with its settings ('O\x03&u', 36 bytes). Like
// every metatool it keeps one key per content: a commit removes another key holding the same
// settings.
#pragma once

#include "host/metatools.h"
#include "markings/TaviMetatool.h"

class TaviTupletMetatool : public TaviMetatool<tag::TupletMetatool, kHostInterfaceVersion, EDTTupletMetatool> {
public:
    explicit TaviTupletMetatool(utwobyte number, twobyte inci = 0) : TaviMetatool(number, inci) {}

    std::unique_ptr<TaviMetatool> CloneUninitialized() const override;
};
