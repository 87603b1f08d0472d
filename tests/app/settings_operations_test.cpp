/*
 * Exercises texture-editing operations that change settings through an undo history. Each
 * operation returns whether anything changed and records a labelled undo step only when it did.
 * Some fields also queue a texture for reprocessing. Most operations take the references that
 * textureEditRefs and documentSettingsRefs build from one AppState and its UndoHistory, while the
 * panel operations take the document, the active palette index and the history directly. The tests
 * cover presets and looks, resets, copying to all textures, stored settings slots, pixel-size
 * steps, panel fields and frame choice in animated textures.
 */
#include "app/document/settings_operations.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/edit_fixtures.h"
#include "app/document/undo_commands.h"

namespace {

using namespace EditFixtures;

// A one-colour palette whose name repeats its id, enough for operations that look a palette up by
// id in the library.
Palette namedPalette(const std::string& id) {
    Palette palette;
    palette.id = id;
    palette.name = id;
    palette.colors = {Color{1, 2, 3, 255}};
    return palette;
}

TEST(SettingsOperations, WhatAChangeQueuesAndHowItIsLabelled) {
    const auto slot = std::make_shared<const SettingsSlot>();
    struct Case {
        const char* name;
        TextureAssignment assign;
        const char* label;  // nullptr: nothing recorded
        bool queued;
    };
    // Each row makes one edit. The label is the undo step it must record, and queued says whether
    // it also marks the texture for reprocessing. Recipe, export-flag and slot edits are recorded
    // without queueing. The last two rows change nothing that is compared: 4 is already the
    // fixture's pixel size, and the name is not looked at.
    const Case cases[] = {
        {"recipe only", [](TextureEntry& t) { t.edit.recipeId = "crisp"; }, "Recipe", false},
        {"export flag", [](TextureEntry& t) { t.exportEnabled = false; }, "Export Toggle", false},
        {"slot", [&](TextureEntry& t) { t.settingsSlots[0] = slot; }, "Settings", false},
        {"pixel size", [](TextureEntry& t) { t.edit.settings.pixelSize = 9; }, "Settings", true},
        {"as colour", [](TextureEntry& t) { t.processAsColor = true; }, "Settings", true},
        {"palette", [](TextureEntry& t) { t.edit.paletteId = "builtin:a"; }, "Palette", true},
        {"mask path", [](TextureEntry& t) { t.maskPath = "m.png"; }, "Mask", true},
        {"source", [](TextureEntry& t) { t.source = shared(2, 2); }, "Settings", true},
        {"nothing", [](TextureEntry& t) { t.edit.settings.pixelSize = 4; }, nullptr, false},
        {"not compared", [](TextureEntry& t) { t.name = "renamed"; }, nullptr, false},
    };
    for (const Case& c : cases) {
        AppState state;
        fillDocument(state, 1);
        UndoHistory history;
        // Indices -1 and 5 lie outside the one-texture document and are expected to be passed
        // over, so only texture 0 is edited.
        const bool changed = applyToTexturesWithUndo(state.document, state.activePaletteIndex, &history, {-1, 0, 5},
                                                     c.assign);
        EXPECT_EQ(changed, c.label != nullptr) << c.name;
        EXPECT_EQ(state.document.dirty, changed) << c.name;
        EXPECT_EQ(state.document.textures[0]->needsProcessing, c.queued) << c.name;
        ASSERT_EQ(history.undo.size(), c.label ? 1u : 0u) << c.name;
        if (c.label) EXPECT_EQ(undoLabel(history), c.label) << c.name;
    }
}

TEST(SettingsOperations, PresetsAndLooks) {
    PaletteLibrary library;
    library.palettes = {namedPalette("builtin:a")};
    AppState state;
    fillDocument(state, 2);
    UndoHistory history;

    Preset same;
    same.id = "r";
    state.document.textures[0]->edit.recipeId = "r";
    // A look whose id equals the texture's recipe id changes nothing, so it returns false and
    // records no step.
    EXPECT_FALSE(applyLookToTexture(textureEditRefs(state, history), library, 0, same));
    EXPECT_TRUE(history.undo.empty());

    Preset missing;
    missing.id = "retro";
    missing.settings.pixelSize = 6;
    missing.paletteId = "user:gone-1";
    missing.paletteFilename = "gone.gpl";
    // The preset's palette id is not in the library. Both textures take the preset with palette
    // index -1, a warning names the palette file, and the two edits form a single Recipe step with
    // two records.
    EXPECT_TRUE(applyPresetToTextures(textureEditRefs(state, history), library, {0, 1}, missing));
    EXPECT_EQ(state.status.text, "Palette not found: gone.gpl");
    EXPECT_EQ(state.status.kind, StatusKind::Warning);
    EXPECT_EQ(state.document.textures[1]->edit.paletteIndex, -1);
    ASSERT_EQ(history.undo.size(), 1u);
    EXPECT_EQ(history.undo[0].records.size(), 2u);
    EXPECT_EQ(undoLabel(history), "Recipe");

    // Applied again it changes nothing, so it says nothing.
    state.status = StatusLine{};
    // The status was cleared first, so an empty status here shows that no new warning was set.
    EXPECT_FALSE(applyPresetToTextures(textureEditRefs(state, history), library, {0, 1}, missing));
    EXPECT_TRUE(state.status.text.empty());

    Preset found = missing;
    found.id = "found";
    found.paletteId = "builtin:a";
    UndoHistory elsewhere;
    // builtin:a is at position 0 in the library, so the index resolves to 0, and the step goes
    // into the history passed in, here elsewhere.
    EXPECT_TRUE(applyPresetToTextures(textureEditRefs(state, elsewhere), library, {1}, found));
    EXPECT_EQ(state.document.textures[1]->edit.paletteIndex, 0);
    EXPECT_TRUE(state.status.text.empty());
    EXPECT_EQ(history.undo.size(), 1u);  // recorded in the history given, not this one
}

TEST(SettingsOperations, ResetsKeepThePaletteAndSkipTexturesAtDefaults) {
    PaletteLibrary library;
    library.palettes = {namedPalette("builtin:a")};
    AppState state;
    fillDocument(state, 3);
    UndoHistory history;
    // Every texture's automatic pixel size is 2, which is the size a reset restores, as texture 1
    // going from 9 to 2 shows.
    for (auto& texture : state.document.textures) texture->autoPixelSize = 2;
    state.document.textures[0]->edit.settings.pixelSize = 2;
    state.document.textures[0]->edit.recipeId = "kept";  // at defaults despite its recipe
    state.document.textures[1]->edit.settings.pixelSize = 9;
    state.document.textures[1]->edit.paletteIndex = 0;
    state.document.textures[1]->edit.paletteId = "builtin:a";
    state.document.textures[2]->edit.settings.ditherMode = DitherMode::Bayer4;
    state.document.textures[2]->edit.settings.pixelSize = 2;

    // Texture 0 already matches the defaults and index 7 is past the three textures, so neither
    // reset records anything.
    EXPECT_FALSE(resetTextureSettings(textureEditRefs(state, history), library, 0));
    EXPECT_FALSE(resetTextureSettings(textureEditRefs(state, history), library, 7));
    EXPECT_TRUE(history.undo.empty());

    state.document.textures[1]->name = "wall";
    // The reset sets the pixel size to the automatic 2 and clears the recipe, but keeps both the
    // palette id and its index.
    EXPECT_TRUE(resetTextureSettings(textureEditRefs(state, history), library, 1));
    EXPECT_EQ(state.status.text, "Reset wall. Undo brings the settings back.");
    EXPECT_EQ(state.document.textures[1]->edit.settings.pixelSize, 2);
    EXPECT_EQ(state.document.textures[1]->edit.paletteId, "builtin:a");
    EXPECT_EQ(state.document.textures[1]->edit.paletteIndex, 0);
    EXPECT_EQ(state.document.textures[1]->edit.recipeId, "");

    state.document.textures[1]->edit.settings.pixelSize = 5;
    // Texture 0 is skipped as being at defaults. Resetting all therefore gives one Reset step with
    // two records, for texture 1 (pixel size 5) and texture 2 (Bayer4 dither), and texture 0 keeps
    // its recipe.
    EXPECT_TRUE(resetAllTextureSettings(textureEditRefs(state, history), documentSettingsRefs(state), library));
    EXPECT_EQ(state.status.text, "Reset all textures. Undo brings the settings back.");
    ASSERT_EQ(history.undo.size(), 2u);
    EXPECT_EQ(undoLabel(history), "Reset");
    EXPECT_EQ(history.undo.back().records.size(), 2u);
    EXPECT_EQ(state.document.textures[0]->edit.recipeId, "kept");
    // Everything is now at defaults, so a second reset-all returns false and adds no step.
    EXPECT_FALSE(resetAllTextureSettings(textureEditRefs(state, history), documentSettingsRefs(state), library));
    EXPECT_EQ(history.undo.size(), 2u);
}

TEST(SettingsOperations, ApplyToAllCopiesTheActiveTexture) {
    AppState state;
    fillDocument(state, 1);
    UndoHistory history;
    EXPECT_FALSE(applySettingsToAllTextures(state.document, state.activePaletteIndex,
                                            &history));  // one texture: nothing to copy to
    state.document.textures.push_back(stillTexture(8, 8));
    // The null entry is skipped when copying, which is why the single step holds one record, for
    // texture 1 only.
    state.document.textures.push_back(nullptr);
    state.document.textures[0]->edit.settings.pixelSize = 11;
    state.document.textures[0]->edit.paletteId = "builtin:x";
    state.document.textures[0]->edit.recipeId = "r";
    EXPECT_TRUE(applySettingsToAllTextures(state.document, state.activePaletteIndex, &history));
    EXPECT_EQ(state.document.textures[1]->edit.settings.pixelSize, 11);
    EXPECT_EQ(state.document.textures[1]->edit.paletteId, "builtin:x");
    EXPECT_EQ(state.document.textures[1]->edit.recipeId, "r");
    ASSERT_EQ(history.undo.size(), 1u);
    EXPECT_EQ(history.undo[0].records.size(), 1u);
    state.document.activeTexture = 2;  // an empty entry is no active texture
    EXPECT_FALSE(applySettingsToAllTextures(state.document, state.activePaletteIndex, &history));
}

TEST(SettingsOperations, SettingsSlotsStoreAndRecall) {
    using enum SettingsSlotName;
    PaletteLibrary library;
    library.palettes = {namedPalette("builtin:a")};
    AppState state;
    fillDocument(state, 1);
    UndoHistory history;
    TextureEntry& texture = *state.document.textures[0];
    // The raw slot value 2 is refused, and recalling B before anything was stored in it also
    // returns false.
    EXPECT_FALSE(storeSettingsSlot(textureEditRefs(state, history), documentSettingsRefs(state), SettingsSlotName(2)));
    // An empty slot.
    EXPECT_FALSE(recallSettingsSlot(textureEditRefs(state, history), documentSettingsRefs(state), library, B));

    texture.edit.settings.pixelSize = 6;
    EXPECT_TRUE(storeSettingsSlot(textureEditRefs(state, history), documentSettingsRefs(state), A));
    EXPECT_EQ(state.status.text, "Stored in A.");
    EXPECT_EQ(undoLabel(history), "Store A");
    const auto first = texture.settingsSlots[0];
    ASSERT_TRUE(first);
    EXPECT_EQ(first->settings.pixelSize, 6);
    // The slot holds the same already.
    EXPECT_FALSE(storeSettingsSlot(textureEditRefs(state, history), documentSettingsRefs(state), A));
    EXPECT_FALSE(texture.needsProcessing);

    texture.edit.settings.pixelSize = 8;
    EXPECT_TRUE(storeSettingsSlot(textureEditRefs(state, history), documentSettingsRefs(state), A));
    // Storing different settings makes a new snapshot object instead of changing the shared one,
    // and undo puts the earlier pointer back.
    EXPECT_NE(texture.settingsSlots[0], first);
    undo(textureEditRefs(state, history), documentSettingsRefs(state), state.services, library);
    EXPECT_EQ(texture.settingsSlots[0], first);
    EXPECT_EQ(texture.edit.settings.pixelSize, 8);  // storing changes no setting

    // Slot B remembers a palette that has left the library since.
    texture.edit.paletteId = "user:gone-2";
    texture.edit.paletteIndex = 3;
    texture.edit.recipeId = "rb";
    EXPECT_TRUE(storeSettingsSlot(textureEditRefs(state, history), documentSettingsRefs(state), B));
    texture.edit.paletteId = "builtin:a";
    texture.edit.paletteIndex = 0;
    texture.edit.settings.pixelSize = 2;
    // Recall restores B's pixel size 8 and recipe rb. The palette index comes out as -1, not the
    // stored 3, because user:gone-2 is not in the library. The warning follows the Recalled B
    // text.
    EXPECT_TRUE(recallSettingsSlot(textureEditRefs(state, history), documentSettingsRefs(state), library, B));
    EXPECT_EQ(state.status.text, "Recalled B. Palette not found: user:gone-2");
    EXPECT_EQ(state.status.kind, StatusKind::Warning);
    EXPECT_EQ(texture.edit.paletteIndex, -1);
    EXPECT_EQ(texture.edit.settings.pixelSize, 8);
    EXPECT_EQ(texture.edit.recipeId, "rb");
    EXPECT_EQ(undoLabel(history), "Recall B");

    // Slot A gives back pixel size 6 from the first store, and the status carries no warning.
    EXPECT_TRUE(recallSettingsSlot(textureEditRefs(state, history), documentSettingsRefs(state), library, A));
    EXPECT_EQ(state.status.text, "Recalled A.");
    EXPECT_EQ(texture.edit.settings.pixelSize, 6);
}

TEST(SettingsOperations, PixelSizeStepsStayWithinOneToThirtyTwo) {
    struct Case {
        int from, step, to;
        size_t steps;
    };
    // Each row gives start, step, expected size and undo steps. Stepping 1 down or 32 up leaves
    // the size as it is and records nothing.
    const Case cases[] = {{4, 1, 5, 1}, {4, -1, 3, 1}, {1, -1, 1, 0}, {32, 1, 32, 0}};
    for (const Case& c : cases) {
        AppState state;
        fillDocument(state, 1);
        UndoHistory history;
        state.document.textures[0]->edit.settings.pixelSize = c.from;
        stepActivePixelSize(textureEditRefs(state, history), c.step);
        EXPECT_EQ(state.document.textures[0]->edit.settings.pixelSize, c.to) << c.from << " " << c.step;
        EXPECT_EQ(history.undo.size(), c.steps) << c.from << " " << c.step;
    }
    AppState state;
    fillDocument(state, 1);
    UndoHistory history;
    // In output-size mode the keys are refused with a status message, and the pixel size stays at
    // the fixture's 4.
    state.document.textures[0]->edit.settings.sizeMode = SizeMode::OutputSize;
    stepActivePixelSize(textureEditRefs(state, history), 1);
    EXPECT_EQ(state.status.text, "Pixel size keys work with Pixel size, not Output size.");
    EXPECT_EQ(state.document.textures[0]->edit.settings.pixelSize, 4);
}

TEST(SettingsOperations, TexturePanelFields) {
    AppState state;
    fillDocument(state, 2);
    UndoHistory history;
    EditSnapshot chosen;
    chosen.edit.settings.pixelSize = 7;
    chosen.edit.recipeId = "mat";
    chosen.edit.paletteIndex = 2;
    chosen.edit.paletteId = "builtin:c";
    // After both calls, the chosen palette index 2 becomes the active palette index and the
    // palette is enabled on the textures.
    EXPECT_TRUE(applySettingsAndRecipe(state.document, state.activePaletteIndex, history, {0, 1}, chosen));
    EXPECT_TRUE(setTexturePalette(state.document, state.activePaletteIndex, history, {0, 1}, chosen));
    EXPECT_EQ(history.undo.size(), 2u);  // the button makes two steps
    EXPECT_TRUE(state.document.textures[1]->edit.settings.paletteEnabled);
    EXPECT_EQ(state.document.textures[1]->edit.recipeId, "mat");
    EXPECT_EQ(state.activePaletteIndex, 2);

    EXPECT_TRUE(toggleTexturePalette(state.document, state.activePaletteIndex, history, {1}));
    EXPECT_FALSE(state.document.textures[1]->edit.settings.paletteEnabled);
    EXPECT_TRUE(setTextureExportEnabled(state.document, state.activePaletteIndex, history, {0}, false));
    // Setting the export flag to the value it already has returns false and records nothing. The
    // five steps are therefore two from the button, then toggle, export and as-colour.
    EXPECT_FALSE(setTextureExportEnabled(state.document, state.activePaletteIndex, history, {0}, false));
    EXPECT_TRUE(setTextureAsColor(state.document, state.activePaletteIndex, history, {1}, true));
    EXPECT_EQ(history.undo.size(), 5u);
}

TEST(SettingsOperations, ShowTextureFrameWrapsAround) {
    struct Case {
        int frame;
        int shown;  // -1: refused
    };
    // Frames wrap over the 10 frames: -1 and -11 both give 9, and 12 gives 2. Frame 0 is already
    // shown, so it is refused and nothing changes.
    const Case cases[] = {{-1, 9}, {12, 2}, {-11, 9}, {0, -1}, {9, 9}};
    for (const Case& c : cases) {
        AppState state;
        state.document.textures.push_back(animatedTexture(10));
        const bool changed = showTextureFrame(state.document, state.services.gpuTextures, 0, c.frame);
        const TextureEntry& texture = *state.document.textures[0];
        EXPECT_EQ(changed, c.shown >= 0) << c.frame;
        EXPECT_EQ(texture.frameIndex, c.shown >= 0 ? c.shown : 0) << c.frame;
        // The texture's source must follow the chosen frame's image, and a new frame queues
        // processing without marking the document dirty.
        EXPECT_EQ(texture.source.owner, (*texture.frames)[size_t(texture.frameIndex)].owner) << c.frame;
        EXPECT_EQ(texture.needsProcessing, changed) << c.frame;
        EXPECT_FALSE(state.document.dirty);
    }
    AppState still;
    fillDocument(still, 1);
    // A still texture refuses a frame change, and index 3 names no texture, so both calls return
    // false.
    EXPECT_FALSE(showTextureFrame(still.document, still.services.gpuTextures, 0, 1));
    EXPECT_FALSE(showTextureFrame(still.document, still.services.gpuTextures, 3, 1));
}

}  // namespace
