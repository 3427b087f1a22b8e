// The popup of the bundle's own menu items. It calls the bundle's enumeration entry point, which
// only a bundle (or a program that stands in for one) defines, so it lives apart from the other
// controls and is linked only where it is used.
#include "host/entry_protocol.h"
#include "runtime/TaviPopupList.h"
#include "runtime/TaviUniStringUtil.h"

#include <algorithm>

extern "C" twobyte FinaleExtensionEnumerate_UTF16(void* unused, int index, FINALEMENUITEM_UTF16* item);

namespace {

// More items than any bundle has; ends the enumeration of a bundle that never answers false.
constexpr int kMaxMenuItems = 0x7FFF;

// A menu text that ends in "..." (the item opens a dialog) is listed without the points, unless
// the points are all there is.
void RemoveDialogPoints(eUniChar16* text) {
    const size_t length = TaviUniStringUtil::UniChar_strlen(text);
    if (length <= 3) return;
    if (text[length - 3] == '.' && text[length - 2] == '.' && text[length - 1] == '.') text[length - 3] = 0;
}

} // namespace

void TaviPopupPluginMenuItems::PopulatePluginMenuItems(twobyte selectIndex) {
    m_dataValues.clear();
    ClearControl();
    for (int index = 0; index < kMaxMenuItems; ++index) {
        FINALEMENUITEM_UTF16 item{};
        if (!FinaleExtensionEnumerate_UTF16(nullptr, index, &item)) break;
        item.menuText[std::size(item.menuText) - 1] = 0;
        RemoveDialogPoints(item.menuText);
        AddItemToControl(item.menuText);
        m_dataValues.push_back(index);
    }
    if (m_dataValues.empty()) return;
    const auto found = std::find(m_dataValues.begin(), m_dataValues.end(), int(selectIndex));
    SetValue(found == m_dataValues.end() ? 1 : int(found - m_dataValues.begin()) + 1);
}
