/*
 * Connects the Turntable window to the export body. Each export button goes through startExport,
 * which finishes pending processing, refuses when texture results failed, checks the current frame
 * plan against the limits, asks for a path and queues a deferred action. That action calls runNow,
 * which takes the plan again from the settings at that later moment. runNow hands runExport a
 * renderer closure bound to the 3D view's renderer and orbit camera. The closure and the deferred
 * action hold panel, view and state by reference, so all three must outlive the queued job.
 */
#include "tools/turntable/turntable_panel.h"

#include <imgui.h>

#include <algorithm>

#include "app/state/app_state.h"
#include "app/jobs/deferred_actions.h"
#include "app/jobs/failed_results.h"
#include "app/state/status_prompts.h"
#include "platform/text.h"
#include "ui/model_view.h"
#include "ui/retro_preview_renderer.h"
#include "ui/widgets.h"

namespace TurntablePanelUi {

namespace {

// The window size is read from the view on every call, so the plan taken at click time and the one
// taken when the job runs can differ if the view or the settings changed in between.
TurntableExports::FramePlan currentPlan(const TurntablePanel& panel, const ModelViewPanel& view,
                                        const AppState& state) {
    return TurntableExports::framePlan(panel.settings, state.retroPreview, view.viewWidth, view.viewHeight);
}

// The closure keeps references, not copies: the background choice, document and camera are read
// when the renderer is called, not when it is made.
TurntableExports::FrameRenderer rendererFor(const TurntableSettings& settings, ModelViewPanel& view,
                                            AppState& state) {
    return [&settings, &view, &state](int width, int height, int frames) {
        // The shader is loaded only when neither the shader nor the white texture exists yet, so
        // an export before the 3D view has drawn still has a renderer to use.
        if (!view.renderer.shaderBuilt && !view.renderer.whiteTexture)
            RetroPreviewRenderer::loadShader(view.renderer);
        // Only the Light background counts as light; every other background value renders as not
        // light.
        const bool light = state.previewOptions.background == PreviewBackground::Light;
        return RetroPreviewRenderer::renderTurntableFrames(
            view.renderer, state.document, state.retroPreview, state.services, view.orbit,
            {width, height, frames, settings.transparentBackground, settings.includeGrid, light});
    };
}

// Shared by the deferred export and the write entry points; the result is runExport's, true only
// when everything was written.
bool runNow(TurntablePanel& panel, ModelViewPanel& view, AppState& state, TurntableExport kind,
            const std::string& path) {
    return TurntableExports::runExport(exportRefs(state), kind, panel.settings, currentPlan(panel, view, state), path,
                                       rendererFor(panel.settings, view, state));
}

// The order matters: processing is finished first so that refuseExport and the limit check see the
// final texture results.
void startExport(TurntablePanel& panel, ModelViewPanel& view, AppState& state, TurntableExport kind) {
    // The finishing service is optional and is skipped when unset.
    if (state.services.finishProcessing) state.services.finishProcessing();
    // The model is drawn with every texture's result.
    if (FailedResults::refuseExport(state.document, state.status)) return;
    // An early warning before the dialog opens; runExport checks again with the plan it actually
    // uses. Example: 1024 x 1024 with 48 frames is 50,331,648 pixels, above the 33,554,432 total,
    // so only the warning appears.
    if (!TurntableExports::withinLimits(kind, currentPlan(panel, view, state), panel.settings.sheetColumns)) {
        setStatus(state.status, TurntableExports::limitMessage(kind), StatusKind::Warning);
        return;
    }
    const TurntableExports::Dialog& dialog = TurntableExports::dialog(kind);
    // With no dialog service, or a cancelled dialog, the result is empty and the next line returns
    // without any status message.
    const std::string chosen =
        state.services.exportSaveDialog
            ? state.services.exportSaveDialog(dialog.title,
                                              TurntableExports::defaultFileName(state.document.filePath, kind),
                                              dialog.patterns, dialog.description)
            : std::string();
    if (chosen.empty()) return;
    // The kind's extension is added only when the chosen path has none.
    const std::string path = TurntableExports::withDefaultExtension(chosen, kind);
    // Kind and path are captured by value, so later edits to the path do not reach the job.
    deferNamedAction(state, "Exporting the turntable", [&panel, &view, &state, kind, path] {
        runNow(panel, view, state, kind, path);
    });
}

// The push and pop of the disabled text colour must stay paired, or the colour leaks into later
// widgets.
void dimWrapped(const std::string& text) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextWrapped("%s", text.c_str());
    ImGui::PopStyleColor();
}

// The label sits at a fixed offset and the field fills the rest of the row; zero step sizes hide
// the plus and minus buttons. The value is written directly, and the caller clamps it afterwards.
void sizeField(const char* label, const char* id, int& value) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(tr(label));
    ImGui::SameLine(Widgets::units(110.0f));
    ImGui::SetNextItemWidth(-1.0f);
    ImGui::InputInt(id, &value, 0, 0);
}

// The open flag is copied so the close button can write to it, and it is written back to the
// window state on every exit path.
void drawWindow(TurntablePanel& panel, ModelViewPanel& view, AppState& state) {
    Widgets::setNextWindowDefaultRect(330.0f, 720.0f);
    bool open = state.windows.turntableOpen;
    if (!ImGui::Begin(trLabel("Turntable###Turntable"), &open)) {
        ImGui::End();
        state.windows.turntableOpen = open;
        return;
    }
    if (!state.document.model) {
        dimWrapped(tr("Open a model first."));
        ImGui::End();
        state.windows.turntableOpen = open;
        return;
    }
    TurntableSettings& settings = panel.settings;
    const bool lowRes = state.retroPreview.lowResFramebuffer;
    // While the low-resolution render is on, frameSize ignores these fields, so they are disabled
    // and the size in use is shown below them instead.
    ImGui::BeginDisabled(lowRes);
    sizeField("Width", "##turnw", settings.turntableWidth);
    sizeField("Height", "##turnh", settings.turntableHeight);
    // Clamped every frame after both fields, so a typed value outside the range is pulled back at
    // once: 5 becomes 16 and 20000 becomes 16384.
    TurntableRules::clampSize(settings);
    ImGui::EndDisabled();
    if (lowRes) {
        const TurntableExports::FramePlan plan = currentPlan(panel, view, state);
        dimWrapped(formatText("Size from Low-res render: %d x %d", plan.width, plan.height));
    }
    Widgets::sliderRow("Frames", settings.turntableFrames, 8, 48, 18, "%d",
                       "8 frames name the sheet's sprites S, SE, E and so on. Start from the Front view.");
    Widgets::sliderRow("FPS", settings.turntableFps, 6, 24, 12, "%d", nullptr);
    Widgets::sliderRow("Columns", settings.sheetColumns, 2, 8, 6, "%d", "Columns in the sheet.");
    Widgets::checkboxRow("Transparent", settings.transparentBackground, nullptr);
    Widgets::checkboxRow("Include grid", settings.includeGrid, nullptr);
    if (ImGui::Button(trLabel("Export GIF..."))) exportGif(panel, view, state);
    // The next button stays on the same row only when its full width still fits.
    Widgets::sameLineIfFits(Widgets::buttonWidth("Export APNG..."));
    if (ImGui::Button(trLabel("Export APNG..."))) exportApng(panel, view, state);
    Widgets::sameLineIfFits(Widgets::buttonWidth("Export Sheet..."));
    if (ImGui::Button(trLabel("Export Sheet..."))) exportSheet(panel, view, state);
    // The direction-sheet section is drawn inside the same window, below the export buttons.
    DirectionSheet::drawSection(view, exportRefs(state), panel.sheetSection, panel.directionSheet);
    ImGui::End();
    state.windows.turntableOpen = open;
}

}  // namespace

// The sheet job is polled before the open check, so it keeps advancing while the window is closed;
// it is also told whether the window is open.
void draw(TurntablePanel& panel, ModelViewPanel& view, AppState& state) {
    DirectionSheet::poll(view, state.document, state.retroPreview, exportRefs(state), panel.directionSheet,
                         state.windows.turntableOpen);
    if (!state.windows.turntableOpen) return;
    drawWindow(panel, view, state);
}

// Busy in every phase except Idle.
bool busy(const TurntablePanel& panel) { return panel.directionSheet.phase != DirectionSheetPhase::Idle; }

void shutdown(TurntablePanel& panel, ModelViewPanel& view) { DirectionSheet::clearJob(view, panel.directionSheet); }

// The three buttons differ only in the kind passed to startExport.
void exportGif(TurntablePanel& panel, ModelViewPanel& view, AppState& state) {
    startExport(panel, view, state, TurntableExport::Gif);
}
void exportApng(TurntablePanel& panel, ModelViewPanel& view, AppState& state) {
    startExport(panel, view, state, TurntableExport::Apng);
}
void exportSheet(TurntablePanel& panel, ModelViewPanel& view, AppState& state) {
    startExport(panel, view, state, TurntableExport::Sheet);
}

// The GIF and APNG bodies discard runExport's result; only the sheet body returns it.
void writeGif(TurntablePanel& panel, ModelViewPanel& view, AppState& state, const std::string& path) {
    runNow(panel, view, state, TurntableExport::Gif, path);
}
void writeApng(TurntablePanel& panel, ModelViewPanel& view, AppState& state, const std::string& path) {
    runNow(panel, view, state, TurntableExport::Apng, path);
}
bool writeSheet(TurntablePanel& panel, ModelViewPanel& view, AppState& state, const std::string& path) {
    return runNow(panel, view, state, TurntableExport::Sheet, path);
}

}  // namespace TurntablePanelUi
