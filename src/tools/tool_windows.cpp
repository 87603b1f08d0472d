/*
 * Runs the floating tool windows each frame, reports whether any of them still has work, and tears
 * them down in a set order. `hooks` creates a single `ToolWindows` and gives it to the main window
 * through lambdas that all capture the same shared pointer. Draw, busy, shutdown and the Settings
 * palette block therefore act on the same instance.
 */
#include "tools/tool_windows.h"

#include <memory>

#include "tools/batch/batch_rules_window.h"
#include "tools/batch/batch_window.h"
#include "tools/looks/look_sheet_export.h"
#include "tools/palettes/palette_library_panel_ui.h"

namespace ToolWindowsUi {

void draw(ToolWindows& tools, Application& app, const MainUi::ToolFrame& frame) {
    BatchWindow::draw(tools.batch, app);
    BatchRulesWindow::draw(tools.batchRules, app);
    // The request flag is cleared before the export runs, so one request gives one sheet.
    if (app.state.requests.lookSheetRequested) {
        app.state.requests.lookSheetRequested = false;
        LookSheetExport::exportSheet(exportRefs(app.state), app.paletteLibrary, app.jobs.blueNoise);
    }
    LookGallery::update(tools.looks, frame.looks, app);
    OpenContext context = app.openContext();
    // Pending preview, commit and local-image results are applied before the window draws, so the
    // draw shows them in the same frame.
    tools.imageTools.applyPreview();
    tools.imageTools.applyCommit(context);
    tools.imageTools.applyLocalImage(app.state.status);
    tools.imageTools.draw(app.state);
    if (app.state.windows.histogramOpen)
        HistogramPanel::draw(tools.histogram, app.state.windows.histogramOpen, app.state.document);
    // A closed GIF Export window is still updated every frame through `updateHidden`.
    if (app.state.windows.gifExportOpen)
        GifExportPanel::draw(tools.gifExport, app.state, app.paletteLibrary, app.undoHistory);
    else GifExportPanel::updateHidden(tools.gifExport, app.state, app.paletteLibrary);
    TurntablePanelUi::draw(tools.turntable, frame.modelView, app.state);
    PaletteLibraryPanelUi::update(tools.palettes, app.state, app.paletteLibrary, app.undoHistory);
}

bool busy(const ToolWindows& tools, const Application& app) {
    // An open GIF Export window plays its preview.
    return BatchWindow::busy(tools.batch) || LookThumbnails::busy(tools.looks.thumbnails) || tools.imageTools.busy() ||
           GifExportPanel::busy(tools.gifExport) || app.state.windows.gifExportOpen ||
           TurntablePanelUi::busy(tools.turntable) || PaletteLibraryPanels::fromImageRunning(tools.palettes);
}

void shutdown(ToolWindows& tools, Application& app, ModelViewPanel& modelView) {
    BatchWindow::shutdown(tools.batch);
    LookGallery::shutdown(tools.looks);
    tools.imageTools.shutdown();
    FocusedTools::release(app.state.focusedTool, ToolId::ImageTools);
    GifExportPanel::shutdown(tools.gifExport);
    TurntablePanelUi::shutdown(tools.turntable, modelView);
    PaletteEditors::close(tools.palettes.editor, app.state.focusedTool, app.state.livePreviewView);
    FocusedTools::removeQuitQuestion(app.state.focusedTool, ToolId::Palettes);
    // `valid()` guards the wait, because a task that was never started has nothing to wait on.
    // Waiting here lets a running palette-from-image job finish before the tool state is
    // destroyed.
    if (tools.palettes.fromImageTask.valid()) tools.palettes.fromImageTask.wait();
}

UiLayerHooks hooks() {
    // Shared ownership lets every hook lambda below reach the same tool state.
    auto tools = std::make_shared<ToolWindows>();
    MainUi::ToolHooks toolHooks;
    toolHooks.draw = [tools](Application& app, const MainUi::ToolFrame& frame) { draw(*tools, app, frame); };
    toolHooks.busy = [tools](const Application& app) { return busy(*tools, app); };
    toolHooks.shutdown = [tools](Application& app, ModelViewPanel& modelView) { shutdown(*tools, app, modelView); };
    // The palette library's block in the Settings window.
    auto paletteBlock = [tools](Application& app, float listHeight) {
        return PaletteLibraryPanelUi::draw(tools->palettes, app.state, app.paletteLibrary, app.undoHistory,
                                           listHeight);
    };
    return MainUi::hooks(std::move(toolHooks), std::move(paletteBlock));
}

}  // namespace ToolWindowsUi
