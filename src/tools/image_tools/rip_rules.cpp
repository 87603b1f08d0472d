// The Image Tools' rules that need no window: output sizes, corner undo and
// nudges, preview keys, crop fields and handles, names, and the per-source
// state.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/state/app_services.h"
#include "app/state/gpu_texture_cache.h"
#include "doc/document.h"
#include "io/export_names.h"
#include "platform/clock.h"
#include "platform/image_limits.h"
#include "tools/image_tools/rip_panel.h"

namespace RipRules {

// Corners run top-left, top-right, bottom-right, bottom-left on the image's outer pixel edges, so
// a fresh state covers the whole image; autoSize relies on this order when it pairs edges 0–1 with
// 3–2 and 0–3 with 1–2.
RipCorners imageCorners(int width, int height) {
    const double w = width, h = height;
    return RipCorners{{{0.0, 0.0}, {w, 0.0}, {w, h}, {0.0, h}}};
}

// Splits the four points into the separate x and y arrays that warpQuad takes, keeping the corner
// order.
QuadCorners quadOf(const RipCorners& corners) {
    QuadCorners quad;
    for (size_t i = 0; i < corners.size(); ++i) {
        quad.x[i] = corners[i].x;
        quad.y[i] = corners[i].y;
    }
    return quad;
}

// NaN or infinite lengths give 1. The clamp happens in double before the cast, so huge lengths
// cannot overflow int32. For example, 0.4 rounds to 0 and comes out as 1.
int32_t roundedLength(double length) {
    if (!std::isfinite(length)) return 1;
    const double rounded = std::round(length);
    return static_cast<int32_t>(std::clamp(rounded, 1.0, static_cast<double>(ImageLimits::maxSide)));
}

namespace {

double edge(const RipCorners& c, size_t a, size_t b) { return std::hypot(c[b].x - c[a].x, c[b].y - c[a].y); }

}  // namespace

// Each side takes the longer of its two opposite edges, so the output never shrinks the longer
// edge. For example, a top edge of 300 and a bottom edge of 320.6 give a width of 321.
std::array<int32_t, 2> autoSize(const RipCorners& corners) {
    const double width = std::max(edge(corners, 0, 1), edge(corners, 3, 2));
    const double height = std::max(edge(corners, 0, 3), edge(corners, 1, 2));
    return {roundedLength(width), roundedLength(height)};
}

// p is the smallest power of two not below value, and the loop stops growing it once it reaches
// maxSide. Ties go to the larger power: 3 gives 4 and 6 gives 8, while 5 gives 4 (5−4=1 beats
// 8−5=3). Values below 2 give 1.
int32_t nearestPowerOfTwo(int32_t value) {
    if (value < 2) return 1;
    int32_t p = 1;
    while (p < value && p < ImageLimits::maxSide) p *= 2;
    if (value - p / 2 < p - value) return p / 2;
    return p;
}

// Takes int64 so a large typed number is clamped before it can wrap. For example, 0 becomes 1.
int32_t clampTypedSize(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, 1, ImageLimits::maxSide));
}

// The draft follows the size only while the field is not being edited, so text the user is typing
// survives later frames.
void beginTypedField(RipTypedField& field, int32_t size) {
    if (!field.editing) field.draft = size;
}

// While the widget is active the draft is left alone. On the first frame after it stops being
// active, the clamped draft becomes the size. The draft is then set to that clamped value so the
// field shows it. Returns true only when the size really changed; a draft of 0 with size 1 commits
// as 1 and returns false.
bool endTypedField(RipTypedField& field, bool active, int32_t& size) {
    if (active) {
        field.editing = true;
        return false;
    }
    if (!field.editing) return false;
    field.editing = false;
    const int32_t before = size;
    size = clampTypedSize(field.draft);
    field.draft = size;
    return size != before;
}

// A snapshot equal to the current corners is skipped, so a move that changed nothing leaves no
// undo step. The oldest entry is dropped past the cap. Any new step clears redo.
void pushCornerUndo(RipSourceState& state, const RipCorners& snapshot) {
    if (snapshot == state.corners) return;
    state.cornerUndo.push_back(snapshot);
    if (state.cornerUndo.size() > RipLimits::maxCornerUndo) state.cornerUndo.erase(state.cornerUndo.begin());
    state.cornerRedo.clear();
}

// Corners outside 0..3 are ignored. A step moves one axis by 1 px, or 10 with Shift, and is
// clamped to [0, width] or [0, height], the same edges imageCorners uses. A nudge outward at an
// edge changes nothing and, through pushCornerUndo, leaves no undo step.
void nudge(RipSourceState& state, int corner, const RipArrowStep& step, double now, RipNudgeBurst& burst) {
    if (corner < 0 || corner > 3) return;
    const RipCorners before = state.corners;
    RipCorner& moved = state.corners[static_cast<size_t>(corner)];
    const bool horizontal = step.arrow == RipArrow::Left || step.arrow == RipArrow::Right;
    const bool backwards = step.arrow == RipArrow::Left || step.arrow == RipArrow::Up;
    double& value = horizontal ? moved.x : moved.y;
    const double limit = horizontal ? state.width : state.height;
    const double pixels = step.shift ? 10.0 : 1.0;
    value = std::clamp(value + (backwards ? -pixels : pixels), 0.0, limit);

    // Indexes joinedPress by arrow, so each arrow key remembers which press joined the current
    // burst.
    const size_t key = static_cast<size_t>(step.arrow);
    // The sentinel time marks "no burst", as after followSource, undo or redo reset the burst.
    const bool open = burst.lastNudgeTime != RipLimits::noOpenNudgeBurst;
    const bool sameCorner = open && burst.corner == corner;
    // A key held down repeats once a frame; on a busy machine frames may come
    // more than 0.7 s apart, and the repeats are still one burst, but only
    // the burst their own press went into.
    const bool joins = step.repeat ? sameCorner && burst.joinedPress[key] == step.press
                                   : open && now - burst.lastNudgeTime <= RipLimits::nudgeStepSeconds;
    // Only a nudge that starts a new burst records the corners from before it, so undo takes back
    // a whole burst of nudges in one step.
    if (!joins) pushCornerUndo(state, before);
    // Moving to another corner forgets the presses of the old burst, so repeats of a hold that
    // began on the old corner cannot join.
    if (!sameCorner) burst.joinedPress.fill(std::nullopt);
    burst.joinedPress[key] = step.press;
    burst.corner = corner;
    burst.lastNudgeTime = now;
}

// All steps of one frame share one timestamp. Once the first step has opened a burst, a second
// fresh press in the same frame is 0 s later and joins it.
void nudgeByArrows(RipSourceState& state, int corner, const RipArrowSteps& steps, RipNudgeBurst& burst) {
    const double now = Clock::now();
    for (const RipArrowStep& step : steps) nudge(state, corner, step, now, burst);
}

// Keys are indexed in RipArrow order. Each queued press gives a non-repeat step with its own Shift
// state, and a press queued twice gives two steps. A key the UI reports as repeating gives one
// repeat step that uses this frame's Shift. pressCount tells presses apart, so nudge can join
// repeats to their own press.
RipArrowSteps arrowSteps(const std::deque<KeyQueue::Press>& presses, const std::array<RipArrowKeyState, 4>& keys,
                         bool shift) {
    RipArrowSteps steps;
    std::array<bool, 4> pressed{};
    for (const KeyQueue::Press& press : presses)
        for (size_t i = 0; i < keys.size(); ++i)
            if (press.key == keys[i].code) {
                pressed[i] = true;
                steps.push_back({RipArrow(i), press.shift, false, keys[i].pressCount});
            }
    // A key pressed on this frame was up before it: a repeat the UI reports
    // belongs to the hold before.
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i].repeats && !pressed[i]) steps.push_back({RipArrow(i), shift, true, keys[i].pressCount});
    return steps;
}

bool sizeTooLarge(int64_t width, int64_t height) { return !ImageLimits::fits(width, height); }

// fullWidth and fullHeight keep the requested size. While dragging a size above the pixel cap,
// both sides scale by sqrt(cap/pixels), which keeps the aspect ratio and brings the area to about
// the cap. At four times the cap, s=0.5 and 2000x1000 becomes 1000x500. Every filter except
// Nearest drops to Bilinear.
RipPanel::PreviewKey previewKey(const void* owner, const RipCorners& corners, int32_t width, int32_t height,
                                WarpFilter filter, bool dragging) {
    RipPanel::PreviewKey key;
    key.owner = owner;
    key.corners = corners;
    key.width = width;
    key.height = height;
    key.fullWidth = width;
    key.fullHeight = height;
    key.filter = filter;
    const int64_t pixels = static_cast<int64_t>(width) * height;
    if (dragging && pixels > RipLimits::maxPreviewDragPixels) {
        const double s = std::sqrt(static_cast<double>(RipLimits::maxPreviewDragPixels) / static_cast<double>(pixels));
        key.width = std::max(1, static_cast<int32_t>(width * s));
        key.height = std::max(1, static_cast<int32_t>(height * s));
        key.filter = filter == WarpFilter::Nearest ? WarpFilter::Nearest : WarpFilter::Bilinear;
        key.capped = true;
    }
    return key;
}

// Returns left, top, right, bottom with right and bottom exclusive. x and y are clamped so at
// least one column and row remain, and w and h are at least 1. For example, with width 100, x=150
// and w=20 become x=99 and w=1, giving left 99 and right 100.
std::array<int32_t, 4> cropFromFields(int x, int y, int w, int h, int width, int height) {
    x = std::clamp(x, 0, std::max(0, width - 1));
    y = std::clamp(y, 0, std::max(0, height - 1));
    w = std::clamp(w, 1, std::max(1, width - x));
    h = std::clamp(h, 1, std::max(1, height - y));
    return {x, y, x + w, y + h};
}

// Handles: 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left, 4 top, 5 right, 6 bottom, 7
// left; other values change nothing. The pointer is rounded to the nearest pixel edge inside the
// image. Opposite sides stay at least 1 px apart, so dragging left past right stops at right−1.
void dragCropHandle(std::array<int32_t, 4>& crop, int handle, double x, double y, int width, int height) {
    const int px = static_cast<int>(std::clamp(std::round(x), 0.0, static_cast<double>(width)));
    const int py = static_cast<int>(std::clamp(std::round(y), 0.0, static_cast<double>(height)));
    int& left = crop[0];
    int& top = crop[1];
    int& right = crop[2];
    int& bottom = crop[3];
    if (handle == 0 || handle == 3 || handle == 7) left = std::min(px, right - 1);
    if (handle == 1 || handle == 2 || handle == 5) right = std::max(px, left + 1);
    if (handle == 0 || handle == 1 || handle == 4) top = std::min(py, bottom - 1);
    if (handle == 2 || handle == 3 || handle == 6) bottom = std::max(py, top + 1);
}

// Frames are checked first. A source with no document texture index is refused. nullptr means the
// crop tab may be used.
const char* cropRefusal(const RipPanel::Source& source) {
    if (source.hasFrames) return "Not for textures with frames. Open one frame as a new image first.";
    if (source.textureIndex < 0) return "Works on textures. Pick one above.";
    return nullptr;
}

// The extension is stripped and the name sanitized, with "texture" as the fallback, then "_rip" is
// added. For example, "brick.png" gives "brick_rip" when sanitizing leaves it as is.
std::string ripName(const std::string& sourceName) {
    return ExportNames::sanitizeFileName(ExportNames::stripImageExtension(sourceName), "texture") + "_rip";
}

// ".png" is added only when there is no extension at all; "out.jpg" stays as it is.
std::string withPngExtension(const std::string& path) {
    if (std::filesystem::path(path).extension().empty()) return path + ".png";
    return path;
}

}  // namespace RipRules

// Typed sizes ignore the corners. Power-of-two mode rounds each automatic side on its own: 300x130
// becomes 256x128.
std::array<int32_t, 2> RipPanel::outputSize(const RipCorners& corners) const {
    if (sizeMode == RipSizeMode::Typed) return {typedWidth, typedHeight};
    std::array<int32_t, 2> size = RipRules::autoSize(corners);
    if (sizeMode == RipSizeMode::PowerOfTwo) {
        size[0] = RipRules::nearestPowerOfTwo(size[0]);
        size[1] = RipRules::nearestPowerOfTwo(size[1]);
    }
    return size;
}

// A local image wins only when useLocal is set and it has valid pixels and an uploaded texture.
// Otherwise the active document texture is used, which needs RGBA8 pixels and an uploaded GPU
// source. When neither check passes, the default Source is returned with valid false. A local
// source leaves textureIndex, hasFrames and modelTexture at their defaults.
RipPanel::Source RipPanel::currentSource(const Document& document, const AppServices& services) const {
    Source source;
    if (useLocal && isValidRgba8(localImage.image) && localTexture.id != 0) {
        source.image = localImage.image;
        source.owner = localImage.owner;
        source.texture = localTexture;
        source.name = localName;
        source.valid = true;
        return source;
    }
    const TextureEntry* entry = activeTextureEntry(document);
    if (!entry || !isValidRgba8(entry->source.image)) return source;
    const GpuTexturePair* pair = GpuTextures::find(services.gpuTextures, entry->id);
    if (!pair || pair->source.id == 0) return source;
    source.image = entry->source.image;
    source.owner = entry->source.owner;
    source.texture = pair->source;
    source.textureIndex = document.activeTexture;
    source.name = entry->name;
    // An empty frame list counts as no frames.
    source.hasFrames = entry->frames && !entry->frames->empty();
    source.modelTexture = entry->materialIndex >= 0;
    source.valid = true;
    return source;
}

// Looks up a state in three steps. First it matches a state whose owner is still alive. Next it
// adopts an orphaned state with the same texture index and size, so an image swapped for one of
// equal size keeps its corners and crop. Otherwise it prunes every orphan, drops the oldest state
// at the cap, and appends a fresh whole-image state. The returned reference is valid only until
// states next changes.
RipSourceState& RipPanel::stateForSource(const Source& source) {
    for (RipSourceState& entry : states) {
        const std::shared_ptr<const OwnedImage> live = entry.ownerRef.lock();
        if (live && live.get() == source.owner.get()) return entry;
    }
    for (RipSourceState& entry : states) {
        if (entry.ownerRef.expired() && source.textureIndex >= 0 && entry.textureIndex == source.textureIndex &&
            entry.width == source.image.width && entry.height == source.image.height) {
            entry.ownerRef = source.owner;
            return entry;
        }
    }
    // `current` may point into the list, which is about to change.
    current = nullptr;
    states.erase(std::remove_if(states.begin(), states.end(),
                                [](const RipSourceState& entry) { return entry.ownerRef.expired(); }),
                 states.end());
    // New states go at the back, so the front is the oldest.
    if (states.size() >= RipLimits::maxStates) states.erase(states.begin());
    RipSourceState fresh;
    fresh.ownerRef = source.owner;
    fresh.textureIndex = source.textureIndex;
    fresh.width = source.image.width;
    fresh.height = source.image.height;
    fresh.corners = RipRules::imageCorners(fresh.width, fresh.height);
    fresh.crop = {0, 0, fresh.width, fresh.height};
    states.push_back(std::move(fresh));
    return states.back();
}

// Resets interaction only when the owner pointer changes. Corners, crop and undo live in the
// per-source state and are kept.
void RipPanel::followSource(const void* owner) {
    if (owner == lastSourceOwner) return;
    lastSourceOwner = owner;
    // −1 means no corner or handle is being dragged or selected.
    dragCorner = selectedCorner = cropDragHandle = -1;
    nudgeBurst = RipNudgeBurst{};
    outputView.fit = true;
}

// Works only on the Perspective tab with a current state. Resetting the burst makes the next nudge
// start a fresh undo step instead of joining one that was undone.
bool RipPanel::undoCornerMove() {
    if (!current || activeTab != ImageToolsTab::PerspectiveRip || current->cornerUndo.empty()) return false;
    current->cornerRedo.push_back(current->corners);
    current->corners = current->cornerUndo.back();
    current->cornerUndo.pop_back();
    nudgeBurst = RipNudgeBurst{};
    return true;
}

// Mirrors undoCornerMove, moving the current corners onto the undo stack.
bool RipPanel::redoCornerMove() {
    if (!current || activeTab != ImageToolsTab::PerspectiveRip || current->cornerRedo.empty()) return false;
    current->cornerUndo.push_back(current->corners);
    current->corners = current->cornerRedo.back();
    current->cornerRedo.pop_back();
    nudgeBurst = RipNudgeBurst{};
    return true;
}
