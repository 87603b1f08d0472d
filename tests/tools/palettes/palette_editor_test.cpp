/*
 * Tests the palette editor through PaletteEditors' functions, on a fixture with one user palette,
 * Mine, used by two textures with the palette turned on. load fills the editor's name buffer and
 * colour document and counts that state as unchanged; an edit to the document makes
 * hasUnsavedChanges true. From there save, close, confirmClose, open and guardQuit act on the
 * library, the textures, the prompt queue and the status line. Prompts are answered by button
 * index through answerFrontPrompt, so each test depends on the button order it checks.
 */
#include "tools/palettes/palette_editor_window.h"
#include "tools/palettes/palette_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "app/state/app_state.h"
#include "io/app_paths.h"
#include "support/language_scope.h"
#include "support/palette_fixtures.h"
#include "tools/palettes/palette_library_panel.h"

namespace {

// Two colours, the fewest that validate accepts (see ValidateReasons).
const std::vector<Color> paletteEditorTwo = {Color{0, 0, 0, 255}, Color{255, 255, 255, 255}};

struct PaletteEditorFixture {
    AppState state;
    PaletteLibrary library;
    UndoHistory undo;
    PaletteEditor editor;

    PaletteEditorFixture() {
        // Removing the file first means every save starts from a file with nothing in it.
        std::filesystem::remove(AppPaths::userPalettesPath());
        Palette user;
        user.name = "Mine";
        user.colors = {Color{1, 2, 3, 255}, Color{4, 5, 6, 255}};
        library.addPalette(std::move(user));
        // Both textures are linked by index 0 and by Mine's id, with the palette on and nothing
        // queued, so a save that touches Mine must queue both.
        for (int i = 0; i < 2; ++i) {
            auto texture = std::make_unique<TextureEntry>();
            texture->edit.paletteIndex = 0;
            texture->edit.paletteId = library.palettes[0].id;
            texture->edit.settings.paletteEnabled = true;
            texture->needsProcessing = false;
            state.document.textures.push_back(std::move(texture));
        }
        state.document.activeTexture = 0;
    }
    void setName(const char* name) {
        editor.nameBuffer.fill('\0');
        // Copies at most 127 bytes, so the buffer keeps its terminator.
        std::strncpy(editor.nameBuffer.data(), name, editor.nameBuffer.size() - 1);
    }
    // After load only colour 0 is selected, so this turns colour 0 into {9,9,9}.
    void editColors() { editor.document.setSelectedColor(Color{9, 9, 9, 255}, false); }
};

TEST(PaletteEditor, ValidateReasons) {
    struct Row {
        const char* name;
        size_t colors;
        const char* reason;
    };
    // The name is judged before the count: " \t" with 5 colours and "" with 1 both report the
    // name. Counts 2 and 256 are the bounds that pass.
    const Row rows[] = {
        {" \t", 5, "Type a name first."},
        {"", 1, "Type a name first."},
        {"A", 1, "A palette needs at least 2 colors."},
        {"A", 257, "Reduce to 256 colors or fewer first."},
        {"A", 2, nullptr},
        {"A", 256, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.colors);
        PaletteEditorFixture f;
        PaletteEditors::load(f.editor, f.state.focusedTool, "x", std::vector<Color>(row.colors, Color{1, 1, 1, 255}),
                             "", {});
        f.setName(row.name);
        const char* reason = "unset";
        // validate returns true exactly when it sets the reason to nullptr, so "unset" must be
        // overwritten either way.
        EXPECT_EQ(PaletteEditors::validate(f.editor, &reason), row.reason == nullptr);
        if (row.reason) EXPECT_STREQ(reason, row.reason);
        else EXPECT_EQ(reason, nullptr);
    }
}

TEST(PaletteEditor, LoadTracksChangesAndPostsThePreview) {
    PaletteEditorFixture f;
    PaletteEditors::load(f.editor, f.state.focusedTool, std::string(200, 'n'), paletteEditorTwo, "", {"tag"});
    EXPECT_TRUE(f.editor.open);
    // A 200-character name is cut to the 127 bytes the 128-byte buffer can hold with its
    // terminator.
    EXPECT_EQ(std::strlen(f.editor.nameBuffer.data()), 127u);
    EXPECT_EQ(f.editor.document.anchor, 0);
    // Only the anchor, colour 0, starts selected.
    EXPECT_EQ(f.editor.document.selected, (std::vector<uint8_t>{1, 0}));
    EXPECT_FALSE(PaletteEditors::hasUnsavedChanges(f.editor));
    // updatePreview posts the editor's current colours to its own preview slot, so the edit below
    // shows in the next request.
    PaletteEditors::updatePreview(f.editor, f.state.livePreviewView);
    EXPECT_TRUE(f.state.livePreviewView.previewRequested[PreviewSlot::PaletteEditor]);
    EXPECT_EQ(f.state.livePreviewView.previewRequests[PreviewSlot::PaletteEditor].palette.colors, paletteEditorTwo);
    f.editColors();
    EXPECT_TRUE(PaletteEditors::hasUnsavedChanges(f.editor));
    PaletteEditors::updatePreview(f.editor, f.state.livePreviewView);
    EXPECT_EQ(f.state.livePreviewView.previewRequests[PreviewSlot::PaletteEditor].palette.colors[0],
              (Color{9, 9, 9, 255}));

    // The undo hook acts on the palette.
    PaletteEditors::installUndoHook(f.editor, f.state.focusedTool);
    ASSERT_TRUE(FocusedTools::owns(f.state.focusedTool, ToolId::PaletteEditor));
    // undo(false) steps the palette back and undo(true) steps it forward again, acting on the
    // editor's colours, not on the document.
    EXPECT_TRUE(FocusedTools::undo(f.state.focusedTool, false));
    EXPECT_EQ(f.editor.document.colors, paletteEditorTwo);
    EXPECT_TRUE(FocusedTools::undo(f.state.focusedTool, true));
    EXPECT_EQ(f.editor.document.colors[0], (Color{9, 9, 9, 255}));

    // close withdraws the preview request and hands back focus.
    PaletteEditors::close(f.editor, f.state.focusedTool, f.state.livePreviewView);
    EXPECT_FALSE(f.editor.open);
    EXPECT_FALSE(f.state.livePreviewView.previewRequested[PreviewSlot::PaletteEditor]);
    EXPECT_FALSE(FocusedTools::owns(f.state.focusedTool, ToolId::PaletteEditor));
}

TEST(PaletteEditor, RenamedUserPaletteKeepsItsIdAndRequeuesItsTextures) {
    PaletteEditorFixture f;
    const Palette& mine = f.library.palettes[0];
    const std::string id = mine.id;
    // Loading with Mine's id makes the save update that palette in place.
    PaletteEditors::load(f.editor, f.state.focusedTool, mine.name, mine.colors, mine.id, mine.tags);
    f.editColors();
    f.setName("Zed");
    EXPECT_TRUE(PaletteEditors::save(f.editor, PaletteEditorWindow::links(f.state, f.undo), f.library));
    ASSERT_EQ(f.library.palettes.size(), 1u);
    EXPECT_EQ(f.library.palettes[0].id, id);
    EXPECT_EQ(f.library.palettes[0].name, "Zed");
    EXPECT_EQ(f.library.palettes[0].colors[0], (Color{9, 9, 9, 255}));
    // Both textures use Mine, so both are queued for processing again, and the document is marked
    // dirty.
    for (const auto& texture : f.state.document.textures) EXPECT_TRUE(texture->needsProcessing);
    EXPECT_TRUE(f.state.document.dirty);
    EXPECT_FALSE(f.editor.open);
    EXPECT_EQ(f.state.status.text, "Saved Zed");
}

TEST(PaletteEditor, CopySavesAsNewPaletteForTheActiveTexture) {
    PaletteEditorFixture f;
    // Turned off first so that the check below shows the save turning the palette on for the
    // active texture.
    f.state.document.textures[0]->edit.settings.paletteEnabled = false;
    // An empty id saves as a new palette; "Mine" is taken, so it becomes "Mine (2)".
    PaletteEditors::load(f.editor, f.state.focusedTool, "Mine", paletteEditorTwo, "", {"retro"});
    EXPECT_TRUE(PaletteEditors::save(f.editor, PaletteEditorWindow::links(f.state, f.undo), f.library));
    const int added = f.library.indexOfName("Mine (2)");
    ASSERT_GE(added, 0);
    EXPECT_EQ(f.library.palettes[size_t(added)].tags, std::vector<std::string>{"retro"});
    EXPECT_EQ(f.state.document.textures[0]->edit.paletteIndex, added);
    EXPECT_TRUE(f.state.document.textures[0]->edit.settings.paletteEnabled);
    // One undo entry for the document's change of palette.
    EXPECT_EQ(f.undo.undo.size(), 1u);
}

TEST(PaletteEditor, ClosePromptOffersSaveOnlyWhenValid) {
    PaletteEditorFixture f;
    PaletteEditors::load(f.editor, f.state.focusedTool, "One", {Color{1, 1, 1, 255}, Color{2, 2, 2, 255}}, "", {});
    f.editor.document.deleteSelected();
    // Down to one colour, which validate refuses, so the prompt has no Save button.
    f.editor.document.colors.pop_back();  // one colour: cannot be saved
    f.editor.document.selected.pop_back();
    PaletteEditors::confirmClose(f.editor, PaletteEditorWindow::links(f.state, f.undo), f.library, {});
    ASSERT_EQ(f.state.prompts.size(), 1u);
    const Prompt& prompt = f.state.prompts.front();
    EXPECT_EQ(prompt.title, "Unsaved palette");
    EXPECT_EQ(prompt.message, "Save the changes to One?");
    ASSERT_EQ(prompt.buttons.size(), 2u);
    EXPECT_EQ(prompt.buttons[0].label, "Discard");
    EXPECT_EQ(prompt.buttons[1].label, "Keep editing");
    // Index 1, Keep editing, is the default when the palette cannot be saved.
    EXPECT_EQ(prompt.defaultButton, 1);
    EXPECT_TRUE(f.editor.open);
}

// A new palette was named "Custom Palette" in every language.
TEST(PaletteEditor, ANewPaletteIsNamedInTheLanguage) {
    TestSupport::LanguageScope german("new-palette-name", {{"Custom Palette", "Eigene Palette"}});
    PaletteEditorFixture f;
    // No active palette, so the editor opens a new, unnamed palette.
    f.state.activePaletteIndex = -1;
    PaletteLibraryPanel panel;
    PaletteLibraryPanels::openEditorFromMenu(panel, PaletteEditorWindow::links(f.state, f.undo), f.library);
    EXPECT_TRUE(panel.editor.open);
    EXPECT_STREQ(panel.editor.nameBuffer.data(), "Eigene Palette");
}

TEST(PaletteEditor, OpeningAnotherPaletteAsksFirst) {
    PaletteEditorFixture f;
    PaletteEditors::load(f.editor, f.state.focusedTool, "First", paletteEditorTwo, "", {});
    f.editColors();
    PaletteEditors::open(f.editor, PaletteEditorWindow::links(f.state, f.undo), f.library,
                         TestSupport::namedPalette("Second", paletteEditorTwo));
    ASSERT_EQ(f.state.prompts.size(), 1u);
    // The edited palette is valid, so Save is offered first and is the default.
    EXPECT_EQ(f.state.prompts.front().buttons[0].label, "Save");
    EXPECT_EQ(f.state.prompts.front().defaultButton, 0);
    // Button 2 keeps editing: the first palette stays loaded.
    answerFrontPrompt(f.state.prompts, f.state.status, 2);  // Keep editing
    EXPECT_STREQ(f.editor.nameBuffer.data(), "First");
    PaletteEditors::open(f.editor, PaletteEditorWindow::links(f.state, f.undo), f.library,
                         TestSupport::namedPalette("Second", paletteEditorTwo));
    // Button 1 discards the edits and loads the second palette.
    answerFrontPrompt(f.state.prompts, f.state.status, 1);  // Discard
    EXPECT_STREQ(f.editor.nameBuffer.data(), "Second");
    EXPECT_TRUE(f.editor.open);
}

// The quit went on after "Save" even when the user palettes file could not
// be written, losing the palette.
TEST(PaletteEditor, FailedSaveStopsTheQuit) {
    struct Row {
        bool writable;
        bool quits;
    };
    for (const Row& row : {Row{true, true}, Row{false, false}}) {
        SCOPED_TRACE(row.writable);
        PaletteEditorFixture f;
        // Makes saves to the user palettes file fail, as the status text below shows.
        if (!row.writable) f.library.loadErrorPath = AppPaths::userPalettesPath();
        PaletteEditors::load(f.editor, f.state.focusedTool, "Night", paletteEditorTwo, "", {});
        bool quit = false;
        f.editColors();
        // guardQuit returns false while it asks. The quit callback runs only when the answer saved
        // successfully.
        EXPECT_FALSE(PaletteEditors::guardQuit(f.editor, PaletteEditorWindow::links(f.state, f.undo), f.library,
                                               [&] { quit = true; }));
        ASSERT_EQ(f.state.prompts.size(), 1u);
        answerFrontPrompt(f.state.prompts, f.state.status, 0);  // Save
        EXPECT_EQ(quit, row.quits);
        // Added to the library either way; when the write fails it is kept for the session.
        EXPECT_GE(f.library.indexOfName("Night"), 0);
        if (!row.writable) {
            EXPECT_EQ(f.state.status.text,
                      "Could not save Night to user data. The program stays open so the palette is not lost.");
            EXPECT_EQ(f.state.status.kind, StatusKind::Error);
        }
    }
}

TEST(PaletteEditor, QuitWithoutChangesGoesOn) {
    PaletteEditorFixture f;
    PaletteEditors::load(f.editor, f.state.focusedTool, "Night", paletteEditorTwo, "", {});
    // An unchanged editor lets the quit go on at once, with no prompt.
    EXPECT_TRUE(PaletteEditors::guardQuit(f.editor, PaletteEditorWindow::links(f.state, f.undo), f.library, [] {}));
    EXPECT_TRUE(f.state.prompts.empty());
}

}  // namespace
