// The active theme: a built-in one or a theme file. settings.json keeps it
// as one number (0..29 built in, from 30 the file's place in the theme list)
// and the file's path; Themes::applyThemeByIndex reads that form.
#pragma once

#include <cstdint>
#include <string>

enum class ThemeSource : uint8_t { BuiltIn, File };

struct ActiveTheme {
    ThemeSource kind = ThemeSource::BuiltIn;
    int32_t index = 0;  // the built-in theme's number, or the file's place in the theme list
    std::string file;   // the theme file's path; empty for a built-in theme
    bool operator==(const ActiveTheme&) const = default;
};
