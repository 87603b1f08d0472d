// The live preview: the active texture processed with settings or a palette
// that are not applied yet (a hovered look or palette, the palette being
// edited). Windows fill request slots in state.livePreviewView; once per frame
// updateLivePreview runs at most one background job for the wanted key and
// takes a finished result over as the preview image and texture. Nothing of
// a preview reaches the texture or the undo history. Jobs are never
// cancelled: one made for an old document generation is superseded and its
// result dropped. User-interface thread only, except the job body.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <vector>

#include "core/image_records.h"
#include "core/palette.h"
#include "core/processing_settings.h"
#include "doc/texture_entry.h"
#include "gpu/texture.h"

struct AppServices;
struct Document;
struct LivePreviewView;
enum class PreviewSlot : int;

// What makes a preview; equal keys give equal pictures.
struct PreviewJobKey {
    int32_t textureIndex = -1;
    int32_t generation = 0;
    const void* sourcePixels = nullptr;  // identity of the source's buffer
    int32_t maskGeneration = 0;
    MapSlot mapType = MapSlot::Albedo;
    bool processAsColor = false;
    ProcessingSettings settings;
    bool usePalette = false;
    std::vector<Color> paletteColors;
};
bool samePreviewKey(const PreviewJobKey& a, const PreviewJobKey& b);

struct PreviewJobInput {
    PreviewJobKey key;
    Palette palette;
    SharedImage source;
    SharedImage mask;  // only a valid RGBA8 mask within the limits
};

struct LivePreview {
    struct Result {
        PreviewJobKey key;
        ProcessOutput output;  // empty images when processing failed
    };
    std::future<Result> current;
    std::vector<std::future<Result>> superseded;
    PreviewJobKey lastFinished;
    bool hasLastFinished = false;
    PreviewJobKey lastStarted;
    bool jobRunning = false;
    // Starts a job's task; throws when it cannot. Tests hold jobs back with
    // their own. Default: a new asynchronous task running runLivePreviewJob.
    std::function<std::future<Result>(PreviewJobInput)> launch;

    LivePreview();
    LivePreview(const LivePreview&) = delete;
    LivePreview& operator=(const LivePreview&) = delete;
    ~LivePreview();  // waits for jobs still outstanding
};

namespace LivePreviews {

// Copies the whole request into the slot.
void copyPreviewRequest(PreviewRequest& slot, const PreviewRequest& request);
// A requested slot that is not held goes back to the default request.
void releasePreviewSlot(LivePreviewView& view, PreviewSlot slot);
// A slot is requested and the shown preview is valid and was made for this
// texture and generation.
bool isPreviewSlotCurrent(const LivePreviewView& view, int32_t textureIndex, int32_t generation);

// The key of the wanted preview of the document's active texture; false when
// none is wanted. `slot` gets the slot it comes from (the highest requested).
bool wantedPreviewKey(const Document& document, const LivePreviewView& view, PreviewJobKey& key, PreviewSlot& slot);

// Once per frame: holds, collecting, superseding and starting. A result
// taken over goes to the GPU through the services' upload.
void updateLivePreview(LivePreview& preview, Document& document, LivePreviewView& view, AppServices& services);
// Shutdown: waits for every job, drops the preview and its texture (through
// the services' unload).
void unloadLivePreview(LivePreview& preview, LivePreviewView& view, AppServices& services);

// The task body; never throws (a failure gives empty images).
LivePreview::Result runLivePreviewJob(PreviewJobInput input);

}  // namespace LivePreviews

// The preview standing in for the active texture on the model while the 3D
// view draws it: made just before the draw, undone when it goes out of scope.
// Swaps only when a model is open, both GPU textures exist and the preview
// is current for the active texture and the document generation.
class PreviewTextureSwap {
public:
    // The swap happens in the services' GPU textures.
    PreviewTextureSwap(const Document& document, const LivePreviewView& view, AppServices& services);
    ~PreviewTextureSwap();
    PreviewTextureSwap(const PreviewTextureSwap&) = delete;
    PreviewTextureSwap& operator=(const PreviewTextureSwap&) = delete;

    // The id of the texture the preview replaced; 0 when nothing was swapped.
    unsigned replacedId() const { return replacedId_; }

private:
    const LivePreviewView& view_;
    AppServices& services_;
    TextureId textureId_ = 0;
    unsigned replacedId_ = 0;
    Texture2D replaced_;
};
