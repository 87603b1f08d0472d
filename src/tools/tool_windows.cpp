#include "tools/tool_windows.h"

#include <memory>

#include "ui/main_ui.h"

namespace ToolWindowsUi {

void draw(ToolWindows& tools, Application& app) {
    TurntablePanelUi::draw(tools.turntable, MainUi::modelViewPanel(), app.state);
}

bool busy(const ToolWindows& tools, const Application& app) { return TurntablePanelUi::busy(tools.turntable); }

void shutdown(ToolWindows& tools, Application& app) {
    TurntablePanelUi::shutdown(tools.turntable, MainUi::modelViewPanel());
}

UiLayerHooks hooks() {
    auto tools = std::make_shared<ToolWindows>();
    UiLayerHooks toolHooks;
    toolHooks.draw = [tools](Application& app) { draw(*tools, app); };
    toolHooks.busy = [tools](const Application& app) { return busy(*tools, app); };
    toolHooks.shutdown = [tools](Application& app) { shutdown(*tools, app); };
    return MainUi::hooks(std::move(toolHooks));
}

}  // namespace ToolWindowsUi
