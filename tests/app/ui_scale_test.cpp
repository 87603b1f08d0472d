/*
 * Table tests for the UI scale and layout logic, with each row named through SCOPED_TRACE so a
 * failing row reports which case it was. chooseScale turns a preference and the content scale into
 * a scale. decideScale compares that scale with the one already applied and says whether open
 * windows must be resized by their ratio; rescaleWindow and scaleSavedSize do that resizing.
 * LayoutCheck::run decides whether the default dock layout is built, and clears every request it
 * handles, so a second call does nothing. All of them are called directly on plain values or a
 * fresh AppState.
 */
#include "app/state/app_state.h"
#include "app/view/ui_scale.h"

#include <gtest/gtest.h>

namespace {

// A preference of 0 or below is automatic and uses the larger of the two content scales. In these
// rows the automatic result lands between 1 and 3, so 3.5 comes out as 3, and both 0.8 and a
// missing scale give 1. An explicit preference is used as given, even 0.75 with a content scale of
// 2.
TEST(UiScale, ChosenScaleTable) {
    struct Case {
        const char* name;
        float preference, x, y, expected;
    };
    const std::vector<Case> cases = {
        {"automatic on content scale 3.5", 0, 3.5f, 3.5f, 3},
        {"automatic on content scale 0.8", 0, 0.8f, 0.8f, 1},
        {"automatic takes the larger axis", 0, 1.25f, 1.5f, 1.5f},
        {"automatic with no content scale", 0, 0, 0, 1},
        {"negative preference is automatic", -1, 2, 2, 2},
        {"75% stays below the automatic range", 0.75f, 2, 2, 0.75f},
        {"150%", 1.5f, 1, 1, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(UiScale::chooseScale(c.preference, c.x, c.y), c.expected);
    }
}

// The factor is the chosen scale over the applied one: 1.5 / 1 = 1.5 and 0.75 / 1.5 = 0.5. While
// the first layout is still pending, the change is taken but windows are not resized. The returned
// scale is the chosen scale in every row.
TEST(UiScale, ChangeAfterTheFirstFrameRescalesWindows) {
    struct Case {
        const char* name;
        float chosen, applied;
        bool layoutPending;
        bool changed, rescale;
        float factor;
    };
    const std::vector<Case> cases = {
        {"first frame applies without rescaling", 1, 0, true, true, false, 1},
        {"unchanged", 1.5f, 1.5f, false, false, false, 1},
        {"100% to 150%", 1.5f, 1, false, true, true, 1.5f},
        {"150% to 75%", 0.75f, 1.5f, false, true, true, 0.5f},
        {"a change before the first layout check does not rescale", 2, 1, true, true, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UiScale::ScaleStep step = UiScale::decideScale(c.chosen, c.applied, c.layoutPending);
        EXPECT_EQ(step.changed, c.changed);
        EXPECT_EQ(step.rescaleWindows, c.rescale);
        EXPECT_FLOAT_EQ(step.scale, c.chosen);
        if (c.changed) EXPECT_FLOAT_EQ(step.factor, c.factor);
    }
}

// The work area spans y 20 to 872. A window at x 1300 growing to width 600 would end at 1900, so x
// moves back to 1600 − 600 = 1000. 1200 × 700 at 1.5 would be 1800 × 1050, larger than the area,
// so it is cut to the whole area at its origin. Shrinking keeps the position, and a window above
// the top is moved down to 20.
TEST(UiScale, WindowsGrowWithinTheWorkArea) {
    const DockLayout::Rect work{0, 20, 1600, 852};
    struct Case {
        const char* name;
        DockLayout::Rect window;
        float factor;
        DockLayout::Rect expected;
    };
    const std::vector<Case> cases = {
        {"grows in place", {100, 100, 400, 300}, 1.5f, {100, 100, 600, 450}},
        {"pushed back inside on the right", {1300, 100, 400, 300}, 1.5f, {1000, 100, 600, 450}},
        {"capped at the work area", {0, 20, 1200, 700}, 1.5f, {0, 20, 1600, 852}},
        {"shrinks", {100, 100, 400, 300}, 0.5f, {100, 100, 200, 150}},
        {"above the work area moves down", {10, 0, 100, 100}, 1, {10, 20, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UiScale::rescaleWindow(c.window, c.factor, work), c.expected);
    }
    EXPECT_EQ(UiScale::scaleSavedSize(301, 1.5f), 451);  // truncated, not rounded
}

// The layout is built on a first frame with nothing keepable, when the stacked mark meets a split
// saved layout, on Reset Layout, and for a pending rebuild after a scale change. A keepable layout
// on a plain first frame builds nothing, and neither does a later frame.
TEST(LayoutCheck, WhenTheDefaultLayoutIsBuilt) {
    struct Case {
        const char* name;
        bool started, pendingRebuild, layoutPending, reset, phone, keepable;
        bool build;
    };
    const std::vector<Case> cases = {
        {"first run: nothing saved", false, false, true, false, false, false, true},
        {"first frame keeps a split saved layout", false, false, true, false, false, true, false},
        {"stacked mark rebuilds a split saved layout", false, false, true, false, true, true, true},
        {"later frames do nothing", true, false, false, false, false, false, false},
        {"Reset Layout", true, false, false, true, false, true, true},
        {"a scale change's rebuild", true, true, false, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state;
        state.requests.layoutPending = c.layoutPending;
        state.requests.resetLayoutRequested = c.reset;
        state.windows.layoutIsPhone = c.phone;
        // Every tool window starts open so that the closing done by Reset Layout shows.
        state.windows.histogramOpen = state.windows.budgetOpen = state.windows.gifExportOpen = state.windows.batchRulesOpen = state.windows.batchOpen = true;
        LayoutCheck::Flags flags{c.started, c.pendingRebuild};
        EXPECT_EQ(LayoutCheck::run(state.windows, state.requests, flags, c.keepable), c.build);
        EXPECT_TRUE(flags.layoutStarted);
        EXPECT_FALSE(flags.rebuildPending);
        EXPECT_FALSE(state.requests.layoutPending);
        EXPECT_FALSE(state.windows.layoutIsPhone);  // saved back as false
        EXPECT_FALSE(state.requests.resetLayoutRequested);
        // Reset Layout closes the tool windows, but not the Batch window.
        EXPECT_EQ(state.windows.histogramOpen, !c.reset);
        EXPECT_EQ(state.windows.budgetOpen, !c.reset);
        EXPECT_EQ(state.windows.gifExportOpen, !c.reset);
        EXPECT_EQ(state.windows.batchRulesOpen, !c.reset);
        EXPECT_TRUE(state.windows.batchOpen);
        // The next frame does nothing more.
        EXPECT_FALSE(LayoutCheck::run(state.windows, state.requests, flags, c.keepable));
    }
}

}  // namespace
