/*
 * Gathers window input through GLFW callbacks into `pending`, and poll turns it over into
 * `current`, which every per-frame query reads until the next poll. A key press is recorded twice:
 * in the per-frame list inside `pending`, and in `queuedPresses`, which persists across frames
 * until the shortcut dispatch takes it. pressCounts grows at each poll, and dropped paths pile up
 * independently of polls until they are taken. attach resets all of this state and must run before
 * events are polled.
 */
#include "gpu/input.h"

#include "gpu/key_queue.h"

#include <array>
#include <bitset>
#include <utility>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace {

// Events since the last poll, and what the last poll made of them.
struct Pending {
    std::bitset<GLFW_KEY_LAST + 1> pressed;
    KeyQueue::Queue presses;
    bool input = false;
    bool close = false;
};
Pending pending;
Pending current;
GLFWwindow* attached = nullptr;
std::vector<std::string> dropped;
KeyQueue::Queue queuedPresses;  // outlives frames until the dispatch takes them
std::array<uint32_t, GLFW_KEY_LAST + 1> pressCounts{};  // up to the last poll
double lastX = 0.0, lastY = 0.0;

void onKey(GLFWwindow*, int key, int, int action, int mods) {
    // Codes below GLFW_KEY_SPACE, among them GLFW_KEY_UNKNOWN (-1), are ignored everywhere, so
    // they never reach the queues or the pressed set.
    if (key < GLFW_KEY_SPACE || key > GLFW_KEY_LAST) return;
    KeyQueue::record(queuedPresses, key, action, mods);
    KeyQueue::record(pending.presses, key, action, mods);
    // Repeats of a held key do not set the bit; only the first press does.
    if (action == GLFW_PRESS) pending.pressed.set(static_cast<size_t>(key));
    if (action == GLFW_PRESS || action == GLFW_RELEASE) pending.input = true;
}

void onMouseButton(GLFWwindow*, int button, int, int) {
    if (button >= 0 && button < 7) pending.input = true;
}

void onScroll(GLFWwindow*, double dx, double dy) {
    if (dx != 0.0 || dy != 0.0) pending.input = true;
}

void onClose(GLFWwindow* window) {
    // The window stays open; the program decides through its quit check.
    glfwSetWindowShouldClose(window, GLFW_FALSE);
    pending.close = true;
}

void onDrop(GLFWwindow*, int count, const char** paths) {
    for (int i = 0; i < count; ++i)
        if (paths[i]) dropped.emplace_back(paths[i]);
}

// Cursor movement counts as input here by comparing the position at each poll, since no cursor
// callback is installed.
void takePending() {
    if (attached) {
        double x = 0.0, y = 0.0;
        glfwGetCursorPos(attached, &x, &y);
        if (x != lastX || y != lastY) pending.input = true;
        lastX = x;
        lastY = y;
    }
    // Presses add to the counts only when a poll turns them over, so keyPressCount agrees with
    // what framePresses shows.
    for (const KeyQueue::Press& press : pending.presses.presses) ++pressCounts[static_cast<size_t>(press.key)];
    current = std::move(pending);
    // Starting from an empty Pending after the move keeps the per-frame list and flags from
    // carrying into the next frame.
    pending = Pending{};
}

}  // namespace

namespace Input {

void attach(void* nativeWindow) {
    attached = static_cast<GLFWwindow*>(nativeWindow);
    pending = current = Pending{};
    queuedPresses.presses.clear();
    pressCounts.fill(0);
    if (!attached) return;
    glfwSetKeyCallback(attached, onKey);
    glfwSetMouseButtonCallback(attached, onMouseButton);
    glfwSetScrollCallback(attached, onScroll);
    glfwSetWindowCloseCallback(attached, onClose);
    glfwSetDropCallback(attached, onDrop);
    // Seeding the last position means the first poll after attaching does not mistake the current
    // cursor position for movement.
    glfwGetCursorPos(attached, &lastX, &lastY);
}

void poll() {
    glfwPollEvents();
    takePending();
}

void waitEvents(double timeoutSeconds) {
    glfwWaitEventsTimeout(timeoutSeconds);
    // Events seen while waiting count for the coming frame.
}

bool keyPressed(int key) {
    return key >= 0 && key <= GLFW_KEY_LAST && current.pressed.test(static_cast<size_t>(key));
}

bool escapePressed() { return keyPressed(GLFW_KEY_ESCAPE); }

bool f12Pressed() { return keyPressed(GLFW_KEY_F12); }

bool anyInputThisFrame() { return current.input; }

bool closeRequested() { return current.close; }

std::vector<std::string> takeDroppedPaths() {
    std::vector<std::string> paths = std::move(dropped);
    // Clearing after the move leaves the list empty in a defined state for the next drop.
    dropped.clear();
    return paths;
}

KeyQueue::Queue& keyPresses() { return queuedPresses; }

const std::deque<KeyQueue::Press>& framePresses() { return current.presses.presses; }

uint32_t keyPressCount(int key) {
    return key >= 0 && key <= GLFW_KEY_LAST ? pressCounts[static_cast<size_t>(key)] : 0;
}

// Asks GLFW for the key's state now, not the state the last poll recorded.
bool keyDown(int key) { return attached && glfwGetKey(attached, key) == GLFW_PRESS; }

std::string keyLayoutName(int key) {
    const char* name = glfwGetKeyName(key, 0);
    return name ? std::string(name) : std::string();
}

}  // namespace Input
