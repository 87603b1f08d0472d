// Runs the windowed program for tests: on the display the tests were given
// (make test starts one under Xvfb), or on a display of its own driven by a
// script, with its own user-data folder. Without a display a window test
// skips, except under CI, where it fails so that a green run always means
// the window was tested.
//
// Every wait waits on what the program writes or shows (its frame log, its
// window title, its files, the UI's input state) and gives up after a
// bound: a loaded machine draws slowly, so a fixed time is either too short
// there or wasted elsewhere.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/png_decode.h"
#include "support/run_program.h"

namespace TestSupport {

using Environment = std::vector<std::pair<std::string, std::string>>;

// True when a test may open windows; false when it should skip (a CI run
// without a display records a fatal failure first, so that a fixture that
// skips in SetUp runs no test body).
bool windowTestsPossible();
// True when a test can have a display of its own (same CI rule).
bool privateDisplayPossible();

// What every run of the windowed program gets: the user-data folder, and
// the GL driver kept loaded until exit. The driver is unloaded at shutdown
// before the leak check runs, which would otherwise report its caches as
// leaks from an unknown module that no suppression can name.
Environment windowEnvironment(const std::filesystem::path& dataDir);

ProgramRun runWindowProgram(const std::vector<std::string>& args, const Environment& environment);

// Makes the user-data folder `dataDir` with settings that open the window at
// the screen's full 1920 x 1080, where the scripts' pointer positions hold.
void writeFullScreenSettings(const std::filesystem::path& dataDir);

// Runs a program on a new virtual screen of the given size, which ends with
// it. The server picks a free display number itself, so tests running side
// by side never share one.
ProgramRun runOnOwnDisplay(const std::string& program, const std::vector<std::string>& args,
                           const Environment& environment, int screenWidth = 1920, int screenHeight = 1080,
                           const std::function<void()>& whileRunning = {});

// A bash script that drives the program on a display of its own. It runs
// with these variables:
//   PROGRAM, PROGRAM_PRELOAD   the program and the preload it runs with
//   OUT                        the test's folder
//   QUORVEL_MOSAICOR_DATA_DIR  OUT/data
//   QUORVEL_FRAME_LOG          OUT/frames.log
// and these functions (each await gives up after AWAIT_SECONDS, 90, and
// returns 1; `fail` ends the script, and any program it started):
//   launch [ARG...]            starts the program ($pid), its errors to OUT/err.txt
//   frames [LOG]               lines in the frame log
//   await_frames N [LOG]       until N more frames are drawn
//   await_drawn S [LOG]        until a frame starts S seconds after the last one now
//   await_title PATTERN        until a window's title matches; its id in $window
//   window_of PID              until that process shows a window; prints its id
//   start_copy NAME [ARG...]   a copy started with the frame log OUT/NAME.log
//                              and the text log OUT/NAME.texts, until it has
//                              drawn and shows its window: its process in
//                              $pid_NAME, its window in $window_NAME
//   use_copy NAME WINDOW       that window raised and given the keys, and
//                              OUT/NAME.log in $log (two copies side by side)
//   await COMMAND...           until the command succeeds
//   await_exit PID             until the process has ended
//   press KEYS [LOG]           keys ("ctrl+s") held down across frames, then up
//   click X Y [LOG]            the left button at X Y, held across frames
//   drag X1 Y1 X2 Y2           the left button held from X1 Y1 to X2 Y2, by way of the middle
//   shot NAME                  the screen as OUT/NAME.png
//   shows NAME                 a shot NAME, and whether the test's `shows` says
//                              it shows what the test waits for
//   await_shot NAME            until `shows NAME` holds (frames drawn between shots)
//   await_still [LOG]          until the screen stays the same across frames
//   stop                       ends the program ($pid) and waits for it
//   close_request WINDOW       the window's close button, sent as a window manager would
//   quit [PID]                 Ctrl+Q held down until the program ($pid) has ended
//   fail MESSAGE               says why on standard error and ends the script
struct WindowScript {
    std::string lines;
    // More variables, or other values for the ones above.
    Environment environment;
    int screenWidth = 1920;
    int screenHeight = 1080;
    // Answers `shows NAME`, in the test's process while the script runs.
    std::function<bool(const std::string& name, const DecodedPng& shot)> shows;
};

// QUORVEL_TRACE_SCRIPTS, when set, names a file that gets every step of
// the scripts with the time it ran.
struct WindowScriptRun {
    int exitCode = -1;
    // What the script, the display server and the program wrote on
    // standard error, for failure messages.
    std::string log;
};

WindowScriptRun runWindowScript(const std::filesystem::path& folder, const WindowScript& script);

// A rectangle of the screen, in pixels.
struct ScreenRect {
    int x, y, width, height;
};

// Pixels inside `rect` (cut to the shots) whose colour differs between two
// screenshots by more than `tolerance` in some channel; -1 when the shots
// cannot be compared.
int pixelsDifferingIn(const DecodedPng& a, const DecodedPng& b, const ScreenRect& rect, int tolerance = 0);

// A stand-in for the dialog program: `body` (a shell script) saved as
// FOLDER/bin/zenity, runnable. A script that puts $OUT/bin first on PATH
// gets its answers instead of a dialog.
void writeDialogStandIn(const std::filesystem::path& folder, const std::string& body);

// The stand-in for scripts that answer several dialogs: the Nth dialog gets
// the Nth of `answers` (nothing, as a cancel, past the last), and its
// arguments are kept one a line in FOLDER/asked.N.
void writeDialogAnswers(const std::filesystem::path& folder, const std::vector<std::string>& answers);

DecodedPng readPngFile(const std::filesystem::path& path);

// Copies a screenshot to the folder QUORVEL_KEEP_SHOTS names, when it is
// set, as NAME.png, for a look by eye.
void keepShot(const std::filesystem::path& shot, const std::string& name);

}  // namespace TestSupport
