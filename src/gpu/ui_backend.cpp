/*
 * Owns the single Dear ImGui context on the GLFW window and wraps the calls the application makes
 * on it each frame. A file-scope flag set by a successful init and cleared by shutdown turns most
 * entry points into no-ops before init or after a failed one; newFrame and render are not guarded
 * and need init to have succeeded. Mouse-button forwarding sits in front of the previously
 * installed GLFW callback, setting the pointer position before chaining to it. The layout text
 * passes only through memory.
 */
#include "gpu/ui_backend.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "gpu/ui_fonts.h"
#include "gpu/window.h"

namespace {
// True only between a successful init and shutdown.
bool active = false;
// The callback replaced by installMouseButtonForwarding, called after ours.
GLFWmousebuttonfun previousMouseButton = nullptr;

void mouseButtonCallback(GLFWwindow* window, int button, int action, int mods) {
    UiBackend::forwardMouseButton(window, button, action, mods);
}
}  // namespace

namespace UiBackend {

bool init() {
    // A second init keeps the existing context instead of creating another.
    if (active) return true;
    auto* window = static_cast<GLFWwindow*>(Window::nativeHandle());
    if (!window) return false;
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavNoCaptureKeyboard;
    io.ConfigWindowsMoveFromTitleBarOnly = true;
    // The layout is read and written by the program through the safe writer.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    UiFonts::buildUiFonts();
    // Our input callbacks are installed already; the back end chains to them,
    // so a press and release within one frame still reaches the layer.
    if (!ImGui_ImplGlfw_InitForOpenGL(window, true) || !ImGui_ImplOpenGL3_Init("#version 330")) {
        // On a back-end failure the context is destroyed and active stays false.
        ImGui::DestroyContext();
        return false;
    }
    active = true;
    return true;
}

bool isActive() { return active; }

void loadLayout(const std::string& iniText) {
    if (active) ImGui::LoadIniSettingsFromMemory(iniText.data(), iniText.size());
}

void newFrame() {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
}

void render() {
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

bool wantsLayoutSave() { return active && ImGui::GetIO().WantSaveIniSettings; }

std::string saveLayout() {
    if (!active) return {};
    size_t size = 0;
    const char* text = ImGui::SaveIniSettingsToMemory(&size);
    // Cleared here so wantsLayoutSave stays false until the layer marks the layout changed again.
    ImGui::GetIO().WantSaveIniSettings = false;
    return std::string(text, size);
}

bool wantsTextInput() { return active && ImGui::GetIO().WantTextInput; }

bool anyItemActive() { return active && ImGui::IsAnyItemActive(); }

PopupFacts popupFacts() {
    PopupFacts facts;
    if (!active) return facts;
    // Reads the internal context: any popup on the open stack counts as open, and one whose window
    // carries the Modal flag counts as modal.
    const ImGuiContext& g = *GImGui;
    facts.anyOpen = !g.OpenPopupStack.empty();
    for (const ImGuiPopupData& popup : g.OpenPopupStack)
        if (popup.Window && (popup.Window->Flags & ImGuiWindowFlags_Modal)) facts.modalOpen = true;
    return facts;
}

void closeTopModalPopup() {
    if (!active) return;
    const ImGuiContext& g = *GImGui;
    // Searching from the top finds the highest modal; closing to its level also closes every popup
    // above it.
    for (int i = g.OpenPopupStack.Size - 1; i >= 0; --i) {
        const ImGuiWindow* popup = g.OpenPopupStack[i].Window;
        if (popup && (popup->Flags & ImGuiWindowFlags_Modal)) {
            ImGui::ClosePopupToLevel(i, true);
            return;
        }
    }
}

void hideNavCursor() {
    if (active) GImGui->NavDisableHighlight = true;
}

void installMouseButtonForwarding() {
    auto* window = static_cast<GLFWwindow*>(Window::nativeHandle());
    if (!window) return;
    // The returned previous callback is kept for chaining.
    previousMouseButton = glfwSetMouseButtonCallback(window, mouseButtonCallback);
}

void forwardMouseButton(void* nativeWindow, int button, int action, int mods) {
    auto* window = static_cast<GLFWwindow*>(nativeWindow);
    // The context check, not the active flag, gates this, and buttons outside 0..4 only reach the
    // previous callback.
    if (ImGui::GetCurrentContext() && button >= 0 && button <= 4) {
        double x = 0.0, y = 0.0;
        glfwGetCursorPos(window, &x, &y);
        // The pointer position is cut to whole pixels.
        ImGui::GetIO().MousePos = ImVec2(float(int(x)), float(int(y)));
        // This back end latches the press itself until the next frame, so a
        // release in the same frame still makes a click.
    }
    if (previousMouseButton) previousMouseButton(window, button, action, mods);
}

void shutdown() {
    if (!active) return;
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    // Cleared so forwarding stops chaining after shutdown.
    previousMouseButton = nullptr;
    active = false;
}

}  // namespace UiBackend
