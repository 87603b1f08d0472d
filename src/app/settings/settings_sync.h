// Keeping settings.json in step with the live state. Start-up copies the
// settings record into AppState; afterwards the record is rebuilt from the
// state and the window, and the file is written only when the rebuilt text
// differs from the text last written, at most once a second (and once more,
// forced, at shutdown). Settings are compared, not timestamped: a change and
// its undo within a second write nothing.
//
// What the state does not own yet stays in the record as read, so it round-
// trips untouched: the shortcut overrides and the dialogs' last
// folder. User-interface thread only.
#pragma once

#include <string>

#include "persist/app_settings.h"

struct AppState;

// The window as a settings check sees it.
struct WindowState {
    bool borderlessFullscreen = false;
    bool maximized = false;
    int width = 0;
    int height = 0;
    int x = 0;  // outer corner, whole pixels
    int y = 0;
};

// Start-up: the panel flags, preview options, interface preferences and
// export choices of `settings` into `state`.
void copySettingsToState(const AppSettings& settings, AppState& state);

// Rebuilds `settings` in place from `state` and `window`. The layout version
// becomes the current one. In borderless full screen nothing of the window
// record changes; a maximised window sets only "maximized", keeping the size
// and position it had before; otherwise size and position are taken and
// "hasPosition" set.
void rebuildSettings(AppSettings& settings, const AppState& state, const WindowState& window);

// The text later checks compare with, taken once start-up has placed the
// window. When a settings file was read (its document is not null) it is the
// text of the settings as read, so a file that differs from what this
// version writes (an old layout version, say) is rewritten at the first
// check. Without one it is the text of the record rebuilt from the state as
// it stands, so a first run writes nothing until something changes.
std::string settingsBaseline(const AppSettings& asRead, const AppState& state, const WindowState& window);

enum class SettingsSave {
    NotDue,     // less than a second since the last check; nothing done
    Unchanged,  // checked; the text equals the one last written
    Written,
    Failed,     // the write failed; `lastText` kept, so the next check retries
};

// What the checks keep from one to the next; the application owns one.
struct SettingsChecks {
    std::string lastText;        // the text last written (or the start-up baseline)
    double lastCheck = 0.0;      // when the last check ran
    bool failureLogged = false;  // a failed write was logged; cleared by one that works
};

// Unless `force`, returns at once when less than a second has passed since
// `lastCheck`. Otherwise sets `lastCheck` to now, rebuilds `settings`, and
// when its text differs from `lastText` writes what changed since
// `lastText` into the file at `path` (SettingsMerge::writeMerged, so other
// copies' changes stay); `lastText` takes the text only when the write
// succeeded. A failed write logs the warning "Failed to save settings: PATH"
// once, not at every retry: `failureLogged` holds that it was said, until a
// write works again.
SettingsSave saveSettingsIfChanged(AppSettings& settings, SettingsChecks& checks, const AppState& state,
                                   const WindowState& window, const std::string& path, bool force);
