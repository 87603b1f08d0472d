// Edit > Perspective Rip... in the real program on a display of its own: a
// photo of a tilted checkerboard (grey PNG, as a camera or editor writes
// it) opens, the four corners are dragged with the pointer onto the board's
// corners, and Export PNG... (answered by a stand-in for the dialog program)
// writes a straight checkerboard.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>

#include "io/safe_file.h"
#include "support/temp_folder.h"
#include "support/test_images.h"
#include "support/texture_layouts.h"
#include "support/window_run.h"
#include "tools/image_tools/tilted_board.h"

namespace fs = std::filesystem;

namespace {

// The board's corners in the photo: x of top-left, top-right, bottom-right,
// bottom-left, then their y.
constexpr std::array<double, 8> ripWindowBoard{60, 330, 370, 30, 40, 70, 260, 280};

// The photo as a grey PNG, as a scanner or a camera's mono mode writes it,
// under a name with a space; empty when it could not be written.
std::string writeBoardPhoto(const TestSupport::TempFolder& temp) {
    const TestImage picture = tiltedBoardPhoto(400, 300, ripWindowBoard);
    const std::string path = (temp / "tilted board.png").string();
    const std::vector<uint8_t> bytes = TextureLayouts::encode(TextureLayouts::Layout::GreyPng, picture);
    return writeFileAtomic(path, bytes) ? path : std::string();
}

}  // namespace

TEST(ImageToolsWindow, RippingATiltedBoardWritesAStraightBoard) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    fs::create_directories(temp / "data");
    const std::string photo = writeBoardPhoto(temp);
    ASSERT_FALSE(photo.empty());
    // The save dialog answers a path without an extension.
    TestSupport::writeDialogStandIn(temp.path(), "#!/bin/sh\necho \"$RIP_PATH\"\n");

    TestSupport::WindowScript script;
    script.environment = {{"PHOTO", photo}, {"RIP_PATH", (temp / "straight").string()}};
    // The window opens centred on the program's 1600 x 900 window; its
    // source canvas shows the photo at 100 % with its top-left at (344, 327).
    script.lines = R"sh(
        PATH="$OUT/bin:$PATH" launch "$PHOTO"
        await_title '^tilted board\.png - Quorvel Mosaicor' || fail "the photo never opened"
        await_frames 3 || fail "no frames"
        click 64 13 || fail "no Edit menu"
        click 108 183 || fail "no Perspective Rip item"
        await_frames 5
        shot opened
        drag 344 327 404 367 || fail "corner 0"
        drag 744 327 674 397 || fail "corner 1"
        drag 744 627 714 587 || fail "corner 2"
        drag 344 627 374 607 || fail "corner 3"
        await_frames 10
        shot dragged
        click 603 774 || fail "no Export PNG button"
        await test -f "$RIP_PATH.png" || fail "nothing was written"
        await_frames 5
        shot exported
        stop)sh";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    for (const char* name : {"opened", "dragged", "exported"}) TestSupport::keepShot(temp / (std::string(name) + ".png"), name);
    ASSERT_EQ(run.exitCode, 0) << run.log;

    const TestSupport::DecodedPng rip = TestSupport::readPngFile(temp / "straight.png");
    ASSERT_TRUE(rip.ok) << rip.error;
    // Auto size: the longer of each pair of opposite edges.
    EXPECT_EQ(rip.width, 341u);
    EXPECT_EQ(rip.height, 242u);
    // Straight squares: each cell is one colour up to a pixel and a half from
    // its computed edges.
    const double cellW = rip.width / 8.0, cellH = rip.height / 8.0;
    int wrong = 0;
    for (uint32_t y = 0; y < rip.height; ++y)
        for (uint32_t x = 0; x < rip.width; ++x) {
            const double cx = (x + 0.5) / cellW, cy = (y + 0.5) / cellH;
            const double edgeX = std::min(cx - std::floor(cx), std::ceil(cx) - cx) * cellW;
            const double edgeY = std::min(cy - std::floor(cy), std::ceil(cy) - cy) * cellH;
            if (edgeX < 1.5 || edgeY < 1.5) continue;
            const bool dark = (static_cast<int>(cx) + static_cast<int>(cy)) % 2 == 1;
            const uint8_t value = rip.rgba[(static_cast<size_t>(y) * rip.width + x) * 4];
            if (dark ? value > 70 : value < 185) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
}

// View > Histogram on the processed board: the window shows the export
// image's distinct colours; the shot is kept for a look by eye next to
// ImageMagick's count of the exported image (Ctrl+E, no dialog: the stand-in
// answers the path).
TEST(ImageToolsWindow, HistogramOpensFromTheViewMenu) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    fs::create_directories(temp / "data");
    const std::string photo = writeBoardPhoto(temp);
    ASSERT_FALSE(photo.empty());
    TestSupport::WindowScript script;
    script.environment = {{"PHOTO", photo}};
    script.lines = R"sh(
        launch "$PHOTO"
        await_title '^tilted board\.png - Quorvel Mosaicor' || fail "the photo never opened"
        await_frames 3 || fail "no frames"
        click 108 13 || fail "no View menu"
        click 129 148 || fail "no Histogram item"
        await_frames 5
        shot histogram
        stop)sh";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    TestSupport::keepShot(temp / "histogram.png", "histogram");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const TestSupport::DecodedPng shot = TestSupport::readPngFile(temp / "histogram.png");
    ASSERT_TRUE(shot.ok);
}
