// The "Original" half of the image view drawn for real, smaller than its
// size: a photo sampled nearest at Fit shows moire, so the original goes
// through its mip levels and averages, while the result stays nearest. A
// large source's texture is made by the view at the size it draws, finer
// when zoomed in; a result of uniform cells drawn from one texel per cell
// shows what the full-size result shows. Needs a display (make test runs one
// under Xvfb).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/state/app_state.h"
#include "app/state/gpu_texture_cache.h"
#include "core/cell_grid.h"
#include "gpu/cell_texture.h"
#include "gpu/frame.h"
#include "gpu/gpu_texture.h"
#include "app/screenshot_files.h"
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
        copyToSharedImage(entry->processed.image, result.image);
        entry->needsProcessing = false;
        GpuTexturePair& pair = GpuTextures::pairOf(state.services.gpuTextures, entry->id);
        ASSERT_TRUE(uploadTexture(entry->source.image, pair.source));
        ASSERT_TRUE(uploadTexture(entry->processed.image.image, pair.result));
        entry->textureGeneration = 1;
        state.document.textures.push_back(std::move(entry));
        state.document.activeTexture = 0;
        state.document.generation = 1;
    }

    // A document whose source texture the view is to make (a large image
    // as the open leaves it), not yet processed.
    void openForTheView(const TestImage& source) {
        auto entry = std::make_unique<TextureEntry>();
        copyToSharedImage(entry->source, source.image);
        entry->processed.image = entry->source;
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
            if (i + 1 == frames) shot = ScreenshotFiles::save(temp.path(), Screenshot::read(viewWidth, viewHeight).image).path;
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

// A large image's source texture comes from the view: at Fit a reduced
// level that covers the drawn size, averaged from its first frame; zoomed in,
// the picture itself, whole pixels on screen.
TEST_F(OriginalSamplingWindow, ALargeSourceGetsATextureAsFineAsItIsDrawn) {
    openForTheView(fineChecker(2048));
    TestSupport::DecodedPng screen = drawFrames(1);
    ASSERT_TRUE(screen.ok) << screen.error;
    const Texture2D& texture = GpuTextures::pairOf(state.services.gpuTextures, state.document.textures[0]->id).source;
    ASSERT_NE(texture.id, 0u);
    EXPECT_LT(texture.width, 2048);
    EXPECT_GE(float(texture.width), 2048.0f * view.zoom) << "it covers the drawn size";
    EXPECT_GT(texture.mipmaps, 1);
    int grey = 0, extreme = 0;
    for (int v : greys(screen, viewHeight / 2 + 20, 100, viewWidth - 100)) {
        grey += v > 100 && v < 156;
        extreme += v < 30 || v > 225;
    }
    EXPECT_EQ(extreme, 0) << "no moire";
    EXPECT_GT(grey, 400);

    // Pixel (x, y) of this source says where it is: zoomed in, each screen
    // pixel shows one source pixel, in 4 x 4 blocks that step by one.
    resetSharedImage(state.document.textures[0]->source);
    const TestImage located = TestImages::fromFunction(2048, 2048, [](int x, int y) {
        return Color{uint8_t(x & 255), uint8_t(y & 255), uint8_t((x >> 8) | (y >> 8) << 3), 255};
    });
    copyToSharedImage(state.document.textures[0]->source, located.image);
    state.document.textures[0]->processed.image = state.document.textures[0]->source;
    state.requests.viewCommand = ViewCommand::Zoom400;
    screen = drawFrames(1);
    ASSERT_TRUE(screen.ok) << screen.error;
    EXPECT_EQ(texture.width, 2048);
    EXPECT_EQ(texture.height, 2048);
    const int y = viewHeight / 2 + 20;
    std::vector<std::pair<int, int>> at;
    for (int x = 100; x < viewWidth - 100; ++x) {
        const uint8_t* p = &screen.rgba[(size_t(y) * screen.width + size_t(x)) * 4];
        at.emplace_back(p[0] | (p[2] & 7) << 8, p[1] | (p[2] >> 3) << 8);
    }
    int steps = 0;
    for (size_t i = 1; i < at.size(); ++i) {
        ASSERT_EQ(at[i].second, at[0].second) << "one source row";
        const int step = at[i].first - at[i - 1].first;
        ASSERT_TRUE(step == 0 || step == 1) << "screen x " << 100 + i;
        if (step == 1) {
            ++steps;
            if (steps > 1) {
                // A whole block since the last step.
                for (size_t k = 1; k <= 4; ++k) ASSERT_EQ(at[i - k].first, at[i - 1].first);
                ASSERT_NE(at[i - 5].first, at[i - 1].first);
            }
        }
    }
    EXPECT_GT(steps, 100);
}

// The result of uniform cells (cut at the edges by a grid offset) drawn
// from a texture of one texel per cell: the same screen as from the
// full-size result, at Fit, 1:1, 2x and 4x, compared or alone.
TEST_F(OriginalSamplingWindow, AResultFromItsCellsLooksLikeTheFullSizeResult) {
    const int width = 150, height = 110;
    const CellGrid grid = makeFixedGrid(width, height, 6, 5, 2, 3);
    const TestImage cells = TestImages::noise(grid.columns(), grid.rows(), 11);
    const TestImage expanded = TestImages::fromFunction(width, height, [&](int x, int y) {
        int column = 0, row = 0;
        while (grid.xEdges[size_t(column) + 1] <= x) ++column;
        while (grid.yEdges[size_t(row) + 1] <= y) ++row;
        return cells.at(column, row);
    });
    open(TestImages::photoLike(width, height, 5), expanded);
    TextureEntry& entry = *state.document.textures[0];
    copyToSharedImage(entry.processed.cells, cells.image);
    entry.processed.xEdges = grid.xEdges;
    entry.processed.yEdges = grid.yEdges;
    Texture2D& result = GpuTextures::pairOf(state.services.gpuTextures, entry.id).result;
    Texture2D full = result, fromCells;
    ASSERT_TRUE(uploadTexture(cells.image, fromCells));
    CellTexture::setLattice(fromCells, *CellTexture::regularLattice(grid.xEdges, grid.yEdges));

    for (const bool split : {false, true}) {
        for (const ViewCommand zoom : {ViewCommand::Fit, ViewCommand::Zoom100, ViewCommand::Zoom200, ViewCommand::Zoom400}) {
            SCOPED_TRACE(testing::Message() << (split ? "compared" : "alone") << ", zoom command " << int(zoom));
            state.previewOptions.splitView = split;
            state.requests.viewCommand = zoom;
            result = full;
            drawFrames(3);
            const TestSupport::DecodedPng before = drawFrames(1);
            result = fromCells;
            const TestSupport::DecodedPng after = drawFrames(1);
            ASSERT_TRUE(before.ok && after.ok);
            size_t differing = 0;
            for (size_t i = 0; i < before.rgba.size(); ++i) differing += before.rgba[i] != after.rgba[i];
            EXPECT_EQ(differing, 0u);
        }
    }
    result = full;
    GpuTexture::unload(fromCells);
}

}  // namespace
