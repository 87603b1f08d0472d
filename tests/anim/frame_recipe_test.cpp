/*
 * Checks the plain data in FrameRecipe and AnimationSource: a recipe's defaults, that copying and
 * moving keep its fields, and that the frames of a source can share one pixel block through
 * shared_ptr.
 */
#include "anim/animation_source.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(FrameRecipe, DefaultsAndMoveLeavesSourcePathsEmpty) {
    const FrameRecipe fresh;
    EXPECT_EQ(fresh.kind, FrameRecipeKind::None);
    EXPECT_TRUE(fresh.skipEmpty);
    EXPECT_EQ(fresh.delayMs, 100);
    EXPECT_EQ(fresh.columns + fresh.rows + fresh.cellWidth + fresh.cellHeight, 0);
    EXPECT_TRUE(fresh.paths.empty());

    FrameRecipe sequence;
    sequence.kind = FrameRecipeKind::FileSequence;
    sequence.delayMs = 40;
    sequence.gapY = 3;
    sequence.paths = {"a/frame1.png", "a/frame2.png"};
    FrameRecipe copy = sequence;
    EXPECT_EQ(copy.paths, sequence.paths);

    FrameRecipe moved;
    moved = std::move(sequence);
    EXPECT_EQ(moved.kind, FrameRecipeKind::FileSequence);
    EXPECT_EQ(moved.delayMs, 40);
    EXPECT_EQ(moved.gapY, 3);
    EXPECT_EQ(moved.paths.size(), 2u);
    // The moved-from path list is left empty, while its integer fields keep their values.
    EXPECT_TRUE(sequence.paths.empty());
    EXPECT_EQ(sequence.delayMs, 40);  // numbers are copied, not reset
}

TEST(AnimationSource, FramesShareOneBlock) {
    auto source = std::make_shared<AnimationSource>();
    source->width = 2;
    source->height = 1;
    // 16 zeroed bytes hold two 2 x 1 RGBA frames of 8 bytes each, with frame k at offset k x 8.
    std::shared_ptr<void> block(std::calloc(2 * 2 * 4, 1), std::free);
    for (int k = 0; k < 2; ++k) {
        AnimationFrame frame;
        frame.image = Image{static_cast<uint8_t*>(block.get()) + k * 8, 2, 1, 1, PixelFormat::Rgba8};
        frame.buffer = block;
        frame.delayMs = 50 + k;
        source->frames.push_back(frame);
    }
    // One count for the local handle plus one for each of the two frames.
    EXPECT_EQ(block.use_count(), 3);
    block.reset();
    // The frames keep the pixels alive on their own.
    static_cast<uint8_t*>(source->frames[1].image.data)[7] = 255;
    EXPECT_EQ(source->frames[0].buffer.use_count(), 2);
    EXPECT_TRUE(source->note.empty());
    EXPECT_EQ(source->playCount, 0);
}

}  // namespace
