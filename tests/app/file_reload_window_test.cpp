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

}  // namespace

TEST(FileReloadWindow, RewritingTheOpenPngShowsTheNewPixels) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    const std::filesystem::path image = temp / "art.png";
    TestSupport::Environment env = TestSupport::windowEnvironment(temp / "data");
    for (auto& [name, value] : env)
        if (name == "LD_PRELOAD") name = "PROGRAM_PRELOAD";
    env.emplace_back("QUORVEL_EXIT_AFTER_FRAMES", "100000");
    env.emplace_back("PROGRAM", QUORVEL_BINARY);
    env.emplace_back("OUT", temp.path().string());
    env.emplace_back("IMAGE", image.string());
    env.emplace_back("SHOTS", (temp / "data" / "screenshots").string());
    env.emplace_back("QUORVEL_I18N_LOG", (temp / "texts.log").string());
    env.emplace_back("QUORVEL_FRAME_LOG", (temp / "frames.log").string());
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
