// The floating tool windows (Batch, GIF Export, Turntable, palettes, looks,
// Image Tools, Histogram). Each keeps its state in a record of its own
// folder; `ToolWindows` holds one of each for the program's run, and its
// hooks put them into the main window's frame, which lends them the 3D
// view and the Looks section's state as arguments.
#pragma once

#include "app/application.h"
#include "tools/batch/batch_panel.h"
#include "tools/batch/batch_rules_panel.h"
#include "tools/gif_export/gif_export_panel.h"
#include "tools/histogram/histogram_panel.h"
#include "tools/image_tools/rip_panel.h"
#include "tools/looks/look_gallery.h"
#include "tools/palettes/palette_library_panel.h"
#include "tools/turntable/turntable_panel.h"
#include "ui/main_ui.h"

struct ToolWindows {
    BatchPanel batch;
    BatchRulesPanel batchRules;
    LookGalleryState looks;
    HistogramPanel histogram;
    RipPanel imageTools;
    GifExportPanelState gifExport;
    TurntablePanel turntable;
    PaletteLibraryPanel palettes;
};

namespace ToolWindowsUi {

// Once per frame, inside the main window's frame, before its modals.
void draw(ToolWindows& tools, Application& app, const MainUi::ToolFrame& frame);
// Work of a tool window that must keep the window awake.
bool busy(const ToolWindows& tools, const Application& app);
// Before the UI back end goes and before the 3D view releases its renderer:
// workers stopped, GPU textures released.
void shutdown(ToolWindows& tools, Application& app, ModelViewPanel& modelView);

// The main window's hooks with the tool windows in them; main installs these.
UiLayerHooks hooks();

}  // namespace ToolWindowsUi
