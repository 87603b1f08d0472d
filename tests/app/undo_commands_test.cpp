/*
 * Tests of the undo history for texture edits and document-wide settings. Edits go through
 * applyToTexturesWithUndo, which records each touched texture's before and after. beginUndoGroup
 * and endUndoGroup bracket several edits into one named step and capture the document settings at
 * both ends. undo and redo take the texture references, the settings references, the services and
 * the palette library; they restore values, reselect the changed texture, flag reprocessing and
 * recompute the dirty flag against the saved signature. Menu labels and the reset for a new
 * document are checked last.
 */
#include "app/document/undo_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "app/edit_fixtures.h"
#include "app/document/settings_operations.h"
#include "platform/process_state.h"
#include "platform/text.h"

#include <cstring>

namespace {

using namespace EditFixtures;

// Each call is its own recorded step unless a group is open, in which case its record joins the
// group.
void setPixelSize(AppState& state, UndoHistory& history, int index, int size) {
    applyToTexturesWithUndo(state.document, state.activePaletteIndex, &history, {index},
                            [&](TextureEntry& texture) { texture.edit.settings.pixelSize = size; });
}

// A one-colour palette whose name repeats its id, enough for lookups by id.
Palette paletteWithId(const std::string& id) {
    Palette palette;
    palette.id = id;
    palette.name = id;
    palette.colors = {Color{1, 2, 3, 255}};
    return palette;
}

// Inside the group, the two edits become two records of one step. Undo goes back to the first
// record's before (4), not the middle 6, and redo goes to the last record's after (8).
TEST(UndoCommands, TwoRecordsOfOneTextureUndoToTheFirstBeforeAndRedoToTheLastAfter) {
    AppState state;
    fillDocument(state, 1);
    state.document.textures[0]->edit.settings.pixelSize = 4;
    UndoHistory history;
    const PaletteLibrary library;
    beginUndoGroup(history, state.document, documentSettingsRefs(state), "Two Steps");
    setPixelSize(state, history, 0, 6);
    setPixelSize(state, history, 0, 8);
    endUndoGroup(history, state.document, documentSettingsRefs(state));
    ASSERT_EQ(history.undo.size(), 1u);
    ASSERT_EQ(history.undo[0].records.size(), 2u);
    EXPECT_EQ(undoLabel(history), "Two Steps");

    // Cleared first so that the undo's request to reprocess the texture can be seen.
    state.document.textures[0]->needsProcessing = false;
    undo(textureEditRefs(state, history), documentSettingsRefs(state), state.services, library);
    EXPECT_EQ(state.document.textures[0]->edit.settings.pixelSize, 4);
    EXPECT_TRUE(state.document.textures[0]->needsProcessing);
    EXPECT_TRUE(state.status.text.empty());  // settings only: no status line
    EXPECT_EQ(redoLabel(history), "Two Steps");
    EXPECT_TRUE(history.undo.empty());

    redo(textureEditRefs(state, history), documentSettingsRefs(state), state.services, library);
    EXPECT_EQ(state.document.textures[0]->edit.settings.pixelSize, 8);
    EXPECT_EQ(history.undo.size(), 1u);
    EXPECT_TRUE(history.redo.empty());
}

// The stub signature is just the pixel size, so the document is clean exactly when the size
// matches the saved 5. Undo from 9 to 5 is clean, a second undo leaves 5 and is dirty, and redo
// back to 5 is clean again.
TEST(UndoCommands, UndoingBackToTheSavedStateMakesTheDocumentClean) {
    AppState state;
    fillDocument(state, 1);
    state.services.projectSignature = [&] {
        return std::to_string(state.document.textures[0]->edit.settings.pixelSize);
    };
    UndoHistory history;
    const PaletteLibrary library;
    setPixelSize(state, history, 0, 5);
    state.document.cleanSignature = state.services.projectSignature();  // saved here
    state.document.dirty = false;
    setPixelSize(state, history, 0, 9);
    EXPECT_TRUE(state.document.dirty);

    undo(textureEditRefs(state, history), documentSettingsRefs(state), state.services, library);
    EXPECT_FALSE(state.document.dirty);
    undo(textureEditRefs(state, history), documentSettingsRefs(state), state.services, library);
    EXPECT_TRUE(state.document.dirty);
    redo(textureEditRefs(state, history), documentSettingsRefs(state), state.services, library);
    EXPECT_FALSE(state.document.dirty);

    state.document.cleanSignature.clear();  // never saved: always unsaved
    redo(textureEditRefs(state, history), documentSettingsRefs(state), state.services, library);
    // After the redo to 9 and this undo to 5, the document stays unsaved even though the size is 5
    // again.
    undo(textureEditRefs(state, history), documentSettingsRefs(state), state.services, library);
    EXPECT_TRUE(state.document.dirty);
}

// Frame 5 was shown after the step, so undo keeps frame 5, the same frame list and its source, and
// does not raise the generation; only the pixel size goes back to 4.
TEST(UndoCommands, AFrameShownSinceTheStepStaysWhenTheStepHadNoImageChange) {
    AppState state;
    state.document.textures.push_back(animatedTexture(8));
    state.document.activeTexture = 0;
    UndoHistory history;
    const PaletteLibrary library;
    ASSERT_TRUE(showTextureFrame(state.document, state.services.gpuTextures, 0, 3));
    setPixelSize(state, history, 0, 7);
    ASSERT_TRUE(showTextureFrame(state.document, state.services.gpuTextures, 0, 5));
    const auto frames = state.document.textures[0]->frames;
    const int generation = state.document.generation;

    undo(textureEditRefs(state, history), documentSettingsRefs(state), state.services, library);
    const TextureEntry& texture = *state.document.textures[0];
    EXPECT_EQ(texture.frameIndex, 5);
    EXPECT_EQ(texture.source.owner, (*frames)[5].owner);
    EXPECT_EQ(texture.frames, frames);
    EXPECT_EQ(texture.edit.settings.pixelSize, 4);
    EXPECT_EQ(state.document.generation, generation);
    EXPECT_TRUE(state.status.text.empty());
}

// The undone step points back at "builtin:b", which was erased from the library, so its index
// becomes -1 while the id is kept, and the active palette follows to -1. Redo finds "builtin:a"
// still at index 0.
TEST(UndoCommands, APaletteGoneSinceTheStepComesBackAsNoneWithItsId) {
    AppState state;
    fillDocument(state, 1);
    PaletteLibrary library;
    library.palettes = {paletteWithId("builtin:a"), paletteWithId("builtin:b")};
    UndoHistory history;
    state.document.textures[0]->edit.paletteIndex = 1;
    state.document.textures[0]->edit.paletteId = "builtin:b";
    applyToTexturesWithUndo(state.document, state.activePaletteIndex, &history, {0}, [](TextureEntry& t) {
        t.edit.paletteIndex = 0;
        t.edit.paletteId = "builtin:a";
    });
    library.palettes.erase(library.palettes.begin() + 1);

    undo(textureEditRefs(state, history), documentSettingsRefs(state), state.services, library);
    EXPECT_EQ(state.document.textures[0]->edit.paletteIndex, -1);
    EXPECT_EQ(state.document.textures[0]->edit.paletteId, "builtin:b");
    EXPECT_EQ(state.activePaletteIndex, -1);
    redo(textureEditRefs(state, history), documentSettingsRefs(state), state.services, library);
    EXPECT_EQ(state.document.textures[0]->edit.paletteIndex, 0);
    EXPECT_EQ(state.activePaletteIndex, 0);
}

// Texture 1 was active and texture 2 was changed, so undo selects texture 2 and its material 7.
TEST(UndoCommands, UndoSelectsTheTextureItChangedWhenTheActiveOneWasNotInIt) {
    AppState state;
    fillDocument(state, 3);
    state.document.textures[2]->materialIndex = 7;
    state.document.textures[2]->edit.paletteIndex = -1;
    UndoHistory history;
    const PaletteLibrary library;
    setPixelSize(state, history, 2, 12);
    state.document.activeTexture = 1;
    undo(textureEditRefs(state, history), documentSettingsRefs(state), state.services, library);
    EXPECT_EQ(state.document.activeTexture, 2);
    EXPECT_EQ(state.document.activeMaterialIndex, 7);

    // A record whose texture has gone since is skipped; the rest applies.
    setPixelSize(state, history, 0, 3);
    // The copied record names texture 9, past the three textures present. Undo skips it, still
    // restores texture 0 to 4 and selects texture 0.
    history.undo.back().records.push_back(history.undo.back().records.front());
    history.undo.back().records.back().textureIndex = 9;
    undo(textureEditRefs(state, history), documentSettingsRefs(state), state.services, library);
    EXPECT_EQ(state.document.textures[0]->edit.settings.pixelSize, 4);
    EXPECT_EQ(state.document.activeTexture, 0);
}

// The step holds only settings captured by the group, so undo puts the export scale and fog back,
// reprocesses no texture and writes no status.
TEST(UndoCommands, AGroupOfDocumentSettingsAloneIsUndoneWithoutStatus) {
    AppState state;
    fillDocument(state, 1);
    UndoHistory history;
    const PaletteLibrary library;
    beginUndoGroup(history, state.document, documentSettingsRefs(state),
                   "Export Scale");
    state.exportOptions.scale = 4;
    state.retroPreview.fog = true;
    endUndoGroup(history, state.document, documentSettingsRefs(state));
    ASSERT_EQ(history.undo.size(), 1u);

    undo(textureEditRefs(state, history), documentSettingsRefs(state), state.services, library);
    EXPECT_EQ(state.exportOptions.scale, 1);
    EXPECT_FALSE(state.retroPreview.fog);
    EXPECT_TRUE(state.status.text.empty());
    EXPECT_FALSE(state.document.textures[0]->needsProcessing);
    redo(textureEditRefs(state, history), documentSettingsRefs(state), state.services, library);
    EXPECT_EQ(state.exportOptions.scale, 4);
    EXPECT_TRUE(state.retroPreview.fog);
}

// The text after ### stays the same across languages and steps, which in Dear ImGui keeps the
// item's ID fixed while the visible label changes. The hook translates both the step's label and
// the format it is put into.
TEST(UndoCommands, MenuLabelsNameTheStepInTheCurrentLanguage) {
    UndoHistory history;
    EXPECT_EQ(undoMenuLabel(history), "Undo###undo");
    EXPECT_EQ(redoMenuLabel(history), "Redo###redo");
    UndoEntry crop;
    crop.label = "Crop";
    history.undo.push_back(crop);
    history.redo.push_back(crop);
    EXPECT_EQ(undoMenuLabel(history), "Undo Crop###undo");
    ProcessState::Scoped german(Text::setTextHook, [](const char* text) -> const char* {
        if (std::strcmp(text, "Crop") == 0) return "Zuschneiden";
        if (std::strcmp(text, "Redo %s###redo") == 0) return "Wiederholen: %s###redo";
        return nullptr;
    });
    EXPECT_EQ(redoMenuLabel(history), "Wiederholen: Zuschneiden###redo");
}

// Both stacks are emptied and the generation is reset to 1. An image document selects texture 0,
// takes its palette 2 and asks to focus the Image window; a model document clears the selection
// and the active palette and asks for the 3D window.
TEST(UndoCommands, ANewDocumentForgetsEveryStep) {
    struct Case {
        bool image;
        int active;
        const char* focus;
        int activePalette;
    };
    const Case cases[] = {{true, 0, "Image###Image", 2}, {false, 5, "3D###3D", -1}};
    for (const Case& c : cases) {
        AppState state;
        fillDocument(state, 1);
        state.document.textures[0]->edit.paletteIndex = 2;
        state.document.textures[0]->materialIndex = 3;
        state.document.isImage = c.image;
        state.document.activeTexture = c.active;
        UndoHistory history;
        setPixelSize(state, history, 0, 9);
        // A redo entry is added so the reset can be seen emptying both stacks.
        history.redo.push_back(history.undo.front());
        resetHistoryForNewDocument(state.document, state.activePaletteIndex, state.requests, history);
        EXPECT_TRUE(history.undo.empty());
        EXPECT_TRUE(history.redo.empty());
        EXPECT_EQ(state.document.generation, 1);
        EXPECT_EQ(state.activePaletteIndex, c.activePalette);
        EXPECT_EQ(state.document.activeTexture, c.active == 0 ? 0 : -1);
        EXPECT_EQ(state.requests.focusWindowRequest, c.focus);
    }
}

}  // namespace
