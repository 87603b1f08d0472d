/*
 * Serves two queues of deferred commands held in AppState: one that waits until no texture waits
 * for processing, and one delayed by a frame countdown. flushDeferredActions also drives the
 * background export's per-frame update ahead of both.
 */
#include "app/jobs/deferred_actions.h"

#include <utility>
#include <vector>

#include "app/state/app_state.h"
#include "app/jobs/background_export.h"
#include "app/jobs/processing_jobs.h"

// When nothing waits, the action runs immediately. A null action is then skipped; otherwise it is
// queued and skipped later by runAll.
void runWhenProcessed(const Document& document, std::vector<std::function<void()>>& afterProcessingActions,
                      StatusLine& status, std::function<void()> action) {
    if (!anyTextureWaitsForProcessing(document)) {
        if (action) action();
        return;
    }
    afterProcessingActions.push_back(std::move(action));
    setStatus(status, "Processing, then export", StatusKind::Info);
}

void deferNamedAction(AppState& state, std::string statusText, std::function<void()> action) {
    AppState* target = &state;
    // The wrapper keeps a raw pointer, so the AppState must outlive the queued wrapper. With a
    // countdown of 1, the next flush only decrements it to 0 and the one after runs the action.
    auto wrapper = [target, statusText = std::move(statusText), action = std::move(action)]() mutable {
        setStatus(target->status, statusText, StatusKind::Info);
        target->afterFrameActions.push_back(std::move(action));
        target->afterFrameCountdown = 1;
    };
    runWhenProcessed(state.document, state.afterProcessingActions, state.status, std::move(wrapper));
}

namespace {

void runAll(std::vector<std::function<void()>>& list) {
    // clear() puts the moved-from vector into a known empty state, so actions queued during the
    // loop land there for a later flush.
    std::vector<std::function<void()>> actions = std::move(list);
    list.clear();
    for (std::function<void()>& action : actions)
        if (action) action();
}

}  // namespace

void flushDeferredActions(AppState& state) {
    // The export update runs first, so a finished export's slot is already empty when queued
    // actions that may start another export run.
    BackgroundExport::update(exportRefs(state), state.requests);
    if (!state.afterFrameActions.empty()) {
        if (state.afterFrameCountdown < 1) runAll(state.afterFrameActions);
        else --state.afterFrameCountdown;
    }
    if (!state.afterProcessingActions.empty() && !anyTextureWaitsForProcessing(state.document))
        runAll(state.afterProcessingActions);
}
