/*
 * Decides whether the document may be dropped or the program may quit right now. When something
 * stands in the way, a prompt is queued and false is returned. The prompt's buttons hold a
 * continuation that reruns the same check, and the one-shot skipConfirmOnce pass lets the rerun's
 * unsaved-changes question through. The quit check carries an AgreedStops value through every
 * rerun, so questions already answered are not asked again. An agreed export or batch is stopped
 * only at the very end, once every question has passed.
 */
#include "app/document/quit_confirm.h"

#include <memory>
#include <utility>

#include "app/state/app_state.h"
#include "io/file_types.h"
#include "platform/text.h"

namespace {

// The name the "discard" question shows: a project file with its extension,
// else the open image or model without it.
std::string discardSubject(const Document& document) {
    return document.projectPath.empty() ? document.name : displayName(document.projectPath);
}

}  // namespace

bool confirmDiscardChanges(const Document& document, PromptQueue& prompts, WindowRequests& requests,
                           AppServices& services, std::function<void()> continuation) {
    // The pass is spent here whatever happens next, so it lets at most one check through.
    const bool skip = std::exchange(requests.skipConfirmOnce, false);
    if (!document.dirty || skip) return true;

    // Shared by the buttons; only the chosen one runs it.
    auto next = std::make_shared<std::function<void()>>(std::move(continuation));
    WindowRequests* requestsRef = &requests;
    AppServices* servicesRef = &services;
    // Setting the pass before running the continuation makes the rerun flow's own
    // confirmDiscardChanges return true at once instead of asking again.
    auto goOn = [requestsRef, next] {
        requestsRef->skipConfirmOnce = true;
        if (*next) (*next)();
    };

    Prompt prompt;
    prompt.id = "discard";
    prompt.title = "Unsaved changes";
    if (!document.filePath.empty()) {
        prompt.message = formatText("Save changes to %s?", discardSubject(document).c_str());
        prompt.buttons.push_back({"Save", [servicesRef, goOn] {
                                      // A failed or cancelled save drops the waiting flow.
                                      if (servicesRef->saveDocument && servicesRef->saveDocument()) goOn();
                                  }});
        prompt.buttons.push_back({"Don't save", goOn});
        // Cancel has no action: the question closes, the pass stays unset and the waiting flow is
        // dropped.
        prompt.buttons.push_back({"Cancel", nullptr});
        prompt.defaultButton = 0;
        prompt.escapeAnswer = EscapeAnswer::LastButton;
    } else {
        prompt.message = "Discard the unsaved changes?";
        prompt.buttons.push_back({"Discard", goOn});
        prompt.buttons.push_back({"Cancel", nullptr});
        // Here Cancel is both the default and Escape's choice, so Enter keeps the changes just as
        // Escape does.
        prompt.defaultButton = 1;
        prompt.escapeAnswer = EscapeAnswer::LastButton;
    }
    enqueuePrompt(prompts, std::move(prompt));
    return false;
}

void askQuitWhileBusy(PromptQueue& prompts, WindowRequests& requests, bool rememberedSkip, const BusyQuestion& question,
                      std::function<void()> goOn, std::function<bool()> busy, std::function<void()> checkAgain) {
    WindowRequests* requestsRef = &requests;
    Prompt prompt;
    // The question stays only while the work reports busy; once busy answers false, it is
    // withdrawn and whenOutlived runs.
    prompt.standsWhile = std::move(busy);
    prompt.whenOutlived = [requestsRef, rememberedSkip, checkAgain = std::move(checkAgain)] {
        // The check spent the pass before asking, so it is restored before the check runs again
        // and can still reach the unsaved-changes question.
        requestsRef->skipConfirmOnce = rememberedSkip;
        if (checkAgain) checkAgain();
    };
    prompt.id = question.id;
    prompt.title = question.title;
    prompt.message = question.message;
    prompt.buttons.push_back({"Quit", [requestsRef, rememberedSkip, goOn = std::move(goOn)] {
                                  requestsRef->skipConfirmOnce = rememberedSkip;
                                  if (goOn) goOn();
                              }});
    prompt.buttons.push_back({question.keepLabel, nullptr});
    prompt.defaultButton = 1;
    prompt.escapeAnswer = EscapeAnswer::LastButton;
    enqueuePrompt(prompts, std::move(prompt));
}

namespace {

// What the user agreed to stop when asked about running work. Nothing is
// stopped until the quit goes ahead: a later Cancel leaves it all running.
struct AgreedStops {
    bool exportJob = false;
    bool batch = false;
};

// Runs the stages in order and returns at the first one that queues a question; each rerun starts
// from the top with the agreements collected so far.
bool checkQuit(AppState& state, AgreedStops agreed) {
    AppState* target = &state;
    // Reruns with the agreements as they stand now; handed to the interceptor, to busy questions
    // that outlive their work and to the unsaved-changes question.
    auto checkAgain = [target, agreed] { checkQuit(*target, agreed); };

    if (!FocusedTools::askAtQuit(state.focusedTool, checkAgain)) return false;

    // Kept aside so a pass set before the check survives the busy questions
    // and is spent by the unsaved-changes one.
    const bool skip = std::exchange(state.requests.skipConfirmOnce, false);

    // Example: an export is running and the user picks Quit, so the check reruns with exportJob
    // true and skips this block; if the unsaved-changes question then gets Cancel, cancelExport is
    // never called and the export keeps running.
    if (!agreed.exportJob && state.services.isExportRunning && state.services.isExportRunning()) {
        AgreedStops next = agreed;
        next.exportJob = true;
        askQuitWhileBusy(
            state.prompts, state.requests, skip,
            BusyQuestion{"quit-export", "Export running", "Quit and stop the export? Files already written stay.",
                         "Keep exporting"},
            [target, next] { checkQuit(*target, next); },
            [target] { return target->services.isExportRunning && target->services.isExportRunning(); }, checkAgain);
        return false;
    }
    if (!agreed.batch && state.services.isBatchRunning && state.services.isBatchRunning()) {
        AgreedStops next = agreed;
        next.batch = true;
        askQuitWhileBusy(
            state.prompts, state.requests, skip,
            BusyQuestion{"quit-batch", "Batch running", "Quit and stop the batch? Files already written stay.",
                         "Keep running"},
            [target, next] { checkQuit(*target, next); },
            [target] { return target->services.isBatchRunning && target->services.isBatchRunning(); }, checkAgain);
        return false;
    }

    // A modal load in progress is cancelled before the pending processing is finished and before
    // the unsaved changes are asked about.
    if (state.progressOverlay.active && state.progressOverlay.modal && state.services.cancelPendingLoad)
        state.services.cancelPendingLoad();
    if (state.services.finishProcessing) state.services.finishProcessing();
    // The pass set aside earlier is put back just before the unsaved-changes question, which
    // spends it.
    state.requests.skipConfirmOnce = skip;
    if (!confirmDiscardChanges(state.document, state.prompts, state.requests, state.services, checkAgain)) return false;
    // Every question has passed: only now are the pending load and the agreed export or batch
    // stopped and the quit requested.
    if (state.services.cancelPendingLoad) state.services.cancelPendingLoad();
    if (agreed.exportJob && state.services.cancelExport) state.services.cancelExport();
    if (agreed.batch && state.services.cancelBatch) state.services.cancelBatch();
    state.requests.quitRequested = true;
    return true;
}

}  // namespace

bool confirmQuitWhileBusy(AppState& state) {
    // The interceptor is told a quit is starting before the first check; reruns call checkQuit
    // directly and skip this call.
    FocusedTools::beginQuit(state.focusedTool);
    return checkQuit(state, AgreedStops{});
}
