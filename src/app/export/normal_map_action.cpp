#include "app/export/normal_map_action.h"

#include <string>

#include "app/state/app_state.h"
#include "app/jobs/background_export.h"
#include "export/normal_map_export.h"
#include "export/texture_files.h"
#include "io/export_names.h"
#include "io/file_types.h"
#include "platform/image_limits.h"
#include "platform/text.h"

namespace ExportActions {

void exportNormalMapAction(AppState& state) {
    const TextureEntry* entry = activeTextureEntry(state.document);
    if (!entry || !isValidRgba8(entry->source.image) || !state.services.exportSaveDialog) return;
    if (BackgroundExport::refuseWhileRunning(state.exportJob, state.status)) return;
    const std::string defaultName =
        ExportNames::sanitizeFileName(ExportNames::stripImageExtension(entry->name), "texture") + "_normal.png";
    std::string path = state.services.exportSaveDialog("Export Normal Map", defaultName, "*.png", "PNG Image");
    if (path.empty()) return;
    if (lowerExtension(path).empty()) path += ".png";

    NormalMapExport::NormalMapJobParams params;
    params.settings = entry->edit.settings;
    params.strength = state.exportOptions.normalMapStrength;
    params.directXY = NormalMapExport::directXYFor(state.exportOptions.profile, state.exportOptions.normalMapDirectX);
    params.nativeSize = state.exportOptions.size == ExportSize::Native;
    params.wrap = state.exportOptions.normalMapWrap;
    params.scale = state.exportOptions.scale;
    params.engine = state.exportOptions.profile;
    const SharedImage source = entry->source;
    const std::string fileName = TextureExport::fileNameOf(path);
    BackgroundExport::start(
        state.exportJob, state.status, state.document, state.services, "Exporting " + fileName, 1,
        [params, source, path](BackgroundExport::Progress& progress) {
            return NormalMapExport::runNormalMapJob(params, source, path, progress);
        },
        [fileName, path](StatusLine& statusLine, WindowRequests&, const BackgroundExport::Outcome& outcome) {
            if (outcome.written == 1 && outcome.error.empty())
                setStatusWithFolder(statusLine, formatText("Saved %s, %s", fileName.c_str(), outcome.detail.c_str()), path);
            else if (outcome.written == 1)
                setStatus(statusLine, outcome.error, StatusKind::Error);
            else
                setStatus(statusLine, "The normal map could not be written.", StatusKind::Error);
        });
}

}  // namespace ExportActions
