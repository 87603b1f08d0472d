// The windows' flags that last between frames (which windows are open, the
// Settings search, a shortcut capture) and the one-frame requests that
// commands leave for the frame to serve (reload, quit, a view command, a
// window to focus). Plain records in AppState, user-interface thread only.
// A tool window keeps its own state in its own record (src/tools/<window>/);
// only whether it is open lives here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/state/keys.h"

struct AppState;

// The Image Tools window's tabs.
enum class ImageToolsTab : int32_t { PerspectiveRip = 0, CropAndRotate = 1 };

// What the image view is asked to do this frame.
enum class ViewCommand : int32_t { None = 0, Fit, Zoom100, Zoom200, Zoom300, Zoom400, ZoomIn, ZoomOut };

struct WindowFlags {
    bool gifExportOpen = false;
    bool shortcutsOpen = false;
    bool histogramOpen = false;
    bool budgetOpen = false;
    bool batchOpen = false;
    bool batchRulesOpen = false;
    bool turntableOpen = false;
    bool imageToolsOpen = false;
    std::optional<ImageToolsTab> imageToolsMode;  // the tab asked for, once
    bool layoutIsPhone = false;
    bool focusViewActive = false;
    std::array<char, 64> settingsSearch{};  // the Settings window's search field, NUL-terminated
    // The Shortcuts window's key capture.
    bool captureShortcut = false;
    bool shortcutCaptured = false;
    Key capturedKey = Key::None;
    bool capturedCtrl = false;
    bool capturedShift = false;
};

struct WindowRequests {
    bool showGifExportRequest = false;
    bool focusSettingsSearch = false;
    bool paletteEditorRequested = false;
    bool layoutPending = true;
    bool resetLayoutRequested = false;
    bool quitRequested = false;
    bool reloadRequested = false;
    bool frameModelRequested = false;
    bool autoRotateToggleRequested = false;
    bool focusViewToggleRequested = false;
    bool skipConfirmOnce = false;  // the next unsaved-changes question passes once
    bool markCleanRequested = false;
    bool lookSheetRequested = false;
    bool restartAutosaveRequested = false;
    std::vector<std::string> batchInputsRequest;
    std::vector<std::string> pendingFramePaths;
    int32_t pendingFrameDelayMs = 100;
    ViewCommand viewCommand = ViewCommand::None;
    int32_t paletteStep = 0;
    std::string focusWindowRequest;  // "Image###Image" or "3D###3D"; empty when none
};

