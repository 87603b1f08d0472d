// What pruning the pasted store must never delete besides the newest files:
// every file that the open document, an autosave (this copy's, an orphan or
// a declined one) or a known project (the open one, those of the recent
// list) refers to: its asset, masks, assigned images and frame files.
// Otherwise a pasted image that work still depends on could vanish.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "persist/project_data.h"
#include "persist/recent_files.h"

struct Document;

namespace PastedStore {

// What the user-interface thread knows, taken there and handed to the task
// that saves a paste.
struct KnownReferences {
    std::vector<std::string> paths;         // files the open document refers to
    std::vector<std::string> projectFiles;  // projects whose files count too
    std::string autosaveFolder;             // its ".quorvel" files count too
};

// `recentFiles` may be null (no recent list known).
KnownReferences knownReferences(const Document& document, const RecentFiles* recentFiles);

// The files a project record refers to.
std::vector<std::string> referencedFiles(const ProjectSerializer::ProjectData& project);

// Reads the projects and autosaves named by `known` (any thread); files
// that cannot be read add nothing.
std::set<std::filesystem::path> protectedPaths(const KnownReferences& known);

}  // namespace PastedStore
