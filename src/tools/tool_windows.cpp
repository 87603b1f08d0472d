#include "tools/tool_windows.h"

#include <memory>

#include "ui/main_ui.h"

namespace ToolWindowsUi {

void draw(ToolWindows& tools, Application& app) {}

bool busy(const ToolWindows& tools, const Application& app) { return false; }

void shutdown(ToolWindows& tools, Application& app) {}

UiLayerHooks hooks() {
    auto tools = std::make_shared<ToolWindows>();
    UiLayerHooks toolHooks;
    toolHooks.draw = [tools](Application& app) { draw(*tools, app); };
    toolHooks.busy = [tools](const Application& app) { return busy(*tools, app); };
    toolHooks.shutdown = [tools](Application& app) { shutdown(*tools, app); };
    return MainUi::hooks(std::move(toolHooks));
}

}  // namespace ToolWindowsUi
