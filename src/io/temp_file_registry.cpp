#include "io/temp_file_registry.h"

#include <atomic>
#include <csignal>
#include <cstring>

#include <unistd.h>

namespace TempFileRegistry {

namespace {

// A slot is written only while Filling, and the handler claims a Held slot
// (back to Filling) before reading its path, so it never reads a path that
// another thread is rewriting.
enum class SlotState : int { Free, Filling, Held };
using enum SlotState;

// More than the writers ever have open at once (one per output being
// written, a few at a time).
constexpr int slotCount = 64;
constexpr size_t pathCapacity = 4096;

struct Slot {
    std::atomic<SlotState> state{Free};
    char path[pathCapacity];
};

Slot slots[slotCount];

static_assert(std::atomic<SlotState>::is_always_lock_free, "the signal handler reads the states");

extern "C" void removeAndExit(int) {
    removeAll();
    // The batch's failure code, as for any run that did not finish; _exit is
    // async-signal-safe where exit is not.
    ::_exit(1);
}

}  // namespace

int remember(const char* path) {
    const size_t length = std::strlen(path);
    if (length >= pathCapacity) return -1;
    for (int i = 0; i < slotCount; ++i) {
        SlotState expected = Free;
        if (!slots[i].state.compare_exchange_strong(expected, Filling)) continue;
        std::memcpy(slots[i].path, path, length + 1);
        slots[i].state.store(Held);
        return i;
    }
    return -1;
}

void forget(int slot) {
    if (slot < 0 || slot >= slotCount) return;
    SlotState expected = Held;
    slots[slot].state.compare_exchange_strong(expected, Free);
}

void removeAll() {
    for (Slot& slot : slots) {
        SlotState expected = Held;
        if (slot.state.compare_exchange_strong(expected, Filling)) ::unlink(slot.path);
    }
}

void removeOnInterrupt() {
    struct sigaction action {};
    action.sa_handler = removeAndExit;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace TempFileRegistry
