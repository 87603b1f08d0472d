// The monitor full screen goes to, from the window's rectangle.
#include <gtest/gtest.h>

#include "gpu/window.h"

TEST(Window, FullScreenTakesTheMonitorUnderTheWindow) {
    const std::vector<Window::MonitorRect> two = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    struct Case {
        const char* what;
        std::vector<Window::MonitorRect> monitors;
        int x, y, width, height;
        int expected;
    } cases[] = {
        {"no monitors", {}, 0, 0, 800, 600, -1},
        {"centre on the first", two, 100, 100, 800, 600, 0},
        {"centre on the second", two, 1800, 100, 800, 600, 1},
        {"centre off every monitor: the one overlapped most", two, 2900, -500, 800, 900, 1},
        {"nowhere near: the first", two, -5000, -5000, 100, 100, 0},
    };
    // In the third case the centre (2200, 400) falls in the second monitor's x range 1920–3200. In
    // the fourth the centre (3300, −50) is on neither monitor, and only the second overlaps, by
    // 300 × 400 pixels. With no overlap at all, index 0 is taken.
    for (const Case& c : cases)
        EXPECT_EQ(Window::monitorForWindow(c.monitors, c.x, c.y, c.width, c.height), c.expected) << c.what;
}
