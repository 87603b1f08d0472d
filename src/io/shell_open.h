// Opening a folder in the desktop's file browser: the status line's folder
// link and the Batch window call it after an export. The launcher
// (xdg-open) is started directly with an argument vector, never through a
// shell; failures come back as the status line's message.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ShellOpen {

// Starts a program without waiting for it; argv[0] is looked up on PATH.
// False when the process cannot be created (for example, no such program).
using Spawner = std::function<bool(const std::vector<std::string>& argv)>;

// The real launcher: posix_spawnp, with the child reaped in the background.
bool spawnDetached(const std::vector<std::string>& argv);

// The folder to show for a path: the path itself when it is an existing
// folder, else the path without its last component ("" for a bare name).
std::string folderToOpen(const std::string& path);

// `path` made absolute against the folder the program was started from and
// normalised (AppPaths::resolveUserPath); "" for an empty path.
std::string absoluteFolder(const std::string& path);

// Opens the folder (or the folder of a file) in the file browser; a relative
// path is made absolute first, so the launcher only ever sees a path that
// begins with "/". Any name passes (apostrophes, quotes, spaces) except one
// holding a NUL byte. Empty on success, else the translated message for the
// status line.
std::string openFolder(const std::string& path, const Spawner& spawner = spawnDetached);

}  // namespace ShellOpen
