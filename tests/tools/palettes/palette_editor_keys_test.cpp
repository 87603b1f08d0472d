// The palette editor's keys in the real program on a display of its own, on
// a copy of PICO-8 (16 colours, ten swatches to a row): arrows move the
// single selection and stop at the ends, Delete removes what is selected but
// never below two colours, Ctrl+A selects every colour, Ctrl+Z and Ctrl+Y
// step the palette's own history, Escape asks before closing an edited
// palette (the Escape that asked never answers too) and first cancels a
// pending colour pick; keys typed into the name field do none of this.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "support/temp_folder.h"
#include "support/window_run.h"

namespace fs = std::filesystem;

namespace {

// Where the editor draws swatch `index` of a row-of-ten grid on this screen.
int paletteKeysSwatchX(int index) { return 32 + 30 * (index % 10); }
// Rows are 30 px apart from y 216, ten swatches to a row: swatch 13 sits at x 32 + 30·3 = 122, y
// 216 + 30·1 = 246.
int paletteKeysSwatchY(int index) { return 216 + 30 * (index / 10); }

// Reads RGB from an RGBA shot (4 bytes a pixel, alpha ignored), allowing 6 per channel for
// blending. A point outside the image never matches, so a wrong coordinate fails the check instead
// of reading past the buffer.
bool paletteKeysPixelIs(const TestSupport::DecodedPng& png, int x, int y, uint32_t rgb) {
    if (x < 0 || y < 0 || uint32_t(x) >= png.width || uint32_t(y) >= png.height) return false;
    const size_t i = (size_t(y) * png.width + size_t(x)) * 4;
    // Splits 0xRRGGBB into its three channels by shifting.
    const int want[3] = {int(rgb >> 16), int(rgb >> 8 & 0xff), int(rgb & 0xff)};
    for (int c = 0; c < 3; ++c)
        if (std::abs(png.rgba[i + size_t(c)] - want[c]) > 6) return false;
    return true;
}

// The colour filling a swatch.
bool paletteKeysSwatchIs(const TestSupport::DecodedPng& png, int index, uint32_t rgb) {
    // The offset +14 samples the middle of the swatch; the script's swatch() clicks the same point
    // (46, 230 for swatch 0).
    return paletteKeysPixelIs(png, paletteKeysSwatchX(index) + 14, paletteKeysSwatchY(index) + 14, rgb);
}

// An unselected swatch has a one-pixel outline in the border colour.
bool paletteKeysSwatchUnselected(const TestSupport::DecodedPng& png, int index) {
    // The left edge of the swatch's box carries the outline; a selected swatch shows another
    // colour there.
    return paletteKeysPixelIs(png, paletteKeysSwatchX(index), paletteKeysSwatchY(index) + 14, 0x323233);
}

TEST(PaletteEditorKeys, KeysEditTheSwatchesAndNotTheNameField) {
    // The test needs a display it can own; without one it is skipped, not failed.
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    fs::create_directories(temp / "data");
    TestSupport::WindowScript script;
    // IMAGE is the picture the script makes and opens. PALETTES is the file that saved_as greps
    // and that is copied out at the end. The text log is what said() greps for shown texts.
    script.environment = {{"IMAGE", (temp / "art.png").string()},
                          {"PALETTES", (temp / "data" / "user_palettes.json").string()},
                          {"QUORVEL_I18N_LOG", (temp / "texts.log").string()}};
    // Judges each named screenshot; an unreadable shot or an unknown name counts as not shown.
    script.shows = [](const std::string& name, const TestSupport::DecodedPng& shot) {
        if (!shot.ok) return false;
        // What the grid shows after each step (PICO-8's colours by index:
        // 0 000000, 1 1D2B53, 2 7E2553, 3 008751, ..., 14 FF77A8, 15 FFCCAA).
        if (name == "two_left")
            return paletteKeysSwatchIs(shot, 0, 0x1D2B53) && paletteKeysSwatchIs(shot, 1, 0x7E2553) &&
                   !paletteKeysSwatchIs(shot, 2, 0x008751);
        // With colour 0 gone, slots 1 and 2 hold colours 2 and 3. The undo of the bulk delete, the
        // saved palette reopened and a cancelled pick must all show them.
        if (name == "undone" || name == "reopened" || name == "pick_cancelled")
            return paletteKeysSwatchIs(shot, 1, 0x7E2553) && paletteKeysSwatchIs(shot, 2, 0x008751);
        // The second undo brings back colour 15, last deleted by the Right arrow. It returns to
        // slot 13, since 11 and 0 were gone by then (16 - 3 = 13 before).
        if (name == "undone_twice") return paletteKeysSwatchIs(shot, 13, 0xFFCCAA);
        if (name == "redone")
            return paletteKeysSwatchIs(shot, 12, 0xFF77A8) && !paletteKeysSwatchIs(shot, 13, 0xFFCCAA);
        // Ctrl+A and Delete typed in the name field must leave swatch 0 as the only selected one,
        // with 1 to 9 still outlined as unselected.
        if (name == "name_typed") {
            if (paletteKeysSwatchUnselected(shot, 0)) return false;
            for (int i = 1; i < 10; ++i)
                if (!paletteKeysSwatchUnselected(shot, i)) return false;
            return true;
        }
        if (name == "closed") return !paletteKeysSwatchIs(shot, 1, 0x7E2553);
        // The question's dimming darkens the swatches behind it.
        if (name == "asking")
            return !paletteKeysSwatchIs(shot, 0, 0x1D2B53) && !paletteKeysSwatchIs(shot, 1, 0x7E2553);
        if (name == "kept_editing")
            return paletteKeysSwatchIs(shot, 0, 0x1D2B53) && paletteKeysSwatchIs(shot, 1, 0x7E2553);
        // The picker's before-and-after bar shows the colour the arrows reached.
        if (name.rfind("anchor_", 0) == 0)
            return paletteKeysPixelIs(shot, 530, 146, uint32_t(std::stoul(name.substr(7), nullptr, 16)));
        return false;
    };
    // The shell functions wait on frames rather than on time: tap holds a key until two more
    // frames are logged, and arrow presses again up to three times when no frame saw the key down.
    // Each arrow step is one where a repeated press would leave the palette, so a repeat cannot go
    // unnoticed.
    script.lines = R"sh(
        said() { grep -qF "\"$1" "$QUORVEL_I18N_LOG" 2>/dev/null; }
        saved_as() { grep -qF "$1" "$PALETTES" 2>/dev/null; }
        type_text() { xdotool type --delay 120 "$1" && await_frames 3; }
        # A press some frame sees down: up as soon as two more frames are
        # logged, which keeps key repeats rare.
        tap() {
            local until=$((SECONDS + AWAIT_SECONDS)) target=$(($(frames) + 2))
            xdotool keydown "$1" || return 1
            until frames_reach $target; do
                [ $SECONDS -ge $until ] && return 1
                sleep 0.01
            done
            xdotool keyup "$1" && await_frames 2
        }
        # An arrow, then the colour it selects; a press the display server
        # delivered too late for any frame to see down is pressed again (a
        # second step of each move below would leave the palette).
        arrow() {
            local tries
            for tries in 1 2 3; do
                tap "$1" || return 1
                AWAIT_SECONDS=5 await_shot "anchor_$2" && return 0
            done
            cp "$OUT/anchor_$2.png" "$OUT/arrow_failed.png"
            return 1
        }
        ctrl_click() { xdotool keydown ctrl && await_frames 2 && click "$1" "$2" && xdotool keyup ctrl && await_frames 2; }
        swatch() { echo $((46 + 30 * ($1 % 10))) $((230 + 30 * ($1 / 10))); }
        convert -size 64x64 gradient:'rgb(220,30,30)'-'rgb(30,40,220)' "png24:$IMAGE" || fail "no image"
        launch "$IMAGE"
        await_title '^art\.png - Quorvel Mosaicor' || fail "no window"
        await_frames 5 || fail "no frames"
        # PICO-8 for the image, then a copy of it in the editor.
        click 1424 417 || fail "no click on the search field"
        type_text pico || fail "typing failed"
        click 1424 686 || fail "no click on the list"
        press Down && press Return || fail "keys not seen"
        await_title '^\*art\.png' || fail "choosing a palette by keys changed nothing"
        click 65 13 && click 104 238 || fail "no menu"
        await said "Palette editor" || fail "the editor never opened"
        await_frames 5
        # Arrows, each where a key repeat (frames come slowly on a loaded
        # machine) would leave the palette and be ignored: from colour 1 down
        # a row to 11, deleted.
        click $(swatch 1) && await_shot anchor_1D2B53 || fail "no click on a swatch"
        arrow Down 00E436 || fail "Down did not select colour 11"
        press Delete && await_shot anchor_29ADFF || fail "Delete did not remove colour 11"
        # Down from 11 of 15 leaves the grid and is ignored; up to 1, left
        # to 0, deleted.
        tap Down && arrow Up 1D2B53 || fail "Down past the end moved the selection"
        arrow Left 000000 || fail "Left did not select colour 0"
        press Delete && await_shot anchor_1D2B53 || fail "Delete did not remove colour 0"
        # Right from the last but one to the last, deleted.
        click $(swatch 12) && await_shot anchor_FF77A8 || fail "no click on a swatch"
        arrow Right FFCCAA || fail "Right did not select the last colour"
        press Delete && await_shot anchor_FF77A8 || fail "Delete did not remove the last colour"
        # An edited palette asks before Escape closes it. The Escape that
        # asked is no answer: the question stays (the editor dimmed behind
        # it) until a second Escape keeps editing.
        press Escape || fail "no Escape"
        await said "Unsaved palette" || fail "Escape closed an edited palette without asking"
        await_frames 5 && shows asking || fail "the Escape that asked also answered the question"
        press Escape && await_shot kept_editing || fail "a second Escape did not answer the question"
        # Ctrl+A, then Ctrl-clicks take the first two out: Delete keeps only them.
        click $(swatch 1) || fail "no click on a swatch"
        press ctrl+a && ctrl_click $(swatch 0) && ctrl_click $(swatch 1) && press Delete || fail "keys not seen"
        # The pointer off the swatches, so that no tooltip covers them.
        xdotool mousemove 140 600 && await_shot two_left || fail "Ctrl+A and Delete did not leave the two colours"
        shot two_left_kept
        # The palette's own history: back two steps, forward one; the
        # document keeps its palette choice.
        press ctrl+z && await_shot undone || fail "Ctrl+Z did not restore the colours"
        press ctrl+z && await_shot undone_twice || fail "a second Ctrl+Z did not restore the last colour"
        titled '^\*art\.png' || fail "Ctrl+Z undid the document instead of the palette"
        press ctrl+y && await_shot redone || fail "Ctrl+Y did not delete the last colour again"
        # In the name field the same keys edit the text only.
        click $(swatch 0) || fail "no click on a swatch"
        click 198 686 || fail "no click on the name field"
        press End && tap Left && press Delete || fail "keys not seen"
        press ctrl+a && type_text Keys && press Delete || fail "keys not seen"
        await_shot name_typed || fail "keys in the name field changed the selection"
        shot named
        press Return || fail "no Return"
        await saved_as '"Keys"' || fail "the palette was not saved as Keys: $(cat "$PALETTES" 2>&1)"
        cp "$PALETTES" "$OUT/saved.json"
        # The saved palette again: Escape first cancels a pending pick, then
        # closes the unchanged editor without asking.
        click 65 13 && click 104 238 || fail "no menu"
        await_shot reopened || fail "the editor did not open the saved palette"
        click 614 146 || fail "no Pick"
        await said "Click the preview to pick a color. Esc cancels." || fail "no pick started"
        press Escape && await_shot pick_cancelled || fail "Escape during a pick closed the editor"
        press Escape && await_shot closed || fail "Escape did not close the unchanged editor"
        shot closed_editor
        stop)sh";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    // These shots are kept for inspection; arrow_failed is only written when an arrow never
    // reached its colour.
    for (const char* name : {"asking", "two_left_kept", "named", "closed_editor", "arrow_failed"})
        TestSupport::keepShot(temp / (std::string(name) + ".png"), std::string("palette_keys_") + name);
    // The script's exit code decides the run, and its log is printed on failure.
    ASSERT_EQ(run.exitCode, 0) << run.log;
    // Colours 11, 0 and 15 deleted by the arrows' selections; the name as typed.
    const nlohmann::json saved = nlohmann::json::parse(TestSupport::readBytes(temp / "saved.json"), nullptr, false);
    ASSERT_TRUE(saved.is_object()) << run.log;
    ASSERT_EQ(saved["palettes"].size(), 1u);
    EXPECT_EQ(saved["palettes"][0]["name"], "Keys");
    // PICO-8's 16 colours minus colours 0, 11 and 15, in order: 13 left.
    EXPECT_EQ(saved["palettes"][0]["colors"],
              nlohmann::json::array({"1D2B53", "7E2553", "008751", "AB5236", "5F574F", "C2C3C7", "FFF1E8", "FF004D",
                                     "FFA300", "FFEC27", "29ADFF", "83769C", "FF77A8"}));
}

}  // namespace
