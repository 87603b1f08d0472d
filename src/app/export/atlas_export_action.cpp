#include "app/export/atlas_export_action.h"

#include <utility>

#include "app/state/app_state.h"
#include "app/jobs/background_export.h"
#include "app/jobs/deferred_actions.h"
#include "app/export/texture_naming.h"
#include "export/texture_files.h"
#include "io/engine_import.h"
#include "io/export_names.h"
#include "platform/image_limits.h"
#include "platform/text.h"

namespace ExportActions {

namespace {

bool isColorTexture(const TextureEntry& entry) {
    return entry.processAsColor || MapSlots::holdsColour(entry.mapType);
}

}  // namespace

bool collectAtlasJob(const Document& document, const ExportOptions& exportOptions, int scale,
                     AtlasExport::AtlasJob& job) {
    job = {};
    if (!isValidExportScale(scale)) return false;
    for (const auto& entry : document.textures) {
        if (!entry || !entry->exportEnabled || !isColorTexture(*entry)) continue;
        const SharedImage& image = TextureExport::exportSharedImage(*entry, exportOptions.size);
        if (!isValidRgba8(image.image)) continue;
        // One texture too large fails the whole atlas rather than leaving it out.
        if (!ImageLimits::fits(int64_t(image.image.width) * scale, int64_t(image.image.height) * scale))
            return false;
        std::string name = TextureNaming::expandTextureNameTemplate(document, exportOptions, *entry);
        job.images.push_back({name.empty() ? entry->name : std::move(name), image});
    }
    job.scale = scale;
    job.padding = exportOptions.atlasPadding;
    job.extrude = exportOptions.atlasExtrude;
    job.format = exportOptions.format;
    job.paletteFile = exportOptions.paletteFile;
    job.engine = exportOptions.profile;
    return !job.images.empty();
}

bool exportSpriteAtlasDialog(AppState& state) {
    if (state.document.textures.size() < 2 || !state.services.exportSaveDialog) return false;
    if (BackgroundExport::refuseWhileRunning(state.exportJob, state.status)) return false;
    const std::string defaultName =
        ExportNames::sanitizeFileName(ExportNames::stripImageExtension(state.document.name), "atlas") + "_atlas.png";
    const std::string path = state.services.exportSaveDialog("Export Sprite Atlas", defaultName, "*.png", "PNG Image");
    if (path.empty()) return false;

    AtlasExportRequest request;
    request.state = &state;
    request.generation = state.document.generation;
    request.path = path;
    request.scale = state.exportOptions.scale;
    runWhenProcessed(state.document, state.afterProcessingActions, state.status,
                     [request] { runAtlasExportRequest(request); });
    return true;
}

void runAtlasExportRequest(const AtlasExportRequest& request) {
    AppState& state = *request.state;
    if (state.document.generation != request.generation) return;
    AtlasExport::AtlasJob job;
    if (!collectAtlasJob(state.document, state.exportOptions, request.scale, job)) {
        setStatus(state.status, AtlasExport::buildFailedText, StatusKind::Error);
        return;
    }
    job.path = request.path;
    bool everyTexture = true;
    for (const auto& entry : state.document.textures)
        if (entry && !entry->exportEnabled) everyTexture = false;
    const std::string fileName = TextureExport::fileNameOf(request.path);
    const std::string path = request.path;
    BackgroundExport::start(
        state.exportJob, state.status, state.document, state.services, "Exporting " + fileName, 1,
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
