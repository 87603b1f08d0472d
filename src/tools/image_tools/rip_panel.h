// The Image Tools window (perspective rip, crop and rotate): its state
// record, the state it keeps per source image, and the records of its
// background work. Every field is the user-interface thread's; tasks get
// copies of image records with shared references to their pixels. GPU
// textures go through `gpu` (a fake in tests).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/state/export_refs.h"
#include "app/state/texture_gpu.h"
#include "app/state/window_requests.h"
#include "core/image_records.h"
#include "core/quad_geometry.h"
#include "core/source_edit.h"
#include "gpu/key_queue.h"
#include "gpu/texture.h"
#include "persist/recent_files.h"
#include "platform/image.h"

struct AppState;
struct OpenContext;

// The zoom and pan of one canvas.
struct CanvasView {
    float zoom = 1.0f;       // screen pixels per image pixel
    float panX = 0.0f;       // image centre's offset from the canvas centre
    float panY = 0.0f;
    bool fit = true;         // the zoom follows the canvas size
    float wheelRemainder = 0.0f;
};

// A typed size field: the digits being typed stay in `draft` until the field
// is left or Enter ends the edit, so that the numbers on the way to the one
// meant start no preview of their own.
struct RipTypedField {
    int32_t draft = 256;
    bool editing = false;
};

// One corner of the rip, in source pixels.
struct RipCorner {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const RipCorner&) const = default;
};
// Top-left, top-right, bottom-right, bottom-left of the straightened result.
using RipCorners = std::array<RipCorner, 4>;

// What the window remembers of one source image.
struct RipSourceState {
    std::weak_ptr<const OwnedImage> ownerRef;
    int32_t textureIndex = -1;
    int32_t width = 0;
    int32_t height = 0;
    RipCorners corners{};
    std::vector<RipCorners> cornerUndo;
    std::vector<RipCorners> cornerRedo;
    std::array<int32_t, 4> crop{};  // left, top, right, bottom (exclusive)
    CanvasView sourceView;
    CanvasView cropView;
};

namespace RipLimits {
constexpr size_t maxStates = 64;
constexpr size_t maxCornerUndo = 200;
constexpr int64_t maxPreviewDragPixels = 1048576;
constexpr double nudgeStepSeconds = 0.7;
// lastNudgeTime while no burst of nudges is open (at first, after an undo or
// redo): the next nudge starts an undo step.
constexpr double noOpenNudgeBurst = -10.0;
}  // namespace RipLimits

enum class RipArrow : int32_t { Left = 0, Right = 1, Up = 2, Down = 3 };

// One step an arrow key asks for on a frame: a press, or a repeat of the key
// held down since an earlier frame. `press` is the key's count of presses
// (the window counts them) when the step came: the repeats of a hold carry
// the count of the press that began it.
struct RipArrowStep {
    RipArrow arrow = RipArrow::Left;
    bool shift = false;  // ten pixels, not one
    bool repeat = false;
    uint32_t press = 0;
};
// A frame's steps: the presses since the last frame in the order they came,
// then the repeats.
using RipArrowSteps = std::vector<RipArrowStep>;

// One arrow key as the window and the UI see it on a frame.
struct RipArrowKeyState {
    int32_t code = 0;         // the window's key code
    uint32_t pressCount = 0;  // its presses the window has seen so far
    bool repeats = false;     // held down since an earlier frame, and due to repeat now
};

// The open burst of nudges, one undo step: when its last nudge came, the
// corner it steps, and for each arrow the press whose hold may still join.
struct RipNudgeBurst {
    double lastNudgeTime = RipLimits::noOpenNudgeBurst;
    int32_t corner = -1;
    std::array<std::optional<uint32_t>, 4> joinedPress{};
};

enum class RipSizeMode : int32_t { Auto = 0, Typed = 1, PowerOfTwo = 2 };

struct RipPanel {
    struct Source {
        Image image{};
        std::shared_ptr<const OwnedImage> owner;
        Texture2D texture;
        int32_t textureIndex = -1;  // -1: the local image
        std::string name;
        bool valid = false;
        bool hasFrames = false;
        bool modelTexture = false;
    };

    struct PreviewKey {
        const void* owner = nullptr;  // identity only
        RipCorners corners{};
        int32_t width = 0;
        int32_t height = 0;
        int32_t fullWidth = 0;
        int32_t fullHeight = 0;
        WarpFilter filter = WarpFilter::Bicubic;
        bool capped = false;
        // fullWidth and fullHeight take no part.
        bool operator==(const PreviewKey& other) const {
            return owner == other.owner && corners == other.corners && width == other.width &&
                   height == other.height && filter == other.filter && capped == other.capped;
        }
    };
    struct PreviewResult {
        PreviewKey key;
        OwnedImage image;  // empty when cancelled or the warp failed
    };
    // What a commit does with the straightened image.
    enum class CommitMode { ReplaceImage, OpenAsNew };
    struct CommitRequest {
        CommitMode mode = CommitMode::ReplaceImage;
        int32_t textureIndex = -1;
        int32_t generation = 0;
        std::shared_ptr<const OwnedImage> owner;
        SourceEdit edit;
        std::string label;
        std::string message;
        std::string name;
    };
    struct CommitResult {
        OwnedImage image;
        OwnedImage mask;
        std::vector<uint8_t> png;
        std::string path;
    };
    struct LocalResult {
        std::string name;
        std::shared_ptr<SharedImage> image;  // null when loading failed
    };

    std::vector<RipSourceState> states;  // oldest first
    RipSourceState* current = nullptr;
    CanvasView outputView;
    const void* lastSourceOwner = nullptr;
    bool autoScrolled = false;
    bool sourceGrid = true;
    bool outputGrid = true;
    bool snapCorners = true;
    ImageToolsTab activeTab = ImageToolsTab::PerspectiveRip;
    float cornersControlsHeight = 0.0f;
    float cropControlsHeight = 0.0f;
    bool sourceHovered = false;
    float hoverOrigin[2] = {0.0f, 0.0f};
    float hoverZoom = 1.0f;
    int32_t dragCorner = -1;
    int32_t selectedCorner = -1;
    double dragOffset[2] = {0.0, 0.0};
    RipCorners dragStartCorners{};
    RipNudgeBurst nudgeBurst;
    int32_t cropDragHandle = -1;
    double cropDragOffset[2] = {0.0, 0.0};
    RipSizeMode sizeMode = RipSizeMode::Auto;
    int32_t typedWidth = 256;
    int32_t typedHeight = 256;
    RipTypedField typedWidthField;
    RipTypedField typedHeightField;
    WarpFilter filter = WarpFilter::Bicubic;

    std::future<PreviewResult> previewTask;
    std::shared_ptr<std::atomic<bool>> previewCancel;
    PreviewKey runningKey;
    PreviewKey shownKey;
    bool shownValid = false;
    SharedImage previewSource;
    Texture2D previewTexture;
    bool cornersInvalid = false;
    bool sizeTooLarge = false;

    std::future<CommitResult> commitTask;
    CommitRequest pendingCommit;

    std::future<LocalResult> localTask;
    SharedImage localImage;
    Texture2D localTexture;
    std::string localName;
    bool useLocal = false;

    Texture2D checker;
    TextureGpu gpu = TextureGpu::onContext();

    // The window ------------------------------------------------------------
    // Once per frame, also while closed (it then cancels a preview).
    void draw(AppState& state);
    // The opened local image, else the document's active texture with its
    // GPU copy from the services' table.
    Source currentSource(const Document& document, const AppServices& services) const;
    RipSourceState& stateForSource(const Source& source);
    // Another source shown: nothing stays selected or dragged, and a key
    // still held from the last source opens an undo step of this one's.
    void followSource(const void* owner);
    // Corner undo and redo of the corners tab; false lets Ctrl+Z fall
    // through to the document.
    bool undoCornerMove();
    bool redoCornerMove();
    // Output size of the rip for the current size mode.
    std::array<int32_t, 2> outputSize(const RipCorners& corners) const;

    // Background work -------------------------------------------------------
    void requestPreview(const Source& source, const PreviewKey& key);
    // An OpenAsNew commit keeps clear of the files the document and the
    // recent list refer to.
    void commit(const Document& document, const RecentFiles* recentFiles, const Source& source,
                CommitRequest request);
    // Asks through the services' save dialog, then writes on the runner in `exportJob`.
    void exportPng(ExportRefs exports, const Source& source, const SourceEdit& edit);
    // Asks through the services' open dialog; the file loads on a task.
    void openLocalImage(AppServices& services);
    // The polls, once per frame in this order.
    void applyPreview();
    void applyCommit(OpenContext& context);
    void applyLocalImage(StatusLine& status);  // a failure goes on the status line
    bool busy() const;
    // At exit: tasks waited for, textures released.
    void shutdown();

    // Tab bodies and input (rip_corners_tab.cpp, rip_crop_tab.cpp).
    void drawCornersTab(ExportRefs exports, const RecentFiles* recentFiles, const Source& source,
                        RipSourceState& sourceState);
    void drawCropTab(const Document& document, const RecentFiles* recentFiles, const Source& source,
                     RipSourceState& sourceState);
    void drawSource(AppState& state);
    // Arrow-key steps of the selected corner, before the tab draws.
    void nudgeCorner(RipSourceState& sourceState);
    void cancelPreview();
};

namespace RipRules {

// The corners of a width x height image: (0,0), (w,0), (w,h), (0,h).
RipCorners imageCorners(int width, int height);
// The corners as the warp takes them.
QuadCorners quadOf(const RipCorners& corners);

// Edge length rounded half away from zero, in 1..16384; 1 when not finite.
int32_t roundedLength(double length);
// Auto size: the longer of each pair of opposite edges.
std::array<int32_t, 2> autoSize(const RipCorners& corners);
// The nearer power of two (ties to the larger); 1 below 2; at most 16384.
int32_t nearestPowerOfTwo(int32_t value);
int32_t clampTypedSize(int64_t value);
// The draft a typed size field shows this frame: the size itself unless it
// is being edited.
void beginTypedField(RipTypedField& field, int32_t size);
// After the field drew (`active`: it takes the keys now): on the first frame
// it no longer does, the draft held in 1..16384 becomes the size. True when
// the size changed.
bool endTypedField(RipTypedField& field, bool active, int32_t& size);

// Appends a snapshot unless it equals the current corners; keeps 200 and
// empties the redo list.
void pushCornerUndo(RipSourceState& state, const RipCorners& snapshot);

// One arrow-key step of a corner: left and right move x, up and down y, by 1
// pixel or 10 with Shift, held in [0, width] or [0, height]. The corners
// before the step are pushed as an undo step unless it joins the open burst:
// a press joins when it comes at most 0.7 s after the burst's last nudge; a
// repeat joins when its key's own press went into the burst on this corner,
// however slowly frames come. A repeat whose press the burst never saw (the
// key went down before the corner took arrows, or on another corner) starts
// a step of its own.
void nudge(RipSourceState& state, int corner, const RipArrowStep& step, double now, RipNudgeBurst& burst);
// A frame's steps applied to the corner in order, at the clock's now.
void nudgeByArrows(RipSourceState& state, int corner, const RipArrowSteps& steps, RipNudgeBurst& burst);
// The frame's steps from the presses the window saw since the last frame
// (a key that went down and up between two frames among them) and the four
// arrows' states, in the order left, right, up, down. A repeat is dropped
// for a key pressed again on the same frame; repeats take `shift` from now.
RipArrowSteps arrowSteps(const std::deque<KeyQueue::Press>& presses, const std::array<RipArrowKeyState, 4>& keys,
                         bool shift);

// The preview request for this frame's output size: reduced to about one
// megapixel (and never bicubic) while a corner is dragged.
RipPanel::PreviewKey previewKey(const void* owner, const RipCorners& corners, int32_t width, int32_t height,
                                WarpFilter filter, bool dragging);

// Whether width x height is beyond 16384 a side or 64 Mi pixels.
bool sizeTooLarge(int64_t width, int64_t height);

// The crop fields: X, Y, W, H typed, held inside the image.
std::array<int32_t, 4> cropFromFields(int x, int y, int w, int h, int width, int height);
// A crop handle (0..7) dragged to image point (x, y), rounded and held so the
// rectangle keeps at least one pixel each way.
void dragCropHandle(std::array<int32_t, 4>& crop, int handle, double x, double y, int width, int height);

// Why the Crop and Rotate tab cannot work on the source (a texture with
// frames, or an image opened in the window alone), as its tooltip and its
// body say it; null when it can.
const char* cropRefusal(const RipPanel::Source& source);

// The file-name prefix of a rip: source name without an image extension,
// made file-name safe ("texture" when nothing is left), then "_rip".
std::string ripName(const std::string& sourceName);
// A chosen export path without an extension gets ".png".
std::string withPngExtension(const std::string& path);

}  // namespace RipRules
