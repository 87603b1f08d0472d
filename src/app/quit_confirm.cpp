/*
 * Guards quitting and other flows that drop the document behind prompts. confirmDiscardChanges
 * returns true at once when nothing is dirty or the one-shot pass skipConfirmOnce is set.
 * Otherwise it queues a question and returns false, and an answer that goes on sets the pass and
 * reruns the caller, which then passes straight through. confirmQuitWhileBusy asks about a running
 * export, then a running batch, then unsaved changes, and each answer reruns it from the top.
 */
#include "app/quit_confirm.h"

#include <memory>
#include <utility>

#include "io/file_types.h"
#include "platform/text.h"

namespace {

// The name the "discard" question shows: a project file with its extension,
// else the open image or model without it.
std::string discardSubject(const AppState& state) {
    return state.projectPath.empty() ? state.documentName : displayName(state.projectPath);
}

}  // namespace

bool confirmDiscardChanges(AppState& state, std::function<void()> continuation) {
    // The pass is spent on every call, dirty or not, so it covers exactly one check.
    const bool skip = std::exchange(state.skipConfirmOnce, false);
    if (!state.dirty || skip) return true;

    // Shared by the buttons; only the chosen one runs it.
    auto next = std::make_shared<std::function<void()>>(std::move(continuation));
    AppState* target = &state;
    // goOn sets the pass before rerunning the flow, so the rerun's own call returns true instead
    // of asking again.
    auto goOn = [target, next] {
        target->skipConfirmOnce = true;
        if (*next) (*next)();
    };

    Prompt prompt;
    prompt.id = "discard";
    prompt.title = "Unsaved changes";
    // With a file open, Save is the default and Escape answers Cancel. With no file, Cancel is
    // both the default and the Escape answer.
    if (!state.currentFilePath.empty()) {
        prompt.message = formatText("Save changes to %s?", discardSubject(state).c_str());
        prompt.buttons.push_back({"Save", [target, goOn] {
                                      // A failed or cancelled save drops the waiting flow.
                                      if (target->saveDocument && target->saveDocument()) goOn();
                                  }});
        prompt.buttons.push_back({"Don't save", goOn});
        prompt.buttons.push_back({"Cancel", nullptr});
        prompt.defaultButton = 0;
        prompt.escapeButton = 2;
    } else {
        prompt.message = "Discard the unsaved changes?";
        prompt.buttons.push_back({"Discard", goOn});
        prompt.buttons.push_back({"Cancel", nullptr});
        prompt.defaultButton = 1;
        prompt.escapeButton = 1;
    }
    enqueuePrompt(state, std::move(prompt));
    return false;
}

void askQuitWhileBusy(AppState& state, bool rememberedSkip, const std::string& id, const std::string& title,
                      const std::string& message, const std::string& keepLabel, std::function<void()> stop) {
    AppState* target = &state;
    Prompt prompt;
    prompt.id = id;
    prompt.title = title;
    prompt.message = message;
    // Quit stops the task, restores the pass held when the question was asked, and reruns the
    // whole quit check, which goes on to the next question.
    prompt.buttons.push_back({"Quit", [target, rememberedSkip, stop = std::move(stop)] {
                                  if (stop) stop();
                                  target->skipConfirmOnce = rememberedSkip;
                                  confirmQuitWhileBusy(*target);
                              }});
    prompt.buttons.push_back({keepLabel, nullptr});
    prompt.defaultButton = 1;
    prompt.escapeButton = 1;
    enqueuePrompt(state, std::move(prompt));
}

bool confirmQuitWhileBusy(AppState& state) {
    AppState* target = &state;
    auto checkAgain = [target] { confirmQuitWhileBusy(*target); };

    // An interceptor returning false holds the quit. It receives checkAgain so it can rerun the
    // check later.
    if (state.quitInterceptor && !state.quitInterceptor(checkAgain)) return false;

    // Kept aside so a pass set before the check survives the busy questions
    // and is spent by the unsaved-changes one.
    const bool skip = std::exchange(state.skipConfirmOnce, false);

    if (state.isExportRunning && state.isExportRunning()) {
        askQuitWhileBusy(state, skip, "quit-export", "Export running",
                         "Quit and stop the export? Files already written stay.", "Keep exporting", [target] {
                             if (target->cancelExport) target->cancelExport();
                         });
        return false;
    }
    if (state.isBatchRunning && state.isBatchRunning()) {
        askQuitWhileBusy(state, skip, "quit-batch", "Batch running",
                         "Quit and stop the batch? Files already written stay.", "Keep running", [target] {
                             if (target->cancelBatch) target->cancelBatch();
                         });
        return false;
    }

    // With no busy task left, a modal load is cancelled and processing finished before the dirty
    // check. The held pass is then restored for that check, whose answer reruns the whole quit
    // check.
    if (state.progressOverlay.active && state.progressOverlay.modal && state.cancelPendingLoad)
        state.cancelPendingLoad();
    if (state.finishProcessing) state.finishProcessing();
    state.skipConfirmOnce = skip;
    if (!confirmDiscardChanges(state, checkAgain)) return false;
    if (state.cancelPendingLoad) state.cancelPendingLoad();
    state.quitRequested = true;
    return true;
}
