// The kit's building blocks; the rows and the search are in widgets_rows.cpp.
#include "ui/widgets.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <imgui_internal.h>
#include <string>

#include "gpu/ui_units.h"
#include "platform/text.h"
#include "ui/widget_rules.h"
#include "ui/widgets_internal.h"

namespace Widgets {

namespace {

// The alpha multiplies the style colour's own alpha, and the result is packed for the draw list.
ImU32 colour(ImGuiCol role, float alpha = 1.0f) { return ImGui::GetColorU32(role, alpha); }

// A null label is treated as empty. The copy ends in a NUL, so the trimmed text can go to ImGui
// calls that take a C string.
std::string visible(const char* label) { return std::string(WidgetRules::visibleLabel(label ? label : "")); }

}  // namespace

// Returns a pointer into [begin, end): the end of the longest prefix no wider than `width`,
// measured at the current font size. A negative width is treated as 0.
const char* fittingEnd(const char* begin, const char* end, float width) {
    const char* fits = begin;
    // Stops at the first character past `width`.
    ImGui::GetFont()->CalcTextSizeA(ImGui::GetFontSize(), std::max(0.0f, width), 0.0f, begin, end, &fits);
    return fits;
}

bool widerThan(std::string_view text, float width) {
    // True only when at least one character is left over past the fitting prefix.
    return fittingEnd(text.data(), text.data() + text.size(), width) != text.data() + text.size();
}

// E.g. width 100 with "..." measuring 12 keeps the prefix that fits in 88 and appends the three
// periods.
std::string fittedText(std::string_view text, float width) {
    if (!widerThan(text, width)) return std::string(text);
    const char* periods = "...";
    const float room = width - ImGui::CalcTextSize(periods).x;
    return std::string(text.data(), fittingEnd(text.data(), text.data() + text.size(), room)) + periods;
}

float longestNameWidth() { return 24.0f * ImGui::GetFontSize(); }

// The "###name" suffix fixes the item's ID, so the ID stays the same when the name or its cut
// changes.
std::string nameItemLabel(const std::string& name) { return fittedText(name, longestNameWidth()) + "###name"; }

// Returns the end of the string when it fits. Otherwise it returns the position one UTF-8
// character past the fitting part, so the range handed on still overflows `width` without the rest
// of the text being passed.
const char* ellipsisTextEnd(const char* text, float width) {
    const char* end = text + std::strlen(text);
    const char* fits = fittingEnd(text, end, width);
    if (fits == end) return end;
    unsigned int character = 0;
    return fits + ImTextCharFromUtf8(&character, fits, end);
}

float unit() { return UiUnits::unitForFontSize(ImGui::GetFontSize()); }
float units(float count) { return count * unit(); }

// This is the height of one framed widget: the font plus the vertical frame padding above and
// below.
float frameLineHeight() { return ImGui::GetFontSize() + 2.0f * ImGui::GetStyle().FramePadding.y; }

// The timer restarts whenever hovering moves to a different item, or when the hover was not seen
// on the previous frame. E.g. hover on frames 10, 11 and 12 keeps the start time from frame 10,
// while a gap at frame 11 restarts it at 12.
bool hoveredAfter(float seconds) {
    if (!ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) return false;
    // One item is hovered at a time: remember which, and since when.
    static ImGuiID key = 0;
    static double since = 0.0;
    static int lastFrame = -1;
    const ImGuiContext& g = *GImGui;
    ImGuiID id = g.LastItemData.ID;
    // Items without an ID, such as plain text, are keyed by a hash of their rectangle instead.
    if (id == 0) id = ImHashData(&g.LastItemData.Rect, sizeof(ImRect));
    const double now = ImGui::GetTime();
    if (id != key || g.FrameCount > lastFrame + 1) {
        key = id;
        since = now;
    }
    lastFrame = g.FrameCount;
    return now - since >= seconds;
}

AccentColors accentColors() {
    // The theme's accent arrives with the themes; until then the style's
    // button colours stand in, with the text colour on top.
    const ImGuiStyle& style = ImGui::GetStyle();
    // The colours go in the struct's field order: the active colour as the accent, the hovered
    // colour for hover and the plain button colour for press.
    return {style.Colors[ImGuiCol_ButtonActive], style.Colors[ImGuiCol_ButtonHovered],
            style.Colors[ImGuiCol_Button], style.Colors[ImGuiCol_Text]};
}

// The hovered shade is 15 % brighter, clamped to 1, and the pressed shade is 15 % darker, with
// white text. E.g. a channel of 0.8 gives 0.92 and 0.68.
AccentColors shadedAccentColors() {
    const ImVec4 c = ImGui::GetStyle().Colors[ImGuiCol_ButtonActive];
    return {c,
            ImVec4(std::min(1.0f, c.x * 1.15f), std::min(1.0f, c.y * 1.15f), std::min(1.0f, c.z * 1.15f), c.w),
            ImVec4(c.x * 0.85f, c.y * 0.85f, c.z * 0.85f, c.w), ImVec4(1.0f, 1.0f, 1.0f, 1.0f)};
}

bool resetGlyphButton(const char* tooltip) {
    const float f = ImGui::GetFontSize();
    const ImVec2 cursor = ImGui::GetCursorScreenPos();
    // The button is moved down by the frame padding so that the glyph lines up with the text of
    // framed widgets on the same row.
    ImGui::SetCursorScreenPos(ImVec2(cursor.x, cursor.y + ImGui::GetStyle().FramePadding.y));
    const bool pressed = ImGui::InvisibleButton("##reset", ImVec2(f, f));
    const bool hovered = ImGui::IsItemHovered();
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 centre(min.x + f * 0.5f, min.y + f * 0.5f);
    const ImU32 col = colour(hovered ? ImGuiCol_Text : ImGuiCol_TextDisabled);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // E.g. font size 18 gives radius 5.4 and a stroke of about 1.5 pixels. The arc runs from
    // -0.35π to 1.25π, leaving a gap at the top right.
    const float r = 0.3f * f;
    const float start = -0.35f * IM_PI, end = 1.25f * IM_PI;
    // Below half a pixel an arc would not show, so a single pixel is drawn instead.
    if (r < 0.5f) {
        draw->AddRectFilled(centre, ImVec2(centre.x + 1, centre.y + 1), col);
    } else {
        draw->PathArcTo(centre, r, start, end, 12);
        draw->PathStroke(col, 0, std::max(1.0f, 0.28f * r));
    }
    // The arrowhead is placed at the arc's starting point.
    const ImVec2 p(centre.x + r * std::cos(start), centre.y + r * std::sin(start));
    const float s = 0.7f * r;
    draw->AddTriangleFilled(ImVec2(p.x + s, p.y), ImVec2(p.x - 0.2f * s, p.y - s), ImVec2(p.x - 0.2f * s, p.y + s), col);
    if (hovered && tooltip && *tooltip) ImGui::SetTooltip("%s", tooltip);
    return pressed;
}

// Draws the label and the optional reset glyph, then places the cursor and sets the next item's
// width. The caller must draw its control right after this call, and the return value is whether
// reset was pressed.
bool labelColumn(const char* label, const char* help, bool showReset, const char* resetTooltip) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float avail = ImGui::GetContentRegionAvail().x;
    // This is a window-local X, the coordinate that SameLine(pos) expects.
    const float rowStart = ImGui::GetCursorPosX();
    const std::string shown = visible(label);
    // The width is rounded up to whole pixels before the stacking decision.
    const float labelWidth = shown.empty() ? 0.0f : std::ceil(ImGui::CalcTextSize(shown.c_str()).x);
    const WidgetRules::LabelColumn split =
        WidgetRules::labelColumn(avail, labelWidth, style.ItemInnerSpacing.x, ImGui::GetFontSize());
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(shown.c_str());
    helpTooltip(help);
    bool reset = false;
    if (showReset) {
        ImGui::SameLine(0.0f, style.ItemInnerSpacing.x);
        reset = resetGlyphButton(resetTooltip);
    }
    // When stacked, there is no SameLine, so the control starts on the next line at full width.
    if (!split.stacked) ImGui::SameLine(rowStart + split.column);
    ImGui::SetNextItemWidth(split.controlWidth);
    return reset;
}

namespace {

// Where the slider's number is inked: centred in the frame as the slider
// draws it, from the top of its highest glyph to the bottom of its lowest.
ImRect valueInk(const ImRect& frame, const char* text) {
    ImFont* font = ImGui::GetFont();
    const float size = ImGui::GetFontSize();
    // Glyph metrics are stored at the font's base size, so they are scaled to the current size.
    const float scale = size / font->FontSize;
    float top = FLT_MAX, bottom = -FLT_MAX;  // from the line's top
    for (const char* at = text; *at;) {
        unsigned int c = 0;
        at += ImTextCharFromUtf8(&c, at, nullptr);
        const ImFontGlyph* glyph = c != 0 && c <= IM_UNICODE_CODEPOINT_MAX ? font->FindGlyph(ImWchar(c)) : nullptr;
        if (!glyph || !glyph->Visible) continue;
        top = std::min(top, glyph->Y0 * scale);
        bottom = std::max(bottom, glyph->Y1 * scale);
    }
    // For a text with no visible glyphs, the empty rectangle at the frame's corner clears the
    // marker's ink test.
    if (top >= bottom) return ImRect(frame.Min, frame.Min);  // nothing inked
    const float width = ImGui::CalcTextSize(text).x;
    const float left = frame.Min.x + std::max(0.0f, (frame.GetWidth() - width) * 0.5f);
    const float lineTop = frame.Min.y + std::max(0.0f, (frame.GetHeight() - size) * 0.5f);
    return ImRect(left, lineTop + top, left + width, lineTop + bottom);
}

// The frame, the fill from `from` to `to` (fractions of the width) and the
// value's marker at `to`, which stops short of the number where it would
// cross it.
void drawSliderTrack(const ImRect& frame, const ImRect& ink, float from, float to, bool hovered, bool active) {
    const ImGuiStyle& style = ImGui::GetStyle();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const float rounding = style.FrameRounding;
    const ImVec2 frameMin = frame.Min, frameMax = frame.Max;
    draw->AddRectFilled(frameMin, frameMax,
                        colour(active ? ImGuiCol_FrameBgActive : hovered ? ImGuiCol_FrameBgHovered : ImGuiCol_FrameBg),
                        rounding);
    const float width = frameMax.x - frameMin.x;
    // Taking min and max lets the fill run leftward, from the zero point down to a negative value.
    const float left = frameMin.x + width * std::min(from, to);
    const float right = frameMin.x + width * std::max(from, to);
    if (right - left >= 0.5f) {
        ImDrawFlags corners = ImDrawFlags_RoundCornersNone;
        // Only the ends that reach the frame's rounded corners are rounded, so a fill ending
        // mid-frame has a square edge.
        if (left <= frameMin.x + rounding) corners |= ImDrawFlags_RoundCornersLeft;
        if (right >= frameMax.x - rounding) corners |= ImDrawFlags_RoundCornersRight;
        draw->AddRectFilled(ImVec2(left, frameMin.y), ImVec2(right, frameMax.y),
                            colour(active ? ImGuiCol_SliderGrabActive : ImGuiCol_SliderGrab),
                            corners == ImDrawFlags_RoundCornersNone ? 0.0f : rounding, corners);
    }
    const float w = std::max(1.0f, std::round(1.5f * unit()));
    const float inset = std::max(1.0f, std::round(0.3f * rounding) + style.FrameBorderSize);
    // The marker is held inside the frame's rounded border, so at 0 and at 1 it does not sit on
    // the border.
    const float x = std::round(std::clamp(frameMin.x + width * to, frameMin.x + inset, frameMax.x - inset - w));
    const float border = std::max(1.0f, style.FrameBorderSize);
    const float gap = std::max(1.0f, std::round(unit()));
    for (const WidgetRules::Span part : WidgetRules::sliderMarkerParts(
             {x, x + w}, {frameMin.y + border, frameMax.y - border}, {ink.Min.x, ink.Max.x}, {ink.Min.y, ink.Max.y}, gap))
        draw->AddRectFilled(ImVec2(x, std::round(part.from)), ImVec2(x + w, std::round(part.to)),
                            colour(ImGuiCol_CheckMark));
}

template <typename T>
bool customSlider(const char* label, T& value, T minimum, T maximum, const char* format, ImGuiSliderFlags flags,
                  ImGuiDataType type) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const bool logarithmic = (flags & ImGuiSliderFlags_Logarithmic) != 0;
    // The fill starts at zero only when the range straddles it. E.g. -1..1 puts zero at 0.5;
    // otherwise the fill starts at the left edge.
    const float zero = (minimum < T(0) && T(0) < maximum)
                           ? WidgetRules::sliderFraction(0.0f, float(minimum), float(maximum), logarithmic)
                           : 0.0f;
    const ImVec2 min = window->DC.CursorPos;
    const ImVec2 max(min.x + ImGui::CalcItemWidth(), min.y + frameLineHeight());
    ImDrawList* draw = window->DrawList;
    // ImGui's slider draws on channel 1 with its frame and grab made transparent, so only its text
    // shows. The custom track goes on channel 0 beneath it, and ChannelsMerge combines the two.
    draw->ChannelsSplit(2);
    draw->ChannelsSetCurrent(1);
    const ImVec4 clear(0, 0, 0, 0);
    for (ImGuiCol role : {ImGuiCol_FrameBg, ImGuiCol_FrameBgHovered, ImGuiCol_FrameBgActive, ImGuiCol_SliderGrab,
                          ImGuiCol_SliderGrabActive})
        ImGui::PushStyleColor(role, clear);
    const bool changed = ImGui::SliderScalar(label, type, &value, &minimum, &maximum, format, flags);
    // This pops the five colours pushed above.
    ImGui::PopStyleColor(5);
    const ImGuiID id = ImGui::GetItemID();
    const bool hovered = ImGui::IsItemHovered();
    const bool active = ImGui::IsItemActive();
    draw->ChannelsSetCurrent(0);
    if (!window->SkipItems) {
        // While the value is typed in, as with ctrl-click, only a plain active frame is drawn
        // behind the input.
        if (ImGui::TempInputIsActive(id)) {
            draw->AddRectFilled(min, max, colour(ImGuiCol_FrameBgActive), ImGui::GetStyle().FrameRounding);
        } else {
            char text[64];
            // The format is the same one the slider prints with, so valueInk measures exactly the
            // text that is drawn.
            ImGui::DataTypeFormatString(text, IM_ARRAYSIZE(text), type, &value,
                                        format ? format : ImGui::DataTypeGetInfo(type)->PrintFmt);
            const ImRect frame(min, max);
            drawSliderTrack(frame, valueInk(frame, text), zero,
                            WidgetRules::sliderFraction(float(value), float(minimum), float(maximum), logarithmic),
                            hovered, active);
        }
    }
    draw->ChannelsMerge();
    return changed;
}

}  // namespace

bool sliderFloatCustom(const char* label, float& value, float minimum, float maximum, const char* format,
                       ImGuiSliderFlags flags) {
    return customSlider(label, value, minimum, maximum, format, flags, ImGuiDataType_Float);
}

bool sliderIntCustom(const char* label, int& value, int minimum, int maximum, const char* format,
                     ImGuiSliderFlags flags) {
    return customSlider(label, value, minimum, maximum, format, flags, ImGuiDataType_S32);
}

bool styledCheckbox(const char* label, bool& value) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float f = ImGui::GetFontSize();
    // E.g. font size 18 gives a 15-pixel box.
    const float box = std::floor(0.86f * f);
    const std::string shown = visible(trLabel(label));
    const float labelWidth = shown.empty() ? 0.0f : ImGui::CalcTextSize(shown.c_str()).x + style.ItemInnerSpacing.x;
    const float line = frameLineHeight();
    // The untranslated label is the ID, so a translation does not change the item's identity.
    const bool pressed = ImGui::InvisibleButton(label, ImVec2(box + labelWidth, line));
    if (pressed) {
        value = !value;
        // This marks the item as edited, so later edit queries in ImGui see the click as a change.
        ImGui::MarkItemEdited(ImGui::GetItemID());
    }
    const bool hovered = ImGui::IsItemHovered();
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 boxMin(min.x, min.y + std::floor((line - box) / 2.0f));
    const ImVec2 boxMax(boxMin.x + box, boxMin.y + box);
    const float rounding = std::min(0.25f * box, style.FrameRounding);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    if (value) {
        const AccentColors accent = accentColors();
        draw->AddRectFilled(boxMin, boxMax, ImGui::GetColorU32(hovered ? accent.accentHovered : accent.accent), rounding);
        // The check mark is inset by a fifth of the box, at least one pixel, on each side.
        const float d = std::max(1.0f, std::floor(box / 5.0f));
        ImGui::RenderCheckMark(draw, ImVec2(boxMin.x + d, boxMin.y + d), ImGui::GetColorU32(accent.accentText),
                               box - 2.0f * d);
    } else {
        draw->AddRectFilled(boxMin, boxMax, colour(hovered ? ImGuiCol_FrameBgHovered : ImGuiCol_FrameBg), rounding);
        draw->AddRect(boxMin, boxMax, colour(ImGuiCol_TextDisabled, hovered ? 1.0f : 0.5f), rounding, 0,
                      std::max(1.0f, unit()));
    }
    if (!shown.empty())
        draw->AddText(ImVec2(boxMax.x + style.ItemInnerSpacing.x, min.y + (line - f) / 2.0f), colour(ImGuiCol_Text),
                      shown.c_str());
    return pressed;
}

bool beginComboFrame(const char* label, const char* preview) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // The box is measured before the combo: once its list is open, the last
    // item is the list's window, and the value would be drawn over the list.
    const ImVec2 min = window->DC.CursorPos;
    // The frame is measured with the item width that BeginCombo is about to use.
    const ImVec2 max(min.x + ImGui::CalcItemWidth(), min.y + ImGui::GetFrameHeight());
    // The combo gets an empty preview and no arrow, because its value and chevron are drawn below
    // over the frame.
    const bool open = ImGui::BeginCombo(label, "", ImGuiComboFlags_NoArrowButton);
    if (window->SkipItems) return open;
    const float u = unit();
    ImDrawList* draw = window->DrawList;
    drawChevron(draw, ImVec2(max.x - 10.0f * u, (min.y + max.y) / 2.0f), true, colour(ImGuiCol_TextDisabled));
    const float textX = min.x + ImGui::GetStyle().FramePadding.x;
    // The text is clipped 20 units before the right edge, leaving room for the chevron drawn 10
    // units in.
    const float clipRight = max.x - 20.0f * u;
    const float y = (min.y + max.y - ImGui::GetFontSize()) / 2.0f;
    const char* shown = preview ? preview : "";
    ImGui::RenderTextEllipsis(draw, ImVec2(textX, y), ImVec2(clipRight, max.y), clipRight, clipRight, shown,
                              ellipsisTextEnd(shown, clipRight - textX), nullptr);
    return open;
}

bool threeChoiceCombo(const char* label, int& index, const char* first, const char* second, const char* third) {
    const char* items[] = {tr(first), tr(second), tr(third)};
    // An index outside 0..2 shows an empty preview.
    const char* preview = index >= 0 && index <= 2 ? items[index] : "";
    if (!beginComboFrame(trLabel(label), preview)) return false;
    bool changed = false;
    for (int i = 0; i < 3; ++i) {
        ImGui::PushID(i);
        // Picking the entry that is already selected is not counted as a change.
        if (ImGui::Selectable(items[i], index == i) && index != i) {
            index = i;
            changed = true;
        }
        ImGui::PopID();
    }
    ImGui::EndCombo();
    if (changed) ImGui::MarkItemEdited(ImGui::GetItemID());
    return changed;
}

// Returns hover, not the toggle; a click flips `open` in place. The header spans the full
// available width and is one frame line tall.
bool collapsibleSectionHeader(const char* label, bool& open) {
    const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    const float line = frameLineHeight();
    if (ImGui::InvisibleButton(label, ImVec2(width, line))) open = !open;
    const bool hovered = ImGui::IsItemHovered();
    // When the header is clipped, drawing is skipped, but the click has already been handled.
    if (!ImGui::IsItemVisible()) return hovered;
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddLine(min, ImVec2(max.x, min.y), colour(ImGuiCol_Separator));
    ImGui::RenderNavHighlight(ImRect(min, max), ImGui::GetItemID());
    const float u = unit();
    drawChevron(draw, ImVec2(min.x + 5.0f * u, (min.y + max.y) / 2.0f), open,
                colour(hovered ? ImGuiCol_Text : ImGuiCol_TextDisabled));
    pushHeadingFont();
    const std::string shown = visible(label);
    draw->AddText(ImVec2(min.x + 16.0f * u, (min.y + max.y - ImGui::GetFontSize()) / 2.0f), colour(ImGuiCol_Text),
                  shown.c_str());
    ImGui::PopFont();
    return hovered;
}

// The open state is kept in the current window's ImGui storage, under the label's ID, and is
// written only when a click changes it.
bool persistentSectionHeader(const char* label, bool openByDefault) {
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID id = ImGui::GetID(label);
    bool open = storage->GetBool(id, openByDefault);
    const bool before = open;
    collapsibleSectionHeader(label, open);
    if (open != before) storage->SetBool(id, open);
    return open;
}

// This matches toolbarToggle's layout: 7 units of padding on each side and no border.
float toolbarToggleWidth(const char* label) {
    const std::string shown = visible(trLabel(label));
    return ImGui::CalcTextSize(shown.c_str()).x + 2.0f * 7.0f * unit();
}

bool toolbarToggle(const char* label, bool on, const char* tooltip, TooltipDelay delay) {
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(7.0f * unit(), ImGui::GetStyle().FramePadding.y));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    const ImGuiStyle& style = ImGui::GetStyle();
    // When off, the button has no background and dim text; when on, it uses the header colours.
    ImGui::PushStyleColor(ImGuiCol_Button, on ? style.Colors[ImGuiCol_Header] : ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, style.Colors[on ? ImGuiCol_HeaderActive : ImGuiCol_HeaderHovered]);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, style.Colors[ImGuiCol_HeaderActive]);
    ImGui::PushStyleColor(ImGuiCol_Text, style.Colors[on ? ImGuiCol_Text : ImGuiCol_TextDisabled]);
    const bool pressed = ImGui::Button(trLabel(label));
    ImGui::PopStyleColor(4);
    ImGui::PopStyleVar(2);
    helpTooltip(tooltip, delay);
    return pressed;
}

bool beginMenuStyled(const char* label, bool enabled) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // Menu bars and windows that are not child menus use ImGui's menu unchanged.
    if (window->Flags & ImGuiWindowFlags_MenuBar || !(window->Flags & ImGuiWindowFlags_ChildMenu))
        return ImGui::BeginMenu(label, enabled);
    const ImVec2 start = window->DC.CursorPos;
    const float right = window->ContentRegionRect.Max.x;
    // The item's own label is made invisible. Its place is then painted with the visible label and
    // a right-pointing chevron.
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_TextDisabled, ImVec4(0, 0, 0, 0));
    const bool open = ImGui::BeginMenu(label, enabled);
    ImGui::PopStyleColor(2);
    // Drawn in the parent menu, which the call above may have left.
    ImDrawList* draw = window->DrawList;
    const std::string shown = visible(label);
    draw->AddText(ImVec2(start.x, start.y), colour(enabled ? ImGuiCol_Text : ImGuiCol_TextDisabled), shown.c_str());
    drawChevron(draw, ImVec2(right - 6.0f * unit(), start.y + ImGui::GetFontSize() * 0.5f), false,
                colour(ImGuiCol_TextDisabled));
    return open;
}

bool accentButton(const char* label, const ImVec2& size, const AccentColors& colors) {
    ImGui::PushStyleColor(ImGuiCol_Button, colors.accent);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, colors.accentHovered);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, colors.accentActive);
    ImGui::PushStyleColor(ImGuiCol_Text, colors.accentText);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    pushHeadingFont();
    const bool pressed = ImGui::Button(trLabel(label), size);
    ImGui::PopFont();
    ImGui::PopStyleVar();
    // The pops run in reverse order of the pushes: font, border size, then the four colours.
    ImGui::PopStyleColor(4);
    return pressed;
}

bool linkButton(const char* label) {
    const float u = unit();
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4.0f * u, 0.0f));
    const bool pressed = ImGui::Button(trLabel(label));
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    // The underline is inset by the same 4 units as the horizontal padding, so it spans just the
    // text.
    ImGui::GetWindowDrawList()->AddLine(ImVec2(min.x + 4.0f * u, max.y - 1.0f), ImVec2(max.x - 4.0f * u, max.y - 1.0f),
                                        colour(ImGuiCol_Text));
    return pressed;
}

void drawChevron(ImDrawList* draw, const ImVec2& c, bool pointingDown, ImU32 col) {
    // `a` is the chevron's half span and `b` its depth, e.g. 3.5 and about 1.9 at one pixel per
    // unit.
    const float a = 3.5f * unit(), b = 0.55f * a;
    ImVec2 points[3];
    if (pointingDown) {
        points[0] = ImVec2(c.x - a, c.y - b);
        points[1] = ImVec2(c.x, c.y + b);
        points[2] = ImVec2(c.x + a, c.y - b);
    } else {
        points[0] = ImVec2(c.x - b, c.y - a);
        points[1] = ImVec2(c.x + b, c.y);
        points[2] = ImVec2(c.x - b, c.y + a);
    }
    draw->AddPolyline(points, 3, col, ImDrawFlags_None, std::max(1.0f, 1.4f * unit()));
}

// The caller ends the heading with ImGui::PopFont.
void pushHeadingFont(float scale) {
    // No heading face yet: the current font; sizes follow the font in this
    // version of the UI library, so the scale is not applied.
    (void)scale;
    ImGui::PushFont(ImGui::GetFont());
}

void helpTooltip(const char* text, TooltipDelay delay) {
    if (!text || !*text) return;
    // With no delay the tooltip shows on the first hovered frame; otherwise it shows after 0.15
    // seconds of steady hover, through hoveredAfter's shared timer.
    const bool show = delay == TooltipDelay::None ? ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)
                                                  : hoveredAfter(0.15f);
    if (!show) return;
    // Wrapping happens at 30 font sizes or at the display width less the padding, whichever is
    // narrower.
    const float wrap = std::min(ImGui::GetIO().DisplaySize.x - ImGui::GetStyle().WindowPadding.x,
                                30.0f * ImGui::GetFontSize());
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(wrap);
    ImGui::TextUnformatted(tr(text));
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

// The text is shown untranslated and wraps at up to 50 font sizes.
void tooltipText(const char* text) {
    const float wrap = std::min(ImGui::GetIO().DisplaySize.x - 2.0f * ImGui::GetStyle().WindowPadding.x,
                                50.0f * ImGui::GetFontSize());
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(wrap);
    ImGui::TextUnformatted(text ? text : "");
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

void truncatedText(const char* text, float width, TextCut cut) {
    // A negative width takes the rest of the line, and the width is at least one pixel.
    const float w = std::max(1.0f, width < 0.0f ? ImGui::GetContentRegionAvail().x : width);
    const float f = ImGui::GetFontSize();
    const ImVec2 min = ImGui::GetCursorScreenPos();
    // The line is reserved as an item first, so hover tests and visibility apply to it.
    ImGui::Dummy(ImVec2(w, f));
    if (!ImGui::IsItemVisible()) return;
    const char* shown = text ? text : "";
    ImDrawList* draw = ImGui::GetWindowDrawList();
    if (!widerThan(shown, w)) {
        draw->AddText(min, colour(ImGuiCol_Text), shown);
        return;
    }
    // The three-periods cut shows the whole text on hover at once. The ellipsis cut shows it only
    // after 0.15 seconds of hover.
    if (cut == TextCut::ThreePeriods) {
        draw->AddText(min, colour(ImGuiCol_Text), fittedText(shown, w).c_str());
        if (ImGui::IsItemHovered()) tooltipText(shown);
        return;
    }
    ImGui::RenderTextEllipsis(draw, min, ImVec2(min.x + w, min.y + f), min.x + w, min.x + w, shown,
                              ellipsisTextEnd(shown, w), nullptr);
    if (hoveredAfter(0.15f)) tooltipText(shown);
}

void emptyStateMessage(const char* title, const char* detail) {
    const char* shownTitle = tr(title);
    const char* shownDetail = detail && *detail ? tr(detail) : nullptr;
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const float f = ImGui::GetFontSize();
    const float detailHeight =
        shownDetail ? ImGui::CalcTextSize(shownDetail, nullptr, false, std::max(avail.x, 1.0f)).y : f;
    // The block starts 35 % of the leftover height down, and at least 12 pixels. E.g. a 500-pixel
    // height with an 18-pixel font, 4-pixel spacing and a one-line detail gives (500 - 40) × 0.35
    // = 161.
    const float offset = std::max(12.0f, (avail.y - (f + ImGui::GetStyle().ItemSpacing.y + detailHeight)) * 0.35f);
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + offset);
    const float startX = ImGui::GetCursorPosX();
    ImGui::SetCursorPosX(startX + std::max(0.0f, (avail.x - ImGui::CalcTextSize(shownTitle).x) / 2.0f));
    ImGui::TextUnformatted(shownTitle);
    if (!shownDetail) return;
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
    const float detailWidth = ImGui::CalcTextSize(shownDetail).x;
    // A detail that fits is centred; a longer one wraps across the full width, starting from the
    // left.
    if (detailWidth <= avail.x) {
        ImGui::SetCursorPosX(startX + (avail.x - detailWidth) / 2.0f);
        ImGui::TextUnformatted(shownDetail);
    } else {
        ImGui::SetCursorPosX(startX);
        ImGui::PushTextWrapPos(startX + avail.x);
        ImGui::TextUnformatted(shownDetail);
        ImGui::PopTextWrapPos();
    }
    ImGui::PopStyleColor();
}

void captionBox(ImDrawList* draw, const ImVec2& at, const char* text) {
    const float u = unit();
    const ImVec2 size = ImGui::CalcTextSize(text);
    // The box extends 6 units past the text on each side and 1 unit above and below. It is black
    // at partial opacity with corners rounded by 3 units.
    draw->AddRectFilled(ImVec2(at.x - 6.0f * u, at.y - u), ImVec2(at.x + size.x + 6.0f * u, at.y + size.y + u),
                        IM_COL32(0, 0, 0, 0x96), 3.0f * u);
    draw->AddText(at, IM_COL32(0xF5, 0xF5, 0xF5, 0xFF), text);
}

namespace {
// The work area as built so far this frame: in the program's first frame
// the viewport's own does not yet leave out the menu bar, and a window open
// from the start would run past the bottom of the screen.
ImRect frameWorkArea() { return static_cast<ImGuiViewportP*>(ImGui::GetMainViewport())->GetBuildWorkRect(); }
}  // namespace

// These apply only when the window has no saved size or position. The window is centred and kept
// 16 units smaller than the work area. The return value is the requested width, before that limit.
float setNextWindowDefaultRect(float widthUnits, float heightUnits) {
    const ImRect work = frameWorkArea();
    const ImVec2 workSize = work.GetSize();
    const float u = unit();
    const float width = widthUnits * u, height = heightUnits * u;
    ImGui::SetNextWindowPos(work.GetCenter(), ImGuiCond_FirstUseEver, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(std::min(workSize.x - 16.0f * u, width), std::min(workSize.y - 16.0f * u, height)),
                             ImGuiCond_FirstUseEver);
    return width;
}

void setNextWindowDefaultRectTopLeft(float widthUnits, float heightUnits) {
    const ImRect work = frameWorkArea();
    const ImVec2 workSize = work.GetSize();
    const float u = unit();
    const float width = std::min(workSize.x - 16.0f * u, widthUnits * u);
    const float height = std::min(workSize.y - 16.0f * u, heightUnits * u);
    // The window sits 48 units below the top, less when it would otherwise come within 8 units of
    // the bottom.
    const float y = work.Min.y + std::min(48.0f * u, std::max(0.0f, workSize.y - height - 8.0f * u));
    ImGui::SetNextWindowPos(ImVec2(work.Min.x + 8.0f * u, y), ImGuiCond_FirstUseEver, ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(width, height), ImGuiCond_FirstUseEver);
}

float buttonWidth(const char* label) {
    const float padding = 2.0f * ImGui::GetStyle().FramePadding.x;
    if (!label || !*label) return padding;
    // The text after "##" is left out of the measurement.
    return ImGui::CalcTextSize(trLabel(label), nullptr, true).x + padding;
}

// This matches styledCheckbox's layout: the box, the inner spacing and the visible label.
float checkboxWidth(const char* label) {
    const std::string shown = visible(trLabel(label));
    return std::floor(0.86f * ImGui::GetFontSize()) + ImGui::GetStyle().ItemInnerSpacing.x +
           ImGui::CalcTextSize(shown.c_str()).x;
}

bool sameLineIfFits(float width, float gap, float rowRight) {
    // A negative gap means the style's item spacing.
    const float spacing = gap < 0.0f ? ImGui::GetStyle().ItemSpacing.x : gap;
    const float takenRight = ImGui::GetItemRectMax().x;
    // A negative rowRight means the window's content right edge, in screen coordinates like the
    // item rectangle.
    if (rowRight < 0.0f) rowRight = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    if (!WidgetRules::fitsOnRow(takenRight, spacing, width, rowRight)) return false;
    ImGui::SameLine(0.0f, spacing);
    return true;
}

}  // namespace Widgets
