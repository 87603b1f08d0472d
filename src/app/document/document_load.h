// The background load of a document: one load runs at a time; its task
// prepares the asset (asset_prepare.h), the per-frame poll shows progress,
// uploads in slices of at most 6 ms a frame and hands the asset to the
// request's completion. A new request or a cancel parks the running task's
// future among the abandoned loads, whose assets are freed when they finish.
// User-interface thread only, except the task body.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/document/asset_prepare.h"
#include "app/state/load_request.h"

struct AppServices;
struct ProgressOverlay;
struct StatusLine;

using AssetFuture = std::future<std::unique_ptr<PreparedAsset>>;

struct PendingLoad {
    AssetLoadRequest request;
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<float>> progress = std::make_shared<std::atomic<float>>(-1.0f);
    AssetFuture future;
    std::unique_ptr<PreparedAsset> received;  // taken from the future; its uploads run
    double startTime = 0.0;
    bool reloadStatusShown = false;
};

struct DocumentLoads {
    std::unique_ptr<PendingLoad> pendingLoad;
    std::vector<AssetFuture> abandonedLoads;
    std::string lastAssetPath;  // the last asset loaded without error, and its stamp
    uint64_t lastAssetStamp = 0;
    // Starts a task; throws when it cannot (the load then runs at once on
    // the calling thread). Default: a new asynchronous task.
    std::function<AssetFuture(std::function<std::unique_ptr<PreparedAsset>()>)> launch;
    // Upload time per frame.
    double uploadBudgetSeconds = 0.006;

    DocumentLoads();
};

// Each takes the load progress overlay, the services (their GPU uploads and
// releases) and the status line, which shows a quiet reload's progress.

// Cancels any running load, then starts this one with its overlay.
void startLoad(DocumentLoads& loads, ProgressOverlay& overlay, AppServices& services, StatusLine& status,
               AssetLoadRequest request);
// Cancels the running load (nothing when none): overlay reset, a quiet
// reload's status cleared, uploaded textures released, onCanceled run.
void cancelLoad(DocumentLoads& loads, ProgressOverlay& overlay, AppServices& services, StatusLine& status);
// The overlay's Cancel: cancelLoad, then "Canceled. Nothing was opened." or,
// for a quiet reload, "Reload canceled.".
void cancelLoadByUser(DocumentLoads& loads, ProgressOverlay& overlay, AppServices& services, StatusLine& status);
// Once per frame: frees finished abandoned loads, follows the running one.
void pollLoad(DocumentLoads& loads, ProgressOverlay& overlay, AppServices& services, StatusLine& status);
// Shutdown: cancels the load and waits for every abandoned one.
void drainLoads(DocumentLoads& loads, ProgressOverlay& overlay, AppServices& services, StatusLine& status);

// The task body: the model or image loader by extension; a failure gets its
// user text from describeOpenFailure. Never throws.
std::unique_ptr<PreparedAsset> runLoadTask(const std::string& path, std::shared_ptr<std::atomic<bool>> cancel,
                                           std::shared_ptr<std::atomic<float>> progress,
                                           std::shared_ptr<const FrameRecipe> frames);
