// FBX files that break the FBX reader, opened in the real program on a
// display of its own: one makes the reader abort, one makes it take
// gigabytes. Each open fails with the FBX message and its reason, and the
// program goes on with its document as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/png_decode.h"
#include "support/temp_folder.h"
#include "support/window_run.h"

namespace fs = std::filesystem;

namespace {

// Pixels of red status text: the right half of the window's last rows.
int redStatusPixels(const TestSupport::DecodedPng& png) {
    int count = 0;
    for (uint32_t y = 878; y < 900 && y < png.height; ++y)
        for (uint32_t x = 800; x < 1600 && x < png.width; ++x) {
            const size_t at = (size_t(y) * png.width + x) * 4;
            count += png.rgba[at] > 180 && png.rgba[at + 1] < 130 && png.rgba[at + 2] < 130;
        }
    return count;
}

// Pixels of the shot whose red is well above their blue, and the other way.
std::pair<int, int> redAndBlueCounts(const TestSupport::DecodedPng& png) {
    int red = 0, blue = 0;
    for (size_t i = 0; i + 3 < png.rgba.size(); i += 4) {
        const int r = png.rgba[i], b = png.rgba[i + 2];
        red += r > b + 80;
        blue += b > r + 80;
    }
    return {red, blue};
}

TEST(FbxOpenWindow, AFileThatBreaksTheReaderLeavesTheDocumentOpen) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    const fs::path fixtures = fs::path(QUORVEL_SOURCE_DIR) / "tests" / "models" / "data";
    fs::copy_file(fixtures / "reader_abort.fbx", temp / "broken.fbx");
    fs::copy_file(fixtures / "reader_unbounded_allocation.fbx", temp / "greedy.fbx");
    TestSupport::writeDialogAnswers(temp.path(), {(temp / "broken.fbx").string(), (temp / "greedy.fbx").string()});

    TestSupport::WindowScript script;
    script.environment = {{"PATH", (temp / "bin").string() + ":" + std::getenv("PATH")},
                          {"QUORVEL_EXIT_AFTER_FRAMES", "100000"}};
    script.lines = R"sh(
        logged() { grep -qF "$1" "$OUT/err.txt"; }
        convert -size 256x128 gradient:red-blue "png24:$OUT/rose.png" || fail "no gradient"
        launch "$OUT/rose.png"
        await_title '^rose\.png - Quorvel Mosaicor' || fail "no window"
        await_frames 30 || fail "no frames"
        shot before
        press ctrl+o || fail "first open"
        await logged 'The file is damaged.' || fail "no damaged message"
        await_frames 20 || fail "no frames after the first open"
        shot damaged
        press ctrl+o || fail "second open"
        await logged 'Reading it needed more memory than the limit.' || fail "no memory message"
        await_frames 20 || fail "no frames after the second open"
        shot memory
        # Still running, still showing the image it had.
        kill -0 $pid || fail "the program ended"
        await_title '^rose\.png - Quorvel Mosaicor' || fail "the title changed"
        stop)sh";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    const std::string err = TestSupport::readBytes(temp / "err.txt");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_NE(err.find("Quorvel could not read the FBX file:\n" + (temp / "broken.fbx").string() +
                       "\n\nThe file is damaged."),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("Quorvel could not read the FBX file:\n" + (temp / "greedy.fbx").string() +
                       "\n\nReading it needed more memory than the limit."),
              std::string::npos)
        << err;
    for (const char* shot : {"before", "damaged", "memory"}) {
        SCOPED_TRACE(shot);
        const std::string bytes = TestSupport::readBytes(temp / (std::string(shot) + ".png"));
        const TestSupport::DecodedPng png = TestSupport::decodePng(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        ASSERT_TRUE(png.ok) << png.error;
        // The gradient is still on screen: its red end and its blue end.
        const auto [red, blue] = redAndBlueCounts(png);
        EXPECT_GT(red, 2000);
        EXPECT_GT(blue, 2000);
        // The status bar says why in red once an open has failed.
        if (std::string(shot) == "before") EXPECT_LT(redStatusPixels(png), 20);
        else EXPECT_GT(redStatusPixels(png), 200);
    }
}

}  // namespace
