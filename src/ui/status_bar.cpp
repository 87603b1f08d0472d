/*
 * Draws a borderless, fixed window pinned to the bottom of the main viewport's work area, as tall
 * as height() says. Each frame it gathers the texture facts and measures every piece: the state,
 * the name, each fact, the message and its link buttons. It hands those widths to
 * StatusBarFacts::plan, which decides what fits and where the message starts. The pieces are then
 * drawn left to right exactly as planned. The link buttons enqueue a Details prompt, open the
 * folder or run the status action.
 */
#include "ui/status_bar.h"

#include <algorithm>
#include <cmath>
#include <imgui.h>

#include "app/view/status_bar_facts.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "ui/ui_panels.h"
#include "ui/widgets.h"

namespace StatusBar {

namespace {

using StatusBarFacts::Fact;
using StatusBarFacts::factCount;

// Rounded up to whole pixels, so the widths handed to the plan never fall short of what the text
// draws.
float textWidth(const char* text) { return std::ceil(ImGui::CalcTextSize(text).x); }

// Warnings and errors get fixed amber and red. Other kinds use the theme's text colour with alpha
// forced to 1, so a translucent theme colour cannot fade the message.
ImVec4 messageColour(StatusKind kind) {
    if (kind == StatusKind::Warning) return ImVec4(0.95f, 0.72f, 0.25f, 1.0f);
    if (kind == StatusKind::Error) return ImVec4(0.95f, 0.36f, 0.30f, 1.0f);
    ImVec4 text = ImGui::GetStyleColorVec4(ImGuiCol_Text);
    text.w = 1.0f;
    return text;
}

void separator() {
    const float f = ImGui::GetFontSize();
    const float width = std::max(1.0f, Widgets::unit());
    ImGui::SameLine();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(at.x, at.y + 0.15f * f), ImVec2(at.x + width, at.y + 0.85f * f),
                                              ImGui::GetColorU32(ImGuiCol_Border));
    ImGui::Dummy(ImVec2(width, f));
    ImGui::SameLine();
}

// The width the plan reserves for one link button: its text, 8 units and one item spacing.
float textButtonWidth(const char* label) {
    return Widgets::units(8.0f) + textWidth(label) + ImGui::GetStyle().ItemSpacing.x;
}

// One Close button with no callback; Escape picks the last button, which is that same Close.
void showDetails(const StatusLine& status, PromptQueue& prompts) {
    Prompt prompt;
    prompt.title = "Details";
    prompt.message = status.text;
    prompt.buttons.push_back(PromptButton{"Close", nullptr});
    prompt.defaultButton = 0;
    prompt.escapeAnswer = EscapeAnswer::LastButton;
    enqueuePrompt(prompts, std::move(prompt));
}

}  // namespace

// Font size plus 10 units; draw pads by (h - f) / 2, which puts 5 units above and below the text.
// For example, a 20 px font and a 1.5 px unit give 35 px with 7.5 px each side.
float height() {
    const float f = ImGui::GetFontSize();
    return f + Widgets::units(10.0f);
}

void draw(UiPanels& panels, const Document& document, const ExportOptions& exportOptions, StatusLine& status,
          PromptQueue& prompts) {
    (void)panels;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const float f = ImGui::GetFontSize();
    const float unit = Widgets::unit();
    const float h = height();
    ImGui::SetNextWindowPos(ImVec2(viewport->WorkPos.x, viewport->WorkPos.y + viewport->WorkSize.y - h));
    ImGui::SetNextWindowSize(ImVec2(viewport->WorkSize.x, h));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(10.0f * unit, (h - f) / 2.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0.0f, 0.0f));
    // Lower than the bar, or its height would be raised to the minimum.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1.0f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::GetStyleColorVec4(ImGuiCol_MenuBarBg));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoScrollbar |
                                   ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                   ImGuiWindowFlags_NoNav;
    // The pushed style only matters while Begin sets the window up, so all of it is popped
    // straight after; End is still required when Begin returns false.
    const bool visible = ImGui::Begin("##StatusBar", nullptr, flags);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(4);
    if (!visible) {
        ImGui::End();
        return;
    }

    // The image view reports its zoom once it exists; until then none shows.
    const StatusBarFacts::Facts facts = StatusBarFacts::gather(document, exportOptions, false, 0.0f);
    const bool message = statusVisible(status, Clock::now());
    const bool folder = message && !status.folder.empty();
    const bool action = message && status.action && !status.actionLabel.empty();
    // textBeforeId drops the id part of the label, so only the visible text is measured and shown.
    const std::string actionLabel = action ? Text::textBeforeId(trLabel(status.actionLabel.c_str())) : "";

    StatusBarFacts::Widths widths;
    const ImGuiStyle& style = ImGui::GetStyle();
    widths.content = ImGui::GetContentRegionAvail().x;
    widths.unit = unit;
    widths.separator = std::max(1.0f, unit) + 2.0f * style.ItemSpacing.x;
    // The state slot is as wide as the widest of the three words, so the name and facts don't
    // shift as the state changes.
    widths.state = std::max({textWidth(tr("Processing")), textWidth(tr("Queued")), textWidth(tr("Ready"))});
    for (size_t i = 0; i < factCount; ++i)
        if (!facts.texts[i].empty()) widths.facts[i] = textWidth(facts.texts[i].c_str());
    widths.folderButton = folder ? textButtonWidth(Text::textBeforeId(trLabel("Show folder")).c_str()) : 0.0f;
    widths.actionButton = action ? textButtonWidth(actionLabel.c_str()) : 0.0f;
    widths.detailsButton = textButtonWidth(Text::textBeforeId(trLabel("Details")).c_str());
    widths.message = message ? textWidth(status.text.c_str()) : 0.0f;
    widths.name = facts.name.empty() ? 0.0f : textWidth(facts.name.c_str());
    // The plan keeps or drops the name and each fact, places the message and says whether it must
    // be cut. The drawing below follows it without measuring again.
    const StatusBarFacts::Plan plan = StatusBarFacts::plan(widths, message);

    const float left = ImGui::GetCursorPosX();
    ImGui::TextUnformatted(tr(facts.state));
    ImGui::SameLine(left + widths.state);
    if (plan.showName) {
        separator();
        Widgets::truncatedText(facts.name.c_str(), plan.nameWidth);
        if (document.modelLoaded && ImGui::IsItemHovered()) {
            const std::string stats = StatusBarFacts::modelStatsText(document);
            if (!stats.empty()) Widgets::tooltipText(stats.c_str());
        }
    }
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    for (size_t i = 0; i < factCount; ++i) {
        if (!plan.keep[i]) continue;
        separator();
        ImGui::TextUnformatted(facts.texts[size_t(i)].c_str());
        // The Memory fact's help tooltip should use normal text, so the dimmed colour is popped
        // for it and pushed again. This keeps the final PopStyleColor matched.
        if (i == StatusBarFacts::at(Fact::Memory)) {
            ImGui::PopStyleColor();
            Widgets::helpTooltip(facts.overPage ? "The export size, with the bits and VRAM a PS1 would need. Over the "
                                                  "256 x 256 PS1 texture page."
                                                : "The export size, with the bits and VRAM a PS1 would need. Change the "
                                                  "size in File > Export Size.");
            ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
        }
    }
    ImGui::PopStyleColor();

    if (message) {
        // The message starts where the plan placed it, with no extra spacing.
        ImGui::SameLine(left + plan.messageStart, 0.0f);
        ImGui::PushStyleColor(ImGuiCol_Text, messageColour(status.kind));
        if (!plan.cut) {
            ImGui::TextUnformatted(status.text.c_str());
        } else if (plan.messageWidth > 0.0f) {
            Widgets::truncatedText(status.text.c_str(), plan.messageWidth);
        }
        ImGui::PopStyleColor();
        if (plan.cut) {
            ImGui::SameLine();
            if (Widgets::linkButton("Details")) showDetails(status, prompts);
        }
        if (folder) {
            ImGui::SameLine();
            if (Widgets::linkButton("Show folder")) openInShell(status, status.folder);
        }
        if (action) {
            ImGui::SameLine();
            const std::string label = status.actionLabel;
            if (Widgets::linkButton(label.c_str())) runStatusAction(status);
        }
    }
    ImGui::End();
}

}  // namespace StatusBar
