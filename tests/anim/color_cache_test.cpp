/*
 * Tests sampleFrameIndices, which picks the frames to scan under a cell budget, and
 * ColorCache::sharedPalette, which builds a limited colour list for an animation once and hands
 * the same shared list to later callers. The cache key covers the source object, the processing
 * settings and the mask generation passed last. Any change to these rebuilds the list, while
 * earlier holders keep theirs. When the settings do not generate a palette, the call returns null
 * and leaves the cache untouched.
 */
#include "anim/color_cache.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "anim/anim_fixtures.h"

namespace {

using AnimationRender::ColorCache;

TEST(SampleFrameIndices, StaysWithinTheCellBudget) {
    struct Case {
        int count;
        uint64_t cells;
        std::vector<int> expected;
    };
    std::vector<int> hundred(100);
    for (int i = 0; i < 100; ++i) hundred[size_t(i)] = i;
    // Counts of zero or below give nothing, and a zero cell budget is expected to take every
    // frame. For the last case, four of ten frames are spaced 10 / 4 = 2.5 apart and truncated,
    // giving 0, 2, 5, 7.
    const Case cases[] = {
        {0, 100, {}},
        {-3, 100, {}},
        {5, 0, {0, 1, 2, 3, 4}},
        {100, 160000, hundred},                 // budget 100 is not above 100: every frame
        {101, 160000, hundred},                 // 100 of 101, the last left out
        {20, 25000000, {0}},                    // budget 0 is raised to 1
        {10, 4000000, {0, 2, 5, 7}},            // budget 4 spread evenly from frame 0
    };
    for (const Case& c : cases) EXPECT_EQ(sampleFrameIndices(c.count, c.cells), c.expected) << c.count;
}

// Frames of 8 x 8 with a different set of colours each.
std::shared_ptr<AnimationSource> colourfulSource(int frames = 3) {
    return AnimFixtures::makeSource(frames, 8, 8, [](int f, int x, int y) {
        return Color{uint8_t(f * 70 + x * 8), uint8_t(y * 30), uint8_t(255 - f * 60), 255};
    });
}

// Turns on colour limiting at one-pixel size, the setup under which sharedPalette builds a list.
ProcessingSettings limitSettings(int colours) {
    ProcessingSettings s;
    s.pixelSize = 1;
    s.limitColorsEnabled = true;
    s.limitColors = colours;
    return s;
}

TEST(ColorCache, BuiltOncePerKey) {
    const auto source = colourfulSource();
    ColorCache cache;
    const ProcessingSettings settings = limitSettings(4);
    // The last argument is the mask generation, part of the cache key.
    const auto first = ColorCache::sharedPalette(cache, source, settings, nullptr, nullptr, 0);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->empty());
    EXPECT_LE(first->size(), 4u);
    EXPECT_EQ(ColorCache::sharedPalette(cache, source, settings, nullptr, nullptr, 0), first) << "same key, same list";

    const auto newMask = ColorCache::sharedPalette(cache, source, settings, nullptr, nullptr, 1);
    ASSERT_TRUE(newMask);
    EXPECT_NE(newMask, first) << "a new mask generation rebuilds";
    EXPECT_FALSE(first->empty()) << "the old list stays valid for its holders";

    ProcessingSettings changed = settings;
    changed.limitColors = 3;
    const auto newSettings = ColorCache::sharedPalette(cache, source, changed, nullptr, nullptr, 1);
    // Changing limitColors changes the key, and the new list obeys the lower limit.
    EXPECT_NE(newSettings, newMask);
    EXPECT_LE(newSettings->size(), 3u);

    const auto otherSource = colourfulSource();
    EXPECT_NE(ColorCache::sharedPalette(cache, otherSource, changed, nullptr, nullptr, 1), newSettings)
        << "another source object rebuilds even with equal frames";
    // The cache records the source it was last built for.
    EXPECT_EQ(cache.frames, otherSource);
}

TEST(ColorCache, NothingSharedUnlessThePipelineGeneratesAPalette) {
    const auto source = colourfulSource();
    Palette given;
    given.colors = {{0, 0, 0, 255}, {255, 255, 255, 255}};
    const Palette empty;
    ProcessingSettings withPalette = limitSettings(4);
    withPalette.paletteEnabled = true;
    ProcessingSettings disabled = limitSettings(4);
    disabled.enabled = false;
    ProcessingSettings noLimit = limitSettings(4);
    noLimit.limitColorsEnabled = false;

    ColorCache cache;
    // An enabled, supplied palette replaces a generated one, so nothing is shared.
    EXPECT_FALSE(ColorCache::sharedPalette(cache, source, withPalette, &given, nullptr, 0));
    EXPECT_FALSE(ColorCache::sharedPalette(cache, source, disabled, nullptr, nullptr, 0));
    EXPECT_FALSE(ColorCache::sharedPalette(cache, source, noLimit, nullptr, nullptr, 0));
    EXPECT_FALSE(ColorCache::sharedPalette(cache, nullptr, limitSettings(4), nullptr, nullptr, 0));
    EXPECT_FALSE(cache.palette) << "the cache is untouched";
    EXPECT_FALSE(cache.frames);
    EXPECT_TRUE(ColorCache::sharedPalette(cache, source, withPalette, &empty, nullptr, 0))
        << "a palette without colours is no palette";
}

TEST(ColorCache, ConcurrentRendersShareOneBuild) {
    const auto source = colourfulSource(6);
    ColorCache cache;
    const ProcessingSettings settings = limitSettings(5);
    std::vector<std::shared_ptr<const std::vector<Color>>> got(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < got.size(); ++t)
        threads.emplace_back([&, t] { got[t] = ColorCache::sharedPalette(cache, source, settings, nullptr, nullptr, 2); });
    for (std::thread& thread : threads) thread.join();
    for (const auto& palette : got) EXPECT_EQ(palette, got[0]);
}

}  // namespace
