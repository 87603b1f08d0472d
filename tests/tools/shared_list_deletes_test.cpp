// Two copies of the program on one user-data folder, as two sets of stores
// in this process, for each shared list (presets, batch rules, user
// palettes): A saves Both, then B, whose list lacks it, saves another Both.
// B's steps aside as Both (2) and its status line says so; A's Delete of
// Both removes A's own (it used to hit B's under the same id, say "Deleted"
// and delete nothing). A Delete of what the other copy changed meanwhile
// says that it deleted nothing, and offers no Undo.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/settings/preset_menu.h"
#include "app/state/app_state.h"
#include "io/app_paths.h"
#include "palettes/palette_library.h"
#include "palettes/preset_store.h"
#include "support/palette_fixtures.h"
#include "support/temp_folder.h"
#include "tools/batch/batch_rules_panel.h"
#include "tools/palettes/palette_actions.h"

namespace fs = std::filesystem;

namespace {

// One running copy: its stores and the window state their actions report to.
struct Copy {
    AppState state;
    PresetStore presets;
    PaletteLibrary library;
    BatchRulesPanel rulesPanel;
};

// One shared list and the actions on it, as the windows call them.
struct SharedList {
    const char* name;
    std::string (*path)();
    std::function<void(Copy&)> load;
    // Adds an item of that name, its content told apart by `variant`, and
    // saves with the status line the window shows.
    std::function<void(Copy&, const std::string& name, int variant)> add;
    std::function<void(Copy&, const std::string& name, int variant)> change;  // saved
    std::function<void(Copy&, const std::string& name)> remove;
    std::function<std::vector<std::string>(Copy&)> names;  // after the frame's merge
    const char* savedAs;                                   // the status line of B's save
    const char* deleted;
    const char* notDeleted;
    // The file as a hand or an older version wrote it: these names, no ids.
    std::function<std::string(const std::vector<std::string>& names)> withoutIds;
};

// The entries of those names, each holding `members` too, without ids.
nlohmann::json entriesWithoutIds(const std::vector<std::string>& names, const nlohmann::json& members) {
    nlohmann::json list = nlohmann::json::array();
    for (const std::string& name : names) {
        nlohmann::json entry = members;
        entry["name"] = name;
        list.push_back(std::move(entry));
    }
    return list;
}

std::vector<std::string> fileNames(const std::string& path, const char* key) {
    nlohmann::json file = nlohmann::json::parse(TestSupport::readBytes(path), nullptr, false);
    if (key) file = file.is_object() ? file[key] : nlohmann::json();
    std::vector<std::string> names;
    for (const nlohmann::json& item : file) names.push_back(item.value("name", ""));
    return names;
}

int indexNamed(const std::vector<std::string>& names, const std::string& name) {
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return int(i);
    return -1;
}

std::vector<SharedList> sharedLists() {
    const auto presetNames = [](Copy& c) {
        c.presets.applyPendingMerges();
        std::vector<std::string> names;
        for (const Preset& preset : c.presets.presets) names.push_back(preset.name);
        return names;
    };
    const auto ruleNames = [](Copy& c) {
        c.presets.applyPendingMerges();
        std::vector<std::string> names;
        for (const BatchRule& rule : c.presets.rules) names.push_back(rule.name);
        return names;
    };
    const auto paletteNames = [](Copy& c) {
        c.library.applyPendingMerge();
        std::vector<std::string> names;
        for (const Palette& palette : c.library.palettes) names.push_back(palette.name);
        return names;
    };
    return {
        {"presets", AppPaths::presetsPath, [](Copy& c) { c.presets.loadPresets(AppPaths::presetsPath()); },
         [](Copy& c, const std::string& name, int variant) {
             ProcessingSettings settings;
             settings.pixelSize = 1 + variant;
             c.presets.addPreset(name, settings, nullptr, -1);
             PresetMenu::savePresetsAndReport(c.state.status, c.presets, "Saved " + name);
         },
         [presetNames](Copy& c, const std::string& name, int variant) {
             c.presets.presets[size_t(indexNamed(presetNames(c), name))].settings.pixelSize = 1 + variant;
             PresetMenu::savePresetsAndReport(c.state.status, c.presets, "Updated");
         },
         [presetNames](Copy& c, const std::string& name) {
             PresetMenu::deletePreset(c.state.status, c.presets, indexNamed(presetNames(c), name));
         },
         presetNames, "Saved Both. Another copy of Quorvel saved Both too: this one is now Both (2).", "Deleted Both",
         "Both (2) was not deleted: another copy of Quorvel changed it meanwhile.",
         [](const std::vector<std::string>& names) {
             return entriesWithoutIds(names, nlohmann::json{{"paletteIndex", -1}}).dump(2);
         }},
        {"batch rules", AppPaths::batchRulesPath,
         [](Copy& c) { c.presets.loadBatchRules(AppPaths::batchRulesPath()); },
         [](Copy& c, const std::string& name, int variant) {
             BatchRule rule;
             rule.name = name;
             rule.textureNameContains = "hull" + std::to_string(variant);
             c.presets.addBatchRule(rule);
             BatchRulesPanelLogic::saveRulesAndReport(c.state.status, c.presets, "Saved rule " + name);
         },
         [ruleNames](Copy& c, const std::string& name, int variant) {
             c.presets.rules[size_t(indexNamed(ruleNames(c), name))].textureNameContains = "sail" + std::to_string(variant);
             BatchRulesPanelLogic::saveRulesAndReport(c.state.status, c.presets, "Updated");
         },
         [ruleNames](Copy& c, const std::string& name) {
             BatchRulesPanelLogic::deleteRule(c.rulesPanel, c.state.status, c.presets, indexNamed(ruleNames(c), name));
         },
         ruleNames, "Saved rule Both. Another copy of Quorvel saved Both too: this one is now Both (2).",
         "Deleted rule Both", "Rule Both (2) was not deleted: another copy of Quorvel changed it meanwhile.",
         [](const std::vector<std::string>& names) {
             return entriesWithoutIds(names, nlohmann::json{{"enabled", true}}).dump(2);
         }},
        {"user palettes", AppPaths::userPalettesPath,
         [](Copy& c) { c.library.loadUserPalettes(AppPaths::userPalettesPath()); },
         [](Copy& c, const std::string& name, int variant) {
             c.library.addPalette(TestSupport::namedPalette(name, {Color{uint8_t(variant), 2, 3, 255}}));
             PaletteActions::saveUserPalettes(c.state.status, c.library, "Saved " + name);
         },
         [paletteNames](Copy& c, const std::string& name, int variant) {
             c.library.palettes[size_t(indexNamed(paletteNames(c), name))].colors = {Color{9, uint8_t(variant), 9, 255}};
             PaletteActions::saveUserPalettes(c.state.status, c.library, "Updated");
         },
         [paletteNames](Copy& c, const std::string& name) {
             PaletteActions::deleteUserPalette(c.state.document, c.state.activePaletteIndex, c.state.status, c.library,
                                               indexNamed(paletteNames(c), name));
         },
         paletteNames, "Saved Both. Another copy of Quorvel saved Both too: this one is now Both (2).", "Deleted Both",
         "Both (2) was not deleted: another copy of Quorvel changed it meanwhile.",
         [](const std::vector<std::string>& names) {
             const nlohmann::json members = {{"colors", {"FF8000", "0080FF"}}};
             return nlohmann::json{{"palettes", entriesWithoutIds(names, members)}}.dump(2);
         }},
    };
}

TEST(SharedListDeletes, TwoCopiesSaveOneNameAndEachDeleteSaysWhatItDid) {
    for (const SharedList& list : sharedLists()) {
        SCOPED_TRACE(list.name);
        const std::string path = list.path();
        const char* key = path == AppPaths::userPalettesPath() ? "palettes" : nullptr;
        fs::remove(path);
        Copy a, b;
        list.load(a);
        list.load(b);
        list.add(a, "Both", 1);
        list.add(b, "Both", 2);
        EXPECT_EQ(b.state.status.text, list.savedAs);
        EXPECT_EQ(b.state.status.kind, StatusKind::Warning);
        EXPECT_EQ(fileNames(path, key), (std::vector<std::string>{"Both (2)", "Both"}));
        EXPECT_EQ(list.names(b).size(), 2u);

        list.remove(a, "Both");
        EXPECT_EQ(a.state.status.text, list.deleted);
        EXPECT_EQ(a.state.status.actionLabel, "Undo");
        EXPECT_EQ(fileNames(path, key), std::vector<std::string>{"Both (2)"});
        EXPECT_EQ(list.names(a), std::vector<std::string>{"Both (2)"});

        // B changes its Both (2); A's Delete of it finds the change and keeps it.
        list.change(b, "Both (2)", 3);
        ASSERT_EQ(list.names(b), std::vector<std::string>{"Both (2)"});
        list.remove(a, "Both (2)");
        EXPECT_EQ(a.state.status.text, list.notDeleted);
        EXPECT_EQ(a.state.status.kind, StatusKind::Warning);
        EXPECT_EQ(a.state.status.actionLabel, "");
        EXPECT_EQ(fileNames(path, key), std::vector<std::string>{"Both (2)"});
        EXPECT_EQ(list.names(a), std::vector<std::string>{"Both (2)"});
        fs::remove(path);
    }
}

// A file without ids (hand-written, or by an older version), read by both
// copies. A's Delete of Alpha came back with B's next save, and B's Delete
// of Breaks, untouched by anyone, said that another copy had changed it
// after A had saved a change of its own: the ids the readers made did not
// count as the file's. Both copies make the same ids, so neither happens.
TEST(SharedListDeletes, TwoCopiesOnAFileWithoutIdsKeepEachOthersDeletes) {
    for (const SharedList& list : sharedLists()) {
        SCOPED_TRACE(list.name);
        const std::string path = list.path();
        const char* key = path == AppPaths::userPalettesPath() ? "palettes" : nullptr;
        // Each Delete's status line names what it deleted as Both's does.
        const auto deleted = [&](const std::string& name) {
            std::string text = list.deleted;
            return text.replace(text.rfind("Both"), 4, name);
        };
        TestSupport::writeBytes(path, list.withoutIds({"Alpha", "Breaks", "Gamma"}));
        Copy a, b;
        list.load(a);
        list.load(b);

        list.remove(a, "Alpha");
        EXPECT_EQ(a.state.status.text, deleted("Alpha"));
        list.add(b, "Delta", 1);
        EXPECT_EQ(b.state.status.kind, StatusKind::Success);
        EXPECT_EQ(indexNamed(fileNames(path, key), "Alpha"), -1) << "A's delete came back";
        EXPECT_EQ(indexNamed(list.names(b), "Alpha"), -1);

        list.change(a, "Gamma", 2);
        list.remove(b, "Breaks");
        EXPECT_EQ(b.state.status.text, deleted("Breaks"));
        EXPECT_EQ(b.state.status.actionLabel, "Undo");
        EXPECT_EQ(fileNames(path, key), list.names(b));
        EXPECT_EQ(fileNames(path, key).size(), 2u);
        EXPECT_EQ(indexNamed(fileNames(path, key), "Breaks"), -1);
        fs::remove(path);
    }
}

}  // namespace
