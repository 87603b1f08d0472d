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
// of the 4 KiB page). The files in `full` before the run lie on the tmpfs,
// taking their room, and after the run `full` holds what the tmpfs held
// (without the filler). False when no tmpfs can be mounted here (a private
// mount namespace needs the rights to make one).
inline bool runOnAFullDisk(const TempFolder& folder, const std::string& full, const std::vector<std::string>& args,
                           ProgramRun& run, int freeBytes = 0) {
    const std::string mount = "mount -t tmpfs -o size=64k tmpfs " + full + " || exit 99; ";
    const ProgramRun probe = runProgram(
        "/usr/bin/unshare", {"--mount", "--propagation", "private", "sh", "-c", mount + "exit 0"}, folder.path());
    if (probe.exitCode != 0) return false;
    // The folder's files go onto the tmpfs through a copy beside it, and come
    // back the same way once the program is done.
    const std::string kept = full + ".on-the-full-disk";
    const std::string seed = "rm -rf " + kept + " && cp -a " + full + " " + kept + " || exit 98; " + mount +
                             "cp -a " + kept + "/. " + full + "/ || exit 98; ";
    const std::string fill = freeBytes == 0 ? "head -c 1000000 /dev/zero > " + full + "/fill 2>/dev/null; "
                                            : "head -c $(( $(stat -f -c '%a*%S' " + full + ") - " +
                                                  std::to_string(freeBytes) + " )) /dev/zero > " + full + "/fill; ";
    const std::string harvest = "rm -f " + full + "/fill; rm -rf " + kept + "; cp -a " + full + " " + kept +
                                "; umount " + full + " && rm -rf " + full + " && mv " + kept + " " + full + "; ";
    std::vector<std::string> wrapped = {"--mount", "--propagation", "private", "sh", "-c",
                                        seed + fill + "\"$0\" \"$@\"; code=$?; " + harvest + "exit $code",
                                        QUORVEL_BINARY};
    wrapped.insert(wrapped.end(), args.begin(), args.end());
    const Environment environment = windowEnvironment(folder / "user-data");
    run = runProgram("/usr/bin/unshare", wrapped, folder.path(), environment);
    return true;
}

}  // namespace TestSupport
