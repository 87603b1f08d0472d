/*
 * Sets up the normal map export on the user-interface thread. It checks for a valid active source
 * image, a save dialog and a free export runner, then asks for a PNG path. It copies the edit
 * settings, the export options and the source image into a job that the background runner
 * executes. The completion handler turns the outcome into the status line.
 */
#include "app/export/normal_map_action.h"

#include <string>

#include "app/jobs/background_export.h"
#include "app/state/app_services.h"
#include "app/state/status_prompts.h"
#include "doc/document.h"
#include "export/normal_map_export.h"
#include "export/texture_files.h"
#include "io/export_names.h"
#include "io/export_options.h"
#include "io/file_types.h"
#include "platform/image_limits.h"
#include "platform/text.h"

namespace ExportActions {

void exportNormalMapAction(ExportRefs exports) {
    const ExportOptions& exportOptions = exports.exportOptions;
    const AppServices& services = exports.services;
    const TextureEntry* entry = activeTextureEntry(exports.document);
    // Each failed precondition returns without setting any status.
    if (!entry || !isValidRgba8(entry->source.image) || !services.exportSaveDialog) return;
    if (BackgroundExport::refuseWhileRunning(exports.exportJob, exports.status)) return;
    const std::string defaultName =
        ExportNames::sanitizeFileName(ExportNames::stripImageExtension(entry->name), "texture") + "_normal.png";
    std::string path = services.exportSaveDialog("Export Normal Map", defaultName, "*.png", "PNG Image");
    if (path.empty()) return;
    // A path with no extension gets .png, so "rock" becomes "rock.png"; any extension the user
    // typed is kept as it is.
    if (lowerExtension(path).empty()) path += ".png";

    NormalMapExport::NormalMapJobParams params;
    params.settings = entry->edit.settings;
    params.strength = exportOptions.normalMapStrength;
    params.directXY = NormalMapExport::directXYFor(exportOptions.profile, exportOptions.normalMapDirectX);
    params.nativeSize = exportOptions.size == ExportSize::Native;
    params.wrap = exportOptions.normalMapWrap;
    params.scale = exportOptions.scale;
    params.engine = exportOptions.profile;
    // Held by value in the job lambda, so the worker does not reach the entry through the
    // document.
    const SharedImage source = entry->source;
    const std::string fileName = TextureExport::fileNameOf(path);
    BackgroundExport::start(
        exports, "Exporting " + fileName, 1,
        [params, source, path](BackgroundExport::Progress& progress) {
            return NormalMapExport::runNormalMapJob(params, source, path, progress);
        },
        [fileName, path](StatusLine& statusLine, WindowRequests&, const BackgroundExport::Outcome& outcome) {
            // Success needs exactly one file written and no error. A written count other than one
            // with an empty error still reports the fixed failure text.
            if (outcome.written == 1 && outcome.error.empty())
                setStatusWithFolder(statusLine, formatText("Saved %s, %s", fileName.c_str(), outcome.detail.c_str()), path);
            else if (!outcome.error.empty())
                setStatus(statusLine, outcome.error, StatusKind::Error);
            else
                setStatus(statusLine, "The normal map could not be written.", StatusKind::Error);
        });
}

}  // namespace ExportActions
