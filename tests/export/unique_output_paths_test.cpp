/*
 * Checks how planUniqueOutputPaths builds folder/name + suffix + extension paths: a name's own
 * extension is dropped, and names that clash regardless of case get _2, _3 before the suffix,
 * skipping any number whose path is already taken.
 */
#include "export/unique_output_paths.h"

#include <gtest/gtest.h>

namespace {

using Names = std::vector<std::string>;

TEST(UniqueOutputPathsTest, RepeatedFileNamesGetANumberBeforeTheSuffix) {
    EXPECT_EQ(planUniqueOutputPaths("out", {"Wood", "wood", "wood.png"}, ".png", "_pixel"),
              (Names{"out/Wood_pixel.png", "out/wood_2_pixel.png", "out/wood_3_pixel.png"}));
    // The third name's first numbered try is already the first name's file.
    EXPECT_EQ(planUniqueOutputPaths("out", {"a_2", "a", "a"}, ".png", "_pixel"),
              (Names{"out/a_2_pixel.png", "out/a_pixel.png", "out/a_3_pixel.png"}));
    // An empty name becomes texture, and / and : become underscores.
    EXPECT_EQ(planUniqueOutputPaths("", {"", "x/y:z.JPG"}, ".tim", ""), (Names{"/texture.tim", "/x_y_z.tim"}));
}

}  // namespace
