// Autosave and crash recovery with the real program: a killed copy's work is
// offered at the next start and recovered or kept aside, and copies running
// side by side keep their own locked autosaves. The edit and the answers are
// keys.
#include <gtest/gtest.h>

#include "support/temp_folder.h"
#include "support/window_run.h"

namespace {

// Runs `lines` after the helpers the scripts share: `edited_copy` starts a
// copy with $SAMPLE open (its pid in $pid) and waits until the pixel size
// key has made it unsaved work; `await_autosaves N` waits for
// N autosaves; `answer KEY` waits for the recovery question in the copy
// started last and presses KEY in its window.
TestSupport::WindowScriptRun runProjectsScript(const TestSupport::TempFolder& temp, const std::string& lines) {
    TestSupport::WindowScript script;
    // The environment carries only $SAMPLE, the sample image from the source tree; a test that
    // needs a picture it can change later sets SAMPLE again in its own lines before it calls
    // edited_copy.
    script.environment = {{"SAMPLE", std::string(QUORVEL_SOURCE_DIR) + "/assets/samples/sample.png"}};
    // The shared helpers come first and the test's lines are appended after them, so every test
    // can call edited_copy, await_autosaves and answer. A is the autosave folder under the
    // user-data folder. autosaves_reach counts recovery-*.json files there, so `await_autosaves 2`
    // holds once two copies have each written one.
    script.lines = R"sh(
        A="$QUORVEL_MOSAICOR_DATA_DIR/autosave"
        # Each copy its own frame log: copies run side by side.
        edited_copy() {
            local log="$OUT/frames-$((++copies)).log" name
            name=$(basename "$SAMPLE" | sed 's/[.]/\\./g')
            QUORVEL_FRAME_LOG="$log" launch "$SAMPLE"
            await_title "^$name - Quorvel Mosaicor" || fail "$SAMPLE did not open"
            press bracketright "$log" || fail "] not seen"
            await_title "^\\*$name - Quorvel Mosaicor" || fail "$SAMPLE was not edited"
        }
        autosaves_reach() { [ "$(ls "$A"/recovery-*.json 2>/dev/null | wc -l)" -ge "$1" ]; }
        await_autosaves() { await autosaves_reach "$1"; }
        said() { grep -qF "\"$1" "$OUT/texts.log" 2>/dev/null; }
        answer() {
            await said "Unsaved work found" || return 1
            await_title "Quorvel Mosaicor" || return 1
            # The question is drawn from the frame that logs its text on.
            await_frames 3 && press "$1"
        }
    )sh" + lines;
    // The script runs in the temp folder. Files it writes under $OUT are read back by the tests
    // through that same folder, for example `temp / "after.txt"`.
    return TestSupport::runWindowScript(temp.path(), script);
}

TEST(WindowProjectsTest, KilledWorkIsOfferedAndRecovered) {
    // Each test here starts real windows, so it is skipped rather than failed where no private
    // display can be made.
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    // `kill -9` ends the first copy before it can tidy up, so its autosave is left for the next
    // start to offer. The copy launched without a file gets the question, and Return accepts it.
    // The old .quorvel path is kept so the script can note whether that file outlives the
    // recovery.
    const TestSupport::WindowScriptRun run = runProjectsScript(temp, R"sh(
        edited_copy; first=$pid
        await_autosaves 1 || fail "no autosave"
        old=$(ls "$A"/recovery-*.quorvel)
        kill -9 $first; wait $first
        QUORVEL_I18N_LOG="$OUT/texts.log" launch
        answer Return || fail "no recovery question"
        await_title '^\*sample\.png - Quorvel Mosaicor v' || fail "the work was not recovered"
        # Said once its own autosave has replaced the old one.
        await said "Recovered %s." || fail "recovery not reported"
        ls "$A" >"$OUT/after.txt"
        [ -e "$old" ] && echo "old autosave still there" >>"$OUT/after.txt"
        kill -9 $pid; wait $pid
        exit 0)sh");
    // after.txt is read before the exit-code assertion so that a failure prints it beside the log.
    const std::string after = TestSupport::readBytes(temp / "after.txt");
    ASSERT_EQ(run.exitCode, 0) << run.log << after;
    // The recovered copy takes over the old autosave instead of leaving it beside its own.
    EXPECT_EQ(after.find("old autosave still there"), std::string::npos) << after;
    // The restored work is this copy's own autosave now.
    EXPECT_NE(after.find(".quorvel"), std::string::npos) << after;
    // Accepting keeps nothing aside, unlike Escape in DeclinedWorkIsKeptAside.
    EXPECT_EQ(after.find("declined"), std::string::npos) << after;
}

TEST(WindowProjectsTest, TheRecoveredFileIsWatched) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    // The picture is made here with ImageMagick's convert so the test can replace it later. The
    // replacement is written to a .tmp file and then moved over the original, so the file changes
    // in one step.
    const TestSupport::WindowScriptRun run = runProjectsScript(temp, R"sh(
        SAMPLE="$OUT/art.png"
        convert -size 64x64 xc:'rgb(220,30,30)' "png32:$SAMPLE"
        edited_copy; first=$pid
        await_autosaves 1 || fail "no autosave"
        kill -9 $first; wait $first
        QUORVEL_I18N_LOG="$OUT/texts.log" launch
        answer Return || fail "no recovery question"
        await_title '^\*art\.png - Quorvel Mosaicor v' || fail "the work was not recovered"
        await_frames 3
        # Another program saves the file: the recovered document follows it.
        convert -size 64x64 xc:'rgb(30,40,220)' "png32:$SAMPLE.tmp" && mv "$SAMPLE.tmp" "$SAMPLE"
        await said "Reimported %s."
        kill -9 $pid; wait $pid
        exit 0)sh");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const std::string texts = TestSupport::readBytes(temp / "texts.log");
    // texts.log holds the message keys with %s unfilled, so the tests search for the keys
    // themselves.
    EXPECT_NE(texts.find("Recovered %s. Undo history starts here."), std::string::npos) << texts;
    EXPECT_NE(texts.find("Reimported %s."), std::string::npos) << texts;
}

TEST(WindowProjectsTest, DeclinedWorkIsKeptAside) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    // Escape declines the question, so the old work is kept aside and not loaded.
    const TestSupport::WindowScriptRun run = runProjectsScript(temp, R"sh(
        edited_copy; first=$pid
        await_autosaves 1 || fail "no autosave"
        kill -9 $first; wait $first
        QUORVEL_I18N_LOG="$OUT/texts.log" launch
        answer Escape || fail "no recovery question"
        # Said once it is moved aside.
        await said "Autosave kept at %s." || fail "not kept aside"
        ls "$A" >"$OUT/after.txt"
        kill -9 $pid; wait $pid
        exit 0)sh");
    const std::string after = TestSupport::readBytes(temp / "after.txt");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    // Declining renames both the autosave's .quorvel and its .json to declined names.
    EXPECT_NE(after.find("declined.quorvel"), std::string::npos) << after;
    EXPECT_NE(after.find("declined.json"), std::string::npos) << after;
    // No recovery- file is left behind, so the next start has nothing to offer again.
    EXPECT_EQ(after.find("recovery-"), std::string::npos) << after;
}

TEST(WindowProjectsTest, RunningCopiesKeepTheirOwnAutosavesAndNeverOfferThem) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    // QUORVEL_EXIT_AFTER_FRAMES makes the third copy end by itself. `wait $pid` then returns, and
    // the folder is listed while the first two copies still run and hold their locks.
    const TestSupport::WindowScriptRun run = runProjectsScript(temp, R"sh(
        edited_copy; one=$pid
        edited_copy; two=$pid
        await_autosaves 2 || fail "no autosaves"
        # A third copy starts while both run: nothing is offered.
        QUORVEL_I18N_LOG="$OUT/texts.log" QUORVEL_EXIT_AFTER_FRAMES=120 launch
        wait $pid
        ls "$A" >"$OUT/after.txt"
        kill -9 $one $two; wait $one $two
        exit 0)sh");
    const std::string after = TestSupport::readBytes(temp / "after.txt");
    ASSERT_EQ(run.exitCode, 0) << run.log << after;
    const std::string texts = TestSupport::readBytes(temp / "texts.log");
    // No question was asked, because every autosave present belongs to a running copy.
    EXPECT_EQ(texts.find("Unsaved work found"), std::string::npos) << texts;
    int autosaves = 0, locks = 0;
    // Each occurrence of ".quorvel" in the listing counts as one autosave, and each ".lock" as one
    // lock. Expecting two of each means the third copy, which made no edit and then exited, left
    // neither behind.
    for (size_t at = after.find(".quorvel"); at != std::string::npos; at = after.find(".quorvel", at + 1)) ++autosaves;
    for (size_t at = after.find(".lock"); at != std::string::npos; at = after.find(".lock", at + 1)) ++locks;
    EXPECT_EQ(autosaves, 2) << after;
    EXPECT_EQ(locks, 2) << after;
}

}  // namespace
