#include "tools/tool_windows.h"

#include <memory>

#include "ui/main_ui.h"

namespace ToolWindowsUi {

void draw(ToolWindows& tools, Application& app) {
    if (app.state.windows.gifExportOpen)
        GifExportPanel::draw(tools.gifExport, app.state, app.paletteLibrary, app.undoHistory);
    else GifExportPanel::updateHidden(tools.gifExport);
}

bool busy(const ToolWindows& tools, const Application& app) {
    // An open window plays its preview.
    return GifExportPanel::busy(tools.gifExport) || app.state.windows.gifExportOpen;
}

void shutdown(ToolWindows& tools, Application& app) { GifExportPanel::shutdown(tools.gifExport); }

UiLayerHooks hooks() {
    auto tools = std::make_shared<ToolWindows>();
    UiLayerHooks toolHooks;
    toolHooks.draw = [tools](Application& app) { draw(*tools, app); };
    toolHooks.busy = [tools](const Application& app) { return busy(*tools, app); };
    toolHooks.shutdown = [tools](Application& app) { shutdown(*tools, app); };
    return MainUi::hooks(std::move(toolHooks));
}

}  // namespace ToolWindowsUi
