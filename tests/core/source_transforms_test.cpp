/*
 * Checks the source edits: cropping, quarter-turn rotation, horizontal and vertical flips, and the
 * applyTransform dispatcher that picks one of them from a SourceEdit. Results are compared pixel
 * by pixel through TestImage. An empty image is how each of these functions signals a refused
 * request. The last test compares one and eight worker threads byte for byte.
 */
#include "core/source_transforms.h"

#include <gtest/gtest.h>

#include <climits>

#include "support/test_images.h"
#include "support/thread_count.h"

namespace {

// Sets only the operation and leaves every other SourceEdit field at its default; the "one turn"
// case below relies on the default turn count giving a single clockwise quarter turn.
SourceEdit edit(SourceEditOp op) {
    SourceEdit e;
    e.op = op;
    return e;
}

TEST(SourceTransforms, CropCases) {
    const TestImage source = TestImages::pattern(5, 4);
    // Cropping the full 5 x 4 rectangle must give the same pixels in a different buffer, so the
    // result does not share storage with the source.
    const TestImage whole(cropImage(source.image, 0, 0, 5, 4));
    EXPECT_EQ(whole.colors(), source.colors());
    EXPECT_NE(whole.image.data, source.image.data);

    // Origin (1, 2) and size 3 x 2, so output pixel (x, y) is source pixel (x + 1, y + 2); for
    // example (2, 1) comes from (3, 3).
    const TestImage inner(cropImage(source.image, 1, 2, 3, 2));
    ASSERT_FALSE(inner.empty());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(inner.at(x, y), source.at(x + 1, y + 2));

    struct Bad {
        const char* name;
        int x, y, w, h;
    };
    // Each rectangle must be refused: 1 + 5 runs past the width of 5, and the INT_MAX cases test
    // that a sum which cannot fit in an int is rejected rather than wrapped.
    const Bad bad[] = {
        {"shifted past the right edge", 1, 0, 5, 4},
        {"negative x", -1, 0, 2, 2},
        {"zero height", 0, 0, 2, 0},
        {"sum overflows 32 bits", INT_MAX, 0, 2, 2},
        {"width overflows with x", 1, 0, INT_MAX, 1},
    };
    for (const Bad& b : bad) EXPECT_TRUE(TestImage(cropImage(source.image, b.x, b.y, b.w, b.h)).empty()) << b.name;
}

TEST(SourceTransforms, RotateAndFlipMapPixels) {
    // 3 x 2, pixel value = column + 10 * row.
    TestImage source(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) source.at(x, y) = Color{uint8_t(x + 10 * y), 0, 0, 255};
    // Keeps only the red channel, which holds the position code, as one vector per row so whole
    // layouts compare in one assertion.
    auto rows = [](const TestImage& img) {
        std::vector<std::vector<int>> out(size_t(img.height()));
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) out[size_t(y)].push_back(img.at(x, y).r);
        return out;
    };
    using Rows = std::vector<std::vector<int>>;
    struct Case {
        const char* name;
        SourceEdit e;
        Rows expect;
    };
    SourceEdit turn1 = edit(SourceEditOp::Rotate);
    SourceEdit turn2 = edit(SourceEditOp::Rotate);
    turn2.quarterTurns = 2;
    SourceEdit turn3 = edit(SourceEditOp::Rotate);
    turn3.quarterTurns = 3;
    // Worked numbers for one turn: the output is 2 wide and 3 tall, and its top row {10, 0} takes
    // source (0, 1) and then (0, 0). Two turns reverse both axes, and flips reverse one.
    const Case cases[] = {
        // One turn clockwise: the top-left pixel is the source's bottom-left.
        {"one turn", turn1, Rows{{10, 0}, {11, 1}, {12, 2}}},
        {"two turns", turn2, Rows{{12, 11, 10}, {2, 1, 0}}},
        {"three turns", turn3, Rows{{2, 12}, {1, 11}, {0, 10}}},
        {"flip horizontal", edit(SourceEditOp::FlipHorizontal), Rows{{2, 1, 0}, {12, 11, 10}}},
        {"flip vertical", edit(SourceEditOp::FlipVertical), Rows{{10, 11, 12}, {0, 1, 2}}},
    };
    for (const Case& c : cases) {
        const TestImage out(applyTransform(source.image, c.e));
        ASSERT_FALSE(out.empty()) << c.name;
        EXPECT_EQ(rows(out), c.expect) << c.name;
    }
}

// Turn counts 0 and 4 are refused, as are a grayscale source, operation values 5 and -1 that lie
// outside the enum, and a rip of a default Image with no pixels.
TEST(SourceTransforms, RefusedParametersAndSources) {
    const TestImage source = TestImages::pattern(4, 4);
    Image grey = source.image;
    grey.format = PixelFormat::Grayscale;
    EXPECT_TRUE(TestImage(rotateQuarterTurns(source.image, 4)).empty());
    EXPECT_TRUE(TestImage(rotateQuarterTurns(source.image, 0)).empty());
    EXPECT_TRUE(TestImage(rotateQuarterTurns(grey, 1)).empty());
    EXPECT_TRUE(TestImage(flipImage(grey, true)).empty());
    EXPECT_TRUE(TestImage(applyTransform(source.image, edit(SourceEditOp(5)))).empty());
    EXPECT_TRUE(TestImage(applyTransform(source.image, edit(SourceEditOp(-1)))).empty());
    EXPECT_TRUE(TestImage(applyTransform(Image{}, edit(SourceEditOp::Rip))).empty());
}

// 1100 x 1000 is 1.1 million pixels, which is enough for the work to be split between threads;
// ThreadCountScope holds the override only inside each run.
TEST(SourceTransforms, OneAndEightThreadsGiveIdenticalBytes) {
    const TestImage source = TestImages::pattern(1100, 1000, true);
    auto run = [&](int threads) {
        ThreadCountScope override(threads);
        std::vector<std::vector<Color>> results;
        for (int turns = 1; turns <= 3; ++turns) results.push_back(TestImage(rotateQuarterTurns(source.image, turns)).colors());
        results.push_back(TestImage(flipImage(source.image, true)).colors());
        results.push_back(TestImage(flipImage(source.image, false)).colors());
        return results;
    };
    const auto single = run(1);
    // Checking for non-empty results keeps the equality test from passing on two sets of refusals.
    for (const auto& r : single) EXPECT_FALSE(r.empty());
    EXPECT_EQ(run(8), single);
}

}  // namespace
