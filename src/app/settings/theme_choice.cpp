#include "app/settings/theme_choice.h"

#include "app/state/app_state.h"
#include "app/state/status_prompts.h"
#include "app/settings/themes.h"
#include "platform/text.h"

namespace ThemeChoice {

void chooseBuiltInTheme(AppState& appState, int index) {
    Themes::applyBuiltIn(index);
    appState.themeIndex = index;
    appState.themeFile.clear();
}

bool chooseThemeFile(AppState& appState, const std::vector<ThemeFiles::ThemeInfo>& list, int position) {
    if (position < Themes::builtInCount || position >= static_cast<int>(list.size())) return false;
    const std::string& file = list[static_cast<size_t>(position)].file;
    if (!ThemeFiles::loadThemeFile(file)) {
        setStatus(appState.status, formatText("Could not load the theme file %s", file.c_str()), StatusKind::Error);
        return false;
    }
    appState.themeIndex = position;
    appState.themeFile = file;
    return true;
}

}  // namespace ThemeChoice
