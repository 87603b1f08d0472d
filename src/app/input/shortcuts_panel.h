// The Shortcuts window's logic: starting and stopping a key capture,
// judging a captured combination (refused, bound, or a swap question) and
// the reset questions. The window in ui/ draws it.
#pragma once

#include <string>

#include "app/state/keys.h"
#include "app/input/shortcuts.h"
#include "app/state/status_prompts.h"

struct WindowFlags;

namespace ShortcutsPanelRules {

struct ShortcutsPanel {
    Shortcuts::Action editedAction = Shortcuts::Action::Open;  // while capturing
    std::string message;  // replaces the hint while not empty
    bool capturing = false;
};

void startCapture(ShortcutsPanel& panel, WindowFlags& windows, Shortcuts::Action action);
void stopCapture(ShortcutsPanel& panel, WindowFlags& windows);
// Consumes the combination captured in `windows`; a swap is asked in `prompts`.
void captureKeys(ShortcutsPanel& panel, WindowFlags& windows, PromptQueue& prompts);
void confirmResetRow(PromptQueue& prompts, Shortcuts::Action action);
void confirmResetAll(PromptQueue& prompts);
// The label a captured combination is shown with.
std::string combinationLabel(Key key, bool ctrl, bool shift);

}  // namespace ShortcutsPanelRules
