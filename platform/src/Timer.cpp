// Timers on a simulated clock, fired only from Advance and FireNext.
#include "platform/timer.h"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>

namespace platform::timer {

namespace {

struct Timer {
    double interval = 1;
    double fireDate = 0;
    bool repeats = true;
    std::function<void()> fire;
};

struct State {
    std::map<TimerId, std::shared_ptr<Timer>> timers; // by id: the order they were scheduled
    double now = 0;
};

State& TheState() {
    static State state;
    return state;
}

// Ids are never reused, not even across resets.
TimerId NextId() {
    static TimerId next = 0;
    return ++next;
}

// The timer due first at or before limit (ties: the one scheduled first); 0 when none.
TimerId DueTimer(double limit) {
    TimerId best = 0;
    double bestDate = 0;
    for (const auto& [id, timer] : TheState().timers) {
        if (timer->fireDate > limit) continue;
        if (best == 0 || timer->fireDate < bestDate) {
            best = id;
            bestDate = timer->fireDate;
        }
    }
    return best;
}

// Fires one timer at its date: the clock moves there, a repeating timer is rescheduled before its
// callback runs (so the callback may invalidate it), a one-shot timer is gone first.
void FireTimer(TimerId id) {
    State& state = TheState();
    const auto timer = state.timers.at(id); // a copy of the handle: the callback may reset everything
    state.now = std::max(state.now, timer->fireDate);
    if (timer->repeats)
        timer->fireDate += timer->interval;
    else
        state.timers.erase(id);
    if (timer->fire) timer->fire();
}

} // namespace

TimerId Schedule(double intervalMs, std::function<void()> fire, bool repeats) {
    auto timer = std::make_shared<Timer>();
    timer->interval = std::max(intervalMs, 1.0);
    timer->fireDate = TheState().now + timer->interval;
    timer->repeats = repeats;
    timer->fire = std::move(fire);
    const TimerId id = NextId();
    TheState().timers.emplace(id, std::move(timer));
    return id;
}

void Invalidate(TimerId id) {
    TheState().timers.erase(id);
}
bool IsValid(TimerId id) {
    return TheState().timers.contains(id);
}

double FireDate(TimerId id) {
    const auto found = TheState().timers.find(id);
    return found == TheState().timers.end() ? 0 : found->second->fireDate;
}

double Now() {
    return TheState().now;
}

int Advance(double ms) {
    const double end = TheState().now + std::max(ms, 0.0);
    int fired = 0;
    for (TimerId id = DueTimer(end); id != 0; id = DueTimer(end)) {
        FireTimer(id);
        ++fired;
    }
    TheState().now = std::max(TheState().now, end);
    return fired;
}

int FireNext() {
    const TimerId first = DueTimer(std::numeric_limits<double>::infinity());
    if (first == 0) return 0;
    return Advance(TheState().timers.at(first)->fireDate - TheState().now);
}

void ResetForTesting() {
    TheState().timers.clear();
    TheState().now = 0;
}

} // namespace platform::timer
