/*
 * Tests for GifExportPanel's background frame cache and the export requests that depend on it,
 * driven by a fake clock so that timing is exact. update records the input and starts a generation
 * only after the input has rested; waitForTask and a later update or pollCacheGeneration collect
 * the result. A generation number decides whether a result is still current. invalidateCache
 * either keeps or drops the frames depending on a byte limit. requestExport either refuses with a
 * reason before any file dialog, waits for frames or processing, or starts an export job.
 * BackgroundExport::update then reports the job's result on the status line.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "app/state/app_state.h"
#include "app/jobs/background_export.h"
#include "palettes/palette_library.h"
#include "platform/clock.h"
#include "support/temp_folder.h"
#include "support/test_images.h"
#include "tools/gif_export/gif_export_panel.h"
#include "gif_export_document.h"

namespace {

// Frame records without pixels: the byte rule counts sizes, not buffers.
std::shared_ptr<const GifExportPanel::FrameSet> gifSizedFrames(std::initializer_list<std::pair<int, int>> sizes) {
    // The records carry only width, height, one mipmap level and the Rgba8 format, with no pixel
    // buffer. A 536,870,912-byte frame can therefore be described for the byte rule without
    // allocating it.
    auto set = std::make_shared<GifExportPanel::FrameSet>();
    for (const auto& [width, height] : sizes) {
        Image record{};
        record.width = width;
        record.height = height;
        record.mipmaps = 1;
        record.format = PixelFormat::Rgba8;
        set->frames.emplace_back(record);
    }
    return set;
}

}  // namespace

// Each invalidation restarts the wait. Ten changes 0.1 s apart start nothing; 0.29 s after the
// last one still nothing starts, and at 0.31 s exactly one generation starts.
TEST(GifExportCache, OneGenerationStartsThreeTenthsOfASecondAfterADragRests) {
    Clock::ScopedFake clock(100.0);
    GifExportDocument doc;
    // The first update sees a new input, but it only schedules the generation, so none has started
    // yet.
    GifExportPanel::update(doc.panel, doc.state, doc.library);  // records the input, invalidates
    EXPECT_EQ(doc.panel.generationsStarted, 0);

    // A slider dragged for a second: one change every 0.1 s.
    for (int step = 0; step < 10; ++step) {
        clock.advance(0.1);
        // With false, the frames are kept if they fit the byte limit, and the start of a new
        // generation is pushed back by another rest period.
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

    // The generation finishes off the clock. The next update collects its 30 frames. A further
    // second passes without a second start, because the input has not changed since.
    doc.waitForTask();
    clock.advance(1.0);
    GifExportPanel::update(doc.panel, doc.state, doc.library);
    EXPECT_EQ(doc.panel.generationsStarted, 1);
    EXPECT_TRUE(doc.panel.cacheComplete.load());
    EXPECT_EQ(GifExportPanel::cachedFrameCount(doc.panel), 30);
}

// 8192 x 16384 x 4 bytes is exactly 536,870,912 and is kept, so the limit includes its bound. One
// extra 1 x 1 frame makes 536,870,916 and drops everything. Two 64 x 64 frames use 32,768 bytes.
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
        // currentFrame starts at 1 so that the test can see it reset to 0 when the frames are
        // dropped and left alone when they are kept.
        panel.currentFrame = 1;
        GifExportPanel::invalidateCache(panel, false);
        EXPECT_EQ(panel.frames != nullptr, row.kept) << row.sizes.size();
        EXPECT_EQ(panel.currentFrame, row.kept ? 1 : 0);
        // With true, the frames go whatever their size.
        GifExportPanel::invalidateCache(panel, true);
        EXPECT_EQ(panel.frames, nullptr);
    }
}

// Both cases start a task with no image, which the task refuses. The error appears only when the
// task's generation still matches the panel's. Only a current error clears the waiting export; a
// stale one leaves it waiting.
TEST(GifExportCache, AnErrorOfAStaleGenerationIsSilentAndACurrentOneCancelsAWaitingExport) {
    for (const bool stale : {true, false}) {
        GifExportPanelState panel;
        panel.exportWaiting = true;
        GifExportPanel::CacheRequest request;  // no image: refused inside the task
        request.generation = panel.generation.load();
        GifExportPanel::startCacheGeneration(panel, std::move(request));
        // Bumping the generation after the start makes the running task's result stale before it
        // is polled.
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
    // The future of an unfulfilled promise makes the panel look busy. submitRequest therefore
    // queues the request instead of starting it, and the second request overwrites the first.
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
    // Generation -1 never matches the panel's, so the poll discards this result and then starts
    // the queued request with 7 frames.
    old.generation = -1;
    running.set_value(std::move(old));
    GifExportPanel::pollCacheGeneration(panel);
    EXPECT_FALSE(panel.hasPendingRequest);
    EXPECT_EQ(panel.generationsStarted, 1);
    EXPECT_EQ(panel.buildTotal.load(), 7);
    // The started task is waited for before shutdown, because the panel is a local of this test.
    panel.cacheTask.wait();
    GifExportPanel::shutdown(panel);
}

TEST(GifExportCache, AStillAnimationStaysWithinOneHundredTwentyFramesAndItsPixelBudget) {
    struct Row {
        int width, height, frames;
        bool fits;
    };
    // Frame counts from 1 to 120 fit. The pixel budget allows 2048 x 2048 x 8 = 33,554,432 pixels
    // and refuses 9 frames. At 30 frames, 1057² x 30 = 33,517,470 fits and 1058² x 30 = 33,580,920
    // does not. 16385 x 1 is refused even though its total is tiny.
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
    // generateCacheFrames is called directly and synchronously. It applies the same check as
    // stillAnimationFits before making any frames.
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
    // Half a second is past the rest period, so this update starts the generation and the next one
    // collects its 30 frames.
    clock.advance(0.5);
    GifExportPanel::update(doc.panel, doc.state, doc.library);
    doc.waitForTask();
    GifExportPanel::update(doc.panel, doc.state, doc.library);
    ASSERT_EQ(GifExportPanel::cachedFrameCount(doc.panel), 30);

    // A new processed result of the same texture: the frames stay meanwhile.
    ++doc.state.document.textures[0]->textureGeneration;
    // A new processed result of the same texture invalidates the cache without dropping it: the
    // old frames stay on screen until new ones come, but the cache is no longer complete.
    GifExportPanel::update(doc.panel, doc.state, doc.library);
    EXPECT_EQ(GifExportPanel::cachedFrameCount(doc.panel), 30);
    EXPECT_FALSE(doc.panel.cacheComplete.load());

    // Another texture: dropped at once.
    auto other = std::make_unique<TextureEntry>();
    TestImage image = TestImages::pattern(8, 8);
    Image pixels = image.release();
    ASSERT_TRUE(adoptImage(other->source, pixels));
    // The new texture's processed result shares its source image, so it looks like a processed
    // texture.
    other->processed.image = other->source;
    doc.state.document.textures.push_back(std::move(other));
    doc.state.document.activeTexture = 1;
    // A different active texture drops the frames in the same update rather than after a rest.
    GifExportPanel::update(doc.panel, doc.state, doc.library);
    EXPECT_EQ(GifExportPanel::cachedFrameCount(doc.panel), 0);
}

// An export asked for while the cache has stopped (the still image is too
// large for its frame count, the generation failed, or it made no frames)
// is refused before its file is asked for, with the reason on the status
// line and under the buttons: the buttons work again, nothing waits and
// nothing is written. Frames of an older input leave the preview. Only the
// GIF button names GIF in the size limit.
TEST(GifExportCache, AnExportTheCacheCanNeverServeIsRefusedAtOnceWithTheReason) {
    struct Row {
        const char* name;
        int side;
        std::function<void(GifExportDocument&, Clock::ScopedFake&)> stop;
        const char* reason;
        // Null means APNG, sprite sheet and PNG sequence use the same reason as GIF.
        const char* otherKindsReason;  // APNG, sheet and PNGs; null: the same
    };
    // The first update records the input. The stale 64 x 64 frames then stand in for an older
    // preview, and after the half-second rest the second update runs the generation step, which
    // stops the cache.
    const auto settle = [](GifExportDocument& doc, Clock::ScopedFake& clock) {
        GifExportPanel::update(doc.panel, doc.state, doc.library);
        doc.panel.frames = gifSizedFrames({{64, 64}});  // what an older input left on screen
        clock.advance(0.5);
        GifExportPanel::update(doc.panel, doc.state, doc.library);
    };
    const Row rows[] = {
        {"still image too large", 2048, settle, "Image too large for GIF. Limit is 1057 x 1057.",
         "Image too large to animate. Limit is 1057 x 1057."},
        {"generation failed", 16,
         [](GifExportDocument& doc, Clock::ScopedFake&) {
             GifExportPanel::update(doc.panel, doc.state, doc.library);  // records the input
             GifExportPanel::CacheRequest request;  // no image: refused inside the task
             request.generation = doc.panel.generation.load();
             // This row starts the generation itself instead of through update, so the scheduled
             // start is cleared by hand.
             doc.panel.preparePending = false;
             doc.panel.frames = gifSizedFrames({{64, 64}});
             GifExportPanel::startCacheGeneration(doc.panel, std::move(request));
             doc.waitForTask();
             GifExportPanel::pollCacheGeneration(doc.panel);
         },
         "Animation is too large. Lower the frame count.", nullptr},
        {"no frames made", 16,
         [settle](GifExportDocument& doc, Clock::ScopedFake& clock) {
             settle(doc, clock);
             doc.waitForTask();
             // The real generation of the 16-pixel image is awaited and then replaced by a ready
             // future. That future carries an empty result of the current generation, with
             // building set and cacheComplete cleared, so the poll takes it as a finished
             // generation with no frames.
             GifExportPanel::CacheGenerationResult none;
             none.generation = doc.panel.generation.load();
             std::promise<GifExportPanel::CacheGenerationResult> done;
             done.set_value(std::move(none));
             doc.panel.cacheTask = done.get_future();
             doc.panel.building.exchange(true);
             doc.panel.cacheComplete.exchange(false);
             GifExportPanel::pollCacheGeneration(doc.panel);
         },
         "The preview has no frames to export.", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestSupport::TempFolder temp;
        Clock::ScopedFake clock(20.0);
        GifExportDocument doc(row.side, row.side);
        const std::string chosen = (temp / "hero anim.gif").string();
        int asked = 0;
        doc.state.services.exportSaveDialog = [&](const std::string&, const std::string&, const std::string&,
                                                  const std::string&) {
            ++asked;
            return chosen;
        };
        row.stop(doc, clock);
        // Each way of stopping must also remove the older input's frames from the preview.
        ASSERT_TRUE(GifExportPanel::cacheStopped(doc.panel));
        EXPECT_EQ(GifExportPanel::cachedFrameCount(doc.panel), 0);

        using enum AnimationExportKind;
        const std::string otherReason = row.otherKindsReason ? row.otherKindsReason : row.reason;
        for (const AnimationExportKind kind : {Apng, SpriteSheet, PngSequence, Gif}) {
            SCOPED_TRACE(int(kind));
            const std::string reason = kind == Gif ? row.reason : otherReason;
            // The status is cleared before each request, so the check below sees only this
            // request's reason.
            setStatus(doc.state.status, "", StatusKind::Info);
            GifExportPanel::requestExport(doc.panel, doc.state.document, doc.state.exportOptions,
                                          doc.state.services, doc.state.status, doc.library, kind);
            EXPECT_EQ(asked, 0);
            EXPECT_EQ(doc.state.status.text, reason);
            EXPECT_EQ(doc.state.status.kind, StatusKind::Warning);
            EXPECT_FALSE(doc.panel.exportWaiting);
            EXPECT_EQ(GifExportPanel::errorText(doc.panel), reason);
            // A refusal leaves nothing in flight, so the export buttons stay enabled.
            EXPECT_TRUE(GifExportPanel::exportButtonsEnabled(doc.panel, doc.state.document, doc.state.exportJob));
        }
        // A second later, an update still starts no export job and keeps the GIF reason under the
        // buttons.
        clock.advance(1.0);
        GifExportPanel::update(doc.panel, doc.state, doc.library);
        EXPECT_FALSE(doc.state.exportJob);
        EXPECT_EQ(GifExportPanel::errorText(doc.panel), row.reason);
        EXPECT_FALSE(std::filesystem::exists(chosen));
    }
}

// A texture whose processing failed has nothing to export: a press says so
// instead of doing nothing, and asks for no file.
TEST(GifExportCache, AnExportOfATextureWithNoProcessedResultSaysWhy) {
    GifExportDocument doc;
    GifExportPanel::update(doc.panel, doc.state, doc.library);
    int asked = 0;
    doc.state.services.exportSaveDialog = [&](const std::string&, const std::string&, const std::string&,
                                              const std::string&) {
        ++asked;
        return std::string("/nowhere/hero.gif");
    };
    // An empty processed image is what this test treats as a failed processing. requestExport
    // names the texture's file in its refusal.
    doc.texture().processed.image = {};  // as a failed processing leaves it
    setStatus(doc.state.status, "Ready", StatusKind::Info);
    GifExportPanel::requestExport(doc.panel, doc.state.document, doc.state.exportOptions, doc.state.services,
                                  doc.state.status, doc.library, AnimationExportKind::Gif);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(doc.state.status.text, "Nothing to export. hero.png could not be processed.");
    EXPECT_EQ(doc.state.status.kind, StatusKind::Warning);
    EXPECT_FALSE(doc.panel.exportWaiting);
}

// A texture still being processed may get a result that fits: the export
// waits for it instead of being refused, then writes the new frames.
TEST(GifExportCache, AStoppedCacheWaitsForProcessingThatCanChangeItsInput) {
    TestSupport::TempFolder temp;
    Clock::ScopedFake clock(30.0);
    // A 2048-pixel still stops the cache at the default frame count. Marking the texture as
    // needing processing makes the export wait instead of being refused.
    GifExportDocument doc(2048, 2048);
    const std::string chosen = (temp / "hero.gif").string();
    doc.state.services.exportSaveDialog = [&](const std::string&, const std::string&, const std::string&,
                                              const std::string&) { return chosen; };
    GifExportPanel::update(doc.panel, doc.state, doc.library);
    clock.advance(0.5);
    GifExportPanel::update(doc.panel, doc.state, doc.library);
    ASSERT_TRUE(GifExportPanel::cacheStopped(doc.panel));

    TextureEntry& texture = doc.texture();
    texture.needsProcessing = true;
    GifExportPanel::requestExport(doc.panel, doc.state.document, doc.state.exportOptions, doc.state.services,
                                  doc.state.status, doc.library, AnimationExportKind::Gif);
    EXPECT_TRUE(doc.panel.exportWaiting);
    EXPECT_EQ(GifExportPanel::errorText(doc.panel), "Processing, then export");

    // Processing ends with a result of 32 x 32 pixels.
    TestImage small = TestImages::pattern(32, 32);
    // The new 32 x 32 result, the bumped generation and the cleared flag together let the cache
    // rebuild from a result that fits.
    Image pixels = small.release();
    ASSERT_TRUE(adoptImage(texture.processed.image, pixels));
    ++texture.textureGeneration;
    texture.needsProcessing = false;
    // At most 100 steps of 0.2 s of fake time are taken. Each step lets the running generation
    // finish before update collects it and, once the cache is complete, starts the waiting export.
    for (int step = 0; step < 100 && !doc.state.exportJob; ++step) {
        clock.advance(0.2);
        doc.waitForTask();
        GifExportPanel::update(doc.panel, doc.state, doc.library);
    }
    ASSERT_TRUE(doc.state.exportJob) << GifExportPanel::errorText(doc.panel);
    // The export job runs in the background. BackgroundExport::update collects its result and
    // writes the saved message to the status line.
    doc.state.exportJob->result.wait();
    BackgroundExport::update(exportRefs(doc.state), doc.state.requests);
    EXPECT_EQ(doc.state.status.text, "Saved hero.gif, 32 x 32");
}

// Closing the window while an export waits does not leave it waiting: the
// shell's hidden step serves it once the cache is complete.
TEST(GifExportCache, AClosedWindowStillServesItsWaitingExport) {
    TestSupport::TempFolder temp;
    Clock::ScopedFake clock(40.0);
    GifExportDocument doc(16, 16);
    const std::string chosen = (temp / "hero.gif").string();
    doc.state.services.exportSaveDialog = [&](const std::string&, const std::string&, const std::string&,
                                              const std::string&) { return chosen; };
    GifExportPanel::update(doc.panel, doc.state, doc.library);
    GifExportPanel::requestExport(doc.panel, doc.state.document, doc.state.exportOptions, doc.state.services,
                                  doc.state.status, doc.library, AnimationExportKind::Gif);
    ASSERT_TRUE(doc.panel.exportWaiting);
    // Only updateHidden runs here, as it does for a closed window. It must still build the cache
    // and hand the waiting export to an export job.
    for (int step = 0; step < 100 && !doc.state.exportJob; ++step) {
        clock.advance(0.2);
        doc.waitForTask();
        GifExportPanel::updateHidden(doc.panel, doc.state, doc.library);
    }
    ASSERT_TRUE(doc.state.exportJob) << GifExportPanel::errorText(doc.panel);
    doc.state.exportJob->result.wait();
    BackgroundExport::update(exportRefs(doc.state), doc.state.requests);
    EXPECT_EQ(doc.state.status.text, "Saved hero.gif, 16 x 16");
    EXPECT_TRUE(std::filesystem::exists(chosen));

    // Nothing waits any more: the hidden window drops its cache as before.
    GifExportPanel::updateHidden(doc.panel, doc.state, doc.library);
    EXPECT_EQ(GifExportPanel::cachedFrameCount(doc.panel), 0);
}

// A still image's frames are made from its result, which a failed
// processing left as an earlier one: every button refuses before its file
// is asked for, and an export already waiting for the frames is dropped
// with the same reason. An animation is rendered from the settings anew,
// so its exports go ahead.
TEST(GifExportCache, AnEarlierResultLeftByAFailedProcessingIsNotExported) {
    const std::string refusal =
        "Nothing exported. The last processing of hero.png failed: "
        "The processed image could not be uploaded to the graphics card.";
    for (const bool animated : {false, true}) {
        SCOPED_TRACE(animated ? "animation" : "still image");
        Clock::ScopedFake clock(20.0);
        GifExportDocument doc;
        if (animated) {
            // Two frames that share the source turn the texture into an animation. Its exports are
            // rendered from the settings, not from the failed result.
            auto frames = std::make_shared<std::vector<SharedImage>>(2, doc.texture().source);
            doc.texture().frames = frames;
        }
        int asked = 0;
        doc.state.services.exportSaveDialog = [&](const std::string&, const std::string&, const std::string&,
                                                  const std::string&) {
            ++asked;
            // An empty answer from the dialog writes nothing, so the animated case can count four
            // dialogs without producing files.
            return std::string();
        };
        GifExportPanel::update(doc.panel, doc.state, doc.library);
        doc.texture().processingFailure = "The processed image could not be uploaded to the graphics card.";
        using enum AnimationExportKind;
        for (const AnimationExportKind kind : {Gif, Apng, SpriteSheet, PngSequence}) {
            SCOPED_TRACE(int(kind));
            setStatus(doc.state.status, "", StatusKind::Info);
            GifExportPanel::requestExport(doc.panel, doc.state.document, doc.state.exportOptions,
                                          doc.state.services, doc.state.status, doc.library, kind);
            if (animated) continue;
            EXPECT_EQ(asked, 0);
            EXPECT_EQ(doc.state.status.text, refusal);
            EXPECT_EQ(doc.state.status.kind, StatusKind::Warning);
            EXPECT_EQ(GifExportPanel::errorText(doc.panel), refusal);
        }
        EXPECT_EQ(asked, animated ? 4 : 0);

        // Chosen before the processing failed, the file waits for the frames.
        doc.panel.exportWaiting = true;
        doc.panel.exportKind = Apng;
        EXPECT_EQ(GifExportPanel::dropUnservableExport(doc.panel, doc.state.document), !animated);
        EXPECT_EQ(doc.panel.exportWaiting, animated);
        if (!animated) EXPECT_EQ(GifExportPanel::errorText(doc.panel), refusal);
        doc.panel.exportWaiting = false;
        // Any generation still running is awaited before this iteration's document goes out of
        // scope.
        doc.waitForTask();
    }
}
