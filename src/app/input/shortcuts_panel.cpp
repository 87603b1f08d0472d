/*
 * Drives the Shortcuts window's capture and reset rules. Capture state lives both in the panel and
 * in WindowFlags, which the frame reads for Escape. A key press that clashes with another action
 * and resets that touch other actions become questions, whose buttons apply the change later when
 * they are answered.
 */
#include "app/input/shortcuts_panel.h"

#include "app/input/shortcuts.h"
#include "app/state/status_prompts.h"
#include "app/state/window_requests.h"
#include "platform/text.h"

namespace ShortcutsPanelRules {
namespace {

const char* actionName(Shortcuts::Action action) {
    const int row = Shortcuts::firstRowOfAction(action);
    return row < 0 ? "" : Shortcuts::defaultShortcuts()[static_cast<size_t>(row)].name;
}

Shortcuts::ShortcutBinding combination(Key key, bool ctrl, bool shift) {
    Shortcuts::ShortcutBinding b;
    b.key = key;
    b.ctrl = ctrl;
    b.shift = shift;
    return b;
}

}  // namespace

// A default label wins, so Shift with Equal reads "+".
std::string combinationLabel(Key key, bool ctrl, bool shift) {
    for (const Shortcuts::ShortcutDefault& d : Shortcuts::defaultShortcuts())
        if (d.key == key && d.ctrl == ctrl && d.shift == shift) return d.label;
    return Shortcuts::shortcutLabel(combination(key, ctrl, shift), "Ctrl+");
}

void startCapture(ShortcutsPanel& panel, WindowFlags& windows, Shortcuts::Action action) {
    panel.editedAction = action;
    panel.message.clear();
    panel.capturing = true;
    windows.captureShortcut = true;
    windows.shortcutCaptured = false;
}

void stopCapture(ShortcutsPanel& panel, WindowFlags& windows) {
    panel.capturing = false;
    panel.message.clear();
    windows.captureShortcut = false;
    windows.shortcutCaptured = false;
}

// A refused key leaves capture running and shows a message. A key that is free, or already held by
// the edited action, is assigned at once.
void captureKeys(ShortcutsPanel& panel, WindowFlags& windows, PromptQueue& prompts) {
    windows.shortcutCaptured = false;
    const Shortcuts::ShortcutBinding pressed =
        combination(windows.capturedKey, windows.capturedCtrl, windows.capturedShift);
    const std::string label = combinationLabel(pressed.key, pressed.ctrl, pressed.shift);
    if (Shortcuts::isRefusedShortcutKey(pressed)) {
        panel.message = formatText("%s is kept by the app. Press another.", label.c_str());
        return;
    }
    stopCapture(panel, windows);
    const Shortcuts::Action edited = panel.editedAction;
    const int holder = Shortcuts::rowHolding(pressed.key, pressed.ctrl, pressed.shift);
    const Shortcuts::Action other = holder < 0 ? edited : Shortcuts::defaultShortcuts()[static_cast<size_t>(holder)].action;
    if (other == edited) {
        Shortcuts::setShortcut(edited, pressed);
        return;
    }
    Prompt prompt;
    prompt.title = "Shortcut in use";
    prompt.message = formatText("%s is used by %s. Swap them?", label.c_str(), tr(actionName(other)));
    // Runs when the question is answered. It re-reads the edited action's first binding and the
    // key's current holder, then gives the holder the edited action's former keys. Grid taking C
    // from Compare: Grid gets C, and Compare, whose row comes first, gets G.
    prompt.buttons.push_back({"Swap", [edited, pressed] {
                                  const int firstRow = Shortcuts::firstRowOfAction(edited);
                                  const Shortcuts::ShortcutBinding former =
                                      Shortcuts::shortcutBindings()[static_cast<size_t>(firstRow)];
                                  Shortcuts::setShortcut(edited, pressed);
                                  const int row = Shortcuts::rowHolding(pressed.key, pressed.ctrl, pressed.shift);
                                  const Shortcuts::Action owner = Shortcuts::defaultShortcuts()[static_cast<size_t>(row)].action;
                                  if (owner != edited) Shortcuts::setShortcut(owner, former);
                              }});
    prompt.buttons.push_back({"Cancel", nullptr});
    prompt.defaultButton = 0;
    prompt.escapeAnswer = EscapeAnswer::LastButton;
    enqueuePrompt(prompts, std::move(prompt));
}

// If no other action holds this action's default keys, it resets without asking; otherwise every
// action in the chain is reset together.
void confirmResetRow(PromptQueue& prompts, Shortcuts::Action action) {
    const std::vector<Shortcuts::Action> list = Shortcuts::actionsSharingKeys(action);
    if (list.size() == 1) {
        Shortcuts::resetShortcut(action);
        return;
    }
    std::string others;
    for (size_t i = 1; i < list.size(); ++i) {
        if (!others.empty()) others += ", ";
        others += tr(actionName(list[i]));
    }
    Prompt prompt;
    prompt.title = "Shortcut in use";
    prompt.message =
        formatText("The default keys of %s are in use. This also resets: %s", tr(actionName(action)), others.c_str());
    prompt.buttons.push_back({"Reset", [list] {
                                  for (Shortcuts::Action a : list) Shortcuts::resetShortcut(a);
                              }});
    prompt.buttons.push_back({"Cancel", nullptr});
    prompt.escapeAnswer = EscapeAnswer::LastButton;
    enqueuePrompt(prompts, std::move(prompt));
}

void confirmResetAll(PromptQueue& prompts) {
    Prompt prompt;
    prompt.id = "resetallshortcuts";
    prompt.title = "Reset all";
    prompt.message = "Put every shortcut back to its default?";
    prompt.buttons.push_back({"Reset all", [] { Shortcuts::resetAllShortcuts(); }});
    prompt.buttons.push_back({"Cancel", nullptr});
    prompt.escapeAnswer = EscapeAnswer::LastButton;
    enqueuePrompt(prompts, std::move(prompt));
}

}  // namespace ShortcutsPanelRules
