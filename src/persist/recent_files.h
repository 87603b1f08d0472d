// The paths the user opened or saved most recently, newest first, and
// "recent_files.json" (AppPaths::recentFilesPath) as their file: a JSON array
// of strings. Each change is followed by a save of the whole list by the
// caller. Load and save problems go to the trace log as warnings, untranslated;
// nothing is shown to the user. User-interface thread only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "io/safe_file.h"

// UTF-8 paths, newest first, no two equal, at most maxRecentFiles.
using RecentFiles = std::vector<std::string>;

constexpr size_t maxRecentFiles = 10;
// Longest entry taken from the file, in bytes.
constexpr size_t maxRecentEntryBytes = 32768;

// Puts `path` first as an absolute, lexically normal path (relative paths
// against the working folder), moving an equal entry rather than repeating
// it, and drops entries past the tenth. A path that cannot name a file (empty,
// or holding a NUL byte) is not added.
void addRecentFile(RecentFiles& list, const std::string& path);

// Removes every entry equal to `path`, byte for byte; the rest keep order.
void removeRecentFile(RecentFiles& list, const std::string& path);

// Replaces the list with the file's entries (each a string of 1..32768 bytes
// that names a file, put into lexically normal form; repeats and entries past
// the tenth skipped). A file that cannot be read leaves the list as it is,
// silently; one that is not JSON or not an array leaves it too, with one
// warning.
void loadRecentFiles(RecentFiles& list, const std::string& filePath);

// Writes the entries that are valid UTF-8, in order, through saveTextFile;
// the others stay in the list but are left out of the file. A failed write
// is logged as a warning, with its cause named.
WriteResult saveRecentFiles(const RecentFiles& list, const std::string& filePath);

// addRecentFile or removeRecentFile, then saveRecentFiles to `filePath`. A
// list that cannot be saved is logged and still serves this session.
void rememberRecentFile(RecentFiles& list, const std::string& path, const std::string& filePath);
void forgetRecentFile(RecentFiles& list, const std::string& path, const std::string& filePath);

// One label per entry: its file name, or for a file name that several entries
// share, the file name, two blanks and its folder's name in parentheses (not
// for a file at the root). An entry ending in "/" has an empty file name.
std::vector<std::string> recentFileLabels(const RecentFiles& list);
