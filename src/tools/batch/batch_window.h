// The Batch window drawn with ImGui: it reads the window's record and calls
// the logic of batch_panel.h. Its draw runs every frame, also while the
// window is closed, because it polls the running batch and takes the images
// the application hands over.
#pragma once

#include "tools/batch/batch_panel.h"

struct Application;

namespace BatchWindow {

void draw(BatchPanel& panel, Application& app);

// Keeps the window drawing while a batch runs.
bool busy(const BatchPanel& panel);

// Stops a running batch; while it still runs the main window is hidden and
// the batch waited for. Its result is dropped.
void shutdown(BatchPanel& panel);

// The application's isBatchRunning and cancelBatch hooks, over this panel.
void installHooks(BatchPanel& panel, Application& app);

}  // namespace BatchWindow
