#include "app/document/document_load.h"

#include <exception>
#include <utility>

#include "app/state/app_state.h"
#include "app/document/document_commit.h"
#include "app/document/file_watch.h"
#include "app/document/open_files.h"
#include "io/file_types.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace {

void resetOverlay(ProgressOverlay& overlay) {
    overlay.active = false;
    overlay.modal = true;
    overlay.text.clear();
    overlay.fraction = -1.0f;
    overlay.startTime = 0.0;
    overlay.onCancel = nullptr;
}

void clearStatus(AppState& state) { state.status = StatusLine{}; }

bool ready(const AssetFuture& future) {
    return future.valid() && future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// The asset of a finished future, or null when the task failed outright.
std::unique_ptr<PreparedAsset> take(AssetFuture& future) {
    try {
        return future.get();
    } catch (...) {
        return nullptr;
    }
}

void freeAsset(std::unique_ptr<PreparedAsset> asset, AppState& state) {
    if (asset) releasePreparedAsset(*asset, state.services.gpu, state.services.gpuTextures);
}

}  // namespace

DocumentLoads::DocumentLoads()
    : launch([](std::function<std::unique_ptr<PreparedAsset>()> task) {
          return std::async(std::launch::async, std::move(task));
      }) {}

std::unique_ptr<PreparedAsset> runLoadTask(const std::string& path, std::shared_ptr<std::atomic<bool>> cancel,
                                           std::shared_ptr<std::atomic<float>> progress,
                                           std::shared_ptr<const FrameRecipe> frames) {
    try {
        // The file watch's fingerprint, read beside the decode: left to the
        // window it would read the whole file again on the user-interface
        // thread as the document opens.
        std::future<uint64_t> fingerprint;
        try {
            fingerprint = std::async(std::launch::async, [path] { return FileWatch::fileFingerprint(path); });
        } catch (...) {
        }
        std::unique_ptr<PreparedAsset> asset = isModelExtension(lowerExtension(path))
                                                   ? loadModelAsset(path, cancel.get(), progress.get())
                                                   : loadImageAsset(path, cancel.get(), progress.get(), frames.get());
        if (cancel && cancel->load()) return asset;
        if (!asset->error.empty() && asset->message.empty()) asset->message = describeOpenFailure(path, asset->error);
        if (asset->error.empty())
            asset->stamp = fingerprint.valid() ? fingerprint.get() : FileWatch::fileFingerprint(path);
        return asset;
    } catch (const std::exception& e) {
        auto asset = std::make_unique<PreparedAsset>();
        asset->path = path;
        asset->error = e.what();
        return asset;
    } catch (...) {
        auto asset = std::make_unique<PreparedAsset>();
        asset->path = path;
        asset->error = "The file could not be read.";
        return asset;
    }
}

void startLoad(DocumentLoads& loads, AppState& state, AssetLoadRequest request) {
    cancelLoad(loads, state);
    auto load = std::make_unique<PendingLoad>();
    load->request = std::move(request);
    load->startTime = Clock::now();
    const std::string path = load->request.path;
    auto task = [path, cancel = load->cancel, progress = load->progress, frames = load->request.frames] {
        return runLoadTask(path, cancel, progress, frames);
    };
    try {
        load->future = loads.launch(task);
    } catch (...) {
        load->received = task();
    }
    ProgressOverlay& overlay = state.progressOverlay;
    overlay.active = true;
    overlay.modal = load->request.showProgress == 1;
    overlay.text = formatText("Loading %s", displayName(path).c_str());
    overlay.fraction = -1.0f;
    overlay.startTime = load->startTime;
    DocumentLoads* owner = &loads;
    AppState* target = &state;
    overlay.onCancel = [owner, target] { cancelLoadByUser(*owner, *target); };
    loads.pendingLoad = std::move(load);
}

void cancelLoad(DocumentLoads& loads, AppState& state) {
    if (!loads.pendingLoad) return;
    std::unique_ptr<PendingLoad> load = std::move(loads.pendingLoad);
    resetOverlay(state.progressOverlay);
    if (load->reloadStatusShown) clearStatus(state);
    load->cancel->exchange(true);
    if (load->future.valid()) loads.abandonedLoads.push_back(std::move(load->future));
    freeAsset(std::move(load->received), state);
    if (load->request.onCanceled) load->request.onCanceled();
}

void cancelLoadByUser(DocumentLoads& loads, AppState& state) {
    const bool newDocument = !loads.pendingLoad || loads.pendingLoad->request.showProgress == 1;
    cancelLoad(loads, state);
    setStatus(state.status, newDocument ? "Canceled. Nothing was opened." : "Reload canceled.", StatusKind::Info);
}

void pollLoad(DocumentLoads& loads, AppState& state) {
    for (auto it = loads.abandonedLoads.begin(); it != loads.abandonedLoads.end();) {
        if (!ready(*it)) {
            ++it;
            continue;
        }
        freeAsset(take(*it), state);
        it = loads.abandonedLoads.erase(it);
    }
    PendingLoad* load = loads.pendingLoad.get();
    if (!load) return;
    if (load->request.showProgress == 0 && !load->reloadStatusShown && Clock::now() - load->startTime > 0.3) {
        load->reloadStatusShown = true;
        setStatus(state.status, formatText("Reloading %s", displayName(load->request.path).c_str()), StatusKind::Info);
        state.status.actionLabel = "Cancel";
        state.status.action = state.progressOverlay.onCancel;
    }
    if (!load->received) {
        state.progressOverlay.fraction = load->progress->load();
        if (!ready(load->future)) return;
        load->received = take(load->future);
        if (!load->received) {
            load->received = std::make_unique<PreparedAsset>();
            load->received->path = load->request.path;
            load->received->error = "The file could not be read.";
            load->received->message = describeOpenFailure(load->request.path, load->received->error);
        }
    }
    PreparedAsset& asset = *load->received;
    if (asset.error.empty() &&
        !uploadStep(asset, loads.uploadBudgetSeconds, state.services.gpu, state.services.gpuTextures)) {
        state.progressOverlay.fraction = uploadFraction(asset);
        return;
    }
    std::unique_ptr<PendingLoad> finished = std::move(loads.pendingLoad);
    resetOverlay(state.progressOverlay);
    if (finished->reloadStatusShown) clearStatus(state);
    if (asset.error.empty()) {
        loads.lastAssetPath = asset.path;
        loads.lastAssetStamp = asset.stamp;
    }
    if (finished->request.onLoaded) finished->request.onLoaded(asset);
    releasePreparedAsset(asset, state.services.gpu, state.services.gpuTextures);
}

void drainLoads(DocumentLoads& loads, AppState& state) {
    cancelLoad(loads, state);
    for (AssetFuture& future : loads.abandonedLoads)
        if (future.valid()) freeAsset(take(future), state);
    loads.abandonedLoads.clear();
}
