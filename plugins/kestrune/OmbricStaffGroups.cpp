// Staff groups split and joined at a measure: a split ends every group that spans the selection's
// first measure just before it and continues it in a new group (whose full name tells where it
// starts); a join gives the groups that start inside the selection back to the group they continue.
#include "Ombric.h"

#include "runtime/TaviAlert.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviUtil.h"
#include "runtime/TaviVarString.h"
#include "score/TaviMeas.h"
#include "score/TaviRegion.h"
#include "score/TaviStaffGroup.h"
#include "score/TaviStaffSystem.h"

#include <vector>

namespace {

constexpr const char* kSplitWhere = "tbool Ombric::SplitGroups()";
constexpr const char* kJoinWhere = "tbool Ombric::JoinGroups()";

constexpr fourbyte kSplitAtSystemQuestionID = 21403; // split at the system's first measure?
constexpr fourbyte kNothingSplitAlertID = 21404;
constexpr fourbyte kNothingJoinedAlertID = 21405;
constexpr fourbyte kSplitNameFormatID = 21406; // the new group's name suffix, from the measure's text

constexpr size_t kDescriptionUnits = 256;

// A group the two commands may change: its staves lie within the region's slots and it does
// not name a multi-staff instrument.
bool IsChangeable(const TaviStaffGroup& group, const TaviRegion& region) {
    return group.StavesContainedByRegion(region) && !group.IsMultiStaffInstrumentGroup();
}

// The full name of a group continued at measure: the old name followed by the measure's text in
// the localized suffix format.
TaviVarStringUtf16 ContinuedName(const TaviText& oldName, twobyte measure) {
    const TaviRawText& raw = oldName.RawText();
    std::vector<eUniChar16> text(size_t(std::max<fourbyte>(raw.DataSize(), 0)) / sizeof(eUniChar16) + 1);
    oldName.GetRawText(text.data(), text.size());

    eUniChar16 description[kDescriptionUnits] = {};
    TaviMeas::Description(measure, description, kDescriptionUnits);
    char utf8[kDescriptionUnits * 3] = {};
    TaviUniStringUtil::UniChar_Utf8encode(utf8, description, sizeof utf8);
    TaviVarStringUtf16 suffix;
    suffix.CreateFromFormatStrID(kSplitNameFormatID, static_cast<const char*>(utf8));

    TaviVarStringUtf16 name;
    name.Cpy(text.data());
    name.Cat(suffix.GetText());
    return name;
}

} // namespace

twobyte Ombric::SplitGroups() {
    const EREGION& work = WorkRegion();
    TaviRegion region;
    region.Init(&work);
    twobyte measure = work.start.meas;
    if (TaviUtil::ZEPH_GetPageView()) {
        TaviStaffSystem system;
        const bool found = system.LoadForMeas(measure);
        const twobyte first = system.FirstMeas();
        if (found && first != measure &&
            TaviAlert::AlertStrIDCheckAgain(this, Window(), TaviAlert::kYesNo, kSplitAtSystemQuestionID) ==
                TaviAlert::kYes)
            measure = first;
    }

    twobyte split = 0;
    TaviStaffGroup group(0, 0);
    while (group.LoadNext()) {
        const twobyte start = group.startMeas, end = group.endMeas;
        if (start >= measure || end < measure || !IsChangeable(group, region)) continue;

        TaviStaffGroup continued(-1, 0);
        if (!continued.CopyAttributes(group)) return TaviCreateEDataFailed(kSplitWhere, continued.GetTag()).Raise();
        continued.startMeas = measure;
        continued.endMeas = end;
        const TaviVarStringUtf16 name = ContinuedName(group.FullName(), measure);
        continued.FullName().RawText().SetRawText(name.GetText());
        group.endMeas = twobyte(measure - 1);
        if (!group.Commit()) return TaviSaveEDataFailed(kSplitWhere, group.GetTag()).Raise();
        if (!continued.Commit()) return TaviCreateEDataFailed(kSplitWhere, continued.GetTag()).Raise();
        split = 1;
    }
    if (split) return 1;
    TaviAlert::AlertStrIDCheckAgain(this, Window(), TaviAlert::kOkOnly, kNothingSplitAlertID);
    return 0;
}

twobyte Ombric::JoinGroups() {
    const EREGION& work = WorkRegion();
    TaviRegion region;
    region.Init(&work);

    twobyte joined = 0;
    TaviStaffGroup group(0, 0);
    while (group.LoadNext()) {
        const twobyte start = group.startMeas;
        if (start < work.start.meas || start > work.end.meas || !IsChangeable(group, region)) continue;
        TaviStaffGroup previous(0, 0);
        if (!previous.LoadPreviousInChain(group)) continue;

        previous.endMeas = group.endMeas;
        const utwobyte id = group.GetGroupID();
        if (!group.DeleteNames() || !group.Delete()) return TaviDeleteEDataFailed(kJoinWhere, group.GetTag()).Raise();
        // The walk goes on after the deleted group.
        group.SetGroupID(id);
        if (!previous.Commit()) return TaviSaveEDataFailed(kJoinWhere, previous.GetTag()).Raise();
        joined = 1;
    }
    if (joined) return 1;
    TaviAlert::AlertStrIDCheckAgain(this, Window(), TaviAlert::kOkOnly, kNothingJoinedAlertID);
    return 0;
}
