// The Image Tools' per-source state and background work on a real document
// record: commits checked when they come back, undo of the edits, the "_rip"
// file of Open as new image, the PNG export and the preview task.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/state/app_state.h"
#include "app/document/open_files.h"
#include "app/document/undo_commands.h"
#include "app/edit_fixtures.h"
#include "app/fake_texture_gpu.h"
#include "app/jobs/background_export.h"
#include "io/png_encoder.h"
#include "io/safe_file.h"
#include "support/png_decode.h"
#include "support/texture_layouts.h"
#include "support/temp_folder.h"
#include "support/test_images.h"
#include "tools/image_tools/rip_panel.h"
#include "tools/image_tools/tilted_board.h"

using TestSupport::TempFolder;
using TestSupport::readBytes;
using TestSupport::writeBytes;

namespace {

// A 300 x 200 still texture whose pixels show their position, so turns and
// crops are visible.
void ripDocument(AppState& state, int width = 300, int height = 200) {
    // Each pixel's red byte is its column, green its row and blue their XOR, all cut to 8 bits. So
    // red repeats every 256 columns: in this 300-wide image, column 266 reads red 10, like column
    // 10.
    TestImage pixels(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.set(x, y, Color{uint8_t(x), uint8_t(y), uint8_t(x ^ y), 255});
    // The loaded and processed images are set from the same SharedImage as the source, and
    // needsProcessing is cleared, so the entry starts with all three in agreement.
    auto texture = std::make_unique<TextureEntry>();
    texture->name = "wall.png";
    // EXPECT rather than ASSERT: a failed copy is reported, but the entry is still pushed, so the
    // caller's later checks run against an empty source.
    EXPECT_TRUE(copyToSharedImage(texture->source, pixels.image));
    texture->loadedImage = texture->source;
    texture->processed.image = texture->source;
    texture->needsProcessing = false;
    state.document.textures.push_back(std::move(texture));
    // The name "wall.png" is what the tests' rip names come from. The export dialog is asked for
    // "wall_rip.png", and Open as new image writes a file whose name starts "wall_rip-".
    state.document.activeTexture = 0;
    state.document.isImage = true;
    state.document.filePath = "/tmp/wall.png";
}

// There is no bounds check: index must name an existing texture. The owner is what
// RipPanel::stateForSource keys its entries on, and textureIndex is what ties a commit back to
// this texture.
RipPanel::Source ripSourceOf(const AppState& state, int index = 0) {
    const TextureEntry& entry = *state.document.textures[static_cast<size_t>(index)];
    RipPanel::Source source;
    source.image = entry.source.image;
    source.owner = entry.source.owner;
    source.textureIndex = index;
    source.name = entry.name;
    source.valid = true;
    return source;
}

// A failed ASSERT here only returns from ripWait, not from the calling test. It still stops wait()
// from being called on a future with no shared state, which std::future does not allow.
template <typename T>
void ripWait(const std::future<T>& task) {
    ASSERT_TRUE(task.valid());
    task.wait();
}

// context is declared last because it is built from references to the four members above it.
// Members are constructed in declaration order, so those members must already exist when context
// is made.
struct RipApp {
    AppState state;
    std::string lastLoadError;
    UndoHistory history;
    RecentFiles recent;
    PaletteLibrary library;
    OpenContext context{state, lastLoadError, history, recent, library};
};

// A commit of the document's first texture as source, run to its end and
// applied as the next frame would.
void ripCommitNow(RipApp& app, RipPanel& panel, const RipPanel::CommitRequest& request) {
    // The order matters. commit starts the background task, ripWait blocks until it ends, and
    // applyCommit then applies the result on this thread, as the next frame would. After this,
    // commitTask is no longer valid.
    panel.commit(app.state.document, app.state.recentFilesRef, ripSourceOf(app.state), request);
    ripWait(panel.commitTask);
    panel.applyCommit(app.context);
}

// One quarter turn swaps the sides: the 300 x 200 test image becomes 200 x 300.
SourceEdit ripRotateEdit(int turns) {
    SourceEdit edit;
    edit.op = SourceEditOp::Rotate;
    edit.quarterTurns = turns;
    return edit;
}

}  // namespace

// stateForSource hands back a reference into panel.states. The same owner asked for twice gives
// the same element, and a new entry's crop starts as the whole image, {0, 0, 300, 200}.
TEST(RipState, OneEntryPerPixelOwnerWithTakeoverAndPruning) {
    AppState state;
    ripDocument(state);
    RipPanel panel;
    RipSourceState& first = panel.stateForSource(ripSourceOf(state));
    first.corners[0].x = 7.0;
    EXPECT_EQ(&panel.stateForSource(ripSourceOf(state)), &panel.states.front());
    EXPECT_EQ(panel.states.size(), 1u);
    EXPECT_EQ(panel.states.front().crop, (std::array<int32_t, 4>{0, 0, 300, 200}));

    // New pixels of the same size in the same texture, the old ones gone: the corners stay.
    TextureEntry& entry = *state.document.textures[0];
    // The new pixels have a new owner but the same 300 x 200 size. The old entry is taken over
    // rather than duplicated, so the edited corner (7.0) survives.
    EXPECT_TRUE(copyToSharedImage(entry.source, TestImage(300, 200).image));
    entry.loadedImage = entry.processed.image = entry.source;
    EXPECT_DOUBLE_EQ(panel.stateForSource(ripSourceOf(state)).corners[0].x, 7.0);
    EXPECT_EQ(panel.states.size(), 1u);

    // Another size: a new entry, and the dead one is pruned.
    EXPECT_TRUE(copyToSharedImage(entry.source, TestImage(30, 20).image));
    entry.loadedImage = entry.processed.image = entry.source;
    EXPECT_DOUBLE_EQ(panel.stateForSource(ripSourceOf(state)).corners[1].x, 30.0);
    EXPECT_EQ(panel.states.size(), 1u);

    // Live owners: at most 64, the oldest goes.
    std::vector<SharedImage> alive;
    // alive holds every SharedImage so its owner stays live. Otherwise each one would be pruned as
    // dead, and the 64-entry cap would never be reached. Widths 4 to 73 make every image a
    // distinct owner.
    for (int i = 0; i < 70; ++i) {
        SharedImage image;
        ASSERT_TRUE(copyToSharedImage(image, TestImage(4 + i, 4).image));
        alive.push_back(image);
        RipPanel::Source source;
        source.image = image.image;
        source.owner = image.owner;
        source.valid = true;
        panel.stateForSource(source);
    }
    // The texture's 30 x 20 owner is still live, so there are 71 live owners. Dropping the seven
    // oldest (the 30 x 20 entry, then widths 4 to 9) leaves widths 10 to 73 in creation order.
    EXPECT_EQ(panel.states.size(), 64u);
    EXPECT_EQ(panel.states.back().width, 4 + 69);
    EXPECT_EQ(panel.states.front().width, 4 + 6);
}

TEST(RipWork, RotateThenUndoRestoresTheImage) {
    RipApp app;
    ripDocument(app.state);
    RipPanel panel;
    RipPanel::CommitRequest request;
    request.textureIndex = 0;
    request.edit = ripRotateEdit(1);
    request.label = "Rotate";
    request.message = "Rotated 90 degrees.";
    ripCommitNow(app, panel, request);
    const TextureEntry& entry = *app.state.document.textures[0];
    EXPECT_EQ(entry.source.image.width, 200);
    EXPECT_EQ(entry.source.image.height, 300);
    EXPECT_EQ(app.state.status.text, "Rotated 90 degrees.");
    EXPECT_EQ(app.state.status.kind, StatusKind::Success);
    // Applying the commit clears it: the future is consumed and pendingCommit goes back to texture
    // index -1.
    EXPECT_FALSE(panel.commitTask.valid());
    EXPECT_EQ(panel.pendingCommit.textureIndex, -1);

    // The rotation was recorded as one undo step, so a single undo brings back the 300 x 200
    // source.
    undo(textureEditRefs(app.state, app.history), documentSettingsRefs(app.state), app.state.services, app.library);
    EXPECT_EQ(entry.source.image.width, 300);
    EXPECT_EQ(entry.source.image.height, 200);
}

TEST(RipWork, ACropIsOneStepWithItsMessage) {
    RipApp app;
    ripDocument(app.state);
    RipPanel panel;
    RipPanel::CommitRequest request;
    request.textureIndex = 0;
    request.edit.op = SourceEditOp::Crop;
    request.edit.x = 10;
    request.edit.y = 20;
    request.edit.width = 50;
    request.edit.height = 40;
    request.label = "Crop";
    request.message = "Cropped to 50 x 40.";
    ripCommitNow(app, panel, request);
    const TextureEntry& entry = *app.state.document.textures[0];
    ASSERT_EQ(entry.source.image.width, 50);
    // The crop starts at (10, 20). Because pixels encode their own position, the first kept pixel
    // reads red 10 and green 20 in its first two bytes.
    const auto* pixel = static_cast<const uint8_t*>(entry.source.image.data);
    EXPECT_EQ(pixel[0], 10);  // x of the first kept pixel
    EXPECT_EQ(pixel[1], 20);
    EXPECT_EQ(app.state.status.text, "Cropped to 50 x 40.");
}

TEST(RipWork, AReplaceIsRefusedWhenTheImageChangedMeanwhile) {
    struct Change {
        const char* name;
        // A plain function pointer is enough, because captureless lambdas convert to one.
        void (*apply)(RipApp&);
    };
    // Each change happens after the rotate has started but before it is applied. applyCommit must
    // then refuse with a warning and leave the image as the change left it.
    const Change changes[] = {
        {"undo of an earlier edit",
         [](RipApp& app) {
             undo(textureEditRefs(app.state, app.history), documentSettingsRefs(app.state), app.state.services,
                  app.library);
         }},
        {"another document", [](RipApp& app) { ++app.state.document.generation; }},
        {"texture gone", [](RipApp& app) { app.state.document.textures.clear(); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        RipApp app;
        ripDocument(app.state);
        RipPanel panel;
        // An earlier edit the undo can take back.
        RipPanel::CommitRequest flip;
        flip.textureIndex = 0;
        flip.edit.op = SourceEditOp::FlipHorizontal;
        flip.label = "Flip";
        flip.message = "Flipped left to right.";
        // The flip is committed first, so the history holds a step that the undo case can take
        // back.
        ripCommitNow(app, panel, flip);
        const SharedImage flipped = app.state.document.textures[0]->source;

        RipPanel::CommitRequest request;
        request.textureIndex = 0;
        request.edit = ripRotateEdit(1);
        request.label = "Rotate";
        request.message = "Rotated 90 degrees.";
        // commit is called directly instead of through ripCommitNow. This lets change.apply run
        // between starting the task and applying it.
        panel.commit(app.state.document, app.state.recentFilesRef, ripSourceOf(app.state), request);
        change.apply(app);
        ripWait(panel.commitTask);
        // The count and width are read after the change. The "texture gone" case empties the list,
        // so the width check further down is skipped there.
        const size_t textures = app.state.document.textures.size();
        const int32_t width = textures ? app.state.document.textures[0]->source.image.width : 0;
        panel.applyCommit(app.context);
        EXPECT_EQ(app.state.status.text, "The image changed while that was running. Nothing changed.");
        EXPECT_EQ(app.state.status.kind, StatusKind::Warning);
        if (textures) EXPECT_EQ(app.state.document.textures[0]->source.image.width, width);
        (void)flipped;
    }
}

TEST(RipWork, OpenAsNewImageWritesARipFileAndOpensIt) {
    RipApp app;
    ripDocument(app.state);
    std::string opened;
    // The load request is caught and its path recorded instead of loading the file, so the test
    // can inspect the written file.
    app.state.services.requestLoad = [&opened](AssetLoadRequest request) { opened = request.path; };
    RipPanel panel;
    RipPanel::CommitRequest request;
    request.mode = RipPanel::CommitMode::OpenAsNew;
    request.textureIndex = 0;
    request.edit.op = SourceEditOp::Rip;
    request.edit.width = 64;
    request.edit.height = 32;
    // The corners are the whole image, top-left, top-right, bottom-right, bottom-left, so the rip
    // is the image resampled to 64 x 32.
    request.edit.cornersX = {0, 300, 300, 0};
    request.edit.cornersY = {0, 0, 200, 200};
    request.name = RipRules::ripName("wall.png");
    ripCommitNow(app, panel, request);
    ASSERT_FALSE(opened.empty()) << app.state.status.text;
    const std::filesystem::path path(opened);
    EXPECT_EQ(path.parent_path().filename(), "pasted");
    // rfind with a start position of 0 can only match at the beginning, so this checks that the
    // name starts with "wall_rip-".
    EXPECT_EQ(path.filename().string().rfind("wall_rip-", 0), 0u) << path;
    EXPECT_EQ(path.extension(), ".png");
    const std::string bytes = readBytes(path);
    const TestSupport::DecodedPng png = TestSupport::decodePng(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.width, 64u);
    EXPECT_EQ(png.height, 32u);
    // The document itself is not touched by the commit.
    EXPECT_EQ(app.state.document.textures[0]->source.image.width, 300);
}

TEST(RipWork, ExportWritesThePngAtTheRipSizeAndAddsTheExtension) {
    TempFolder folder;
    AppState state;
    ripDocument(state);
    const std::string typed = (folder / "straight").string();
    std::string askedName;
    // The dialog stub returns a path without an extension. The expected status "Saved
    // straight.png, 120 x 90" shows the export adds ".png".
    state.services.exportSaveDialog = [&](const std::string&, const std::string& name, const std::string&,
                                          const std::string&) {
        askedName = name;
        return typed;
    };
    RipPanel panel;
    SourceEdit edit;
    edit.op = SourceEditOp::Rip;
    edit.width = 120;
    edit.height = 90;
    edit.cornersX = {10, 290, 280, 20};
    edit.cornersY = {10, 15, 190, 185};
    panel.exportPng(exportRefs(state), ripSourceOf(state), edit);
    EXPECT_EQ(askedName, "wall_rip.png");
    // The loop polls for at most about ten seconds (2000 rounds of 5 ms), running update each
    // round so the job's progress is handled on this thread.
    for (int i = 0; i < 2000 && BackgroundExport::isRunning(state.exportJob); ++i) {
        BackgroundExport::update(exportRefs(state), state.requests);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One more update runs after the loop, since the loop can stop right after isRunning turns
    // false without having called update again.
    BackgroundExport::update(exportRefs(state), state.requests);
    ASSERT_FALSE(BackgroundExport::isRunning(state.exportJob));
    EXPECT_EQ(state.status.text, "Saved straight.png, 120 x 90");
    EXPECT_EQ(state.status.kind, StatusKind::Success);
    const std::string bytes = readBytes(folder / "straight.png");
    const TestSupport::DecodedPng png = TestSupport::decodePng(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.width, 120u);
    EXPECT_EQ(png.height, 90u);
}

TEST(RipWork, OnePreviewTaskAtATimeAndStaleResultsStayUntilReplaced) {
    AppState state;
    ripDocument(state);
    FakeTextureGpu fake;
    RipPanel panel;
    panel.gpu = fake.gpu();
    const RipPanel::Source source = ripSourceOf(state);
    const RipCorners corners = RipRules::imageCorners(300, 200);
    // The key holds the source owner, the corners, the 30 x 20 size, the filter and a flag. The
    // second key below differs only in width.
    const RipPanel::PreviewKey first = RipRules::previewKey(source.owner.get(), corners, 30, 20, WarpFilter::Bilinear, false);
    panel.requestPreview(source, first);
    ASSERT_TRUE(panel.previewTask.valid());
    const std::shared_ptr<std::atomic<bool>> firstFlag = panel.previewCancel;

    // A new request while the first runs cancels it and starts nothing.
    RipPanel::PreviewKey second = first;
    second.width = 40;
    panel.requestPreview(source, second);
    EXPECT_TRUE(firstFlag->load());
    EXPECT_TRUE(panel.runningKey == first);
    ripWait(panel.previewTask);
    panel.applyPreview();
    // Applying the cancelled result releases its cancel flag, so the next request is free to
    // start.
    EXPECT_FALSE(panel.previewCancel);

    // Now the new key runs and lands.
    panel.requestPreview(source, second);
    ASSERT_TRUE(panel.previewTask.valid());
    // The new task gets a new cancel flag, so raising the first one cannot touch it.
    EXPECT_NE(panel.previewCancel.get(), firstFlag.get());
    ripWait(panel.previewTask);
    panel.applyPreview();
    EXPECT_TRUE(panel.shownValid);
    EXPECT_TRUE(panel.shownKey == second);
    EXPECT_EQ(panel.previewTexture.width, 40);

    // The same key again starts no work.
    panel.requestPreview(source, second);
    EXPECT_FALSE(panel.previewTask.valid());
    panel.shutdown();
    // shutdown must leave no preview texture allocated on the fake GPU.
    EXPECT_TRUE(fake.books->live.empty());
}

TEST(RipWork, ALocalImageThatDoesNotDecodeChangesNothing) {
    TempFolder folder;
    writeBytes(folder / "broken.png", "not a png");
    AppState state;
    const std::string path = (folder / "broken.png").string();
    state.services.openFileDialog = [&](const std::string&, const std::vector<std::string>&, const std::string&,
                                        bool) { return path; };
    RipPanel panel;
    FakeTextureGpu fake;
    panel.gpu = fake.gpu();
    panel.openLocalImage(state.services);
    ripWait(panel.localTask);
    panel.applyLocalImage(state.status);
    // A file that fails to decode only sets the status. useLocal stays false, so the document's
    // texture remains the source.
    EXPECT_EQ(state.status.text, "broken.png is damaged, too large, or not a supported image.");
    EXPECT_FALSE(panel.useLocal);

    // A good file becomes the source; the document stays as it is.
    TestImage good(5, 4, Color{1, 2, 3, 255});
    ASSERT_TRUE(writeFileAtomic((folder / "good.png").string(), encodePngRgba(good.image)));
    const std::string goodPath = (folder / "good.png").string();
    state.services.openFileDialog = [&](const std::string&, const std::vector<std::string>&, const std::string&,
                                        bool) { return goodPath; };
    panel.openLocalImage(state.services);
    ripWait(panel.localTask);
    panel.applyLocalImage(state.status);
    EXPECT_TRUE(panel.useLocal);
    EXPECT_EQ(panel.localName, "good.png");
    const RipPanel::Source local = panel.currentSource(state.document, state.services);
    EXPECT_TRUE(local.valid);
    // A texture index of -1 marks a source that came from a file rather than from the document.
    EXPECT_EQ(local.textureIndex, -1);
    EXPECT_EQ(local.image.width, 5);

    // Files as users have them: every PNG and JPEG layout, an odd size, a
    // name with a space; each is read to RGBA at its own size.
    for (const TextureLayouts::Case& c : TextureLayouts::all()) {
        SCOPED_TRACE(c.name);
        // 13 x 7 is an odd size, and the file name contains a space. Each layout's tolerance
        // allows for lossy formats such as JPEG.
        const TestImage picture = TextureLayouts::picture(c.layout, 13, 7);
        const std::vector<uint8_t> bytes = TextureLayouts::encode(c.layout, picture);
        ASSERT_FALSE(bytes.empty());
        const std::string name = std::string("wall ") + c.name + c.extension;
        writeBytes(folder / name, std::string(bytes.begin(), bytes.end()));
        const std::string layoutPath = (folder / name).string();
        state.services.openFileDialog = [&](const std::string&, const std::vector<std::string>&, const std::string&,
                                            bool) { return layoutPath; };
        panel.openLocalImage(state.services);
        ripWait(panel.localTask);
        panel.applyLocalImage(state.status);
        EXPECT_EQ(panel.localName, name);
        const RipPanel::Source read = panel.currentSource(state.document, state.services);
        ASSERT_TRUE(read.valid);
        EXPECT_EQ(read.image.width, 13);
        EXPECT_EQ(read.image.height, 7);
        EXPECT_EQ(read.image.format, PixelFormat::Rgba8);
        EXPECT_LE(TextureLayouts::largestDifference(read.image, picture.image), c.tolerance);
    }
    panel.shutdown();
    EXPECT_TRUE(fake.books->live.empty());
}

TEST(RipWork, ReplacingWithTheRipOfATiltedBoardGivesStraightSquares) {
    RipApp app;
    // The same quad is given twice: as corner points for the rip, and to tiltedBoardPhoto as four
    // x values followed by four y values.
    const RipCorners corners{{{60, 40}, {330, 70}, {370, 260}, {30, 280}}};
    TestImage photo = tiltedBoardPhoto(400, 300, {60, 330, 370, 30, 40, 70, 260, 280});
    auto texture = std::make_unique<TextureEntry>();
    texture->name = "board.png";
    ASSERT_TRUE(copyToSharedImage(texture->source, photo.image));
    texture->loadedImage = texture->processed.image = texture->source;
    texture->needsProcessing = false;
    app.state.document.textures.push_back(std::move(texture));
    app.state.document.activeTexture = 0;

    RipPanel panel;
    panel.sizeMode = RipSizeMode::Typed;
    panel.typedWidth = panel.typedHeight = 256;
    // In Typed mode the output size follows typedWidth and typedHeight, giving 256 x 256 here,
    // which the asserts below confirm.
    const std::array<int32_t, 2> size = panel.outputSize(corners);
    RipPanel::CommitRequest request;
    request.textureIndex = 0;
    request.edit.op = SourceEditOp::Rip;
    request.edit.width = size[0];
    request.edit.height = size[1];
    for (size_t i = 0; i < corners.size(); ++i) {
        request.edit.cornersX[i] = corners[i].x;
        request.edit.cornersY[i] = corners[i].y;
    }
    request.label = "Perspective Rip";
    request.message = "Replaced the image with the 256 x 256 rip.";
    ripCommitNow(app, panel, request);
    EXPECT_EQ(app.state.status.text, "Replaced the image with the 256 x 256 rip.");
    const Image& rip = app.state.document.textures[0]->source.image;
    ASSERT_EQ(rip.width, 256);
    ASSERT_EQ(rip.height, 256);
    const auto* pixels = static_cast<const uint8_t*>(rip.data);
    // Each 32-pixel square is one colour away from its edges: the edges are
    // straight and where they belong (within a pixel or two of the blur).
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column) {
            // The parity matches tiltedBoardPhoto, where a square is dark when its column plus row
            // is odd. Each of the 8 squares along a side spans 256 / 8 = 32 pixels.
            const bool dark = (row + column) % 2 == 1;
            // The samples sit at least 3 pixels inside each square's edges, which leaves room for
            // blur at the borders.
            for (int dy : {3, 16, 28})
                for (int dx : {3, 16, 28}) {
                    const int x = column * 32 + dx, y = row * 32 + dy;
                    // Only the red byte of each RGBA pixel is read. Squares are drawn at 20 and
                    // 235 grey, so the limits of 70 and 185 leave room for blur.
                    const uint8_t value = pixels[(static_cast<size_t>(y) * 256 + static_cast<size_t>(x)) * 4];
                    if (dark) EXPECT_LT(value, 70) << x << "," << y;
                    else EXPECT_GT(value, 185) << x << "," << y;
                }
        }
    // The rip replaced the source as one undo step, so undo restores the 400-wide photo.
    undo(textureEditRefs(app.state, app.history), documentSettingsRefs(app.state), app.state.services, app.library);
    EXPECT_EQ(app.state.document.textures[0]->source.image.width, 400);
}
