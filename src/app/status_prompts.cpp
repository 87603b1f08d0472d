/*
 * Keeps the app's single status message and its queue of modal prompts. setStatus resets every
 * status field, and its variants then add a folder, an undo action or a flag that clears a warning
 * once the prompt queue empties. statusVisible ages the message by its kind. Prompts with a
 * non-empty id are deduplicated on entry and are answered or dropped only from the front. Leaving
 * the front prompt pops it before running the chosen action, so that action may enqueue more
 * prompts or set a new status.
 */
#include "app/status_prompts.h"

#include <utility>

#include "app/app_state.h"
#include "platform/clock.h"
#include "platform/text.h"

void setStatus(AppState& state, std::string text, int kind) {
    StatusMessage& status = state.status;
    // When tr hands back the input pointer, the caller's string is moved in rather than copied out
    // of its own buffer.
    const char* shown = tr(text.c_str());
    if (shown != text.c_str())
        status.text = shown;
    else
        status.text = std::move(text);
    status.kind = kind;
    status.time = Clock::now();
    // Clearing the folder, action and flag here lets each variant below start from a plain message
    // and set only its own extra.
    status.folder.clear();
    status.actionLabel.clear();
    status.action = nullptr;
    status.clearWhenPromptsDone = false;
}

void setStatusWithFolder(AppState& state, std::string text, std::string folder) {
    setStatus(state, std::move(text), StatusKind::Success);
    state.status.folder = std::move(folder);
}

void setStatusWithUndo(AppState& state, std::string text, std::function<void()> undo) {
    setStatus(state, std::move(text), StatusKind::Info);
    state.status.actionLabel = "Undo";
    state.status.action = std::move(undo);
}

void setStatusUntilPromptsDone(AppState& state, std::string text) {
    setStatus(state, std::move(text), StatusKind::Warning);
    state.status.clearWhenPromptsDone = true;
}

void enqueuePrompt(AppState& state, Prompt&& prompt) {
    // A prompt with an empty id is always appended. A prompt whose id is already queued is dropped
    // without being moved from.
    if (!prompt.id.empty()) {
        for (const Prompt& queued : state.prompts) {
            if (queued.id == prompt.id) return;
        }
    }
    state.prompts.push_back(std::move(prompt));
}

double statusLifetimeSeconds(int kind) {
    return kind == StatusKind::Warning || kind == StatusKind::Error ? 30.0 : 10.0;
}

bool statusVisible(const StatusMessage& status, double now) {
    // An empty text hides the status whatever its age, so setStatus with "" is how it is cleared.
    return !status.text.empty() && now - status.time < statusLifetimeSeconds(status.kind);
}

int chooseModalButton(const Prompt& prompt, int pressed, bool enter, int focused, bool escape) {
    const int count = int(prompt.buttons.size());
    const auto button = [count](int index) { return index >= 0 && index < count ? index : -1; };
    // A click wins over keys. Escape's -2 disables it, and any other negative value means the last
    // button, so with 3 buttons and escapeButton -1, Escape returns 2.
    if (pressed >= 0) return button(pressed);
    if (enter) {
        const int hasFocus = button(focused);
        return hasFocus >= 0 ? hasFocus : button(prompt.defaultButton);
    }
    if (escape && prompt.escapeButton != -2) return button(prompt.escapeButton < 0 ? count - 1 : prompt.escapeButton);
    return -1;
}

bool questionTakesKeys(Prompt& prompt, int frame, bool onScreen) {
    if (!onScreen) return false;
    // shownFrame is set once, on the first on-screen frame, and keys are taken only from the frame
    // after it.
    if (prompt.shownFrame < 0) prompt.shownFrame = frame;
    return frame > prompt.shownFrame;
}

namespace {

// Takes the front question out of the queue, then runs what comes in its place.
void leaveFrontPrompt(AppState& state, std::function<void()> next) {
    // The clear check runs before next, so a status that next sets survives.
    state.prompts.pop_front();
    if (state.status.clearWhenPromptsDone && state.prompts.empty()) setStatus(state, "", StatusKind::Info);
    if (next) next();
}

}  // namespace

bool answerFrontPrompt(AppState& state, int index) {
    if (state.prompts.empty()) return false;
    std::vector<PromptButton>& buttons = state.prompts.front().buttons;
    if (index < 0 || size_t(index) >= buttons.size()) return false;
    // The action is moved out before the pop destroys the prompt that holds it.
    leaveFrontPrompt(state, std::move(buttons[size_t(index)].action));
    return true;
}

// A prompt without a standsWhile condition never outlives itself.
bool promptOutlived(const Prompt& prompt) { return prompt.standsWhile && !prompt.standsWhile(); }

bool dropOutlivedFrontPrompt(AppState& state) {
    if (state.prompts.empty() || !promptOutlived(state.prompts.front())) return false;
    leaveFrontPrompt(state, std::move(state.prompts.front().whenOutlived));
    return true;
}

void runStatusAction(AppState& state) {
    // The action is moved out and the label cleared before the call, so Undo runs once even if the
    // action sets a new status.
    std::function<void()> action = std::move(state.status.action);
    state.status.action = nullptr;
    state.status.actionLabel.clear();
    if (action) action();
}
