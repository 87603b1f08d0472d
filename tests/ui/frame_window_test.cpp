// The frame as the real program draws it on a display of its own: columns
// that follow the open document where the default layout puts them, the tab
// strip of a shared column, a window made narrow, the status bar, and the UI
// size kept across a restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "models/model_fixtures.h"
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
    bool colourful(uint32_t x, uint32_t y) const {
        const Rgb c = at(x, y);
        return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 60;
    }
};

// How the program is run: the display and window size, the "ui" settings, a
// file to open (the title must name it before anything else happens) and
// shell lines run before the screenshot is taken.
struct RunPlan {
    int screenWidth = 1920, screenHeight = 1080;
    int windowWidth = 1920, windowHeight = 1080;
    std::string ui;
    std::string file;        // a path, or empty
    std::string titleName;   // the file name the title shows
    std::string beforeShot;  // may use wait_frames N
};

// Runs the program as `run` says; a screenshot of the screen while it runs.
Screen runAndCapture(const TestSupport::TempFolder& temp, const RunPlan& run) {
    const std::filesystem::path data = temp / "data";
    std::filesystem::create_directories(data);
    TestSupport::writeBytes(data / "settings.json", "{\"window\": {\"width\": " + std::to_string(run.windowWidth) +
                                                        ", \"height\": " + std::to_string(run.windowHeight) + "}" +
                                                        run.ui + "}");
    TestSupport::Environment env = TestSupport::windowEnvironment(data);
    for (auto& [name, value] : env)
        if (name == "LD_PRELOAD") name = "PROGRAM_PRELOAD";
    // A bound far away: the script quits the program itself.
    env.emplace_back("QUORVEL_EXIT_AFTER_FRAMES", "100000");
    env.emplace_back("QUORVEL_FRAME_LOG", (temp / "frames.log").string());
    env.emplace_back("PROGRAM", QUORVEL_BINARY);
    env.emplace_back("OUT", temp.path().string());
    env.emplace_back("FILE", run.file);
    env.emplace_back("TITLE", run.titleName.empty() ? "Quorvel Mosaicor" : "^" + run.titleName + " - Quorvel Mosaicor");
    env.emplace_back("BEFORE_SHOT", run.beforeShot);
    const char* script = R"SH(
        frames() { n=$(wc -l <"$OUT/frames.log" 2>/dev/null); echo "${n:-0}"; }
        # A loaded machine draws slowly: wait for frames, not for time.
        wait_frames() { local until=$(( $(frames) + $1 )); for i in $(seq 600); do [ "$(frames)" -ge $until ] && return 0; sleep 0.05; done; return 1; }
        if [ -n "$FILE" ]; then LD_PRELOAD="$PROGRAM_PRELOAD" "$PROGRAM" "$FILE" 2>"$OUT/err.txt" & pid=$!
        else LD_PRELOAD="$PROGRAM_PRELOAD" "$PROGRAM" 2>"$OUT/err.txt" & pid=$!; fi
        titled=0
        for i in $(seq 300); do xdotool search --name "$TITLE" >/dev/null 2>&1 && { titled=1; break; }; sleep 0.1; done
        [ $titled = 1 ] || { kill $pid; exit 7; }
        wait_frames 30 || { kill $pid; exit 8; }
        eval "$BEFORE_SHOT" || { kill $pid; exit 9; }
        wait_frames 30 || { kill $pid; exit 8; }
        xwd -root -silent >"$OUT/root.xwd"
        # Quit as a user would (Ctrl+Q, sent as one burst), so settings are saved.
        xdotool mousemove 20 300 key ctrl+q
        for i in $(seq 400); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
        kill -0 $pid 2>/dev/null && { kill $pid; wait $pid; exit 10; }
        wait $pid; status=$?
        convert "xwd:$OUT/root.xwd" "png:$OUT/root.png"
        [ -n "$KEEP_SHOTS" ] && cp "$OUT/root.png" "$KEEP_SHOTS"
        exit $status)SH";
    if (const char* keep = std::getenv("QUORVEL_KEEP_SHOTS")) {
        const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        env.emplace_back("KEEP_SHOTS", std::string(keep) + "/frame-" + name + ".png");
    }
    const std::string screen =
        "-screen 0 " + std::to_string(run.screenWidth) + "x" + std::to_string(run.screenHeight) + "x24";
    TestSupport::ProgramRun ran =
        TestSupport::runProgram("/usr/bin/xvfb-run", {"-a", "-s", screen, "bash", "-c", script}, {}, env);
    // On a crowded machine two display servers can start on one number; the
    // program then never gets its display (and says so): one more start.
    const std::string said = TestSupport::readBytes(temp / "err.txt");
    if (ran.exitCode != 0 && said.find("Failed to open display") != std::string::npos) {
        std::cerr << "the program got no display; once more. It said: " << said << "\n";
        ran = TestSupport::runProgram("/usr/bin/xvfb-run", {"-a", "-s", screen, "bash", "-c", script}, {}, env);
    }
    EXPECT_EQ(ran.exitCode, 0) << ran.err << TestSupport::readBytes(temp / "err.txt");
    const std::string bytes = TestSupport::readBytes(temp / "root.png");
    return Screen{TestSupport::decodePng(std::vector<uint8_t>(bytes.begin(), bytes.end()))};
}

Screen runAndCapture(const TestSupport::TempFolder& temp, int width, int height, const std::string& ui,
                     const std::string& file = "", const std::string& titleName = "") {
    RunPlan run;
    run.screenWidth = run.windowWidth = width;
    run.screenHeight = run.windowHeight = height;
    run.ui = ui;
    run.file = file;
    run.titleName = titleName;
    return runAndCapture(temp, run);
}

// A model with two materials, each with its own base-colour texture (red
// and green checks), side by side: its Textures window shows.
std::string writeTwoTextureModel(const TestSupport::TempFolder& temp) {
    ModelFixtures::GltfBuilder b;
    const Color red{220, 60, 40, 255}, green{40, 200, 60, 255}, dark{30, 30, 30, 255};
    const int first = b.addMaterial({{"name", "Left"},
                                     {"pbrMetallicRoughness",
                                      {{"baseColorTexture",
                                        {{"index", b.addPngTexture(ModelFixtures::pngBytes(2, 2, {red, dark, dark, red}),
                                                                   "left.png")}}}}}});
    const int second = b.addMaterial({{"name", "Right"},
                                      {"pbrMetallicRoughness",
                                       {{"baseColorTexture",
                                         {{"index", b.addPngTexture(ModelFixtures::pngBytes(2, 2, {green, dark, dark, green}),
                                                                    "right.png")}}}}}});
    b.addNode({{"mesh", b.addMesh(nlohmann::json::array({ModelFixtures::quadPrimitive(b, 1, first)}))}});
    b.addNode({{"mesh", b.addMesh(nlohmann::json::array({ModelFixtures::quadPrimitive(b, 1, second)}))},
               {"translation", {1.2, 0, 0}}});
    const std::filesystem::path path = temp / "pair.glb";
    ModelFixtures::writeFile(path, b.glb());
    return path.string();
}

// A wide RGB picture (no alpha, as most photos are): a red to blue ramp.
std::string writeWideRgbImage(const TestSupport::TempFolder& temp) {
    const std::filesystem::path path = temp / "wide.png";
    const TestSupport::ProgramRun made = TestSupport::runProgram(
        "/usr/bin/convert", {"-size", "64x256", "gradient:#e03020-#2040e0", "-rotate", "90", "PNG24:" + path.string()});
    EXPECT_EQ(made.exitCode, 0) << made.err;
    return path.string();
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

// Rows where the colourful picture lies, and its left and right ends, inside
// columns x0..x1.
struct Extent {
    uint32_t left = UINT32_MAX, right = 0, top = UINT32_MAX, bottom = 0;
    bool found() const { return right > left; }
};
Extent colourfulExtent(const Screen& screen, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) {
    Extent e;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x)
            if (screen.colourful(x, y)) {
                e.left = std::min(e.left, x), e.right = std::max(e.right, x);
                e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y);
            }
    return e;
}

// With nothing open the image view's empty state has the whole width: no
// column edges, no 3D grid. The status bar runs along the bottom.
TEST(FrameWindow, NothingOpenShowsTheEmptyStateAndTheStatusBar) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    const Screen screen = runAndCapture(temp, 1920, 1080, "");
    ASSERT_TRUE(screen.png.ok) << screen.png.error;
    ASSERT_EQ(screen.png.width, 1920u);
    // Down the edges the old columns had, one colour from top to bottom.
    for (const uint32_t x : {219u, 965u, 1600u})
        for (uint32_t y = 60; y < 1040; y += 40) EXPECT_EQ(screen.at(x, y), screen.at(x + 3, y)) << x << "," << y;
    // The status bar: 28 px high, its own colour across the whole width.
    const Rgb bar = screen.at(1800, 1066);
    EXPECT_NE(bar, screen.at(100, 600));
    EXPECT_EQ(screen.at(1000, 1052), bar);
    EXPECT_EQ(screen.at(5, 1066), bar);
    EXPECT_NE(screen.at(1800, 1050), bar);
    // "Ready" in the bar's left part: some text pixels there.
    int textPixels = 0;
    for (uint32_t y = 1052; y < 1080; ++y)
        for (uint32_t x = 10; x < 80; ++x) textPixels += !(screen.at(x, y) == bar);
    EXPECT_GT(textPixels, 20);
}

// A plain image: the image view takes every column but Settings, and the
// picture sits in its middle.
TEST(FrameWindow, AnImageTakesAllButTheSettingsColumn) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    const std::string image = writeWideRgbImage(temp);
    const Screen screen = runAndCapture(temp, 1600, 900, "", image, "wide\\.png");
    ASSERT_TRUE(screen.png.ok) << screen.png.error;
    expectEdges(screen, 450, {1280});
    const Extent picture = colourfulExtent(screen, 0, 1280, 60, 860);
    ASSERT_TRUE(picture.found());
    // Fitted across most of the 1280-px view, centred in it.
    EXPECT_GT(picture.right - picture.left, 900u);
    EXPECT_NEAR(double(picture.left + picture.right) / 2.0, 640.0, 20.0);
}

// A model with two textures at 1920: Textures 220 px, 3D 745 px, the image
// view the rest, Settings 320 px; the 3D view draws the model.
TEST(FrameWindow, AModelShowsItsTexturesThe3DViewAndTheImage) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    const std::string model = writeTwoTextureModel(temp);
    const Screen screen = runAndCapture(temp, 1920, 1080, "", model, "pair\\.glb");
    ASSERT_TRUE(screen.png.ok) << screen.png.error;
    expectEdges(screen, 600, {219, 965, 1600});
    EXPECT_TRUE(colourfulExtent(screen, 225, 960, 100, 1000).found()) << "the model in the 3D view";
    EXPECT_TRUE(colourfulExtent(screen, 970, 1595, 100, 1000).found()) << "a texture in the image view";
}

TEST(FrameWindow, ModelAndImageShareATabStripAt1280) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    const Screen screen = runAndCapture(temp, 1280, 720, "", writeTwoTextureModel(temp), "pair\\.glb");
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
    // The other columns have no strip (their edges, beside their contents).
    EXPECT_EQ(screen.at(200, stripY), screen.at(200, 400));
    EXPECT_EQ(screen.at(965, stripY), screen.at(965, 400));
}

// A 1600 x 900 window made 1000 x 600: the layout follows it, so 3D and
// image share a column as tabs and the Settings column keeps its 320 px.
TEST(FrameWindow, AWindowMadeNarrowSharesItsColumnsAsTabs) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    RunPlan run;
    run.windowWidth = 1600;
    run.windowHeight = 900;
    run.file = writeTwoTextureModel(temp);
    run.titleName = "pair\\.glb";
    run.beforeShot = "xdotool search --name 'Quorvel Mosaicor' windowsize 1000 600 && wait_frames 30";
    const Screen screen = runAndCapture(temp, run);
    ASSERT_TRUE(screen.png.ok) << screen.png.error;
    expectEdges(screen, 400, {219, 680});
    // Nothing of the window beyond 1000 px: the desktop.
    EXPECT_EQ(screen.at(1005, 300), screen.at(1500, 700));
    constexpr uint32_t stripY = 26 + 6;
    const Rgb selectedTab = screen.at(224, stripY);  // "3D"
    const Rgb otherTab = screen.at(265, stripY);     // "Image"
    EXPECT_NE(selectedTab, otherTab);
    EXPECT_NE(screen.at(600, stripY), screen.at(600, 400));  // the strip runs across the shared column
    EXPECT_EQ(screen.at(685, stripY), screen.at(685, 300));   // Settings has none
    EXPECT_TRUE(colourfulExtent(screen, 225, 675, 60, 560).found()) << "the model in the 3D tab";
}

// At UI size 200 % a plain image's view is wide enough for its toolbar on
// one line: its buttons' text lies in one band of rows.
TEST(FrameWindow, AtUiSize200AnImageKeepsItsToolbarOnOneLine) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    const std::string image = writeWideRgbImage(temp);
    const Screen screen = runAndCapture(temp, 1600, 900, ", \"ui\": {\"scale\": 2}", image, "wide\\.png");
    ASSERT_TRUE(screen.png.ok) << screen.png.error;
    // Settings takes 640 px at 200 %: the image view 960.
    expectEdges(screen, 450, {960});
    const Extent picture = colourfulExtent(screen, 0, 960, 60, 840);
    ASSERT_TRUE(picture.found());
    // Light, colourless text pixels above the picture, grouped in bands of
    // rows with a gap of at least 4 rows between bands.
    const auto textRow = [&](uint32_t y) {
        int count = 0;
        for (uint32_t x = 0; x < 955; ++x) {
            const Rgb c = screen.at(x, y);
            count += std::min({c.r, c.g, c.b}) > 150 && std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) < 30;
        }
        return count >= 3;
    };
    int bands = 0;
    uint32_t lastText = 0;
    for (uint32_t y = 52; y + 8 < picture.top; ++y) {
        if (!textRow(y)) continue;
        if (bands == 0 || y > lastText + 4) ++bands;
        lastText = y;
    }
    EXPECT_EQ(bands, 1);
}

TEST(FrameWindow, UiSizeSurvivesARestartAndScalesTheColumns) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    const Screen screen =
        runAndCapture(temp, 1920, 1080, ", \"ui\": {\"scale\": 1.5}", writeTwoTextureModel(temp), "pair\\.glb");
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
