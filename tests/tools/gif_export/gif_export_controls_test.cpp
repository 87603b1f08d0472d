/*
 * Tests for the animation export panel: cutting a sheet into frames, the two-number fields, the
 * size limit for still images, preview playback, and exporting to GIF, APNG, sprite sheet or
 * numbered PNGs. Each test builds a GifExportDocument and calls GifExportPanel's free functions on
 * its panel, document, services and history. Background work runs in two phases: the test waits on
 * the task (sliceTask or exportJob->result) and then calls pollSliceJob or
 * BackgroundExport::update, which applies the result to the document, undo history and status
 * line. File dialogs are replaced by lambdas, so a test controls which path gets chosen.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/state/app_state.h"
#include "app/document/undo_commands.h"
#include "app/jobs/background_export.h"
#include "doc/undo_history.h"
#include "palettes/palette_library.h"
#include "platform/clock.h"
#include "support/png_decode.h"
#include "support/temp_folder.h"
#include "support/test_images.h"
#include "tools/gif_export/gif_export_panel.h"
#include "gif_export_document.h"

namespace {

// Builds a frame set of count solid images; each frame's red channel is 40 * i, so the frames used
// here (at most three) all differ.
std::shared_ptr<const GifExportPanel::FrameSet> gifSolidFrames(int count, int width, int height) {
    auto set = std::make_shared<GifExportPanel::FrameSet>();
    for (int i = 0; i < count; ++i)
        set->frames.push_back(TestImages::solid(width, height, Color{uint8_t(40 * i), 80, 120, 255}));
    return set;
}

}  // namespace

// Each row states the inputs and either the expected grid or the exact error text. An empty error
// means the grid is valid and its cells are checked.
TEST(GifExportSlicing, TheGridGivesItsCellsOrSaysWhyNot) {
    struct Row {
        int width, height;
        GifExportPanel::SliceBy sliceBy;
        int columns, rows, cellWidth, cellHeight, gap, margin;
        int wantColumns, wantRows, wantCellWidth, wantCellHeight;
        const char* error;
    };
    using enum GifExportPanel::SliceBy;
    // Row 1 ignores the 99 cell size because columns and rows decide, giving 256 / 4 = 64 wide
    // cells. Row 2 ignores the 9 x 9 count because cell size decides, giving 4 x 1 cells. Row 3
    // fits 4 cells of 60 with gaps of 4 (4*60 + 3*4 = 252 <= 256); a fifth would need 316.
    const Row rows[] = {
        {256, 64, ColumnsAndRows, 4, 1, 99, 99, 0, 0, 4, 1, 64, 64, ""},
        {256, 64, CellSize, 9, 9, 64, 64, 0, 0, 4, 1, 64, 64, ""},
        {256, 64, CellSize, 0, 0, 60, 64, 4, 0, 4, 1, 60, 64, ""},
        {256, 64, ColumnsAndRows, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0,
         "That makes one frame. Set more columns or rows, or a smaller cell."},
        {256, 64, ColumnsAndRows, 4, 1, 0, 0, 0, 128, 0, 0, 0, 0, "The margin leaves nothing to slice. Lower it."},
        {256, 64, CellSize, 0, 0, 300, 64, 0, 0, 0, 0, 0, 0,
         "The cells do not fit this sheet. Lower the cell size, gap or count."},
        {256, 64, ColumnsAndRows, 4, 1, 0, 0, -1, 0, 0, 0, 0, 0, "Sizes and counts cannot be below 0."},
    };
    // Only the X gap and X margin come from the row; the Y values keep FrameRecipe's defaults.
    for (const Row& row : rows) {
        FrameRecipe recipe;
        recipe.columns = row.columns;
        recipe.rows = row.rows;
        recipe.cellWidth = row.cellWidth;
        recipe.cellHeight = row.cellHeight;
        recipe.gapX = row.gap;
        recipe.marginX = row.margin;
        // sliceGridRecipe turns the chosen mode into one recipe; checkSliceGrid then measures it
        // against the sheet.
        const FrameRecipe grid = GifExportPanel::sliceGridRecipe(recipe, row.sliceBy);
        SheetGrid cells;
        std::string error;
        const bool valid = GifExportPanel::checkSliceGrid(row.width, row.height, grid, cells, error);
        // The streamed values label a failing row, since all rows share one sheet size.
        EXPECT_EQ(error, row.error) << int(row.sliceBy) << " " << row.columns << " " << row.cellWidth;
        // checkSliceGrid's return value and an empty error must agree, so the UI can rely on
        // either one.
        EXPECT_EQ(valid, error.empty());
        if (!valid) continue;
        EXPECT_EQ(cells.columns, row.wantColumns);
        EXPECT_EQ(cells.rows, row.wantRows);
        EXPECT_EQ(cells.cellWidth, row.wantCellWidth);
        EXPECT_EQ(cells.cellHeight, row.wantCellHeight);
    }
}

// The sheet preview outlines each cell only while cells are 3 screen pixels
// or more: a million cells of an 8192-pixel sheet shown 200 pixels high are
// one filled area, not a million outlines.
TEST(GifExportSlicing, TheSheetPreviewOutlinesNoMoreCellsThanItCanShow) {
    using GifExportPanel::SheetOutline;
    // Each row gives a square sheet, grid, gap and margin (the same on both axes), the screen
    // scale, and the first and last outline expected.
    struct Row {
        const char* name;
        int sheet, columns, gap, margin;
        float scale;
        size_t outlines;
        SheetOutline first, last;
    };
    // This scale shows an 8192-pixel sheet 200 pixels high. Cells of 128 px become 3.125 screen
    // pixels, just over the 3-pixel limit. Cells of 8 px become about 0.2 pixels, so the whole
    // sheet becomes one filled 200 x 200 area.
    const float small = 200.0f / 8192.0f;
    // Gaps and margins row: (70 - 2*2 - 2*2) / 3 gives 20 px cells. At scale 2 the first cell
    // starts at 2*2 = 4 and the last at (2 + 2*(20+2)) * 2 = 92, each 40 wide.
    const Row rows[] = {
        {"4 x 4 at full size", 64, 4, 0, 0, 1.0f, 16, {0, 0, 16, 16, false}, {48, 48, 16, 16, false}},
        {"gaps and margins", 70, 3, 2, 2, 2.0f, 9, {4, 4, 40, 40, false}, {92, 92, 40, 40, false}},
        {"64 x 64 of 128 px cells, 3.1 px on screen", 8192, 64, 0, 0, small, 4096,
         {0, 0, 128 * small, 128 * small, false},
         {63 * 128 * small, 63 * 128 * small, 128 * small, 128 * small, false}},
        {"a million cells of 8 px", 8192, 1024, 0, 0, small, 1, {0, 0, 200, 200, true}, {0, 0, 200, 200, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FrameRecipe recipe;
        recipe.columns = recipe.rows = row.columns;
        recipe.gapX = recipe.gapY = row.gap;
        recipe.marginX = recipe.marginY = row.margin;
        // With ColumnsAndRows the cell size comes from the sheet, so recipe cell sizes are left
        // unset.
        const FrameRecipe grid = GifExportPanel::sliceGridRecipe(recipe, GifExportPanel::SliceBy::ColumnsAndRows);
        SheetGrid cells;
        std::string error;
        ASSERT_TRUE(GifExportPanel::checkSliceGrid(row.sheet, row.sheet, grid, cells, error)) << error;
        const std::vector<SheetOutline> outlines = GifExportPanel::sliceOutlines(grid, cells, row.scale);
        ASSERT_EQ(outlines.size(), row.outlines);
        // Only the first and last outlines are compared; between them they pin down origin, step
        // and size.
        for (const auto& [got, want] : {std::pair(outlines.front(), row.first), std::pair(outlines.back(), row.last)}) {
            EXPECT_FLOAT_EQ(got.x, want.x);
            EXPECT_FLOAT_EQ(got.y, want.y);
            EXPECT_FLOAT_EQ(got.width, want.width);
            EXPECT_FLOAT_EQ(got.height, want.height);
            EXPECT_EQ(got.filled, want.filled);
        }
    }
}

// Typing 1024 into "Columns, rows" passes 1, 10 and 102: none of them is
// applied; leaving the field (or Enter) applies what it holds, clamped.
TEST(GifExportSlicing, ANumberPairAppliesWhatWasTypedOnlyWhenItIsLeft) {
    using enum GifExportPanel::SliceField;
    using enum GifExportPanel::SliceFieldKeys;
    // The draft keeps what was typed into a field apart from the real columns and rows until the
    // field is left.
    GifExportPanel::SliceFieldDraft draft;
    int columns = 4, rows = 4;
    int shown[2];
    // Each keystroke stage of 1024 is fed in while the field is Held. The real column count must
    // stay 4, while the shown value must follow the typing.
    for (const int typed : {1, 10, 102, 1024}) {
        GifExportPanel::sliceFieldTyped(draft, Grid, {typed, 4});
        EXPECT_FALSE(GifExportPanel::sliceFieldFrame(draft, Grid, Held, {columns, rows, 1, 65535}));
        EXPECT_EQ(columns, 4) << typed;
        GifExportPanel::sliceFieldShown(draft, Grid, columns, rows, shown);
        EXPECT_EQ(shown[0], typed);
    }
    // Other pairs show their own values and leaving them applies nothing here.
    int gapX = 0, gapY = 0;
    // The draft belongs to Grid, so the Gap pair shows its own values and leaving Gap applies
    // nothing to columns.
    GifExportPanel::sliceFieldShown(draft, Gap, gapX, gapY, shown);
    EXPECT_EQ(shown[0], 0);
    EXPECT_FALSE(GifExportPanel::sliceFieldFrame(draft, Gap, Left, {gapX, gapY, 0, 65535}));
    EXPECT_EQ(columns, 4);

    // Leaving Grid applies the draft (1024) and clears draft.field, so the next frame shows the
    // stored values again.
    EXPECT_TRUE(GifExportPanel::sliceFieldFrame(draft, Grid, Left, {columns, rows, 1, 65535}));
    EXPECT_EQ(columns, 1024);
    EXPECT_FALSE(draft.field.has_value());

    // Clamped on leaving; a pair that lost the keys unleft forgets its typing.
    GifExportPanel::sliceFieldTyped(draft, Grid, {70000, 0});
    // The clamp range is 1..65535: 70000 becomes 65535 and 0 becomes 1.
    EXPECT_TRUE(GifExportPanel::sliceFieldFrame(draft, Grid, Left, {columns, rows, 1, 65535}));
    EXPECT_EQ(columns, 65535);
    EXPECT_EQ(rows, 1);
    GifExportPanel::sliceFieldTyped(draft, Grid, {7, 7});
    // A pair that is Held and then Away, with no Left in between, drops its draft. The shown value
    // falls back to the stored 65535, not the typed 7.
    EXPECT_FALSE(GifExportPanel::sliceFieldFrame(draft, Grid, Held, {columns, rows, 1, 65535}));
    EXPECT_FALSE(GifExportPanel::sliceFieldFrame(draft, Grid, Away, {columns, rows, 1, 65535}));
    GifExportPanel::sliceFieldShown(draft, Grid, columns, rows, shown);
    EXPECT_EQ(shown[0], 65535);
}

// stillLimitSide gives the largest square side allowed for a frame count: 1057 for 30 frames, 2048
// for 8, 5792 for 1, and 0 for no frames.
TEST(GifExportSlicing, AStillImageTooLargeForItsFrameCountIsRefusedWithItsLimit) {
    EXPECT_EQ(GifExportPanel::stillLimitSide(30), 1057);
    EXPECT_EQ(GifExportPanel::stillLimitSide(8), 2048);
    EXPECT_EQ(GifExportPanel::stillLimitSide(0), 0);
    EXPECT_EQ(GifExportPanel::stillLimitSide(1), 5792);

    // A 2048 x 2048 source at source size goes over the 30-frame limit but exactly meets the
    // 8-frame limit.
    for (const int frames : {30, 8}) {
        // A temporary document is built each pass, so the two frame counts do not share panel
        // state.
        GifExportDocument doc(2048, 2048);
        doc.state.exportOptions.size = ExportSize::Source;
        doc.panel.effects.frameCount = frames;
        doc.panel.exportWaiting = true;
        GifExportPanel::prepareSource(doc.panel, doc.state.document, doc.state.exportOptions, doc.library);
        // If refused, the waiting export is dropped and no generation starts. If accepted, exactly
        // one generation starts.
        if (frames == 30) {
            EXPECT_EQ(GifExportPanel::errorText(doc.panel), "Image too large for GIF. Limit is 1057 x 1057.");
            EXPECT_FALSE(doc.panel.exportWaiting);
            EXPECT_EQ(doc.panel.generationsStarted, 0);
        } else {
            EXPECT_EQ(GifExportPanel::errorText(doc.panel), "");
            EXPECT_EQ(doc.panel.generationsStarted, 1);
            doc.panel.generation.fetch_add(1);  // stops the render between frames
        }
    }
}

// A 256 x 64 sheet cut into 4 x 1 gives four 64-wide frames, recorded as one "Slice" undo entry.
TEST(GifExportSlicing, ASliceIsOneUndoStepAndItsStatusUndoTakesItBack) {
    GifExportDocument doc(256, 64);
    doc.panel.sliceRecipe.columns = 4;
    doc.panel.sliceRecipe.rows = 1;
    const FrameRecipe grid = GifExportPanel::sliceGridRecipe(doc.panel.sliceRecipe, GifExportPanel::SliceBy::ColumnsAndRows);
    ASSERT_TRUE(GifExportPanel::startSlice(doc.panel, doc.state.document, doc.state.status, grid));
    // The slice runs in the background; pollSliceJob only applies a finished task, so the wait
    // must come first.
    doc.panel.sliceTask.wait();
    GifExportPanel::pollSliceJob(doc.panel, textureEditRefs(doc.state, doc.history), documentSettingsRefs(doc.state),
                                 doc.state.services, doc.library);

    ASSERT_NE(doc.texture().frames, nullptr);
    EXPECT_EQ(doc.texture().frames->size(), 4u);
    EXPECT_EQ(doc.texture().frames->front().image.width, 64);
    EXPECT_EQ(doc.state.status.text, "Sliced. Frames: 4.");
    ASSERT_EQ(doc.history.undo.size(), 1u);
    EXPECT_EQ(doc.history.undo.back().label, "Slice");
    // After the slice, the texture still holds the uncut image, which is what undoing the slice
    // brings back.
    EXPECT_TRUE(GifExportPanel::keepsImageBeforeSlice(doc.texture()));

    // The status line carries an undo action. Calling it removes the frames and restores the
    // 256-wide source.
    ASSERT_TRUE(doc.state.status.action);
    doc.state.status.action();
    EXPECT_EQ(doc.texture().frames, nullptr);
    EXPECT_EQ(doc.texture().source.image.width, 256);
}

// The slice records the document generation when it starts. Bumping the generation before the poll
// makes the result stale, so nothing is applied: no frames, no undo entry, no status text.
TEST(GifExportSlicing, ASliceThatFinishesAfterTheDocumentChangedChangesNothing) {
    GifExportDocument doc(256, 64);
    doc.panel.sliceRecipe.columns = 4;
    doc.panel.sliceRecipe.rows = 1;
    ASSERT_TRUE(GifExportPanel::startSlice(
        doc.panel, doc.state.document, doc.state.status,
        GifExportPanel::sliceGridRecipe(doc.panel.sliceRecipe, GifExportPanel::SliceBy::ColumnsAndRows)));
    ++doc.state.document.generation;
    doc.panel.sliceTask.wait();
    GifExportPanel::pollSliceJob(doc.panel, textureEditRefs(doc.state, doc.history), documentSettingsRefs(doc.state),
                                 doc.state.services, doc.library);
    EXPECT_EQ(doc.texture().frames, nullptr);
    EXPECT_TRUE(doc.history.undo.empty());
    EXPECT_EQ(doc.state.status.text, "");
}

// Each row starts playing at from and seeks to to. The target wraps modulo the three frames, the
// preview pauses and needs a new upload.
TEST(GifExportControls, SeekingWrapsAroundAndPauses) {
    GifExportDocument doc(8, 8);
    doc.panel.frames = gifSolidFrames(3, 4, 4);
    struct Row {
        int from, to, shown;
    };
    // Worked rows: -1 wraps to 2; 3 wraps to 0; 7 mod 3 is 1; -4 wraps to 2.
    const Row rows[] = {{0, -1, 2}, {2, 3, 0}, {1, 7, 1}, {0, -4, 2}};
    for (const Row& row : rows) {
        doc.panel.playing = true;
        doc.panel.currentFrame = row.from;
        GifExportPanel::seekFrame(doc.panel, doc.state.document, doc.state.services, row.to);
        EXPECT_EQ(doc.panel.currentFrame, row.shown) << row.from << " -> " << row.to;
        EXPECT_FALSE(doc.panel.playing);
        EXPECT_TRUE(doc.panel.needsUpload.load());
    }
    // Without frames nothing moves.
    GifExportPanelState empty;
    GifExportPanel::seekFrame(empty, doc.state.document, doc.state.services, 2);
    EXPECT_TRUE(empty.playing);
}

TEST(GifExportControls, DelaysUnderTwentyMillisecondsPlayAsOneHundred) {
    // Delays below 20 ms, including 0, play as 100 ms; 20 ms and above play unchanged.
    const std::pair<int, int> rows[] = {{0, 100}, {10, 100}, {19, 100}, {20, 20}, {300, 300}};
    for (const auto& [delay, shown] : rows) EXPECT_EQ(GifExportPanel::effectiveDelayMs(delay), shown) << delay;

    // Two frames of 10 ms each: the first stays 0.1 s.
    Clock::ScopedFake clock(50.0);
    GifExportDocument doc(8, 8);
    doc.panel.frames = gifSolidFrames(2, 4, 4);
    doc.panel.playback = {{0, 10}, {1, 10}};
    doc.panel.lastAdvanceTime = 50.0;
    // These fields let update advance playback directly: nothing is pending preparation, and a key
    // texture of the document's size is already in place.
    doc.panel.preparePending = false;
    doc.panel.keyTextureIndex = 0;
    doc.panel.keyWidth = doc.panel.keyHeight = 8;
    // After 0.05 s, 50 ms have passed. The 10 ms delay plays as 100 ms, so frame 0 stays.
    clock.advance(0.05);
    GifExportPanel::update(doc.panel, doc.state, doc.library);
    EXPECT_EQ(doc.panel.currentFrame, 0);
    // The total is now 110 ms, past 100 ms, so playback moves to frame 1.
    clock.advance(0.06);
    GifExportPanel::update(doc.panel, doc.state, doc.library);
    EXPECT_EQ(doc.panel.currentFrame, 1);
}

TEST(GifExportControls, SpeedRetimesTheCachedFramesWithoutANewGeneration) {
    GifExportDocument doc(8, 8);
    auto frames = std::make_shared<std::vector<SharedImage>>();
    // Source frames last 100, 200 and 300 ms, giving a 0.6 s animation at speed 1.
    for (int i = 0; i < 3; ++i) {
        SharedImage frame = doc.texture().source;
        frame.durationMs = 100 * (i + 1);
        frames->push_back(frame);
    }
    doc.panel.source = GifExportPanel::animationSourceOf(*frames, 0);
    doc.panel.frames = gifSolidFrames(3, 4, 4);
    doc.panel.playback = buildPlaybackFrames(doc.panel.source->frames, doc.panel.playbackOptions);
    const int generation = doc.panel.generation.load();

    // At speed 2 each delay is halved (100 to 50, 300 to 150) by rebuilding only the playback
    // list. The generation counter stays the same, so cached frames are not rendered again.
    GifExportPanel::applySpeed(doc.panel, 2.0f);
    ASSERT_EQ(doc.panel.playback.size(), 3u);
    EXPECT_EQ(doc.panel.playback[0].delayMs, 50);
    EXPECT_EQ(doc.panel.playback[2].delayMs, 150);
    EXPECT_EQ(doc.panel.generation.load(), generation);
    int count = 0;
    double seconds = 0.0;
    // The summary adds the retimed delays: 50 + 100 + 150 ms = 0.3 s over 3 frames.
    GifExportPanel::playbackSummary(doc.panel, count, seconds);
    EXPECT_EQ(count, 3);
    EXPECT_DOUBLE_EQ(seconds, 0.3);
}

TEST(GifExportControls, SourceExportSizeForcesScaleOne) {
    GifExportDocument doc(8, 8);
    doc.state.exportOptions.scale = 4;
    // Switching to source size resets scale 4 to 1, marks the document dirty and queues a new
    // preparation.
    GifExportPanel::setExportSize(doc.panel, doc.state.document, doc.state.exportOptions, ExportSize::Source);
    EXPECT_EQ(doc.state.exportOptions.scale, 1);
    EXPECT_TRUE(doc.state.document.dirty);
    EXPECT_TRUE(doc.panel.preparePending);
}

TEST(GifExportExports, TheDialogSuggestsTheStemWithTheKindsSuffix) {
    using enum AnimationExportKind;
    // Each kind puts its own suffix and extension on the stem: _animation for GIF and APNG, _sheet
    // for a sprite sheet, _frames for a PNG sequence.
    const std::tuple<AnimationExportKind, const char*> rows[] = {
        {Gif, "hero_animation.gif"}, {Apng, "hero_animation.apng"}, {SpriteSheet, "hero_sheet.png"}, {PngSequence, "hero_frames.png"}};
    for (const auto& [kind, name] : rows) EXPECT_EQ(GifExportPanel::defaultExportName("hero", kind), name);

    GifExportDocument doc(8, 8);
    std::string suggested;
    // The dialog lambda records the suggested name and returns an empty path, which the panel
    // handles as a canceled dialog.
    doc.state.services.exportSaveDialog = [&](const std::string&, const std::string& name, const std::string&,
                                              const std::string&) {
        suggested = name;
        return std::string();
    };
    doc.texture().name = "???.png";
    GifExportPanel::requestExport(doc.panel, doc.state.document, doc.state.exportOptions, doc.state.services,
                                  doc.state.status, doc.library, Gif);
    EXPECT_EQ(suggested, "texture_animation.gif");
    // After a canceled dialog, no export is left waiting.
    EXPECT_FALSE(doc.panel.exportWaiting);
}

TEST(GifExportExports, TheChosenPathGetsTheKindsExtensionAndASheetNeverWritesOverItsJson) {
    using enum AnimationExportKind;
    // An existing matching extension is kept in any letter case. APNG accepts .png. A sheet chosen
    // as .json, in any case, has its image written to .png. A PNG sequence keeps .json as chosen.
    const std::tuple<const char*, AnimationExportKind, const char*> rows[] = {
        {"/out/walk", Gif, "/out/walk.gif"},        {"/out/walk.GIF", Gif, "/out/walk.GIF"},
        {"/out/walk", Apng, "/out/walk.apng"},      {"/out/walk.png", Apng, "/out/walk.png"},
        {"/out/walk", SpriteSheet, "/out/walk.png"},      {"/out/walk.json", SpriteSheet, "/out/walk.png"},
        {"/out/walk.JSON", SpriteSheet, "/out/walk.png"}, {"/out/walk.json", PngSequence, "/out/walk.json"},
    };
    for (const auto& [chosen, kind, path] : rows) EXPECT_EQ(GifExportPanel::exportPathFor(chosen, kind), path) << chosen;
}

TEST(GifExportExports, ASheetChosenAsJsonWritesItsImageBesideItsJson) {
    // The temp folder holds the export's files for this test only.
    TestSupport::TempFolder temp;
    GifExportDocument doc(8, 8);
    const std::string chosen = (temp / "walk.json").string();
    doc.state.services.exportSaveDialog = [&](const std::string&, const std::string&, const std::string&,
                                              const std::string&) { return chosen; };
    GifExportPanel::requestExport(doc.panel, doc.state.document, doc.state.exportOptions, doc.state.services,
                                  doc.state.status, doc.library, AnimationExportKind::SpriteSheet);
    ASSERT_TRUE(doc.panel.exportWaiting);
    // The flag is cleared so that startExport can be called directly with ready frames instead of
    // waiting on a generation.
    doc.panel.exportWaiting = false;
    GifExportPanel::startExport(doc.panel, exportRefs(doc.state), doc.state.prompts, gifSolidFrames(3, 4, 4));
    ASSERT_TRUE(doc.state.exportJob);
    doc.state.exportJob->result.wait();
    // BackgroundExport::update picks up the finished job and writes the status line; the files are
    // read only after it runs.
    BackgroundExport::update(exportRefs(doc.state), doc.state.requests);

    // The sheet image sits beside the chosen JSON path as walk.png. Both files must exist, the PNG
    // must decode, and the JSON must start as an object.
    const std::string png = TestSupport::readBytes(temp / "walk.png");
    const TestSupport::DecodedPng sheet = TestSupport::decodePng(std::vector<uint8_t>(png.begin(), png.end()));
    EXPECT_GT(sheet.width, 0u);
    const std::string json = TestSupport::readBytes(temp / "walk.json");
    EXPECT_EQ(json.front(), '{');
    EXPECT_EQ(doc.state.status.text, "Saved walk.png");
}

TEST(GifExportExports, ANumberedSequenceThatWouldReplaceFilesAsksFirstWithTheirCount) {
    TestSupport::TempFolder temp;
    // Existing walk_0002 and walk_0003 would be replaced by a 3-frame export. With 1 frame only
    // walk_0001 would be written, so the count is 0.
    TestSupport::writeBytes(temp / "walk_0002.png", "x");
    TestSupport::writeBytes(temp / "walk_0003.png", "x");
    EXPECT_EQ(GifExportPanel::countExistingFrameFiles(temp.path().string(), "walk.png", 3), 2);
    EXPECT_EQ(GifExportPanel::countExistingFrameFiles(temp.path().string(), "walk.png", 1), 0);

    GifExportDocument doc(8, 8);
    doc.panel.exportPath = (temp / "walk.png").string();
    doc.panel.exportKind = AnimationExportKind::PngSequence;
    // Because files would be replaced, startExport opens a two-button prompt instead of a job. The
    // first button starts the job.
    GifExportPanel::startExport(doc.panel, exportRefs(doc.state), doc.state.prompts, gifSolidFrames(3, 4, 4));
    EXPECT_FALSE(doc.state.exportJob);
    ASSERT_EQ(doc.state.prompts.size(), 1u);
    EXPECT_EQ(doc.state.prompts.front().title, "Replace files?");
    EXPECT_EQ(doc.state.prompts.front().message, "Files with these names already in that folder: 2.");
    ASSERT_EQ(doc.state.prompts.front().buttons.size(), 2u);
    doc.state.prompts.front().buttons[0].action();
    ASSERT_TRUE(doc.state.exportJob);
    doc.state.exportJob->result.wait();
    BackgroundExport::update(exportRefs(doc.state), doc.state.requests);
    // Three 4 x 4 frames report the file count rather than a name.
    EXPECT_EQ(doc.state.status.text, "Saved 3 files, 4 x 4");
    EXPECT_TRUE(std::filesystem::exists(temp / "walk_0001.png"));
}

TEST(GifExportExports, TheReportNamesTheFileAndTheScaledSize) {
    using enum AnimationExportKind;
    // GIF and APNG report name and size. A PNG sequence reports how many files were written. A
    // sprite sheet reports only its name.
    EXPECT_EQ(GifExportPanel::exportReportText(Gif, "walk.gif", 3, 256, 256), "Saved walk.gif, 256 x 256");
    EXPECT_EQ(GifExportPanel::exportReportText(Apng, "walk.apng", 3, 64, 32), "Saved walk.apng, 64 x 32");
    EXPECT_EQ(GifExportPanel::exportReportText(PngSequence, "walk.png", 12, 8, 8), "Saved 12 files, 8 x 8");
    EXPECT_EQ(GifExportPanel::exportReportText(SpriteSheet, "walk.png", 12, 8, 8), "Saved walk.png");
}

TEST(GifExportExports, AWaitingExportWhoseImageIsGoneIsCanceledOnTheStatusLine) {
    TestSupport::TempFolder temp;
    GifExportDocument doc(8, 8);
    const std::string chosen = (temp / "walk.gif").string();
    doc.state.services.exportSaveDialog = [&](const std::string&, const std::string&, const std::string&,
                                              const std::string&) { return chosen; };
    // The export waits for processing, so errorText shows the waiting message until the frames are
    // ready.
    GifExportPanel::requestExport(doc.panel, doc.state.document, doc.state.exportOptions, doc.state.services,
                                  doc.state.status, doc.library, AnimationExportKind::Gif);
    ASSERT_TRUE(doc.panel.exportWaiting);
    EXPECT_EQ(GifExportPanel::errorText(doc.panel), "Processing, then export");

    // With no textures and no active texture, the next update cancels the wait. The cancel is a
    // warning on the status line; no job starts and no file is written.
    doc.state.document.textures.clear();
    doc.state.document.activeTexture = -1;
    GifExportPanel::update(doc.panel, doc.state, doc.library);
    EXPECT_FALSE(doc.panel.exportWaiting);
    EXPECT_EQ(GifExportPanel::errorText(doc.panel), "");
    EXPECT_EQ(doc.state.status.text, "Export canceled. The image it was waiting for is no longer open.");
    EXPECT_EQ(doc.state.status.kind, StatusKind::Warning);
    EXPECT_FALSE(doc.state.exportJob);
    EXPECT_FALSE(std::filesystem::exists(temp / "walk.gif"));
}

TEST(GifExportExports, AnAnimatedSourceExportsItsOwnDelaysAtTheScaledSize) {
    TestSupport::TempFolder temp;
    GifExportDocument doc(8, 8);
    doc.panel.exportPath = (temp / "walk.gif").string();
    doc.panel.exportKind = AnimationExportKind::Gif;
    // Export scale 4 on 64 x 64 frames gives 256 x 256 output.
    doc.panel.exportScale = 4;
    // The playback delays of 100, 200 and 300 ms go into the file and should read back as 10, 20
    // and 30 hundredths.
    doc.panel.playback = {{0, 100}, {1, 200}, {2, 300}};
    GifExportPanel::startExport(doc.panel, exportRefs(doc.state), doc.state.prompts, gifSolidFrames(3, 64, 64));
    ASSERT_TRUE(doc.state.exportJob);
    doc.state.exportJob->result.wait();
    BackgroundExport::update(exportRefs(doc.state), doc.state.requests);
    EXPECT_EQ(doc.state.status.text, "Saved walk.gif, 256 x 256");
    const std::string bytes = TestSupport::readBytes(temp / "walk.gif");
    // Graphic control extensions carry the delays in hundredths.
    std::vector<int> delays;
    // The loop bound keeps bytes i through i + 5 inside the buffer. The delay is read as a
    // little-endian 16-bit value from bytes 4 and 5 of each matching block.
    for (size_t i = 0; i + 5 < bytes.size(); ++i)
        if (uint8_t(bytes[i]) == 0x21 && uint8_t(bytes[i + 1]) == 0xF9 && uint8_t(bytes[i + 2]) == 4)
            delays.push_back(uint8_t(bytes[i + 4]) | (uint8_t(bytes[i + 5]) << 8));
    EXPECT_EQ(delays, (std::vector<int>{10, 20, 30}));
}

// After a slice, using the whole image puts the uncut sheet back as a second undo entry. The
// texture no longer keeps a pre-slice image.
TEST(GifExportSlicing, UseTheWholeImageGivesTheSheetBackAsItsOwnStep) {
    GifExportDocument doc(256, 64);
    doc.panel.sliceRecipe.columns = 4;
    doc.panel.sliceRecipe.rows = 1;
    ASSERT_TRUE(GifExportPanel::startSlice(
        doc.panel, doc.state.document, doc.state.status,
        GifExportPanel::sliceGridRecipe(doc.panel.sliceRecipe, GifExportPanel::SliceBy::ColumnsAndRows)));
    doc.panel.sliceTask.wait();
    GifExportPanel::pollSliceJob(doc.panel, textureEditRefs(doc.state, doc.history), documentSettingsRefs(doc.state),
                                 doc.state.services, doc.library);
    ASSERT_NE(doc.texture().frames, nullptr);

    GifExportPanel::useWholeImage(doc.panel, doc.state.document, doc.state.services, doc.history);
    EXPECT_EQ(doc.texture().frames, nullptr);
    EXPECT_EQ(doc.texture().source.image.width, 256);
    ASSERT_EQ(doc.history.undo.size(), 2u);
    EXPECT_EQ(doc.history.undo.back().label, "Use the whole image");
    EXPECT_FALSE(GifExportPanel::keepsImageBeforeSlice(doc.texture()));
}

TEST(GifExportSlicing, FramesFromFilesHandsTheChosenFilesAndTheirDelayToTheDocument) {
    GifExportDocument doc(8, 8);
    std::string title;
    // The dialog must be asked for many files with 5 patterns. Its answer separates paths with '|'
    // and contains an empty entry and a trailing separator.
    doc.state.services.openFileDialog = [&](const std::string& asked, const std::vector<std::string>& patterns,
                                            const std::string&, bool many) {
        title = asked;
        EXPECT_TRUE(many);
        EXPECT_EQ(patterns.size(), 5u);
        return std::string("/in/walk_1.png||/in/walk_2.png|");
    };
    doc.panel.fileFrameDelayMs = 250;
    // chooseFrameFiles drops the empty entries. It queues the two paths, together with the panel's
    // 250 ms delay, on the requests for the document to load.
    GifExportPanel::chooseFrameFiles(doc.panel, doc.state.requests, doc.state.services);
    EXPECT_EQ(title, "Choose the frames");
    EXPECT_EQ(doc.state.requests.pendingFramePaths, (std::vector<std::string>{"/in/walk_1.png", "/in/walk_2.png"}));
    EXPECT_EQ(doc.state.requests.pendingFrameDelayMs, 250);
}
