// The GIF Export window in the real program at UI size 150 %, open from the
// start: in the smallest main window (960 x 540) it is narrower than its two
// columns need and stacks everything in one column, the preview centred at
// the top and the export buttons last, reached by scrolling, with nothing
// cut off; in a 1920 x 1080 window the preview pane and the settings stand
// side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/png_decode.h"
#include "support/temp_folder.h"
#include "support/test_images.h"
#include "support/texture_layouts.h"
#include "support/window_run.h"

namespace {

namespace fs = std::filesystem;

struct GifLayoutBox {
    int left = INT32_MAX, right = -1, top = INT32_MAX, bottom = -1;
    bool found() const { return right >= left; }
    int centreX() const { return (left + right) / 2; }
};

// Pixels of the shot inside the box that `match` accepts, bounded.
template <typename Match>
GifLayoutBox gifLayoutExtent(const TestSupport::DecodedPng& shot, const GifLayoutBox& within, Match match) {
    GifLayoutBox box;
    for (int y = std::max(within.top, 0); y <= within.bottom && y < int(shot.height); ++y)
        for (int x = std::max(within.left, 0); x <= within.right && x < int(shot.width); ++x) {
            const uint8_t* p = &shot.rgba[(size_t(y) * shot.width + size_t(x)) * 4];
            if (!match(p[0], p[1], p[2])) continue;
            box.left = std::min(box.left, x), box.right = std::max(box.right, x);
            box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
        }
    return box;
}

// The picture's colours: saturated, unlike anything of the interface.
bool gifLayoutPictureColour(int r, int g, int b) { return std::max({r, g, b}) - std::min({r, g, b}) > 120; }

// The band of rows of the box that holds two buttons side by side: at least
// 6 rows in a row, each with two runs of one flat colour, unlike the window's
// background (its colour at the left padding), each at least `longest`
// pixels, with only background between them (but for a pixel of each
// button's rounded edge). Only the export buttons stand
// two to a row (a slider's text splits its frame with text, not background;
// the borders of two panes side by side are one row high).
GifLayoutBox gifLayoutButtonPairs(const TestSupport::DecodedPng& shot, const GifLayoutBox& within, int longest) {
    const auto at = [&](int x, int y) {
        const uint8_t* p = &shot.rgba[(size_t(y) * shot.width + size_t(x)) * 4];
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    };
    GifLayoutBox box, band;
    const auto closeBand = [&] {
        if (band.found() && band.bottom - band.top + 1 >= 6) {
            box.left = std::min(box.left, band.left), box.right = std::max(box.right, band.right);
            box.top = std::min(box.top, band.top), box.bottom = std::max(box.bottom, band.bottom);
        }
        band = GifLayoutBox{};
    };
    const int right = std::min(within.right, int(shot.width) - 1);
    for (int y = std::max(within.top, 0); y <= within.bottom && y < int(shot.height); ++y) {
        const uint32_t background = at(within.left + 6, y);
        int pairLeft = -1, pairRight = -1;
        int lastStart = -1, lastEnd = -1;
        int ink = 0;  // pixels unlike the background since the last long run
        for (int x = within.left; x <= right;) {
            int end = x;
            while (end + 1 <= right && at(end + 1, y) == at(x, y)) ++end;
            const uint32_t colour = at(x, y);
            if (colour != background && end - x + 1 >= longest) {
                if (lastStart >= 0 && ink <= 2 && at(lastStart, y) == colour && pairLeft < 0) {
                    pairLeft = lastStart;
                    pairRight = end;
                }
                lastStart = x;
                lastEnd = end;
                ink = 0;
            } else if (colour != background) {
                ink += end - x + 1;
            }
            x = end + 1;
        }
        (void)lastEnd;
        if (pairLeft < 0) {
            closeBand();
            continue;
        }
        band.left = std::min(band.left, pairLeft), band.right = std::max(band.right, pairRight);
        band.top = std::min(band.top, y), band.bottom = std::max(band.bottom, y);
    }
    closeBand();
    return box;
}

TEST(GifExportLayoutWindow, NarrowStacksOneColumnWideStandsSideBySide) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    struct Row {
        const char* name;
        int width, height;
        // Where the window opens at its default size, 12 px in from the left
        // and under the 40-px menu bar, 1140 x 840 at most, 12 px short of
        // the work area; the main view shows the picture around it.
        int windowTop, windowBottom;
        bool narrow;
    };
    const Row rows[] = {{"narrow", 960, 540, 52, 527, true}, {"wide", 1920, 1080, 112, 951, false}};
    for (const Row& row : rows) {
        TestSupport::TempFolder temp;
        const fs::path data = temp / "data";
        fs::create_directories(data);
        TestSupport::writeBytes(data / "settings.json",
                                "{\"window\": {\"width\": " + std::to_string(row.width) +
                                    ", \"height\": " + std::to_string(row.height) +
                                    "}, \"ui\": {\"scale\": 1.5, \"layoutVersion\": 2, "
                                    "\"panels\": {\"gifExport\": true}}}");
        const TestImage picture = TestImages::fromFunction(48, 48, [](int x, int y) {
            return (x < 24) == (y < 24) ? Color{230, 30, 200, 255} : Color{30, 210, 60, 255};
        });
        const std::vector<uint8_t> png = TextureLayouts::encode(TextureLayouts::Layout::RgbPng, picture);
        TestSupport::writeBytes(temp / "checks.png", std::string(png.begin(), png.end()));

        const int windowLeft = 12, windowRight = std::min(row.width - 12, 12 + 1140) - 1;
        // Inside its border, through which the picture behind may blend.
        const GifLayoutBox window{windowLeft + 3, windowRight - 3, row.windowTop + 3, row.windowBottom - 3};
        const int windowWidth = windowRight - windowLeft + 1;
        TestSupport::WindowScript script;
        script.screenWidth = row.width;
        script.screenHeight = row.height;
        script.environment = {{"PICTURE", (temp / "checks.png").string()},
                              {"MIDDLE_X", std::to_string((windowLeft + windowRight) / 2)},
                              {"MIDDLE_Y", std::to_string(row.height / 2)},
                              {"AWAY_X", std::to_string(row.width - 4)}};
        script.shows = [&](const std::string&, const TestSupport::DecodedPng& shot) {
            const GifLayoutBox preview = gifLayoutExtent(shot, window, gifLayoutPictureColour);
            return preview.found() && preview.right - preview.left > 150;
        };
        script.lines = R"sh(
            launch "$PICTURE"
            await_title '^checks\.png - Quorvel Mosaicor' || fail "the picture never opened"
            await_shot top || fail "the preview never showed"
            # To the end of the window, as a wheel would.
            xdotool mousemove $MIDDLE_X $MIDDLE_Y && await_frames 3 || fail "no frames"
            for i in 1 2 3 4 5 6; do xdotool click --repeat 5 5 && await_frames 3 || fail "no frames"; done
            xdotool mousemove $AWAY_X 20 && await_frames 5 || fail "no frames"
            shot end
            stop)sh";
        const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
        TestSupport::keepShot(temp / "top.png", std::string("gif-layout-") + row.name + "-top");
        TestSupport::keepShot(temp / "end.png", std::string("gif-layout-") + row.name + "-end");
        ASSERT_EQ(run.exitCode, 0) << row.name << ": " << run.log;

        const TestSupport::DecodedPng top = TestSupport::readPngFile(temp / "top.png");
        const TestSupport::DecodedPng end = TestSupport::readPngFile(temp / "end.png");
        ASSERT_TRUE(top.ok && end.ok) << row.name;
        const GifLayoutBox preview = gifLayoutExtent(top, window, gifLayoutPictureColour);
        const GifLayoutBox buttonsAtTop = gifLayoutButtonPairs(top, window, windowWidth / 5);
        const GifLayoutBox buttonsAtEnd = gifLayoutButtonPairs(end, window, windowWidth / 5);
        const int windowCentre = (windowLeft + windowRight) / 2;
        if (row.narrow) {
            // One column: the preview centred across the window (give or
            // take half a scroll bar), as high as the column lets it be.
            EXPECT_NEAR(preview.centreX(), windowCentre, 16) << row.name;
            EXPECT_NEAR(preview.right - preview.left, preview.bottom - preview.top, 2) << row.name;
            EXPECT_LT(preview.top, row.height / 2) << row.name;
            // The export buttons come last: out of sight until the window
            // is scrolled to its end, where the preview has gone above.
            EXPECT_FALSE(buttonsAtTop.found()) << row.name;
            ASSERT_TRUE(buttonsAtEnd.found()) << row.name;
            EXPECT_FALSE(gifLayoutExtent(end, window, gifLayoutPictureColour).found()) << row.name;
            EXPECT_GT(buttonsAtEnd.top, row.height / 2) << row.name;
        } else {
            // Two columns: the preview and the buttons under it in the left
            // pane (0.58 of the width), the settings beside them.
            EXPECT_LT(preview.right, windowLeft + windowWidth * 58 / 100) << row.name;
            EXPECT_LT(preview.centreX(), windowCentre - windowWidth / 6) << row.name;
            ASSERT_TRUE(buttonsAtTop.found()) << row.name;
            EXPECT_GT(buttonsAtTop.top, preview.bottom) << row.name;
            EXPECT_LT(buttonsAtTop.right, windowLeft + windowWidth * 58 / 100) << row.name;
        }
        // Nothing cut off at the right: the buttons end inside the window
        // with room to spare.
        const GifLayoutBox& buttons = row.narrow ? buttonsAtEnd : buttonsAtTop;
        EXPECT_GT(buttons.left, windowLeft + 4) << row.name;
        EXPECT_LT(buttons.right, windowRight - 12) << row.name;
        // Nor at the bottom: under the last buttons the window's bottom
        // border, the colour of its left border, is on the screen (a window
        // open from the start once ran past the screen's bottom edge, placed
        // before the menu bar had taken its room).
        const TestSupport::DecodedPng& last = row.narrow ? end : top;
        const auto pixel = [&](int x, int y) {
            const uint8_t* p = &last.rgba[(size_t(y) * last.width + size_t(x)) * 4];
            return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        };
        bool bottomBorder = false;
        for (int y = buttons.bottom + 1; y < row.height && !bottomBorder; ++y)
            bottomBorder = pixel(windowCentre, y) == pixel(windowLeft, row.height / 2) &&
                           pixel(windowCentre - 100, y) == pixel(windowLeft, row.height / 2);
        EXPECT_TRUE(bottomBorder) << row.name;
    }
}

}  // namespace
