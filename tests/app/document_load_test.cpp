// The background load on the whole open road: open, second open, cancel
// during the uploads, failed loads, with real load tasks and a fake GPU.
#include "app/state/app_state.h"
#include "app/document/document_load.h"

#include <chrono>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "app/document/document_commit.h"
#include "app/document/file_watch.h"
#include "app/document/open_files.h"
#include "app/document/settings_operations.h"
#include "fake_texture_gpu.h"
#include "io/png_encoder.h"
#include "models/model_fixtures.h"
#include "support/temp_folder.h"
#include "support/test_images.h"

using TestSupport::TempFolder;

namespace {

// An application's open road without a window.
struct OpenRoad {
    // Wires a real DocumentLoads to the fake GPU, so opens run real load tasks and every upload is
    // counted.
    AppState state;
    std::string lastLoadError;
    UndoHistory undo;
    RecentFiles recent;
    PaletteLibrary library;
    DocumentLoads loads;
    FakeTextureGpu gpu;
    OpenContext context{state, lastLoadError, undo, recent, library};
    // Records the ok flag and message of each open's completion callback, in order.
    std::vector<std::pair<bool, std::string>> completions;

    // The services' load and cancel hooks call startLoad and cancelLoad on this road's loads, the
    // same path the application's opens take.
    OpenRoad() {
        state.services.gpu = gpu.gpu();
        state.services.requestLoad = [this](AssetLoadRequest request) {
            startLoad(loads, state.progressOverlay, state.services, state.status, std::move(request));
        };
        state.services.cancelPendingLoad = [this] {
            cancelLoad(loads, state.progressOverlay, state.services, state.status);
        };
    }
    // Outstanding loads are drained before the document is unloaded, so no load still refers to
    // the state being torn down.
    ~OpenRoad() {
        drainLoads(loads, state.progressOverlay, state.services, state.status);
        unloadCurrentAsset(state);
    }
    void open(const std::string& path) {
        openWithCallback(
            context, path, false, [this](bool ok, const std::string& message) { completions.emplace_back(ok, message); },
            nullptr);
    }
    // Polls as frames would until no load runs (and no abandoned one).
    void settle() {
        // Polls at about 1 ms per frame, up to 20000 frames. Loads that were given up count too,
        // since their textures are freed only when their tasks end. The asserts after the loop
        // fail the test if the cap was reached.
        for (int i = 0; i < 20000 && (loads.pendingLoad || !loads.abandonedLoads.empty()); ++i) {
            pollLoad(loads, state.progressOverlay, state.services, state.status);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(loads.pendingLoad);
        ASSERT_TRUE(loads.abandonedLoads.empty());
    }
};

// A failed save marks the test as failed but still returns the path, so the caller goes on.
std::string writeImage(const TempFolder& temp, const std::string& name, int width, int height, Color color) {
    const std::string path = (temp / name).string();
    EXPECT_TRUE(savePng(TestImages::solid(width, height, color).image, path));
    return path;
}

// An image's result shares its source's pixels until processed, so only the
// source goes to the graphics card; the file watch's fingerprint comes with
// the load.
TEST(DocumentLoadTest, AnOpenedImageBecomesTheDocumentWithItsSourceTexture) {
    TempFolder temp;
    OpenRoad road;
    const std::string path = writeImage(temp, "shed.png", 40, 30, Color{200, 10, 10, 255});
    road.open(path);
    // The overlay is up as soon as the open starts, before any poll, and names the file.
    EXPECT_TRUE(road.state.progressOverlay.active);
    EXPECT_EQ(road.state.progressOverlay.text, "Loading shed.png");
    road.settle();
    EXPECT_FALSE(road.state.progressOverlay.active);
    ASSERT_EQ(road.completions.size(), 1u);
    EXPECT_TRUE(road.completions[0].first);
    ASSERT_EQ(road.state.document.textures.size(), 1u);
    EXPECT_EQ(road.state.document.filePath, path);
    EXPECT_EQ(road.state.document.activeTexture, 0);
    EXPECT_EQ(road.state.requests.focusWindowRequest, "Image###Image");
    EXPECT_TRUE(road.state.document.textures[0]->needsProcessing);
    // One live texture: the source. The result id stays 0 until processing makes a result texture.
    EXPECT_EQ(road.gpu.liveCount(), 1u);
    EXPECT_NE(GpuTextures::sourceId(road.state.services.gpuTextures, road.state.document.textures[0]->id), 0u);
    EXPECT_EQ(GpuTextures::resultId(road.state.services.gpuTextures, road.state.document.textures[0]->id), 0u);
    EXPECT_EQ(road.state.document.textures[0]->textureGeneration, 1);
    EXPECT_EQ(road.loads.lastAssetPath, path);
    // The fingerprint stored with the load is the file watch's own fingerprint, and it is not
    // zero.
    EXPECT_EQ(road.loads.lastAssetStamp, FileWatch::fileFingerprint(path));
    EXPECT_NE(road.loads.lastAssetStamp, 0u);
}

// A large image's source texture is the image view's to make, at the size
// it draws the picture: the open neither uploads it nor fails when the
// graphics card would refuse it; the document counts as uploaded.
TEST(DocumentLoadTest, ALargeImageOpensWithoutUploadingItsSource) {
    TempFolder temp;
    // An image with either side at viewMadeSourceSide gets no upload at open, so a refusing card
    // cannot fail it. One pixel less is uploaded as usual.
    const int side = DocumentCommit::viewMadeSourceSide;
    struct Case {
        const char* what;
        int width, height;
        bool refuse;
        size_t textures;
    } cases[] = {
        {"wide", side, 4, false, 0},
        {"tall, with a card that refuses", 4, side, true, 0},
        {"one pixel short: uploaded", side - 1, 4, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenRoad road;
        road.gpu.books->refuse = c.refuse;
        const std::string path = writeImage(temp, "large.png", c.width, c.height, Color{5, 6, 7, 255});
        road.open(path);
        road.settle();
        ASSERT_EQ(road.completions.size(), 1u);
        EXPECT_TRUE(road.completions[0].first);
        ASSERT_EQ(road.state.document.textures.size(), 1u);
        EXPECT_EQ(road.state.document.filePath, path);
        EXPECT_EQ(road.gpu.liveCount(), c.textures);
        EXPECT_EQ(road.state.document.textures[0]->textureGeneration, 1);
        EXPECT_TRUE(road.state.document.textures[0]->needsProcessing);
    }
}

TEST(DocumentLoadTest, ASecondOpenCancelsTheFirstAndOnlyItIsCommitted) {
    TempFolder temp;
    OpenRoad road;
    const std::string first = writeImage(temp, "first.png", 20, 20, Color{1, 2, 3, 255});
    const std::string second = writeImage(temp, "second.png", 24, 16, Color{4, 5, 6, 255});
    int firstCanceled = 0;
    AssetLoadRequest request;
    request.path = first;
    // The first load is started straight through requestLoad. Its onLoaded fails the test if it
    // runs, so only a cancel may end it.
    request.onLoaded = [](PreparedAsset&) { FAIL() << "the first load completed"; };
    request.onCanceled = [&] { ++firstCanceled; };
    road.state.services.requestLoad(std::move(request));
    road.open(second);
    // The second open cancels the first at once, before any poll.
    EXPECT_EQ(firstCanceled, 1);
    road.settle();
    ASSERT_EQ(road.state.document.textures.size(), 1u);
    EXPECT_EQ(road.state.document.filePath, second);
    // The first asset was freed when its task ended; only the document's
    // texture lives.
    EXPECT_EQ(road.gpu.liveCount(), 1u);
}

TEST(DocumentLoadTest, CancelDuringTheUploadsFreesEveryTextureAndKeepsTheDocument) {
    TempFolder temp;
    OpenRoad road;
    const std::string kept = writeImage(temp, "kept.png", 8, 8, Color{9, 9, 9, 255});
    road.open(kept);
    road.settle();
    const size_t keptTextures = road.gpu.liveCount();
    // One band of rows per frame: a tall image (one the upload still takes)
    // takes several frames.
    road.loads.uploadBudgetSeconds = 0.0;
    const int width = 1536;
    const int bandRows = int(DocumentCommit::bandBytes / (width * 4));
    ASSERT_LT(bandRows * 3, DocumentCommit::viewMadeSourceSide);
    road.open(writeImage(temp, "tall.png", width, bandRows * 3, Color{7, 7, 7, 255}));
    // Polls only until the new load's data has arrived, which leaves the upload part done.
    for (int i = 0; i < 20000; ++i) {
        pollLoad(road.loads, road.state.progressOverlay, road.state.services, road.state.status);
        if (road.loads.pendingLoad->received) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(road.loads.pendingLoad && road.loads.pendingLoad->received);
    EXPECT_GT(road.gpu.liveCount(), keptTextures);
    EXPECT_GT(road.state.progressOverlay.fraction, 0.0f);
    EXPECT_LT(road.state.progressOverlay.fraction, 1.0f);

    // The callback is copied before it is called, so the cancel can reset the overlay without
    // ending the function that is running.
    const std::function<void()> cancel = road.state.progressOverlay.onCancel;
    cancel();
    EXPECT_EQ(road.state.status.text, "Canceled. Nothing was opened.");
    EXPECT_FALSE(road.state.progressOverlay.active);
    EXPECT_EQ(road.gpu.liveCount(), keptTextures);
    EXPECT_EQ(road.state.document.filePath, kept);
    // A canceled open does not call its completion, so only the first open's result is recorded.
    EXPECT_TRUE(road.completions.size() == 1u);
}

TEST(DocumentLoadTest, AFailedLoadReportsAndKeepsTheOpenDocument) {
    TempFolder temp;
    const std::string kept = writeImage(temp, "kept.png", 8, 8, Color{9, 9, 9, 255});
    TestSupport::writeBytes(temp / "broken.png", "not a png at all");
    // box.gltf points at box0.bin, which is never written. In far.glb one vertex position is
    // infinite.
    ModelFixtures::GltfBuilder box;
    box.addNode({{"mesh", box.addMesh(nlohmann::json::array({ModelFixtures::quadPrimitive(box)}))}});
    ModelFixtures::writeFile(temp / "box.gltf", box.gltf("box0.bin"));
    ModelFixtures::GltfBuilder far;
    const float inf = std::numeric_limits<float>::infinity();
    const int positions = far.addFloats({0, 0, 0, 1, 0, 0, 0, inf, 0}, "VEC3");
    far.addNode({{"mesh", far.addMesh(nlohmann::json::array({{{"attributes", {{"POSITION", positions}}}}}))}});
    ModelFixtures::writeFile(temp / "far.glb", far.glb());
    struct Case {
        std::string path;
        std::string message;
        bool refuseGpu;
    };
    // Each failure reports its own message. The last case is a valid image whose textures the card
    // refuses.
    const std::vector<Case> cases = {
        {(temp / "gone.png").string(), "File not found: gone.png", false},
        {(temp / "broken.png").string(), "broken.png is damaged or not a supported image.", false},
        {(temp / "ship.obj").string(), "File not found: ship.obj", false},
        {(temp / "box.gltf").string(), "Missing file: box0.bin", false},
        {(temp / "far.glb").string(),
         "Quorvel could not read mesh data from: far.glb Some vertex positions are not finite numbers. Re-export the "
         "model.",
         false},
        {writeImage(temp, "fine.png", 4, 4, Color{1, 1, 1, 255}),
         "Quorvel loaded the image but could not create its preview textures.\n\nYour graphics device may be out of "
         "memory, or the image may exceed its texture-size limit.",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        OpenRoad road;
        road.open(kept);
        road.settle();
        // Refusal is switched on only after the kept image has its texture, so only the failing
        // open meets it.
        road.gpu.books->refuse = c.refuseGpu;
        road.open(c.path);
        road.settle();
        ASSERT_EQ(road.completions.size(), 2u);
        EXPECT_FALSE(road.completions[1].first);
        EXPECT_EQ(road.completions[1].second, c.message);
        EXPECT_EQ(road.state.document.filePath, kept);
        ASSERT_EQ(road.state.document.textures.size(), 1u);
        EXPECT_NE(GpuTextures::sourceId(road.state.services.gpuTextures, road.state.document.textures[0]->id), 0u);
        EXPECT_EQ(road.gpu.liveCount(), 1u);
        // Refusal is switched off again, so the road's teardown runs with a card that accepts.
        road.gpu.books->refuse = false;
    }
}

TEST(DocumentLoadTest, AnOpenAfterAnotherStartsAFreshHistoryAndGeneration) {
    TempFolder temp;
    OpenRoad road;
    // An undo step, the dirty flag and a project path are planted, and the next open must clear
    // each of them.
    UndoEntry step;
    step.label = "Settings";
    road.undo.undo.push_back(step);
    road.state.document.dirty = true;
    road.state.document.projectPath = "/old.quorvel";
    road.open(writeImage(temp, "a.png", 4, 4, Color{1, 1, 1, 255}));
    road.settle();
    EXPECT_TRUE(road.undo.undo.empty());
    EXPECT_EQ(road.state.document.generation, 1);
    EXPECT_FALSE(road.state.document.dirty);
    EXPECT_TRUE(road.state.document.projectPath.empty());
}

// The next document replaces the open one: a waiting export is dropped with
// its status, and a pixel size the user chose by hand keeps new images at
// the default size instead of their automatic one.
TEST(DocumentLoadTest, TheNextDocumentDropsWaitingExportsAndHonoursAHandSetPixelSize) {
    TempFolder temp;
    OpenRoad road;
    road.open(writeImage(temp, "wide.png", 1024, 8, Color{3, 3, 3, 255}));
    road.settle();
    ASSERT_EQ(road.state.document.textures.size(), 1u);
    // The 1024 × 8 image gets an automatic pixel size of 8.
    EXPECT_EQ(road.state.document.textures[0]->autoPixelSize, 8);
    EXPECT_EQ(road.state.document.textures[0]->edit.settings.pixelSize, 8);
    // Stepping down by hand marks the pixel size as touched for the document.
    stepActivePixelSize(textureEditRefs(road.state, road.undo), -1);  // by hand, with the pixel size key
    int exports = 0;
    // This export is queued behind processing and must be dropped, not run, when the next file
    // opens.
    road.state.afterProcessingActions.push_back([&] { ++exports; });

    road.open(writeImage(temp, "next.png", 1024, 8, Color{4, 4, 4, 255}));
    road.settle();
    EXPECT_EQ(road.state.status.text, "Export canceled. Another file was opened.");
    EXPECT_TRUE(road.state.afterProcessingActions.empty());
    EXPECT_EQ(exports, 0);
    EXPECT_TRUE(road.state.document.pixelSizeTouched);
    EXPECT_EQ(road.state.document.textures[0]->autoPixelSize, 8);
    // The next image gets 4 rather than its automatic 8, because the pixel size was set by hand.
    EXPECT_EQ(road.state.document.textures[0]->edit.settings.pixelSize, 4);
    // The serial rises with each commit: the first open unloaded an empty document, and the second
    // unloaded wide.png.
    EXPECT_EQ(road.state.document.serial, 2);  // each commit unloads what was open, even nothing
}

}  // namespace
