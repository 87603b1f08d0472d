/*
 * Arithmetic behind the Image Tools canvases. It reads and writes only the CanvasView it is given.
 * layoutCanvas turns a view (fit flag, zoom, pan) into the image's on-screen origin, after
 * clamping the pan. wheelZoom changes zoom and pan together so the image point under the pointer
 * stays put. The other helpers are per-frame answers for auto-scroll speed, handle picking and
 * grid strength. Zoom steps and the fit rule are forwarded to the image view's rules.
 */
#include "tools/image_tools/canvas_math.h"

#include <algorithm>
#include <cmath>

#include "app/view/image_view_rules.h"

namespace RipCanvas {

float nextZoomStep(float zoom, int direction) { return ImageView::nextZoomStep(zoom, direction); }

float fitZoom(float imageWidth, float imageHeight, float viewWidth, float viewHeight) {
    return ImageView::fitZoom(imageWidth, imageHeight, viewWidth, viewHeight);
}

namespace {

// Pan is the offset of the image centre from the canvas centre. At the limit, `keep` pixels still
// overlap. Example: image 1000, canvas 400 gives keep 64 and limit 700 − 64 = 636; the image's
// left edge is then 136 right of the centre, 64 short of the canvas edge at 200. Example: image
// 50, canvas 400 gives keep 50 and limit 175, so all of the image stays inside.
float clampPan(float pan, float screenSize, float canvasSize) {
    const float keep = std::min({screenSize, canvasSize, 64.0f});
    const float limit = std::max(0.0f, (screenSize + canvasSize) / 2.0f - keep);
    return std::clamp(pan, -limit, limit);
}

}  // namespace

Layout layoutCanvas(CanvasView& view, ImageSize image, CanvasRect canvas, float margin) {
    // In fit mode the zoom is recomputed on every call, against the canvas minus the margin on
    // both sides (at least 1 pixel). The image is also recentred.
    if (view.fit) {
        view.zoom = fitZoom(image.width, image.height, std::max(1.0f, canvas.width - 2.0f * margin),
                            std::max(1.0f, canvas.height - 2.0f * margin));
        view.panX = 0.0f;
        view.panY = 0.0f;
    }
    const float screenWidth = view.zoom * image.width, screenHeight = view.zoom * image.height;
    view.panX = clampPan(view.panX, screenWidth, canvas.width);
    view.panY = clampPan(view.panY, screenHeight, canvas.height);
    Layout layout;
    layout.zoom = view.zoom;
    // The origin is rounded to whole pixels, so the image and its grid lines start on a pixel
    // boundary.
    layout.originX = std::round(canvas.x + (canvas.width - screenWidth) / 2.0f + view.panX);
    layout.originY = std::round(canvas.y + (canvas.height - screenHeight) / 2.0f + view.panY);
    return layout;
}

void wheelZoom(CanvasView& view, float wheel, float pointerX, float pointerY) {
    // Small wheel deltas add up. A zoom step happens only once their sum reaches 1 in size; the
    // sum is then reset, so each call makes at most one step.
    view.wheelRemainder += wheel;
    if (std::fabs(view.wheelRemainder) < 1.0f) return;
    view.fit = false;
    const float oldZoom = view.zoom;
    const float newZoom = nextZoomStep(oldZoom, view.wheelRemainder > 0.0f ? 1 : -1);
    view.wheelRemainder = 0.0f;
    // Example: zoom 1 to 2, pan 0, pointer 100 right of centre gives ratio 1 and pan −100. The
    // image point that was 100 from the image centre is now 200 from it, shifted by −100, so it
    // stays under the pointer.
    const float ratio = newZoom / oldZoom - 1.0f;
    view.panX -= (pointerX - view.panX) * ratio;
    view.panY -= (pointerY - view.panY) * ratio;
    view.zoom = newZoom;
}

// A positive step near the start edge moves the image towards the end. Speed grows with depth into
// the band and is capped beyond it. Example with unit 1: band 24, speed 10; a pointer 6 pixels
// inside the start gives 10 × 18 / 24 = 7.5.
float autoScrollStep(float pointer, float canvasStart, float canvasSize, float imageScreenSize, float unit) {
    if (canvasSize >= imageScreenSize) return 0.0f;
    const float band = 24.0f * unit, speed = 10.0f * unit;
    const float nearDistance = pointer - canvasStart;
    const float farDistance = canvasStart + canvasSize - pointer;
    if (nearDistance < band) return speed * std::min(1.0f, (band - nearDistance) / band);
    if (farDistance < band) return -speed * std::min(1.0f, (band - farDistance) / band);
    return 0.0f;
}

int nearestHandle(const float* xs, const float* ys, int count, float x, float y, float radius) {
    // The search begins at radius squared, so only handles within the radius qualify. The `<=`
    // makes ties go to the later index.
    float best = radius * radius;
    int index = -1;
    for (int i = 0; i < count; ++i) {
        const float dx = xs[i] - x, dy = ys[i] - y;
        const float d = dx * dx + dy * dy;
        if (d <= best) {
            best = d;
            index = i;
        }
    }
    return index;
}

int gridAlpha(float zoom) {
    // The cut-off sits just below 4, so a 4x zoom that floating-point arithmetic leaves a hair
    // under 4 still shows the grid. Alpha is zoom × 12, clamped to 36–110: 4x gives 48, 8x gives
    // 96, and about 9.2x and up gives 110.
    if (zoom < 3.999f) return 0;
    return std::clamp(static_cast<int>(zoom * 12.0f), 36, 110);
}

}  // namespace RipCanvas
