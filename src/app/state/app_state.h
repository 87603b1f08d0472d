// The application around the open document: the document itself
// (doc/document.h), the status line and the question queue, the export
// choices and the window preferences, the windows' flags and one-frame
// requests (app/state/window_requests.h), the services through which projects,
// exports, batch and the quit flow reach loading, dialogs and the GPU
// (app/state/app_services.h), and the work waiting for the next frame or for
// processing to finish. Constructible on its own (no file, window or GPU
// touched), so tests and the batch command can make one. Everything here
// lives on the user-interface thread; background tasks get copies.
// Functions that need only a part take that part (Document&, WindowRequests&).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/state/active_theme.h"
#include "app/state/app_services.h"
#include "app/state/document_settings_refs.h"
#include "app/state/export_refs.h"
#include "app/state/focused_tool.h"
#include "app/state/live_preview_view.h"
#include "app/state/progress_overlay.h"
#include "app/state/status_prompts.h"
#include "app/state/texture_edit_refs.h"
#include "app/state/window_requests.h"
#include "core/retro_preview_settings.h"
#include "doc/document.h"
#include "io/export_options.h"
#include "persist/app_settings.h"
#include "persist/open_project_file.h"
#include "persist/recent_files.h"
#include "platform/clock.h"
#include "platform/image.h"

namespace BackgroundExport {
struct Job;
}  // namespace BackgroundExport

struct AppState {
    Document document;
    ProjectSerializer::OpenProjectFile projectFile;  // as read for the open document; empty without a project
    WindowFlags windows;
    WindowRequests requests;
    AppServices services;

    StatusLine status;
    PromptQueue prompts;  // first in, first out; the front one is shown
    FocusedTool focusedTool;  // the tool window asked first by Undo/Redo, a colour pick and quit

    int32_t activePaletteIndex = -1;
    ProgressOverlay progressOverlay;
    std::vector<std::function<void()>> afterFrameActions;
    int32_t afterFrameCountdown = 0;
    std::vector<std::function<void()>> afterProcessingActions;

    ExportOptions exportOptions;
    RecentFiles* recentFilesRef = nullptr;
    bool liveReimport = true;
    UiPreferences uiPreferences;
    RetroPreviewSettings retroPreview;
    PreviewOptions previewOptions;
    ActiveTheme theme;

    // The running background export (app/jobs/background_export.h); empty
    // when none. Its destruction waits for the job's thread.
    std::shared_ptr<BackgroundExport::Job> exportJob;
    LivePreviewView livePreviewView;  // the live preview the views show (app/jobs/live_preview.h)
};

// The application's three places of the document-wide settings.
inline DocumentSettingsRefs documentSettingsRefs(AppState& state) {
    return {state.exportOptions, state.retroPreview, state.liveReimport};
}

// The application's export group: its document, export options, services,
// running export and status line.
inline ExportRefs exportRefs(AppState& state) {
    return {state.document, state.exportOptions, state.services, state.exportJob, state.status};
}

// The application's places a texture command touches, with the history that
// records it (kept beside the state).
inline TextureEditRefs textureEditRefs(AppState& state, UndoHistory& history) {
    return {state.document, state.activePaletteIndex, state.status, history};
}

// The older name of Clock::now, kept while callers move over.
inline double appClockSeconds() { return Clock::now(); }

// Opens the folder (or the folder of a file) in the file browser; a failure
// becomes a warning on the status line.
void openInShell(StatusLine& status, const std::string& path);
