/*
 * Runs one export at a time on a worker thread and reports it on the status line from the
 * user-interface thread. start launches the job through std::async and parks it in the caller's
 * exportJob slot. update, called each frame, polls the future without blocking and shows progress
 * after a short delay; on completion it hands the slot to finish, which empties it, takes the
 * Outcome and reports. The Progress shared with the worker carries the cancel flag that
 * refuseWhileRunning, requestCancel and the hooks set or read, and the done count update shows;
 * refusalTime and lastShown keep a refusal warning and the progress text from overwriting each
 * other.
 */
#include "app/jobs/background_export.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <system_error>
#include <utility>

#include "app/state/app_services.h"
#include "app/state/status_prompts.h"
#include "app/state/window_requests.h"
#include "doc/document.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace BackgroundExport {

namespace {

// A job that finishes this soon never shows progress.
constexpr double progressDelaySeconds = 0.3;

// An invalid future gives a default Outcome. get() rethrows whatever the worker threw, and that
// becomes an Outcome carrying an error: the exception's own text, or a generic text when that text
// is empty. A throwing job therefore always reaches its handler as a failure.
Outcome takeOutcome(Job& job) {
    Outcome outcome;
    if (!job.result.valid()) return outcome;
    try {
        outcome = job.result.get();
    } catch (const std::exception& e) {
        outcome = Outcome{};
        outcome.error = *e.what() ? e.what() : tr("The export failed unexpectedly.");
    } catch (...) {
        // The handlers read an empty error as success.
        outcome = Outcome{};
        outcome.error = tr("The export failed unexpectedly.");
    }
    return outcome;
}

void report(StatusLine& status, WindowRequests& requests, const Document& document, const AppServices& services,
            const Job& job, const Outcome& outcome) {
    // A cancelled job never reaches its handler. For jobs of two or more files the text adds the
    // count, e.g. total 5 with outcome.written 2 gives "Export canceled. 2 of 5 written."
    if (job.progress->cancel.load()) {
        std::string text = tr("Export canceled.");
        if (job.total >= 2) {
            text += ' ';
            text += formatText("%d of %d written.", outcome.written, job.total);
        }
        setStatus(status, text, StatusKind::Info);
        return;
    }
    if (job.onDone) job.onDone(status, requests, outcome);
    // The files were written from the state noted at start, so a mark-clean request is withdrawn
    // when the generation or the project signature moved meanwhile; without a signature hook only
    // the generation counts.
    if (!requests.markCleanRequested) return;
    const bool generationChanged = document.generation != job.generationAtStart;
    const bool signatureChanged = services.projectSignature && services.projectSignature() != job.signatureAtStart;
    if (generationChanged || signatureChanged) requests.markCleanRequested = false;
}

void finish(std::shared_ptr<Job>& exportJob, StatusLine& status, WindowRequests& requests, const Document& document,
            const AppServices& services) {
    // The slot is empty before the handler runs, so it may start another export.
    std::shared_ptr<Job> job = std::move(exportJob);
    exportJob.reset();
    // The local shared_ptr keeps the Job alive through report, even when the handler starts a new
    // export into the now empty slot.
    const Outcome outcome = takeOutcome(*job);
    report(status, requests, document, services, *job, outcome);
}

}  // namespace

// The Cancel action is offered only while the job is not already stopping. Its lambda holds the
// slot and the status line by reference, so both must outlive the status action.
bool refuseWhileRunning(std::shared_ptr<Job>& exportJob, StatusLine& status) {
    if (!exportJob) return false;
    Job& job = *exportJob;
    setStatus(status, "An export is still running. Try again when it finishes.", StatusKind::Warning);
    if (!job.progress->cancel.load()) {
        status.actionLabel = "Cancel";
        status.action = [&exportJob, &status] { requestCancel(exportJob, status); };
    }
    // Recording this warning's status time lets update hold the progress back until the warning
    // has had its time.
    job.refusalTime = status.time;
    return true;
}

// The refusal check comes first, so a running export is never replaced. Generation and signature
// are noted before the launch.
bool start(ExportRefs exports, std::string label, int total, JobFunction job, DoneHandler onDone) {
    std::shared_ptr<Job>& exportJob = exports.exportJob;
    StatusLine& status = exports.status;
    if (refuseWhileRunning(exportJob, status)) return false;
    auto running = std::make_shared<Job>();
    running->label = std::move(label);
    running->total = total;
    running->startTime = Clock::now();
    running->generationAtStart = exports.document.generation;
    if (exports.services.projectSignature) running->signatureAtStart = exports.services.projectSignature();
    running->progress = std::make_shared<Progress>();
    running->onDone = std::move(onDone);
    try {
        // The worker lambda owns the job function and its own reference to Progress. With
        // std::launch::async a thread that cannot be started throws std::system_error; the Job and
        // its handler are then dropped unrun and the slot stays empty.
        running->result = std::async(std::launch::async,
                                     [work = std::move(job), progress = running->progress] { return work(*progress); });
    } catch (const std::system_error&) {
        setStatus(status, "Could not start the export. Try again.", StatusKind::Error);
        return false;
    }
    // The slot is filled only after the launch succeeded.
    exportJob = std::move(running);
    return true;
}

void update(ExportRefs exports, WindowRequests& requests) {
    std::shared_ptr<Job>& exportJob = exports.exportJob;
    StatusLine& status = exports.status;
    if (!exportJob) return;
    Job& job = *exportJob;
    // An invalid future counts as finished, so such a slot still gets emptied; wait_for with zero
    // seconds polls without blocking.
    if (!job.result.valid() || job.result.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        finish(exportJob, status, requests, exports.document, exports.services);
        return;
    }
    // While stopping, the "Stopping the export" text is left in place until the job ends.
    if (job.progress->cancel.load()) return;
    if (job.refusalTime >= 0.0) {
        // A refusal keeps the line for its time; then the progress shows again.
        if (status.time == job.refusalTime && statusVisible(status, Clock::now())) return;
        if (status.time == job.refusalTime) job.lastShown = -1;
        job.refusalTime = -1.0;
    }
    if (Clock::now() - job.startTime < progressDelaySeconds) return;
    const int done = job.progress->done.load();
    // The line is rewritten only when done changes, so another message set in between stays until
    // the next file completes.
    if (done == job.lastShown) return;
    job.lastShown = done;
    // done numbers finished files, so done + 1 is the file in progress: total 4 with done 0 shows
    // "Exporting 1 of 4", and min keeps done 4 at "4 of 4".
    if (job.total < 2)
        setStatus(status, job.label, StatusKind::Info);
    else
        setStatus(status, formatText("Exporting %d of %d", std::min(done + 1, job.total), job.total), StatusKind::Info);
    status.actionLabel = "Cancel";
    status.action = [&exportJob, &status] { requestCancel(exportJob, status); };
}

// The flag is set even when already set, and the text is shown even when no job runs.
void requestCancel(std::shared_ptr<Job>& exportJob, StatusLine& status) {
    if (exportJob) exportJob->progress->cancel.exchange(true);
    setStatus(status, "Stopping the export", StatusKind::Info);
}

bool isRunning(const std::shared_ptr<Job>& exportJob) { return exportJob != nullptr; }

bool isCanceling(const std::shared_ptr<Job>& exportJob) { return exportJob && exportJob->progress->cancel.load(); }

// Blocks the calling thread until the worker returns; the result is never read, so no report is
// made and no handler runs.
void cancelAndWait(std::shared_ptr<Job>& exportJob) {
    if (!exportJob) return;
    exportJob->progress->cancel.exchange(true);
    if (exportJob->result.valid()) exportJob->result.wait();
    exportJob.reset();
}

void installHooks(std::shared_ptr<Job>& exportJob, AppServices& services) {
    // A cancelling export counts as not running here. Both lambdas hold the slot by reference, so
    // it must outlive the services' use of them.
    services.isExportRunning = [&exportJob] { return isRunning(exportJob) && !isCanceling(exportJob); };
    services.cancelExport = [&exportJob] {
        if (exportJob) exportJob->progress->cancel.exchange(true);
    };
}

}  // namespace BackgroundExport
