// Host functions about document windows: one window per open document, the current document's
// in front, then the others in the host's order.
#include "WindowInfo.h"

#include "platform/url.h"

namespace simhost {

void FillWindowInfo(const Document& document, EWINDOWINFO* info) {
    info->path.url = document.view.path.empty() ? nullptr : platform::UrlCreate(document.view.path);
    info->document = document.id;
    info->pageView = document.view.pageView ? 1 : 0;
    info->viewPercent = document.view.viewPercent;
    info->currentPage = document.view.currentPage;
}

namespace impl {

namespace {

Host::State& S() {
    return Host::Get().Internal();
}

// The documents whose windows are open, front first.
std::vector<const Document*> WindowOrder() {
    std::vector<const Document*> order;
    if (const Document* current = S().Current()) order.push_back(current);
    for (const auto& [id, document] : S().documents)
        if (id != S().current) order.push_back(&document);
    return order;
}

} // namespace

twobyte FX_GetWindowCount(ufourbyte) {
    return static_cast<twobyte>(S().documents.size());
}

twobyte FX_GetWindowInfoList(EWINDOWINFO* list, twobyte count, ufourbyte) {
    if (!list && count > 0) {
        S().ReportMisuse("FX_GetWindowInfoList", "null list");
        return 0;
    }
    const auto order = WindowOrder();
    const size_t filled = std::min<size_t>(order.size(), count > 0 ? size_t(count) : 0);
    for (size_t i = 0; i < filled; ++i) {
        list[i] = EWINDOWINFO{};
        FillWindowInfo(*order[i], &list[i]);
    }
    return static_cast<twobyte>(filled);
}

} // namespace impl

} // namespace simhost
