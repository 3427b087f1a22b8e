// Matching the staves of one view to those of another.
#include "score/TaviPartView.h"

#include "host/functions.h"
#include "runtime/TaviException.h"
#include "score/TaviStaff.h"

#include <vector>

namespace {

// Finds which staff of one view corresponds to a staff of another, by slot and by full name.
// MapSourceInsts resolves a whole map through FindSameInst, which compares names read as each view
// shows them. Names and slots are looked up in whichever part is current, so each lookup must
// follow the switch to its view, and CurrentPartKeeper puts the earlier part back on leaving.
constexpr twobyte kNameUnits = 1024;
constexpr utwobyte kScoreList = 0;

// The staff's full name as the current view shows it.
std::vector<eUniChar16> FullName(twobyte staff) {
    std::vector<eUniChar16> name(size_t(kNameUnits), 0);
    TaviStaff record(utwobyte(staff), 0);
    record.Load();
    record.GetName(name.data(), kNameUnits, 0, 0);
    return name;
}

bool SameName(const std::vector<eUniChar16>& a, const std::vector<eUniChar16>& b) {
    size_t i = 0;
    // The scan stops at a shared terminator, so a name that is only the beginning of the other
    // fails the final test: "Vln" and "Vln 2" stop at index 3, with 0 against a blank.
    while (i < a.size() && i < b.size() && a[i] == b[i] && a[i] != 0)
        ++i;
    return i < a.size() && i < b.size() && a[i] == b[i];
}

// The first staff of staff list 0 named name in the current view; 0 when none.
twobyte FirstStaffNamed(const std::vector<eUniChar16>& name) {
    for (twobyte slot = 1; slot > 0; ++slot) {
        const twobyte staff = FX_SlotToInst(slot, kScoreList, kHostInterfaceVersion);
        if (staff == 0) return 0;
        if (SameName(FullName(staff), name)) return staff;
    }
    return 0;
}

// Keeps the part current at construction and makes it current again at the end.
class CurrentPartKeeper {
public:
    CurrentPartKeeper() : saved(FX_GetCurrentPartID(kHostInterfaceVersion)) {}
    ~CurrentPartKeeper() { saved.MakeCurrentInFinale(); }
    CurrentPartKeeper(const CurrentPartKeeper&) = delete;
    CurrentPartKeeper& operator=(const CurrentPartKeeper&) = delete;

private:
    TaviPartView saved;
};

bool SameView(const TaviStaffView& a, const TaviStaffView& b) {
    return a.GetDocumentID() == b.GetDocumentID() && a.GetPartID() == b.GetPartID();
}

} // namespace

twobyte TaviStaffView::FindSameInst(const TaviStaffView& sourceView, twobyte staff, twobyte slot) const {
    if (SameView(*this, sourceView)) return staff;
    const CurrentPartKeeper keeper;
    if (slot != 0) {
        MakeCurrentInFinale();
        return FX_SlotToInst(slot, kScoreList, kHostInterfaceVersion);
    }
    // Slot and name must both be read before this view is made current, as they belong to the
    // source view.
    sourceView.MakeCurrentInFinale();
    const twobyte sourceSlot = FX_InstToSlot(staff, kScoreList, kHostInterfaceVersion);
    const std::vector<eUniChar16> name = FullName(staff);
    MakeCurrentInFinale();
    // A staff without a slot in the source goes straight to the search by name. Otherwise the same
    // slot wins only if the names agree, which settles duplicate names by position.
    const twobyte atSlot = sourceSlot ? FX_SlotToInst(sourceSlot, kScoreList, kHostInterfaceVersion) : twobyte(0);
    if (atSlot != 0 && SameName(FullName(atSlot), name)) return atSlot;
    return FirstStaffNamed(name);
}

tbool TaviStaffView::MapSourceInsts(std::map<twobyte, twobyte>& map, const TaviStaffView& sourceView,
                                    twobyte option) const {
    const CurrentPartKeeper keeper;
    const bool partsOfOneDocument = GetDocumentID() == sourceView.GetDocumentID() && !SameView(*this, sourceView);
    if (partsOfOneDocument) option = INSTMATCH_BYSLOT;
    for (auto& [source, target] : map) {
        twobyte found = 0;
        // Here the map's old target is read as a slot and then overwritten with a staff; an old
        // target of 0 falls back to matching by name.
        if (option == INSTMATCH_BYSLOT)
            found = FindSameInst(sourceView, source, target);
        else if (option == INSTMATCH_SAMEID)
            found = source;
        else
            found = FindSameInst(sourceView, source, 0);
        // FindSameInst has put the earlier part back by now, so this view must be made current
        // again before the slot check.
        MakeCurrentInFinale();
        if (found == 0 || FX_InstToSlot(found, kScoreList, kHostInterfaceVersion) == 0)
            return TaviStaffMappingError().Raise();
        target = found;
    }
    return 1;
}
