// Edit > Crop and Rotate... in the real program on a display of its own: on
// a busy 64 x 48 RGB PNG shown at 9 screen pixels to an image pixel, two
// corner handles and the top edge are dragged with the pointer by amounts
// that are not whole image pixels; Crop replaces the texture's image with
// exactly the rectangle the drags rounded to, and Ctrl+Z brings back the
// whole image with that rectangle still over it. The canvas is read back
// pixel by pixel: it draws the document's image unfiltered. On an animated
// GIF the window says why it cannot crop instead of showing nothing.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/gif_bytes.h"
#include "support/temp_folder.h"
#include "support/texture_layouts.h"
#include "support/window_run.h"

namespace fs = std::filesystem;

namespace {

// The picture's left, top, right and bottom (exclusive) in image pixels.
using CropWindowRect = std::array<int, 4>;

bool cropWindowPixelNear(const TestSupport::DecodedPng& shot, int x, int y, Color want, int tolerance) {
    if (x < 0 || y < 0 || uint32_t(x) >= shot.width || uint32_t(y) >= shot.height) return false;
    const size_t i = (size_t(y) * shot.width + size_t(x)) * 4;
    return std::abs(shot.rgba[i] - want.r) <= tolerance && std::abs(shot.rgba[i + 1] - want.g) <= tolerance &&
           std::abs(shot.rgba[i + 2] - want.b) <= tolerance;
}

// Whether the canvas shows `shown` of `picture` as the texture's whole image,
// with the crop rectangle `crop` (in the shown image's pixels) over it:
// pixels inside the rectangle as they are, those outside darkened by the
// canvas's shade (alpha 130 of black). Pixels along the rectangle's edges
// (lines and handles) are not looked at. Every zoom and origin that fits the
// screen is tried.
bool cropWindowShows(const TestSupport::DecodedPng& shot, const TestImage& picture, CropWindowRect shown,
                     CropWindowRect crop) {
    const int width = shown[2] - shown[0], height = shown[3] - shown[1];
    const auto expected = [&](int x, int y) {
        Color c = picture.at(shown[0] + x, shown[1] + y);
        const bool inside = x >= crop[0] && x < crop[2] && y >= crop[1] && y < crop[3];
        if (!inside)
            for (uint8_t* channel : {&c.r, &c.g, &c.b}) *channel = uint8_t(*channel * (255 - 130) / 255);
        return c;
    };
    const auto onEdge = [&](int x, int y) {
        const bool nearX = std::abs(x - crop[0]) <= 1 || std::abs(x + 1 - crop[2]) <= 1;
        const bool nearY = std::abs(y - crop[1]) <= 1 || std::abs(y + 1 - crop[3]) <= 1;
        return nearX || nearY || x == 0 || y == 0 || x == width - 1 || y == height - 1;
    };
    const int probeX = crop[0] + 2, probeY = crop[1] + 2;
    for (int zoom = 4; zoom <= 32; ++zoom)
        for (int oy = 0; oy + zoom * height <= int(shot.height); ++oy)
            for (int ox = 0; ox + zoom * width <= int(shot.width); ++ox) {
                const auto matches = [&](int x, int y) {
                    return cropWindowPixelNear(shot, ox + x * zoom + zoom / 2, oy + y * zoom + zoom / 2,
                                               expected(x, y), 3);
                };
                if (!matches(probeX, probeY)) continue;
                bool all = true;
                for (int y = 0; y < height && all; ++y)
                    for (int x = 0; x < width && all; ++x)
                        if (!onEdge(x, y)) all = matches(x, y);
                if (all) return true;
            }
    return false;
}

TEST(CropWindow, DraggedHandlesCropToWholePixelsAndUndoRestores) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    fs::create_directories(temp / "data");
    const TestImage picture = TextureLayouts::picture(TextureLayouts::Layout::RgbPng, 64, 48);
    const std::vector<uint8_t> bytes = TextureLayouts::encode(TextureLayouts::Layout::RgbPng, picture);
    TestSupport::writeBytes(temp / "tile.png", std::string(bytes.begin(), bytes.end()));

    TestSupport::WindowScript script;
    script.shows = [&picture](const std::string& name, const TestSupport::DecodedPng& shot) {
        return name == "undone" && shot.ok && cropWindowShows(shot, picture, {0, 0, 64, 48}, {10, 11, 50, 39});
    };
    script.lines = R"sh(
        launch "$OUT/tile.png"
        await_title '^tile\.png - Quorvel Mosaicor' || fail "the image never opened"
        await_frames 3 || fail "no frames"
        click 64 13 || fail "no Edit menu"
        click 108 210 || fail "no Crop and Rotate item"
        await_frames 5
        shot opened
        # The image's top-left corner is at (512, 273), 9 screen pixels to an
        # image pixel. Top-left handle by (94, 77) screen pixels: 10.4 and
        # 8.6 image pixels, so left 10 and top 9.
        drag 512 273 606 350 || fail "top-left handle"
        # Bottom-right handle (576, 432 from the corner) by (-130, -85):
        # -14.4 and -9.4, so right 50 and bottom 39.
        drag 1088 705 958 620 || fail "bottom-right handle"
        # Top middle handle, now at x 512 + 9 * 30, y 273 + 9 * 9, down by
        # 14 screen pixels (1.6, so top 11) and sideways, which it ignores.
        drag 782 354 800 368 || fail "top middle handle"
        await_frames 3
        shot dragged
        click 676 742 || fail "no Crop button"
        await_title '^\*tile\.png' || fail "Crop changed nothing"
        await_frames 5
        shot cropped
        press ctrl+z && await_shot undone || fail "Ctrl+Z did not bring back the whole image"
        stop)sh";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    for (const char* name : {"opened", "dragged", "cropped", "undone"})
        TestSupport::keepShot(temp / (std::string(name) + ".png"), std::string("crop_") + name);
    ASSERT_EQ(run.exitCode, 0) << run.log;

    const CropWindowRect whole = {0, 0, 64, 48}, dragged = {10, 11, 50, 39};
    struct Step {
        const char* shot;
        CropWindowRect shown;  // of the picture, as the texture's image
        CropWindowRect crop;   // over it
    };
    const Step steps[] = {
        {"opened", whole, whole},
        {"dragged", whole, dragged},
        {"cropped", dragged, {0, 0, 40, 28}},
        {"undone", whole, dragged},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.shot);
        const TestSupport::DecodedPng shot = TestSupport::readPngFile(temp / (std::string(step.shot) + ".png"));
        ASSERT_TRUE(shot.ok) << shot.error;
        EXPECT_TRUE(cropWindowShows(shot, picture, step.shown, step.crop));
    }
}

// Edit > Crop and Rotate... on an animated GIF, clicked as on a still
// image: the Crop and Rotate tab, which works on still images only, opens
// and says so with its advice in the window, rather than leaving the window
// empty with the reason in a tooltip.
TEST(CropWindow, OnAnAnimatedGifTheWindowSaysWhyItCannotCrop) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    fs::create_directories(temp / "data");
    TestGif::GifLayout layout;
    layout.width = layout.height = 64;
    layout.globalTable = {{200, 60, 40}, {40, 120, 200}};
    layout.loopCount = 0;
    for (int i = 0; i < 2; ++i) {
        TestGif::FrameSpec frame;
        frame.width = frame.height = 64;
        frame.indices.assign(64 * 64, uint8_t(i));
        frame.delay = 20;
        layout.frames.push_back(frame);
    }
    const std::vector<uint8_t> bytes = TestGif::build(layout);
    TestSupport::writeBytes(temp / "walk.gif", std::string(bytes.begin(), bytes.end()));

    TestSupport::WindowScript script;
    script.lines = R"sh(
        said() { grep -qF "\"$1\"" "$OUT/texts.log" 2>/dev/null; }
        QUORVEL_I18N_LOG="$OUT/texts.log" launch "$OUT/walk.gif"
        await_title '^walk\.gif - Quorvel Mosaicor' || fail "the GIF never opened"
        await_frames 3 || fail "no frames"
        click 64 13 || fail "no Edit menu"
        click 108 210 || fail "no Crop and Rotate item"
        await said "Crop and Rotate is not available for this image." || fail "the window did not say why"
        await said "Not for textures with frames. Open one frame as a new image first." || fail "no advice"
        xdotool mousemove 1500 1000
        await_frames 5
        shot animated
        stop)sh";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    TestSupport::keepShot(temp / "animated.png", "crop_animated");
    ASSERT_EQ(run.exitCode, 0) << run.log;
}

}  // namespace
