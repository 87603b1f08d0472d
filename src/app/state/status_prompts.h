// The two channels through which the program reports to the user: one status
// line that every operation overwrites with its latest outcome, and a
// first-in, first-out queue of questions of which the front one is shown
// until the user answers it. Each is a record of its own, so that whatever
// may report or ask takes only these, not the whole application state. The
// status bar and the question modal draw them; everything here is the logic
// they call, on the user-interface thread.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

enum class StatusKind : uint8_t { Info, Success, Warning, Error };

struct StatusLine {
    std::string text;  // as shown, already translated; empty means no message
    StatusKind kind = StatusKind::Info;
    double time = 0.0;            // Clock::now() when it was set
    std::string folder;           // offered with a "Show folder" button; empty when none
    std::string actionLabel;      // English, translated when drawn; empty when there is no action
    std::function<void()> action;
    bool clearWhenPromptsDone = false;  // cleared with the line when the last question is answered
    // The work whose failure the line reports, when a later success of that
    // work takes the report back (setFailureStatus); empty otherwise.
    std::string failedWork;
};

struct PromptButton {
    std::string label;             // English, translated when drawn
    std::function<void()> action;  // empty: the button only closes the question
};

// What Escape answers a question with: its last button, which questions
// give as the one that declines (Cancel, Don't recover), or nothing (the
// question stays).
enum class EscapeAnswer : uint8_t { LastButton, Nothing };

// Title, message and labels are English, translated when drawn.
struct Prompt {
    std::string id;  // de-duplication key; empty: never merged with another question
    std::string title;
    std::string message;
    std::vector<PromptButton> buttons;
    int defaultButton = 0;  // the accent button with the first focus; Enter's choice when none has it
    EscapeAnswer escapeAnswer = EscapeAnswer::LastButton;
    int shownFrame = -1;    // the first user-interface frame that drew it on screen; -1 none yet
    // A question about work that may end by itself: it stands while this
    // answers true (empty: always). Once it answers false the question goes
    // without an answer and `whenOutlived` runs in its place.
    std::function<bool()> standsWhile{};
    std::function<void()> whenOutlived{};
};

using PromptQueue = std::deque<Prompt>;

// Replaces the status line: the text through the text hook (a formatted text
// normally has no translation and is stored as it is), the kind, the time now;
// the folder, the action, the question flag and the failed work are cleared.
void setStatus(StatusLine& status, std::string text, StatusKind kind);

// A success that wrote files for the user: a Success with `folder`
// offered by a "Show folder" button.
void setStatusWithFolder(StatusLine& status, std::string text, std::string folder);

// An information with an "Undo" action that takes the reported change back.
void setStatusWithUndo(StatusLine& status, std::string text, std::function<void()> undo);

// A warning that belongs to the question queue, such as a drop refused while
// a question waits: it goes when the last queued question is answered.
void setStatusUntilPromptsDone(StatusLine& status, std::string text);

// An error about `work` (a key naming what failed, such as one texture's
// processing): it stands until something else replaces it or a success of
// the same work clears it.
void setFailureStatus(StatusLine& status, std::string text, std::string work);

// `work` went through: its failure leaves the line at once. Any other
// message stays, so that a success never hides what happened since.
void clearFailureStatus(StatusLine& status, const std::string& work);

// Appends the question unless one with the same non-empty id (byte for byte)
// is already queued anywhere.
void enqueuePrompt(PromptQueue& prompts, Prompt&& prompt);

// How long a message of `kind` is shown: 30 s for warnings and errors, 10 s
// for the rest.
double statusLifetimeSeconds(StatusKind kind);

// True while the message has a text and is younger than its lifetime at `now`.
bool statusVisible(const StatusLine& status, double now);

// The button the question modal chooses this frame, or -1: the button
// `pressed` (-1 none); else on Enter the `focused` button (-1 none), or the
// default one; else on Escape its answer (the last button, or nothing). An
// index that names no button counts as no choice.
int chooseModalButton(const Prompt& prompt, int pressed, bool enter, int focused, bool escape);

// The button Tab gives the focus to: the one after `focused` (before it with
// Shift, `backwards`), round from the last to the first; counted from the
// default button when no button has the focus (-1). -1 without buttons.
int tabbedButton(const Prompt& prompt, int focused, bool backwards);

// Whether keys may answer the question in user-interface frame `frame`,
// in which it is drawn on screen or not (a new popup is hidden for a frame
// while it takes its size): only from the frame after the first that drew
// it, so that a key pressed before the user could see the question (the
// press that raised it, or answered the one before) never answers it.
bool questionTakesKeys(Prompt& prompt, int frame, bool onScreen);

// Answers the front question with its button `index`, in this order: the
// button's action is taken out, the question leaves the queue, the status
// line is cleared when it belongs to the queue and the queue is now empty,
// then the action runs (it may set the status or queue questions, which stay).
// False, changing nothing, when no question is queued or `index` names no
// button.
bool answerFrontPrompt(PromptQueue& prompts, StatusLine& status, int index);

// True when the question stood only while its work ran, and the work ended.
bool promptOutlived(const Prompt& prompt);

// When the front question is outlived: it leaves the queue as an answered one
// would (with the status line that belongs to the queue), then its
// `whenOutlived` runs; true then. False, changing nothing, otherwise.
bool dropOutlivedFrontPrompt(PromptQueue& prompts, StatusLine& status);

// The status bar's action button: takes the action out and empties the label
// and the action before running it, so it runs once however often it is
// pressed.
void runStatusAction(StatusLine& status);
