/*
 * Tests the model-side document operations: picking a pixel size from a texel density, matching
 * that density across a model's textures, and baking or removing a model's colours as one undoable
 * step. FakeModel stands in for the model hooks in AppState.services. Its bake, restore and
 * bakeHeld change the document the way a loaded model would, and undo and redo run through those
 * same hooks. Each test builds its own AppState and UndoHistory. FakeModel has to exist before the
 * first bake call, because its constructor sets modelLoaded and installs the hooks.
 */
#include "app/document/model_operations.h"

#include <gtest/gtest.h>

#include "app/edit_fixtures.h"
#include "app/document/undo_commands.h"

namespace {

using namespace EditFixtures;

TEST(ModelOperations, PixelSizeForDensityTakesTheNearerOfFloorAndCeiling) {
    // density is the texture's pixels per unit at pixel size 1 and target the wanted pixels per
    // unit. The candidates are the floor and ceiling of density / target, and the one whose
    // density / candidate lands nearer target wins, kept within 1 to 32.
    struct Case {
        double density, target;
        int size;
    };
    // Two rows need a closer look. In the 20 / 10 row the ratio is exactly 2, so floor and ceiling
    // are the same size. In the 1e300 / 1e-300 row the quotient overflows a double to infinity,
    // and the result must still be the upper bound 32.
    const Case cases[] = {
        {35.0, 10.0, 4},   // 3 gives 11.67, 4 gives 8.75: 4 is nearer
        {32.0, 10.0, 3},   // 3 gives 10.67, 4 gives 8
        {4.0, 3.0, 1},     // 1 and 2 are both 1 away: the floor wins
        {5.0, 10.0, 1},    // below 1 stays 1
        {1000.0, 1.0, 32}, // above 32 stays 32
        {1e300, 1e-300, 32},  // far beyond an int
        {20.0, 10.0, 2},
    };
    // Streaming the density names the failing row in the test output.
    for (const Case& c : cases) EXPECT_EQ(pixelSizeForDensity(c.density, c.target), c.size) << c.density;
}

TEST(ModelOperations, MatchTexelDensity) {
    AppState state;
    fillDocument(state, 1);
    UndoHistory history;
    // no model
    EXPECT_FALSE(matchTexelDensity(textureEditRefs(state, history), state.services));
    // Without a loaded model the call refuses silently and leaves no message on the status line.
    EXPECT_TRUE(state.status.text.empty());

    state.document.modelLoaded = true;
    // no density known
    EXPECT_FALSE(matchTexelDensity(textureEditRefs(state, history), state.services));
    // The default hooks report no densities, so the refusal blames missing UVs and is a warning
    // rather than an error.
    EXPECT_EQ(state.status.text, "This texture's material has no UVs, so it has no density.");
    EXPECT_EQ(state.status.kind, StatusKind::Warning);

    // Material 0 has 1 unit of world area on the whole texture, material 1
    // the same on a quarter of it, material 2 no UVs.
    state.services.modelHooks.texelDensities = [] {
        // Entries are indexed by material, matching the materialIndex values set below. The first
        // field is world area and the second the share of the texture the UVs cover, so an entry
        // with 0 has no density.
        return std::vector<MaterialTexelDensity>{{1.0, 1.0}, {1.0, 0.25}, {1.0, 0.0}};
    };
    state.document.textures.clear();
    state.document.textures.push_back(stillTexture(40, 40));    // 10 x 10 cells of 4 pixels: the target is 10 per unit
    state.document.textures.push_back(stillTexture(280, 280));  // sqrt(280 x 280 x 0.25) = 140 per unit
    state.document.textures.push_back(stillTexture(64, 64));
    state.document.textures[0]->materialIndex = 0;
    state.document.textures[1]->materialIndex = 1;
    state.document.textures[2]->materialIndex = 2;
    // Texture 1 starts in OutputSize mode with a pixel height. Matching must move it to PixelSize
    // mode and clear pixelHeight, or the new pixel size would be ignored.
    state.document.textures[1]->edit.settings.sizeMode = SizeMode::OutputSize;
    state.document.textures[1]->edit.settings.pixelHeight = 3;
    state.document.textures[2]->edit.settings.pixelSize = 9;
    // The active texture supplies the target density: 40 pixels over 1 unit at pixel size 4 gives
    // 10 per unit.
    state.document.activeTexture = 0;

    EXPECT_TRUE(matchTexelDensity(textureEditRefs(state, history), state.services));
    EXPECT_EQ(state.document.textures[0]->edit.settings.pixelSize, 4);
    // Texture 1 has a density of 140 per unit, and 140 / 10 = 14 exactly, so no rounding is
    // involved.
    EXPECT_EQ(state.document.textures[1]->edit.settings.pixelSize, 14);
    EXPECT_EQ(state.document.textures[1]->edit.settings.sizeMode, SizeMode::PixelSize);
    EXPECT_EQ(state.document.textures[1]->edit.settings.pixelHeight, 0);
    EXPECT_EQ(state.document.textures[2]->edit.settings.pixelSize, 9);  // no UVs: left alone
    // Two textures are counted because texture 2 has no density. The range is taken after the
    // change: 40 / 4 and 140 / 14 both give 10.0.
    EXPECT_EQ(state.status.text, "Textures: 2, at 10.0 to 10.0 pixels per unit.");
    EXPECT_EQ(state.status.kind, StatusKind::Success);
    // The whole match is one undo entry. It holds one record because texture 1 is the only texture
    // whose settings change.
    ASSERT_EQ(history.undo.size(), 1u);
    EXPECT_EQ(history.undo[0].records.size(), 1u);

    // Again: nothing changes, the report still comes.
    state.status = StatusLine{};
    // The call returns false because no setting changes, but it still writes the report.
    EXPECT_FALSE(matchTexelDensity(textureEditRefs(state, history), state.services));
    EXPECT_EQ(state.status.text, "Textures: 2, at 10.0 to 10.0 pixels per unit.");
}

// A model whose bake makes one texture and whose restore removes it.
struct FakeModel {
    AppState& state;
    // Returned by bakeHeld. It is set by a working bake and cleared by restore.
    bool held = false;
    // Set to false to make bake count the call and report failure without touching the document.
    bool bakeWorks = true;
    // Counts every bake call, including one made by undo.
    int bakes = 0;

    // The hooks capture this, so a FakeModel must outlive every call that reaches state.services
    // and must stay where it was built.
    explicit FakeModel(AppState& s) : state(s) {
        state.document.modelLoaded = true;
        state.services.modelHooks.bakeHeld = [this] { return held; };
        state.services.modelHooks.bake = [this] {
            ++bakes;
            if (!bakeWorks) return false;
            held = true;
            // The bake appends one texture. Restore clears every texture, not only the baked one.
            state.document.textures.push_back(stillTexture(8, 8, "baked"));
            return true;
        };
        state.services.modelHooks.restore = [this] {
            held = false;
            state.document.textures.clear();
        };
    }
};

TEST(ModelOperations, BakingColorsIsOneStepAndUndoFollowsIt) {
    AppState state;
    FakeModel model(state);
    UndoHistory history;
    // undo and redo take a palette library. An empty one is enough here.
    const PaletteLibrary library;

    bakeModelColors(state.document, documentSettingsRefs(state), state.services, state.status, history, true);
    EXPECT_TRUE(state.document.colorsBaked);
    ASSERT_EQ(state.document.textures.size(), 1u);
    EXPECT_EQ(undoLabel(history), "Bake Colors");
    // The bake entry records document settings, which undo needs to put colorsBaked back.
    EXPECT_TRUE(history.undo.back().hasDocumentSettings);
    // Baking while already baked is ignored, so no second undo entry appears.
    bakeModelColors(state.document, documentSettingsRefs(state), state.services, state.status, history,
                    true);  // already baked
    EXPECT_EQ(history.undo.size(), 1u);

    // The baked texture gets a distinct setting so the undo below can prove the snapshot is
    // applied to the re-baked texture.
    state.document.textures[0]->edit.settings.pixelSize = 6;
    bakeModelColors(state.document, documentSettingsRefs(state), state.services, state.status, history, false);
    EXPECT_FALSE(state.document.colorsBaked);
    EXPECT_TRUE(state.document.textures.empty());
    EXPECT_EQ(undoLabel(history), "Remove Baked Colors");
    // Removing records one snapshot, for the one texture that restore takes away.
    ASSERT_EQ(history.undo.back().documentSnapshots.size(), 1u);

    // Undoing the removal bakes again and gives the new texture its state back.
    undo(textureEditRefs(state, history), documentSettingsRefs(state), state.services, library);
    EXPECT_TRUE(state.document.colorsBaked);
    ASSERT_EQ(state.document.textures.size(), 1u);
    EXPECT_EQ(state.document.textures[0]->edit.settings.pixelSize, 6);
    EXPECT_EQ(model.bakes, 2);
    // Redo removes the bake again through the restore hook.
    redo(textureEditRefs(state, history), documentSettingsRefs(state), state.services, library);
    EXPECT_FALSE(state.document.colorsBaked);
    EXPECT_TRUE(state.document.textures.empty());
}

TEST(ModelOperations, AFailedBakeSaysSoAndRecordsNothing) {
    AppState state;
    FakeModel model(state);
    model.bakeWorks = false;
    UndoHistory history;
    // The bake hook is called but returns false. The operation must then leave colorsBaked false
    // and add no undo entry.
    bakeModelColors(state.document, documentSettingsRefs(state), state.services, state.status, history, true);
    EXPECT_FALSE(state.document.colorsBaked);
    EXPECT_EQ(state.status.text, "Could not bake this model's colors.");
    EXPECT_EQ(state.status.kind, StatusKind::Error);
    EXPECT_TRUE(history.undo.empty());

    // No model, an image document or textures already there: nothing at all.
    AppState image;
    fillDocument(image, 1);
    // fillDocument gives a document with textures and no model, so the call returns before any
    // hook and writes no status.
    bakeModelColors(image.document, documentSettingsRefs(image), image.services, image.status, history, true);
    EXPECT_FALSE(image.document.colorsBaked);
    EXPECT_TRUE(image.status.text.empty());
}

}  // namespace
