/*
 * Checks the sheet export, which lays each row's source image and processed output side by side on
 * a dark background with a gray divider between them, then writes the sheet as a PNG. The tests
 * start with pure geometry from sheetSize, drawnSize and chooseCap, move to the pixels
 * buildSheetImage draws, and end with runSheetJob turning the same rows into a file, a progress
 * count and an error string. All the numbers follow one layout: a 6-pixel margin round the sheet,
 * an 8-pixel gap between the two images of a row, and 6 pixels between rows, with each image
 * scaled by the scale factor before any cap.
 */
#include "export/sheet_image.h"

#include <gtest/gtest.h>

#include "support/external_tool.h"
#include "support/failing_writes.h"
#include "support/png_decode.h"
#include "support/temp_folder.h"
#include "support/test_images.h"

using SheetExport::SheetRow;
using TestSupport::TempFolder;

namespace {

// Releases the test image and passes what it held to adoptImage, giving the SharedImage form that
// SheetRow takes.
SharedImage sharedSheet(TestImage image) {
    SharedImage out;
    Image taken = image.release();
    adoptImage(out, taken);
    return out;
}

SharedImage solid(int width, int height, Color color) { return sharedSheet(TestImages::solid(width, height, color)); }

// Assumes row-major Color pixels with no padding between rows; the size_t arithmetic keeps the
// index of a large sheet from overflowing int.
Color pixel(const OwnedImage& image, int x, int y) {
    return static_cast<const Color*>(image.image.data)[size_t(y) * size_t(image.width()) + size_t(x)];
}

TEST(SheetImage, GeometryOfRows) {
    struct Case {
        int srcW, srcH, outW, outH, scale;
        int sheetW, sheetH;
    };
    // Each width is 6 + scaled source + 8 + scaled output + 6, and each height is the taller
    // scaled image plus 12, so the first case gives 6 + 64 + 8 + 64 + 6 = 148 by 6 + 64 + 6 = 76.
    const Case cases[] = {
        {64, 64, 64, 64, 1, 148, 76},
        // 512 + 128 + 20 wide, the taller image's 256 plus margins high.
        {256, 128, 64, 32, 2, 660, 268},
    };
    for (const Case& c : cases) {
        const std::vector<SheetRow> rows{{solid(c.srcW, c.srcH, {200, 0, 0, 255}), solid(c.outW, c.outH, {0, 200, 0, 255})}};
        const SheetExport::Size size = SheetExport::sheetSize(rows, c.scale, 0);
        EXPECT_EQ(size.width, c.sheetW);
        EXPECT_EQ(size.height, c.sheetH);
        // A cap of 0 means the sheet fits at full size.
        EXPECT_EQ(SheetExport::chooseCap(rows, c.scale), 0);
    }
}

TEST(SheetImage, ImagesDividerAndBackgroundLandWhereTheyShould) {
    const std::vector<SheetRow> rows{{sharedSheet(TestImages::fromFunction(64, 64, [](int x, int) {
                                          return x == 0 ? Color{0, 0, 0, 0} : Color{200, 0, 0, 255};
                                      })),
                                      solid(64, 64, {0, 200, 0, 255})}};
    const OwnedImage sheet = SheetExport::buildSheetImage(rows, 1);
    ASSERT_EQ(sheet.width(), 148);
    ASSERT_EQ(sheet.height(), 76);
    // Columns and rows 0 to 5 are margin, and the source starts at (6, 6) with its first column
    // transparent.
    EXPECT_EQ(pixel(sheet, 0, 0), (Color{18, 18, 18, 255}));
    EXPECT_EQ(pixel(sheet, 5, 6), (Color{18, 18, 18, 255}));
    // A transparent source pixel shows the background.
    EXPECT_EQ(pixel(sheet, 6, 6), (Color{18, 18, 18, 255}));
    EXPECT_EQ(pixel(sheet, 7, 6), (Color{200, 0, 0, 255}));
    // The source ends at column 69, and columns 70 to 77 are the gap, with the divider at column
    // 74 running from row 6 down to the last image row, 69.
    EXPECT_EQ(pixel(sheet, 73, 6), (Color{18, 18, 18, 255}));
    EXPECT_EQ(pixel(sheet, 74, 6), (Color{90, 90, 90, 255}));
    EXPECT_EQ(pixel(sheet, 74, 69), (Color{90, 90, 90, 255}));
    EXPECT_EQ(pixel(sheet, 77, 6), (Color{18, 18, 18, 255}));
    // The output spans columns 78 to 141, and row 70 is the bottom margin.
    EXPECT_EQ(pixel(sheet, 78, 6), (Color{0, 200, 0, 255}));
    EXPECT_EQ(pixel(sheet, 141, 69), (Color{0, 200, 0, 255}));
    EXPECT_EQ(pixel(sheet, 142, 69), (Color{18, 18, 18, 255}));
    EXPECT_EQ(pixel(sheet, 78, 70), (Color{18, 18, 18, 255}));
}

TEST(SheetImage, TheShorterImageIsCentredInItsRow) {
    const std::vector<SheetRow> rows{{solid(256, 128, {200, 0, 0, 255}), solid(64, 32, {0, 200, 0, 255})}};
    const OwnedImage sheet = SheetExport::buildSheetImage(rows, 2);
    ASSERT_EQ(sheet.width(), 660);
    // The output (64 high at scale 2) starts (256 - 64) / 2 = 96 below the row top.
    EXPECT_EQ(pixel(sheet, 6 + 512 + 8, 6 + 95), (Color{18, 18, 18, 255}));
    EXPECT_EQ(pixel(sheet, 6 + 512 + 8, 6 + 96), (Color{0, 200, 0, 255}));
    EXPECT_EQ(pixel(sheet, 6, 6), (Color{200, 0, 0, 255}));
}

TEST(SheetImage, TallSheetsAreCappedUntilTheyFit) {
    const SharedImage big = solid(4096, 4096, {120, 60, 30, 255});
    const std::vector<SheetRow> rows(10, SheetRow{big, big});
    EXPECT_EQ(SheetExport::sheetSize(rows, 1, 0).width, 0);  // 8212 x 41,026
    EXPECT_EQ(SheetExport::sheetSize(rows, 1, 2048).width, 0);  // 4116 x 20,546
    // Uncapped and cap 2048 both report width 0, meaning the sheet is too large; at cap 1024 each
    // image draws 1024 square, giving 2 * 1024 + 20 = 2068 wide and 10 * 1024 + 12 + 9 * 6 = 10306
    // high.
    EXPECT_EQ(SheetExport::chooseCap(rows, 1), 1024);
    const SheetExport::Size size = SheetExport::sheetSize(rows, 1, 1024);
    EXPECT_EQ(size.width, 2068);
    EXPECT_EQ(size.height, 10306);
}

TEST(SheetImage, ACappedSheetIsDrawnAtTheCappedSize) {
    // 16384 x 2 at scale 2 is too wide for any sheet until the cap 4096.
    const SharedImage wide = solid(16384, 2, {120, 60, 30, 255});
    const std::vector<SheetRow> rows{{wide, wide}};
    ASSERT_EQ(SheetExport::chooseCap(rows, 2), 4096);
    // buildSheetImage draws at the cap chooseCap returned, so each image is 4096 wide.
    const OwnedImage sheet = SheetExport::buildSheetImage(rows, 2);
    EXPECT_EQ(sheet.width(), 20 + 4096 + 4096);
    EXPECT_EQ(sheet.height(), 6 + 1 + 6);  // 4 high at scale 2; capped, 4 * 4096 / 32768 rounds to 0, kept at 1
    // The source's last column is 6 + 4095, and the column after it is already gap.
    EXPECT_EQ(pixel(sheet, 6 + 4095, 6), (Color{120, 60, 30, 255}));
    EXPECT_EQ(pixel(sheet, 6 + 4096, 6), (Color{18, 18, 18, 255}));
}

TEST(SheetImage, DrawnSizeUnderACap) {
    struct Case {
        int w, h, scale, cap;
        int drawnW, drawnH;
    };
    // With cap 0 the scaled size is kept; otherwise the longer scaled side shrinks to the cap and
    // the other side scales by the same ratio, rounded down and kept at least 1. For example, 300
    // x 200 at scale 8 is 2400 x 1600, and 1600 * 256 / 2400 = 170.67 gives 170; a cap not below
    // the longer side changes nothing.
    const Case cases[] = {
        {64, 32, 2, 0, 128, 64},   {64, 32, 2, 128, 128, 64}, {64, 32, 2, 64, 64, 32},
        {1, 5000, 1, 64, 1, 64},   {5000, 3, 1, 64, 64, 1},   {300, 200, 8, 256, 256, 170},
    };
    for (const Case& c : cases) {
        const SheetExport::Size size = SheetExport::drawnSize(c.w, c.h, c.scale, c.cap);
        EXPECT_EQ(size.width, c.drawnW) << c.w << "x" << c.h << " cap " << c.cap;
        EXPECT_EQ(size.height, c.drawnH) << c.w << "x" << c.h << " cap " << c.cap;
    }
}

TEST(SheetImage, NothingToDrawGivesNoSheet) {
    const SharedImage a = solid(8, 8, {1, 2, 3, 255});
    // An empty row list, a lone row without a processed image, and a row at scale 3 each give an
    // empty image.
    EXPECT_TRUE(SheetExport::buildSheetImage({}, 1).empty());
    EXPECT_TRUE(SheetExport::buildSheetImage({{a, SharedImage{}}}, 1).empty());
    EXPECT_TRUE(SheetExport::buildSheetImage({{a, a}}, 3).empty());
    // A row without a processed image is left out, the others drawn.
    const OwnedImage one = SheetExport::buildSheetImage({{a, SharedImage{}}, {a, a}}, 1);
    // Only the complete row is drawn: one 8-high row plus two margins.
    EXPECT_EQ(one.height(), 6 + 8 + 6);
}

TEST(SheetImage, TheJobWritesAPngOrSaysWhy) {
    TempFolder folder;
    const SharedImage a = solid(16, 8, {1, 2, 3, 255});
    const std::string path = (folder / "sheet.png").string();
    {
        BackgroundExport::Progress progress;
        // The fourth argument is the error returned when nothing can be drawn, and the fifth is
        // returned when the file cannot be written.
        const BackgroundExport::Outcome outcome = SheetExport::runSheetJob({{a, a}}, 2, path, "big", "write", progress);
        EXPECT_EQ(outcome.written, 1);
        EXPECT_EQ(outcome.error, "");
        // A finished job counts one step of progress.
        EXPECT_EQ(progress.done.load(), 1);
        if (TestSupport::toolAvailable("pngcheck")) {
            std::string report;
            EXPECT_TRUE(TestSupport::pngcheckPasses(path, &report)) << report;
        }
    }
    {
        BackgroundExport::Progress progress;
        EXPECT_EQ(SheetExport::runSheetJob({}, 1, path, "big", "write", progress).error, "big");
        EXPECT_EQ(SheetExport::runSheetJob({{a, a}}, 1, (folder / "no" / "s.png").string(), "big", "write", progress)
                      .error,
                  "write");
    }
    // At the Write step the failure's own disk-full message reaches the caller, while at the
    // Replace step the job's generic write message is returned.
    for (SafeFileFaults::Step step : {SafeFileFaults::Step::Write, SafeFileFaults::Step::Replace}) {
        const TestSupport::FailingWrites failing(step);
        BackgroundExport::Progress progress;
        EXPECT_EQ(SheetExport::runSheetJob({{a, a}}, 1, path, "big", "write", progress).error,
                  step == SafeFileFaults::Step::Write ? "The file could not be written: the disk is full." : "write");
    }
    {
        BackgroundExport::Progress progress;
        // With cancel set before the job starts, no file appears, nothing is counted as written,
        // and no error is reported.
        progress.cancel = true;
        const std::string other = (folder / "cancelled.png").string();
        const BackgroundExport::Outcome outcome = SheetExport::runSheetJob({{a, a}}, 1, other, "big", "write", progress);
        EXPECT_EQ(outcome.written, 0);
        EXPECT_EQ(outcome.error, "");
        EXPECT_FALSE(std::filesystem::exists(other));
    }
}

}  // namespace
