// Autosave of the open document: while it has unsaved changes, the whole
// project state goes to this process's autosave files (persist/
// autosave_files.h) every 10 s, and only when it changed since the last
// write; a clean or closed document, a save and a normal exit remove them.
// The first write that fails in a run is reported once, as a warning, so
// that work is never left unprotected without the user knowing.
// User-interface thread only.
#pragma once

#include <string>

#include "app/app_state.h"

// True when the autosave is up to date (written now, or unchanged since the
// last write); false when nothing is open or unsaved, the lock is held
// elsewhere, or a write failed (the next tick writes everything again).
bool autosaveTick(AppState& state);

// Drops this process's autosave: signature forgotten, lock released, files
// removed. The base name stays for the next write.
void removeAutosave();

// The application's timing of the ticks.
struct AutosaveSchedule {
    double lastWrite = 0.0;        // when the last tick returned true
    bool mayExist = false;         // an autosave may be on disk
    bool failureReported = false;  // the one warning of this run was shown
};

constexpr double autosaveIntervalSeconds = 10.0;

// Once per update: a tick at most every 10 s while dirty with a file open
// (a failed tick is tried again at the next update), otherwise removal of an
// autosave that may exist.
void updateAutosave(AutosaveSchedule& schedule, AppState& state, double now);

// After a recovery: the restored state's autosave exists and the 10 s
// start again from now.
void restartAutosave(AutosaveSchedule& schedule, double now);
