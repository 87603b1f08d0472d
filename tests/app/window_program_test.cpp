// The windowed program run for real: frames, the frame bound, the frame log,
// window failure and what the window shows.
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>

#include "support/png_decode.h"
#include "support/temp_folder.h"
#include "support/window_run.h"

namespace {

using TestSupport::Environment;

std::vector<std::string> lines(const std::filesystem::path& path) {
    std::vector<std::string> result;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

Rgb pixel(const TestSupport::DecodedPng& png, uint32_t x, uint32_t y) {
    const size_t at = (static_cast<size_t>(y) * png.width + x) * 4;
    return {png.rgba[at], png.rgba[at + 1], png.rgba[at + 2]};
}

void PrintTo(const Rgb& c, std::ostream* out) { *out << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }

const Rgb background{0x13, 0x13, 0x14};

TEST(WindowProgramTest, RunsExactlyTheBoundAndLogsEachFrame) {
    if (!TestSupport::windowTestsPossible()) GTEST_SKIP() << "no display";
    TestSupport::TempFolder temp;
    Environment env = TestSupport::windowEnvironment(temp / "data");
    env.emplace_back("QUORVEL_EXIT_AFTER_FRAMES", "3");
    env.emplace_back("QUORVEL_FRAME_LOG", (temp / "frames.log").string());
    const TestSupport::ProgramRun run = TestSupport::runWindowProgram({}, env);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("INFO: SYSTEM: Working Directory: "), std::string::npos) << run.err;
    const std::vector<std::string> log = lines(temp / "frames.log");
    ASSERT_EQ(log.size(), 3u);
    const std::regex format("^[0-9]+\\.[0-9]{4} [0-9]+\\.[0-9]{2}$");
    double previous = -1.0;
    for (const std::string& line : log) {
        EXPECT_TRUE(std::regex_match(line, format)) << line;
        const double start = std::stod(line);
        EXPECT_GT(start, previous) << line;
        previous = start;
    }
}

// A first run writes no settings.json; a file from an older layout is
// rewritten once, keeping keys this version does not know; after that a run
// with no change leaves it byte for byte.
TEST(WindowProgramTest, SettingsAreWrittenOnlyWhenTheyChange) {
    if (!TestSupport::windowTestsPossible()) GTEST_SKIP() << "no display";
    TestSupport::TempFolder temp;
    Environment env = TestSupport::windowEnvironment(temp / "data");
    env.emplace_back("QUORVEL_EXIT_AFTER_FRAMES", "3");
    const std::filesystem::path settingsPath = temp / "data" / "settings.json";

    ASSERT_EQ(TestSupport::runWindowProgram({}, env).exitCode, 0);
    EXPECT_FALSE(std::filesystem::exists(settingsPath));

    TestSupport::writeBytes(settingsPath, R"({"layoutVersion": 1, "futureKey": [1, 2], "window": {"width": 1200, "height": 700, "futureWindowKey": true}})");
    ASSERT_EQ(TestSupport::runWindowProgram({}, env).exitCode, 0);
    const std::string rewritten = TestSupport::readBytes(settingsPath);
    EXPECT_NE(rewritten.find("\"layoutVersion\": 2"), std::string::npos) << rewritten;
    EXPECT_NE(rewritten.find("\"futureKey\""), std::string::npos) << rewritten;
    EXPECT_NE(rewritten.find("\"futureWindowKey\": true"), std::string::npos) << rewritten;
    EXPECT_NE(rewritten.find("\"width\": 1200"), std::string::npos) << rewritten;

    ASSERT_EQ(TestSupport::runWindowProgram({}, env).exitCode, 0);
    EXPECT_EQ(TestSupport::readBytes(settingsPath), rewritten);
}

// QUORVEL_I18N_LOG receives each text the window shows, once, as a JSON
// string on its own line, appended run after run.
TEST(WindowProgramTest, TextLogRecordsWhatTheWindowShows) {
    if (!TestSupport::windowTestsPossible()) GTEST_SKIP() << "no display";
    TestSupport::TempFolder temp;
    Environment env = TestSupport::windowEnvironment(temp / "data");
    env.emplace_back("QUORVEL_EXIT_AFTER_FRAMES", "3");
    env.emplace_back("QUORVEL_I18N_LOG", (temp / "texts.log").string());
    ASSERT_EQ(TestSupport::runWindowProgram({}, env).exitCode, 0);
    const std::vector<std::string> first = lines(temp / "texts.log");
    EXPECT_EQ(std::count(first.begin(), first.end(), "\"Ready\""), 1);
    ASSERT_EQ(TestSupport::runWindowProgram({}, env).exitCode, 0);
    EXPECT_EQ(lines(temp / "texts.log").size(), 2 * first.size());
}

// With nothing open the image view offers to open a file and lists the
// recent files that still exist.
TEST(WindowProgramTest, NothingOpenShowsTheEmptyState) {
    if (!TestSupport::windowTestsPossible()) GTEST_SKIP() << "no display";
    TestSupport::TempFolder temp;
    const std::string kept = (temp / "kept.png").string();
    TestSupport::writeBytes(kept, "x");
    std::filesystem::create_directories(temp / "data");
    TestSupport::writeBytes(temp / "data" / "recent_files.json",
                            "[\"" + kept + "\", \"" + (temp / "gone.png").string() + "\"]");
    Environment env = TestSupport::windowEnvironment(temp / "data");
    env.emplace_back("QUORVEL_EXIT_AFTER_FRAMES", "3");
    env.emplace_back("QUORVEL_I18N_LOG", (temp / "texts.log").string());
    ASSERT_EQ(TestSupport::runWindowProgram({}, env).exitCode, 0);
    const std::vector<std::string> texts = lines(temp / "texts.log");
    for (const char* text : {"\"Drop an image or model here\"", "\"Open File...\"", "\"Recent\""})
        EXPECT_EQ(std::count(texts.begin(), texts.end(), text), 1) << text;
}

TEST(WindowProgramTest, BoundWithoutPositiveDigitsRunsNoFrame) {
    if (!TestSupport::windowTestsPossible()) GTEST_SKIP() << "no display";
    for (const char* bound : {"0", "abc", "-2"}) {
        TestSupport::TempFolder temp;
        Environment env = TestSupport::windowEnvironment(temp / "data");
        env.emplace_back("QUORVEL_EXIT_AFTER_FRAMES", bound);
        env.emplace_back("QUORVEL_FRAME_LOG", (temp / "frames.log").string());
        const TestSupport::ProgramRun run = TestSupport::runWindowProgram({}, env);
        EXPECT_EQ(run.exitCode, 0) << bound << "\n" << run.err;
        // The log opens on the first frame: no frame, no file.
        EXPECT_FALSE(std::filesystem::exists(temp / "frames.log")) << bound;
    }
}

TEST(WindowProgramTest, NoDisplayFailsWithTheWindowErrorAndTouchesNothing) {
    TestSupport::TempFolder temp;
    Environment env = TestSupport::windowEnvironment(temp / "data");
    env.emplace_back("DISPLAY", "");
    env.emplace_back("QUORVEL_EXIT_AFTER_FRAMES", "3");
    const TestSupport::ProgramRun run = TestSupport::runWindowProgram({}, env);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("ERROR: Quorvel could not create its application window.\n"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(temp / "data"));
}

// The close button with nothing unsaved ends the run at once, with exit code
// 0. Without a window manager, the test sends the close request itself.
TEST(WindowProgramTest, CloseRequestQuitsWhenNothingIsUnsaved) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    TestSupport::WindowScript script;
    script.lines = R"(
        launch
        await_title "Quorvel Mosaicor" || fail "no window"
        close_request "$window"
        await_exit $pid || fail "the close request did not quit"
        wait $pid)";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_NE(run.log.find("INFO: WINDOW: Window closed successfully"), std::string::npos) << run.log;
    EXPECT_FALSE(lines(temp / "frames.log").empty());
}

// On a display of its own: F12 saves a screenshot past the highest one there,
// and the screen shows the window's columns.
TEST(WindowProgramTest, ScreenShowsTheBackgroundAndF12SavesAScreenshot) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    const std::filesystem::path shots = temp / "data" / "screenshots";
    std::filesystem::create_directories(shots);
    TestSupport::writeBytes(shots / "screenshot004.png", "keep");
    TestSupport::WindowScript script;
    // The capture happens once the program says the shot is saved; then it
    // quits as a user would. The pointer goes over the window so the key
    // reaches it.
    script.lines = R"(
        saved() { grep -q "Screenshot taken successfully" "$OUT/err.txt"; }
        launch
        await_title "Quorvel Mosaicor" || fail "no window"
        await_frames 5 || fail "no frames"
        # Over the empty view, away from its buttons, so no hovered widget
        # changes between the shot and the capture.
        xdotool mousemove 400 700
        press F12 || fail "no frames"
        await saved || fail "no screenshot saved"
        shot root
        quit || fail "Ctrl+Q did not quit"
        wait $pid)";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    ASSERT_EQ(run.exitCode, 0) << run.log;

    const TestSupport::DecodedPng screen = TestSupport::readPngFile(temp / "root.png");
    ASSERT_TRUE(screen.ok) << screen.error;
    ASSERT_EQ(screen.width, 1920u);
    // Beyond the window the screen is not ours.
    EXPECT_NE(pixel(screen, 1800, 1000), background);

    EXPECT_EQ(TestSupport::readBytes(shots / "screenshot004.png"), "keep");
    const TestSupport::DecodedPng shot = TestSupport::readPngFile(shots / "screenshot005.png");
    ASSERT_TRUE(shot.ok) << shot.error << run.log;
    EXPECT_EQ(shot.width, 1600u);
    EXPECT_EQ(shot.height, 900u);
    // The shot holds what the window shows on the screen.
    for (const auto& [x, y] : {std::pair{1000u, 400u}, {5u, 5u}, {0u, 899u}, {1599u, 450u}, {5u, 890u}})
        EXPECT_EQ(pixel(shot, x, y), pixel(screen, x, y)) << x << ", " << y;
    // The status bar at the bottom is drawn over the background.
    EXPECT_NE(pixel(shot, 5, 890), background);
    EXPECT_NE(pixel(shot, 5, 890), pixel(shot, 1000, 400));
}

// F12 where no screenshot can be saved (a file sits where the folder goes):
// the status line says so, where it used to say nothing.
TEST(WindowProgramTest, F12SaysWhenTheScreenshotCannotBeSaved) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    std::filesystem::create_directories(temp / "data");
    TestSupport::writeBytes(temp / "data" / "screenshots", "a file where the folder goes");
    TestSupport::WindowScript script;
    script.environment = {{"QUORVEL_I18N_LOG", (temp / "texts.log").string()}};
    script.lines = R"(
        said() { grep -qF "\"$1" "$QUORVEL_I18N_LOG" 2>/dev/null; }
        failed() { grep -q "Could not save a screenshot in" "$OUT/err.txt"; }
        launch
        await_title "Quorvel Mosaicor" || fail "no window"
        await_frames 5 || fail "no frames"
        xdotool mousemove 400 700
        press F12 || fail "no frames"
        await failed || fail "the failed save was not logged"
        await said "Could not save the screenshot in %s." || fail "the status line said nothing"
        await_frames 3 || fail "no frames"
        shot root
        quit || fail "Ctrl+Q did not quit"
        wait $pid)";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(TestSupport::readBytes(temp / "data" / "screenshots"), "a file where the folder goes");
    TestSupport::keepShot(temp / "root.png", "F12SaysWhenTheScreenshotCannotBeSaved");
}

}  // namespace
