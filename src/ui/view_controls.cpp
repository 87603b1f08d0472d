/*
 * Small shared drawing helpers for the view windows, all sized in units of one eighteenth of the
 * font size. They cover width estimates, toolbar toggles, accent buttons, wrapped tooltips,
 * single-line text cut with an ellipsis, centred empty-state messages and caption boxes on a draw
 * list. Each helper that pushes style colours or vars pops the same number before returning. Most
 * translate their labels or text through trLabel or tr; tooltipText and captionBox draw text as
 * given.
 */
#include "ui/view_controls.h"

#include <algorithm>
#include <string>

#include "platform/text.h"

namespace ViewControls {

// At an 18 px font a unit is one pixel, so every size here scales with the font.
float unit() { return ImGui::GetFontSize() / 18.0f; }

float buttonWidth(const char* label) {
    const float padding = ImGui::GetStyle().FramePadding.x * 2.0f;
    // A null or empty label is just the frame padding. Otherwise the translated label is measured
    // without its ## id part.
    if (!label || !*label) return padding;
    return ImGui::CalcTextSize(trLabel(label), nullptr, true).x + padding;
}

// Matches the 7-unit horizontal padding that toolbarToggle pushes.
float toolbarToggleWidth(const char* label) {
    return ImGui::CalcTextSize(trLabel(label), nullptr, true).x + 2.0f * 7.0f * unit();
}

bool toolbarToggle(const char* label, bool on, const char* tooltip) {
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(7.0f * unit(), style.FramePadding.y));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    // On puts the header colour behind normal text. Off has a transparent background and disabled
    // text.
    ImGui::PushStyleColor(ImGuiCol_Button, on ? style.Colors[ImGuiCol_Header] : ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered,
                          on ? style.Colors[ImGuiCol_HeaderActive] : style.Colors[ImGuiCol_HeaderHovered]);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, style.Colors[ImGuiCol_HeaderActive]);
    ImGui::PushStyleColor(ImGuiCol_Text, on ? style.Colors[ImGuiCol_Text] : style.Colors[ImGuiCol_TextDisabled]);
    const bool pressed = ImGui::Button(trLabel(label));
    ImGui::PopStyleColor(4);
    ImGui::PopStyleVar(2);
    helpTooltip(tooltip);
    return pressed;
}

ImVec4 accentColour() { return ImGui::GetStyle().Colors[ImGuiCol_ButtonActive]; }
ImVec4 accentHoveredColour() {
    ImVec4 c = accentColour();
    // Each channel is scaled by 1.15 and capped at 1, so 0.9 becomes 1.0 and 0.4 becomes 0.46;
    // alpha is kept.
    return ImVec4(std::min(1.0f, c.x * 1.15f), std::min(1.0f, c.y * 1.15f), std::min(1.0f, c.z * 1.15f), c.w);
}
ImVec4 accentActiveColour() {
    ImVec4 c = accentColour();
    return ImVec4(c.x * 0.85f, c.y * 0.85f, c.z * 0.85f, c.w);
}
ImVec4 accentTextColour() { return ImVec4(1.0f, 1.0f, 1.0f, 1.0f); }

bool accentButton(const char* label, const ImVec2& size) {
    ImGui::PushStyleColor(ImGuiCol_Button, accentColour());
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, accentHoveredColour());
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, accentActiveColour());
    ImGui::PushStyleColor(ImGuiCol_Text, accentTextColour());
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    const bool pressed = ImGui::Button(trLabel(label), size);
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(4);
    return pressed;
}

void helpTooltip(const char* text) {
    // Draws nothing for null or empty text, but still shows over disabled items. The wrap is 30
    // font sizes or the display width minus padding, whichever is smaller.
    if (!text || !*text) return;
    if (!ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) return;
    const float wrap = std::min(ImGui::GetIO().DisplaySize.x - ImGui::GetStyle().WindowPadding.x,
                                30.0f * ImGui::GetFontSize());
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(wrap);
    ImGui::TextUnformatted(tr(text));
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

// The text is not translated, and the wrap can reach 50 font sizes.
void tooltipText(const char* text) {
    const float wrap = std::min(ImGui::GetIO().DisplaySize.x - 2.0f * ImGui::GetStyle().WindowPadding.x,
                                50.0f * ImGui::GetFontSize());
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(wrap);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

void truncatedText(const char* text, float width) {
    // A negative width means the rest of the line. The Dummy reserves the box so layout and hover
    // work, even though the text goes straight to the draw list.
    const float w = std::max(1.0f, width < 0.0f ? ImGui::GetContentRegionAvail().x : width);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float font = ImGui::GetFontSize();
    ImGui::Dummy(ImVec2(w, font));
    const float textWidth = ImGui::CalcTextSize(text).x;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text);
    if (textWidth <= w) {
        draw->AddText(at, colour, text);
        return;
    }
    // Cut where the text plus the ellipsis still fits.
    const char* ellipsis = "...";
    const float room = std::max(0.0f, w - ImGui::CalcTextSize(ellipsis).x);
    const char* end = text;
    // Grows the prefix one UTF-8 character at a time, skipping continuation bytes so no character
    // is split. A 100 px width and a 15 px ellipsis leave 85 px for the prefix.
    for (const char* p = text; *p;) {
        const char* next = p + 1;
        while (*next && (static_cast<unsigned char>(*next) & 0xC0) == 0x80) ++next;
        if (ImGui::CalcTextSize(text, next).x > room) break;
        end = p = next;
    }
    const std::string cut = std::string(text, end) + ellipsis;
    draw->AddText(at, colour, cut.c_str());
    // The full text appears on hover only when it was cut.
    if (ImGui::IsItemHovered()) tooltipText(text);
}

void emptyStateMessage(const char* title, const char* detail) {
    const char* titleText = tr(title);
    const char* detailText = detail ? tr(detail) : nullptr;
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const ImGuiStyle& style = ImGui::GetStyle();
    const float font = ImGui::GetFontSize();
    const float detailHeight =
        detailText ? ImGui::CalcTextSize(detailText, nullptr, false, std::max(avail.x, 1.0f)).y : font;
    // The block starts 35% of the spare height down, and at least 12 px. With 400 px free and a 40
    // px block, that is (400 - 40) * 0.35 = 126.
    const float offset = std::max(12.0f, (avail.y - (font + style.ItemSpacing.y + detailHeight)) * 0.35f);
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + offset);
    const float startX = ImGui::GetCursorPosX();
    ImGui::SetCursorPosX(startX + std::max(0.0f, (avail.x - ImGui::CalcTextSize(titleText).x) / 2.0f));
    ImGui::TextUnformatted(titleText);
    if (!detailText) return;
    ImGui::PushStyleColor(ImGuiCol_Text, style.Colors[ImGuiCol_TextDisabled]);
    const float detailWidth = ImGui::CalcTextSize(detailText).x;
    // A detail that fits is centred; a longer one wraps from the left edge to the available width.
    if (detailWidth <= avail.x) {
        ImGui::SetCursorPosX(startX + (avail.x - detailWidth) / 2.0f);
        ImGui::TextUnformatted(detailText);
    } else {
        ImGui::SetCursorPosX(startX);
        ImGui::PushTextWrapPos(startX + avail.x);
        ImGui::TextUnformatted(detailText);
        ImGui::PopTextWrapPos();
    }
    ImGui::PopStyleColor();
}

void captionBox(ImDrawList* draw, const ImVec2& at, const char* text) {
    const float u = unit();
    const ImVec2 size = ImGui::CalcTextSize(text);
    // A translucent black rounded box, 6 units wider on each side and 1 unit taller, behind
    // near-white text.
    draw->AddRectFilled(ImVec2(at.x - 6.0f * u, at.y - u), ImVec2(at.x + size.x + 6.0f * u, at.y + size.y + u),
                        IM_COL32(0, 0, 0, 0x96), 3.0f * u);
    draw->AddText(at, IM_COL32(0xF5, 0xF5, 0xF5, 0xFF), text);
}

}  // namespace ViewControls
