// Mass edits of the simulated host: progress windows, their reports and the user's Cancel.
#include "MassEdit.h"

#include "HostState.h"

#include "simhost/Dialogs.h"
#include "simhost/MassEdit.h"

#include <algorithm>
#include <string>

namespace simhost {

namespace {

struct MassEditState {
    std::deque<MassEditRecord> edits; // a deque keeps each record where its handle points
    int32_t ticksSeen = 0;            // reports let go by under the front "tick" action
    MassEditObserver observer;
};

MassEditState& M() {
    static MassEditState state;
    return state;
}

void Notify(const MassEditRecord& edit) {
    if (M().observer) M().observer(edit);
}

// Steps of an edit over region: slots x measures x layers; 0 for an empty region.
int64_t RegionSteps(const EREGION& region) {
    const int64_t slots = int64_t(region.end.slot) - region.start.slot + 1;
    const int64_t measures = int64_t(region.end.meas) - region.start.meas + 1;
    if (slots <= 0 || measures <= 0) return 0;
    return slots * measures * impl::FX_GetMaxLayers(kHostInterfaceVersion);
}

// The open edit a handle stands for; null (reported as misuse) for any other pointer.
MassEditRecord* OpenEdit(void* handle, const char* function) {
    for (MassEditRecord& edit : M().edits)
        if (&edit == handle && !edit.ended) return &edit;
    Host::Get().Internal().ReportMisuse(function, "not the handle of an open mass edit");
    return nullptr;
}

bool IsCancel(const UserAction& action) {
    using Kind = UserAction::Kind;
    return (action.kind == Kind::Press && action.item == 2) || action.kind == Kind::Escape ||
           action.kind == Kind::Close;
}

// What the user does in the progress window at this report: true when they press Cancel.
bool UserCancels() {
    ScriptedUser& user = Dialogs::Get().User();
    const UserAction* front = user.Front();
    if (!front || front->dialog != kProgressWindowID) return false;
    if (front->kind == UserAction::Kind::Tick && ++M().ticksSeen < front->value) return false;
    M().ticksSeen = 0;
    const UserAction action = *user.Take();
    return IsCancel(action);
}

} // namespace

const std::deque<MassEditRecord>& MassEdits() {
    return M().edits;
}

void CancelMassEditAtReport(int32_t report) {
    ScriptedUser& user = Dialogs::Get().User();
    if (report > 1) user.In(kProgressWindowID).Tick(report - 1);
    user.In(kProgressWindowID).Press(2);
}

void SetMassEditObserver(MassEditObserver observer) {
    M().observer = std::move(observer);
}

void ResetMassEdits() {
    M().edits.clear();
    M().ticksSeen = 0;
}

void ReportUnendedMassEdits() {
    for (const MassEditRecord& edit : M().edits)
        if (!edit.ended)
            Host::Get().Internal().ReportMisuse("FX_StartMassEdit",
                                                "mass edit never ended in document " + std::to_string(edit.document));
}

namespace impl {

void* FX_StartMassEdit(const EREGION* region, fourbyte count, ufourbyte) {
    Document* document = Host::Get().Internal().RequireDocument("FX_StartMassEdit");
    if (!document) return nullptr;
    MassEditRecord& edit = M().edits.emplace_back();
    edit.document = document->id;
    if (region) edit.region = *region;
    edit.total = region ? RegionSteps(*region) : std::max<int64_t>(count, 0);
    Notify(edit);
    return &edit;
}

tbool FX_MassEditProgress(void* handle, fourbyte steps, twobyte staff, twobyte measure, twobyte layer, ufourbyte) {
    MassEditRecord* edit = OpenEdit(handle, "FX_MassEditProgress");
    if (!edit) return 0;
    edit->reports.push_back({steps, staff, measure, layer});
    edit->done += steps;
    if (!edit->cancelled && UserCancels()) edit->cancelled = true;
    Notify(*edit);
    return edit->cancelled ? 0 : 1;
}

tbool FX_EndMassEdit(void* handle, tbool stopped, ufourbyte) {
    MassEditRecord* edit = OpenEdit(handle, "FX_EndMassEdit");
    if (!edit) return 0;
    edit->ended = true;
    edit->stopped = stopped != 0;
    Notify(*edit);
    return 1;
}

} // namespace impl

} // namespace simhost
