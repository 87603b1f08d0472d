/*
 * Builds a sprite atlas from the enabled colour textures and runs the build on the background
 * export runner. exportSpriteAtlasDialog checks its preconditions, asks for a path and queues
 * runAtlasExportRequest to run once processing is over. The request then checks that the document
 * generation is unchanged, rebuilds the job from the textures as they are at that moment through
 * collectAtlasJob, and starts the runner. The runner's handler reports the outcome and may request
 * the clean state.
 */
#include "app/export/atlas_export_action.h"

#include <utility>

#include "app/export/texture_naming.h"
#include "app/jobs/background_export.h"
#include "app/jobs/deferred_actions.h"
#include "app/jobs/failed_results.h"
#include "app/state/app_services.h"
#include "app/state/status_prompts.h"
#include "app/state/window_requests.h"
#include "doc/document.h"
#include "export/texture_files.h"
#include "io/engine_import.h"
#include "io/export_names.h"
#include "io/export_options.h"
#include "platform/image_limits.h"
#include "platform/text.h"

namespace ExportActions {

namespace {

// A texture counts as colour when it is processed as colour or its map slot holds colour.
bool isColorTexture(const TextureEntry& entry) {
    return entry.processAsColor || MapSlots::holdsColour(entry.mapType);
}

bool inAtlas(const TextureEntry& entry) { return entry.exportEnabled && isColorTexture(entry); }

}  // namespace

bool collectAtlasJob(const Document& document, const ExportOptions& exportOptions, int scale,
                     AtlasExport::AtlasJob& job) {
    // The job is reset first, so a false return leaves an empty job and no stale images.
    job = {};
    if (!isValidExportScale(scale)) return false;
    for (const auto& entry : document.textures) {
        if (!entry || !inAtlas(*entry)) continue;
        const SharedImage& image = TextureExport::exportSharedImage(*entry, exportOptions.size);
        // A texture whose export image is not valid RGBA8 is skipped silently, unlike the size
        // check below.
        if (!isValidRgba8(image.image)) continue;
        // One texture too large fails the whole atlas rather than leaving it out.
        if (!ImageLimits::fits(int64_t(image.image.width) * scale, int64_t(image.image.height) * scale))
            return false;
        std::string name = TextureNaming::expandTextureNameTemplate(document, exportOptions, *entry);
        // When the template expands to an empty name, the texture's own name is used.
        job.images.push_back({name.empty() ? entry->name : std::move(name), image});
    }
    job.scale = scale;
    job.padding = exportOptions.atlasPadding;
    job.extrude = exportOptions.atlasExtrude;
    job.format = exportOptions.format;
    job.paletteFile = exportOptions.paletteFile;
    job.engine = exportOptions.profile;
    // The options are filled in even on failure; the result is false only because no image
    // qualified.
    return !job.images.empty();
}

bool exportSpriteAtlasDialog(ExportRefs exports, std::vector<std::function<void()>>& afterProcessingActions) {
    const Document& document = exports.document;
    const AppServices& services = exports.services;
    // Fewer than two textures, or no save dialog hook, ends here before anything is asked.
    if (document.textures.size() < 2 || !services.exportSaveDialog) return false;
    if (BackgroundExport::refuseWhileRunning(exports.exportJob, exports.status)) return false;
    // This check is made now so the user learns of a failed texture before choosing a path; it is
    // made again when the request runs.
    if (FailedResults::refuseExport(document, exports.status, inAtlas)) return false;
    const std::string defaultName =
        ExportNames::sanitizeFileName(ExportNames::stripImageExtension(document.name), "atlas") + "_atlas.png";
    const std::string path = services.exportSaveDialog("Export Sprite Atlas", defaultName, "*.png", "PNG Image");
    if (path.empty()) return false;

    AtlasExportRequest request;
    // The generation is captured here so that a document opened while the request waits is not
    // exported.
    request.generation = document.generation;
    request.path = path;
    // Only the scale is fixed at dialog time; the other export options are read again by
    // collectAtlasJob when the request runs.
    request.scale = exports.exportOptions.scale;
    // The request and the refs are captured by value; the request waits in afterProcessingActions
    // until nothing is queued or being processed.
    runWhenProcessed(document, afterProcessingActions, exports.status,
                     [request, exports] { runAtlasExportRequest(request, exports); });
    return true;
}

void runAtlasExportRequest(const AtlasExportRequest& request, ExportRefs exports) {
    const Document& document = exports.document;
    if (document.generation != request.generation) return;
    // This is checked again because a texture may have failed while the request waited.
    if (FailedResults::refuseExport(document, exports.status, inAtlas)) return;
    AtlasExport::AtlasJob job;
    if (!collectAtlasJob(document, exports.exportOptions, request.scale, job)) {
        setStatus(exports.status, AtlasExport::buildFailedText, StatusKind::Error);
        return;
    }
    job.path = request.path;
    // The clean state is requested only when no texture is disabled for export; empty slots are
    // ignored.
    bool everyTexture = true;
    for (const auto& entry : document.textures)
        if (entry && !entry->exportEnabled) everyTexture = false;
    const std::string fileName = TextureExport::fileNameOf(request.path);
    const std::string path = request.path;
    BackgroundExport::start(
        exports, "Exporting " + fileName, 1,
        [job = std::move(job)](BackgroundExport::Progress& progress) { return AtlasExport::runAtlasJob(job, progress); },
        [fileName, path, everyTexture](StatusLine& statusLine, WindowRequests& windowRequests,
                                       const BackgroundExport::Outcome& outcome) {
            if (!outcome.error.empty()) {
                setStatus(statusLine, outcome.error, StatusKind::Error);
                return;
            }
            setStatusWithFolder(statusLine, formatText("Saved %s", fileName.c_str()), path);
            windowRequests.markCleanRequested = everyTexture;
        });
}

}  // namespace ExportActions
