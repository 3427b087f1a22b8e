// Notifications delivered on the main queue, the main queue itself, and the application's
// launch state. Nothing runs by itself: the host (or a test) drains the main queue.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace platform::notify {

// Names used by the system.
inline constexpr const char* kApplicationDidFinishLaunching = "NSApplicationDidFinishLaunchingNotification";
inline constexpr const char* kMenuDidSendAction = "NSMenuDidSendActionNotification";
inline constexpr const char* kWindowDidBecomeKey = "NSWindowDidBecomeKeyNotification";

struct Notification {
    std::string name;
    void* object = nullptr;                // the sender, if any
    std::map<std::string, void*> userInfo; // e.g. "MenuItem" -> platform::menu::MenuItem*
};

using ObserverId = unsigned long;

// Observes name (empty: every name); delivery is queued on the main queue when posted.
ObserverId AddObserver(const std::string& name, std::function<void(const Notification&)> callback);
// Safe to call from inside the observer's own callback.
void RemoveObserver(ObserverId id);
void Post(const Notification& notification);

// The main queue: work posted with Async runs when the queue is drained, in order.
void Async(std::function<void()> work);
// Runs queued work (and work queued by it) until the queue is empty; answers how many ran.
int DrainMainQueue();

// Launch state. FinishLaunching sets it and posts kApplicationDidFinishLaunching.
bool ApplicationHasFinishedLaunching();
void FinishLaunching();

// Drops observers, queued work and the launch state.
void ResetForTesting();

} // namespace platform::notify
