// The open file rewritten by another program while the window runs: the
// watch notices, reloads quietly and the view shows the new pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "support/png_decode.h"
#include "support/temp_folder.h"
#include "support/window_run.h"

namespace {

TestSupport::DecodedPng readPng(const std::filesystem::path& path) {
    const std::string bytes = TestSupport::readBytes(path);
    return TestSupport::decodePng(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// Pixels close to the colour, anywhere in the shot.
int countNear(const TestSupport::DecodedPng& png, int r, int g, int b) {
    int count = 0;
    for (size_t i = 0; i + 3 < png.rgba.size(); i += 4)
        if (std::abs(png.rgba[i] - r) < 12 && std::abs(png.rgba[i + 1] - g) < 12 && std::abs(png.rgba[i + 2] - b) < 12)
            ++count;
    return count;
}

// Mean x of the pixels close to the colour; -1 when there are none.
double meanXNear(const TestSupport::DecodedPng& png, int r, int g, int b) {
    double sum = 0.0;
    int count = 0;
    for (size_t i = 0; i + 3 < png.rgba.size(); i += 4)
        if (std::abs(png.rgba[i] - r) < 12 && std::abs(png.rgba[i + 1] - g) < 12 && std::abs(png.rgba[i + 2] - b) < 12) {
            sum += double((i / 4) % png.width);
            ++count;
        }
    return count ? sum / count : -1.0;
}

// What the scripts below see: the program, its user data, the image the
// document opens, the screenshot folder and the logs.
TestSupport::Environment scriptEnvironment(const TestSupport::TempFolder& temp) {
    TestSupport::Environment env = TestSupport::windowEnvironment(temp / "data");
    for (auto& [name, value] : env)
        if (name == "LD_PRELOAD") name = "PROGRAM_PRELOAD";
    env.emplace_back("QUORVEL_EXIT_AFTER_FRAMES", "100000");
    env.emplace_back("PROGRAM", QUORVEL_BINARY);
    env.emplace_back("OUT", temp.path().string());
    env.emplace_back("IMAGE", (temp / "art.png").string());
    env.emplace_back("SHOTS", (temp / "data" / "screenshots").string());
    env.emplace_back("QUORVEL_I18N_LOG", (temp / "texts.log").string());
    env.emplace_back("QUORVEL_FRAME_LOG", (temp / "frames.log").string());
    return env;
}

}  // namespace

TEST(FileReloadWindow, RewritingTheOpenPngShowsTheNewPixels) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    const TestSupport::Environment env = scriptEnvironment(temp);
    // Each step waits for what it needs, however slow the build: frames
    // drawn, then each screenshot written; the run is then ended.
    const char* script = R"(
        convert -size 64x64 xc:'rgb(220,30,30)' "png32:$IMAGE"
        LD_PRELOAD="$PROGRAM_PRELOAD" "$PROGRAM" "$IMAGE" 2>"$OUT/err.txt" & pid=$!
        for i in $(seq 600); do [ -f "$OUT/frames.log" ] && [ $(wc -l <"$OUT/frames.log") -ge 10 ] && break; sleep 0.1; done
        sleep 2
        xdotool mousemove 1000 400 key F12
        for i in $(seq 300); do [ -f "$SHOTS/screenshot000.png" ] && break; sleep 0.1; done
        convert -size 64x64 xc:'rgb(30,40,220)' "png32:$IMAGE.tmp" && mv "$IMAGE.tmp" "$IMAGE"
        sleep 4
        xdotool mousemove 1000 410 key F12
        for i in $(seq 300); do [ -f "$SHOTS/screenshot001.png" ] && break; sleep 0.1; done
        sleep 0.5
        kill $pid; wait $pid; true)";
    const TestSupport::ProgramRun run = TestSupport::runProgram(
        "/usr/bin/xvfb-run", {"-a", "-s", "-screen 0 1920x1080x24", "bash", "-c", script}, {}, env);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto shots = temp / "data" / "screenshots";
    const TestSupport::DecodedPng before = readPng(shots / "screenshot000.png");
    const TestSupport::DecodedPng after = readPng(shots / "screenshot001.png");
    ASSERT_TRUE(before.ok && after.ok) << TestSupport::readBytes(temp / "err.txt");
    EXPECT_GT(countNear(before, 220, 30, 30), 1000);
    EXPECT_EQ(countNear(before, 30, 40, 220), 0);
    EXPECT_GT(countNear(after, 30, 40, 220), 1000);
    EXPECT_EQ(countNear(after, 220, 30, 30), 0);
    EXPECT_NE(TestSupport::readBytes(temp / "texts.log").find("Reimported %s."), std::string::npos);
}

TEST(FileReloadWindow, AnImageEditIsMadeAgainOnTheRewrittenFile) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    const TestSupport::Environment env = scriptEnvironment(temp);
    // The project flips the image; the rewritten file must come out flipped
    // too: before, blue left of red; after, yellow left of green.
    const char* script = R"(
        convert -size 32x64 xc:'rgb(220,30,30)' -size 32x64 xc:'rgb(30,40,220)' +append "png32:$IMAGE"
        printf '%s' '{"version":3,"asset":{"path":"art.png"},"textures":[{"key":"standalone:art.png","name":"art.png","sourceEdits":[{"op":"flipHorizontal"}]}]}' >"$OUT/art.quorvel"
        LD_PRELOAD="$PROGRAM_PRELOAD" "$PROGRAM" "$OUT/art.quorvel" 2>"$OUT/err.txt" & pid=$!
        for i in $(seq 600); do [ -f "$OUT/frames.log" ] && [ $(wc -l <"$OUT/frames.log") -ge 10 ] && break; sleep 0.1; done
        sleep 2
        xdotool mousemove 1000 400 key F12
        for i in $(seq 300); do [ -f "$SHOTS/screenshot000.png" ] && break; sleep 0.1; done
        convert -size 32x64 xc:'rgb(20,200,40)' -size 32x64 xc:'rgb(230,220,10)' +append "png32:$IMAGE.tmp" && mv "$IMAGE.tmp" "$IMAGE"
        sleep 4
        xdotool mousemove 1000 410 key F12
        for i in $(seq 300); do [ -f "$SHOTS/screenshot001.png" ] && break; sleep 0.1; done
        sleep 0.5
        kill $pid; wait $pid; true)";
    const TestSupport::ProgramRun run = TestSupport::runProgram(
        "/usr/bin/xvfb-run", {"-a", "-s", "-screen 0 1920x1080x24", "bash", "-c", script}, {}, env);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto shots = temp / "data" / "screenshots";
    const TestSupport::DecodedPng before = readPng(shots / "screenshot000.png");
    const TestSupport::DecodedPng after = readPng(shots / "screenshot001.png");
    ASSERT_TRUE(before.ok && after.ok) << TestSupport::readBytes(temp / "err.txt");
    const double blue = meanXNear(before, 30, 40, 220), red = meanXNear(before, 220, 30, 30);
    ASSERT_GE(blue, 0.0);
    ASSERT_GE(red, 0.0);
    EXPECT_LT(blue, red);
    const double yellow = meanXNear(after, 230, 220, 10), green = meanXNear(after, 20, 200, 40);
    ASSERT_GE(yellow, 0.0);
    ASSERT_GE(green, 0.0);
    EXPECT_LT(yellow, green);
    EXPECT_EQ(countNear(after, 220, 30, 30), 0);
    EXPECT_NE(TestSupport::readBytes(temp / "texts.log").find("Reimported %s."), std::string::npos);
}
