#include "tools/tool_windows.h"

#include <memory>

#include "ui/main_ui.h"

namespace ToolWindowsUi {

void draw(ToolWindows& tools, Application& app) {
    OpenContext context = app.openContext();
    tools.imageTools.applyPreview();
    tools.imageTools.applyCommit(context);
    tools.imageTools.applyLocalImage(app.state);
    tools.imageTools.draw(app.state);
    if (app.state.windows.histogramOpen) HistogramPanel::draw(tools.histogram, app.state);
}

bool busy(const ToolWindows& tools, const Application& app) { return tools.imageTools.busy(); }

void shutdown(ToolWindows& tools, Application& app) { tools.imageTools.shutdown(); }

UiLayerHooks hooks() {
    auto tools = std::make_shared<ToolWindows>();
    UiLayerHooks toolHooks;
    toolHooks.draw = [tools](Application& app) { draw(*tools, app); };
    toolHooks.busy = [tools](const Application& app) { return busy(*tools, app); };
    toolHooks.shutdown = [tools](Application& app) { shutdown(*tools, app); };
    return MainUi::hooks(std::move(toolHooks));
}

}  // namespace ToolWindowsUi
