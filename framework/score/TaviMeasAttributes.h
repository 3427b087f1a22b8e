// Values kept in the measure record itself that the measure-item engine copies and clears like
// attached items: the measure width and the extra space at the front and at the back (EVPU).
// Each copies its field from the source's held measure record into its own; clearing a width
// leaves it alone (a measure always has one), clearing an extra space sets it to 0.
#pragma once

#include "records/TaviMeasOther.h"

class TaviMeasWidth : public TaviMeasAttribute {
public:
    using TaviMeasAttribute::TaviMeasAttribute;
    void CopyMeasureAttributes(const TaviMeas& source) override { HeldMeas().width = source.width; }
    void ClearMeasureAttributes() override {}
};

class TaviMeasExtraSpaceFront : public TaviMeasAttribute {
public:
    using TaviMeasAttribute::TaviMeasAttribute;
    void CopyMeasureAttributes(const TaviMeas& source) override { HeldMeas().frontSpaceExtra = source.frontSpaceExtra; }
    void ClearMeasureAttributes() override { HeldMeas().frontSpaceExtra = 0; }
};

class TaviMeasExtraSpaceBack : public TaviMeasAttribute {
public:
    using TaviMeasAttribute::TaviMeasAttribute;
    void CopyMeasureAttributes(const TaviMeas& source) override { HeldMeas().backSpaceExtra = source.backSpaceExtra; }
    void ClearMeasureAttributes() override { HeldMeas().backSpaceExtra = 0; }
};
