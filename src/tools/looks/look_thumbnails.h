// Small pictures of the active texture with each look applied, for the look
// gallery. Renders run in the background one at a time, on a copy of the
// texture's image reduced to 128 pixels on its long side with the size
// settings scaled to match; up to 256 pictures are kept as GPU textures, the
// least recently drawn going first, and all of them go when the texture they
// were made from changes. The cache belongs to the user-interface thread;
// a render sees only its own copies.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <vector>

#include "core/image_records.h"
#include "core/palette.h"
#include "core/processing_settings.h"
#include "doc/texture_entry.h"
#include "gpu/texture.h"
#include "palettes/palette_library.h"
#include "palettes/preset.h"

struct Document;

namespace LookThumbnails {

constexpr int maxThumbs = 256;
constexpr int smallSide = 128;

struct Request {
    ProcessingSettings settings;
    std::vector<Color> colors;  // empty when the look uses no fixed palette
};

struct SmallSource {
    OwnedImage image;  // long side 128; empty when the source was not reduced
    OwnedImage mask;   // reduced the same way, or empty
    float scale = 1.0f;  // 128 / the source's long side; 1 when not reduced
};

struct Thumb {
    ProcessingSettings settings;
    std::vector<Color> colors;
    SharedImage image;       // empty when the render failed
    Texture2D texture{};     // id 0 when none
    uint64_t lastUsed = 0;
};

struct Result {
    ProcessingSettings settings;
    std::vector<Color> colors;
    std::shared_ptr<const SmallSource> smallSource;
    ProcessOutput output;  // empty images after a failure
};

// What a render needs; the worker's own copies.
struct JobInput {
    Request request;
    SharedImage source;
    SharedImage mask;
    std::shared_ptr<const SmallSource> smallSource;
    MapSlot mapType = MapSlot::Albedo;
    bool processAsColor = false;
};

struct Cache {
    // The key of the thumbnails held.
    int32_t textureIndex = -1;
    int32_t generation = 0;
    const void* sourcePixels = nullptr;
    int32_t maskGeneration = 0;
    MapSlot mapType = MapSlot::Albedo;
    bool processAsColor = false;
    bool keyValid = false;

    SharedImage source;
    SharedImage mask;
    std::shared_ptr<const SmallSource> smallSource;
    std::vector<Thumb> thumbs;
    std::vector<Request> requests;  // asked for this frame
    std::future<Result> currentJob;
    std::vector<std::future<Result>> retiredJobs;
    uint64_t clock = 0;
    bool pendingRequests = false;
    bool asyncFailed = false;

    // Starts a render's task; throws when it cannot. Tests hold renders back
    // with their own. Default: a new thread running runLookThumbnailJob.
    std::function<std::future<Result>(JobInput)> launch;
    // GPU upload and release; empty: none (no window).
    std::function<bool(const Image&, Texture2D&)> upload;
    std::function<void(Texture2D&)> unload;

    Cache();
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;
    ~Cache();  // waits for outstanding renders
};

// What the texture would be with the look applied.
PreviewRequest makeLookPreviewEntry(const TextureEntry& texture, const PaletteLibrary& library, const Preset& look);

// Once per frame, before the gallery draws.
void updateLookThumbnails(Cache& cache, const Document& document);
// The thumbnail for the request, or null; a missing one is requested.
Thumb* find(Cache& cache, const PreviewRequest& request);
// After drawing: at most one render starts, for the first request.
void startPendingRender(Cache& cache);
void startLookThumbnailJob(Cache& cache, const Request& request);
Result runLookThumbnailJob(JobInput input);
void adoptResult(Cache& cache, Result& result);
void dropAll(Cache& cache);
void shutdown(Cache& cache);
// Work that keeps the frames coming.
bool busy(const Cache& cache);

// The size settings scaled to a reduced source (pixel size and height at
// least 1, offsets and blur in proportion).
ProcessingSettings scaledForSmallSource(const ProcessingSettings& settings, float scale);

// Box average to 128 on the long side, weighted by alpha; empty for
// anything but RGBA8 pixels.
OwnedImage downscaleToLongSide128(const Image& image);

}  // namespace LookThumbnails
