// YarloRegion: a copy of a region whose rest clearing stores the rests it cuts or moves through
// the plug-in, so that they keep the options' shape and count numbers.
#pragma once

#include "score/TaviRegion.h"

class Yarlo;

class YarloRegion : public TaviRegion {
public:
    YarloRegion(Yarlo& owner, const TaviRegion& region) : TaviRegion(region), m_owner(owner) {}

    tbool CommitMultimeasureRest(TaviMultimeasureRest& rest) const override;

private:
    Yarlo& m_owner;
};
