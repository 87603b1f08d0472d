// The frame cache: its generation counter, the debounced restart, the task
// that renders every output frame, the poll that takes its result over and
// the preview texture.
#include <chrono>
#include <exception>
#include <system_error>
#include <utility>

#include "anim/frame_renderer.h"
#include "anim/ghost_trails.h"
#include "anim/render_state.h"
#include "core/cell_grid.h"
#include "gpu/gpu_texture.h"
#include "gpu/window.h"
#include "platform/clock.h"
#include "platform/image_limits.h"
#include "platform/text.h"
#include "platform/trace_log.h"
#include "tools/gif_export/gif_export_panel.h"

namespace GifExportPanel {

namespace {

// Non-blocking check: an empty future, whether default-made or already taken with get(), counts as
// not ready, so polling again after a result was taken does nothing.
template <typename T>
bool futureReady(const std::future<T>& future) {
    return future.valid() && future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Counts 4 bytes per RGBA8 pixel and widens to int64_t before multiplying: two 8192 x 8192 frames
// are 2 x 268,435,456 = 536,870,912 bytes, more than an int holds.
int64_t frameBytes(const FrameSet& set) {
    int64_t total = 0;
    for (const OwnedImage& frame : set.frames) total += int64_t(frame.width()) * frame.height() * 4;
    return total;
}

// Clears frames, playback and position under the lock, then marks an upload due and frees the GPU
// texture outside the lock; the preview shows nothing until a new frame set is uploaded.
void dropCachedFrames(GifExportPanelState& panel) {
    {
        std::lock_guard<std::mutex> lock(panel.framesMutex);
        panel.frames.reset();
        panel.playback.clear();
        panel.currentFrame = 0;
    }
    panel.needsUpload.exchange(true);
    if (panel.previewTexture.id != 0) GpuTexture::unload(panel.previewTexture);
    panel.previewTexture = Texture2D{};
}

}  // namespace

// errorText has its own mutex, apart from framesMutex; per the header it is only ever taken inside
// that one.
void setErrorText(GifExportPanelState& panel, const std::string& text) {
    std::lock_guard<std::mutex> lock(panel.errorMutex);
    panel.errorText = text;
}

// Returns a copy, so the caller keeps the text after the lock is released.
std::string errorText(GifExportPanelState& panel) {
    std::lock_guard<std::mutex> lock(panel.errorMutex);
    return panel.errorText;
}

// Drops only the panel's reference: a running export holding the same FrameSet keeps its pixels;
// playback and the texture stay as they are.
void releaseFrames(GifExportPanelState& panel) {
    std::lock_guard<std::mutex> lock(panel.framesMutex);
    panel.frames.reset();
}

// Read under the lock because the poll swaps the frames pointer.
int cachedFrameCount(GifExportPanelState& panel) {
    std::lock_guard<std::mutex> lock(panel.framesMutex);
    return panel.frames ? int(panel.frames->frames.size()) : 0;
}

// Resetting the request also releases its image copy and palette, not only the flag.
void clearPendingJob(GifExportPanelState& panel) {
    panel.pendingRequest = CacheRequest{};
    panel.hasPendingRequest = false;
}

// Leaves preparePending and hasPendingRequest as they are, so cacheStopped turns true only once
// nothing is due either; clearing exportWaiting refuses a waiting export with this reason.
void stopCache(GifExportPanelState& panel, const std::string& reason, int limitSide) {
    panel.cacheComplete.exchange(false);
    panel.building.exchange(false);
    panel.builtCount.store(0);
    panel.stopReason = reason;
    panel.stopLimitSide = limitSide;
    panel.exportWaiting = false;
    setErrorText(panel, reason);
    // Frames of an older input would show what no export can write.
    dropCachedFrames(panel);
}

// True only when all four are false: no complete cache, no preparation due, no task building and
// no request queued.
bool cacheStopped(const GifExportPanelState& panel) {
    return !panel.cacheComplete.load() && !panel.preparePending && !panel.building.load() &&
           !panel.hasPendingRequest;
}

// Bumping the generation makes a running task stale, so it stops between frames and the poll later
// drops its result; preparePending and invalidatedAt drive the debounced restart in update.
void invalidateCache(GifExportPanelState& panel, bool dropFrames) {
    // A waiting export keeps its note.
    if (!panel.exportWaiting) setErrorText(panel, {});
    panel.stopReason.clear();
    panel.stopLimitSide = 0;
    panel.generation.fetch_add(1);
    panel.preparePending = true;
    panel.cacheComplete.exchange(false);
    panel.lastAdvanceTime = 0.0;
    panel.invalidatedAt = Clock::now();
    {
        std::lock_guard<std::mutex> lock(panel.framesMutex);
        // Two kept 8192 x 8192 frames total 536,870,912 bytes, not above the limit, so they stay
        // on screen; a third would drop them.
        const int64_t bytes = panel.frames ? frameBytes(*panel.frames) : 0;
        if (dropFrames || bytes > keepFramesLimitBytes) {
            panel.frames.reset();
            panel.playback.clear();
            panel.currentFrame = 0;
        }
    }
    // A full drop also forgets the queued request and frees the GPU texture, which the locked
    // block above does not touch.
    if (dropFrames) {
        clearPendingJob(panel);
        dropCachedFrames(panel);
    }
}

// Only one request waits: a newer one replaces it, so a burst of changes during a long generation
// starts just one more task. A finished task counts as not running and is replaced at once.
void submitRequest(GifExportPanelState& panel, CacheRequest request) {
    if (panel.cacheTask.valid() && !futureReady(panel.cacheTask)) {
        clearPendingJob(panel);
        panel.pendingRequest = std::move(request);
        panel.hasPendingRequest = true;
        return;
    }
    startCacheGeneration(panel, std::move(request));
}

// buildTotal is the playback length for an animated source, else the effect frame count;
// builtCount over buildTotal is the progress.
void startCacheGeneration(GifExportPanelState& panel, CacheRequest request) {
    panel.cacheComplete.exchange(false);
    panel.building.exchange(true);
    panel.builtCount.store(0);
    panel.buildTotal.store(request.animated ? int(request.render.playback.size()) : request.effects.frameCount);
    try {
        // The task holds a raw pointer to the panel, so the panel must outlive it; shutdown waits
        // for the task before the state goes away.
        GifExportPanelState* self = &panel;
        // std::async can throw std::system_error when no thread can be started; the catches below
        // turn that into a stopped cache instead of an escaping exception.
        panel.cacheTask = std::async(std::launch::async, [self, request = std::move(request)]() {
            return generateCacheFrames(self, request);
        });
        // Counted only after a successful launch.
        ++panel.generationsStarted;
    } catch (const std::exception& e) {
        stopCache(panel, formatText("Could not start preview generation: %s", e.what()));
        TraceLog::warning("Could not start GIF cache worker: %s", e.what());
    } catch (...) {
        stopCache(panel, tr("Could not start preview generation."));
        TraceLog::warning("Could not start GIF cache worker.");
    }
}

// Runs on the worker: each check compares the request's generation with the panel's current one. A
// stale or failed run leaves frames empty, so a partial set is never published.
CacheGenerationResult generateCacheFrames(GifExportPanelState* panel, const CacheRequest& request) {
    CacheGenerationResult result;
    result.generation = request.generation;
    const auto stale = [&] { return panel->generation.load() != request.generation; };
    try {
        if (request.animated) {
            // Returning false from the progress callback asks the renderer to stop once the
            // generation moved on.
            AnimationRenderResult rendered = renderAnimationFrames(request.render, [&](int done) {
                if (stale()) return false;
                panel->builtCount.store(done);
                return true;
            });
            result.frames = std::move(rendered.frames);
            result.error = std::move(rendered.error);
            result.playback = request.render.playback;
            return result;
        }
        // A grid needs at least two edges per axis; the last edge is the full extent, so column
        // edges {0, 32, 64} give a width of 64.
        const bool hasGrid = request.columnEdges.size() >= 2 && request.rowEdges.size() >= 2;
        const Image* still = request.image ? &request.image->image : nullptr;
        int64_t width = hasGrid ? request.columnEdges.back() : (still ? still->width : 0);
        int64_t height = hasGrid ? request.rowEdges.back() : (still ? still->height : 0);
        const int count = request.effects.frameCount;
        // Beside the side limit, the pixel budget bounds the size: for 30 frames the header gives
        // 1057, so a 1024 x 1024 still fits and 1100 x 1100 does not.
        const bool renderable = still && still->data && width >= 1 && height >= 1 && width <= ImageLimits::maxSide &&
                                height <= ImageLimits::maxSide && stillAnimationFits(width, height, count);
        if (!renderable) {
            result.error = tr("Animation is too large. Lower the frame count.");
            return result;
        }
        CellGrid grid;
        if (hasGrid) grid = CellGrid{request.columnEdges, request.rowEdges};
        AnimationRender::RenderState state;
        result.frames.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            if (stale()) {
                result.frames.clear();
                break;
            }
            OwnedImage frame = renderStillAnimationFrame(state, *still, i, request.effects,
                                                         request.hasPalette ? &request.palette : nullptr,
                                                         hasGrid ? &grid : nullptr);
            // An empty frame means the renderer could not get the memory; the set is abandoned
            // rather than exported short.
            if (frame.empty()) {
                result.error = tr("Quorvel ran out of memory while generating the animation preview.");
                result.frames.clear();
                break;
            }
            result.frames.push_back(std::move(frame));
            panel->builtCount.store(i + 1);
        }
        // The ghost trail state is cleared once the loop ends, whether it finished, went stale or
        // failed.
        clearGhostRing(state);
    } catch (const std::exception& e) {
        result.frames.clear();
        result.error = formatText("Preview generation failed: %s", e.what());
    } catch (...) {
        result.frames.clear();
        result.error = tr("Preview generation failed unexpectedly.");
    }
    return result;
}

// Cases: a throwing task with a request queued only sets the message; one without stops the cache;
// a current result with frames is published; a current empty or failing one stops the cache; an
// older generation's result is ignored. A queued request then starts.
void pollCacheGeneration(GifExportPanelState& panel) {
    if (!futureReady(panel.cacheTask)) return;
    CacheGenerationResult result;
    bool taken = false;
    std::string failure;
    try {
        // get() empties the future, so the next poll returns at once.
        result = panel.cacheTask.get();
        taken = true;
    } catch (const std::exception& e) {
        failure = formatText("Preview generation failed: %s", e.what());
        TraceLog::warning("GIF cache worker failed: %s", e.what());
    } catch (...) {
        failure = tr("Preview generation failed unexpectedly.");
        TraceLog::warning("GIF cache worker failed unexpectedly.");
    }
    panel.building.exchange(false);
    panel.builtCount.store(0);
    // With a request pending, the failed task was an older one's; the
    // pending one still gets its turn below.
    if (!taken && panel.hasPendingRequest) setErrorText(panel, failure);
    else if (!taken) stopCache(panel, failure);
    if (taken) {
        const bool current = result.generation == panel.generation.load();
        if (current && result.error.empty() && !result.frames.empty()) {
            // A fresh FrameSet is made each time rather than filling the old one, which running
            // exports may still hold.
            auto set = std::make_shared<FrameSet>();
            set->frames = std::move(result.frames);
            std::lock_guard<std::mutex> lock(panel.framesMutex);
            panel.frames = std::move(set);
            panel.playback = std::move(result.playback);
            // A speed changed while the task ran takes effect now.
            if (panel.source && !panel.playback.empty()) {
                std::vector<PlaybackFrame> retimed = buildPlaybackFrames(panel.source->frames, panel.playbackOptions);
                // The new timing is used only when it has one entry per cached frame; otherwise
                // the task's own playback stays.
                if (retimed.size() == panel.playback.size()) panel.playback = std::move(retimed);
            }
            // A shorter new set would leave the position past its end; it restarts at frame 0.
            if (panel.currentFrame >= int(panel.frames->frames.size())) panel.currentFrame = 0;
            panel.cacheComplete.exchange(true);
            panel.needsUpload.exchange(true);
        } else if (current) {
            stopCache(panel, result.error.empty() ? tr("The preview has no frames to export.") : result.error);
        }
        // Anything else was made for an older generation: dropped without a word.
    }
    if (panel.hasPendingRequest) {
        CacheRequest next = std::move(panel.pendingRequest);
        clearPendingJob(panel);
        startCacheGeneration(panel, std::move(next));
    }
}

// Holds framesMutex throughout so the poll cannot swap the frames while their pixels are read.
void uploadPreviewFrame(GifExportPanelState& panel, int index) {
    std::lock_guard<std::mutex> lock(panel.framesMutex);
    if (!panel.frames || panel.frames->frames.empty()) return;
    // An index out of range falls back to frame 0 instead of failing.
    if (index < 0 || index >= int(panel.frames->frames.size())) index = 0;
    const Image& frame = panel.frames->frames[size_t(index)].image;
    if (!frame.data) return;
    if (!Window::isOpen()) return;
    if (!isValidRgba8(frame)) {
        panel.cacheComplete.exchange(false);
        panel.stopReason = tr("Quorvel could not upload the animation preview to the GPU.");
        setErrorText(panel, panel.stopReason);
        return;
    }
    // Same size: pixels are replaced in the existing texture without a new allocation.
    if (panel.previewTexture.id != 0 && panel.previewTexture.width == frame.width &&
        panel.previewTexture.height == frame.height) {
        GpuTexture::update(panel.previewTexture, frame);
        return;
    }
    Texture2D created;
    // The new texture is made before the old one is freed, so a failed creation leaves the
    // previous preview in place.
    if (!GpuTexture::create(frame, created)) {
        panel.cacheComplete.exchange(false);
        panel.stopReason = tr("Quorvel could not upload the animation preview to the GPU.");
        setErrorText(panel, panel.stopReason);
        return;
    }
    GpuTexture::unload(panel.previewTexture);
    panel.previewTexture = created;
}

// A waiting export gets the full update so it can still start; otherwise the input is dropped and
// only hiddenSource, a weak pointer that keeps no pixels alive, remembers the frame list.
void updateHidden(GifExportPanelState& panel, AppState& state, PaletteLibrary& library) {
    if (panel.exportWaiting) {
        update(panel, state, library);
        return;
    }
    if (panel.source || panel.sourceFrames || panel.frames) {
        panel.hiddenSource = panel.sourceFrames;
        panel.sourceFrames.reset();
        panel.source.reset();
        invalidateCache(panel, true);
    }
    // Still polled, so a task that ends while the window is hidden has its future taken.
    pollCacheGeneration(panel);
}

// A ready but untaken future still counts, so the shell keeps calling until the poll takes it.
bool busy(const GifExportPanelState& panel) {
    return panel.cacheTask.valid() || panel.sliceTask.valid() || panel.exportWaiting;
}

// The slice task is simply waited for; the cache task is first made stale so it stops between
// frames instead of finishing every frame.
void shutdown(GifExportPanelState& panel) {
    if (panel.sliceTask.valid()) panel.sliceTask.wait();
    panel.sliceTask = {};
    if (panel.cacheTask.valid()) {
        // A stale result stops the task between frames.
        panel.generation.fetch_add(1);
        try {
            // A failed task is only logged: nothing remains to show the error on.
            CacheGenerationResult dropped = panel.cacheTask.get();
        } catch (const std::exception& e) {
            TraceLog::warning("GIF cache worker failed during shutdown: %s", e.what());
        } catch (...) {
            TraceLog::warning("GIF cache worker failed during shutdown.");
        }
    }
    clearPendingJob(panel);
    releaseFrames(panel);
    if (panel.previewTexture.id != 0) GpuTexture::unload(panel.previewTexture);
    panel.previewTexture = Texture2D{};
}

}  // namespace GifExportPanel
