/*
 * Checks which monitor accepts a saved window corner and the plan built from saved settings.
 * placementMonitor returns the index of the first accepting monitor, or -1. planWindowPlacement
 * moves only to an accepted position and maximises from the saved flag alone.
 */
#include "app/view/window_placement.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

const MonitorRect mainMonitor{0, 0, 1920, 1080};
// The right monitor starts at the main monitor's right edge and is shorter, at 1024 rows. The left
// monitor lies at negative x and starts 100 rows down, so the area left of the origin and above it
// is on no monitor.
const MonitorRect rightMonitor{1920, 0, 1280, 1024};
const MonitorRect leftMonitor{-1600, 100, 1600, 900};

TEST(WindowPlacement, MonitorForCorner) {
    struct Case {
        const char* name;
        std::vector<MonitorRect> monitors;
        int x, y;
        int monitor;
    };
    const std::vector<MonitorRect> one{mainMonitor};
    const std::vector<MonitorRect> two{mainMonitor, rightMonitor};
    // On the 1920×1080 main monitor the cases pin accepted corners to x from -63 to 1855 and y
    // from 0 to 1015. The corner may hang up to 63 px off the left edge but never above the top.
    const Case cases[] = {
        {"origin", one, 0, 0, 0},
        {"63 px off the left edge", one, -63, 0, 0},
        {"64 px off the left edge", one, -64, 0, -1},
        {"64 px left inside on the right", one, 1855, 0, 0},
        {"63 px left inside on the right", one, 1856, 0, -1},
        {"top edge above the monitor", one, 100, -1, -1},
        {"64 px left inside at the bottom", one, 100, 1015, 0},
        {"63 px left inside at the bottom", one, 100, 1016, -1},
        {"second monitor", two, 2000, 10, 1},
        // The first monitor in the library's order wins where both accept.
        {"hanging off the first onto the second", two, 1900, 0, 1},
        {"first of two overlapping", {rightMonitor, {1900, 0, 800, 600}}, 1950, 0, 0},
        {"below the shorter second monitor", two, 2000, 1000, -1},
        {"monitor left of and below the origin", {mainMonitor, leftMonitor}, -1600, 100, 1},
        {"above the lower left monitor", {mainMonitor, leftMonitor}, -1000, 50, -1},
        // A position saved on a monitor that is gone.
        {"disconnected monitor", one, 2500, 200, -1},
        {"no monitors", {}, 0, 0, -1},
        {"monitor smaller than the margin", {{0, 0, 60, 60}}, 0, 0, -1},
        {"far outside the int range's middle", one, INT_MAX, INT_MAX, -1},
        {"far negative", {{INT_MIN, INT_MIN, 1920, 1080}}, INT_MIN, INT_MIN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(placementMonitor(c.monitors, c.x, c.y), c.monitor);
    }
}

TEST(WindowPlacement, PlanFromSettings) {
    struct Case {
        const char* name;
        bool hasPosition;
        int x, y;
        bool maximized;
        WindowPlacement plan;
    };
    // 5000 lies past the right monitor's end at 3200, and -500 is beyond the 63 px left allowance,
    // so neither case moves the window.
    const Case cases[] = {
        {"no saved position", false, 100, 100, false, {false, 0, 0, false}},
        {"saved position on a monitor", true, 100, 200, false, {true, 100, 200, false}},
        {"saved position off every monitor", true, 5000, 200, false, {false, 0, 0, false}},
        // Maximised whether or not the position was taken, so the earlier
        // size is what the window restores to.
        {"maximised at a kept position", true, 10, 20, true, {true, 10, 20, true}},
        {"maximised without a position", false, 0, 0, true, {false, 0, 0, true}},
        {"maximised off every monitor", true, -500, 0, true, {false, 0, 0, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppSettings settings = initAppSettings();
        settings.hasPosition = c.hasPosition;
        settings.x = c.x;
        settings.y = c.y;
        settings.maximized = c.maximized;
        const WindowPlacement plan = planWindowPlacement(settings, {mainMonitor, rightMonitor});
        EXPECT_EQ(plan.move, c.plan.move);
        // Position is compared only when a move is planned; otherwise x and y are left unchecked.
        if (c.plan.move) {
            EXPECT_EQ(plan.x, c.plan.x);
            EXPECT_EQ(plan.y, c.plan.y);
        }
        EXPECT_EQ(plan.maximize, c.plan.maximize);
    }
}

}  // namespace
