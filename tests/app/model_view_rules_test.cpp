/*
 * Tests the pure rules behind the 3D model view. These cover the retro render size and the picture
 * it is drawn into, grid cells, camera angles and distances, and clear colours. They also cover
 * 15-bit colour dithering, the cache that skips rendering an unchanged frame, and the smoothed
 * orbit with its presets. Each rule is called directly with plain numbers, mostly against a table
 * of cases, so no window or GPU is needed.
 */
#include "app/view/model_view_rules.h"

#include <gtest/gtest.h>

namespace {

using namespace ModelViewRules;

TEST(ModelViewRules, RetroRenderSizeTable) {
    struct Case {
        RetroResolution resolution;
        int divisor, w, h;
        Size expected;
    };
    // The window resolution divides each side by the divisor and keeps each side at least 1. For
    // example, 3 / 4 truncates to 0 and becomes 1, and 0 / 8 also becomes 1. The fixed resolutions
    // ignore both the window size and the divisor.
    const Case cases[] = {
        {RetroResolution::Window, 1, 800, 600, {400, 300}},  // divisor below 2 counts as 2
        {RetroResolution::Window, 4, 3, 600, {1, 150}},      // never narrower than one pixel
        {RetroResolution::Window, 8, 800, 0, {100, 1}},
        {RetroResolution::Size256x224, 4, 800, 600, {256, 224}},
        {RetroResolution::Size320x240, 4, 800, 600, {320, 240}},
        {RetroResolution::Size512x240, 4, 800, 600, {512, 240}},
        {RetroResolution::Size640x480, 4, 800, 600, {640, 480}},
    };
    for (const Case& c : cases) {
        RetroPreviewSettings settings;
        settings.resolution = c.resolution;
        settings.framebufferDivisor = c.divisor;
        EXPECT_EQ(retroRenderSize(settings, c.w, c.h), c.expected) << int(c.resolution) << " / " << c.divisor;
    }
}

TEST(ModelViewRules, PictureSizeAndItsLimits) {
    RetroPreviewSettings settings;
    // By default a 400 x 300 view gets an 800 x 600 picture. With lowResFramebuffer the picture is
    // 320 x 240 whatever the view size.
    EXPECT_EQ(pictureSize(settings, 400, 300), (Size{800, 600}));
    settings.lowResFramebuffer = true;
    EXPECT_EQ(pictureSize(settings, 400, 300), (Size{320, 240}));

    struct Case {
        Size size;
        bool usable;
    };
    // These rows bound the width at 16384 and, at that width, the height at 4096. A zero side is
    // never usable.
    const Case cases[] = {
        {{8192 * 2, 100}, true},   {{8193 * 2, 100}, false}, {{0, 100}, false},
        {{16384, 4096}, true},     {{16384, 4097}, false},   {{1, 1}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pictureSizeUsable(c.size), c.usable) << c.size.width << "x" << c.size.height;
    EXPECT_EQ(renderTargetProblemText(false), "This view is too large to render. Make the window smaller.");
    EXPECT_EQ(renderTargetProblemText(true), "The 3D view could not create its render target.");
}

TEST(ModelViewRules, GridCellTable) {
    // Zero and negative framing both fall back to a cell of 1.
    const std::pair<float, float> cases[] = {{5.0f, 1.0f}, {50.0f, 10.0f}, {0.5f, 0.1f}, {0.0f, 1.0f}, {-3.0f, 1.0f}};
    for (const auto& [framing, cell] : cases) EXPECT_FLOAT_EQ(gridCellSize(framing), cell) << framing;
}

TEST(ModelViewRules, CameraRulesTable) {
    // "Back" (-90) from 170 turns the short way: 100 degrees on to 270.
    EXPECT_FLOAT_EQ(presetGoalAzimuth(170.0f, -90.0f), 270.0f);
    EXPECT_FLOAT_EQ(presetGoalAzimuth(45.0f, 90.0f), 90.0f);
    // From -170, reaching 180 the short way means turning 10 degrees back to -180.
    EXPECT_FLOAT_EQ(presetGoalAzimuth(-170.0f, 180.0f), -180.0f);

    // Elevation is clamped to plus or minus 89. For example, 80 + 30 stops at 89.
    EXPECT_FLOAT_EQ(orbitElevation(80.0f, 30.0f), 89.0f);
    EXPECT_FLOAT_EQ(orbitElevation(-80.0f, -30.0f), -89.0f);
    EXPECT_FLOAT_EQ(orbitElevation(10.0f, 5.0f), 15.0f);

    struct Wheel {
        // distance is the current camera distance, wheel the wheel steps and framing the framing
        // distance F. One step in scales 5 down to 4.25.
        float distance, wheel, framing, expected;
    };
    const Wheel wheels[] = {
        {5.0f, 1.0f, 5.0f, 4.25f},
        {0.06f, 10.0f, 5.0f, 0.05f},      // no nearer than F / 100
        {400.0f, -10.0f, 5.0f, 500.0f},   // no farther than 100 F
        {40.0f, -10.0f, 0.1f, 50.0f},     // ... but at least 50
        {0.002f, 10.0f, 0.01f, 0.001f},   // ... and at least 0.001 near
    };
    for (const Wheel& w : wheels)
        EXPECT_FLOAT_EQ(wheelDistance(w.distance, w.wheel, w.framing), w.expected) << w.distance << " " << w.wheel;

    // The distance grows as the view narrows, by height / width: 600 / 300 doubles it. It is
    // capped at five times, and a zero height leaves it unchanged.
    EXPECT_FLOAT_EQ(frameDistance(5.0f, 800, 600), 5.0f);
    EXPECT_FLOAT_EQ(frameDistance(5.0f, 300, 600), 10.0f);
    EXPECT_FLOAT_EQ(frameDistance(5.0f, 10, 600), 25.0f);  // at most five times back
    EXPECT_FLOAT_EQ(frameDistance(5.0f, 10, 0), 5.0f);
}

TEST(ModelViewRules, ClearColourTable) {
    RetroPreviewSettings settings;
    EXPECT_EQ(clearColor(settings, true), (Rgba{0xBE, 0xBE, 0xBE, 255}));
    EXPECT_EQ(clearColor(settings, false), (Rgba{0x26, 0x26, 0x26, 255}));
    settings.fog = true;
    // With fog on, the false case gets its own colour instead of the plain one.
    EXPECT_EQ(clearColor(settings, false), (Rgba{140, 153, 166, 255}));
}

TEST(ModelViewRules, Color15DitherTable) {
    struct Case {
        int channel, x, y, level;
    };
    // The level is channel plus a 4 x 4 dither offset, divided by 8 and kept within 0 to 31. For
    // example, 124 / 8 truncates to 15.
    const Case cases[] = {
        {128, 0, 0, 15},  // 128 - 4 = 124 -> 15
        {128, 1, 0, 16},  // 128 + 0
        {128, 2, 1, 16},  // 128 + 3 = 131
        {128, 4, 4, 15},  // the table repeats every 4 pixels
        {0, 0, 0, 0},     // clamped below
        {255, 2, 1, 31},  // clamped above
    };
    for (const Case& c : cases) EXPECT_EQ(color15Level(c.channel, c.x, c.y), c.level) << c.channel << " " << c.x;
}

TEST(ModelViewRules, StillSceneRendersOnce) {
    PictureCache cache;
    RenderKey key;
    key.picture = {800, 600};
    // An empty cache always asks for the first render. After that, the same key never renders
    // again.
    EXPECT_TRUE(needsRender(cache, key));
    for (int frame = 0; frame < 10; ++frame) EXPECT_FALSE(needsRender(cache, key));
    EXPECT_EQ(cache.renders, 1);

    // Each lambda changes one field of the key, and each must cause exactly one render.
    const std::function<void(RenderKey&)> changes[] = {
        [](RenderKey& k) { k.position.x += 0.001f; },
        [](RenderKey& k) { k.uploadHash = uploadHashStep(k.uploadHash, 1); },
        [](RenderKey& k) { k.materialHash ^= 1; },
        [](RenderKey& k) { k.generation += 1; },
        [](RenderKey& k) { k.picture.width += 1; },
        [](RenderKey& k) { k.settings.fogEnd = 3.0f; },
        [](RenderKey& k) { k.settings.fogColor.z = 0.0f; },
        [](RenderKey& k) { k.clear.r = 1; },
        [](RenderKey& k) { k.showGrid = !k.showGrid; },
        [](RenderKey& k) { k.poseCount += 1; },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        // Starting from cache.key, the key of the last render, means each row is measured against
        // what was drawn last, not against the first key.
        RenderKey changed = cache.key;
        changes[i](changed);
        EXPECT_TRUE(needsRender(cache, changed)) << i;
        EXPECT_FALSE(needsRender(cache, changed)) << i;
    }
    // One first render plus one for each change.
    EXPECT_EQ(cache.renders, 1 + int64_t(std::size(changes)));
}

}  // namespace

namespace {

TEST(ModelViewRules, OrbitSettlesAndThenStaysStill) {
    ModelViewRules::Orbit orbit;
    orbit.targetAzimuth = 135.0f;
    int frames = 0;
    do {
        // One 60 Hz frame per step. The 1000-frame limit stops a test whose orbit never settles.
        ModelViewRules::smoothOrbit(orbit, 1.0f / 60.0f);
        ++frames;
    } while (orbit.moving && frames < 1000);
    EXPECT_FALSE(orbit.moving);
    EXPECT_FLOAT_EQ(orbit.azimuth, 135.0f);  // snapped onto the goal
    // Settling takes under two seconds of frames.
    EXPECT_LT(frames, 120);
    // Stepping an orbit that has already settled must not set it moving again.
    ModelViewRules::smoothOrbit(orbit, 1.0f / 60.0f);
    EXPECT_FALSE(orbit.moving);
}

// The camera choice names the view it shows: a chosen preset until the
// orbit is put back to the opening view (another model opened), which the
// choice then names, whatever was chosen before.
TEST(ModelViewRules, ThePresetChoiceFollowsTheView) {
    using ModelViewRules::CameraPreset;
    ModelViewRules::Orbit orbit;
    EXPECT_EQ(orbit.preset, CameraPreset::ThreeQuarter);
    ModelViewRules::choosePreset(orbit, CameraPreset::Bottom);
    EXPECT_EQ(orbit.preset, CameraPreset::Bottom);
    // The Bottom preset aims at the elevation clamp of -89, not -90.
    EXPECT_FLOAT_EQ(orbit.targetElevation, -89.0f);
    EXPECT_FLOAT_EQ(orbit.targetAzimuth, 90.0f);
    for (int frame = 0; frame < 1000 && orbit.moving; ++frame) ModelViewRules::smoothOrbit(orbit, 1.0f / 60.0f);

    // resetOrbit sets both the current and the target angles to the opening preset, so the view
    // jumps there without animating.
    ModelViewRules::resetOrbit(orbit, Vec3{1.0f, 2.0f, 3.0f}, 7.0f);
    EXPECT_EQ(orbit.preset, ModelViewRules::openingPreset);
    const ModelViewRules::PresetAngles opening = ModelViewRules::presetAngles(ModelViewRules::openingPreset);
    EXPECT_FLOAT_EQ(orbit.azimuth, opening.azimuth);
    EXPECT_FLOAT_EQ(orbit.elevation, opening.elevation);
    EXPECT_FLOAT_EQ(orbit.targetElevation, opening.elevation);
    EXPECT_FLOAT_EQ(opening.azimuth, 45.0f);
    EXPECT_FLOAT_EQ(opening.elevation, 30.0f);
}

TEST(ModelViewRules, OrthographicCameraStepsBackByTheFraming) {
    ModelViewRules::Orbit orbit;
    orbit.framingDistance = 5.0f;
    orbit.ortho = true;
    // At azimuth 0 and elevation 0 the camera lies along +x. In orthographic mode it sits at 3 +
    // framing 5 = 8, and the 3.0 passes through as fovy.
    const ModelViewRules::CameraPose pose = ModelViewRules::orbitCamera(orbit, 0.0f, 0.0f, 3.0f, Vec3{});
    EXPECT_FLOAT_EQ(pose.position.x, 8.0f);
    EXPECT_FLOAT_EQ(pose.fovy, 3.0f);
    orbit.ortho = false;
    // In perspective, elevation 90 places the camera straight above at the given distance of 3,
    // with no framing added.
    EXPECT_FLOAT_EQ(ModelViewRules::orbitCamera(orbit, 0.0f, 90.0f, 3.0f, Vec3{}).position.y, 3.0f);
}

}  // namespace
