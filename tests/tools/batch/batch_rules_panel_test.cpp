// The Batch Rules window's logic without a window: the editor's rule, the
// rule list written to batch_rules.json by Save, Delete and Undo, and "Apply
// all rules" as one undo step.
#include "tools/batch/batch_rules_panel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/state/app_state.h"
#include "core/image_records.h"
#include "doc/undo_history.h"
#include "io/app_paths.h"
#include "io/safe_file.h"
#include "palettes/palette_library.h"
#include "palettes/preset_store.h"
#include "platform/process_state.h"
#include "support/palette_fixtures.h"
#include "support/temp_folder.h"
#include "support/test_images.h"
#include "tools/batch/batch_rules.h"

namespace fs = std::filesystem;
using namespace BatchRulesPanelLogic;

namespace {

struct BatchRulesPanelFixture {
    AppState state;
    PaletteLibrary library;
    PresetStore presets;
    UndoHistory history;
    BatchRulesPanel panel;

    BatchRulesPanelFixture() {
        std::error_code ec;
        fs::remove(AppPaths::batchRulesPath(), ec);
        state.document.modelLoaded = true;
        for (const char* name : {"Hull_Diffuse", "Sail"}) {
            auto texture = std::make_unique<TextureEntry>();
            texture->name = name;
            EXPECT_TRUE(copyToSharedImage(texture->source, TestImages::solid(32, 32, Color{1, 2, 3, 255}).image));
            state.document.textures.push_back(std::move(texture));
        }
        state.document.activeTexture = 0;
    }
    ~BatchRulesPanelFixture() {
        std::error_code ec;
        fs::remove(AppPaths::batchRulesPath(), ec);
    }
    void saveNamed(const char* name, const char* textureHas = "") {
        resetEditor(panel);
        std::snprintf(panel.nameText.data(), panel.nameText.size(), "%s", name);
        std::snprintf(panel.textureText.data(), panel.textureText.size(), "%s", textureHas);
        saveEditorRule(panel, state.status, presets);
    }
};

// The rule names in batch_rules.json, in file order.
std::vector<std::string> batchRulesFileNames() {
    std::string text;
    if (!readTextFile(AppPaths::batchRulesPath(), text)) return {"(unreadable)"};
    std::vector<std::string> names;
    for (const auto& rule : nlohmann::json::parse(text)) names.push_back(rule.at("name").get<std::string>());
    return names;
}

}  // namespace

TEST(BatchRulesPanelTest, TheEditorsRuleKeepsItsBoundsInOrder) {
    const struct {
        int minSize, maxSize;
        int minDimension, maxDimension;
    } cases[] = {
        {-5, 0, 0, 0}, {200, 100, 200, 200}, {64, 512, 64, 512}, {0, -3, 0, 0}, {300, 0, 300, 0},
    };
    for (const auto& c : cases) {
        BatchRulesPanelFixture f;
        f.panel.minSize = c.minSize;
        f.panel.maxSize = c.maxSize;
        const BatchRule rule = editorRule(f.panel);
        EXPECT_EQ(rule.minDimension, c.minDimension) << c.minSize << ".." << c.maxSize;
        EXPECT_EQ(rule.maxDimension, c.maxDimension) << c.minSize << ".." << c.maxSize;
    }
    // The empty editor's rule picks every texture.
    BatchRulesPanelFixture f;
    EXPECT_EQ(matchCount(editorRule(f.panel), f.state.document), 2);
}

TEST(BatchRulesPanelTest, AnUntouchedDefaultNameFollowsTheLanguage) {
    BatchRulesPanel panel;
    followDefaultName(panel, "Nowa reguła");
    EXPECT_STREQ(panel.nameText.data(), "Nowa reguła");
    std::snprintf(panel.nameText.data(), panel.nameText.size(), "Mine");
    followDefaultName(panel, "Neue Regel");
    EXPECT_STREQ(panel.nameText.data(), "Mine");
    EXPECT_EQ(panel.defaultName, "Neue Regel");
}

TEST(BatchRulesPanelTest, SaveDeleteAndUndoReachTheFile) {
    BatchRulesPanelFixture f;
    f.saveNamed("Hulls", "hull");
    EXPECT_EQ(f.state.status.text, "Saved rule Hulls");
    EXPECT_EQ(f.state.status.kind, StatusKind::Success);
    f.saveNamed("Sails", "sail");
    f.saveNamed("");
    EXPECT_EQ(batchRulesFileNames(), (std::vector<std::string>{"Hulls", "Sails", "Rule"}));
    EXPECT_EQ(f.panel.editIndex, -1);

    // Changing the third rule; deleting the first keeps the editor on it.
    loadRule(f.panel, 2, f.presets);
    deleteRule(f.panel, f.state.status, f.presets, 0);
    EXPECT_EQ(f.panel.editIndex, 1);
    EXPECT_EQ(batchRulesFileNames(), (std::vector<std::string>{"Sails", "Rule"}));
    EXPECT_EQ(f.state.status.text, "Deleted rule Hulls");
    EXPECT_EQ(f.state.status.kind, StatusKind::Info);
    ASSERT_EQ(f.state.status.actionLabel, "Undo");

    runStatusAction(f.state.status);
    EXPECT_EQ(batchRulesFileNames(), (std::vector<std::string>{"Hulls", "Sails", "Rule"}));
    EXPECT_EQ(f.state.status.text, "Restored rule Hulls");

    // Deleting the rule being changed returns the editor to a new rule.
    loadRule(f.panel, 1, f.presets);
    deleteRule(f.panel, f.state.status, f.presets, 1);
    EXPECT_EQ(f.panel.editIndex, -1);
    EXPECT_STREQ(f.panel.nameText.data(), "New Rule");
}

// A failed save of the rules is not hidden by the "Deleted rule" line: the
// line says so, as a warning, and still offers Undo.
TEST(BatchRulesPanelTest, AFailedSaveAfterDeleteStaysVisible) {
    BatchRulesPanelFixture f;
    f.saveNamed("Hulls", "hull");
    ProcessState::Scoped failing(&SafeFileFaults::setHook, SafeFileFaults::Hook([](SafeFileFaults::Step step,
                                                                                    const fs::path&) {
                                     return step == SafeFileFaults::Step::Replace;
                                 }));
    deleteRule(f.panel, f.state.status, f.presets, 0);
    EXPECT_TRUE(f.presets.rules.empty());
    EXPECT_EQ(f.state.status.text, "Deleted rule Hulls for this session. Could not save it to user data.");
    EXPECT_EQ(f.state.status.kind, StatusKind::Warning);
    EXPECT_EQ(f.state.status.actionLabel, "Undo");
}

// A rule saved when the list holds all it may: the line says the list is
// full, not only that the save failed.
TEST(BatchRulesPanelTest, ASaveRefusedAtTheCapSaysTheListIsFull) {
    BatchRulesPanelFixture f;
    for (size_t i = 0; i < f.presets.rulesStore.limits.maxEntries; ++i) {
        BatchRule rule;
        rule.name = "Rule " + std::to_string(i);
        rule.id = "rule-" + std::to_string(i);
        f.presets.rules.push_back(rule);
    }
    f.saveNamed("Hulls", "hull");
    EXPECT_EQ(f.state.status.text, "Saved rule Hulls for this session. The list is full: it holds at most 10000 entries.");
    EXPECT_EQ(f.state.status.kind, StatusKind::Warning);
    EXPECT_FALSE(fs::exists(AppPaths::batchRulesPath()));
}

TEST(BatchRulesPanelTest, ApplyAllRulesIsOneStep) {
    BatchRulesPanelFixture f;
    BatchRule skip;
    skip.name = "Skip hulls";
    skip.textureNameContains = "hull";
    skip.exportMode = BatchRuleExport::Skip;
    f.presets.addBatchRule(skip);
    BatchRule include;
    include.name = "Sails";
    include.textureNameContains = "sail";
    include.exportMode = BatchRuleExport::Skip;
    f.presets.addBatchRule(include);
    BatchRule off = skip;
    off.name = "Off";
    off.enabled = false;
    off.recipeId = "gone";
    f.presets.addBatchRule(off);

    EXPECT_EQ(applyAllRules(textureEditRefs(f.state, f.history), documentSettingsRefs(f.state), f.library, f.presets),
              2);
    ASSERT_EQ(f.history.undo.size(), 1u);
    EXPECT_EQ(f.history.undo.back().label, "Rules");
    EXPECT_EQ(f.state.status.text, "Rules applied: 2.");
    EXPECT_EQ(f.state.status.kind, StatusKind::Info);

    // With one rule whose preset is gone: a warning with both counts, and
    // nothing left to change makes no step.
    BatchRule missing = skip;
    missing.name = "Missing";
    missing.recipeId = "deleted-preset";
    f.presets.addBatchRule(missing);
    EXPECT_EQ(applyAllRules(textureEditRefs(f.state, f.history), documentSettingsRefs(f.state), f.library, f.presets),
              0);
    EXPECT_EQ(f.history.undo.size(), 1u);
    EXPECT_EQ(f.state.status.text, "Rules applied: 0. Skipped with a missing preset or palette: 1.");
    EXPECT_EQ(f.state.status.kind, StatusKind::Warning);
}

TEST(BatchRulesPanelTest, SavingChangesEnablesARuleTheFileHadOff) {
    BatchRulesPanelFixture f;
    BatchRule off;
    off.name = "Off";
    off.enabled = false;
    off.minDimension = 64;
    f.presets.addBatchRule(off);
    loadRule(f.panel, 0, f.presets);
    EXPECT_EQ(f.panel.minSize, 64);
    saveEditorRule(f.panel, f.state.status, f.presets);
    ASSERT_EQ(f.presets.rules.size(), 1u);
    EXPECT_TRUE(f.presets.rules.front().enabled);
    EXPECT_EQ(f.presets.rules.front().name, "Off");
    EXPECT_EQ(f.panel.editIndex, -1);
    EXPECT_EQ(f.state.status.text, "Saved rule Off");
}

// The editor keeps its preset and palette by id: entries added or deleted
// before them in their lists change nothing, and one that is deleted stays
// named, so the rule reads "Recipe missing" or "Palette missing" instead of
// quietly taking another entry or none.
TEST(BatchRulesPanelTest, TheEditorsPresetAndPaletteOutliveChangesToTheirLists) {
    BatchRulesPanelFixture f;
    f.library = TestSupport::threePalettes();  // Amber, Blues, Coral
    f.presets.addPreset("A", ProcessingSettings{}, nullptr, -1);
    f.presets.addPreset("B", ProcessingSettings{}, nullptr, -1);
    const std::string presetB = f.presets.presets[1].id;
    const std::string blues = f.library.palettes[1].id;
    choosePreset(f.panel, f.presets, 1);
    choosePalette(f.panel, f.library, 1);

    Palette aqua;
    aqua.name = "Aqua";
    aqua.colors = {Color{0, 200, 200, 255}, Color{0, 0, 0, 255}};
    ASSERT_EQ(f.library.addPalette(std::move(aqua)), 1);
    f.presets.presets.erase(f.presets.presets.begin());
    BatchRule rule = editorRule(f.panel);
    EXPECT_EQ(rule.recipeId, presetB);
    EXPECT_EQ(rule.paletteId, blues);
    EXPECT_EQ(BatchRules::ruleStatus(rule, f.library, f.presets), "");

    f.presets.presets.clear();
    rule = editorRule(f.panel);
    EXPECT_EQ(rule.recipeId, presetB);
    EXPECT_EQ(BatchRules::ruleStatus(rule, f.library, f.presets), "Recipe missing");

    // Changing a saved rule whose palette is gone keeps it named.
    BatchRule saved;
    saved.name = "Sails";
    saved.paletteId = "user:gone-0123456789abcdef";
    f.presets.addBatchRule(saved);
    loadRule(f.panel, 0, f.presets);
    saveEditorRule(f.panel, f.state.status, f.presets);
    ASSERT_EQ(f.presets.rules.size(), 1u);
    EXPECT_EQ(f.presets.rules[0].paletteId, "user:gone-0123456789abcdef");
    EXPECT_EQ(BatchRules::ruleStatus(f.presets.rules[0], f.library, f.presets), "Palette missing");
}
