#include "ui/main_ui.h"

#include <algorithm>
#include <imgui.h>
#include <memory>

#include "app/status_prompts.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "ui/image_view.h"
#include "ui/modals.h"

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
    // The image view's state lives as long as the hooks that draw it.
    auto imageView = std::make_shared<ImageViewState>();
    ui.draw = [imageView](Application& app) {
        // Nothing takes window-focus requests until the panels arrive.
        app.state.focusWindowRequest.clear();
        ImageViewUi::makeCheckerTexture(*imageView);
        ImageViewUi::draw(*imageView, app.state, app.recentFiles, ImageView::Openers{});
        // The bar before the modals: a window first shown under an open
        // modal trips ImGui's modal bookkeeping.
        drawStatusBar(app);
        Modals::drawBusyModal(app.state);
        Modals::drawConfirmModal(app.state);
    };
    ui.shutdown = [imageView](Application&) { ImageViewUi::release(*imageView); };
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

}  // namespace MainUi
