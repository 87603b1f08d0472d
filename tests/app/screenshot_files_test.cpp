/*
 * Checks that ScreenshotFiles::save writes an image as a numbered PNG inside a folder it creates,
 * and that ScreenshotFiles::failureText turns a failed result into the status-line message. The
 * first test covers the numbering and the written pixels. The second forces a failure at a chosen
 * write step through FailingWrites, then checks the result, the message and that the folder is
 * left empty.
 */
#include "app/screenshot_files.h"

#include <gtest/gtest.h>

#include "support/failing_writes.h"
#include "support/png_decode.h"
#include "support/temp_folder.h"
#include "support/test_images.h"

namespace fs = std::filesystem;

namespace {

TEST(ScreenshotFiles, SavesTheNextNumberAndNeverReplacesAFile) {
    TestSupport::TempFolder temp;
    const fs::path folder = temp / "screenshots";
    const TestImage pixels = TestImages::solid(3, 2, Color{10, 20, 30, 255});
    const WrittenFile first = ScreenshotFiles::save(folder, pixels.image);
    ASSERT_TRUE(first.result);
    EXPECT_EQ(first.path, folder / "screenshot000.png");
    TestSupport::writeBytes(folder / "screenshot004.png", "keep");
    // Only 000 and 004 exist here, yet the next name is 005: numbering goes on after the highest
    // number present instead of filling 001 to 003.
    EXPECT_EQ(ScreenshotFiles::save(folder, pixels.image).path, folder / "screenshot005.png");
    EXPECT_EQ(TestSupport::readBytes(folder / "screenshot004.png"), "keep");
    const std::string bytes = TestSupport::readBytes(first.path);
    // Decoding the first file shows it is a readable PNG of the 3-pixel-wide image, with 10 as its
    // first red byte.
    const TestSupport::DecodedPng png = TestSupport::decodePng(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.width, 3u);
    EXPECT_EQ(png.rgba[0], 10);
}

// A failed save gives the text for the status line: a full disk only when
// the write met one.
TEST(ScreenshotFiles, AFailedSaveSaysWhy) {
    const TestImage pixels = TestImages::solid(2, 2, Color{1, 2, 3, 255});
    struct Case {
        const char* what;
        bool folderIsAFile;
        SafeFileFaults::Step failing;
        bool fullDisk;
    };
    const Case cases[] = {
        {"full disk", false, SafeFileFaults::Step::Write, true},
        {"rename refused", false, SafeFileFaults::Step::Replace, false},
        {"a file where the folder goes", true, SafeFileFaults::Step::Restore, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::TempFolder temp;
        const fs::path folder = temp / "screenshots";
        // In this row a plain file sits where the folder should go, so the folder cannot be made,
        // and the emptiness check below is skipped for it.
        if (c.folderIsAFile) TestSupport::writeBytes(folder, "in the way");
        const TestSupport::FailingWrites fault(c.failing);
        const WrittenFile saved = ScreenshotFiles::save(folder, pixels.image);
        EXPECT_FALSE(saved.result);
        EXPECT_TRUE(saved.path.empty());
        EXPECT_EQ(ScreenshotFiles::failureText(saved, folder),
                  c.fullDisk ? "The file could not be written: the disk is full."
                             : "Could not save the screenshot in " + folder.string() +
                                   ". Check that the folder can be written.");
        // Nothing is left behind, not even a temporary file.
        if (!c.folderIsAFile) EXPECT_TRUE(fs::is_empty(folder));
    }
}

}  // namespace
