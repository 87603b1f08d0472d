#include "tools/tool_windows.h"

#include <memory>

#include "tools/palettes/palette_library_panel_ui.h"
#include "ui/main_ui.h"

namespace ToolWindowsUi {

void draw(ToolWindows& tools, Application& app) {
    PaletteLibraryPanelUi::update(tools.palettes, app.state, app.paletteLibrary, app.undoHistory);
}

bool busy(const ToolWindows& tools, const Application& app) {
    return PaletteLibraryPanels::fromImageRunning(tools.palettes);
}

void shutdown(ToolWindows& tools, Application& app) {
    PaletteEditors::close(tools.palettes.editor, app.state);
    app.state.quitInterceptor = nullptr;
    if (tools.palettes.fromImageTask.valid()) tools.palettes.fromImageTask.wait();
}

UiLayerHooks hooks() {
    auto tools = std::make_shared<ToolWindows>();
    UiLayerHooks toolHooks;
    toolHooks.draw = [tools](Application& app) { draw(*tools, app); };
    toolHooks.busy = [tools](const Application& app) { return busy(*tools, app); };
    toolHooks.shutdown = [tools](Application& app) { shutdown(*tools, app); };
    // The palette library's block in the Settings window.
    auto paletteBlock = [tools](Application& app, float listHeight) {
        return PaletteLibraryPanelUi::draw(tools->palettes, app.state, app.paletteLibrary, app.undoHistory,
                                           listHeight);
    };
    return MainUi::hooks(std::move(toolHooks), std::move(paletteBlock));
}

}  // namespace ToolWindowsUi
