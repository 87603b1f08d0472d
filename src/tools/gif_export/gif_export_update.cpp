// The window's per-frame step: following the active texture and the input
// its frames are made with, the debounce, the waiting export, and playback.
#include <algorithm>

#include "app/state/app_state.h"
#include "app/jobs/failed_results.h"
#include "app/jobs/processing_jobs.h"
#include "app/document/settings_operations.h"
#include "app/state/status_prompts.h"
#include "palettes/palette_library.h"
#include "platform/clock.h"
#include "platform/image_limits.h"
#include "platform/text.h"
#include "tools/gif_export/gif_export_panel.h"

namespace GifExportPanel {

namespace {

bool usableDisplayedImage(const TextureEntry* entry) {
    return entry && isValidRgba8(entry->processed.image.image);
}

// Seconds the current frame shows.
double currentInterval(const GifExportPanelState& panel) {
    // Inside the playback list, the frame's own delay is used, after effectiveDelayMs. Otherwise
    // the interval is 1 / fps, or 0.1 s when fps is not positive. The caller holds framesMutex.
    if (panel.currentFrame >= 0 && panel.currentFrame < int(panel.playback.size()))
        return effectiveDelayMs(panel.playback[size_t(panel.currentFrame)].delayMs) / 1000.0;
    return panel.effects.fps > 0 ? 1.0 / panel.effects.fps : 0.1;
}

void advancePlayback(GifExportPanelState& panel) {
    const double now = Clock::now();
    double interval = 0.0;
    {
        std::lock_guard<std::mutex> lock(panel.framesMutex);
        interval = currentInterval(panel);
    }
    // With an interval of 0.1 s and the last step at 1.0, a call at 1.15 moves the last step to
    // 1.1. A call at 1.6 is more than four intervals late, so the last step becomes 1.6 instead of
    // stepping through the missed frames.
    if (now - panel.lastAdvanceTime < interval) return;
    // After a stall the preview steps back in time rather than racing.
    panel.lastAdvanceTime = now - panel.lastAdvanceTime > 4.0 * interval ? now : panel.lastAdvanceTime + interval;
    int shown = -1;
    {
        std::lock_guard<std::mutex> lock(panel.framesMutex);
        if (panel.frames && !panel.frames->frames.empty()) {
            // The index wraps to the first frame after the last. The upload happens after the lock
            // is released.
            panel.currentFrame = (panel.currentFrame + 1) % int(panel.frames->frames.size());
            shown = panel.currentFrame;
        }
    }
    if (shown >= 0) uploadPreviewFrame(panel, shown);
}

// The texture is gone or unusable: nothing to show, and an export that
// waited for it can never run.
void dropInput(GifExportPanelState& panel, StatusLine& status) {
    // The cache is invalidated only while something is still held, so calling this on every frame
    // with no usable texture does not keep invalidating.
    if (panel.keyTextureIndex >= 0 || panel.previewTexture.id != 0 || panel.cacheComplete.load())
        invalidateCache(panel, true);
    panel.source.reset();
    panel.sourceFrames.reset();
    panel.keyTextureIndex = -1;
    panel.keyWidth = panel.keyHeight = 0;
    panel.keyUploadCount = 0;
    if (panel.exportWaiting) {
        panel.exportWaiting = false;
        setErrorText(panel, {});
        // The user chose a file; saying nothing would look like a lost save.
        setStatus(status, "Export canceled. The image it was waiting for is no longer open.", StatusKind::Warning);
    }
}

}  // namespace

// Delays under 20 ms play as 100 ms: 0 or 10 become 100, while 20 stays 20. Playback timing and
// playbackSummary both use this rule.
int effectiveDelayMs(int delayMs) { return delayMs < 20 ? 100 : delayMs; }

// The result is always within 0..count-1, even for negative input: -1 with count 5 gives 4, and 7
// gives 2. A count of zero or less gives 0.
int wrapFrameIndex(int index, int count) {
    if (count <= 0) return 0;
    return ((index % count) + count) % count;
}

// Each frame keeps its image and holds the frame's owner buffer, so the pixels live as long as the
// source. A negative duration becomes 100 ms and a negative play count becomes 0. The size is
// taken from the first frame; an empty list leaves it unset.
std::shared_ptr<AnimationSource> animationSourceOf(const std::vector<SharedImage>& frames, int playCount) {
    auto source = std::make_shared<AnimationSource>();
    source->playCount = std::max(0, playCount);
    source->frames.reserve(frames.size());
    for (const SharedImage& frame : frames) {
        AnimationFrame out;
        out.image = frame.image;
        out.buffer = std::const_pointer_cast<OwnedImage>(frame.owner);
        out.delayMs = frame.durationMs < 0 ? 100 : frame.durationMs;
        source->frames.push_back(std::move(out));
    }
    if (!frames.empty()) {
        source->width = frames.front().image.width;
        source->height = frames.front().image.height;
    }
    return source;
}

TextureEntry* followActiveTexture(GifExportPanelState& panel, Document& document, const ExportOptions& exportOptions,
                                  StatusLine& status, const PaletteLibrary& library) {
    TextureEntry* entry = activeTextureEntry(document);
    if (!usableDisplayedImage(entry)) {
        dropInput(panel, status);
        return nullptr;
    }
    const int textureIndex = document.activeTexture;
    const std::shared_ptr<const std::vector<SharedImage>> previousFrames = panel.sourceFrames;
    const std::shared_ptr<const std::vector<SharedImage>>& textureFrames = entry->frames;
    // A new frame list is detected by pointer identity. When the incoming list is the one recorded
    // in hiddenSource, the playback options and loop count are kept. Any other list resets the
    // options and takes the loop count from the source, remembering that it did.
    if (textureFrames != panel.sourceFrames) {
        const bool returning = textureFrames && panel.hiddenSource.lock() == textureFrames;
        panel.sourceFrames = textureFrames;
        panel.source = textureFrames ? animationSourceOf(*textureFrames, entry->playCount) : nullptr;
        panel.hiddenSource.reset();
        panel.lastSyncedFrame = -1;
        panel.playing = true;
        if (!returning) {
            panel.playbackOptions = PlaybackOptions{};
            if (panel.source) {
                panel.effects.loopCount = panel.source->playCount;
                panel.loopCountFromSource = true;
            }
        }
    }
    const bool animated = textureFrames != nullptr;
    // A loop count taken from an animation goes back to 0 once the texture is a still image, so a
    // still does not inherit it.
    if (!animated && panel.loopCountFromSource) {
        panel.effects.loopCount = 0;
        panel.loopCountFromSource = false;
    }

    const ExportSize exportSize = exportOptions.size;
    const Image& shown = entry->processed.image.image;
    // Animated frames are rendered here from the edit settings, palette, library, mask and color
    // mode, so those make up the key. A still image's frames come from its processed result, so
    // its key is the displayed size plus textureGeneration.
    bool unchanged = textureIndex == panel.keyTextureIndex && textureFrames == previousFrames &&
                     exportSize == panel.keyExportSize;
    if (unchanged && animated) {
        unchanged = settingsEqual(entry->edit.settings, panel.keySettings) &&
                    entry->edit.paletteId == panel.keyPaletteId &&
                    entry->edit.paletteIndex == panel.keyPaletteIndex &&
                    library.generation == panel.keyLibraryVersion && entry->maskGeneration == panel.keyMaskGeneration &&
                    entry->processAsColor == panel.keyProcessAsColor;
    } else if (unchanged) {
        unchanged = shown.width == panel.keyWidth && shown.height == panel.keyHeight &&
                    entry->textureGeneration == panel.keyUploadCount;
    }
    // Fields that only animations use are stored as defaults for a still image. The cache is
    // invalidated with true only when the texture or its frame list changed, and with false when
    // only settings or size did.
    if (!unchanged) {
        const bool sameInput = textureIndex == panel.keyTextureIndex && textureFrames == previousFrames;
        panel.keySettings = animated ? entry->edit.settings : ProcessingSettings{};
        panel.keyPaletteId = animated ? entry->edit.paletteId : std::string();
        panel.keyPaletteIndex = animated ? entry->edit.paletteIndex : -1;
        panel.keyLibraryVersion = animated ? library.generation : 0;
        panel.keyMaskGeneration = animated ? entry->maskGeneration : 0;
        panel.keyProcessAsColor = animated ? entry->processAsColor : false;
        panel.keyTextureIndex = textureIndex;
        panel.keyWidth = shown.width;
        panel.keyHeight = shown.height;
        panel.keyUploadCount = entry->textureGeneration;
        panel.keyExportSize = exportSize;
        invalidateCache(panel, !sameInput);
    }
    return entry;
}

std::string unservableExportReason(const GifExportPanelState& panel, const Document& document,
                                   AnimationExportKind kind) {
    // A still image's frames are made from its result, which a failed
    // processing left as an earlier one; an animation is rendered anew.
    if (const TextureEntry* entry = activeTextureEntry(document); entry && !entry->frames && FailedResults::failed(*entry))
        return FailedResults::exportRefusal(*entry);
    // An empty reason means the export can still be served: the cache has not stopped, or some
    // texture is still waiting for processing that may produce new input.
    if (!cacheStopped(panel) || anyTextureWaitsForProcessing(document)) return {};
    // The limit is the frame cache's, whatever format the frames go to.
    if (panel.stopLimitSide > 0 && kind != AnimationExportKind::Gif)
        return formatText("Image too large to animate. Limit is %d x %d.", panel.stopLimitSide, panel.stopLimitSide);
    return panel.stopReason.empty() ? tr("The preview has no frames to export.") : panel.stopReason;
}

// Ends a waiting export that can no longer be served and shows its reason. Returns true only when
// an export was dropped.
bool dropUnservableExport(GifExportPanelState& panel, const Document& document) {
    if (!panel.exportWaiting) return false;
    const std::string reason = unservableExportReason(panel, document, panel.exportKind);
    if (reason.empty()) return false;
    panel.exportWaiting = false;
    setErrorText(panel, reason);
    return true;
}

// Order matters. The cache generation is polled first and the active texture followed, which may
// invalidate. Only then are the debounced prepare, the pending upload, the waiting export and
// playback run against the current state.
void update(GifExportPanelState& panel, AppState& state, PaletteLibrary& library) {
    pollCacheGeneration(panel);
    TextureEntry* entry = followActiveTexture(panel, state.document, state.exportOptions, state.status, library);
    if (!entry) return;
    const bool animated = entry->frames != nullptr;

    // Paused: follow frame changes made in the document.
    if (animated && !panel.playing && entry->frameIndex != panel.lastSyncedFrame) {
        // Recorded before the search, so a frame that no playback entry uses is not searched again
        // on every frame.
        panel.lastSyncedFrame = entry->frameIndex;
        std::lock_guard<std::mutex> lock(panel.framesMutex);
        for (size_t i = 0; i < panel.playback.size(); ++i) {
            if (panel.playback[i].sourceFrame != entry->frameIndex) continue;
            panel.currentFrame = int(i);
            panel.needsUpload.exchange(true);
            break;
        }
    }

    // Preparation waits debounceSeconds after the latest invalidation and while no build runs, so
    // a burst of edits produces one request.
    if (panel.preparePending && !panel.building.load() &&
        Clock::now() - panel.invalidatedAt >= debounceSeconds) {
        panel.preparePending = false;
        prepareSource(panel, state.document, state.exportOptions, library);
    }

    if (panel.needsUpload.load()) {
        bool haveFrames = false;
        {
            std::lock_guard<std::mutex> lock(panel.framesMutex);
            haveFrames = panel.frames != nullptr;
        }
        // needsUpload stays set until frames exist, so the upload is retried on later frames.
        if (haveFrames) {
            uploadPreviewFrame(panel, panel.currentFrame);
            panel.needsUpload.exchange(false);
        }
    }

    // Runs before the start check, so an export waiting on a stopped cache ends with its reason
    // instead of waiting forever.
    dropUnservableExport(panel, state.document);
    // The export starts only once the cache is complete, no prepare is pending and no texture is
    // still being processed. The frame set is copied out under the lock and used outside it.
    if (panel.exportWaiting && panel.cacheComplete.load() && !panel.preparePending &&
        !anyTextureWaitsForProcessing(state.document)) {
        panel.exportWaiting = false;
        std::shared_ptr<const FrameSet> frames;
        {
            std::lock_guard<std::mutex> lock(panel.framesMutex);
            frames = panel.frames;
        }
        if (frames && !frames->frames.empty())
            startExport(panel, exportRefs(state), state.prompts, std::move(frames));
    }

    if (panel.playing) advancePlayback(panel);
}

// Pauses, wraps the index into the rendered frames, and shows that entry's source frame in the
// document. Setting lastSyncedFrame stops update from re-syncing to the first playback entry that
// uses the same source frame, which could differ from the chosen one.
void seekFrame(GifExportPanelState& panel, Document& document, AppServices& services, int index) {
    int sourceFrame = -1;
    {
        std::lock_guard<std::mutex> lock(panel.framesMutex);
        const int count = panel.frames ? int(panel.frames->frames.size()) : 0;
        if (count == 0) return;
        panel.playing = false;
        panel.currentFrame = wrapFrameIndex(index, count);
        panel.needsUpload.exchange(true);
        if (panel.currentFrame < int(panel.playback.size()))
            sourceFrame = panel.playback[size_t(panel.currentFrame)].sourceFrame;
    }
    if (sourceFrame >= 0) {
        showTextureFrame(document, services.gpuTextures, document.activeTexture, sourceFrame);
        if (const TextureEntry* entry = activeTextureEntry(document)) panel.lastSyncedFrame = entry->frameIndex;
    }
}

// Resuming only flips the flag. Pausing also shows the current entry's source frame in the
// document and records it as synced.
void togglePlaying(GifExportPanelState& panel, Document& document, AppServices& services) {
    panel.playing = !panel.playing;
    if (panel.playing) return;
    int sourceFrame = -1;
    {
        std::lock_guard<std::mutex> lock(panel.framesMutex);
        if (panel.currentFrame >= 0 && panel.currentFrame < int(panel.playback.size()))
            sourceFrame = panel.playback[size_t(panel.currentFrame)].sourceFrame;
    }
    if (sourceFrame < 0) return;
    showTextureFrame(document, services.gpuTextures, document.activeTexture, sourceFrame);
    if (const TextureEntry* entry = activeTextureEntry(document)) panel.lastSyncedFrame = entry->frameIndex;
}

// The retimed list replaces playback only when its length is unchanged, so currentFrame and the
// playback entries still line up with the frames already rendered.
void applySpeed(GifExportPanelState& panel, float speed) {
    panel.playbackOptions.speed = speed;
    if (!panel.source) return;
    std::vector<PlaybackFrame> retimed = buildPlaybackFrames(panel.source->frames, panel.playbackOptions);
    std::lock_guard<std::mutex> lock(panel.framesMutex);
    if (retimed.size() == panel.playback.size()) panel.playback = std::move(retimed);
}

// Sums effectiveDelayMs over the full playback list: delays of 10, 50 and 50 ms give 0.1 + 0.05 +
// 0.05 = 0.2 s.
void playbackSummary(const GifExportPanelState& panel, int& frames, double& seconds) {
    frames = 0;
    seconds = 0.0;
    if (!panel.source) return;
    const std::vector<PlaybackFrame> list = buildPlaybackFrames(panel.source->frames, panel.playbackOptions);
    frames = int(list.size());
    for (const PlaybackFrame& entry : list) seconds += effectiveDelayMs(entry.delayMs) / 1000.0;
}

void setExportSize(GifExportPanelState& panel, Document& document, ExportOptions& exportOptions,
                   ExportSize exportSize) {
    // Choosing the current size does nothing. Source forces the scale to 1, and any change marks
    // the document dirty and invalidates the cache.
    if (exportOptions.size == exportSize) return;
    exportOptions.size = exportSize;
    if (exportSize == ExportSize::Source) exportOptions.scale = 1;
    document.dirty = true;
    invalidateCache(panel, false);
}

}  // namespace GifExportPanel
