#include "tools/tool_windows.h"

#include <memory>

#include "tools/batch/batch_rules_window.h"
#include "tools/batch/batch_window.h"
#include "ui/main_ui.h"

namespace ToolWindowsUi {

void draw(ToolWindows& tools, Application& app) {
    BatchWindow::draw(tools.batch, app);
    BatchRulesWindow::draw(tools.batchRules, app);
}

bool busy(const ToolWindows& tools, const Application& app) { return BatchWindow::busy(tools.batch); }

void shutdown(ToolWindows& tools, Application& app) { BatchWindow::shutdown(tools.batch); }

UiLayerHooks hooks() {
    auto tools = std::make_shared<ToolWindows>();
    UiLayerHooks toolHooks;
    toolHooks.draw = [tools](Application& app) { draw(*tools, app); };
    toolHooks.busy = [tools](const Application& app) { return busy(*tools, app); };
    toolHooks.shutdown = [tools](Application& app) { shutdown(*tools, app); };
    return MainUi::hooks(std::move(toolHooks));
}

}  // namespace ToolWindowsUi
