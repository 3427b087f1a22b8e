/*
 * Checks that posted notifications and asynchronous work wait in one main queue and run in order
 * when it is drained. The cases register observers that append to a shared list of events, post or
 * queue work, drain, and compare the list. Nothing is recorded before DrainMainQueue, whose result
 * is the number of entries it ran.
 */
#include "PlatformTest.h"

#include "platform/notifications.h"

namespace platform::testing {
namespace {

using namespace platform::notify;

Notification Named(const std::string& name) {
    return Notification{name, nullptr, {}};
}

class Notifications : public PlatformTest {
protected:
    std::vector<std::string> events_;
    // Adds an observer that records "label:name" for each delivery. An empty observing name
    // matches all notifications.
    ObserverId Record(const std::string& observing, const std::string& label) {
        return AddObserver(observing,
                           [this, label](const Notification& n) { events_.push_back(label + ":" + n.name); });
    }
};

TEST_F(Notifications, DeliveryWaitsForTheMainQueueAndKeepsOrder) {
    Record("A", "first");
    Record("", "every");
    Record("B", "second");
    Post(Named("A"));
    Post(Named("B"));
    EXPECT_TRUE(events_.empty());
    // "A" reaches first and every, "B" reaches every and second: four deliveries, by post and then
    // by registration.
    EXPECT_EQ(DrainMainQueue(), 4);
    EXPECT_EQ(events_, (std::vector<std::string>{"first:A", "every:A", "every:B", "second:B"}));
}

TEST_F(Notifications, AnObserverCanRemoveItselfOrAnotherInsideItsCallback) {
    // Declared ahead of the observer because the callback reads the id by reference, and
    // AddObserver returns it only after the callback is built.
    ObserverId self = 0;
    self = AddObserver("A", [&](const Notification&) {
        events_.push_back("self");
        RemoveObserver(self);
    });
    ObserverId later = Record("A", "later");
    AddObserver("A", [&](const Notification&) { RemoveObserver(later); });
    Post(Named("A"));
    // Two posts to three observers queue six deliveries. In the first round self removes itself,
    // later records once, and the third observer removes later; in the second round neither of the
    // two records again.
    Post(Named("A")); // queued before any removal
    DrainMainQueue();
    EXPECT_EQ(events_, (std::vector<std::string>{"self", "later:A"}))
        << "a delivery already queued for a removed observer does nothing";
}

TEST_F(Notifications, WorkQueuedWhileDrainingRunsInTheSameDrain) {
    Async([&] {
        events_.push_back("one");
        Async([&] { events_.push_back("three"); });
    });
    Async([&] { events_.push_back("two"); });
    // "three" is queued while "one" runs, so it lands behind "two" and still counts in this drain.
    EXPECT_EQ(DrainMainQueue(), 3);
    EXPECT_EQ(events_, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(DrainMainQueue(), 0);
}

TEST_F(Notifications, FinishLaunchingSetsTheStateAndPostsOnce) {
    Record(kApplicationDidFinishLaunching, "launch");
    EXPECT_FALSE(ApplicationHasFinishedLaunching());
    FinishLaunching();
    EXPECT_TRUE(ApplicationHasFinishedLaunching());
    FinishLaunching();
    DrainMainQueue();
    EXPECT_EQ(events_, (std::vector<std::string>{std::string("launch:") + kApplicationDidFinishLaunching}));
}

TEST_F(Notifications, RemovingAnUnknownIdChangesNothing) {
    Record("A", "kept");
    RemoveObserver(0);
    RemoveObserver(999999);
    Post(Named("A"));
    DrainMainQueue();
    EXPECT_EQ(events_, (std::vector<std::string>{"kept:A"}));
}

} // namespace
} // namespace platform::testing
