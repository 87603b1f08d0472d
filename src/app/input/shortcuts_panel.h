// The Shortcuts window's logic: starting and stopping a key capture,
// judging a captured combination (refused, bound, or a swap question) and
// the reset questions. The window in ui/ draws it.
#pragma once

#include <string>

#include "app/state/keys.h"
#include "app/input/shortcuts.h"

struct AppState;
struct WindowFlags;

namespace ShortcutsPanelRules {

struct ShortcutsPanel {
    Shortcuts::Action editedAction = Shortcuts::Action::Open;  // while capturing
    std::string message;  // replaces the hint while not empty
    bool capturing = false;
};

void startCapture(ShortcutsPanel& panel, WindowFlags& windows, Shortcuts::Action action);
void stopCapture(ShortcutsPanel& panel, WindowFlags& windows);
// Consumes state's captured combination.
void captureKeys(ShortcutsPanel& panel, AppState& state);
void confirmResetRow(AppState& state, Shortcuts::Action action);
void confirmResetAll(AppState& state);
// The label a captured combination is shown with.
std::string combinationLabel(Key key, bool ctrl, bool shift);

}  // namespace ShortcutsPanelRules
