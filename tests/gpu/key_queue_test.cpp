/*
 * Checks KeyQueue::record, which turns GLFW key callbacks into queued presses: only press actions
 * are kept, with repeats, releases and unnamed keys dropped, each press carries Ctrl, Shift and
 * one flag for Alt or Super, and a queue at capacity drops its oldest press.
 */
#include "gpu/key_queue.h"

#include <gtest/gtest.h>

#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace {

// One key callback's key, action and modifier bits.
struct Event {
    int key, action, mods;
};

TEST(KeyQueue, PressesAreQueuedWithTheirModifiers) {
    using Press = KeyQueue::Press;
    constexpr int ctrlKey = GLFW_KEY_LEFT_CONTROL;
    struct Case {
        const char* what;
        std::vector<Event> events;
        std::vector<Press> queued;
    };
    // A press is the key then the Ctrl, Shift and Alt-or-Super flags; the Ctrl key's own press
    // carries no Ctrl flag because the modifier bits given with it are 0.
    const std::vector<Case> cases = {
        {"Ctrl+Z down and up between two frames: both presses stay, Z with Ctrl",
         {{ctrlKey, GLFW_PRESS, 0},
          {GLFW_KEY_Z, GLFW_PRESS, GLFW_MOD_CONTROL},
          {GLFW_KEY_Z, GLFW_RELEASE, GLFW_MOD_CONTROL},
          {ctrlKey, GLFW_RELEASE, GLFW_MOD_CONTROL}},
         {{ctrlKey, false, false, false}, {GLFW_KEY_Z, true, false, false}}},
        {"a held key's repeats are not presses",
         {{GLFW_KEY_G, GLFW_PRESS, 0}, {GLFW_KEY_G, GLFW_REPEAT, 0}, {GLFW_KEY_G, GLFW_REPEAT, 0},
          {GLFW_KEY_G, GLFW_RELEASE, 0}},
         {{GLFW_KEY_G, false, false, false}}},
        {"the same key twice is two presses",
         {{GLFW_KEY_Z, GLFW_PRESS, GLFW_MOD_CONTROL}, {GLFW_KEY_Z, GLFW_RELEASE, GLFW_MOD_CONTROL},
          {GLFW_KEY_Z, GLFW_PRESS, GLFW_MOD_CONTROL}},
         {{GLFW_KEY_Z, true, false, false}, {GLFW_KEY_Z, true, false, false}}},
        {"Shift, Alt and Super are noted; Caps Lock is not a modifier of ours",
         {{GLFW_KEY_EQUAL, GLFW_PRESS, GLFW_MOD_SHIFT | GLFW_MOD_CAPS_LOCK},
          {GLFW_KEY_Z, GLFW_PRESS, GLFW_MOD_ALT},
          {GLFW_KEY_Z, GLFW_PRESS, GLFW_MOD_SUPER}},
         {{GLFW_KEY_EQUAL, false, true, false}, {GLFW_KEY_Z, false, false, true}, {GLFW_KEY_Z, false, false, true}}},
        {"a key the library cannot name is dropped", {{GLFW_KEY_UNKNOWN, GLFW_PRESS, 0}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyQueue::Queue queue;
        for (const Event& e : c.events) KeyQueue::record(queue, e.key, e.action, e.mods);
        // presses is copied into a vector so the whole queue compares with one expectation.
        EXPECT_EQ(std::vector<Press>(queue.presses.begin(), queue.presses.end()), c.queued);
    }
}

TEST(KeyQueue, ABacklogKeepsOnlyTheNewestPresses) {
    KeyQueue::Queue queue;
    queue.capacity = 4;
    for (int key = GLFW_KEY_A; key <= GLFW_KEY_J; ++key) KeyQueue::record(queue, key, GLFW_PRESS, 0);
    ASSERT_EQ(queue.presses.size(), 4u);
    EXPECT_EQ(queue.presses.front().key, GLFW_KEY_G);
    EXPECT_EQ(queue.presses.back().key, GLFW_KEY_J);
}

}  // namespace
