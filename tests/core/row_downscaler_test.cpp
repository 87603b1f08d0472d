// The reduction that runs while an image is decoded against the one over a
// whole image: the cells, and everything the pipeline makes from them, must
// be the same to the byte for every method that qualifies.
#include <gtest/gtest.h>

#include "core/cell_grid.h"
#include "core/downscale.h"
#include "core/palette.h"
#include "core/process_image.h"
#include "support/test_images.h"

namespace {

// Feeds every source row in order, with a stride of width * 4 bytes for tightly packed four-byte
// pixels. It returns an empty image when start refuses.
OwnedImage streamed(const TestImage& source, const CellGrid& grid, DownscaleMethod method, bool linear) {
    RowDownscaler downscaler;
    if (!downscaler.start(grid, method, linear, source.image.width, source.image.height)) return OwnedImage{};
    const auto* bytes = static_cast<const uint8_t*>(source.image.data);
    // The offset is computed in size_t so y * width * 4 cannot overflow int.
    for (int y = 0; y < source.image.height; ++y) downscaler.addRow(y, bytes + size_t(y) * size_t(source.image.width) * 4);
    return downscaler.finish();
}

struct DownscaleCase {
    const char* name;
    CellGrid grid;
};

// Uneven cells, partial cells at both ends, one tall cell row, one column.
std::vector<DownscaleCase> gridsOver(int width, int height) {
    // Over 37 x 23, blocks of 4 leave a last column 1 pixel wide and a last row 3 high.
    return {
        {"blocks of 4", makeFixedGrid(width, height, 4, 4, 0, 0)},
        {"blocks of 3 x 5 shifted", makeFixedGrid(width, height, 3, 5, 2, 1)},
        {"even 7 x 4", CellGrid{makeEvenEdges(width, 7), makeEvenEdges(height, 4)}},
        {"one cell row", CellGrid{makeEvenEdges(width, 5), makeEvenEdges(height, 1)}},
        {"one column", CellGrid{makeEvenEdges(width, 1), makeEvenEdges(height, 9)}},
    };
}

// For each qualifying method and linear flag, on each grid, the streamed cells must equal
// downscaleOverGrid's byte for byte.
TEST(RowDownscaler, SameCellsAsTheWholeImageForEveryQualifyingMethod) {
    struct MethodCase {
        const char* name;
        DownscaleMethod method;
        bool linear;
    };
    const MethodCase methods[] = {
        {"box", DownscaleMethod::Box, false},
        {"linear box", DownscaleMethod::Box, true},
        {"nearest", DownscaleMethod::Nearest, false},
    };
    // Transparent pixels too: the box weights by alpha.
    const TestImage source = TestImages::noise(37, 23, 5, false, 7);
    for (const MethodCase& m : methods) {
        for (const DownscaleCase& g : gridsOver(37, 23)) {
            const TestImage whole(downscaleOverGrid(source.image, g.grid, m.method, m.linear, false));
            const TestImage rows(streamed(source, g.grid, m.method, m.linear));
            // The whole-image result must be non-empty, so two empty results cannot pass as equal.
            ASSERT_FALSE(whole.empty()) << m.name << ", " << g.name;
            EXPECT_EQ(rows.bytes(), whole.bytes()) << m.name << ", " << g.name;
        }
    }
}

// start refuses three methods and a size that differs from the grid. finish returns an empty image
// when rows are missing, out of order, repeated or past the height.
TEST(RowDownscaler, RefusesWhatItCannotReduceRowByRow) {
    const TestImage source = TestImages::noise(16, 12, 3);
    const CellGrid grid = makeFixedGrid(16, 12, 4, 4, 0, 0);
    RowDownscaler downscaler;
    // Methods that look beyond one cell row, or not at all like the box.
    for (DownscaleMethod method : {DownscaleMethod::Mode, DownscaleMethod::KCentroid, DownscaleMethod::Detail})
        EXPECT_FALSE(downscaler.start(grid, method, false, 16, 12)) << int(method);
    // The grid was built for width 16, so width 17 is refused.
    EXPECT_FALSE(downscaler.start(grid, DownscaleMethod::Box, false, 17, 12)) << "a grid over another size";

    const auto* bytes = static_cast<const uint8_t*>(source.image.data);
    // Row pointers into the 16-pixel-wide source at four bytes per pixel.
    const auto row = [&](int y) { return bytes + size_t(y) * 16 * 4; };
    struct Feed {
        const char* name;
        std::vector<int> rows;
    };
    const Feed feeds[] = {
        {"a missing last row", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"rows out of order", {0, 2, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"a row twice", {0, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"a row past the end", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    for (const Feed& feed : feeds) {
        // Each feed reuses the same downscaler, so start has to clear whatever the previous feed
        // left behind.
        ASSERT_TRUE(downscaler.start(grid, DownscaleMethod::Box, false, 16, 12));
        // Row 12 is passed with row 11's pixels so the pointer stays inside the buffer while the
        // index is still out of range.
        for (int y : feed.rows) downscaler.addRow(y, row(std::min(y, 11)));
        const TestImage out(downscaler.finish());
        EXPECT_TRUE(out.empty()) << feed.name;
    }
}

// For settings that qualify, cells reduced from streamed rows and run through processCells must
// give the same cells, expanded image, cell mask and transparency flag as processImage over the
// whole source.
TEST(RowDownscaler, PipelineFromStreamedCellsEqualsTheWholePipeline) {
    Palette palette;
    palette.colors = {{20, 20, 30, 255}, {200, 60, 40, 255}, {60, 180, 90, 255}, {240, 230, 200, 255}};
    struct SettingsCase {
        const char* name;
        ProcessingSettings settings;
        const Palette* palette;
    };
    std::vector<SettingsCase> cases;
    // Pixel size 3 over 40 x 31 leaves one-pixel partial cells on the right and bottom. A palette
    // is passed only to the case that uses one.
    const auto add = [&](const char* name, auto change, const Palette* usePalette = nullptr) {
        ProcessingSettings s;
        s.pixelSize = 3;
        change(s);
        cases.push_back({name, s, usePalette});
    };
    add("box, plain", [](ProcessingSettings&) {});
    add("nearest, palette and dither", [](ProcessingSettings& s) {
        s.downscaleMethod = DownscaleMethod::Nearest;
        s.paletteEnabled = true;
        s.ditherMode = DitherMode::FloydSteinberg;
    }, &palette);
    add("linear box, colour limit", [](ProcessingSettings& s) {
        s.linearAverage = true;
        s.limitColorsEnabled = true;
        s.limitColors = 5;
    });
    add("box, posterize and hard transparency", [](ProcessingSettings& s) {
        s.posterizeLevels = 4;
        s.preserveAlpha = true;
        s.alphaThreshold = 100;
    });
    add("box, colour mask and outline", [](ProcessingSettings& s) {
        s.maskEnabled = true;
        s.outlineMode = OutlineMode::Outer;
        s.outlineWidth = 1;
    });

    const TestImage source = TestImages::noise(40, 31, 11, false, 9);
    for (const SettingsCase& c : cases) {
        const CellGrid grid = buildCellGrid(40, 31, c.settings);
        // This is asserted first, so a case that stops qualifying fails here and not as a byte
        // mismatch.
        ASSERT_TRUE(PixelPipeline::reducesWhileDecoding(c.settings, grid, nullptr)) << c.name;
        ProcessInputs inputs;
        inputs.palette = c.palette;
        const ProcessOutput whole = processImage(source.image, c.settings, inputs);
        const Image cells = streamed(source, grid, c.settings.downscaleMethod, c.settings.linearAverage).release();
        const ProcessOutput rows = PixelPipeline::processCells(
            PixelPipeline::cellsFromReduction(cells, grid, c.settings), c.settings, inputs);
        ASSERT_FALSE(whole.cells.empty()) << c.name;
        // Both images are cloned into TestImage wrappers so their bytes can be compared.
        EXPECT_EQ(TestImage(whole.cells.clone()).bytes(), TestImage(rows.cells.clone()).bytes()) << c.name;
        EXPECT_EQ(TestImage(whole.expanded.clone()).bytes(), TestImage(rows.expanded.clone()).bytes()) << c.name;
        EXPECT_EQ(whole.cellMask, rows.cellMask) << c.name;
        EXPECT_EQ(whole.hasTransparency, rows.hasTransparency) << c.name;
    }
}

// Only settings whose steps all work on the reduced cells qualify. Disabling, a 1:1 grid, Mode,
// Detail, blur, brightness and seamless all refuse, while posterize still qualifies.
TEST(RowDownscaler, OnlySettingsThatNeedNothingElseOfTheSourceQualify) {
    struct Case {
        const char* name;
        void (*change)(ProcessingSettings&);
        bool qualifies;
    };
    const Case cases[] = {
        {"the defaults", [](ProcessingSettings&) {}, true},
        {"pipeline off", [](ProcessingSettings& s) { s.enabled = false; }, false},
        {"a 1:1 grid", [](ProcessingSettings& s) { s.pixelSize = 1; }, false},
        {"most common", [](ProcessingSettings& s) { s.downscaleMethod = DownscaleMethod::Mode; }, false},
        {"detail", [](ProcessingSettings& s) { s.downscaleMethod = DownscaleMethod::Detail; }, false},
        {"blur first", [](ProcessingSettings& s) { s.blurRadius = 1.0f; }, false},
        {"brightness first", [](ProcessingSettings& s) { s.brightness = 0.1f; }, false},
        {"seamless first", [](ProcessingSettings& s) { s.seamlessMode = SeamlessMode::Blend; }, false},
        {"posterize after", [](ProcessingSettings& s) { s.posterizeLevels = 3; }, true},
    };
    for (const Case& c : cases) {
        ProcessingSettings s;
        // Pixel size 4 makes the default a reducing grid, so each case shows only its own change.
        s.pixelSize = 4;
        c.change(s);
        const CellGrid grid = buildCellGrid(32, 32, s);
        EXPECT_EQ(PixelPipeline::reducesWhileDecoding(s, grid, nullptr), c.qualifies) << c.name;
    }
    // A mask read from an image needs the source's size and pixels.
    ProcessingSettings masked;
    masked.pixelSize = 4;
    masked.maskEnabled = true;
    masked.maskSource = MaskSource::ImageFile;
    const TestImage maskImage = TestImages::solid(32, 32, {255, 255, 255, 255});
    // A white mask image of the same size is still refused because the source is masked from an
    // image file.
    EXPECT_FALSE(PixelPipeline::reducesWhileDecoding(masked, buildCellGrid(32, 32, masked), &maskImage.image));
}

}  // namespace
