/*
 * Checks renderAnimationFrame and renderStillAnimationFrame, which build one output frame from a
 * source and effect settings, and the ghost-trail helpers they use. A RenderState carried from
 * call to call holds a ring of earlier frames. The ring's capacity is the trail length plus one,
 * and it is emptied when the ghost is turned off or the capacity changes. The trail step nearest
 * the current frame gets trailOpacity x decay, each further step one more factor of decay, and
 * trail indices wrap around the loop. A refused render returns an empty image.
 */
#include "anim/frame_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "anim/ghost_trails.h"
#include "support/test_images.h"

namespace {

using AnimationRender::FrameSource;
using AnimationRender::RenderState;
using AnimationRender::SourceFrame;

// Frame v of a strip is clear except for one opaque pixel at x = v whose
// red channel names the frame.
struct Strip {
    // Every index the renderer asks for, in order, so a test can see which frames a trail reads.
    std::vector<TestImage> frames;
    std::vector<int> asked;
    // Frame v is clear except x = v, where red is v, green 200 and alpha 255.
    explicit Strip(int count, int width) {
        for (int v = 0; v < count; ++v)
            frames.push_back(TestImages::fromFunction(width, 1, [v](int x, int) {
                return x == v ? Color{uint8_t(v), 200, 0, 255} : Color{0, 0, 0, 0};
            }));
    }
    FrameSource source() {
        return [this](int v) {
            asked.push_back(v);
            // Indices beyond the strip wrap by its frame count.
            return SourceFrame{frames[size_t(v) % frames.size()].image, nullptr};
        };
    }
};

// With opacity 0.5 and decay 0.6, steps one to three get 0.3, 0.18 and 0.108. With no shift, each
// trail lands where its own frame's pixel is.
AnimationEffectSettings ghostOnly(int n, int trailLength) {
    AnimationEffectSettings e;
    e.frameCount = n;
    e.ghostEnabled = true;
    e.ghost.trailLength = trailLength;
    e.ghost.trailOpacity = 0.5f;
    e.ghost.decay = 0.6f;
    e.ghost.offsetX = 0.0f;
    e.ghost.offsetY = 0.0f;
    return e;
}

// Turns an opacity into the expected 8-bit alpha, rounding halves up: 0.3 x 255 = 76.5 becomes 77.
uint8_t alphaOf(float opacity) { return uint8_t(std::floor(opacity * 255.0f + 0.5f)); }

TEST(FrameRenderer, FrameZeroShowsTheEndOfTheLoop) {
    Strip strip(30, 30);
    RenderState state;
    const AnimationEffectSettings e = ghostOnly(30, 3);
    const FrameSource source = strip.source();

    // Frame 0's trail wraps back to frames 29, 28 and 27 at the end of the loop.
    TestImage f0(renderAnimationFrame(state, source, 0, e, nullptr, nullptr));
    ASSERT_FALSE(f0.empty());
    EXPECT_EQ(f0.at(0, 0).a, 255);
    EXPECT_EQ(f0.at(29, 0), (Color{29, 200, 0, alphaOf(0.3f)}));
    EXPECT_EQ(f0.at(28, 0), (Color{28, 200, 0, alphaOf(0.18f)}));
    EXPECT_EQ(f0.at(27, 0), (Color{27, 200, 0, alphaOf(0.108f)}));
    EXPECT_EQ(f0.at(26, 0).a, 0);
    // Trail length 3 plus one slot for the current frame.
    EXPECT_EQ(state.ringCapacity, 4);

    TestImage f1(renderAnimationFrame(state, source, 1, e, nullptr, nullptr));
    // One frame on, frame 0 is now trail step one and frame 27 has dropped out.
    EXPECT_EQ(f1.at(1, 0).a, 255);
    EXPECT_EQ(f1.at(0, 0).a, alphaOf(0.3f));
    EXPECT_EQ(f1.at(29, 0).a, alphaOf(0.18f));
    EXPECT_EQ(f1.at(28, 0).a, alphaOf(0.108f));
    EXPECT_EQ(f1.at(27, 0).a, 0);
}

TEST(FrameRenderer, TrailOfEightUsesNineSlots) {
    Strip strip(20, 20);
    RenderState state;
    const AnimationEffectSettings e = ghostOnly(20, 8);
    const FrameSource source = strip.source();
    // Frames 0 to 10 are rendered in order so the ring fills as it would in playback; only frame
    // 10 is checked.
    for (int i = 0; i <= 10; ++i) {
        TestImage frame(renderAnimationFrame(state, source, i, e, nullptr, nullptr));
        ASSERT_FALSE(frame.empty()) << i;
        if (i < 10) continue;
        EXPECT_EQ(state.ringCapacity, 9);
        // Trails of frames 9 down to 2 show; frame 1, nine back, does not, and neither does frame
        // 11.
        for (int x = 2; x <= 9; ++x) EXPECT_GT(frame.at(x, 0).a, 0) << x;
        EXPECT_EQ(frame.at(1, 0).a, 0);
        EXPECT_EQ(frame.at(11, 0).a, 0);
    }
}

TEST(FrameRenderer, TrailLongerThanTheLoopRepeatsFrames) {
    Strip strip(2, 2);
    RenderState state;
    const FrameSource source = strip.source();
    TestImage f0(renderAnimationFrame(state, source, 0, ghostOnly(2, 5), nullptr, nullptr));
    ASSERT_FALSE(f0.empty());
    // Capacity is 5 + 1 = 6 even though the loop has only 2 frames.
    EXPECT_EQ(state.ringCapacity, 6);
    EXPECT_EQ(strip.asked, (std::vector<int>{0, 1, 0, 1, 0, 1}));  // the frame, then trails 1, 0, 1, 0, 1
    EXPECT_EQ(f0.at(1, 0).r, 1);
    EXPECT_GT(f0.at(1, 0).a, alphaOf(0.3f)) << "frame 1 is drawn at steps 1, 3 and 5";
}

TEST(FrameRenderer, TurningGhostOffEmptiesTheRing) {
    Strip strip(4, 4);
    RenderState state;
    const FrameSource source = strip.source();
    TestImage a(renderAnimationFrame(state, source, 0, ghostOnly(4, 2), nullptr, nullptr));
    EXPECT_GT(state.ringCount, 0);
    AnimationEffectSettings off = ghostOnly(4, 2);
    off.ghostEnabled = false;
    // With the ghost off the ring empties, and frame 0 leaves nothing at x = 0.
    TestImage b(renderAnimationFrame(state, source, 1, off, nullptr, nullptr));
    EXPECT_EQ(state.ringCount, 0);
    EXPECT_EQ(b.at(0, 0).a, 0);
}

TEST(FrameRenderer, RefusesFramesItCannotMake) {
    Strip strip(3, 3);
    RenderState state;
    const FrameSource source = strip.source();
    AnimationEffectSettings e;
    e.frameCount = 0;
    // Frame counts of 0 and 2001 are both refused.
    EXPECT_TRUE(renderAnimationFrame(state, source, 0, e, nullptr, nullptr).empty());
    e.frameCount = 2001;
    EXPECT_TRUE(renderAnimationFrame(state, source, 0, e, nullptr, nullptr).empty());
    e.frameCount = 3;
    const FrameSource empty = [](int) { return SourceFrame{}; };
    // An empty source frame is refused too.
    EXPECT_TRUE(renderAnimationFrame(state, empty, 0, e, nullptr, nullptr).empty());

    // A ghost trail of another size ruins frame 0.
    TestImage other(5, 5);
    // Frame 0 is 30 x 1 but every trail frame is 5 x 5, and the renderer refuses the whole frame.
    // drawGhostTrails on its own skips a trail of the wrong size instead, as
    // SkippedTrailsDoNotDecay shows.
    const FrameSource mixed = [&](int v) { return v == 0 ? SourceFrame{strip.frames[0].image, nullptr} : SourceFrame{other.image, nullptr}; };
    EXPECT_TRUE(renderAnimationFrame(state, mixed, 0, ghostOnly(3, 2), nullptr, nullptr).empty());
}

TEST(FrameRenderer, ExpandsCellsOnlyForARealGrid) {
    // Cell (x, y) has red 100x and green 100y.
    const TestImage cells = TestImages::fromFunction(2, 2, [](int x, int y) { return Color{uint8_t(x * 100), uint8_t(y * 100), 0, 255}; });
    const FrameSource source = [&](int) { return SourceFrame{cells.image, nullptr}; };
    AnimationEffectSettings e;
    e.frameCount = 1;
    RenderState state;

    CellGrid grid;
    // X edges 0, 1, 4 make a 1-pixel column and then a 3-pixel column; y edges 0, 3, 4 make a
    // 3-pixel row and then a 1-pixel row.
    grid.xEdges = {0, 1, 4};
    grid.yEdges = {0, 3, 4};
    TestImage expanded(renderAnimationFrame(state, source, 0, e, nullptr, &grid));
    ASSERT_EQ(expanded.width(), 4);
    ASSERT_EQ(expanded.height(), 4);
    // (3, 2) lies in column 1 and row 0, so it takes cell (1, 0) with red 100. (0, 3) lies in
    // column 0 and row 1, so it takes cell (0, 1) with green 100.
    EXPECT_EQ(expanded.at(3, 2), (Color{100, 0, 0, 255}));
    EXPECT_EQ(expanded.at(0, 3), (Color{0, 100, 0, 255}));

    CellGrid identity;
    identity.xEdges = {0, 1, 2};
    identity.yEdges = {0, 1, 2};
    // A grid of one-pixel cells changes nothing, and the width stays 2.
    TestImage same(renderAnimationFrame(state, source, 0, e, nullptr, &identity));
    EXPECT_EQ(same.width(), 2);

    CellGrid wrong;
    // Three columns against a source only two cells wide.
    wrong.xEdges = {0, 2, 4, 6};
    wrong.yEdges = {0, 3, 4};
    EXPECT_TRUE(renderAnimationFrame(state, source, 0, e, nullptr, &wrong).empty()) << "3 columns, 2 cells";
}

TEST(FrameRenderer, StillImagesLoopAtMost120Frames) {
    const TestImage still = TestImages::solid(3, 3, Color{1, 2, 3, 255});
    RenderState state;
    AnimationEffectSettings e;
    e.frameCount = 121;
    // A still image allows at most 120 frames, well below the 2000 allowed for a frame source.
    EXPECT_TRUE(renderStillAnimationFrame(state, still.image, 0, e, nullptr, nullptr).empty());
    e.frameCount = 120;
    TestImage frame(renderStillAnimationFrame(state, still.image, 119, e, nullptr, nullptr));
    ASSERT_FALSE(frame.empty());
    // The result has its own pixels, not the still's.
    EXPECT_NE(frame.image.data, still.image.data);
    EXPECT_EQ(frame.at(2, 2), (Color{1, 2, 3, 255}));
}

TEST(GhostTrails, OpacityDecayAndOffsets) {
    // Trails are single opaque pixels at (0, 0); the list ends with the previous frame.
    const TestImage dot = TestImages::fromFunction(12, 6, [](int x, int y) { return x == 0 && y == 0 ? Color{10, 20, 30, 255} : Color{}; });
    // Three entries of the same image; the last entry is trail step one.
    std::vector<const Image*> trails = {&dot.image, &dot.image, &dot.image};
    GhostSettings g;
    g.trailLength = 3;
    g.trailOpacity = 0.5f;
    g.decay = 0.6f;
    g.offsetX = 2.0f;
    g.offsetY = 1.0f;
    TestImage out(12, 6, Color{});
    drawGhostTrails(out.image, trails, g);
    // Step k is shifted by k x (2, 1) and faded to 0.5 x 0.6^k.
    EXPECT_EQ(out.at(2, 1), (Color{10, 20, 30, alphaOf(0.3f)})) << "step 1 at (2, 1)";
    EXPECT_EQ(out.at(4, 2).a, alphaOf(0.18f));
    EXPECT_EQ(out.at(6, 3).a, alphaOf(0.108f)) << "step 3 at (6, 3)";
    EXPECT_EQ(out.at(0, 0).a, 0);

    g.offsetX = 0.5f;
    g.offsetY = 0.0f;
    // With trailLength 2 only the last two entries are drawn, so no third step reaches x = 2.
    g.trailLength = 2;
    TestImage half(12, 6, Color{});
    drawGhostTrails(half.image, trails, g);
    EXPECT_EQ(half.at(2, 0).a, 0) << "0.5 and 1.0 both round to one pixel";
    EXPECT_GT(half.at(1, 0).a, alphaOf(0.3f)) << "steps 1 and 2 land on the same pixel";
}

TEST(GhostTrails, SkippedTrailsDoNotDecay) {
    const TestImage dot = TestImages::solid(2, 2, Color{50, 60, 70, 255});
    const TestImage small = TestImages::solid(1, 1, Color{1, 1, 1, 255});
    GhostSettings g;
    g.trailLength = 2;
    g.trailOpacity = 0.5f;
    g.decay = 0.6f;
    g.offsetX = 0.0f;
    g.offsetY = 0.0f;
    TestImage out(2, 2, Color{});
    // The wrong-size entry is skipped without using up a step. The dot, although second from the
    // end, gets the step-one opacity of 0.3 rather than 0.18.
    drawGhostTrails(out.image, {&dot.image, &small.image}, g);  // the previous frame is the wrong size
    EXPECT_EQ(out.at(1, 1), (Color{50, 60, 70, alphaOf(0.3f)}));
}

TEST(GhostTrails, CompositingOverOpaqueAndOutOfRangeOpacity) {
    const TestImage trail = TestImages::solid(1, 1, Color{200, 0, 0, 255});
    GhostSettings g;
    g.trailLength = 1;
    g.trailOpacity = 0.5f;
    // With decay 1, the single step keeps trailOpacity unchanged.
    g.decay = 1.0f;
    g.offsetX = g.offsetY = 0.0f;
    TestImage out(1, 1, Color{0, 0, 200, 255});
    drawGhostTrails(out.image, {&trail.image}, g);
    // a = 0.5, b = 0.5: an even mix, fully opaque.
    EXPECT_EQ(out.at(0, 0), (Color{100, 0, 100, 255}));

    g.trailOpacity = 4.0f;  // held at full strength instead of overflowing
    TestImage strong(1, 1, Color{0, 0, 200, 255});
    drawGhostTrails(strong.image, {&trail.image}, g);
    // Opacity is held at 1, so the red trail covers the blue completely.
    EXPECT_EQ(strong.at(0, 0), (Color{200, 0, 0, 255}));
}

TEST(GhostRing, PushAndClear) {
    RenderState state;
    const TestImage frame = TestImages::solid(2, 2, Color{1, 2, 3, 4});
    // A capacity of 0 stores nothing.
    pushGhostFrame(state, frame.image, 0);
    EXPECT_EQ(state.ringCount, 0);
    // Five pushes at capacity 2 make a ring of 3. The count stops at 3, and the head sits at 5 mod
    // 3 = 2.
    for (int k = 0; k < 5; ++k) pushGhostFrame(state, frame.image, 2);
    EXPECT_EQ(state.ringCapacity, 3);
    EXPECT_EQ(state.ringCount, 3);
    EXPECT_EQ(state.ringHead, 2);
    pushGhostFrame(state, frame.image, 4);  // another capacity empties the ring first
    EXPECT_EQ(state.ringCapacity, 5);
    // A capacity of 4 resets the ring before the push, so one frame sits in 5 slots with the head
    // at 1.
    EXPECT_EQ(state.ringCount, 1);
    EXPECT_EQ(state.ringHead, 1);
    clearGhostRing(state);
    EXPECT_EQ(state.ringCapacity, 0);
    EXPECT_EQ(state.ringCount, 0);
    // Clearing also releases the stored images.
    EXPECT_TRUE(state.ring[0].empty());
}

}  // namespace
