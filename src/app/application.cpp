/*
 * Runs the windowed program from start to shutdown. init wires the state's service hooks to the
 * loading, processing, dialog and project code, reads the settings, opens the window and the UI
 * back end, restores the saved layout and loads the stores, gathering non-fatal problems into one
 * status warning. Each frame waits out idle time, refreshes the title and runs update, which
 * handles dropped files, merges, file watching, shortcuts, polling of background work, autosave
 * and settings saving. It then draws through the UI hooks and serves project requests. The palette
 * library's generation, compared with libraryVersionSeen, decides when palette references get
 * repaired. shutdown waits for every background task before it releases the document and closes
 * the window.
 */
#include "app/application.h"

#include <cstdlib>

#include "app/jobs/background_export.h"
#include "app/input/clipboard_actions.h"
#include "app/project/crash_recovery.h"
#include "app/jobs/deferred_actions.h"
#include "app/document/document_commit.h"
#include "app/input/escape_handling.h"
#include "app/file_reload.h"
#include "app/open_by_type.h"
#include "app/view/imgui_ini.h"
#include "app/settings/languages.h"
#include "app/document/model_hooks_setup.h"
#include "app/document/palette_references.h"
#include "app/project/project_capture.h"
#include "app/project/project_flows.h"
#include "app/screenshot_files.h"
#include "app/shortcut_dispatch.h"
#include "app/input/shortcuts.h"
#include "app/settings/themes.h"
#include "app/view/window_placement.h"
#include "app/state/window_requests.h"
#include "core/blue_noise.h"
#include "gpu/clipboard_image.h"
#include "gpu/frame.h"
#include "gpu/input.h"
#include "gpu/ui_backend.h"
#include "gpu/window.h"
#include "io/app_paths.h"
#include "io/file_types.h"
#include "io/safe_file.h"
#include "io/stale_temp_files.h"
#include "persist/settings_merge.h"
#include "platform/clock.h"
#include "platform/file_dialog.h"
#include "platform/image_decode.h"
#include "platform/text.h"
#include "platform/trace_log.h"

const std::string& productTitle() {
    // Built once on the first call and kept for the rest of the program, so callers may hold the
    // returned reference.
    static const std::string title = std::string("Quorvel Mosaicor v") + QUORVEL_VERSION;
    return title;
}

std::string composeWindowTitle(const std::string& projectPath, const std::string& currentFilePath, bool dirty) {
    // The project path wins. For example, an empty projectPath, a currentFilePath of "a/b.png" and
    // dirty true give "*", then that path's display name, then " - " and the product title.
    const std::string& path = projectPath.empty() ? currentFilePath : projectPath;
    if (path.empty()) return productTitle();
    std::string title = dirty ? "*" : "";
    title += displayName(path);
    title += " - ";
    title += productTitle();
    return title;
}

bool shouldWaitForInput(bool throttleOff, double secondsSinceInput, bool busy) {
    // Example: throttling on (throttleOff false), 1.5 s since the last input and nothing busy
    // gives true; 0.9 s, or any busy work, gives false.
    return !throttleOff && secondsSinceInput >= 1.0 && !busy;
}

namespace {

// Restores the saved position only when it lies well inside a connected
// monitor, and the maximised state.
void placeWindow(const AppSettings& settings) {
    const WindowPlacement plan = planWindowPlacement(settings, Window::monitors());
    // When the plan says not to move, the window stays where the window system opened it.
    if (plan.move) Window::setPosition(plan.x, plan.y);
    if (plan.maximize) Window::maximize();
}

// The icon beside the program, when there is one; a missing file is silent.
void setWindowIcon() {
    const char* path = "assets/icon-256.png";
    // The error_code overload turns a filesystem error into a silent return instead of an
    // exception.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return;
    const DecodedImage icon = decodeImageFile(path);
    // setIcon takes only RGBA8 and warns about anything else.
    if (icon.image.image.data) Window::setIcon(icon.image.image);
}

void addWarning(std::string& warnings, const std::string& warning) {
    // Skips empty warnings and joins the rest with single spaces; "A." then "B." gives "A. B.".
    if (warning.empty()) return;
    if (!warnings.empty()) warnings += ' ';
    warnings += warning;
}

}  // namespace

// Every hook installed here captures this, so the Application must stay at its address for as long
// as the state's services can be called.
bool Application::init() {
    state.services.finishProcessing = [this] {
        // Palette references are repaired first, so that processing runs against the library as it
        // stands now.
        syncPaletteLibraryChanges();
        finishAllProcessing(jobs, state.document, state.activePaletteIndex, state.services, state.status,
                            paletteLibrary);
    };
    state.services.requestLoad = [this](AssetLoadRequest request) {
        startLoad(loads, state.progressOverlay, state.services, state.status, std::move(request));
    };
    state.services.cancelPendingLoad = [this] {
        cancelLoad(loads, state.progressOverlay, state.services, state.status);
    };
    state.recentFilesRef = &recentFiles;
    installDialogHooks();
    BackgroundExport::installHooks(state.exportJob, state.services);
    ModelHooksSetup::install(state.document, state.activePaletteIndex, state.services);
    state.services.projectSignature = [this] {
        return ProjectSerializer::changeSignature(state.document, documentSettingsRefs(state));
    };
    state.services.saveDocument = [this] { return saveCurrentProject(state); };
    std::string warnings;
    addWarning(warnings, SettingsMerge::setAsideUnreadable(appSettingsPath()));
    settings = loadAppSettings(appSettingsPath());
    copySettingsToState(settings, state);
    Shortcuts::applyShortcutOverrides(settings.shortcuts);
    windowWidth = settings.width;
    windowHeight = settings.height;
    // Without a window, init stops here: the UI back end, layout and stores stay unset.
    if (!Window::open(windowWidth, windowHeight, productTitle())) {
        TraceLog::error("Quorvel could not create its application window.");
        return false;
    }
    Window::setMinSize(960, 540);
    Frame::setTargetFps(60);
    placeWindow(settings);
    setWindowIcon();
    const std::filesystem::path& dataDir = AppPaths::userDataDir();
    // Matches the title the window opened with, so updateWindowTitle calls setTitle only once the
    // document title differs.
    lastWindowTitle = productTitle();

    UiBackend::init();
    UiBackend::installMouseButtonForwarding();
    // The setup hook runs once the UI back end exists but before any saved layout is loaded into
    // it.
    if (ui.setup && UiBackend::isActive()) ui.setup(*this);
    if (!dataDir.empty()) {
        imguiIniPath = (dataDir / "imgui.ini").string();
        // A layout of another version is not read: the next save replaces it
        // (readSavedLayout keeps it aside first). Without settings.json (none
        // is written until a setting changes) the layout file is this
        // version's own.
        const bool olderLayout = !settings.document.is_null() && settings.layoutVersion != currentLayoutVersion;
        const SavedLayout saved = readSavedLayout(imguiIniPath, olderLayout);
        addWarning(warnings, saved.message);
        if (olderLayout) UiBackend::loadLayout({});
        else if (saved.use) UiBackend::loadLayout(saved.text);
        // Clearing the path stops both saveLayoutIfWanted and shutdown from ever writing the
        // layout file.
        if (!saved.mayReplace) imguiIniPath.clear();
    }
    // A failure is only logged here; the user-facing warning comes from the directory check
    // further down.
    if (!AppPaths::ensureUserData(AppPaths::assetsDir(), dataDir))
        TraceLog::warning("Could not initialize user data directory: %s", dataDir.c_str());
    // Temporary files of copies that were killed mid-write: many list files
    // are written again only when their list changes.
    if (!dataDir.empty()) StaleTempFiles::removeAllBelow(dataDir);
    // Set up before any tr call below, so the start-up warnings come out in the chosen language.
    Languages::initI18n(state.uiPreferences.language);
    // Seed 0 first, so a saved theme file that cannot be read leaves it.
    Themes::applyBuiltIn(0);
    Themes::applyThemeByIndex(state.theme, settings.themeIndex, settings.themeCustomFile);
    std::error_code folderError;
    // Covers both an empty data path and one that is not a directory; the error_code overload
    // keeps filesystem errors from throwing.
    if (dataDir.empty() || !std::filesystem::is_directory(dataDir, folderError))
        addWarning(warnings, tr("Could not create the user data folder. Presets, palettes and recent files will not be kept."));
    loadRecentFiles(recentFiles, AppPaths::recentFilesPath());
    addWarning(warnings, presetStore.loadPresets(AppPaths::presetsPath()));
    addWarning(warnings, presetStore.loadBatchRules(AppPaths::batchRulesPath()));
    loadBuiltinPalettes(paletteLibrary, "assets/palettes");
    addWarning(warnings, paletteLibrary.loadUserPalettes(AppPaths::userPalettesPath()));
    // Presets are saved only when refreshing changed one of their palette references.
    if (presetStore.refreshPaletteRefs(paletteLibrary)) presetStore.savePresets(AppPaths::presetsPath());
    // Recorded after every palette has loaded, so the first update finds the generation unchanged
    // and repairs nothing.
    libraryVersionSeen = paletteLibrary.generation;
    OpenContext recoveryContext = openContext();
    recoveryPromptAtStart(recoveryContext);
    const char* blueNoisePath = "assets/blue_noise/blue_noise_128.png";
    std::error_code noiseError;
    // The blue-noise image is optional: without the file, jobs.blueNoise stays null.
    if (std::filesystem::is_regular_file(blueNoisePath, noiseError))
        jobs.blueNoise = std::make_shared<const OwnedImage>(loadBlueNoise(blueNoisePath));
    // All start-up problems reach the user together as one warning on the status line.
    if (!warnings.empty()) setStatus(state.status, warnings, StatusKind::Warning);
    // Taken once the window stands where it will: a first run writes no
    // settings.json until something changes.
    settingsChecks.lastText = settingsBaseline(settings, state, windowState());
    // The time the next settings check counts from.
    settingsChecks.lastCheck = Clock::now();
    return true;
}

// Read from the window each call, so it reflects moves and resizes made since the last check.
WindowState Application::windowState() const {
    WindowState window;
    window.borderlessFullscreen = Window::isBorderlessFullscreen();
    window.maximized = Window::isMaximized();
    Window::getSize(window.width, window.height);
    Window::getPosition(window.x, window.y);
    return window;
}

void Application::installDialogHooks() {
    state.services.openFileDialog = [this](const std::string& title, const std::vector<std::string>& patterns,
                                  const std::string& description, bool allowMultiple) {
        // Each wrapper's empty optional becomes an empty string, which the hooks' callers treat as
        // a cancel.
        return openFileDialog(state.services.fileDialogs, title.c_str(), patterns, description.c_str(), allowMultiple)
            .value_or(std::string());
    };
    state.services.exportSaveDialog = [this](const std::string& title, const std::string& defaultName,
                                    const std::string& pattern, const std::string& description) {
        return saveFileDialog(state.services.fileDialogs, title.c_str(), defaultName, {pattern}, description.c_str())
            .value_or(std::string());
    };
    state.services.exportFolderDialog = [this](const std::string& title) {
        // The folder dialog starts in the folder that the file dialogs last remembered.
        return selectFolderDialog(state.services.fileDialogs, title.c_str(),
                                  state.services.fileDialogs.lastDialogFolder)
            .value_or(std::string());
    };
    // A dialog that could not be shown must not pass for a cancel.
    state.services.fileDialogs.reportFailure = [this](const std::string& cause) {
        setStatus(state.status, cause, StatusKind::Error);
    };
}

// Built fresh for each use from the application's members.
OpenContext Application::openContext() {
    return OpenContext{state, lastLoadError, undoHistory, recentFiles, paletteLibrary};
}

void Application::openFile(const std::string& path) {
    OpenContext context = openContext();
    ::openFile(context, path);
}

void Application::syncPaletteLibraryChanges() {
    // Only a generation different from the one last seen triggers repairs, so calling this every
    // frame costs one comparison.
    if (paletteLibrary.generation == libraryVersionSeen) return;
    repairPaletteReferences(state.document, state.activePaletteIndex, paletteLibrary);
    if (presetStore.refreshPaletteRefs(paletteLibrary)) presetStore.savePresets(AppPaths::presetsPath());
    libraryVersionSeen = paletteLibrary.generation;
}

bool Application::busy() const {
    // A pending reload or focus request also counts as busy, so the next frame serves it without
    // waiting for input; idleThrottle never sleeps while any of these holds.
    return loads.pendingLoad || !loads.abandonedLoads.empty() || jobs.currentJob.valid() || !jobs.retiredJobs.empty() ||
           !state.afterFrameActions.empty() || state.requests.reloadRequested ||
           !state.requests.focusWindowRequest.empty() || anyTextureWaitsForProcessing(state.document) ||
           (ui.busy && ui.busy(*this)) || BackgroundExport::isRunning(state.exportJob) ||
           state.livePreviewView.previewBusy;
}

void Application::update() {
    OpenContext context = openContext();
    handleDroppedFiles(context, Input::takeDroppedPaths());
    presetStore.applyPendingMerges();
    paletteLibrary.applyPendingMerge();
    // Runs after the pending merges, so references follow merged palettes within the same frame.
    syncPaletteLibraryChanges();
    FileReload::trackCurrentFile(*this);
    FileReload::watchStep(*this);
    takePendingFramePaths(context);
    ShortcutDispatch::handleShortcuts(*this);
    pollLoad(loads, state.progressOverlay, state.services, state.status);
    ClipboardActions::pollClipboardTasks(context);
    // Polling comes before starting, so a job finished this frame is collected before the next one
    // is started.
    pollProcessingJob(jobs, state.document, state.services, state.status);
    pollRetiredJobs(jobs);
    startProcessingJob(jobs, state.document, state.activePaletteIndex, state.status, paletteLibrary);
    LivePreviews::updateLivePreview(livePreview, state.document, state.livePreviewView, state.services);
    flushDeferredActions(state);
    updateAutosave(autosave, state.document, documentSettingsRefs(state), state.projectFile, state.status,
                   Clock::now());
    // Refreshed before the save check, so changed shortcut bindings count as a settings change.
    settings.shortcuts = Shortcuts::changedShortcuts();
    saveSettingsIfChanged(settings, settingsChecks, state, windowState(), appSettingsPath(), false);
}

void Application::frame() {
    // idleThrottle reads firstFrame to decide throttleOff, which is why the flag is cleared only
    // after this call.
    idleThrottle();
    if (firstFrame) {
        frameLog.openFromEnvironment();
        firstFrame = false;
    }
    const double frameStart = Clock::now();
    // The line is written even when the frame leaves by an exception.
    struct LogLine {
        FrameLog& log;
        double start;
        ~LogLine() { log.write(start, Clock::now()); }
    } logLine{frameLog, frameStart};

    updateWindowTitle();
    update();
    Languages::applyPendingLanguage(state.status);
    // Taken from the theme every frame, so a theme switch changes the background on the next
    // frame.
    clearColor = Themes::accentPalette().clearColor;
    Frame::begin(clearColor);
    UiBackend::newFrame();
    handleEscape();
    if (ui.draw) ui.draw(*this);
    // Runs after the UI hooks have drawn, so flags raised while drawing are served in the same
    // frame.
    serveProjectRequests();
    UiBackend::render();
    saveLayoutIfWanted();
    Frame::end();
    // Checked after Frame::end, once the frame's screenshot, if any, can be taken.
    saveScreenshotIfTaken();
}

void Application::saveScreenshotIfTaken() {
    const OwnedImage shot = Frame::takeScreenshot();
    const std::filesystem::path& dataDir = AppPaths::userDataDir();
    // Without a user data folder, a taken screenshot is dropped silently.
    if (shot.empty() || dataDir.empty()) return;
    const std::filesystem::path folder = dataDir / "screenshots";
    const WrittenFile saved = ScreenshotFiles::save(folder, shot.image);
    if (!saved.result) setStatus(state.status, ScreenshotFiles::failureText(saved, folder), StatusKind::Error);
}

void Application::shutdown() {
    // The export is cancelled and awaited first, then loads, processing jobs, the live preview and
    // clipboard tasks, all before the document is unloaded.
    BackgroundExport::cancelAndWait(state.exportJob);
    // Every task ends before anything it might hand back to is released.
    drainLoads(loads, state.progressOverlay, state.services, state.status);
    waitProcessingJobs(jobs);
    LivePreviews::unloadLivePreview(livePreview, state.livePreviewView, state.services);
    ClipboardActions::waitForTasks();
    ClipboardImage::shutdown();
    settings.shortcuts = Shortcuts::changedShortcuts();
    // The settings are saved while the window still exists, so the window state is read from it.
    saveSettingsIfChanged(settings, settingsChecks, state, windowState(), appSettingsPath(), true);
    removeAutosave();
    if (ui.shutdown) ui.shutdown(*this);
    jobs.blueNoise.reset();
    unloadCurrentAsset(state);
    if (UiBackend::isActive() && !imguiIniPath.empty()) {
        std::string layout = UiBackend::saveLayout();
        std::string old;
        // The panels' arrangement only: the next start lays them out anew.
        if (!readTextFile(imguiIniPath, old) || old != layout) static_cast<void>(saveTextFile(imguiIniPath, layout));
    }
    UiBackend::shutdown();
    Window::close();
}

void Application::idleThrottle() {
    // Read only on the first frame; setting the variable later has no effect.
    if (firstFrame) throttleOff = std::getenv("QUORVEL_EXIT_AFTER_FRAMES") != nullptr;
    const double now = Clock::now();
    if (throttleOff) {
        // Under test the frames never wait for input, but come no faster
        // than a screen shows them: a window test waiting on a file leaves
        // the cores to the work it waits for. Input still wakes at once.
        constexpr double testFramePeriod = 1.0 / 30.0;
        // Example: 10 ms after the last test frame the wait lasts about 23.3 ms, keeping frames
        // near 30 per second.
        if (now - lastTestFrameTime < testFramePeriod) Input::waitEvents(testFramePeriod - (now - lastTestFrameTime));
        lastTestFrameTime = Clock::now();
        return;
    }
    if (Input::anyInputThisFrame()) lastInputTime = now;
    if (!shouldWaitForInput(throttleOff, now - lastInputTime, busy())) return;
    // Sleeps until an event arrives or 0.25 s pass.
    Input::waitEvents(0.25);
    // An early return means something happened.
    if (Clock::now() - now < 0.225) lastInputTime = Clock::now();
}

void Application::updateWindowTitle() {
    std::string title = composeWindowTitle(state.document.projectPath, state.document.filePath, state.document.dirty);
    // Skips setTitle when the title is unchanged, which is most frames.
    if (title == lastWindowTitle) return;
    Window::setTitle(title);
    lastWindowTitle = std::move(title);
}

void Application::handleEscape() {
    EscapeInputs in;
    in.escapePressed = Input::escapePressed();
    // The other facts are gathered only when Escape was pressed; decideEscape picks a single step
    // from them.
    if (!in.escapePressed) return;
    in.textInputWanted = UiBackend::wantsTextInput();
    in.captureShortcut = state.windows.captureShortcut;
    in.promptQueued = !state.prompts.empty();
    in.modalOverlay = state.progressOverlay.active && state.progressOverlay.modal;
    in.shortcutsOpen = state.windows.shortcutsOpen;
    const UiBackend::PopupFacts popups = UiBackend::popupFacts();
    in.modalPopupOpen = popups.modalOpen;
    in.anyPopupOpen = popups.anyOpen;
    const EscapeStep step = decideEscape(in);
    if (step == EscapeStep::None) return;
    // Ending a shortcut capture returns before the navigation cursor is hidden, so nothing else
    // reacts to that press.
    if (step == EscapeStep::EndCapture) {
        state.windows.captureShortcut = false;
        return;
    }
    UiBackend::hideNavCursor();
    if (step == EscapeStep::CloseModalPopups) UiBackend::closeTopModalPopup();
    if (step == EscapeStep::CloseShortcuts) state.windows.shortcutsOpen = false;
    if (step == EscapeStep::ClearSearch) state.windows.settingsSearch.fill('\0');
}

void Application::saveLayoutIfWanted() {
    if (!UiBackend::wantsLayoutSave()) return;
    std::string layout = UiBackend::saveLayout();
    // The panels' arrangement only: a failure costs nothing else.
    if (!imguiIniPath.empty()) static_cast<void>(saveTextFile(imguiIniPath, layout));
}

void Application::serveProjectRequests() {
    if (state.requests.restartAutosaveRequested) {
        // Each flag is cleared before its action, so a request runs once even if the action raises
        // it again.
        state.requests.restartAutosaveRequested = false;
        // The recovered file is watched from its fresh load on, also when
        // it has the path that was open before.
        watch.watchedPath.clear();
        FileReload::trackCurrentFile(*this);
        restartAutosave(autosave, Clock::now());
    }
    if (state.requests.markCleanRequested) {
        state.requests.markCleanRequested = false;
        // With a project open the request is dropped; only a document without a project can be
        // marked clean this way, and its new clean signature makes later change checks see no
        // difference.
        if (state.document.projectPath.empty()) {
            state.document.dirty = false;
            state.document.cleanSignature = ProjectSerializer::changeSignature(state.document,
                                                                               documentSettingsRefs(state));
        }
    }
}
