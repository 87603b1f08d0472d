#include "app/jobs/background_export.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <system_error>
#include <utility>

#include "app/state/app_state.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace BackgroundExport {

namespace {

// A job that finishes this soon never shows progress.
constexpr double progressDelaySeconds = 0.3;

Outcome takeOutcome(Job& job) {
    Outcome outcome;
    if (!job.result.valid()) return outcome;
    try {
        outcome = job.result.get();
    } catch (const std::exception& e) {
        outcome = Outcome{};
        outcome.error = e.what();
    } catch (...) {
        outcome = Outcome{};
    }
    return outcome;
}

void report(AppState& state, const Job& job, const Outcome& outcome) {
    if (job.progress->cancel.load()) {
        std::string text = tr("Export canceled.");
        if (job.total >= 2) {
            text += ' ';
            text += formatText("%d of %d written.", outcome.written, job.total);
        }
        setStatus(state.status, text, StatusKind::Info);
        return;
    }
    if (job.onDone) job.onDone(state, outcome);
    if (!state.requests.markCleanRequested) return;
    const bool generationChanged = state.document.generation != job.generationAtStart;
    const bool signatureChanged =
        state.services.projectSignature && state.services.projectSignature() != job.signatureAtStart;
    if (generationChanged || signatureChanged) state.requests.markCleanRequested = false;
}

void finish(AppState& state) {
    // The slot is empty before the handler runs, so it may start another export.
    std::shared_ptr<Job> job = std::move(state.exportJob);
    state.exportJob.reset();
    const Outcome outcome = takeOutcome(*job);
    report(state, *job, outcome);
}

}  // namespace

bool refuseWhileRunning(std::shared_ptr<Job>& exportJob, StatusLine& status) {
    if (!exportJob) return false;
    Job& job = *exportJob;
    setStatus(status, "An export is still running. Try again when it finishes.", StatusKind::Warning);
    if (!job.progress->cancel.load()) {
        status.actionLabel = "Cancel";
        status.action = [&exportJob, &status] { requestCancel(exportJob, status); };
    }
    job.refusalTime = status.time;
    return true;
}

bool start(AppState& state, std::string label, int total, JobFunction job, DoneHandler onDone) {
    if (refuseWhileRunning(state.exportJob, state.status)) return false;
    auto running = std::make_shared<Job>();
    running->label = std::move(label);
    running->total = total;
    running->startTime = Clock::now();
    running->generationAtStart = state.document.generation;
    if (state.services.projectSignature) running->signatureAtStart = state.services.projectSignature();
    running->progress = std::make_shared<Progress>();
    running->onDone = std::move(onDone);
    try {
        running->result = std::async(std::launch::async,
                                     [work = std::move(job), progress = running->progress] { return work(*progress); });
    } catch (const std::system_error&) {
        setStatus(state.status, "Could not start the export. Try again.", StatusKind::Error);
        return false;
    }
    state.exportJob = std::move(running);
    return true;
}

void update(AppState& state) {
    if (!state.exportJob) return;
    Job& job = *state.exportJob;
    if (!job.result.valid() || job.result.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        finish(state);
        return;
    }
    if (job.progress->cancel.load()) return;
    if (job.refusalTime >= 0.0) {
        // A refusal keeps the line for its time; then the progress shows again.
        if (state.status.time == job.refusalTime && statusVisible(state.status, Clock::now())) return;
        if (state.status.time == job.refusalTime) job.lastShown = -1;
        job.refusalTime = -1.0;
    }
    if (Clock::now() - job.startTime < progressDelaySeconds) return;
    const int done = job.progress->done.load();
    if (done == job.lastShown) return;
    job.lastShown = done;
    if (job.total < 2)
        setStatus(state.status, job.label, StatusKind::Info);
    else
        setStatus(state.status, formatText("Exporting %d of %d", std::min(done + 1, job.total), job.total), StatusKind::Info);
    state.status.actionLabel = "Cancel";
    state.status.action = [&state] { requestCancel(state.exportJob, state.status); };
}

void requestCancel(std::shared_ptr<Job>& exportJob, StatusLine& status) {
    if (exportJob) exportJob->progress->cancel.exchange(true);
    setStatus(status, "Stopping the export", StatusKind::Info);
}

bool isRunning(const std::shared_ptr<Job>& exportJob) { return exportJob != nullptr; }

bool isCanceling(const std::shared_ptr<Job>& exportJob) { return exportJob && exportJob->progress->cancel.load(); }

void cancelAndWait(std::shared_ptr<Job>& exportJob) {
    if (!exportJob) return;
    exportJob->progress->cancel.exchange(true);
    if (exportJob->result.valid()) exportJob->result.wait();
    exportJob.reset();
}

void installHooks(std::shared_ptr<Job>& exportJob, AppServices& services) {
    services.isExportRunning = [&exportJob] { return isRunning(exportJob) && !isCanceling(exportJob); };
    services.cancelExport = [&exportJob] {
        if (exportJob) exportJob->progress->cancel.exchange(true);
    };
}

}  // namespace BackgroundExport
