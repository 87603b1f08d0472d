/*
 * Windowed startup and the frame loop: fileArgument and switchToProgramFolder prepare the start,
 * and parseFrameBound reads an optional frame limit from the environment. run then drives the
 * Application through init, an optional file open, frames and shutdown.
 */
#include "app/main_loop.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/application.h"
#include "app/document/quit_confirm.h"
#include "gpu/window.h"
#include "platform/trace_log.h"

namespace MainLoop {

std::string fileArgument(int argc, char** argv) {
    if (argc < 2 || !argv[1] || !*argv[1]) return {};
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(argv[1], error);
    // Any filesystem error keeps the argument exactly as given.
    if (error) return argv[1];
    return absolute.lexically_normal().string();
}

void switchToProgramFolder() {
    std::error_code error;
    // /proc/self/exe is the Linux link to the running executable. When it cannot be read, the
    // current folder is used, so the switch below changes nothing.
    std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    if (error || folder.empty()) folder = std::filesystem::current_path(error);
    std::filesystem::current_path(folder, error);
    if (!error) {
        TraceLog::info("SYSTEM: Working Directory: %s", folder.c_str());
        return;
    }
    TraceLog::warning("SYSTEM: Failed to change to directory: %s", folder.c_str());
    std::fputs("Quorvel Mosaicor: could not switch to the application directory; bundled assets may be unavailable.\n",
               stderr);
}

// For example, "  -12abc" gives -12 and "x" gives 0, while a number past LONG_MAX stays at
// LONG_MAX.
std::optional<long> parseFrameBound(const char* value) {
    if (!value) return std::nullopt;
    const char* p = value;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long result = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        int digit = *p - '0';
        // Saturate rather than overflow; any such bound is endless in practice.
        result = result > (LONG_MAX - digit) / 10 ? LONG_MAX : result * 10 + digit;
    }
    return negative ? -result : result;
}

int run(Application& app, const std::string& fileArgument) {
    if (!app.init()) return 1;
    if (!fileArgument.empty()) app.openFile(fileArgument);
    // With a bound of 3, the loop runs exactly three frames and then shuts down as usual.
    std::optional<long> remaining = parseFrameBound(std::getenv("QUORVEL_EXIT_AFTER_FRAMES"));
    while (!app.state.requests.quitRequested) {
        if (remaining) {
            if (*remaining < 1) break;
            --*remaining;
        }
        if (Window::closeRequested()) {
            // confirmQuitWhileBusy decides whether a close request becomes a quit; otherwise the
            // frame still runs.
            confirmQuitWhileBusy(app.state);
            if (app.state.requests.quitRequested) break;
        }
        app.frame();
    }
    // Every loop exit after a successful init, the frame bound included, reaches shutdown.
    app.shutdown();
    return 0;
}

}  // namespace MainLoop
