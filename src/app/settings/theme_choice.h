// What the Theme menu does on a click, kept apart from the drawing so tests
// can call it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/settings/theme_files.h"
#include "app/state/active_theme.h"

struct StatusLine;

namespace ThemeChoice {

// Resets, applies the seed, finishes; the built-in theme `index` becomes the
// active theme.
void chooseBuiltInTheme(ActiveTheme& active, int index);

// Applies list[position]'s file; on success it becomes the active theme, else
// the status line says "Could not load the theme file %s" and nothing changes.
bool chooseThemeFile(StatusLine& status, ActiveTheme& active, const std::vector<ThemeFiles::ThemeInfo>& list,
                     int position);

}  // namespace ThemeChoice
