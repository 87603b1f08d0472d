/*
 * Gathers the files that pruning the pasted store must leave alone. knownReferences takes a
 * snapshot on the user-interface thread: the paths the open document names, the open and recent
 * project files, and the autosave folder. protectedPaths later reads those projects plus the
 * autosave folder's projects and descriptions, and uses referencedFiles to turn each project into
 * the paths it refers to.
 */
#include "app/document/pasted_references.h"

#include <system_error>

#include "doc/document.h"
#include "io/app_paths.h"
#include "io/file_types.h"
#include "io/safe_file.h"
#include "persist/autosave_files.h"
#include "persist/project_file.h"

namespace fs = std::filesystem;

namespace PastedStore {

KnownReferences knownReferences(const Document& document, const RecentFiles* recentFiles) {
    KnownReferences known;
    if (!document.filePath.empty()) known.paths.push_back(document.filePath);
    for (const auto& texture : document.textures) {
        if (!texture) continue;
        if (!texture->maskPath.empty()) known.paths.push_back(texture->maskPath);
        if (!texture->assignedPath.empty()) known.paths.push_back(texture->assignedPath);
    }
    if (document.frameRecipe)
        known.paths.insert(known.paths.end(), document.frameRecipe->paths.begin(),
                           document.frameRecipe->paths.end());
    if (!document.projectPath.empty()) known.projectFiles.push_back(document.projectPath);
    // Only recent entries with a ".quorvel" extension count as projects; lowerExtension makes the
    // test case-insensitive.
    if (recentFiles)
        for (const std::string& path : *recentFiles)
            if (lowerExtension(path) == ".quorvel") known.projectFiles.push_back(path);
    known.autosaveFolder = AppPaths::autosaveDir();
    return known;
}

std::vector<std::string> referencedFiles(const ProjectSerializer::ProjectData& project) {
    // The asset path is added as is, followed by each texture's non-empty mask and assigned paths
    // and all frame paths.
    std::vector<std::string> files{project.assetPath};
    for (const ProjectSerializer::ProjectTextureRecord& texture : project.textures) {
        if (!texture.maskPath.empty()) files.push_back(texture.maskPath);
        if (!texture.assignedPath.empty()) files.push_back(texture.assignedPath);
    }
    files.insert(files.end(), project.frames.paths.begin(), project.frames.paths.end());
    return files;
}

std::set<fs::path> protectedPaths(const KnownReferences& known) {
    std::set<fs::path> kept;
    for (const std::string& path : known.paths) kept.insert(pathFromUtf8(path));
    // Copied so the autosave folder's projects can be appended without changing `known`.
    std::vector<std::string> projects = known.projectFiles;
    if (!known.autosaveFolder.empty()) {
        std::error_code error;
        // Iteration stops at the first error, so an unreadable folder adds no autosave projects.
        for (fs::directory_iterator it(pathFromUtf8(known.autosaveFolder), error), end; !error && it != end;
             it.increment(error)) {
            if (it->path().extension() != ".quorvel") continue;
            projects.push_back(pathToUtf8(it->path()));
            // The description names the asset even when the project cannot be read.
            AutosaveMeta meta;
            // The description is the ".json" file beside the autosave project, with the same stem.
            if (Autosave::readAutosaveMeta(pathToUtf8(fs::path(it->path()).replace_extension(".json")), meta) &&
                !meta.assetPath.empty())
                kept.insert(pathFromUtf8(meta.assetPath));
        }
    }
    for (const std::string& project : projects) {
        ProjectSerializer::ProjectData record;
        // A project that does not parse is skipped and protects nothing.
        if (!ProjectSerializer::fromJson(project, record, nullptr)) continue;
        for (const std::string& file : referencedFiles(record)) kept.insert(pathFromUtf8(file));
    }
    return kept;
}

}  // namespace PastedStore
