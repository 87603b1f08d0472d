/*
 * Tests the look thumbnails. It checks shrinking a source so its long side is 128 with
 * alpha-weighted boxes, scaling size settings to the small source, and the render job with its
 * shared small source. It also tests the Cache, which matches thumbs to requests, runs one render
 * at a time through a replaceable launch function, evicts the least recently drawn thumb, drops
 * work when the source changes and renders inline once launching fails. Each frame needs
 * updateLookThumbnails, then find, then startPendingRender.
 */
#include "tools/looks/look_thumbnails.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <system_error>

#include "app/state/app_state.h"
#include "support/test_images.h"

namespace {

// A shared image of one colour at the given size.
SharedImage lookThumbnailsImage(int width, int height, Color fill = Color{200, 120, 40, 255}) {
    SharedImage image;
    EXPECT_TRUE(copyToSharedImage(image, TestImage(width, height, fill).image));
    return image;
}

// One still texture of that size, selected.
void lookThumbnailsDocument(AppState& state, int width, int height) {
    auto texture = std::make_unique<TextureEntry>();
    texture->name = "tex";
    texture->source = lookThumbnailsImage(width, height);
    state.document.textures.push_back(std::move(texture));
    state.document.activeTexture = 0;
}

// A settings request that differs only by pixelSize, which is how the cache tests tell thumbs
// apart.
PreviewRequest lookThumbnailsRequest(int pixelSize) {
    PreviewRequest request;
    request.useSettings = true;
    request.settings.pixelSize = pixelSize;
    return request;
}

TEST(LookThumbnails, TheLongSideIsReducedTo128WithAlphaWeightedBoxes) {
    struct LookThumbnailsSize {
        int width, height, outWidth, outHeight;
    };
    // 1000 x 250 scales by 128/1000 to 128 x 32. 10000 x 20 would give 0.256 rows and keeps 1. 129
    // x 129, just over the limit, still comes down to 128.
    for (const LookThumbnailsSize& c : {LookThumbnailsSize{1000, 250, 128, 32}, LookThumbnailsSize{10000, 20, 128, 1},
                                        LookThumbnailsSize{20, 10000, 1, 128}, LookThumbnailsSize{129, 129, 128, 128}}) {
        const OwnedImage small = LookThumbnails::downscaleToLongSide128(TestImage(c.width, c.height).image);
        EXPECT_EQ(small.image.width, c.outWidth) << c.width << "x" << c.height;
        EXPECT_EQ(small.image.height, c.outHeight) << c.width << "x" << c.height;
    }
    // 256 x 1: each output pixel averages two; a transparent pixel lends no colour.
    std::vector<Color> pixels(256, Color{10, 20, 30, 0});
    pixels[2] = Color{255, 0, 0, 255};
    pixels[3] = Color{0, 0, 255, 0};
    pixels[4] = Color{100, 100, 100, 255};
    pixels[5] = Color{200, 0, 50, 85};
    const TestImage source(256, 1, pixels);
    OwnedImage small = LookThumbnails::downscaleToLongSide128(source.image);
    ASSERT_EQ(small.image.width, 128);
    const Color* out = static_cast<const Color*>(small.image.data);
    // Box 0 is pixels 0 and 1, both at alpha 0, so it comes out black and transparent.
    EXPECT_EQ(out[0].r, 0);  // a transparent box is black and transparent
    EXPECT_EQ(out[0].a, 0);
    // Box 1 is red at alpha 255 and blue at alpha 0. Only the red counts for colour, and the alpha
    // averages 127.5, rounded to 128.
    EXPECT_EQ(out[1].r, 255);
    EXPECT_EQ(out[1].b, 0);
    EXPECT_EQ(out[1].a, 128);
    // Box 2 weights grey 100 by alpha 255 and 200 by 85. The alphas sum to 340, and half of that,
    // 170, is added to round. Alpha is 340 / 2 = 170.
    EXPECT_EQ(out[2].r, (100 * 255 + 200 * 85 + 170) / 340);
    EXPECT_EQ(out[2].a, 170);
    // Grey or RGB pixels are not what this reduces.
    OwnedImage grey = ImageOps::allocateRgba8(300, 2);
    grey.image.format = PixelFormat::Grayscale;
    // A non-RGBA format gives an empty image with null data rather than a reduction.
    EXPECT_EQ(LookThumbnails::downscaleToLongSide128(grey.image).image.data, nullptr);
}

TEST(LookThumbnails, SizeSettingsScaleWithTheSmallSource) {
    struct LookThumbnailsScale {
        int pixelSize, expected;
    };
    // At scale 0.128: 16 gives 2.048, which becomes 2, and 100 gives 12.8, which becomes 13. 1
    // gives 0.128 yet stays 1, so a size never drops below 1.
    for (const LookThumbnailsScale& c : {LookThumbnailsScale{4, 1}, {16, 2}, {1, 1}, {100, 13}}) {
        ProcessingSettings settings;
        settings.pixelSize = c.pixelSize;
        EXPECT_EQ(LookThumbnails::scaledForSmallSource(settings, 0.128f).pixelSize, c.expected) << c.pixelSize;
    }
    ProcessingSettings settings;
    settings.pixelHeight = 3;
    settings.gridOffsetX = -12;
    settings.blurRadius = 2.0f;
    // At 0.25, pixelHeight 3 gives 0.75, kept at 1. The negative offset keeps its sign (-12
    // becomes -3), and blur stays a float (2.0 becomes 0.5).
    const ProcessingSettings scaled = LookThumbnails::scaledForSmallSource(settings, 0.25f);
    EXPECT_EQ(scaled.pixelHeight, 1);
    EXPECT_EQ(scaled.gridOffsetX, -3);
    EXPECT_FLOAT_EQ(scaled.blurRadius, 0.5f);
}

TEST(LookThumbnails, ARenderMakesTheSmallSourceOnceAndKeepsSmallImagesWhole) {
    struct LookThumbnailsRender {
        int width, height;
        float scale;
        int outWidth, outHeight;
    };
    // 1000 x 250 scales by 0.128 to 128 x 32. The 64 x 32 source is already under 128, so its
    // scale is 1, no small copy is stored and it renders at full size.
    for (const LookThumbnailsRender& c : {LookThumbnailsRender{1000, 250, 0.128f, 128, 32},
                                          LookThumbnailsRender{64, 32, 1.0f, 64, 32}}) {
        LookThumbnails::JobInput input;
        input.source = lookThumbnailsImage(c.width, c.height);
        input.request.settings.pixelSize = 16;
        LookThumbnails::Result result = LookThumbnails::runLookThumbnailJob(input);
        ASSERT_TRUE(result.smallSource);
        EXPECT_FLOAT_EQ(result.smallSource->scale, c.scale);
        EXPECT_EQ(result.smallSource->image.image.data != nullptr, c.scale < 1.0f);
        EXPECT_EQ(result.output.expanded.image.width, c.outWidth);
        EXPECT_EQ(result.output.expanded.image.height, c.outHeight);
        EXPECT_EQ(result.settings.pixelSize, 16);  // the request's, unscaled
        // The next render shares it.
        input.smallSource = result.smallSource;
        // Fed back through the input, the same small source comes out again instead of a new one.
        EXPECT_EQ(LookThumbnails::runLookThumbnailJob(input).smallSource, result.smallSource);
    }
}

TEST(LookThumbnails, OneRenderAtATimeAndTheLeastRecentlyDrawnGoesFirst) {
    AppState state;
    lookThumbnailsDocument(state, 300, 200);
    LookThumbnails::Cache cache;
    int launches = 0;
    std::promise<LookThumbnails::Result> held;
    // The first launch returns a future that the test completes later; every later launch renders
    // at once and returns a finished future.
    cache.launch = [&](LookThumbnails::JobInput input) {
        ++launches;
        if (launches == 1) return held.get_future();
        std::promise<LookThumbnails::Result> done;
        done.set_value(LookThumbnails::runLookThumbnailJob(std::move(input)));
        return done.get_future();
    };
    LookThumbnails::updateLookThumbnails(cache, state.document);
    EXPECT_EQ(LookThumbnails::find(cache, lookThumbnailsRequest(4)), nullptr);
    EXPECT_EQ(LookThumbnails::find(cache, lookThumbnailsRequest(5)), nullptr);
    LookThumbnails::startPendingRender(cache);
    // Both requests are queued, but only one launch happens, and pendingRequests shows that the
    // other is still waiting.
    EXPECT_EQ(launches, 1);
    EXPECT_TRUE(cache.pendingRequests);
    EXPECT_TRUE(LookThumbnails::busy(cache));
    // While the first runs, no second starts.
    LookThumbnails::updateLookThumbnails(cache, state.document);
    LookThumbnails::find(cache, lookThumbnailsRequest(5));
    LookThumbnails::startPendingRender(cache);
    EXPECT_EQ(launches, 1);
    LookThumbnails::Result first;
    first.settings = lookThumbnailsRequest(4).settings;
    // The first render finishes with an empty result, and the next update adopts it as a thumb
    // keyed by its settings.
    held.set_value(std::move(first));
    LookThumbnails::updateLookThumbnails(cache, state.document);
    ASSERT_EQ(cache.thumbs.size(), 1u);
    ASSERT_NE(LookThumbnails::find(cache, lookThumbnailsRequest(4)), nullptr);  // found, though its render gave no picture
    LookThumbnails::find(cache, lookThumbnailsRequest(5));
    LookThumbnails::startPendingRender(cache);
    EXPECT_EQ(launches, 2);
    LookThumbnails::updateLookThumbnails(cache, state.document);
    const LookThumbnails::Thumb* second = LookThumbnails::find(cache, lookThumbnailsRequest(5));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->image.image.width, 128);

    // Fill to 256, then draw all but one again: the 257th evicts that one.
    cache.thumbs.resize(LookThumbnails::maxThumbs);
    // Every thumb gets its own pixelSize so each has a distinct key; thumbs 0 and 1 keep sizes 4
    // and 5.
    for (int i = 2; i < LookThumbnails::maxThumbs; ++i) cache.thumbs[size_t(i)].settings.pixelSize = 100 + i;
    // After the clock advances, all but thumb 7 (pixelSize 107) are marked drawn now, leaving it
    // the least recently used.
    ++cache.clock;
    for (int i = 0; i < LookThumbnails::maxThumbs; ++i)
        if (i != 7) cache.thumbs[size_t(i)].lastUsed = cache.clock;
    LookThumbnails::Result next;
    next.settings.pixelSize = 31;
    // Adopting a result into a full cache evicts the least recently drawn thumb and appends the
    // new one at the back, keeping the count at 256.
    LookThumbnails::adoptResult(cache, next);
    ASSERT_EQ(cache.thumbs.size(), size_t(LookThumbnails::maxThumbs));
    for (const LookThumbnails::Thumb& thumb : cache.thumbs) EXPECT_NE(thumb.settings.pixelSize, 107);
    EXPECT_EQ(cache.thumbs.back().settings.pixelSize, 31);
}

TEST(LookThumbnails, ANewSourceRetiresTheRunningRenderAndDropsItsResult) {
    AppState state;
    lookThumbnailsDocument(state, 300, 200);
    LookThumbnails::Cache cache;
    std::promise<LookThumbnails::Result> held;
    // The launch never completes until the test sets held.
    cache.launch = [&](LookThumbnails::JobInput) { return held.get_future(); };
    LookThumbnails::updateLookThumbnails(cache, state.document);
    LookThumbnails::find(cache, lookThumbnailsRequest(4));
    LookThumbnails::startPendingRender(cache);
    ASSERT_TRUE(cache.currentJob.valid());
    // New pixels at the same size. The update retires the running job instead of waiting for it,
    // and takes the new source.
    state.document.textures[0]->source = lookThumbnailsImage(300, 200, Color{1, 2, 3, 255});
    LookThumbnails::updateLookThumbnails(cache, state.document);
    EXPECT_FALSE(cache.currentJob.valid());
    EXPECT_EQ(cache.retiredJobs.size(), 1u);
    EXPECT_EQ(cache.source.image.data, state.document.textures[0]->source.image.data);
    // When the retired job finishes, the update collects it and drops its result, so no thumb is
    // made from the old pixels.
    held.set_value(LookThumbnails::Result{});
    LookThumbnails::updateLookThumbnails(cache, state.document);
    EXPECT_TRUE(cache.retiredJobs.empty());
    EXPECT_TRUE(cache.thumbs.empty());

    // No valid image selected: no key, nothing found or asked for.
    state.document.activeTexture = -1;
    LookThumbnails::updateLookThumbnails(cache, state.document);
    EXPECT_FALSE(cache.keyValid);
    EXPECT_EQ(LookThumbnails::find(cache, lookThumbnailsRequest(4)), nullptr);
    EXPECT_TRUE(cache.requests.empty());
}

TEST(LookThumbnails, ATaskThatCannotStartRendersAtOnceFromThenOn) {
    AppState state;
    lookThumbnailsDocument(state, 40, 30);
    LookThumbnails::Cache cache;
    int launches = 0;
    // Throws as if no thread could be started.
    cache.launch = [&](LookThumbnails::JobInput) -> std::future<LookThumbnails::Result> {
        ++launches;
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    LookThumbnails::updateLookThumbnails(cache, state.document);
    LookThumbnails::find(cache, lookThumbnailsRequest(4));
    LookThumbnails::startPendingRender(cache);
    // After the failure, the render runs inline at once. The 40-wide source is under 128, so the
    // thumb keeps that width.
    EXPECT_TRUE(cache.asyncFailed);
    ASSERT_EQ(cache.thumbs.size(), 1u);
    EXPECT_EQ(cache.thumbs[0].image.image.width, 40);
    LookThumbnails::find(cache, lookThumbnailsRequest(8));
    LookThumbnails::startPendingRender(cache);
    // Launching is never tried again; the second thumb is also rendered inline.
    EXPECT_EQ(launches, 1);
    EXPECT_EQ(cache.thumbs.size(), 2u);
}

TEST(LookThumbnails, ALooksPaletteJoinsTheRequestOnlyWhenItIsUsed) {
    AppState state;
    lookThumbnailsDocument(state, 40, 30);
    PaletteLibrary library;
    Palette palette;
    palette.id = "p";
    palette.colors = {Color{0, 0, 0, 255}, Color{255, 0, 0, 255}};
    library.palettes.push_back(palette);
    Preset look;
    look.paletteIndex = 0;
    look.settings.paletteEnabled = true;
    // The palette comes from the library at the look's paletteIndex, because the look has the
    // palette turned on.
    const PreviewRequest request = LookThumbnails::makeLookPreviewEntry(*state.document.textures[0], library, look);
    EXPECT_TRUE(request.useSettings);
    ASSERT_TRUE(request.usePalette);
    EXPECT_EQ(request.palette.colors.size(), 2u);
    LookThumbnails::Cache cache;
    LookThumbnails::updateLookThumbnails(cache, state.document);
    LookThumbnails::find(cache, request);
    ASSERT_EQ(cache.requests.size(), 1u);
    EXPECT_EQ(cache.requests[0].colors.size(), 2u);
    PreviewRequest off = request;
    off.settings.paletteEnabled = false;
    LookThumbnails::find(cache, off);
    // With the palette turned off, the cache's request carries no colours, even though the
    // PreviewRequest still holds them.
    EXPECT_TRUE(cache.requests[1].colors.empty());
}

}  // namespace
