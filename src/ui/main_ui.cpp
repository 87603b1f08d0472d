#include "ui/main_ui.h"

#include <algorithm>
#include <imgui.h>

#include "app/status_prompts.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "ui/theme_menu.h"

namespace {

ImVec4 messageColour(int kind) {
    if (kind == StatusKind::Warning) return ImVec4(0.95f, 0.72f, 0.25f, 1.0f);
    if (kind == StatusKind::Error) return ImVec4(0.95f, 0.36f, 0.30f, 1.0f);
    return ImGui::GetStyleColorVec4(ImGuiCol_Text);
}

bool linkButton(const char* label) {
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0, 0, 0, 0));
    bool pressed = ImGui::SmallButton(label);
    ImGui::PopStyleColor();
    return pressed;
}

}  // namespace

namespace MainUi {

UiLayerHooks hooks() {
    UiLayerHooks ui;
    ui.draw = [](Application& app) {
        ThemeMenu::drawStandInMenuBar(app);
        drawStatusBar(app);
        drawQuestionModal(app);
    };
    return ui;
}

void drawStatusBar(Application& app) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const float font = ImGui::GetFontSize();
    const float height = font + font * 10.0f / 18.0f;
    ImGui::SetNextWindowPos(ImVec2(viewport->WorkPos.x, viewport->WorkPos.y + viewport->WorkSize.y - height));
    ImGui::SetNextWindowSize(ImVec2(viewport->WorkSize.x, height));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(10.0f, (height - font) / 2.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::GetStyleColorVec4(ImGuiCol_MenuBarBg));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoScrollbar |
                                   ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                   ImGuiWindowFlags_NoNav;
    if (ImGui::Begin("##StatusBar", nullptr, flags)) {
        ImGui::TextUnformatted(tr("Ready"));
        StatusMessage& status = app.state.status;
        if (statusVisible(status, Clock::now())) {
            const bool folder = !status.folder.empty();
            const bool action = status.action && !status.actionLabel.empty();
            const ImGuiStyle& style = ImGui::GetStyle();
            float buttons = 0.0f;
            if (folder) buttons += ImGui::CalcTextSize(tr("Show folder")).x + 8.0f + style.ItemSpacing.x;
            if (action) buttons += ImGui::CalcTextSize(tr(status.actionLabel.c_str())).x + 8.0f + style.ItemSpacing.x;
            const float textWidth = ImGui::CalcTextSize(status.text.c_str()).x;
            const float right = ImGui::GetWindowContentRegionMax().x;
            ImGui::SameLine(std::max(ImGui::GetCursorPosX(), right - buttons - textWidth));
            ImGui::PushStyleColor(ImGuiCol_Text, messageColour(status.kind));
            ImGui::TextUnformatted(status.text.c_str());
            ImGui::PopStyleColor();
            if (folder) {
                ImGui::SameLine();
                if (linkButton(trLabel("Show folder"))) openInShell(app.state, status.folder);
            }
            if (action) {
                ImGui::SameLine();
                if (linkButton(trLabel(status.actionLabel.c_str()))) runStatusAction(app.state);
            }
        }
    }
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
}

void drawQuestionModal(Application& app) {
    if (app.state.prompts.empty()) return;
    const Prompt& prompt = app.state.prompts.front();
    const std::string name = std::string(tr(prompt.title.c_str())) + "###QuorvelConfirm";
    bool opening = false;
    if (!ImGui::IsPopupOpen(name.c_str())) {
        ImGui::OpenPopup(name.c_str());
        opening = true;
    }
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    if (!ImGui::BeginPopupModal(name.c_str(), nullptr,
                                ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings))
        return;
    const float wrap = std::min(viewport->WorkSize.x - 48.0f, 460.0f);
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
    ImGui::TextUnformatted(tr(prompt.message.c_str()));
    ImGui::PopTextWrapPos();
    ImGui::Spacing();
    ImGui::Spacing();
    int pressed = -1, focused = -1;
    for (int i = 0; i < static_cast<int>(prompt.buttons.size()); ++i) {
        if (i > 0) ImGui::SameLine();
        const char* label = trLabel(prompt.buttons[static_cast<size_t>(i)].label.c_str());
        const float width = std::max(ImGui::CalcTextSize(label, nullptr, true).x +
                                         ImGui::GetStyle().FramePadding.x * 2.0f, 90.0f);
        if (opening && i == prompt.defaultButton) ImGui::SetKeyboardFocusHere();
        const bool accent = i == prompt.defaultButton;
        if (accent) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
        if (ImGui::Button(label, ImVec2(width, 0.0f))) pressed = i;
        if (accent) ImGui::PopStyleColor();
        if (ImGui::IsItemFocused()) focused = i;
    }
    const bool enter = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
                       ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
    const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
    const int choice = chooseModalButton(prompt, pressed, enter, focused, escape);
    if (choice >= 0) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        answerFrontPrompt(app.state, choice);
        return;
    }
    ImGui::EndPopup();
}

}  // namespace MainUi
