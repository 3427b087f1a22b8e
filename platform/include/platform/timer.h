// Timers on a simulated clock. Nothing runs by itself: time moves only when the host (or a test)
// pumps it with Advance, and due timers fire from inside that call, in time order, on the
// caller's (the main) thread.
#pragma once

#include <functional>

namespace platform::timer {

using TimerId = unsigned long; // never reused, so a stale id invalidates nothing

// Starts a timer that first fires interval milliseconds from now, then every interval while it
// repeats. An interval below 1 ms counts as 1 ms.
TimerId Schedule(double intervalMs, std::function<void()> fire, bool repeats = true);
// Stops a timer; safe from inside its own callback and for ids that are gone.
void Invalidate(TimerId id);
bool IsValid(TimerId id);
// The next time the timer fires; 0 when it is not valid.
double FireDate(TimerId id);

// Milliseconds on the simulated clock since the last reset.
double Now();
// Moves the clock forward by ms, firing every timer that falls due on the way (a repeating timer
// as often as its interval fits), each at its own time, earliest first (ties in the order they
// were scheduled). Timers scheduled by a callback fire in the same call when they fall due in
// it. Answers how many firings ran.
int Advance(double ms);
// Moves the clock to the next firing of any timer and fires what is due then; 0 when no timer
// is scheduled.
int FireNext();

// Stops every timer and sets the clock back to 0.
void ResetForTesting();

} // namespace platform::timer
