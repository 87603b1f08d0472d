// Temporary files that a killed writer (kill -9, a crash, a power cut) left
// beside its target: "NAME.tmp-PID-N", or ".quorvel.tmp-PID-N" for a target
// whose name leaves no room for the suffix, whose process is gone. No later
// run would reuse them: the next write to the same target removes them, the
// program sweeps its user-data folder at start and the batch its output
// folder.
#pragma once

#include <filesystem>

namespace StaleTempFiles {

// Removes the stale temporary files of `target`. The target's folder is read
// once per process, at its first write (so a batch writing many files into
// one folder reads it once), and its stale short-form files go then too; a
// file counts as stale when no process of its PID runs at that moment, and
// this process's own files never do.
void removeFor(const std::filesystem::path& target);

// Removes every stale temporary file directly inside `folder`, whatever its
// target: for a folder whose targets are never written again (the autosaves
// of copies that are gone). Reads the folder at each call.
void removeAllIn(const std::filesystem::path& folder);

// removeAllIn for `folder` and each folder directly inside it: the
// user-data folder, whose themes, pasted images and screenshots lie one
// level down.
void removeAllBelow(const std::filesystem::path& folder);

// True when no process of this PID runs (a PID of 0 or below never counts).
bool processIsGone(long pid);

}  // namespace StaleTempFiles
