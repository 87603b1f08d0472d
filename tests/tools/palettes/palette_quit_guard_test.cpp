#include "tools/palettes/palette_editor_window.h"
#include "tools/palettes/palette_quit_guard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "app/state/app_state.h"
#include "io/app_paths.h"
#include "support/palette_fixtures.h"
#include "tools/palettes/palette_library_panel.h"

namespace {

// One user palette on disk; the quit guard as the program installs it.
struct PaletteQuitFixture {
    AppState state;
    PaletteLibrary library;
    UndoHistory undo;
    PaletteLibraryPanel panel;
    int resumed = 0;

    PaletteQuitFixture() {
        std::filesystem::remove(AppPaths::userPalettesPath());
        EXPECT_EQ(library.loadUserPalettes(AppPaths::userPalettesPath()), "");
        Palette mine;
        mine.name = "Mine";
        mine.colors = {Color{1, 2, 3, 255}, Color{4, 5, 6, 255}};
        library.addPalette(std::move(mine));
        EXPECT_TRUE(library.save(AppPaths::userPalettesPath()));
    }
    const Palette& mine() const { return library.palettes[size_t(library.indexOfName("Mine"))]; }
    void blockFile(bool blocked) { library.loadErrorPath = blocked ? AppPaths::userPalettesPath() : std::string(); }
    // The quit as confirmQuitWhileBusy makes it: the guard first, again after each answer that goes on.
    bool quit() {
        FocusedTools::beginQuit(state.focusedTool);
        return checkAgain();
    }
    // The same quit resumed: by this guard's answer, or by a later question's.
    bool checkAgain() {
        return PaletteQuitGuard::check(panel, PaletteEditorWindow::links(state, undo), library, [this] {
            if (checkAgain()) ++resumed;
        });
    }
    void editMine() {
        PaletteEditors::load(panel.editor, state.focusedTool, mine().name, mine().colors, mine().id, mine().tags);
        panel.editor.document.setSelectedColor(Color{9, 9, 9, 255}, false);
    }
    std::string question() const { return state.prompts.empty() ? std::string() : state.prompts.front().message; }
    // The label of the button Escape answers the question with; empty for none.
    std::string escapeAnswer() const {
        if (state.prompts.empty()) return {};
        const int chosen = chooseModalButton(state.prompts.front(), -1, false, -1, true);
        return chosen < 0 ? std::string() : state.prompts.front().buttons[size_t(chosen)].label;
    }
    void answer(const char* label) {
        ASSERT_FALSE(state.prompts.empty());
        const std::vector<PromptButton>& buttons = state.prompts.front().buttons;
        for (size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i].label == label) {
                answerFrontPrompt(state.prompts, state.status, int(i));
                return;
            }
        FAIL() << "no button " << label << " in " << question();
    }
    static std::string colorsOnDisk() {
        std::ifstream in(AppPaths::userPalettesPath());
        const nlohmann::json file = nlohmann::json::parse(in, nullptr, false);
        if (!file.is_object() || !file.contains("palettes") || file["palettes"].empty()) return {};
        return file["palettes"][0]["colors"].dump();
    }
};

// Quit, Save with the file blocked: "The program stays open so the palette
// is not lost", but the second quit asked only about the image and the
// edit was gone.
TEST(PaletteQuitGuard, AnEditNotOnDiskIsAskedAboutAtEveryQuit) {
    PaletteQuitFixture f;
    f.blockFile(true);
    f.editMine();
    EXPECT_FALSE(f.quit());
    EXPECT_EQ(f.question(), "Save the changes to Mine?");
    f.answer("Save");
    EXPECT_EQ(f.state.status.text,
              "Could not save Mine to user data. The program stays open so the palette is not lost.");
    EXPECT_FALSE(f.panel.editor.open);
    EXPECT_TRUE(f.library.isUnwritten(f.mine().id));
    EXPECT_EQ(f.resumed, 0);

    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(f.quit()) << "quit " << attempt + 2 << " went on without asking";
        EXPECT_EQ(f.question(), "Not saved to user data yet: Mine. Try again?");
        f.answer("Save");
        EXPECT_EQ(f.state.status.text,
                  "Could not save Mine to user data. The program stays open so the palette is not lost.");
        EXPECT_EQ(f.state.status.kind, StatusKind::Error);
        EXPECT_EQ(f.resumed, 0);
    }
    f.blockFile(false);
    EXPECT_FALSE(f.quit());
    f.answer("Save");
    EXPECT_EQ(f.resumed, 1);
    EXPECT_EQ(f.state.status.text, "Saved Mine");
    EXPECT_EQ(PaletteQuitFixture::colorsOnDisk(), R"(["090909","040506"])");
    EXPECT_FALSE(f.library.hasUnwrittenChanges());
    EXPECT_TRUE(f.quit());
}

// The editor's own Save failing in the session leaves the same question.
TEST(PaletteQuitGuard, AFailedSaveInTheSessionIsAskedAboutToo) {
    struct Case {
        const char* answer;
        int resumed;
        bool askedAgain;  // by the next quit
    };
    for (const Case& c : {Case{"Don't save", 1, true}, Case{"Cancel", 0, true}}) {
        SCOPED_TRACE(c.answer);
        PaletteQuitFixture f;
        f.blockFile(true);
        f.editMine();
        EXPECT_FALSE(PaletteEditors::save(f.panel.editor, PaletteEditorWindow::links(f.state, f.undo), f.library));
        EXPECT_EQ(f.state.status.text, "Saved Mine for this session. Could not save it to user data.");
        EXPECT_FALSE(f.quit());
        EXPECT_EQ(f.question(), "Not saved to user data yet: Mine. Try again?");
        EXPECT_EQ(f.escapeAnswer(), "Cancel");
        f.answer(c.answer);
        EXPECT_EQ(f.resumed, c.resumed);
        EXPECT_TRUE(f.state.prompts.empty());
        // "Don't save" let that one quit go on; were it stopped later, the
        // next quit asks again.
        EXPECT_EQ(!f.quit(), c.askedAgain);
        EXPECT_EQ(PaletteQuitFixture::colorsOnDisk(), R"(["010203","040506"])");
    }
}

// "Don't save" answers for the whole quit: the document's question that
// follows resumes the quit from the start, and the palette question came
// back before it.
TEST(PaletteQuitGuard, DontSaveHoldsForTheRestOfThatQuitOnly) {
    PaletteQuitFixture f;
    f.blockFile(true);
    f.editMine();
    EXPECT_FALSE(PaletteEditors::save(f.panel.editor, PaletteEditorWindow::links(f.state, f.undo), f.library));
    EXPECT_FALSE(f.quit());
    f.answer("Don't save");
    EXPECT_EQ(f.resumed, 1);
    // The document's question answered: the quit runs its checks again.
    EXPECT_TRUE(f.checkAgain());
    EXPECT_TRUE(f.checkAgain());
    EXPECT_TRUE(f.state.prompts.empty());
    // A quit of its own asks again.
    EXPECT_FALSE(f.quit());
    EXPECT_EQ(f.question(), "Not saved to user data yet: Mine. Try again?");
}

// Past the list's limits thousands can be unwritten: a message names a few.
TEST(PaletteQuitGuard, MessagesNameAFewPalettesAndCountTheRest) {
    struct Case {
        std::vector<std::string> names;
        const char* listed;
    };
    const Case cases[] = {
        {{}, ""},
        {{"A"}, "A"},
        {{"A", "B", "C"}, "A, B, C"},
        {{"A", "B", "C", "D"}, "A, B, C and 1 more"},
        {std::vector<std::string>(10001, "Pal"), "Pal, Pal, Pal and 9998 more"},
    };
    for (const Case& c : cases) EXPECT_EQ(PaletteQuitGuard::listedNames(c.names, 3), c.listed);

    PaletteQuitFixture f;
    f.blockFile(true);
    for (int i = 0; i < 5; ++i)
        f.library.addPalette(TestSupport::namedPalette("Copy " + std::to_string(i), {Color{1, 2, 3, 255}}));
    EXPECT_FALSE(f.library.save(AppPaths::userPalettesPath()));
    EXPECT_FALSE(f.quit());
    EXPECT_EQ(f.question(), "Not saved to user data yet: Copy 0, Copy 1, Copy 2 and 2 more. Try again?");
    f.answer("Save");
    EXPECT_EQ(f.state.status.text, "Could not save Copy 0, Copy 1, Copy 2 and 2 more to user data. The program stays "
                                   "open so the palette is not lost.");
}

TEST(PaletteQuitGuard, ARemovalNotOnDiskIsNamedAsAChange) {
    PaletteQuitFixture f;
    f.blockFile(true);
    f.library.palettes.erase(f.library.palettes.begin() + f.library.indexOfName("Mine"));
    EXPECT_FALSE(f.library.save(AppPaths::userPalettesPath()));
    EXPECT_EQ(PaletteQuitGuard::unwrittenNames(f.library), "");
    EXPECT_FALSE(f.quit());
    EXPECT_EQ(f.question(), "Palette changes are not saved to user data yet. Try again?");
    f.answer("Save");
    EXPECT_EQ(f.state.status.text,
              "Could not save the palette changes to user data. The program stays open so they are not lost.");
    f.blockFile(false);
    EXPECT_FALSE(f.quit());
    f.answer("Save");
    EXPECT_EQ(f.resumed, 1);
    EXPECT_EQ(f.state.status.text, "Saved the palette changes");
    EXPECT_EQ(PaletteQuitFixture::colorsOnDisk(), "");
}

}  // namespace
