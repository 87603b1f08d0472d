/*
 * Tests processImage and the steps it is built from (reduceToCells, prepareCells, choosePalette,
 * mapToPalette, finishCells). It also covers the helpers around them: applyPalette,
 * mapRecipeForRole, processNormalMap, gatherColorReplaceRules, posterizing in
 * preprocessAndDownscale, and the source size limit. Result moves the images out of a
 * ProcessOutput so each test owns them, run wraps processImage with an optional palette and mask,
 * and runSteps replays the steps in processImage's order. Expected images are mostly rebuilt from
 * lower-level calls (box downscale, hard alpha, transparent fill, remap) and compared byte for
 * byte with the pipeline's output.
 */
#include "core/process_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/artifacts.h"
#include "core/dither.h"
#include "core/downscale.h"
#include "core/image_resize.h"
#include "core/normal_map.h"
#include "core/packed_color.h"
#include "core/palette_remap.h"
#include "core/small_patch_removal.h"
#include "core/transparent_fill.h"
#include "support/test_images.h"
#include "support/stage_fixtures.h"

namespace {

// The output's images, owned by the test.
struct Result {
    // Full-size result: each source pixel is painted with its cell's colour.
    TestImage expanded;
    // One pixel per cell; empty when the pixel size is 1 or the stage is bypassed.
    TestImage cells;
    // Cell boundaries in source pixels, one more entry than there are cells along the axis (width
    // 5 at pixel size 1 gives 0 through 5).
    std::vector<int32_t> xEdges, yEdges;
    // One byte per cell, 255 inside the mask and 0 outside; empty when no mask is in use.
    std::vector<uint8_t> cellMask;
    bool hasTransparency = false;
    bool outlineFoundNothing = false;
};

// The images are moved out of the output, and the edge and mask vectors are copied.
Result taken(ProcessOutput out) {
    Result r;
    r.expanded = std::move(out.expanded);
    r.cells = std::move(out.cells);
    r.xEdges = out.xEdges;
    r.yEdges = out.yEdges;
    r.cellMask = out.cellMask;
    r.hasTransparency = out.hasTransparency;
    r.outlineFoundNothing = out.outlineFoundNothing;
    return r;
}

// Palette and mask are optional; null means the pipeline runs without them.
Result run(const Image& source, const ProcessingSettings& settings, const Palette* palette = nullptr,
           const Image* mask = nullptr) {
    ProcessInputs inputs;
    inputs.palette = palette;
    inputs.maskImage = mask;
    return taken(processImage(source, settings, inputs));
}

// The steps in processImage's order, with the palette step's colours given.
Result runSteps(const Image& source, const ProcessingSettings& settings, const PixelPipeline::PaletteTarget& target) {
    using namespace PixelPipeline;
    // Passing true to prepareCells says a palette step follows, which moves the artifacts before
    // it. The matcher that mapToPalette returns, if any, is handed on so finishCells can snap
    // outline and replacement colours.
    Cells cells = reduceToCells(source, settings, nullptr);
    prepareCells(cells, settings, true);
    const std::optional<PaletteMatcher> matcher = mapToPalette(cells, settings, target, nullptr);
    return taken(finishCells(std::move(cells), settings, matcher ? &*matcher : nullptr));
}

TestImage photo(int width, int height, uint32_t seed) {
    const TestImage p = TestImages::photoLike(width, height, seed);
    TestImage out(width, height);
    // Copies the generated pixels (4 bytes each) into a fresh image of the same size.
    std::memcpy(out.image.data, p.image.data, size_t(width) * size_t(height) * 4);
    return out;
}

Palette paletteOf(std::vector<Color> colors) {
    Palette p;
    p.colors = std::move(colors);
    return p;
}

// Six opaque colours used as the palette throughout; the outline and replacement targets in later
// tests snap to members of it.
const Palette six = paletteOf({{0, 0, 0, 255},
                               {255, 255, 255, 255},
                               {200, 40, 40, 255},
                               {40, 160, 60, 255},
                               {40, 90, 220, 255},
                               {230, 200, 60, 255}});

bool inColours(Color c, const std::vector<Color>& colors) {
    // Alpha is ignored, so partly transparent pixels still count as palette colours.
    return std::any_of(colors.begin(), colors.end(), [&](Color p) { return p.r == c.r && p.g == c.g && p.b == c.b; });
}

TestImage boxCells(const Image& source, int pixelSize) {
    ProcessingSettings s;
    s.pixelSize = pixelSize;
    // Only the pixel size differs from the defaults, so this is the plain box reduction the
    // pipeline does with no colour stages.
    const CellGrid grid = buildCellGrid(source.width, source.height, s);
    return TestImage(downscaleOverGrid(source, grid, DownscaleMethod::Box, false, false));
}

TEST(ProcessImage, PixelSizeOneKeepsOnlyTheFullSizeImage) {
    const TestImage source = photo(5, 4, 2);
    ProcessingSettings s;
    s.pixelSize = 1;
    s.preserveAlpha = false;
    // Two posterize levels split each channel at 128 into 0 or 255; with pixel size 1 that is
    // visible in the full-size image.
    s.posterizeLevels = 2;
    const Result r = run(source.image, s);
    EXPECT_TRUE(r.cells.empty());
    ASSERT_EQ(r.expanded.width(), 5);
    ASSERT_EQ(r.expanded.height(), 4);
    EXPECT_EQ(r.xEdges, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(r.yEdges, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            const Color in = source.at(x, y), got = r.expanded.at(x, y);
            EXPECT_EQ(got.a, in.a);
            if (in.a == 0) continue;  // the transparent fill may recolour these
            EXPECT_EQ(got.r, in.r < 128 ? 0 : 255);
            EXPECT_EQ(got.g, in.g < 128 ? 0 : 255);
            EXPECT_EQ(got.b, in.b < 128 ? 0 : 255);
        }
}

TEST(ProcessImage, CellsArePaintedOverTheGrid) {
    const TestImage source = TestImages::noise(11, 7, 4);
    ProcessingSettings s;
    s.pixelSize = 3;
    const Result r = run(source.image, s);
    const TestImage expected = boxCells(source.image, 3);
    ASSERT_FALSE(r.cells.empty());
    EXPECT_EQ(r.cells.colors(), expected.colors());
    ASSERT_EQ(r.expanded.width(), 11);
    ASSERT_EQ(r.expanded.height(), 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 11; ++x) {
            // Finds the cell whose edges bracket the pixel, with xEdges[cx] <= x < xEdges[cx + 1],
            // and likewise for y.
            int cx = 0, cy = 0;
            while (r.xEdges[size_t(cx) + 1] <= x) ++cx;
            while (r.yEdges[size_t(cy) + 1] <= y) ++cy;
            EXPECT_EQ(r.expanded.at(x, y), r.cells.at(cx, cy));
        }
    EXPECT_TRUE(r.cellMask.empty());
    EXPECT_FALSE(r.hasTransparency);
}

TEST(ProcessImage, BypassCopiesTheSource) {
    ProcessingSettings s;
    // Bypass wins over the palette: the source is copied as it is, with no cells or edges.
    s.enabled = false;
    s.paletteEnabled = true;
    s.pixelSize = 4;
    TestImage source = TestImages::noise(6, 5, 9);
    Result r = run(source.image, s, &six);
    EXPECT_EQ(r.expanded.colors(), source.colors());
    EXPECT_TRUE(r.cells.empty());
    EXPECT_TRUE(r.xEdges.empty());
    EXPECT_FALSE(r.hasTransparency);
    source.at(2, 2).a = 254;
    // A single alpha below 255 is enough to mark the copy as transparent.
    EXPECT_TRUE(run(source.image, s).hasTransparency);
    // Other layouts come out as RGBA8.
    std::vector<uint8_t> rgb{10, 20, 30, 40, 50, 60};
    const Image rgbImage{rgb.data(), 2, 1, 1, PixelFormat::Rgb8};
    r = run(rgbImage, s);
    // Two RGB pixels come out with alpha 255 added.
    EXPECT_EQ(r.expanded.colors(), (std::vector<Color>{{10, 20, 30, 255}, {40, 50, 60, 255}}));
    // No pixels: nothing at all.
    r = run(Image{}, s);
    EXPECT_TRUE(r.expanded.empty());
}

TEST(ProcessImage, HardTransparencyDecidesTransparency) {
    TestImage source(4, 4, Color{90, 90, 90, 255});
    for (int x = 0; x < 4; ++x) source.at(x, 0).a = 150;
    ProcessingSettings s;
    s.pixelSize = 1;
    struct Case {
        bool preserve;
        int threshold;
        uint8_t alpha;
        bool transparent;
    };
    // With alpha kept and threshold 128, alpha 150 becomes 255 and nothing is transparent; at
    // threshold 200 it becomes 0. With preserveAlpha off the 150 stays as it is and still counts
    // as transparency.
    for (Case c : {Case{true, 128, 255, false}, {true, 200, 0, true}, {false, 128, 150, true}}) {
        s.preserveAlpha = c.preserve;
        s.alphaThreshold = c.threshold;
        const Result r = run(source.image, s);
        EXPECT_EQ(r.expanded.at(1, 0).a, c.alpha);
        EXPECT_EQ(r.hasTransparency, c.transparent);
    }
}

// Impact 1 and any dither mode, with outline and colour replacement whose
// colours are not in the palette: every visible pixel is a palette colour.
TEST(ProcessImage, FullImpactGivesOnlyPaletteColoursInEveryDitherMode) {
    TestImage source = photo(48, 40, 6);
    ProcessingSettings s;
    s.pixelSize = 2;
    s.paletteEnabled = true;
    s.colorReplaceEnabled = true;
    s.colorReplaceFrom = {0.5f, 0.5f, 0.5f};
    s.colorReplaceTo = {0.3f, 0.9f, 0.9f};
    s.colorReplaceTolerance = 0.3f;
    s.outlineColor = {0.5f, 0.2f, 0.7f};
    s.artifactNoise = 0.3f;
    s.wearGrime = 0.4f;
    for (OutlineMode outline : {OutlineMode::Edges, OutlineMode::Outer})
        for (int mode = 0; mode < ditherModeCount; ++mode) {
            s.ditherMode = DitherMode(mode);
            s.outlineMode = outline;
            s.outlineSelective = mode % 2 == 0;
            s.tileSafe = mode % 3 == 0;
            // mode % 3 cycles through the three ColorMatch values.
            s.colorMatch = ColorMatch(mode % 3);
            const Result r = run(source.image, s, &six);
            ASSERT_FALSE(r.expanded.empty());
            // Both the cell image and the expanded image must hold only palette colours wherever
            // they are visible.
            for (const Image* image : {&r.expanded.image, &r.cells.image}) {
                const Color* p = static_cast<const Color*>(image->data);
                for (size_t i = 0; i < size_t(image->width) * size_t(image->height); ++i)
                    if (p[i].a != 0) {
                        ASSERT_TRUE(inColours(p[i], six.colors)) << "dither " << mode << " outline " << int(outline);
                    }
            }
        }
    // The colour limit keeps to its own generated colours.
    s.paletteEnabled = false;
    s.limitColorsEnabled = true;
    s.limitColors = 8;
    s.colorReplaceEnabled = false;  // its wide tolerance would merge most colours
    s.outlineMode = OutlineMode::None;
    for (DitherMode mode : {DitherMode::None, DitherMode::FloydSteinberg, DitherMode::Bayer4}) {
        s.ditherMode = mode;
        const Result r = run(source.image, s);
        std::set<uint32_t> distinct;
        for (const Color& c : r.cells.colors())
            if (c.a != 0) distinct.insert(packColor(c.r, c.g, c.b, 0));
        EXPECT_LE(distinct.size(), 8u) << int(mode);
        EXPECT_GE(distinct.size(), 4u) << int(mode);
    }
}

// Mask source "image file" with no mask image: the mask is empty, so no cell
// stage runs; the front half, the alpha rule and the transparent fill do.
TEST(ProcessImage, ImageMaskWithoutItsImageSkipsTheCellStages) {
    const TestImage source = photo(30, 20, 11);
    ProcessingSettings s;
    s.pixelSize = 3;
    s.maskEnabled = true;
    s.maskSource = MaskSource::ImageFile;
    s.paletteEnabled = true;
    s.outlineMode = OutlineMode::Inner;
    s.removeSpecks = 2;
    s.artifactNoise = 1.0f;
    s.colorReplaceEnabled = true;
    s.colorReplaceTolerance = 1.0f;
    s.posterizeLevels = 4;
    const Result r = run(source.image, s, &six);
    EXPECT_TRUE(r.cellMask.empty());
    EXPECT_FALSE(r.outlineFoundNothing);

    const CellGrid grid = buildCellGrid(30, 20, s);
    // The reference applies only the front half (tone, posterize, reduction), hard alpha at 128
    // and the transparent fill; the palette, outline, specks, noise and replacement requested
    // above must leave no trace.
    TestImage expected(preprocessAndDownscale(source.image, s, grid));
    Color* p = expected.pixels();
    for (int i = 0; i < expected.width() * expected.height(); ++i) p[i].a = p[i].a >= 128 ? 255 : 0;
    fillTransparentEdges(expected.image);
    EXPECT_EQ(r.cells.colors(), expected.colors());
}

// Colour limit with nothing opaque enough to count: the generated palette is
// empty, so no palette, outline colour or replacement is applied, while the
// outline marks still say that nothing was found.
TEST(ProcessImage, ColourLimitWithoutOpaquePixels) {
    ProcessingSettings s;
    s.pixelSize = 2;
    s.limitColorsEnabled = true;
    s.outlineMode = OutlineMode::Inner;
    s.colorReplaceEnabled = true;
    s.colorReplaceTolerance = 1.0f;
    s.preserveAlpha = false;
    // Alpha 0 and alpha 100 both fall below the hard-alpha cut, so no cell is opaque enough to
    // feed the colour limit.
    for (uint8_t alpha : {uint8_t(0), uint8_t(100)}) {
        const TestImage source = TestImages::noise(10, 8, 3, false);
        TestImage faint = source.clone();
        // 80 is every pixel of the 10 x 8 image.
        for (int i = 0; i < 80; ++i) faint.pixels()[i].a = alpha;
        const Result r = run(faint.image, s);
        EXPECT_TRUE(r.outlineFoundNothing) << int(alpha);
        // The expected result is the box-reduced cells with the transparent fill and nothing else.
        TestImage expected = boxCells(faint.image, 2);
        fillTransparentEdges(expected.image);
        EXPECT_EQ(r.cells.colors(), expected.colors()) << int(alpha);
    }
}

// What an animation's shared palette is built from: the cells after hard
// transparency and artifacts, just before the palette step.
TEST(ProcessImage, CellsJustBeforeThePaletteStep) {
    const TestImage source = photo(20, 16, 5);
    ProcessingSettings s;
    s.pixelSize = 2;
    s.limitColorsEnabled = true;
    s.artifactNoise = 0.5f;
    s.wearSeed = 7;
    // Reference cells: reduction followed by the hard alpha rule at 128.
    TestImage reduced(preprocessAndDownscale(source.image, s, buildCellGrid(20, 16, s)));
    for (int i = 0; i < reduced.width() * reduced.height(); ++i) {
        uint8_t& a = reduced.pixels()[i].a;
        a = a >= 128 ? 255 : 0;
    }
    TestImage withArtifacts = reduced.clone();
    // The same noise strength and seed as the settings, so the artifacts should match those
    // prepareCells applies.
    applyArtifacts(withArtifacts.image, 0.0f, 0.0f, 0.5f, 7);
    for (bool paletteStep : {true, false}) {
        PixelPipeline::Cells cells = PixelPipeline::reduceToCells(source.image, s, nullptr);
        EXPECT_TRUE(cells.stagesApply);
        PixelPipeline::prepareCells(cells, s, paletteStep);
        const TestImage handedOut(std::move(cells.image));
        // Without a palette step the artifacts wait for the finish.
        EXPECT_EQ(handedOut.colors(), (paletteStep ? withArtifacts : reduced).colors()) << paletteStep;
    }
    // An image mask without its image: the cell stages do not apply, so
    // there is nothing to build a palette from.
    s.maskEnabled = true;
    s.maskSource = MaskSource::ImageFile;
    const PixelPipeline::Cells masked = PixelPipeline::reduceToCells(source.image, s, nullptr);
    EXPECT_FALSE(masked.stagesApply);
    // Cells the stages do not apply to yield an empty palette target.
    EXPECT_TRUE(PixelPipeline::choosePalette(masked, s, nullptr).colors.empty());
}

// The steps composed as processImage composes them give its result; with
// other colours given to the palette step, the cells keep to those.
TEST(ProcessImage, StepsComposeToTheWholePipeline) {
    const TestImage source = photo(20, 16, 5);
    ProcessingSettings s;
    s.pixelSize = 2;
    s.limitColorsEnabled = true;
    s.ditherMode = DitherMode::Bayer4;
    s.outlineMode = OutlineMode::Edges;
    s.wearGrime = 0.3f;
    const Result whole = run(source.image, s);
    {
        PixelPipeline::Cells cells = PixelPipeline::reduceToCells(source.image, s, nullptr);
        PixelPipeline::prepareCells(cells, s, true);
        // The target comes from a separately prepared copy of the cells, and runSteps rebuilds
        // them from the source. The equality below therefore also needs each step to be
        // deterministic.
        const PixelPipeline::PaletteTarget target = PixelPipeline::choosePalette(cells, s, nullptr);
        const Result steps = runSteps(source.image, s, target);
        EXPECT_EQ(steps.cells.colors(), whole.cells.colors());
        EXPECT_EQ(steps.expanded.colors(), whole.expanded.colors());
        EXPECT_EQ(steps.xEdges, whole.xEdges);
        EXPECT_EQ(steps.outlineFoundNothing, whole.outlineFoundNothing);
    }
    const std::vector<Color> fixed{{10, 10, 10, 255}, {250, 250, 250, 255}};
    // A two-colour target given by hand takes the place of the generated limit palette.
    const Result r = runSteps(source.image, s, PixelPipeline::PaletteTarget{fixed, 1.0f});
    ASSERT_FALSE(r.cells.empty());
    for (const Color& c : r.cells.colors())
        if (c.a != 0) {
            EXPECT_TRUE(inColours(c, fixed));
        }
}

TEST(ProcessImage, EmptyPaletteFallsThrough) {
    const TestImage source = photo(24, 18, 12);
    const Palette empty;
    ProcessingSettings on;
    on.paletteEnabled = true;
    on.removeSpecks = 1;
    ProcessingSettings off = on;
    off.paletteEnabled = false;
    // An empty palette, or none at all, must give the same cells as the palette switched off.
    EXPECT_EQ(run(source.image, on, &empty).cells.colors(), run(source.image, off).cells.colors());
    EXPECT_EQ(run(source.image, on).cells.colors(), run(source.image, off).cells.colors());
    on.limitColorsEnabled = off.limitColorsEnabled = true;
    // With the colour limit on, an empty palette still leaves the limit's own colours in use, as
    // when the palette is off.
    EXPECT_EQ(run(source.image, on, &empty).cells.colors(), run(source.image, off).cells.colors());
}

// Impact 0: the cells keep their colours, but the outline colour and the
// replacement target still come from the palette.
TEST(ProcessImage, ZeroImpactStillSnapsOutlineAndReplacement) {
    // A transparent 6 x 6 image with an opaque 4 x 2 grey block in rows 2 and 3, columns 1 to 4.
    // Its left-hand pixel is a dark red that the replacement rule targets exactly (tolerance 0).
    TestImage source(6, 6, Color{0, 0, 0, 0});
    for (int y = 2; y < 4; ++y)
        for (int x = 1; x < 5; ++x) source.at(x, y) = Color{120, 130, 140, 255};
    source.at(1, 2) = Color{90, 10, 10, 255};
    ProcessingSettings s;
    s.pixelSize = 1;
    s.paletteEnabled = true;
    s.paletteImpact = 0.0f;
    s.outlineMode = OutlineMode::Outer;
    s.outlineColor = {0.9f, 0.1f, 0.2f};  // nearest in the palette: (200, 40, 40)
    s.colorReplaceEnabled = true;
    s.colorReplaceFrom = {90 / 255.0f, 10 / 255.0f, 10 / 255.0f};
    s.colorReplaceTo = {0.2f, 0.3f, 0.9f};  // nearest: (40, 90, 220)
    s.colorReplaceTolerance = 0.0f;
    s.colorMatch = ColorMatch::Rgb;
    const Result r = run(source.image, s, &six);
    EXPECT_EQ(r.expanded.at(2, 2), (Color{120, 130, 140, 255}));  // not mapped
    EXPECT_EQ(r.expanded.at(1, 2), (Color{40, 90, 220, 255}));    // replaced with the snapped target
    // (2, 1) lies just above the block and (0, 2) just left of it; both are outer-outline pixels.
    EXPECT_EQ(r.expanded.at(2, 1), (Color{200, 40, 40, 255}));    // outer outline
    EXPECT_EQ(r.expanded.at(0, 2), (Color{200, 40, 40, 255}));
    EXPECT_FALSE(r.outlineFoundNothing);
}

// A mask image of another size and layout is brought to the source's size
// and reduced over the grid: white (left) lets the palette in, black (right)
// keeps the cells as they were.
TEST(ProcessImage, MaskImageLimitsTheCellStages) {
    const TestImage source = photo(16, 8, 21);
    // A 4 x 2 RGBA mask, white in its left half; the grey mask below has the same layout as single
    // bytes.
    TestImage rgbaMask(4, 2, Color{0, 0, 0, 255});
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) rgbaMask.at(x, y) = Color{255, 255, 255, 255};
    std::vector<uint8_t> grey{255, 255, 0, 0, 255, 255, 0, 0};
    const Image greyMask{grey.data(), 4, 2, 1, PixelFormat::Grayscale};
    for (int pixelSize : {1, 2}) {
        ProcessingSettings s;
        s.pixelSize = pixelSize;
        s.preserveAlpha = false;
        s.maskEnabled = true;
        s.maskSource = MaskSource::ImageFile;
        s.paletteEnabled = true;
        ProcessingSettings unmasked = s;
        unmasked.maskEnabled = false;
        unmasked.paletteEnabled = false;
        const Result plain = run(source.image, unmasked);
        // At pixel size 1 there is no cell image, so the full-size image plays that part.
        const Image& plainCells = pixelSize == 1 ? plain.expanded.image : plain.cells.image;
        for (const Image* mask : std::initializer_list<const Image*>{&rgbaMask.image, &greyMask}) {
            const Result r = run(source.image, s, &six, mask);
            const Image& cells = pixelSize == 1 ? r.expanded.image : r.cells.image;
            const int w = cells.width;
            ASSERT_EQ(r.cellMask.size(), size_t(w) * size_t(cells.height));
            const Color* got = static_cast<const Color*>(cells.data);
            const Color* before = static_cast<const Color*>(plainCells.data);
            for (int i = 0; i < w * cells.height; ++i) {
                // The masks are stretched to the source's width, so the left half of the cell
                // columns lies under white.
                const bool left = i % w < w / 2;
                EXPECT_EQ(r.cellMask[size_t(i)], left ? 255 : 0) << pixelSize;
                if (left) {
                    EXPECT_TRUE(inColours(got[i], six.colors)) << pixelSize;
                } else {
                    // Cells under black must equal a run with neither mask nor palette.
                    EXPECT_EQ(got[i], before[i]) << pixelSize;
                }
            }
        }
    }
}

// With an alpha mask, the masked cells are the shape; an outer outline lies
// outside it, and still shows because the mask copy it is checked against
// grows by the outline's width.
TEST(ProcessImage, OuterOutlineReachesJustOutsideTheMask) {
    TestImage source(8, 8, Color{0, 0, 0, 0});
    // A 2 x 2 opaque block at columns and rows 3 and 4 in a transparent 8 x 8 image; its alpha is
    // the mask.
    for (int y = 3; y < 5; ++y)
        for (int x = 3; x < 5; ++x) source.at(x, y) = Color{200, 200, 200, 255};
    ProcessingSettings s;
    s.pixelSize = 1;
    s.maskEnabled = true;
    s.maskSource = MaskSource::Alpha;
    s.outlineMode = OutlineMode::Outer;
    s.outlineWidth = 2;
    s.outlineColor = {1.0f, 0.0f, 0.0f};
    const Result r = run(source.image, s);
    EXPECT_FALSE(r.outlineFoundNothing);
    // Index 2 * 8 + 3 is (3, 2), the pixel just above the block.
    EXPECT_EQ(r.cellMask[size_t(2 * 8 + 3)], 0);  // outside the mask...
    EXPECT_EQ(r.expanded.at(3, 2), (Color{255, 0, 0, 255}));  // ...yet outlined
    EXPECT_EQ(r.expanded.at(3, 1), (Color{255, 0, 0, 255}));  // second ring
    // Row 0 is three rows above the block, past the outline width of 2.
    EXPECT_EQ(r.expanded.at(3, 0).a, 0);                      // beyond the width
    EXPECT_EQ(r.cellMask[size_t(3 * 8 + 3)], 255);
}

// Colour maps keep every setting. Data maps keep the grid, seams, tiling and
// alpha; everything else is back at its default (Box reduction, no colour
// stages).
TEST(ProcessImage, MapRecipeForRole) {
    using S = ProcessingSettings;
    // Each change is a named group of settings; dataMapsKeep says whether data maps keep the group
    // or reset it to the defaults.
    struct Change {
        const char* name;
        void (*apply)(S&);
        bool dataMapsKeep;
    };
    const Change changes[] = {
        {"pixel size", [](S& s) { s.pixelSize = 7; s.pixelHeight = 5; }, true},
        {"grid offset", [](S& s) { s.gridOffsetX = 2; s.gridOffsetY = 3; }, true},
        {"output size",
         [](S& s) {
             s.sizeMode = SizeMode::OutputSize;
             s.targetWidth = 99;
             s.targetHeight = 77;
             s.targetKeepAspect = false;
         },
         true},
        {"bypass", [](S& s) { s.enabled = false; }, true},
        {"seams",
         [](S& s) {
             s.seamlessMode = SeamlessMode::Balance;
             s.seamlessWidth = 40;
             s.seamlessAxis = SeamlessAxis::Y;
             s.tileSafe = true;
         },
         true},
        {"alpha", [](S& s) { s.preserveAlpha = false; s.alphaThreshold = 10; }, true},
        {"reduction",
         [](S& s) {
             s.downscaleMethod = DownscaleMethod::Detail;
             s.linearAverage = true;
             s.preSharpen = 1.0f;
         },
         false},
        {"tone",
         [](S& s) {
             s.brightness = 0.5f;
             s.gamma = 2.0f;
             s.blackPoint = 0.1f;
             s.hueShift = 30.0f;
             s.tintColor = {1.0f, 0.5f, 0.0f};
             s.tintStrength = 0.5f;
         },
         false},
        {"palette",
         [](S& s) {
             s.paletteEnabled = true;
             s.colorMatch = ColorMatch::Rgb;
             s.limitColorsEnabled = true;
             s.posterizeLevels = 4;
         },
         false},
        {"dither", [](S& s) { s.ditherMode = DitherMode::FloydSteinberg; s.ditherStrength = 0.5f; }, false},
        {"outline",
         [](S& s) {
             s.outlineMode = OutlineMode::Edges;
             s.outlineColor = {1.0f, 0.0f, 0.0f};
             s.outlineWidth = 2;
         },
         false},
        {"colour replace",
         [](S& s) {
             s.colorReplaceEnabled = true;
             s.colorReplaceMoreCount = 2;
             s.colorReplaceMore[1].tolerance = 0.5f;
         },
         false},
        {"effects",
         [](S& s) {
             s.artifactNoise = 0.5f;
             s.wearGrime = 0.5f;
             s.wearSeed = 9;
             s.removeSpecks = 2;
             s.smoothRadius = 2;
         },
         false},
        {"mask",
         [](S& s) {
             s.maskEnabled = true;
             s.maskSource = MaskSource::Brightness;
             s.maskInvert = true;
         },
         false},
    };
    struct Role {
        MapSlot role;
        bool asColor;
        bool keepsAll;
    };
    // Albedo and Emission keep everything. Normal and Height keep everything only when processed
    // as colour; otherwise they, like the remaining roles, are data maps.
    const Role roles[] = {
        {MapSlot::Albedo, false, true},     {MapSlot::Emission, false, true},
        {MapSlot::Normal, true, true},      {MapSlot::Height, true, true},
        {MapSlot::Metalness, false, false}, {MapSlot::Normal, false, false},
        {MapSlot::Roughness, false, false}, {MapSlot::Occlusion, false, false},
        {MapSlot::Height, false, false},    {MapSlot::Unnamed, false, false},
    };
    // everything collects every change, and keptByDataMaps collects only the groups data maps
    // keep, giving the expected result for all changes at once.
    S everything, keptByDataMaps;
    for (const Change& c : changes) {
        c.apply(everything);
        if (c.dataMapsKeep) c.apply(keptByDataMaps);
    }
    for (const Role& r : roles) {
        SCOPED_TRACE(testing::Message() << "role " << int(r.role) << (r.asColor ? " as colour" : ""));
        for (const Change& c : changes) {
            S changed;
            c.apply(changed);
            // A kept change must come back unchanged; any other change must come back as a
            // default-constructed recipe.
            const S expected = r.keepsAll || c.dataMapsKeep ? changed : S{};
            EXPECT_TRUE(settingsEqual(mapRecipeForRole(changed, r.role, r.asColor), expected)) << c.name;
        }
        EXPECT_TRUE(settingsEqual(mapRecipeForRole(everything, r.role, r.asColor),
                                  r.keepsAll ? everything : keptByDataMaps));
    }
}

// A normal map (not processed as colour) ignores palette and dither even
// when its texture's settings ask for them: Box reduction and nothing else.
TEST(ProcessImage, NormalMapRoleIgnoresPaletteAndDither) {
    const TestImage source = photo(32, 24, 14);
    ProcessingSettings s;
    s.pixelSize = 4;
    s.paletteEnabled = true;
    s.ditherMode = DitherMode::Bayer4;
    s.downscaleMethod = DownscaleMethod::Mode;
    s.preserveAlpha = false;
    s.outlineMode = OutlineMode::Inner;
    // The normal role's recipe drops the palette, dither, mode reduction and outline, so the
    // result is the box cells with the transparent fill.
    const Result r = run(source.image, mapRecipeForRole(s, MapSlot::Normal, false), &six);
    TestImage expected = boxCells(source.image, 4);
    fillTransparentEdges(expected.image);
    EXPECT_EQ(r.cells.colors(), expected.colors());
    // The unfiltered settings do change the cells, so the equality above is not trivial.
    EXPECT_NE(run(source.image, s, &six).cells.colors(), expected.colors());
}

TEST(ProcessImage, ProcessNormalMap) {
    const TestImage source = photo(20, 12, 3);
    ProcessingSettings s;
    s.pixelSize = 4;
    s.preserveAlpha = false;
    // Bypass: straight from the source.
    s.enabled = false;
    // In bypass the normal map comes straight from the source; here the fourth and sixth arguments
    // appear as the two flags given to normalMapFromHeight.
    TestImage direct(normalMapFromHeight(source.image, 2.0f, true, true));
    EXPECT_EQ(TestImage(processNormalMap(source.image, s, 2.0f, true, false, true)).colors(), direct.colors());
    // From the cells: at cell resolution, or painted over the grid.
    s.enabled = true;
    const CellGrid grid = buildCellGrid(20, 12, s);
    TestImage cells(preprocessAndDownscale(source.image, s, grid));
    TestImage fromCells(normalMapFromHeight(cells.image, 2.0f, false, false));
    // With the fifth argument true the map stays at cell resolution (20 / 4 = 5 wide); with it
    // false the same map is painted over the grid.
    const TestImage small(processNormalMap(source.image, s, 2.0f, false, true, false));
    EXPECT_EQ(small.width(), 5);
    EXPECT_EQ(small.colors(), fromCells.colors());
    const TestImage full(processNormalMap(source.image, s, 2.0f, false, false, false));
    const TestImage expanded(expandCellsToGrid(fromCells.image, grid));
    EXPECT_EQ(full.colors(), expanded.colors());
    // A flat source is flat.
    const TestImage flat(8, 8, Color{70, 70, 70, 255});
    for (const Color& c : TestImage(processNormalMap(flat.image, s, 1.0f, false, false, false)).colors())
        EXPECT_EQ(c, (Color{128, 128, 255, 255}));
    EXPECT_TRUE(TestImage(processNormalMap(Image{}, s, 1.0f, false, false, false)).empty());
}

TEST(ProcessImage, GatherColorReplaceRules) {
    ProcessingSettings s;
    s.colorReplaceFrom = {0.1f, 0.2f, 0.3f};
    s.colorReplaceTolerance = 0.4f;
    // Extra slot i gets tolerance i / 10 so each rule's origin can be told apart.
    for (int i = 0; i < colorReplaceMoreSlots; ++i) s.colorReplaceMore[size_t(i)].tolerance = float(i) / 10.0f;
    std::array<ColorReplaceRule, colorReplaceMaxRules> rules{};
    struct Case {
        int stored, count;
    };
    // The stored count of extra rules is clamped: 0 gives 1 rule, 3 gives 4, 7 and 99 both give 8,
    // and -2 gives 1.
    for (Case c : {Case{0, 1}, {3, 4}, {7, 8}, {99, 8}, {-2, 1}}) {
        s.colorReplaceMoreCount = c.stored;
        ASSERT_EQ(gatherColorReplaceRules(s, rules), c.count) << c.stored;
        // Rule 0 always comes from the main from colour and tolerance.
        EXPECT_FLOAT_EQ(rules[0].from.y, 0.2f);
        EXPECT_FLOAT_EQ(rules[0].tolerance, 0.4f);
        // Rule i is extra slot i - 1.
        for (int i = 1; i < c.count; ++i) EXPECT_FLOAT_EQ(rules[size_t(i)].tolerance, float(i - 1) / 10.0f);
    }
}

// Below full strength the palette step blends each visible cell from its
// unmapped colour, after dithering or after remap and small-patch removal.
TEST(ProcessImage, ApplyPaletteBlendsByStrength) {
    const TestImage source = TestImages::noise(12, 9, 31, false, 5);
    const PaletteMatcher matcher(six.colors, ColorMatch::Rgb, 0);
    ProcessingSettings s;
    // Path 0 dithers, path 1 removes small patches without dithering, and path 2 is a plain remap.
    for (int path = 0; path < 3; ++path) {
        s.ditherMode = path == 0 ? DitherMode::FloydSteinberg : DitherMode::None;
        s.removeSpecks = path == 1 ? 2 : 0;
        TestImage full = source.clone();
        applyPalette(PaletteApplication{s, matcher, 1.0f}, full.image);
        TestImage half = source.clone();
        applyPalette(PaletteApplication{s, matcher, 0.5f}, half.image);
        for (int i = 0; i < 12 * 9; ++i) {
            const Color in = source.pixels()[i];
            // Transparent pixels are untouched at any strength.
            if (in.a == 0) {
                EXPECT_EQ(half.pixels()[i], in);
                continue;
            }
            EXPECT_TRUE(inColours(full.pixels()[i], six.colors)) << path;
            // At strength 0.5 each pixel is exactly halfway between its input and the
            // full-strength result, so dithering and patch removal are worked out at full strength
            // before the blend.
            EXPECT_EQ(half.pixels()[i], unpackColor(lerpPackedColor(packColor(in), packColor(full.pixels()[i]), 0.5f)))
                << path;
        }
    }
    // Full strength with small patches: remap, then small-patch removal.
    s.ditherMode = DitherMode::None;
    s.removeSpecks = 3;
    TestImage viaPalette = source.clone();
    applyPalette(PaletteApplication{s, matcher, 1.0f}, viaPalette.image);
    TestImage byHand = source.clone();
    remapToPaletteParallel(byHand.image, matcher, 1.0f);
    removeSmallPatches(byHand.image, 3, false);
    // At full strength applyPalette is the same as the remap followed by small-patch removal.
    EXPECT_EQ(viaPalette.colors(), byHand.colors());
}

TEST(ProcessImage, Posterize) {
    TestImage ramp(256, 1);
    // Red and blue rise with x while green falls, all at alpha 77, so each level boundary is
    // crossed along the ramp.
    for (int x = 0; x < 256; ++x) ramp.at(x, 0) = Color{uint8_t(x), uint8_t(255 - x), uint8_t(x), 77};
    ProcessingSettings s;
    s.pixelSize = 1;
    const CellGrid grid = buildCellGrid(256, 1, s);
    for (int levels : {2, 4, 32}) {
        s.posterizeLevels = levels;
        const TestImage out(preprocessAndDownscale(ramp.image, s, grid));
        std::set<int> values;
        for (int x = 0; x < 256; ++x) {
            const Color c = out.at(x, 0);
            values.insert(c.r);
            EXPECT_EQ(c.a, 77);
            // Red and blue start equal, so posterizing must treat them alike.
            EXPECT_EQ(c.b, c.r);
            if (levels == 2) {
                EXPECT_EQ(c.r, x < 128 ? 0 : 255) << x;
            }
        }
        EXPECT_EQ(int(values.size()), levels);
        if (levels == 4) {
            // Four levels are spread evenly over 0 to 255: 0, 85, 170, 255.
            EXPECT_EQ(values, (std::set<int>{0, 85, 170, 255}));
        }
    }
    s.posterizeLevels = 1;  // not a stored value; does nothing
    EXPECT_EQ(TestImage(preprocessAndDownscale(ramp.image, s, grid)).colors(), ramp.colors());
}

TEST(ProcessImage, OversizedSourcesAreRefused) {
    // A record claiming more pixels than the limits allow is never copied.
    uint32_t pixel = 0xFF00FF00u;
    // The record points at one 4-byte pixel but claims 16385 of them, so the size must be refused
    // before any pixel is read, with and without bypass.
    const Image huge{&pixel, 16385, 1, 1, PixelFormat::Rgba8};
    EXPECT_TRUE(TestImage(toRgba8(huge)).empty());
    ProcessingSettings s;
    EXPECT_TRUE(run(huge, s).expanded.empty());
    EXPECT_TRUE(run(huge, s).xEdges.empty());
    s.enabled = false;
    EXPECT_TRUE(run(huge, s).expanded.empty());
}

}  // namespace
