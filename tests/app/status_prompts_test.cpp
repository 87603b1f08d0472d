/*
 * Checks the status line and the question queue through the free functions that act on AppState's
 * `status` and `prompts`. The status setters each rebuild the whole line, stamp it with
 * Clock::now(), and give it a lifetime by kind. A failure can later be taken back by the success
 * of the same work. Questions queue once per non-empty id. Answering pops the front question,
 * clears a queue-tied warning, and only then runs the button's action. Keyboard choice and Tab
 * focus are worked out from the front prompt, and keys count only from the frame after it was
 * first on screen.
 */
#include "app/state/status_prompts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/state/app_state.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "support/language_scope.h"

namespace {

using TestSupport::LanguageScope;

// Builds a question from an id, title and buttons only, so defaultButton, escapeAnswer and
// shownFrame keep their Prompt defaults.
Prompt question(const std::string& id, const std::string& title, std::vector<PromptButton> buttons = {}) {
    Prompt p;
    p.id = id;
    p.title = title;
    p.buttons = std::move(buttons);
    return p;
}

// Flattens the queue to its titles in order, so a whole queue can be compared in one EXPECT_EQ.
std::vector<std::string> titles(const AppState& state) {
    std::vector<std::string> out;
    for (const Prompt& p : state.prompts) out.push_back(p.title);
    return out;
}

TEST(StatusPrompts, SetStatusTranslatesOnceAndStampsTheClock) {
    LanguageScope german("status", {{"Saved", "Gespeichert"}, {"Saved %s", "%s gespeichert"}});
    // Pins Clock::now() at 42.0, so the stamped time can be checked exactly.
    Clock::ScopedFake clock(42.0);
    struct Case {
        std::string text;
        StatusKind kind;
        std::string shown;
    };
    const Case cases[] = {
        {"Saved", StatusKind::Success, "Gespeichert"},
        {"Not in the table", StatusKind::Error, "Not in the table"},
        // A formatted text was translated through its format; it has no
        // translation of its own and is stored as it is.
        {formatText("Saved %s", "a.png"), StatusKind::Info, "a.png gespeichert"},
        {"", StatusKind::Info, ""},
    };
    for (const Case& c : cases) {
        AppState state;
        // Every field starts non-empty, so each later check proves that setStatus cleared it
        // rather than left it untouched.
        state.status = {"old", StatusKind::Error, 1.0, "/out", "Undo", [] {}, true, "processing 3"};
        setStatus(state.status, c.text, c.kind);
        EXPECT_EQ(state.status.text, c.shown);
        EXPECT_EQ(state.status.kind, c.kind);
        EXPECT_EQ(state.status.time, 42.0);
        EXPECT_TRUE(state.status.folder.empty());
        EXPECT_TRUE(state.status.actionLabel.empty());
        EXPECT_FALSE(state.status.action);
        EXPECT_FALSE(state.status.clearWhenPromptsDone);
        EXPECT_TRUE(state.status.failedWork.empty());
    }
}

// Each setter starts from a clean line: nothing of the previous message's
// folder, action or queue flag survives.
TEST(StatusPrompts, SettersReplaceTheWholeLine) {
    // Each setter sets a kind of its own. Per the cases below, Folder gives Success, Undo gives
    // Info, and Plain and UntilPromptsDone give Warning.
    enum class Setter { Plain, Folder, Undo, UntilPromptsDone };
    struct Case {
        Setter first;
        Setter second;
        StatusKind kind;
        bool folder;
        bool action;
        bool flag;
    };
    // The kind and fields are always those of the second setter alone. For example, Undo then
    // Folder keeps the folder but not the undo action.
    const Case cases[] = {
        {Setter::Folder, Setter::Plain, StatusKind::Warning, false, false, false},
        {Setter::Folder, Setter::Undo, StatusKind::Info, false, true, false},
        {Setter::Undo, Setter::Folder, StatusKind::Success, true, false, false},
        {Setter::Undo, Setter::Plain, StatusKind::Warning, false, false, false},
        {Setter::UntilPromptsDone, Setter::Plain, StatusKind::Warning, false, false, false},
        {Setter::Plain, Setter::UntilPromptsDone, StatusKind::Warning, false, false, true},
    };
    const auto apply = [](AppState& state, Setter setter) {
        switch (setter) {
            case Setter::Plain: setStatus(state.status, "Plain", StatusKind::Warning); break;
            case Setter::Folder: setStatusWithFolder(state.status, "Exported", "/out"); break;
            case Setter::Undo: setStatusWithUndo(state.status, "Deleted", [] {}); break;
            case Setter::UntilPromptsDone: setStatusUntilPromptsDone(state.status, "Answer the question first, then paste again."); break;
        }
    };
    for (const Case& c : cases) {
        // Encodes the pair as first*10+second over the enum values 0..3. For example,
        // UntilPromptsDone then Plain traces as 30.
        SCOPED_TRACE(int(c.first) * 10 + int(c.second));
        AppState state;
        apply(state, c.first);
        apply(state, c.second);
        EXPECT_EQ(state.status.kind, c.kind);
        EXPECT_EQ(state.status.folder, c.folder ? "/out" : "");
        EXPECT_EQ(bool(state.status.action), c.action);
        EXPECT_EQ(state.status.actionLabel, c.action ? "Undo" : "");
        EXPECT_EQ(state.status.clearWhenPromptsDone, c.flag);
    }
}

// A processing that went through left "Could not process" of an earlier one
// in red for up to 30 s. The success of the failed work takes its message
// back at once; what any other report put on the line since stays.
TEST(StatusPrompts, ASuccessClearsOnlyItsOwnWorksFailure) {
    enum class Then { Nothing, OtherFailure, PlainError, Saved, Undo };
    struct Case {
        const char* name;
        Then then;               // what the line got after the failure of "a"
        std::string succeeded;   // the work that went through
        std::string text;        // the line afterwards
        StatusKind kind;
    };
    // clearFailureStatus empties the line only while its failedWork still equals the given key. An
    // empty key never matches, and any setter used since replaced failedWork.
    const Case cases[] = {
        {"its success clears it", Then::Nothing, "a", "", StatusKind::Info},
        {"another work's success keeps it", Then::Nothing, "b", "Could not process a.png", StatusKind::Error},
        {"a success without a key keeps it", Then::Nothing, "", "Could not process a.png", StatusKind::Error},
        {"a later failure of another stays", Then::OtherFailure, "a", "Could not process b.png", StatusKind::Error},
        {"the same text set plainly stays", Then::PlainError, "a", "Could not process a.png", StatusKind::Error},
        {"a report since stays", Then::Saved, "a", "Saved a.png", StatusKind::Success},
        {"an undo offer since stays", Then::Undo, "a", "Deleted rule", StatusKind::Info},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clock::ScopedFake clock(5.0);
        StatusLine status;
        // Records "a" as the failed work alongside the Error text.
        setFailureStatus(status, "Could not process a.png", "a");
        EXPECT_EQ(status.kind, StatusKind::Error);
        EXPECT_EQ(status.failedWork, "a");
        switch (c.then) {
            case Then::Nothing: break;
            case Then::OtherFailure: setFailureStatus(status, "Could not process b.png", "b"); break;
            // A plain setter with identical text still resets failedWork, so the success of "a" no
            // longer recognises the line as its own.
            case Then::PlainError: setStatus(status, "Could not process a.png", StatusKind::Error); break;
            case Then::Saved: setStatusWithFolder(status, "Saved a.png", "/out"); break;
            case Then::Undo: setStatusWithUndo(status, "Deleted rule", [] {}); break;
        }
        // One second keeps every case well inside the 30 s error lifetime, so visibility below
        // reflects the clearing, not expiry.
        clock.advance(1.0);
        clearFailureStatus(status, c.succeeded);
        EXPECT_EQ(status.text, c.text);
        EXPECT_EQ(status.kind, c.kind);
        // A cleared line has empty text and is hidden. Every other case is still red or green on
        // screen.
        EXPECT_EQ(statusVisible(status, Clock::now()), !c.text.empty());
        if (c.text.empty()) EXPECT_TRUE(status.failedWork.empty());
    }
}

TEST(StatusPrompts, VisibilityByKindAndAge) {
    struct Case {
        StatusKind kind;
        double age;
        bool visible;
    };
    // Info and Success live 10 s, Warning and Error 30 s. An age equal to the lifetime is already
    // hidden, so 9.999 shows and 10.0 does not.
    const Case cases[] = {
        {StatusKind::Info, 0.0, true},        {StatusKind::Info, 9.999, true},   {StatusKind::Info, 10.0, false},
        {StatusKind::Success, 9.99, true},    {StatusKind::Success, 10.0, false}, {StatusKind::Warning, 10.0, true},
        {StatusKind::Warning, 29.999, true},  {StatusKind::Warning, 30.0, false}, {StatusKind::Error, 29.99, true},
        {StatusKind::Error, 30.0, false},     {StatusKind::Error, 3600.0, false},
    };
    for (const Case& c : cases) {
        // The clock starts at 1000, so a message's age is exactly the advance applied after it was
        // set.
        Clock::ScopedFake clock(1000.0);
        AppState state;
        setStatus(state.status, "Message", c.kind);
        clock.advance(c.age);
        EXPECT_EQ(statusVisible(state.status, Clock::now()), c.visible) << int(c.kind) << " at " << c.age;
    }
    AppState empty;
    // A default status has empty text and stays hidden even at age zero.
    EXPECT_FALSE(statusVisible(empty.status, 0.0));
    EXPECT_EQ(statusLifetimeSeconds(StatusKind::Success), 10.0);
    EXPECT_EQ(statusLifetimeSeconds(StatusKind::Warning), 30.0);
}

// A question whose non-empty id is already anywhere in the queue is dropped, and the earlier one
// keeps its place and title. Empty ids always queue, and case matters, so the expected order is
// first, a, r, b, case.
TEST(StatusPrompts, QueueDropsRepeatedIds) {
    AppState state;
    enqueuePrompt(state.prompts, question("discard", "first"));
    enqueuePrompt(state.prompts, question("", "a"));
    enqueuePrompt(state.prompts, question("recover", "r"));
    enqueuePrompt(state.prompts, question("discard", "second"));  // same id, not at the back
    enqueuePrompt(state.prompts, question("", "b"));              // empty ids are never merged
    enqueuePrompt(state.prompts, question("Discard", "case"));    // ids compare byte for byte
    enqueuePrompt(state.prompts, question("recover", "again"));
    EXPECT_EQ(titles(state), (std::vector<std::string>{"first", "a", "r", "b", "case"}));
}

// The order of answering is the queue's contract: the action sees the
// question gone and the queue-tied warning already cleared, and what it does
// stays.
TEST(StatusPrompts, AnsweringRunsTheActionLast) {
    // The sentinel values show whether the action ran at all and what it saw at that moment.
    struct Seen {
        size_t queued = 99;
        std::string status = "unset";
    };
    struct Case {
        const char* name;
        int othersQueued;       // questions behind the answered one
        bool setsStatus;        // the action sets a status of its own
        bool queuesQuestion;    // the action queues a question
        std::string finalStatus;
        std::vector<std::string> finalTitles;
    };
    const Case cases[] = {
        {"last question clears the warning", 0, false, false, "", {}},
        {"another question keeps it", 1, false, false, "Answer first.", {"behind"}},
        {"status set by the action stays", 0, true, false, "From the action", {}},
        {"queued by the action is next", 0, false, true, "", {"follow-up"}},
        {"queued behind the others", 1, false, true, "Answer first.", {"behind", "follow-up"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state;
        Seen seen;
        // c is captured by value, so each closure keeps its own case flags. state and seen are
        // captured by reference so the action reads them live.
        enqueuePrompt(state.prompts, question("", "front", {{"Yes", [&, c] {
                                                        seen.queued = state.prompts.size();
                                                        seen.status = state.status.text;
                                                        if (c.setsStatus) setStatus(state.status, "From the action", StatusKind::Info);
                                                        if (c.queuesQuestion) enqueuePrompt(state.prompts, question("", "follow-up"));
                                                    }},
                                                   {"No", nullptr}}));
        // Questions queued behind the front one decide whether the queue-tied warning must survive
        // the answer.
        for (int i = 0; i < c.othersQueued; ++i) enqueuePrompt(state.prompts, question("", "behind"));
        setStatusUntilPromptsDone(state.status, "Answer first.");

        // Button 0 runs the recorded action.
        EXPECT_TRUE(answerFrontPrompt(state.prompts, state.status, 0));
        // The action sees only the questions behind it, which proves the front was removed before
        // it ran.
        EXPECT_EQ(seen.queued, size_t(c.othersQueued));
        // The warning was already cleared when the action ran, but only if no other question was
        // waiting.
        EXPECT_EQ(seen.status, c.othersQueued ? "Answer first." : "");
        EXPECT_EQ(state.status.text, c.finalStatus);
        // A question queued by the action goes to the back, behind any question that was already
        // waiting.
        EXPECT_EQ(titles(state), c.finalTitles);
    }
}

TEST(StatusPrompts, AnsweringWithoutAChoiceChangesNothing) {
    AppState state;
    // With an empty queue there is nothing to answer, so the call returns false.
    EXPECT_FALSE(answerFrontPrompt(state.prompts, state.status, 0));
    int runs = 0;
    enqueuePrompt(state.prompts, question("", "q", {{"Run", [&] { ++runs; }}, {"Close", nullptr}}));
    // Indexes past either end are rejected, leaving the question and its action in place.
    EXPECT_FALSE(answerFrontPrompt(state.prompts, state.status, 2));
    EXPECT_FALSE(answerFrontPrompt(state.prompts, state.status, -1));
    ASSERT_EQ(state.prompts.size(), 1u);
    EXPECT_TRUE(state.prompts.front().buttons[0].action);
    // A null action still counts as an answer: the question is popped and true is returned.
    EXPECT_TRUE(answerFrontPrompt(state.prompts, state.status, 1));  // a button without an action only closes
    EXPECT_TRUE(state.prompts.empty());
    EXPECT_EQ(runs, 0);
}

// Precedence is a pressed button, then Enter, then Escape. Enter takes the focused button if it is
// in range, else the default if that is in range. Escape takes the last button only under
// LastButton. -1 means no choice.
TEST(StatusPrompts, ModalButtonChoice) {
    using enum EscapeAnswer;
    struct Case {
        const char* name;
        int buttons;
        int defaultButton;
        EscapeAnswer escapeAnswer;
        int pressed;
        bool enter;
        int focused;
        bool escape;
        int chosen;
    };
    const Case cases[] = {
        {"nothing", 3, 0, LastButton, -1, false, -1, false, -1},
        {"press wins over keys", 3, 0, LastButton, 1, true, 2, true, 1},
        {"Enter takes the focused", 3, 0, LastButton, -1, true, 2, true, 2},
        {"Enter without focus takes the default", 3, 1, LastButton, -1, true, -1, false, 1},
        {"Enter with a stray focus takes the default", 3, 1, LastButton, -1, true, 7, false, 1},
        {"Enter wins over Escape", 3, 0, Nothing, -1, true, -1, true, 0},
        {"Escape takes the last", 3, 0, LastButton, -1, false, -1, true, 2},
        {"Escape takes the last, not the default", 3, 1, LastButton, -1, false, -1, true, 2},
        {"Escape does nothing", 3, 0, Nothing, -1, false, -1, true, -1},
        {"Escape takes the last whatever has the focus", 3, 0, LastButton, -1, false, 0, true, 2},
        {"default past the buttons", 2, 4, LastButton, -1, true, -1, false, -1},
        {"no buttons", 0, 0, LastButton, -1, true, -1, true, -1},
    };
    for (const Case& c : cases) {
        // Default-constructed buttons are enough here, because only their count matters to the
        // choice.
        Prompt p = question("", "q", std::vector<PromptButton>(size_t(c.buttons)));
        p.defaultButton = c.defaultButton;
        p.escapeAnswer = c.escapeAnswer;
        EXPECT_EQ(chooseModalButton(p, c.pressed, c.enter, c.focused, c.escape), c.chosen) << c.name;
    }
}

// Tab starts from the focused button if it is in range, else from the default if that is in range,
// else from button 0, and steps with wrap-around. For example, focus 2 of 3 moving forward gives
// 0. With no buttons the result is -1.
TEST(StatusPrompts, TabMovesTheFocusRoundTheButtons) {
    struct Case {
        const char* name;
        int buttons;
        int defaultButton;
        int focused;
        bool backwards;
        int next;
    };
    const Case cases[] = {
        {"on from the focused", 3, 0, 1, false, 2},
        {"back from the focused", 3, 0, 1, true, 0},
        {"round from the last", 3, 0, 2, false, 0},
        {"round back from the first", 3, 2, 0, true, 2},
        {"no focus counts from the default", 3, 1, -1, false, 2},
        {"no focus, back from the default", 3, 1, -1, true, 0},
        {"a stray focus counts from the default", 3, 2, 5, false, 0},
        {"a stray default counts from the first", 3, 4, -1, false, 1},
        {"one button keeps it", 1, 0, 0, false, 0},
        {"no buttons", 0, 0, -1, false, -1},
    };
    for (const Case& c : cases) {
        Prompt p = question("", "q", std::vector<PromptButton>(size_t(c.buttons)));
        p.defaultButton = c.defaultButton;
        EXPECT_EQ(tabbedButton(p, c.focused, c.backwards), c.next) << c.name;
    }
}

// Escape in the palette editor queued its question while the tool windows
// drew; the question drawn later in that frame took the same Escape as its
// answer. A key counts only from the frame after the question was on screen.
TEST(StatusPrompts, KeysAnswerOnlyAQuestionAlreadyOnScreen) {
    // Each step is a frame number, whether the question was drawn, and whether keys should count
    // on that frame.
    struct Step {
        int frame;
        bool onScreen;
        bool takesKeys;
    };
    const Step steps[] = {
        {7, false, false},  // opened, hidden while it takes its size
        {8, true, false},   // drawn for the first time
        {8, true, false},
        {9, true, true},
        {12, true, true},
    };
    // The same prompt is reused across the steps, because questionTakesKeys records state in it.
    Prompt prompt = question("", "q", {{"Keep", nullptr}});
    for (const Step& step : steps)
        EXPECT_EQ(questionTakesKeys(prompt, step.frame, step.onScreen), step.takesKeys) << "frame " << step.frame;
    // The first frame drawn on screen is recorded. Frame 7 was hidden and is not, and later frames
    // do not overwrite it.
    EXPECT_EQ(prompt.shownFrame, 8);

    // The next question, queued by the answer to this one, starts anew.
    AppState state;
    enqueuePrompt(state.prompts, question("", "first", {{"Next", [&] { enqueuePrompt(state.prompts, question("", "second")); }}}));
    // A fresh question first drawn at frame 3 refuses keys then, and accepts them from frame 4.
    EXPECT_FALSE(questionTakesKeys(state.prompts.front(), 3, true));
    EXPECT_TRUE(questionTakesKeys(state.prompts.front(), 4, true));
    ASSERT_TRUE(answerFrontPrompt(state.prompts, state.status, 0));
    ASSERT_EQ(titles(state), std::vector<std::string>{"second"});
    // The follow-up question is a new Prompt with its own shownFrame, so at frame 4 it is only now
    // on screen and refuses the key that answered the first.
    EXPECT_FALSE(questionTakesKeys(state.prompts.front(), 4, true));
    EXPECT_TRUE(questionTakesKeys(state.prompts.front(), 5, true));
}

// runStatusAction empties the action and its label before calling it. The second call therefore
// finds nothing to run, and the action itself sees both already cleared.
TEST(StatusPrompts, StatusActionRunsOnce) {
    AppState state;
    int runs = 0;
    std::string labelInside = "unset";
    bool actionInside = true;
    setStatusWithUndo(state.status, "Deleted rule", [&] {
        ++runs;
        labelInside = state.status.actionLabel;
        actionInside = bool(state.status.action);
    });
    runStatusAction(state.status);
    runStatusAction(state.status);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(labelInside, "");
    EXPECT_FALSE(actionInside);
    // Running the undo leaves the line's text in place.
    EXPECT_EQ(state.status.text, "Deleted rule");

    // An undo that reports its own outcome keeps it.
    setStatusWithUndo(state.status, "Deleted preset", [&] { setStatusWithUndo(state.status, "Restored preset", [] {}); });
    runStatusAction(state.status);
    EXPECT_EQ(state.status.text, "Restored preset");
    EXPECT_TRUE(state.status.action);
}

}  // namespace
