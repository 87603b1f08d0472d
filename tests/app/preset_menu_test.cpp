/*
 * Tests the preset menu actions, which are driven the way the panel drives them: a name is typed
 * into the buffer, then confirmed, and any prompt that follows is answered by button index.
 * Presets are kept in the user-data presets file, and the scene deletes that file both before and
 * after each test so that no test sees another's presets. File dialogs are replaced by a scripted
 * function that records each request and returns a preset answer, which lets the tests check both
 * the suggested path and the file actually written. Each test checks the status line's text and
 * kind.
 */
#include "app/settings/preset_menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/edit_fixtures.h"
#include "io/app_paths.h"
#include "io/safe_file.h"
#include "support/failing_writes.h"
#include "support/temp_folder.h"

namespace {

using namespace EditFixtures;

// Everything one test needs, including a temp folder for import and export files, since the
// presets file itself lives in user data outside it.
struct PresetMenuScene {
    AppState state;
    PaletteLibrary library;
    PresetStore presets;
    LooksPanel panel;
    TestSupport::TempFolder temp;
    // What the scripted dialog returns for every request, set before each export.
    std::optional<std::string> dialogAnswer;
    // Each dialog request in order, so a test can read its title and start path.
    std::vector<FileDialogRequest> dialogs;

    PresetMenuScene() {
        // The document needs a texture, because saving and updating read textures[0]'s settings.
        fillDocument(state, 1);
        // The presets path is shared user data, so a file left by an earlier run would give the
        // store names that cause clashes.
        std::filesystem::remove(AppPaths::presetsPath());
        // Captures this, so the scene must outlive every dialog call; the scene owns `state`,
        // which keeps it so.
        state.services.fileDialogs.run = [this](const FileDialogRequest& request) {
            dialogs.push_back(request);
            return dialogAnswer;
        };
    }
    ~PresetMenuScene() { std::filesystem::remove(AppPaths::presetsPath()); }

    // The same two steps the panel takes: the buffer first, then confirming with the current
    // document.
    void save(const std::string& typed) {
        PresetMenu::setNameBuffer(panel, typed);
        PresetMenu::confirmSavePreset(panel, state.document, state.status, state.prompts, library, presets);
    }
    // The names in a preset file, in order.
    static std::vector<std::string> namesIn(const std::string& path) {
        std::ifstream in(path);
        std::vector<std::string> names;
        // Parses with exceptions off, so a missing or broken file gives a discarded value instead
        // of throwing.
        const nlohmann::json array = nlohmann::json::parse(in, nullptr, false);
        // A sentinel name, so that a bad file fails the comparison visibly instead of looking like
        // an empty list.
        if (!array.is_array()) return {"(not an array)"};
        // A preset without a name field reads as "".
        for (const nlohmann::json& preset : array) names.push_back(preset.value("name", ""));
        return names;
    }
};

TEST(PresetMenu, ANameInUseAsksAndKeepBothAddsUnderAUniqueName) {
    PresetMenuScene scene;
    scene.save("Mine");
    EXPECT_EQ(scene.state.status.text, "Saved Mine");
    EXPECT_TRUE(scene.state.prompts.empty());
    // The same name a second time raises a prompt instead of saving.
    scene.save("Mine");
    ASSERT_EQ(scene.state.prompts.size(), 1u);
    const Prompt& prompt = scene.state.prompts.front();
    EXPECT_EQ(prompt.title, "Name in use");
    EXPECT_EQ(prompt.message, "A preset named Mine already exists.");
    ASSERT_EQ(prompt.buttons.size(), 3u);
    EXPECT_EQ(prompt.buttons[0].label, "Replace");
    EXPECT_EQ(prompt.buttons[1].label, "Keep both");
    EXPECT_EQ(prompt.buttons[2].label, "Cancel");
    // Escape answers nothing, so dismissing the prompt neither replaces nor adds.
    EXPECT_EQ(prompt.escapeAnswer, EscapeAnswer::Nothing);
    EXPECT_TRUE(prompt.id.empty());
    // Button 1 is Keep both: a second preset is stored as "Mine (2)", while the status still names
    // the typed "Mine".
    ASSERT_TRUE(answerFrontPrompt(scene.state.prompts, scene.state.status, 1));
    EXPECT_EQ(scene.state.status.text, "Saved Mine");
    EXPECT_EQ(PresetMenuScene::namesIn(AppPaths::presetsPath()), (std::vector<std::string>{"Mine", "Mine (2)"}));

    // Replace overwrites; Cancel changes nothing.
    scene.state.document.textures[0]->edit.settings.pixelSize = 13;
    scene.save("Mine");
    // Button 0 is Replace, which overwrites the first "Mine" (index 0) with the new pixel size of
    // 13.
    ASSERT_TRUE(answerFrontPrompt(scene.state.prompts, scene.state.status, 0));
    EXPECT_EQ(scene.state.status.text, "Replaced Mine");
    EXPECT_EQ(scene.presets.presets[0].settings.pixelSize, 13);
    scene.save("Mine");
    // Button 2 is Cancel, which leaves both presets in place.
    ASSERT_TRUE(answerFrontPrompt(scene.state.prompts, scene.state.status, 2));
    EXPECT_EQ(scene.presets.presets.size(), 2u);

    // A trailing blank asks nothing; the store replaces its trimmed name.
    scene.save("Mine ");
    EXPECT_TRUE(scene.state.prompts.empty());
    EXPECT_EQ(scene.presets.presets.size(), 2u);
    // Blanks alone do not count as a typed name.
    EXPECT_FALSE(PresetMenu::presetNameTyped(" \t "));
}

TEST(PresetMenu, RenameTrimsMakesUniqueAndReportsEvenAnUnchangedName) {
    PresetMenuScene scene;
    scene.save("One");
    scene.save("Two");
    scene.panel.renameIndex = 1;
    // "  One \t" trims to "One", which clashes with preset 0, so the rename gets the same " (2)"
    // suffix as Keep both.
    PresetMenu::setNameBuffer(scene.panel, "  One \t");
    PresetMenu::confirmRenamePreset(scene.panel, scene.state.status, scene.presets);
    EXPECT_EQ(scene.presets.presets[1].name, "One (2)");
    EXPECT_EQ(scene.state.status.text, "Renamed to One (2)");
    PresetMenu::setNameBuffer(scene.panel, "One (2)");
    // Cleared first, so the check below proves a fresh report was made for a rename that changes
    // nothing.
    scene.state.status.text.clear();
    PresetMenu::confirmRenamePreset(scene.panel, scene.state.status, scene.presets);
    EXPECT_EQ(scene.state.status.text, "Renamed to One (2)");
    EXPECT_EQ(PresetMenuScene::namesIn(AppPaths::presetsPath()), (std::vector<std::string>{"One", "One (2)"}));
}

TEST(PresetMenu, ImportReportsAddedDuplicatesAndNothingFound) {
    PresetMenuScene scene;
    scene.save("Shared");
    const std::string file = (scene.temp / "in.json").string();
    // Exports preset 0 to a file, then clears only the list in memory so the import has something
    // to add.
    ASSERT_TRUE(scene.presets.exportPreset(0, file));
    scene.presets.presets.clear();
    PresetMenu::importPresetsFrom(scene.state.status, scene.presets, file);
    EXPECT_EQ(scene.state.status.text, "Presets imported: 1");
    EXPECT_EQ(PresetMenuScene::namesIn(AppPaths::presetsPath()), std::vector<std::string>{"Shared"});
    // Importing the same file again finds only a preset it already has, which is Info, not a
    // warning.
    PresetMenu::importPresetsFrom(scene.state.status, scene.presets, file);
    EXPECT_EQ(scene.state.status.text, "Presets already here: 1. Nothing to import.");
    EXPECT_EQ(scene.state.status.kind, StatusKind::Info);
    const std::string bad = (scene.temp / "bad.json").string();
    std::ofstream(bad) << "{\"not\": \"a list\"}";
    // A JSON object and a missing file both end up as "No presets found" with a Warning.
    for (const std::string& path : {bad, (scene.temp / "missing.json").string()}) {
        PresetMenu::importPresetsFrom(scene.state.status, scene.presets, path);
        EXPECT_EQ(scene.state.status.text, "No presets found in that file.");
        EXPECT_EQ(scene.state.status.kind, StatusKind::Warning);
    }
}

TEST(PresetMenu, ExportsSuggestThePresetNameAndReportTheFileWritten) {
    struct Suggestion {
        const char* preset;
        const char* file;
    };
    // Characters such as ':', '%', '?' and non-Latin letters are kept; '/' and a line break become
    // '_'; ".." and "" fall back to "preset.json".
    for (const Suggestion& c : {Suggestion{"My Preset", "My Preset.json"},
                                {"Dusk: 50% warmer?", "Dusk: 50% warmer?.json"},
                                {"Ночь", "Ночь.json"},
                                {"../../etc/evil", ".._.._etc_evil.json"},
                                {"line\nbreak", "line_break.json"},
                                {"..", "preset.json"},
                                {"", "preset.json"}})
        EXPECT_EQ(PresetMenu::presetExportFileName(c.preset), c.file) << c.preset;

    PresetMenuScene scene;
    scene.save("Mine");
    // A name from an imported file that would lead the dialog elsewhere.
    scene.presets.presets[0].name = "../../etc/evil";
    const std::string written = (scene.temp / "typed by user.json").string();
    // An answer unlike the suggestion, so the status must report the file actually chosen.
    scene.dialogAnswer = written;
    PresetMenu::exportPreset(scene.state.services.fileDialogs, scene.state.status, scene.presets, 0);
    ASSERT_EQ(scene.dialogs.size(), 1u);
    EXPECT_EQ(scene.dialogs[0].title, "Export Preset");
    const std::filesystem::path suggested(scene.dialogs[0].startPath);
    EXPECT_EQ(suggested.filename().string(), ".._.._etc_evil.json");
    // One path component: the dialog starts where it would for any name.
    EXPECT_EQ(scene.dialogs[0].startPath.find('/'), std::string::npos) << scene.dialogs[0].startPath;
    // The file written, though another name was suggested; the folder is where it went.
    EXPECT_EQ(scene.state.status.text, "Saved typed by user.json");
    EXPECT_EQ(scene.state.status.folder, scene.temp.path().string());
    EXPECT_EQ(PresetMenuScene::namesIn(written), std::vector<std::string>{"../../etc/evil"});

    const std::string all = (scene.temp / "every preset.json").string();
    scene.dialogAnswer = all;
    PresetMenu::exportAllPresets(scene.state.services.fileDialogs, scene.state.status, scene.presets);
    // Exporting everything suggests a fixed file name, whatever the presets are called.
    EXPECT_EQ(std::filesystem::path(scene.dialogs.back().startPath).filename(), "quorvel-presets.json");
    EXPECT_EQ(scene.state.status.text, "Saved every preset.json");
    EXPECT_EQ(PresetMenuScene::namesIn(all), std::vector<std::string>{"../../etc/evil"});

    // Under a file, not a folder: nothing can be written there.
    scene.dialogAnswer = (scene.temp / "typed by user.json" / "x.json").string();
    PresetMenu::exportPreset(scene.state.services.fileDialogs, scene.state.status, scene.presets, 0);
    EXPECT_EQ(scene.state.status.text, "Could not export ../../etc/evil");
    PresetMenu::exportAllPresets(scene.state.services.fileDialogs, scene.state.status, scene.presets);
    EXPECT_EQ(scene.state.status.text, "Could not export the presets.");
    EXPECT_EQ(scene.state.status.kind, StatusKind::Error);
}

TEST(PresetMenu, DeleteOffersUndoAndAFailedSaveKeepsItsWarning) {
    for (const bool saveFails : {false, true}) {
        SCOPED_TRACE(saveFails ? "save fails" : "saved");
        PresetMenuScene scene;
        scene.save("First");
        scene.save("Second");
        // With the presets file marked as one that failed to load, the delete's save fails, as the
        // expected warning shows.
        if (saveFails) scene.presets.presetsLoadErrorPath = AppPaths::presetsPath();
        ASSERT_TRUE(PresetMenu::deletePreset(scene.state.status, scene.presets, 0));
        EXPECT_EQ(scene.presets.presets.size(), 1u);
        EXPECT_EQ(scene.state.status.actionLabel, "Undo");
        if (saveFails) {
            EXPECT_EQ(scene.state.status.text, "Deleted First for this session. Could not save it to user data.");
            EXPECT_EQ(scene.state.status.kind, StatusKind::Warning);
        } else {
            EXPECT_EQ(scene.state.status.text, "Deleted First");
            EXPECT_EQ(PresetMenuScene::namesIn(AppPaths::presetsPath()), std::vector<std::string>{"Second"});
        }
        // The Undo action puts the preset back at its old index 0; only the start of the text is
        // checked, with rfind at 0.
        runStatusAction(scene.state.status);
        ASSERT_EQ(scene.presets.presets.size(), 2u);
        EXPECT_EQ(scene.presets.presets[0].name, "First");
        EXPECT_EQ(scene.state.status.text.rfind("Restored First", 0), 0u) << scene.state.status.text;
    }
    PresetMenuScene scene;
    // With no presets, deleting index 0 returns false.
    EXPECT_FALSE(PresetMenu::deletePreset(scene.state.status, scene.presets, 0));
}

// A save that failed for lack of space says the disk is full; one that
// failed otherwise keeps its words.
TEST(PresetMenu, AFailedSaveNamesAFullDisk) {
    struct Case {
        SafeFileFaults::Step failing;
        const char* status;
    };
    for (const Case& c :
         {Case{SafeFileFaults::Step::Write, "Saved Mine for this session. Could not save it to user data: the disk is full."},
          Case{SafeFileFaults::Step::Replace, "Saved Mine for this session. Could not save it to user data."}}) {
        SCOPED_TRACE(c.status);
        PresetMenuScene scene;
        // Makes the chosen safe-file step fail while the fault object lives; the preset still
        // stays in memory (size 1).
        const TestSupport::FailingWrites fault(c.failing);
        scene.save("Mine");
        EXPECT_EQ(scene.state.status.text, c.status);
        EXPECT_EQ(scene.state.status.kind, StatusKind::Warning);
        EXPECT_EQ(scene.presets.presets.size(), 1u);
    }
}

TEST(PresetMenu, UpdateFromCurrentTakesTheTexturesSettings) {
    PresetMenuScene scene;
    scene.save("Mine");
    scene.state.document.textures[0]->edit.settings.pixelSize = 21;
    // Copies the active texture's changed pixel size (21) into preset 0.
    PresetMenu::updatePresetFromCurrent(scene.state.document, scene.state.status, scene.library, scene.presets, 0);
    EXPECT_EQ(scene.presets.presets[0].settings.pixelSize, 21);
    EXPECT_EQ(scene.state.status.text, "Updated Mine");
    // A default state has no textures, so the update leaves the status empty.
    AppState empty;
    PresetMenu::updatePresetFromCurrent(empty.document, empty.status, scene.library, scene.presets, 0);
    EXPECT_EQ(empty.status.text, "");
}

TEST(PresetMenu, TheSuggestionGoesWhenUsedOrAlreadyMatched) {
    PresetMenuScene scene;
    UndoHistory history;
    // A Godot layout at 4x is offered while the export options still differ from it.
    scene.panel.suggestionVisible = true;
    scene.panel.suggestionLayout = EngineLayoutId::Godot;
    scene.panel.suggestionScale = 4;
    EXPECT_EQ(PresetMenu::exportSuggestionText(scene.panel), "Suggests Godot folders, 4x.");
    EXPECT_TRUE(PresetMenu::exportSuggestionShown(scene.panel, scene.state.exportOptions));
    // Applying the suggestion sets the export options as one undoable step and hides the
    // suggestion.
    PresetMenu::useExportSuggestion(scene.panel, scene.state.document, documentSettingsRefs(scene.state), history);
    EXPECT_EQ(scene.state.exportOptions.profile, EngineLayoutId::Godot);
    EXPECT_EQ(scene.state.exportOptions.scale, 4);
    EXPECT_EQ(undoLabel(history), "Export Options");
    EXPECT_FALSE(scene.panel.suggestionVisible);
    // Set by hand meanwhile: it hides itself.
    scene.panel.suggestionVisible = true;
    // The options now equal the suggestion, so showing it again is refused even when visible is
    // set.
    EXPECT_FALSE(PresetMenu::exportSuggestionShown(scene.panel, scene.state.exportOptions));
    // A layout id the text has no name for reads as Custom.
    scene.panel.suggestionLayout = EngineLayoutId(9);
    EXPECT_EQ(PresetMenu::exportSuggestionText(scene.panel), "Suggests Custom folders, 4x.");
}

}  // namespace
