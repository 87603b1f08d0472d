/*
 * Chooses the entry from the arguments alone. A leading "--" argument sends the program to batch
 * unless a path by that name exists, and the listed flags send it to batch at any position.
 */
#include "app/entry_routing.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace EntryRouting {

bool isBatchCommandLine(int argc, char** argv) {
    if (argc >= 2 && argv[1] && std::strncmp(argv[1], "--", 2) == 0) {
        // A file or folder really named "--something" still opens in the window.
        std::error_code ec;
        const std::filesystem::file_status status = std::filesystem::status(argv[1], ec);
        // A status error counts like a missing path. For example, "--out" with no file of that
        // name goes to batch.
        if (ec || !std::filesystem::exists(status)) return true;
    }
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!arg) continue;
        if (std::strcmp(arg, "--batch") == 0 || std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0 ||
            std::strcmp(arg, "--version") == 0)
            return true;
    }
    return false;
}

}  // namespace EntryRouting
