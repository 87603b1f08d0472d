/*
 * Keeps small rendered pictures of looks applied to the active texture and renders them one at a
 * time on a background thread. Each frame updateLookThumbnails ticks the clock, reaps old jobs,
 * drops everything when the texture changed, adopts a finished render and clears the requests.
 * During drawing, find returns a matching thumbnail or queues a request. startPendingRender then
 * launches a job for the first queued request when none is running. Jobs work on a copy downscaled
 * to a long side of smallSide, which is kept in smallSource across jobs. Results are uploaded to
 * the GPU, with the least recently used evicted at maxThumbs.
 */
#include "tools/looks/look_thumbnails.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>

#include "core/normal_map.h"
#include "core/process_image.h"
#include "doc/document.h"
#include "doc/texture_presets.h"

namespace LookThumbnails {

namespace {

// wait_for with zero time polls without blocking.
bool finished(const std::future<Result>& future) {
    return future.valid() && future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

bool sameColors(const std::vector<Color>& a, const std::vector<Color>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b || a[i].a != b[i].a) return false;
    return true;
}

// Replacing the output releases its pixel buffers.
void freeResult(Result& result) { result.output = ProcessOutput{}; }

void unloadThumb(Cache& cache, Thumb& thumb) {
    if (thumb.texture.id != 0 && cache.unload) cache.unload(thumb.texture);
    thumb.texture = Texture2D{};
}

// get blocks until the job finishes, and its result is thrown away.
void waitAndDiscard(std::future<Result>& future) {
    if (!future.valid()) return;
    Result result = future.get();
    freeResult(result);
}

// std::lround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t roundHalfAway(float value) { return int32_t(std::lround(value)); }

// The job receives its own JobInput by value, so later changes to the cache's fields do not reach
// a running job.
JobInput jobInput(const Cache& cache, const Request& request) {
    JobInput input;
    input.request = request;
    input.source = cache.source;
    input.mask = cache.mask;
    input.smallSource = cache.smallSource;
    input.mapType = cache.mapType;
    input.processAsColor = cache.processAsColor;
    return input;
}

}  // namespace

// The default launch starts each job with std::async on its own thread; launch is a member, so
// another launcher can replace it.
Cache::Cache()
    : launch([](JobInput input) { return std::async(std::launch::async, runLookThumbnailJob, std::move(input)); }) {
}

// A future from std::async blocks when destroyed, so outstanding jobs are waited for here
// explicitly.
Cache::~Cache() {
    if (currentJob.valid()) currentJob.wait();
    for (std::future<Result>& job : retiredJobs)
        if (job.valid()) job.wait();
}

// The look is applied to a scratch entry holding a copy of the texture's edit, so the texture
// itself is untouched. The palette is included only when the resulting index is valid for the
// library.
PreviewRequest makeLookPreviewEntry(const TextureEntry& texture, const PaletteLibrary& library, const Preset& look) {
    TextureEntry applied;
    applied.edit = texture.edit;
    applyPresetToTexture(look, applied, library);
    PreviewRequest request;
    request.useSettings = true;
    request.settings = applied.edit.settings;
    if (applied.edit.paletteIndex >= 0 && size_t(applied.edit.paletteIndex) < library.palettes.size()) {
        request.usePalette = true;
        request.palette = library.palettes[size_t(applied.edit.paletteIndex)];
    }
    return request;
}

// With no valid key, nothing is found or queued.
Thumb* find(Cache& cache, const PreviewRequest& preview) {
    if (!cache.keyValid) return nullptr;
    Request request;
    request.settings = preview.useSettings ? preview.settings : ProcessingSettings{};
    // Colors join the key only when the palette is on, so looks that differ only in an unused
    // palette share a thumbnail.
    if (preview.usePalette && request.settings.paletteEnabled) request.colors = preview.palette.colors;
    for (Thumb& thumb : cache.thumbs) {
        // A hit refreshes lastUsed to this frame's clock, which protects it from eviction.
        if (settingsEqual(thumb.settings, request.settings) && sameColors(thumb.colors, request.colors)) {
            thumb.lastUsed = cache.clock;
            return &thumb;
        }
    }
    // Misses queue a request on every call, even a repeat; only the front request is used.
    cache.requests.push_back(std::move(request));
    return nullptr;
}

void updateLookThumbnails(Cache& cache, const Document& document) {
    ++cache.clock;
    // After an erase, i is not advanced, because the next job has moved into slot i.
    for (size_t i = 0; i < cache.retiredJobs.size();) {
        if (finished(cache.retiredJobs[i])) {
            waitAndDiscard(cache.retiredJobs[i]);
            cache.retiredJobs.erase(cache.retiredJobs.begin() + std::ptrdiff_t(i));
        } else {
            ++i;
        }
    }
    const TextureEntry* texture = activeTextureEntry(document);
    const bool valid = texture && isValidRgba8(texture->source.image);
    bool changed = valid != cache.keyValid;
    // Any change to the active index, document generation, pixel pointer, mask generation, map
    // type or color flag invalidates every thumbnail.
    if (valid && !changed)
        changed = cache.textureIndex != document.activeTexture || cache.generation != document.generation ||
                  cache.sourcePixels != texture->source.image.data ||
                  cache.maskGeneration != texture->maskGeneration || cache.mapType != texture->mapType ||
                  cache.processAsColor != texture->processAsColor;
    if (changed) {
        dropAll(cache);
        cache.keyValid = valid;
        if (valid) {
            cache.textureIndex = document.activeTexture;
            cache.generation = document.generation;
            cache.sourcePixels = texture->source.image.data;
            cache.maskGeneration = texture->maskGeneration;
            cache.mapType = texture->mapType;
            cache.processAsColor = texture->processAsColor;
            cache.source = texture->source;
            // The mask is kept only when it is valid RGBA8; otherwise it stays reset by dropAll.
            if (isValidRgba8(texture->mask.image)) cache.mask = texture->mask;
        }
    }
    // After dropAll moved a running job to retired, currentJob is invalid, so a stale result is
    // never adopted here.
    if (finished(cache.currentJob)) {
        Result result = cache.currentJob.get();
        adoptResult(cache, result);
    }
    // Clearing here means only this frame's draw requests count.
    cache.requests.clear();
}

void startPendingRender(Cache& cache) {
    // pendingRequests remembers that this frame asked for renders, so busy stays true after the
    // list is cleared.
    cache.pendingRequests = !cache.requests.empty();
    if (!cache.currentJob.valid() && !cache.requests.empty()) startLookThumbnailJob(cache, cache.requests.front());
    cache.requests.clear();
}

// When a launch throws, for example because no thread can be created, asyncFailed stays set. From
// then on every job runs synchronously on the calling thread.
void startLookThumbnailJob(Cache& cache, const Request& request) {
    if (!cache.asyncFailed) {
        try {
            cache.currentJob = cache.launch(jobInput(cache, request));
        } catch (const std::exception&) {
            cache.asyncFailed = true;
        }
    }
    if (cache.asyncFailed) {
        Result result = runLookThumbnailJob(jobInput(cache, request));
        adoptResult(cache, result);
    }
}

Result runLookThumbnailJob(JobInput input) {
    Result result;
    result.settings = input.request.settings;
    result.colors = input.request.colors;
    try {
        std::shared_ptr<const SmallSource> small = input.smallSource;
        // The reduced source is made once and then cached from the result. A source whose long
        // side is at most smallSide gets no reduced image, and the full source is used.
        if (!small) {
            auto made = std::make_shared<SmallSource>();
            const Image& source = input.source.image;
            const int longSide = std::max(source.width, source.height);
            if (longSide > smallSide) {
                made->image = downscaleToLongSide128(source);
                if (input.mask.image.data) made->mask = downscaleToLongSide128(input.mask.image);
                made->scale = float(smallSide) / float(longSide);
            }
            small = made;
        }
        result.smallSource = small;
        // Whether data is present is what decides between the reduced copy and the full source.
        const bool reduced = small->image.image.data != nullptr;
        const Image& image = reduced ? small->image.image : input.source.image;
        const Image* mask = reduced ? (small->mask.image.data ? &small->mask.image : nullptr)
                                    : (input.mask.image.data ? &input.mask.image : nullptr);
        // Pixel sizes and offsets are scaled to the reduced image before the map role's recipe is
        // applied.
        const ProcessingSettings settings = mapRecipeForRole(
            scaledForSmallSource(input.request.settings, small->scale), input.mapType, input.processAsColor);
        Palette palette;
        palette.colors = input.request.colors;
        ProcessInputs inputs;
        if (!palette.colors.empty()) inputs.palette = &palette;
        inputs.maskImage = mask;
        result.output = processImage(image, settings, inputs);
        // Normal-map outputs are brought back to unit-length vectors after processing.
        if (!input.processAsColor && input.mapType == MapSlot::Normal) {
            if (result.output.expanded.image.data) renormalizeNormalMap(result.output.expanded.image);
            if (result.output.cells.image.data) renormalizeNormalMap(result.output.cells.image);
        }
    } catch (const std::exception&) {
        freeResult(result);
    }
    return result;
}

// For example, pixelSize 8 at scale 0.25 gives 2, and pixelSize 1 gives 0.25, which rounds to 0
// and is clamped to 1. pixelHeight is scaled only when positive, and grid offsets may round to 0.
ProcessingSettings scaledForSmallSource(const ProcessingSettings& settings, float scale) {
    ProcessingSettings scaled = settings;
    scaled.pixelSize = std::max(1, roundHalfAway(float(settings.pixelSize) * scale));
    if (settings.pixelHeight > 0) scaled.pixelHeight = std::max(1, roundHalfAway(float(settings.pixelHeight) * scale));
    scaled.gridOffsetX = roundHalfAway(float(settings.gridOffsetX) * scale);
    scaled.gridOffsetY = roundHalfAway(float(settings.gridOffsetY) * scale);
    scaled.blurRadius = settings.blurRadius * scale;
    return scaled;
}

void adoptResult(Cache& cache, Result& result) {
    if (result.smallSource) cache.smallSource = result.smallSource;
    // At the limit, the thumbnail with the smallest lastUsed is evicted; with lastUsed values 5, 9
    // and 7, the one at 5 goes.
    if (cache.thumbs.size() >= size_t(maxThumbs)) {
        auto oldest = std::min_element(cache.thumbs.begin(), cache.thumbs.end(),
                                       [](const Thumb& a, const Thumb& b) { return a.lastUsed < b.lastUsed; });
        unloadThumb(cache, *oldest);
        cache.thumbs.erase(oldest);
    }
    Thumb thumb;
    thumb.settings = result.settings;
    thumb.colors = result.colors;
    thumb.lastUsed = cache.clock;
    // The expanded image is taken out of the output. A failed upload leaves the texture id at 0,
    // so the cell draws a plain box.
    Image image = result.output.expanded.release();
    if (adoptImage(thumb.image, image) && cache.upload) {
        if (!cache.upload(thumb.image.image, thumb.texture)) thumb.texture = Texture2D{};
    }
    freeResult(result);
    cache.thumbs.push_back(std::move(thumb));
}

void dropAll(Cache& cache) {
    // A running job is retired, not waited for, so changing the texture never blocks the frame;
    // keyValid is left for the caller to set.
    if (cache.currentJob.valid()) cache.retiredJobs.push_back(std::move(cache.currentJob));
    for (Thumb& thumb : cache.thumbs) unloadThumb(cache, thumb);
    cache.thumbs.clear();
    cache.requests.clear();
    cache.pendingRequests = false;
    resetSharedImage(cache.source);
    resetSharedImage(cache.mask);
    cache.smallSource.reset();
}

void shutdown(Cache& cache) {
    // Unlike dropAll, this waits for every job before releasing images.
    waitAndDiscard(cache.currentJob);
    for (std::future<Result>& job : cache.retiredJobs) waitAndDiscard(job);
    cache.retiredJobs.clear();
    dropAll(cache);
    cache.keyValid = false;
}

bool busy(const Cache& cache) {
    return cache.currentJob.valid() || !cache.retiredJobs.empty() || !cache.requests.empty() ||
           cache.pendingRequests;
}

// Box-filters to a long side of smallSide, averaging color weighted by alpha so transparent pixels
// add no color. For example, 300x200 gives 128x85, since 200 * 128 / 300 = 85.33 is truncated. A
// fully transparent block comes out as transparent black. 64-bit arithmetic keeps the products and
// offsets from overflowing.
OwnedImage downscaleToLongSide128(const Image& image) {
    if (!image.data || image.width < 1 || image.height < 1 || image.format != PixelFormat::Rgba8) return {};
    const int64_t w = image.width, h = image.height;
    const int64_t longSide = std::max(w, h);
    const int64_t outW = std::max<int64_t>(1, w * smallSide / longSide);
    const int64_t outH = std::max<int64_t>(1, h * smallSide / longSide);
    OwnedImage out;
    try {
        out = ImageOps::allocateRgba8(int(outW), int(outH));
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (!out.image.data) return {};
    const auto* src = static_cast<const uint8_t*>(image.data);
    auto* dst = static_cast<uint8_t*>(out.image.data);
    for (int64_t i = 0; i < outH; ++i) {
        const int64_t y0 = i * h / outH;
        // The max guarantees at least one source row, and at 765 one column, when the output is
        // larger than the source along that axis.
        const int64_t y1 = std::max(y0 + 1, (i + 1) * h / outH);
        for (int64_t j = 0; j < outW; ++j) {
            const int64_t x0 = j * w / outW;
            const int64_t x1 = std::max(x0 + 1, (j + 1) * w / outW);
            uint64_t r = 0, g = 0, b = 0, a = 0, n = 0;
            for (int64_t y = y0; y < y1; ++y) {
                const uint8_t* row = src + (y * w + x0) * 4;
                for (int64_t x = x0; x < x1; ++x, row += 4) {
                    r += uint64_t(row[0]) * row[3];
                    g += uint64_t(row[1]) * row[3];
                    b += uint64_t(row[2]) * row[3];
                    a += row[3];
                    ++n;
                }
            }
            uint8_t* pixel = dst + (i * outW + j) * 4;
            // Adding half the divisor rounds each average to the nearest value.
            pixel[0] = a ? uint8_t((r + a / 2) / a) : 0;
            pixel[1] = a ? uint8_t((g + a / 2) / a) : 0;
            pixel[2] = a ? uint8_t((b + a / 2) / a) : 0;
            pixel[3] = uint8_t((a + n / 2) / n);
        }
    }
    return out;
}

}  // namespace LookThumbnails
