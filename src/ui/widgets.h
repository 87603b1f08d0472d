// The widget kit every window builds its controls from: labelled setting
// rows with help and reset, the Settings search that hides rows which do not
// match, section headers, the program's own slider, checkbox and combo look,
// toolbar toggles, styled menus, accent and link buttons, tooltips, one-line
// truncated text, empty-window messages, default window rectangles and width
// measurements. Sizes are in 18-px units (N units = N x font size / 18).
// Labels pass through trLabel, texts through tr. User-interface thread only,
// inside a UI frame; the rules that need no window are in widget_rules.h.
#pragma once

#include <imgui.h>

#include <array>
#include <cstddef>

namespace Widgets {

// The program's accent colours (the primary button, a checked box).
struct AccentColors {
    ImVec4 accent, accentHovered, accentActive, accentText;
};
AccentColors accentColors();

// --- Settings search: one pass per frame of the Settings window ----------

// Starts a pass in the current window with `text` (which must have a
// non-blank character and outlive the pass) and enters hidden mode.
void beginSearchPass(const char* text);
// Leaves hidden mode, clears the pass and returns how many rows and
// sections matched (0: the window shows its no-match message).
int endSearchPass();
bool searchPassRunning();
void beginSearchHide();
// The filter of one row: true when it is to be drawn.
bool rowMatchesSearch(const char* label, const char* help);
// For a custom row drawing its own controls; when it does not match the
// controls are drawn invisibly.
bool searchRow(const char* text);
// A Settings section header taking part in the search; returns whether the
// section's rows are to be drawn.
bool sectionHeaderRow(const char* label, bool& open);

// --- Rows: true when the value changed this frame ------------------------

bool sliderFloatRow(const char* label, float& value, float minimum, float maximum, float defaultValue,
                    const char* format, const char* help);
bool sliderIntRow(const char* label, int& value, int minimum, int maximum, int defaultValue, const char* format,
                  const char* help);
bool checkboxRow(const char* label, bool& value, const char* help);
bool comboRow(const char* label, int& index, const char* const* items, int count, const char* help);
// The combo row over a choice table (platform/choice_table.h): one item per
// row, its label, in number order.
template <typename Enum, typename Rows>
bool choiceRow(const char* label, Enum& value, const Rows& rows, const char* help);
bool colorRow(const char* label, float rgb[3], const char* help);

// --- Building blocks -----------------------------------------------------

// The left part of a row; true when its reset button was pressed.
bool labelColumn(const char* label, const char* help, bool showReset, const char* resetTooltip);
bool resetGlyphButton(const char* tooltip);
bool sliderFloatCustom(const char* label, float& value, float minimum, float maximum, const char* format,
                       ImGuiSliderFlags flags);
bool sliderIntCustom(const char* label, int& value, int minimum, int maximum, const char* format,
                     ImGuiSliderFlags flags);
void drawSliderTrack(const ImVec2& frameMin, const ImVec2& frameMax, float from, float to, bool hovered, bool active);
bool styledCheckbox(const char* label, bool& value);
bool beginComboFrame(const char* label, const char* preview);
bool threeChoiceCombo(const char* label, int& index, const char* first, const char* second, const char* third);
bool collapsibleSectionHeader(const char* label, bool& open);
bool persistentSectionHeader(const char* label, bool openByDefault);
bool toolbarToggle(const char* label, bool on, const char* tooltip);
float toolbarToggleWidth(const char* label);
bool beginMenuStyled(const char* label, bool enabled = true);
bool accentButton(const char* label, const ImVec2& size = ImVec2(0, 0));
bool linkButton(const char* label);
void drawChevron(ImDrawList* draw, const ImVec2& centre, bool pointingDown, ImU32 colour);
void pushHeadingFont(float scale = 1.0f);
void helpTooltip(const char* text);
void tooltipText(const char* text);
void truncatedText(const char* text, float width);
void emptyStateMessage(const char* title, const char* detail);
float setNextWindowDefaultRect(float widthUnits, float heightUnits);
void setNextWindowDefaultRectTopLeft(float widthUnits, float heightUnits);
float buttonWidth(const char* label);
float checkboxWidth(const char* label);

// --- Templates ---------------------------------------------------------------

template <typename Enum, typename Rows>
bool choiceRow(const char* label, Enum& value, const Rows& rows, const char* help) {
    constexpr size_t most = 32;  // more than any set of choices has
    std::array<const char*, most> items{};
    int count = 0;
    for (const auto& row : rows)
        if (size_t(count) < most) items[size_t(count++)] = row.label;
    int index = int(value);
    if (!comboRow(label, index, items.data(), count, help)) return false;
    value = Enum(index);
    return true;
}

}  // namespace Widgets
