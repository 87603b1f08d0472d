#include "ui/modals.h"

#include <cmath>
#include <functional>
#include <imgui.h>
#include <imgui_internal.h>
#include <string>
#include <utility>
#include <vector>

#include "app/state/progress_overlay.h"
#include "app/view/modal_rules.h"
#include "app/state/status_prompts.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "ui/widgets.h"

namespace {

constexpr const char* busyId = "###QuorvelLoad";

// The modal dimming is drawn when the frame renders, after every push is
// popped, so hiding it means changing the style's colour for the frame. The
// colour is put back on the next call unless a theme replaced it meanwhile.
struct HiddenDim {
    bool hidden = false;
    float alpha = 0.0f;
};

HiddenDim& hiddenDim() {
    static HiddenDim dim;
    return dim;
}

void restoreDim() {
    HiddenDim& dim = hiddenDim();
    ImVec4& colour = ImGui::GetStyle().Colors[ImGuiCol_ModalWindowDimBg];
    if (dim.hidden && colour.w == 0.0f) colour.w = dim.alpha;
    dim.hidden = false;
}

void hideDim() {
    HiddenDim& dim = hiddenDim();
    ImVec4& colour = ImGui::GetStyle().Colors[ImGuiCol_ModalWindowDimBg];
    dim.hidden = true;
    dim.alpha = colour.w;
    colour.w = 0.0f;
}

bool enterPressed() {
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
           ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
}

bool escapePressed() { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false); }

// One step a press; Ctrl+Tab is Dear ImGui's window switch.
bool tabPressed() {
    return !ImGui::GetIO().KeyCtrl && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Tab), false);
}

// Dear ImGui's own Tab visits text fields only, so the question's buttons
// take the focus here, outlined as after an arrow key: the outline shows
// and the pointer's hover highlight waits until the pointer moves.
void focusButton(ImGuiID id, const ImRect& rect) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    ImGui::SetFocusID(id, window);
    const ImVec2 origin = window->Pos;
    window->NavRectRel[window->DC.NavLayerCurrent] =
        ImRect(rect.Min.x - origin.x, rect.Min.y - origin.y, rect.Max.x - origin.x, rect.Max.y - origin.y);
    GImGui->NavDisableHighlight = false;
    GImGui->NavDisableMouseHover = true;
}

// A bar without a known end: a third-wide segment sweeping across.
void movingBar(float width, double now) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::ProgressBar(0.0f, ImVec2(width, 0.0f), "");
    const ImVec2 size = ImGui::GetItemRectSize();
    const float segment = width / 3.0f;
    const float phase = static_cast<float>(std::fmod(std::fabs(now), 1.0));
    const float left = at.x - segment + phase * (width + segment);
    const float x0 = std::max(at.x, left), x1 = std::min(at.x + width, left + segment);
    if (x1 > x0)
        ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(x0, at.y), ImVec2(x1, at.y + size.y),
                                                  ImGui::GetColorU32(ImGuiCol_PlotHistogram),
                                                  ImGui::GetStyle().FrameRounding);
}

}  // namespace

namespace Modals {

void drawBusyModal(ProgressOverlay& overlay, const PromptQueue& prompts) {
    restoreDim();
    const double now = Clock::now();
    const ModalRules::BusyModalView view = ModalRules::busyModalView(overlay, prompts, now);
    const bool open = ImGui::IsPopupOpen(busyId);
    if (view.wanted && !open) ImGui::OpenPopup(busyId);
    if (!view.wanted && !open) return;

    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    const bool invisible = !view.contentShown;
    if (invisible) {
        ImGui::SetNextWindowBgAlpha(0.0f);
        ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0, 0, 0, 0));
        hideDim();
    }
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings;
    const bool begun = ImGui::BeginPopupModal(busyId, nullptr, flags);
    if (invisible) ImGui::PopStyleColor();
    if (!begun) return;
    if (!view.wanted) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return;
    }
    bool cancelPressed = false;
    if (view.contentShown) {
        const float u = Widgets::unit();
        Widgets::truncatedText(overlay.text.c_str(), 360.0f * u, Widgets::TextCut::ThreePeriods);
        if (view.showPercent)
            ImGui::ProgressBar(view.barFraction, ImVec2(360.0f * u, 0.0f));
        else
            movingBar(360.0f * u, now);
        ImGui::Spacing();
        const float width = ModalRules::modalButtonWidth(Widgets::buttonWidth("Cancel"), u);
        cancelPressed = ImGui::Button(trLabel("Cancel"), ImVec2(width, 0.0f));
    } else {
        ImGui::Dummy(ImVec2(1.0f, 1.0f));
    }
    const bool cancel = ModalRules::busyCancelChosen(view, cancelPressed, escapePressed());
    ImGui::EndPopup();
    if (cancel) ModalRules::cancelBusyOverlay(overlay);
}

void drawConfirmModal(PromptQueue& prompts, StatusLine& status) {
    if (prompts.empty()) return;
    Prompt& prompt = prompts.front();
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
    // The work the question was about ended while it was open: it goes, and
    // what follows (the next question, or the quit) is asked from the next frame.
    if (promptOutlived(prompt)) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        dropOutlivedFrontPrompt(prompts, status);
        return;
    }
    // Keys count once the user could see the question: not the press that raised it.
    const bool keysLive = questionTakesKeys(prompt, ImGui::GetFrameCount(), !ImGui::GetCurrentWindow()->Hidden);
    const float u = Widgets::unit();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + ModalRules::questionWrapWidth(viewport->WorkSize.x, u));
    ImGui::TextUnformatted(tr(prompt.message.c_str()));
    ImGui::PopTextWrapPos();
    ImGui::Spacing();
    ImGui::Spacing();
    int pressed = -1, focused = -1;
    std::vector<std::pair<ImGuiID, ImRect>> drawn;
    for (int i = 0; i < static_cast<int>(prompt.buttons.size()); ++i) {
        if (i > 0) ImGui::SameLine();
        const char* label = prompt.buttons[static_cast<size_t>(i)].label.c_str();
        const ImVec2 size(ModalRules::modalButtonWidth(Widgets::buttonWidth(label), u), 0.0f);
        if (opening && i == prompt.defaultButton) ImGui::SetKeyboardFocusHere();
        ImGui::PushID(i);
        const bool clicked = i == prompt.defaultButton ? Widgets::accentButton(label, size, Widgets::shadedAccentColors())
                                                       : ImGui::Button(trLabel(label), size);
        ImGui::PopID();
        if (clicked) pressed = i;
        if (ImGui::IsItemFocused()) focused = i;
        drawn.emplace_back(ImGui::GetItemID(), ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()));
    }
    const int choice =
        chooseModalButton(prompt, pressed, keysLive && enterPressed(), focused, keysLive && escapePressed());
    if (choice >= 0) ImGui::CloseCurrentPopup();
    else if (keysLive && tabPressed()) {
        const int next = tabbedButton(prompt, focused, ImGui::GetIO().KeyShift);
        if (next >= 0) focusButton(drawn[size_t(next)].first, drawn[size_t(next)].second);
    }
    ImGui::EndPopup();
    // After the popup ends: the action may queue the next question.
    if (choice >= 0) answerFrontPrompt(prompts, status, choice);
}

}  // namespace Modals
