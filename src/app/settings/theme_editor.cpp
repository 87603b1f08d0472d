/*
 * Holds the theme editor's state and actions. begin copies the active style into a working
 * EditorTheme. roleEdited moves the dependent shades along and runs the contrast checks again.
 * beforeDraw puts the working copy on the live style at the next frame through applyPending, so
 * several edits made in one frame are applied once. close restores the starting theme after edits.
 * confirmReplace and save write a theme file and load it back as the active theme.
 */
#include "app/settings/theme_editor.h"

#include <cstring>

#include "app/settings/themes.h"
#include "app/state/status_prompts.h"
#include "io/safe_file.h"
#include "platform/text.h"

namespace ThemeEditing {
namespace {

using ThemeColors::Rgb;
using C = Themes::Col;

// One row of the contrast table: the foreground and background colour slots, their English labels
// for the warning text, and the ratio the pair must reach.
struct ContrastCheck {
    C foreground;
    const char* foregroundLabel;
    C background;
    const char* backgroundLabel;
    float minimum;
};

// Warnings come out in this order.
constexpr ContrastCheck contrastChecks[] = {
    {C::Text, "Text", C::WindowBg, "Background", 4.5f},   {C::Text, "Text", C::PopupBg, "Popup", 4.5f},
    {C::Text, "Text", C::MenuBarBg, "Menu bar", 4.5f},    {C::Text, "Text", C::FrameBg, "Field", 4.5f},
    {C::Text, "Text", C::Button, "Button", 4.5f},         {C::Text, "Text", C::Header, "Selection", 4.5f},
    {C::Text, "Text", C::TitleBg, "Title bar", 4.5f},     {C::Text, "Text", C::Tab, "Tab", 4.5f},
    {C::TextDisabled, "Dim text", C::WindowBg, "Background", 4.5f},
    {C::TextDisabled, "Dim text", C::FrameBg, "Field", 4.5f},
    {C::CheckMark, "Accent", C::FrameBg, "Field", 3.0f},
};

Rgb rgbAt(const EditorTheme& theme, C color) { return Themes::rgbOf(theme.colors[Themes::colorSlot(color)]); }

// Only r, g and b change; the slot's alpha w is kept, and contrastWarnings composites backgrounds
// by it.
void setRgb(EditorTheme& theme, C color, Rgb c) {
    ImVec4& target = theme.colors[Themes::colorSlot(color)];
    target = ImVec4(c.r, c.g, c.b, target.w);
}

// Cuts to at most 63 bytes without splitting a character.
void setName(std::array<char, 64>& buffer, const std::string& text) {
    size_t length = std::min(text.size(), buffer.size() - 1);
    while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    // Filling with zeros first leaves a terminator after the copy and clears the tail of any
    // longer earlier name.
    buffer.fill('\0');
    std::memcpy(buffer.data(), text.data(), length);
}

}  // namespace

const std::vector<ThemeRole>& themeRoles() {
    // Built on the first call. Each dependent's share is how far updateDependents moves that shade
    // from the role colour toward the text colour; a share of 0 copies the role colour.
    static const std::vector<ThemeRole> roles{
        {"Text", nullptr, C::Text, {}},
        {"Dim text", "Hints, disabled controls and empty text boxes.", C::TextDisabled, {}},
        {"Background", nullptr, C::WindowBg, {{C::DockingEmptyBg, 0.0f}, {C::ScrollbarBg, 0.0f}}},
        {"Popup", "Menus, tooltips and dialogs.", C::PopupBg, {}},
        {"Menu bar", nullptr, C::MenuBarBg, {}},
        {"Title bar", nullptr, C::TitleBg, {{C::TitleBgActive, 0.06f}, {C::TitleBgCollapsed, 0.0f}}},
        {"Border", nullptr, C::Border, {}},
        {"Field", "Behind sliders, combos and text boxes.", C::FrameBg,
         {{C::FrameBgHovered, 0.1f}, {C::FrameBgActive, 0.2f}}},
        {"Button", nullptr, C::Button, {{C::ButtonHovered, 0.18f}, {C::ButtonActive, 0.3f}}},
        {"Selection", "Selected rows and buttons that are on.", C::Header,
         {{C::HeaderHovered, 0.18f}, {C::HeaderActive, 0.3f}}},
        {"Accent", "Sliders, check marks and the main button.", C::CheckMark, {{C::CheckboxCheckedFrame, 0.0f}}},
        {"Tab", nullptr, C::Tab,
         {{C::TabHovered, 0.18f}, {C::TabSelected, 0.12f}, {C::TabDimmed, 0.0f}, {C::TabDimmedSelected, 0.12f}}},
        {"Scrollbar", nullptr, C::ScrollbarGrab,
         {{C::ScrollbarGrabHovered, 0.18f}, {C::ScrollbarGrabActive, 0.3f}}},
    };
    return roles;
}

EditorTheme captureEditorTheme() {
    const Themes::ThemeStyle& style = Themes::activeStyle();
    float scale = Themes::currentUiScale();
    // A zero, negative or NaN scale would make the divisions below meaningless, so 1 is used
    // instead; the negated test also catches NaN.
    if (!(scale > 0.0f)) scale = 1.0f;
    EditorTheme theme;
    theme.colors = style.colors;
    // Roundings are stored at scale 1, so a theme saved at any UI scale stores the same values.
    theme.windowRounding = style.metrics.WindowRounding / scale;
    theme.frameRounding = style.metrics.FrameRounding / scale;
    theme.grabRounding = style.metrics.GrabRounding / scale;
    theme.tabRounding = style.metrics.TabRounding / scale;
    return theme;
}

void applyEditorTheme(const EditorTheme& theme) {
    // The reset and seed 0 give every style value outside EditorTheme a fixed starting point. The
    // working copy then overwrites the colours and roundings, and finishing runs last, after them.
    Themes::resetImGuiStyle();
    Themes::applySeedToActive(Themes::builtInThemes()[0].seed);
    Themes::ThemeStyle& style = Themes::activeStyle();
    style.colors = theme.colors;
    style.metrics.WindowRounding = theme.windowRounding;
    style.metrics.FrameRounding = theme.frameRounding;
    style.metrics.GrabRounding = theme.grabRounding;
    style.metrics.TabRounding = theme.tabRounding;
    Themes::finalizeThemeStyle();
}

std::vector<ContrastWarning> contrastWarnings(const EditorTheme& theme) {
    std::vector<ContrastWarning> warnings;
    const Rgb window = rgbAt(theme, C::WindowBg);
    for (const ContrastCheck& check : contrastChecks) {
        // Each background is laid over the window background by its alpha: at w 0.5 it counts as
        // half its own colour and half the window's. The window colour itself is used with its
        // alpha ignored.
        const ImVec4& back = theme.colors[Themes::colorSlot(check.background)];
        const Rgb background = ThemeColors::over(Themes::rgbOf(back), back.w, window);
        const float ratio = ThemeColors::contrastBetween(rgbAt(theme, check.foreground), background);
        if (ratio < check.minimum)
            warnings.push_back({check.foregroundLabel, check.backgroundLabel, ratio, check.minimum});
    }
    return warnings;
}

std::string contrastWarningText(const ContrastWarning& warning) {
    return formatText("%s on %s is %.1f:1. Aim for %.1f:1 or more.", tr(warning.foreground.c_str()),
                      tr(warning.background.c_str()), double(warning.ratio), double(warning.required));
}

void updateDependents(EditorTheme& theme, int roleIndex) {
    const ThemeRole& role = themeRoles()[static_cast<size_t>(roleIndex)];
    // Example: base 0.2, text 0.9 and share 0.18 give 0.2 + 0.7 × 0.18 = 0.326 in each channel.
    const Rgb base = rgbAt(theme, role.color), text = rgbAt(theme, C::Text);
    for (const auto& [color, share] : role.dependents)
        setRgb(theme, color,
               {base.r + (text.r - base.r) * share, base.g + (text.g - base.g) * share,
                base.b + (text.b - base.b) * share});
    // A window background with luminance above 0.35 counts as light and gets smaller mixes toward
    // the accent for the slider grabs.
    const bool lightBackground = ThemeColors::relativeLuminance(rgbAt(theme, C::WindowBg)) > 0.35f;
    const Rgb field = rgbAt(theme, C::FrameBg), accent = rgbAt(theme, C::CheckMark);
    const auto grab = [&](float t) {
        const Rgb c = ThemeColors::mixOklab(field, accent, t);
        return ImVec4(c.r, c.g, c.b, 1.0f);
    };
    // The grabs are mixed again after every role edit, whatever the role, so changes to field or
    // accent always reach them.
    theme.colors[Themes::colorSlot(C::SliderGrab)] = grab(lightBackground ? 0.16f : 0.26f);
    theme.colors[Themes::colorSlot(C::SliderGrabActive)] = grab(lightBackground ? 0.24f : 0.36f);
}

void ThemeEditor::begin(const ActiveTheme& active) {
    open = true;
    edited = false;
    applyPending = false;
    // source holds the starting theme, which close() restores and beforeDraw compares against.
    source = active;
    lastScale = Themes::activeStyle().mainFontScale;
    theme = captureEditorTheme();
    warnings = contrastWarnings(theme);
    setName(name, active.file.empty() ? std::string(tr("My theme")) : ThemeFiles::themeDisplayName(active.file));
}

void ThemeEditor::beforeDraw(const ActiveTheme& active) {
    if (!open) return;
    // A theme chosen elsewhere while the editor is open restarts it from that theme, and the
    // working copy is dropped.
    if (active != source) begin(active);
    const float scale = Themes::activeStyle().mainFontScale;
    // An unedited copy matches the active theme already, so only an edited one is re-applied after
    // a font-scale change.
    if (edited && scale != lastScale) applyPending = true;
    if (applyPending) {
        applyPending = false;
        applyEditorTheme(theme);
    }
    // lastScale is updated every frame, so one scale change causes one re-apply.
    lastScale = scale;
}

void ThemeEditor::roleEdited(int roleIndex) {
    updateDependents(theme, roleIndex);
    warnings = contrastWarnings(theme);
    edited = true;
    // The live style follows at the next beforeDraw, not here.
    applyPending = true;
}

void ThemeEditor::close() {
    if (edited) {
        edited = false;
        // A file source is loaded again. When it fails to load, or the source is built in, the
        // built-in theme at source.index is applied (index 0 for a file).
        const bool fileLoaded = source.kind == ThemeSource::File && ThemeFiles::loadThemeFile(source.file);
        if (!fileLoaded) Themes::applyBuiltIn(source.kind == ThemeSource::BuiltIn ? source.index : 0);
    }
    open = false;
}

void ThemeEditor::confirmReplace(PromptQueue& prompts, StatusLine& status, ActiveTheme& active) {
    const std::string themeName = nameText();
    // An empty path means no theme has that name, so the theme is saved without asking.
    if (ThemeFiles::existingThemePath(themeName).empty()) {
        save(status, active);
        return;
    }
    Prompt prompt;
    prompt.title = "Replace theme";
    prompt.message = formatText("A theme named %s exists. Replace it?", themeName.c_str());
    // The button captures this, status and active by reference, so all three must outlive the
    // queued prompt.
    prompt.buttons.push_back({"Replace", [this, &status, &active] { save(status, active); }});
    prompt.buttons.push_back({"Cancel", nullptr});
    prompt.defaultButton = 0;
    prompt.escapeAnswer = EscapeAnswer::LastButton;
    enqueuePrompt(prompts, std::move(prompt));
}

void ThemeEditor::save(StatusLine& status, ActiveTheme& active) {
    const std::string themeName = nameText();
    const WrittenFile saved = ThemeFiles::saveThemeFile(theme, themeName);
    const std::string& path = saved.path;
    // An empty path means the write failed; the editor stays open with the working copy unchanged.
    if (path.empty()) {
        setStatus(status,
                  writeFailureText(saved.result,
                                   "Could not save the theme. Check that assets/themes or the user data folder can be written."),
                  StatusKind::Error);
        return;
    }
    const std::vector<ThemeFiles::ThemeInfo> list = ThemeFiles::listThemes(ThemeFiles::builtInThemesDir);
    int position = -1;
    // Only the entries after the built-in themes are searched, and the last match wins; position
    // is the list index that ActiveTheme stores, as in chooseThemeFile.
    for (size_t i = Themes::builtInCount; i < list.size(); ++i)
        if (list[i].file == path) position = static_cast<int>(i);
    if (position >= 0 && ThemeFiles::loadThemeFile(path)) {
        active = ActiveTheme{ThemeSource::File, position, path};
        source = active;
        edited = false;
        open = false;
        setStatusWithFolder(status, formatText("Saved theme %s", themeName.c_str()), path);
        return;
    }
    // The editor stays open and still edited, so closing it afterwards restores the starting
    // theme.
    setStatus(status, "The theme was saved but could not be loaded back.", StatusKind::Error);
}

}  // namespace ThemeEditing
