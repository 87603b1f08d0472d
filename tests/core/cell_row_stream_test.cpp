// The cell stages run on each cell row as the reduction finishes it, against
// the pipeline over the whole cell image: the same bytes for every setting
// the stream takes, and the stream takes nothing it cannot match.
#include <gtest/gtest.h>

#include "core/cell_grid.h"
#include "core/dither.h"
#include "core/downscale.h"
#include "core/palette.h"
#include "core/process_image.h"
#include "core/processing_settings.h"
#include "support/test_images.h"

namespace {

// The reduction a row at a time, with every finished cell row streamed at
// once, as the batch does while it decodes.
ProcessOutput streamedPipeline(const TestImage& source, const ProcessingSettings& settings,
                               const ProcessInputs& inputs) {
    // The grid is built only from the source size and the settings, the same inputs processImage
    // receives.
    const CellGrid grid = buildCellGrid(source.image.width, source.image.height, settings);
    RowDownscaler downscaler;
    // A downscaler that cannot start returns an empty ProcessOutput, whose bytes then differ from
    // the non-empty cells of the whole-image result.
    if (!downscaler.start(grid, settings.downscaleMethod, settings.linearAverage, source.image.width,
                          source.image.height))
        return {};
    // The stream is sized in cells, not pixels. With pixelSize 3, a 45 x 38 source gives 15
    // columns and 13 rows, and the last row is only two pixels tall.
    PixelPipeline::CellRowStream stream(settings, inputs, grid.columns(), grid.rows());
    const auto* bytes = static_cast<const uint8_t*>(source.image.data);
    int streamed = 0;
    for (int y = 0; y < source.image.height; ++y) {
        // The offset assumes rows of exactly width * 4 bytes. The size_t products keep the
        // multiplication out of int range on large images.
        downscaler.addRow(y, bytes + size_t(y) * size_t(source.image.width) * 4);
        // One source row can finish no cell rows or several. The counter hands each finished cell
        // row to the stream exactly once and in order.
        for (; streamed < downscaler.finishedCellRows(); ++streamed)
            stream.row(downscaler.cellRowPixels(streamed), streamed);
    }
    // release() hands the finished cell image over to finish, which builds the full ProcessOutput
    // compared below.
    return stream.finish(downscaler.finish().release(), grid, true);
}

Palette testPalette() {
    // Eight opaque colours across dark, light and saturated tones, so every dither mode has
    // several candidates to choose among.
    Palette palette;
    palette.colors = {{20, 20, 30, 255},   {200, 60, 40, 255},  {60, 180, 90, 255},   {240, 230, 200, 255},
                      {90, 90, 200, 255},  {250, 200, 40, 255}, {130, 130, 130, 255}, {10, 110, 120, 255}};
    return palette;
}

TEST(CellRowStream, SameResultAsTheWholeCellImage) {
    const Palette palette = testPalette();
    // A 16 x 16 noise image, passed through inputs.blueNoise for the BlueNoise case.
    const TestImage blueNoise = TestImages::noise(16, 16, 3);
    struct Case {
        const char* name;
        void (*change)(ProcessingSettings&);
    };
    const Case cases[] = {
        {"plain mapping", [](ProcessingSettings&) {}},
        {"Floyd-Steinberg, serpentine", [](ProcessingSettings& s) { s.ditherMode = DitherMode::FloydSteinberg; }},
        {"Floyd-Steinberg, left to right, half strength",
         [](ProcessingSettings& s) {
             s.ditherMode = DitherMode::FloydSteinberg;
             s.ditherSerpentine = false;
             s.ditherStrength = 0.5f;
         }},
        {"Jarvis reaches two rows down", [](ProcessingSettings& s) { s.ditherMode = DitherMode::Jarvis; }},
        {"Atkinson in RGB", [](ProcessingSettings& s) {
             s.ditherMode = DitherMode::Atkinson;
             s.colorMatch = ColorMatch::Rgb;
         }},
        {"Stucki by luminance, tone weights",
         [](ProcessingSettings& s) {
             s.ditherMode = DitherMode::Stucki;
             s.colorMatch = ColorMatch::Luminance;
             s.ditherShadows = 0.2f;
             s.ditherHighlights = 0.5f;
         }},
        {"Bayer 4x4, pattern scale 2", [](ProcessingSettings& s) {
             s.ditherMode = DitherMode::Bayer4;
             s.ditherPatternScale = 2;
         }},
        {"Bayer 8x8, tile safe", [](ProcessingSettings& s) {
             s.ditherMode = DitherMode::Bayer8;
             s.tileSafe = true;
         }},
        {"blue noise", [](ProcessingSettings& s) { s.ditherMode = DitherMode::BlueNoise; }},
        {"Knoll", [](ProcessingSettings& s) { s.ditherMode = DitherMode::Knoll; }},
        {"dither strength 0 maps plainly", [](ProcessingSettings& s) {
             s.ditherMode = DitherMode::FloydSteinberg;
             s.ditherStrength = 0.0f;
         }},
        {"posterize and hard transparency", [](ProcessingSettings& s) {
             s.posterizeLevels = 3;
             s.preserveAlpha = true;
             s.alphaThreshold = 90;
             s.ditherMode = DitherMode::SierraLite;
         }},
        {"linear box", [](ProcessingSettings& s) {
             s.linearAverage = true;
             s.ditherMode = DitherMode::Burkes;
         }},
        {"nearest reduction", [](ProcessingSettings& s) {
             s.downscaleMethod = DownscaleMethod::Nearest;
             s.ditherMode = DitherMode::Checker;
         }},
    };
    // Opaque, and with transparent pixels whose cells need their edges filled.
    const TestImage sources[] = {TestImages::photoLike(45, 38, 5), TestImages::noise(45, 38, 7, false, 6)};
    // Each of the fourteen setting changes runs on both sources, 28 comparisons in all. Each one
    // starts from pixel size 3 with the palette step on.
    for (const TestImage& source : sources)
        for (const Case& c : cases) {
            ProcessingSettings s;
            s.pixelSize = 3;
            s.paletteEnabled = true;
            c.change(s);
            ProcessInputs inputs;
            inputs.palette = &palette;
            inputs.blueNoise = &blueNoise.image;
            // Asserting handles first limits the comparison to settings the stream accepts. A
            // setting it refuses fails here rather than as a byte mismatch.
            ASSERT_TRUE(PixelPipeline::CellRowStream::handles(s, &palette)) << c.name;
            const ProcessOutput whole = processImage(source.image, s, inputs);
            const ProcessOutput rows = streamedPipeline(source, s, inputs);
            // Without this check, two empty results would compare equal and pass.
            ASSERT_FALSE(whole.cells.empty()) << c.name;
            // Clones of both cell images and both expanded images are compared byte for byte. The
            // transparency flag, the column edges and the outline flag are compared as well.
            EXPECT_EQ(TestImage(whole.cells.clone()).bytes(), TestImage(rows.cells.clone()).bytes()) << c.name;
            EXPECT_EQ(TestImage(whole.expanded.clone()).bytes(), TestImage(rows.expanded.clone()).bytes()) << c.name;
            EXPECT_EQ(whole.hasTransparency, rows.hasTransparency) << c.name;
            EXPECT_EQ(whole.xEdges, rows.xEdges) << c.name;
            EXPECT_EQ(whole.outlineFoundNothing, rows.outlineFoundNothing) << c.name;
        }
}

// Each case starts from the accepted base of pixel size 3 with a palette and changes one thing.
// Speck removal is refused with plain mapping but accepted once a Bayer dither is set.
TEST(CellRowStream, TakesOnlyStagesThatWorkRowByRow) {
    const Palette palette = testPalette();
    const Palette empty;
    struct Case {
        const char* name;
        void (*change)(ProcessingSettings&);
        bool handled;
    };
    const Case cases[] = {
        {"a palette", [](ProcessingSettings&) {}, true},
        {"no palette step", [](ProcessingSettings& s) { s.paletteEnabled = false; }, false},
        {"a colour limit builds its palette from every cell",
         [](ProcessingSettings& s) {
             s.paletteEnabled = false;
             s.limitColorsEnabled = true;
         },
         false},
        {"palette impact below 1 blends with the unmapped cells", [](ProcessingSettings& s) { s.paletteImpact = 0.5f; },
         false},
        {"a mask", [](ProcessingSettings& s) { s.maskEnabled = true; }, false},
        {"an outline looks at neighbours", [](ProcessingSettings& s) { s.outlineMode = OutlineMode::Edges; }, false},
        {"colour replacement", [](ProcessingSettings& s) { s.colorReplaceEnabled = true; }, false},
        {"artifacts", [](ProcessingSettings& s) { s.artifactNoise = 0.2f; }, false},
        {"wear", [](ProcessingSettings& s) { s.wearGrime = 0.2f; }, false},
        {"speck removal after a plain remap", [](ProcessingSettings& s) { s.removeSpecks = 2; }, false},
        {"speck removal is not used with a dither",
         [](ProcessingSettings& s) {
             s.removeSpecks = 2;
             s.ditherMode = DitherMode::Bayer2;
         },
         true},
        {"tile-safe error diffusion starts from the whole image",
         [](ProcessingSettings& s) {
             // Tile-safe alone is not refused: the Bayer 8x8 case in the previous test streams
             // with tileSafe set. Only its pairing with error diffusion is refused.
             s.tileSafe = true;
             s.ditherMode = DitherMode::FloydSteinberg;
         },
         false},
    };
    for (const Case& c : cases) {
        ProcessingSettings s;
        s.pixelSize = 3;
        s.paletteEnabled = true;
        c.change(s);
        EXPECT_EQ(PixelPipeline::CellRowStream::handles(s, &palette), c.handled) << c.name;
    }
    // With default settings and paletteEnabled on, handles still refuses a null palette pointer
    // and a palette with no colours.
    ProcessingSettings s;
    s.paletteEnabled = true;
    EXPECT_FALSE(PixelPipeline::CellRowStream::handles(s, nullptr)) << "no palette given";
    EXPECT_FALSE(PixelPipeline::CellRowStream::handles(s, &empty)) << "an empty palette";
}

}  // namespace
