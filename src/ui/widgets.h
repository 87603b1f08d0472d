// The widget kit every window builds its controls from: labelled setting
// rows with help and reset, the Settings search that hides rows which do not
// match, section headers, the program's own slider, checkbox and combo look,
// toolbar toggles, styled menus, accent and link buttons, tooltips, one-line
// truncated text, caption boxes, empty-window messages, default window
// rectangles, width measurements and rows that wrap. Sizes are in 18-px
// units (gpu/ui_units.h: N units = N x font size / 18). Each widget
// translates the texts it shows (labels through trLabel, texts through tr):
// callers pass English.
// User-interface thread only, inside a UI frame; the rules that need no
// window are in widget_rules.h.
#pragma once

#include <imgui.h>
#include <type_traits>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace Widgets {

// One 18-px unit at the current font size, and `count` of them.
float unit();
float units(float count);

// The program's accent colours (the primary button, a checked box).
struct AccentColors {
    ImVec4 accent, accentHovered, accentActive, accentText;
};
AccentColors accentColors();
// The same accent shaded lighter when hovered and darker when held, with
// white text: the look of the questions' default button and of the empty
// view's first card row.
AccentColors shadedAccentColors();

// When a help tooltip shows: after a short hover, or as soon as the item is
// hovered (the image view's toolbar).
enum class TooltipDelay { Short, None };

// How a one-line text too long for its room ends: the UI library's ellipsis
// with the whole text after a short hover, or three periods drawn as text
// with the whole text at once (the busy modal's look).
enum class TextCut { LibraryEllipsis, ThreePeriods };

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

// A slider over a float or an int, reset to `defaultValue` by its glyph, a
// double-click or a right-click; Alt + wheel steps it.
template <typename T>
bool sliderRow(const char* label, T& value, std::type_identity_t<T> minimum, std::type_identity_t<T> maximum,
               std::type_identity_t<T> defaultValue, const char* format, const char* help);
extern template bool sliderRow<float>(const char*, float&, float, float, float, const char*, const char*);
extern template bool sliderRow<int>(const char*, int&, int, int, int, const char*, const char*);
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
bool styledCheckbox(const char* label, bool& value);
bool beginComboFrame(const char* label, const char* preview);
bool threeChoiceCombo(const char* label, int& index, const char* first, const char* second, const char* third);
bool collapsibleSectionHeader(const char* label, bool& open);
bool persistentSectionHeader(const char* label, bool openByDefault);
bool toolbarToggle(const char* label, bool on, const char* tooltip, TooltipDelay delay = TooltipDelay::Short);
float toolbarToggleWidth(const char* label);
bool beginMenuStyled(const char* label, bool enabled = true);
bool accentButton(const char* label, const ImVec2& size = ImVec2(0, 0), const AccentColors& colors = accentColors());
bool linkButton(const char* label);
void drawChevron(ImDrawList* draw, const ImVec2& centre, bool pointingDown, ImU32 colour);
void pushHeadingFont(float scale = 1.0f);
void helpTooltip(const char* text, TooltipDelay delay = TooltipDelay::Short);
// A tooltip with the text as it is (a path, a name).
void tooltipText(const char* text);
// One line in at most `width` pixels (negative: the rest of the line), shown
// as it is.
void truncatedText(const char* text, float width, TextCut cut = TextCut::LibraryEllipsis);

// Names of any length (a list file may hold names of megabytes): these look
// at no more of a text than one line of `width` pixels shows, in the current
// font, so that a long name costs no more than a short one.
// The end of the longest start of [begin, end) that fits in `width`; `end`
// when all of it fits.
const char* fittingEnd(const char* begin, const char* end, float width);
// True when `text` is wider than `width`.
bool widerThan(std::string_view text, float width);
// `text` when it fits in `width`, else its longest start that fits with
// "..." after it.
std::string fittedText(std::string_view text, float width);
// The end to give the library's ellipsis (RenderTextEllipsis) for `text`
// in `width`: one character past what fits, so that it sees it must cut.
const char* ellipsisTextEnd(const char* text, float width);
// The most a name takes across in a menu or a list; longer ones are cut.
float longestNameWidth();
// The label of a menu or list item that shows a name: the name fitted to
// longestNameWidth(), then "###name", so that the item's id is the same
// whatever the name. Give each item an id scope of its own (PushID).
std::string nameItemLabel(const std::string& name);
void emptyStateMessage(const char* title, const char* detail);
// A text as it is on a dark rounded box at `at` (the text's top-left corner).
void captionBox(ImDrawList* draw, const ImVec2& at, const char* text);
float setNextWindowDefaultRect(float widthUnits, float heightUnits);
void setNextWindowDefaultRectTopLeft(float widthUnits, float heightUnits);
float buttonWidth(const char* label);
float checkboxWidth(const char* label);
// Keeps the next item, `width` wide, on the row of the last one after `gap`
// (negative: the style's item spacing) when it ends by `rowRight` (negative:
// the window's right content edge; a column of the window passes its own);
// else it starts a new row. True when it stays.
bool sameLineIfFits(float width, float gap = -1.0f, float rowRight = -1.0f);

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
