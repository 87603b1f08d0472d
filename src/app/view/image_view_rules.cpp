/*
 * Implements the image view's rules apart from drawing, over the per-frame ImageViewState and the
 * saved PreviewOptions. Zoom moves through a fixed step table. Fit is a flag: placeContent
 * recomputes the zoom from it on every call and zeroes the pan, while any explicit zoom, wheel or
 * drag turns it off. placeContent turns the output size and view rectangle into a clamped,
 * pixel-rounded Placement that dividerX, pickPixel and pickReadsOriginal read. The colour pick
 * goes through FocusedTools and the status line, and the mask overlay is built into a SharedImage
 * from the texture's cell mask.
 */
#include "app/view/image_view_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/state/focused_tool.h"
#include "app/state/status_prompts.h"
#include "app/state/window_requests.h"
#include "app/view/menu_rules.h"
#include "core/cell_grid.h"
#include "core/image_resize.h"
#include "doc/texture_entry.h"
#include "gpu/ui_units.h"
#include "io/file_types.h"
#include "io/safe_file.h"
#include "platform/text.h"

namespace ImageView {

namespace {

// Ascending; nextZoomStep scans it forward or backward, and its first and last values match that
// function's fallbacks.
constexpr std::array<float, 12> zoomSteps{0.25f, 0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 6.0f, 8.0f, 12.0f, 16.0f, 24.0f, 32.0f};
constexpr size_t maxRecentShown = 5;

// Scales the pan by new/old so the image point at the view centre stays put; with no zoom yet
// (zero or below) old equals zoom and the pan is unchanged. Example: zoom 2 to 4 with panX 10
// gives panX 20.
void setZoom(ImageViewState& view, PreviewOptions& options, float zoom) {
    const float old = view.zoom > 0.0f ? view.zoom : zoom;
    options.fit = false;
    view.panX *= zoom / old;
    view.panY *= zoom / old;
    view.zoom = zoom;
}

// Only flags fit and centres; placeContent recomputes the zoom itself on its next call.
void fitAgain(ImageViewState& view, PreviewOptions& options) {
    options.fit = true;
    view.panX = 0.0f;
    view.panY = 0.0f;
}

// The error_code overload makes a failing check report false instead of throwing.
bool exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(pathFromUtf8(path), ec);
}

}  // namespace

// Example: a 100 x 50 image in a 450 x 300 view gives min(4.5, 6) = 4.5, floored to 4; 400 x 400
// in 200 x 300 gives 0.5; a ratio of 0.01 is raised to 0.05.
float fitZoom(float imageWidth, float imageHeight, float viewWidth, float viewHeight) {
    if (imageWidth <= 0.0f || imageHeight <= 0.0f || viewWidth <= 0.0f || viewHeight <= 0.0f) return 1.0f;
    const float z = std::min(viewWidth / imageWidth, viewHeight / imageHeight);
    if (z < 1.0f) return std::max(0.05f, z);
    return std::min(32.0f, std::floor(z));
}

// The 0.001 tolerance makes a zoom already on a step move to the neighbour instead of returning
// itself: 2 goes up to 3, and 2.5 goes up to 3 or down to 2.
float nextZoomStep(float zoom, int direction) {
    if (direction >= 1) {
        for (float step : zoomSteps)
            if (step > zoom + 0.001f) return step;
        return 32.0f;
    }
    for (auto step = zoomSteps.rbegin(); step != zoomSteps.rend(); ++step)
        if (*step < zoom - 0.001f) return *step;
    // Below the first step the zoom stays: 0.1 going down returns 0.1.
    return std::min(0.25f, zoom);
}

void applyViewCommand(ImageViewState& view, PreviewOptions& options, WindowRequests& requests) {
    // The first call replaces the -1 placeholder with the saved zoom.
    if (view.zoom < 0.0f) view.zoom = options.zoom;
    const ViewCommand command = requests.viewCommand;
    // Cleared before acting so each command runs exactly once.
    requests.viewCommand = ViewCommand::None;
    // A zero or tiny zoom is raised to 0.05 so stepping from it still lands on a table value.
    const float current = std::max(0.05f, view.zoom);
    switch (command) {
        case ViewCommand::Fit: fitAgain(view, options); break;
        case ViewCommand::Zoom100: setZoom(view, options, 1.0f); break;
        case ViewCommand::Zoom200: setZoom(view, options, 2.0f); break;
        case ViewCommand::Zoom300: setZoom(view, options, 3.0f); break;
        case ViewCommand::Zoom400: setZoom(view, options, 4.0f); break;
        case ViewCommand::ZoomIn: setZoom(view, options, nextZoomStep(current, 1)); break;
        case ViewCommand::ZoomOut: setZoom(view, options, nextZoomStep(current, -1)); break;
        default: break;
    }
}

// A seenGeneration of 0 counts as nothing shown yet, so the first texture keeps the saved fit and
// zoom; switching textures within one generation refits but keeps the divider.
void noteShownTexture(ImageViewState& view, PreviewOptions& options, int32_t generation, int32_t textureIndex) {
    if (generation == view.seenGeneration && textureIndex == view.seenTexture) return;
    if (view.seenGeneration != 0) fitAgain(view, options);
    if (view.seenGeneration != 0 && generation != view.seenGeneration) view.split = 0.5f;
    view.seenGeneration = generation;
    view.seenTexture = textureIndex;
}

// The cell width comes from the x edges alone and divides both output dimensions. Edges
// 0,3,8,13,15 give widths 3,5,5,2: the inner widths equal the widest, so cell is 5. Edges
// 0,4,8,10,16 give 4,4,2,6: inner widths differ, so cell is the mean 16/4 = 4.
CellSize cellSize(const TextureEntry& entry) {
    CellSize size;
    const Image& source = entry.source.image;
    size.gridAvailable = entry.edit.settings.enabled && isValidRgba8(entry.processed.cells.image) &&
                         entry.processed.xEdges.size() >= 2 && entry.processed.yEdges.size() >= 2;
    if (size.gridAvailable) {
        const std::vector<int32_t>& edges = entry.processed.xEdges;
        const size_t columns = edges.size() - 1;
        int32_t widest = 0;
        for (size_t i = 0; i < columns; ++i) widest = std::max(widest, edges[i + 1] - edges[i]);
        bool innerEqual = true;
        // Only inner columns are checked, so narrower first or last columns still count as a
        // regular grid; with one or two columns the loop is empty and the widest wins.
        for (size_t i = 1; i + 1 < columns; ++i) innerEqual = innerEqual && edges[i + 1] - edges[i] == widest;
        size.cell = widest > 0 && innerEqual ? static_cast<float>(widest)
                                             : static_cast<float>(edges.back() - edges.front()) /
                                                   static_cast<float>(columns);
        // Guards the divisions below against a zero or negative span.
        if (size.cell <= 0.0f) size.cell = 1.0f;
    }
    // Without a grid cell stays 1, so the output size is the source size; a 160-pixel source with
    // cell 5 gives 32.
    size.outputWidth = static_cast<float>(source.width) / size.cell;
    size.outputHeight = static_cast<float>(source.height) / size.cell;
    return size;
}

// Example: content 1000 in a 400 view allows 700 - 64 = 636; content 50 in a 400 view allows 225 -
// 50 = 175, where the content's right edge just meets the view's right edge.
float panLimit(float content, float view) {
    return std::max(0.0f, (content + view) / 2.0f - std::min({64.0f, view, content}));
}

Placement placeContent(ImageViewState& view, const PreviewOptions& options, float outputWidth, float outputHeight,
                       const ViewRect& rect) {
    Placement placement;
    // Tiling draws 2 to 4 tiles per side, the same range setTileCount keeps.
    placement.tiles = options.tile ? std::clamp(options.tileCount, 2, 4) : 1;
    const float k = static_cast<float>(placement.tiles);
    if (options.fit) {
        // Fit covers the whole tiled block: 32 x 32 output at 3 tiles in a 500 x 400 view fits 96
        // x 96, min(5.2, 4.17) floored to 4.
        view.zoom = fitZoom(k * outputWidth, k * outputHeight, rect.width, rect.height);
        view.panX = 0.0f;
        view.panY = 0.0f;
    }
    placement.zoom = view.zoom;
    placement.tileWidth = outputWidth * view.zoom;
    placement.tileHeight = outputHeight * view.zoom;
    placement.content.width = k * placement.tileWidth;
    placement.content.height = k * placement.tileHeight;
    const float limitX = panLimit(placement.content.width, rect.width);
    const float limitY = panLimit(placement.content.height, rect.height);
    // The clamped pan is written back, so the stored pan never exceeds the limit after a
    // placement.
    view.panX = std::clamp(view.panX, -limitX, limitX);
    view.panY = std::clamp(view.panY, -limitY, limitY);
    // Centred in the view, offset by the pan, then rounded so the image lands on whole screen
    // pixels.
    placement.content.x = std::round((rect.width - placement.content.width) / 2.0f + rect.x + view.panX);
    placement.content.y = std::round((rect.height - placement.content.height) / 2.0f + rect.y + view.panY);
    return placement;
}

bool originalForced(bool backslashHeld, bool hasResultTexture) { return backslashHeld || !hasResultTexture; }

bool splitShown(const PreviewOptions& options, bool originalForced, bool hasResultTexture, bool hasSourceTexture) {
    return options.splitView && !options.tile && !originalForced && hasResultTexture && hasSourceTexture;
}

// The split fraction is measured across the content, then held to where content and view overlap;
// max(low, high) keeps std::clamp's range valid when they do not overlap, which yields low.
float dividerX(const Placement& placement, const ViewRect& rect, float split) {
    const ViewRect& c = placement.content;
    const float low = std::max(rect.x, c.x);
    const float high = std::min(rect.right(), c.right());
    return std::floor(std::clamp(c.x + c.width * split, low, std::max(low, high)));
}

CompareCaptions compareCaptions(float dividerX, float visibleLeft, float visibleRight, float lineLength, float fontSize,
                                float leftTextWidth, float rightTextWidth) {
    CompareCaptions captions;
    const float unit = UiUnits::unitForFontSize(fontSize);
    const float pad = 4.0f * unit;
    // A line shorter than three pads plus one font size shows neither caption.
    if (lineLength < 3.0f * pad + fontSize) return captions;
    // Each side needs ten units, the caption text and two pads between the divider and that
    // visible edge.
    captions.left = dividerX - visibleLeft >= 10.0f * unit + leftTextWidth + 2.0f * pad;
    captions.right = visibleRight - dividerX >= 10.0f * unit + rightTextWidth + 2.0f * pad;
    return captions;
}

bool overlayShown(const PreviewOptions& options, bool originalForced, bool overlayBuilt) {
    return options.maskOverlay && !originalForced && overlayBuilt;
}

bool gridShown(const PreviewOptions& options, bool gridAvailable, float zoom, bool originalForced) {
    // 3.999 lets a zoom of 4 pass despite float rounding.
    return options.pixelGrid && gridAvailable && zoom >= 3.999f && !originalForced;
}

// Zoom 4 gives 48; zoom 2 gives 24, raised to 36; zoom 10 gives 120, capped at 110.
int gridAlpha(float zoom) { return std::clamp(static_cast<int>(zoom * 12.0f), 36, 110); }

std::vector<float> gridLines(const std::vector<int32_t>& edges, float scale, float tileStart, float viewStart,
                             float viewEnd) {
    std::vector<float> lines;
    for (int32_t edge : edges) {
        // Adding 0.5 before the floor rounds each edge to the nearest screen column; the range is
        // half-open, so a line at viewEnd is dropped.
        const float at = std::floor(static_cast<float>(edge) * scale + tileStart + 0.5f);
        if (at >= viewStart && at < viewEnd) lines.push_back(at);
    }
    return lines;
}

std::optional<PixelPosition> pickPixel(float mouseX, float mouseY, const Placement& placement, bool tile, int width,
                                       int height) {
    if (width < 1 || height < 1 || placement.tileWidth <= 0.0f || placement.tileHeight <= 0.0f) return std::nullopt;
    // u and v are fractions of one tile measured from the content's corner.
    float u = (mouseX - placement.content.x) / placement.tileWidth;
    float v = (mouseY - placement.content.y) / placement.tileHeight;
    if (tile) {
        // Keeping the fractional part wraps into a tile; floor also handles negatives, so u =
        // -0.25 becomes 0.75.
        u -= std::floor(u);
        v -= std::floor(v);
    } else if (u < 0.0f || u >= 1.0f || v < 0.0f || v >= 1.0f) {
        return std::nullopt;
    }
    PixelPosition at;
    // The min keeps a fraction that rounds up to 1 on the last pixel: width 64 at u 0.5 gives 32.
    at.x = std::min(static_cast<int>(static_cast<float>(width) * u), width - 1);
    at.y = std::min(static_cast<int>(static_cast<float>(height) * v), height - 1);
    return at;
}

bool pickReadsOriginal(bool originalForced, bool hasResultTexture, bool splitDrawn, float mouseX,
                       const Placement& placement, float split) {
    if (originalForced || !hasResultTexture) return true;
    return splitDrawn && mouseX < placement.content.x + placement.content.width * split;
}

void beginColorPick(FocusedTool& focusedTool, StatusLine& status, std::function<void(Color)> pick) {
    FocusedTools::beginPick(focusedTool, std::move(pick));
    setStatus(status, "Click the preview to pick a color. Esc cancels.", StatusKind::Info);
}

void cancelColorPick(FocusedTool& focusedTool, StatusLine& status) {
    FocusedTools::cancelPick(focusedTool);
    setStatus(status, "Canceled the color pick.", StatusKind::Info);
}

// The callable is taken out and the status cleared before it runs, so any status or new pick it
// sets is kept; an empty callable is skipped.
void deliverColorPick(FocusedTool& focusedTool, StatusLine& status, Color color) {
    std::function<void(Color)> pick = FocusedTools::takePick(focusedTool);
    status = StatusLine{};
    if (pick) pick(color);
}

void applyWheel(ImageViewState& view, PreviewOptions& options, float wheel, float mouseX, float mouseY,
                const ViewRect& rect) {
    // Small wheel deltas add up until they reach 1 in either direction; the accumulator then
    // resets, so one call steps at most once and any excess is dropped.
    view.wheelAccumulator += wheel;
    if (std::fabs(view.wheelAccumulator) < 1.0f) return;
    const float old = view.zoom > 0.0f ? view.zoom : 1.0f;
    const float zoom = nextZoomStep(old, view.wheelAccumulator > 0.0f ? 1 : -1);
    view.wheelAccumulator = 0.0f;
    options.fit = false;
    view.zoom = zoom;
    // The mouse offset from the image centre scales by f. Zoom 2 to 3 gives f = 0.5; a mouse 100
    // right of centre with pan 0 moves panX to -50, leaving the same image point under the mouse.
    const float f = zoom / old - 1.0f;
    view.panX -= ((mouseX - rect.x) - rect.width / 2.0f - view.panX) * f;
    view.panY -= ((mouseY - rect.y) - rect.height / 2.0f - view.panY) * f;
}

// Not clamped here; placeContent clamps on its next call.
void panBy(ImageViewState& view, PreviewOptions& options, float dx, float dy) {
    options.fit = false;
    view.panX += dx;
    view.panY += dy;
}

void setTile(ImageViewState& view, PreviewOptions& options, bool on) {
    options.tile = on;
    fitAgain(view, options);
}

void setTileCount(ImageViewState& view, PreviewOptions& options, int count) {
    options.tileCount = std::clamp(count, 2, 4);
    fitAgain(view, options);
}

BusyBar updateBusyBar(ImageViewState& view, bool busy, double now, const ViewRect& rect) {
    BusyBar bar;
    // Idle resets the start so the next busy period waits 0.2 s again.
    if (!busy) {
        view.busySince = -1.0;
        return bar;
    }
    if (view.busySince < 0.0) view.busySince = now;
    const double elapsed = now - view.busySince;
    if (elapsed <= 0.2) return bar;
    bar.shown = true;
    bar.segmentWidth = rect.width / 4.0f;
    // The phase repeats every 1.25 s, sliding the segment from just off the view's left edge to
    // just past its right. Width 400 gives a 100-wide segment starting at x - 100 and ending at x
    // + 400.
    bar.segmentLeft = static_cast<float>(std::fmod(elapsed * 0.8, 1.0)) * (rect.width + bar.segmentWidth) + rect.x -
                      bar.segmentWidth;
    return bar;
}

bool maskSizeMismatch(const TextureEntry& entry) {
    // Only masks read from an image file can mismatch; a missing mask image counts as a mismatch.
    if (entry.edit.settings.maskSource != MaskSource::ImageFile) return false;
    const Image& mask = entry.mask.image;
    const Image& source = entry.source.image;
    return !mask.data || mask.width != source.width || mask.height != source.height;
}

// Copies the identifiers, mask settings and generations into one comparable value.
MaskOverlayKey maskOverlayKey(int32_t generation, int32_t textureIndex, const TextureEntry& entry) {
    MaskOverlayKey key;
    key.generation = generation;
    key.textureIndex = textureIndex;
    key.sourceWidth = entry.source.image.width;
    key.sourceHeight = entry.source.image.height;
    key.maskEnabled = entry.edit.settings.maskEnabled;
    key.maskSource = entry.edit.settings.maskSource;
    key.maskThreshold = entry.edit.settings.maskThreshold;
    key.maskInvert = entry.edit.settings.maskInvert;
    key.maskGeneration = entry.maskGeneration;
    key.maskPath = entry.maskPath;
    key.maskSizeMismatch = maskSizeMismatch(entry);
    key.textureGeneration = entry.textureGeneration;
    return key;
}

bool buildMaskOverlay(const TextureEntry& entry, SharedImage& overlay) {
    // The basis is the cell image when valid, otherwise the processed image; the cell mask must
    // hold one byte per basis pixel.
    if (!entry.edit.settings.maskEnabled || !isValidRgba8(entry.source.image)) return false;
    const bool useCells = isValidRgba8(entry.processed.cells.image);
    const Image& basis = useCells ? entry.processed.cells.image : entry.processed.image.image;
    if (!isValidRgba8(basis)) return false;
    const size_t pixels = static_cast<size_t>(basis.width) * static_cast<size_t>(basis.height);
    if (entry.processed.cellMask.empty() || entry.processed.cellMask.size() != pixels) return false;
    OwnedImage tint(Image{std::malloc(pixels * 4), basis.width, basis.height, 1, PixelFormat::Rgba8});
    // An empty OwnedImage means the allocation failed.
    if (tint.empty()) return false;
    uint8_t* out = static_cast<uint8_t*>(tint.image.data);
    // Unaffected pixels stay fully transparent.
    for (size_t i = 0; i < pixels; ++i) {
        const bool affected = entry.processed.cellMask[i] != 0;
        out[i * 4 + 0] = affected ? 64 : 0;
        out[i * 4 + 1] = affected ? 220 : 0;
        out[i * 4 + 2] = affected ? 255 : 0;
        out[i * 4 + 3] = affected ? 96 : 0;
    }
    // Without cells the tint is already at the processed image's size and its buffer is handed
    // straight to the overlay.
    if (!useCells) {
        Image whole = tint.release();
        return adoptImage(overlay, whole);
    }
    // With cells each tint pixel stands for one cell and is expanded along the edges to the full
    // pixel grid.
    const CellGrid grid{entry.processed.xEdges, entry.processed.yEdges};
    Image expanded = expandCellsToGrid(tint.image, grid).release();
    return expanded.data && adoptImage(overlay, expanded);
}

void refreshRecentShown(ImageViewState& view, const RecentFiles& recent) {
    // The existence check runs only when the recent list changes, not on every frame.
    if (recent == view.recentSeen) return;
    view.recentSeen = recent;
    view.recentShown.clear();
    for (const std::string& path : recent) {
        if (view.recentShown.size() >= maxRecentShown) break;
        // Missing files are skipped, so later existing entries fill the five places.
        if (exists(path)) view.recentShown.push_back(path);
    }
}

// Only '/' separates: "art/pics/a.png" gives "pics", and "a.png" or "/a.png" give "".
std::string recentFolderName(const std::string& path) {
    const size_t last = path.rfind('/');
    if (last == std::string::npos) return "";
    const std::string folder = path.substr(0, last);
    const size_t before = folder.rfind('/');
    return before == std::string::npos ? folder : folder.substr(before + 1);
}

void openRecentEntry(StatusLine& status, RecentFiles& recent, const std::string& path, const std::string& listFile,
                     const Openers& openers) {
    if (!MenuRules::chooseRecentFile(status, recent, path, exists(path), listFile)) return;
    // The extension is compared lowercased; an absent opener leaves the click without effect.
    if (lowerExtension(path) == ".quorvel") {
        if (openers.openProject) openers.openProject(path);
    } else if (openers.openAsset) {
        openers.openAsset(path);
    }
}

}  // namespace ImageView
