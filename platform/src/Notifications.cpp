// Notifications and the main queue. Posting queues one delivery per observer on the main queue;
// a delivery whose observer was removed in the meantime does nothing.
#include "platform/notifications.h"

#include <deque>
#include <memory>
#include <vector>

namespace platform::notify {
namespace {

struct Observer {
    ObserverId id = 0;
    std::string name; // empty: every name
    std::function<void(const Notification&)> callback;
};

struct State {
    std::vector<std::shared_ptr<Observer>> observers; // in the order they were added
    std::deque<std::function<void()>> queue;
    bool finishedLaunching = false;
};

State& TheState() {
    static State state;
    return state;
}

// Ids are never reused, not even across resets, so a stale id removes nothing.
ObserverId NextId() {
    static ObserverId next = 0;
    return ++next;
}

bool IsObserving(ObserverId id) {
    for (const auto& observer : TheState().observers) {
        if (observer->id == id) return true;
    }
    return false;
}

} // namespace

ObserverId AddObserver(const std::string& name, std::function<void(const Notification&)> callback) {
    auto observer = std::make_shared<Observer>();
    observer->id = NextId();
    observer->name = name;
    observer->callback = std::move(callback);
    TheState().observers.push_back(observer);
    return observer->id;
}

void RemoveObserver(ObserverId id) {
    std::erase_if(TheState().observers, [id](const auto& observer) { return observer->id == id; });
}

void Post(const Notification& notification) {
    for (const auto& observer : TheState().observers) {
        if (!observer->name.empty() && observer->name != notification.name) continue;
        // The delivery keeps the observer alive, so a callback may remove its own observer.
        Async([observer, notification] {
            if (IsObserving(observer->id) && observer->callback) observer->callback(notification);
        });
    }
}

void Async(std::function<void()> work) {
    TheState().queue.push_back(std::move(work));
}

int DrainMainQueue() {
    int ran = 0;
    auto& queue = TheState().queue;
    while (!queue.empty()) {
        auto work = std::move(queue.front());
        queue.pop_front();
        if (work) work();
        ++ran;
    }
    return ran;
}

bool ApplicationHasFinishedLaunching() {
    return TheState().finishedLaunching;
}

void FinishLaunching() {
    if (TheState().finishedLaunching) return; // an application finishes launching once
    TheState().finishedLaunching = true;
    Post(Notification{kApplicationDidFinishLaunching, nullptr, {}});
}

void ResetForTesting() {
    auto& state = TheState();
    // Moved out first: destroying queued work may run destructors that touch the state.
    auto queue = std::move(state.queue);
    auto observers = std::move(state.observers);
    state = State{};
}

} // namespace platform::notify
