// The program's one clock: seconds as a double since its epoch. The epoch is
// the program's start until the window opens and moves it there, so status
// times, timers and the frame log count from the moment the user can see
// anything. Any thread.
#pragma once

#include <atomic>

#include "platform/process_state.h"

namespace Clock {

// Seconds since the epoch, from a monotonic clock; a fake's value while one
// is in force.
double now();

// Makes this moment the epoch. Called once, when the window opens; times
// taken earlier then lie in the past by less than they did.
void resetEpoch();

// For tests: while it lives, now() returns its value instead of the real
// clock. Scopes nest, each putting back the one it replaced. Create it on the
// test's thread before starting work that reads the clock.
class ScopedFake {
public:
    explicit ScopedFake(double start = 0.0);
    ScopedFake(const ScopedFake&) = delete;
    ScopedFake& operator=(const ScopedFake&) = delete;

    void set(double seconds) { seconds_.store(seconds); }
    void advance(double seconds) { seconds_.store(seconds_.load() + seconds); }
    double value() const { return seconds_.load(); }

private:
    std::atomic<double> seconds_;
    ProcessState::Scoped<const std::atomic<double>*> scope_;
};

}  // namespace Clock
