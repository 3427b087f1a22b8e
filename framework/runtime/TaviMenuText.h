// TaviMenuText: the texts of menu items, for the common enumeration and submenu builder and for
// bundles that enumerate their items or build their submenus their own way: UTF-16 arrays and
// strings in both directions, localized strings and the prefix of grouped items.
#pragma once

#include "host/types.h"
#include "runtime/TaviEntryPoints.h"
#include "runtime/TaviUtil.h"
#include "runtime/TaviVarString.h"

#include <array>
#include <cstddef>
#include <string>

namespace TaviMenuText {

// Units of a localized string read for a menu (longer strings are cut).
inline constexpr size_t kLocalizedUnits = 4096;

// The text of a terminated UTF-16 array.
inline std::u16string ToU16(const eUniChar16* text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text));
}

// The terminated units of text, valid while text lives unchanged.
inline const eUniChar16* Units(const std::u16string& text) {
    return reinterpret_cast<const eUniChar16*>(text.c_str());
}

// The localized string of stringID.
inline std::u16string LocalizedString(fourbyte stringID) {
    std::array<eUniChar16, kLocalizedUnits> text{};
    TaviUtil::ZEPH_GetUtf16StringFromID(text.data(), text.size(), stringID);
    return ToU16(text.data());
}

// The prefix grouped items are listed under: "<string nameID> 6.10", with a trailing blank when
// the item's own name follows it.
inline std::u16string MenuItemPrefix(fourbyte nameID, bool trailingBlank) {
    return ToU16(TaviUtil::ZEPH_MenuItemPrefix(nameID, kTaviVersionText, trailingBlank).GetText());
}

} // namespace TaviMenuText
