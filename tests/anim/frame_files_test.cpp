/*
 * Checks loadFrameFiles, which reads the image paths of a FrameRecipe into one AnimationSource.
 * Each test writes small solid PNGs into a temporary folder and builds a recipe with a 40 ms
 * delay. It then checks the frames, the error sentence or the canceled flag that comes back.
 * Cancel and progress are optional atomics passed by pointer.
 */
#include "anim/frame_files.h"

#include <gtest/gtest.h>

#include <atomic>

#include "io/png_encoder.h"
#include "support/test_images.h"
#include "support/temp_folder.h"

namespace {

class FrameFilesTest : public ::testing::Test {
protected:
    // Every pixel has red equal to shade, so one pixel tells the files apart. The file goes into
    // the test's own temporary folder.
    std::string writeFrame(const std::string& name, int width, int height, uint8_t shade) {
        const TestImage image = TestImages::solid(width, height, Color{shade, 0, 0, 255});
        const std::string path = (folder / name).string();
        EXPECT_TRUE(savePng(image.image, path));
        return path;
    }
    FrameRecipe recipeOf(std::vector<std::string> paths) {
        FrameRecipe r;
        r.paths = std::move(paths);
        r.delayMs = 40;
        return r;
    }
    TestSupport::TempFolder folder;
};

TEST_F(FrameFilesTest, ReadsFilesInOrderIntoOneSource) {
    // The files are listed as b, a, c rather than in name order, and the shades expected below
    // follow the list.
    const FrameRecipe recipe = recipeOf({writeFrame("b.png", 3, 2, 20), writeFrame("a.png", 3, 2, 10),
                                         writeFrame("c.png", 3, 2, 30)});
    std::atomic<float> progress{0.0f};
    const AnimationLoadResult result = loadFrameFiles(recipe, nullptr, &progress);
    ASSERT_TRUE(result.source) << result.error;
    const AnimationSource& source = *result.source;
    ASSERT_EQ(source.frames.size(), 3u);
    EXPECT_EQ(source.width, 3);
    EXPECT_EQ(source.height, 2);
    EXPECT_EQ(source.playCount, 0);
    EXPECT_EQ(source.recipe.kind, FrameRecipeKind::FileSequence);
    EXPECT_EQ(source.recipe.paths, recipe.paths);
    const uint8_t shades[] = {20, 10, 30};
    for (size_t f = 0; f < 3; ++f) {
        EXPECT_EQ(source.frames[f].delayMs, 40);
        // Pixel 5 of a 3 x 2 frame is its last one, at (2, 1).
        EXPECT_EQ(static_cast<const Color*>(source.frames[f].image.data)[5].r, shades[f]);
    }
    // A finished load leaves progress at exactly 1.
    EXPECT_FLOAT_EQ(progress.load(), 1.0f);
}

TEST_F(FrameFilesTest, Refusals) {
    const std::string first = writeFrame("walk_1.png", 4, 4, 1);
    const std::string wider = writeFrame("walk_2.png", 5, 4, 2);
    EXPECT_EQ(loadFrameFiles(recipeOf({first}), nullptr, nullptr).error, "Choose at least two files.");
    EXPECT_EQ(loadFrameFiles(recipeOf({first, wider}), nullptr, nullptr).error,
              "walk_2.png is 5 x 4. The first frame is 4 x 4. All must match.");
    const AnimationLoadResult missing =
        loadFrameFiles(recipeOf({first, (folder / "gone.png").string()}), nullptr, nullptr);
    EXPECT_FALSE(missing.source);
    EXPECT_EQ(missing.error, "Could not read frame gone.png. Check that the file is there and is an image.");

    // 2001 copies of one readable path are one over the limit.
    std::vector<std::string> many(2001, first);
    EXPECT_EQ(loadFrameFiles(recipeOf(many), nullptr, nullptr).error, "Frames: 2001. The limit is 2000.");
}

TEST_F(FrameFilesTest, LongNamesNeverSplitACharacter) {
    std::string name;
    // 150 two-byte characters make a 300-byte name. With the sentence around it, the message must
    // be cut to at most 399 bytes.
    for (int i = 0; i < 150; ++i) name += "\xC3\xA9";  // é
    const std::string first = writeFrame("one.png", 2, 2, 1);
    const AnimationLoadResult result =
        loadFrameFiles(recipeOf({first, (folder / (name + ".png")).string()}), nullptr, nullptr);
    ASSERT_FALSE(result.source);
    EXPECT_LE(result.error.size(), 399u);
    EXPECT_EQ(result.error.rfind("Could not read frame \xC3\xA9", 0), 0u);
    const unsigned char last = static_cast<unsigned char>(result.error.back());
    // The cut must fall between characters, so the last byte is never a lone lead byte 0xC3.
    EXPECT_NE(last, 0xC3) << "a lead byte without its continuation";
}

TEST_F(FrameFilesTest, CancelStopsBeforeTheNextFile) {
    const FrameRecipe recipe = recipeOf({writeFrame("1.png", 2, 2, 1), writeFrame("2.png", 2, 2, 2)});
    // Cancel is already set before the call, so the load ends as canceled rather than as an error.
    std::atomic<bool> cancel{true};
    const AnimationLoadResult result = loadFrameFiles(recipe, &cancel, nullptr);
    EXPECT_TRUE(result.canceled);
    EXPECT_FALSE(result.source);
    EXPECT_TRUE(result.error.empty());
}

}  // namespace
