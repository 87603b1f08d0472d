/*
 * Tests for MenuRules, the rules behind the menus: when the layout turns compact, which items are
 * enabled for the open document, the Save Project label, the recent-file list, and which settings
 * changes become undo steps. Each test builds a fresh AppState, and TempFolder holds any file the
 * rules write.
 */
#include "app/view/menu_rules.h"

#include <gtest/gtest.h>

#include "app/edit_fixtures.h"
#include "app/document/undo_commands.h"
#include "support/temp_folder.h"

using namespace MenuRules;
using TestSupport::TempFolder;
using TestSupport::writeBytes;

TEST(MenuRules, CompactLayoutTable) {
    struct Case {
        float width, height;
        bool compact;
    } cases[] = {
        {900, 650, true}, {1200, 650, true}, {1200, 800, false}, {690, 1000, true}, {999, 699, true},
        {1000, 699, false},
    };
    // 999x699 is compact but 1000x699 is not, so one pixel of width decides there. 1200x650 shows
    // that height alone can force compact, and 690x1000 shows that width alone can.
    for (const Case& c : cases)
        EXPECT_EQ(isCompactLayout(c.width, c.height, 18.0f, 6.0f), c.compact) << c.width << "x" << c.height;
}

TEST(MenuRules, NothingOpenEnablesTable) {
    AppState state;
    const Enables nothing = enables(state.document, state.exportOptions);
    EXPECT_FALSE(nothing.reload);
    EXPECT_FALSE(nothing.saveProject);
    EXPECT_FALSE(nothing.close);
    EXPECT_FALSE(nothing.copyImage);
    EXPECT_FALSE(nothing.cropAndRotate);
    EXPECT_FALSE(nothing.paletteEditor);
    EXPECT_FALSE(nothing.exportTexture);
    // With one texture, 300 colours disables the indexed formats while 256 enables them, so 256 is
    // the largest count allowed.
    EXPECT_TRUE(nothing.indexedFormats) << "no active texture: every format enabled";

    EditFixtures::fillDocument(state, 1);
    state.document.filePath = "/tmp/a.png";
    const Enables one = enables(state.document, state.exportOptions);
    EXPECT_TRUE(one.reload && one.saveProject && one.close && one.copyImage && one.exportTexture);
    EXPECT_FALSE(one.spriteAtlas);
    state.document.textures[0]->processed.colorCount = 300;
    EXPECT_FALSE(enables(state.document, state.exportOptions).indexedFormats);
    state.document.textures[0]->processed.colorCount = 256;
    EXPECT_TRUE(enables(state.document, state.exportOptions).indexedFormats);
}

TEST(MenuRules, SaveProjectStarWhenDirty) {
    // Only the text before ### changes with the dirty flag.
    EXPECT_EQ(saveProjectLabel(false), "Save Project###saveproject");
    EXPECT_EQ(saveProjectLabel(true), "Save Project *###saveproject");
}

TEST(MenuRules, MissingRecentFileIsRemovedWithWarning) {
    TempFolder folder;
    AppState state;
    RecentFiles recent{"/nowhere/gone.png", "/nowhere/kept.png"};
    const std::string listFile = (folder / "recent_files.json").string();
    // With the flag false, a missing file returns false, drops the entry, warns and rewrites the
    // list file. With it true, the same kind of missing path is accepted and the list keeps its
    // one entry.
    EXPECT_FALSE(chooseRecentFile(state.status, recent, recent[0], false, listFile));
    EXPECT_EQ(recent, RecentFiles{"/nowhere/kept.png"});
    EXPECT_EQ(state.status.text, "File not found: gone.png. Removed from the list.");
    EXPECT_EQ(state.status.kind, StatusKind::Warning);
    EXPECT_TRUE(std::filesystem::exists(listFile));
    EXPECT_TRUE(chooseRecentFile(state.status, recent, recent[0], true, listFile));
    EXPECT_EQ(recent.size(), 1u);
}

// Clear List empties the list; when its file cannot be written the status
// line says the list is cleared for this session only, and why.
TEST(MenuRules, ClearListSaysWhenTheListCouldNotBeSaved) {
    struct Case {
        const char* name;
        const char* listFile;  // under the test folder
        const char* status;    // empty: the save worked, nothing shown
    };
    const Case cases[] = {
        {"saved", "recent_files.json", ""},
        {"folder missing", "gone/recent_files.json", ""},  // the text writer makes missing folders
        {"a folder holds its name", "taken",
         "Recent files cleared for this session. Could not save it to user data: a folder has its name."},
        {"a file stands in its folder's path", "file/recent_files.json",
         "Recent files cleared for this session. Could not save it to user data: its folder is missing."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // Each case gets a fresh folder with a sub-folder named taken and a plain file named file,
        // so a list path can collide with either one.
        std::filesystem::create_directory(folder / "taken");
        TestSupport::writeBytes(folder / "file", "not a folder");
        AppState state;
        RecentFiles recent{"/nowhere/a.png", "/nowhere/b.png"};
        clearRecentFiles(state.status, recent, (folder / c.listFile).string());
        EXPECT_TRUE(recent.empty());
        EXPECT_EQ(state.status.text, c.status);
        if (*c.status) EXPECT_EQ(state.status.kind, StatusKind::Warning);
    }
}

TEST(MenuRules, StrengthDragIsOneUndoStep) {
    AppState state;
    UndoHistory history;
    StrengthDrag drag;
    state.exportOptions.normalMapStrength = 1.0f;
    // Only the first step raises the first flag, and only the step to 3.5 raises the second. The
    // drag must fold all four steps into one undo entry.
    drag.step(state.document, documentSettingsRefs(state), history, 1.0f, true,
              false);
    for (float v : {1.5f, 2.5f, 3.5f}) {
        // The value is read before it is overwritten, so each step is passed the strength that
        // held before this change.
        const float before = state.exportOptions.normalMapStrength;
        state.exportOptions.normalMapStrength = v;
        drag.step(state.document, documentSettingsRefs(state), history, before,
                  false, v == 3.5f);
    }
    // Undo then returns to 1.0, the value before the drag began, and redo returns to 3.5, the last
    // value.
    ASSERT_EQ(history.undo.size(), 1u);
    EXPECT_EQ(history.undo.back().label, "Normal Map Strength");
    EXPECT_TRUE(state.document.dirty);
    const PaletteLibrary library;
    undoLast(history, state.document, documentSettingsRefs(state), state.activePaletteIndex, library);
    EXPECT_FLOAT_EQ(state.exportOptions.normalMapStrength, 1.0f);
    redoLast(history, state.document, documentSettingsRefs(state), state.activePaletteIndex, library);
    EXPECT_FLOAT_EQ(state.exportOptions.normalMapStrength, 3.5f);
}

TEST(MenuRules, ExportSizeRecordsNoStep) {
    AppState state;
    UndoHistory history;
    // After these two calls the size is Native and the scale is 4. Calling again with 4 and the
    // flag true puts the scale back to 1.
    chooseExportSize(state.document, state.exportOptions, 1, true);
    chooseExportSize(state.document, state.exportOptions, 4, false);
    EXPECT_EQ(state.exportOptions.size, ExportSize::Native);
    EXPECT_EQ(state.exportOptions.scale, 4);
    chooseExportSize(state.document, state.exportOptions, 4, true);
    EXPECT_EQ(state.exportOptions.scale, 1);
    EXPECT_TRUE(history.undo.empty());
    // A format change made through documentSettingStep records one step under its label.
    documentSettingStep(state.document, documentSettingsRefs(state), history,
                        "Texture Format",
                        [&] { state.exportOptions.format = ExportFormat::IndexedPng; });
    ASSERT_EQ(history.undo.size(), 1u);
    EXPECT_EQ(history.undo.back().label, "Texture Format");
}
