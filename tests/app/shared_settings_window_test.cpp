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
    TestSupport::Environment env = TestSupport::windowEnvironment(data);
    for (auto& [name, value] : env)
        if (name == "LD_PRELOAD") name = "PROGRAM_PRELOAD";
    env.emplace_back("PROGRAM", QUORVEL_BINARY);
    env.emplace_back("OUT", temp.path().string());
    env.emplace_back("SETTINGS", (data / "settings.json").string());
    // Frames come without pause, so the frame logs move on steadily.
    env.emplace_back("QUORVEL_EXIT_AFTER_FRAMES", "1000000");
    // Every wait is on what the programs write: frame logs, settings.json,
    // their windows; each gives up after about a minute.
    const char* script = R"sh(
        frames() { [ -f "$OUT/$1.log" ] && wc -l <"$OUT/$1.log" || echo 0; }
        waitFrames() { for i in $(seq 1200); do [ "$(frames $1)" -ge "$2" ] && return 0; sleep 0.05; done; return 1; }
        waitSetting() {
            for i in $(seq 1200); do grep -q "$1" "$SETTINGS" 2>/dev/null && return 0; sleep 0.05; done; return 1
        }
        start() {
            QUORVEL_FRAME_LOG="$OUT/$1.log" LD_PRELOAD="$PROGRAM_PRELOAD" "$PROGRAM" 2>"$OUT/$1.err" &
            eval "pid_$1=$!"
        }
        windowOf() {
            for i in $(seq 1200); do
                w=$(xdotool search --all --pid "$1" --name "Quorvel Mosaicor" 2>/dev/null | head -n 1)
                [ -n "$w" ] && { echo "$w"; return 0; }
                sleep 0.05
            done
            return 1
        }
        # Held down across frames: a press inside one frame is lost.
        press() {
            xdotool windowfocus --sync "$2"
            n=$(frames $1); xdotool keydown "$3"; waitFrames $1 $((n + 4)) || return 1
            n=$(frames $1); xdotool keyup "$3"; waitFrames $1 $((n + 4))
        }
        quit() {
            xdotool windowfocus --sync "$2"
            xdotool keydown ctrl+q
            # Until it has ended (a zombie until waited for).
            for i in $(seq 1200); do
                case "$(ps -o stat= -p "$1" 2>/dev/null)" in ''|Z*) break;; esac
                sleep 0.05
            done
            xdotool keyup ctrl+q
        }
        start a; start b
        waitFrames a 10 || exit 3
        waitFrames b 10 || exit 3
        wa=$(windowOf $pid_a) || exit 4
        wb=$(windowOf $pid_b) || exit 4
        press a "$wa" g || exit 5
        waitSetting '"pixelGrid": true' || exit 6
        press b "$wb" t || exit 5
        waitSetting '"tile": true' || exit 6
        cp "$SETTINGS" "$OUT/while-running.json"
        quit $pid_a "$wa"
        quit $pid_b "$wb"
        wait $pid_a || exit 8
        wait $pid_b || exit 8
        exit 0)sh";
    const TestSupport::ProgramRun run = TestSupport::runProgram(
        "/usr/bin/xvfb-run", {"-a", "-s", "-screen 0 1920x1080x24", "bash", "-c", script}, {}, env);
    ASSERT_EQ(run.exitCode, 0) << run.err << TestSupport::readBytes(temp / "a.err")
                               << TestSupport::readBytes(temp / "b.err");
    for (const char* file : {"while-running.json", "data/settings.json"}) {
        SCOPED_TRACE(file);
        const nlohmann::json settings = nlohmann::json::parse(TestSupport::readBytes(temp / file), nullptr, false);
        ASSERT_TRUE(settings.is_object()) << TestSupport::readBytes(temp / file);
        EXPECT_EQ(settings["preview"]["pixelGrid"], true);  // A's change
        EXPECT_EQ(settings["preview"]["tile"], true);       // B's change
    }
}

}  // namespace
