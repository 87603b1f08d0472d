/*
 * Tests how decoded frames are packed into one RGBA image holding every frame stacked vertically,
 * and how makeAnimationSource turns that block into per-frame views that share ownership of it.
 * allocateFrameBlock must run first to set the size, pixel pointer and owner.
 */
#include "anim/decoded_frames.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Zeroes the block so tests see defined pixels; EXPECT_TRUE records a failed allocation without
// leaving the helper early.
DecodedFrames blockOf(int width, int height, int count) {
    DecodedFrames d;
    EXPECT_TRUE(allocateFrameBlock(d, width, height, size_t(count)));
    std::memset(d.pixels, 0, d.frameBytes * size_t(count));
    return d;
}

TEST(MakeAnimationSource, FramesViewTheBlockAndShareItsOwner) {
    DecodedFrames d = blockOf(2, 3, 3);
    // The last delay is beyond int range and is expected to clamp to INT_MAX.
    d.delaysMs = {10, 20, 0xFFFFFFFFu};
    d.playCount = 4;
    d.note = "damaged";
    d.recipe.kind = FrameRecipeKind::FileSequence;
    d.recipe.paths = {"a", "b", "c"};
    // A weak pointer watches the owner without keeping it alive.
    const std::weak_ptr<void> watch = d.owner;

    std::shared_ptr<AnimationSource> source = makeAnimationSource(d, 3);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->width, 2);
    EXPECT_EQ(source->height, 3);
    EXPECT_EQ(source->playCount, 4);
    EXPECT_EQ(source->note, "damaged");
    EXPECT_EQ(source->recipe.paths.size(), 3u);
    ASSERT_EQ(source->frames.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const AnimationFrame& f = source->frames[i];
        // Frame i starts i x frameBytes into the shared block.
        EXPECT_EQ(f.image.data, static_cast<uint8_t*>(d.pixels) + i * d.frameBytes);
        EXPECT_EQ(f.image.mipmaps, 1);
        EXPECT_EQ(f.image.format, PixelFormat::Rgba8);
        EXPECT_EQ(f.buffer, d.owner);
    }
    EXPECT_EQ(source->frames[1].delayMs, 20);
    EXPECT_EQ(source->frames[2].delayMs, INT_MAX);

    // Resetting the decoded struct drops its owner reference, leaving only the frames holding the
    // block.
    d = DecodedFrames{};
    EXPECT_FALSE(watch.expired()) << "the frames keep the block alive";
    source.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(AllocateFrameBlock, OneImageHoldsEveryFrame) {
    DecodedFrames d;
    ASSERT_TRUE(allocateFrameBlock(d, 3, 2, 5));
    EXPECT_EQ(d.width, 3);
    EXPECT_EQ(d.height, 2);
    // 3 x 2 pixels at 4 bytes each is 24 bytes per frame, and five frames stack into a 3 x 10
    // image.
    EXPECT_EQ(d.frameBytes, 24u);
    ASSERT_TRUE(d.owner);
    EXPECT_EQ(d.pixels, d.owner->image.data);
    EXPECT_EQ(d.owner->image.width, 3);
    EXPECT_EQ(d.owner->image.height, 10);
    EXPECT_EQ(d.owner->image.format, PixelFormat::Rgba8);
}

TEST(MakeAnimationSource, NoBlockOrNoFramesGivesNothing) {
    EXPECT_FALSE(makeAnimationSource(DecodedFrames{}, 1));
    DecodedFrames d = blockOf(1, 1, 1);
    d.delaysMs = {1};
    // A frame count of 0 gives no source even with a valid block.
    EXPECT_FALSE(makeAnimationSource(d, 0));
    EXPECT_TRUE(makeAnimationSource(d, 1));
}

}  // namespace
