/*
 * Builds the active theme from a seed, finishes it and copies it into ImGui's style. applySeed
 * derives the colour table and the scale-1 metrics from a few seed colours and switches. finalize
 * then raises text contrast, repaints fills that text cannot be read on, computes the accent
 * palette and scales the metrics to the UI scale. publish copies the result into ImGui. The active
 * style, accent palette and UI scale are function-local statics shared by every entry point, and
 * callers reset and re-seed before finalizing because finalize multiplies the metrics rather than
 * setting them.
 */
#include "app/settings/themes.h"

#include <cmath>

#include "app/settings/theme_files.h"

namespace Themes {
namespace {

using ThemeColors::ensureContrast;
using ThemeColors::mixOklab;
using ThemeColors::over;
using ThemeColors::relativeLuminance;
using ThemeColors::Rgb;

// Sentinel in a seed's field place: applySeed then mixes the field colour from background and text
// instead of reading it from the seed.
constexpr uint32_t derived = 0xFFFFFFFF;

// Opaque by default, so each rgba(x) result sets alpha to 1.
ImVec4 rgba(Rgb c, float alpha = 1.0f) { return {c.r, c.g, c.b, alpha}; }

// The colours of the layer's style that the theme table maps onto.
constexpr std::array<std::pair<Col, ImGuiCol>, ImGuiCol_COUNT> mappedColors{{
    {Col::Text, ImGuiCol_Text}, {Col::TextDisabled, ImGuiCol_TextDisabled}, {Col::WindowBg, ImGuiCol_WindowBg},
    {Col::ChildBg, ImGuiCol_ChildBg}, {Col::PopupBg, ImGuiCol_PopupBg}, {Col::Border, ImGuiCol_Border},
    {Col::BorderShadow, ImGuiCol_BorderShadow}, {Col::FrameBg, ImGuiCol_FrameBg},
    {Col::FrameBgHovered, ImGuiCol_FrameBgHovered}, {Col::FrameBgActive, ImGuiCol_FrameBgActive},
    {Col::TitleBg, ImGuiCol_TitleBg}, {Col::TitleBgActive, ImGuiCol_TitleBgActive},
    {Col::TitleBgCollapsed, ImGuiCol_TitleBgCollapsed}, {Col::MenuBarBg, ImGuiCol_MenuBarBg},
    {Col::ScrollbarBg, ImGuiCol_ScrollbarBg}, {Col::ScrollbarGrab, ImGuiCol_ScrollbarGrab},
    {Col::ScrollbarGrabHovered, ImGuiCol_ScrollbarGrabHovered},
    {Col::ScrollbarGrabActive, ImGuiCol_ScrollbarGrabActive}, {Col::CheckMark, ImGuiCol_CheckMark},
    {Col::SliderGrab, ImGuiCol_SliderGrab}, {Col::SliderGrabActive, ImGuiCol_SliderGrabActive},
    {Col::Button, ImGuiCol_Button}, {Col::ButtonHovered, ImGuiCol_ButtonHovered},
    {Col::ButtonActive, ImGuiCol_ButtonActive}, {Col::Header, ImGuiCol_Header},
    {Col::HeaderHovered, ImGuiCol_HeaderHovered}, {Col::HeaderActive, ImGuiCol_HeaderActive},
    {Col::Separator, ImGuiCol_Separator}, {Col::SeparatorHovered, ImGuiCol_SeparatorHovered},
    {Col::SeparatorActive, ImGuiCol_SeparatorActive}, {Col::ResizeGrip, ImGuiCol_ResizeGrip},
    {Col::ResizeGripHovered, ImGuiCol_ResizeGripHovered}, {Col::ResizeGripActive, ImGuiCol_ResizeGripActive},
    {Col::Tab, ImGuiCol_Tab}, {Col::TabHovered, ImGuiCol_TabHovered}, {Col::TabSelected, ImGuiCol_TabActive},
    {Col::TabDimmed, ImGuiCol_TabUnfocused}, {Col::TabDimmedSelected, ImGuiCol_TabUnfocusedActive},
    {Col::PlotLines, ImGuiCol_PlotLines}, {Col::PlotLinesHovered, ImGuiCol_PlotLinesHovered},
    {Col::PlotHistogram, ImGuiCol_PlotHistogram}, {Col::PlotHistogramHovered, ImGuiCol_PlotHistogramHovered},
    {Col::TableHeaderBg, ImGuiCol_TableHeaderBg}, {Col::TableBorderStrong, ImGuiCol_TableBorderStrong},
    {Col::TableBorderLight, ImGuiCol_TableBorderLight}, {Col::TableRowBg, ImGuiCol_TableRowBg},
    {Col::TableRowBgAlt, ImGuiCol_TableRowBgAlt}, {Col::TextSelectedBg, ImGuiCol_TextSelectedBg},
    {Col::DragDropTarget, ImGuiCol_DragDropTarget}, {Col::NavCursor, ImGuiCol_NavHighlight},
    {Col::NavWindowingHighlight, ImGuiCol_NavWindowingHighlight},
    {Col::NavWindowingDimBg, ImGuiCol_NavWindowingDimBg}, {Col::ModalWindowDimBg, ImGuiCol_ModalWindowDimBg},
}};

// Metrics at UI scale 1 from the seed's rounding r. With r=4, frames, grabs, tabs, children,
// selectables and menu items get 4, windows and popups 6, and scrollbars 6; r=0 makes all of them
// square. Paddings and spacings are fixed pixel values shared by every theme.
void setMetrics(ImGuiStyle& m, ExtraMetrics& extra, float r) {
    m.DisabledAlpha = 0.5f;
    m.WindowPadding = ImVec2(12, 10);
    m.WindowRounding = m.PopupRounding = r > 0 ? r + 2 : 0;
    m.WindowBorderSize = m.ChildBorderSize = m.PopupBorderSize = 1;
    m.WindowMenuButtonPosition = ImGuiDir_None;
    m.ChildRounding = m.FrameRounding = m.GrabRounding = m.TabRounding = r;
    extra.selectableRounding = extra.menuItemRounding = r;
    m.FramePadding = ImVec2(8, 4);
    // Frame borders start off; finalize sets them from the background's brightness.
    m.FrameBorderSize = 0;
    m.ItemSpacing = ImVec2(8, 6);
    m.ItemInnerSpacing = ImVec2(6, 4);
    m.CellPadding = ImVec2(4, 3);
    m.IndentSpacing = 14;
    m.ScrollbarSize = 10;
    m.ScrollbarRounding = r > 0 ? 6 : 0;
    extra.scrollbarPadding = 2;
    m.GrabMinSize = 8;
    m.TabBorderSize = 0;
    extra.tabBarBorderSize = extra.tabBarOverlineSize = extra.separatorTextBorderSize = 1;
    extra.separatorTextPadding = ImVec2(0, 4);
    extra.dockingSeparatorSize = 1;
}

// Scales only the extra metrics that grow with the UI scale, flooring each to whole pixels:
// padding 2 becomes 3 at scale 1.5 and 1 at 0.9. finalize sets the extra border sizes back to 1
// instead of scaling them.
void scaleExtra(ExtraMetrics& e, float scale) {
    const auto s = [scale](float v) { return std::floor(v * scale); };
    e.selectableRounding = s(e.selectableRounding);
    e.menuItemRounding = s(e.menuItemRounding);
    e.scrollbarPadding = s(e.scrollbarPadding);
    e.separatorTextPadding = ImVec2(s(e.separatorTextPadding.x), s(e.separatorTextPadding.y));
}

// The single active style, created on first use and shared by activeStyle, resetImGuiStyle,
// applySeedToActive, finalizeThemeStyle and publish.
ThemeStyle& theme() {
    static ThemeStyle active;
    return active;
}

}  // namespace

// Each entry follows ThemeSeed's field order: background, text, dim text, accent, rounding, field,
// strong border, accent highlights. `derived` in the field place lets applySeed compute the field.
// Entry 0 is also the base that theme files are layered on.
const std::array<BuiltInTheme, builtInCount>& builtInThemes() {
    static const std::array<BuiltInTheme, builtInCount> themes{{
        {"Quorvel Dark", {0x131314, 0xEDEDEE, 0x8E8E93, 0xFFFFFF, 4, derived, 0, 1}},
        {"Quorvel Light", {0xF5F5F4, 0x19191B, 0x6B6B70, 0x111113, 4, derived, 0, 1}},
        {"Dark", {0x1C1D21, 0xE6E7EA, 0x92949B, 0x2F6FE0, 4, derived, 0, 1}},
        {"Light", {0xF7F8FA, 0x1D2025, 0x666B75, 0x2F6BE4, 4, derived, 0, 1}},
        {"Classic", {0x1E1E33, 0xE4E4F2, 0x9696B8, 0x5F5CD6, 2, derived, 0, 1}},
        {"Game Boy", {0x0F380F, 0xB9D034, 0x86A31E, 0xC6DC3C, 0, derived, 0, 1}},
        {"Commodore 64", {0x352879, 0xD6D0FA, 0xA69BE8, 0xA79CF0, 0, derived, 0, 1}},
        {"Amber CRT", {0x140D03, 0xFFB94A, 0xB98535, 0xFFD070, 0, derived, 0, 1}},
        {"MS-DOS", {0x00008B, 0xF2F2F2, 0xAEB6E6, 0xFFFF55, 0, derived, 0, 0}},
        {"Virtual Boy", {0x0E0101, 0xFF5546, 0xBF3A2E, 0xFF2A1C, 0, derived, 0, 1}},
        {"NES", {0x1B1B1E, 0xE9E4D8, 0x9D988C, 0xCC3A22, 2, derived, 0, 1}},
        {"SNES", {0xDDDBD8, 0x26212E, 0x5F5968, 0x5B3FA0, 3, derived, 0, 1}},
        {"PlayStation", {0x0E1018, 0xD9DCE8, 0x868BA3, 0x3070E0, 2, derived, 0, 1}},
        {"OG Xbox", {0x080E07, 0xBDEB93, 0x739E58, 0x7CE038, 3, derived, 0, 1}},
        {"Sega Genesis", {0x0A0B20, 0xF1E2A8, 0xA49A70, 0xFFC72C, 2, derived, 0, 0}},
        {"Atari 2600", {0x1E140B, 0xEED9B4, 0xAA9470, 0xE98A2C, 2, derived, 0, 1}},
        {"Green CRT", {0x040C05, 0x66F283, 0x35A850, 0x8CFFA2, 0, derived, 0, 1}},
        {"ZX Spectrum", {0x050505, 0xF5F5F5, 0x9B9B9B, 0xD92C20, 0, derived, 0, 1}},
        {"Macintosh", {0xF4F3EE, 0x0A0A0A, 0x55554F, 0x000000, 0, 0xFFFFFF, 1, 1}},
        {"N64", {0x0C0C2C, 0xE6E6F6, 0x9292B4, 0xD4362A, 3, derived, 0, 0}},
        {"Dreamcast", {0xF4F4F3, 0x1B1B20, 0x6A6A70, 0xF06A12, 5, derived, 0, 1}},
        {"GBA", {0x130F2C, 0xD6D2F2, 0x908CB3, 0x6A52E0, 3, derived, 0, 1}},
        {"MSX", {0x051A20, 0xC2F1F7, 0x73A4AC, 0x35DCE9, 2, derived, 0, 1}},
        {"Windows 95", {0xC0C0C0, 0x000000, 0x4A4A4A, 0x000080, 0, 0xFFFFFF, 1, 1}},
        {"Windows XP", {0xECE9D8, 0x000000, 0x5A5A50, 0x245EDB, 3, 0xFFFFFF, 0, 1}},
        {"Windows Vista", {0xE9EEF4, 0x14161A, 0x5C616B, 0x2F74BE, 3, 0xFFFFFF, 0, 1}},
        {"Windows 7", {0xF0F2F6, 0x101216, 0x5A5E68, 0x2B72D6, 3, 0xFFFFFF, 0, 1}},
        {"Mac OS 9", {0xDDDDDD, 0x000000, 0x4F4F4F, 0x3A4FB8, 2, 0xFFFFFF, 1, 1}},
        {"Mac OS X", {0xE8EAED, 0x0D0D12, 0x5A5D66, 0x1A72E0, 6, 0xFFFFFF, 0, 1}},
        {"macOS Modern", {0x1E1E20, 0xF2F2F4, 0x98989E, 0x0A6FE6, 6, derived, 0, 1}},
    }};
    return themes;
}

void applySeed(ThemeStyle& style, const ThemeSeed& seed) {
    const Rgb B = ThemeColors::fromHex(seed.background), T = ThemeColors::fromHex(seed.text);
    const Rgb D = ThemeColors::fromHex(seed.dimText), A = ThemeColors::fromHex(seed.accent);
    const Rgb W{1, 1, 1}, black{0, 0, 0};
    // Light or dark is decided once from the background's luminance, with 0.35 or less counting as
    // dark, and it steers the mix amounts. finalize uses the same threshold for frame borders, and
    // deriveAccentPalette uses it for the channel colours.
    const bool dark = relativeLuminance(B) <= 0.35f;
    // Highlights (headers, separators, selection, nav cursor, plots) use the accent only when the
    // seed sets accentHighlights, else the text colour.
    const Rgb H = seed.accentHighlights ? A : T;
    // For example, a derived field on a dark background lies 10.5% of the way from background to
    // text in OKLab; on a light background it lies 70% of the way toward white.
    const Rgb F = seed.field != derived ? ThemeColors::fromHex(seed.field)
                  : dark                ? mixOklab(B, T, 0.105f)
                                        : mixOklab(B, W, 0.7f);
    // S is the base colour for buttons and R the border colour; a strongBorder seed moves R 55%
    // toward text.
    const Rgb S = mixOklab(B, T, dark ? 0.145f : 0.07f);
    const Rgb R = mixOklab(B, T, seed.strongBorder ? 0.55f : dark ? 0.17f : 0.16f);
    setMetrics(style.metrics, style.extra, seed.rounding);

    auto& c = style.colors;
    // mix(a, b, t) moves t of the way from a toward b in OKLab and returns an opaque colour. State
    // variants step further toward text; for example the button goes 0, then 0.08 when hovered,
    // then 0.16 when active, starting from S.
    const auto mix = [](Rgb a, Rgb b, float t) { return rgba(mixOklab(a, b, t)); };
    c[colorSlot(Col::Text)] = rgba(T);
    c[colorSlot(Col::TextDisabled)] = rgba(D);
    c[colorSlot(Col::WindowBg)] = rgba(B);
    // Alpha-0 slots let the window behind show through. finalize judges slots by their composite
    // over the window background, so these count as that background.
    c[colorSlot(Col::ChildBg)] = rgba(B, 0);
    c[colorSlot(Col::PopupBg)] = dark ? mix(B, T, 0.05f) : mix(B, W, 0.6f);
    c[colorSlot(Col::Border)] = rgba(R);
    c[colorSlot(Col::BorderShadow)] = rgba(B, 0);
    c[colorSlot(Col::FrameBg)] = rgba(F);
    c[colorSlot(Col::FrameBgHovered)] = mix(F, T, 0.05f);
    c[colorSlot(Col::FrameBgActive)] = mix(F, T, 0.09f);
    c[colorSlot(Col::TitleBg)] = mix(B, T, 0.03f);
    c[colorSlot(Col::TitleBgActive)] = mix(B, T, 0.06f);
    c[colorSlot(Col::TitleBgCollapsed)] = rgba(mixOklab(B, T, 0.03f), 0.75f);
    c[colorSlot(Col::MenuBarBg)] = mix(B, T, dark ? 0.03f : 0.025f);
    c[colorSlot(Col::ScrollbarBg)] = rgba(B, 0);
    c[colorSlot(Col::ScrollbarGrab)] = mix(B, T, 0.16f);
    c[colorSlot(Col::ScrollbarGrabHovered)] = mix(B, T, 0.26f);
    c[colorSlot(Col::ScrollbarGrabActive)] = mix(B, T, 0.36f);
    c[colorSlot(Col::CheckMark)] = rgba(A);
    c[colorSlot(Col::CheckboxCheckedFrame)] = rgba(A);
    c[colorSlot(Col::SliderGrab)] = mix(F, H, dark ? 0.26f : 0.16f);
    c[colorSlot(Col::SliderGrabActive)] = mix(F, H, dark ? 0.36f : 0.24f);
    c[colorSlot(Col::Button)] = rgba(S);
    c[colorSlot(Col::ButtonHovered)] = mix(S, T, 0.08f);
    c[colorSlot(Col::ButtonActive)] = mix(S, T, 0.16f);
    c[colorSlot(Col::Header)] = mix(B, H, dark ? 0.2f : 0.13f);
    c[colorSlot(Col::HeaderHovered)] = mix(B, T, 0.08f);
    c[colorSlot(Col::HeaderActive)] = mix(B, H, dark ? 0.3f : 0.2f);
    c[colorSlot(Col::Separator)] = mix(B, T, dark ? 0.125f : 0.1f);
    c[colorSlot(Col::SeparatorHovered)] = mix(B, H, 0.55f);
    c[colorSlot(Col::SeparatorActive)] = rgba(H);
    c[colorSlot(Col::ResizeGrip)] = rgba(T, 0);
    c[colorSlot(Col::ResizeGripHovered)] = rgba(H, 0.4f);
    c[colorSlot(Col::ResizeGripActive)] = rgba(H, 0.7f);
    c[colorSlot(Col::InputTextCursor)] = rgba(T);
    c[colorSlot(Col::TabHovered)] = mix(B, T, 0.1f);
    c[colorSlot(Col::Tab)] = rgba(B);
    c[colorSlot(Col::TabSelected)] = mix(B, T, 0.08f);
    c[colorSlot(Col::TabSelectedOverline)] = rgba(H);
    c[colorSlot(Col::TabDimmed)] = rgba(B);
    c[colorSlot(Col::TabDimmedSelected)] = mix(B, T, 0.05f);
    c[colorSlot(Col::TabDimmedSelectedOverline)] = mix(B, T, 0.2f);
    c[colorSlot(Col::DockingPreview)] = rgba(H, 0.35f);
    c[colorSlot(Col::DockingEmptyBg)] = rgba(B);
    c[colorSlot(Col::PlotLines)] = mix(D, H, 0.4f);
    c[colorSlot(Col::PlotLinesHovered)] = rgba(H);
    c[colorSlot(Col::PlotHistogram)] = mix(D, H, 0.4f);
    c[colorSlot(Col::PlotHistogramHovered)] = rgba(H);
    c[colorSlot(Col::TableHeaderBg)] = mix(B, T, 0.05f);
    c[colorSlot(Col::TableBorderStrong)] = mix(B, T, 0.12f);
    c[colorSlot(Col::TableBorderLight)] = mix(B, T, 0.08f);
    c[colorSlot(Col::TableRowBg)] = rgba(B, 0);
    c[colorSlot(Col::TableRowBgAlt)] = rgba(T, 0.025f);
    c[colorSlot(Col::TextLink)] = rgba(H);
    c[colorSlot(Col::TextSelectedBg)] = rgba(H, 0.3f);
    c[colorSlot(Col::TreeLines)] = mix(B, T, 0.1f);
    c[colorSlot(Col::DragDropTarget)] = rgba(H);
    c[colorSlot(Col::DragDropTargetBg)] = rgba(H, 0.15f);
    c[colorSlot(Col::UnsavedMarker)] = rgba(T);
    c[colorSlot(Col::NavCursor)] = rgba(H);
    c[colorSlot(Col::NavWindowingHighlight)] = rgba(H, 0.7f);
    // The dimming overlays are black with alpha 0.45 and 0.5 on dark backgrounds, and 0.2 and 0.25
    // on light ones.
    c[colorSlot(Col::NavWindowingDimBg)] = rgba(black, dark ? 0.45f : 0.2f);
    c[colorSlot(Col::ModalWindowDimBg)] = rgba(black, dark ? 0.5f : 0.25f);
}

// The order is needed. Text is fixed before fills are checked against it; dim text comes after the
// fills, since it also checks the final field; then the check mark; the accents are computed from
// the finished colours; scaling comes last.
void finalize(ThemeStyle& style, float uiScale, AccentPalette& accents) {
    auto& c = style.colors;
    const Rgb B = rgbOf(c[colorSlot(Col::WindowBg)]);
    // Gives a slot as it is seen: its colour and alpha passed to over with the window background,
    // so a translucent slot is judged by the blend actually drawn.
    const auto overB = [&](Col index) { return over(rgbOf(c[colorSlot(index)]), c[colorSlot(index)].w, B); };
    const Rgb P = overB(Col::PopupBg), M = overB(Col::MenuBarBg);

    Rgb text = rgbOf(c[colorSlot(Col::Text)]);
    // Three rounds across the window, popup and menu-bar backgrounds, because raising contrast
    // against one can lower it against another. The result is stored opaque.
    for (int pass = 0; pass < 3; ++pass)
        for (const Rgb& x : {B, P, M}) text = ensureContrast(text, x, 4.5f);
    c[colorSlot(Col::Text)] = rgba(text);

    // These are fills that text sits on. A fill under 4.5:1 against the final text is replaced by
    // an opaque colour adjusted from its shown value, so its alpha becomes 1.
    for (const Col index : {Col::Button, Col::ButtonHovered, Col::ButtonActive, Col::FrameBg, Col::FrameBgHovered,
                            Col::FrameBgActive, Col::Header, Col::HeaderHovered, Col::HeaderActive, Col::TitleBg,
                            Col::TitleBgActive, Col::Tab, Col::TabHovered, Col::TabSelected, Col::TabDimmed,
                            Col::TabDimmedSelected, Col::SliderGrab, Col::SliderGrabActive}) {
        const Rgb shown = overB(index);
        if (ThemeColors::contrastBetween(text, shown) < 4.5f)
            c[colorSlot(index)] = rgba(ensureContrast(shown, text, 4.5f));
    }

    // The field as shown over the window, used for both the dim text and the check mark.
    const Rgb Fr = overB(Col::FrameBg);
    Rgb dim = rgbOf(c[colorSlot(Col::TextDisabled)]);
    for (int pass = 0; pass < 3; ++pass)
        for (const Rgb& x : {B, P, M, Fr}) dim = ensureContrast(dim, x, 4.5f);
    c[colorSlot(Col::TextDisabled)] = rgba(dim);

    // The check mark needs only 3:1 against the field. CheckboxCheckedFrame copies the result, so
    // the two stay identical.
    c[colorSlot(Col::CheckMark)] = rgba(ensureContrast(rgbOf(c[colorSlot(Col::CheckMark)]), Fr, 3.0f));
    c[colorSlot(Col::CheckboxCheckedFrame)] = c[colorSlot(Col::CheckMark)];

    // Reads the finished text and check mark, so it runs after the contrast steps and before the
    // metrics change.
    deriveAccentPalette(style, accents);

    ImGuiStyle& m = style.metrics;
    // ScaleAllSizes multiplies the scale-1 metrics from setMetrics or from a file's roundings.
    // Running finalize twice without re-seeding would scale them twice.
    m.ScaleAllSizes(uiScale);
    scaleExtra(style.extra, uiScale);
    style.mainFontScale = uiScale;
    // Borders stay one pixel at every scale.
    m.WindowBorderSize = m.ChildBorderSize = m.PopupBorderSize = 1;
    // Dark backgrounds get borderless frames; light ones get a one-pixel frame border.
    m.FrameBorderSize = relativeLuminance(B) <= 0.35f ? 0.0f : 1.0f;
    style.extra.separatorTextBorderSize = style.extra.tabBarBorderSize = style.extra.tabBarOverlineSize = 1;
    style.extra.dockingSeparatorSize = 1;
}

// Reads WindowBg, Text and CheckMark as final values, so the contrast steps must already have run
// on `style`.
void deriveAccentPalette(const ThemeStyle& style, AccentPalette& accents) {
    const auto& c = style.colors;
    const Rgb B = rgbOf(c[colorSlot(Col::WindowBg)]), T = rgbOf(c[colorSlot(Col::Text)]),
              A = rgbOf(c[colorSlot(Col::CheckMark)]);
    const Rgb white{1, 1, 1}, black{0, 0, 0};
    // Rounds to the nearest byte, so 0.5 gives 128.
    const auto byte = [](float v) { return static_cast<uint8_t>(v * 255.0f + 0.5f); };
    accents.clearColor = {byte(B.r), byte(B.g), byte(B.b), 255};

    const bool backgroundLighter = relativeLuminance(B) > relativeLuminance(T);
    const Rgb lighter = backgroundLighter ? B : T, darker = backgroundLighter ? T : B;
    // If white would reach 4.5:1 on the accent, the accent counts as dark and its text starts from
    // the lighter of background and text; otherwise it starts from the darker one.
    const Rgb start = ThemeColors::contrastBetween(white, A) >= 4.5f ? lighter : darker;
    Rgb accentText = ensureContrast(start, A, 4.5f);
    // The hover and press shades move the accent toward white when its text is no brighter than
    // the accent, else toward black. If that colour differs too little from the accent (contrast
    // under 1.3), they move toward the accent text instead.
    const Rgb alt = relativeLuminance(accentText) <= relativeLuminance(A) ? white : black;
    const Rgb shade = ThemeColors::contrastBetween(alt, A) >= 1.3f ? alt : accentText;
    const Rgb hovered = mixOklab(A, shade, 0.14f), active = mixOklab(A, shade, 0.26f);
    // The text is checked again against the accent and both shades for three rounds, because the
    // shades were derived after the first check.
    for (int pass = 0; pass < 3; ++pass)
        for (const Rgb& x : {A, hovered, active}) accentText = ensureContrast(accentText, x, 4.5f);
    accents.accent = rgba(A);
    accents.accentHovered = rgba(hovered);
    accents.accentActive = rgba(active);
    accents.accentText = rgba(accentText);

    // Channel colours are fixed values chosen by dark or light background; each faint variant lies
    // 10% of the way from the background toward its channel.
    const bool dark = relativeLuminance(B) <= 0.35f;
    const Rgb red = dark ? Rgb{0.95f, 0.36f, 0.36f} : Rgb{0.78f, 0.16f, 0.16f};
    const Rgb green = dark ? Rgb{0.36f, 0.85f, 0.46f} : Rgb{0.12f, 0.56f, 0.24f};
    const Rgb blue = dark ? Rgb{0.42f, 0.58f, 1.0f} : Rgb{0.16f, 0.32f, 0.82f};
    accents.channelRed = rgba(red);
    accents.channelGreen = rgba(green);
    accents.channelBlue = rgba(blue);
    accents.channelRedFaint = rgba(mixOklab(B, red, 0.1f));
    accents.channelGreenFaint = rgba(mixOklab(B, green, 0.1f));
    accents.channelBlueFaint = rgba(mixOklab(B, blue, 0.1f));
}

ThemeStyle& activeStyle() { return theme(); }

// Default-constructed on first use and overwritten only by finalize or a direct assignment.
AccentPalette& accentPalette() {
    static AccentPalette accents;
    return accents;
}

// Read by finalizeThemeStyle; assigning it does not re-apply the theme by itself.
float& currentUiScale() {
    static float scale = 1.0f;
    return scale;
}

// Assigning a default ThemeStyle zeroes every colour and restores ImGui's default metrics; only
// the font scale carries over. The accent palette is not touched.
void resetImGuiStyle() {
    ThemeStyle& t = theme();
    const float fontScale = t.mainFontScale;
    t = ThemeStyle{};
    t.mainFontScale = fontScale;
}

void applySeedToActive(const ThemeSeed& seed) { applySeed(theme(), seed); }

void finalizeThemeStyle() {
    finalize(theme(), currentUiScale(), accentPalette());
    publish();
}

void publish() {
    // Without an ImGui context the theme only stays stored; a later publish copies it.
    if (!ImGui::GetCurrentContext()) return;
    const ThemeStyle& t = theme();
    ImGuiStyle& style = ImGui::GetStyle();
    // Copying the whole metrics struct also overwrites ImGui's Colors with the metrics' own. The
    // loop then replaces the mapped colours, and table slots missing from mappedColors, such as
    // CheckboxCheckedFrame and TextLink, are never copied.
    style = t.metrics;
    for (const auto& [index, col] : mappedColors) style.Colors[col] = t.colors[colorSlot(index)];
    ImGui::GetIO().FontGlobalScale = t.mainFontScale;
}

void applyBuiltIn(int index) {
    resetImGuiStyle();
    // Out-of-range indexes fall back to seed 0; for example 42 or -1 both use seed 0.
    const int seed = index >= 0 && index < builtInCount ? index : 0;
    applySeedToActive(builtInThemes()[static_cast<size_t>(seed)].seed);
    finalizeThemeStyle();
}

namespace {

void applyListedThemeFile(ActiveTheme& active, const std::string& file) {
    // Lists the program folder plus the user folder, exactly as listThemes returns them, so the
    // index stored below is a position in that list; the scan starts past the built-ins.
    const std::vector<ThemeFiles::ThemeInfo> list = ThemeFiles::listThemes(ThemeFiles::builtInThemesDir);
    for (size_t i = builtInCount; i < list.size(); ++i) {
        // Matches on the exact path string. A matching file that fails to load is passed over and
        // later entries are tried; if none loads, `active` and the current theme stay unchanged.
        if (list[i].file != file || !ThemeFiles::loadThemeFile(file)) continue;
        // For example, the third listed file sits at position 32, and 32 becomes the stored index.
        active = ActiveTheme{ThemeSource::File, static_cast<int32_t>(i), file};
        return;
    }
}

}  // namespace

// For an index outside 0..builtInCount-1 the index itself is ignored, and only the path chooses
// the file.
void applyThemeByIndex(ActiveTheme& active, int index, const std::string& file) {
    if (index >= 0 && index < builtInCount) {
        applyBuiltIn(index);
        active = ActiveTheme{ThemeSource::BuiltIn, index, {}};
        return;
    }
    applyListedThemeFile(active, file);
}

void applyActiveTheme(ActiveTheme& active) {
    switch (active.kind) {
        // A built-in theme is rebuilt from its seed, so a changed currentUiScale takes effect.
        case ThemeSource::BuiltIn: applyThemeByIndex(active, active.index, {}); return;
        // A file is found again by its path, so the stored index is refreshed to the file's
        // current list position.
        case ThemeSource::File: applyListedThemeFile(active, active.file); return;
    }
}

}  // namespace Themes
