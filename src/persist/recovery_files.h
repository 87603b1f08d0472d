// Finding autosaves that a crashed or killed copy of the program left
// behind, and moving a declined one aside. An autosave is an orphan when its
// lock file can be locked: a running copy holds its own. No AppState here:
// the question and its answers are app/project/crash_recovery.h.
#pragma once

#include <string>
#include <vector>

#include "persist/autosave_files.h"

namespace Recovery {

// Orphaned "recovery*.quorvel" files of `autosaveDir` (UTF-8 paths), newest
// first by their metadata's time (unreadable metadata counts as 0), equal
// times by path. Creates a missing lock file; skips autosaves whose lock
// another holder has. A missing or unreadable folder gives none.
std::vector<std::string> scanRecoveryCandidates(const std::string& autosaveDir);

// Removes what a copy killed while writing its autosave leaves in
// `autosaveDir`: temporary files of writers that no longer run, and
// "recovery*.lock" files without a ".quorvel" beside them (with a lone
// ".json" of the same name) whose copy is gone and whose lock is free. A lock
// held by a running copy is never touched. Errors are ignored.
void removeAutosaveLeftovers(const std::string& autosaveDir);

// "Recover unsaved work?" or "Recover unsaved work from %s?" (local time
// "%Y-%m-%d %H:%M"), then "Project: %s" and "Asset: %s" lines with the file
// names, each when known. Translated.
std::string recoveryPromptMessage(const AutosaveMeta& meta);

// Moves the autosave and its ".json" to the first free name of
// "declined.quorvel", "declined-2.quorvel" .. "declined-1000.quorvel" in its
// folder and deletes its ".lock". The new path, or empty when no name was
// free or the move failed (nothing moved then).
std::string keepDeclinedAutosave(const std::string& quorvelPath);

}  // namespace Recovery
