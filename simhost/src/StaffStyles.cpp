// The staff at a point with its staff styles applied (StaffStyles.h).
#include "StaffStyles.h"

#include "RecordStore.h"
#include "host/staff_styles.h"
#include "host/tags.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace simhost {

namespace {

// The search stops below this value, so 32766 is the last inci read and the uint16_t counter
// cannot wrap.
constexpr uint16_t kMaxInci = 0x7FFF;
// Equal to INT32_MAX, so no position in the end measure lies beyond it.
constexpr int32_t kEndOfMeasurePos = 0x7FFFFFFF;

// Copies at most sizeof(T) bytes into a zeroed record: a shorter stored record leaves the
// remaining fields zero, a longer one is cut. Only an absent record gives nullopt.
template <class T> std::optional<T> Read(const ViewRecords& view, uint32_t tag, uint16_t first, uint16_t second) {
    EDataID id{};
    id.word[0] = first;
    id.word[1] = second;
    const RecordBytes* bytes = view.Find(tag, KeyFromId(tag, id));
    if (!bytes) return std::nullopt;
    T record{};
    std::memcpy(&record, bytes->data(), std::min(bytes->size(), sizeof(T)));
    return record;
}

// Points compare by measure, then position.
bool NotAfter(int16_t measure, int32_t position, int16_t otherMeasure, int32_t otherPosition) {
    return measure != otherMeasure ? measure < otherMeasure : position <= otherPosition;
}

// Both ends are inclusive. With a range from measure 2 position 512 to measure 4 position 1024,
// every position in measure 3 is inside, 4/1024 still is, and 4/1025 is not.
bool InForce(const EXMEASRANGE& range, int16_t measure, int32_t position) {
    return NotAfter(range.startMeas, range.startPos, measure, position) &&
           NotAfter(measure, position, range.endMeas, range.endPos == kEndOfMeasurePos ? INT32_MAX : range.endPos);
}

uint16_t LowHalf(uint32_t tag) {
    return uint16_t(tag & 0xFFFF);
}

// Only the tab and percussion bits come from the style; the staff's other flags survive. The drum
// staff data is not copied: tag and cmper together redirect the staff to the record kept under the
// style's ID.
void ApplyNotation(const EDTStaffStyle2012& style, uint16_t styleID, EDTStaffSpec2014& staff) {
    constexpr uint16_t kNotationFlags = kStaffTab | kStaffPercussion;
    staff.altNotation = style.altNotation;
    staff.staffFlags = uint16_t((staff.staffFlags & ~kNotationFlags) | (style.staffFlags & kNotationFlags));
    staff.fretInstID = style.fretInstID;
    staff.drumStaffTag = LowHalf(tag::StyleDrumStaff);
    staff.drumStaffCmper = styleID;
}

// Each mask bit hands one group of fields to the style, and a clear bit leaves the staff's values
// alone. Styles applied in turn therefore add up, the later one winning where both set the same
// group.
void ApplyStyle(const EDTStaffStyle2012& style, uint16_t styleID, EDTStaffSpec2014& staff) {
    if (style.mask1 & kStyleMask1NotationStyle) ApplyNotation(style, styleID, staff);
    if (style.mask1 & kStyleMask1Transposition) staff.transposition = style.transposition;
    if (style.mask1 & kStyleMask1Lines) {
        staff.lineMask = style.lineMask;
        staff.lines = style.lines;
    }
    if (style.mask2 & kStyleMask2FullName) staff.fullNameID = style.fullNameID;
    if (style.mask2 & kStyleMask2AbbrvName) staff.abbrvNameID = style.abbrvNameID;
    // Tag and cmper must change together, since the pair names where the position is kept; the
    // same holds for the abbreviated name and shape notes below.
    if (style.mask2 & kStyleMask2FullNamePos) {
        staff.namePosTag = LowHalf(tag::StyleNamePos);
        staff.namePosCmper = styleID;
    }
    if (style.mask2 & kStyleMask2AbbrvNamePos) {
        staff.abbrvNamePosTag = LowHalf(tag::StyleAbbreviatedNamePos);
        staff.abbrvNamePosCmper = styleID;
    }
    if (style.mask3 & kStyleMask3ShapeNotes) {
        staff.staffFlags =
            uint16_t((staff.staffFlags & ~kStaffCustomShapeNotes) | (style.staffFlags & kStaffCustomShapeNotes));
        staff.shapeNoteTag = LowHalf(tag::StyleShapeNotes);
        staff.shapeNoteCmper = styleID;
    }
    // The staff's hide bits are cleared before the style's are put in, so a style can also show
    // what the staff itself hides.
    if (style.mask3 & kStyleMask3Hide)
        staff.hideFlags = uint16_t((staff.hideFlags & ~kStaffHideMask) | (style.hideFlags & kStaffHideMask));
}

} // namespace

// record arrives holding the staff's own values and is changed in place. Assignments are applied
// in inci order, which decides the winner when ranges overlap.
void ApplyStaffStyles(const ViewRecords& view, const EDataID& id, EDTStaffSpec2014& record) {
    const uint16_t staff = id.word[0];
    const int16_t measure = int16_t(id.word[1]);
    int32_t position = 0;
    // The position is 32 bits wide and spans words 2 and 3 of the ID.
    std::memcpy(&position, &id.word[2], sizeof position);
    for (uint16_t inci = 0; inci < kMaxInci; ++inci) {
        const auto assignment = Read<EDTStaffStyleAssign>(view, tag::StaffStyleAssign, staff, inci);
        // The first missing inci ends the list, so assignments must be numbered from 0 without
        // gaps.
        if (!assignment) return;
        const EXMEASRANGE range = assignment->range;
        // Moves on rather than stopping, because assignments need not be in measure order.
        if (!InForce(range, measure, position)) continue;
        // An assignment whose style record does not exist changes nothing, and the later ones
        // still apply.
        if (const auto style = Read<EDTStaffStyle2014>(view, tag::StaffStyle, assignment->styleID, 0))
            ApplyStyle(*style, assignment->styleID, record);
    }
}

} // namespace simhost
