// The document flows of the File menu, shortcuts, drops and the recent-files
// list: open a project (asking for its asset when it moved), save, save as,
// close, and open an image or model by its path (the Open dialog's pick
// opens by type, app/open_by_type.h). A flow that would drop unsaved changes
// asks confirmDiscardChanges first and, when a question is queued, stops;
// the answer repeats it from the start.
// User-interface thread only.
#pragma once

#include <functional>
#include <string>

#include "app/document/open_files.h"
#include "persist/project_data.h"

// Cancels a pending load, asks about unsaved changes, then loadProjectFile.
// True when the project is being opened.
bool openProjectFile(OpenContext& context, const std::string& path);

// File > Open Project: the question, then the "Open Project" dialog.
bool openProjectWithDialog(OpenContext& context);

// Reads the project (an error goes to the status line) and loads its asset,
// or queues "Asset not found" with a "Locate..." button when the asset is gone.
void loadProjectFile(OpenContext& context, const std::string& path);

// Loads a read project's asset; on failure the error goes to the status line
// as an error; on success with `markDirty` the opened project is left dirty.
void startProjectAssetLoad(OpenContext& context, const std::string& projectPath,
                           const ProjectSerializer::ProjectData& record, bool addToRecent, bool markDirty,
                           std::function<void(bool ok)> continuation);

// Cancels a running modal load, asks about unsaved changes (the rest runs as
// the answer's continuation; false is returned then), and opens the image or
// model; a failure is shown as an error. Numbered frames are not added to the
// recent files.
bool openAssetFile(OpenContext& context, const std::string& path, std::shared_ptr<const FrameRecipe> frames);

// Writes the project to `path` (processing finished first, a pasted image
// kept beside it). On success: the project path, clean, the recent files,
// the autosave removed, "Saved %s". On failure "Could not save project: %s".
bool saveProject(AppState& state, const std::string& path);

// "Save Project As": proposes the project's name, else the document's with
// ".quorvel", else "project.quorvel"; appends ".quorvel" unless the chosen
// name ends so in any letter case.
bool saveProjectAs(AppState& state);

// Save Project: to the open project file, else through Save As.
bool saveCurrentProject(AppState& state);

// File > Close: cancels a pending load, asks, then unloads the document,
// empties the undo history, forgets the project and removes the autosave.
bool closeDocument(OpenContext& context);
