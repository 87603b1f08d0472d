// Runs the real program with one folder on a small tmpfs of its own mount
// namespace, filled so that a write there meets a full disk as a user's
// would (ENOSPC from the kernel, not from a test hook).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/window_run.h"

namespace TestSupport {

// Runs QUORVEL_BINARY with `args` in `folder`, with `full` (relative to it,
// an existing folder) a 64 KiB tmpfs filled up to `freeBytes` (a multiple
// of the 4 KiB page). False when no tmpfs can be mounted here (a private
// mount namespace needs the rights to make one).
inline bool runOnAFullDisk(const TempFolder& folder, const std::string& full, const std::vector<std::string>& args,
                           ProgramRun& run, int freeBytes = 0) {
    const std::string mount = "mount -t tmpfs -o size=64k tmpfs " + full + " || exit 99; ";
    const ProgramRun probe = runProgram(
        "/usr/bin/unshare", {"--mount", "--propagation", "private", "sh", "-c", mount + "exit 0"}, folder.path());
    if (probe.exitCode != 0) return false;
    const std::string fill = freeBytes == 0 ? "head -c 1000000 /dev/zero > " + full + "/fill 2>/dev/null; "
                                            : "head -c " + std::to_string(65536 - freeBytes) + " /dev/zero > " +
                                                  full + "/fill; ";
    std::vector<std::string> wrapped = {"--mount", "--propagation", "private", "sh", "-c",
                                        mount + fill + "exec \"$0\" \"$@\"", QUORVEL_BINARY};
    wrapped.insert(wrapped.end(), args.begin(), args.end());
    const Environment environment = windowEnvironment(folder / "user-data");
    run = runProgram("/usr/bin/unshare", wrapped, folder.path(), environment);
    return true;
}

}  // namespace TestSupport
