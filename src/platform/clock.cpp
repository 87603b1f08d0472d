/*
 * Keeps the epoch as steady-clock nanoseconds in an atomic that resetEpoch moves, and now()
 * answers from a test fake first, when ProcessState's hook points at one.
 */
#include "platform/clock.h"

#include <chrono>
#include <cstdint>

namespace Clock {
namespace {

int64_t steadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Set when the program is loaded; moved only by resetEpoch.
std::atomic<int64_t> epochNanos{steadyNanos()};

}  // namespace

double now() {
    if (const std::atomic<double>* fake = ProcessState::testHooks().fakeClock) return fake->load();
    // The difference is taken in integer nanoseconds before the conversion, so precision does not
    // shrink as the steady clock's own count grows.
    return double(steadyNanos() - epochNanos.load(std::memory_order_relaxed)) * 1e-9;
}

void resetEpoch() { epochNanos.store(steadyNanos(), std::memory_order_relaxed); }

ScopedFake::ScopedFake(double start) : seconds_(start), scope_(&ProcessState::TestHooks::fakeClock, &seconds_) {}

}  // namespace Clock
