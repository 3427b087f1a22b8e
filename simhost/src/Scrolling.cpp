// FX_ScrollTo: brings a measure of a staff into view in the current document's window.
#include "simhost/Scrolling.h"

#include "HostState.h"
#include "simhost/StaffLists.h"

#include <algorithm>

namespace simhost {

std::optional<ScrollTarget> ScrolledTo(int16_t document) {
    const Document* found = Host::Get().Internal().Find(document);
    return found ? found->scrolledTo : std::nullopt;
}

namespace impl {

tbool FX_ScrollTo(twobyte staff, twobyte measure, ufourbyte) {
    Document* document = Host::Get().Internal().RequireDocument("FX_ScrollTo");
    if (!document || measure < 1 || measure > Host::Get().Measures(document->id)) return false;
    const std::vector<int16_t> staves = StaffList(document->id, 0, document->currentPart);
    if (std::find(staves.begin(), staves.end(), staff) == staves.end()) return false;
    document->scrolledTo = ScrollTarget{staff, measure};
    return true;
}

} // namespace impl

} // namespace simhost
