/*
 * Tests checkSheetGrid and sliceSpriteSheet. checkSheetGrid works out the columns, rows and cell
 * size a FrameRecipe gives on a sheet of a given size. sliceSpriteSheet cuts an Rgba8 sheet on
 * that grid into the frames of an AnimationSource. gridRecipe fills a recipe with counts, cell
 * size, gap and margin, each pair defaulting to 0. coordinateSheet encodes every pixel's position,
 * so a cut cell shows where it came from. The slicer copies cells row by row into one shared
 * buffer, drops fully clear cells when skipEmpty is on, and enforces the 2000-frame limit and the
 * cancel flag.
 */
#include "anim/sprite_sheet.h"

#include <gtest/gtest.h>

#include <atomic>

#include "support/heap_peak.h"
#include "support/test_images.h"

namespace {

// A width and a height, or an x and a y.
struct Pair {
    int x = 0, y = 0;
};

FrameRecipe gridRecipe(int columns, int rows, Pair cell = {}, Pair gap = {}, Pair margin = {}) {
    FrameRecipe r;
    r.columns = columns;
    r.rows = rows;
    r.cellWidth = cell.x;
    r.cellHeight = cell.y;
    r.gapX = gap.x;
    r.gapY = gap.y;
    r.marginX = margin.x;
    r.marginY = margin.y;
    return r;
}

// Every pixel says where it came from: red = x, green = y.
TestImage coordinateSheet(int width, int height) {
    // Red and green wrap past 255, so positions read back exactly only on sheets up to 256 pixels
    // across.
    return TestImages::fromFunction(width, height, [](int x, int y) { return Color{uint8_t(x), uint8_t(y), 7, 255}; });
}

TEST(SheetGrid, WorksOutColumnsRowsAndCells) {
    struct Case {
        const char* name;
        int sheetW, sheetH;
        FrameRecipe recipe;
        int columns, rows, cellW, cellH;
    };
    // With a cell size, the column count is (70 + 2) / (16 + 2) = 4, and a larger count is cut to
    // 4 rather than refused. Without one, 100 minus 2 * 5 margin minus 2 * 2 gaps leaves 86, split
    // into three cells of 28. Likewise 50 - 2 * 3 - 4 = 40 splits into two rows of 20. Remainders
    // are dropped, so 10 / 3 leaves one pixel over.
    const Case cases[] = {
        {"rows 0 means one row", 4, 4, gridRecipe(2, 0), 2, 1, 2, 4},
        {"cell 16 gap 2 fits four on 70", 70, 16, gridRecipe(0, 0, {16, 16}, {2, 0}), 4, 1, 16, 16},
        {"columns 3 limits that to 3", 70, 16, gridRecipe(3, 0, {16, 16}, {2, 0}), 3, 1, 16, 16},
        {"columns 9 leaves 4", 70, 16, gridRecipe(9, 0, {16, 16}, {2, 0}), 4, 1, 16, 16},
        {"count splits what margins and gaps leave", 100, 50, gridRecipe(3, 2, {0, 0}, {2, 4}, {5, 3}), 3, 2, 28, 20},
        {"left-over pixels are left out", 10, 10, gridRecipe(3, 3), 3, 3, 3, 3},
    };
    for (const Case& c : cases) {
        SheetGrid grid;
        std::string error;
        ASSERT_TRUE(checkSheetGrid(c.sheetW, c.sheetH, c.recipe, grid, &error)) << c.name << ": " << error;
        EXPECT_EQ(grid.columns, c.columns) << c.name;
        EXPECT_EQ(grid.rows, c.rows) << c.name;
        EXPECT_EQ(grid.cellWidth, c.cellW) << c.name;
        EXPECT_EQ(grid.cellHeight, c.cellH) << c.name;
    }
}

TEST(SheetGrid, RefusesWithReasonAndKeepsGrid) {
    struct Case {
        const char* name;
        int sheetW, sheetH;
        FrameRecipe recipe;
        const char* message;
    };
    // Margins of 4 on both sides of 8 leave 0 pixels, and margins of 5 go below 0. Five columns on
    // 4 pixels would be 0 wide. 10 - 2 * 4 gaps leaves 2 pixels for 3 cells. A single cell is
    // refused too, whether set by count or by an 8 x 8 cell on an 8 x 8 sheet.
    const Case cases[] = {
        {"negative gap", 8, 8, gridRecipe(2, 2, {0, 0}, {-1, 0}), "Sizes and counts cannot be below 0."},
        {"negative rows", 8, 8, gridRecipe(2, -2), "Sizes and counts cannot be below 0."},
        {"margin of half the sheet", 8, 8, gridRecipe(2, 2, {0, 0}, {0, 0}, {4, 0}),
         "The margin leaves nothing to slice. Lower it."},
        {"vertical margin too", 8, 8, gridRecipe(2, 2, {0, 0}, {0, 0}, {0, 5}),
         "The margin leaves nothing to slice. Lower it."},
        {"more columns than pixels", 4, 4, gridRecipe(5, 1),
         "The cells do not fit this sheet. Lower the cell size, gap or count."},
        {"cell wider than the sheet", 4, 4, gridRecipe(0, 2, {5, 0}),
         "The cells do not fit this sheet. Lower the cell size, gap or count."},
        {"gaps eat the cells", 10, 4, gridRecipe(3, 1, {0, 0}, {4, 0}),
         "The cells do not fit this sheet. Lower the cell size, gap or count."},
        {"one cell", 8, 8, gridRecipe(1, 1), "That makes one frame. Set more columns or rows, or a smaller cell."},
        {"one cell from a cell size", 8, 8, gridRecipe(0, 0, {8, 8}),
         "That makes one frame. Set more columns or rows, or a smaller cell."},
    };
    for (const Case& c : cases) {
        // Pre-filled with 9s to show that a refusal leaves the grid untouched. The second call
        // shows the error pointer may be null.
        SheetGrid grid{9, 9, 9, 9};
        std::string error;
        EXPECT_FALSE(checkSheetGrid(c.sheetW, c.sheetH, c.recipe, grid, &error)) << c.name;
        EXPECT_EQ(error, c.message) << c.name;
        EXPECT_EQ(grid.columns, 9) << c.name;
        EXPECT_EQ(grid.cellHeight, 9) << c.name;
        EXPECT_FALSE(checkSheetGrid(c.sheetW, c.sheetH, c.recipe, grid, nullptr)) << c.name;
    }
}

TEST(SliceSpriteSheet, CutsCellsRowByRowIntoOneBlock) {
    const TestImage sheet = coordinateSheet(4, 4);
    // Rows 0 means one row, so the 4 x 4 sheet gives two cells of 2 x 4.
    FrameRecipe recipe = gridRecipe(2, 0);
    recipe.delayMs = 80;
    const AnimationLoadResult result = sliceSpriteSheet(sheet.image, recipe, nullptr);
    ASSERT_TRUE(result.source) << result.error;
    const AnimationSource& source = *result.source;
    ASSERT_EQ(source.frames.size(), 2u);
    EXPECT_EQ(source.width, 2);
    EXPECT_EQ(source.height, 4);
    EXPECT_EQ(source.playCount, 0);
    EXPECT_EQ(source.recipe.kind, FrameRecipeKind::SpriteSheet);
    EXPECT_EQ(source.recipe.columns, 2);
    EXPECT_TRUE(source.note.empty());
    for (int f = 0; f < 2; ++f) {
        const AnimationFrame& frame = source.frames[size_t(f)];
        EXPECT_EQ(frame.delayMs, 80);
        EXPECT_EQ(frame.image.width, 2);
        EXPECT_EQ(frame.image.format, PixelFormat::Rgba8);
        EXPECT_EQ(frame.buffer, source.frames[0].buffer);
        const auto* px = static_cast<const Color*>(frame.image.data);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 2; ++x) EXPECT_EQ(px[y * 2 + x], (Color{uint8_t(f * 2 + x), uint8_t(y), 7, 255}));
    }
    // Cells lie back to back in the shared buffer. Frame 1 starts 2 * 4 * 4 = 32 bytes after frame
    // 0, which is one 2-wide, 4-tall cell of 4-byte pixels.
    EXPECT_EQ(static_cast<const uint8_t*>(source.frames[1].image.data),
              static_cast<const uint8_t*>(source.frames[0].image.data) + 2 * 4 * 4);
}

TEST(SliceSpriteSheet, MarginsAndGapsPlaceTheCells) {
    const TestImage sheet = coordinateSheet(12, 7);
    const AnimationLoadResult result = sliceSpriteSheet(sheet.image, gridRecipe(0, 0, {3, 5}, {2, 0}, {1, 1}), nullptr);
    ASSERT_TRUE(result.source) << result.error;
    ASSERT_EQ(result.source->frames.size(), 2u);  // (10 + 2) / 5 columns, one row
    const auto* second = static_cast<const Color*>(result.source->frames[1].image.data);
    // The second cell starts at x = 1 margin + 3 cell + 2 gap = 6 and y = 1 margin, and the
    // coordinate colour shows exactly that.
    EXPECT_EQ(second[0], (Color{6, 1, 7, 255}));
}

TEST(SliceSpriteSheet, SkipEmptyDropsTransparentCellsAndClosesUp) {
    // 3 x 2 cells of 2 x 2; the middle cell of the first row is clear.
    TestImage sheet = TestImages::fromFunction(6, 4, [](int x, int y) {
        // The cell index runs row by row over the 3 x 2 grid and is stored as red, so each frame
        // shows which cell it came from.
        const int cell = (y / 2) * 3 + x / 2;
        return Color{uint8_t(cell), 0, 0, uint8_t(cell == 1 ? 0 : 255)};
    });
    sheet.at(1, 1).a = 0;  // a cell with some clear pixels stays
    FrameRecipe recipe = gridRecipe(3, 2);
    const AnimationLoadResult kept = sliceSpriteSheet(sheet.image, recipe, nullptr);
    ASSERT_TRUE(kept.source) << kept.error;
    ASSERT_EQ(kept.source->frames.size(), 5u);
    // Element 3 is pixel (1, 1) of a 2 x 2 cell. Cell 1 is skipped and the rest close up, so the
    // frames read cells 0, 2, 3, 4 and 5. Cell 0 is kept although that pixel is clear.
    const uint8_t expected[] = {0, 2, 3, 4, 5};
    for (size_t f = 0; f < 5; ++f)
        EXPECT_EQ(static_cast<const Color*>(kept.source->frames[f].image.data)[3].r, expected[f]) << f;

    // The first slice shows skipEmpty is on by default. Turning it off keeps all six cells, the
    // clear one included.
    recipe.skipEmpty = false;
    const AnimationLoadResult all = sliceSpriteSheet(sheet.image, recipe, nullptr);
    ASSERT_TRUE(all.source);
    EXPECT_EQ(all.source->frames.size(), 6u);
}

TEST(SliceSpriteSheet, Refusals) {
    const TestImage clear = TestImages::solid(4, 4, Color{});
    EXPECT_EQ(sliceSpriteSheet(clear.image, gridRecipe(2, 2), nullptr).error,
              "Every cell is empty. Turn off Skip empty cells or check the grid.");

    // An Rgb8 view of the same pixels is refused just like an empty Image.
    Image rgb = clear.image;
    rgb.format = PixelFormat::Rgb8;
    EXPECT_EQ(sliceSpriteSheet(rgb, gridRecipe(2, 2), nullptr).error, "There is no image to slice.");
    EXPECT_EQ(sliceSpriteSheet(Image{}, gridRecipe(2, 2), nullptr).error, "There is no image to slice.");

    const TestImage opaque = TestImages::solid(4, 4, Color{1, 2, 3, 255});
    const AnimationLoadResult one = sliceSpriteSheet(opaque.image, gridRecipe(1, 1), nullptr);
    EXPECT_FALSE(one.source);
    EXPECT_EQ(one.error, "That makes one frame. Set more columns or rows, or a smaller cell.");

    // 2001 one-pixel cells pass the grid but not the frame limit.
    const TestImage strip = TestImages::solid(2001, 1, Color{1, 2, 3, 255});
    const AnimationLoadResult tooMany = sliceSpriteSheet(strip.image, gridRecipe(2001, 1), nullptr);
    EXPECT_FALSE(tooMany.source);
    EXPECT_EQ(tooMany.error, "Frames: 2001. The limit is 2000.");
    // 2000 columns on 2001 pixels gives 2000 one-pixel cells, which is exactly the limit. The
    // leftover pixel is dropped.
    const AnimationLoadResult most = sliceSpriteSheet(strip.image, gridRecipe(2000, 1), nullptr);
    ASSERT_TRUE(most.source) << most.error;
    EXPECT_EQ(most.source->frames.size(), 2000u);
}

// A 1024 x 1024 sheet cut into a million one-pixel cells: refused by the
// frame limit with the count of the cells that would be kept, without a
// list of a million cells (each held 8 bytes); cells kept within the limit
// are sliced in order however many are empty.
TEST(SliceSpriteSheet, AMillionCellsAreCountedAgainstTheLimitWithoutListingThem) {
    struct Row {
        const char* name;
        int opaque;  // the first this many pixels, row by row, are opaque
        bool skipEmpty;
        const char* error;
    };
    const Row rows[] = {
        {"every cell kept", 1024 * 1024, false, "Frames: 1048576. The limit is 2000."},
        {"every cell visible", 1024 * 1024, true, "Frames: 1048576. The limit is 2000."},
        {"3000 visible", 3000, true, "Frames: 3000. The limit is 2000."},
        {"1500 visible", 1500, true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TestImage sheet = TestImages::fromFunction(1024, 1024, [&](int x, int y) {
            const int i = y * 1024 + x;
            // Red and green hold the low and high bytes of the cell index, so each frame's pixel
            // names its cell. Only the first row.opaque cells are opaque.
            return Color{uint8_t(i), uint8_t(i >> 8), 0, uint8_t(i < row.opaque ? 255 : 0)};
        });
        FrameRecipe recipe = gridRecipe(1024, 1024);
        recipe.skipEmpty = row.skipEmpty;
        // The sheet is built before the measurement starts. peakAbove therefore counts only what
        // the slicer allocates above the heap in use at that point.
        const long long before = TestSupport::HeapPeak::live.load();
        TestSupport::HeapPeak::reset();
        const AnimationLoadResult result = sliceSpriteSheet(sheet.image, recipe, nullptr);
        const long long peak = TestSupport::HeapPeak::peakAbove(before);
        EXPECT_EQ(result.error, row.error);
        if (*row.error) {
            EXPECT_FALSE(result.source);
            // Under 64 KiB, far below the 8 MiB that 1,048,576 eight-byte entries would take.
            EXPECT_LT(peak, 64 * 1024) << "bytes held at once";
            continue;
        }
        ASSERT_TRUE(result.source);
        ASSERT_EQ(result.source->frames.size(), 1500u);
        const auto pixel = [&](size_t f) { return *static_cast<const Color*>(result.source->frames[f].image.data); };
        EXPECT_EQ(pixel(0), (Color{0, 0, 0, 255}));
        // Cell 1499 is the 1500th opaque cell and the last one kept. Its red is 1499 & 255 = 219
        // and its green is 1499 >> 8 = 5.
        EXPECT_EQ(pixel(1499), (Color{uint8_t(1499), uint8_t(1499 >> 8), 0, 255}));
    }
}

TEST(SliceSpriteSheet, CancelGivesNoSourceAndNoMessage) {
    const TestImage sheet = coordinateSheet(4, 4);
    // The flag is already set when slicing starts. The result is canceled, with no source and an
    // empty error.
    std::atomic<bool> cancel{true};
    const AnimationLoadResult result = sliceSpriteSheet(sheet.image, gridRecipe(2, 2), &cancel);
    EXPECT_TRUE(result.canceled);
    EXPECT_FALSE(result.source);
    EXPECT_TRUE(result.error.empty());
}

}  // namespace
