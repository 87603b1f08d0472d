// Two copies of the real program on one user-data folder, on a display of
// their own, both started before either saved: A saves the preset Both, B
// (whose list lacks it) saves another Both, and A deletes its Both. B's used
// to take A's id in the merge, so A's Delete said "Deleted Both" and the file
// kept both presets under one name. Now B's steps aside as Both (2) and says
// so, A's Delete removes A's own, and a Delete of what the other copy changed
// meanwhile says that it deleted nothing. And a save with the user-data
// folder gone (a file in its place) says so at once, where it blamed
// another copy for the lock file it could not make, after two seconds of
// retries.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "support/temp_folder.h"
#include "support/window_run.h"

namespace {

// Positions on the 1920 x 1080 screen with the window at that size, an image
// open: the look menu, its "Save preset..." and its first preset row (with
// one preset saved), that row's "Update from current" and "Delete" relative
// to where the row was right-clicked, and the pixel sizes 2 and 3.
constexpr const char* sharedPresetsPositions = R"(
    LOOK_X=1780 LOOK_Y=82 SAVE_X=1701 SAVE_Y=745 ROW_X=1697 ROW_Y=716
    UPDATE_X=1729 UPDATE_Y=760 DELETE_X=1729 DELETE_Y=807 SIZE2_X=1647 SIZE3_X=1672 SIZE_Y=241
)";

TEST(SharedPresetsWindow, TwoCopiesSaveOneNameAndEachDeleteSaysWhatItDid) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    const std::filesystem::path data = temp / "data";
    TestSupport::writeFullScreenSettings(data);
    TestSupport::WindowScript script;
    script.environment = {{"PRESETS", (data / "presets.json").string()}, {"IMAGE", (temp / "art.png").string()}};
    script.lines = std::string(sharedPresetsPositions) + R"sh(
        # said COPY TEXT: that copy showed TEXT (its text log).
        said() { grep -qF "\"$2\"" "$OUT/$1.texts" 2>/dev/null; }
        named() { grep -qF "\"name\": \"$1\"" "$PRESETS" 2>/dev/null; }
        file_is_not() { ! cmp -s "$PRESETS" "$1"; }
        right_click() {
            xdotool mousemove "$1" "$2" && await_frames 2 "$log" && xdotool click 3 && await_frames 3 "$log"
        }
        save_both() {
            click $LOOK_X $LOOK_Y "$log" && click $SAVE_X $SAVE_Y "$log" && await_frames 3 "$log" &&
                xdotool key ctrl+a && xdotool type --delay 120 Both && await_frames 3 "$log" && press Return "$log"
        }
        # The first preset's menu item at X Y, chosen; the look menu closed again.
        preset_item() {
            click $LOOK_X $LOOK_Y "$log" && right_click $ROW_X $ROW_Y && click "$1" "$2" "$log" &&
                press Escape "$log"
        }
        convert -size 64x64 gradient:'rgb(220,30,30)'-'rgb(30,40,220)' "png32:$IMAGE" || fail "no image"
        start_copy b "$IMAGE" || fail "copy B shows no window"
        start_copy a "$IMAGE" || fail "copy A shows no window"
        use_copy a "$window_a" && save_both || fail "copy A could not save"
        await named Both || fail "copy A's Both not saved"
        # B's Both has other settings, so the two are not one preset.
        use_copy b "$window_b" && click $SIZE3_X $SIZE_Y "$log" && save_both || fail "copy B could not save"
        await named "Both (2)" || fail "copy B's Both did not step aside"
        await said b "%s. Another copy of Quorvel saved %s too: this one is now %s." || fail "copy B did not say so"
        shot b-saved
        use_copy a "$window_a" && preset_item $DELETE_X $DELETE_Y || fail "copy A could not delete"
        await said a "Deleted %s" || fail "copy A's delete said nothing"
        await eval '! named Both' || fail "copy A's Both is still in the file"
        named "Both (2)" || fail "copy A's delete took copy B's preset"
        shot a-deleted
        cp "$PRESETS" "$OUT/after-delete.json"
        # B changes its Both (2); A, whose list now holds it, deletes it: kept.
        use_copy b "$window_b" && click $SIZE2_X $SIZE_Y "$log" && preset_item $UPDATE_X $UPDATE_Y ||
            fail "copy B could not update"
        await file_is_not "$OUT/after-delete.json" || fail "copy B's update not saved"
        use_copy a "$window_a" && preset_item $DELETE_X $DELETE_Y || fail "copy A could not delete again"
        await said a "%s was not deleted: another copy of Quorvel changed it meanwhile." ||
            fail "copy A's delete of a changed preset did not say it deleted nothing"
        shot a-kept
        named "Both (2)" || fail "the preset copy B changed is gone"
        pid=$pid_a stop
        pid=$pid_b stop
        exit 0)sh";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    for (const char* name : {"b-saved", "a-deleted", "a-kept"})
        TestSupport::keepShot(temp / (std::string(name) + ".png"), std::string("shared_presets_") + name);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const nlohmann::json presets = nlohmann::json::parse(TestSupport::readBytes(data / "presets.json"), nullptr, false);
    ASSERT_TRUE(presets.is_array()) << run.log;
    ASSERT_EQ(presets.size(), 1u) << presets.dump();
    EXPECT_EQ(presets[0]["name"], "Both (2)");
    EXPECT_EQ(presets[0]["id"], "both-2");
}

TEST(SharedPresetsWindow, ASaveWithTheDataFolderGoneSaysItIsMissing) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    const std::filesystem::path data = temp / "data";
    TestSupport::writeFullScreenSettings(data);
    TestSupport::WindowScript script;
    script.environment = {{"IMAGE", (temp / "art.png").string()}, {"QUORVEL_I18N_LOG", (temp / "texts.log").string()}};
    script.lines = std::string(sharedPresetsPositions) + R"sh(
        said() { grep -qF "\"$1\"" "$QUORVEL_I18N_LOG" 2>/dev/null; }
        logged() { grep -qF "$1" "$OUT/err.txt" 2>/dev/null; }
        convert -size 64x64 gradient:'rgb(220,30,30)'-'rgb(30,40,220)' "png32:$IMAGE" || fail "no image"
        launch "$IMAGE"
        await_title '^art\.png - Quorvel Mosaicor' || fail "no window"
        await_frames 5 || fail "no frames"
        # A file in its place: the settings the program saves meanwhile
        # would make a removed folder again.
        rm -r "$QUORVEL_MOSAICOR_DATA_DIR" && touch "$QUORVEL_MOSAICOR_DATA_DIR" || fail "could not remove the data folder"
        click $LOOK_X $LOOK_Y && click $SAVE_X $SAVE_Y && await_frames 3 || fail "no save dialog"
        xdotool windowfocus --sync "$window" && xdotool key ctrl+a && xdotool type --delay 120 Both &&
            await_frames 3 && press Return || fail "no name typed"
        await said "%s for this session. Could not save it to user data: its folder is missing." ||
            fail "the save did not say the folder is missing"
        shot folder-missing
        logged "Could not create $QUORVEL_MOSAICOR_DATA_DIR/presets.json.lock: Not a directory" ||
            fail "the log does not name the cause"
        ! logged "Another copy" || fail "another copy was blamed"
        stop
        exit 0)sh";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    TestSupport::keepShot(temp / "folder-missing.png", "shared_presets_folder-missing");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(std::filesystem::is_regular_file(data));
}

}  // namespace
