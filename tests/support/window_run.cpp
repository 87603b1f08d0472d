#include "support/window_run.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string_view>

namespace TestSupport {

namespace {

bool underCi() {
    const char* ci = std::getenv("CI");
    return ci && std::string_view(ci) == "true";
}

bool onPath(const char* tool) {
    return runProgram("/bin/sh", {"-c", std::string("command -v ") + tool + " >/dev/null"}).exitCode == 0;
}

bool possibleOrSkip(bool available, const char* what) {
    if (available) return true;
    if (underCi()) ADD_FAILURE() << "window tests cannot run under CI: " << what;
    return false;
}

}  // namespace

bool windowTestsPossible() {
    const char* display = std::getenv("DISPLAY");
    return possibleOrSkip(display && *display, "no DISPLAY (run them through make test)");
}

bool privateDisplayPossible() {
    return possibleOrSkip(onPath("xvfb-run") && onPath("xdotool") && onPath("xwd") && onPath("convert"),
                          "xvfb-run, xdotool, xwd or convert missing (scripts/install-deps.sh)");
}

Environment windowEnvironment(const std::filesystem::path& dataDir) {
    Environment environment{{"QUORVEL_MOSAICOR_DATA_DIR", dataDir.string()}};
    std::string preload;
    for (const char* library : {"/usr/lib/x86_64-linux-gnu/libGLX_mesa.so.0",
                                "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
        if (!std::filesystem::exists(library)) continue;
        if (!preload.empty()) preload += ' ';
        preload += library;
    }
    if (!preload.empty()) environment.emplace_back("LD_PRELOAD", preload);
    return environment;
}

ProgramRun runWindowProgram(const std::vector<std::string>& args, const Environment& environment) {
    return runProgram(QUORVEL_BINARY, args, {}, environment);
}

}  // namespace TestSupport
