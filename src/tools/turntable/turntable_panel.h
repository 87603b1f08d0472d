// The Turntable window: the open model rendered from evenly spaced azimuths
// and exported as a GIF, an APNG or a sprite sheet with its JSON, and under
// it the direction-sheet section. Its settings are kept in the 3D view's
// record (they use its camera); the window holds the running sheet job.
#pragma once

#include "tools/turntable/direction_sheet_job.h"
#include "tools/turntable/turntable_exports.h"

struct AppState;
struct ModelViewPanel;

struct TurntablePanel {
    DirectionSheetJob directionSheet;
};

namespace TurntablePanelUi {

// Once per frame: advances a sheet job, then draws the window while it is
// open. `view` is null when there is no 3D view (nothing to do then).
void draw(TurntablePanel& panel, ModelViewPanel* view, AppState& state);
// A sheet job renders over frames: keep the window awake.
bool busy(const TurntablePanel& panel);
// Before the 3D view releases its renderer.
void shutdown(TurntablePanel& panel, ModelViewPanel* view);

// The three buttons: check the limits, ask for a path and queue the job.
void exportGif(ModelViewPanel& view, AppState& state);
void exportApng(ModelViewPanel& view, AppState& state);
void exportSheet(ModelViewPanel& view, AppState& state);
// The job bodies, run from the deferred action with the settings as they
// are then.
void writeGif(ModelViewPanel& view, AppState& state, const std::string& path);
void writeApng(ModelViewPanel& view, AppState& state, const std::string& path);
bool writeSheet(ModelViewPanel& view, AppState& state, const std::string& path);

}  // namespace TurntablePanelUi
