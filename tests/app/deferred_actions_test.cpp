// Deferred actions: when they run relative to processing and to the frames.
#include "app/state/app_state.h"
#include "app/jobs/deferred_actions.h"

#include <gtest/gtest.h>

namespace {

// Adds a texture whose needsProcessing flag stands for queued work. While any such texture exists,
// runWhenProcessed holds its action back.
void addTexture(AppState& state, bool queued) {
    auto texture = std::make_unique<TextureEntry>();
    texture->needsProcessing = queued;
    state.document.textures.push_back(std::move(texture));
}

TEST(DeferredActionsTest, AnExportRunsAtOnceOrWhenProcessingEnds) {
    AppState state;
    addTexture(state, false);
    std::vector<std::string> ran;
    // With nothing queued, the action runs inside the call and the status is left alone.
    runWhenProcessed(state.document, state.afterProcessingActions, state.status, [&] { ran.push_back("now"); });
    EXPECT_EQ(ran, std::vector<std::string>{"now"});
    EXPECT_EQ(state.status.text, "");

    state.document.textures[0]->needsProcessing = true;
    runWhenProcessed(state.document, state.afterProcessingActions, state.status, [&] { ran.push_back("first"); });
    runWhenProcessed(state.document, state.afterProcessingActions, state.status, [&] { ran.push_back("second"); });
    // Two deferred actions share one status line. Both wait in afterProcessingActions.
    EXPECT_EQ(state.status.text, "Processing, then export");
    // Still queued, so the flush runs nothing.
    flushDeferredActions(state);
    EXPECT_EQ(ran.size(), 1u);
    state.document.textures[0]->needsProcessing = false;
    state.document.textures[0]->processing = true;
    // A running texture also blocks. Both needsProcessing and processing must be false before the
    // actions run.
    flushDeferredActions(state);
    EXPECT_EQ(ran.size(), 1u);
    state.document.textures[0]->processing = false;
    flushDeferredActions(state);
    // The waiting actions run in the order they were queued.
    EXPECT_EQ(ran, (std::vector<std::string>{"now", "first", "second"}));
}

// The named action shows its status for one whole frame before it runs,
// whether it waited for processing or not.
TEST(DeferredActionsTest, ANamedActionRunsAtTheSecondFlushAfterItsStatus) {
    for (const bool waits : {false, true}) {
        SCOPED_TRACE(waits ? "after processing" : "nothing queued");
        AppState state;
        addTexture(state, waits);
        int runs = 0;
        // The status is shown at once, but the action itself goes through deferred lists. When a
        // texture is queued, it first waits for processing to end.
        deferNamedAction(state, "Exporting ship.glb", [&] { ++runs; });
        if (waits) {
            state.document.textures[0]->needsProcessing = false;
            flushDeferredActions(state);  // the wrapper runs: status set, action queued
        }
        EXPECT_EQ(state.status.text, "Exporting ship.glb");
        flushDeferredActions(state);
        EXPECT_EQ(runs, 0) << "a frame with the status is drawn first";
        flushDeferredActions(state);
        EXPECT_EQ(runs, 1);
    }
}

TEST(DeferredActionsTest, ActionsQueuedWhileTheListRunsWaitForALaterFlush) {
    AppState state;
    int inner = 0;
    // This action queues another one while the list runs. A flush runs only the actions present
    // when it started.
    state.afterFrameActions.push_back([&] { state.afterFrameActions.push_back([&] { ++inner; }); });
    flushDeferredActions(state);
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(state.afterFrameActions.size(), 1u);
    flushDeferredActions(state);
    EXPECT_EQ(inner, 1);
}

}  // namespace
