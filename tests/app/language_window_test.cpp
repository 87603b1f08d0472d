// The window in other languages, on a display of its own: the menu bar's
// labels drawn with real glyphs of the language's font, not with the
// fallback character that stands in for glyphs the fonts lack; a language
// file that cannot be used is named on the status line.
#include <gtest/gtest.h>

#include <string>

#include "support/png_decode.h"
#include "support/temp_folder.h"
#include "support/window_run.h"

namespace {

// What the menu bar's View and Help labels put on the screen: the number of
// text pixels and the right-most one, in the bar's left 400 pixels. File
// and Edit, the first two menus, are left out, as the fallback file below
// translates only View and Help: the columns are split into labels at gaps
// of 8 empty columns, and counting starts at the third label.
struct Ink {
    int pixels = 0;
    int right = -1;
};

Ink menuBarInk(const TestSupport::DecodedPng& screen) {
    const auto isText = [&](uint32_t x, uint32_t y) {
        const size_t at = (static_cast<size_t>(y) * screen.width + x) * 4;
        // The default theme's text is near white on a near black bar.
        return screen.rgba[at] > 110 && screen.rgba[at + 1] > 110 && screen.rgba[at + 2] > 110;
    };
    Ink ink;
    int label = 0, emptyRun = 8;
    for (uint32_t x = 0; x < 400; ++x) {
        int column = 0;
        for (uint32_t y = 0; y < 24; ++y) column += isText(x, y) ? 1 : 0;
        if (column == 0) {
            ++emptyRun;
            continue;
        }
        if (emptyRun >= 8) ++label;
        emptyRun = 0;
        if (label < 3) continue;
        ink.pixels += column;
        ink.right = static_cast<int>(x);
    }
    return ink;
}

// Runs the program once per environment on one private display and returns
// a screenshot of each run, taken once its window is up.
std::vector<TestSupport::DecodedPng> screenshots(const TestSupport::TempFolder& temp,
                                                 const std::vector<std::string>& settings) {
    TestSupport::WindowScript script;
    for (size_t i = 0; i < settings.size(); ++i) {
        const std::string n = std::to_string(i);
        // Captured once the menu bar is drawn and the screen holds still,
        // however slow the build; the run is then ended.
        const std::string frames = "\"$OUT/frames" + n + ".log\"";
        script.lines += "QUORVEL_FRAME_LOG=" + frames + " " + settings[i] + " launch\n"
                        "await_frames 3 " + frames + " || fail 'no frames in run " + n + "'\n"
                        "await_still " + frames + " || fail 'run " + n + " never held still'\n"
                        "shot root && stop\n"
                        "convert \"$OUT/root.png\" -crop 800x60+0+0 \"png:$OUT/shot" + n + ".png\"\n";
    }
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    EXPECT_EQ(run.exitCode, 0) << run.log;
    std::vector<TestSupport::DecodedPng> shots;
    for (size_t i = 0; i < settings.size(); ++i)
        shots.push_back(TestSupport::readPngFile(temp / ("shot" + std::to_string(i) + ".png")));
    return shots;
}

TEST(LanguageWindowTest, MenusShowJapaneseAndGermanGlyphs) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    // The same number of characters as the Japanese labels (表示, ヘルプ), in
    // the fallback character the fonts use for glyphs they lack.
    TestSupport::writeBytes(temp / "fallback.json", R"({"View": "??", "Help": "???"})");
    const std::vector<TestSupport::DecodedPng> shots =
        screenshots(temp, {"QUORVEL_LANG=en", "QUORVEL_LANG=ja", "QUORVEL_LANG=de",
                           "QUORVEL_LANG_FILE=" + (temp / "fallback.json").string()});
    ASSERT_EQ(shots.size(), 4u);
    for (const auto& shot : shots) ASSERT_TRUE(shot.ok) << shot.error;
    const Ink english = menuBarInk(shots[0]), japanese = menuBarInk(shots[1]), german = menuBarInk(shots[2]),
              fallback = menuBarInk(shots[3]);
    ASSERT_GT(english.pixels, 0);
    ASSERT_GT(fallback.pixels, 0);
    // Japanese strokes are dense; question marks or empty boxes are not.
    EXPECT_GT(japanese.pixels, 2 * fallback.pixels) << japanese.pixels << " vs " << fallback.pixels;
    EXPECT_GT(japanese.right, fallback.right);
    // "Ansicht Hilfe" reaches further than "View Help".
    EXPECT_GT(german.right, english.right + 10) << german.right << " vs " << english.right;
}

// A language file tried out past its size limit used to be called the
// missing file of language "qps", an internal code: the status line names
// the file and the limit, and English stays.
TEST(LanguageWindowTest, AFileOverTheSizeLimitIsNamedWithTheLimit) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    std::string big = R"({"View": ")";
    big.append(size_t(9) << 20, 'x');
    big += "\"}";
    TestSupport::writeBytes(temp / "big language.json", big);
    TestSupport::WindowScript script;
    script.environment = {{"QUORVEL_LANG_FILE", (temp / "big language.json").string()},
                          {"QUORVEL_I18N_LOG", (temp / "texts.log").string()}};
    script.lines = R"sh(
        said() { grep -qF "\"$1\"" "$QUORVEL_I18N_LOG" 2>/dev/null; }
        launch
        await said "The language file big language.json is over the size limit of 8 MiB. Showing English." ||
            fail "the file and its limit were not named"
        await_frames 3 || fail "no frames"
        shot limit
        stop)sh";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    TestSupport::keepShot(temp / "limit.png", "language_file_limit");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(TestSupport::readBytes(temp / "texts.log").find("language file is missing"), std::string::npos);
}

}  // namespace
