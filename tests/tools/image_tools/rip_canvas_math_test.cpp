#include "tools/image_tools/canvas_math.h"

#include <gtest/gtest.h>

#include <vector>

TEST(RipCanvasMath, ZoomStepsAndFit) {
    struct Step {
        float zoom;
        int direction;
        float expected;
    };
    const std::vector<Step> steps = {
        {1.0005f, 1, 2.0f}, {0.25f, -1, 0.25f}, {0.1f, -1, 0.1f}, {32.0f, 1, 32.0f},
        {5.0f, -1, 4.0f},   {5.0f, 1, 6.0f},    {1.0f, -1, 0.5f},
    };
    for (const Step& s : steps)
        EXPECT_FLOAT_EQ(RipCanvas::nextZoomStep(s.zoom, s.direction), s.expected) << s.zoom << " " << s.direction;

    struct Fit {
        float imageWidth, imageHeight, viewWidth, viewHeight, expected;
    };
    const std::vector<Fit> fits = {
        {100, 50, 1000, 1000, 10.0f}, {100, 50, 30, 30, 0.3f}, {1, 1, 100, 100, 32.0f},
        {10000, 10, 100, 100, 0.05f}, {0, 10, 100, 100, 1.0f}, {100, 100, 250, 250, 2.0f},
    };
    for (const Fit& f : fits)
        EXPECT_FLOAT_EQ(RipCanvas::fitZoom(f.imageWidth, f.imageHeight, f.viewWidth, f.viewHeight), f.expected)
            << f.imageWidth << "x" << f.imageHeight << " in " << f.viewWidth;
}

TEST(RipCanvasMath, OneWheelStepPerFrameAboutThePointer) {
    CanvasView view;
    view.zoom = 1.0f;
    view.fit = true;
    RipCanvas::wheelZoom(view, 3.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(view.zoom, 2.0f);
    EXPECT_FALSE(view.fit);
    EXPECT_FLOAT_EQ(view.wheelRemainder, 0.0f);
    // Half a notch waits for the other half.
    RipCanvas::wheelZoom(view, 0.5f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(view.zoom, 2.0f);
    RipCanvas::wheelZoom(view, 0.5f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(view.zoom, 3.0f);
    // The image point under the pointer stays: pointer 30 px right of the
    // centre at zoom 3 -> 4 moves the pan left by (30 - 0) * (4/3 - 1).
    RipCanvas::wheelZoom(view, 1.0f, 30.0f, 0.0f);
    EXPECT_FLOAT_EQ(view.zoom, 4.0f);
    EXPECT_NEAR(view.panX, -10.0f, 1e-4);
}

TEST(RipCanvasMath, LayoutKeepsSixtyFourPixelsInView) {
    CanvasView view;
    view.fit = false;
    view.zoom = 4.0f;
    view.panX = 100000.0f;  // far to the right
    const RipCanvas::Layout layout = RipCanvas::layoutCanvas(view, {100, 100}, {10, 20, 200, 200}, 0);
    // 400 px of image in a 200 px canvas: the left edge of the image stops 64 px
    // before the canvas's right edge.
    EXPECT_FLOAT_EQ(layout.originX, 10.0f + 200.0f - 64.0f);
    EXPECT_FLOAT_EQ(view.panX, (400.0f + 200.0f) / 2.0f - 64.0f);

    CanvasView fitted;
    const RipCanvas::Layout fit = RipCanvas::layoutCanvas(fitted, {100, 50}, {0, 0, 1028, 1028}, 14);
    EXPECT_FLOAT_EQ(fit.zoom, 10.0f);
    EXPECT_FLOAT_EQ(fit.originX, 14.0f);
    EXPECT_FLOAT_EQ(fit.originY, 264.0f);
}

TEST(RipCanvasMath, HandlesGridAndAutoScroll) {
    const float xs[3] = {0, 10, 10};
    const float ys[3] = {0, 0, 0};
    EXPECT_EQ(RipCanvas::nearestHandle(xs, ys, 3, 9, 0, 16), 2);    // a tie goes to the later one
    EXPECT_EQ(RipCanvas::nearestHandle(xs, ys, 3, 26, 0, 16), 2);   // exactly at the radius counts
    EXPECT_EQ(RipCanvas::nearestHandle(xs, ys, 3, 27, 0, 16), -1);
    EXPECT_EQ(RipCanvas::nearestHandle(xs, ys, 3, 1, 0, 16), 0);

    EXPECT_EQ(RipCanvas::gridAlpha(3.0f), 0);
    EXPECT_EQ(RipCanvas::gridAlpha(4.0f), 48);
    EXPECT_EQ(RipCanvas::gridAlpha(9.17f), 110);
    EXPECT_EQ(RipCanvas::gridAlpha(32.0f), 110);

    EXPECT_FLOAT_EQ(RipCanvas::autoScrollStep(5, 0, 100, 50, 1.0f), 0.0f);     // the image fits
    EXPECT_FLOAT_EQ(RipCanvas::autoScrollStep(50, 0, 100, 500, 1.0f), 0.0f);   // away from the edges
    EXPECT_FLOAT_EQ(RipCanvas::autoScrollStep(-5, 0, 100, 500, 1.0f), 10.0f);  // outside: full speed
    EXPECT_FLOAT_EQ(RipCanvas::autoScrollStep(12, 0, 100, 500, 1.0f), 5.0f);
    EXPECT_FLOAT_EQ(RipCanvas::autoScrollStep(94, 0, 100, 500, 1.0f), -7.5f);
}
