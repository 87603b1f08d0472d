// The background export runner: one file-writing export at a time on a
// worker thread, so encoding and writing large images never stalls the
// user-interface thread. A caller hands it a job (run on the worker, see
// export/export_job.h) and a completion handler (run later on the
// user-interface thread with the job's Outcome). After 0.3 s the status line
// shows the progress with a "Cancel" action; a cancelled job's handler never
// runs and the files it wrote stay.
//
// The one job lives in AppState::exportJob; start and update take it with
// the rest of the export group (app/state/export_refs.h), the others that
// slot and the records they read or write beside it. Everything here runs on
// the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "app/state/export_refs.h"
#include "export/export_job.h"

struct StatusLine;
struct WindowRequests;

namespace BackgroundExport {

// Reports on the status line; a texture or atlas export that wrote the whole
// document asks in the requests for it to be marked clean.
using DoneHandler = std::function<void(StatusLine&, WindowRequests&, const Outcome&)>;

struct Job {
    std::future<Outcome> result;
    std::shared_ptr<Progress> progress;
    DoneHandler onDone;
    std::string label;  // status text for jobs of fewer than two files
    int total = 1;
    int lastShown = -1;  // the `done` value the status line last showed
    double startTime = 0.0;
    int32_t generationAtStart = 0;
    std::string signatureAtStart;  // empty when the signature hook is not installed
    double refusalTime = -1.0;     // status time of a refusal shown over the progress; -1 none
};

// Starts the job at once on its own thread. False, dropping the job and the
// handler unrun, when an export is already running (refuseWhileRunning) or
// no thread could be started ("Could not start the export. Try again.",
// error). The document's generation and the services' project signature are
// noted for update's mark-clean check.
bool start(ExportRefs exports, std::string label, int total, JobFunction job, DoneHandler onDone);

// What every export action asks before its dialog: while an export runs,
// shows "An export is still running. Try again when it finishes." (warning,
// with the running export's "Cancel" unless it is already stopping) and
// returns true. The progress does not replace that text while it shows; it
// comes back once the text has had its time.
bool refuseWhileRunning(std::shared_ptr<Job>& exportJob, StatusLine& status);

// Once per frame: shows progress, and when the job has finished empties the
// slot, then reports: the cancel text for a cancelled job, otherwise the
// handler runs (it may start another export). A mark-clean request raised
// by the handler is withdrawn when the document generation or the project
// signature changed while the job ran.
void update(ExportRefs exports, WindowRequests& requests);

// The status line's "Cancel": sets the cancel flag and shows "Stopping the export".
void requestCancel(std::shared_ptr<Job>& exportJob, StatusLine& status);

bool isRunning(const std::shared_ptr<Job>& exportJob);
bool isCanceling(const std::shared_ptr<Job>& exportJob);

// Shutdown: cancels a running job and waits for it; no report, no handler.
void cancelAndWait(std::shared_ptr<Job>& exportJob);

// Makes the services' isExportRunning (running and not cancelling) and
// cancelExport (sets the flag without a status text) stand for the runner.
void installHooks(std::shared_ptr<Job>& exportJob, AppServices& services);

}  // namespace BackgroundExport
