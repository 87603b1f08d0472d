// Opening an image or model: the Open dialog's answer, the open with a
// completion, the steps after a successful open, and the text that explains
// why a file did not open. Opening by file type, which may open a project,
// sits above the project flows (app/open_by_type.h). User-interface thread only; every user text goes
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
#include "platform/decode_failure.h"

struct AppServices;
struct AppState;
struct StatusLine;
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

// The "Open Model or Image" dialog through services.openFileDialog: the one
// path chosen, or empty (cancelled, no dialog, or several files, whose images
// then go to the Batch window's inputs through `requests` and `windows`;
// models among them are left out, counted on `status`).
std::string showOpenDialog(const AppServices& services, WindowRequests& requests, WindowFlags& windows,
                           StatusLine& status);

// The non-empty items between "|" characters.
std::vector<std::string> splitPatterns(const std::string& text);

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

// Why the image at `path` did not read (`failure`, from decoding it), in the
// words an open uses: memory and RLE-compressed BMPs as they are, else gone,
// a folder, empty, too large, or damaged or not a supported image.
std::string describeImageFailure(const std::string& path, DecodeFailure failure);
