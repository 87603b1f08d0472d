// Runs the windowed program for tests: on the display the tests were given
// (make test starts one under Xvfb), with its own user-data folder. Without a
// display a window test skips, except under CI, where it fails so that a
// green run always means the window was tested.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/run_program.h"

namespace TestSupport {

using Environment = std::vector<std::pair<std::string, std::string>>;

// True when a test may open windows; false when it should skip (a CI run
// without a display records a failure first).
bool windowTestsPossible();
// True when xvfb-run can give a test a display of its own (same CI rule).
bool privateDisplayPossible();

// What every run of the windowed program gets: the user-data folder, and
// the GL driver kept loaded until exit. The driver is unloaded at shutdown
// before the leak check runs, which would otherwise report its caches as
// leaks from an unknown module that no suppression can name.
Environment windowEnvironment(const std::filesystem::path& dataDir);

ProgramRun runWindowProgram(const std::vector<std::string>& args, const Environment& environment);

}  // namespace TestSupport
