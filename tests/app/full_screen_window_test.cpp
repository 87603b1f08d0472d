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
    TestSupport::WindowScript script;
    // Each geometry is read once the window has it (then a few frames on,
    // so it is the one it keeps).
    script.lines = R"(
        mkdir -p "$QUORVEL_MOSAICOR_DATA_DIR"
        printf '%s' '{"window":{"width":1000,"height":700,"hasPosition":true,"x":120,"y":90}}' \
            >"$QUORVEL_MOSAICOR_DATA_DIR/settings.json"
        geometry() { xdotool getwindowgeometry --shell "$window"; }
        sized() { geometry | grep -qx "WIDTH=$1" && geometry | grep -qx "HEIGHT=$2"; }
        launch
        await_title "Quorvel Mosaicor" || fail "no window"
        await sized 1000 700 || fail "not the saved size"
        await_frames 3 || fail "no frames"
        geometry >"$OUT/windowed.txt"
        xdotool mousemove 500 400
        press F11 || fail "F11 not seen"
        await sized 1920 1080 || fail "never full screen"
        await_frames 5
        geometry >"$OUT/full.txt"
        xdotool mousemove 500 410
        press F11 || fail "F11 not seen"
        await sized 1000 700 || fail "never restored"
        await_frames 5
        geometry >"$OUT/restored.txt"
        stop)";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const auto windowed = geometry(TestSupport::readBytes(temp / "windowed.txt"));
    const auto full = geometry(TestSupport::readBytes(temp / "full.txt"));
    const auto restored = geometry(TestSupport::readBytes(temp / "restored.txt"));
    ASSERT_EQ(windowed.count("WIDTH"), 1u) << run.log;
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
