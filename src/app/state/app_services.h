// What the application lends the code that works on the document: loading,
// the GPU and its texture cache, the file dialogs, the open model's
// operations, and the running batch, export and processing. Each hook is
// filled by the application at start-up; tests fill the ones they need. An
// empty hook means the service is not there (no dialog, nothing chosen; no
// model support; nothing running). User-interface thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/state/gpu_texture_cache.h"
#include "app/state/load_request.h"
#include "app/state/model_hooks.h"
#include "app/state/texture_gpu.h"
#include "platform/file_dialog.h"

struct AppServices {
    // Document loading --------------------------------------------------------
    // Starts a background load, cancelling a running one (app/document/document_load.h).
    std::function<void(AssetLoadRequest)> requestLoad;
    std::function<void()> cancelPendingLoad;
    // GPU calls of the document code; tests replace them.
    TextureGpu gpu = TextureGpu::onContext();
    // The GPU copies of the document's textures (and of one being loaded).
    GpuTextureCache gpuTextures;
    ModelHooks modelHooks;  // the open model's bake and density; empty without model support

    // Dialogs -----------------------------------------------------------------
    // The native Open dialog: title, patterns ("*.png"), filter description,
    // several files allowed; the chosen paths joined by "|", empty when
    // cancelled. Empty hook: no dialog, nothing chosen.
    std::function<std::string(const std::string& title, const std::vector<std::string>& patterns,
                              const std::string& description, bool allowMultiple)>
        openFileDialog;
    // The export actions' Save and Select-folder dialogs: (title, default
    // name, pattern such as "*.png", its description) and (title). Empty, or
    // an empty answer, is a cancelled dialog.
    std::function<std::string(const std::string&, const std::string&, const std::string&, const std::string&)>
        exportSaveDialog;
    std::function<std::string(const std::string&)> exportFolderDialog;
    // The Open, Save and Select-folder dialogs with their remembered folders.
    FileDialogs fileDialogs;

    // Work in progress --------------------------------------------------------
    // A batch that has not finished and is not being cancelled.
    std::function<bool()> isBatchRunning;
    std::function<void()> cancelBatch;
    // A background export that has not finished and is not being cancelled,
    // and the setting of its cancel flag.
    std::function<bool()> isExportRunning;
    std::function<void()> cancelExport;
    std::function<void()> finishProcessing;  // processes every queued texture to the end

    // Projects ----------------------------------------------------------------
    std::function<std::string()> projectSignature;
    // Saves the document as Save Project does (to projectPath when set, else
    // through Save As); true when saved. Empty until projects can be saved,
    // so a "Save" answer saves nothing and the waiting flow stops.
    std::function<bool()> saveDocument;
};
