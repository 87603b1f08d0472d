// The folder "pasted" in the user-data folder: images that exist only in
// memory (a clipboard paste) are written there as files and opened like any
// other. Names are prefix-YYYYmmdd-HHMMSS[-n]extension; files are created
// exclusively, so a file that is already there (another copy of the
// program, or anything else) is never handed back as ours. The folder keeps
// the newest 100 of its own files; pruning never touches a protected path
// (the open document, what an autosave or project refers to) nor a file
// not named by the store's pattern.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace PastedStore {

constexpr int keepCount = 100;

// The user-data folder's "pasted"; empty when there is no user-data folder.
std::filesystem::path storeFolder();

// The name for candidate `n` (0: no number) at local time `when`.
std::string candidateName(const std::string& prefix, const std::tm& when, int n, const std::string& extension);

// True for names this store makes (any prefix of letters, digits, '-' or
// '_', the time, an optional number of 1..999, the extension).
bool isStoreName(const std::string& fileName);

// Writes the bytes under the first free name in `folder` (created with its
// parents), then prunes; the UTF-8 path, or empty on any failure.
std::string savePastedImage(const std::filesystem::path& folder, const std::vector<uint8_t>& bytes,
                            const std::string& prefix, const std::string& extension, const std::tm& when,
                            const std::set<std::filesystem::path>& protectedPaths = {});

// Keeps the newest `keepCount` store files: the oldest (by last-write time,
// then path) are deleted, skipping protected paths and foreign names.
void prunePastedImages(const std::filesystem::path& folder, const std::set<std::filesystem::path>& protectedPaths);

// A pasted document saved with a project is copied beside the project under
// its own name, or, when that is taken, the first free of NAME-2, NAME-3 ...
// (created exclusively; a file already there is never used). The path the
// document should use: the copy, or the image path unchanged when it lies
// outside the store or no copy could be made.
std::string keepPastedImageWithProject(const std::filesystem::path& folder, const std::string& imagePath,
                                       const std::string& projectPath);

}  // namespace PastedStore
