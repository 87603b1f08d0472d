// The windowed program opening files for real, on a display of its own: an
// image given on the command line is loaded, processed and shown, and a
// question's button clicked with the pointer runs its action.
#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <tuple>

#include <gtest/gtest.h>

#include "support/corrupt_names.h"
#include "support/png_decode.h"
#include "support/temp_folder.h"
#include "support/window_run.h"

namespace {

using TestSupport::Environment;

TestSupport::DecodedPng readPng(const std::filesystem::path& path) {
    const std::string bytes = TestSupport::readBytes(path);
    return TestSupport::decodePng(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

Rgb pixel(const TestSupport::DecodedPng& png, uint32_t x, uint32_t y) {
    const size_t at = (static_cast<size_t>(y) * png.width + x) * 4;
    return {png.rgba[at], png.rgba[at + 1], png.rgba[at + 2]};
}

// The program on a private display with `script` driving it; $PROGRAM runs
// it with its preload, $OUT is the test's folder.
TestSupport::ProgramRun runOnPrivateDisplay(const TestSupport::TempFolder& temp, Environment env,
                                            const std::string& script) {
    for (auto& [name, value] : env)
        if (name == "LD_PRELOAD") name = "PROGRAM_PRELOAD";
    env.emplace_back("PROGRAM", QUORVEL_BINARY);
    env.emplace_back("OUT", temp.path().string());
    return TestSupport::runProgram("/usr/bin/xvfb-run", {"-a", "-s", "-screen 0 1920x1080x24", "bash", "-c", script},
                                   {}, env);
}

// The sample opens from the command line (the title names it), is processed
// on the worker, and the result (drawn right of the source) differs from the
// source.
TEST(WindowOpenTest, TheFileArgumentIsLoadedProcessedAndShown) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    Environment env = TestSupport::windowEnvironment(temp / "data");
    env.emplace_back("QUORVEL_EXIT_AFTER_FRAMES", "300");
    env.emplace_back("SAMPLE", std::string(QUORVEL_SOURCE_DIR) + "/assets/samples/sample.png");
    const char* script = R"(
        LD_PRELOAD="$PROGRAM_PRELOAD" "$PROGRAM" "$SAMPLE" 2>"$OUT/err.txt" & pid=$!
        # The title names the open file once it is committed.
        titled=0
        for i in $(seq 200); do
            xdotool search --name "^sample\.png - Quorvel Mosaicor v" >/dev/null 2>&1 && { titled=1; break; }
            sleep 0.1
        done
        [ $titled = 1 ] || { kill $pid; exit 7; }
        sleep 2
        xwd -root -silent >"$OUT/root.xwd"
        wait $pid; status=$?
        convert "xwd:$OUT/root.xwd" "png:$OUT/root.png"
        exit $status)";
    const TestSupport::ProgramRun run = runOnPrivateDisplay(temp, env, script);
    const std::string err = TestSupport::readBytes(temp / "err.txt");
    ASSERT_EQ(run.exitCode, 0) << run.err << err;
    const TestSupport::DecodedPng screen = readPng(temp / "root.png");
    ASSERT_TRUE(screen.ok) << screen.error;

    // The picture is the only colourful thing in the Image column (0 to 1280
    // of the 1600-pixel window: a plain image has no 3D view or Textures
    // column): original left of the divider in its middle, result right of
    // it.
    const auto colourful = [&](uint32_t x, uint32_t y) {
        const Rgb c = pixel(screen, x, y);
        return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 40;
    };
    uint32_t left = 1600, right = 0, top = 900, bottom = 0;
    for (uint32_t y = 40; y < 860; ++y)
        for (uint32_t x = 0; x < 1280; ++x)
            if (colourful(x, y)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    ASSERT_GT(right, left + 200) << err;
    ASSERT_GT(bottom, top + 150) << err;
    // Below the captions: the result, cut to its palette, has far fewer
    // colours than the original beside it.
    const auto colours = [&](uint32_t from, uint32_t to) {
        std::set<std::tuple<int, int, int>> found;
        for (uint32_t y = top + 30; y + 10 < bottom; ++y)
            for (uint32_t x = from; x < to; ++x) {
                const Rgb c = pixel(screen, x, y);
                found.emplace(c.r, c.g, c.b);
            }
        return found.size();
    };
    const uint32_t divider = (left + right) / 2;
    const size_t original = colours(left + 5, divider - 5), result = colours(divider + 5, right - 5);
    EXPECT_LT(result * 2, original) << "original colours " << original << ", result colours " << result;
    EXPECT_NE(err.find("WINDOW: Window closed successfully"), std::string::npos) << err;
}

// A palette named like one already in the library asks "Name in use"; a
// click on its default button (Replace) with the pointer replaces the
// colours, which the saved user palettes show.
TEST(WindowOpenTest, ClickingAQuestionsButtonRunsItsAction) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    std::filesystem::create_directories(temp / "old");
    std::filesystem::create_directories(temp / "new");
    TestSupport::writeBytes(temp / "old" / "Clash.hex", "112233\n");
    TestSupport::writeBytes(temp / "new" / "Clash.hex", "445566\n778899\n");
    Environment env = TestSupport::windowEnvironment(temp / "data");
    env.emplace_back("FIRST", (temp / "old" / "Clash.hex").string());
    env.emplace_back("SECOND", (temp / "new" / "Clash.hex").string());
    // The first run imports the palette; the second asks, the test finds the
    // default (focused) button on the screen and clicks its middle.
    const char* script = R"sh(
        QUORVEL_EXIT_AFTER_FRAMES=3 LD_PRELOAD="$PROGRAM_PRELOAD" "$PROGRAM" "$FIRST" 2>"$OUT/err1.txt" || exit 5
        QUORVEL_FRAME_LOG="$OUT/frames.log" QUORVEL_EXIT_AFTER_FRAMES=600 LD_PRELOAD="$PROGRAM_PRELOAD" "$PROGRAM" "$SECOND" 2>"$OUT/err.txt" & pid=$!
        for i in $(seq 200); do xdotool search --name "Quorvel Mosaicor" >/dev/null 2>&1 && break; sleep 0.1; done
        # A loaded machine draws slowly: wait for frames, not for time.
        for i in $(seq 300); do [ "$(wc -l <"$OUT/frames.log" 2>/dev/null || echo 0)" -ge 30 ] && break; sleep 0.1; done
        sleep 0.5
        xwd -root -silent >"$OUT/before.xwd"
        convert "xwd:$OUT/before.xwd" "png:$OUT/before.png"
        # Around the window's centre, where the question stands, everything but
        # the white focus ring goes black; trimming leaves the focused button.
        box=$(convert "$OUT/before.png" -crop 600x300+500+300 +repage -fill black +opaque "rgb(255,255,255)" \
              -trim -format "%w %h %X %Y" info: 2>/dev/null)
        set -- $box
        at=""
        [ "$#" = 4 ] && [ "$1" -gt 1 ] && at="$(( 500 + ${3#+} + $1 / 2 )) $(( 300 + ${4#+} + $2 / 2 ))"
        [ -n "$at" ] || { kill $pid; exit 6; }
        xdotool mousemove $at; sleep 0.3; xdotool click 1
        wait $pid)sh";
    const TestSupport::ProgramRun run = runOnPrivateDisplay(temp, env, script);
    const std::string err = TestSupport::readBytes(temp / "err.txt");
    ASSERT_EQ(run.exitCode, 0) << run.err << TestSupport::readBytes(temp / "err1.txt") << err;
    const std::string saved = TestSupport::readBytes(temp / "data" / "user_palettes.json");
    EXPECT_NE(saved.find("445566"), std::string::npos) << saved << err;
    EXPECT_EQ(saved.find("112233"), std::string::npos) << saved << err;
}

// Every warning of the start-up ends in one status line, joined by a blank;
// the text log shows what the status line was given.
TEST(WindowOpenTest, StartUpWarningsShareOneStatusLine) {
    if (!TestSupport::windowTestsPossible()) GTEST_SKIP() << "no display";
    TestSupport::TempFolder temp;
    std::filesystem::create_directories(temp / "data");
    TestSupport::writeBytes(temp / "data" / "presets.json", "{not json");
    TestSupport::writeBytes(temp / "data" / "user_palettes.json", "[damaged");
    Environment env = TestSupport::windowEnvironment(temp / "data");
    env.emplace_back("QUORVEL_EXIT_AFTER_FRAMES", "2");
    env.emplace_back("QUORVEL_I18N_LOG", (temp / "texts.log").string());
    const TestSupport::ProgramRun run = TestSupport::runWindowProgram({}, env);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string texts = TestSupport::readBytes(temp / "texts.log");
    const std::regex joined(
        "\"presets\\.json could not be read\\. Saved a copy as presets\\.json\\.corrupt-[0-9-]+\\. "
        "user_palettes\\.json could not be read\\. Saved a copy as user_palettes\\.json\\.corrupt-[0-9-]+\\.\"");
    EXPECT_TRUE(std::regex_search(texts, joined)) << texts;
}

// A settings.json and a layout file that cannot be read are kept aside
// under their ".corrupt-" names before anything replaces them, and the status
// line says so, as for the other lists.
TEST(WindowOpenTest, UnreadableSettingsAndLayoutAreKeptAsideAndSaidSo) {
    if (!TestSupport::windowTestsPossible()) GTEST_SKIP() << "no display";
    TestSupport::TempFolder temp;
    const std::filesystem::path data = temp / "data";
    std::filesystem::create_directories(data);
    const char settingsBytes[] = "\x7F\x45\x4C\x46\x02\x01\0\0{\"ui\": ";
    const char layoutBytes[] = "[Window][###Histogram]\nPos=10,20\n\xFF\xFE\0\x01";
    const std::string settings(settingsBytes, sizeof settingsBytes - 1);
    const std::string layout(layoutBytes, sizeof layoutBytes - 1);
    TestSupport::writeBytes(data / "settings.json", settings);
    TestSupport::writeBytes(data / "imgui.ini", layout);
    Environment env = TestSupport::windowEnvironment(data);
    env.emplace_back("QUORVEL_EXIT_AFTER_FRAMES", "2");
    env.emplace_back("QUORVEL_I18N_LOG", (temp / "texts.log").string());
    const TestSupport::ProgramRun run = TestSupport::runWindowProgram({}, env);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string texts = TestSupport::readBytes(temp / "texts.log");
    const std::regex joined(
        "\"settings\\.json could not be read\\. Saved a copy as settings\\.json\\.corrupt-[0-9-]+\\. "
        "imgui\\.ini could not be read\\. Saved a copy as imgui\\.ini\\.corrupt-[0-9-]+\\.\"");
    EXPECT_TRUE(std::regex_search(texts, joined)) << texts;
    for (const auto& [name, bytes] : {std::pair{"settings.json", settings}, std::pair{"imgui.ini", layout}}) {
        ASSERT_EQ(TestSupport::countCorruptCopies(data / name), 1) << name;
        for (const auto& entry : std::filesystem::directory_iterator(data)) {
            if (entry.path().filename().string().rfind(std::string(name) + ".corrupt-", 0) == 0)
                EXPECT_EQ(TestSupport::readBytes(entry.path()), bytes) << name;
        }
    }
}

// The saved window layout is read only when settings.json says it is of this
// layout version, or when there is no settings.json at all (none is written
// until a setting changes); a layout that was not read is replaced at exit,
// and kept aside under its ".corrupt-" name first.
TEST(WindowOpenTest, TheSavedLayoutIsReadOnlyForThisLayoutVersion) {
    if (!TestSupport::windowTestsPossible()) GTEST_SKIP() << "no display";
    struct Case {
        const char* what;
        const char* settings;  // null: no settings.json
        bool kept;
    };
    for (const Case& c : {Case{"this version", R"({"ui": {"layoutVersion": 2}})", true},
                          Case{"an older version", R"({"ui": {"layoutVersion": 1}})", false},
                          Case{"no settings file", nullptr, true}}) {
        SCOPED_TRACE(c.what);
        TestSupport::TempFolder temp;
        std::filesystem::create_directories(temp / "data");
        // A window this run does not draw: its entry survives only when read.
        TestSupport::writeBytes(temp / "data" / "imgui.ini", "[Window][###Histogram]\nPos=10,20\nSize=300,400\nCollapsed=0\n\n");
        if (c.settings) TestSupport::writeBytes(temp / "data" / "settings.json", c.settings);
        Environment env = TestSupport::windowEnvironment(temp / "data");
        env.emplace_back("QUORVEL_EXIT_AFTER_FRAMES", "3");
        const TestSupport::ProgramRun run = TestSupport::runWindowProgram({}, env);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string layout = TestSupport::readBytes(temp / "data" / "imgui.ini");
        EXPECT_EQ(layout.find("[Window][###Histogram]") != std::string::npos, c.kept) << layout;
        EXPECT_EQ(TestSupport::countCorruptCopies(temp / "data" / "imgui.ini"), c.kept ? 0 : 1);
    }
}

}  // namespace
