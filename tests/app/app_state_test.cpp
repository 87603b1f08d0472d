#include "app/state/app_state.h"

#include <gtest/gtest.h>

namespace {

// What a document-free state must read as: code given a fresh state (the
// batch command's temporary one, the first frame) relies on these.
TEST(AppState, FreshStateHoldsNoDocument) {
    AppState state;
    EXPECT_TRUE(state.document.textures.empty());
    EXPECT_EQ(state.document.activeTexture, -1);
    EXPECT_EQ(state.activePaletteIndex, -1);
    EXPECT_EQ(state.document.activeMaterialIndex, -1);
    EXPECT_TRUE(state.prompts.empty());
    EXPECT_TRUE(state.liveReimport);
    EXPECT_TRUE(state.requests.layoutPending);
    EXPECT_TRUE(state.progressOverlay.modal);
    EXPECT_FALSE(state.progressOverlay.active);
    EXPECT_EQ(state.progressOverlay.fraction, -1.0f);
    EXPECT_EQ(state.windows.settingsSearch[0], '\0');
    EXPECT_EQ(state.recentFilesRef, nullptr);
    EXPECT_EQ(activeTextureEntry(state.document), nullptr);
}

}  // namespace
