// File > Export Model... (the OBJ bundle) and File > Export GLB... (the
// source glTF with processed textures, or a rebuilt GLB/glTF): the dialog,
// the question that names what a rebuild leaves out, and the export itself,
// run as a deferred action on the user-interface thread once no texture
// waits for processing. A deferred export does nothing when another
// document was opened, or the open one reset, in the meantime.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "export/gltf_export_options.h"
#include "app/state/status_prompts.h"
#include "export/model_export_input.h"

struct AppState;
struct Document;
struct ExportOptions;
struct WindowRequests;

namespace ModelExportActions {

// The open document as the model writers read it, with the export options'
// size, format, palette file, folder layout and name template; the textures
// and model stay owned by `document`, so the record must not outlive a
// change of them.
ModelExport::Input exportInput(const Document& document, const ExportOptions& exportOptions);

// Translated labels of what a rebuilt glTF (`objTarget` false) or the OBJ
// bundle (true) leaves out of the open model.
std::vector<std::string> listRebuildLosses(const Document& document, bool objTarget);

// Runs `proceed` at once when nothing is lost; otherwise queues "This export
// drops data" whose "Export" button runs it.
void confirmDropData(PromptQueue& prompts, const std::vector<std::string>& losses, std::function<void()> proceed);

// File > Export GLB...: true when a file was chosen and the export set up;
// false without a model or when the dialog was cancelled.
bool exportGltfAction(AppState& state);

// File > Export Model...: refused while an export runs, then the loss
// question (when the OBJ bundle leaves something out), then exportObjAction.
void exportModelAction(AppState& state);

// File > Export Model... after the loss question: the folder choice, the
// "Replace files?" question, then deferObjExport.
void exportObjAction(AppState& state);

// The OBJ bundle under `folder`, deferred; the scale is taken now.
void deferObjExport(AppState& state, const std::string& folder, const std::string& objPath);

// deferNamedAction with the status "Exporting " + fileName.
void deferGltfExport(AppState& state, const std::string& fileName, std::function<void()> task);

// The rebuild and its status line; writing every texture asks (in requests)
// for the document to be marked clean.
void runGltfRebuildTask(const Document& document, const ExportOptions& exportOptions, StatusLine& status,
                        WindowRequests& requests, const std::string& path, const GltfExportOptions& options);

// Which document a deferred export was set up for: it runs only while both
// counters are unchanged (opening another file raises the serial, a reset or
// an image change the generation).
struct DocumentStamp {
    int32_t generation = 0;
    int32_t serial = 0;
};
DocumentStamp documentStamp(const Document& document);
bool isSameDocument(const Document& document, const DocumentStamp& stamp);

// The keep-source export; when the rewrite fails, the rebuild is offered
// with its losses (and runs only for the same document).
void runKeepSourceTask(AppState& state, const DocumentStamp& stamp, const std::string& path,
                       const GltfExportOptions& options, const std::string& fileName);

}  // namespace ModelExportActions
