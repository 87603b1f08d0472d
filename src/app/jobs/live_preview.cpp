/*
 * Computes a preview of the active texture with unapplied settings or palette on a background task
 * and shows it in the view. Each frame updateLivePreview releases holds and derives the wanted key
 * from the highest requested slot. It then collects finished jobs, showing one that still matches,
 * and drops a preview made for an older generation. A job started for an older generation is moved
 * to superseded, and a new job starts when none is current and the last finished key differs.
 * PreviewTextureSwap puts the preview texture into the active texture's GPU result slot for one
 * draw and restores it afterwards.
 */
#include "app/jobs/live_preview.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "app/state/app_services.h"
#include "app/state/live_preview_view.h"
#include "doc/document.h"
#include "core/normal_map.h"
#include "core/process_image.h"
#include "platform/image_limits.h"

namespace {

using Result = LivePreview::Result;

bool sameColor(const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Within 1..16384 a side, at most 64 Mi pixels, 8-bit RGBA.
bool previewable(const Image& image) {
    if (!image.data || image.width < 1 || image.height < 1) return false;
    if (image.width > ImageLimits::maxSide || image.height > ImageLimits::maxSide) return false;
    if (int64_t(image.width) * image.height > ImageLimits::maxPixels) return false;
    return isValidRgba8(image);
}

// An invalid future counts as not finished here; a valid one is polled without blocking.
bool finished(const std::future<Result>& future) {
    return future.valid() && future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void dropShownPreview(LivePreviewView& view) {
    resetSharedImage(view.previewImage);
    view.previewXEdges.clear();
    view.previewYEdges.clear();
    view.previewTextureIndex = -1;
}

// Held slots stay requested until the active texture has no processing queued or running. The hold
// flag is cleared before releasePreviewSlot, which ignores held slots, so the slot returns to the
// default request.
void releaseHolds(const Document& document, LivePreviewView& view) {
    bool anyHeld = false;
    for (PreviewSlot slot : previewSlots) anyHeld = anyHeld || view.previewHeld[slot];
    if (!anyHeld) return;
    const TextureEntry* texture = activeTextureEntry(document);
    if (texture && (texture->needsProcessing || texture->processing)) return;
    for (PreviewSlot slot : previewSlots) {
        if (!view.previewHeld[slot]) continue;
        view.previewHeld[slot] = false;
        LivePreviews::releasePreviewSlot(view, slot);
    }
}

// When the palette editor alone asks, collect takes a result over even if the wanted key has moved
// on, as long as generation and texture still match. Each finished edit step then appears while
// later ones are computed.
bool onlyEditorRequested(const LivePreviewView& view) {
    return view.previewRequested[PreviewSlot::PaletteEditor] &&
           !view.previewRequested[PreviewSlot::PaletteLibraryHover] &&
           !view.previewRequested[PreviewSlot::LookGalleryHover];
}

// Takes the result over as the shown preview when it still fits.
void takeOver(LivePreviewView& view, AppServices& services, Result& result) {
    Image& image = result.output.expanded.image;
    // The image is converted and checked before upload. A failed upload leaves the old preview
    // untouched; without an upload hook the CPU image is still taken. previewVersion counts
    // takeovers.
    ensureRgba8(image);
    if (!previewable(image)) return;
    if (services.gpu.upload && !services.gpu.upload(image, view.previewTexture)) return;
    resetSharedImage(view.previewImage);
    shareImagePixels(view.previewImage, image);
    view.previewXEdges = std::move(result.output.xEdges);
    view.previewYEdges = std::move(result.output.yEdges);
    view.previewTextureIndex = result.key.textureIndex;
    view.previewGeneration = result.key.generation;
    ++view.previewVersion;
}

// Drops finished superseded jobs; false while the current job still runs.
bool collect(LivePreview& preview, const Document& document, LivePreviewView& view, AppServices& services,
             bool wanted, const PreviewJobKey& wantedKey) {
    // Superseded results are discarded. The index advances only when an entry stays, because erase
    // shifts the rest down.
    for (size_t i = 0; i < preview.superseded.size();) {
        if (finished(preview.superseded[i])) {
            preview.superseded[i].get();
            preview.superseded.erase(preview.superseded.begin() + std::ptrdiff_t(i));
        } else {
            ++i;
        }
    }
    // No current job counts as idle.
    if (!preview.current.valid()) return true;
    if (!finished(preview.current)) return false;
    Result result = preview.current.get();
    preview.jobRunning = false;
    // A result is shown only when a preview is still wanted, it has pixels, and it was made for
    // the current generation and active texture; its key must also match the wanted one, unless
    // the palette editor alone is asking.
    const bool showable = wanted && result.output.expanded.image.data && result.key.generation == document.generation &&
                          result.key.textureIndex == document.activeTexture &&
                          (samePreviewKey(result.key, wantedKey) || onlyEditorRequested(view));
    if (showable) takeOver(view, services, result);
    // The key is recorded even when nothing is shown, including a failed result with empty images,
    // so the same key is not run again until it changes.
    preview.lastFinished = std::move(result.key);
    preview.hasLastFinished = true;
    return true;
}

// lastStarted and jobRunning are set before the launch. If the launch throws, current stays
// invalid, because this runs only when no current job is valid. The next frame can therefore start
// again.
void startJob(LivePreview& preview, const Document& document, const LivePreviewView& view, const PreviewJobKey& key,
              PreviewSlot slot) {
    preview.lastStarted = key;
    preview.jobRunning = true;
    const TextureEntry& texture = *document.textures[size_t(key.textureIndex)];
    PreviewJobInput input;
    input.key = key;
    const PreviewRequest& request = view.previewRequests[slot];
    if (request.usePalette) input.palette = request.palette;
    input.source = texture.source;
    // Only a mask within the limits is handed to the job; otherwise it runs without one.
    if (previewable(texture.mask.image)) input.mask = texture.mask;
    try {
        preview.current = preview.launch(std::move(input));
    } catch (...) {
        // Silent: the next frame tries again.
        preview.jobRunning = false;
    }
}

// Blocks until every job returns; all results are thrown away.
void waitAll(LivePreview& preview) {
    if (preview.current.valid()) preview.current.get();
    for (std::future<Result>& job : preview.superseded)
        if (job.valid()) job.get();
    preview.superseded.clear();
    preview.jobRunning = false;
}

}  // namespace

// Cheap fields are compared first, then the settings, then the palette colours one by one.
// sourcePixels compares buffer addresses, so a new buffer with the same pixels counts as a
// different key.
bool samePreviewKey(const PreviewJobKey& a, const PreviewJobKey& b) {
    if (a.textureIndex != b.textureIndex || a.generation != b.generation || a.sourcePixels != b.sourcePixels ||
        a.maskGeneration != b.maskGeneration || a.mapType != b.mapType || a.processAsColor != b.processAsColor ||
        a.usePalette != b.usePalette || a.paletteColors.size() != b.paletteColors.size())
        return false;
    if (!settingsEqual(a.settings, b.settings)) return false;
    for (size_t i = 0; i < a.paletteColors.size(); ++i)
        if (!sameColor(a.paletteColors[i], b.paletteColors[i])) return false;
    return true;
}

// Each job gets its own std::async task; a failure to start throws std::system_error, which
// startJob catches.
LivePreview::LivePreview()
    : launch([](PreviewJobInput input) {
          return std::async(std::launch::async, LivePreviews::runLivePreviewJob, std::move(input));
      }) {}

// Destruction blocks until the current and superseded jobs return.
LivePreview::~LivePreview() { waitAll(*this); }

namespace LivePreviews {

void copyPreviewRequest(PreviewRequest& slot, const PreviewRequest& request) { slot = request; }

void releasePreviewSlot(LivePreviewView& view, PreviewSlot slot) {
    // A slot that is not requested, or is held, is left as it is.
    if (!view.previewRequested[slot] || view.previewHeld[slot]) return;
    view.previewRequested[slot] = false;
    view.previewRequests[slot] = PreviewRequest{};
}

bool isPreviewSlotCurrent(const LivePreviewView& view, int32_t textureIndex, int32_t generation) {
    bool requested = false;
    for (PreviewSlot slot : previewSlots) requested = requested || view.previewRequested[slot];
    return requested && previewable(view.previewImage.image) && view.previewTextureIndex == textureIndex &&
           view.previewGeneration == generation;
}

// The search runs from the end of previewSlots, so the last requested slot in that order wins. On
// false, key is left untouched, though slot may already be set.
bool wantedPreviewKey(const Document& document, const LivePreviewView& view, PreviewJobKey& key, PreviewSlot& slot) {
    const auto highest = std::find_if(previewSlots.rbegin(), previewSlots.rend(),
                                      [&view](PreviewSlot requested) { return view.previewRequested[requested]; });
    if (highest == previewSlots.rend()) return false;
    slot = *highest;
    const int32_t index = document.activeTexture;
    const TextureEntry* entry = textureEntryAt(document, index);
    if (!entry) return false;
    const TextureEntry& texture = *entry;
    if (!previewable(texture.source.image)) return false;
    const PreviewRequest& request = view.previewRequests[slot];
    key = PreviewJobKey{};
    key.textureIndex = index;
    key.generation = document.generation;
    key.sourcePixels = texture.source.image.data;
    key.maskGeneration = texture.maskGeneration;
    key.mapType = texture.mapType;
    key.processAsColor = texture.processAsColor;
    // A request with its own settings replaces them whole; otherwise the texture's edited settings
    // are used with only paletteEnabled taken from the request.
    if (request.useSettings) {
        key.settings = request.settings;
    } else {
        key.settings = texture.edit.settings;
        key.settings.paletteEnabled = request.paletteEnabled;
    }
    // A palette is used only when requested and non-empty, e.g. usePalette with no colours gives a
    // key without a palette.
    key.usePalette = request.usePalette && !request.palette.colors.empty();
    if (key.usePalette) key.paletteColors = request.palette.colors;
    return true;
}

void updateLivePreview(LivePreview& preview, Document& document, LivePreviewView& view, AppServices& services) {
    releaseHolds(document, view);
    PreviewJobKey wantedKey;
    PreviewSlot slot = PreviewSlot::PaletteEditor;
    const bool wanted = wantedPreviewKey(document, view, wantedKey, slot);
    // collect runs before the generation check below, and it refuses results from another
    // generation itself.
    const bool stillRunning = !collect(preview, document, view, services, wanted, wantedKey);
    if (view.previewTextureIndex >= 0 && view.previewGeneration != document.generation) {
        dropShownPreview(view);
        preview.hasLastFinished = false;
    }
    // Only a generation change supersedes a running job. Moving the future leaves current invalid,
    // so a new job can start this frame. A key change within one generation waits for the running
    // job, then starts anew because lastFinished differs.
    if (stillRunning && preview.jobRunning && document.generation != preview.lastStarted.generation) {
        preview.superseded.push_back(std::move(preview.current));
        preview.jobRunning = false;
    }
    // A job still running is left to finish and is collected in a later frame.
    if (!wanted) {
        if (view.previewImage.image.data) dropShownPreview(view);
        preview.hasLastFinished = false;
        view.previewBusy = false;
        return;
    }
    if (preview.hasLastFinished && samePreviewKey(wantedKey, preview.lastFinished)) {
        view.previewBusy = false;
        return;
    }
    view.previewBusy = true;
    // While an older job runs, previewBusy stays true and no new job starts until collect has
    // taken that job.
    if (!preview.current.valid()) startJob(preview, document, view, wantedKey, slot);
}

// The jobs are waited for before the preview is dropped. The texture record is reset whether or
// not an unload hook ran.
void unloadLivePreview(LivePreview& preview, LivePreviewView& view, AppServices& services) {
    waitAll(preview);
    dropShownPreview(view);
    if (services.gpu.unload) services.gpu.unload(view.previewTexture);
    view.previewTexture = Texture2D{};
}

// The settings are mapped for the texture's role first. Normal maps processed as data rather than
// as colour have both output images renormalized. Any exception gives empty output, but the key is
// always returned so collect can record it as finished.
Result runLivePreviewJob(PreviewJobInput input) {
    Result result;
    try {
        const PreviewJobKey& key = input.key;
        const ProcessingSettings settings = mapRecipeForRole(key.settings, key.mapType, key.processAsColor);
        ProcessInputs inputs;
        if (key.usePalette) inputs.palette = &input.palette;
        if (input.mask.image.data) inputs.maskImage = &input.mask.image;
        result.output = processImage(input.source.image, settings, inputs);
        if (key.mapType == MapSlot::Normal && !key.processAsColor) {
            if (result.output.expanded.image.data) renormalizeNormalMap(result.output.expanded.image);
            if (result.output.cells.image.data) renormalizeNormalMap(result.output.cells.image);
        }
    } catch (...) {
        result.output = ProcessOutput{};
    }
    result.key = std::move(input.key);
    return result;
}

}  // namespace LivePreviews

// The maps naming the texture's id follow its result in the cache, so the
// swap there reaches them too.
PreviewTextureSwap::PreviewTextureSwap(const Document& document, const LivePreviewView& view, AppServices& services)
    : view_(view), services_(services) {
    // A result id of 0 means the texture has no GPU result to stand in for. replacedId_ stays 0
    // unless every check passes, and the destructor relies on that.
    const TextureEntry* entry = activeTextureEntry(document);
    const Texture2D& preview = view.previewTexture;
    if (!entry || !document.modelLoaded || !document.model || preview.id == 0 ||
        GpuTextures::resultId(services.gpuTextures, entry->id) == 0)
        return;
    if (!LivePreviews::isPreviewSlotCurrent(view, document.activeTexture, document.generation)) return;
    Texture2D& result = GpuTextures::pairOf(services.gpuTextures, entry->id).result;
    textureId_ = entry->id;
    replaced_ = result;
    replacedId_ = replaced_.id;
    result = preview;
}

PreviewTextureSwap::~PreviewTextureSwap() {
    // The original is restored only when the pair still exists and still holds the preview's id;
    // e.g. with preview id 7, a pair whose result became another id meanwhile keeps that id.
    if (replacedId_ == 0) return;
    const unsigned previewId = view_.previewTexture.id;
    const auto pair = services_.gpuTextures.pairs.find(textureId_);
    if (pair != services_.gpuTextures.pairs.end() && pair->second.result.id == previewId)
        pair->second.result = replaced_;
}
