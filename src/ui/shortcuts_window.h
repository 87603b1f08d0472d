// The Shortcuts window: every action with its keys, rebinding by clicking a
// row and pressing keys, reset per action and for all, and the fixed keys.
#pragma once

#include "app/input/shortcuts_panel.h"

struct AppState;

namespace ShortcutsWindow {

using ShortcutsPanel = ShortcutsPanelRules::ShortcutsPanel;

void draw(ShortcutsPanel& panel, AppState& state);

}  // namespace ShortcutsWindow
