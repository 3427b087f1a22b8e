// TaviEntryPtr: the smart shapes anchored to an entry: slurs that start or end there, and moving
// the shapes' ends to another entry.
#include "entries/TaviEntryPtr.h"
#include "markings/TaviSmartShapeAssign.h"

namespace {

// Incidences are 16-bit and never negative.
constexpr int kLastIncidence = 0x7FFF;

// Whether one of entry's marks names a slur whose left (or right) end is the entry.
bool HasSlurEnd(const TaviEntryPtr& entry, bool leftEnd) {
    if (!entry.IsValid()) return false;
    const TaviDocSwitch current(entry.GetTGFPtr().GetDoc());
    TaviSmartShapeAssign mark(entry, -1, 0);
    for (int incidence = 0; incidence <= kLastIncidence; ++incidence) {
        if (!mark.LoadInci(twobyte(incidence))) return false;
        const TaviSmartShape& shape = mark.Shape();
        if (!shape.IsLoaded() || !shape.IsSlur()) continue;
        const ufourbyte end = leftEnd ? shape.left.value : shape.right.value;
        if (end == entry.GetEntryNumber()) return true;
    }
    return false;
}

// Moves every mark of one tag from source to target; each move deletes the source's incidence.
tbool MoveMarks(TaviEntryPtr& source, TaviEntryPtr& target, ufourbyte markTag) {
    TaviSmartShapeAssignSimple from(source);
    TaviSmartShapeAssignSimple to(target);
    if (markTag == tag::SmartShapeLyricAssign) {
        from.UseLyricTag();
        to.UseLyricTag();
    }
    if (!source.IsValid()) return 1;
    int incidence = 0;
    while (incidence <= kLastIncidence) {
        if (!from.LoadInci(twobyte(incidence))) return 1;
        // A mark with nowhere to go stays on the source.
        if (!target.IsValid()) return 0;
        twobyte keep = 1;
        if (!to.MoveEndpoint(from, source, target, keep)) return 0;
        if (keep) ++incidence;
    }
    return 1;
}

} // namespace

tbool TaviEntryPtr::SlurStartsHere() const {
    return HasSlurEnd(*this, true) ? 1 : 0;
}

tbool TaviEntryPtr::SlurEndsHere() const {
    return HasSlurEnd(*this, false) ? 1 : 0;
}

tbool TaviEntryPtr::MoveSmartShapeEndpoints(TaviEntryPtr& source) {
    if (!MoveMarks(source, *this, tag::SmartShapeAssign)) return 0;
    return MoveMarks(source, *this, tag::SmartShapeLyricAssign);
}
