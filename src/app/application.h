// The windowed program: its state, start-up, one frame, and shutdown. Owned
// by main, used on the user-interface thread only. The UI drawing lives in a
// layer above this one and is handed in as hooks.
#pragma once

#include <functional>
#include <string>

#include "app/state/app_state.h"
#include "app/project/autosave.h"
#include "app/document/document_load.h"
#include "app/document/file_watch.h"
#include "app/jobs/live_preview.h"
#include "app/document/open_files.h"
#include "app/jobs/processing_jobs.h"
#include "app/settings/settings_sync.h"
#include "doc/undo_history.h"
#include "palettes/palette_library.h"
#include "palettes/preset_store.h"
#include "persist/app_settings.h"
#include "persist/recent_files.h"
#include "platform/frame_log.h"
#include "platform/image.h"

struct Application;

// What the UI layer above does for the application; every member may be empty.
struct UiLayerHooks {
    std::function<void(Application&)> draw;            // all windows, once per frame
    std::function<bool(const Application&)> busy;      // activity that keeps the window awake
    std::function<void(Application&)> shutdown;        // before the UI back end goes
    std::function<void(Application&)> setup;           // the UI layer exists; its layout file is not read yet
};

// "Quorvel Mosaicor v<version>".
const std::string& productTitle();

// The window title for a document: "*" when dirty, the file's name, " - ",
// the product title; the product title alone when neither path is set. The
// project path wins over the current file.
std::string composeWindowTitle(const std::string& projectPath, const std::string& currentFilePath, bool dirty);

// The idle throttle's rule: wait for events when throttling is on, the last
// input is at least a second old and nothing is busy.
bool shouldWaitForInput(bool throttleOff, double secondsSinceInput, bool busy);

struct Application {
    AppState state;
    RecentFiles recentFiles;
    UiLayerHooks ui;
    int windowWidth = 1600;
    int windowHeight = 900;
    Color clearColor{0x13, 0x13, 0x14, 255};  // the default theme's background
    std::string imguiIniPath;
    AppSettings settings;           // settings.json as read, rebuilt at each check
    SettingsChecks settingsChecks;  // what the settings checks keep from one to the next
    double lastInputTime = 0.0;
    double lastTestFrameTime = 0.0;  // when the last frame under test began
    std::string lastWindowTitle;
    bool throttleOff = false;
    bool firstFrame = true;
    FrameLog frameLog;

    // Document, stores and background work -----------------------------------
    std::string lastLoadError;  // the last commit's error text
    PaletteLibrary paletteLibrary;
    UndoHistory undoHistory;
    PresetStore presetStore;
    uint64_t libraryVersionSeen = 0;
    ProcessingJobs jobs;  // also holds the blue-noise image the jobs share
    DocumentLoads loads;
    LivePreview livePreview;
    FileWatch::WatchState watch;  // the open file, reloaded when it changes on disk

    // Opens the window and the UI layer, seeds the user-data folder, loads
    // the stores. False only when there is no window; nothing else is set
    // up then.
    bool init();
    void frame();
    void update();
    // Once, after a successful init: the UI, then the window.
    void shutdown();

    void idleThrottle();
    void updateWindowTitle();
    void handleEscape();
    void saveLayoutIfWanted();
    // After the frame: saves the screenshot F12 took, if any; a failure is
    // said on the status line.
    void saveScreenshotIfTaken();
    // The window as the settings see it.
    WindowState windowState() const;

    // What the open flows reach of the application.
    // The Open and export dialogs through the file-dialog wrappers.
    void installDialogHooks();
    OpenContext openContext();
    // Opens a path by its type, as a single dropped file.
    void openFile(const std::string& path);
    // The palette library changed since last seen: the textures' and
    // presets' palette references follow it.
    void syncPaletteLibraryChanges();
    // Background work or requests that keep the window drawing.
    bool busy() const;

    // Projects and autosave.
    AutosaveSchedule autosave;
    void serveProjectRequests();
};
