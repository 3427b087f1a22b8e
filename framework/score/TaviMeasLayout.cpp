// The layout questions of a measure: its staff system, its page and the staff list in view.
#include "runtime/TaviUtil.h"
#include "score/TaviMeas.h"
#include "score/TaviPage.h"
#include "score/TaviRegion.h"
#include "score/TaviStaffSystem.h"

// A question: a measure that no system holds (after the last one) answers 0 and leaves no error
// pending (a system constructed from the measure would leave one).
twobyte TaviMeas::StaffSystemNum(twobyte updateLayout) const {
    TaviStaffSystem system;
    return system.LoadForMeas(MeasNum(), updateLayout) ? twobyte(system.Number()) : 0;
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
