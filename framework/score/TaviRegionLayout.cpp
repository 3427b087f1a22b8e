// TaviRegion over the layout: the multimeasure rests of its measures, its staff systems and pages.
#include "score/TaviMeas.h"
#include "score/TaviMultimeasureRest.h"
#include "score/TaviPage.h"
#include "score/TaviRegion.h"
#include "score/TaviStaffSystem.h"

namespace {

// Loads the rest starting at measure, else the next rest after it; false when there is none.
bool LoadRestFrom(TaviMultimeasureRest& rest, twobyte measure) {
    rest.SetCmper1(utwobyte(measure));
    rest.Init(0);
    if (rest.Load()) return true;
    rest.SetCmper1(utwobyte(measure));
    rest.Init(0);
    return rest.LoadNext();
}

} // namespace

tbool TaviRegion::CommitMultimeasureRest(TaviMultimeasureRest& rest) const {
    return rest.CommitClean();
}

tbool TaviRegion::ContainsMultimeasureRest(const TaviMultimeasureRest& rest) const {
    return rest.FirstMeas() >= start.meas && rest.LastMeas() <= end.meas;
}

tbool TaviRegion::ClearYarrowen(tbool deleteFromStart, tbool keepRestAtStart) const {
    const TaviDocSwitch inDocument(*this);
    const twobyte first = start.meas, last = end.meas;
    tbool changed = 0;
    bool split = false;

    // A rest reaching in from the left keeps what lies before the region (and after it).
    TaviMultimeasureRest before(nullptr, nullptr, utwobyte(first));
    if (before.LoadPrevCmper1(utwobyte(first)) && before.Load() && before.LastMeas() >= first) {
        if (before.LastMeas() > last) {
            TaviMultimeasureRest after(nullptr, nullptr, utwobyte(last + 1));
            after.CopyAttributes(before);
            after.SetEndMark(before.EndMark());
            CommitMultimeasureRest(after);
            split = true;
        }
        before.SetEndMark(first);
        CommitMultimeasureRest(before);
        changed = 1;
    }

    // Rests starting inside the region. Record numbers come from the document: a number read as
    // negative (at or above 0x8000) ends the walk as one past the region does.
    TaviMultimeasureRest rest(nullptr, nullptr, utwobyte(first));
    for (bool found = LoadRestFrom(rest, first); found && rest.FirstMeas() >= first && rest.FirstMeas() <= last;
         found = LoadRestFrom(rest, twobyte(rest.FirstMeas() + 1))) {
        const twobyte restFirst = rest.FirstMeas();
        if (rest.LastMeas() < first || (keepRestAtStart && restFirst == first)) continue;
        if (rest.LastMeas() <= last || split) {
            if (!deleteFromStart && restFirst == first) continue;
            rest.Delete();
            rest.SetCmper1(utwobyte(restFirst));
            changed = 1;
            continue;
        }
        // Reaching past the region: the rest starts again after it.
        TaviMultimeasureRest moved(nullptr, nullptr, utwobyte(last + 1));
        moved.CopyAttributes(rest);
        moved.SetEndMark(rest.EndMark());
        rest.Delete();
        rest.SetCmper1(utwobyte(restFirst));
        CommitMultimeasureRest(moved);
        changed = 1;
    }
    return changed;
}

// ---- Staff systems and pages ----

TaviRegion::TaviRegion(const TaviStaffSystem& system, twobyte) : TaviRegion() {
    SetDocumentID(system.GetDocumentID());
    const utwobyte list = system.Number();
    const EREGION points{{list, 1, system.FirstMeas(), 0},
                         {list, system.NumSlots(), twobyte(system.EndMeas() - 1), kEndOfMeasure}};
    Init(&points);
}

twobyte TaviRegion::StartSystemNum(twobyte updateLayout) const {
    const TaviDocSwitch inDocument(*this);
    return TaviMeas(utwobyte(start.meas), 0).StaffSystemNum(updateLayout);
}

twobyte TaviRegion::EndSystemNum(twobyte updateLayout) const {
    const TaviDocSwitch inDocument(*this);
    return TaviMeas(utwobyte(end.meas), 0).StaffSystemNum(updateLayout);
}

twobyte TaviRegion::CurrSystemNum(twobyte updateLayout) const {
    if (m_iterMeasure <= 0) return StartSystemNum(updateLayout);
    const TaviDocSwitch inDocument(*this);
    return TaviMeas(utwobyte(m_iterMeasure), 0).StaffSystemNum(updateLayout);
}

twobyte TaviRegion::FirstPage(twobyte flag) const {
    if (IsWholeDocument()) return 1;
    const TaviDocSwitch inDocument(*this);
    return TaviMeas(utwobyte(start.meas), 0).PageNum(flag);
}

twobyte TaviRegion::LastPage(twobyte flag) const {
    const bool whole = IsWholeDocument();
    const TaviDocSwitch inDocument(*this);
    if (whole) return twobyte(TaviPage::LastPageInView());
    return TaviMeas(utwobyte(end.meas), 0).PageNum(flag);
}

tbool TaviRegion::IsPageInRegion(twobyte page, twobyte flag) const {
    if (IsWholeDocument()) return 1;
    return FirstPage(flag) <= page && page <= LastPage(0) ? 1 : 0;
}
