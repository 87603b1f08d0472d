// The files of an autosave, in the user-data folder "autosave": a project
// file ("<base>.quorvel"), its description ("<base>.json") and a lock file
// ("<base>.lock") held open while the copy of the program that wrote them
// runs. The base name ("recovery-<pid>-<unix seconds>") is made once per
// process. No AppState here: app/project/autosave.h decides when to write.
#pragma once

#include <cstdint>
#include <string>

#include "io/file_lock.h"
#include "io/safe_file.h"

struct AutosaveMeta {
    std::string projectPath;  // the user's project file; empty when never saved as one
    std::string assetPath;    // the open image or model
    int64_t savedAtUnix = 0;  // 0 when absent
};

// This process's autosave: its lock and the signature last written.
struct AutosaveState {
    AppPaths::FileLock lock;
    std::string lastSignature;
};

namespace Autosave {

// One object, indent 2, sorted keys; the paths with hex twins when not UTF-8.
WriteResult writeAutosaveMeta(const AutosaveMeta& meta, const std::string& path);

// False for an unreadable file, text that is not a JSON object, a path key
// that is not a string, or a "savedAtUnix" that is not a number (the paths
// are filled then). Never throws.
bool readAutosaveMeta(const std::string& path, AutosaveMeta& out);

// Removes the ".quorvel" file and its ".json" and ".lock" companions,
// ignoring errors.
void removeAutosaveFiles(const std::string& quorvelPath);

// Creates the autosave folder; errors ignored.
void ensureAutosaveDir();

// The autosave folder joined with this process's base name, no extension.
std::string autosaveBasePath();

// The process's autosave state, created on first use.
AutosaveState& autosaveLock();

}  // namespace Autosave
