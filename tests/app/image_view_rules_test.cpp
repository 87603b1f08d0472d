/*
 * Checks the pure view rules of the image preview against fixed cases. These rules cover fit and
 * step zoom, view commands, the first texture and later ones, pan clamping and placement, grid and
 * mask overlays, the compare divider, pixel picking, wheel zoom, the busy bar and the recent-files
 * list. Most tests fill a table of inputs and expected results and loop over it, naming the case
 * in each failure message. The state-based tests build an `AppState` or `ImageViewState`, call one
 * rule, and then read back the fields it changed.
 */
#include "app/view/image_view_rules.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "app/state/app_state.h"
#include "io/app_paths.h"
#include "support/temp_folder.h"
#include "support/test_images.h"

namespace {

using ImageView::Placement;
using ImageView::ViewRect;

// Traced expectations: a zero image or view width gives 1; 100x50 in 50x100 takes min(0.5, 2) =
// 0.5; 10/1000 = 0.01 is raised to the 0.05 floor; 35/10 = 3.5 above 1 comes back as the whole 3;
// 100 is capped at 32.
TEST(ImageViewRules, FitZoom) {
    const struct {
        float iw, ih, vw, vh, zoom;
    } cases[] = {
        {0, 10, 100, 100, 1.0f},     {10, 10, 0, 100, 1.0f},  {100, 50, 50, 100, 0.5f}, {1000, 10, 10, 10, 0.05f},
        {10, 10, 35, 100, 3.0f},     {10, 10, 1000, 1000, 32.0f}, {64, 32, 128, 128, 2.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(ImageView::fitZoom(c.iw, c.ih, c.vw, c.vh), c.zoom) << c.iw << "x" << c.ih << " in " << c.vw;
}

// Between steps the zoom moves to the next step in the given direction (0.7 up gives 1, 5 down
// gives 4), and 1.0005 up still gives 2. Up from 32 or more gives 32. Down from 0.25 or below
// leaves the zoom as it is.
TEST(ImageViewRules, ZoomSteps) {
    const struct {
        float zoom;
        int direction;
        float next;
    } cases[] = {
        {1.0f, 1, 2.0f},   {1.0005f, 1, 2.0f}, {0.7f, 1, 1.0f},  {32.0f, 1, 32.0f}, {40.0f, 1, 32.0f},
        {1.0f, -1, 0.5f},  {3.0f, 0, 2.0f},    {0.25f, -1, 0.25f}, {0.1f, -1, 0.1f}, {5.0f, -1, 4.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(ImageView::nextZoomStep(c.zoom, c.direction), c.next) << c.zoom << " " << c.direction;
}

// For every zoom command the expected pan is the pan of 10 scaled by new zoom / old zoom. For
// example, Zoom300 from 1 gives 30 and ZoomOut from 0.01 gives 10 × 0.05 / 0.01 = 50. Fit resets
// the pan to 0 and leaves the zoom for the next placement.
TEST(ImageViewRules, ViewCommands) {
    const struct {
        ViewCommand command;
        float zoomBefore;
        bool fitAfter;
        float zoomAfter;
        float panXAfter;  // from a pan of 10
    } cases[] = {
        {ViewCommand::Fit, 3.0f, true, 3.0f, 0.0f},
        {ViewCommand::Zoom100, 2.0f, false, 1.0f, 5.0f},
        {ViewCommand::Zoom200, 2.0f, false, 2.0f, 10.0f},
        {ViewCommand::Zoom300, 1.0f, false, 3.0f, 30.0f},
        {ViewCommand::Zoom400, 2.0f, false, 4.0f, 20.0f},
        {ViewCommand::ZoomIn, 4.0f, false, 6.0f, 15.0f},
        {ViewCommand::ZoomOut, 0.01f, false, 0.05f, 50.0f},  // from max(0.05, zoom)
        {ViewCommand::None, 2.0f, true, 2.0f, 10.0f},
    };
    for (const auto& c : cases) {
        AppState state;
        ImageViewState view;
        view.zoom = c.zoomBefore;
        view.panX = 10.0f;
        state.requests.viewCommand = c.command;
        ImageView::applyViewCommand(view, state.previewOptions, state.requests);
        // Every command, None included, must leave the request cleared, so it runs only once.
        EXPECT_EQ(state.requests.viewCommand, ViewCommand::None);
        // The None row expects fit still true, so a fresh `PreviewOptions` starts with fit on.
        EXPECT_EQ(state.previewOptions.fit, c.fitAfter) << int(c.command);
        EXPECT_FLOAT_EQ(view.zoom, c.zoomAfter) << int(c.command);
        EXPECT_FLOAT_EQ(view.panX, c.panXAfter) << int(c.command);
    }
}

TEST(ImageViewRules, FirstDrawTakesTheSavedZoomAndLaterDocumentsRefit) {
    AppState state;
    state.previewOptions.zoom = 6.0f;
    state.previewOptions.fit = false;
    ImageViewState view;
    // With no command pending, this first call still copies the saved zoom of 6 into the view.
    ImageView::applyViewCommand(view, state.previewOptions, state.requests);
    EXPECT_FLOAT_EQ(view.zoom, 6.0f);

    view.panX = 12.0f;
    view.split = 0.8f;
    ImageView::noteShownTexture(view, state.previewOptions, 1, 0);  // the first texture ever: no refit
    EXPECT_FALSE(state.previewOptions.fit);
    EXPECT_FLOAT_EQ(view.panX, 12.0f);
    ImageView::noteShownTexture(view, state.previewOptions, 1, 0);
    EXPECT_FALSE(state.previewOptions.fit);
    // Fit comes back on for a new texture, and the pan resets to 0.
    ImageView::noteShownTexture(view, state.previewOptions, 1, 1);  // another texture
    EXPECT_TRUE(state.previewOptions.fit);
    EXPECT_FLOAT_EQ(view.panX, 0.0f);
    EXPECT_FLOAT_EQ(view.split, 0.8f);  // the divider stays within the document
    state.previewOptions.fit = false;
    ImageView::noteShownTexture(view, state.previewOptions, 2, 1);  // a new document
    EXPECT_TRUE(state.previewOptions.fit);
    EXPECT_FLOAT_EQ(view.split, 0.5f);  // and starts from the middle again
}

// Builds an entry whose source and processed image are the same solid image. The edge lists become
// the processed grid, and `enabled` drives the bypass case.
TextureEntry entryWithGrid(int width, int height, std::vector<int32_t> xEdges, std::vector<int32_t> yEdges,
                           bool enabled = true) {
    TextureEntry entry;
    copyToSharedImage(entry.source, TestImages::solid(width, height, Color{10, 20, 30, 255}).image);
    entry.processed.image = entry.source;
    // A cells image of (edges − 1) per axis exists only when both axes have at least two edges.
    // Empty lists therefore stand for an entry that was never processed.
    if (xEdges.size() >= 2 && yEdges.size() >= 2)
        copyToSharedImage(entry.processed.cells,
                          TestImages::solid(int(xEdges.size()) - 1, int(yEdges.size()) - 1, Color{1, 2, 3, 255}).image);
    entry.processed.xEdges = std::move(xEdges);
    entry.processed.yEdges = std::move(yEdges);
    entry.edit.settings.enabled = enabled;
    return entry;
}

// The expected cell is the mean width of the inner cells, without the first and last. For "uneven
// inner" the inner widths are 15 − 8 = 7 and 23 − 15 = 8, giving 7.5. Short end cells (7 and 7) do
// not pull the even case below 8. Without a grid the cell is 1.
TEST(ImageViewRules, CellSize) {
    const struct {
        const char* name;
        TextureEntry entry;
        float cell;
        bool grid;
    } cases[] = {
        {"even cells", entryWithGrid(32, 16, {0, 8, 16, 24, 32}, {0, 8, 16}), 8.0f, true},
        {"short first and last", entryWithGrid(30, 16, {0, 7, 15, 23, 30}, {0, 8, 16}), 8.0f, true},
        {"uneven inner", entryWithGrid(30, 16, {0, 8, 15, 23, 30}, {0, 8, 16}), 7.5f, true},
        {"bypass", entryWithGrid(32, 16, {0, 8, 16, 24, 32}, {0, 8, 16}, false), 1.0f, false},
        {"not processed", entryWithGrid(32, 16, {}, {}), 1.0f, false},
    };
    for (const auto& c : cases) {
        const ImageView::CellSize size = ImageView::cellSize(c.entry);
        EXPECT_FLOAT_EQ(size.cell, c.cell) << c.name;
        EXPECT_EQ(size.gridAvailable, c.grid) << c.name;
        // The output width is the source width divided by the cell, e.g. 30 / 7.5 = 4.
        EXPECT_FLOAT_EQ(size.outputWidth, float(c.entry.source.image.width) / c.cell) << c.name;
    }
}

TEST(ImageViewRules, PanIsClampedSoSomeContentStaysVisible) {
    // The expected limits fit (content + view) / 2 − min(64, content). This gives (1000 + 400) / 2
    // − 64 = 636, (30 + 400) / 2 − 30 = 185, and 0 for an empty view.
    EXPECT_FLOAT_EQ(ImageView::panLimit(1000.0f, 400.0f), 636.0f);
    EXPECT_FLOAT_EQ(ImageView::panLimit(30.0f, 400.0f), 185.0f);
    EXPECT_FLOAT_EQ(ImageView::panLimit(0.0f, 0.0f), 0.0f);

    ImageViewState view;
    view.zoom = 4.0f;
    view.panX = 5000.0f;
    view.panY = -5000.0f;
    PreviewOptions options;
    options.fit = false;
    // At zoom 4 the 100x50 image becomes 400x200 in a 400x300 rect. The pan is clamped to the
    // limits in the comments below. The content is centred, (400 − 400) / 2 = 0 and (300 − 200) /
    // 2 = 50, then offset by the rect origin and the clamped pan.
    const Placement p = ImageView::placeContent(view, options, 100.0f, 50.0f, ViewRect{10, 20, 400, 300});
    EXPECT_FLOAT_EQ(view.panX, 336.0f);  // (400 + 400) / 2 - 64
    EXPECT_FLOAT_EQ(view.panY, -186.0f); // (200 + 300) / 2 - 64
    EXPECT_FLOAT_EQ(p.content.x, 10.0f + 0.0f + 336.0f);
    EXPECT_FLOAT_EQ(p.content.y, 20.0f + 50.0f - 186.0f);

    options.fit = true;
    options.tile = true;
    options.tileCount = 3;
    // With fit on, three tiles make 300x150. min(400 / 300, 300 / 150) = 1.33 is brought down to
    // 1, the pan resets, and the content is centred at (400 − 300) / 2 = 50.
    const Placement fitted = ImageView::placeContent(view, options, 100.0f, 50.0f, ViewRect{0, 0, 400, 300});
    EXPECT_EQ(fitted.tiles, 3);
    EXPECT_FLOAT_EQ(fitted.zoom, 1.0f);  // 300 x 150 fits 400 x 300 once
    EXPECT_FLOAT_EQ(view.panX, 0.0f);
    EXPECT_FLOAT_EQ(fitted.content.width, 300.0f);
    EXPECT_FLOAT_EQ(fitted.content.x, 50.0f);
}

TEST(ImageViewRules, GridVisibilityAndAlpha) {
    PreviewOptions on;
    on.pixelGrid = true;
    PreviewOptions off;
    const struct {
        const char* name;
        const PreviewOptions& options;
        bool available;
        float zoom;
        bool original;
        bool shown;
    } cases[] = {
        {"zoom 3.99 hides", on, true, 3.99f, false, false},
        {"zoom 4 shows", on, true, 4.0f, false, true},
        {"grid toggle off", off, true, 8.0f, false, false},
        {"no grid (bypass)", on, false, 8.0f, false, false},
        {"backslash hides", on, true, 8.0f, true, false},
    };
    // The grid shows only when all four conditions hold: the toggle is on, a grid exists, the zoom
    // is at least 4, and the original is not being shown. Each row breaks exactly one of them.
    for (const auto& c : cases)
        EXPECT_EQ(ImageView::gridShown(c.options, c.available, c.zoom, c.original), c.shown) << c.name;
    const struct {
        float zoom;
        int alpha;
    } alphas[] = {{4.0f, 48}, {1.0f, 36}, {9.0f, 108}, {9.17f, 110}, {30.0f, 110}};
    // The expected alpha values fit 12 × zoom held between 36 and 110. So 4 gives 48, 9 gives 108,
    // 9.17 gives 110.04 and becomes 110, 1 is raised to 36, and 30 is capped at 110.
    for (const auto& a : alphas) EXPECT_EQ(ImageView::gridAlpha(a.zoom), a.alpha) << a.zoom;

    PreviewOptions mask;
    mask.maskOverlay = true;
    // The mask overlay needs the option, the processed view (not the original) and an available
    // mask.
    EXPECT_TRUE(ImageView::overlayShown(mask, false, true));
    EXPECT_FALSE(ImageView::overlayShown(mask, true, true));  // backslash
    EXPECT_FALSE(ImageView::overlayShown(mask, false, false));
    EXPECT_FALSE(ImageView::overlayShown(off, false, true));
    // Edges 0, 2, 4 and 6 at zoom 4 from origin 100 land at 100, 108, 116 and 124. Only the two
    // inside 104..120 are expected back.
    EXPECT_EQ(ImageView::gridLines({0, 2, 4, 6}, 4.0f, 100.0f, 104.0f, 120.0f), (std::vector<float>{108.0f, 116.0f}));
}

TEST(ImageViewRules, CompareAndBackslash) {
    PreviewOptions options;
    PreviewOptions tiled;
    tiled.tile = true;
    PreviewOptions noSplit;
    noSplit.splitView = false;
    // The split shows by default. Tiling, a disabled split view, forcing the original, or a false
    // last argument each hide it.
    EXPECT_TRUE(ImageView::splitShown(options, false, true, true));
    EXPECT_FALSE(ImageView::splitShown(tiled, false, true, true));
    EXPECT_FALSE(ImageView::splitShown(noSplit, false, true, true));
    EXPECT_FALSE(ImageView::splitShown(options, true, true, true));
    EXPECT_FALSE(ImageView::splitShown(options, false, true, false));
    // The original is forced when the first argument is true or the second is false.
    EXPECT_TRUE(ImageView::originalForced(true, true));
    EXPECT_TRUE(ImageView::originalForced(false, false));
    EXPECT_FALSE(ImageView::originalForced(false, true));

    Placement p;
    p.content = ViewRect{-100, 0, 400, 100};
    // The divider sits at content.x + split × content.width, held inside the view. For 0.5: −100 +
    // 200 = 100. For 0.1: −60 is held at 0. For 0.99: 296 is held at 200. For 0.3 in a 500 view:
    // −100 + 120 = 20.
    EXPECT_FLOAT_EQ(ImageView::dividerX(p, ViewRect{0, 0, 200, 100}, 0.5f), 100.0f);
    EXPECT_FLOAT_EQ(ImageView::dividerX(p, ViewRect{0, 0, 200, 100}, 0.1f), 0.0f);    // inside the view
    EXPECT_FLOAT_EQ(ImageView::dividerX(p, ViewRect{0, 0, 200, 100}, 0.99f), 200.0f);
    EXPECT_FLOAT_EQ(ImageView::dividerX(p, ViewRect{0, 0, 500, 100}, 0.3f), 20.0f);

    // Font 18 (unit 1), pad 4: a caption needs 10 + text + 8 beside the divider.
    const auto both = ImageView::compareCaptions(100, 0, 200, 100, 18, 50, 50);
    EXPECT_TRUE(both.left && both.right);
    // With the divider at 60, the left side is 60 − 0 wide, short of the 10 + 50 + 8 = 68 it
    // needs. The right side is 200 − 60 = 140 wide, which is enough.
    const auto narrowLeft = ImageView::compareCaptions(60, 0, 200, 100, 18, 50, 50);
    EXPECT_FALSE(narrowLeft.left);
    EXPECT_TRUE(narrowLeft.right);
    // The widths would fit here (10 + 10 + 8 = 28), yet a fourth argument of 29 hides both
    // captions.
    const auto shortLine = ImageView::compareCaptions(100, 0, 200, 29, 18, 10, 10);
    EXPECT_FALSE(shortLine.left || shortLine.right);
}

TEST(ImageViewRules, PickPixel) {
    Placement p;
    p.tileWidth = 40.0f;  // a 4 x 2 image at zoom 10
    p.tileHeight = 20.0f;
    p.content = ViewRect{100, 50, 80, 40};
    using Pos = ImageView::PixelPosition;
    const struct {
        const char* name;
        float x, y;
        bool tile;
        std::optional<Pos> picked;
    } cases[] = {
        {"first pixel", 100, 50, false, Pos{0, 0}},
        {"last pixel", 139.9f, 69.9f, false, Pos{3, 1}},
        {"right of the image", 140, 60, false, std::nullopt},
        {"left of the image", 99, 60, false, std::nullopt},
        {"second tile wraps", 145, 85, true, Pos{0, 1}},
        {"left of the tiles wraps too", 90, 45, true, Pos{3, 1}},
    };
    // Pixel = (point − content origin) / 10 per axis. For example, 139.9 gives 3.99, which
    // truncates to 3. Without tiling, points outside the 40x20 tile give none. With tiling the
    // offset wraps by the tile size: 145 − 100 = 45 wraps to 5 (column 0), and 90 − 100 = −10
    // wraps to 30 (column 3).
    for (const auto& c : cases) EXPECT_EQ(ImageView::pickPixel(c.x, c.y, p, c.tile, 4, 2), c.picked) << c.name;

    // A true first argument or a false second one always reads the original. Otherwise, with the
    // split on, x = 110 lies left of 100 + 0.5 × 80 = 140 and reads the original, while 150 reads
    // the result. With the split off, it reads the result.
    EXPECT_TRUE(ImageView::pickReadsOriginal(true, true, true, 500, p, 0.5f));
    EXPECT_TRUE(ImageView::pickReadsOriginal(false, false, false, 500, p, 0.5f));
    EXPECT_TRUE(ImageView::pickReadsOriginal(false, true, true, 110, p, 0.5f));
    EXPECT_FALSE(ImageView::pickReadsOriginal(false, true, true, 150, p, 0.5f));
    EXPECT_FALSE(ImageView::pickReadsOriginal(false, true, false, 110, p, 0.5f));
}

TEST(ImageViewRules, ColourPickDeliveryAndCancel) {
    AppState state;
    Color got{};
    int calls = 0;
    FocusedTools::beginPick(state.focusedTool, [&](Color c) {
        got = c;
        ++calls;
    });
    setStatus(state.status, "Click the preview to pick a color. Esc cancels.", StatusKind::Info);
    // Delivering calls the pick callback once with the colour, ends the pick, and clears the
    // prompt left in the status.
    ImageView::deliverColorPick(state.focusedTool, state.status, Color{1, 2, 3, 4});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got, (Color{1, 2, 3, 4}));
    EXPECT_FALSE(FocusedTools::picking(state.focusedTool));
    EXPECT_EQ(state.status.text, "");

    FocusedTools::beginPick(state.focusedTool, [&](Color) { ++calls; });
    // Cancelling ends the pick without calling the callback and replaces the status with a notice.
    ImageView::cancelColorPick(state.focusedTool, state.status);
    EXPECT_FALSE(FocusedTools::picking(state.focusedTool));
    EXPECT_EQ(state.status.text, "Canceled the color pick.");
    EXPECT_EQ(calls, 1);
}

TEST(ImageViewRules, WheelKeepsThePointUnderTheMouse) {
    ImageViewState view;
    view.zoom = 2.0f;
    PreviewOptions options;
    const ViewRect rect{0, 0, 200, 100};
    // Wheel input gathers in an accumulator, and the zoom changes only once it reaches a whole
    // step.
    ImageView::applyWheel(view, options, 0.5f, 150, 50, rect);
    EXPECT_TRUE(options.fit);  // half a step: nothing yet
    EXPECT_FLOAT_EQ(view.zoom, 2.0f);
    ImageView::applyWheel(view, options, 0.5f, 150, 50, rect);
    EXPECT_FALSE(options.fit);
    EXPECT_FLOAT_EQ(view.zoom, 3.0f);
    EXPECT_FLOAT_EQ(view.wheelAccumulator, 0.0f);
    // The mouse is 50 right of the centre; f = 0.5.
    EXPECT_FLOAT_EQ(view.panX, -25.0f);
    // The mouse sits on the vertical centre of the rect (50 of 100), so there is no vertical
    // correction. The horizontal pan follows −50 × (3 / 2 − 1) = −25.
    EXPECT_FLOAT_EQ(view.panY, 0.0f);
    ImageView::applyWheel(view, options, -1.0f, 150, 50, rect);
    EXPECT_FLOAT_EQ(view.zoom, 2.0f);
}

TEST(ImageViewRules, BusyBarStartsAfterAFifthOfASecond) {
    ImageViewState view;
    const ViewRect rect{10, 0, 400, 300};
    // The first busy frame only records the start time. The bar appears once 0.2 s have passed, so
    // 0.15 s later it is still hidden.
    EXPECT_FALSE(ImageView::updateBusyBar(view, true, 5.0, rect).shown);
    EXPECT_DOUBLE_EQ(view.busySince, 5.0);
    EXPECT_FALSE(ImageView::updateBusyBar(view, true, 5.15, rect).shown);
    const ImageView::BusyBar bar = ImageView::updateBusyBar(view, true, 5.5, rect);
    EXPECT_TRUE(bar.shown);
    EXPECT_FLOAT_EQ(bar.segmentWidth, 100.0f);
    // The segment is a quarter of the 400-wide rect. The expected left edge sits 0.4 along a 400 +
    // 100 track that starts one segment width left of the rect's x of 10.
    EXPECT_NEAR(bar.segmentLeft, 0.4f * 500.0f + 10.0f - 100.0f, 1e-3f);
    EXPECT_FALSE(ImageView::updateBusyBar(view, false, 6.0, rect).shown);
    // Going idle hides the bar and resets the start time to −1, so the next busy spell waits
    // again.
    EXPECT_DOUBLE_EQ(view.busySince, -1.0);
}

TEST(ImageViewRules, MaskOverlay) {
    // 4 x 2 source in 2 x 1 cells of 2 x 2; the right cell is masked.
    TextureEntry entry = entryWithGrid(4, 2, {0, 2, 4}, {0, 2});
    entry.edit.settings.maskEnabled = true;
    entry.processed.cellMask = {0, 1};
    SharedImage overlay;
    // The overlay has the source size, with 4 bytes a pixel. The masked cell covers x = 2..3, and
    // pixel (3, 0) starts at byte (0 × 4 + 3) × 4 = 12.
    ASSERT_TRUE(ImageView::buildMaskOverlay(entry, overlay));
    ASSERT_EQ(overlay.image.width, 4);
    ASSERT_EQ(overlay.image.height, 2);
    const uint8_t* px = static_cast<const uint8_t*>(overlay.image.data);
    EXPECT_EQ(px[3], 0);                                                  // (0, 0) untouched
    EXPECT_EQ((std::vector<int>{px[12], px[13], px[14], px[15]}), (std::vector<int>{64, 220, 255, 96}));  // (3, 0)

    // The mask must hold exactly one byte per cell, here 2. A length of 3 fails, and so does a
    // disabled mask.
    entry.processed.cellMask = {1, 1, 1};  // not one byte a cell
    SharedImage none;
    EXPECT_FALSE(ImageView::buildMaskOverlay(entry, none));
    entry.processed.cellMask = {0, 1};
    entry.edit.settings.maskEnabled = false;
    EXPECT_FALSE(ImageView::buildMaskOverlay(entry, none));

    // Without cells the mask covers the result pixel by pixel.
    TextureEntry plain = entryWithGrid(2, 1, {}, {});
    plain.edit.settings.maskEnabled = true;
    plain.processed.cellMask = {1, 0};
    ASSERT_TRUE(ImageView::buildMaskOverlay(plain, overlay));
    // Without a cell grid, each mask byte maps to one result pixel. Pixel 0 is masked, so its
    // alpha byte (index 3) is 96.
    EXPECT_EQ(static_cast<const uint8_t*>(overlay.image.data)[3], 96);

    plain.edit.settings.maskSource = MaskSource::ImageFile;
    // An image-file mask counts as mismatched until a mask image of the source size (2x1) is
    // loaded.
    EXPECT_TRUE(ImageView::maskSizeMismatch(plain));
    copyToSharedImage(plain.mask, TestImages::solid(2, 1, Color{0, 0, 0, 255}).image);
    EXPECT_FALSE(ImageView::maskSizeMismatch(plain));
    const MaskOverlayKey before = ImageView::maskOverlayKey(1, 0, plain);
    plain.edit.settings.maskThreshold = 0.7f;
    // The key changes with the threshold, so a threshold edit invalidates a cached overlay.
    EXPECT_NE(ImageView::maskOverlayKey(1, 0, plain), before);
}

TEST(ImageViewRules, RecentListShowsFiveThatExist) {
    TestSupport::TempFolder temp;
    RecentFiles recent;
    for (int i = 0; i < 8; ++i) {
        const std::string path = (temp / ("f" + std::to_string(i) + ".png")).string();
        // Every path except f1 gets a real file, so one entry in the list is missing on disk.
        if (i != 1) TestSupport::writeBytes(path, "x");
        recent.push_back(path);
    }
    ImageViewState view;
    ImageView::refreshRecentShown(view, recent);
    ASSERT_EQ(view.recentShown.size(), 5u);
    // Only existing files are shown, capped at five: f0, f2, f3, f4 and f5. The missing f1 is
    // skipped, so slot 1 holds recent[2].
    EXPECT_EQ(view.recentShown[1], recent[2]);  // the missing one is skipped
    // Unchanged list: not checked again.
    std::filesystem::remove(recent[0]);
    ImageView::refreshRecentShown(view, recent);
    // The list is the same as before, so the existence checks are not run again, and the removed
    // f0 is still shown.
    EXPECT_EQ(view.recentShown[0], recent[0]);

    const struct {
        const char* path;
        const char* folder;
    } folders[] = {{"/home/me/art/cat.png", "art"}, {"art/cat.png", "art"}, {"/cat.png", ""}, {"cat.png", ""}};
    // The expected folder is the last directory name before the file. It is empty when the path
    // has no such directory, including a root-level file.
    for (const auto& f : folders) EXPECT_EQ(ImageView::recentFolderName(f.path), f.folder) << f.path;
}

TEST(ImageViewRules, OpeningARecentEntry) {
    TestSupport::TempFolder temp;
    const std::string image = (temp / "cat.png").string();
    const std::string project = (temp / "work.Quorvel").string();
    const std::string gone = (temp / "gone.png").string();
    TestSupport::writeBytes(image, "x");
    TestSupport::writeBytes(project, "{}");
    std::vector<std::string> assets, projects;
    ImageView::Openers openers;
    openers.openAsset = [&](const std::string& p) { assets.push_back(p); };
    openers.openProject = [&](const std::string& p) { projects.push_back(p); };
    AppState state;
    RecentFiles recent{gone, image, project};
    const std::string listFile = (temp / "recent_files.json").string();

    // The image goes to `openAsset` and the project to `openProject`. Neither successful open
    // writes the list file.
    ImageView::openRecentEntry(state.status, recent, image, listFile, openers);
    ImageView::openRecentEntry(state.status, recent, project, listFile, openers);
    EXPECT_EQ(assets, std::vector<std::string>{image});
    EXPECT_EQ(projects, std::vector<std::string>{project});
    EXPECT_FALSE(std::filesystem::exists(listFile));

    // A missing entry is dropped from the list. The status reports it as a warning by file name
    // only, and the shortened list is saved to `listFile`, as the reload below confirms. No opener
    // runs.
    ImageView::openRecentEntry(state.status, recent, gone, listFile, openers);
    EXPECT_EQ(recent, (RecentFiles{image, project}));
    EXPECT_EQ(state.status.text, "File not found: gone.png. Removed from the list.");
    EXPECT_EQ(state.status.kind, StatusKind::Warning);
    RecentFiles saved;
    loadRecentFiles(saved, listFile);
    EXPECT_EQ(saved, recent);
    EXPECT_EQ(assets.size(), 1u);
}

}  // namespace
