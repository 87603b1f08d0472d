// Save Project As in the real program on a display of its own: an image is
// saved as a project with Ctrl+S, then Ctrl+Shift+S asks again, proposing
// that project, and the name chosen (by a stand-in for the dialog program)
// becomes the open project while the first file stays as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_folder.h"
#include "support/window_run.h"

namespace fs = std::filesystem;

namespace {

TEST(SaveProjectAsWindow, TheShortcutAsksWithAProjectOpen) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    const fs::path data = temp / "data";
    fs::create_directories(data);
    fs::create_directories(temp / "bin");
    // The dialog: keeps each question's arguments and gives the answers in turn.
    TestSupport::writeBytes(temp / "bin" / "zenity", R"sh(#!/bin/sh
n=$(($(cat "$OUT/asked.count" 2>/dev/null || echo 0) + 1))
echo $n >"$OUT/asked.count"
printf '%s\n' "$@" >"$OUT/asked.$n"
sed -n "${n}p" "$OUT/answers"
)sh");
    fs::permissions(temp / "bin" / "zenity", fs::perms::owner_all);
    TestSupport::writeBytes(temp / "answers", (temp / "rose").string() + "\n" + (temp / "variant").string() + "\n");

    TestSupport::Environment env = TestSupport::windowEnvironment(data);
    for (auto& [name, value] : env)
        if (name == "LD_PRELOAD") name = "PROGRAM_PRELOAD";
    env.emplace_back("PROGRAM", QUORVEL_BINARY);
    env.emplace_back("OUT", temp.path().string());
    const char* script = R"sh(
        convert -size 48x32 gradient:red-blue "png24:$OUT/rose.png" || exit 3
        PATH="$OUT/bin:$PATH" QUORVEL_EXIT_AFTER_FRAMES=100000 QUORVEL_FRAME_LOG="$OUT/frames.log" \
            LD_PRELOAD="$PROGRAM_PRELOAD" "$PROGRAM" "$OUT/rose.png" 2>"$OUT/err.txt" & pid=$!
        frames() { wc -l <"$OUT/frames.log" 2>/dev/null || echo 0; }
        # Waits until the program has drawn N more frames.
        await_frames() {
            target=$(($(frames) + $1))
            for i in $(seq 600); do [ "$(frames)" -ge $target ] && return 0; sleep 0.05; done
            return 1
        }
        await_title() {
            for i in $(seq 300); do xdotool search --name "$1" >/dev/null 2>&1 && return 0; sleep 0.1; done
            return 1
        }
        # Held across frames: a press and release inside one frame is lost.
        press() {
            xdotool windowfocus --sync "$w" keydown "$1"
            await_frames 6 || return 1
            xdotool keyup "$1"
        }
        quit() { kill $pid; wait $pid; exit $1; }
        await_title '^rose\.png - Quorvel Mosaicor' || quit 4
        w=$(xdotool search --name '^rose\.png - Quorvel Mosaicor' | head -n 1)
        await_frames 30 || quit 5
        press ctrl+s || quit 6
        await_title '^rose\.quorvel - Quorvel Mosaicor' || quit 7
        cp "$OUT/rose.quorvel" "$OUT/rose.before"
        await_frames 10 || quit 8
        press ctrl+shift+s || quit 9
        await_title '^variant\.quorvel - Quorvel Mosaicor' || quit 10
        quit 0)sh";
    const TestSupport::ProgramRun run = TestSupport::runProgram(
        "/usr/bin/xvfb-run", {"-a", "-s", "-screen 0 1920x1080x24", "bash", "-c", script}, {}, env);
    ASSERT_EQ(run.exitCode, 0) << run.err << TestSupport::readBytes(temp / "err.txt")
                               << TestSupport::readBytes(temp / "asked.1") << TestSupport::readBytes(temp / "asked.2");

    const std::string asked = TestSupport::readBytes(temp / "asked.2");
    EXPECT_NE(asked.find("--title=Save Project As\n"), std::string::npos) << asked;
    EXPECT_NE(asked.find("--save\n"), std::string::npos) << asked;
    EXPECT_NE(asked.find("--filename=" + (temp / "rose.quorvel").string() + "\n"), std::string::npos) << asked;
    EXPECT_TRUE(fs::is_regular_file(temp / "variant.quorvel"));
    EXPECT_EQ(TestSupport::readBytes(temp / "rose.quorvel"), TestSupport::readBytes(temp / "rose.before"));
}

}  // namespace
