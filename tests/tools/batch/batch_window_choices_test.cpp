// The Batch window's preset and palette in the real program on a display of
// its own, chosen with the pointer while the lists change under them: preset
// "A" and palette CGA are chosen; a palette that sorts before CGA is imported
// and preset "A" is deleted in the Settings window. The window then shows
// "Defaults" with a word on why, CGA stays, and the copied command repeats
// exactly that. A chosen palette that is deleted stops Copy Command with the
// reason, and nothing else is copied.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/batch_fixtures.h"
#include "support/temp_folder.h"
#include "support/window_run.h"

namespace fs = std::filesystem;

namespace {

// Positions on the 1920 x 1080 screen: File and its Batch... item; the Batch
// window (centred at its default size) and its combos' items; the Settings
// window's look combo with the preset row and its Delete; the palette list's
// "+" menu with Import file... and Delete. Below the word on the deleted
// preset, the palette row is one line lower.
constexpr const char* batchChoicesPositions = R"(
    FILE_X=25 FILE_Y=13 BATCH_ITEM_X=42 BATCH_ITEM_Y=292
    ADD_FILES_X=781 ADD_FILES_Y=318 OUTPUT_X=1163 OUTPUT_Y=465
    SOURCE_X=1060 SOURCE_Y=497 PRESET_A_X=960 PRESET_A_Y=578
    PALETTE_X=1060 PALETTE_Y=562 CGA_X=970 CGA_Y=714
    COPY_X=870 COPY_Y=810
    LOOK_X=1780 LOOK_Y=82 LOOK_PRESET_A_X=1666 LOOK_PRESET_A_Y=715 PRESET_DELETE_X=1698 PRESET_DELETE_Y=807
    PLUS_X=1895 PLUS_Y=417 IMPORT_X=1828 IMPORT_Y=438 PALETTE_DELETE_X=1810 PALETTE_DELETE_Y=636
    PALETTE_LOWER_Y=585 AARDVARK_X=982 AARDVARK_Y=666
)";

TEST(BatchWindowChoices, ThePresetAndPaletteChosenOutliveChangesToTheirLists) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    const fs::path data = temp / "data";
    fs::create_directories(data);
    TestSupport::writeSamplePng(temp / "field photo.png", 96, 64, 3);
    TestSupport::writeSampleJpg(temp / "harbour.jpg", 80, 60, 4);
    TestSupport::writeBytes(temp / "Aardvark.gpl", "GIMP Palette\nName: Aardvark\n#\n  0   0   0\n255 255 255\n"
                                                   " 40 120 200\n");
    TestSupport::writeFullScreenSettings(data);
    TestSupport::writeBytes(data / "presets.json", R"([{"id": "a", "name": "A", "settings": {"pixelSize": 3}},
                                                      {"id": "b", "name": "B", "settings": {"pixelSize": 11}}])");
    // The dialogs answer by their titles.
    TestSupport::writeDialogStandIn(temp.path(), "#!/bin/sh\necho \"$*\" >>\"$OUT/asked\"\n"
                                                 "case \"$*\" in\n"
                                                 "  *\"Add Images\"*) echo \"$OUT/field photo.png|$OUT/harbour.jpg\" ;;\n"
                                                 "  *\"Import Palette\"*) echo \"$OUT/Aardvark.gpl\" ;;\n"
                                                 "  *) echo \"$OUT/out\" ;;\nesac\n");

    TestSupport::WindowScript script;
    script.environment = {{"IMAGE", (temp / "field photo.png").string()},
                          {"PRESETS", (data / "presets.json").string()},
                          {"PALETTES", (data / "user_palettes.json").string()},
                          {"QUORVEL_I18N_LOG", (temp / "texts.log").string()}};
    script.lines = std::string(batchChoicesPositions) + R"sh(
        said() { grep -qF "\"$1\"" "$QUORVEL_I18N_LOG" 2>/dev/null; }
        asked() { [ "$(wc -l <"$OUT/asked" 2>/dev/null)" -ge "$1" ]; }
        away() { xdotool mousemove 1900 1000 && await_frames 3; }
        right_click() {
            xdotool mousemove "$1" "$2" && await_frames 2 && xdotool mousedown 3 && await_frames 2 &&
                xdotool mouseup 3 && await_frames 2
        }
        copied() { xclip -o -selection clipboard 2>/dev/null | grep -q -- ' --batch '; }
        # Copy Command with the clipboard emptied first; the text in $OUT/$1.
        copy_command() {
            printf none | xclip -selection clipboard && click $COPY_X $COPY_Y && away &&
                await copied && xclip -o -selection clipboard >"$OUT/$1.txt"
        }
        PATH="$OUT/bin:$PATH" launch "$IMAGE"
        await_title '^field photo\.png - Quorvel Mosaicor' || fail "the image never opened"
        await_frames 5 || fail "no frames"
        click $FILE_X $FILE_Y && click $BATCH_ITEM_X $BATCH_ITEM_Y || fail "no menu"
        await said "Add folder..." || fail "the Batch window never opened"
        click $ADD_FILES_X $ADD_FILES_Y && await asked 1 && await_frames 3 || fail "no images asked"
        click $OUTPUT_X $OUTPUT_Y && await asked 2 && await_frames 3 || fail "no output folder asked"
        click $SOURCE_X $SOURCE_Y && away && shot source_open
        click $PRESET_A_X $PRESET_A_Y || fail "no preset chosen"
        click $PALETTE_X $PALETTE_Y && click $CGA_X $CGA_Y || fail "no palette chosen"
        away && shot chosen
        copy_command chosen || fail "nothing copied"
        # A palette that sorts before CGA comes into the library.
        click $PLUS_X $PLUS_Y && click $IMPORT_X $IMPORT_Y || fail "no import"
        await grep -q Aardvark "$PALETTES" || fail "the palette was not imported"
        # Preset A goes, deleted in the Settings window's look list.
        click $LOOK_X $LOOK_Y && right_click $LOOK_PRESET_A_X $LOOK_PRESET_A_Y || fail "no preset menu"
        click $PRESET_DELETE_X $PRESET_DELETE_Y || fail "no delete"
        await sh -c "! grep -q '\"A\"' '$PRESETS'" || fail "the preset was not deleted"
        press Escape && away
        await said "The preset %s was deleted. Defaults apply." || fail "the window did not say the preset went"
        shot changed
        copy_command changed || fail "nothing copied after the changes"
        # The imported palette chosen, then deleted: Copy Command says why
        # and copies nothing.
        click $PALETTE_X $PALETTE_LOWER_Y && click $AARDVARK_X $AARDVARK_Y || fail "no palette chosen"
        click $PLUS_X $PLUS_Y && click $PALETTE_DELETE_X $PALETTE_DELETE_Y || fail "no palette delete"
        await sh -c "! grep -q Aardvark '$PALETTES'" || fail "the palette was not deleted"
        await said "The palette %s was deleted. Choose another." || fail "the window did not say the palette went"
        printf none | xclip -selection clipboard && click $COPY_X $COPY_Y && away || fail "no copy"
        shot palette_gone
        xclip -o -selection clipboard >"$OUT/refused.txt"
        stop)sh";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    for (const char* name : {"source_open", "chosen", "changed", "palette_gone"})
        TestSupport::keepShot(temp / (std::string(name) + ".png"), std::string("batch_choices_") + name);
    ASSERT_EQ(run.exitCode, 0) << run.log;

    // Chosen: preset A's recipe and CGA.
    const std::string chosen = TestSupport::readBytes(temp / "chosen.txt");
    EXPECT_NE(chosen.find(" --recipe "), std::string::npos) << chosen;
    EXPECT_NE(chosen.find(" --palette builtin:cga-hex "), std::string::npos) << chosen;
    // After the changes: the defaults (no recipe at all, never B's), still CGA.
    const std::string changed = TestSupport::readBytes(temp / "changed.txt");
    EXPECT_EQ(changed.find(" --recipe "), std::string::npos) << changed;
    EXPECT_NE(changed.find(" --palette builtin:cga-hex "), std::string::npos) << changed;
    // With its palette gone, nothing was copied.
    EXPECT_EQ(TestSupport::readBytes(temp / "refused.txt"), "none");
}

}  // namespace
