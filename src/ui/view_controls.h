// The few controls the image view and the modals draw, in the program's
// look: toolbar toggles, the accent button, tooltips, a caption box, one-line
// truncated text and an empty window's message. Labels pass through trLabel,
// texts through tr. Sizes in units are eighteenths of the font size.
// Inside an ImGui frame on the user-interface thread.
#pragma once

#include <imgui.h>

namespace ViewControls {

// One eighteenth of the current font size.
float unit();

// The translated label's width plus the frame padding on both sides.
float buttonWidth(const char* label);

// A compact button showing an on/off state; the tooltip (translated) when
// hovered.
bool toolbarToggle(const char* label, bool on, const char* tooltip);
// Its width, for laying out a wrapping toolbar.
float toolbarToggleWidth(const char* label);

// The primary button in the accent colours; `size` 0 keeps the natural size.
bool accentButton(const char* label, const ImVec2& size);

// A translated tooltip, wrapped, when the last item is hovered (also when
// disabled).
void helpTooltip(const char* text);
// A tooltip with the text as it is.
void tooltipText(const char* text);

// One line in at most `width` pixels (negative: the rest of the line); cut
// with an ellipsis when too long, the whole text then shown on hover.
void truncatedText(const char* text, float width);

// Centred title and dim detail for a window with nothing to show.
void emptyStateMessage(const char* title, const char* detail);

// A text on a dark rounded box at `at` (the text's top-left corner).
void captionBox(ImDrawList* draw, const ImVec2& at, const char* text);

// The accent colours: the theme's active button colours until themes bring
// their own.
ImVec4 accentColour();
ImVec4 accentHoveredColour();
ImVec4 accentActiveColour();
ImVec4 accentTextColour();

}  // namespace ViewControls
