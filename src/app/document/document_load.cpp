/*
 * Runs one document load at a time: startLoad hands runLoadTask to the launcher, and pollLoad,
 * called each frame, reads its progress, takes the finished asset, uploads it in time-boxed steps
 * and passes it to the request's onLoaded. Canceling or replacing a load moves the running future
 * into abandonedLoads; pollLoad frees those assets as their tasks finish, and drainLoads waits for
 * them at shutdown. The overlay's cancel callback holds raw pointers to the loads, overlay,
 * services and status line, so these must outlive it.
 */
#include "app/document/document_load.h"

#include <exception>
#include <utility>

#include "app/state/app_services.h"
#include "app/state/progress_overlay.h"
#include "app/state/status_prompts.h"
#include "doc/document.h"
#include "app/document/document_commit.h"
#include "app/document/file_watch.h"
#include "app/document/open_files.h"
#include "io/file_types.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace {

// Dropping onCancel here also drops the callback's pointers to the load state.
void resetOverlay(ProgressOverlay& overlay) {
    overlay.active = false;
    overlay.modal = true;
    overlay.text.clear();
    overlay.fraction = -1.0f;
    overlay.startTime = 0.0;
    overlay.onCancel = nullptr;
}

void clearStatus(StatusLine& status) { status = StatusLine{}; }

// Checking valid() first keeps wait_for off a future that has no state; the zero timeout makes
// this a check that never blocks.
bool ready(const AssetFuture& future) {
    return future.valid() && future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// The asset of a finished future, or null when the task failed outright.
std::unique_ptr<PreparedAsset> take(AssetFuture& future) {
    // get() rethrows whatever the task threw; null tells the caller that no asset exists at all.
    try {
        return future.get();
    } catch (...) {
        return nullptr;
    }
}

void freeAsset(std::unique_ptr<PreparedAsset> asset, AppServices& services) {
    if (asset) releasePreparedAsset(*asset, services.gpu, services.gpuTextures);
}

}  // namespace

// The default launcher gives every load its own thread.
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
        // If the fingerprint thread cannot be started, `fingerprint` stays invalid and the
        // fingerprint is read after the decode on this thread instead.
        try {
            fingerprint = std::async(std::launch::async, [path] { return FileWatch::fileFingerprint(path); });
        } catch (...) {
        }
        std::unique_ptr<PreparedAsset> asset = isModelExtension(lowerExtension(path))
                                                   ? loadModelAsset(path, cancel.get(), progress.get())
                                                   : loadImageAsset(path, cancel.get(), progress.get(), frames.get());
        // A canceled load returns as it is, with no message and no fingerprint; whoever parked it
        // only frees it.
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

void startLoad(DocumentLoads& loads, ProgressOverlay& overlay, AppServices& services, StatusLine& status,
               AssetLoadRequest request) {
    cancelLoad(loads, overlay, services, status);
    auto load = std::make_unique<PendingLoad>();
    load->request = std::move(request);
    load->startTime = Clock::now();
    const std::string path = load->request.path;
    auto task = [path, cancel = load->cancel, progress = load->progress, frames = load->request.frames] {
        return runLoadTask(path, cancel, progress, frames);
    };
    // If the launcher throws, the load runs to the end here; `received` is then already set, so
    // the first pollLoad skips the wait and goes straight to uploading.
    try {
        load->future = loads.launch(task);
    } catch (...) {
        load->received = task();
    }
    overlay.active = true;
    overlay.modal = load->request.showProgress;
    overlay.text = formatText("Loading %s", displayName(path).c_str());
    overlay.fraction = -1.0f;
    overlay.startTime = load->startTime;
    DocumentLoads* owner = &loads;
    ProgressOverlay* shownOverlay = &overlay;
    AppServices* loadServices = &services;
    StatusLine* statusLine = &status;
    // The loads, overlay, services and status line must outlive this callback; resetOverlay clears
    // it when the load ends or is canceled.
    overlay.onCancel = [owner, shownOverlay, loadServices, statusLine] {
        cancelLoadByUser(*owner, *shownOverlay, *loadServices, *statusLine);
    };
    loads.pendingLoad = std::move(load);
}

void cancelLoad(DocumentLoads& loads, ProgressOverlay& overlay, AppServices& services, StatusLine& status) {
    if (!loads.pendingLoad) return;
    // Taken out first, so pendingLoad is already empty when onCanceled runs.
    std::unique_ptr<PendingLoad> load = std::move(loads.pendingLoad);
    resetOverlay(overlay);
    if (load->reloadStatusShown) clearStatus(status);
    load->cancel->exchange(true);
    // A future from std::async would block in its destructor until the task ends; parking it lets
    // pollLoad free its asset later without waiting.
    if (load->future.valid()) loads.abandonedLoads.push_back(std::move(load->future));
    freeAsset(std::move(load->received), services);
    if (load->request.onCanceled) load->request.onCanceled();
}

void cancelLoadByUser(DocumentLoads& loads, ProgressOverlay& overlay, AppServices& services, StatusLine& status) {
    // Read before cancelLoad empties pendingLoad; with no load running it reports a new document.
    const bool newDocument = !loads.pendingLoad || loads.pendingLoad->request.showProgress;
    cancelLoad(loads, overlay, services, status);
    setStatus(status, newDocument ? "Canceled. Nothing was opened." : "Reload canceled.", StatusKind::Info);
}

void pollLoad(DocumentLoads& loads, ProgressOverlay& overlay, AppServices& services, StatusLine& status) {
    for (auto it = loads.abandonedLoads.begin(); it != loads.abandonedLoads.end();) {
        if (!ready(*it)) {
            ++it;
            continue;
        }
        freeAsset(take(*it), services);
        // erase returns the next element, so the loop neither skips nor repeats one.
        it = loads.abandonedLoads.erase(it);
    }
    PendingLoad* load = loads.pendingLoad.get();
    if (!load) return;
    // A quiet reload gets its status line only once it has run 0.3 s: a reload started at 10.0
    // shows it at the first poll after 10.3, with Cancel wired to the overlay's callback.
    if (!load->request.showProgress && !load->reloadStatusShown && Clock::now() - load->startTime > 0.3) {
        load->reloadStatusShown = true;
        setStatus(status, formatText("Reloading %s", displayName(load->request.path).c_str()), StatusKind::Info);
        status.actionLabel = "Cancel";
        status.action = overlay.onCancel;
    }
    if (!load->received) {
        overlay.fraction = load->progress->load();
        if (!ready(load->future)) return;
        load->received = take(load->future);
        // A task that threw still becomes an error asset, so onLoaded runs and can report the
        // failure.
        if (!load->received) {
            load->received = std::make_unique<PreparedAsset>();
            load->received->path = load->request.path;
            load->received->error = "The file could not be read.";
            load->received->message = describeOpenFailure(load->request.path, load->received->error);
        }
    }
    PreparedAsset& asset = *load->received;
    // Assets that carry an error skip the uploads; otherwise each poll spends at most one budget
    // and returns until uploadStep reports nothing left.
    if (asset.error.empty() &&
        !uploadStep(asset, loads.uploadBudgetSeconds, services.gpu, services.gpuTextures)) {
        overlay.fraction = uploadFraction(asset);
        return;
    }
    // `finished` keeps the asset alive through onLoaded and the release below.
    std::unique_ptr<PendingLoad> finished = std::move(loads.pendingLoad);
    resetOverlay(overlay);
    if (finished->reloadStatusShown) clearStatus(status);
    if (asset.error.empty()) {
        // Only a load that succeeded is remembered, together with its fingerprint.
        loads.lastAssetPath = asset.path;
        loads.lastAssetStamp = asset.stamp;
    }
    if (finished->request.onLoaded) finished->request.onLoaded(asset);
    // Frees whatever GPU textures and textures the completion left in the asset.
    releasePreparedAsset(asset, services.gpu, services.gpuTextures);
}

void drainLoads(DocumentLoads& loads, ProgressOverlay& overlay, AppServices& services, StatusLine& status) {
    cancelLoad(loads, overlay, services, status);
    for (AssetFuture& future : loads.abandonedLoads)
        if (future.valid()) freeAsset(take(future), services);
    loads.abandonedLoads.clear();
}
