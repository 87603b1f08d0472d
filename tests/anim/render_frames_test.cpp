/*
 * Tests renderAnimationFrames, which takes an AnimationRenderJob and returns one processed Rgba8
 * image per playback entry. A job holds a shared source, a playback list and processing settings.
 * On failure or cancel, the result carries an error or the canceled flag and no frames. jobFor
 * starts from initAnimationRenderJob with playback 0, 1, 2 at 100 ms each. Each test changes one
 * part of the job and reads pixels back through pixelOf. The progress callback gets the number of
 * frames done and returns false to stop.
 */
#include "anim/render_frames.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "anim/anim_fixtures.h"
#include "core/process_image.h"

namespace {

std::vector<PlaybackFrame> playbackOf(std::initializer_list<int> sources) {
    std::vector<PlaybackFrame> list;
    for (int s : sources) list.push_back(PlaybackFrame{s, 100});
    return list;
}

AnimationRenderJob jobFor(std::shared_ptr<AnimationSource> source, int pixelSize) {
    AnimationRenderJob job = initAnimationRenderJob();
    job.playback = playbackOf({0, 1, 2});
    job.source = std::move(source);
    job.settings.pixelSize = pixelSize;
    return job;
}

// Frame f is a horizontal gradient shifted by f.
std::shared_ptr<AnimationSource> gradientSource(int frames, int width, int height) {
    // Blue is 100 + 40f, which differs between frames at every pixel, so frames can be told apart
    // at (0, 0). All channels stay within a byte for the sizes and frame counts used here.
    return AnimFixtures::makeSource(frames, width, height, [](int f, int x, int y) {
        return Color{uint8_t(x * 16 + f * 5), uint8_t(y * 16), uint8_t(100 + f * 40), 255};
    });
}

struct Rendered {
    AnimationRenderResult result;
};

// Indexes y * width + x, which assumes Rgba8 rows packed at exactly width pixels.
Color pixelOf(const Image& image, int x, int y) { return static_cast<const Color*>(image.data)[y * image.width + x]; }

TEST(RenderAnimationFrames, CellsOrSourceSize) {
    struct Case {
        const char* name;
        int pixelSize;
        bool sourceSize;
        int width, height;
    };
    // An 8 x 6 source at pixel size 2 gives a 4 x 3 grid of cells. sourceSize scales that grid
    // back to 8 x 6, and at pixel size 1 both settings give 8 x 6.
    const Case cases[] = {
        {"one pixel per cell", 2, false, 4, 3},
        {"expanded to the source", 2, true, 8, 6},
        {"a 1:1 grid is not expanded", 1, true, 8, 6},
        {"a 1:1 grid without source size", 1, false, 8, 6},
    };
    for (const Case& c : cases) {
        AnimationRenderJob job = jobFor(gradientSource(3, 8, 6), c.pixelSize);
        job.sourceSize = c.sourceSize;
        Rendered r{renderAnimationFrames(job, {})};
        ASSERT_TRUE(r.result.error.empty()) << c.name << ": " << r.result.error;
        ASSERT_EQ(r.result.frames.size(), 3u) << c.name;
        for (const Image& frame : imageViews(r.result.frames)) {
            EXPECT_EQ(frame.width, c.width) << c.name;
            EXPECT_EQ(frame.height, c.height) << c.name;
            EXPECT_EQ(frame.format, PixelFormat::Rgba8) << c.name;
        }
        // Each frame comes from its own source frame.
        EXPECT_NE(pixelOf(r.result.frames[0].image, 0, 0).b, pixelOf(r.result.frames[2].image, 0, 0).b) << c.name;
    }
}

TEST(RenderAnimationFrames, EffectPhasesRunOverThePlaybackList) {
    const auto source = AnimFixtures::makeSource(3, 2, 2, [](int, int, int) { return Color{255, 0, 0, 255}; });
    AnimationRenderJob job = jobFor(source, 1);
    job.playback = playbackOf({0, 1, 2, 0, 1});
    job.effects.frameCount = 30;  // replaced by the list's length
    job.effects.cycleEnabled = true;
    std::vector<int> progress;
    const std::thread::id caller = std::this_thread::get_id();
    bool sameThread = true;
    // Records each count and whether the callback ran on the test's thread. Returning true lets
    // every frame render.
    Rendered r{renderAnimationFrames(job, [&](int done) {
        sameThread = sameThread && std::this_thread::get_id() == caller;
        progress.push_back(done);
        return true;
    })};
    ASSERT_EQ(r.result.frames.size(), 5u) << r.result.error;
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 4, 5})) << "frame after frame";
    EXPECT_TRUE(sameThread);
    EXPECT_EQ(pixelOf(r.result.frames[0].image, 0, 0), (Color{255, 0, 0, 255}));
    // Hue 0.4 of a turn at frame 2 of 5: 144 degrees, green with some blue.
    const Color mid = pixelOf(r.result.frames[2].image, 0, 0);
    // Red turned 144 degrees lies between green at 120 and cyan at 180. That gives red 0, green
    // 255 and blue (144 - 120) / 60 * 255 = 102.
    EXPECT_EQ(mid.r, 0);
    EXPECT_EQ(mid.g, 255);
    EXPECT_EQ(mid.b, 102);
}

TEST(RenderAnimationFrames, FailuresAndCancel) {
    AnimationRenderJob none = initAnimationRenderJob();
    // A default job has no playback list and no source. An emptied list gives the same message.
    EXPECT_EQ(renderAnimationFrames(none, {}).error, "There are no frames to render.");
    AnimationRenderJob empty = jobFor(gradientSource(2, 4, 4), 1);
    empty.playback.clear();
    EXPECT_EQ(renderAnimationFrames(empty, {}).error, "There are no frames to render.");

    AnimationRenderJob stale = jobFor(gradientSource(2, 4, 4), 1);
    stale.playback = playbackOf({5, 0});
    EXPECT_EQ(renderAnimationFrames(stale, {}).error, "Could not process the frames.");

    // A bad index after two good entries gets a memory message rather than the first-entry one.
    // The two frames already rendered are not returned.
    AnimationRenderJob laterStale = jobFor(gradientSource(2, 4, 4), 1);
    laterStale.playback = playbackOf({0, 1, 7});
    const AnimationRenderResult later = renderAnimationFrames(laterStale, {});
    EXPECT_EQ(later.error, "Not enough memory for the frames.");
    EXPECT_TRUE(later.frames.empty());

    AnimationRenderJob tooMany = jobFor(gradientSource(2, 4, 4), 1);
    // One entry over the 2000 limit is refused, and the count appears in the message.
    tooMany.playback.assign(2001, PlaybackFrame{0, 10});
    EXPECT_EQ(renderAnimationFrames(tooMany, {}).error, "Frames: 2001. The limit is 2000.");

    AnimationRenderJob job = jobFor(gradientSource(3, 4, 4), 1);
    int calls = 0;
    // The callback evaluates 1 < 1, which is false, on its first call, so rendering stops after
    // the first frame. The result is canceled with no error and no frames. calls staying at 1
    // shows the callback is not asked again.
    const AnimationRenderResult stopped = renderAnimationFrames(job, [&](int) { return ++calls < 1; });
    EXPECT_TRUE(stopped.canceled);
    EXPECT_TRUE(stopped.error.empty());
    EXPECT_TRUE(stopped.frames.empty());
    EXPECT_EQ(calls, 1);
}

TEST(RenderAnimationFrames, FramesAbove32MegapixelsAreRefused) {
    // 8192 x 4097 is within the 64 MP image limit but above the 32 MP frame limit.
    const auto source = AnimFixtures::makeSource(1, 8192, 4097, [](int, int, int) { return Color{1, 2, 3, 255}; });
    // 8192 x 4097 is 33,562,624 pixels.
    AnimationRenderJob job = jobFor(source, 1);
    job.playback = playbackOf({0});
    job.settings.enabled = false;
    EXPECT_EQ(renderAnimationFrames(job, {}).error,
              "Each frame is too large to animate. The limit is 32 MP. Raise the pixel size.");
}

TEST(RenderAnimationFrames, SharedPaletteKeepsColoursSteadyAndIsCached) {
    // Red rises by 40 per frame, so the six frames hold different colours. Only a palette shared
    // across them keeps the total at four.
    const auto source = AnimFixtures::makeSource(6, 8, 8, [](int f, int x, int y) {
        return Color{uint8_t(f * 40 + x * 4), uint8_t(y * 30), uint8_t(x * 20), 255};
    });
    AnimationRenderJob job = jobFor(source, 1);
    job.playback = playbackOf({0, 1, 2, 3, 4, 5});
    job.settings.limitColorsEnabled = true;
    job.settings.limitColors = 4;
    job.colorCache = std::make_shared<AnimationRender::ColorCache>();
    Rendered first{renderAnimationFrames(job, {})};
    ASSERT_EQ(first.result.frames.size(), 6u) << first.result.error;
    std::set<uint32_t> used;
    for (const Image& frame : imageViews(first.result.frames))
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const Color c = pixelOf(frame, x, y);
                // Packs r, g and b into one 24-bit key. Alpha is 255 everywhere and is left out.
                used.insert(uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16);
            }
    EXPECT_LE(used.size(), 4u) << "every frame draws from the one shared palette";

    // The cache holds the palette as a shared_ptr. Pointer equality therefore shows whether a
    // later render reused it or built a new one.
    const auto built = job.colorCache->palette;
    ASSERT_TRUE(built);
    Rendered again{renderAnimationFrames(job, {})};
    EXPECT_EQ(job.colorCache->palette, built) << "built once for the same key";
    // A new maskGeneration changes the key, so the next render builds a fresh palette.
    job.maskGeneration = 1;
    Rendered remasked{renderAnimationFrames(job, {})};
    EXPECT_NE(job.colorCache->palette, built);
}

TEST(RenderAnimationFrames, NormalMapsAreRenormalised) {
    const auto source = AnimFixtures::makeSource(2, 2, 2, [](int, int, int) { return Color{200, 128, 128, 255}; });
    AnimationRenderJob job = jobFor(source, 1);
    job.playback = playbackOf({0, 1});
    job.mapType = MapSlot::Normal;
    Rendered normal{renderAnimationFrames(job, {})};
    ASSERT_EQ(normal.result.frames.size(), 2u) << normal.result.error;
    // (200, 128, 128) read as a normal maps to about (0.57, 0.004, 0.004) on -1..1. Scaling to
    // unit length pushes x to about 1, which is red 255. With processAsColor the value is left at
    // 200.
    EXPECT_EQ(pixelOf(normal.result.frames[1].image, 0, 0).r, 255);

    job.processAsColor = true;
    Rendered asColour{renderAnimationFrames(job, {})};
    ASSERT_EQ(asColour.result.frames.size(), 2u);
    EXPECT_EQ(pixelOf(asColour.result.frames[1].image, 0, 0).r, 200);
}

TEST(RenderAnimationFrames, NewNoiseEachFrameMovesTheWearSeed) {
    // A flat grey source under full wear grime. Without newNoiseEachFrame, both frames get the
    // same noise and match byte for byte.
    const auto source = AnimFixtures::makeSource(2, 16, 16, [](int, int, int) { return Color{120, 120, 120, 255}; });
    AnimationRenderJob job = jobFor(source, 1);
    job.playback = playbackOf({0, 1});
    job.settings.wearGrime = 1.0f;
    Rendered same{renderAnimationFrames(job, {})};
    ASSERT_EQ(same.result.frames.size(), 2u) << same.result.error;
    // Copies width * height * 4 bytes, which assumes packed Rgba8 rows.
    auto bytesOf = [](const Image& image) {
        const auto* p = static_cast<const uint8_t*>(image.data);
        return std::vector<uint8_t>(p, p + size_t(image.width) * image.height * 4);
    };
    EXPECT_EQ(bytesOf(same.result.frames[0].image), bytesOf(same.result.frames[1].image));
    job.newNoiseEachFrame = true;
    Rendered moving{renderAnimationFrames(job, {})};
    ASSERT_EQ(moving.result.frames.size(), 2u);
    EXPECT_EQ(bytesOf(moving.result.frames[0].image), bytesOf(same.result.frames[0].image)) << "frame 0 adds 0";
    // Frame 1 gets a moved seed, so its noise and bytes differ from frame 0.
    EXPECT_NE(bytesOf(moving.result.frames[0].image), bytesOf(moving.result.frames[1].image));
}

}  // namespace
