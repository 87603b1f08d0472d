// The main menu bar (File, Edit, View, Help) with the export menus, and
// after it the windows its menus open: About, Shortcuts, theme editor.
// Drawing only; the decisions live in app/view/menu_rules.h.
#pragma once

#include <string>
#include <vector>

#include "app/application.h"
#include "app/view/menu_rules.h"
#include "app/export/name_template_editor.h"
#include "ui/shortcuts_window.h"

namespace MainMenuBar {

struct MenuBarState {
    MenuRules::StrengthDrag strength;
    NameTemplateEditor::Editor templateEditor;  // File > File Names
    ShortcutsWindow::ShortcutsPanel shortcutsWindow;
    std::vector<std::string> recentPaths;
    std::vector<std::string> recentLabels;
    std::vector<bool> recentExists;
};

void draw(MenuBarState& bar, Application& app);

}  // namespace MainMenuBar
