// The Theme menu (View > Theme), the Language menu, the theme editor window
// and the About window; the main menu bar draws them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/settings/theme_editor.h"
#include "app/settings/theme_files.h"
#include "app/state/status_prompts.h"

struct UiPreferences;

namespace ThemeMenu {

// What the menu bar keeps for the theme menu, the editor and the About window.
struct ThemeUi {
    ThemeEditing::ThemeEditor themeEditor;
    std::vector<ThemeFiles::ThemeInfo> themeList;  // refreshed when the Theme menu opens
    bool aboutRequested = false;
};

ThemeUi& themeUi();

// The "Theme" submenu, drawn inside an open menu, with the active theme
// checked; a theme file that fails to load is reported on `status`.
void drawThemeMenu(ThemeUi& ui, StatusLine& status, ActiveTheme& active);
// The "Language" submenu: the listed languages, the current one checked.
void drawLanguageMenu(UiPreferences& preferences);
// Every frame after the bar; asks on `prompts` before replacing a theme file.
void drawThemeEditor(ThemeUi& ui, PromptQueue& prompts, StatusLine& status, ActiveTheme& active);
void drawAboutWindow(ThemeUi& ui);

// The libraries this build is made with, for the About window.
const char* librariesLine();

}  // namespace ThemeMenu
