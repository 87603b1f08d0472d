// What the Theme menu does on a click, kept apart from the drawing so tests
// can call it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/settings/theme_files.h"

struct StatusLine;

namespace ThemeChoice {

// Resets, applies the seed, finishes; the index is the choice, the file empty
// (themeIndex and themeFile name the active theme).
void chooseBuiltInTheme(int32_t& themeIndex, std::string& themeFile, int index);

// Applies list[position]'s file; on success it becomes the active theme, else
// the status line says "Could not load the theme file %s" and nothing changes.
bool chooseThemeFile(StatusLine& status, int32_t& themeIndex, std::string& themeFile,
                     const std::vector<ThemeFiles::ThemeInfo>& list, int position);

}  // namespace ThemeChoice
