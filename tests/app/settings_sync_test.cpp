#include "app/state/app_state.h"
#include "app/settings/settings_sync.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "io/safe_file.h"
#include "platform/clock.h"
#include "platform/process_state.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using TestSupport::readBytes;
using TestSupport::LogCapture;
using TestSupport::TempFolder;
using TestSupport::writeBytes;

namespace {

const WindowState placedWindow{false, false, 1280, 720, 40, 30};

// Settings as this version writes them with `placedWindow`: the layout
// version is current and the window record is the window's.
AppSettings writtenSettings() {
    AppSettings s = initAppSettings();
    s.layoutVersion = currentLayoutVersion;
    s.width = placedWindow.width;
    s.height = placedWindow.height;
    s.hasPosition = true;
    s.x = placedWindow.x;
    s.y = placedWindow.y;
    return s;
}

// Each row changes one setting away from its default; copying it into a
// fresh state must show up in the named member, and rebuilding a default
// record from that state must give the same text again. A field left out
// in either direction, or sent to the wrong member, fails its own row.
TEST(SettingsSync, EachFieldCopiesAndRebuilds) {
    struct Case {
        const char* name;
        std::function<void(AppSettings&)> set;
        std::function<bool(const AppState&)> seen;
    };
    const Case cases[] = {
        {"layoutIsPhone", [](AppSettings& s) { s.layoutIsPhone = true; },
         [](const AppState& st) { return st.windows.layoutIsPhone; }},
        {"liveReimport", [](AppSettings& s) { s.liveReimport = false; },
         [](const AppState& st) { return !st.liveReimport; }},
        {"panels histogram", [](AppSettings& s) { s.histogram = true; },
         [](const AppState& st) { return st.windows.histogramOpen && !st.windows.budgetOpen && !st.windows.gifExportOpen; }},
        {"panels budget", [](AppSettings& s) { s.budget = true; },
         [](const AppState& st) { return st.windows.budgetOpen && !st.windows.histogramOpen && !st.windows.gifExportOpen; }},
        {"panels gifExport", [](AppSettings& s) { s.gifExport = true; },
         [](const AppState& st) { return st.windows.gifExportOpen && !st.windows.histogramOpen && !st.windows.budgetOpen; }},
        {"preview splitView", [](AppSettings& s) { s.preview.splitView = false; },
         [](const AppState& st) { return !st.previewOptions.splitView; }},
        {"preview pixelGrid", [](AppSettings& s) { s.preview.pixelGrid = true; },
         [](const AppState& st) { return st.previewOptions.pixelGrid; }},
        {"preview maskOverlay", [](AppSettings& s) { s.preview.maskOverlay = true; },
         [](const AppState& st) { return st.previewOptions.maskOverlay; }},
        {"preview tile", [](AppSettings& s) { s.preview.tile = true; },
         [](const AppState& st) { return st.previewOptions.tile; }},
        {"preview tileCount", [](AppSettings& s) { s.preview.tileCount = 3; },
         [](const AppState& st) { return st.previewOptions.tileCount == 3; }},
        {"preview fit", [](AppSettings& s) { s.preview.fit = false; },
         [](const AppState& st) { return !st.previewOptions.fit; }},
        {"preview zoom", [](AppSettings& s) { s.preview.zoom = 2.5f; },
         [](const AppState& st) { return st.previewOptions.zoom == 2.5f; }},
        {"preview background", [](AppSettings& s) { s.preview.background = PreviewBackground::Checker; },
         [](const AppState& st) { return st.previewOptions.background == PreviewBackground::Checker; }},
        {"ui scale", [](AppSettings& s) { s.uiPreferences.scale = 1.25f; },
         [](const AppState& st) { return st.uiPreferences.scale == 1.25f; }},
        {"ui orbitSensitivity", [](AppSettings& s) { s.uiPreferences.orbitSensitivity = 2.0f; },
         [](const AppState& st) { return st.uiPreferences.orbitSensitivity == 2.0f; }},
        {"ui panSpeed", [](AppSettings& s) { s.uiPreferences.panSpeed = 0.5f; },
         [](const AppState& st) { return st.uiPreferences.panSpeed == 0.5f; }},
        {"ui section size", [](AppSettings& s) { s.uiPreferences.sections[ChoiceTable::index(UiSection::Size)] = false; },
         [](const AppState& st) { return !st.uiPreferences.sections[ChoiceTable::index(UiSection::Size)]; }},
        {"ui section advanced", [](AppSettings& s) { s.uiPreferences.sections[ChoiceTable::index(UiSection::Advanced)] = true; },
         [](const AppState& st) { return st.uiPreferences.sections[ChoiceTable::index(UiSection::Advanced)]; }},
        {"ui favoritePalettes", [](AppSettings& s) { s.uiPreferences.favoritePalettes = {"pico-8", "user:7"}; },
         [](const AppState& st) {
             return st.uiPreferences.favoritePalettes == std::vector<std::string>{"pico-8", "user:7"};
         }},
        {"ui language", [](AppSettings& s) { s.uiPreferences.language = "de"; },
         [](const AppState& st) { return st.uiPreferences.language == "de"; }},
        {"export scale", [](AppSettings& s) { s.exportOptions.scale = 4; },
         [](const AppState& st) { return st.exportOptions.scale == 4; }},
        {"export profile", [](AppSettings& s) { s.exportOptions.profile = EngineLayoutId::Godot; },
         [](const AppState& st) { return st.exportOptions.profile == EngineLayoutId::Godot; }},
        {"export size source", [](AppSettings& s) { s.exportOptions.size = ExportSize::Source; },
         [](const AppState& st) { return st.exportOptions.size == ExportSize::Source; }},
        {"export format", [](AppSettings& s) { s.exportOptions.format = ExportFormat::Aseprite; },
         [](const AppState& st) { return st.exportOptions.format == ExportFormat::Aseprite; }},
        {"export paletteFile", [](AppSettings& s) { s.exportOptions.paletteFile = PaletteFileKind::Hex; },
         [](const AppState& st) { return st.exportOptions.paletteFile == PaletteFileKind::Hex; }},
        {"export nameTemplate", [](AppSettings& s) { s.exportOptions.nameTemplate = "{name}_px"; },
         [](const AppState& st) { return st.exportOptions.nameTemplate == "{name}_px"; }},
        {"export atlasPadding", [](AppSettings& s) { s.exportOptions.atlasPadding = 0; },
         [](const AppState& st) { return st.exportOptions.atlasPadding == 0; }},
        {"export atlasExtrude", [](AppSettings& s) { s.exportOptions.atlasExtrude = 8; },
         [](const AppState& st) { return st.exportOptions.atlasExtrude == 8; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppSettings read = writtenSettings();
        c.set(read);
        ASSERT_NE(appSettingsText(read), appSettingsText(writtenSettings()));  // the row changes something

        AppState state;
        copySettingsToState(read, state);
        EXPECT_TRUE(c.seen(state));

        AppSettings rebuilt = initAppSettings();
        rebuildSettings(rebuilt, state, placedWindow);
        EXPECT_EQ(appSettingsText(rebuilt), appSettingsText(read));
    }
}

// The state's own defaults are the settings file's defaults.
TEST(SettingsSync, FreshStateRebuildsTheDefaults) {
    AppSettings rebuilt = initAppSettings();
    rebuildSettings(rebuilt, AppState{}, placedWindow);
    EXPECT_EQ(appSettingsText(rebuilt), appSettingsText(writtenSettings()));
}

TEST(SettingsSync, RebuildKeepsWhatTheStateDoesNotOwn) {
    AppSettings settings = initAppSettings();
    settings.layoutVersion = 1;
    settings.shortcuts = {{"Undo", "Ctrl+Y"}, {"No such action", "F9"}};
    settings.document = nlohmann::json::parse(R"({"window": {"foo": 1}, "extra": [1, 2]})");
    const AppSettings asRead = settings;

    AppState state;
    state.exportOptions.scale = 8;
    state.theme.index = 3;
    state.theme.file = "/themes/dusk.json";
    rebuildSettings(settings, state, placedWindow);
    EXPECT_EQ(settings.layoutVersion, currentLayoutVersion);
    EXPECT_EQ(settings.exportOptions.scale, 8);
    EXPECT_EQ(settings.shortcuts, asRead.shortcuts);
    EXPECT_EQ(settings.themeIndex, 3);
    EXPECT_EQ(settings.themeCustomFile, "/themes/dusk.json");
    EXPECT_EQ(settings.document, asRead.document);
    const std::string text = appSettingsText(settings);
    EXPECT_NE(text.find("\"foo\": 1"), std::string::npos);
    EXPECT_NE(text.find("\"extra\""), std::string::npos);
}

// The dialogs' remembered folder is read at start-up and written back from
// where the dialogs keep it.
TEST(SettingsSync, DialogFolderTravelsThroughTheState) {
    AppSettings settings = initAppSettings();
    settings.foldersLast = "/home/me/pictures";
    AppState state;
    copySettingsToState(settings, state);
    EXPECT_EQ(state.services.fileDialogs.lastDialogFolder, "/home/me/pictures");
    state.services.fileDialogs.lastDialogFolder = "/home/me/exports";
    rebuildSettings(settings, state, placedWindow);
    EXPECT_EQ(settings.foldersLast, "/home/me/exports");
}

TEST(SettingsSync, WindowRecordRules) {
    struct Record {
        int width, height;
        bool hasPosition;
        int x, y;
        bool maximized;
    };
    struct Case {
        const char* name;
        Record before;
        WindowState window;
        Record after;
    };
    const Record saved{1200, 700, true, 10, 20, false};
    const Case cases[] = {
        {"first placement", {1600, 900, false, 0, 0, false}, {false, false, 1600, 900, 160, 90},
         {1600, 900, true, 160, 90, false}},
        {"moved and resized", saved, {false, false, 1000, 600, -30, 5}, {1000, 600, true, -30, 5, false}},
        // A maximised window keeps the size and position to restore to.
        {"maximised", saved, {false, true, 1920, 1080, 0, 0}, {1200, 700, true, 10, 20, true}},
        {"restored from maximised", {1200, 700, true, 10, 20, true}, {false, false, 1200, 700, 10, 20}, saved},
        // Borderless full screen changes nothing of the record, not even the
        // maximised flag.
        {"borderless", saved, {true, false, 1920, 1080, 0, 0}, saved},
        {"borderless over a maximised record", {1200, 700, true, 10, 20, true}, {true, true, 1920, 1080, 0, 0},
         {1200, 700, true, 10, 20, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppSettings s = initAppSettings();
        s.width = c.before.width;
        s.height = c.before.height;
        s.hasPosition = c.before.hasPosition;
        s.x = c.before.x;
        s.y = c.before.y;
        s.maximized = c.before.maximized;
        rebuildSettings(s, AppState{}, c.window);
        EXPECT_EQ(s.width, c.after.width);
        EXPECT_EQ(s.height, c.after.height);
        EXPECT_EQ(s.hasPosition, c.after.hasPosition);
        EXPECT_EQ(s.x, c.after.x);
        EXPECT_EQ(s.y, c.after.y);
        EXPECT_EQ(s.maximized, c.after.maximized);
    }
}

// Counts the settings writes that reach the disk (each makes one temporary
// file) and fails them while `failing` is set.
struct WriteWatch {
    int writes = 0;
    bool failing = false;
    ProcessState::Scoped<SafeFileFaults::Hook> scope{
        SafeFileFaults::setHook, [this](SafeFileFaults::Step step, const fs::path&) {
            if (step == SafeFileFaults::Step::CreateTemp && !failing) ++writes;
            return failing && step == SafeFileFaults::Step::Replace;
        }};
};

// A start-up as the application runs it: settings read (or not), copied
// into the state, the baseline taken with the window placed.
struct Session {
    std::string path;
    AppSettings settings;
    AppState state;
    WindowState window = placedWindow;
    SettingsChecks checks;

    explicit Session(std::string settingsPath) : path(std::move(settingsPath)) {
        settings = loadAppSettings(path);
        copySettingsToState(settings, state);
        checks.lastText = settingsBaseline(settings, state, window);
    }
    SettingsSave check(bool force = false) {
        return saveSettingsIfChanged(settings, checks, state, window, path, force);
    }
};

TEST(SettingsSync, FirstRunWritesNothingUntilAChange) {
    TempFolder folder;
    const fs::path path = folder / "settings.json";
    Clock::ScopedFake clock(0.0);
    WriteWatch watch;
    Session session(path.string());
    clock.set(5.0);
    EXPECT_EQ(session.check(), SettingsSave::Unchanged);
    EXPECT_EQ(session.check(true), SettingsSave::Unchanged);
    EXPECT_FALSE(fs::exists(path));

    // A window the user moves is a change.
    clock.set(7.0);
    session.window.x = 300;
    EXPECT_EQ(session.check(), SettingsSave::Written);
    EXPECT_EQ(watch.writes, 1);
    const std::string written = readBytes(path);
    EXPECT_EQ(written, session.checks.lastText);
    EXPECT_NE(written.find("\"x\": 300"), std::string::npos);
    EXPECT_NE(written.find("\"layoutVersion\": 2"), std::string::npos);

    // The next run reads that file, puts the window back where it was and,
    // unchanged, leaves the file as it is.
    Session second(path.string());
    second.window = session.window;
    clock.set(20.0);
    EXPECT_EQ(second.check(), SettingsSave::Unchanged);
    EXPECT_EQ(second.check(true), SettingsSave::Unchanged);
    EXPECT_EQ(watch.writes, 1);
    EXPECT_EQ(readBytes(path), written);
}

// A file that differs from what this version writes is rewritten at the
// first check, keeping the keys this version does not know; one that does
// not is left alone.
TEST(SettingsSync, ReadFileIsTheBaseline) {
    struct Case {
        const char* name;
        std::string file;
        bool written;
    };
    const Case cases[] = {
        {"old layout version", R"({"ui": {"layoutVersion": 1}, "window": {"width": 1280, "height": 720}})", true},
        {"unknown keys", R"({"future": {"a": 1}, "window": {"foo": true}})", true},
        {"not an object", "[1, 2]", true},
        {"this version's own text", appSettingsText(writtenSettings()), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path path = folder / "settings.json";
        writeBytes(path, c.file);
        Clock::ScopedFake clock(0.0);
        Session session(path.string());
        clock.set(1.0);
        EXPECT_EQ(session.check(), c.written ? SettingsSave::Written : SettingsSave::Unchanged);
        const std::string text = readBytes(path);
        if (!c.written) EXPECT_EQ(text, c.file);
        EXPECT_NE(text.find("\"layoutVersion\": 2"), std::string::npos);
        if (c.file.find("future") != std::string::npos) {
            EXPECT_NE(text.find("\"future\""), std::string::npos);
            EXPECT_NE(text.find("\"foo\": true"), std::string::npos);
        }
    }
}

// One session's checks in order, each at its time on the fake clock.
TEST(SettingsSync, ChecksAtMostOnceASecond) {
    struct Step {
        const char* name;
        double time;
        std::function<void(AppState&, WindowState&)> change;
        bool force;
        SettingsSave result;
        int writes;  // so far
    };
    const auto none = [](AppState&, WindowState&) {};
    const Step steps[] = {
        {"within the first second", 0.999, none, false, SettingsSave::NotDue, 0},
        {"a second after the start", 1.0, none, false, SettingsSave::Unchanged, 0},
        {"a change not yet due", 1.5, [](AppState& s, WindowState&) { s.exportOptions.scale = 2; }, false,
         SettingsSave::NotDue, 0},
        {"the change at the next check", 2.0, none, false, SettingsSave::Written, 1},
        {"a change", 2.3, [](AppState& s, WindowState&) { s.exportOptions.scale = 4; }, false, SettingsSave::NotDue, 1},
        {"and its undo within the second", 2.6, [](AppState& s, WindowState&) { s.exportOptions.scale = 2; }, false,
         SettingsSave::NotDue, 1},
        {"write nothing", 3.0, none, false, SettingsSave::Unchanged, 1},
        // Moving the window and quitting at once.
        {"forced right after a check", 3.1, [](AppState&, WindowState& w) { w.y = 400; }, true,
         SettingsSave::Written, 2},
        {"a forced check counts as a check", 3.9, [](AppState& s, WindowState&) { s.liveReimport = false; }, false,
         SettingsSave::NotDue, 2},
        {"forced without a change", 4.0, [](AppState& s, WindowState&) { s.liveReimport = true; }, true,
         SettingsSave::Unchanged, 2},
    };
    TempFolder folder;
    const fs::path path = folder / "settings.json";
    Clock::ScopedFake clock(0.0);
    WriteWatch watch;
    Session session(path.string());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        clock.set(step.time);
        step.change(session.state, session.window);
        EXPECT_EQ(session.check(step.force), step.result);
        EXPECT_EQ(watch.writes, step.writes);
        if (step.result != SettingsSave::NotDue) {
            EXPECT_EQ(session.checks.lastCheck, step.time);
        }
        if (step.writes > 0) EXPECT_EQ(readBytes(path), session.checks.lastText);
    }
}

// Two copies on one user-data folder: each writes only what it changed, so
// neither wipes out the other's change, whichever writes last.
TEST(SettingsSync, TwoCopiesKeepEachOthersChanges) {
    TempFolder folder;
    const fs::path path = folder / "settings.json";
    Clock::ScopedFake clock(0.0);
    Session a(path.string());
    Session b(path.string());
    clock.set(1.0);
    a.state.previewOptions.pixelGrid = true;
    EXPECT_EQ(a.check(), SettingsSave::Written);
    b.state.previewOptions.tile = true;
    EXPECT_EQ(b.check(), SettingsSave::Written);
    clock.set(2.0);
    a.state.exportOptions.scale = 4;
    EXPECT_EQ(a.check(), SettingsSave::Written);
    EXPECT_EQ(b.check(true), SettingsSave::Unchanged);  // B's shutdown: nothing of its own changed since

    const AppSettings onDisk = loadAppSettings(path.string());
    EXPECT_TRUE(onDisk.preview.pixelGrid);
    EXPECT_TRUE(onDisk.preview.tile);
    EXPECT_EQ(onDisk.exportOptions.scale, 4);
}

TEST(SettingsSync, FailedWriteIsRetried) {
    TempFolder folder;
    const fs::path path = folder / "settings.json";
    writeBytes(path, "{}");
    Clock::ScopedFake clock(0.0);
    WriteWatch watch;
    Session session(path.string());
    const std::string baseline = session.checks.lastText;

    const std::string failed = "WARNING: Failed to save settings: " + path.string();
    LogCapture log;
    watch.failing = true;
    clock.set(1.0);
    session.state.exportOptions.format = ExportFormat::IndexedPng;
    EXPECT_EQ(session.check(), SettingsSave::Failed);
    EXPECT_EQ(session.checks.lastText, baseline);
    EXPECT_EQ(readBytes(path), "{}");
    // No temporary file left; the lock file stays, as lock files do.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"settings.json", "settings.json.lock"}));
    EXPECT_TRUE(session.state.status.text.empty());
    EXPECT_TRUE(session.state.prompts.empty());
    EXPECT_EQ(log.count(failed), 1);

    clock.set(1.5);
    EXPECT_EQ(session.check(), SettingsSave::NotDue);
    // Retried every second, told once, and at shutdown no more.
    clock.set(2.0);
    EXPECT_EQ(session.check(), SettingsSave::Failed);
    EXPECT_EQ(session.check(true), SettingsSave::Failed);
    EXPECT_EQ(log.count(failed), 1);

    watch.failing = false;
    clock.set(3.0);
    EXPECT_EQ(session.check(), SettingsSave::Written);
    // What changed went into the file as it stood ("{}"); read back, the file
    // is this copy's record.
    EXPECT_EQ(appSettingsText(loadAppSettings(path.string())), session.checks.lastText);
    EXPECT_NE(readBytes(path).find("\"format\": \"indexed-png\""), std::string::npos);

    // After a write that worked, the next failure is told again.
    watch.failing = true;
    clock.set(4.0);
    session.state.exportOptions.format = ExportFormat::Png;
    EXPECT_EQ(session.check(), SettingsSave::Failed);
    EXPECT_EQ(log.count(failed), 2);
}

// A lock file that cannot be made (its folder gone, read-only) stays so: the
// lock's own warning came every second, and the cause was not in the line
// that is told once. A cause without words of our own (a lock file that is a
// link to itself) was then left out: the system's words and the lock file
// name it.
TEST(SettingsSync, ALockThatCannotBeMadeIsToldOnceWithItsCause) {
    struct Case {
        const char* name;
        bool fileForFolder;  // "data" a file: the lock's folder is not one
        bool lockLinksToItself;
        std::string cause;  // in the line, after the settings file
    };
    const Case cases[] = {
        {"a file where the folder should be", true, false, "its folder is missing"},
        {"a lock that links to itself", false, true, "LOCK: Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path path = folder / "data" / "settings.json";
        const fs::path lock = folder / "data" / "settings.json.lock";
        if (c.fileForFolder) writeBytes(folder / "data", "a file where the folder should be");
        if (c.lockLinksToItself) {
            fs::create_directories(folder / "data");
            fs::create_symlink(lock.filename(), lock);
        }
        Clock::ScopedFake clock(0.0);
        Session session(path.string());
        LogCapture log;
        for (int second = 1; second <= 3; ++second) {
            clock.set(double(second));
            session.state.exportOptions.scale = 1 << second;
            EXPECT_EQ(session.check(), SettingsSave::Failed);
        }
        std::string cause = c.cause;
        if (const size_t at = cause.find("LOCK"); at != std::string::npos) cause.replace(at, 4, lock.string());
        EXPECT_EQ(log.count("WARNING: Failed to save settings: " + path.string() + " (" + cause + ")"), 1);
        EXPECT_EQ(log.count("WARNING:"), 1);
    }
}

}  // namespace
