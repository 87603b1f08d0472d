// Autosave and crash recovery with the real program: a killed copy's work is
// offered at the next start and recovered or kept aside, and copies running
// side by side keep their own locked autosaves. The edit is scripted
// (QUORVEL_TEST_EDIT), the answers are keys.
#include <gtest/gtest.h>

#include "support/temp_folder.h"
#include "support/window_run.h"

namespace {

using TestSupport::Environment;

TestSupport::ProgramRun runOnPrivateDisplay(const TestSupport::TempFolder& temp, Environment env,
                                            const std::string& script) {
    for (auto& [name, value] : env)
        if (name == "LD_PRELOAD") name = "PROGRAM_PRELOAD";
    env.emplace_back("PROGRAM", QUORVEL_BINARY);
    env.emplace_back("OUT", temp.path().string());
    env.emplace_back("SAMPLE", std::string(QUORVEL_SOURCE_DIR) + "/assets/samples/sample.png");
    return TestSupport::runProgram("/usr/bin/xvfb-run", {"-a", "-s", "-screen 0 1920x1080x24", "bash", "-c", script},
                                   {}, env);
}

// Shell helpers shared by the scripts: `edited_copy` starts a copy that
// edits the sample; `await_autosaves N` waits for N autosaves; `answer KEY`
// waits for the recovery question and presses KEY in the window.
const char* helpers = R"sh(
    A="$QUORVEL_MOSAICOR_DATA_DIR/autosave"
    edited_copy() { QUORVEL_TEST_EDIT=1 LD_PRELOAD="$PROGRAM_PRELOAD" "$PROGRAM" "$SAMPLE" 2>>"$OUT/err.txt" & }
    await_autosaves() {
        for i in $(seq 400); do
            [ "$(ls "$A"/recovery-*.json 2>/dev/null | wc -l)" -ge "$1" ] && return 0; sleep 0.1
        done
        return 1
    }
    answer() {
        for i in $(seq 200); do grep -q '"Unsaved work found"' "$OUT/texts.log" 2>/dev/null && break; sleep 0.1; done
        grep -q '"Unsaved work found"' "$OUT/texts.log" || return 1
        w=$(xdotool search --name "Quorvel Mosaicor" | head -1)
        sleep 1.5
        # Held across a few frames: a press and release inside one frame is
        # lost on a slow machine.
        xdotool windowfocus --sync "$w" keydown "$1"
        sleep 0.3
        xdotool keyup "$1"
    }
)sh";

TEST(WindowProjectsTest, KilledWorkIsOfferedAndRecovered) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    Environment env = TestSupport::windowEnvironment(temp / "data");
    const std::string script = std::string(helpers) + R"sh(
        edited_copy; first=$!
        await_autosaves 1 || { kill -9 $first; exit 7; }
        old=$(ls "$A"/recovery-*.quorvel)
        kill -9 $first; wait $first
        QUORVEL_I18N_LOG="$OUT/texts.log" LD_PRELOAD="$PROGRAM_PRELOAD" "$PROGRAM" 2>>"$OUT/err.txt" & second=$!
        answer Return || { kill -9 $second; exit 8; }
        dirty=0
        for i in $(seq 200); do
            xdotool search --name '^\*sample\.png - Quorvel Mosaicor v' >/dev/null 2>&1 && { dirty=1; break; }
            sleep 0.1
        done
        sleep 0.5
        ls "$A" >"$OUT/after.txt"
        [ -e "$old" ] && echo "old autosave still there" >>"$OUT/after.txt"
        kill -9 $second; wait $second
        [ $dirty = 1 ] || exit 9
        exit 0)sh";
    const TestSupport::ProgramRun run = runOnPrivateDisplay(temp, env, script);
    const std::string after = TestSupport::readBytes(temp / "after.txt");
    ASSERT_EQ(run.exitCode, 0) << run.err << TestSupport::readBytes(temp / "err.txt") << after;
    EXPECT_EQ(after.find("old autosave still there"), std::string::npos) << after;
    // The restored work is this copy's own autosave now.
    EXPECT_NE(after.find(".quorvel"), std::string::npos) << after;
    EXPECT_EQ(after.find("declined"), std::string::npos) << after;
}

TEST(WindowProjectsTest, TheRecoveredFileIsWatched) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    Environment env = TestSupport::windowEnvironment(temp / "data");
    const std::string script = std::string(helpers) + R"sh(
        SAMPLE="$OUT/art.png"
        convert -size 64x64 xc:'rgb(220,30,30)' "png32:$SAMPLE"
        edited_copy; first=$!
        await_autosaves 1 || { kill -9 $first; exit 7; }
        kill -9 $first; wait $first
        QUORVEL_I18N_LOG="$OUT/texts.log" LD_PRELOAD="$PROGRAM_PRELOAD" "$PROGRAM" 2>>"$OUT/err.txt" & second=$!
        answer Return || { kill -9 $second; exit 8; }
        for i in $(seq 200); do
            xdotool search --name '^\*art\.png - Quorvel Mosaicor v' >/dev/null 2>&1 && break
            sleep 0.1
        done
        sleep 0.5
        # Another program saves the file: the recovered document follows it.
        convert -size 64x64 xc:'rgb(30,40,220)' "png32:$SAMPLE.tmp" && mv "$SAMPLE.tmp" "$SAMPLE"
        for i in $(seq 150); do grep -q '"Reimported %s."' "$OUT/texts.log" && break; sleep 0.1; done
        kill -9 $second; wait $second
        exit 0)sh";
    const TestSupport::ProgramRun run = runOnPrivateDisplay(temp, env, script);
    ASSERT_EQ(run.exitCode, 0) << run.err << TestSupport::readBytes(temp / "err.txt");
    const std::string texts = TestSupport::readBytes(temp / "texts.log");
    EXPECT_NE(texts.find("Recovered %s. Undo history starts here."), std::string::npos) << texts;
    EXPECT_NE(texts.find("Reimported %s."), std::string::npos) << texts;
}

TEST(WindowProjectsTest, DeclinedWorkIsKeptAside) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    Environment env = TestSupport::windowEnvironment(temp / "data");
    const std::string script = std::string(helpers) + R"sh(
        edited_copy; first=$!
        await_autosaves 1 || { kill -9 $first; exit 7; }
        kill -9 $first; wait $first
        QUORVEL_I18N_LOG="$OUT/texts.log" LD_PRELOAD="$PROGRAM_PRELOAD" "$PROGRAM" 2>>"$OUT/err.txt" & second=$!
        answer Escape || { kill -9 $second; exit 8; }
        for i in $(seq 100); do [ -e "$A/declined.quorvel" ] && break; sleep 0.1; done
        ls "$A" >"$OUT/after.txt"
        kill -9 $second; wait $second
        exit 0)sh";
    const TestSupport::ProgramRun run = runOnPrivateDisplay(temp, env, script);
    const std::string after = TestSupport::readBytes(temp / "after.txt");
    ASSERT_EQ(run.exitCode, 0) << run.err << TestSupport::readBytes(temp / "err.txt");
    EXPECT_NE(after.find("declined.quorvel"), std::string::npos) << after;
    EXPECT_NE(after.find("declined.json"), std::string::npos) << after;
    EXPECT_EQ(after.find("recovery-"), std::string::npos) << after;
}

TEST(WindowProjectsTest, RunningCopiesKeepTheirOwnAutosavesAndNeverOfferThem) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    Environment env = TestSupport::windowEnvironment(temp / "data");
    const std::string script = std::string(helpers) + R"sh(
        edited_copy; one=$!
        edited_copy; two=$!
        await_autosaves 2 || { kill -9 $one $two; exit 7; }
        # A third copy starts while both run: nothing is offered.
        QUORVEL_I18N_LOG="$OUT/texts.log" QUORVEL_EXIT_AFTER_FRAMES=120 LD_PRELOAD="$PROGRAM_PRELOAD" "$PROGRAM" 2>>"$OUT/err.txt"
        ls "$A" >"$OUT/after.txt"
        kill -9 $one $two; wait $one $two
        exit 0)sh";
    const TestSupport::ProgramRun run = runOnPrivateDisplay(temp, env, script);
    const std::string after = TestSupport::readBytes(temp / "after.txt");
    ASSERT_EQ(run.exitCode, 0) << run.err << TestSupport::readBytes(temp / "err.txt") << after;
    const std::string texts = TestSupport::readBytes(temp / "texts.log");
    EXPECT_EQ(texts.find("Unsaved work found"), std::string::npos) << texts;
    int autosaves = 0, locks = 0;
    for (size_t at = after.find(".quorvel"); at != std::string::npos; at = after.find(".quorvel", at + 1)) ++autosaves;
    for (size_t at = after.find(".lock"); at != std::string::npos; at = after.find(".lock", at + 1)) ++locks;
    EXPECT_EQ(autosaves, 2) << after;
    EXPECT_EQ(locks, 2) << after;
}

}  // namespace
