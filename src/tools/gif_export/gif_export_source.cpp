// Where a generation's frames come from: the texture's animation or its
// still image (with the still image's size limit), and the two ways to give
// a still texture frames from inside the window: slicing it as a sprite
// sheet, or choosing numbered files.
#include <algorithm>
#include <chrono>
#include <exception>

#include "anim/color_cache.h"
#include "app/state/app_services.h"
#include "app/document/asset_prepare.h"
#include "app/document/image_edits.h"
#include "app/document/undo_commands.h"
#include "app/state/status_prompts.h"
#include "app/state/window_requests.h"
#include "doc/document.h"
#include "export/texture_files.h"
#include "io/file_types.h"
#include "palettes/palette_library.h"
#include "platform/image_limits.h"
#include "platform/text.h"
#include "tools/gif_export/gif_export_panel.h"

namespace GifExportPanel {

namespace {

// Returns the palette picked by the edit's palette index, or null when the index is negative, past
// the end of the library, or names a palette with no colors, so callers treat an empty palette the
// same as no palette.
const Palette* texturePalette(const TextureEntry& entry, const PaletteLibrary& library) {
    if (entry.edit.paletteIndex < 0 || entry.edit.paletteIndex >= int(library.palettes.size())) return nullptr;
    const Palette& palette = library.palettes[size_t(entry.edit.paletteIndex)];
    return palette.colors.empty() ? nullptr : &palette;
}

}  // namespace

// Each side must be within 1..ImageLimits::maxSide and the frame count within 1..maxStillFrames.
// The total pixels over all frames must also stay within stillPixelBudget.
bool stillAnimationFits(int64_t width, int64_t height, int frameCount) {
    if (width < 1 || height < 1 || width > ImageLimits::maxSide || height > ImageLimits::maxSide) return false;
    if (frameCount < 1 || frameCount > maxStillFrames) return false;
    const int64_t pixels = width * height;
    // The frame limit is checked as budget divided by pixels rather than pixels times frames, so
    // the product never has to be formed. With a budget of B, a 100 x 100 image allows B / 10000
    // frames, rounded down; pixels is at least 1 here, so the division is defined.
    return pixels <= stillPixelBudget && frameCount <= stillPixelBudget / pixels;
}

// Finds the side of the largest square that, repeated frameCount times, still fits the budget,
// capped at ImageLimits::maxSide. This is the number shown in the too-large message. For example,
// if budget / frameCount is 50 the side is 7, since 8 * 8 = 64 exceeds 50. A non-positive count
// gives 0.
int stillLimitSide(int frameCount) {
    if (frameCount <= 0) return 0;
    const int64_t area = stillPixelBudget / frameCount;
    int64_t side = 0;
    while ((side + 1) * (side + 1) <= area && side < ImageLimits::maxSide) ++side;
    return int(side);
}

// Turns the recipe into a sprite-sheet recipe with no file paths. It zeroes the pair the chosen
// mode does not use (columns and rows when slicing by cell size, otherwise cell width and height),
// so only the chosen pair reaches the grid check.
FrameRecipe sliceGridRecipe(const FrameRecipe& recipe, SliceBy sliceBy) {
    FrameRecipe grid = recipe;
    grid.kind = FrameRecipeKind::SpriteSheet;
    grid.paths.clear();
    if (sliceBy == SliceBy::CellSize) {
        grid.columns = 0;
        grid.rows = 0;
    } else {
        grid.cellWidth = 0;
        grid.cellHeight = 0;
    }
    return grid;
}

bool checkSliceGrid(int sheetWidth, int sheetHeight, const FrameRecipe& grid, SheetGrid& cells, std::string& error) {
    // Cleared first so that a check that passes always leaves the caller with an empty message,
    // whatever the earlier call left there.
    error.clear();
    return checkSheetGrid(sheetWidth, sheetHeight, grid, cells, &error);
}

// Builds outline rectangles in scaled display coordinates. A cell's left edge is marginX + column
// * (gapX + cellWidth) sheet pixels, times scale: margin 2, gap 1, cell 16, column 3 gives 53, or
// 106 at scale 2. The result is empty with no cells or a scale that is not positive, which
// includes NaN.
std::vector<SheetOutline> sliceOutlines(const FrameRecipe& grid, const SheetGrid& cells, float scale) {
    std::vector<SheetOutline> outlines;
    if (cells.columns < 1 || cells.rows < 1 || !(scale > 0.0f)) return outlines;
    const float cellWidth = float(cells.cellWidth) * scale;
    const float cellHeight = float(cells.cellHeight) * scale;
    const auto left = [&](int64_t column) {
        return float(grid.marginX + column * (grid.gapX + cells.cellWidth)) * scale;
    };
    const auto top = [&](int64_t row) { return float(grid.marginY + row * (grid.gapY + cells.cellHeight)) * scale; };
    // When a scaled cell is smaller than minOutlinedCellPixels, a single rectangle spanning from
    // the first cell to the far edge of the last one, flagged true, replaces the per-cell
    // outlines.
    if (cellWidth < minOutlinedCellPixels || cellHeight < minOutlinedCellPixels) {
        const float x = left(0), y = top(0);
        outlines.push_back(
            {x, y, left(cells.columns - 1) + cellWidth - x, top(cells.rows - 1) + cellHeight - y, true});
        return outlines;
    }
    // The reserve is computed in size_t so the columns-by-rows product is not formed in int.
    outlines.reserve(size_t(cells.columns) * size_t(cells.rows));
    for (int row = 0; row < cells.rows; ++row)
        for (int column = 0; column < cells.columns; ++column)
            outlines.push_back({left(column), top(row), cellWidth, cellHeight, false});
    return outlines;
}

// While this field owns the draft, the typed values are shown instead of the stored a and b.
// Otherwise the values being typed would be replaced by the stored ones on every frame.
void sliceFieldShown(const SliceFieldDraft& draft, SliceField field, int a, int b, int shown[2]) {
    const bool typing = draft.field == field;
    shown[0] = typing ? draft.values[0] : a;
    shown[1] = typing ? draft.values[1] : b;
}

// Marks this field as the one being edited and keeps both typed values until sliceFieldFrame
// commits or drops them.
void sliceFieldTyped(SliceFieldDraft& draft, SliceField field, const std::array<int, 2>& typed) {
    draft.field = field;
    draft.values[0] = typed[0];
    draft.values[1] = typed[1];
}

// Acts only for the field that owns the draft. Left commits: the draft is cleared and both values
// are clamped to low..high and stored in the pair. Away drops the draft without storing anything,
// and other keys leave it in place. For example, low 1, high 64 and typed 0 and 80 store 1 and 64.
// The return is true only when a stored value changed.
bool sliceFieldFrame(SliceFieldDraft& draft, SliceField field, SliceFieldKeys keys, SlicePairRefs pair) {
    if (draft.field != field) return false;
    if (keys != SliceFieldKeys::Left) {
        if (keys == SliceFieldKeys::Away) draft.field.reset();
        return false;
    }
    draft.field.reset();
    const int newA = std::clamp(draft.values[0], pair.low, pair.high);
    const int newB = std::clamp(draft.values[1], pair.low, pair.high);
    const bool changed = newA != pair.a || newB != pair.b;
    pair.a = newA;
    pair.b = newB;
    return changed;
}

// Builds one cache request tagged with the panel's current generation and submits it. Animated
// textures get a render job; still textures get a checked copy of their export image. Nothing is
// submitted without an active texture whose processed image is valid RGBA8.
void prepareSource(GifExportPanelState& panel, Document& document, const ExportOptions& exportOptions,
                   PaletteLibrary& library) {
    TextureEntry* entry = activeTextureEntry(document);
    if (!entry || !isValidRgba8(entry->processed.image.image)) return;
    const Palette* palette = texturePalette(*entry, library);
    CacheRequest request;
    request.generation = panel.generation.load();
    request.effects = panel.effects;
    if (entry->frames) {
        // The panel's animation source is made here only when followActiveTexture has not already
        // made one.
        if (!panel.source) panel.source = animationSourceOf(*entry->frames, entry->playCount);
        request.animated = true;
        AnimationRenderJob& render = request.render;
        render.source = panel.source;
        render.playback = buildPlaybackFrames(panel.source->frames, panel.playbackOptions);
        render.effects = panel.effects;
        // The frame count is overridden with the playback length, both in the render job and in
        // the request, so one frame is rendered per playback entry.
        render.effects.frameCount = int(render.playback.size());
        render.settings = entry->edit.settings;
        render.mapType = entry->mapType;
        render.processAsColor = entry->processAsColor;
        render.sourceSize = exportOptions.size == ExportSize::Source;
        if (isValidRgba8(entry->mask.image)) render.mask = entry->mask;
        render.maskGeneration = entry->maskGeneration;
        render.newNoiseEachFrame = panel.newNoiseEachFrame;
        // One shared palette for every generation of this texture.
        if (!entry->colorCache) entry->colorCache = std::make_shared<AnimationRender::ColorCache>();
        render.colorCache = entry->colorCache;
        if (palette) {
            render.palette = *palette;
            render.hasPalette = true;
        }
        request.effects.frameCount = int(render.playback.size());
        submitRequest(panel, std::move(request));
        return;
    }

    {
        // A still image has no playback list. Clearing it under framesMutex makes currentInterval
        // fall back to the fps timing, and togglePlaying and seekFrame find no source frame to
        // show.
        std::lock_guard<std::mutex> lock(panel.framesMutex);
        panel.playback.clear();
    }
    const bool sourceSize = exportOptions.size == ExportSize::Source;
    // The size checked against the limit follows the export size: Source measures the processed
    // image, anything else the export image. The frames themselves are always copied from the
    // export image.
    const Image& measured = sourceSize ? entry->processed.image.image : TextureExport::exportImage(*entry);
    const int count = panel.effects.frameCount;
    if (!stillAnimationFits(measured.width, measured.height, count)) {
        const int side = stillLimitSide(count);
        // The limit side is passed with the message so unservableExportReason can repeat it for
        // export formats other than GIF.
        stopCache(panel, formatText("Image too large for GIF. Limit is %d x %d.", side, side), side);
        return;
    }
    const Image& exported = TextureExport::exportImage(*entry);
    OwnedImage copy;
    // Any std::exception thrown by the copy leaves the copy empty, which is reported just below
    // instead of escaping the frame update.
    try {
        copy = ImageOps::copy(exported);
    } catch (const std::exception&) {
    }
    if (copy.empty()) {
        stopCache(panel, tr("Could not copy the image for the preview."));
        return;
    }
    ensureRgba8(copy.image);
    if (!hasRgba8Pixels(copy.image)) {
        stopCache(panel, tr("Quorvel could not prepare the source image for animation preview."));
        return;
    }
    request.image = std::make_shared<const OwnedImage>(std::move(copy));
    // Cell edges go with the request only at source size and only when the processed cells image
    // is valid.
    if (sourceSize && isValidRgba8(entry->processed.cells.image)) {
        request.columnEdges = entry->processed.xEdges;
        request.rowEdges = entry->processed.yEdges;
    }
    if (palette) {
        request.palette = *palette;
        request.hasPalette = true;
    }
    submitRequest(panel, std::move(request));
}

// Refuses to start without source pixels, or while an earlier slice is still held in sliceTask.
// The texture index and document generation are recorded so pollSliceJob can discard a result that
// no longer matches. The lambda captures the grid and sheet by value, so the worker reads no
// document state.
bool startSlice(GifExportPanelState& panel, const Document& document, StatusLine& status, const FrameRecipe& grid) {
    const TextureEntry* entry = activeTextureEntry(document);
    if (!entry || !hasRgba8Pixels(entry->source.image) || panel.sliceTask.valid()) return false;
    panel.sliceTextureIndex = document.activeTexture;
    panel.sliceGeneration = document.generation;
    SharedImage sheet = entry->source;
    sheet.durationMs = -1;
    try {
        panel.sliceTask = std::async(std::launch::async, [grid, sheet]() {
            AnimationLoadResult sliced = sliceSpriteSheet(sheet.image, grid, nullptr);
            SliceJob job;
            job.source = std::move(sliced.source);
            job.error = std::move(sliced.error);
            job.canceled = sliced.canceled;
            job.sheet = sheet;
            return job;
        });
    } catch (const std::exception&) {
        setStatus(status, "Could not start the slice. Try again.", StatusKind::Error);
        return false;
    }
    return true;
}

void pollSliceJob(GifExportPanelState& panel, TextureEditRefs refs, DocumentSettingsRefs settings,
                  AppServices& services, PaletteLibrary& library) {
    // A zero-second wait makes this a non-blocking check each frame. The get() below consumes the
    // future, so sliceTask becomes invalid and a new slice can start.
    if (!panel.sliceTask.valid() || panel.sliceTask.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    SliceJob job = panel.sliceTask.get();
    // A result for a document that has since changed generation or active texture is dropped
    // without any message.
    if (refs.document.generation != panel.sliceGeneration || refs.document.activeTexture != panel.sliceTextureIndex)
        return;
    if (!job.source) {
        setStatus(refs.status, job.error, StatusKind::Error);
        return;
    }
    const int frameCount = int(job.source->frames.size());
    replaceTextureFramesWithUndo(refs.document, services, refs.history, panel.sliceTextureIndex,
                                 framesAsSharedImages(*job.source), job.sheet, "Slice");
    // The generation is taken after the replacement. The status line's undo then runs only while
    // nothing else has changed the document, so it cannot revert a later edit.
    const int generationAfter = refs.document.generation;
    setStatusWithUndo(refs.status, formatText("Sliced. Frames: %d.", frameCount),
                      [refs, settings, &services, &library, generationAfter] {
                          if (refs.document.generation != generationAfter) return;
                          undo(refs, settings, services, library);
                      });
    invalidateCache(panel, false);
}

// True when the texture has frames and a loaded image whose size differs from its first frame. For
// example, a 128 x 64 sheet sliced into 32 x 32 frames gives true, and the whole image can be
// restored.
bool keepsImageBeforeSlice(const TextureEntry& entry) {
    if (!entry.frames || entry.frames->empty() || !entry.loadedImage.image.data) return false;
    const Image& first = entry.frames->front().image;
    return entry.loadedImage.image.width != first.width || entry.loadedImage.image.height != first.height;
}

// Replaces the frames with none and the loaded image, as one undoable step, and only when
// keepsImageBeforeSlice holds.
void useWholeImage(GifExportPanelState& panel, Document& document, AppServices& services, UndoHistory& history) {
    const TextureEntry* entry = activeTextureEntry(document);
    if (!entry || !keepsImageBeforeSlice(*entry)) return;
    replaceTextureFramesWithUndo(document, services, history, document.activeTexture,
                                 nullptr, entry->loadedImage, "Use the whole image");
    invalidateCache(panel, false);
}

void chooseFrameFiles(GifExportPanelState& panel, WindowRequests& requests, AppServices& services) {
    // The delay is stored before the dialog, so it is recorded even when no dialog service exists
    // or the choice is canceled.
    requests.pendingFrameDelayMs = panel.fileFrameDelayMs;
    if (!services.openFileDialog) return;
    const std::string chosen = services.openFileDialog(
        "Choose the frames", {"*.png", "*.jpg", "*.jpeg", "*.bmp", "*.tga"}, "Images", true);
    std::vector<std::string> paths;
    size_t start = 0;
    // Splits the dialog's '|'-separated result and skips empty pieces: "a.png||b.png" gives two
    // paths. Clamping a missing bar to the string size takes the last piece and ends the loop. An
    // empty result leaves earlier pending paths untouched.
    while (start <= chosen.size()) {
        const size_t bar = std::min(chosen.find('|', start), chosen.size());
        if (bar > start) paths.push_back(chosen.substr(start, bar - start));
        start = bar + 1;
    }
    if (paths.empty()) return;
    requests.pendingFramePaths = std::move(paths);
}

}  // namespace GifExportPanel
