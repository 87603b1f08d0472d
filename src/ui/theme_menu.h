// The Theme menu (View > Theme), the theme editor window, the About window
// and, until the main menu bar arrives, a small bar that opens them.
#pragma once

#include <vector>

#include "app/application.h"
#include "app/theme_editor.h"
#include "app/theme_files.h"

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

// "View" (Theme, Language) and "Help" (About), for as long as the window has
// no menu bar of its own.
void drawStandInMenuBar(Application& app);

// The libraries this build is made with, for the About window.
const char* librariesLine();

}  // namespace ThemeMenu
