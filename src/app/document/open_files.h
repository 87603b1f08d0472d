// The front door for documents: opening a path by its type (the command-line
// file and dropped files), dropped files, the Open dialog's answer, numbered
// images taken as animation frames, the open of an image or model with a
// completion, the steps after a successful open, and the text that explains
// why a file did not open. User-interface thread only; every user text goes
// through tr or formatText.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "anim/frame_recipe.h"
#include "doc/undo_history.h"
#include "palettes/palette_library.h"
#include "persist/recent_files.h"

struct AppServices;
struct AppState;
struct WindowFlags;
struct WindowRequests;

// What the open flows reach besides the state; the application's members.
struct OpenContext {
    AppState& state;
    std::string& lastLoadError;
    UndoHistory& undoHistory;
    RecentFiles& recentFiles;
    PaletteLibrary& paletteLibrary;
};

using OpenCompletion = std::function<void(bool ok, const std::string& message)>;

// By type: a project, an image or model (openAssetFile), a palette (imported
// into the library); anything else sets describeOpenFailure as an error.
void openFile(OpenContext& context, const std::string& path);

// Dropped paths: refused with a warning while a question waits; two or more
// images and no model go to the Batch window's inputs; otherwise the first
// model, or else the first path, is opened.
void handleDroppedFiles(OpenContext& context, const std::vector<std::string>& dropped);

// Image files chosen as animation frames (pendingFramePaths), taken over when
// no question waits: sorted naturally, 2..2000 of them open as one animation.
void takePendingFramePaths(OpenContext& context);

// The "Open Model or Image" dialog through services.openFileDialog: the one
// path chosen, or empty (cancelled, no dialog, or several files, whose images
// then go to the Batch window's inputs through `requests` and `windows`).
std::string showOpenDialog(const AppServices& services, WindowRequests& requests, WindowFlags& windows);

// The non-empty items between "|" characters.
std::vector<std::string> splitPatterns(const std::string& text);

// Cancels a running modal load, asks about unsaved changes (the rest runs as
// the answer's continuation; false is returned then), and opens the image or
// model; a failure is shown as an error. Numbered frames are not added to the
// recent files.
bool openAssetFile(OpenContext& context, const std::string& path, std::shared_ptr<const FrameRecipe> frames);

// Opens an image or model: through the requestLoad hook when installed (the
// completion runs later, or never when the load is cancelled), otherwise at
// once on this thread. Never throws; failures reach the completion.
void openWithCallback(OpenContext& context, const std::string& path, bool addToRecent, OpenCompletion completion,
                      std::shared_ptr<const FrameRecipe> frames);

// After a successful commit: a fresh undo history and generation, no project,
// clean; the file first in the recent list (saved) when asked; a GIF asks for
// the GIF Export window.
void finishOpen(OpenContext& context, bool addToRecent);

// Why `path` did not open, for the user. Image sizes come from the file's
// header, never from decoding it.
std::string describeOpenFailure(const std::string& path, const std::string& loaderError);
