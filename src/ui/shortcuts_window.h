// The Shortcuts window: every action with its keys, rebinding by clicking a
// row and pressing keys, reset per action and for all, and the fixed keys.
#pragma once

#include "app/input/shortcuts_panel.h"
#include "app/state/status_prompts.h"

struct WindowFlags;

namespace ShortcutsWindow {

using ShortcutsPanel = ShortcutsPanelRules::ShortcutsPanel;

// Open while `windows` says so; key capture goes through `windows` and the
// reset questions through `prompts`.
void draw(ShortcutsPanel& panel, WindowFlags& windows, PromptQueue& prompts);

}  // namespace ShortcutsWindow
