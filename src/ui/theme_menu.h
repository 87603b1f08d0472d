// The Theme menu (View > Theme), the Language menu, the theme editor window
// and the About window; the main menu bar draws them.
#pragma once

#include <vector>

#include "app/application.h"
#include "app/settings/theme_editor.h"
#include "app/settings/theme_files.h"

namespace ThemeMenu {

// What the menu bar keeps for the theme menu, the editor and the About window.
struct ThemeUi {
    ThemeEditing::ThemeEditor themeEditor;
    std::vector<ThemeFiles::ThemeInfo> themeList;  // refreshed when the Theme menu opens
    bool aboutRequested = false;
};

ThemeUi& themeUi();

// The "Theme" submenu, drawn inside an open menu.
void drawThemeMenu(ThemeUi& ui, AppState& appState);
// The "Language" submenu: the listed languages, the current one checked.
void drawLanguageMenu(AppState& appState);
// Every frame after the bar.
void drawThemeEditor(ThemeUi& ui, AppState& appState);
void drawAboutWindow(ThemeUi& ui);

// The libraries this build is made with, for the About window.
const char* librariesLine();

}  // namespace ThemeMenu
