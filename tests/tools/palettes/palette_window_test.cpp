// The palette tools in the real program on a display of its own: an image
// opens, the library is searched and a palette chosen by keys, resting on
// another row previews it on the image, the editor adds and reorders colours
// and saves; a later quit with unsaved colours and a user palettes file that
// cannot be written keeps the program open and says why, and every quit
// after asks about the palette again until it is on disk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "support/temp_folder.h"
#include "support/window_run.h"

namespace fs = std::filesystem;

namespace {

// Pixels of the image view's area near one colour.
int paletteWindowCountNear(const TestSupport::DecodedPng& png, int r, int g, int b) {
    // Counts pixels within 5 of the target on each of red, green and blue; alpha is not compared.
    int count = 0;
    // Rows 100 to 899 and columns 0 to 999, clipped to the shot's size, stand for the image view.
    // The library panel, whose search field sits at x 1424, lies outside this area.
    for (uint32_t y = 100; y < png.height && y < 900; ++y)
        for (uint32_t x = 0; x < 1000 && x < png.width; ++x) {
            // Four bytes per pixel, row by row: x 10, y 100 in a shot 1920 wide starts at (100 *
            // 1920 + 10) * 4 = 768040.
            const size_t i = (size_t(y) * png.width + x) * 4;
            if (std::abs(png.rgba[i] - r) < 6 && std::abs(png.rgba[i + 1] - g) < 6 && std::abs(png.rgba[i + 2] - b) < 6)
                ++count;
        }
    return count;
}

// Virtual Boy reds and Game Boy greens on the image.
int paletteWindowReds(const TestSupport::DecodedPng& png) {
    // The three reds are 0x55 apart, far more than the tolerance, so no pixel is counted twice.
    return paletteWindowCountNear(png, 0xff, 0, 0) + paletteWindowCountNear(png, 0xaa, 0, 0) +
           paletteWindowCountNear(png, 0x55, 0, 0);
}
int paletteWindowGreens(const TestSupport::DecodedPng& png) {
    // The two lightest greens differ by 16 in red and green, more than the tolerance, so the four
    // sums do not overlap.
    return paletteWindowCountNear(png, 0x0f, 0x38, 0x0f) + paletteWindowCountNear(png, 0x30, 0x62, 0x30) +
           paletteWindowCountNear(png, 0x8b, 0xac, 0x0f) + paletteWindowCountNear(png, 0x9b, 0xbc, 0x0f);
}

TEST(PaletteWindow, ChoosePreviewEditSaveAndAFailedSaveKeepsThePaletteUntilSaved) {
    // The script drives a real window with xdotool, so without a private display there is nothing
    // to run.
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    // The palettes file's folder must exist before the first save. The script later removes write
    // permission from the data folder to make saving fail.
    fs::create_directories(temp / "data");
    TestSupport::WindowScript script;
    // said() greps QUORVEL_I18N_LOG for a quote followed by the text. The program therefore has to
    // write each shown text to this log for the awaits to see it.
    script.environment = {{"IMAGE", (temp / "art.png").string()},
                          {"PALETTES", (temp / "data" / "user_palettes.json").string()},
                          {"QUORVEL_I18N_LOG", (temp / "texts.log").string()}};
    script.shows = [](const std::string& name, const TestSupport::DecodedPng& shot) {
        if (!shot.ok) return false;
        // The predicate that each await_shot name is checked against. "previewed" wants the Game
        // Boy greens on the image and almost no reds. Every other name ("applied", "restored")
        // wants the reverse, with Virtual Boy showing. A shot that did not decode never matches.
        const int reds = paletteWindowReds(shot), greens = paletteWindowGreens(shot);
        if (name == "previewed") return greens > 2000 && reds < 100;
        return reds > 2000 && greens < 100;
    };
    // A shell script run against the launched program. Each step fails the run with a message, and
    // the fail text names what went wrong. added_colour_saved needs 550000 at least twice in the
    // file. That is the copy's first colour plus the colour added by the second Add, which is the
    // one only the last quit writes.
    script.lines = R"sh(
        said() { grep -qF "\"$1" "$QUORVEL_I18N_LOG" 2>/dev/null; }
        saved_as() { grep -qF "$1" "$PALETTES" 2>/dev/null; }
        alive() { ! ended "$pid"; }
        # The copy's first colour twice: the colour added in the editor.
        added_colour_saved() { [ "$(grep -o 550000 "$PALETTES" 2>/dev/null | wc -l)" -ge 2 ]; }
        type_text() { xdotool type --delay 120 "$1" && await_frames 3; }
        drag_via() {
            xdotool mousemove "$1" "$2" && await_frames 2 && xdotool mousedown 1 && await_frames 2 &&
                xdotool mousemove "$3" "$4" && await_frames 3 && xdotool mousemove "$5" "$6" && await_frames 3 &&
                xdotool mouseup 1 && await_frames 3
        }
        convert -size 64x64 gradient:'rgb(220,30,30)'-'rgb(30,40,220)' "png32:$IMAGE" || fail "no image"
        launch "$IMAGE"
        await_title '^art\.png - Quorvel Mosaicor' || fail "no window"
        await_frames 5 || fail "no frames"
        # Search the library: Game Boy and Virtual Boy remain.
        click $SEARCH_X $SEARCH_Y || fail "no click on the search field"
        type_text boy || fail "typing failed"
        # Focus the list below its rows, then choose the last palette by keys
        # (a step past the end stays there).
        click $LIST_EMPTY_X $LIST_EMPTY_Y || fail "no click on the list"
        press Down && press Down && press Down && press Return || fail "keys not seen"
        await_title '^\*art\.png' || fail "choosing a palette by keys changed nothing"
        xdotool mousemove 1000 1050 && await_shot applied || fail "Virtual Boy never showed on the image"
        shot panel
        # Rest on the Game Boy row: the image previews it; leaving restores.
        xdotool mousemove $ROW2_X $ROW2_Y && await_shot previewed || fail "resting on a row previewed nothing"
        shot preview
        xdotool mousemove 1000 1050 && await_shot restored || fail "leaving the row did not restore the image"
        # The editor, from Edit > Palette Editor...: a copy of Virtual Boy; a
        # colour added, the first one dragged to the end.
        click $EDIT_MENU_X $EDIT_MENU_Y && click $EDITOR_ITEM_X $EDITOR_ITEM_Y || fail "no menu"
        await said "Palette editor" || fail "the editor never opened"
        await_frames 5
        click $ADD_X $ADD_Y || fail "no add"
        drag_via $FIRST_X $FIRST_Y $DRAG_MID_X $DRAG_MID_Y $DRAG_END_X $DRAG_END_Y || fail "no drag"
        shot editor
        click $SAVE_X $SAVE_Y || fail "no save"
        await saved_as "Virtual Boy copy" || fail "the palette was not saved"
        cp "$PALETTES" "$OUT/saved.json"
        # Again, with a user palettes file that cannot be written.
        click $EDIT_MENU_X $EDIT_MENU_Y && click $EDITOR_ITEM_X $EDITOR_ITEM_Y || fail "no menu"
        await_frames 5
        click $ADD2_X $ADD_Y || fail "no add"
        # The data folder read-only; run as root that would still be written,
        # so a lock that cannot be taken blocks the palettes file as well.
        rm -f "$PALETTES.lock" && mkdir "$PALETTES.lock" && chmod a-w "$QUORVEL_MOSAICOR_DATA_DIR" ||
            fail "could not block the palettes file"
        shot beforequit
        press ctrl+q || fail "no quit"
        await said "Unsaved palette" || fail "no question before quitting"
        press Return || fail "no answer"
        await said "Could not save %s to user data. The program stays open so the palette is not lost." ||
            fail "the failed save was not reported"
        await_frames 10 && alive || fail "the program quit and lost the palette"
        shot stayed
        # The edit lives in memory only: every quit asks about it again, and
        # a Save that fails again keeps the program open again.
        press ctrl+q || fail "no quit"
        await said "Not saved to user data yet: Virtual Boy copy. Try again?" ||
            fail "the second quit did not ask about the palette"
        shot asked_again
        press Return || fail "no answer"
        await_frames 10 && alive || fail "the second quit lost the palette"
        # Writable again: the next quit saves it and goes on to the image.
        chmod u+w "$QUORVEL_MOSAICOR_DATA_DIR" && rmdir "$PALETTES.lock" || fail "could not unblock the palettes file"
        press ctrl+q && await_frames 5 || fail "no quit"
        press Return || fail "no answer"
        await added_colour_saved || fail "the palette was not saved at the last quit"
        await said "Unsaved changes" || fail "the quit did not go on once the palette was saved"
        cp "$PALETTES" "$OUT/quit.json"
        stop)sh";
    // The coordinates are appended after the script and used by it as variables. They hold only
    // for the default layout on the display that runWindowScript sets up.
    script.environment.insert(script.environment.end(), {
        // Where the default layout puts them on this screen.
        {"SEARCH_X", "1424"}, {"SEARCH_Y", "417"}, {"LIST_EMPTY_X", "1424"}, {"LIST_EMPTY_Y", "686"},
        {"ROW2_X", "1358"}, {"ROW2_Y", "545"}, {"EDIT_MENU_X", "65"}, {"EDIT_MENU_Y", "13"},
        {"EDITOR_ITEM_X", "104"}, {"EDITOR_ITEM_Y", "238"}, {"ADD_X", "165"}, {"ADD2_X", "195"}, {"ADD_Y", "229"},
        {"FIRST_X", "45"}, {"FIRST_Y", "229"}, {"DRAG_MID_X", "132"}, {"DRAG_MID_Y", "229"},
        {"DRAG_END_X", "215"}, {"DRAG_END_Y", "229"}, {"SAVE_X", "498"}, {"SAVE_Y", "686"}});
    // The script's OUT folder is where saved.json and quit.json are copied, and here they are read
    // back from temp.
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    // Only these six shots are kept. "applied", "previewed" and "restored" exist only as awaited
    // states.
    for (const char* name : {"panel", "preview", "editor", "beforequit", "stayed", "asked_again"})
        TestSupport::keepShot(temp / (std::string(name) + ".png"), std::string("palette_") + name);
    // A non-zero exit means some step called fail. The log carries its message, so it is printed
    // before anything else is checked.
    ASSERT_EQ(run.exitCode, 0) << run.log;
    // Black added as a copy of the first colour, the first dragged to the end.
    const nlohmann::json saved = nlohmann::json::parse(TestSupport::readBytes(temp / "saved.json"), nullptr, false);
    // With exceptions off, a missing or broken saved.json parses to a discarded value, which is
    // not an object. This stops the test before any indexing.
    ASSERT_TRUE(saved.is_object()) << run.log;
    // A single palette, the copy, shows that the built-in palettes are not written to the user
    // file.
    ASSERT_EQ(saved["palettes"].size(), 1u);
    EXPECT_EQ(saved["palettes"][0]["name"], "Virtual Boy copy");
    // Five colours, where the original had three.
    EXPECT_EQ(saved["palettes"][0]["colors"],
              nlohmann::json::array({"550000", "AA0000", "FF0000", "000000", "000000"}));
    // The colour added before the failed saves reached the file at the last quit.
    const nlohmann::json quit = nlohmann::json::parse(TestSupport::readBytes(temp / "quit.json"), nullptr, false);
    // quit.json is written only after the unblocked quit's Save. If that Save never ran, the
    // awaits above already failed the run.
    ASSERT_TRUE(quit.is_object()) << run.log;
    // The saved.json colours with 550000 appended at the end. That is the second Add, whose colour
    // lived only in memory through two failed saves.
    EXPECT_EQ(quit["palettes"][0]["colors"],
              nlohmann::json::array({"550000", "AA0000", "FF0000", "000000", "000000", "550000"}));
}

}  // namespace
