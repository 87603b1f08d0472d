/*
 * Drives the GLB/GLTF and OBJ exports from the menu. Each export checks its preconditions, asks
 * for a file or folder, may raise a prompt about data the export drops, and then defers a task
 * that writes the files. Each deferred task carries a DocumentStamp of generation and serial and
 * does nothing if the open document no longer matches it. For a GLTF source without baked colours,
 * the keep-source rewrite is tried first; when it fails without a stated write cause, the rebuild
 * is offered behind the same data-loss prompt. A successful export that wrote every texture
 * requests the clean state.
 */
#include "app/export/model_export_actions.h"

#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "app/state/app_state.h"
#include "app/jobs/background_export.h"
#include "app/jobs/deferred_actions.h"
#include "app/jobs/failed_results.h"
#include "app/export/texture_naming.h"
#include "batch/model_export_choice.h"
#include "export/gltf_rebuild_writer.h"
#include "export/gltf_rewrite_writer.h"
#include "export/obj_bundle_writer.h"
#include "io/export_names.h"
#include "io/file_types.h"
#include "io/palette_file_kind.h"
#include "io/safe_file.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace ModelExportActions {
namespace {

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    // For example, {"a", "b"} gives "a, b", and an empty list gives an empty string.
    for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
}

// A model export that wrote every texture counts as saving the document.
void requestMarkClean(const Document& document, WindowRequests& requests) {
    bool everyTexture = true;
    // Empty slots are ignored; one texture disabled for export keeps the document dirty.
    for (const std::unique_ptr<TextureEntry>& texture : document.textures)
        if (texture && !texture->exportEnabled) everyTexture = false;
    requests.markCleanRequested = everyTexture;
}

// This is the predicate FailedResults::refuseExport uses to limit its check to textures that will
// be written.
bool exported(const TextureEntry& texture) { return texture.exportEnabled; }

bool entryExists(const std::string& path) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link still counts as existing. A status
    // error counts as absent.
    const fs::file_status status = fs::symlink_status(pathFromUtf8(path), ec);
    return !ec && status.type() != fs::file_type::not_found;
}

std::string fileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    // Only '/' is searched; with no '/', the whole path is returned.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The caller decides binary; the rest is copied from the export options at the moment of the call.
GltfExportOptions captureOptions(const ExportOptions& exportOptions, bool binary) {
    GltfExportOptions options;
    options.binary = binary;
    options.scale = exportOptions.scale;
    options.exportSize = exportOptions.size;
    options.exportFormat = exportOptions.format;
    options.unlit = exportOptions.unlit;
    return options;
}

// The rebuild, deferred, for the document of `stamp` only.
void deferRebuild(AppState& state, const DocumentStamp& stamp, const std::string& path,
                  const GltfExportOptions& options, const std::string& fileName) {
    // state is captured by reference, so it must outlive the deferred action. The stamp, path and
    // options are copied. The stamp check means a task queued for one document never writes
    // another.
    deferGltfExport(state, fileName, [&state, stamp, path, options] {
        if (isSameDocument(state.document, stamp))
            runGltfRebuildTask(state.document, state.exportOptions, state.status, state.requests, path, options);
    });
}

}  // namespace

ModelExport::Input exportInput(const Document& document, const ExportOptions& exportOptions) {
    ModelExport::Input input;
    // With no model loaded, the input gets a null model.
    input.model = document.modelLoaded ? document.model.get() : nullptr;
    input.documentName = document.name;
    input.sourcePath = document.filePath;
    for (const MaterialRow& row : document.materialRows) input.materialNames.push_back(row.name);
    input.fromGltf = document.modelInfo.fromGltf;
    // Empty slots are skipped, so positions in input.textures need not match document indices.
    for (const std::unique_ptr<TextureEntry>& texture : document.textures)
        if (texture) input.textures.push_back(texture.get());
    input.templatedFileNames = TextureNaming::planTemplatedTextureFiles(document, exportOptions);
    // Stems are filled only when a templated plan exists, one per entry of input.textures and in
    // the same order.
    if (!input.templatedFileNames.empty())
        for (const TextureEntry* texture : input.textures)
            input.templateStems.push_back(TextureNaming::expandTextureNameTemplate(document, exportOptions, *texture));
    input.exportSize = exportOptions.size;
    input.exportFormat = exportOptions.format;
    input.exportPaletteFile = exportOptions.paletteFile;
    input.exportProfile = exportOptions.profile;
    return input;
}

std::vector<std::string> listRebuildLosses(const Document& document, bool objTarget) {
    std::vector<const TextureEntry*> textures;
    // Unlike exportInput, empty slots are passed on as null pointers.
    for (const std::unique_ptr<TextureEntry>& texture : document.textures) textures.push_back(texture.get());
    return ModelExportChoice::rebuildLosses(document.modelInfo, document.model.get(), textures, objTarget);
}

void confirmDropData(PromptQueue& prompts, const std::vector<std::string>& losses, std::function<void()> proceed) {
    // With no losses the export proceeds at once; a null proceed does nothing.
    if (losses.empty()) {
        if (proceed) proceed();
        return;
    }
    Prompt prompt;
    prompt.title = "This export drops data";
    prompt.message = formatText("It leaves out: %s.", joined(losses).c_str());
    prompt.buttons = {{"Export", std::move(proceed)}, {"Cancel", {}}};
    // Button 1 is Cancel, and Escape answers with the last button, Cancel too, so only a click on
    // Export goes ahead.
    prompt.defaultButton = 1;
    prompt.escapeAnswer = EscapeAnswer::LastButton;
    enqueuePrompt(prompts, std::move(prompt));
}

DocumentStamp documentStamp(const Document& document) { return DocumentStamp{document.generation, document.serial}; }

// Both must match: a changed generation or serial means a different document.
bool isSameDocument(const Document& document, const DocumentStamp& stamp) {
    return document.generation == stamp.generation && document.serial == stamp.serial;
}

bool exportGltfAction(AppState& state) {
    if (!state.document.modelLoaded || !state.services.exportSaveDialog) return false;
    // A model export writes on this thread; not beside a running texture export.
    if (BackgroundExport::refuseWhileRunning(state.exportJob, state.status)) return false;
    if (FailedResults::refuseExport(state.document, state.status, exported)) return false;
    const std::string stem = ExportNames::safeFileStem(state.document.name, "model");
    std::string path = state.services.exportSaveDialog("Export GLB/GLTF", stem + "_pixel.glb", "*.glb *.gltf",
                                                       "GLTF Files (*.glb, *.gltf)");
    if (path.empty()) return false;
    const std::string extension = lowerExtension(path);
    // The extension was read before ".glb" was appended, so an empty extension also yields binary
    // output below.
    if (extension.empty()) path += ".glb";
    // Any name but .gltf gets GLB bytes, under the name chosen.
    const GltfExportOptions options = captureOptions(state.exportOptions, extension != ".gltf");
    const std::string fileName = fileNameOf(path);
    const DocumentStamp stamp = documentStamp(state.document);

    // The keep-source rewrite is used only for a GLTF source whose colours are not baked; every
    // other case rebuilds after the data-loss prompt.
    if (isGltfPath(state.document.filePath) && !state.document.colorsBaked) {
        deferGltfExport(state, fileName, [&state, stamp, path, options, fileName] {
            runKeepSourceTask(state, stamp, path, options, fileName);
        });
        return true;
    }
    confirmDropData(state.prompts, listRebuildLosses(state.document, false),
                    [&state, stamp, path, options, fileName] { deferRebuild(state, stamp, path, options, fileName); });
    return true;
}

void runKeepSourceTask(AppState& state, const DocumentStamp& stamp, const std::string& path,
                       const GltfExportOptions& options, const std::string& fileName) {
    // The document open when the task was deferred must still be open; otherwise the task does
    // nothing.
    if (!isSameDocument(state.document, stamp)) return;
    if (FailedResults::refuseExport(state.document, state.status, exported)) return;
    std::string error;  // not shown: the rebuild is offered instead
    std::vector<std::string> notCopied;
    const WriteResult written = GltfRewrite::rewriteGltfWithTextures(exportInput(state.document, state.exportOptions),
                                                                     path, options, &error, &notCopied);
    // A write can succeed while some files were not copied; that case is reported as a warning
    // with their names.
    if (written) {
        if (notCopied.empty()) {
            setStatusWithFolder(state.status, formatText("Saved %s", fileName.c_str()), path);
        } else {
            setStatusWithFolder(state.status, formatText("Saved %s, but could not copy %s.", fileName.c_str(), joined(notCopied).c_str()),
                path);
            // The kind is set after setStatusWithFolder so that the message shows as a warning.
            state.status.kind = StatusKind::Warning;
        }
        requestMarkClean(state.document, state.requests);
        return;
    }
    // A rebuild would meet the same full disk or unwritable folder.
    if (writeCauseStated(written.failure)) {
        setStatus(state.status, error, StatusKind::Error);
        return;
    }
    // The fallback too must only ever write the document it was set up for.
    confirmDropData(state.prompts, listRebuildLosses(state.document, false),
                    [&state, stamp, path, options, fileName] { deferRebuild(state, stamp, path, options, fileName); });
}

// This has no stamp check of its own; deferRebuild checks the stamp before calling it.
void runGltfRebuildTask(const Document& document, const ExportOptions& exportOptions, StatusLine& status,
                        WindowRequests& requests, const std::string& path, const GltfExportOptions& options) {
    if (FailedResults::refuseExport(document, status, exported)) return;
    const WriteResult written =
        GltfRebuild::writeGltfRebuild(exportInput(document, exportOptions), path, options.binary, options.scale);
    if (written) {
        setStatusWithFolder(status, formatText("Saved %s", fileNameOf(path).c_str()), path);
        requestMarkClean(document, requests);
        return;
    }
    // The failure text comes from namedWriteFailureText, with the given sentence passed as the
    // fallback.
    setStatus(status,
              namedWriteFailureText(written,
                                    "Could not export the GLTF or GLB file. Check the folder, the model and the scale."),
              StatusKind::Error);
}

void deferGltfExport(AppState& state, const std::string& fileName, std::function<void()> task) {
    // The action is labelled "Exporting " plus the file name.
    deferNamedAction(state, "Exporting " + fileName, std::move(task));
}

void exportModelAction(AppState& state) {
    if (BackgroundExport::refuseWhileRunning(state.exportJob, state.status)) return;
    if (FailedResults::refuseExport(state.document, state.status, exported)) return;
    // The losses are listed for the OBJ target, and the folder is asked only after the prompt is
    // answered.
    confirmDropData(state.prompts, listRebuildLosses(state.document, true), [&state] { exportObjAction(state); });
}

void exportObjAction(AppState& state) {
    if (!state.services.exportFolderDialog) return;
    // These checks run again because the prompt may have been answered after an export started or
    // a texture failed.
    if (BackgroundExport::refuseWhileRunning(state.exportJob, state.status)) return;
    if (FailedResults::refuseExport(state.document, state.status, exported)) return;
    const std::string folder = state.services.exportFolderDialog("Select Export Directory");
    if (folder.empty()) return;
    const std::string stem = ExportNames::safeFileStem(state.document.name, "model");
    // The OBJ goes into the engine profile's model folder under the chosen folder, named after the
    // safe document stem.
    const std::string objPath =
        ExportNames::engineModelFolder(folder, state.exportOptions.profile) + "/" + stem + ".obj";
    // A missing OBJ is written without asking. An existing one raises a Replace prompt, and
    // Cancel, the default and Escape answer, writes nothing.
    if (!entryExists(objPath)) {
        deferObjExport(state, folder, objPath);
        return;
    }
    Prompt prompt;
    prompt.title = "Replace files?";
    prompt.message = formatText("%s and its textures are already in that folder.", fileNameOf(objPath).c_str());
    prompt.buttons = {{"Replace", [&state, folder, objPath] { deferObjExport(state, folder, objPath); }},
                      {"Cancel", {}}};
    prompt.defaultButton = 1;
    prompt.escapeAnswer = EscapeAnswer::LastButton;
    enqueuePrompt(state.prompts, std::move(prompt));
}

void deferObjExport(AppState& state, const std::string& folder, const std::string& objPath) {
    // The scale is fixed now, but exportInput reads the other export options when the task runs.
    const int scale = state.exportOptions.scale;
    const DocumentStamp stamp = documentStamp(state.document);
    const std::string fileName = fileNameOf(objPath);
    deferNamedAction(state, "Exporting " + fileName, [&state, stamp, folder, objPath, fileName, scale] {
        if (!isSameDocument(state.document, stamp)) return;
        if (FailedResults::refuseExport(state.document, state.status, exported)) return;
        // exportObjBundle fills this with the textures that went out as RGBA PNG because they had
        // over 256 colours.
        std::vector<std::string> fullColor;
        const WriteResult written =
            ObjBundle::exportObjBundle(exportInput(state.document, state.exportOptions), folder, scale, &fullColor);
        if (written) {
            if (fullColor.empty()) {
                setStatusWithFolder(state.status, formatText("Saved %s", fileName.c_str()), objPath);
            } else {
                // The user asked for indexed textures: say which are not.
                const bool paletteFile = PaletteFileKinds::writesFile(state.exportOptions.paletteFile);
                setStatusWithFolder(
                    state.status,
                    formatText(paletteFile ? "Saved %s, but %s had over 256 colors and went out as RGBA PNG "
                                             "without a palette file."
                                           : "Saved %s, but %s had over 256 colors and went out as RGBA PNG.",
                               fileName.c_str(), joined(fullColor).c_str()),
                    objPath);
                state.status.kind = StatusKind::Warning;
            }
            requestMarkClean(state.document, state.requests);
            return;
        }
        setStatus(state.status,
                  namedWriteFailureText(
                      written, "Could not export the OBJ bundle. Check the folder, the included textures and the scale."),
                  StatusKind::Error);
    });
}

}  // namespace ModelExportActions
