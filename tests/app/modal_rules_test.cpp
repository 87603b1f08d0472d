/*
 * Checks the pure rules behind the busy overlay and question modals: whether the busy modal is
 * wanted, what it shows, when its cancel counts, how the overlay's cancel callback is run, and how
 * wide question text and buttons get. Each test fills an `AppState` or a `BusyModalView` by hand
 * and calls `ModalRules` directly, with no window involved.
 */
#include "app/view/modal_rules.h"

#include <gtest/gtest.h>

#include "app/state/app_state.h"
#include "app/state/status_prompts.h"

namespace {

// Every case starts the overlay at 10 s and varies its flags, its fraction, the clock and whether
// a question is queued. At 10.25 s the modal already blocks but shows nothing, and at 10.3 s its
// content appears. An unknown fraction (-1) expects no percentage and a bar value of -12 at 12 s.
TEST(ModalRules, BusyModalView) {
    const struct Case {
        const char* name;
        bool active, modal, question;
        float fraction;
        double now;  // the overlay started at 10
        bool wanted, content, percent;
        float bar;
    } cases[] = {
        {"inactive", false, true, false, 0.5f, 11.0, false, false, true, 0.5f},
        {"not modal (quiet reload)", true, false, false, 0.5f, 11.0, false, false, true, 0.5f},
        {"within 0.25 s: blocks, shows nothing", true, true, false, 0.5f, 10.25, true, false, true, 0.5f},
        {"past 0.25 s: half a bar with a percentage", true, true, false, 0.5f, 10.3, true, true, true, 0.5f},
        {"unknown fraction: moving bar", true, true, false, -1.0f, 12.0, true, true, false, -12.0f},
        {"a question waits: steps aside", true, true, true, 0.5f, 12.0, false, false, true, 0.5f},
    };
    for (const Case& c : cases) {
        AppState state;
        state.progressOverlay.active = c.active;
        state.progressOverlay.modal = c.modal;
        state.progressOverlay.fraction = c.fraction;
        state.progressOverlay.startTime = 10.0;
        // A prompt whose only button has no action is enough to make the busy modal step aside.
        if (c.question) enqueuePrompt(state.prompts, Prompt{"", "Q", "?", {{"OK", {}}}});
        // The view depends only on the overlay, the prompt queue and the clock passed in, so each
        // case needs no frame loop.
        const ModalRules::BusyModalView view = ModalRules::busyModalView(state.progressOverlay, state.prompts, c.now);
        EXPECT_EQ(view.wanted, c.wanted) << c.name;
        EXPECT_EQ(view.contentShown, c.content) << c.name;
        EXPECT_EQ(view.showPercent, c.percent) << c.name;
        EXPECT_FLOAT_EQ(view.barFraction, c.bar) << c.name;
    }
}

// Answering the question that hid the busy modal brings it back while the
// load still runs.
TEST(ModalRules, BusyModalReturnsAfterTheQuestion) {
    AppState state;
    state.progressOverlay.active = true;
    state.progressOverlay.startTime = 0.0;
    enqueuePrompt(state.prompts, Prompt{"q", "Q", "?", {{"OK", {}}}});
    // The overlay is active, but the queued question still keeps the busy modal from being wanted.
    EXPECT_FALSE(ModalRules::busyModalView(state.progressOverlay, state.prompts, 1.0).wanted);
    // Answering button 0 removes the question from the queue, so the next call sees the overlay
    // alone.
    ASSERT_TRUE(answerFrontPrompt(state.prompts, state.status, 0));
    // At 1 s past a start of 0 the 0.25 s delay has passed, so the content shows at once rather
    // than only becoming wanted.
    EXPECT_TRUE(ModalRules::busyModalView(state.progressOverlay, state.prompts, 1.0).contentShown);
}

// `busyCancelChosen` needs the content to be shown and at least one of its two flags set. A view
// that is wanted but still hidden ignores both flags.
TEST(ModalRules, CancelOnlyOnceTheContentShows) {
    ModalRules::BusyModalView hidden;
    hidden.wanted = true;
    ModalRules::BusyModalView shown = hidden;
    shown.contentShown = true;
    EXPECT_FALSE(ModalRules::busyCancelChosen(hidden, true, true));
    EXPECT_FALSE(ModalRules::busyCancelChosen(shown, false, false));
    EXPECT_TRUE(ModalRules::busyCancelChosen(shown, true, false));
    EXPECT_TRUE(ModalRules::busyCancelChosen(shown, false, true));
}

// With the overlay inactive, cancelling does nothing and returns false. The callback then replaces
// the whole overlay, which destroys the stored callable while it runs. The test passes only if
// `cancelBusyOverlay` runs the callback once and leaves the overlay reset.
TEST(ModalRules, CancelRunsACopyThatMayEndTheOverlay) {
    AppState state;
    EXPECT_FALSE(ModalRules::cancelBusyOverlay(state.progressOverlay));
    int calls = 0;
    state.progressOverlay.active = true;
    state.progressOverlay.onCancel = [&state, &calls] {
        ++calls;
        state.progressOverlay = ProgressOverlay{};  // destroys the stored callable
    };
    EXPECT_TRUE(ModalRules::cancelBusyOverlay(state.progressOverlay));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(state.progressOverlay.active);
}

TEST(ModalRules, QuestionWrapAndButtonWidths) {
    // At scale 1 a 1600-wide window gives 460, a narrow 400-wide one lowers it to 352, and scale 2
    // doubles 460 to 920.
    EXPECT_FLOAT_EQ(ModalRules::questionWrapWidth(1600.0f, 1.0f), 460.0f);
    EXPECT_FLOAT_EQ(ModalRules::questionWrapWidth(400.0f, 1.0f), 352.0f);
    EXPECT_FLOAT_EQ(ModalRules::questionWrapWidth(1600.0f, 2.0f), 920.0f);
    // A 40-wide label is widened to 90, while a 140-wide label keeps its own width.
    EXPECT_FLOAT_EQ(ModalRules::modalButtonWidth(40.0f, 1.0f), 90.0f);
    EXPECT_FLOAT_EQ(ModalRules::modalButtonWidth(140.0f, 1.0f), 140.0f);
}

}  // namespace
