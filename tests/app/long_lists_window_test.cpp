// The real program with user lists past 16 MiB, on a display of its own: an
// import of 12,000 presets through the look menu fills the list to its
// 10,000 and says how many it left out; presets.json is written at about
// 21 MB, and the next start reads it, and a user palettes file of 230 full
// palettes, without setting either aside. Earlier versions read no list
// file over 16 MiB and moved such files aside at the next start. The start
// also sweeps the user-data folder of temporary files of killed copies.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "support/ended_process.h"
#include "support/temp_folder.h"
#include "support/window_run.h"

namespace fs = std::filesystem;

namespace {

// Positions on the 1920 x 1080 screen with the window at that size, an image
// open: the look menu, and "Import presets..." at the end of its list,
// scrolled down, while it holds no presets.
constexpr const char* longListsPositions = R"(
    LOOK_X=1780 LOOK_Y=82 IMPORT_X=1713 IMPORT_Y=770
)";

std::string fullPalettesFile(int count) {
    std::string text = "{\n  \"palettes\": [\n";
    for (int p = 0; p < count; ++p) {
        text += std::string(p ? ",\n" : "") + "    {\n      \"colors\": [\n";
        for (int i = 0; i < 4096; ++i) {
            char color[16];
            std::snprintf(color, sizeof color, "%02X%02X%02X", i & 255, i >> 4, p & 255);
            text += std::string(i ? ",\n" : "") + "        \"" + color + "\"";
        }
        text += "\n      ],\n      \"id\": \"user:full-" + std::to_string(p) + "\",\n      \"name\": \"Full " +
                std::to_string(p) + "\"\n    }";
    }
    return text + "\n  ]\n}";
}

TEST(LongListsWindow, ListsPast16MiBAreImportedSavedAndReadAtTheNextStart) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    const fs::path data = temp / "data";
    fs::create_directories(data / "themes");
    TestSupport::writeFullScreenSettings(data);
    const std::string palettes = fullPalettesFile(230);
    ASSERT_GT(palettes.size(), 16u * 1024 * 1024);
    TestSupport::writeBytes(data / "user_palettes.json", palettes);
    std::string many = "[";
    for (int i = 0; i < 12000; ++i) many += std::string(i ? ",\n" : "\n") + "{\"name\": \"Look " + std::to_string(i) + "\"}";
    TestSupport::writeBytes(temp / "many presets.json", many + "\n]");
    // Left by a copy killed while it wrote.
    const std::string gone = TestSupport::endedProcessId();
    const std::vector<std::string> leftovers = {"user_palettes.json.tmp-" + gone + "-3", ".quorvel.tmp-" + gone + "-0",
                                                "themes/Night.json.tmp-" + gone + "-1"};
    for (const std::string& name : leftovers) TestSupport::writeBytes(data / name, "partial");
    TestSupport::writeDialogStandIn(temp.path(), "#!/bin/sh\necho \"$OUT/many presets.json\"\n");

    TestSupport::WindowScript script;
    // Reading, importing and writing lists of tens of megabytes takes the
    // sanitized build long on a busy machine.
    script.environment = {
        {"DATA", data.string()}, {"IMAGE", (temp / "art.png").string()}, {"AWAIT_SECONDS", "300"}};
    script.lines = std::string(longListsPositions) + R"sh(
        # said LOG TEXT: the program showed TEXT in the run with that text log.
        said() { grep -qF "\"$2\"" "$OUT/$1" 2>/dev/null; }
        swept() { [ ! -e "$DATA/$1" ] && [ ! -e "$DATA/$2" ] && [ ! -e "$DATA/$3" ]; }
        larger_than_16MiB() { [ "$(stat -c %s "$DATA/$1" 2>/dev/null || echo 0)" -gt 16777216 ]; }
        set_aside() { ls "$DATA" | grep -q corrupt; }
        # The look menu open, scrolled to its end.
        look_menu_end() {
            click $LOOK_X $LOOK_Y && xdotool mousemove $IMPORT_X 600 && await_frames 3 &&
                for i in $(seq 40); do xdotool click 5; done && await_frames 5
        }
        convert -size 64x64 gradient:'rgb(220,30,30)'-'rgb(30,40,220)' "png32:$IMAGE" || fail "no image"
        QUORVEL_I18N_LOG="$OUT/first.log" PATH="$OUT/bin:$PATH" launch "$IMAGE"
        await_frames 5 || fail "no frames"
        await swept )sh" + leftovers[0] + " " + leftovers[1] + " " + leftovers[2] + R"sh( || fail "leftovers stayed"
        look_menu_end || fail "no look menu"
        shot menu-end
        click $IMPORT_X $IMPORT_Y || fail "no click on the import"
        await said first.log "Presets imported: %d. The list is full: presets left out: %d." ||
            fail "the import did not say what it left out"
        await larger_than_16MiB presets.json || fail "presets.json not written"
        shot imported
        quit || fail "no quit"
        ! set_aside || fail "a list was set aside in the first run"
        QUORVEL_I18N_LOG="$OUT/second.log" launch "$IMAGE"
        await_frames 10 || fail "no frames at the second start"
        click $LOOK_X $LOOK_Y && await_frames 3 || fail "no look menu at the second start"
        shot second
        ! said second.log "None saved" || fail "the presets are gone"
        ! set_aside || fail "a list was set aside at the second start"
        quit || fail "no quit at the end"
        exit 0)sh";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    for (const char* name : {"menu-end", "imported", "second"})
        TestSupport::keepShot(temp / (std::string(name) + ".png"), std::string("long_lists_") + name);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const nlohmann::json presets = nlohmann::json::parse(TestSupport::readBytes(data / "presets.json"), nullptr, false);
    ASSERT_TRUE(presets.is_array());
    EXPECT_EQ(presets.size(), 10000u);
    EXPECT_EQ(presets.back()["name"], "Look 9999");
    EXPECT_TRUE(TestSupport::readBytes(data / "user_palettes.json") == palettes);
    EXPECT_FALSE(TestSupport::readBytes(temp / "second.log").find("could not be read") != std::string::npos);
}

// user_palettes.json one palette past its 10,000, of small palettes: a
// Duplicate stays in this session; Ctrl+Q asks about that one palette (it
// named all 10,001, at the window's full height), and its "Don't save"
// holds through the document's question that follows, so the program quits
// (the palette question used to come back after it). A file without ids
// (hand-written or older) still had every palette named: the reader made
// their ids. There one palette's name holds 300 line breaks: its row, the
// status line and the question show it on one line (the question was a
// blank box as high as the window again, and the status line cut short).
TEST(LongListsWindow, PalettesPastTheBoundAskAboutThisSessionsCopyOnceAQuit) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    struct Case {
        const char* what;
        bool withIds;
        std::string firstName;  // of the first palette; the others are "Pal N"
        const char* duplicateY;  // the row duplicated: CGA, or the first palette's just below it
    };
    const Case cases[] = {
        {"with ids", true, "Pal 0", "657"},
        {"without ids", false, "CGA" + std::string(300, '\n') + "Stripes", "685"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::TempFolder temp;
        const fs::path data = temp / "data";
        TestSupport::writeFullScreenSettings(data);
        std::string palettes = "{\n  \"palettes\": [";
        for (int i = 0; i <= 10000; ++i) {
            const std::string id = c.withIds ? "\"id\": \"user:pal-" + std::to_string(i) + "\", " : std::string();
            const std::string name = i == 0 ? nlohmann::json(c.firstName).dump() : "\"Pal " + std::to_string(i) + "\"";
            palettes += std::string(i ? ",\n" : "\n") + "    {\"colors\": [\"FF8000\", \"0080FF\"], " + id +
                        "\"name\": " + name + "}";
        }
        palettes += "\n  ]\n}";
        TestSupport::writeBytes(data / "user_palettes.json", palettes);

        TestSupport::WindowScript script;
        script.environment = {{"IMAGE", (temp / "art.png").string()},
                              {"QUORVEL_I18N_LOG", (temp / "texts.log").string()},
                              {"ROW_Y", c.duplicateY}};
        // A row of the palette library, its Duplicate relative to where it
        // was right-clicked, and "Don't save" in the palette question and in
        // the document's.
        script.lines = R"sh(
            ROW_X=1643 PALETTE_DONT_X=952 DOCUMENT_DONT_X=959 DONT_Y=571
            said() { grep -qF "\"$1\"" "$QUORVEL_I18N_LOG" 2>/dev/null; }
            convert -size 64x64 gradient:'rgb(220,30,30)'-'rgb(30,40,220)' "png32:$IMAGE" || fail "no image"
            launch "$IMAGE"
            await_title '^art\.png - Quorvel Mosaicor' || fail "no window"
            await said "%s holds more entries than its limit of %d. Entries left out: %d. Changes to it will not be saved." ||
                fail "the list past its bound was not reported"
            xdotool mousemove $ROW_X $ROW_Y && await_frames 2 && xdotool click 3 && await_frames 3 || fail "no menu"
            click $((ROW_X + 42)) $((ROW_Y + 44)) || fail "no duplicate"
            await said "Duplicated %s" || fail "the duplicate said nothing"
            await_frames 3 && shot duplicated
            press ctrl+q || fail "no quit"
            await said "Not saved to user data yet: %s. Try again?" || fail "no palette question"
            await_frames 3 && shot palette-question
            ! said "%s and %d more" || fail "the question named more than the copy"
            click $PALETTE_DONT_X $DONT_Y || fail "no answer to the palette question"
            await said "Save changes to %s?" || fail "no document question after the palette question"
            shot document-question
            # The program ends at this click: no frames to wait for after it.
            xdotool mousemove $DOCUMENT_DONT_X $DONT_Y && await_frames 2 && xdotool click 1 ||
                fail "no answer to the document question"
            await_exit $pid || fail "the program asked again instead of quitting"
            exit 0)sh";
        const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
        for (const char* name : {"duplicated", "palette-question", "document-question"})
            TestSupport::keepShot(temp / (std::string(name) + ".png"),
                                  std::string("long_lists_") + (c.withIds ? "" : "no-ids_") + name);
        ASSERT_EQ(run.exitCode, 0) << run.log;
        EXPECT_TRUE(TestSupport::readBytes(data / "user_palettes.json") == palettes);
    }
}

}  // namespace
