/*
 * Turns a single window key event into a queued press with its Ctrl, Shift and Alt-or-Super flags,
 * and drops the oldest presses once the queue exceeds its capacity.
 */
#include "gpu/key_queue.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace KeyQueue {

void record(Queue& queue, int key, int action, int mods) {
    if (action != GLFW_PRESS || key < 0 || key > GLFW_KEY_LAST) return;
    Press press;
    press.key = key;
    press.ctrl = (mods & GLFW_MOD_CONTROL) != 0;
    press.shift = (mods & GLFW_MOD_SHIFT) != 0;
    press.altOrSuper = (mods & (GLFW_MOD_ALT | GLFW_MOD_SUPER)) != 0;
    queue.presses.push_back(press);
    while (queue.presses.size() > queue.capacity) queue.presses.pop_front();
}

}  // namespace KeyQueue
