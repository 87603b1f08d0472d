/*
 * Moves a PreparedAsset's textures to the GPU in time-limited bands and installs the result as the
 * open document. uploadStep goes through the textures in order and keeps its place in texturesDone
 * and rowsDone, so it can resume across calls; uploadFraction computes progress from those same
 * counters. commitPreparedAsset finishes any upload still left, then passes a model to
 * ModelDocument::commit or installs the single image after unloadCurrentAsset.
 * releasePreparedAsset and unloadCurrentAsset release only the cached GPU textures of the entries
 * they hold.
 */
#include "app/document/document_commit.h"

#include <algorithm>
#include <chrono>

#include "app/state/app_state.h"
#include "app/document/model_document.h"
#include "core/auto_pixel_size.h"
#include "io/file_types.h"
#include "platform/text.h"
#include "platform/trace_log.h"

namespace {

int bandRows(int width) {
    // Rows per band so that one band is about bandBytes of RGBA8, with at least one row; a width
    // of 1024 gives bandBytes / 4096 rows, and a width of 0 is treated as 1.
    return int(std::max<int64_t>(1, DocumentCommit::bandBytes / (int64_t(std::max(width, 1)) * 4)));
}

// A model's maps show the result on the model before it is processed, so
// its textures upload the result too. An image's view shows the source until
// the first result comes, and makes a large source's texture itself.
int64_t rowsToUpload(const PreparedAsset& asset, const TextureEntry& texture) {
    // A model texture uploads its source rows and then its result rows, twice its height; an image
    // uploads only its source, or nothing when the view makes the texture itself.
    if (!asset.isImage) return 2 * int64_t(texture.source.image.height);
    return sourceLeftToView(asset, texture) ? 0 : int64_t(texture.source.image.height);
}

// One band of the texture at rowsDone; false when a GPU texture could not
// be made.
bool uploadBand(TextureEntry& texture, int64_t& rowsDone, const TextureGpu& gpu, GpuTextureCache& cache) {
    const int height = texture.source.image.height;
    // rowsDone counts the source's rows first; once it passes the height it indexes into the
    // result image.
    const bool resultHalf = rowsDone >= height;
    const Image& image = resultHalf ? texture.processed.image.image : texture.source.image;
    GpuTexturePair& pair = GpuTextures::pairOf(cache, texture.id);
    Texture2D& target = resultHalf ? pair.result : pair.source;
    const int firstRow = int(resultHalf ? rowsDone - height : rowsDone);
    // The first band of each half checks that the image matches the source's size, then allocates
    // the target texture.
    if (firstRow == 0) {
        if (!isValidRgba8(image) || image.width != texture.source.image.width || image.height != height)
            return false;
        if (!gpu.allocate(image.width, image.height, target)) return false;
    }
    const int rows = std::min(bandRows(image.width), image.height - firstRow);
    // uploadRows returns nothing, so only the size check and allocation can fail a band.
    gpu.uploadRows(target, image, firstRow, rows);
    rowsDone += rows;
    return true;
}

}  // namespace

bool sourceLeftToView(const PreparedAsset& asset, const TextureEntry& texture) {
    const Image& source = texture.source.image;
    return asset.isImage && isValidRgba8(source) &&
           std::max(source.width, source.height) >= DocumentCommit::viewMadeSourceSide;
}

bool uploadStep(PreparedAsset& asset, double budgetSeconds, const TextureGpu& gpu, GpuTextureCache& cache) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (asset.texturesDone >= asset.textures.size()) return true;
        TextureEntry& texture = *asset.textures[asset.texturesDone];
        const int64_t total = rowsToUpload(asset, texture);
        // A source left to the view counts as done at once, and its generation is raised.
        if (total == 0 && sourceLeftToView(asset, texture)) {
            ++asset.texturesDone;
            asset.rowsDone = 0;
            ++texture.textureGeneration;
            continue;
        }
        // When there is nothing to upload or a band fails, the GPU textures are released, a
        // warning is logged, and rowsDone jumps to total so the texture is skipped, not retried.
        if (total == 0 || !uploadBand(texture, asset.rowsDone, gpu, cache)) {
            GpuTextures::release(cache, texture.id, gpu);
            TraceLog::warning("Skipping texture whose GPU preview could not be created: %s", texture.name.c_str());
            asset.rowsDone = total;
        }
        if (asset.rowsDone >= total) {
            ++asset.texturesDone;
            asset.rowsDone = 0;
            // The generation rises only when the cache holds a source id for the texture.
            if (GpuTextures::sourceId(cache, texture.id) != 0) ++texture.textureGeneration;
        }
        if (asset.texturesDone >= asset.textures.size()) return true;
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        // The budget is checked only after a band, so each call uploads at least one band even
        // with a zero budget.
        if (elapsed.count() >= budgetSeconds) return false;
    }
}

float uploadFraction(const PreparedAsset& asset) {
    int64_t total = 0, done = 0;
    for (size_t i = 0; i < asset.textures.size(); ++i) {
        const int64_t rows = rowsToUpload(asset, *asset.textures[i]);
        total += rows;
        if (i < asset.texturesDone) done += rows;
        else if (i == asset.texturesDone) done += asset.rowsDone;
    }
    // Having no rows at all counts as complete. For example, two model textures of height 100 give
    // a total of 400; with texturesDone 1 and rowsDone 50, progress is 250/400 = 0.625.
    return total == 0 ? 1.0f : float(double(done) / double(total));
}

void releasePreparedAsset(PreparedAsset& asset, const TextureGpu& gpu, GpuTextureCache& cache) {
    for (std::unique_ptr<TextureEntry>& texture : asset.textures)
        if (texture) GpuTextures::release(cache, texture->id, gpu);
    asset.textures.clear();
    asset.textureMaps.clear();
    asset.texturesDone = 0;
    asset.rowsDone = 0;
}

void applyAutoPixelSize(Document& document, TextureEntry& texture) {
    TextureRecords::queueProcessing(texture);
    texture.autoPixelSize = autoPixelSize(std::max(texture.source.image.width, texture.source.image.height));
    // Once the user has touched the pixel size in this document, new textures get the default
    // setting instead of the automatic value.
    texture.edit.settings.pixelSize =
        document.pixelSizeTouched ? ProcessingSettings{}.pixelSize : texture.autoPixelSize;
}

bool commitPreparedAsset(std::string& error, PreparedAsset& asset, AppState& state) {
    error = asset.error;
    if (!error.empty()) return false;
    // With a 1000 s budget the loop normally finishes in one call; it repeats until every texture
    // is done.
    while (!uploadStep(asset, 1000.0, state.services.gpu, state.services.gpuTextures)) {
    }
    if (!asset.isImage) return ModelDocument::commit(error, asset, state);
    // An image commit fails when there is no texture, or when the first one has no GPU source and
    // the view is not going to make one.
    if (asset.textures.empty() || (GpuTextures::sourceId(state.services.gpuTextures, asset.textures.front()->id) == 0 &&
                                   !sourceLeftToView(asset, *asset.textures.front()))) {
        error = tr("Quorvel loaded the image but could not create its preview textures.\n\n"
                   "Your graphics device may be out of memory, or the image may exceed its texture-size limit.");
        TraceLog::warning("%s", error.c_str());
        return false;
    }
    // The old document is unloaded only after the new one is known to be usable.
    unloadCurrentAsset(state);
    std::unique_ptr<TextureEntry> texture = std::move(asset.textures.front());
    asset.textures.clear();
    asset.texturesDone = 0;
    applyAutoPixelSize(state.document, *texture);
    state.document.textures.push_back(std::move(texture));
    state.document.activeTexture = 0;
    state.document.isImage = true;
    state.document.name = documentNameOf(asset.path);
    state.document.filePath = asset.path;
    state.requests.focusWindowRequest = "Image###Image";
    if (!asset.note.empty()) setStatus(state.status, asset.note, StatusKind::Warning);
    return true;
}

void unloadCurrentAsset(AppState& state) {
    // The status line spoke of what is going: the old document, or an open
    // that failed or was cancelled. Warnings from before any document (the
    // start-up's) are not about one and stay.
    const bool documentOpen =
        !state.document.filePath.empty() || !state.document.textures.empty() || state.document.modelLoaded;
    if (documentOpen || state.status.kind != StatusKind::Warning) state.status = StatusLine{};
    // The serial rises with each unload.
    ++state.document.serial;
    state.document.colorsBaked = false;
    state.document.bakeSaved.reset();
    // Pending after-processing actions belonged to the old document, so they are dropped with a
    // warning that replaces the status just cleared.
    if (!state.afterProcessingActions.empty()) {
        state.afterProcessingActions.clear();
        setStatus(state.status, "Export canceled. Another file was opened.", StatusKind::Warning);
    }
    // A loaded document waiting for its commit keeps its textures in the
    // cache too: only the open document's ids go.
    for (std::unique_ptr<TextureEntry>& texture : state.document.textures)
        if (texture) GpuTextures::release(state.services.gpuTextures, texture->id, state.services.gpu);
    for (const TextureId extra : state.document.extraMapTextures)
        GpuTextures::release(state.services.gpuTextures, extra, state.services.gpu);
    state.document.extraMapTextures.clear();
    state.document.textures.clear();
    state.document.activeTexture = -1;
    state.document.activeMaterialIndex = -1;
    state.activePaletteIndex = -1;
    state.document.modelLoaded = false;
    state.document.model.reset();
    state.document.modelInfo = Models::ModelImportInfo{};
    state.document.materialRows.clear();
    state.document.modelIsGltf = false;
    state.document.metallicWorkflow = false;
    state.document.filePath.clear();
    state.document.name.clear();
    state.document.isImage = false;
}
