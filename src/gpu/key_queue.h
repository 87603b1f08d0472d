// Key presses kept in the order the window reported them, each with the
// modifiers held at that moment. A key pressed and released between two
// frames leaves no trace in the held-key state, but its press waits here
// until the shortcut dispatch takes it, so every press counts once.
#pragma once

#include <cstddef>
#include <deque>

namespace KeyQueue {

struct Press {
    int key = 0;  // library key code
    bool ctrl = false;
    bool shift = false;
    bool altOrSuper = false;
    bool operator==(const Press&) const = default;
};

// Presses not taken yet; the oldest go when more than `capacity` wait, so a
// window nobody dispatches for cannot collect a backlog.
struct Queue {
    std::deque<Press> presses;
    size_t capacity = 64;
};

// One key event from the window (the library's action and modifier bits):
// a press is queued; a release, and the repeats of a held key, are not.
void record(Queue& queue, int key, int action, int mods);

}  // namespace KeyQueue
