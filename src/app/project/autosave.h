// Autosave of the open document: while it has unsaved changes, the whole
// project state goes to this process's autosave files (persist/
// autosave_files.h) every 10 s, and only when it changed since the last
// write; a clean or closed document, a save and a normal exit remove them.
// The state is captured on the user-interface thread and the files are
// written on a worker, one write at a time; removing the autosave waits for
// a write in flight, so nothing is written after it. The first write that
// fails in a run is reported once, as a warning, so that work is never left
// unprotected without the user knowing. Called from the user-interface
// thread only.
#pragma once

#include <optional>
#include <string>

#include "app/state/document_settings_refs.h"
#include "io/safe_file.h"

struct Document;
struct StatusLine;

namespace ProjectSerializer {
struct OpenProjectFile;
}  // namespace ProjectSerializer

// The whole tick at once, waiting for the write: true when the autosave is
// up to date (written now, or unchanged since the last write); false when
// nothing is open or unsaved, the lock is held elsewhere, or a write failed
// (the next tick writes everything again).
bool autosaveTick(const Document& document, DocumentSettingsRefs settings,
                  const ProjectSerializer::OpenProjectFile& projectFile);

enum class AutosaveStart {
    Nothing,   // no file open or nothing unsaved: no write
    UpToDate,  // unchanged since the last write
    Started,   // captured; the worker writes it (takeAutosaveOutcome)
    Failed,    // the lock is held elsewhere: nothing written
};

// The user-interface thread's share of a tick: the signature, the lock and
// a copy of the project record; the two files are written by a worker.
// Waits for a write still in flight first.
AutosaveStart startAutosaveWrite(const Document& document, DocumentSettingsRefs settings,
                                 const ProjectSerializer::OpenProjectFile& projectFile);

// The outcome of the last write started, once, after it finished; empty
// while it runs or when there is nothing to report.
std::optional<WriteResult> takeAutosaveOutcome();
bool autosaveWriting();
// Waits for a write in flight; its outcome is still reported by
// takeAutosaveOutcome.
void waitForAutosaveWrite();

// Drops this process's autosave: a write in flight is waited for, the
// signature forgotten, the lock released and the files removed. The base
// name stays for the next write.
void removeAutosave();

// The application's timing of the ticks.
struct AutosaveSchedule {
    double lastWrite = 0.0;        // when the last successful write was started
    double writeStartedAt = 0.0;   // when the write in flight was started
    bool mayExist = false;         // an autosave may be on disk
    bool failureReported = false;  // the one warning of this run was shown
};

constexpr double autosaveIntervalSeconds = 10.0;

// Once per update: takes a finished write's outcome, then, while no write
// runs, starts one at most every 10 s while dirty with a file open (a failed
// write is tried again at the next update), otherwise removes an autosave
// that may exist.
void updateAutosave(AutosaveSchedule& schedule, const Document& document, DocumentSettingsRefs settings,
                    const ProjectSerializer::OpenProjectFile& projectFile,
                    StatusLine& status, double now);

// After a recovery: the restored state's autosave exists and the 10 s
// start again from now.
void restartAutosave(AutosaveSchedule& schedule, double now);
