/*
 * Builds compare and review sheets. Each action checks for images, a free export runner and failed
 * processing results, then asks for a PNG path. startSheetExport copies each chosen texture's
 * source and processed images into rows and hands them to the background runner, along with the
 * caller's message texts. The compare action uses only the active texture; the review action
 * collects every non-null texture that has both images.
 */
#include "app/export/sheet_export_actions.h"

#include <utility>

#include "app/jobs/background_export.h"
#include "app/jobs/failed_results.h"
#include "app/state/app_services.h"
#include "app/state/status_prompts.h"
#include "doc/document.h"
#include "export/sheet_image.h"
#include "export/texture_files.h"
#include "io/export_names.h"
#include "platform/image_limits.h"
#include "platform/text.h"

namespace ExportActions {

namespace {

bool hasSheetImages(const TextureEntry& entry) {
    // Both the source and the processed result must be valid RGBA8; a texture missing either one
    // is left out of any sheet.
    return isValidRgba8(entry.source.image) && isValidRgba8(entry.processed.image.image);
}

std::string askSheetPath(const AppServices& services, const char* title, const std::string& defaultName) {
    // An empty path doubles as the cancel answer, so a missing dialog reads to the callers as a
    // cancelled export.
    if (!services.exportSaveDialog) return {};
    return services.exportSaveDialog(title, defaultName, "*.png", "PNG Image");
}

}  // namespace

bool startSheetExport(ExportRefs exports, const std::vector<const TextureEntry*>& textures, int scale,
                      const std::string& path, const std::string& successText, const std::string& tooLargeText,
                      const std::string& writeErrorText) {
    std::vector<SheetExport::SheetRow> rows;
    rows.reserve(textures.size());
    for (const TextureEntry* entry : textures) {
        SheetExport::SheetRow row{entry->source, entry->processed.image};
        // Only the copied rows get durationMs set to -1; the document's entries keep their own
        // values.
        row.source.durationMs = -1;
        row.processed.durationMs = -1;
        rows.push_back(std::move(row));
    }
    return BackgroundExport::start(
        exports, "Exporting " + TextureExport::fileNameOf(path), 1,
        [rows = std::move(rows), scale, path, tooLargeText, writeErrorText](BackgroundExport::Progress& progress) {
            return SheetExport::runSheetJob(rows, scale, path, tooLargeText, writeErrorText, progress);
        },
        [successText, path](StatusLine& statusLine, WindowRequests&, const BackgroundExport::Outcome& outcome) {
            if (!outcome.error.empty()) setStatus(statusLine, outcome.error, StatusKind::Error);
            else setStatusWithFolder(statusLine, successText, path);
        });
}

bool exportCompareSheetAction(ExportRefs exports, int scale) {
    const TextureEntry* entry = activeTextureEntry(exports.document);
    if (!entry || !hasSheetImages(*entry)) return false;
    if (BackgroundExport::refuseWhileRunning(exports.exportJob, exports.status)) return false;
    // When FailedResults refuses the active entry, the save dialog never opens.
    if (FailedResults::refuseExport(*entry, exports.status)) return false;
    const std::string defaultName =
        ExportNames::sanitizeFileName(ExportNames::stripImageExtension(entry->name), "texture") + "_compare.png";
    const std::string path = askSheetPath(exports.services, "Export Compare Sheet", defaultName);
    if (path.empty()) return false;
    return startSheetExport(exports, {entry}, scale, path,
                            tr("Saved ") + TextureExport::fileNameOf(path),
                            tr("The compare sheet is too large. Lower Export Scale."),
                            tr("Quorvel could not write the compare sheet."));
}

bool exportReviewSheetAction(ExportRefs exports, int scale) {
    const Document& document = exports.document;
    if (document.textures.empty()) return false;
    if (BackgroundExport::refuseWhileRunning(exports.exportJob, exports.status)) return false;
    // The failure check covers only textures that pass hasSheetImages, the same test used to
    // collect the rows below.
    if (FailedResults::refuseExport(document, exports.status, hasSheetImages)) return false;
    const std::string defaultName =
        document.name.empty()
            ? std::string("review_sheet.png")
            : ExportNames::sanitizeFileName(ExportNames::stripImageExtension(document.name), "texture") + "_review.png";
    const std::string path = askSheetPath(exports.services, "Export Review Sheet", defaultName);
    if (path.empty()) return false;
    std::vector<const TextureEntry*> rows;
    // Null entries are skipped along with incomplete ones, so rows can be empty even when textures
    // is not.
    for (const auto& entry : document.textures)
        if (entry && hasSheetImages(*entry)) rows.push_back(entry.get());
    // Nothing to show is not a size problem; the too-large advice would mislead.
    if (rows.empty()) {
        setStatus(exports.status, "No texture has both a source and a processed image to review.", StatusKind::Error);
        return false;
    }
    return startSheetExport(exports, rows, scale, path,
                            tr("Saved ") + TextureExport::fileNameOf(path),
                            tr("The review sheet is too large. Lower Export Scale."),
                            tr("Quorvel could not write the review sheet."));
}

}  // namespace ExportActions
