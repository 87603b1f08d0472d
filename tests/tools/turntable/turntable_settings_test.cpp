/*
 * Checks TurntableRules::frameSize after clampSize over a table of sizes and preview modes, then
 * the defaults for frame count and background.
 */
#include "tools/turntable/turntable_settings.h"

#include <gtest/gtest.h>

namespace {

TEST(TurntableSettings, FrameSizeTable) {
    struct Case {
        const char* name;
        bool lowRes;
        RetroResolution resolution;
        int width, height;
        ModelViewRules::Size expected;
    };
    // A fixed low resolution ignores the settings' size. Window mode with low res divides the 800
    // x 600 view by 4. clampSize raises 3 to 16 and lowers 20000 to 16384.
    const Case cases[] = {
        {"the window's own size", false, RetroResolution::Size320x240, 640, 480, {640, 480}},
        {"a fixed low resolution wins", true, RetroResolution::Size256x224, 640, 480, {256, 224}},
        {"the view divided by 4", true, RetroResolution::Window, 640, 480, {200, 150}},
        {"too small grows to 16", false, RetroResolution::Window, 3, 20000, {16, 16384}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TurntableSettings settings;
        settings.turntableWidth = c.width;
        settings.turntableHeight = c.height;
        TurntableRules::clampSize(settings);
        RetroPreviewSettings preview;
        preview.lowResFramebuffer = c.lowRes;
        preview.resolution = c.resolution;
        EXPECT_EQ(TurntableRules::frameSize(settings, preview, 800, 600), c.expected);
    }
    const TurntableSettings defaults;
    EXPECT_EQ(defaults.turntableFrames, 18);
    EXPECT_TRUE(defaults.transparentBackground);
}

}  // namespace
