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

struct ShotRgb {
    int r, g, b;
};

ShotRgb shotPixel(const TestSupport::DecodedPng& png, uint32_t x, uint32_t y) {
    const size_t at = (static_cast<size_t>(y) * png.width + x) * 4;
    return {png.rgba[at], png.rgba[at + 1], png.rgba[at + 2]};
}

// The picture in the Image column of a screenshot (0 to 1280 of the
// 1600-pixel window: a plain image has no 3D view or Textures column), the
// only colourful thing there, and the colours of its halves below the
// captions: the original left of the divider in its middle, the result
// right of it.
struct ShownPicture {
    uint32_t left = 1600, right = 0, top = 900, bottom = 0;
    size_t originalColours = 0, resultColours = 0;
    bool found() const { return right > left + 200 && bottom > top + 150; }
    bool processed() const { return found() && resultColours * 2 < originalColours; }
};

ShownPicture shownPicture(const TestSupport::DecodedPng& screen) {
    ShownPicture shown;
    if (!screen.ok || screen.width < 1280 || screen.height < 860) return shown;
    const auto colourful = [&](uint32_t x, uint32_t y) {
        const ShotRgb c = shotPixel(screen, x, y);
        return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 40;
    };
    for (uint32_t y = 40; y < 860; ++y)
        for (uint32_t x = 0; x < 1280; ++x)
            if (colourful(x, y)) {
                shown.left = std::min(shown.left, x), shown.right = std::max(shown.right, x);
                shown.top = std::min(shown.top, y), shown.bottom = std::max(shown.bottom, y);
            }
    if (!shown.found()) return shown;
    const auto colours = [&](uint32_t from, uint32_t to) {
        std::set<std::tuple<int, int, int>> found;
        for (uint32_t y = shown.top + 30; y + 10 < shown.bottom; ++y)
            for (uint32_t x = from; x < to; ++x) {
                const ShotRgb c = shotPixel(screen, x, y);
                found.emplace(c.r, c.g, c.b);
            }
        return found.size();
    };
    const uint32_t divider = (shown.left + shown.right) / 2;
    shown.originalColours = colours(shown.left + 5, divider - 5);
    shown.resultColours = colours(divider + 5, shown.right - 5);
    return shown;
}

// The sample opens from the command line (the title names it), is processed
// on the worker, and the result (drawn right of the source), cut to its
// palette, has far fewer colours than the original beside it.
TEST(WindowOpenTest, TheFileArgumentIsLoadedProcessedAndShown) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    TestSupport::WindowScript script;
    script.environment = {{"SAMPLE", std::string(QUORVEL_SOURCE_DIR) + "/assets/samples/sample.png"}};
    script.shows = [](const std::string&, const TestSupport::DecodedPng& shot) {
        return shownPicture(shot).processed();
    };
    // The shot is taken once it shows the result; the program then quits as
    // a user would.
    script.lines = R"sh(
        launch "$SAMPLE"
        # The title names the open file once it is committed.
        await_title '^sample\.png - Quorvel Mosaicor v' || fail "the file was not opened"
        await_shot root || fail "the result never showed"
        quit || fail "Ctrl+Q did not quit"
        wait $pid)sh";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const TestSupport::DecodedPng screen = TestSupport::readPngFile(temp / "root.png");
    ASSERT_TRUE(screen.ok) << screen.error;
    const ShownPicture shown = shownPicture(screen);
    ASSERT_TRUE(shown.found()) << run.log;
    EXPECT_LT(shown.resultColours * 2, shown.originalColours)
        << "original colours " << shown.originalColours << ", result colours " << shown.resultColours;
    EXPECT_NE(run.log.find("WINDOW: Window closed successfully"), std::string::npos) << run.log;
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
    TestSupport::WindowScript script;
    script.environment = {{"FIRST", (temp / "old" / "Clash.hex").string()},
                          {"SECOND", (temp / "new" / "Clash.hex").string()},
                          {"QUORVEL_I18N_LOG", (temp / "texts.log").string()}};
    // The first run imports the palette; the second asks, the test finds the
    // default (focused) button on the screen and clicks its middle, and
    // quits as a user would, which saves the palettes.
    script.lines = R"sh(
        said() { grep -qF "\"$1" "$QUORVEL_I18N_LOG" 2>/dev/null; }
        QUORVEL_EXIT_AFTER_FRAMES=3 launch "$FIRST"
        wait $pid || fail "the first run failed"
        launch "$SECOND"
        await said "Name in use" || fail "no question"
        await_frames 5 || fail "no frames"
        shot before
        # Around the window's centre, where the question stands, everything but
        # the white focus ring goes black; trimming leaves the focused button.
        box=$(convert "$OUT/before.png" -crop 600x300+500+300 +repage -fill black +opaque "rgb(255,255,255)" \
              -trim -format "%w %h %X %Y" info: 2>/dev/null)
        set -- $box
        [ "$#" = 4 ] && [ "$1" -gt 1 ] || fail "no focused button"
        click $(( 500 + ${3#+} + $1 / 2 )) $(( 300 + ${4#+} + $2 / 2 )) || fail "no frames"
        xdotool mousemove 20 300
        quit || fail "Ctrl+Q did not quit"
        wait $pid)sh";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    const std::string err = run.log;
    ASSERT_EQ(run.exitCode, 0) << err;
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
        "\"presets\\.json could not be read\\. It was renamed to presets\\.json\\.corrupt-[0-9-]+\\. "
        "user_palettes\\.json could not be read\\. It was renamed to user_palettes\\.json\\.corrupt-[0-9-]+\\.\"");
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
        "\"settings\\.json could not be read\\. It was renamed to settings\\.json\\.corrupt-[0-9-]+\\. "
        "imgui\\.ini could not be read\\. It was renamed to imgui\\.ini\\.corrupt-[0-9-]+\\.\"");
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
