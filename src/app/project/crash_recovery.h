// Offering back the work of a copy of the program that ended without
// removing its autosave. At start-up the newest orphan this copy can lock is
// offered in the "Unsaved work found" question: "Recover" loads it as this
// copy's dirty document (and takes the autosave over as its own); "Don't
// recover" moves it to a "declined" name in the autosave folder and offers
// the next. An autosave that cannot be moved aside is reported with its path
// and not offered again in this run. User-interface thread only.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "app/document/open_files.h"
#include "io/file_lock.h"
#include "persist/autosave_files.h"

// Shared by both answers of one question.
struct RecoveryContext {
    OpenContext open;
    std::shared_ptr<AppPaths::FileLock> lock;  // holds the candidate's lock file while the question waits
    std::string path;                          // the candidate's ".quorvel" file
    // Autosaves that could not be moved aside: not offered again this run.
    std::shared_ptr<std::set<std::string>> refused;
};

// Removes the leftovers of copies killed while autosaving
// (Recovery::removeAutosaveLeftovers), then queues the question for the
// newest orphan that can be locked (at most one "recover" question). Always
// false.
bool recoveryPromptAtStart(OpenContext& context);

// Releases the lock and moves the autosave to a declined name; the status
// tells where ("Autosave kept at %s. ...", after `prefix`, a warning when the
// prefix is not empty) or that it could not be moved (a warning with the
// autosave's path; it is not offered again this run).
void keepAutosave(RecoveryContext& recovery, const std::string& prefix);

// The "Recover" answer: reads the autosave and loads its asset; a project
// that cannot be read or an asset that is gone keeps the autosave aside.
void recoverAutosave(RecoveryContext recovery, const AutosaveMeta& meta);

// The "Don't recover" answer: keepAutosave, then the next orphan.
void declineRecovery(RecoveryContext recovery);
