// Two copies of the real program on one user-data folder whose
// user_palettes.json has no ids (written by hand or by an older version),
// on a display of their own. A deletes Alpha Plain, then B duplicates
// another palette: B's save used to bring Alpha Plain back, and neither copy
// said so. Then A renames Amber Glow, and B deletes Breaks End, which no
// copy changed: B used to say "Breaks End was not deleted: another copy of
// Quorvel changed it meanwhile." and keep it. Both copies make the same ids
// from the file, so each delete now stays done.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/temp_folder.h"
#include "support/window_run.h"

namespace {

// Positions on the 1920 x 1080 screen with the window at that size, an image
// open: the palette list's rows (the first, 1-Bit, at ROW_Y, each next one
// ROW_STEP lower), and the items of a row's menu relative to where the row
// was right-clicked.
constexpr const char* sharedPalettesPositions = R"(
    ROW_X=1643 ROW_Y=545 ROW_STEP=28 MENU_X=42 DUPLICATE_Y=44 RENAME_Y=92 DELETE_Y=116
)";

TEST(SharedPalettesWindow, TwoCopiesOnAFileWithoutIdsKeepEachOthersDeletes) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    const std::filesystem::path data = temp / "data";
    TestSupport::writeFullScreenSettings(data);
    const nlohmann::json palettes = {
        {"palettes",
         {{{"name", "Alpha Plain"}, {"colors", {"FF8000", "0080FF"}}},
          {{"name", "Amber Glow"}, {"colors", {"FFBF00", "402000"}}},
          // Shown as Breaks End: its id is made from the name as the file holds it.
          {{"name", "Breaks\nEnd"}, {"colors", {"202020", "E0E0E0"}}}}}};
    TestSupport::writeBytes(data / "user_palettes.json", palettes.dump(2));
    TestSupport::WindowScript script;
    script.environment = {{"PALETTES", (data / "user_palettes.json").string()},
                          {"IMAGE", (temp / "art.png").string()}};
    script.lines = std::string(sharedPalettesPositions) + R"sh(
        # said COPY TEXT: that copy showed TEXT (its text log).
        said() { grep -qF "\"$2\"" "$OUT/$1.texts" 2>/dev/null; }
        holds() { grep -qF "\"name\": \"$1\"" "$PALETTES" 2>/dev/null; }
        # row_item N DY: the Nth row of the palette list (from 0) right-clicked,
        # and the item DY below that point in its menu chosen.
        row_item() {
            local y=$((ROW_Y + $1 * ROW_STEP))
            xdotool mousemove $ROW_X $y && await_frames 2 "$log" && xdotool click 3 && await_frames 3 "$log" &&
                click $((ROW_X + MENU_X)) $((y + $2)) "$log"
        }
        convert -size 64x64 gradient:'rgb(220,30,30)'-'rgb(30,40,220)' "png32:$IMAGE" || fail "no image"
        start_copy a "$IMAGE" || fail "copy A shows no window"
        start_copy b "$IMAGE" || fail "copy B shows no window"
        # Rows: 1-Bit, Alpha Plain, Amber Glow, Amstrad CPC, Apple II, Arne 16, Breaks End.
        use_copy a "$window_a" && row_item 1 $DELETE_Y || fail "copy A could not delete"
        await said a "Deleted %s" || fail "copy A's delete said nothing"
        await eval '! holds "Alpha Plain"' || fail "copy A's delete was not saved"
        use_copy b "$window_b" && row_item 0 $DUPLICATE_Y || fail "copy B could not duplicate"
        await said b "Duplicated %s" && await holds "1-Bit copy" || fail "copy B's duplicate was not saved"
        holds "Alpha Plain" && fail "copy B's save brought back what copy A deleted"
        await_frames 3 "$log" && shot b-duplicated
        # A's rows: 1-Bit, Amber Glow, ...
        use_copy a "$window_a" && row_item 1 $RENAME_Y && await_frames 3 "$log" || fail "copy A could not rename"
        xdotool key ctrl+a && xdotool type --delay 120 Zinc && await_frames 3 "$log" && press Return "$log" ||
            fail "copy A could not type the name"
        await said a "Renamed to %s" && await holds Zinc || fail "copy A's rename was not saved"
        # B's rows: 1-Bit, 1-Bit copy, Amber Glow, Amstrad CPC, Apple II, Arne 16, Breaks End.
        use_copy b "$window_b" && row_item 6 $DELETE_Y || fail "copy B could not delete"
        # (The text log holds the words the delete prepared too, so only
        # the file tells whether it kept the palette.)
        await said b "Deleted %s" || fail "copy B's delete said nothing"
        await eval '! holds "Breaks End"' || fail "copy B's delete of a palette no copy changed kept it"
        await_frames 3 "$log" && shot b-deleted
        pid=$pid_a stop
        pid=$pid_b stop
        exit 0)sh";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    for (const char* name : {"b-duplicated", "b-deleted"})
        TestSupport::keepShot(temp / (std::string(name) + ".png"), std::string("shared_palettes_") + name);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const nlohmann::json file = nlohmann::json::parse(TestSupport::readBytes(data / "user_palettes.json"), nullptr, false);
    ASSERT_TRUE(file.is_object() && file.contains("palettes")) << run.log;
    std::vector<std::string> names;
    for (const nlohmann::json& palette : file["palettes"]) names.push_back(palette.value("name", ""));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"1-Bit copy", "Zinc"}));
}

}  // namespace
