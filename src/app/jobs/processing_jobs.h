// Background processing of textures: at most one job runs at a time, on its
// own task, for the active texture first, then the first queued one. A job
// is never cancelled; one made stale by a change of the document generation
// is retired and its result dropped when it finishes. Results are taken over
// on the user-interface thread, which stores them in the texture and uploads
// them (state.services.gpu).
//
// A texture waits for processing while `needsProcessing` (queued) or
// `processing` (a job for it runs or its result is not taken yet) is set.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "core/image_records.h"
#include "core/map_slot.h"
#include "core/palette.h"
#include "core/processing_settings.h"
#include "doc/texture_edit.h"
#include "palettes/palette_library.h"
#include "platform/owned_image.h"

struct AppServices;
struct Document;
struct StatusLine;

// What a job reads, copied or shared on the user-interface thread.
struct ProcessingJobInput {
    std::shared_ptr<const std::vector<SharedImage>> frames;
    int32_t textureIndex = -1;
    int32_t generation = 0;
    TextureEdit edit;  // the palette index found again by id
    MapSlot mapType = MapSlot::Albedo;
    bool processAsColor = false;
    bool hasPalette = false;
    Palette palette;
    SharedImage source;
    SharedImage mask;  // only a valid RGBA8 mask
    std::shared_ptr<const OwnedImage> blueNoise;
};

struct ProcessingJobResult {
    int32_t textureIndex = -1;
    int32_t generation = 0;
    TextureEdit edit;  // as queued, settings before role mapping
    std::string error;  // why there is no output
    SharedImage source;  // the pixels the job read, for the identity check
    OwnedImage image;
    OwnedImage cells;
    std::vector<int32_t> columnEdges;
    std::vector<int32_t> rowEdges;
    std::vector<uint8_t> cellMask;
    bool hasTransparency = false;
    bool outlineNoEdges = false;
    int32_t colorCount = 0;
};

using ProcessingFuture = std::future<ProcessingJobResult>;

struct ProcessingJobs {
    ProcessingFuture currentJob;
    std::vector<ProcessingFuture> retiredJobs;
    int32_t jobGeneration = 0;  // the generation currentJob was started for
    std::shared_ptr<const OwnedImage> blueNoise;  // handed to every job; may be empty
    // Starts a job's task; throws when it cannot. Tests hold jobs back with
    // their own. Default: a new asynchronous task running runProcessingJob.
    std::function<ProcessingFuture(ProcessingJobInput)> launch;

    ProcessingJobs();
};

// True when any texture is queued or being processed.
bool anyTextureWaitsForProcessing(const Document& document);

// Supersedes a job whose generation is past, then, when no job runs, starts
// one for the active texture or else the first one waiting. An empty source
// is reported and not retried. `activePaletteIndex` follows the active
// texture's palette when it was found again by id.
void startProcessingJob(ProcessingJobs& jobs, Document& document, int32_t& activePaletteIndex, StatusLine& status,
                        const PaletteLibrary& library);
// Takes a finished current job's result and applies it.
void pollProcessingJob(ProcessingJobs& jobs, Document& document, AppServices& services, StatusLine& status);
// Drops the results of finished retired jobs.
void pollRetiredJobs(ProcessingJobs& jobs);
// Shutdown: waits for the current and every retired job and drops them.
void waitProcessingJobs(ProcessingJobs& jobs);

// Marks the texture as processing and copies what its job reads; the palette
// found again by id becomes `activePaletteIndex` when the texture is active.
ProcessingJobInput buildProcessingJobInput(ProcessingJobs& jobs, Document& document, int32_t& activePaletteIndex,
                                           const PaletteLibrary& library, int32_t textureIndex);
// The task body; never throws.
ProcessingJobResult runProcessingJob(ProcessingJobInput input);
// Stores a result in its texture (or drops a stale one), uploads it through
// the services and reports failures.
void applyProcessingResult(ProcessingJobs& jobs, Document& document, AppServices& services, StatusLine& status,
                           ProcessingJobResult result);

// Runs jobs on this thread's behalf until nothing is queued: the
// finishProcessing hook.
void finishAllProcessing(ProcessingJobs& jobs, Document& document, int32_t& activePaletteIndex, AppServices& services,
                         StatusLine& status, const PaletteLibrary& library);
