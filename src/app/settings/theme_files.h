// Theme files: JSON objects with a "name", any of the 63 theme colours under
// "colors" ("0".."62" -> [r, g, b, a]) and four corner roundings under
// "rounding". A file is applied over "Quorvel Dark" and finished like every
// theme, so it needs to hold only what it changes; a file broken in any way
// leaves the current theme untouched. They live in "assets/themes" beside the
// program and in the user-data folder's "themes".
#pragma once

#include <array>
#include <string>
#include <vector>

#include <imgui.h>

#include "app/settings/themes.h"
#include "io/written_file.h"

namespace ThemeFiles {

constexpr const char* builtInThemesDir = "assets/themes";
constexpr size_t maxThemePathBytes = 255;

struct ThemeInfo {
    std::string name;
    std::string file;  // empty for a built-in theme
};

// What a theme file holds as written: the 63 colours and the four roundings
// at UI scale 1 (the theme editor's working copy).
struct EditorTheme {
    std::array<ImVec4, Themes::colorCount> colors{};
    float windowRounding = 0.0f;
    float frameRounding = 0.0f;
    float grabRounding = 0.0f;
    float tabRounding = 0.0f;
};

// The user-data folder + "themes"; empty without a user-data folder.
std::string userThemesDir();

// The 30 built-in themes (no file), then every *.json (any case) in `folder`
// and in userThemesDir, named by themeDisplayName and sorted by name (byte
// order). A path is the folder, '/', the file name; longer than 255 bytes it
// is skipped.
std::vector<ThemeInfo> listThemes(const std::string& folder);

// The file's non-empty "name", else its file name without the extension.
std::string themeDisplayName(const std::string& path);

// Applies the file as the active theme; false leaves theme and accents as
// they were. Keys of "colors" must read as integers; members outside 0..62
// or not four-element arrays are skipped; colour elements are clamped to
// 0..1, roundings to 0..20; a non-number or a string rounding refuses all.
bool loadThemeFile(const std::string& path);

// "assets/themes" or the user folder's file for this name, whichever exists
// first; empty when neither.
std::string existingThemePath(const std::string& displayName);

// The theme file's text: sorted keys, indent 2.
std::string themeFileText(const EditorTheme& theme, const std::string& displayName);

// Writes the theme over the existing file of that name, else into the user
// folder, else into "assets/themes" (folders created). The path written, or
// empty with the cause (a full disk when any folder tried met one).
WrittenFile saveThemeFile(const EditorTheme& theme, const std::string& displayName);

}  // namespace ThemeFiles
