// Input seen between two frames, gathered from the window's callbacks and
// turned over once per frame by Input::poll (which Frame::end calls). Works
// on the user-interface thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "gpu/key_queue.h"

namespace Input {

// Installs the callbacks; Window::open calls it before the user-interface
// back end chains its own behind them.
void attach(void* nativeWindow);

// Processes pending events (optionally waiting up to `timeoutSeconds` for
// one; 0 = no wait) and makes them this frame's input.
void poll();
// Waits until an event arrives or the time-out passes, then polls.
void waitEvents(double timeoutSeconds);

// The key went down since the previous poll (library key codes).
bool keyPressed(int key);
bool escapePressed();
// Every key press since the dispatch last took them, in order, with the
// modifiers of its moment; the shortcut dispatch empties it.
KeyQueue::Queue& keyPresses();
// The key presses the last poll saw, in order, each with the modifiers of
// its moment: a key that went down and up between two frames is among them.
const std::deque<KeyQueue::Press>& framePresses();
// How often the key went down up to the last poll: one hold of a key told
// from the next.
uint32_t keyPressCount(int key);
// The key is held now (false without a window).
bool keyDown(int key);
// The text the current keyboard layout gives a physical key ("a" for the
// key at A on most layouts); empty when the windowing layer has none.
std::string keyLayoutName(int key);
bool f12Pressed();

// Any mouse movement, wheel turn, press or release of the first seven
// buttons, or press or release of a key coded 32..348 since the previous
// poll: what keeps an idle window awake.
bool anyInputThisFrame();

// Window close request seen by the last poll.
bool closeRequested();

// Paths dropped on the window since the last call, in the order dropped
// (UTF-8); the list is handed over and emptied.
std::vector<std::string> takeDroppedPaths();

}  // namespace Input
