/*
 * Exports textures in two steps. First, an action runs on the user-interface thread: it checks the
 * document, asks for a path or folder and records a request holding texture indices and the
 * document generation. Later, runWhenProcessed runs that request, which rebuilds export items from
 * the document and starts a background job. The request is dropped when the generation has
 * changed, and refused when processing failed for a texture it covers. The completion handlers set
 * the status line and may ask for the document to be marked clean.
 */
#include "app/export/texture_export_actions.h"

#include "app/jobs/deferred_actions.h"
#include "app/jobs/failed_results.h"
#include "app/jobs/processing_jobs.h"

#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "app/export/texture_naming.h"
#include "app/jobs/background_export.h"
#include "app/state/app_services.h"
#include "app/state/status_prompts.h"
#include "app/state/window_requests.h"
#include "doc/document.h"
#include "export/gltf_export_options.h"
#include "export/unique_output_paths.h"
#include "io/engine_import.h"
#include "io/export_names.h"
#include "io/safe_file.h"
#include "platform/image_limits.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace ExportActions {

namespace {

// Engines that read normal maps the other way up get their green inverted:
// Unreal, for glTF models, whose normal maps are OpenGL-style.
bool wantsGreenFlip(const Document& document, const ExportOptions& exportOptions, const TextureEntry& entry) {
    // All four conditions must hold: the Unreal profile, the normal map slot, a material index of
    // zero or more, and a document path that isGltfPath accepts. Any other case keeps green as it
    // is.
    return exportOptions.profile == EngineLayoutId::Unreal && entry.mapType == MapSlot::Normal &&
           entry.materialIndex >= 0 && isGltfPath(document.filePath);
}

bool exportedTextures(const TextureEntry& texture) {
    // The same test exportAllTexturesAction uses to skip textures, without the null check, so the
    // failure check only looks at textures that would be written.
    return texture.exportEnabled && isValidRgba8(texture.source.image);
}

bool entryExists(const std::string& path) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link still counts as an existing entry.
    // Any error counts as absent.
    const fs::file_status status = fs::symlink_status(pathFromUtf8(path), ec);
    return !ec && status.type() != fs::file_type::not_found;
}

}  // namespace

std::string singleExportSuccessText(const std::string& fileName, int scaledWidth, int scaledHeight,
                                    ExportFormat format) {
    const std::string size = std::to_string(scaledWidth) + " x " + std::to_string(scaledHeight);
    // Only TIM adds the note, and only when a side exceeds 256: 512 x 256 gets it, 256 x 256 does
    // not.
    if (format == ExportFormat::Tim && (scaledWidth > 256 || scaledHeight > 256))
        return formatText("Saved %s, %s. Over the 256x256 PS1 texture page.", fileName.c_str(), size.c_str());
    return formatText("Saved %s, %s", fileName.c_str(), size.c_str());
}

TextureExport::ExportItem makeExportItem(const Document& document, const ExportOptions& exportOptions,
                                         const TextureEntry& entry, ExportSize exportSize, std::string path) {
    TextureExport::ExportItem item;
    // The item holds the image chosen for exportSize; the scale is not applied here but passed to
    // the job.
    item.image = TextureExport::exportSharedImage(entry, exportSize);
    item.path = std::move(path);
    item.options.paletteFileKind = exportOptions.paletteFile;
    item.options.engine = exportOptions.profile;
    item.options.flipGreen = wantsGreenFlip(document, exportOptions, entry);
    item.options.textureKind =
        EngineImport::engineTextureKind(entry.materialIndex, entry.mapType, entry.processAsColor);
    return item;
}

bool exportTextureAction(ExportRefs exports, std::vector<std::function<void()>>& afterProcessingActions, int scale) {
    const Document& document = exports.document;
    const ExportOptions& exportOptions = exports.exportOptions;
    const AppServices& services = exports.services;
    StatusLine& status = exports.status;
    const TextureEntry* entry = activeTextureEntry(document);
    if (!entry || !isValidRgba8(entry->source.image)) return false;
    if (BackgroundExport::refuseWhileRunning(exports.exportJob, status)) return false;
    // Known before the dialog: asking for a file that will not be written would look like a lost save.
    if (FailedResults::refuseExport(*entry, status)) return false;
    TextureExportRequest request;
    // An index and the generation are stored rather than a pointer, because the export runs after
    // processing, when the entry may be gone.
    request.textureIndex = document.activeTexture;
    request.generation = document.generation;
    request.scale = scale;
    request.exportSize = exportOptions.size;
    request.format = exportOptions.format;

    std::string name = TextureNaming::expandTextureNameTemplate(document, exportOptions, *entry);
    // An empty expansion falls back to the entry's sanitized name plus "_pixel"; the format's
    // extension is appended either way.
    if (name.empty()) name = ExportNames::sanitizeFileName(ExportNames::stripImageExtension(entry->name), "texture") + "_pixel";
    name += TextureExport::formatExtension(request.format);
    // Checked after naming, so a missing dialog returns false without setting any status.
    if (!services.exportSaveDialog) return false;
    const ExportFormats::Row& format = ExportFormats::row(request.format);
    std::string path =
        services.exportSaveDialog("Export Texture", name, std::string("*") + format.extension, format.dialogName);
    if (path.empty()) return false;
    std::string error;
    // The extension of the chosen path decides request.format. When it is not accepted, its error
    // is shown and nothing is queued.
    if (!TextureExport::exportFormatFromExtension(path, request.format, &error)) {
        setStatus(status, error, StatusKind::Error);
        return false;
    }
    request.path = std::move(path);
    // ExportRefs is captured by value, so the deferred call reaches the document again through it
    // when processing has finished.
    runWhenProcessed(document, afterProcessingActions, status,
                     [request, exports] { runTextureExportRequest(request, exports); });
    return true;
}

void runTextureExportRequest(const TextureExportRequest& request, ExportRefs exports) {
    const Document& document = exports.document;
    // A reset or image change since the request raised the generation, so the export is dropped
    // without a status.
    if (document.generation != request.generation) return;
    const TextureEntry* entry = textureEntryAt(document, request.textureIndex);
    // The stored index may no longer name a texture.
    if (!entry) return;
    // The processing it waited for failed: the result is an earlier one.
    if (FailedResults::refuseExport(*entry, exports.status)) return;

    TextureExport::ExportItem item =
        makeExportItem(document, exports.exportOptions, *entry, request.exportSize, request.path);
    const std::string fileName = TextureExport::fileNameOf(request.path);
    // The reported size is the item's image size times the scale: 64 x 32 at scale 4 reads "256 x
    // 128".
    const std::string success = singleExportSuccessText(fileName, item.image.image.width * request.scale,
                                                        item.image.image.height * request.scale, request.format);
    // Taken when the request runs, so a texture added while the job is in progress does not change
    // the clean request.
    const bool onlyTexture = document.textures.size() == 1;
    const std::string path = request.path;
    const int scale = request.scale;
    const ExportFormat format = request.format;
    BackgroundExport::start(
        exports, "Exporting " + fileName, 1,
        [item = std::move(item), scale, format](BackgroundExport::Progress& progress) {
            return TextureExport::runSingleTextureJob(item, scale, format, progress);
        },
        [success, path, onlyTexture](StatusLine& statusLine, WindowRequests& windowRequests,
                                     const BackgroundExport::Outcome& outcome) {
            if (!outcome.error.empty()) {
                setStatus(statusLine, outcome.error, StatusKind::Error);
                return;
            }
            setStatusWithFolder(statusLine, success, path);
            // Writing the only texture of a plain image counts as saving it.
            windowRequests.markCleanRequested = onlyTexture;
        });
}

bool exportAllTexturesAction(ExportRefs exports, std::vector<std::function<void()>>& afterProcessingActions,
                             PromptQueue& prompts, int scale) {
    const Document& document = exports.document;
    const ExportOptions& exportOptions = exports.exportOptions;
    const AppServices& services = exports.services;
    StatusLine& status = exports.status;
    if (document.textures.empty()) return false;
    if (BackgroundExport::refuseWhileRunning(exports.exportJob, status)) return false;
    ExportAllRequest request;
    std::vector<std::string> stems;
    for (size_t i = 0; i < document.textures.size(); ++i) {
        const TextureEntry* entry = document.textures[i].get();
        // Null, disabled and image-less textures get no index, so indices and stems stay paired
        // one to one.
        if (!entry || !entry->exportEnabled || !isValidRgba8(entry->source.image)) continue;
        std::string stem = TextureNaming::expandTextureNameTemplate(document, exportOptions, *entry);
        if (stem.empty()) stem = TextureNaming::makeDefaultTextureStem(document, *entry);
        request.textureIndices.push_back(int(i));
        stems.push_back(std::move(stem));
    }
    if (request.textureIndices.empty()) {
        setStatus(status, "No textures are enabled for export.", StatusKind::Error);
        return false;
    }
    // exportedTextures limits the failure check to the textures that would be written.
    if (FailedResults::refuseExport(document, status, exportedTextures)) return false;
    if (!services.exportFolderDialog) return false;
    const std::string chosen = services.exportFolderDialog("Select Export Directory");
    if (chosen.empty()) return false;

    // Files go into the folder that engineTextureFolder derives from the user's choice and the
    // engine profile, not necessarily the chosen folder itself.
    const std::string folder = ExportNames::engineTextureFolder(chosen, exportOptions.profile);
    std::error_code ec;
    // The error from create_directories is not examined; the is_directory test afterwards decides,
    // so a folder that already exists passes.
    fs::create_directories(pathFromUtf8(folder), ec);
    if (!fs::is_directory(pathFromUtf8(folder), ec)) {
        setStatus(status, "The export folder could not be created.", StatusKind::Error);
        return false;
    }
    // Only an empty template adds "_pixel" to the stems; stems from a template that is set get no
    // suffix.
    const std::string suffix = exportOptions.nameTemplate.empty() ? "_pixel" : "";
    // runExportAllRequest reads paths[k] for textureIndices[k], so the paths must follow the order
    // of the stems.
    request.paths = planUniqueOutputPaths(folder, stems, TextureExport::formatExtension(exportOptions.format), suffix);
    int existing = 0;
    // Counted before any prompt: with 2 of 5 planned paths already present, the message ends in ":
    // 2".
    for (const std::string& path : request.paths)
        if (entryExists(path)) ++existing;

    request.generation = document.generation;
    request.scale = scale;
    request.exportSize = exportOptions.size;
    request.format = exportOptions.format;
    // Both the direct path and the Replace button call run, so waiting for processing only begins
    // once replacing the files is agreed.
    auto run = [request, exports, &afterProcessingActions] {
        runWhenProcessed(exports.document, afterProcessingActions, exports.status,
                         [request, exports] { runExportAllRequest(request, exports); });
    };
    if (existing == 0) {
        run();
        return true;
    }
    Prompt prompt;
    prompt.title = "Replace files?";
    prompt.message = formatText("Files with these names already in that folder: %d", existing);
    prompt.buttons = {{"Replace", run}, {"Cancel", {}}};
    // Cancel is the default and Escape answers it, so replacing files needs an explicit click on
    // Replace.
    prompt.defaultButton = 1;
    prompt.escapeAnswer = EscapeAnswer::LastButton;
    enqueuePrompt(prompts, std::move(prompt));
    return true;
}

void runExportAllRequest(const ExportAllRequest& request, ExportRefs exports) {
    const Document& document = exports.document;
    if (document.generation != request.generation) return;
    // One earlier result among the others would pass for the current one.
    if (FailedResults::refuseExport(document, exports.status, [&request, &document](const TextureEntry& texture) {
            for (const int index : request.textureIndices)
                if (textureEntryAt(document, index) == &texture) return true;
            return false;
        }))
        return;
    std::vector<TextureExport::ExportItem> items;
    for (size_t k = 0; k < request.textureIndices.size(); ++k) {
        const TextureEntry* entry = textureEntryAt(document, request.textureIndices[k]);
        // An index that no longer names a texture is skipped, so count can be lower than the
        // number of planned paths.
        if (!entry) continue;
        items.push_back(makeExportItem(document, exports.exportOptions, *entry, request.exportSize, request.paths[k]));
    }
    const std::string firstPath = request.paths.empty() ? std::string() : request.paths.front();
    const int count = int(items.size());
    // The clean request needs every texture of the document to be in this export and every item to
    // be written.
    const bool everyTexture = items.size() == document.textures.size();
    const int scale = request.scale;
    const ExportFormat format = request.format;
    BackgroundExport::start(
        exports, "Exporting", count,
        [items = std::move(items), scale, format](BackgroundExport::Progress& progress) {
            return TextureExport::runExportAllJob(items, scale, format, progress);
        },
        [count, firstPath, everyTexture](StatusLine& statusLine, WindowRequests& windowRequests,
                                         const BackgroundExport::Outcome& outcome) {
            if (!outcome.error.empty()) {
                // A partial failure reads, for example, "3 of 5 written." followed by the job's
                // error.
                setStatus(statusLine, formatText("%d of %d written. %s", outcome.written, count, outcome.error.c_str()),
                          StatusKind::Error);
                return;
            }
            setStatusWithFolder(statusLine, formatText("Textures saved: %d", outcome.written), firstPath);
            windowRequests.markCleanRequested = everyTexture && outcome.written == count;
        });
}

}  // namespace ExportActions
