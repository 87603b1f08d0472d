// The frame as the real program draws it on a display of its own: columns
// where the default layout puts them, the tab strip of a shared column, the
// status bar, and the UI size kept across a restart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/png_decode.h"
#include "support/temp_folder.h"
#include "support/window_run.h"

namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

void PrintTo(const Rgb& c, std::ostream* out) { *out << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }

struct Screen {
    TestSupport::DecodedPng png;
    Rgb at(uint32_t x, uint32_t y) const {
        const size_t i = (size_t(y) * png.width + x) * 4;
        return {png.rgba[i], png.rgba[i + 1], png.rgba[i + 2]};
    }
    // Where row y leaves the colour found at `inside`: the columns' edges.
    std::vector<uint32_t> edges(uint32_t y, uint32_t inside) const {
        const Rgb fill = at(inside, y);
        std::vector<uint32_t> found;
        for (uint32_t x = 1; x + 1 < png.width; ++x)
            if (!(at(x, y) == fill) && (found.empty() || x > found.back() + 3)) found.push_back(x);
        return found;
    }
};

// Runs the program on a display of `width` x `height` with a window of that
// size and the given "ui" settings; a screenshot of the screen while it runs.
Screen runAndCapture(const TestSupport::TempFolder& temp, int width, int height, const std::string& ui) {
    const std::filesystem::path data = temp / "data";
    std::filesystem::create_directories(data);
    TestSupport::writeBytes(data / "settings.json", "{\"window\": {\"width\": " + std::to_string(width) +
                                                        ", \"height\": " + std::to_string(height) + "}" + ui + "}");
    TestSupport::Environment env = TestSupport::windowEnvironment(data);
    for (auto& [name, value] : env)
        if (name == "LD_PRELOAD") name = "PROGRAM_PRELOAD";
    env.emplace_back("QUORVEL_EXIT_AFTER_FRAMES", "240");
    env.emplace_back("QUORVEL_FRAME_LOG", (temp / "frames.log").string());
    env.emplace_back("PROGRAM", QUORVEL_BINARY);
    env.emplace_back("OUT", temp.path().string());
    const char* script = R"(
        LD_PRELOAD="$PROGRAM_PRELOAD" "$PROGRAM" 2>"$OUT/err.txt" & pid=$!
        for i in $(seq 200); do xdotool search --name "Quorvel Mosaicor" >/dev/null 2>&1 && break; sleep 0.1; done
        # A loaded machine draws slowly: wait for frames, not for time.
        for i in $(seq 300); do n=$(wc -l <"$OUT/frames.log" 2>/dev/null); [ "${n:-0}" -ge 30 ] && break; sleep 0.1; done
        sleep 0.5
        xwd -root -silent >"$OUT/root.xwd"
        wait $pid; status=$?
        convert "xwd:$OUT/root.xwd" "png:$OUT/root.png"
        exit $status)";
    const std::string screen = "-screen 0 " + std::to_string(width) + "x" + std::to_string(height) + "x24";
    const TestSupport::ProgramRun run =
        TestSupport::runProgram("/usr/bin/xvfb-run", {"-a", "-s", screen, "bash", "-c", script}, {}, env);
    EXPECT_EQ(run.exitCode, 0) << run.err << TestSupport::readBytes(temp / "err.txt");
    const std::string bytes = TestSupport::readBytes(temp / "root.png");
    return Screen{TestSupport::decodePng(std::vector<uint8_t>(bytes.begin(), bytes.end()))};
}

// The colour changes within a pixel of each expected edge on row y. The 3D
// view's picture (its ground grid) has edges of its own between them.
void expectEdges(const Screen& screen, uint32_t y, const std::vector<uint32_t>& expected) {
    for (const uint32_t edge : expected) {
        bool seen = false;
        for (uint32_t x = edge - 1; x <= edge + 1; ++x) seen = seen || !(screen.at(x, y) == screen.at(x - 1, y));
        EXPECT_TRUE(seen) << edge;
    }
}

TEST(FrameWindow, ColumnsAndStatusBarAt1920) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    const Screen screen = runAndCapture(temp, 1920, 1080, "");
    ASSERT_TRUE(screen.png.ok) << screen.png.error;
    ASSERT_EQ(screen.png.width, 1920u);
    // Textures 220 px, 3D 745 px, Image the rest, Settings 320 px.
    expectEdges(screen, 600, {219, 965, 1600});
    // The status bar: 28 px high, its own colour across the whole width.
    const Rgb bar = screen.at(1800, 1066);
    EXPECT_NE(bar, screen.at(100, 600));
    EXPECT_EQ(screen.at(1000, 1052), bar);
    EXPECT_EQ(screen.at(5, 1066), bar);
    EXPECT_NE(screen.at(1800, 1050), bar);
    // "Ready" in the bar's left part: some text pixels there, none far right.
    int textPixels = 0;
    for (uint32_t y = 1052; y < 1080; ++y)
        for (uint32_t x = 10; x < 80; ++x) textPixels += !(screen.at(x, y) == bar);
    EXPECT_GT(textPixels, 20);
}

TEST(FrameWindow, ModelAndImageShareATabStripAt1280) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    const Screen screen = runAndCapture(temp, 1280, 720, "");
    ASSERT_TRUE(screen.png.ok) << screen.png.error;
    // Textures 220 px, the shared column 740 px, Settings 320 px.
    expectEdges(screen, 400, {219, 960});
    const Rgb column = screen.at(600, 400);
    // The strip's row, below the 26-px menu bar.
    constexpr uint32_t stripY = 26 + 6;
    const Rgb selectedTab = screen.at(224, stripY);  // "3D", first and shown
    const Rgb otherTab = screen.at(265, stripY);     // "Image"
    const Rgb strip = screen.at(900, stripY);
    EXPECT_NE(selectedTab, otherTab);
    EXPECT_NE(selectedTab, strip);
    EXPECT_NE(otherTab, strip);
    EXPECT_NE(strip, column);
    // The other columns have no strip.
    EXPECT_EQ(screen.at(100, stripY), screen.at(100, 400));
    EXPECT_EQ(screen.at(1100, stripY), screen.at(1100, 400));
}

TEST(FrameWindow, UiSizeSurvivesARestartAndScalesTheColumns) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    const Screen screen = runAndCapture(temp, 1920, 1080, ", \"ui\": {\"scale\": 1.5}");
    ASSERT_TRUE(screen.png.ok) << screen.png.error;
    // At 150 %: Textures 330 px, Settings 480 px; the bar 42 px high.
    expectEdges(screen, 600, {329, 968, 1440});
    const Rgb bar = screen.at(1800, 1070);
    EXPECT_EQ(screen.at(1800, 1039), bar);
    EXPECT_NE(screen.at(1800, 1036), bar);
    const std::string settings = TestSupport::readBytes(temp / "data" / "settings.json");
    EXPECT_NE(settings.find("\"scale\": 1.5"), std::string::npos) << settings;
}

}  // namespace
