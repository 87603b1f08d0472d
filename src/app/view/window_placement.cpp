#include "app/view/window_placement.h"

namespace {

// How much of the window's corner must stay on the monitor.
constexpr int minVisible = 64;

}  // namespace

bool monitorAcceptsCorner(const MonitorRect& monitor, int x, int y) {
    // In 64-bit, so a monitor at the edge of the int range cannot overflow.
    const long long mx = monitor.x, my = monitor.y, mw = monitor.width, mh = monitor.height;
    const long long cx = x, cy = y;
    return cx + minVisible > mx && cx < mx + mw - minVisible && cy >= my && cy < my + mh - minVisible;
}

int placementMonitor(const std::vector<MonitorRect>& monitors, int x, int y) {
    for (size_t i = 0; i < monitors.size(); ++i)
        if (monitorAcceptsCorner(monitors[i], x, y)) return int(i);
    return -1;
}

WindowPlacement planWindowPlacement(const AppSettings& settings, const std::vector<MonitorRect>& monitors) {
    WindowPlacement plan;
    if (settings.hasPosition && placementMonitor(monitors, settings.x, settings.y) >= 0) {
        plan.move = true;
        plan.x = settings.x;
        plan.y = settings.y;
    }
    plan.maximize = settings.maximized;
    return plan;
}
