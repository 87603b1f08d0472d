#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "app/app_state.h"
#include "palettes/palette_library.h"
#include "platform/clock.h"
#include "support/test_images.h"
#include "tools/gif_export/gif_export_panel.h"
#include "gif_export_document.h"

namespace {

// Frame records without pixels: the byte rule counts sizes, not buffers.
std::shared_ptr<const GifExportPanel::FrameSet> gifSizedFrames(std::initializer_list<std::pair<int, int>> sizes) {
    auto set = std::make_shared<GifExportPanel::FrameSet>();
    for (const auto& [width, height] : sizes) {
        Image record{};
        record.width = width;
        record.height = height;
        record.mipmaps = 1;
        record.format = 7;
        set->frames.emplace_back(record);
    }
    return set;
}

}  // namespace

TEST(GifExportCache, OneGenerationStartsThreeTenthsOfASecondAfterADragRests) {
    Clock::ScopedFake clock(100.0);
    GifExportDocument doc;
    GifExportPanel::update(doc.panel, doc.state, doc.library);  // records the input, invalidates
    EXPECT_EQ(doc.panel.generationsStarted, 0);

    // A slider dragged for a second: one change every 0.1 s.
    for (int step = 0; step < 10; ++step) {
        clock.advance(0.1);
        GifExportPanel::invalidateCache(doc.panel, false);
        GifExportPanel::update(doc.panel, doc.state, doc.library);
    }
    EXPECT_EQ(doc.panel.generationsStarted, 0);
    clock.advance(0.29);
    GifExportPanel::update(doc.panel, doc.state, doc.library);
    EXPECT_EQ(doc.panel.generationsStarted, 0);
    clock.advance(0.02);
    GifExportPanel::update(doc.panel, doc.state, doc.library);
    EXPECT_EQ(doc.panel.generationsStarted, 1);

    doc.waitForTask();
    clock.advance(1.0);
    GifExportPanel::update(doc.panel, doc.state, doc.library);
    EXPECT_EQ(doc.panel.generationsStarted, 1);
    EXPECT_TRUE(doc.panel.cacheComplete.load());
    EXPECT_EQ(GifExportPanel::cachedFrameCount(doc.panel), 30);
}

TEST(GifExportCache, FramesOfExactlyHalfAGibibyteSurviveAnInvalidationAndMoreAreDropped) {
    struct Row {
        std::initializer_list<std::pair<int, int>> sizes;
        bool kept;
    };
    // 8192 x 16384 x 4 = 536,870,912 bytes; a 1 x 1 frame adds four.
    const Row rows[] = {
        {{{8192, 16384}}, true},
        {{{8192, 16384}, {1, 1}}, false},
        {{{64, 64}, {64, 64}}, true},
    };
    for (const Row& row : rows) {
        GifExportPanelState panel;
        panel.frames = gifSizedFrames(row.sizes);
        panel.currentFrame = 1;
        GifExportPanel::invalidateCache(panel, false);
        EXPECT_EQ(panel.frames != nullptr, row.kept) << row.sizes.size();
        EXPECT_EQ(panel.currentFrame, row.kept ? 1 : 0);
        GifExportPanel::invalidateCache(panel, true);
        EXPECT_EQ(panel.frames, nullptr);
    }
}

TEST(GifExportCache, AnErrorOfAStaleGenerationIsSilentAndACurrentOneCancelsAWaitingExport) {
    for (const bool stale : {true, false}) {
        GifExportPanelState panel;
        panel.exportWaiting = true;
        GifExportPanel::CacheRequest request;  // no image: refused inside the task
        request.generation = panel.generation.load();
        GifExportPanel::startCacheGeneration(panel, std::move(request));
        if (stale) panel.generation.fetch_add(1);
        panel.cacheTask.wait();
        GifExportPanel::pollCacheGeneration(panel);
        EXPECT_FALSE(panel.building.load());
        EXPECT_EQ(GifExportPanel::errorText(panel),
                  stale ? "" : "Animation is too large. Lower the frame count.");
        EXPECT_EQ(panel.exportWaiting, stale);
        EXPECT_EQ(panel.frames, nullptr);
    }
}

TEST(GifExportCache, ARequestMadeWhileATaskRunsWaitsAndASecondReplacesTheFirst) {
    GifExportPanelState panel;
    std::promise<GifExportPanel::CacheGenerationResult> running;
    panel.cacheTask = running.get_future();
    for (const int frames : {5, 7}) {
        GifExportPanel::CacheRequest request;
        request.effects.frameCount = frames;
        request.generation = panel.generation.load();
        GifExportPanel::submitRequest(panel, std::move(request));
    }
    EXPECT_TRUE(panel.hasPendingRequest);
    EXPECT_EQ(panel.pendingRequest.effects.frameCount, 7);
    EXPECT_EQ(panel.generationsStarted, 0);

    GifExportPanel::CacheGenerationResult old;
    old.generation = -1;
    running.set_value(std::move(old));
    GifExportPanel::pollCacheGeneration(panel);
    EXPECT_FALSE(panel.hasPendingRequest);
    EXPECT_EQ(panel.generationsStarted, 1);
    EXPECT_EQ(panel.buildTotal.load(), 7);
    panel.cacheTask.wait();
    GifExportPanel::shutdown(panel);
}

TEST(GifExportCache, AStillAnimationStaysWithinOneHundredTwentyFramesAndItsPixelBudget) {
    struct Row {
        int width, height, frames;
        bool fits;
    };
    const Row rows[] = {
        {16, 16, 120, true},   {16, 16, 121, false},     {16, 16, 0, false},
        {2048, 2048, 8, true}, {2048, 2048, 9, false},   {2048, 2048, 30, false},
        {1057, 1057, 30, true}, {1058, 1058, 30, false}, {16385, 1, 2, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(GifExportPanel::stillAnimationFits(row.width, row.height, row.frames), row.fits)
            << row.width << "x" << row.height << " x" << row.frames;

    // The task applies the same limits: 121 frames make nothing.
    GifExportPanelState panel;
    GifExportPanel::CacheRequest request;
    TestImage still = TestImages::pattern(4, 4);
    request.image = std::make_shared<const OwnedImage>(still.clone());
    request.effects.frameCount = 121;
    const GifExportPanel::CacheGenerationResult refused = GifExportPanel::generateCacheFrames(&panel, request);
    EXPECT_EQ(refused.error, "Animation is too large. Lower the frame count.");
    EXPECT_TRUE(refused.frames.empty());
    request.effects.frameCount = 3;
    const GifExportPanel::CacheGenerationResult made = GifExportPanel::generateCacheFrames(&panel, request);
    EXPECT_EQ(made.error, "");
    EXPECT_EQ(made.frames.size(), 3u);
}

TEST(GifExportCache, SwitchingTextureDropsTheFramesAtOnceAndASettingKeepsThem) {
    Clock::ScopedFake clock(10.0);
    GifExportDocument doc;
    GifExportPanel::update(doc.panel, doc.state, doc.library);
    clock.advance(0.5);
    GifExportPanel::update(doc.panel, doc.state, doc.library);
    doc.waitForTask();
    GifExportPanel::update(doc.panel, doc.state, doc.library);
    ASSERT_EQ(GifExportPanel::cachedFrameCount(doc.panel), 30);

    // A new processed result of the same texture: the frames stay meanwhile.
    ++doc.state.document.textures[0]->textureGeneration;
    GifExportPanel::update(doc.panel, doc.state, doc.library);
    EXPECT_EQ(GifExportPanel::cachedFrameCount(doc.panel), 30);
    EXPECT_FALSE(doc.panel.cacheComplete.load());

    // Another texture: dropped at once.
    auto other = std::make_unique<TextureEntry>();
    TestImage image = TestImages::pattern(8, 8);
    Image pixels = image.release();
    ASSERT_TRUE(adoptImage(other->source, pixels));
    other->result = other->source;
    doc.state.document.textures.push_back(std::move(other));
    doc.state.document.activeTexture = 1;
    GifExportPanel::update(doc.panel, doc.state, doc.library);
    EXPECT_EQ(GifExportPanel::cachedFrameCount(doc.panel), 0);
}
