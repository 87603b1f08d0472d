// The Batch Rules window drawn with ImGui over its editor record and the
// rule logic (batch_rules_panel.h, batch_rules.h).
#pragma once

#include "tools/batch/batch_rules_panel.h"

struct Application;

namespace BatchRulesWindow {

void draw(BatchRulesPanel& panel, Application& app);

}  // namespace BatchRulesWindow
