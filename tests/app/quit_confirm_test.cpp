#include "app/state/app_state.h"
#include "app/document/quit_confirm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/state/status_prompts.h"

namespace {

std::vector<std::string> labels(const Prompt& prompt) {
    std::vector<std::string> out;
    for (const PromptButton& b : prompt.buttons) out.push_back(b.label);
    return out;
}

int buttonIndex(const Prompt& prompt, const std::string& label) {
    for (size_t i = 0; i < prompt.buttons.size(); ++i)
        if (prompt.buttons[i].label == label) return int(i);
    ADD_FAILURE() << "no button " << label;
    return -1;
}

// The label of the button Escape answers the question with; empty for none.
std::string escapeLabel(const Prompt& prompt) {
    const int chosen = chooseModalButton(prompt, -1, false, -1, true);
    return chosen < 0 ? std::string() : prompt.buttons[size_t(chosen)].label;
}

// Answers the front question as the modal would when Escape is pressed.
void pressEscape(AppState& state) {
    ASSERT_FALSE(state.prompts.empty());
    ASSERT_TRUE(
        answerFrontPrompt(state.prompts, state.status, chooseModalButton(state.prompts.front(), -1, false, -1, true)));
}

// Answers the front question as the modal would when `label` is clicked.
void answer(AppState& state, const std::string& label) {
    ASSERT_FALSE(state.prompts.empty());
    ASSERT_TRUE(answerFrontPrompt(state.prompts, state.status, buttonIndex(state.prompts.front(), label)));
}

TEST(QuitConfirm, DiscardQuestionForms) {
    struct Case {
        const char* name;
        bool dirty;
        bool skip;
        std::string currentFilePath;
        std::string projectPath;
        std::string documentName;
        bool goAhead;
        std::string message;  // empty: no question
        std::vector<std::string> buttons;
        int defaultButton;
        std::string escapeAnswer;  // the button Escape answers with
    };
    const Case cases[] = {
        {"clean", false, false, "/p/shed.png", "", "shed", true, "", {}, 0, ""},
        {"clean with the pass set", false, true, "", "", "", true, "", {}, 0, ""},
        {"dirty with the pass set", true, true, "/p/shed.png", "", "shed", true, "", {}, 0, ""},
        {"dirty image", true, false, "/p/shed.png", "", "shed", false, "Save changes to shed?",
         {"Save", "Don't save", "Cancel"}, 0, "Cancel"},
        // A project file is named with its extension.
        {"dirty project", true, false, "/p/shed.png", "/p/Barn.quorvel", "shed", false,
         "Save changes to Barn.quorvel?", {"Save", "Don't save", "Cancel"}, 0, "Cancel"},
        {"dirty with nothing open", true, false, "", "", "", false, "Discard the unsaved changes?",
         {"Discard", "Cancel"}, 1, "Cancel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state;
        state.document.dirty = c.dirty;
        state.requests.skipConfirmOnce = c.skip;
        state.document.filePath = c.currentFilePath;
        state.document.projectPath = c.projectPath;
        state.document.name = c.documentName;
        int ran = 0;
        EXPECT_EQ(
            confirmDiscardChanges(state.document, state.prompts, state.requests, state.services, [&ran] { ++ran; }),
            c.goAhead);
        EXPECT_EQ(ran, 0);  // going ahead is the caller's; a question holds it
        EXPECT_FALSE(state.requests.skipConfirmOnce);  // the pass is spent either way
        if (c.message.empty()) {
            EXPECT_TRUE(state.prompts.empty());
            continue;
        }
        ASSERT_EQ(state.prompts.size(), 1u);
        const Prompt& p = state.prompts.front();
        EXPECT_EQ(p.id, "discard");
        EXPECT_EQ(p.title, "Unsaved changes");
        EXPECT_EQ(p.message, c.message);
        EXPECT_EQ(labels(p), c.buttons);
        EXPECT_EQ(p.defaultButton, c.defaultButton);
        EXPECT_EQ(escapeLabel(p), c.escapeAnswer);
        // Escape drops the flow: nothing saved, the continuation not run, no pass left.
        pressEscape(state);
        EXPECT_EQ(ran, 0);
        EXPECT_FALSE(state.requests.skipConfirmOnce);
        EXPECT_TRUE(state.prompts.empty());
    }
}

// Each answer either repeats the flow, whose own question then passes once,
// or drops it.
TEST(QuitConfirm, DiscardAnswers) {
    enum class Save { None, Succeeds, Fails };
    struct Case {
        const char* name;
        bool fileOpen;
        Save save;
        std::string button;
        int saves;
        bool repeated;
    };
    const Case cases[] = {
        {"Save that succeeds", true, Save::Succeeds, "Save", 1, true},
        {"Save that fails", true, Save::Fails, "Save", 1, false},
        {"Save before projects can be saved", true, Save::None, "Save", 0, false},
        {"Don't save", true, Save::Succeeds, "Don't save", 0, true},
        {"Cancel", true, Save::Succeeds, "Cancel", 0, false},
        {"Discard", false, Save::Succeeds, "Discard", 0, true},
        {"Cancel with nothing open", false, Save::Succeeds, "Cancel", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state;
        state.document.dirty = true;
        if (c.fileOpen) state.document.filePath = "/p/shed.png";
        int saves = 0;
        if (c.save != Save::None) state.services.saveDocument = [&saves, &c] {
            ++saves;
            return c.save == Save::Succeeds;
        };
        int repeats = 0;
        bool passedAgain = false;
        std::function<void()> flow = [&] {
            ++repeats;
            passedAgain = confirmDiscardChanges(state.document, state.prompts, state.requests, state.services, flow);
        };
        ASSERT_FALSE(confirmDiscardChanges(state.document, state.prompts, state.requests, state.services, flow));
        answer(state, c.button);
        EXPECT_EQ(saves, c.saves);
        EXPECT_EQ(repeats, c.repeated ? 1 : 0);
        EXPECT_EQ(passedAgain, c.repeated);
        EXPECT_FALSE(state.requests.skipConfirmOnce);
        EXPECT_TRUE(state.prompts.empty());
    }
}

TEST(QuitConfirm, DiscardAskedOnce) {
    AppState state;
    state.document.dirty = true;
    EXPECT_FALSE(confirmDiscardChanges(state.document, state.prompts, state.requests, state.services, [] {}));
    EXPECT_FALSE(confirmDiscardChanges(state.document, state.prompts, state.requests, state.services, [] {}));
    EXPECT_EQ(state.prompts.size(), 1u);
}

// Hooks that record their calls in one list, so the order shows.
struct Busy {
    std::vector<std::string> calls;
    bool exporting = false;
    bool batching = false;

    void install(AppState& state) {
        state.services.isExportRunning = [this] { return exporting; };
        state.services.cancelExport = [this] {
            calls.push_back("cancel export");
            exporting = false;  // a cancelled export no longer counts as running
        };
        state.services.isBatchRunning = [this] { return batching; };
        state.services.cancelBatch = [this] {
            calls.push_back("cancel batch");
            batching = false;
        };
        state.services.cancelPendingLoad = [this] { calls.push_back("cancel load"); };
        state.services.finishProcessing = [this] { calls.push_back("finish processing"); };
    }
};

TEST(QuitConfirm, NothingInTheWayQuitsAtOnce) {
    struct Case {
        const char* name;
        bool overlayActive;
        bool overlayModal;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"no load", false, true, {"finish processing", "cancel load"}},
        // A modal load is cancelled before processing is finished.
        {"modal load", true, true, {"cancel load", "finish processing", "cancel load"}},
        {"quiet reload", true, false, {"finish processing", "cancel load"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state;
        Busy busy;
        busy.install(state);
        state.progressOverlay.active = c.overlayActive;
        state.progressOverlay.modal = c.overlayModal;
        EXPECT_TRUE(confirmQuitWhileBusy(state));
        EXPECT_TRUE(state.requests.quitRequested);
        EXPECT_TRUE(state.prompts.empty());
        EXPECT_EQ(busy.calls, c.calls);
    }
    // Without any hook installed as well.
    AppState bare;
    EXPECT_TRUE(confirmQuitWhileBusy(bare));
    EXPECT_TRUE(bare.requests.quitRequested);
}

TEST(QuitConfirm, UnsavedChangesAskedAfterLoadAndProcessing) {
    AppState state;
    Busy busy;
    busy.install(state);
    state.document.dirty = true;
    state.progressOverlay.active = true;
    EXPECT_FALSE(confirmQuitWhileBusy(state));
    EXPECT_EQ(busy.calls, (std::vector<std::string>{"cancel load", "finish processing"}));
    // A second close request while the question shows queues nothing new.
    EXPECT_FALSE(confirmQuitWhileBusy(state));
    ASSERT_EQ(state.prompts.size(), 1u);
    EXPECT_EQ(state.prompts.front().id, "discard");
    EXPECT_FALSE(state.requests.quitRequested);

    answer(state, "Discard");
    EXPECT_TRUE(state.requests.quitRequested);
    EXPECT_TRUE(state.prompts.empty());
}

TEST(QuitConfirm, SaveOnQuit) {
    struct Case {
        const char* name;
        std::string button;
        bool saved;
        bool quits;
    };
    const Case cases[] = {
        {"saved", "Save", true, true},
        {"Save As cancelled", "Save", false, false},
        {"Don't save", "Don't save", false, true},
        {"Cancel", "Cancel", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state;
        state.document.dirty = true;
        state.document.filePath = "/p/shed.png";
        state.services.saveDocument = [&state, &c] {
            if (c.saved) state.document.dirty = false;
            return c.saved;
        };
        EXPECT_FALSE(confirmQuitWhileBusy(state));
        answer(state, c.button);
        EXPECT_EQ(state.requests.quitRequested, c.quits);
        EXPECT_TRUE(state.prompts.empty());
    }
}

TEST(QuitConfirm, BusyQuestions) {
    struct Case {
        const char* name;
        bool exporting;
        bool batching;
        std::string id, title, message, keep;
    };
    const Case cases[] = {
        {"export", true, false, "quit-export", "Export running",
         "Quit and stop the export? Files already written stay.", "Keep exporting"},
        {"batch", false, true, "quit-batch", "Batch running", "Quit and stop the batch? Files already written stay.",
         "Keep running"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state;
        Busy busy;
        busy.install(state);
        busy.exporting = c.exporting;
        busy.batching = c.batching;
        EXPECT_FALSE(confirmQuitWhileBusy(state));
        EXPECT_FALSE(confirmQuitWhileBusy(state));  // asked once however often the window is closed
        ASSERT_EQ(state.prompts.size(), 1u);
        const Prompt& p = state.prompts.front();
        EXPECT_EQ(p.id, c.id);
        EXPECT_EQ(p.title, c.title);
        EXPECT_EQ(p.message, c.message);
        EXPECT_EQ(labels(p), (std::vector<std::string>{"Quit", c.keep}));
        EXPECT_EQ(p.defaultButton, 1);
        EXPECT_EQ(escapeLabel(p), c.keep);
        EXPECT_TRUE(busy.calls.empty());  // nothing cancelled or waited for while asking

        // Escape keeps the work running, as the keep button does.
        pressEscape(state);
        EXPECT_FALSE(state.requests.quitRequested);
        EXPECT_TRUE(busy.calls.empty());
        EXPECT_TRUE(state.prompts.empty());
        EXPECT_FALSE(confirmQuitWhileBusy(state));

        answer(state, c.keep);
        EXPECT_FALSE(state.requests.quitRequested);
        EXPECT_TRUE(busy.calls.empty());
        EXPECT_EQ(busy.exporting, c.exporting);
        EXPECT_EQ(busy.batching, c.batching);

        EXPECT_FALSE(confirmQuitWhileBusy(state));
        answer(state, "Quit");
        EXPECT_TRUE(state.requests.quitRequested);
        ASSERT_FALSE(busy.calls.empty());
        EXPECT_EQ(busy.calls.back(), c.exporting ? "cancel export" : "cancel batch");
    }
}

// "Quit" on a busy question only agrees to stop the work: it stops when the
// quit goes ahead, and a later Cancel leaves it running as if nothing had
// been asked.
TEST(QuitConfirm, BusyWorkStopsOnlyWhenTheQuitGoesAhead) {
    struct Case {
        const char* name;
        bool exporting;
        std::string unsavedAnswer;
        bool saveSucceeds;
        bool quits;
    };
    const Case cases[] = {
        {"export, then Cancel", true, "Cancel", false, false},
        {"export, then Save whose dialog is cancelled", true, "Save", false, false},
        {"export, then Don't save", true, "Don't save", false, true},
        {"export, then Save", true, "Save", true, true},
        {"batch, then Cancel", false, "Cancel", false, false},
        {"batch, then Don't save", false, "Don't save", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state;
        Busy busy;
        busy.install(state);
        busy.exporting = c.exporting;
        busy.batching = !c.exporting;
        state.document.dirty = true;
        state.document.filePath = "/p/rose.png";
        state.services.saveDocument = [&state, &c] {
            if (c.saveSucceeds) state.document.dirty = false;
            return c.saveSucceeds;
        };
        EXPECT_FALSE(confirmQuitWhileBusy(state));
        answer(state, "Quit");
        ASSERT_EQ(state.prompts.size(), 1u);
        EXPECT_EQ(state.prompts.front().id, "discard");
        EXPECT_EQ(busy.exporting, c.exporting);  // nothing stopped while the question shows
        EXPECT_EQ(busy.batching, !c.exporting);
        answer(state, c.unsavedAnswer);
        EXPECT_EQ(state.requests.quitRequested, c.quits);
        EXPECT_TRUE(state.prompts.empty());
        EXPECT_EQ(busy.exporting, c.exporting && !c.quits);
        EXPECT_EQ(busy.batching, !c.exporting && !c.quits);
        if (c.quits) continue;
        // Nothing happened: the next close asks about the running work again.
        EXPECT_FALSE(confirmQuitWhileBusy(state));
        ASSERT_EQ(state.prompts.size(), 1u);
        EXPECT_EQ(state.prompts.front().id, c.exporting ? "quit-export" : "quit-batch");
    }
}

// A question about running work that ends while the question is open goes
// away on its own, and the quit carries on to the next question it has, or
// ends the program when nothing else stands in the way. While the work runs
// the question stays.
TEST(QuitConfirm, BusyQuestionOutlivedByItsWork) {
    struct Case {
        const char* name;
        bool exporting, batching, dirty;
        const char* ends;  // "export" or "batch"
        const char* next;  // the question that follows; empty: none
        bool quits;
    };
    const Case cases[] = {
        {"export ends, nothing else", true, false, false, "export", "", true},
        {"export ends, unsaved changes", true, false, true, "export", "discard", false},
        {"export ends, a batch still runs", true, true, false, "export", "quit-batch", false},
        {"batch ends, nothing else", false, true, false, "batch", "", true},
        {"batch ends, unsaved changes", false, true, true, "batch", "discard", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state;
        Busy busy;
        busy.install(state);
        busy.exporting = c.exporting;
        busy.batching = c.batching;
        state.document.dirty = c.dirty;
        state.document.filePath = "/p/rose.png";
        EXPECT_FALSE(confirmQuitWhileBusy(state));
        ASSERT_EQ(state.prompts.size(), 1u);
        EXPECT_FALSE(promptOutlived(state.prompts.front()));
        EXPECT_FALSE(dropOutlivedFrontPrompt(state.prompts, state.status));
        EXPECT_EQ(state.prompts.size(), 1u);

        (std::string(c.ends) == "export" ? busy.exporting : busy.batching) = false;
        EXPECT_TRUE(promptOutlived(state.prompts.front()));
        EXPECT_TRUE(dropOutlivedFrontPrompt(state.prompts, state.status));
        EXPECT_EQ(state.requests.quitRequested, c.quits);
        if (*c.next) {
            ASSERT_EQ(state.prompts.size(), 1u);
            EXPECT_EQ(state.prompts.front().id, c.next);
        } else {
            EXPECT_TRUE(state.prompts.empty());
        }
        // Nothing was agreed to: what still runs is not stopped.
        for (const char* stop : {"cancel export", "cancel batch"})
            EXPECT_EQ(std::count(busy.calls.begin(), busy.calls.end(), stop), 0) << stop;
    }
}

TEST(QuitConfirm, BlockersAskedInTurn) {
    AppState state;
    Busy busy;
    busy.install(state);
    busy.exporting = true;
    busy.batching = true;
    state.document.dirty = true;
    EXPECT_FALSE(confirmQuitWhileBusy(state));
    ASSERT_EQ(state.prompts.size(), 1u);
    EXPECT_EQ(state.prompts.front().id, "quit-export");
    answer(state, "Quit");
    ASSERT_EQ(state.prompts.size(), 1u);
    EXPECT_EQ(state.prompts.front().id, "quit-batch");
    answer(state, "Quit");
    ASSERT_EQ(state.prompts.size(), 1u);
    EXPECT_EQ(state.prompts.front().id, "discard");
    answer(state, "Discard");
    EXPECT_TRUE(state.requests.quitRequested);
    // Processing is finished before the question and again by the check its
    // answer repeats.
    // The agreed stops come last, once the quit goes ahead.
    EXPECT_EQ(busy.calls, (std::vector<std::string>{"finish processing", "finish processing", "cancel load",
                                                    "cancel export", "cancel batch"}));
}

// A pass set before the check (by "Don't save" of an earlier question) is
// kept across a busy question that lets the quit go on, and spent by the
// unsaved-changes question.
TEST(QuitConfirm, OneShotPassAcrossBusyQuestions) {
    struct Case {
        const char* name;
        std::string busyAnswer;
        bool quits;
    };
    const Case cases[] = {
        {"Quit", "Quit", true},
        {"Keep running", "Keep running", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state;
        Busy busy;
        busy.install(state);
        busy.batching = true;
        state.document.dirty = true;
        state.requests.skipConfirmOnce = true;
        EXPECT_FALSE(confirmQuitWhileBusy(state));
        EXPECT_FALSE(state.requests.skipConfirmOnce);
        answer(state, c.busyAnswer);
        EXPECT_EQ(state.requests.quitRequested, c.quits);
        EXPECT_TRUE(state.prompts.empty());  // no unsaved-changes question either way
        EXPECT_FALSE(state.requests.skipConfirmOnce);
    }
}

TEST(QuitConfirm, InterceptorAskedFirst) {
    AppState state;
    Busy busy;
    busy.install(state);
    busy.batching = true;
    state.requests.skipConfirmOnce = true;
    std::function<void()> held;
    bool editorSaved = false;
    FocusedTools::addQuitQuestion(state.focusedTool, ToolId::Palettes, [&](std::function<void()> continuation) {
        if (editorSaved) return true;
        held = std::move(continuation);
        return false;
    });
    EXPECT_FALSE(confirmQuitWhileBusy(state));
    EXPECT_TRUE(state.prompts.empty());
    EXPECT_TRUE(busy.calls.empty());
    EXPECT_TRUE(state.requests.skipConfirmOnce);  // untouched until the interceptor lets the check go on

    // The editor's own question answered: its continuation checks again and
    // reaches the batch.
    editorSaved = true;
    ASSERT_TRUE(held);
    held();
    ASSERT_EQ(state.prompts.size(), 1u);
    EXPECT_EQ(state.prompts.front().id, "quit-batch");
    answer(state, "Quit");
    EXPECT_TRUE(state.requests.quitRequested);
}

}  // namespace
