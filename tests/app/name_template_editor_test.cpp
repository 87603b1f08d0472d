// File > File Names: the typed template reaches the document only when the
// field is left or no longer drawn, cleaned, as one undo step.
#include <gtest/gtest.h>

#include <cstring>

#include "app/export/name_template_editor.h"
#include "app/document/undo_commands.h"
#include "edit_fixtures.h"

using NameTemplateEditor::Editor;

namespace {

// Zero-fills the whole buffer before copying so no bytes of earlier text remain, and copies at
// most one byte less than the buffer so a terminating zero always stays; setting dirty marks the
// edit as pending for commit.
void type(Editor& editor, const std::string& text) {
    editor.text.fill('\0');
    std::memcpy(editor.text.data(), text.data(), std::min(text.size(), editor.text.size() - 1));
    editor.dirty = true;
}

TEST(NameTemplateEditor, CommitTable) {
    std::string accents;
    for (int i = 0; i < 63; ++i) accents += "\xC3\xA9";  // 126 bytes of two-byte characters
    struct Case {
        const char* what;
        std::string before;
        std::string typed;
        std::string stored;
        // Expected number of undo entries, 0 or 1; it also sets whether the document should end up
        // marked as changed.
        size_t steps;
    } cases[] = {
        {"a new template is one step", "", "{model}_{map}", "{model}_{map}", 1},
        {"the same text again: no step", "{name}", "{name}", "{name}", 0},
        {"a cleared field stores the empty template", "{name}", "", "", 1},
        {"control characters go", "", "a\tb\x7f" "c", "abc", 1},
        {"cut at 120 bytes between characters", "", accents, accents.substr(0, 120), 1},
    };
    // Each case starts from a fresh state and history, so undo counts and the document's changed
    // flag come only from that one commit.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppState state;
        UndoHistory history;
        state.exportOptions.nameTemplate = c.before;
        Editor editor;
        // Loads the stored template into the field; the last argument is the frame it is drawn in,
        // which commitIfNotDrawn later compares.
        NameTemplateEditor::beginDraw(editor, state.exportOptions, 1);
        EXPECT_STREQ(editor.text.data(), c.before.c_str());
        type(editor, c.typed);
        NameTemplateEditor::commit(editor, state.document, documentSettingsRefs(state),
                                   &history);
        // Commit clears the pending flag even when the text matched and nothing was recorded.
        EXPECT_FALSE(editor.dirty);
        EXPECT_EQ(state.exportOptions.nameTemplate, c.stored);
        EXPECT_EQ(state.document.dirty, c.steps == 1);
        ASSERT_EQ(history.undo.size(), c.steps);
        // With 60 two-byte characters kept, the 120-byte cut falls between characters and not
        // inside one.
        if (c.steps) EXPECT_EQ(history.undo.back().label, "File Names");
    }
}

TEST(NameTemplateEditor, UndoShowsInTheFieldAtOnce) {
    AppState state;
    UndoHistory history;
    PaletteLibrary library;
    state.exportOptions.nameTemplate = "{name}";
    Editor editor;
    NameTemplateEditor::beginDraw(editor, state.exportOptions, 1);
    type(editor, "{model}_{map}");
    NameTemplateEditor::commit(editor, state.document, documentSettingsRefs(state),
                               &history);
    // Undo takes the texture and settings references, the services and a palette library, and
    // restores "{name}".
    undo(textureEditRefs(state, history), documentSettingsRefs(state), state.services, library);
    EXPECT_EQ(state.exportOptions.nameTemplate, "{name}");
    // Commit cleared the pending flag, so drawing at frame 2 reloads the field from the restored
    // options.
    NameTemplateEditor::beginDraw(editor, state.exportOptions, 2);
    EXPECT_STREQ(editor.text.data(), "{name}");
}

TEST(NameTemplateEditor, APendingEditIsCommittedOnceTheEditorIsNotDrawn) {
    struct Case {
        const char* what;
        int drawnIn;
        int frame;
        bool committed;
    } cases[] = {{"drawn this frame: still pending", 5, 5, false}, {"menu closed: committed", 5, 6, true}};
    for (const Case& c : cases) {
        AppState state;
        UndoHistory history;
        Editor editor;
        NameTemplateEditor::beginDraw(editor, state.exportOptions, c.drawnIn);
        type(editor, "{name}");
        // Drawn in frame 5 and checked in frame 5, the edit stays pending; checked in frame 6, it
        // is committed.
        NameTemplateEditor::commitIfNotDrawn(editor, state.document, documentSettingsRefs(state), &history, c.frame);
        EXPECT_EQ(state.exportOptions.nameTemplate == "{name}", c.committed) << c.what;
        EXPECT_EQ(editor.dirty, !c.committed) << c.what;
    }
}

TEST(NameTemplateEditor, PreviewUsesTheTypedTextAndLeavesTheDocument) {
    AppState state;
    state.document.name = "ship";
    state.exportOptions.nameTemplate = "{name}";
    auto texture = EditFixtures::stillTexture(4, 4, "hull.png");
    Editor editor;
    type(editor, "{model}-{name}");
    // The result "ship-hull" shows {model} taking the document name "ship" and {name} taking the
    // texture name "hull.png" without its extension.
    EXPECT_EQ(NameTemplateEditor::previewName(editor, state.document, state.exportOptions, *texture), "ship-hull");
    EXPECT_EQ(state.exportOptions.nameTemplate, "{name}");
    type(editor, "");
    // An empty field gives an empty preview, not the stored "{name}".
    EXPECT_EQ(NameTemplateEditor::previewName(editor, state.document, state.exportOptions, *texture), "");
}

}  // namespace
