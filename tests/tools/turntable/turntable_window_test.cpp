// The Turntable window in the real program on a display of its own: a
// skinned cube with a clip opens, the window comes from File > Export More,
// a turntable GIF is exported and then a direction sheet with its JSON,
// each through the save dialog (answered by a stand-in for the dialog
// program).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

#include "../../app/textured_cube.h"
#include "anim/gif_reader.h"
#include "models/model_fixtures.h"
#include "support/png_decode.h"
#include "support/temp_folder.h"
#include "support/window_run.h"

namespace {

namespace fs = std::filesystem;

// Positions on the 1920 x 1080 screen: the menu bar's File, its Export More
// submenu and the Turntable item in it, and the Turntable window's buttons
// (the window centred at its default size).
constexpr const char* turntableWindowPositions = R"(
    FILE_X=25 FILE_Y=12
    MORE_X=60 MORE_Y=268
    TURNTABLE_X=313 TURNTABLE_Y=388
    GIF_X=851 GIF_Y=467
    SHEET_X=890 SHEET_Y=793
)";

// Pixels that differ between two RGBA frames of one size.
int turntableChangedPixels(const AnimationFrame& a, const AnimationFrame& b) {
    const auto* pa = static_cast<const uint8_t*>(a.image.data);
    const auto* pb = static_cast<const uint8_t*>(b.image.data);
    int changed = 0;
    for (size_t i = 0; i < size_t(a.image.width) * size_t(a.image.height); ++i)
        changed += pa[i * 4] != pb[i * 4] || pa[i * 4 + 1] != pb[i * 4 + 1] || pa[i * 4 + 2] != pb[i * 4 + 2] ||
                   pa[i * 4 + 3] != pb[i * 4 + 3];
    return changed;
}

TEST(TurntableWindow, GifAndDirectionSheetOfASkinnedModel) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    const fs::path data = temp / "data";
    fs::create_directories(data);
    ModelFixtures::writeFile(temp / "spin.glb", TexturedCube::spinningGlbBytes());
    TestSupport::writeFullScreenSettings(data);
    // The save dialog answers by its title.
    TestSupport::writeDialogStandIn(temp.path(),
                            "#!/bin/sh\ncase \"$*\" in\n"
                            "  *Direction*) echo \"$OUT_DIR/dirs\" ;;\n"
                            "  *) echo \"$OUT_DIR/spin.gif\" ;;\nesac\n");

    TestSupport::WindowScript script;
    script.environment = {{"MODEL", (temp / "spin.glb").string()}, {"OUT_DIR", temp.path().string()}};
    script.lines = std::string(turntableWindowPositions) + R"sh(
        written() { [ -s "$OUT_DIR/$1" ] && ! ls "$OUT_DIR"/*.tmp* >/dev/null 2>&1; }
        away() { xdotool mousemove 1900 1070 && await_frames 3; }
        PATH="$OUT/bin:$PATH" launch "$MODEL"
        await_title '^spin\.glb - Quorvel Mosaicor' || fail "the model never opened"
        await_frames 3 || fail "no frames"
        click $FILE_X $FILE_Y || fail "no frames"
        await_frames 3 || fail "no frames"
        # Along Export More into its submenu, then down to Turntable.
        xdotool mousemove $MORE_X $MORE_Y && await_frames 5 || fail "no frames"
        xdotool mousemove $TURNTABLE_X $MORE_Y && await_frames 5 || fail "no frames"
        xdotool mousemove $TURNTABLE_X $TURNTABLE_Y && await_frames 5 || fail "no frames"
        click $TURNTABLE_X $TURNTABLE_Y || fail "no frames"
        away || fail "no frames"
        shot window
        click $GIF_X $GIF_Y || fail "no frames"
        away || fail "no frames"
        await written spin.gif || fail "the GIF was never written"
        click $SHEET_X $SHEET_Y || fail "no frames"
        away || fail "no frames"
        await written dirs.json || fail "the direction sheet was never written"
        await written dirs.png || fail "the sheet's PNG is missing"
        shot done
        stop)sh";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    TestSupport::keepShot(temp / "window.png", "turntable-window");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    // 18 frames of one turn, each unlike the next.
    const GifLoadResult gif = loadGifAnimation((temp / "spin.gif").string(), nullptr, nullptr);
    ASSERT_TRUE(gif.source) << gif.error;
    ASSERT_EQ(gif.source->frames.size(), 18u);
    for (size_t i = 0; i + 1 < gif.source->frames.size(); ++i)
        EXPECT_GT(turntableChangedPixels(gif.source->frames[i], gif.source->frames[i + 1]), 100) << i;

    // The sheet: every cell inside the image, and not all of them empty.
    TestSupport::keepShot(temp / "dirs.png", "direction-sheet");
    const TestSupport::DecodedPng sheet = TestSupport::readPngFile(temp / "dirs.png");
    ASSERT_TRUE(sheet.ok) << sheet.error;
    const nlohmann::json json = nlohmann::json::parse(TestSupport::readBytes(temp / "dirs.json"));
    EXPECT_EQ(json["image"], "dirs.png");
    EXPECT_EQ(json["width"], sheet.width);
    EXPECT_EQ(json["height"], sheet.height);
    ASSERT_EQ(json["clips"].size(), 1u);
    ASSERT_EQ(json["cells"].size(), 64u) << "8 directions of 8 frames";
    int drawnCells = 0;
    for (const nlohmann::json& cell : json["cells"]) {
        const int x = cell["x"], y = cell["y"], w = cell["w"], h = cell["h"];
        EXPECT_GE(x, 0);
        EXPECT_GE(y, 0);
        EXPECT_LE(uint32_t(x + w), sheet.width);
        EXPECT_LE(uint32_t(y + h), sheet.height);
        int opaque = 0;
        for (int py = y; py < y + h && uint32_t(py) < sheet.height; ++py)
            for (int px = x; px < x + w && uint32_t(px) < sheet.width; ++px)
                opaque += sheet.rgba[(size_t(py) * sheet.width + size_t(px)) * 4 + 3] > 0;
        drawnCells += opaque > 100;
    }
    EXPECT_EQ(drawnCells, 64) << "every cell shows the cube";
}

}  // namespace
