/*
 * Drives background processing of textures from the user-interface thread. startProcessingJob
 * picks a waiting texture, copies what the job reads through buildProcessingJobInput and starts
 * runProcessingJob through the `launch` hook. pollProcessingJob later takes the finished result,
 * and applyProcessingResult stores it in the texture and uploads it. The document generation ties
 * each job to the document it was started for: a mismatch moves the future to retiredJobs and
 * queues the marked texture again. Failures go into the texture's processingFailure and into the
 * status line under a per-texture key, which the texture's next stored result clears.
 */
#include "app/jobs/processing_jobs.h"

#include <exception>
#include <new>
#include <utility>

#include "app/state/app_services.h"
#include "app/state/status_prompts.h"
#include "doc/document.h"
#include "core/normal_map.h"
#include "core/process_image.h"
#include "gpu/cell_texture.h"
#include "platform/image_limits.h"
#include "platform/pixel_memory.h"
#include "platform/text.h"
#include "platform/trace_log.h"

namespace {

// An index is valid only when it is in range and its slot holds an entry, so the -1 from
// chooseTexture and an emptied slot both fail.
bool isValidIndex(const Document& document, int32_t index) {
    return index >= 0 && size_t(index) < document.textures.size() && document.textures[size_t(index)];
}

// A texture queued again while its own job runs has both flags set, and it is not picked until
// that job's result clears `processing`.
bool waits(const TextureEntry& texture) { return texture.needsProcessing && !texture.processing; }

// The active texture wins when it waits; otherwise the lowest waiting index is taken. For example,
// with texture 3 active but idle and textures 1 and 4 queued, this gives 1, and -1 when none
// waits.
int32_t chooseTexture(const Document& document) {
    if (isValidIndex(document, document.activeTexture) && waits(*document.textures[size_t(document.activeTexture)]))
        return document.activeTexture;
    for (size_t i = 0; i < document.textures.size(); ++i)
        if (document.textures[i] && waits(*document.textures[i])) return int32_t(i);
    return -1;
}

// The status line's key for a failure of this texture's processing, which
// the texture's next stored result takes back.
std::string processingWork(const TextureEntry& texture) { return "processing " + std::to_string(texture.id); }

// The key from processingWork lets clearFailureStatus in applyProcessingResult remove exactly this
// message once the texture succeeds.
void reportFailure(StatusLine& status, const TextureEntry& texture, const std::string& reason) {
    setFailureStatus(status, formatText("Could not process %s: %s", texture.name.c_str(), reason.c_str()),
                     processingWork(texture));
}

// Settles a job that never started: both flags are cleared, so the texture is not retried until it
// is queued again, and jobGeneration is reset because no job is current.
void refuseJob(ProcessingJobs& jobs, StatusLine& status, TextureEntry& texture, const std::string& reason) {
    jobs.jobGeneration = 0;
    texture.needsProcessing = false;
    texture.processing = false;
    texture.processingFailure = reason;
    TraceLog::error("Could not process '%s': %s", texture.name.c_str(), reason.c_str());
    reportFailure(status, texture, reason);
}

// Rethrows to read the message: a std::exception with an empty what(), or any other thrown type,
// gives withoutText instead.
std::string exceptionText(std::exception_ptr error, const char* withoutText) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        if (*e.what()) return e.what();
    } catch (...) {
    }
    return withoutText;
}

// Takes a finished retired or shut-down job and drops it; the message of a
// worker that failed, or empty.
std::string dropResult(ProcessingFuture& future, const char* withoutText) {
    // get() both waits for the task and rethrows what it threw, and it leaves the future invalid
    // either way.
    try {
        future.get();
        return {};
    } catch (...) {
        return exceptionText(std::current_exception(), withoutText);
    }
}

// The one job there was no longer counts for the current document: its
// texture (whatever now stands at its place) waits for a new job, so no path
// leaves `processing` set and an export waiting for processing never hangs.
void requeueProcessingTextures(Document& document) {
    for (std::unique_ptr<TextureEntry>& texture : document.textures)
        if (texture && texture->processing) {
            // waits() rejects any texture still marked processing, so this flag must be cleared
            // for chooseTexture to pick the texture again.
            texture->processing = false;
            TextureRecords::queueProcessing(*texture);
        }
}

// The GPU copy of a result. An image document's result of uniform cells
// goes up one texel per cell: drawn nearest and scaled up it shows the same
// for a fraction of the upload. A model's maps stay at full size, as the 3D
// view samples them with the model's own coordinates.
bool uploadResult(const Document& document, AppServices& services, const TextureEntry& texture, const Image& expanded,
                  const ProcessingJobResult& result) {
    // The GPU pair is looked up by the texture's id, not by its slot index.
    Texture2D& target = GpuTextures::pairOf(services.gpuTextures, texture.id).result;
    const Image& cells = result.cells.image;
    // Cells go up alone only when they are RGBA8 and match the edge lists: N cells need N+1 edges,
    // so 16x8 cells need 17 column and 9 row edges. A model document, a mismatch or an irregular
    // lattice uploads the full expanded image instead.
    if (!document.modelLoaded && isValidRgba8(cells) && size_t(cells.width) + 1 == result.columnEdges.size() &&
        size_t(cells.height) + 1 == result.rowEdges.size()) {
        if (const auto lattice = CellTexture::regularLattice(result.columnEdges, result.rowEdges)) {
            // A failed cells upload reports failure right away; the expanded image is not tried as
            // a fallback.
            if (!services.gpu.upload(cells, target)) return false;
            CellTexture::setLattice(target, *lattice);
            return true;
        }
    }
    return services.gpu.upload(expanded, target);
}

// Never blocks: an invalid future (no job, or its result already taken) counts as not ready, so
// callers can test it every frame.
bool ready(const ProcessingFuture& future) {
    return future.valid() && future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

}  // namespace

// The default starts a new thread for each job, and the input is moved into the task so the worker
// holds its own copies.
ProcessingJobs::ProcessingJobs()
    : launch([](ProcessingJobInput input) {
          return std::async(std::launch::async, runProcessingJob, std::move(input));
      }) {}

// Counts a texture whose job is running, or whose result has not been taken yet, as well as a
// queued one.
bool anyTextureWaitsForProcessing(const Document& document) {
    for (const std::unique_ptr<TextureEntry>& texture : document.textures)
        if (texture && (texture->needsProcessing || texture->processing)) return true;
    return false;
}

ProcessingJobInput buildProcessingJobInput(ProcessingJobs& jobs, Document& document, int32_t& activePaletteIndex,
                                           const PaletteLibrary& library, int32_t textureIndex) {
    ProcessingJobInput input;
    // An invalid index returns an input with textureIndex -1 and an empty source, and it leaves
    // every flag of the document untouched.
    if (!isValidIndex(document, textureIndex)) return input;
    TextureEntry& texture = *document.textures[size_t(textureIndex)];
    input.textureIndex = textureIndex;
    input.generation = document.generation;
    input.edit = texture.edit;
    input.mapType = texture.mapType;
    input.processAsColor = texture.processAsColor;
    // A palette named by id has its index looked up again in the current library. A changed index
    // is written back to the texture and, for the active texture, to activePaletteIndex. With an
    // empty id the stored index is used as it is.
    if (!input.edit.paletteId.empty()) {
        input.edit.paletteIndex = library.indexOfId(input.edit.paletteId);
        if (input.edit.paletteIndex != texture.edit.paletteIndex) {
            texture.edit.paletteIndex = input.edit.paletteIndex;
            if (textureIndex == document.activeTexture) activePaletteIndex = input.edit.paletteIndex;
        }
    }
    input.source = texture.source;
    // An invalid mask is left out entirely, and runProcessingJob then sees no mask data and
    // processes without one.
    if (isValidRgba8(texture.mask.image)) input.mask = texture.mask;
    input.frames = texture.frames;
    // hasPalette needs an in-range index and a palette with at least one color; otherwise the job
    // runs without a palette.
    if (input.edit.paletteIndex >= 0 && size_t(input.edit.paletteIndex) < library.palettes.size() &&
        !library.palettes[size_t(input.edit.paletteIndex)].colors.empty()) {
        input.hasPalette = true;
        input.palette = library.palettes[size_t(input.edit.paletteIndex)];
    }
    input.blueNoise = jobs.blueNoise;
    // From here the texture counts as processing, so startProcessingJob must either launch the job
    // or call refuseJob, or the flag would stay set.
    texture.needsProcessing = false;
    texture.processing = true;
    return input;
}

ProcessingJobResult runProcessingJob(ProcessingJobInput input) {
    // The result echoes index, generation, edit and source so that applyProcessingResult can check
    // it still belongs to the texture's current state.
    ProcessingJobResult result;
    result.textureIndex = input.textureIndex;
    result.generation = input.generation;
    result.edit = input.edit;
    result.source = input.source;
    try {
        // Only the processing uses the role-mapped settings. The result keeps the queued edit, so
        // its settings compare like for like with the texture's.
        const ProcessingSettings effective = mapRecipeForRole(input.edit.settings, input.mapType, input.processAsColor);
        ProcessInputs inputs;
        // These pointers point into `input`, which lives for this whole call.
        if (input.hasPalette) inputs.palette = &input.palette;
        if (input.mask.image.data) inputs.maskImage = &input.mask.image;
        if (input.blueNoise) inputs.blueNoise = &input.blueNoise->image;
        ProcessOutput output = processImage(input.source.image, effective, inputs);
        // A normal map that is not processed as color has each output that was produced passed
        // through renormalizeNormalMap.
        if (input.mapType == MapSlot::Normal && !input.processAsColor) {
            if (output.expanded.image.data) renormalizeNormalMap(output.expanded.image);
            if (output.cells.image.data) renormalizeNormalMap(output.cells.image);
        }
        // Colors are counted before the images are moved into the result.
        result.colorCount = TextureRecords::countResultColors(output.cells.image, output.expanded.image);
        result.image = std::move(output.expanded);
        result.cells = std::move(output.cells);
        result.columnEdges = std::move(output.xEdges);
        result.rowEdges = std::move(output.yEdges);
        result.cellMask = std::move(output.cellMask);
        result.hasTransparency = output.hasTransparency;
        result.outlineNoEdges = output.outlineFoundNothing;
        // The pipeline refuses only a source outside the image limits; from
        // any other it gives no output when a buffer could not be had.
        if (!result.image.image.data)
            result.error = isValidImage(input.source.image)
                               ? PixelMemory::outOfMemoryText(PixelMemory::Stage::Processing)
                               : std::string(tr("Image processing returned no output."));
    } catch (const std::bad_alloc&) {
        // A thrown bad_alloc gives the same out-of-memory text as a pipeline that returned no
        // buffer.
        result.error = PixelMemory::outOfMemoryText(PixelMemory::Stage::Processing);
    } catch (...) {
        result.error = exceptionText(std::current_exception(), tr("Unknown image-processing error."));
    }
    return result;
}

void startProcessingJob(ProcessingJobs& jobs, Document& document, int32_t& activePaletteIndex, StatusLine& status,
                        const PaletteLibrary& library) {
    // A stale running job is parked in retiredJobs rather than waited on. This frees currentJob,
    // so a fresh job can start in this same call.
    if (jobs.currentJob.valid() && document.generation != jobs.jobGeneration) {
        jobs.retiredJobs.push_back(std::move(jobs.currentJob));
        jobs.jobGeneration = 0;
        requeueProcessingTextures(document);
    }
    if (jobs.currentJob.valid()) return;
    const int32_t index = chooseTexture(document);
    if (index < 0) return;
    ProcessingJobInput input = buildProcessingJobInput(jobs, document, activePaletteIndex, library, index);
    TextureEntry& texture = *document.textures[size_t(index)];
    // A texture with no source pixels is refused here instead of being launched.
    if (!input.source.image.data) {
        refuseJob(jobs, status, texture, tr("the source image is empty."));
        return;
    }
    // The generation is saved before `input` is moved into launch.
    const int32_t generation = input.generation;
    try {
        jobs.currentJob = jobs.launch(std::move(input));
        // jobGeneration is set only once launch has returned a future.
        jobs.jobGeneration = generation;
    } catch (...) {
        // currentJob is left as it was (invalid), and refuseJob clears the processing flag that
        // buildProcessingJobInput set.
        refuseJob(jobs, status, texture,
                  exceptionText(std::current_exception(), tr("the background worker could not be started.")));
    }
}

void pollProcessingJob(ProcessingJobs& jobs, Document& document, AppServices& services, StatusLine& status) {
    // get() is reached only for a ready future, so this never blocks the user-interface thread.
    if (!ready(jobs.currentJob)) return;
    ProcessingJobResult result;
    try {
        result = jobs.currentJob.get();
    } catch (...) {
        // runProcessingJob catches its own errors, so an exception here comes from the task around
        // it, such as the future from a replaced launch hook.
        const std::string reason = exceptionText(std::current_exception(), tr("the background worker stopped."));
        jobs.jobGeneration = 0;
        // One job runs at a time, so this is the one texture it was for.
        std::string work;
        for (std::unique_ptr<TextureEntry>& texture : document.textures)
            if (texture && texture->processing) {
                // Both flags are cleared, so unlike a stale result, a failed worker's texture is
                // not retried until it is queued again.
                texture->processing = texture->needsProcessing = false;
                texture->processingFailure = reason;
                work = processingWork(*texture);
            }
        TraceLog::error("Image-processing worker failed: %s", reason.c_str());
        setFailureStatus(status, formatText("Could not process the texture: %s", reason.c_str()), std::move(work));
        return;
    }
    applyProcessingResult(jobs, document, services, status, std::move(result));
}

void applyProcessingResult(ProcessingJobs& jobs, Document& document, AppServices& services, StatusLine& status,
                           ProcessingJobResult result) {
    // The job is over on every path below, so no generation stays recorded.
    jobs.jobGeneration = 0;
    // A result from an older generation, or for a slot that is now empty, is not stored; whatever
    // texture is marked processing is queued again instead.
    if (result.generation != document.generation || !isValidIndex(document, result.textureIndex)) {
        requeueProcessingTextures(document);
        return;
    }
    TextureEntry& texture = *document.textures[size_t(result.textureIndex)];
    texture.processing = false;
    // Same generation, but the source pixels were replaced (a different data pointer or owner):
    // the result describes old pixels, so it is dropped and the texture queued.
    if (result.source.image.data != texture.source.image.data || result.source.owner != texture.source.owner) {
        TextureRecords::queueProcessing(texture);
        return;
    }
    // Palettes match by id; only when both ids are empty do the indices decide, so an empty id
    // with index 2 against index 3 does not match.
    const bool samePalette = result.edit.paletteId == texture.edit.paletteId &&
                             (!result.edit.paletteId.empty() || result.edit.paletteIndex == texture.edit.paletteIndex);
    // A result that is out of date is still shown, but needsProcessing stays set, so chooseTexture
    // runs the texture again.
    const bool done = !texture.needsProcessing && texture.edit.settings == result.edit.settings && samePalette;
    texture.needsProcessing = !done;

    std::string message;
    SharedImage image;
    if (!result.image.image.data) {
        message = result.error.empty() ? tr("No output image was produced.") : result.error;
    } else if (Image expanded = result.image.release(); !adoptImage(image, expanded)) {
        message = tr("The processed image could not be stored.");
    } else if (!uploadResult(document, services, texture, image.image, result)) {
        message = tr("The processed image could not be uploaded to the graphics card.");
    }
    if (!message.empty()) {
        // The earlier result stays on screen; exports refuse it by this.
        texture.processingFailure = message;
        TraceLog::error("Failed to process texture '%s': %s", texture.name.c_str(), message.c_str());
        // Only a result that will not be redone reaches the status line; an intermediate failure
        // is only logged and recorded.
        if (done) reportFailure(status, texture, message);
        return;
    }
    texture.processingFailure.clear();
    clearFailureStatus(status, processingWork(texture));
    texture.processed.image = std::move(image);
    texture.processed.image.durationMs = -1;
    // The cells are reset first, so a result without cells never keeps the previous result's
    // cells.
    resetSharedImage(texture.processed.cells);
    if (result.cells.image.data) {
        Image cells = result.cells.release();
        adoptImage(texture.processed.cells, cells);
    }
    texture.processed.xEdges = std::move(result.columnEdges);
    texture.processed.yEdges = std::move(result.rowEdges);
    texture.processed.cellMask = std::move(result.cellMask);
    texture.processed.hasTransparency = result.hasTransparency;
    texture.processed.outlineFoundNothing = result.outlineNoEdges;
    texture.processed.colorCount = result.colorCount;
    // Bumped only when a new result is stored; every failure path above returns before this line.
    ++texture.textureGeneration;
}

void pollRetiredJobs(ProcessingJobs& jobs) {
    // erase returns the next iterator. Jobs that are not finished stay in the list for a later
    // poll.
    for (auto it = jobs.retiredJobs.begin(); it != jobs.retiredJobs.end();) {
        if (!ready(*it)) {
            ++it;
            continue;
        }
        const std::string failure = dropResult(*it, "");
        // Only a warning, since a retired result was never going to be used.
        if (!failure.empty()) TraceLog::warning("Discarded image-processing worker failed: %s", failure.c_str());
        it = jobs.retiredJobs.erase(it);
    }
}

void waitProcessingJobs(ProcessingJobs& jobs) {
    if (jobs.currentJob.valid()) {
        // dropResult blocks until the job ends, so this waits for the running worker.
        const std::string failure = dropResult(jobs.currentJob, "");
        if (!failure.empty()) TraceLog::warning("Image-processing worker failed during shutdown: %s", failure.c_str());
    }
    for (ProcessingFuture& future : jobs.retiredJobs) {
        // Futures already taken are invalid and skipped, as get() on them is not allowed.
        if (!future.valid()) continue;
        const std::string failure = dropResult(future, "");
        if (!failure.empty()) TraceLog::warning("Discarded processing worker failed during shutdown: %s", failure.c_str());
    }
    jobs.retiredJobs.clear();
    jobs.jobGeneration = 0;
}

void finishAllProcessing(ProcessingJobs& jobs, Document& document, int32_t& activePaletteIndex, AppServices& services,
                         StatusLine& status, const PaletteLibrary& library) {
    // Each pass applies a finished job first, so its texture can be queued again, then starts the
    // next one and blocks on it. The loop ends as soon as startProcessingJob leaves no job
    // running.
    for (;;) {
        pollProcessingJob(jobs, document, services, status);
        startProcessingJob(jobs, document, activePaletteIndex, status, library);
        if (!jobs.currentJob.valid()) return;
        jobs.currentJob.wait();
    }
}
