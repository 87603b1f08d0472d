// Running the keyboard shortcuts: once per frame the pressed combination
// runs its action, or is recorded while the Shortcuts window captures keys.
#pragma once

#include "app/app_state.h"
#include "app/shortcuts.h"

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
// to run, or -1.
int dispatchKeys(AppState& state, const UiFacts& ui, const Shortcuts::KeyFrame& keys);

// Once a frame: the facts and keys read, the action run.
void handleShortcuts(Application& app);
void runShortcutAction(Application& app, int action);

}  // namespace ShortcutDispatch
