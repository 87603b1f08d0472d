// Running the keyboard shortcuts: once per frame the pressed combination
// runs its action, or is recorded while the Shortcuts window captures keys.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/input/shortcuts.h"
#include "gpu/key_queue.h"

struct WindowFlags;

struct Application;

namespace ShortcutDispatch {

// What the user interface is doing this frame.
struct UiFacts {
    bool modalOpen = false;   // a modal popup is open
    bool textInput = false;   // a text field takes the keys
    bool itemActive = false;  // a slider is dragged, a field edited
};

// The frame's keys judged by the rules: a modal popup ends a capture; with
// no capture, nothing runs into a text field, an active item or a modal
// popup, nor with Alt or Super held; a capture records the first key of the
// name table (shortcutCaptured and the combination set). Returns the action
// to run, or nothing.
std::optional<Shortcuts::Action> dispatchKeys(WindowFlags& windows, const UiFacts& ui, const Shortcuts::KeyFrame& keys);

// The waiting presses judged by those rules, oldest first, each with the
// modifiers it was pressed with: the first that runs an action is taken and
// the rest wait for the next frame, so one action runs a frame and no press
// is lost; presses that run nothing are dropped, and so is every press while
// the user interface holds the keys. A capture takes the first press it can
// record. `layoutName` gives the text the keyboard layout puts on a key.
std::optional<Shortcuts::Action> dispatchQueued(WindowFlags& windows, const UiFacts& ui, KeyQueue::Queue& queue,
                                                const std::function<std::string(int)>& layoutName);

// Once a frame: the facts read, the next queued press dispatched, its action
// run.
void handleShortcuts(Application& app);
void runShortcutAction(Application& app, Shortcuts::Action action);

}  // namespace ShortcutDispatch
