/*
 * Checks that `decideEscape` turns eight flags about the Escape key and the screen into one step.
 * The table is ordered so that each row enables exactly the first condition that decides its
 * result. Capture beats prompts, a prompt or load overlay only hides the navigation cursor, and
 * modal popups close before Shortcuts. The search clears only when nothing else is open.
 */
#include "app/input/escape_handling.h"

#include <gtest/gtest.h>

namespace {

TEST(EscapeHandling, DecisionTable) {
    struct Case {
        const char* name;
        EscapeInputs in;
        EscapeStep step;
    };
    // Fields: pressed, text input, capture, prompt, modal overlay, modal popup, any popup, Shortcuts open.
    const Case cases[] = {
        {"not pressed", {false, false, false, false, false, false, false, true}, EscapeStep::None},
        {"typing keeps Shortcuts open", {true, true, false, false, false, false, false, true}, EscapeStep::None},
        {"typing while capturing", {true, true, true, false, false, false, false, true}, EscapeStep::None},
        {"capture ends first", {true, false, true, true, true, true, true, true}, EscapeStep::EndCapture},
        {"question on screen", {true, false, false, true, false, true, true, true}, EscapeStep::HideNavCursor},
        {"modal load overlay", {true, false, false, false, true, true, true, true}, EscapeStep::HideNavCursor},
        {"modal popup closes", {true, false, false, false, false, true, true, true}, EscapeStep::CloseModalPopups},
        {"only non-modal popups", {true, false, false, false, false, false, true, true}, EscapeStep::HideNavCursor},
        {"no popup: Shortcuts close", {true, false, false, false, false, false, false, true}, EscapeStep::CloseShortcuts},
        {"then the search clears", {true, false, false, false, false, false, false, false}, EscapeStep::ClearSearch},
    };
    // Each failure names its row, since the steps alone do not show which flag combination went
    // wrong.
    for (const Case& c : cases) EXPECT_EQ(decideEscape(c.in), c.step) << c.name;
}

}  // namespace
