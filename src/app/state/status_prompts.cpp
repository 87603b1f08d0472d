/*
 * Every status setter goes through setStatus, which resets all optional parts, so a new message
 * never keeps the last one's folder, action, prompt flag or failure key. The specialised setters
 * then add their one part. The queue helpers move the front question's action out before popping
 * it, so the action outlives the question it belonged to.
 */
#include "app/state/status_prompts.h"

#include <utility>

#include "platform/clock.h"
#include "platform/text.h"

void setStatus(StatusLine& status, std::string text, StatusKind kind) {
    // When tr hands back the same pointer, there is no translation and the owned string is moved
    // in instead of copied.
    const char* shown = tr(text.c_str());
    if (shown != text.c_str())
        status.text = shown;
    else
        status.text = std::move(text);
    status.kind = kind;
    status.time = Clock::now();
    status.folder.clear();
    status.actionLabel.clear();
    status.action = nullptr;
    status.clearWhenPromptsDone = false;
    status.failedWork.clear();
}

void setStatusWithFolder(StatusLine& status, std::string text, std::string folder) {
    setStatus(status, std::move(text), StatusKind::Success);
    // Set after setStatus, which clears the folder.
    status.folder = std::move(folder);
}

void setStatusWithUndo(StatusLine& status, std::string text, std::function<void()> undo) {
    setStatus(status, std::move(text), StatusKind::Info);
    status.actionLabel = "Undo";
    status.action = std::move(undo);
}

void setStatusUntilPromptsDone(StatusLine& status, std::string text) {
    setStatus(status, std::move(text), StatusKind::Warning);
    status.clearWhenPromptsDone = true;
}

void setFailureStatus(StatusLine& status, std::string text, std::string work) {
    setStatus(status, std::move(text), StatusKind::Error);
    status.failedWork = std::move(work);
}

void clearFailureStatus(StatusLine& status, const std::string& work) {
    // An empty key never matches, so a line with no failure key is not cleared by
    // clearFailureStatus("").
    if (!work.empty() && status.failedWork == work) setStatus(status, "", StatusKind::Info);
}

void enqueuePrompt(PromptQueue& prompts, Prompt&& prompt) {
    if (!prompt.id.empty()) {
        // Every queued question is compared, including the front one already shown, so asking
        // again while it shows adds nothing.
        for (const Prompt& queued : prompts) {
            if (queued.id == prompt.id) return;
        }
    }
    prompts.push_back(std::move(prompt));
}

double statusLifetimeSeconds(StatusKind kind) {
    return kind == StatusKind::Warning || kind == StatusKind::Error ? 30.0 : 10.0;
}

bool statusVisible(const StatusLine& status, double now) {
    return !status.text.empty() && now - status.time < statusLifetimeSeconds(status.kind);
}

int chooseModalButton(const Prompt& prompt, int pressed, bool enter, int focused, bool escape) {
    const int count = int(prompt.buttons.size());
    // Maps any index outside the buttons to -1; with 2 buttons, pressed 5 gives -1 and does not
    // fall through to Enter.
    const auto button = [count](int index) { return index >= 0 && index < count ? index : -1; };
    if (pressed >= 0) return button(pressed);
    if (enter) {
        const int hasFocus = button(focused);
        return hasFocus >= 0 ? hasFocus : button(prompt.defaultButton);
    }
    if (!escape) return -1;
    switch (prompt.escapeAnswer) {
        // With no buttons, count - 1 is -1 and nothing is chosen.
        case EscapeAnswer::LastButton: return button(count - 1);
        case EscapeAnswer::Nothing: return -1;
    }
    return -1;
}

int tabbedButton(const Prompt& prompt, int focused, bool backwards) {
    const int count = int(prompt.buttons.size());
    if (count == 0) return -1;
    const int from = focused >= 0 && focused < count ? focused
                     : prompt.defaultButton >= 0 && prompt.defaultButton < count ? prompt.defaultButton
                                                                                  : 0;
    // Adding count - 1 steps back without going negative: with 3 buttons and focus 2, forward
    // gives (2+1)%3 = 0 and backwards gives (2+2)%3 = 1.
    return (from + (backwards ? count - 1 : 1)) % count;
}

bool questionTakesKeys(Prompt& prompt, int frame, bool onScreen) {
    if (!onScreen) return false;
    // The first on-screen frame is recorded once; drawn first in frame 10, keys are refused in
    // frame 10 and taken from frame 11.
    if (prompt.shownFrame < 0) prompt.shownFrame = frame;
    return frame > prompt.shownFrame;
}

namespace {

// Takes the front question out of the queue, then runs what comes in its place.
void leaveFrontPrompt(PromptQueue& prompts, StatusLine& status, std::function<void()> next) {
    prompts.pop_front();
    // The line is cleared only after the pop, so that a line belonging to the queue goes just when
    // the last question has left.
    if (status.clearWhenPromptsDone && prompts.empty()) setStatus(status, "", StatusKind::Info);
    if (next) next();
}

}  // namespace

bool answerFrontPrompt(PromptQueue& prompts, StatusLine& status, int index) {
    if (prompts.empty()) return false;
    std::vector<PromptButton>& buttons = prompts.front().buttons;
    if (index < 0 || size_t(index) >= buttons.size()) return false;
    // The action is moved out before pop_front destroys the question and its buttons.
    leaveFrontPrompt(prompts, status, std::move(buttons[size_t(index)].action));
    return true;
}

bool promptOutlived(const Prompt& prompt) { return prompt.standsWhile && !prompt.standsWhile(); }

bool dropOutlivedFrontPrompt(PromptQueue& prompts, StatusLine& status) {
    if (prompts.empty() || !promptOutlived(prompts.front())) return false;
    // whenOutlived is moved out before the pop for the same reason.
    leaveFrontPrompt(prompts, status, std::move(prompts.front().whenOutlived));
    return true;
}

void runStatusAction(StatusLine& status) {
    std::function<void()> action = std::move(status.action);
    // Nulling after the move makes sure the action is empty, so a second press finds nothing to
    // run.
    status.action = nullptr;
    status.actionLabel.clear();
    if (action) action();
}
