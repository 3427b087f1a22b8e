// The smart-shape editor's own window control: the popup of the listed shapes.
#include "BexalControls.h"

#include "host/smart_shapes.h"
#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviUtil.h"
#include "runtime/TaviVarString.h"
#include "score/TaviStaff.h"
#include "score/TaviStaffSystem.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

// Fills the popup of listed shapes and composes the text of its entries. Populate asks for the
// text of each shape, adds it to the control and stores a copy of the shape in m_dataValues, so
// entry n of the control belongs to element n - 1. The text is put together from localized
// strings, the piece of the shape and its left staff, then cut to the caller's buffer.
constexpr fourbyte kEntryAttachedID = 21935;
// The name of a piece: this id + the object kind.
constexpr fourbyte kPieceNameID = 21931;
constexpr size_t kNameUnits = 1024;

// Type names by type (0 = none), types 0 to 42.
constexpr std::array<fourbyte, kSmartShapeLastType + 1> kTypeNames = {
    21972, 21971, 21952, 21953, 21956, 21956, 21961, 21961, 21974, 21973, 21963, // 0-10
    21962, 21960, 21960, 21954, 21950, 21951, 21955, 21958, 21958, 21957, 21957, // 11-21
    21959, 21959, 0,     21964, 21967, 21965, 21966, 21968, 21960, 21960, 21961, // 22-32
    21961, 21958, 21958, 21959, 21959, 21969, 21970, 21977, 21976, 21975,        // 33-42
};

std::u16string ToU16(const eUniChar16* text) {
    // Copies up to the terminator, so the text must not be null and must end in a zero unit.
    return std::u16string(reinterpret_cast<const char16_t*>(text));
}

std::u16string Localized(fourbyte stringID) {
    std::array<eUniChar16, kNameUnits> text{};
    TaviUtil::ZEPH_GetUtf16StringFromID(text.data(), text.size(), stringID);
    return ToU16(text.data());
}

bool EntryAnchoredForList(const TaviSmartShape& shape) {
    const ufourbyte flags = shape.flags;
    return (flags & (kSmartShapeEntryAttached | kSmartShapeEntryAttached2)) != 0 ||
           shape.shapeType == kSmartShapeEntryOnly38 || shape.shapeType == kSmartShapeEntryOnly39;
}

std::u16string TypeName(twobyte type) {
    const fourbyte id = TaviShapePopupList::NameTextStrID(type);
    // Type 24 has no name in the table and is shown as "Shape Type 24"; a type outside the table
    // gets the same form.
    if (id != 0) return Localized(id);
    TaviVarStringUtf16 text;
    text.CreateFromFormatString("Shape Type %d", int(type));
    return ToU16(text.GetText());
}

// " (<piece>)", with the measures of its system for a middle piece.
std::u16string PieceText(const TaviSmartShape& shape) {
    const auto kind = shape.Kind();
    if (kind == TaviSmartShape::kWholeShape) return {};
    std::u16string text = u" (" + Localized(kPieceNameID + fourbyte(kind));
    if (kind == TaviSmartShape::kMiddlePiece) {
        TaviStaffSystem system;
        system.SetCmper1(utwobyte(shape.MiddleSystem()));
        // If the system does not load, the measures are left out and the bracket is still closed.
        if (system.Load()) {
            std::array<eUniChar16, kNameUnits> range{};
            system.MeasRangeDescription(range.data(), range.size());
            text += u" " + ToU16(range.data());
        }
    }
    return text + u")";
}

std::u16string LeftStaffName(const TaviSmartShape& shape) {
    const TaviStaff staff(utwobyte(shape.left.staff), shape.LeftMeasure(), shape.LeftStaffEDU());
    std::array<eUniChar16, kNameUnits> name{};
    staff.GetName(name.data(), twobyte(name.size()), 1, 0);
    return ToU16(name.data());
}

} // namespace

// ---- The shape popup ----

TaviShapePopupList::TaviShapePopupList(twobyte itemID)
    : TaviPopupListTemplate<TaviSmartShape>(itemID, 0, 0, nullptr, 0, TaviSmartShape()) {}

void TaviShapePopupList::Populate(const std::vector<TaviSmartShape>& shapes, int position) {
    Clear();
    std::array<eUniChar16, kTextUnits> text{};
    for (const TaviSmartShape& shape : shapes) {
        GetItemString(shape, text.data(), text.size());
        AddItemToControl(text.data());
        m_dataValues.push_back(shape);
    }
    const int count = NumItemsInControl();
    // An empty list must not reach std::clamp, whose lower bound may not exceed the upper.
    // Position 9 among four entries selects entry 4.
    if (count > 0) SetValue(std::clamp(position, 1, count));
}

void TaviShapePopupList::Clear() {
    // The control and the stored shapes are emptied together, since an entry finds its shape by
    // position alone.
    ClearControl();
    m_dataValues.clear();
    m_lastSelected = 0;
}

void TaviShapePopupList::SetDataValue(int position, const TaviSmartShape& shape) {
    if (position < 1 || size_t(position) > m_dataValues.size()) return;
    m_dataValues[size_t(position) - 1] = shape;
}

void TaviShapePopupList::GetItemString(const TaviSmartShape& shape, eUniChar16* out, unsigned long size) const {
    GetItemStringForShapeID(shape, out, size);
}

void TaviShapePopupList::GetItemStringForShapeID(const TaviSmartShape& shape, eUniChar16* out, unsigned long capacity) {
    if (out == nullptr || capacity == 0) return;
    std::u16string text;
    if (EntryAnchoredForList(shape)) text = Localized(kEntryAttachedID) + u" ";
    text += TypeName(shape.shapeType) + PieceText(shape);
    // The staff name is added only with room for the dash, one unit of the name and the
    // terminator: at a capacity of 20, a text of 15 units gets it and one of 16 does not.
    if (text.size() + 4 < capacity) text += u" - " + LeftStaffName(shape);
    TaviUniStringUtil::UniChar_SafeStrcpyWhole(out, reinterpret_cast<const eUniChar16*>(text.c_str()), capacity);
}

fourbyte TaviShapePopupList::NameTextStrID(twobyte type) {
    // A type below 0 or past the table gives 0, the same answer as a type without a name.
    if (type < 0 || size_t(type) >= kTypeNames.size()) return 0;
    return kTypeNames[size_t(type)];
}
