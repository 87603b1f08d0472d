// Full Screen (F11) on the real program: the window covers the screen, and
// the second press puts it back where it was, at the size it had.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>

#include "support/temp_folder.h"
#include "support/window_run.h"

namespace {

// xdotool's "getwindowgeometry --shell" lines as numbers.
std::map<std::string, int> geometry(const std::string& text) {
    std::map<std::string, int> values;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos) values[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
    }
    return values;
}

}  // namespace

TEST(FullScreenWindow, F11CoversTheScreenAndTheSecondPressRestoresTheWindow) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    TestSupport::Environment env = TestSupport::windowEnvironment(temp / "data");
    for (auto& [name, value] : env)
        if (name == "LD_PRELOAD") name = "PROGRAM_PRELOAD";
    env.emplace_back("QUORVEL_EXIT_AFTER_FRAMES", "100000");
    env.emplace_back("PROGRAM", QUORVEL_BINARY);
    env.emplace_back("OUT", temp.path().string());
    env.emplace_back("DATA", (temp / "data").string());
    env.emplace_back("QUORVEL_FRAME_LOG", (temp / "frames.log").string());
    const char* script = R"(
        mkdir -p "$DATA"
        printf '%s' '{"window":{"width":1000,"height":700,"hasPosition":true,"x":120,"y":90}}' >"$DATA/settings.json"
        LD_PRELOAD="$PROGRAM_PRELOAD" "$PROGRAM" 2>"$OUT/err.txt" & pid=$!
        for i in $(seq 600); do [ -f "$OUT/frames.log" ] && [ $(wc -l <"$OUT/frames.log") -ge 10 ] && break; sleep 0.1; done
        sleep 1
        wid=$(xdotool search --name "Quorvel Mosaicor" | head -1)
        xdotool getwindowgeometry --shell "$wid" >"$OUT/windowed.txt"
        xdotool mousemove 500 400 key F11
        sleep 2
        xdotool getwindowgeometry --shell "$wid" >"$OUT/full.txt"
        xdotool mousemove 500 410 key F11
        sleep 2
        xdotool getwindowgeometry --shell "$wid" >"$OUT/restored.txt"
        kill $pid; wait $pid; true)";
    const TestSupport::ProgramRun run = TestSupport::runProgram(
        "/usr/bin/xvfb-run", {"-a", "-s", "-screen 0 1920x1080x24", "bash", "-c", script}, {}, env);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto windowed = geometry(TestSupport::readBytes(temp / "windowed.txt"));
    const auto full = geometry(TestSupport::readBytes(temp / "full.txt"));
    const auto restored = geometry(TestSupport::readBytes(temp / "restored.txt"));
    ASSERT_EQ(windowed.count("WIDTH"), 1u) << TestSupport::readBytes(temp / "err.txt");
    EXPECT_EQ(windowed.at("WIDTH"), 1000);
    EXPECT_EQ(windowed.at("HEIGHT"), 700);
    ASSERT_EQ(full.count("WIDTH"), 1u);
    EXPECT_EQ(full.at("X"), 0);
    EXPECT_EQ(full.at("Y"), 0);
    EXPECT_EQ(full.at("WIDTH"), 1920);
    EXPECT_EQ(full.at("HEIGHT"), 1080);
    ASSERT_EQ(restored.count("WIDTH"), 1u);
    EXPECT_EQ(restored.at("X"), windowed.at("X"));
    EXPECT_EQ(restored.at("Y"), windowed.at("Y"));
    EXPECT_EQ(restored.at("WIDTH"), 1000);
    EXPECT_EQ(restored.at("HEIGHT"), 700);
}
