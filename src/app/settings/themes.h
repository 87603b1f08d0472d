// Themes: a built-in theme is a seed of five colours, a rounding and two
// switches, from which every style colour and metric is derived (mixes in
// OKLab); every theme, built-in, from a file or edited, then passes one
// finishing step that makes text readable on its backgrounds (4.5:1, the
// check mark 3:1 on fields), computes the accent colours of our own widgets
// and scales the metrics to the UI scale.
//
// The theme table has 63 colours, numbered as theme files number them; the
// UI layer here has fewer, so publishing maps those that have an equivalent
// and the rest (the checked checkbox frame, the link colour...) are read from
// the table. User-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <imgui.h>

#include "app/settings/theme_colors.h"
#include "app/state/active_theme.h"
#include "platform/image.h"

namespace Themes {

constexpr int colorCount = 63;
constexpr int builtInCount = 30;

// Theme colour numbers (those of theme files), in number order.
enum class Col : int {
    Text, TextDisabled, WindowBg, ChildBg, PopupBg, Border, BorderShadow, FrameBg, FrameBgHovered, FrameBgActive,
    TitleBg, TitleBgActive, TitleBgCollapsed, MenuBarBg, ScrollbarBg, ScrollbarGrab, ScrollbarGrabHovered,
    ScrollbarGrabActive, CheckMark, CheckboxCheckedFrame, SliderGrab, SliderGrabActive, Button, ButtonHovered,
    ButtonActive, Header, HeaderHovered, HeaderActive, Separator, SeparatorHovered, SeparatorActive, ResizeGrip,
    ResizeGripHovered, ResizeGripActive, InputTextCursor, TabHovered, Tab, TabSelected, TabSelectedOverline,
    TabDimmed, TabDimmedSelected, TabDimmedSelectedOverline, DockingPreview, DockingEmptyBg, PlotLines,
    PlotLinesHovered, PlotHistogram, PlotHistogramHovered, TableHeaderBg, TableBorderStrong, TableBorderLight,
    TableRowBg, TableRowBgAlt, TextLink, TextSelectedBg, TreeLines, DragDropTarget, DragDropTargetBg, UnsavedMarker,
    NavCursor, NavWindowingHighlight, NavWindowingDimBg, ModalWindowDimBg,
};

// The place of a colour in the style's colour array.
constexpr size_t colorSlot(Col color) { return size_t(color); }

struct ThemeSeed {
    uint32_t background = 0;  // 0x00RRGGBB
    uint32_t text = 0;
    uint32_t dimText = 0;
    uint32_t accent = 0;
    float rounding = 0.0f;
    uint32_t field = 0xFFFFFFFF;  // 0xFFFFFFFF: derived from background and text
    uint8_t strongBorder = 0;
    uint8_t accentHighlights = 0;
};

struct BuiltInTheme {
    const char* name;
    ThemeSeed seed;
};

// The 30 built-in themes in menu order: 0-4 main, 5-22 "Retro", 23-29 "OS".
const std::array<BuiltInTheme, builtInCount>& builtInThemes();

// Metrics the theme sets that this UI layer's style has no field for.
struct ExtraMetrics {
    float selectableRounding = 0.0f;
    float menuItemRounding = 0.0f;
    float scrollbarPadding = 2.0f;
    float tabBarBorderSize = 1.0f;
    float tabBarOverlineSize = 1.0f;
    float separatorTextBorderSize = 1.0f;
    ImVec2 separatorTextPadding{0.0f, 4.0f};
    float dockingSeparatorSize = 1.0f;
};

// The whole theme: the 63 colours (RGBA), the layer's style metrics (its own
// colours unused) and the extra metrics.
struct ThemeStyle {
    std::array<ImVec4, colorCount> colors{};
    ImGuiStyle metrics;
    ExtraMetrics extra;
    float mainFontScale = 1.0f;
};

// The colours of our own widgets, recomputed after every theme.
struct AccentPalette {
    Color clearColor{0x13, 0x13, 0x14, 255};  // the frame is cleared to it
    ImVec4 accent, accentHovered, accentActive, accentText;
    ImVec4 channelRed, channelRedFaint, channelGreen, channelGreenFaint, channelBlue, channelBlueFaint;
};

// Derives every colour and metric of `style` from the seed.
void applySeed(ThemeStyle& style, const ThemeSeed& seed);
// The finishing step (contrast, accents, scale) on `style`.
void finalize(ThemeStyle& style, float uiScale, AccentPalette& accents);
// Fills `accents` from a style whose contrast is already finished.
void deriveAccentPalette(const ThemeStyle& style, AccentPalette& accents);

// The active theme, its accents and the UI scale (1 at start; the UI-scale
// change sets it and re-applies the theme).
ThemeStyle& activeStyle();
AccentPalette& accentPalette();
float& currentUiScale();

// The active theme: library-default metrics, keeping the font scale.
void resetImGuiStyle();
// applySeed on the active theme.
void applySeedToActive(const ThemeSeed& seed);
// finalize on the active theme, then publish it to the UI layer.
void finalizeThemeStyle();
// Copies the active theme into the UI layer's style (when a UI context
// exists): the mapped colours, the metrics and the font scale.
void publish();

// Reset, seed `index` (0..29; seed 0 beyond), finish.
void applyBuiltIn(int index);

// Start-up, from the theme as settings.json stores it. 0..29: that built-in
// theme. Else the first listed theme file from position 30 on whose path
// equals `file` and that loads; nothing changes when none does.
void applyThemeByIndex(ActiveTheme& active, int index, const std::string& file);
// The UI-scale change: the active theme again, as applyThemeByIndex would.
void applyActiveTheme(ActiveTheme& active);

inline ThemeColors::Rgb rgbOf(const ImVec4& c) { return {c.x, c.y, c.z}; }

}  // namespace Themes
