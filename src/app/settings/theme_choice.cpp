#include "app/settings/theme_choice.h"

#include "app/settings/themes.h"
#include "app/state/status_prompts.h"
#include "platform/text.h"

namespace ThemeChoice {

void chooseBuiltInTheme(int32_t& themeIndex, std::string& themeFile, int index) {
    Themes::applyBuiltIn(index);
    themeIndex = index;
    themeFile.clear();
}

bool chooseThemeFile(StatusLine& status, int32_t& themeIndex, std::string& themeFile,
                     const std::vector<ThemeFiles::ThemeInfo>& list, int position) {
    if (position < Themes::builtInCount || position >= static_cast<int>(list.size())) return false;
    const std::string& file = list[static_cast<size_t>(position)].file;
    if (!ThemeFiles::loadThemeFile(file)) {
        setStatus(status, formatText("Could not load the theme file %s", file.c_str()), StatusKind::Error);
        return false;
    }
    themeIndex = position;
    themeFile = file;
    return true;
}

}  // namespace ThemeChoice
