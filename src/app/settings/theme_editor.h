// The theme editor's logic: recolour the interface by a handful of roles,
// each pulling its hover and active shades along, watch contrast warnings,
// save as a theme file; closing without saving puts the starting theme back.
// The window itself is drawn in ui/; everything it decides is here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/settings/theme_colors.h"
#include "app/settings/theme_files.h"
#include "app/state/active_theme.h"
#include "app/state/status_prompts.h"

namespace ThemeEditing {

using ThemeFiles::EditorTheme;

struct ThemeRole {
    const char* label;    // English
    const char* tooltip;  // English; null when none
    Themes::Col color;
    std::vector<std::pair<Themes::Col, float>> dependents;  // (colour, share of the way toward the text colour)
};

// In the order the editor shows them.
const std::vector<ThemeRole>& themeRoles();

struct ContrastWarning {
    std::string foreground;  // English labels
    std::string background;
    float ratio = 0.0f;
    float required = 0.0f;
};

// The active theme's colours and roundings at UI scale 1.
EditorTheme captureEditorTheme();
// Seed 0, then every colour and rounding of `theme`, then the finishing step.
void applyEditorTheme(const EditorTheme& theme);
// Each check whose colours fall short, in order: text on its backgrounds
// (4.5:1), dim text on background and field (4.5:1), accent on field (3:1).
// Backgrounds count as composited over the window background.
std::vector<ContrastWarning> contrastWarnings(const EditorTheme& theme);
// "%s on %s is %.1f:1. Aim for %.1f:1 or more." with translated labels.
std::string contrastWarningText(const ContrastWarning& warning);
// After a role's colour was edited: its dependents follow toward the text
// colour, the slider grabs are mixed from field and accent anew.
void updateDependents(EditorTheme& theme, int roleIndex);

struct ThemeEditor {
    bool open = false;
    bool edited = false;
    bool applyPending = false;
    ActiveTheme source;  // the theme the editing started from
    float lastScale = 1.0f;
    EditorTheme theme;
    std::vector<ContrastWarning> warnings;
    std::array<char, 64> name{};

    // Starts from the active theme; the name is the file's display name or
    // "My theme" (translated), cut to 63 bytes.
    void begin(const ActiveTheme& active);
    // The frame's steps before drawing: restart when the theme changed
    // elsewhere, re-apply the working copy after a UI-scale change.
    void beforeDraw(const ActiveTheme& active);
    // A role's colour row changed the working copy.
    void roleEdited(int roleIndex);
    // The window closed without saving: an edited theme is put back.
    void close();
    // Saves at once, or asks "Replace theme" in `prompts` when a file of that
    // name exists.
    void confirmReplace(PromptQueue& prompts, StatusLine& status, ActiveTheme& active);
    // Saves, loads the file back as the active theme and closes; reports on
    // the status line.
    void save(StatusLine& status, ActiveTheme& active);
    std::string nameText() const { return std::string(name.data()); }
};

}  // namespace ThemeEditing
