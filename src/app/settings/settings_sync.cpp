/*
 * Moves settings between the stored AppSettings record and the live AppState. copySettingsToState
 * runs once at start-up, and settingsBaseline gives SettingsChecks the text that the first
 * comparison uses. After that, saveSettingsIfChanged is called again and again: it rebuilds the
 * record from the state and the window, turns it into text and compares that text with the last
 * one written. The file write merges against that earlier text, so only what changed since then
 * reaches the file.
 */
#include "app/settings/settings_sync.h"

#include <utility>

#include "app/state/app_state.h"
#include "io/export_option_fields.h"
#include "io/safe_file.h"
#include "persist/settings_merge.h"
#include "platform/clock.h"

namespace {

// Seconds between two unforced checks.
constexpr double settingsCheckInterval = 1.0;

}  // namespace

void copySettingsToState(const AppSettings& settings, AppState& state) {
    state.windows.layoutIsPhone = settings.layoutIsPhone;
    state.liveReimport = settings.liveReimport;
    state.windows.histogramOpen = settings.histogram;
    state.windows.budgetOpen = settings.budget;
    state.windows.gifExportOpen = settings.gifExport;
    state.previewOptions = settings.preview;
    copyUiPreferences(state.uiPreferences, settings.uiPreferences);
    // Only the export fields that the settings store keeps are copied here, through the same field
    // table that rebuildSettings uses for the reverse copy.
    ExportOptionFields::copyKept(settings.exportOptions, ExportOptionFields::Store::Settings, state.exportOptions);
    state.services.fileDialogs.lastDialogFolder = settings.foldersLast;
}

void rebuildSettings(AppSettings& settings, const AppState& state, const WindowState& window) {
    settings.layoutVersion = currentLayoutVersion;
    settings.layoutIsPhone = state.windows.layoutIsPhone;
    settings.liveReimport = state.liveReimport;
    settings.histogram = state.windows.histogramOpen;
    settings.budget = state.windows.budgetOpen;
    settings.gifExport = state.windows.gifExportOpen;
    settings.preview = state.previewOptions;
    copyUiPreferences(settings.uiPreferences, state.uiPreferences);
    ExportOptionFields::copyKept(state.exportOptions, ExportOptionFields::Store::Settings, settings.exportOptions);
    settings.foldersLast = state.services.fileDialogs.lastDialogFolder;
    settings.themeIndex = state.theme.index;
    settings.themeCustomFile = state.theme.file;
    // Shortcuts and the last folder have no live owner yet: they stay
    // as read, since an empty stand-in would erase them at the first write.

    if (window.borderlessFullscreen) return;
    settings.maximized = window.maximized;
    // While maximised, width, height and position keep their last unmaximised values, so there is
    // a size to restore to.
    if (window.maximized) return;
    settings.width = window.width;
    settings.height = window.height;
    // hasPosition marks x and y as a real corner rather than the zero defaults.
    settings.hasPosition = true;
    settings.x = window.x;
    settings.y = window.y;
}

std::string settingsBaseline(const AppSettings& asRead, const AppState& state, const WindowState& window) {
    // A file that was read is compared as it was read, so any field the rebuild would change makes
    // the text differ and is written at the first due check.
    if (!asRead.document.is_null()) return appSettingsText(asRead);
    AppSettings rebuilt = asRead;
    rebuildSettings(rebuilt, state, window);
    return appSettingsText(rebuilt);
}

SettingsSave saveSettingsIfChanged(AppSettings& settings, SettingsChecks& checks, const AppState& state,
                                   const WindowState& window, const std::string& path, bool force) {
    const double now = Clock::now();
    // Example: with lastCheck at 10.2 and now at 10.9, 0.7 < 1.0 gives NotDue; at 11.3 the check
    // runs.
    if (!force && now - checks.lastCheck < settingsCheckInterval) return SettingsSave::NotDue;
    // The check time is set before the comparison and the write, so a failing write is retried one
    // interval later rather than on every call.
    checks.lastCheck = now;
    rebuildSettings(settings, state, window);
    std::string text = appSettingsText(settings);
    // The texts are compared rather than timestamps, so a change that is undone before the next
    // check writes nothing.
    if (text == checks.lastText) return SettingsSave::Unchanged;
    if (const WriteResult written = SettingsMerge::writeMerged(path, checks.lastText, text); !written) {
        // Retried every second: one line says it, not one a second.
        if (!checks.failureLogged) logWriteFailure("Failed to save settings", path, written);
        checks.failureLogged = true;
        return SettingsSave::Failed;
    }
    checks.failureLogged = false;
    // Only a successful write moves the baseline; after a failure lastText stays, so the next
    // check still sees a difference and tries again.
    checks.lastText = std::move(text);
    return SettingsSave::Written;
}
