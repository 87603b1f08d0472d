/*
 * These tests drive importPaletteFile and check the library, the active texture's palette, the
 * undo history and the status line after each import. A new palette is expected to be saved to the
 * user palettes file, selected, recorded as one "Palette" undo step and summarised with counts of
 * skipped, left-out and approximate colours. A clash with a user palette's name queues a
 * three-button question, and the answer decides between replacing, keeping both under a numbered
 * name, or cancelling. A built-in's name is numbered without asking. ImportScene deletes the user
 * palettes file when it is built and again when it is destroyed, so each scene starts from no
 * saved user palettes.
 */
#include "app/state/app_state.h"
#include "app/document/palette_import.h"
#include "io/app_paths.h"
#include "io/png_encoder.h"
#include "support/palette_bytes.h"
#include "support/test_images.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using TestSupport::aseColorBlock;
using TestSupport::aseFile;
using TestSupport::TempFolder;
using TestSupport::writeBytes;

namespace {

// An opaque colour from three channel values, each cast to uint8_t.
Color rgb(int r, int g, int b) { return Color{uint8_t(r), uint8_t(g), uint8_t(b), 255}; }

// A document of one texture, a library with one built-in palette, and the
// user palettes file in the test's user-data folder.
struct ImportScene {
    TempFolder files;
    AppState state;
    PaletteLibrary library;
    UndoHistory undo;

    // The user palettes file is removed before loading, so nothing written by an earlier test is
    // read back. The built-in is given its id before it joins the list. Texture 0 is made active
    // so an import has a texture to select the palette on.
    ImportScene() {
        fs::remove(AppPaths::userPalettesPath());
        Palette builtin;
        builtin.name = "Retro";
        builtin.filename = "retro.hex";
        builtin.colors = {rgb(0, 0, 0)};
        assignPaletteId(builtin, library.palettes, false);
        library.palettes.push_back(builtin);
        library.loadUserPalettes(AppPaths::userPalettesPath());
        state.document.textures.push_back(std::make_unique<TextureEntry>());
        state.document.activeTexture = 0;
    }
    // Removing the file again keeps this scene's saved palettes out of the next test.
    ~ImportScene() { fs::remove(AppPaths::userPalettesPath()); }

    std::string file(const std::string& name, const std::string& bytes) {
        writeBytes(files / name, bytes);
        return (files / name).string();
    }
    // Edits go through the active texture and this scene's undo history. The result is true when
    // the palette was added, found or kept for the session. It is false when the import is
    // refused, fails or waits on a question.
    bool import(const std::string& path) {
        return importPaletteFile(textureEditRefs(state, undo), state.prompts, library, path);
    }
    // Answers the front question with the button of that label.
    void answer(const std::string& label) {
        // An ASSERT in a void function returns at once, so no button is looked up on an empty
        // queue.
        ASSERT_FALSE(state.prompts.empty());
        const std::vector<PromptButton>& buttons = state.prompts.front().buttons;
        for (size_t i = 0; i < buttons.size(); ++i) {
            if (buttons[i].label == label) {
                answerFrontPrompt(state.prompts, state.status, int(i));
                return;
            }
        }
        // Reached only when no button carries that label.
        FAIL() << "no button " << label;
    }
    // The palette selected by texture 0. Its index must be valid, so call this only after an
    // import selected something.
    const Palette& active() const { return library.palettes[size_t(state.document.textures[0]->edit.paletteIndex)]; }
};

TEST(PaletteImport, NewPaletteIsSavedSelectedAndReported) {
    ImportScene scene;
    // Two lines read as colours and "nope" is skipped: 2 colours, 1 skipped. The skip is what
    // makes this a Warning. The palette's name is the file's name without its extension.
    ASSERT_TRUE(scene.import(scene.file("sunset.hex", "ff0000\n00ff00\nnope\n")));
    EXPECT_EQ(scene.state.status.text, "Imported sunset. Colors: 2. Skipped: 1.");
    EXPECT_EQ(scene.state.status.kind, StatusKind::Warning);
    EXPECT_EQ(scene.active().name, "sunset");
    EXPECT_EQ(scene.active().filename, "sunset.hex");
    EXPECT_TRUE(scene.state.document.textures[0]->edit.settings.paletteEnabled);
    EXPECT_EQ(scene.state.document.textures[0]->edit.paletteId, scene.active().id);
    EXPECT_EQ(scene.state.activePaletteIndex, scene.state.document.textures[0]->edit.paletteIndex);
    ASSERT_EQ(scene.undo.undo.size(), 1u);
    EXPECT_EQ(scene.undo.undo[0].label, "Palette");
    PaletteLibrary reread;
    // A fresh library reading the file back with no error and finding "sunset" shows the palette
    // was written.
    EXPECT_EQ(reread.loadUserPalettes(AppPaths::userPalettesPath()), "");
    EXPECT_GE(reread.indexOfName("sunset"), 0);

    // The same file again: found, selected, not saved again.
    fs::remove(AppPaths::userPalettesPath());
    // SUNSET.hex differs only in case and yields the same two colours. It is taken as the existing
    // palette and reported as Info, and the deleted file is not recreated.
    ASSERT_TRUE(scene.import(scene.file("SUNSET.hex", "ff0000\n00ff00\n")));
    EXPECT_EQ(scene.state.status.text, "sunset is already in the library.");
    EXPECT_EQ(scene.state.status.kind, StatusKind::Info);
    EXPECT_FALSE(fs::exists(AppPaths::userPalettesPath()));
}

TEST(PaletteImport, SummaryWarnings) {
    struct Case {
        const char* name;
        std::string fileName;
        std::string bytes;
        std::string status;
        StatusKind kind;
    };
    // Colour x is (x % 256, x / 256, 1). x = 0 and x = 256 differ in green, so all 300 colours are
    // distinct and only the first 256 survive.
    TestImage wide = TestImages::solid(300, 1, rgb(0, 0, 0));
    for (int x = 0; x < 300; ++x) wide.set(x, 0, rgb(x % 256, x / 256, 1));
    const std::vector<uint8_t> png = encodePngRgba(wide.image);
    // 768 zero bytes form an ACT colour table of 256 RGB triples. All 256 are read with nothing
    // lost, hence Info.
    std::string act(768, '\0');
    std::string longList;
    // The lines alternate 000000 and 0000ff. 5000 colours minus the 4096 limit leaves 904 left
    // out.
    for (int i = 0; i < 5000; ++i) longList += "0000" + std::string(i % 2 ? "ff" : "00") + "\n";
    // In the swatch case, the three LAB entries import as approximate colours and the XYZ entry is
    // skipped, giving 3 colours, 1 skipped and 3 approximate.
    const Case cases[] = {
        {"5000 colours", "long list.hex", longList,
         "Imported long list. Colors: 4096. Colors left out past the limit of 4096: 904.", StatusKind::Warning},
        {"colour table", "table.act", act, "Imported table. Colors: 256.", StatusKind::Info},
        {"image of 300 colours", "wide.png", std::string(png.begin(), png.end()),
         "Imported wide. Colors: 256. The image has more colors. Only the first 256 were kept.", StatusKind::Warning},
        {"lab swatches with an unreadable entry", "lab.ase",
         aseFile(aseColorBlock("A", "LAB ", {0.5f, 0, 0}) + aseColorBlock("B", "LAB ", {0.2f, 10, 10}) +
                     aseColorBlock("C", "LAB ", {0.9f, -5, 5}) + aseColorBlock("D", "XYZ ", {1, 1, 1}),
                 4),
         "Imported lab. Colors: 3. Skipped: 1. CMYK or LAB colors that are approximate: 3.", StatusKind::Warning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportScene scene;
        ASSERT_TRUE(scene.import(scene.file(c.fileName, c.bytes)));
        EXPECT_EQ(scene.state.status.text, c.status);
        EXPECT_EQ(scene.state.status.kind, c.kind);
    }
    // With nothing skipped, nothing left out and no approximate colours, only the base sentence
    // remains.
    EXPECT_EQ(importSummaryText("X", 4, PaletteImportInfo{0, 0, false}), "Imported X. Colors: 4.");
}

TEST(PaletteImport, NameClashQuestion) {
    for (const std::string button : {"Replace", "Keep both", "Cancel"}) {
        SCOPED_TRACE(button);
        ImportScene scene;
        // Dusk.hex becomes user palette "Dusk" with colour 16,16,16. dusk.gpl names itself Dusk in
        // its header, so it clashes.
        ASSERT_TRUE(scene.import(scene.file("Dusk.hex", "101010\n")));
        const std::string id = scene.active().id;
        EXPECT_FALSE(scene.import(scene.file("dusk.gpl", "GIMP Palette\nName: Dusk\n20 20 20\n")));
        ASSERT_EQ(scene.state.prompts.size(), 1u);
        const Prompt& prompt = scene.state.prompts.front();
        EXPECT_EQ(prompt.title, "Name in use");
        EXPECT_EQ(prompt.message, "A palette named Dusk already exists.");
        ASSERT_EQ(prompt.buttons.size(), 3u);
        EXPECT_EQ(prompt.defaultButton, 0);
        EXPECT_EQ(prompt.escapeAnswer, EscapeAnswer::LastButton);
        // The empty id matters. The AppState test shows enqueuePrompt drops a prompt whose id is
        // already queued but keeps every prompt with an empty id, which is why the second clash
        // below adds a second question.
        EXPECT_TRUE(prompt.id.empty());
        EXPECT_FALSE(scene.import(scene.file("dusk.gpl", "GIMP Palette\nName: Dusk\n30 30 30\n")));
        EXPECT_EQ(scene.state.prompts.size(), 2u);  // every import queues its own question
        // The second question is discarded, so the answer below goes to the first import, whose
        // colour is 20,20,20.
        scene.state.prompts.pop_back();

        // The status is reset so the Cancel branch can show that answering wrote nothing.
        scene.state.status = StatusLine{};
        scene.answer(button);
        // Replace keeps the old id and takes the new colour. Keep both adds "Dusk (2)", which
        // makes Retro, Dusk and Dusk (2). Cancel leaves two palettes and the original 16,16,16.
        if (button == "Replace") {
            EXPECT_EQ(scene.active().name, "Dusk");
            EXPECT_EQ(scene.active().id, id);
            EXPECT_EQ(scene.active().colors, std::vector<Color>{rgb(20, 20, 20)});
            EXPECT_EQ(scene.state.status.text, "Imported Dusk. Colors: 1.");
        } else if (button == "Keep both") {
            EXPECT_EQ(scene.active().name, "Dusk (2)");
            EXPECT_EQ(scene.library.palettes.size(), 3u);
        } else {
            EXPECT_EQ(scene.active().colors, std::vector<Color>{rgb(16, 16, 16)});
            EXPECT_EQ(scene.library.palettes.size(), 2u);
            EXPECT_TRUE(scene.state.status.text.empty());
        }
    }
}

TEST(PaletteImport, BuiltinNameAndFailures) {
    ImportScene scene;
    // A built-in's name is never replaced: the import goes in as "Retro (2)", which is also saved
    // as a user palette.
    ASSERT_TRUE(scene.import(scene.file("Retro.hex", "123456\n")));  // a built-in's name: added without asking
    EXPECT_TRUE(scene.state.prompts.empty());
    EXPECT_EQ(scene.active().name, "Retro (2)");

    EXPECT_FALSE(scene.import(scene.file("broken.gpl", "not a palette")));
    EXPECT_EQ(scene.state.status.text, "Could not read palette: broken.gpl");
    EXPECT_EQ(scene.state.status.kind, StatusKind::Error);
    // The 16 << 20 spaces alone are 16,777,216 bytes, exactly 16 MiB. The header puts the file
    // over the limit, and it is refused before parsing.
    EXPECT_FALSE(scene.import(scene.file("huge.gpl", "GIMP Palette\n1 2 3\n" + std::string(16 << 20, ' '))));
    EXPECT_EQ(scene.state.status.text, "huge.gpl is too large: the limit is 16 MiB.");
    EXPECT_EQ(scene.state.status.kind, StatusKind::Error);

    // The user palettes file is refused: the palette stays for this session.
    scene.library.loadErrorPath = AppPaths::userPalettesPath();
    ASSERT_TRUE(scene.import(scene.file("late.hex", "abcdef\n")));
    EXPECT_EQ(scene.state.status.text, "Palette added for this session. Quorvel could not save it to user data.");
    EXPECT_EQ(scene.state.status.kind, StatusKind::Warning);
    EXPECT_GE(scene.library.indexOfName("late"), 0);

    // A user palettes list at its cap: the import is refused, since a list
    // kept past its limit could not be saved again, and the line says why.
    // What was waiting to be saved gets to the file meanwhile.
    scene.library.loadErrorPath.clear();
    // The user list now holds Retro (2) and late, so a cap of 2 is already reached. The limits are
    // restored before the next import.
    scene.library.store.limits.maxEntries = 2;
    const std::string activeBefore = scene.active().name;
    EXPECT_FALSE(scene.import(scene.file("full.hex", "fedcba\n")));
    EXPECT_EQ(scene.state.status.text, "Could not add full. The list is full: it holds at most 2 entries.");
    EXPECT_EQ(scene.state.status.kind, StatusKind::Warning);
    EXPECT_LT(scene.library.indexOfName("full"), 0);
    EXPECT_EQ(scene.active().name, activeBefore);
    EXPECT_FALSE(scene.library.hasUnwrittenChanges());
    scene.library.store.limits = PaletteLimits::userPalettes;

    // Without an active texture the palette only becomes the active palette.
    scene.state.document.activeTexture = -1;
    scene.library.loadErrorPath.clear();
    ASSERT_TRUE(scene.import(scene.file("solo.hex", "010203\n")));
    EXPECT_EQ(scene.state.activePaletteIndex, scene.library.indexOfName("solo"));
}

}  // namespace
