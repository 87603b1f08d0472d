// The open document and everything the windows show or ask about it: the
// status line and the question queue, the textures with their palette
// references, the export choices, the window flags and one-frame requests,
// and the hooks through which projects, exports, batch and the quit flow
// reach the application's loading and processing without depending on it.
// Constructible on its own (no file, window or GPU touched), so tests and
// the batch command can make one. Everything here lives on the
// user-interface thread; background tasks get copies.
//
// Members whose types do not exist yet (the model and its import facts, the
// rig, material rows, baked colours, the live preview's view, load requests)
// join at their place in this order when their owners arrive.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "anim/frame_recipe.h"
#include "app/gpu_texture_cache.h"
#include "app/load_request.h"
#include "app/status_prompts.h"
#include "app/keys.h"
#include "app/texture_gpu.h"
#include "core/retro_preview_settings.h"
#include "doc/texture_entry.h"
#include "io/export_options.h"
#include "persist/app_settings.h"
#include "persist/recent_files.h"
#include "platform/clock.h"
#include "platform/file_dialog.h"
#include "platform/image.h"
#include "app/model_hooks.h"
#include "app/live_preview_view.h"
#include "app/material_rows.h"
#include "models/model.h"
#include "models/model_import_info.h"
#include "models/color_bake.h"

namespace BackgroundExport {
struct Job;
}  // namespace BackgroundExport

// The load progress overlay.
struct ProgressOverlay {
    bool active = false;
    bool modal = true;  // blocks the window and Escape
    std::string text;
    float fraction = -1.0f;  // -1: indeterminate
    double startTime = 0.0;  // shown from 0.25 s after this
    std::function<void()> onCancel;
};

// What the image view is asked to do this frame.
namespace ViewCommand {
constexpr int None = 0;
constexpr int Fit = 1;
constexpr int Zoom100 = 2;
constexpr int Zoom200 = 3;
constexpr int Zoom300 = 4;
constexpr int Zoom400 = 5;
constexpr int ZoomIn = 6;
constexpr int ZoomOut = 7;
}  // namespace ViewCommand

struct AppState {
    StatusMessage status;
    std::function<void(Color)> colorPick;            // a palette tool waits for a colour picked in a view
    std::function<bool(bool redo)> undoInterceptor;  // asked first by Undo/Redo; true stops them
    // Asked first by confirmQuitWhileBusy with the action that continues the
    // quit; false stops the quit (it queued a question of its own).
    std::function<bool(std::function<void()>)> quitInterceptor;
    std::deque<Prompt> prompts;  // first in, first out; the front one is shown

    bool modelLoaded = false;
    std::string currentFilePath;  // the open image or model; empty when none
    std::string documentName;     // its file name without folders and extension
    bool metallicWorkflow = false;
    bool pixelSizeTouched = false;
    std::vector<TextureId> extraMapTextures;  // material maps shown on the model only, in gpuTextures
    std::vector<std::unique_ptr<TextureEntry>> textures;
    int32_t activeTexture = -1;
    int32_t activeMaterialIndex = -1;
    bool documentIsImage = false;
    int32_t activePaletteIndex = -1;
    int32_t generation = 0;      // raised whenever results made for the old document must be dropped
    int32_t documentSerial = 0;  // raised each time the document is unloaded

    std::function<void()> cancelPendingLoad;
    ProgressOverlay progressOverlay;
    std::shared_ptr<nlohmann::json> projectDocument;  // the project file as read, merged back on save
    std::vector<std::function<void()>> afterFrameActions;
    int32_t afterFrameCountdown = 0;

    std::function<std::string()> projectSignature;
    // A batch that has not finished and is not being cancelled.
    std::function<bool()> isBatchRunning;
    std::function<void()> cancelBatch;
    // A background export that has not finished and is not being cancelled,
    // and the setting of its cancel flag. They stand for the export job until
    // the application owns one.
    std::function<bool()> isExportRunning;
    std::function<void()> cancelExport;
    std::function<void()> finishProcessing;  // processes every queued texture to the end
    // Saves the document as Save Project does (to projectPath when set, else
    // through Save As); true when saved. Empty until projects can be saved,
    // so a "Save" answer saves nothing and the waiting flow stops.
    std::function<bool()> saveDocument;

    ExportOptions exportOptions;
    bool colorsBaked = false;
    std::vector<std::function<void()>> afterProcessingActions;

    std::string projectPath;  // the open project file; empty when none
    RecentFiles* recentFilesRef = nullptr;
    bool dirty = false;  // unsaved changes
    std::string cleanSignature;
    bool liveReimport = true;

    bool gifExportOpen = false;
    bool showGifExportRequest = false;
    bool focusSettingsSearch = false;
    std::array<char, 64> settingsSearch{};  // the Settings window's search field, NUL-terminated
    bool shortcutsOpen = false;
    bool captureShortcut = false;
    bool shortcutCaptured = false;
    Key capturedKey = Key::None;
    bool capturedCtrl = false;
    bool capturedShift = false;
    bool histogramOpen = false;
    bool budgetOpen = false;
    bool batchOpen = false;
    bool batchRulesOpen = false;
    bool turntableOpen = false;
    bool imageToolsOpen = false;
    bool paletteEditorRequested = false;
    int32_t imageToolsMode = -1;  // 0 perspective rip, 1 crop and rotate, -1 never asked
    std::function<bool()> toolUndo;
    std::function<bool()> toolRedo;
    bool layoutPending = true;
    bool resetLayoutRequested = false;
    bool layoutIsPhone = false;
    bool quitRequested = false;
    bool reloadRequested = false;
    bool frameModelRequested = false;
    bool autoRotateToggleRequested = false;
    bool focusViewToggleRequested = false;
    bool focusViewActive = false;
    bool skipConfirmOnce = false;  // the next unsaved-changes question passes once
    bool markCleanRequested = false;
    bool lookSheetRequested = false;
    bool restartAutosaveRequested = false;
    std::vector<std::string> batchInputsRequest;
    std::vector<std::string> pendingFramePaths;
    int32_t pendingFrameDelayMs = 100;
    int32_t viewCommand = ViewCommand::None;
    int32_t paletteStep = 0;
    UiPreferences uiPreferences;
    std::string focusWindowRequest;  // "Image###Image" or "3D###3D"; empty when none
    RetroPreviewSettings retroPreview;
    PreviewOptions previewOptions;

    // Document loading --------------------------------------------------------
    // Starts a background load, cancelling a running one (document_load.h).
    std::function<void(AssetLoadRequest)> requestLoad;
    // GPU calls of the document code; tests replace them.
    TextureGpu gpu = TextureGpu::onContext();
    // The GPU copies of the document's textures (and of one being loaded).
    GpuTextureCache gpuTextures;
    // The native Open dialog: title, patterns ("*.png"), filter description,
    // several files allowed; the chosen paths joined by "|", empty when
    // cancelled. Empty hook: no dialog, nothing chosen.
    std::function<std::string(const std::string& title, const std::vector<std::string>& patterns,
                              const std::string& description, bool allowMultiple)>
        openFileDialog;
    ModelHooks modelHooks;  // the open model's bake and density; empty without model support
    // Exports. The running background export (app/background_export.h);
    // empty when none. Its destruction waits for the job's thread.
    std::shared_ptr<BackgroundExport::Job> exportJob;
    // The export actions' Save and Select-folder dialogs: (title, default
    // name, pattern such as "*.png", its description) and (title). Empty, or
    // an empty answer, is a cancelled dialog.
    std::function<std::string(const std::string&, const std::string&, const std::string&, const std::string&)>
        exportSaveDialog;
    std::function<std::string(const std::string&)> exportFolderDialog;
    // The Open, Save and Select-folder dialogs with their remembered folders.
    FileDialogs fileDialogs;
    // The active theme: 0..29 built in, 30 and up the theme file themeFile.
    int32_t themeIndex = 0;
    std::string themeFile;
    // Projects -----------------------------------------------------------------
    // How the open animation's frames were made (sheet or numbered files), so
    // a project can make them again; empty for anything else.
    std::shared_ptr<const FrameRecipe> frameRecipe;
    // Texture elements of the opened project that matched no texture; saved
    // back unchanged so that a model missing a map does not lose its record.
    nlohmann::json keptTextureRecords;
    LivePreviewView livePreviewView;  // the live preview the views show (app/live_preview.h)
    // The open model's materials as the Textures window lists them, and
    // whether it came from glTF/GLB (map slot 1 reads "Metallic").
    std::vector<MaterialRow> materialRows;
    bool modelIsGltf = false;
    // The open model (material images moved into `textures`) and its import
    // facts; empty without a model.
    std::shared_ptr<Models::Model> model;
    Models::ModelImportInfo modelInfo;
    // What the colour bake replaced (app/color_bake_document.h); null when
    // the model is not baked. Dropping it frees the pre-bake meshes.
    std::shared_ptr<ColorBake::Saved> bakeSaved;
};

// The older name of Clock::now, kept while callers move over.
inline double appClockSeconds() { return Clock::now(); }

// The active texture, or null when the index is outside the list or its
// entry is empty.
TextureEntry* activeTextureEntry(AppState& state);

// Opens the folder (or the folder of a file) in the file browser; a failure
// becomes a warning on the status line.
void openInShell(AppState& state, const std::string& path);
