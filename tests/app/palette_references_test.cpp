/*
 * These tests cover the shared app state and the code that keeps textures pointing at the right
 * library palette. setStatus is expected to translate its text through the text hook and to clear
 * the status line's folder, action and prompt-linked flag. enqueuePrompt keeps only the first
 * prompt for a non-empty id. repairPaletteReferences matches each texture's palette id against the
 * library, fixing indexes and queueing processing where an enabled palette is found or lost.
 * selectLibraryPalette changes the active texture's palette as one "Palette" undo step, or only
 * the active palette index when there is no texture.
 */
#include "app/state/app_state.h"
#include "app/document/palette_references.h"
#include "platform/process_state.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A one-colour palette with the given id and name.
Palette palette(const std::string& id, const std::string& name) {
    Palette p;
    p.id = id;
    p.name = name;
    p.colors = {Color{1, 2, 3, 255}};
    return p;
}

// needsProcessing starts false so the test can see which textures the repair queues.
std::unique_ptr<TextureEntry> texture(int index, const std::string& id, bool paletteOn) {
    auto t = std::make_unique<TextureEntry>();
    t->edit.paletteIndex = index;
    t->edit.paletteId = id;
    t->edit.settings.paletteEnabled = paletteOn;
    t->needsProcessing = false;
    return t;
}

TEST(AppState, StatusAndPrompts) {
    AppState state;
    EXPECT_EQ(state.document.activeTexture, -1);
    EXPECT_EQ(state.activePaletteIndex, -1);
    state.status.folder = "/out";
    state.status.actionLabel = "Undo";
    state.status.action = [] {};
    state.status.clearWhenPromptsDone = true;
    {
        // The hook translates only "Hello". The Scoped object puts back the previous hook when the
        // block ends.
        ProcessState::Scoped german(Text::setTextHook, [](const char* text) -> const char* {
            return std::strcmp(text, "Hello") == 0 ? "Hallo" : nullptr;
        });
        setStatus(state.status, "Hello", StatusKind::Success);
    }
    EXPECT_EQ(state.status.text, "Hallo");
    EXPECT_EQ(state.status.kind, StatusKind::Success);
    EXPECT_TRUE(state.status.folder.empty());
    EXPECT_TRUE(state.status.actionLabel.empty());
    EXPECT_FALSE(state.status.action);
    EXPECT_FALSE(state.status.clearWhenPromptsDone);
    EXPECT_GE(state.status.time, 0.0);

    const auto prompt = [](const std::string& id, const std::string& title) {
        Prompt p;
        p.id = id;
        p.title = title;
        return p;
    };
    // The second "discard" prompt is dropped because that id is already queued. The two empty-id
    // prompts are both kept in order, giving 3 prompts.
    enqueuePrompt(state.prompts, prompt("discard", "first"));
    enqueuePrompt(state.prompts, prompt("discard", "second"));
    enqueuePrompt(state.prompts, prompt("", "a"));
    enqueuePrompt(state.prompts, prompt("", "b"));
    ASSERT_EQ(state.prompts.size(), 3u);
    EXPECT_EQ(state.prompts[0].title, "first");
    EXPECT_EQ(state.prompts[1].title, "a");
    EXPECT_EQ(state.prompts[2].title, "b");
}

TEST(PaletteReferences, RepairAfterTheLibraryChanged) {
    PaletteLibrary library;
    library.palettes = {palette("builtin:a", "A"), palette("builtin:b", "B"), palette("builtin:c", "C")};
    AppState state;
    state.document.textures.push_back(texture(0, "builtin:b", true));     // moved: 0 -> 1, not queued
    state.document.textures.push_back(texture(-1, "builtin:c", true));    // found again: queued
    state.document.textures.push_back(texture(2, "user:gone-1", true));   // lost: -1, queued
    state.document.textures.push_back(texture(1, "", true));              // no id, valid index: kept
    state.document.textures.push_back(texture(7, "", true));              // no id, invalid index: -1, not queued
    state.document.textures.push_back(texture(-1, "user:gone-2", false)); // still missing: nothing
    state.document.textures.push_back(texture(-1, "builtin:a", false));   // found, palette off: not queued
    // The null entry must be passed over. The checks below cover only the first seven.
    state.document.textures.push_back(nullptr);
    state.document.activeTexture = 2;
    // 5 is past the three palettes, and active texture 2 loses its palette. Both lead to
    // activePaletteIndex -1.
    state.activePaletteIndex = 5;
    // True because at least one reference changed. The second run finds nothing left to change and
    // returns false.
    EXPECT_TRUE(repairPaletteReferences(state.document, state.activePaletteIndex, library));
    const int expectedIndex[] = {1, 2, -1, 1, -1, -1, 0};
    const bool expectedQueued[] = {false, true, true, false, false, false, false};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(state.document.textures[size_t(i)]->edit.paletteIndex, expectedIndex[i]) << i;
        EXPECT_EQ(state.document.textures[size_t(i)]->needsProcessing, expectedQueued[i]) << i;
    }
    EXPECT_EQ(state.activePaletteIndex, -1);
    EXPECT_FALSE(repairPaletteReferences(state.document, state.activePaletteIndex, library));
    // Index 9 is past the eight entries. The repair must not read it, and activePaletteIndex stays
    // -1.
    state.document.activeTexture = 9;
    repairPaletteReferences(state.document, state.activePaletteIndex, library);
    EXPECT_EQ(state.activePaletteIndex, -1);
}

TEST(PaletteReferences, SelectLibraryPaletteRecordsOneStep) {
    PaletteLibrary library;
    library.palettes = {palette("builtin:a", "A"), palette("builtin:b", "B")};
    AppState state;
    UndoHistory undo;
    // With no textures, only activePaletteIndex changes. The call returns false and records no
    // undo step.
    EXPECT_FALSE(selectLibraryPalette(state.document, state.activePaletteIndex, library, undo, 1));
    EXPECT_EQ(state.activePaletteIndex, 1);
    EXPECT_TRUE(undo.undo.empty());

    state.document.textures.push_back(texture(-1, "", false));
    state.document.activeTexture = 0;
    // The texture's index, id, enabled flag and processing all change. The before and after states
    // are kept in one "Palette" step.
    EXPECT_TRUE(selectLibraryPalette(state.document, state.activePaletteIndex, library, undo, 1));
    const TextureEntry& t = *state.document.textures[0];
    EXPECT_EQ(t.edit.paletteIndex, 1);
    EXPECT_EQ(t.edit.paletteId, "builtin:b");
    EXPECT_TRUE(t.edit.settings.paletteEnabled);
    EXPECT_TRUE(t.needsProcessing);
    EXPECT_TRUE(state.document.dirty);
    ASSERT_EQ(undo.undo.size(), 1u);
    EXPECT_EQ(undo.undo[0].label, "Palette");
    EXPECT_EQ(undo.undo[0].records[0].before.edit.paletteIndex, -1);
    EXPECT_EQ(undo.undo[0].records[0].after.edit.paletteId, "builtin:b");

    // no change, no step
    EXPECT_FALSE(selectLibraryPalette(state.document, state.activePaletteIndex, library, undo, 1));
    EXPECT_EQ(undo.undo.size(), 1u);
    // not a palette: no id
    EXPECT_TRUE(selectLibraryPalette(state.document, state.activePaletteIndex, library, undo, 7));
    EXPECT_EQ(state.document.textures[0]->edit.paletteId, "");
    EXPECT_EQ(undo.undo.size(), 2u);
}

}  // namespace
