// The 3D view in the real program on a display of its own: a generated
// textured cube opens, is drawn textured over the grid, its texture shows in
// the image view, the Budget Estimate window shows, and a still model lets the idle
// throttle slow the frames down; a skinned cube's clip plays and pauses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../app/textured_cube.h"
#include "models/model_fixtures.h"
#include "support/png_decode.h"
#include "support/temp_folder.h"
#include "support/test_images.h"
#include "support/texture_layouts.h"
#include "support/window_run.h"

namespace {

struct Capture {
    TestSupport::DecodedPng png;
    int exitCode = -1;
    std::string log;
};

// The settings every run starts with: the window at 1920 x 1080 and the
// Budget Estimate window open.
TestSupport::WindowScript modelScript(const TestSupport::TempFolder& temp, const std::filesystem::path& model) {
    const std::filesystem::path data = temp / "data";
    std::filesystem::create_directories(data);
    TestSupport::writeBytes(data / "settings.json",
                            "{\"window\": {\"width\": 1920, \"height\": 1080}, \"ui\": {\"layoutVersion\": 2, \"panels\": {\"budget\": true}}}");
    TestSupport::WindowScript script;
    script.environment = {{"MODEL", model.string()}};
    return script;
}

// Opens `model` and takes a screenshot (root.png) once `shows` holds for
// one, then quits as a user would.
Capture showModel(const TestSupport::TempFolder& temp, const std::filesystem::path& model,
                  std::function<bool(const TestSupport::DecodedPng&)> shows) {
    TestSupport::WindowScript script = modelScript(temp, model);
    script.shows = [&](const std::string&, const TestSupport::DecodedPng& shot) { return shot.ok && shows(shot); };
    script.lines = R"(
        launch "$MODEL"
        # The title names the model once it is committed.
        await_title "^$(basename "$MODEL" | sed 's/\./\\./g') - Quorvel Mosaicor" || fail "the model never opened"
        await_shot root || fail "the model never showed as expected"
        xdotool mousemove 1900 1070
        quit || fail "Ctrl+Q did not quit"
        wait $pid)";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    Capture capture;
    capture.exitCode = run.exitCode;
    capture.log = run.log;
    capture.png = TestSupport::readPngFile(temp / "root.png");
    return capture;
}

// Pixels in the box whose colour is near the cube's red or blue.
int cubePixels(const TestSupport::DecodedPng& png, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    int count = 0;
    for (uint32_t y = y0; y < y1 && y < png.height; ++y)
        for (uint32_t x = x0; x < x1 && x < png.width; ++x) {
            const uint8_t* p = &png.rgba[(size_t(y) * png.width + x) * 4];
            const bool red = p[0] > 150 && p[1] < 110 && p[2] < 110;
            const bool blue = p[2] > 150 && p[0] < 110;
            count += red || blue;
        }
    return count;
}

TEST(ModelViewWindow, TexturedCubeOverTheGridWithItsTextureShown) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    TexturedCube::write(temp / "cube.glb");
    // One texture: no Textures column, so the 3D column is x 0..864: the
    // cube's colours around its centre; its texture in the image view beside
    // it.
    const auto cube = [](const TestSupport::DecodedPng& png) { return cubePixels(png, 230, 350, 630, 750); };
    const auto texture = [](const TestSupport::DecodedPng& png) { return cubePixels(png, 870, 100, 1595, 1040); };
    const Capture capture = showModel(temp, temp / "cube.glb", [&](const TestSupport::DecodedPng& png) {
        return cube(png) > 2000 && texture(png) > 2000;
    });
    ASSERT_EQ(capture.exitCode, 0) << capture.log;
    ASSERT_TRUE(capture.png.ok) << capture.png.error;
    TestSupport::keepShot(temp / "root.png", "model-view");
    EXPECT_GT(cube(capture.png), 2000);
    EXPECT_EQ(cubePixels(capture.png, 0, 0, 60, 1040), 0) << "no Textures column";
    EXPECT_GT(texture(capture.png), 2000);
}

// Pixels in the box for which `near` holds.
template <typename Near>
int countPixels(const TestSupport::DecodedPng& png, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, Near near) {
    int count = 0;
    for (uint32_t y = y0; y < y1 && y < png.height; ++y)
        for (uint32_t x = x0; x < x1 && x < png.width; ++x) count += near(&png.rgba[(size_t(y) * png.width + x) * 4]);
    return count;
}

// Two panels side by side, one with an RGB PNG, one with a JPEG, both of
// one-pixel stripes, each panel showing a corner of 32 x 32 texels so that
// a texel covers several screen pixels: processed at the automatic pixel
// size 2 each turns into one flat mix (purple, olive), where the file's own
// pixels would show as stripes of pure colour.
TEST(ModelViewWindow, RgbPngAndJpegTexturesShowProcessedOnTheModel) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    using TextureLayouts::Layout;
    const TestImage checker = TestImages::fromFunction(256, 256, [](int x, int y) {
        return (x + y) % 2 ? Color{230, 20, 230, 255} : Color{20, 20, 20, 255};
    });
    const TestImage stripes = TestImages::fromFunction(256, 256, [](int x, int) {
        return x % 2 ? Color{235, 20, 20, 255} : Color{20, 235, 20, 255};
    });
    ModelFixtures::writeFile(temp / "checker.png", TextureLayouts::encode(Layout::RgbPng, checker));
    ModelFixtures::writeFile(temp / "stripes.jpg", TextureLayouts::encode(Layout::BaselineJpeg, stripes));
    ModelFixtures::GltfBuilder b;
    nlohmann::json primitives = nlohmann::json::array();
    const char* images[] = {"checker.png", "stripes.jpg"};
    for (int panel = 0; panel < 2; ++panel) {
        const float x = float(panel) * 1.1f;
        const int texture = b.addUriTexture(images[panel]);
        const int material = b.addMaterial({{"name", images[panel]},
                                            {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", texture}}}}}});
        primitives.push_back({{"attributes",
                               {{"POSITION", b.addFloats({x, 0, 0, x + 1, 0, 0, x + 1, 1, 0, x, 1, 0}, "VEC3")},
                                {"TEXCOORD_0", b.addFloats({0, 0.125f, 0.125f, 0.125f, 0.125f, 0, 0, 0}, "VEC2")}}},
                              {"indices", b.addU16({0, 1, 2, 0, 2, 3})},
                              {"material", material}});
    }
    b.addNode({{"mesh", b.addMesh(primitives)}});
    ModelFixtures::writeFile(temp / "panels.bin", b.binBytes());
    ModelFixtures::writeFile(temp / "panels.gltf", b.gltf("panels.bin"));

    // The 3D column, below its toolbar.
    const uint32_t x0 = 230, y0 = 110, x1 = 960, y1 = 1040;
    const auto mix = [](int a, int b) { return a > 90 && a < 170 && b > 90 && b < 170; };
    const auto purple = [&](const TestSupport::DecodedPng& png) {
        return countPixels(png, x0, y0, x1, y1, [&](const uint8_t* p) { return mix(p[0], p[2]) && p[1] < 60; });
    };
    const auto olive = [&](const TestSupport::DecodedPng& png) {
        return countPixels(png, x0, y0, x1, y1, [&](const uint8_t* p) { return mix(p[0], p[1]) && p[2] < 60; });
    };
    const auto pure = [&](const TestSupport::DecodedPng& png) {
        return countPixels(png, x0, y0, x1, y1, [](const uint8_t* p) {
            return (p[0] > 200 && p[2] > 200 && p[1] < 60) || (p[0] > 200 && p[1] < 60) || (p[1] > 200 && p[0] < 60);
        });
    };
    const Capture capture = showModel(temp, temp / "panels.gltf", [&](const TestSupport::DecodedPng& png) {
        return purple(png) > 2000 && olive(png) > 2000 && pure(png) < 200;
    });
    ASSERT_EQ(capture.exitCode, 0) << capture.log;
    ASSERT_TRUE(capture.png.ok) << capture.png.error;
    TestSupport::keepShot(temp / "root.png", "texture-layouts");
    EXPECT_EQ(capture.log.find("Skipping"), std::string::npos) << capture.log;
    EXPECT_GT(purple(capture.png), 2000) << "the RGB PNG panel, processed";
    EXPECT_GT(olive(capture.png), 2000) << "the JPEG panel, processed";
    EXPECT_LT(pure(capture.png), 200) << "no unprocessed stripes";
}

TestSupport::DecodedPng shotNamed(const TestSupport::TempFolder& temp, const std::string& name) {
    TestSupport::keepShot(temp / (name + ".png"), "model-view-" + name);
    return TestSupport::readPngFile(temp / (name + ".png"));
}

// Pixels that differ between two screenshots inside the box.
int changedPixels(const TestSupport::DecodedPng& a, const TestSupport::DecodedPng& b, uint32_t x0, uint32_t y0,
                  uint32_t x1, uint32_t y1) {
    int count = 0;
    for (uint32_t y = y0; y < y1 && y < a.height && y < b.height; ++y)
        for (uint32_t x = x0; x < x1 && x < a.width && x < b.width; ++x) {
            const size_t at = (size_t(y) * a.width + x) * 4;
            count += a.rgba[at] != b.rgba[at] || a.rgba[at + 1] != b.rgba[at + 1] || a.rgba[at + 2] != b.rgba[at + 2];
        }
    return count;
}

TEST(ModelViewWindow, SkinnedClipPlaysAndPauseHoldsStill) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    ModelFixtures::writeFile(temp / "spin.glb", TexturedCube::spinningGlbBytes());
    TestSupport::WindowScript script = modelScript(temp, temp / "spin.glb");
    script.environment.emplace_back("QUORVEL_I18N_LOG", (temp / "texts.log").string());
    // The 3D column, below its toolbar and clip bar.
    const uint32_t x0 = 10, y0 = 110, x1 = 855, y1 = 1040;
    // Each shot the script waits for: the cube drawn, then each pose unlike
    // the one before it. The clip turns the cube a quarter turn each half
    // second, which looks the same, so poses are compared as they come
    // rather than at set times.
    std::map<std::string, TestSupport::DecodedPng> seen;
    script.shows = [&](const std::string& name, const TestSupport::DecodedPng& shot) {
        if (!shot.ok) return false;
        seen[name] = shot;
        if (name == "rest") return cubePixels(shot, x0, y0, x1, y1) > 2000;
        const std::string unlike = name == "playing1" ? "rest" : name == "playing2" ? "playing1" : "rest";
        return changedPixels(seen[unlike], shot, x0, y0, x1, y1) > 2000;
    };
    // Play (then Pause) sits at (172, 78): in the clip bar under the 3D
    // column's toolbar, the column at the left edge (one texture: no
    // Textures column). After a click the pointer goes to the status bar's
    // corner so no tooltip covers the view.
    script.lines = R"(
        toggle() { click 172 78 && xdotool mousemove 1900 1070 && await_frames 3; }
        # Paused away from the rest pose; when the pause lands on a quarter
        # turn, play on a little and pause again.
        pause_away() {
            toggle && await_drawn 0.3 && shows paused1 && return 0
            toggle && await_drawn 0.2
            return 1
        }
        launch "$MODEL"
        await_title '^spin\.glb - Quorvel Mosaicor' || fail "the model never opened"
        await_shot rest || fail "the cube never showed"
        toggle || fail "no frames"
        await_shot playing1 || fail "Play did not start the clip"
        await_shot playing2 || fail "the clip did not move on"
        await pause_away || fail "no pause away from the rest pose"
        await_drawn 0.6 || fail "no frames"
        shot paused2
        stop)";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const auto rest = shotNamed(temp, "rest"), playing1 = shotNamed(temp, "playing1"),
               playing2 = shotNamed(temp, "playing2"), paused1 = shotNamed(temp, "paused1"),
               paused2 = shotNamed(temp, "paused2");
    for (const auto* png : {&rest, &playing1, &playing2, &paused1, &paused2}) ASSERT_TRUE(png->ok) << png->error;
    EXPECT_GT(changedPixels(rest, playing1, x0, y0, x1, y1), 2000) << "Play starts the clip";
    EXPECT_GT(changedPixels(playing1, playing2, x0, y0, x1, y1), 2000) << "the clip moves on while playing";
    EXPECT_EQ(changedPixels(paused1, paused2, x0, y0, x1, y1), 0) << "Pause holds the pose";
    EXPECT_GT(changedPixels(rest, paused2, x0, y0, x1, y1), 2000) << "the paused pose is not the rest pose";
    // The Budget Estimate window opened from the settings was drawn open.
    const std::string texts = TestSupport::readBytes(temp / "texts.log");
    EXPECT_NE(texts.find("\"Target: PS1\""), std::string::npos);
    EXPECT_NE(texts.find("\"VRAM %.0f / %.0f KiB (framebuffer %.0f KiB)\""), std::string::npos);
}

// Left alone, a still model lets the idle throttle wait for input between
// frames: once the model is shown, the frame log shows a gap of at least
// 0.2 s (the first frames, slow as they are, do not count).
TEST(ModelViewWindow, StillModelLetsTheIdleThrottleEngage) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    TexturedCube::write(temp / "cube.glb");
    TestSupport::WindowScript script = modelScript(temp, temp / "cube.glb");
    // No frame bound: the throttle is on.
    script.environment.clear();
    script.environment.emplace_back("MODEL", (temp / "cube.glb").string());
    script.lines = R"sh(
        # A gap of 0.2 s or more between frames after the first $1.
        throttled_after() {
            awk -v first="$1" 'NR > first + 1 && $1 - last >= 0.2 { found = 1 } { last = $1 } END { exit !found }' \
                "$QUORVEL_FRAME_LOG"
        }
        launch "$MODEL"
        await_title '^cube\.glb - Quorvel Mosaicor' || fail "the model never opened"
        await_frames 10 || fail "no frames"
        shown=$(frames)
        echo "$shown" >"$OUT/shown.txt"
        await throttled_after "$shown" || fail "no gap between frames"
        await frames_reach $((shown + 4)) || fail "no frames"
        stop)sh";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const int shown = std::atoi(TestSupport::readBytes(temp / "shown.txt").c_str());
    ASSERT_GT(shown, 0) << run.log;
    std::ifstream log(temp / "frames.log");
    double start = 0.0, milliseconds = 0.0, previous = -1.0, longestGap = 0.0;
    int frames = 0;
    for (int line = 1; log >> start >> milliseconds; ++line) {
        if (line <= shown) continue;
        if (previous >= 0.0) longestGap = std::max(longestGap, start - previous);
        previous = start;
        ++frames;
    }
    ASSERT_GT(frames, 3) << run.log;
    EXPECT_GE(longestGap, 0.2) << frames << " frames";
}

}  // namespace
