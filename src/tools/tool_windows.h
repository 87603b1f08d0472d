// The floating tool windows (Batch, GIF Export, Turntable, palettes, looks,
// Image Tools, Histogram). Each keeps its state in a record of its own
// folder; `ToolWindows` holds one of each for the program's run, and its
// hooks put them into the main window's frame.
#pragma once

#include "app/application.h"
#include "tools/palettes/palette_library_panel.h"

struct ToolWindows {
    PaletteLibraryPanel palettes;
};

namespace ToolWindowsUi {

// Once per frame, inside the main window's frame, before its modals.
void draw(ToolWindows& tools, Application& app);
// Work of a tool window that must keep the window awake.
bool busy(const ToolWindows& tools, const Application& app);
// Before the UI back end goes: workers stopped, GPU textures released.
void shutdown(ToolWindows& tools, Application& app);

// The main window's hooks with the tool windows in them; main installs these.
UiLayerHooks hooks();

}  // namespace ToolWindowsUi
