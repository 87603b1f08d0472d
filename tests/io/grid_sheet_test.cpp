/*
 * Tests for composeGridSheet and gridSheetFits. Images are laid out row by row in cells sized by
 * the widest and tallest image, with columns clamped between 1 and the image count. Smaller images
 * are centred in their cells and uncovered areas stay transparent. Other pixel formats are
 * converted on a copy, and a layout that does not fit yields an empty sheet.
 */
#include "io/grid_sheet.h"

#include <gtest/gtest.h>

#include "support/test_images.h"

using namespace GridSheet;

namespace {

// The colour read wherever no image covers the sheet.
const Color transparent{0, 0, 0, 0};

TEST(GridSheet, Fits) {
    struct Case { int w, h; int64_t count; int columns; bool fits; };
    const Case cases[] = {
        {8192, 8192, 1, 1, true},       // exactly 64 Mi pixels
        {16384, 4096, 1, 1, true},
        {8192, 8192, 2, 2, false},
        {8192, 8192, 2, 1, false},
        {16384, 16384, 1, 1, false},    // within the side limit, four times the pixel limit
        {4096, 4096, 4, 2, true},
        {4096, 4096, 5, 2, false},      // three rows: 96 Mi pixels
        {1, 1, 16384, 100000, true},   // columns clamp to the count
        {1, 1, 16385, 100000, false},
        {0, 5, 1, 1, false},
        {5, 0, 1, 1, false},
        {5, 5, 0, 1, false},
        {1, 1, int64_t(1) << 31, 1, false},
        {1, 1, 3, -4, true},           // columns below 1 act as 1
    };
    // The streamed size and count name the failing case.
    for (const Case& c : cases) EXPECT_EQ(gridSheetFits(c.w, c.h, c.count, c.columns), c.fits) << c.w << "x" << c.h << " n" << c.count;
}

TEST(GridSheet, FiveImagesInTwoColumns) {
    std::vector<TestImage> owned;
    std::vector<Image> images;
    for (int i = 0; i < 5; ++i) {
        // Red channels 10 to 50 tell the five cells apart.
        owned.push_back(TestImages::solid(32, 32, Color{uint8_t(10 * i + 10), 0, 0, 255}));
        images.push_back(owned.back().image);
    }
    TestImage sheet(composeGridSheet(images, 2));
    ASSERT_NE(sheet.image.data, nullptr);
    EXPECT_EQ(sheet.image.width, 64);
    // Two columns of 32 give width 64, and five images need three rows of 32, so height 96.
    EXPECT_EQ(sheet.image.height, 96);
    EXPECT_EQ(sheet.image.format, PixelFormat::Rgba8);
    EXPECT_EQ(sheet.image.mipmaps, 1);
    // Image i sits at column i % 2 and row i / 2; for example, i = 3 is read at (37, 37).
    for (int i = 0; i < 5; ++i) EXPECT_EQ(sheet.at(32 * (i % 2) + 5, 32 * (i / 2) + 5).r, 10 * i + 10) << i;
    // (40, 70) lies in the sixth cell, which no image fills.
    EXPECT_EQ(sheet.at(40, 70), transparent);
}

TEST(GridSheet, ColumnsClampAndSmallImagesCentre) {
    TestImage big = TestImages::solid(32, 32, Color{1, 2, 3, 255});
    TestImage small = TestImages::solid(16, 8, Color{200, 100, 50, 255});
    for (int columns : {2, 5, 99}) {
        // With two images, 2, 5 and 99 columns all clamp to one row of two 32-pixel cells.
        TestImage sheet(composeGridSheet({big.image, small.image}, columns));
        ASSERT_EQ(sheet.image.width, 64) << columns;
        ASSERT_EQ(sheet.image.height, 32) << columns;
        // The 16x8 image is centred in the second cell at x 32 + 8 = 40 to 55 and y 12 to 19, and
        // these reads test both its inside and its edges.
        EXPECT_EQ(sheet.at(40, 12), (Color{200, 100, 50, 255}));
        EXPECT_EQ(sheet.at(55, 19), (Color{200, 100, 50, 255}));
        EXPECT_EQ(sheet.at(39, 12), transparent);
        EXPECT_EQ(sheet.at(40, 11), transparent);
        EXPECT_EQ(sheet.at(56, 20), transparent);
    }
    // Columns below 1 act as 1, giving one column and two rows.
    for (int columns : {0, -3}) {
        TestImage sheet(composeGridSheet({big.image, small.image}, columns));
        EXPECT_EQ(sheet.image.width, 32);
        EXPECT_EQ(sheet.image.height, 64);
    }
}

TEST(GridSheet, CellSizeFromLargestSidesAndEmptyCells) {
    TestImage wide = TestImages::solid(20, 4, Color{9, 9, 9, 255});
    TestImage tall = TestImages::solid(4, 10, Color{8, 8, 8, 255});
    TestImage sheet(composeGridSheet({wide.image, Image{}, tall.image}, 3));
    // The cell is 20x10, taking the widest and the tallest sides, and three cells make the sheet
    // 60 wide.
    ASSERT_EQ(sheet.image.width, 60);
    ASSERT_EQ(sheet.image.height, 10);
    EXPECT_EQ(sheet.at(0, 3), (Color{9, 9, 9, 255}));
    EXPECT_EQ(sheet.at(30, 5), transparent);  // the image without pixels keeps its cell
    // The 4x10 image is centred at x 40 + (20 - 4) / 2 = 48.
    EXPECT_EQ(sheet.at(48, 0), (Color{8, 8, 8, 255}));
}

TEST(GridSheet, OtherLayoutsAreConvertedOnACopy) {
    TestImage grey(ImageOps::generateColor(2, 2, Color{77, 77, 77, 255}));
    ImageOps::convert(grey.image, PixelFormat::Grayscale);
    TestImage sheet(composeGridSheet({grey.image}, 1));
    ASSERT_NE(sheet.image.data, nullptr);
    EXPECT_EQ(sheet.at(1, 1), (Color{77, 77, 77, 255}));
    // The source keeps its grey format.
    EXPECT_EQ(grey.image.format, PixelFormat::Grayscale);
}

TEST(GridSheet, EmptyResults) {
    EXPECT_TRUE(composeGridSheet({}, 1).empty());
    EXPECT_TRUE(composeGridSheet({Image{}, Image{}}, 1).empty());
    TestImage huge = TestImages::solid(16384, 1, Color{});
    // Two 16384-wide cells side by side do not fit, so the result is empty.
    EXPECT_TRUE(composeGridSheet({huge.image, huge.image}, 2).empty());
}

}  // namespace
