// The image view's rules, apart from drawing: zoom steps and view commands,
// the cell size that zoom counts in, fit, pan and placement, compare and
// grid, the colour pick, the wheel, the busy bar, the mask overlay's image
// and the empty state's recent list. The UI layer (ui/image_view.cpp) reads
// these to draw. All lengths are screen pixels. User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/view/image_view_state.h"
#include "persist/app_settings.h"
#include "persist/recent_files.h"
#include "platform/image.h"

struct FocusedTool;
struct StatusLine;
struct TextureEntry;
struct WindowRequests;

namespace ImageView {

// The largest zoom that shows the whole image: 1 when any size is not
// positive; below 1 at least 0.05; from 1 up whole numbers, at most 32.
float fitZoom(float imageWidth, float imageHeight, float viewWidth, float viewHeight);

// The next value of 0.25, 0.5, 1, 2, 3, 4, 6, 8, 12, 16, 24, 32 above
// (direction >= 1) or below the zoom; 32 above the last, min(0.25, zoom)
// below the first.
float nextZoomStep(float zoom, int direction);

// Takes and clears WindowRequests::viewCommand: fit resets the pan; a zoom turns
// fit off and scales the pan so the point at the view centre stays. The
// first call takes the saved zoom (options, the preview options saved with
// the settings).
void applyViewCommand(ImageViewState& view, PreviewOptions& options, WindowRequests& requests);

// A new document generation or another active texture fits the view again,
// except on the first texture ever shown; a new generation also puts the
// compare divider back in the middle.
void noteShownTexture(ImageViewState& view, PreviewOptions& options, int32_t generation, int32_t textureIndex);

// Zoom counts output pixels: `cell` source pixels a side. The grid is
// available only for an enabled texture with usable cells and edges.
struct CellSize {
    float cell = 1.0f;
    bool gridAvailable = false;
    float outputWidth = 0.0f;
    float outputHeight = 0.0f;
};
CellSize cellSize(const TextureEntry& entry);

struct ViewRect {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    float right() const { return x + width; }
    float bottom() const { return y + height; }
};

struct Placement {
    float zoom = 1.0f;
    int tiles = 1;  // per side
    float tileWidth = 0.0f;
    float tileHeight = 0.0f;
    ViewRect content;  // all tiles
};

// How far the pan may go on one axis so that min(64, view, content) pixels
// of the content stay visible.
float panLimit(float content, float view);

// Applies fit (zoom and a zero pan, every frame), clamps the pan and places
// the content's top-left corner on whole pixels.
Placement placeContent(ImageViewState& view, const PreviewOptions& options, float outputWidth, float outputHeight,
                       const ViewRect& rect);

// The result is drawn unless the original is forced (Backslash held) or
// there is no result texture.
bool originalForced(bool backslashHeld, bool hasResultTexture);

bool splitShown(const PreviewOptions& options, bool originalForced, bool hasResultTexture, bool hasSourceTexture);

// The divider's column, inside both the view and the content.
float dividerX(const Placement& placement, const ViewRect& rect, float split);

// Whether each compare caption fits beside the divider, from the widths of
// the two captions' texts; sizes in units of the font size (gpu/ui_units.h).
struct CompareCaptions {
    bool left = false;
    bool right = false;
};
CompareCaptions compareCaptions(float dividerX, float visibleLeft, float visibleRight, float lineLength, float fontSize,
                                float leftTextWidth, float rightTextWidth);

// The mask overlay shows when asked for, built, and the original is not
// forced.
bool overlayShown(const PreviewOptions& options, bool originalForced, bool overlayBuilt);

bool gridShown(const PreviewOptions& options, bool gridAvailable, float zoom, bool originalForced);
// clamp(int(zoom x 12), 36, 110).
int gridAlpha(float zoom);
// The columns (or rows) of the grid lines of one tile that lie inside
// [viewStart, viewEnd).
std::vector<float> gridLines(const std::vector<int32_t>& edges, float scale, float tileStart, float viewStart,
                             float viewEnd);

// The pixel of an image of `width` x `height` under the mouse, or nothing
// outside it. With tiles the pick wraps into the tile anywhere in the view.
struct PixelPosition {
    int x = 0;
    int y = 0;
    bool operator==(const PixelPosition&) const = default;
};
std::optional<PixelPosition> pickPixel(float mouseX, float mouseY, const Placement& placement, bool tile, int width,
                                       int height);

// The pick reads the original when it is forced, when there is no result
// texture, or left of the divider while the split is drawn.
bool pickReadsOriginal(bool originalForced, bool hasResultTexture, bool splitDrawn, float mouseX,
                       const Placement& placement, float split);

// Starts a pick from the image view for `pick` (one waiting pick replaces
// another) and tells the user how: "Click the preview to pick a color. Esc
// cancels.".
void beginColorPick(FocusedTool& focusedTool, StatusLine& status, std::function<void(Color)> pick);
// Escape while a pick waits: drops it with "Canceled the color pick.".
void cancelColorPick(FocusedTool& focusedTool, StatusLine& status);
// A click on a picked pixel: takes the callable out, clears the status line
// and calls it with the colour.
void deliverColorPick(FocusedTool& focusedTool, StatusLine& status, Color color);

// One wheel movement over the view: steps the zoom once the accumulated
// movement reaches 1, keeping the point under the mouse in place.
void applyWheel(ImageViewState& view, PreviewOptions& options, float wheel, float mouseX, float mouseY,
                const ViewRect& rect);

// A drag past the threshold: fit off, the pan follows the mouse.
void panBy(ImageViewState& view, PreviewOptions& options, float dx, float dy);

// Tile toggled or its count picked: the view fits again.
void setTile(ImageViewState& view, PreviewOptions& options, bool on);
void setTileCount(ImageViewState& view, PreviewOptions& options, int count);

// The busy bar along the top: after 0.2 s of work a quarter-wide segment
// runs across the view.
struct BusyBar {
    bool shown = false;
    float segmentLeft = 0.0f;
    float segmentWidth = 0.0f;
};
BusyBar updateBusyBar(ImageViewState& view, bool busy, double now, const ViewRect& rect);

// The texture's mask comes from an image file that is missing or has
// another size than the source.
bool maskSizeMismatch(const TextureEntry& entry);
MaskOverlayKey maskOverlayKey(int32_t generation, int32_t textureIndex, const TextureEntry& entry);
// The tint over the pixels the mask affects, at the source's size: cyan at
// alpha 96 where a cell's mask byte is set. False when the mask does not
// match the cells (or the result) or the grid cannot be expanded.
bool buildMaskOverlay(const TextureEntry& entry, SharedImage& overlay);

// The empty state's recent list: rebuilt from the first (at most 5)
// entries that exist whenever the list differs from the one seen last.
void refreshRecentShown(ImageViewState& view, const RecentFiles& recent);
// The name of the folder holding a path, from the text alone.
std::string recentFolderName(const std::string& path);

// What the empty state opens with; each may be empty.
struct Openers {
    std::function<void()> openWithDialog;
    std::function<void(const std::string&)> openAsset;
    std::function<void(const std::string&)> openProject;
    std::string openKeyLabel = "Ctrl+O";  // the Open action's first key binding
};
// A click on a recent entry: one that has gone is removed (and the list
// saved to `listFile`) with a warning; a project opens as a project.
void openRecentEntry(StatusLine& status, RecentFiles& recent, const std::string& path, const std::string& listFile,
                     const Openers& openers);

}  // namespace ImageView
