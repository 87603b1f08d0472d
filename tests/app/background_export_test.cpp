/*
 * Tests the background export runner through the calls the frame loop makes. `start` takes a job
 * function, a label, a file count and a done handler. `update` is called once per frame: it
 * refreshes the status line, and once the job has returned it hands the Outcome to the handler and
 * clears state.exportJob. `requestCancel` and `cancelAndWait` stop a job. The jobs run
 * concurrently with the test and are held back by GatedJob, so a test decides exactly how many
 * files are done before it calls `update`, and a faked clock decides whether the delayed progress
 * text may show yet.
 */
#include "app/jobs/background_export.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "app/state/app_state.h"
#include "platform/clock.h"

using BackgroundExport::Outcome;
using BackgroundExport::Progress;

namespace {

// A job of `total` files that writes file i only once the test lets it.
struct GatedJob {
    // Number of files the job may write. It is shared with the job's lambda so the test can raise
    // it while the job runs. It starts at 0, so nothing is written until the test stores a value.
    std::shared_ptr<std::atomic<int>> allowed = std::make_shared<std::atomic<int>>(0);
    // Set as soon as the job function is entered, so a test can prove that a refused job never
    // ran.
    std::shared_ptr<std::atomic<bool>> ran = std::make_shared<std::atomic<bool>>(false);
    int total;

    explicit GatedJob(int files) : total(files) {}

    BackgroundExport::JobFunction function() const {
        // Captures the shared pointers rather than this, so the job keeps working after the
        // GatedJob copy goes away and sees every store the test makes.
        return [allowed = allowed, ran = ran, total = total](Progress& progress) {
            ran->store(true);
            Outcome outcome;
            for (int i = 0; i < total; ++i) {
                // Waits for permission to write file i, polling every millisecond, unless a cancel
                // is requested.
                while (allowed->load() <= i && !progress.cancel.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                // On cancel, files already allowed are still written; only the first file not yet
                // allowed stops the loop. With 3 of 10 allowed and a cancel, files 0 to 2 are
                // written and written ends at 3.
                if (progress.cancel.load() && allowed->load() <= i) break;
                ++outcome.written;
                progress.done.fetch_add(1);
            }
            return outcome;
        };
    }
};

// Polls the done counter for about 5 s, then asserts it equals the target exactly, so a job that
// wrote more than it was allowed also fails. The ASSERT returns only from this helper.
void waitForDone(const AppState& state, int done) {
    for (int i = 0; i < 5000 && state.exportJob->progress->done.load() < done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(state.exportJob->progress->done.load(), done);
}

// The runner over the state's records, as the frame loop starts it.
bool startIn(AppState& state, std::string label, int total, BackgroundExport::JobFunction job,
             BackgroundExport::DoneHandler onDone) {
    return BackgroundExport::start(exportRefs(state), std::move(label), total, std::move(job), std::move(onDone));
}

// Frames until the runner has taken the job's result.
void updateUntilIdle(AppState& state) {
    // At most 5000 frames. It sleeps only while the job is still present, so it ends as soon as
    // update has cleared state.exportJob.
    for (int i = 0; i < 5000 && state.exportJob; ++i) {
        BackgroundExport::update(exportRefs(state), state.requests);
        if (state.exportJob) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(state.exportJob);
}

// Counts calls and keeps a copy of the last Outcome behind shared pointers, so the handler copy
// held by the runner writes where the test reads.
struct Handler {
    std::shared_ptr<int> calls = std::make_shared<int>(0);
    std::shared_ptr<Outcome> seen = std::make_shared<Outcome>();
    BackgroundExport::DoneHandler function() const {
        return [calls = calls, seen = seen](StatusLine&, WindowRequests&, const Outcome& outcome) {
            ++*calls;
            *seen = outcome;
        };
    }
};

TEST(BackgroundExport, ProgressCountsFilesAndNeverPassesTheTotal) {
    Clock::ScopedFake clock(100.0);
    AppState state;
    GatedJob job(10);
    Handler handler;
    ASSERT_TRUE(startIn(state, "Exporting", 10, job.function(), handler.function()));
    job.allowed->store(3);
    waitForDone(state, 3);
    BackgroundExport::update(exportRefs(state), state.requests);
    EXPECT_EQ(state.status.text, "");  // within the first 0.3 s nothing shows
    // Half a second passes the delay, so the next update shows progress.
    clock.advance(0.5);
    BackgroundExport::update(exportRefs(state), state.requests);
    // The text names the file in progress, one past those done: with 3 done it reads 4 of 10.
    EXPECT_EQ(state.status.text, "Exporting 4 of 10");
    EXPECT_EQ(state.status.actionLabel, "Cancel");
    EXPECT_TRUE(state.status.action);

    // Every file done, the task not yet seen finished: 10 of 10, never 11.
    job.allowed->store(9);
    // With 9 done, the file in progress is the tenth, so the text reaches the total.
    waitForDone(state, 9);
    BackgroundExport::update(exportRefs(state), state.requests);
    EXPECT_EQ(state.status.text, "Exporting 10 of 10");
    job.allowed->store(10);
    updateUntilIdle(state);
    EXPECT_EQ(*handler.calls, 1);
    // The handler runs once, with the job's own Outcome.
    EXPECT_EQ(handler.seen->written, 10);
}

TEST(BackgroundExport, AOneFileJobShowsItsLabelOnce) {
    Clock::ScopedFake clock(5.0);
    AppState state;
    GatedJob job(1);
    // An empty DoneHandler is accepted; the job still ends through updateUntilIdle.
    ASSERT_TRUE(startIn(state, "Exporting a.png", 1, job.function(), {}));
    clock.advance(1.0);
    BackgroundExport::update(exportRefs(state), state.requests);
    // A one-file job shows only its label, with no count.
    EXPECT_EQ(state.status.text, "Exporting a.png");
    const double shownAt = state.status.time;
    clock.advance(1.0);
    BackgroundExport::update(exportRefs(state), state.requests);
    // status.time records when the text was set; an unchanged value after another second shows
    // update did not set it again.
    EXPECT_EQ(state.status.time, shownAt);  // unchanged: not set again
    job.allowed->store(1);
    updateUntilIdle(state);
}

TEST(BackgroundExport, AQuickJobLeavesTheStatusToItsHandler) {
    // The clock never advances here, so the progress delay never elapses.
    Clock::ScopedFake clock(1.0);
    AppState state;
    setStatus(state.status, "Before", StatusKind::Info);
    GatedJob job(1);
    job.allowed->store(1);
    const BackgroundExport::DoneHandler done = [](StatusLine& status, WindowRequests&, const Outcome&) {
        setStatus(status, "Done", StatusKind::Success);
    };
    ASSERT_TRUE(startIn(state, "Exporting q.png", 1, job.function(), done));
    while (state.exportJob->progress->done.load() < 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(state.status.text, "Before");
    updateUntilIdle(state);
    // The handler runs inside update and is the only thing that writes the status.
    EXPECT_EQ(state.status.text, "Done");
}

TEST(BackgroundExport, CancelAfterTheLastFileReportsTheCountAndSkipsTheHandler) {
    Clock::ScopedFake clock(0.0);
    AppState state;
    GatedJob job(10);
    Handler handler;
    ASSERT_TRUE(startIn(state, "Exporting", 10, job.function(), handler.function()));
    job.allowed->store(10);
    waitForDone(state, 10);
    // All 10 files are written, but update has not yet taken the result, so this cancel still
    // counts.
    BackgroundExport::requestCancel(state.exportJob, state.status);
    EXPECT_EQ(state.status.text, "Stopping the export");
    // The Cancel action is removed while the job stops.
    EXPECT_EQ(state.status.actionLabel, "");
    updateUntilIdle(state);
    EXPECT_EQ(state.status.text, "Export canceled. 10 of 10 written.");
    // A canceled export reports through the status line, not the handler, even when every file was
    // written.
    EXPECT_EQ(*handler.calls, 0);
}

TEST(BackgroundExport, CancelTextByJobSize) {
    struct Case {
        int total;
        int allowed;
        const char* text;
    };
    // A multi-file job names the count written; a one-file job does not. For {1, 0}, the job waits
    // at file 0 until the cancel, then breaks with 0 written.
    const Case cases[] = {{10, 3, "Export canceled. 3 of 10 written."}, {1, 0, "Export canceled."}};
    for (const Case& c : cases) {
        AppState state;
        GatedJob job(c.total);
        job.allowed->store(c.allowed);
        ASSERT_TRUE(startIn(state, "Exporting", c.total, job.function(), {}));
        waitForDone(state, c.allowed);
        BackgroundExport::requestCancel(state.exportJob, state.status);
        updateUntilIdle(state);
        EXPECT_EQ(state.status.text, c.text);
    }
}

TEST(BackgroundExport, OneExportAtATimeButTheHandlerMayStartTheNext) {
    AppState state;
    GatedJob first(1);
    GatedJob refused(1);
    GatedJob next(1);
    next.allowed->store(1);
    bool startedNext = false;
    // The handler starts a second export from inside update; the test requires this to succeed, so
    // by then the finished job no longer blocks a start.
    ASSERT_TRUE(startIn(state, "Exporting", 1, first.function(), [&](StatusLine&, WindowRequests&, const Outcome&) {
        startedNext = startIn(state, "Exporting", 1, next.function(), {});
    }));
    // Refused because the first job is still waiting for permission.
    EXPECT_FALSE(startIn(state, "Exporting", 1, refused.function(), {}));
    EXPECT_EQ(state.status.text, "An export is still running. Try again when it finishes.");
    EXPECT_EQ(state.status.kind, StatusKind::Warning);
    first.allowed->store(1);
    updateUntilIdle(state);
    EXPECT_TRUE(startedNext);
    EXPECT_TRUE(next.ran->load());
    // A refused start never runs its job.
    EXPECT_FALSE(refused.ran->load());
}

TEST(BackgroundExport, MarkCleanSurvivesOnlyAnUnchangedDocument) {
    struct Case {
        bool changeGeneration;
        bool changeSignature;
        bool hook;
        bool kept;
    };
    // Fields: bump the generation, change the signature, install the signature hook, and whether
    // the mark-clean request survives. Without a hook, only the generation decides.
    const Case cases[] = {
        {false, false, true, true}, {true, false, true, false}, {false, true, true, false}, {false, false, false, true},
        {true, false, false, false},
    };
    for (const Case& c : cases) {
        AppState state;
        // Held in a shared_ptr so the hook sees a change made after the job starts.
        auto signature = std::make_shared<std::string>("a");
        if (c.hook) state.services.projectSignature = [signature] { return *signature; };
        GatedJob job(1);
        const BackgroundExport::DoneHandler done = [](StatusLine&, WindowRequests& requests, const Outcome&) {
            requests.markCleanRequested = true;
        };
        ASSERT_TRUE(startIn(state, "Exporting", 1, job.function(), done));
        // Both changes happen while the job is running, before it is allowed to finish.
        if (c.changeGeneration) ++state.document.generation;
        if (c.changeSignature) *signature = "b";
        job.allowed->store(1);
        updateUntilIdle(state);
        EXPECT_EQ(state.requests.markCleanRequested, c.kept) << c.changeGeneration << c.changeSignature << c.hook;
    }
}

TEST(BackgroundExport, AThrowingJobReportsItsMessage) {
    AppState state;
    Handler handler;
    // The job throws before writing anything.
    ASSERT_TRUE(startIn(state, "Exporting", 1, [](Progress&) -> Outcome { throw std::runtime_error("disk on fire"); },
                        handler.function()));
    updateUntilIdle(state);
    EXPECT_EQ(*handler.calls, 1);
    // The handler still runs after a throw; written stays 0 and error carries the exception's
    // message.
    EXPECT_EQ(handler.seen->written, 0);
    EXPECT_EQ(handler.seen->error, "disk on fire");
}

// Whatever a job throws, the handler sees a failure: an empty error would read as success.
TEST(BackgroundExport, AJobThrowingWithoutAMessageReportsAFailure) {
    struct EmptyMessage : std::exception {
        // what() returns an empty string, the third way to throw without a usable message.
        const char* what() const noexcept override { return ""; }
    };
    // Throws an int, a std::string, and an exception with an empty message.
    const std::function<Outcome(Progress&)> throwers[] = {
        [](Progress&) -> Outcome { throw 42; },
        [](Progress&) -> Outcome { throw std::string("not an exception"); },
        [](Progress&) -> Outcome { throw EmptyMessage{}; },
    };
    for (const auto& thrower : throwers) {
        AppState state;
        Handler handler;
        ASSERT_TRUE(startIn(state, "Exporting", 1, thrower, handler.function()));
        updateUntilIdle(state);
        EXPECT_EQ(*handler.calls, 1);
        EXPECT_EQ(handler.seen->written, 0);
        EXPECT_EQ(handler.seen->error, "The export failed unexpectedly.");
    }
}

TEST(BackgroundExport, ShutdownCancelsAndWaitsSilently) {
    AppState state;
    // Connects services.isExportRunning and services.cancelExport to this job slot; the calls
    // below rely on it.
    BackgroundExport::installHooks(state.exportJob, state.services);
    GatedJob job(5);
    Handler handler;
    ASSERT_TRUE(startIn(state, "Exporting", 5, job.function(), handler.function()));
    EXPECT_TRUE(state.services.isExportRunning());
    state.services.cancelExport();  // the quit path: the flag, no text
    // Reports false right after the cancel, even though the job thread may not have returned yet.
    EXPECT_FALSE(state.services.isExportRunning());
    EXPECT_EQ(state.status.text, "");
    // Clears the job slot without running the handler or writing any status.
    BackgroundExport::cancelAndWait(state.exportJob);
    EXPECT_FALSE(state.exportJob);
    EXPECT_EQ(state.status.text, "");
    EXPECT_EQ(*handler.calls, 0);
    EXPECT_FALSE(state.services.isExportRunning());
}

}  // namespace
