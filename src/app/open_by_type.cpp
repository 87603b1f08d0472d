/*
 * Routes paths by their lowercased extension to the project, asset or palette openers. It also
 * turns dropped files and chosen frame paths into either one open or a request to the Batch
 * window. The state it touches (status line, prompts, requests, windows) comes through
 * OpenContext, and a waiting prompt holds back both drops and frame takeover.
 */
#include "app/open_by_type.h"

#include <algorithm>

#include "anim/natural_order.h"
#include "app/document/palette_import.h"
#include "app/project/project_flows.h"
#include "app/state/app_state.h"
#include "io/file_types.h"
#include "platform/text.h"

namespace {

// Upper limit on the frames of one animation; a larger choice is refused with an error, not
// trimmed.
constexpr int maxFramePaths = 2000;

}  // namespace

bool openFile(OpenContext& context, const std::string& path) {
    const std::string extension = lowerExtension(path);
    if (extension == ".quorvel") return openProjectFile(context, path);
    if (isModelExtension(extension) || isImageExtension(extension)) return openAssetFile(context, path, nullptr);
    if (isPaletteExtension(extension))
        return importPaletteFile(textureEditRefs(context.state, context.undoHistory), context.state.prompts,
                                 context.paletteLibrary, path);
    // An unknown extension is reported with no further detail passed to describeOpenFailure.
    setStatus(context.state.status, describeOpenFailure(path, {}), StatusKind::Error);
    return false;
}

bool openAssetWithDialog(OpenContext& context) {
    const std::string chosen = showOpenDialog(context.state.services, context.state.requests, context.state.windows,
                                               context.state.status);
    if (chosen.empty()) return false;
    return openFile(context, chosen);
}

void handleDroppedFiles(OpenContext& context, const std::vector<std::string>& dropped) {
    if (dropped.empty()) return;
    AppState& state = context.state;
    if (!state.prompts.empty()) {
        setStatusUntilPromptsDone(state.status, "Answer the question first, then drop the file again.");
        return;
    }
    std::vector<std::string> images;
    const std::string* firstModel = nullptr;
    for (const std::string& path : dropped) {
        const std::string extension = lowerExtension(path);
        if (isImageExtension(extension)) images.push_back(path);
        // The model is kept as a pointer into `dropped`, which stays alive for the whole call.
        if (!firstModel && isModelExtension(extension)) firstModel = &path;
    }
    // Three dropped images go to Batch, two images and a model open the model, and a single image
    // opens directly. New inputs are appended after any already requested.
    if (!firstModel && images.size() >= 2) {
        state.requests.batchInputsRequest.insert(state.requests.batchInputsRequest.end(), images.begin(), images.end());
        state.windows.batchOpen = true;
        return;
    }
    // Without a model, the first dropped path of any type goes to openFile, which reports a type
    // it does not know.
    openFile(context, firstModel ? *firstModel : dropped.front());
}

void takePendingFramePaths(OpenContext& context) {
    AppState& state = context.state;
    // Paths stay pending while a question waits, so a later call can take them.
    if (state.requests.pendingFramePaths.empty() || !state.prompts.empty()) return;
    auto recipe = std::make_shared<FrameRecipe>();
    recipe->kind = FrameRecipeKind::FileSequence;
    recipe->delayMs = state.requests.pendingFrameDelayMs;
    recipe->skipEmpty = true;
    recipe->paths = std::move(state.requests.pendingFramePaths);
    // A moved-from vector has no guaranteed contents, so it is cleared to make it surely empty.
    state.requests.pendingFramePaths.clear();
    // Natural order puts frame2 before frame10.
    std::sort(recipe->paths.begin(), recipe->paths.end(), naturalLess);
    const int count = int(recipe->paths.size());
    if (count < 2) {
        setStatus(state.status, "Choose at least two files.", StatusKind::Warning);
    } else if (count > maxFramePaths) {
        setStatus(state.status, formatText("Frames: %d. The limit is %d.", count, maxFramePaths), StatusKind::Error);
    } else {
        // The first path is copied before the recipe is moved into the call.
        const std::string first = recipe->paths.front();
        openAssetFile(context, first, std::move(recipe));
    }
}
