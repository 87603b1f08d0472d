/*
 * Carries out a Theme menu choice and records it in ActiveTheme. A built-in theme is applied
 * without a check. A theme file becomes active only when it loads, so `active` is left alone when
 * loading fails.
 */
#include "app/settings/theme_choice.h"

#include "app/settings/themes.h"
#include "app/state/status_prompts.h"
#include "platform/text.h"

namespace ThemeChoice {

void chooseBuiltInTheme(ActiveTheme& active, int index) {
    Themes::applyBuiltIn(index);
    active = ActiveTheme{ThemeSource::BuiltIn, index, {}};
}

bool chooseThemeFile(StatusLine& status, ActiveTheme& active, const std::vector<ThemeFiles::ThemeInfo>& list,
                     int position) {
    // The list holds the built-in themes first, and their positions go through chooseBuiltInTheme
    // instead; anything past the end is refused too.
    if (position < Themes::builtInCount || position >= static_cast<int>(list.size())) return false;
    const std::string& file = list[static_cast<size_t>(position)].file;
    if (!ThemeFiles::loadThemeFile(file)) {
        setStatus(status, formatText("Could not load the theme file %s", file.c_str()), StatusKind::Error);
        return false;
    }
    active = ActiveTheme{ThemeSource::File, position, file};
    return true;
}

}  // namespace ThemeChoice
