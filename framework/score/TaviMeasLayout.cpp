// The layout questions of a measure: its staff system, its page and the staff list in view.
#include "runtime/TaviUtil.h"
#include "score/TaviMeas.h"
#include "score/TaviPage.h"
#include "score/TaviRegion.h"
#include "score/TaviStaffSystem.h"

twobyte TaviMeas::StaffSystemNum(twobyte updateLayout) const {
    const TaviStaffSystem system(MeasNum(), updateLayout, 1);
    return system.IsLoaded() ? twobyte(system.Number()) : 0;
}

twobyte TaviMeas::PageNum(twobyte flag) const {
    TaviPage page(TaviPage::kNoPage);
    return page.LoadForMeas(MeasNum(), flag) ? twobyte(page.Number()) : 0;
}

utwobyte TaviMeas::GetIUListCurrentlyInView() const {
    if (!TaviUtil::ZEPH_GetPageView()) return TaviUtil::ZEPH_GetCurrentIUListForDoc();
    return utwobyte(StaffSystemNum(0));
}

void TaviMeas::GetRegionCurrentlyInView(TaviRegion& out, twobyte staff) const {
    const TaviDocSwitch inDocument(*this);
    EXMEASRANGE range{};
    GetMeasureRange(range);
    out = TaviRegion();
    out.Init(staff, GetIUListCurrentlyInView(), range);
}
