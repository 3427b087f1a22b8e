// TaviMeasNumberSeparateMMRest: a staff's own number of a measure-number region over a
// multimeasure rest: the region's record of that cell that is not the bracketed rest-span number,
// placed by the region's offsets for rest numbers.
#pragma once

#include "score/TaviMeasNumberRegion.h"

class TaviMeasNumberSeparateMMRest : public TaviMeasNumberSeparate {
public:
    using TaviMeasNumberSeparate::TaviMeasNumberSeparate;

    tbool LoadFor(const TaviMeasNumberRegion& region) override {
        return LoadForRegionWithFlag(region, kMeasNumSeparateBoxed, 0);
    }
    twobyte RegionXDisp(const TaviMeasNumberRegion& region, const TaviStaffSystem&,
                        MeasNumberViewSelection selection) const override {
        return region.View(selection).mmRestXdisp;
    }
    twobyte RegionYDisp(const TaviMeasNumberRegion& region, const TaviStaffSystem&,
                        MeasNumberViewSelection selection) const override {
        return region.View(selection).mmRestYdisp;
    }
};
