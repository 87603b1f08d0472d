// What the GIF Export window's frame cache holds for the texture it is given:
// a still image in Source size made per cell and expanded through the cell
// grid (or from the full image when there are no cells), and the noise of an
// animation kept still or moved from frame to frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/process_image.h"
#include "support/test_images.h"
#include "tools/gif_export/gif_export_panel.h"
#include "gif_export_document.h"

namespace {

// The frames one generation of the window makes for the document as it is.
std::vector<TestImage> gifFramesGenerated(GifExportDocument& doc) {
    GifExportPanel::prepareSource(doc.panel, doc.state.document, doc.state.exportOptions, doc.library);
    EXPECT_EQ(doc.panel.generationsStarted, 1) << GifExportPanel::errorText(doc.panel);
    doc.waitForTask();
    GifExportPanel::pollCacheGeneration(doc.panel);
    EXPECT_TRUE(doc.panel.cacheComplete.load()) << GifExportPanel::errorText(doc.panel);
    std::vector<TestImage> frames;
    if (!doc.panel.frames) return frames;
    for (const OwnedImage& frame : doc.panel.frames->frames) frames.push_back(TestImage(frame.clone()));
    return frames;
}

Color gifFramePixel(const TestImage& image, int x, int y) { return image.pixels()[size_t(y) * image.width() + x]; }

// The texture's result is its processed source: the full-size image, and,
// when `withCells`, the image of one pixel per cell with the grid's edges.
void gifProcessTexture(GifExportDocument& doc, bool withCells) {
    TextureEntry& texture = doc.texture();
    ProcessOutput out = processImage(texture.source.image, texture.edit.settings);
    ASSERT_TRUE(out.expanded.image.data);
    Image expanded = out.expanded.release();
    ASSERT_TRUE(adoptImage(texture.processed.image, expanded));
    texture.processed.cells = SharedImage{};
    texture.processed.xEdges.clear();
    texture.processed.yEdges.clear();
    if (!withCells) return;
    ASSERT_TRUE(out.cells.image.data);
    Image cells = out.cells.release();
    ASSERT_TRUE(adoptImage(texture.processed.cells, cells));
    texture.processed.xEdges = out.xEdges;
    texture.processed.yEdges = out.yEdges;
}

TEST(GifExportFrames, SourceSizeMakesEachCellOnceAndExpandsItThroughTheGrid) {
    // 30 x 22 at pixel size 4: the last column and row of cells are 2 wide.
    struct Row {
        const char* name;
        ExportSize exportSize;
        bool withCells;
        int width, height;
        bool blocky;  // every cell of every frame is one colour
    };
    const Row rows[] = {
        {"Output: one pixel per cell", ExportSize::Native, true, 8, 6, true},
        {"Source with cells: per cell, expanded", ExportSize::Source, true, 30, 22, true},
        {"Source without cells: from the full image", ExportSize::Source, false, 30, 22, false},
    };
    std::vector<TestImage> perCell;
    for (const Row& row : rows) {
        GifExportDocument doc(30, 22);
        doc.texture().edit.settings.pixelSize = 4;
        gifProcessTexture(doc, row.withCells);
        doc.state.exportOptions.size = row.exportSize;
        // A Bayer shimmer of 2 x 2 differs between neighbouring pixels, so a
        // frame made from the full image is not one colour per cell.
        doc.panel.effects.frameCount = 4;
        doc.panel.effects.ditherEnabled = true;
        doc.panel.effects.dither.intensity = 1.0f;
        doc.panel.effects.dither.patternSize = 2;
        std::vector<TestImage> frames = gifFramesGenerated(doc);
        ASSERT_EQ(frames.size(), 4u) << row.name;
        const std::vector<int32_t> xEdges = doc.texture().processed.xEdges, yEdges = doc.texture().processed.yEdges;
        bool blocky = true;
        for (size_t f = 0; f < frames.size(); ++f) {
            const TestImage& frame = frames[f];
            ASSERT_EQ(frame.width(), row.width) << row.name;
            ASSERT_EQ(frame.height(), row.height) << row.name;
            if (row.exportSize == ExportSize::Native) continue;
            // Cells of the processed grid (edges of the 4-pixel grid when
            // the texture keeps none).
            const int columns = (row.width + 3) / 4, rowsOfCells = (row.height + 3) / 4;
            for (int j = 0; j < rowsOfCells; ++j)
                for (int i = 0; i < columns; ++i) {
                    const int x0 = i * 4, y0 = j * 4;
                    const int x1 = std::min(x0 + 4, row.width), y1 = std::min(y0 + 4, row.height);
                    if (row.withCells) {
                        EXPECT_EQ(xEdges[size_t(i + 1)], x1);
                        EXPECT_EQ(yEdges[size_t(j + 1)], y1);
                    }
                    const Color first = gifFramePixel(frame, x0, y0);
                    for (int y = y0; y < y1; ++y)
                        for (int x = x0; x < x1; ++x) blocky = blocky && gifFramePixel(frame, x, y) == first;
                    // The cell shows what Output makes of it in the same frame.
                    if (row.withCells && !perCell.empty()) {
                        EXPECT_EQ(first, gifFramePixel(perCell[f], i, j)) << row.name << " frame " << f << " cell " << i
                                                                          << "," << j;
                    }
                }
        }
        EXPECT_EQ(blocky, row.blocky) << row.name;
        if (row.exportSize == ExportSize::Native) perCell = std::move(frames);
    }
}

TEST(GifExportFrames, NewNoiseEachFrameMovesTheNoiseOnlyWhenOn) {
    // Three identical source frames: any difference between output frames
    // is the noise.
    struct Row {
        const char* name;
        float artifactNoise;
        float grime;
        DitherMode dither;
        bool newNoise;
        bool framesDiffer;
    };
    const Row rows[] = {
        {"noise, one pattern", 0.8f, 0.0f, DitherMode::None, false, false},
        {"noise, new each frame", 0.8f, 0.0f, DitherMode::None, true, true},
        {"noise under a Bayer dither, one pattern", 0.8f, 0.0f, DitherMode::Bayer4, false, false},
        {"noise under a Bayer dither, new each frame", 0.8f, 0.0f, DitherMode::Bayer4, true, true},
        {"noise under blue noise, new each frame", 0.8f, 0.0f, DitherMode::BlueNoise, true, true},
        {"grime, one pattern", 0.0f, 1.0f, DitherMode::None, false, false},
        {"grime, new each frame", 0.0f, 1.0f, DitherMode::None, true, true},
        {"no noise at all", 0.0f, 0.0f, DitherMode::Bayer4, true, false},
    };
    std::vector<Color> onePatternFirst;
    for (const Row& row : rows) {
        GifExportDocument doc(24, 24);
        TextureEntry& texture = doc.texture();
        auto frames = std::make_shared<std::vector<SharedImage>>();
        for (int i = 0; i < 3; ++i) {
            SharedImage frame = texture.source;
            frame.durationMs = 100;
            frames->push_back(frame);
        }
        texture.frames = frames;
        texture.edit.settings.pixelSize = 2;
        texture.edit.settings.artifactNoise = row.artifactNoise;
        texture.edit.settings.wearGrime = row.grime;
        texture.edit.settings.wearSeed = 5;
        texture.edit.settings.ditherMode = row.dither;
        texture.edit.settings.limitColorsEnabled = row.dither != DitherMode::None;
        texture.edit.settings.limitColors = 8;
        doc.panel.newNoiseEachFrame = row.newNoise;
        const std::vector<TestImage> made = gifFramesGenerated(doc);
        ASSERT_EQ(made.size(), 3u) << row.name;
        const bool differ = made[0].colors() != made[1].colors() || made[1].colors() != made[2].colors();
        EXPECT_EQ(differ, row.framesDiffer) << row.name;
        if (row.framesDiffer) {
            EXPECT_NE(made[0].colors(), made[2].colors()) << row.name;
        }
        // Frame 0 keeps the texture's own seed either way.
        if (!row.newNoise && row.artifactNoise > 0.0f && row.dither == DitherMode::None) onePatternFirst = made[0].colors();
        if (row.newNoise && row.artifactNoise > 0.0f && row.dither == DitherMode::None) {
            ASSERT_FALSE(onePatternFirst.empty());
            EXPECT_EQ(made[0].colors(), onePatternFirst) << row.name;
        }
    }
}

}  // namespace
