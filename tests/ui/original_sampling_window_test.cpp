// The "Original" half of the image view drawn for real, smaller than its
// size: a photo sampled nearest at Fit shows moire, so the original goes
// through its mip levels and averages, while the result stays nearest.
// Needs a display (make test runs one under Xvfb).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/app_state.h"
#include "app/document/gpu_texture_cache.h"
#include "gpu/frame.h"
#include "gpu/gpu_texture.h"
#include "gpu/screenshot.h"
#include "gpu/texture_upload.h"
#include "gpu/ui_backend.h"
#include "gpu/window.h"
#include "support/png_decode.h"
#include "support/temp_folder.h"
#include "support/test_images.h"
#include "support/window_frame.h"
#include "support/window_run.h"
#include "ui/image_view.h"
#include <imgui.h>

namespace {

constexpr int viewWidth = 800;
constexpr int viewHeight = 600;

// One-pixel black and white squares: any sampling that skips pixels reads
// runs of one of the two (moire); averaging gives grey.
TestImage fineChecker(int side) {
    TestImage image = TestImages::solid(side, side, {0, 0, 0, 255});
    auto* p = static_cast<uint8_t*>(image.image.data);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if ((x + y) % 2) std::fill_n(p + (size_t(y) * size_t(side) + size_t(x)) * 4, 3, uint8_t(255));
    return image;
}

class OriginalSamplingWindow : public testing::Test {
protected:
    void SetUp() override {
        if (!TestSupport::windowTestsPossible()) GTEST_SKIP() << "no display";
        TestSupport::keepGlDriverLoaded();
        ASSERT_TRUE(Window::open(viewWidth, viewHeight, "original sampling test"));
        ASSERT_TRUE(UiBackend::init());
        Frame::setTargetFps(0);
        ImageViewUi::makeCheckerTexture(view);
    }
    void TearDown() override {
        if (!Window::isOpen()) return;
        for (auto& entry : state.document.textures) {
            GpuTexturePair& pair = GpuTextures::pairOf(state.services.gpuTextures, entry->id);
            GpuTexture::unload(pair.source);
            GpuTexture::unload(pair.result);
        }
        ImageViewUi::release(view);
        UiBackend::shutdown();
        Window::close();
    }

    void open(const TestImage& source, const TestImage& result) {
        auto entry = std::make_unique<TextureEntry>();
        copyToSharedImage(entry->source, source.image);
        copyToSharedImage(entry->result, result.image);
        entry->needsProcessing = false;
        GpuTexturePair& pair = GpuTextures::pairOf(state.services.gpuTextures, entry->id);
        ASSERT_TRUE(uploadTexture(entry->source.image, pair.source));
        ASSERT_TRUE(uploadTexture(entry->result.image, pair.result));
        entry->textureGeneration = 1;
        state.document.textures.push_back(std::move(entry));
        state.document.activeTexture = 0;
        state.document.generation = 1;
    }

    TestSupport::DecodedPng drawFrames(int frames) {
        std::filesystem::path shot;
        for (int i = 0; i < frames; ++i) {
            Frame::begin(Color{0x13, 0x13, 0x14, 255});
            UiBackend::newFrame();
            ImageViewUi::draw(view, state, recent, openers);
            UiBackend::render();
            if (i + 1 == frames) shot = Screenshot::capture(temp.path(), viewWidth, viewHeight);
            Frame::end();
        }
        if (const char* keep = std::getenv("QUORVEL_KEEP_SHOTS"))
            std::filesystem::copy_file(shot,
                                       std::filesystem::path(keep) /
                                           (std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
                                            "-" + std::to_string(++shotsKept) + ".png"),
                                       std::filesystem::copy_options::overwrite_existing);
        const std::string bytes = TestSupport::readBytes(shot);
        return TestSupport::decodePng(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }

    // Grey levels along a row of the screen, from x0 to x1.
    static std::vector<int> greys(const TestSupport::DecodedPng& png, int y, int x0, int x1) {
        std::vector<int> out;
        for (int x = x0; x < x1; ++x) out.push_back(png.rgba[(size_t(y) * png.width + size_t(x)) * 4 + 1]);
        return out;
    }

    TestSupport::TempFolder temp;
    int shotsKept = 0;
    AppState state;
    ImageViewState view;
    RecentFiles recent;
    ImageView::Openers openers;
};

// Fit shows the 1024-pixel checker at about half size, split: the original
// left of the divider reads grey throughout, the result right of it only
// black and white.
TEST_F(OriginalSamplingWindow, AtFitTheOriginalAveragesAndTheResultStaysNearest) {
    const TestImage checker = fineChecker(1024);
    open(checker, checker);
    const TestSupport::DecodedPng screen = drawFrames(3);
    ASSERT_TRUE(screen.ok) << screen.error;
    ASSERT_LT(view.zoom, 1.0f);

    // The picture's span on a row through its middle: where the checker's
    // black and white (or their grey) meet the background.
    const int y = viewHeight / 2 + 20;
    const std::vector<int> row = greys(screen, y, 0, viewWidth);
    int left = -1, right = -1;
    for (int x = 0; x < viewWidth; ++x)
        if (row[size_t(x)] == 0 || row[size_t(x)] == 255 || (row[size_t(x)] > 100 && row[size_t(x)] < 156)) {
            if (left < 0) left = x;
            right = x;
        }
    ASSERT_GT(right - left, 300) << "the picture spans most of the view";
    const int divider = (left + right) / 2;

    int grey = 0, extreme = 0;
    for (int x = left + 20; x < divider - 20; ++x) {
        const int v = row[size_t(x)];
        grey += v > 100 && v < 156;
        extreme += v < 30 || v > 225;
    }
    EXPECT_EQ(extreme, 0) << "no black or white runs in the original: no moire";
    EXPECT_GT(grey, (divider - left - 40) * 9 / 10);

    int mid = 0, blackOrWhite = 0;
    for (int x = divider + 20; x < right - 20; ++x) {
        const int v = row[size_t(x)];
        mid += v > 30 && v < 225;
        blackOrWhite += v == 0 || v == 255;
    }
    EXPECT_EQ(mid, 0) << "the result is sampled nearest";
    EXPECT_GT(blackOrWhite, (right - divider - 40) * 9 / 10);
}

// Drawn larger than its size the original stays sharp: whole pixels, no
// blending.
TEST_F(OriginalSamplingWindow, ZoomedInTheOriginalStaysSharp) {
    const TestImage checker = fineChecker(32);
    open(checker, checker);
    const TestSupport::DecodedPng screen = drawFrames(3);
    ASSERT_TRUE(screen.ok) << screen.error;
    ASSERT_GT(view.zoom, 1.0f);
    const std::vector<int> row = greys(screen, viewHeight / 2 + 20, 0, viewWidth);
    int left = -1, right = -1;
    for (int x = 0; x < viewWidth; ++x)
        if (row[size_t(x)] == 0 || row[size_t(x)] == 255) {
            if (left < 0) left = x;
            right = x;
        }
    ASSERT_GT(right - left, 200);
    // The original, left of the divider and clear of its handle.
    int blended = 0, sharp = 0;
    for (int x = left; x < (left + right) / 2 - 20; ++x) {
        const int v = row[size_t(x)];
        blended += v > 0 && v < 255;
        sharp += v == 0 || v == 255;
    }
    EXPECT_EQ(blended, 0);
    EXPECT_GT(sharp, 100);
}

// While the result is still being made the levels wait (building them
// costs about as much as the upload) and the original is drawn nearest;
// once the result is on screen they are built and it averages.
TEST_F(OriginalSamplingWindow, LevelsWaitUntilTheResultIsShown) {
    open(fineChecker(1024), TestImages::solid(1024, 1024, {0, 0, 0, 255}));
    TextureEntry& entry = *state.document.textures[0];
    entry.needsProcessing = true;
    const auto greyCount = [&](const TestSupport::DecodedPng& png) {
        int grey = 0;
        for (int v : greys(png, viewHeight / 2 + 20, 0, viewWidth)) grey += v > 100 && v < 156;
        return grey;
    };
    TestSupport::DecodedPng screen = drawFrames(3);
    ASSERT_TRUE(screen.ok) << screen.error;
    EXPECT_FALSE(view.originalMipmapsBuilt);
    EXPECT_LT(greyCount(screen), 20) << "nearest while the result is pending";

    entry.needsProcessing = false;
    ++entry.textureGeneration;  // the result arrived
    screen = drawFrames(1);
    EXPECT_FALSE(view.originalMipmapsBuilt) << "not in the frame that first shows the result";
    screen = drawFrames(1);
    ASSERT_TRUE(screen.ok) << screen.error;
    EXPECT_TRUE(view.originalMipmapsBuilt);
    EXPECT_GT(greyCount(screen), 150);
}

// New pixels in the same texture (an edit, another frame) are averaged
// anew, not from the levels built before.
TEST_F(OriginalSamplingWindow, NewSourcePixelsRebuildTheLevels) {
    open(fineChecker(1024), TestImages::solid(1024, 1024, {0, 0, 0, 255}));
    drawFrames(2);
    TextureEntry& entry = *state.document.textures[0];
    copyToSharedImage(entry.source, TestImages::solid(1024, 1024, {255, 255, 255, 255}).image);
    uploadTexture(entry.source.image, GpuTextures::pairOf(state.services.gpuTextures, entry.id).source);
    ++entry.textureGeneration;
    const TestSupport::DecodedPng screen = drawFrames(2);
    ASSERT_TRUE(screen.ok) << screen.error;
    int white = 0;
    for (int v : greys(screen, viewHeight / 2 + 20, 0, viewWidth)) white += v == 255;
    EXPECT_GT(white, 150) << "the white original, not the grey of the old levels";
}

}  // namespace
