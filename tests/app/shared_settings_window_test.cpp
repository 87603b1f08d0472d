// Two copies of the real program on one user-data folder, on a display of
// their own: each changes one setting with its shortcut, and settings.json
// keeps both changes. Each copy used to write its whole record, so the last
// writer wiped out the other's change.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "support/temp_folder.h"
#include "support/window_run.h"

namespace {

TEST(SharedSettingsWindow, TwoCopiesKeepEachOthersChanges) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    const std::filesystem::path data = temp / "data";
    TestSupport::WindowScript script;
    script.environment = {{"SETTINGS", (data / "settings.json").string()}};
    script.lines = R"sh(
        setting() { grep -q "$1" "$SETTINGS" 2>/dev/null; }
        # press_in NAME WINDOW KEY: KEY held down across frames of that copy.
        press_in() { window="$2" press "$3" "$OUT/$1.log"; }
        start_copy a || fail "copy A shows no window"
        start_copy b || fail "copy B shows no window"
        press_in a "$window_a" g || fail "copy A missed its key"
        await setting '"pixelGrid": true' || fail "copy A's change not saved"
        press_in b "$window_b" t || fail "copy B missed its key"
        await setting '"tile": true' || fail "copy B's change not saved"
        cp "$SETTINGS" "$OUT/while-running.json"
        window="$window_a" quit $pid_a || fail "copy A did not quit"
        window="$window_b" quit $pid_b || fail "copy B did not quit"
        wait $pid_a || fail "copy A failed"
        wait $pid_b || fail "copy B failed"
        exit 0)sh";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    for (const char* file : {"while-running.json", "data/settings.json"}) {
        SCOPED_TRACE(file);
        const nlohmann::json settings = nlohmann::json::parse(TestSupport::readBytes(temp / file), nullptr, false);
        ASSERT_TRUE(settings.is_object()) << TestSupport::readBytes(temp / file);
        EXPECT_EQ(settings["preview"]["pixelGrid"], true);  // A's change
        EXPECT_EQ(settings["preview"]["tile"], true);       // B's change
    }
}

// A settings lock file that links to itself cannot be made, however often
// the program tries: the log says so once, naming the lock file and the
// system's words for it (it once named only the settings file).
TEST(SharedSettingsWindow, ALockThatLinksToItselfIsLoggedOnceWithItsCause) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    const std::filesystem::path data = temp / "data";
    std::filesystem::create_directories(data);
    std::filesystem::create_symlink("settings.json.lock", data / "settings.json.lock");
    const std::string failed = "WARNING: Failed to save settings: " + (data / "settings.json").string() + " (" +
                               (data / "settings.json.lock").string() + ": Too many levels of symbolic links)";
    TestSupport::WindowScript script;
    script.environment = {{"FAILED", failed}};
    script.lines = R"sh(
        logged() { grep -cF "$1" "$OUT/err.txt" 2>/dev/null; }
        told() { [ "$(logged "$FAILED")" -ge 1 ]; }
        launch
        await_frames 10 || fail "no frames"
        press g || fail "the pixel grid key was missed"
        await told || fail "the failed save was not logged with its cause"
        # Tried again each second, with a second change too: told once.
        press t || fail "the tile key was missed"
        await_drawn 3 || fail "no frames for three seconds"
        [ "$(logged "$FAILED")" -eq 1 ] || fail "told $(logged "$FAILED") times"
        [ "$(logged WARNING:)" -eq 1 ] || fail "other warnings: $(grep WARNING: "$OUT/err.txt")"
        quit || fail "the program did not quit"
        exit 0)sh";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_FALSE(std::filesystem::exists(data / "settings.json"));
}

}  // namespace
