// The Turntable window: the open model rendered from evenly spaced azimuths
// and exported as a GIF, an APNG or a sprite sheet with its JSON, and under
// it the direction-sheet section. The window keeps its settings and the
// running sheet job; it borrows the 3D view's camera and renderer.
#pragma once

#include "tools/turntable/direction_sheet_job.h"
#include "tools/turntable/turntable_exports.h"

struct AppState;
struct ModelViewPanel;

struct TurntablePanel {
    TurntableSettings settings;          // kept for the program's run, stored in no file
    DirectionSheetSection sheetSection;  // the direction-sheet section's choices
    DirectionSheetJob directionSheet;
};

namespace TurntablePanelUi {

// Once per frame: advances a sheet job, then draws the window while it is
// open. The 3D view lends its camera and renderer.
void draw(TurntablePanel& panel, ModelViewPanel& view, AppState& state);
// A sheet job renders over frames: keep the window awake.
bool busy(const TurntablePanel& panel);
// Before the 3D view releases its renderer.
void shutdown(TurntablePanel& panel, ModelViewPanel& view);

// The three buttons: check the limits, ask for a path and queue the job.
void exportGif(TurntablePanel& panel, ModelViewPanel& view, AppState& state);
void exportApng(TurntablePanel& panel, ModelViewPanel& view, AppState& state);
void exportSheet(TurntablePanel& panel, ModelViewPanel& view, AppState& state);
// The job bodies, run from the deferred action with the settings as they
// are then.
void writeGif(TurntablePanel& panel, ModelViewPanel& view, AppState& state, const std::string& path);
void writeApng(TurntablePanel& panel, ModelViewPanel& view, AppState& state, const std::string& path);
bool writeSheet(TurntablePanel& panel, ModelViewPanel& view, AppState& state, const std::string& path);

}  // namespace TurntablePanelUi
