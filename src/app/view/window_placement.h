// Where start-up puts the window: at its saved corner when that corner still
// lies on a connected monitor, then maximised when it was. Pure, so the rule
// is checked without a window; the caller queries the monitors and moves the
// window.
#pragma once

#include <vector>

#include "gpu/window.h"
#include "persist/app_settings.h"

// A monitor's area in desktop coordinates, as the window layer reports it.
using MonitorRect = Window::MonitorRect;

// The window may hang up to 63 pixels off the monitor's left edge, must have
// its top edge on the monitor, and must leave at least 64 pixels of its corner
// inside it to the right and below.
bool monitorAcceptsCorner(const MonitorRect& monitor, int x, int y);

// The first monitor accepting the corner (x, y), or -1 when none does.
int placementMonitor(const std::vector<MonitorRect>& monitors, int x, int y);

struct WindowPlacement {
    bool move = false;  // move the window to (x, y); else it stays where it opened
    int x = 0;
    int y = 0;
    bool maximize = false;
};

// What to do with a window just opened at the settings' size.
WindowPlacement planWindowPlacement(const AppSettings& settings, const std::vector<MonitorRect>& monitors);
