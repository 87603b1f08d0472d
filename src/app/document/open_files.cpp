/*
 * Opens the files the user chooses and puts failures into words. openWithCallback either hands the
 * path to the services' loader and commits the prepared asset in its callback, or loads and
 * commits inline; a successful open ends in finishOpen, which resets the undo history, the project
 * state and the clean signature. A failure reaches the completion as the asset's message, else the
 * commit's error for a file that loaded, else describeOpenFailure. showOpenDialog returns a single
 * chosen path and turns a multiple choice into a batch request.
 */
#include "app/document/open_files.h"

#include "app/state/app_state.h"
#include "app/document/undo_commands.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/document/asset_prepare.h"
#include "app/document/document_commit.h"
#include "app/document/missing_companion.h"
#include "io/app_paths.h"
#include "io/file_types.h"
#include "models/companion_files.h"
#include "platform/image_decode.h"
#include "platform/image_limits.h"
#include "platform/text.h"

namespace {

// Line breaks become spaces and runs of spaces shrink to one, then the first occurrence of the
// full path becomes the display name. Example: "cannot read\n\n/a/b.obj" with name "b.obj" gives
// "cannot read b.obj".
std::string oneLine(std::string text, const std::string& path, const std::string& name) {
    std::string line;
    for (char c : text) {
        const char blank = (c == '\n' || c == '\r') ? ' ' : c;
        if (blank == ' ' && !line.empty() && line.back() == ' ') continue;
        line += blank;
    }
    if (!path.empty())
        if (size_t at = line.find(path); at != std::string::npos) line.replace(at, path.size(), name);
    return line;
}

std::string describeImageContent(const std::string& path, const std::string& name) {
    int width = 0, height = 0;
    // A readable header that exceeds the limits gets the size message; everything else is called
    // damaged or unsupported.
    if (probeImageSize(path, width, height)) {
        std::string tooLarge = ImageLimits::tooLargeMessage(width, height);
        if (!tooLarge.empty()) return tooLarge;
    }
    return formatText("%s is damaged or not a supported image.", name.c_str());
}

// What the file system says against opening `path` (gone, a folder, empty);
// "" when it has nothing to say.
std::string describeFileState(const std::string& path, const std::string& name) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    // A status error leaves the status without an existing type, so an unreadable path also reads
    // as not found.
    if (!std::filesystem::exists(status)) return formatText("File not found: %s", name.c_str());
    if (std::filesystem::is_directory(status)) return formatText("%s is a folder. Open a file inside it.", name.c_str());
    // A file_size error suppresses the empty-file message rather than reporting it.
    if (std::filesystem::file_size(path, error) == 0 && !error)
        return formatText("That file is empty: %s", name.c_str());
    return std::string();
}

}  // namespace

std::string describeImageFailure(const std::string& path, DecodeFailure failure) {
    // Failures with words of their own skip the file-system checks.
    if (decodeFailureHasOwnWords(failure)) return decodeFailureText(failure);
    const std::string name = displayName(path);
    const std::string state = describeFileState(path, name);
    return state.empty() ? describeImageContent(path, name) : state;
}

std::string describeOpenFailure(const std::string& path, const std::string& loaderError) {
    const std::string name = displayName(path);
    if (std::string state = describeFileState(path, name); !state.empty()) return state;
    const std::string extension = lowerExtension(path);
    if (isPaletteExtension(extension))
        return formatText("Import %s with the + next to the palette search.", name.c_str());
    if (extension == ".gif")
        return loaderError.empty() ? formatText("%s is damaged or not a supported image.", name.c_str()) : loaderError;
    if (isImageExtension(extension)) return describeImageContent(path, name);
    if (isModelExtension(extension)) {
        const std::string missing = Companions::missingCompanionFile(path);
        // A missing companion file takes precedence over the loader's own message.
        if (!missing.empty()) return formatText("Missing file: %s", missing.c_str());
        std::string line = oneLine(loaderError, path, name);
        return line.empty() ? formatText("%s is damaged or not a supported model.", name.c_str()) : line;
    }
    // Reached only for extensions that are neither palette, image nor model.
    return formatText("Quorvel cannot open this file type: %s", name.c_str());
}

std::vector<std::string> splitPatterns(const std::string& text) {
    std::vector<std::string> items;
    size_t start = 0;
    // The <= bound reaches the last segment, and min turns npos into the end; empty segments are
    // skipped. Example: "a|b||c" gives a, b, c.
    while (start <= text.size()) {
        const size_t end = std::min(text.find('|', start), text.size());
        if (end > start) items.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

std::string showOpenDialog(const AppServices& services, WindowRequests& requests, WindowFlags& windows,
                           StatusLine& status) {
    if (!services.openFileDialog) return {};
    static const std::vector<std::string> patterns{"*.obj", "*.gltf", "*.glb", "*.fbx", "*.iqm", "*.vox",
                                                   "*.png", "*.jpg",  "*.jpeg", "*.bmp", "*.tga", "*.gif"};
    const std::string answer = services.openFileDialog("Open Model or Image", patterns, "3D Models & Images", true);
    const std::vector<std::string> paths = splitPatterns(answer);
    if (paths.empty()) return {};
    // Only a single choice is returned for the caller to open; any larger choice returns "".
    if (paths.size() == 1) return paths.front();
    bool anyImage = false;
    int modelsLeftOut = 0;
    for (const std::string& path : paths) {
        const std::string extension = lowerExtension(path);
        if (isModelExtension(extension)) ++modelsLeftOut;
        // Images go to the batch window; models are only counted, and other types are dropped
        // silently.
        if (!isImageExtension(extension)) continue;
        requests.batchInputsRequest.push_back(path);
        anyImage = true;
    }
    if (anyImage) windows.batchOpen = true;
    // Models chosen with others are not opened; saying nothing would look
    // like the dialog did not work.
    if (modelsLeftOut > 0)
        setStatus(status, formatText("Models open one at a time. Models left out: %d.", modelsLeftOut),
                  StatusKind::Warning);
    return {};
}

void openWithCallback(OpenContext& context, const std::string& path, bool addToRecent, OpenCompletion completion,
                      std::shared_ptr<const FrameRecipe> frames) {
    AppState& state = context.state;
    const std::string extension = lowerExtension(path);
    if (state.services.requestLoad) {
        AssetLoadRequest request;
        request.path = path;
        request.showProgress = true;
        request.frames = frames;
        // The callback keeps its own copy of the context, along with addToRecent, the completion
        // and the frames.
        OpenContext captured = context;
        request.onLoaded = [captured, addToRecent, completion, frames](PreparedAsset& asset) mutable {
            // These are read before the asset is handed to the commit.
            const std::string message = asset.message;
            const std::string loadedPath = asset.path;
            const bool loaded = asset.error.empty();
            if (commitPreparedAsset(captured.lastLoadError, asset, captured.state)) {
                captured.state.document.frameRecipe = frames;
                // finishOpen runs only when the commit left a file path; the completion reports
                // success either way.
                if (!captured.state.document.filePath.empty()) finishOpen(captured, addToRecent);
                if (completion) completion(true, {});
                return;
            }
            if (!completion) return;
            // A file that loaded but could not be installed (no GPU texture)
            // is not damaged: the commit's own words say why.
            if (!message.empty()) completion(false, message);
            else if (loaded && !captured.lastLoadError.empty()) completion(false, captured.lastLoadError);
            else completion(false, describeOpenFailure(loadedPath, captured.lastLoadError));
        };
        state.services.requestLoad(std::move(request));
        return;
    }
    std::unique_ptr<PreparedAsset> asset;
    // An extension that is neither model nor image gives no asset, so the open fails through
    // describeOpenFailure.
    if (isModelExtension(extension)) asset = loadModelAsset(path, nullptr, nullptr);
    else if (isImageExtension(extension)) asset = loadImageAsset(path, nullptr, nullptr, frames.get());
    bool ok = false, loaded = false;
    std::string message;
    if (asset) {
        loaded = asset->error.empty();
        message = asset->message;
        ok = commitPreparedAsset(context.lastLoadError, *asset, state);
        // The prepared asset is released after the commit, whether or not the commit succeeded.
        releasePreparedAsset(*asset, state.services.gpu, state.services.gpuTextures);
    }
    if (ok) state.document.frameRecipe = frames;
    if (ok && !state.document.filePath.empty()) {
        finishOpen(context, addToRecent);
        if (completion) completion(true, {});
        return;
    }
    if (!completion) return;
    if (!message.empty()) completion(false, message);
    else if (loaded && !context.lastLoadError.empty()) completion(false, context.lastLoadError);
    else completion(false, describeOpenFailure(path, context.lastLoadError));
}

void finishOpen(OpenContext& context, bool addToRecent) {
    AppState& state = context.state;
    // The undo history is reset first, for the document just installed.
    resetHistoryForNewDocument(state.document, state.activePaletteIndex, state.requests, context.undoHistory);
    setCurrentFileFolder(state.services.fileDialogs, state.document.filePath);
    state.document.projectPath.clear();
    // A plain file open leaves no project attached: the path and the open project file are both
    // cleared.
    state.projectFile = ProjectSerializer::OpenProjectFile{};
    // The retro preview belongs to the document (a project brings its own).
    state.retroPreview = RetroPreviewSettings{};
    state.document.dirty = false;
    // The clean signature is taken as the unchanged state for later comparisons; without the
    // service it is empty.
    state.document.cleanSignature = state.services.projectSignature ? state.services.projectSignature() : std::string();
    if (addToRecent) {
        rememberRecentFile(context.recentFiles, state.document.filePath, AppPaths::recentFilesPath());
    }
    Companions::warnAboutMissingCompanion(state.document, state.status);
    // Opening a GIF also asks for the GIF export window.
    if (lowerExtension(state.document.filePath) == ".gif") state.requests.showGifExportRequest = true;
}
