// The 3D view in the real program on a display of its own: a generated
// textured cube opens, is drawn textured over the grid, its texture shows in
// the image view, the Budget Estimate window shows, and a still model lets the idle
// throttle slow the frames down; a skinned cube's clip plays and pauses.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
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
    std::string err;
};

// Opens `model` at 1920 x 1080; `frames` bounds the run, or, when 0, the
// run is stopped after `seconds` with no bound (idle throttling on).
Capture runWithModel(const TestSupport::TempFolder& temp, const std::filesystem::path& model, int frames,
                     double seconds) {
    const std::filesystem::path data = temp / "data";
    std::filesystem::create_directories(data);
    TestSupport::writeBytes(data / "settings.json",
                            "{\"window\": {\"width\": 1920, \"height\": 1080}, \"ui\": {\"layoutVersion\": 2, \"panels\": {\"budget\": true}}}");
    TestSupport::Environment env = TestSupport::windowEnvironment(data);
    for (auto& [name, value] : env)
        if (name == "LD_PRELOAD") name = "PROGRAM_PRELOAD";
    if (frames > 0) env.emplace_back("QUORVEL_EXIT_AFTER_FRAMES", std::to_string(frames));
    env.emplace_back("QUORVEL_FRAME_LOG", (temp / "frames.log").string());
    env.emplace_back("PROGRAM", QUORVEL_BINARY);
    env.emplace_back("MODEL", model.string());
    env.emplace_back("OUT", temp.path().string());
    env.emplace_back("SECONDS_TO_RUN", std::to_string(seconds));
    const char* script = R"(
        LD_PRELOAD="$PROGRAM_PRELOAD" "$PROGRAM" "$MODEL" 2>"$OUT/err.txt" & pid=$!
        # The title names the model once it is committed; a loaded machine
        # takes a while, so wait for that rather than for time alone.
        name=$(basename "$MODEL" | sed 's/\./\\./g')
        for i in $(seq 300); do xdotool search --name "^$name - Quorvel Mosaicor" >/dev/null 2>&1 && break; sleep 0.1; done
        sleep "$SECONDS_TO_RUN"
        xwd -root -silent >"$OUT/root.xwd"
        if [ -n "$QUORVEL_EXIT_AFTER_FRAMES" ]; then wait $pid; status=$?; else kill $pid; wait $pid; status=0; fi
        convert "xwd:$OUT/root.xwd" "png:$OUT/root.png"
        exit $status)";
    const TestSupport::ProgramRun run = TestSupport::runProgram(
        "/usr/bin/xvfb-run", {"-a", "-s", "-screen 0 1920x1080x24", "bash", "-c", script}, {}, env);
    Capture capture;
    capture.exitCode = run.exitCode;
    capture.err = run.err + TestSupport::readBytes(temp / "err.txt");
    const std::string bytes = TestSupport::readBytes(temp / "root.png");
    capture.png = TestSupport::decodePng(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    return capture;
}

Capture runWithCube(const TestSupport::TempFolder& temp, int frames, double seconds) {
    TexturedCube::write(temp / "cube.glb");
    return runWithModel(temp, temp / "cube.glb", frames, seconds);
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
    const Capture capture = runWithCube(temp, 240, 2.5);
    ASSERT_EQ(capture.exitCode, 0) << capture.err;
    ASSERT_TRUE(capture.png.ok) << capture.png.error;
    // One texture: no Textures column, so the 3D column is x 0..864: the
    // cube's colours around its centre.
    EXPECT_GT(cubePixels(capture.png, 230, 350, 630, 750), 2000);
    EXPECT_EQ(cubePixels(capture.png, 0, 0, 60, 1040), 0) << "no Textures column";
    // Its texture in the image view beside it.
    EXPECT_GT(cubePixels(capture.png, 870, 100, 1595, 1040), 2000);
    std::filesystem::copy_file(temp / "root.png", std::filesystem::temp_directory_path() / "quorvel_model_view.png",
                               std::filesystem::copy_options::overwrite_existing);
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

    const Capture capture = runWithModel(temp, temp / "panels.gltf", 240, 2.5);
    ASSERT_EQ(capture.exitCode, 0) << capture.err;
    ASSERT_TRUE(capture.png.ok) << capture.png.error;
    std::filesystem::copy_file(temp / "root.png", std::filesystem::temp_directory_path() / "quorvel_texture_layouts.png",
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(capture.err.find("Skipping"), std::string::npos) << capture.err;
    // The 3D column, below its toolbar.
    const uint32_t x0 = 230, y0 = 110, x1 = 960, y1 = 1040;
    const auto mix = [](int a, int b) { return a > 90 && a < 170 && b > 90 && b < 170; };
    const int purple = countPixels(capture.png, x0, y0, x1, y1, [&](const uint8_t* p) {
        return mix(p[0], p[2]) && p[1] < 60;
    });
    const int olive = countPixels(capture.png, x0, y0, x1, y1, [&](const uint8_t* p) {
        return mix(p[0], p[1]) && p[2] < 60;
    });
    const int pure = countPixels(capture.png, x0, y0, x1, y1, [](const uint8_t* p) {
        return (p[0] > 200 && p[2] > 200 && p[1] < 60) || (p[0] > 200 && p[1] < 60) || (p[1] > 200 && p[0] < 60);
    });
    EXPECT_GT(purple, 2000) << "the RGB PNG panel, processed";
    EXPECT_GT(olive, 2000) << "the JPEG panel, processed";
    EXPECT_LT(pure, 200) << "no unprocessed stripes";
}

// Opens `model` at 1920 x 1080 with the Budget window open, then runs
// `steps` (shell lines that may call shot NAME and click X Y) and stops the
// program. Screenshots land in the temporary folder as NAME.png.
int runScripted(const TestSupport::TempFolder& temp, const std::filesystem::path& model, const std::string& steps,
                std::string& err) {
    const std::filesystem::path data = temp / "data";
    std::filesystem::create_directories(data);
    TestSupport::writeBytes(data / "settings.json",
                            "{\"window\": {\"width\": 1920, \"height\": 1080}, \"ui\": {\"layoutVersion\": 2, \"panels\": {\"budget\": true}}}");
    TestSupport::Environment env = TestSupport::windowEnvironment(data);
    for (auto& [name, value] : env)
        if (name == "LD_PRELOAD") name = "PROGRAM_PRELOAD";
    env.emplace_back("PROGRAM", QUORVEL_BINARY);
    env.emplace_back("MODEL", model.string());
    env.emplace_back("OUT", temp.path().string());
    env.emplace_back("QUORVEL_I18N_LOG", (temp / "texts.log").string());
    const std::string script = R"(
        shot() { xwd -root -silent >"$OUT/$1.xwd" && convert "xwd:$OUT/$1.xwd" "png:$OUT/$1.png"; }
        # Each step gets frames to see it; the pointer then goes to the status
        # bar's corner so no tooltip covers the view.
        click() {
            xdotool mousemove "$1" "$2"; sleep 0.3
            xdotool mousedown 1; sleep 0.2; xdotool mouseup 1; sleep 0.2
            xdotool mousemove 1900 1070
        }
        LD_PRELOAD="$PROGRAM_PRELOAD" "$PROGRAM" "$MODEL" 2>"$OUT/err.txt" & pid=$!
        name=$(basename "$MODEL" | sed 's/\./\\./g')
        for i in $(seq 300); do xdotool search --name "^$name - Quorvel Mosaicor" >/dev/null 2>&1 && break; sleep 0.1; done
        sleep 1.5
        )" + steps + R"(
        kill $pid; wait $pid
        exit 0)";
    const TestSupport::ProgramRun run = TestSupport::runProgram(
        "/usr/bin/xvfb-run", {"-a", "-s", "-screen 0 1920x1080x24", "bash", "-c", script}, {}, env);
    err = run.err + TestSupport::readBytes(temp / "err.txt");
    return run.exitCode;
}

TestSupport::DecodedPng shotNamed(const TestSupport::TempFolder& temp, const std::string& name) {
    const std::string bytes = TestSupport::readBytes(temp / (name + ".png"));
    if (const char* keep = std::getenv("QUORVEL_KEEP_SHOTS"))
        TestSupport::writeBytes(std::filesystem::path(keep) / ("model-view-" + name + ".png"), bytes);
    return TestSupport::decodePng(std::vector<uint8_t>(bytes.begin(), bytes.end()));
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
    std::string err;
    // Play (then Pause) sits at (172, 78): in the clip bar under the 3D
    // column's toolbar, the column at the left edge (one texture: no
    // Textures column).
    const int exitCode = runScripted(temp, temp / "spin.glb", R"(
        shot rest
        click 172 78; sleep 0.6; shot playing1; sleep 0.45; shot playing2
        click 172 78; sleep 0.6; shot paused1; sleep 0.6; shot paused2
    )", err);
    ASSERT_EQ(exitCode, 0) << err;
    const auto rest = shotNamed(temp, "rest"), playing1 = shotNamed(temp, "playing1"),
               playing2 = shotNamed(temp, "playing2"), paused1 = shotNamed(temp, "paused1"),
               paused2 = shotNamed(temp, "paused2");
    for (const auto* png : {&rest, &playing1, &playing2, &paused1, &paused2}) ASSERT_TRUE(png->ok) << png->error;
    // The 3D column, below its toolbar and clip bar.
    const uint32_t x0 = 10, y0 = 110, x1 = 855, y1 = 1040;
    EXPECT_GT(changedPixels(rest, playing1, x0, y0, x1, y1), 2000) << "Play starts the clip";
    EXPECT_GT(changedPixels(playing1, playing2, x0, y0, x1, y1), 2000) << "the clip moves on while playing";
    EXPECT_EQ(changedPixels(paused1, paused2, x0, y0, x1, y1), 0) << "Pause holds the pose";
    EXPECT_GT(changedPixels(rest, paused2, x0, y0, x1, y1), 2000) << "the paused pose is not the rest pose";
    // The Budget Estimate window opened from the settings was drawn open.
    const std::string texts = TestSupport::readBytes(temp / "texts.log");
    EXPECT_NE(texts.find("\"Target: PS1\""), std::string::npos);
    EXPECT_NE(texts.find("\"VRAM %.0f / %.0f KB (framebuffer %.0f KB)\""), std::string::npos);
}

TEST(ModelViewWindow, StillModelLetsTheIdleThrottleEngage) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    Capture capture = runWithCube(temp, 0, 4.0);
    // A program that drew no frame at all did not get its display on a
    // crowded machine (its own error says so); one more start tells that
    // apart from a program that never draws.
    if (capture.exitCode == 0 && TestSupport::readBytes(temp / "frames.log").empty()) {
        std::cerr << "no frame drawn; once more. The first run said: " << capture.err << "\n";
        capture = runWithCube(temp, 0, 4.0);
    }
    ASSERT_EQ(capture.exitCode, 0) << capture.err;
    std::ifstream log(temp / "frames.log");
    double start = 0.0, milliseconds = 0.0, previous = -1.0, longestGap = 0.0;
    int frames = 0;
    while (log >> start >> milliseconds) {
        if (previous >= 0.0) longestGap = std::max(longestGap, start - previous);
        previous = start;
        ++frames;
    }
    ASSERT_GT(frames, 3) << capture.err;
    EXPECT_GE(longestGap, 0.2) << frames << " frames";
}

}  // namespace
