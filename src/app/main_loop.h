// The windowed road of the program entry: the file argument, the working
// folder, the frame bound and the loop.
#pragma once

#include <optional>
#include <string>

struct Application;

namespace MainLoop {

// argv[1] made absolute against the current folder and tidied ("." and ".."
// dropped, links kept); empty when there is none or it is empty. Unchanged
// when it cannot be made absolute. Later arguments are ignored.
std::string fileArgument(int argc, char** argv);

// Makes the executable's folder the working folder (the current one when the
// executable's path cannot be read), reporting the result in the trace log;
// a failure also goes to standard error, and the program carries on.
void switchToProgramFolder();

// QUORVEL_EXIT_AFTER_FRAMES read as atol would (leading blanks, a sign,
// digits up to the first other character, no digits = 0). No value: no
// bound. A bound below 1 allows no frame.
std::optional<long> parseFrameBound(const char* value);

// Starts the application, opens the file argument, runs frames until quit
// (or the bound), shuts down. 1 when the start failed, else 0.
int run(Application& app, const std::string& fileArgument);

}  // namespace MainLoop
