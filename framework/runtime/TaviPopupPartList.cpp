// The popup of a document's views. It fills itself through the score layer's part list, so it lives
// apart from the other controls and is linked only where it is used.
#include "runtime/TaviPopupList.h"
#include "score/TaviPartView.h"

void TaviPopupPartList::InitializeDisplay(OpaqueCocoaWindow* window, const TaviPartView& view, twobyte enable,
                                          utwobyte options) {
    TaviPopupListInt<twobyte>::InitializeDisplay(window, 0, enable);
    const twobyte position = TaviStaffView::PopulatePartList(*this, view, static_cast<twobyte>(options));
    if (position > 0) SetValue(position);
    m_partID = view.GetPartID();
}
