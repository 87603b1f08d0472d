#include "app/application.h"

#include <cstdlib>

#include "app/escape_handling.h"
#include "app/languages.h"
#include "app/themes.h"
#include "app/window_placement.h"
#include "io/app_paths.h"
#include "io/file_types.h"
#include "io/safe_file.h"
#include "platform/clock.h"
#include "platform/frame.h"
#include "platform/input.h"
#include "platform/trace_log.h"
#include "platform/ui_backend.h"
#include "platform/window.h"

const std::string& productTitle() {
    static const std::string title = std::string("Quorvel Mosaicor v") + QUORVEL_VERSION;
    return title;
}

std::string composeWindowTitle(const std::string& projectPath, const std::string& currentFilePath, bool dirty) {
    const std::string& path = projectPath.empty() ? currentFilePath : projectPath;
    if (path.empty()) return productTitle();
    return (dirty ? "*" : "") + displayName(path) + " - " + productTitle();
}

bool shouldWaitForInput(bool throttleOff, double secondsSinceInput, bool busy) {
    return !throttleOff && secondsSinceInput >= 1.0 && !busy;
}

namespace {

// Restores the saved position only when it lies well inside a connected
// monitor, and the maximised state.
void placeWindow(const AppSettings& settings) {
    const WindowPlacement plan = planWindowPlacement(settings, Window::monitors());
    if (plan.move) Window::setPosition(plan.x, plan.y);
    if (plan.maximize) Window::maximize();
}

}  // namespace

bool Application::init() {
    state.recentFilesRef = &recentFiles;
    settings = loadAppSettings(appSettingsPath());
    copySettingsToState(settings, state);
    windowWidth = settings.width;
    windowHeight = settings.height;
    if (!Window::open(windowWidth, windowHeight, productTitle())) {
        TraceLog::error("Quorvel could not create its application window.");
        return false;
    }
    Window::setMinSize(960, 540);
    Frame::setTargetFps(60);
    placeWindow(settings);
    const std::filesystem::path& dataDir = AppPaths::userDataDir();
    Frame::setScreenshotFolder(dataDir.empty() ? std::filesystem::path() : dataDir / "screenshots");
    lastWindowTitle = productTitle();

    UiBackend::init();
    if (!dataDir.empty()) {
        imguiIniPath = (dataDir / "imgui.ini").string();
        std::string layout;
        if (readTextFile(imguiIniPath, layout)) UiBackend::loadLayout(layout);
    }
    if (!AppPaths::ensureUserData(AppPaths::assetsDir(), dataDir))
        TraceLog::warning("Could not initialize user data directory: %s", dataDir.c_str());
    Languages::initI18n(state.uiPreferences.language);
    // Seed 0 first, so a saved theme file that cannot be read leaves it.
    Themes::applyBuiltIn(0);
    Themes::applyThemeByIndex(state.themeIndex, state.themeFile, settings.themeIndex, settings.themeCustomFile);
    loadRecentFiles(recentFiles, AppPaths::recentFilesPath());
    // Taken once the window stands where it will: a first run writes no
    // settings.json until something changes.
    lastSettingsText = settingsBaseline(settings, state, windowState());
    lastSettingsCheck = Clock::now();
    return true;
}

WindowState Application::windowState() const {
    WindowState window;
    window.borderlessFullscreen = Window::isBorderlessFullscreen();
    window.maximized = Window::isMaximized();
    Window::getSize(window.width, window.height);
    Window::getPosition(window.x, window.y);
    return window;
}

void Application::update() {
    // The document, palette and processing steps join here as they are
    // built, in the order the frame needs them.
    saveSettingsIfChanged(settings, lastSettingsText, lastSettingsCheck, state, windowState(), appSettingsPath(),
                          false);
}

void Application::frame() {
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
    Languages::applyPendingLanguage(state);
    clearColor = Themes::accentPalette().clearColor;
    Frame::begin(clearColor);
    UiBackend::newFrame();
    handleEscape();
    if (ui.draw) ui.draw(*this);
    UiBackend::render();
    saveLayoutIfWanted();
    Frame::end();
}

void Application::shutdown() {
    saveSettingsIfChanged(settings, lastSettingsText, lastSettingsCheck, state, windowState(), appSettingsPath(),
                          true);
    if (ui.shutdown) ui.shutdown(*this);
    if (UiBackend::isActive() && !imguiIniPath.empty()) {
        std::string layout = UiBackend::saveLayout();
        std::string old;
        if (!readTextFile(imguiIniPath, old) || old != layout) saveTextFile(imguiIniPath, layout);
    }
    UiBackend::shutdown();
    Window::close();
}

void Application::idleThrottle() {
    if (firstFrame) throttleOff = std::getenv("QUORVEL_EXIT_AFTER_FRAMES") != nullptr;
    if (throttleOff) return;
    const double now = Clock::now();
    if (Input::anyInputThisFrame()) lastInputTime = now;
    const bool busy = ui.busy && ui.busy(*this);
    if (!shouldWaitForInput(throttleOff, now - lastInputTime, busy)) return;
    Input::waitEvents(0.25);
    // An early return means something happened.
    if (Clock::now() - now < 0.225) lastInputTime = Clock::now();
}

void Application::updateWindowTitle() {
    // Project and file paths arrive with document loading; until then the
    // product title stands alone.
    std::string title = composeWindowTitle({}, {}, state.dirty);
    if (title == lastWindowTitle) return;
    Window::setTitle(title);
    lastWindowTitle = std::move(title);
}

void Application::handleEscape() {
    EscapeInputs in;
    in.escapePressed = Input::escapePressed();
    if (!in.escapePressed) return;
    in.textInputWanted = UiBackend::wantsTextInput();
    in.promptQueued = !state.prompts.empty();
    const UiBackend::PopupFacts popups = UiBackend::popupFacts();
    in.modalPopupOpen = popups.modalOpen;
    in.anyPopupOpen = popups.anyOpen;
    const EscapeStep step = decideEscape(in);
    if (step == EscapeStep::None || step == EscapeStep::EndCapture) return;
    UiBackend::hideNavCursor();
    if (step == EscapeStep::CloseModalPopups) UiBackend::closeTopModalPopup();
    // Shortcuts window and settings search arrive with their windows.
}

void Application::saveLayoutIfWanted() {
    if (!UiBackend::wantsLayoutSave()) return;
    std::string layout = UiBackend::saveLayout();
    if (!imguiIniPath.empty()) saveTextFile(imguiIniPath, layout);
}
