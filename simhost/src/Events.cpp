#include "simhost/Events.h"

namespace simhost {

namespace {

HostEventObserver& Observer() {
    // Never destroyed: bundles may still call the host while the process exits.
    static auto* observer = new HostEventObserver;
    return *observer;
}

} // namespace

void SetHostEventObserver(HostEventObserver observer) {
    Observer() = std::move(observer);
}

void NotifyHostEvent(const HostEvent& event) {
    // A copy: the observer may replace itself while it runs.
    const HostEventObserver observer = Observer();
    if (observer) observer(event);
}

} // namespace simhost
