/*
 * Checks that Screenshot::nextPath names the file one past the highest screenshotNNN.png already
 * in a folder. It starts at 000 when there are none or the folder is missing. It also checks that
 * FrameLog::formatLine prints a frame's start in seconds and its length in milliseconds.
 */
#include "gpu/screenshot.h"

#include <gtest/gtest.h>

#include "platform/frame_log.h"
#include "support/temp_folder.h"

namespace {

TEST(ScreenshotTest, NextNumberIsPastTheHighestThere) {
    struct Case {
        std::vector<std::string> existing;
        std::string next;
    };
    // Numbers are padded to three digits but not limited to them: 999 is followed by 1000, and a
    // four-digit 1234 counts as the highest.
    const Case cases[] = {
        {{}, "screenshot000.png"},
        {{"screenshot000.png"}, "screenshot001.png"},
        {{"screenshot007.png", "screenshot002.png"}, "screenshot008.png"},
        // Gaps are not filled: an older file is never at risk.
        {{"screenshot003.png"}, "screenshot004.png"},
        {{"screenshot999.png"}, "screenshot1000.png"},
        {{"screenshot1234.png"}, "screenshot1235.png"},
        // Other names do not count.
        {{"screenshot12.jpg", "screenshotx.png", "screenshot.png", "Screenshot050.png", "notes.txt"},
         "screenshot000.png"},
    };
    for (const Case& c : cases) {
        TestSupport::TempFolder folder;
        for (const std::string& name : c.existing) TestSupport::writeBytes(folder / name, "x");
        EXPECT_EQ(Screenshot::nextPath(folder.path()), folder / c.next) << testing::PrintToString(c.existing);
    }
}

TEST(ScreenshotTest, MissingFolderStartsAtZero) {
    TestSupport::TempFolder folder;
    EXPECT_EQ(Screenshot::nextPath(folder / "screenshots"), folder / "screenshots" / "screenshot000.png");
}

TEST(FrameLogTest, LineHoldsStartSecondsAndMilliseconds) {
    // The start 12.34561 prints to four places as 12.3456; the length 12.36228 − 12.34561 =
    // 0.01667 s prints as 16.67 ms.
    EXPECT_EQ(FrameLog::formatLine(12.34561, 12.36228), "12.3456 16.67\n");
    EXPECT_EQ(FrameLog::formatLine(0.0, 0.0), "0.0000 0.00\n");
}

}  // namespace
