/*
 * Draws the main window's frame and builds the hooks that own its record. drawMainUi runs in a
 * fixed order: UI scale, menu bar, hovered-view note, focus view, then the host window, which runs
 * the layout check and starts the dock frame with the list of docked windows. After that come each
 * shown window, the GIF export and focus requests, the tool windows, the status bar and the
 * modals, and DockHostUi::endFrame closes the frame last. hooks puts one UiPanels in a shared_ptr
 * that its setup, draw, busy and shutdown closures all hold.
 */
#include "ui/main_ui.h"

#include <algorithm>
#include <imgui.h>

#include <imgui_internal.h>
#include <memory>
#include <string>
#include <vector>

#include "app/view/focus_view.h"
#include "app/view/frame_rules.h"
#include "app/document/open_files.h"
#include "app/open_by_type.h"
#include "app/project/project_flows.h"
#include "app/document/replace_image.h"
#include "app/state/status_prompts.h"
#include "app/settings/themes.h"
#include "app/view/ui_scale.h"
#include "ui/dock_host.h"
#include "ui/image_view.h"
#include "ui/modals.h"
#include "ui/status_bar.h"
#include "ui/ui_panels.h"
#include "ui/widgets.h"
#include "ui/main_menu_bar.h"
#include "app/input/shortcuts.h"
#include "gpu/window.h"

namespace {

constexpr const char* hostWindow = "DockSpace";

// Dear ImGui's work area of the main viewport, which leaves out the space the main menu bar takes.
DockLayout::Rect workArea() {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    return {viewport->WorkPos.x, viewport->WorkPos.y, viewport->WorkSize.x, viewport->WorkSize.y};
}

// Child, tooltip and popup windows are skipped; every other live window gets the size and position
// UiScale::rescaleWindow computes inside the work area. Saved settings are then scaled only for
// windows that are not live, because live ones were just set directly. MarkIniSettingsDirty makes
// the new sizes get written out.
void rescaleWindows(float factor) {
    ImGuiContext& g = *GImGui;
    const DockLayout::Rect work = workArea();
    for (ImGuiWindow* window : g.Windows) {
        if (window->Flags & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Tooltip | ImGuiWindowFlags_Popup)) continue;
        const DockLayout::Rect now{window->Pos.x, window->Pos.y, window->Size.x, window->Size.y};
        const DockLayout::Rect next = UiScale::rescaleWindow(now, factor, work);
        ImGui::SetWindowSize(window, ImVec2(next.width, next.height), ImGuiCond_Always);
        ImGui::SetWindowPos(window, ImVec2(next.x, next.y), ImGuiCond_Always);
    }
    for (ImGuiWindowSettings* saved = g.SettingsWindows.begin(); saved; saved = g.SettingsWindows.next_chunk(saved)) {
        if (ImGui::FindWindowByID(saved->ID)) continue;
        // ImVec2ih stores shorts, so the scaled sizes are narrowed to short.
        saved->Size = ImVec2ih(short(UiScale::scaleSavedSize(saved->Size.x, factor)),
                               short(UiScale::scaleSavedSize(saved->Size.y, factor)));
    }
    ImGui::MarkIniSettingsDirty();
}

// Goes by the root window's name, so hovering a child of the image or model window counts.
// Hovering any other window leaves lastHoveredImage as it was for FocusView::serve.
void noteHoveredView(UiPanels& panels) {
    const ImGuiWindow* hovered = GImGui->HoveredWindow;
    if (!hovered) return;
    const std::string_view name = hovered->RootWindow->Name;
    if (name == DockLayout::imageWindow) panels.lastHoveredImage = true;
    if (name == DockLayout::modelWindow) panels.lastHoveredImage = false;
}

// The closures capture app by reference and must not outlive it. Both openAsset and openProject go
// through app.openFile.
ImageView::Openers imageViewOpeners(Application& app) {
    ImageView::Openers openers;
    openers.openWithDialog = [&app] {
        OpenContext context = app.openContext();
        openAssetWithDialog(context);
    };
    openers.openAsset = [&app](const std::string& path) { app.openFile(path); };
    openers.openProject = [&app](const std::string& path) { app.openFile(path); };
    return openers;
}

// The zero padding is pushed only around beginWindow, so it applies to this window and not to its
// contents. drawContents runs even when the window did not begin and gets that as `open`, but
// endWindow runs only when it did.
void drawImageWindow(UiPanels& panels, Application& app) {
    ImageViewUi::makeCheckerTexture(panels.imageView);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    const bool open = DockHostUi::beginWindow(panels.dock, DockLayout::imageWindow, ImageViewUi::windowFlags);
    ImGui::PopStyleVar();
    ImageViewUi::drawContents(panels.imageView, app.state, app.recentFiles, imageViewOpeners(app), open);
    if (open) DockHostUi::endWindow();
}

void drawSettingsWindow(UiPanels& panels, Application& app) {
    if (!DockHostUi::beginWindow(panels.dock, DockLayout::settingsWindow)) return;
    // The palette block is bound to app only for this call and cleared again at 119, so the
    // settings panel never keeps a closure holding these references between frames.
    if (panels.paletteBlock)
        panels.settings.paletteBlock = [&panels, &app](float height) { return panels.paletteBlock(app, height); };
    SettingsPanelUi::drawContents(panels.settings, app.state, app.paletteLibrary, app.presetStore, app.undoHistory);
    panels.settings.paletteBlock = nullptr;
    DockHostUi::endWindow();
}

// The host of the columns: the work area above the status bar. The layout
// check runs inside it, then the tab strips and dividers.
void drawHost(UiPanels& panels, AppState& state, const FrameRules::ShownWindows& shown, const DockLayout::Rect& area) {
    ImGui::SetNextWindowPos(ImVec2(area.x, area.y));
    ImGui::SetNextWindowSize(ImVec2(area.width, area.height));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                             ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBackground |
                             ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNavFocus |
                             ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar;
    const bool modelAlone = panels.focusMode == FocusView::ModelAlone;
    // In model-alone mode the host takes no mouse input, leaving it to the model window drawn over
    // the same area.
    if (modelAlone) flags |= ImGuiWindowFlags_NoMouseInputs;
    ImGui::Begin(hostWindow, nullptr, flags);
    ImGui::PopStyleVar(3);
    // LayoutCheck::run updates the flags in `check`, which are copied back into panels at 146 and
    // 147.
    LayoutCheck::Flags check{panels.layoutStarted, panels.layoutRebuildPending};
    // When the check asks for it, the default layout is rebuilt for this area and font size;
    // otherwise the dock follows the area's current size.
    if (LayoutCheck::run(state.windows, state.requests, check, DockHostUi::savedLayoutKeepable(panels.dock))) {
        panels.dock.area = area;
        DockHostUi::buildDefault(panels.dock, area.width, area.height, ImGui::GetFontSize());
    } else {
        DockHostUi::followDockSpace(panels.dock, area.width, area.height, ImGui::GetFontSize());
    }
    panels.layoutStarted = check.layoutStarted;
    panels.layoutRebuildPending = check.rebuildPending;
    // Empty in model-alone mode; otherwise the order is model, image, textures, settings, each
    // only if shown.
    std::vector<std::string> docked;
    if (!modelAlone) {
        if (shown.model) docked.emplace_back(DockLayout::modelWindow);
        if (shown.image) docked.emplace_back(DockLayout::imageWindow);
        if (shown.textures) docked.emplace_back(DockLayout::texturesWindow);
        if (shown.settings) docked.emplace_back(DockLayout::settingsWindow);
    }
    DockHostUi::beginFrame(panels.dock, area, std::move(docked), modelAlone);
    ImGui::End();
}

void drawModelWindow(UiPanels& panels, AppState& state, bool focusMode, const DockLayout::Rect& area) {
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    const bool open = focusMode ? DockHostUi::beginAlone(DockLayout::modelWindow, area)
                                : DockHostUi::beginWindow(panels.dock, DockLayout::modelWindow);
    ImGui::PopStyleVar();
    // A window that did not begin clears the orbit's moving flag and the advancing flag, so a
    // hidden view does not keep reporting motion.
    if (!open) {
        panels.modelView.orbit.moving = false;
        panels.modelView.advancing = false;
        return;
    }
    ModelView::draw(panels.modelView, state, focusMode);
    DockHostUi::endWindow();
}

void drawTexturesWindow(UiPanels& panels, Application& app) {
    if (!DockHostUi::beginWindow(panels.dock, DockLayout::texturesWindow)) return;
    TexturesPanel::drawContents(panels.texturesPanel, textureEditRefs(app.state, app.undoHistory), app.state.services,
                                app.state.requests);
    DockHostUi::endWindow();
}

void serveFocusRequest(UiPanels& panels, AppState& state) {
    // A docked window that is a hidden tab counts as found, as it would
    // with docking: it becomes the visible tab and is focused when drawn.
    const auto exists = [&](const std::string& name) {
        return DockHostUi::isShown(panels.dock, name.c_str()) || ImGui::FindWindowByName(name.c_str()) != nullptr;
    };
    // stepFocusRequest decides whether the target is ready to be focused this frame.
    if (!FrameRules::stepFocusRequest(state.requests, panels.focusTarget, panels.focusAttempts, exists)) return;
    // selectWindow handles a docked window by making its tab visible; any other window is focused
    // through Dear ImGui. While focusTarget is non-empty, the busy hook reports true.
    if (!DockHostUi::selectWindow(panels.dock, panels.focusTarget.c_str()))
        ImGui::SetWindowFocus(panels.focusTarget.c_str());
    panels.focusTarget.clear();
}

}  // namespace

namespace MainUi {

void updateUiScale(UiPanels& panels, AppState& state) {
    const float content = Window::contentScale();
    // The content scale is passed for both of chooseScale's content arguments.
    const float chosen = UiScale::chooseScale(state.uiPreferences.scale, content, content);
    const UiScale::ScaleStep step = UiScale::decideScale(chosen, panels.appliedUiScale, state.requests.layoutPending);
    if (!step.changed) return;
    if (step.rescaleWindows) {
        // Rescaling windows also queues a layout rebuild, which keeps the busy hook true until the
        // layout check clears it.
        panels.layoutRebuildPending = true;
        rescaleWindows(step.factor);
    }
    panels.appliedUiScale = step.scale;
    // The theme scales its metrics and the font.
    Themes::currentUiScale() = step.scale;
    Themes::applyActiveTheme(state.theme);
    // The new font size holds from this frame on, not from the next window.
    ImGui::SetCurrentFont(ImGui::GetFont());
}

void drawMainUi(UiPanels& panels, Application& app, const DrawTools& drawTools) {
    AppState& state = app.state;
    updateUiScale(panels, state);
    MainMenuBar::draw(panels.menuBar, app);
    noteHoveredView(panels);
    FocusView::serve(state, panels.focusMode, panels.lastHoveredImage,
                     Shortcuts::actionLabel(Shortcuts::Action::FocusView));

    const float fontSize = ImGui::GetFontSize();
    DockLayout::Rect area = workArea();
    // The bottom 28 units are kept free for the status bar.
    area.height = std::max(0.0f, area.height - Widgets::units(28.0f));
    const FrameRules::ShownWindows shown = FrameRules::shownWindows(state.document, panels.focusMode);
    drawHost(panels, state, shown, area);

    ReplaceImage::pollReplacementImage(textureEditRefs(state, app.undoHistory), state.services);
    // Model-alone mode draws the model window over the whole area whether or not shown.model is
    // set.
    if (panels.focusMode == FocusView::ModelAlone) drawModelWindow(panels, state, true, area);
    else if (shown.model) drawModelWindow(panels, state, false, area);
    // These two requests last one frame: they are read only while the model view is hovered or
    // active, and are cleared here either way, so an unread request is dropped.
    state.requests.frameModelRequested = false;
    state.requests.autoRotateToggleRequested = false;
    if (shown.image) drawImageWindow(panels, app);
    if (shown.textures) drawTexturesWindow(panels, app);
    BudgetPanel::draw(panels.budgetPanel, state.document, state.activePaletteIndex, state.exportOptions,
                      state.retroPreview, state.windows.budgetOpen,
                      {panels.modelView.viewWidth, panels.modelView.viewHeight});
    if (shown.settings) drawSettingsWindow(panels, app);

    // The work area is read again for the GIF export request, after the windows have been drawn.
    const DockLayout::Rect work = workArea();
    FrameRules::serveGifExportRequest(state.windows, state.requests, work.width, work.height, fontSize);
    serveFocusRequest(panels, state);
    if (drawTools) drawTools(app, ToolFrame{panels.modelView, panels.settings.looks});
    // Before the modals: a window that first appears while a modal is open
    // must be one the modal blocks.
    StatusBar::draw(panels, state.document, state.exportOptions, state.status, state.prompts);
    Modals::drawBusyModal(state.progressOverlay, state.prompts);
    Modals::drawConfirmModal(state.prompts, state.status);
    DockHostUi::endFrame(panels.dock);
}

UiLayerHooks hooks(ToolHooks tools, std::function<bool(Application&, float)> paletteBlock) {
    // Each of the four closures holds a copy of this shared_ptr, so UiPanels lives as long as any
    // of the hooks.
    auto panels = std::make_shared<UiPanels>();
    panels->paletteBlock = std::move(paletteBlock);
    UiLayerHooks ui;
    ui.setup = [panels](Application&) { DockHostUi::registerSettingsHandler(panels->dock); };
    ui.draw = [panels, drawTools = tools.draw](Application& app) { drawMainUi(*panels, app, drawTools); };
    ui.busy = [panels, toolsBusy = tools.busy](const Application& app) {
        return panels->layoutRebuildPending || !panels->focusTarget.empty() || ModelView::busy(panels->modelView) ||
               (toolsBusy && toolsBusy(app));
    };
    // The tools shut down first because they borrow modelView; after that the image view and the
    // model view release their resources.
    ui.shutdown = [panels, shutdownTools = tools.shutdown](Application& app) {
        if (shutdownTools) shutdownTools(app, panels->modelView);
        ImageViewUi::release(panels->imageView);
        ModelView::release(panels->modelView);
    };
    return ui;
}

}  // namespace MainUi
