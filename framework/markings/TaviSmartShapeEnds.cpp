// TaviSmartShape: where its ends are anchored (measure positions in global or staff EDU, or
// entries) and how the shape relates to regions and points of the score.
#include "entries/TaviEntryPtr.h"
#include "host/functions.h"
#include "markings/TaviSmartShape.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "score/TaviMeas.h"
#include "score/TaviRegion.h"
#include "score/TaviStaffSystem.h"

#include <algorithm>

namespace {

// Hosts from version 18 on store measure positions in the end staff's time.
bool StoresStaffEDU() {
    // The version number carries its major part in the top byte, so 0x12000000 shifts down to 18
    // and passes, while 0x11000000 gives 17 and fails.
    return (Tavi::FinaleVersion >> 24) >= 18;
}

} // namespace

// Converts towards the form the host stores. Older hosts keep global EDU, so the position passes
// through, as does 0, the start of the measure. The measure is looked up in the current document,
// which is why the member functions switch to the shape's document before calling. If the measure
// can't be loaded the position comes back unconverted, so a caller can't tell that case from a
// real conversion.
fourbyte TaviSmartShape::Global2StaffEDU(fourbyte position, twobyte measure, twobyte staff) {
    if (!StoresStaffEDU() || position == 0) return position;
    TaviMeas meas(utwobyte(measure), 1);
    return meas.IsLoaded() ? meas.Global2StaffEDU(position, staff) : position;
}

// The reverse of Global2StaffEDU, with the same pass-through cases: on older hosts a stored
// position is global already.
fourbyte TaviSmartShape::Staff2GlobalEDU(fourbyte position, twobyte measure, twobyte staff) {
    if (!StoresStaffEDU() || position == 0) return position;
    TaviMeas meas(utwobyte(measure), 1);
    return meas.IsLoaded() ? meas.Staff2GlobalEDU(position, staff) : position;
}

// An endpoint's value is an entry number in an entry-attached shape and an EDU position otherwise.
// The guard returns an empty pointer for the second kind, so that position 1024 is not looked up
// as entry 1024.
TaviEntryPtr TaviSmartShape::EntryOf(const ESmartShapeEndpoint& end) const {
    if (!IsEntryAnchored()) return TaviEntryPtr();
    TaviDocSwitch current(*this);
    return TaviEntryPtr(fourbyte(end.value), end.staff, end.measure, GetDocumentID(), -1);
}

TaviEntryPtr TaviSmartShape::LeftEntry() const {
    return EntryOf(left);
}

TaviEntryPtr TaviSmartShape::RightEntry() const {
    return EntryOf(right);
}

// A missing left entry stands at the start of its measure, a missing right one at the end.
fourbyte TaviSmartShape::EndGlobalEDU(const ESmartShapeEndpoint& end, bool isRight) const {
    if (IsEntryAnchored()) {
        const TaviEntryPtr entry = EntryOf(end);
        if (entry.IsValid()) return entry.GetGlobalEllDur();
        // Staff 0 asks for the measure's global length, to match the global positions returned
        // here; EndStaffEDU passes the end's own staff instead.
        return isRight ? GetMeasureDuration(0, end.measure) : 0;
    }
    const fourbyte stored = fourbyte(end.value);
    // Leaves early when the stored value is global already, which saves the document switch and
    // loading the measure.
    if (!StoresStaffEDU() || stored == 0) return stored;
    TaviDocSwitch current(*this);
    return Staff2GlobalEDU(stored, end.measure, end.staff);
}

fourbyte TaviSmartShape::EndStaffEDU(const ESmartShapeEndpoint& end, bool isRight) const {
    if (IsEntryAnchored()) {
        const TaviEntryPtr entry = EntryOf(end);
        if (entry.IsValid()) return entry.GetStaffEllDur();
        return isRight ? GetMeasureDuration(end.staff, end.measure) : 0;
    }
    const fourbyte stored = fourbyte(end.value);
    // The test is the opposite of the one in EndGlobalEDU: newer hosts already store staff time,
    // so only older ones need a conversion.
    if (StoresStaffEDU() || stored == 0) return stored;
    TaviDocSwitch current(*this);
    TaviMeas meas(utwobyte(end.measure), 1);
    // Calls the measure directly because the static Global2StaffEDU returns its input unchanged on
    // exactly the hosts that reach this line.
    return meas.IsLoaded() ? meas.Global2StaffEDU(stored, end.staff) : stored;
}

void TaviSmartShape::SetEndGlobalEDU(ESmartShapeEndpoint& end, fourbyte position) const {
    // In an entry-attached shape value holds the entry number, and writing a position would
    // overwrite it. The call is ignored without an error.
    if (IsEntryAnchored()) return;
    TaviDocSwitch current(*this);
    // The conversion depends on the end's staff and measure, so both must be set before the
    // position.
    end.value = ufourbyte(Global2StaffEDU(position, end.measure, end.staff));
}

fourbyte TaviSmartShape::LeftGlobalEDU() const {
    return EndGlobalEDU(left, false);
}
fourbyte TaviSmartShape::RightGlobalEDU() const {
    return EndGlobalEDU(right, true);
}
fourbyte TaviSmartShape::LeftStaffEDU() const {
    return EndStaffEDU(left, false);
}
fourbyte TaviSmartShape::RightStaffEDU() const {
    return EndStaffEDU(right, true);
}
void TaviSmartShape::SetLeftGlobalEDU(fourbyte position) {
    SetEndGlobalEDU(left, position);
}
void TaviSmartShape::SetRightGlobalEDU(fourbyte position) {
    SetEndGlobalEDU(right, position);
}

void TaviSmartShape::SetEndStaffEDU(ESmartShapeEndpoint& end, fourbyte position) const {
    if (IsEntryAnchored()) return;
    // The caller's staff position is what newer hosts store, and 0 is the same in both times, so
    // neither case needs the measure.
    if (StoresStaffEDU() || position == 0) {
        end.value = ufourbyte(position);
        return;
    }
    TaviDocSwitch current(*this);
    TaviMeas meas(utwobyte(end.measure), 1);
    // Older hosts store global EDU. The static Staff2GlobalEDU would do nothing on them, so the
    // measure converts the position itself.
    end.value = ufourbyte(meas.IsLoaded() ? meas.Staff2GlobalEDU(position, end.staff) : position);
}

void TaviSmartShape::SetLeftStaffEDU(fourbyte position) {
    SetEndStaffEDU(left, position);
}
void TaviSmartShape::SetRightStaffEDU(fourbyte position) {
    SetEndStaffEDU(right, position);
}

// Staff and measure are assigned first because SetLeftGlobalEDU converts the position with them.
// On an entry-attached shape they and the note ID still change, but the entry number stays as it
// was.
void TaviSmartShape::SetLeftGlobalEDUEndpoint(twobyte staff, twobyte measure, fourbyte position, twobyte noteID) {
    left.staff = staff;
    left.measure = measure;
    leftNoteID = noteID;
    SetLeftGlobalEDU(position);
}

void TaviSmartShape::SetRightGlobalEDUEndpoint(twobyte staff, twobyte measure, fourbyte position, twobyte noteID) {
    right.staff = staff;
    right.measure = measure;
    rightNoteID = noteID;
    SetRightGlobalEDU(position);
}

// Stores the entry number as it is and leaves the attachment flags alone. The shape must already
// be entry-attached, or the number will later be read as an EDU position.
void TaviSmartShape::SetLeftEntryEndpoint(twobyte staff, twobyte measure, ufourbyte entryNumber, twobyte noteID) {
    left.staff = staff;
    left.measure = measure;
    left.value = entryNumber;
    leftNoteID = noteID;
}

void TaviSmartShape::SetRightEntryEndpoint(twobyte staff, twobyte measure, ufourbyte entryNumber, twobyte noteID) {
    right.staff = staff;
    right.measure = measure;
    right.value = entryNumber;
    rightNoteID = noteID;
}

// ---- Regions ----

tbool TaviSmartShape::ShapeSpansRegion(TaviRegion& out, const TaviRegion& source, twobyte withEntryDurations) const {
    // Builds the region from the shape's left end to its right end, in the slots of source. It
    // returns 0 and leaves out untouched when either end's staff has no slot there. With
    // withEntryDurations the span of an entry-attached shape also covers the right entry's length.
    TaviDocSwitch current(source);
    const twobyte leftSlot = source.Inst2Slot(left.staff), rightSlot = source.Inst2Slot(right.staff);
    // Slots count from 1, so zero or less means that the staff is not part of source.
    if (leftSlot <= 0 || rightSlot <= 0) return 0;
    EREGION span = source;
    span.start.slot = leftSlot;
    span.start.meas = left.measure;
    span.start.pos = LeftGlobalEDU();
    span.end.slot = rightSlot;
    span.end.meas = right.measure;
    span.end.pos = RightGlobalEDU();
    if (withEntryDurations && IsEntryAnchored()) {
        const TaviEntryPtr entry = RightEntry();
        const fourbyte duration = entry.IsValid() ? entry.GetDuration() : 0;
        if (duration > 0) {
            // The end grows over the entry up to the source's end, but never moves back before
            // the entry's own position: a right entry beyond the source stays beyond it.
            const fourbyte limit = std::max<fourbyte>(source.EndDuraOfMeas(right.measure, 1) - 1, 0);
            // For an entry at 1024 lasting 1024, the end becomes 2047. A limit of 1535 stops it
            // there, and a limit of 511 leaves it at 1024. The 1 is subtracted because the end
            // names the last EDU covered.
            span.end.pos = std::max(span.end.pos, std::min(span.end.pos + duration - 1, limit));
        }
    }
    out = source;
    out.Init(&span);
    return 1;
}

tbool TaviSmartShape::IsMusicPointInShape(twobyte staff, twobyte measure, fourbyte position) const {
    // Only the staves of the two ends count: a point on a staff lying between them is not in the
    // shape.
    if (staff != left.staff && staff != right.staff) return 0;
    TaviDocSwitch current(*this);
    const TaviRegion point(staff, 0, measure, position);
    TaviRegion span;
    if (!ShapeSpansRegion(span, point, 1)) return 0;
    return span.ContainsInstBeatLocation(staff, measure, position, IsEntryAnchored() ? 0 : 1);
}

tbool TaviSmartShape::IsShapeInRegion(const TaviRegion& region) const {
    TaviRegion span;
    // A shape with an end on a staff outside the region fails here, before any positions are
    // compared.
    if (!ShapeSpansRegion(span, region, 1)) return 0;
    return region.ContainsRegion(span, IsEntryAnchored() ? 0 : 1);
}

tbool TaviSmartShape::SetToRegion(const TaviRegion& region) {
    constexpr const char* kWhere = "TaviSmartShape::SetToRegion";
    // The global setters ignore positions in entry-attached shapes, so going on would change
    // staves and measures but keep the old entry numbers.
    if (IsEntryAnchored()) return TaviAppError(kWhere, "Attempted to set a note-attached shape to a region.").Raise();
    if (region.GetDocumentID() != GetDocumentID())
        return TaviAppError(kWhere, "Region document does not match shape document.").Raise();
    TaviDocSwitch current(*this);
    // Both slots are resolved before either end is written, so a region with a missing slot leaves
    // the shape unchanged.
    const twobyte startStaff = region.Slot2Inst(region.start.slot);
    if (startStaff == 0) return TaviAppError(kWhere, "Start Slot does not exist.").Raise();
    const twobyte endStaff = region.Slot2Inst(region.end.slot);
    if (endStaff == 0) return TaviAppError(kWhere, "End Slot does not exist.").Raise();
    // Note ID 0 clears any link to a single note, since the ends are now measure positions.
    SetLeftGlobalEDUEndpoint(startStaff, region.start.meas, region.start.pos, 0);
    SetRightGlobalEDUEndpoint(endStaff, region.end.meas, region.end.pos, 0);
    return 1;
}

// ---- Durations ----

fourbyte TaviSmartShape::GlobalDura() const {
    TaviDocSwitch current(*this);
    // The difference of the two positions is corrected by the length of each measure from the left
    // one up to, but not including, the right one. From 3072 in measure 1 to 1024 in measure 3,
    // with measures of 4096, this gives 1024 - 3072 + 4096 + 4096 = 6144.
    fourbyte duration = RightGlobalEDU() - LeftGlobalEDU();
    for (int measure = left.measure; measure < right.measure; ++measure)
        duration += GetMeasureDuration(0, twobyte(measure));
    return duration;
}

fourbyte TaviSmartShape::LeftGraceDura() const {
    return IsEntryAnchored() ? LeftEntry().GraceEllDur() : 0;
}

fourbyte TaviSmartShape::RightGraceDura() const {
    return IsEntryAnchored() ? RightEntry().GraceEllDur() : 0;
}

// ---- Ends against regions and systems ----

twobyte TaviSmartShape::IsEndpointMusicPoint(twobyte measure, ufourbyte value, const TaviRegion& region) const {
    // Compares the stored value without conversion, so the caller must pass an entry number for
    // entry-attached shapes and otherwise a position in the time the host stores.
    const auto matches = [&](const ESmartShapeEndpoint& end) {
        return region.SlotIsValid(region.Inst2Slot(end.staff)) && end.measure == measure && end.value == value;
    };
    // Bit 1 stands for the left end and bit 2 for the right, so 3 means that both match.
    return twobyte((matches(left) ? 1 : 0) | (matches(right) ? 2 : 0));
}

twobyte TaviSmartShape::RegionContainsEndpoint(const TaviRegion& region, twobyte inclusiveEnd) const {
    // inclusiveEnd applies to the right end alone; the left end is tested with 0 whatever the
    // caller passes.
    const bool leftIn = region.ContainsInstBeatLocation(left.staff, left.measure, fourbyte(left.value), 0);
    const bool rightIn =
        region.ContainsInstBeatLocation(right.staff, right.measure, fourbyte(right.value), inclusiveEnd);
    return twobyte((leftIn ? 1 : 0) | (rightIn ? 2 : 0));
}

tbool TaviSmartShape::SpansSystem() const {
    TaviDocSwitch current(*this);
    TaviStaffSystem first;
    // A left measure that belongs to no staff system counts as not spanning.
    if (!first.LoadForMeas(left.measure)) return 0;
    const twobyte start = twobyte(first.Number());
    return TaviStaffSystem::FindStaffSystemNum(right.measure, 0, start) != start ? 1 : 0;
}

tbool TaviSmartShape::AnchorChangeAllowed() const {
    // A part ID above 0 means that a linked part is current rather than the score, and there the
    // anchors stay fixed.
    if (FX_GetCurrentPartID(kHostInterfaceVersion) > 0) return 0;
    return kind == kWholeShape && !IsEntryAnchored() ? 1 : 0;
}
