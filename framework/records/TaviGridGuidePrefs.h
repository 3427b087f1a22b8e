// TaviGridGuidePrefs: the document's grids and guides ('pfGG' number 0), a plain preference.
#pragma once

#include "host/option_records.h"
#include "host/tags.h"
#include "records/TaviEnigmaPref.h"

class TaviGridGuidePrefs : public TaviPrefTemplate<EDTGridsGuidesPrefs, tag::GridGuidePrefs> {
public:
    TaviGridGuidePrefs() : TaviPrefTemplate(0) {}
};
