// The Batch Rules window in the real program on a display of its own, driven
// by the pointer and keys: a model of three textures opens, View > Batch
// Rules opens the window, a rule is written in its editor (a name, a part of
// the texture name, a preset, a palette and "Skip"), its live count follows
// the typing, it is saved, applied to the model, deleted, and put back by the
// status line's Undo. The rules file
// holds what the window shows at each step, and a project saved after the
// apply carries the rule's settings on the one texture it picks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "batch/model_samples.h"
#include "support/temp_folder.h"
#include "support/window_run.h"

namespace fs = std::filesystem;

namespace {

// Positions on the 1920 x 1080 screen: the menu bar's View and its Batch
// Rules item, and the window's controls (centred at its default size).
constexpr const char* batchRulesWindowPositions = R"(
    VIEW_X=108 VIEW_Y=13 RULES_ITEM_X=133 RULES_ITEM_Y=196
    NAME_X=1048 NAME_Y=323 TEXTURE_X=1048 TEXTURE_Y=355
    PRESET_X=1048 PRESET_Y=547 CHUNKY_X=978 CHUNKY_Y=603
    PALETTE_X=1048 PALETTE_Y=579 CGA_X=973 CGA_Y=731
    EXPORT_X=1048 EXPORT_Y=611 SKIP_X=968 SKIP_Y=691
    SAVE_X=797 SAVE_Y=666 APPLY_NOW_X=882 APPLY_NOW_Y=666
    RULE_APPLY_X=787 RULE_APPLY_Y=811 RULE_DELETE_X=921 RULE_DELETE_Y=811
    UNDO_X=1888 UNDO_Y=1067
)";

// The whole window; its "Matches %d of %d textures" line; the saved rules
// below the editor.
constexpr TestSupport::ScreenRect batchRulesWindowRect{750, 277, 418, 553};
constexpr TestSupport::ScreenRect batchRulesCountLine{762, 630, 170, 20};
constexpr TestSupport::ScreenRect batchRulesSavedList{752, 720, 414, 108};

const nlohmann::json* batchRulesTextureNamed(const nlohmann::json& project, const std::string& name) {
    for (const nlohmann::json& texture : project["textures"])
        if (texture.value("name", "") == name) return &texture;
    return nullptr;
}

TEST(BatchRulesWindow, ARuleWrittenWithThePointerIsSavedAppliedDeletedAndPutBack) {
    if (!TestSupport::privateDisplayPossible()) GTEST_SKIP() << "no private display";
    TestSupport::TempFolder temp;
    const fs::path data = temp / "data";
    fs::create_directories(data);
    ModelSamples::writeTexturedGltf(temp / "panel.gltf", true);
    TestSupport::writeFullScreenSettings(data);
    TestSupport::writeBytes(data / "presets.json",
                            R"([{"id": "chunky", "name": "Chunky", "settings": {"pixelSize": 12}}])");
    // The save dialog: every question answers the project's name.
    TestSupport::writeDialogStandIn(temp.path(), "#!/bin/sh\necho \"$OUT/panel-project\"\n");

    TestSupport::WindowScript script;
    script.environment = {{"MODEL", (temp / "panel.gltf").string()},
                          {"RULES", (data / "batch_rules.json").string()},
                          {"QUORVEL_I18N_LOG", (temp / "texts.log").string()}};
    script.lines = std::string(batchRulesWindowPositions) + R"sh(
        said() { grep -qF "\"$1\"" "$QUORVEL_I18N_LOG" 2>/dev/null; }
        rules_hold() { grep -qF "$1" "$RULES" 2>/dev/null; }
        rules_empty() { [ "$(tr -d ' \n' <"$RULES" 2>/dev/null)" = "[]" ]; }
        away() { xdotool mousemove 1900 1070 && await_frames 3; }
        type_text() { xdotool type --delay 120 "$1" && await_frames 3; }
        # A field's whole text replaced by typing.
        retype() { click "$1" "$2" && press ctrl+a && type_text "$3"; }
        PATH="$OUT/bin:$PATH" launch "$MODEL"
        await_title '^panel\.gltf - Quorvel Mosaicor' || fail "the model never opened"
        await_frames 5 || fail "no frames"
        click $VIEW_X $VIEW_Y && click $RULES_ITEM_X $RULES_ITEM_Y || fail "no menu"
        await said "No saved rules" || fail "the window never opened"
        away && shot opened
        retype $NAME_X $NAME_Y "Diffuse maps" || fail "no name typed"
        # A part no texture name has: nothing to apply.
        retype $TEXTURE_X $TEXTURE_Y "zzz" || fail "no pattern typed"
        xdotool mousemove $APPLY_NOW_X $APPLY_NOW_Y && await said "Matches no textures." ||
            fail "the disabled Apply now had no tooltip"
        away && shot nomatch
        # Letters of another case pick the diffuse map.
        retype $TEXTURE_X $TEXTURE_Y "DIFF" || fail "no pattern typed"
        away && shot matched
        click $PRESET_X $PRESET_Y && click $CHUNKY_X $CHUNKY_Y || fail "no preset chosen"
        click $PALETTE_X $PALETTE_Y && click $CGA_X $CGA_Y || fail "no palette chosen"
        click $EXPORT_X $EXPORT_Y && click $SKIP_X $SKIP_Y || fail "no export choice"
        away && shot editor
        click $SAVE_X $SAVE_Y || fail "no save"
        await rules_hold '"Diffuse maps"' || fail "the rule was not written"
        await said "Saved rule Diffuse maps" || fail "the save was not reported"
        cp "$RULES" "$OUT/saved.json"
        away && shot saved
        click $RULE_APPLY_X $RULE_APPLY_Y || fail "no apply"
        await_title '^\*panel\.gltf' || fail "applying the rule changed nothing"
        press ctrl+s || fail "Ctrl+S not seen"
        await_title '^panel-project\.quorvel - Quorvel Mosaicor' || fail "the project was not saved"
        click $RULE_DELETE_X $RULE_DELETE_Y || fail "no delete"
        await rules_empty || fail "the deleted rule stayed in the file"
        await said "Deleted rule Diffuse maps" || fail "the deletion was not reported"
        cp "$RULES" "$OUT/deleted.json"
        away && shot deleted
        click $UNDO_X $UNDO_Y || fail "no undo"
        await rules_hold '"Diffuse maps"' || fail "Undo did not write the rule back"
        await said "Restored rule Diffuse maps" || fail "the undo was not reported"
        cp "$RULES" "$OUT/restored.json"
        away && shot restored
        quit || fail "Ctrl+Q did not quit"
        wait $pid || fail "the program ended with $?")sh";
    const TestSupport::WindowScriptRun run = TestSupport::runWindowScript(temp.path(), script);
    for (const char* name : {"opened", "nomatch", "matched", "editor", "saved", "deleted", "restored"})
        TestSupport::keepShot(temp / (std::string(name) + ".png"), std::string("batch_rules_") + name);
    ASSERT_EQ(run.exitCode, 0) << run.log;

    // The file holds the rule as the editor showed it, then nothing.
    const nlohmann::json saved = nlohmann::json::parse(TestSupport::readBytes(temp / "saved.json"), nullptr, false);
    ASSERT_TRUE(saved.is_array() && saved.size() == 1) << saved.dump();
    EXPECT_EQ(saved[0]["name"], "Diffuse maps");
    EXPECT_EQ(saved[0]["textureNameContains"], "DIFF");
    EXPECT_EQ(saved[0]["materialNameContains"], "");
    EXPECT_EQ(saved[0]["recipeId"], "chunky");
    EXPECT_EQ(saved[0]["paletteId"], "builtin:cga-hex");
    EXPECT_EQ(saved[0]["exportMode"], 2);
    EXPECT_EQ(saved[0]["mapType"], -1);
    EXPECT_EQ(saved[0]["enabled"], true);
    EXPECT_EQ(nlohmann::json::parse(TestSupport::readBytes(temp / "deleted.json"), nullptr, false),
              nlohmann::json::array());
    EXPECT_EQ(nlohmann::json::parse(TestSupport::readBytes(temp / "restored.json"), nullptr, false), saved);

    // Only the diffuse map took the preset, the palette and "Skip".
    const nlohmann::json project =
        nlohmann::json::parse(TestSupport::readBytes(temp / "panel-project.quorvel"), nullptr, false);
    ASSERT_TRUE(project.is_object()) << run.log;
    const nlohmann::json* diffuse = batchRulesTextureNamed(project, "Panel - Diffuse");
    ASSERT_NE(diffuse, nullptr) << project.dump();
    EXPECT_EQ((*diffuse)["recipeId"], "chunky");
    EXPECT_EQ((*diffuse)["paletteId"], "builtin:cga-hex");
    EXPECT_EQ((*diffuse)["exportEnabled"], false);
    EXPECT_EQ((*diffuse)["settings"]["pixelSize"], 12);
    EXPECT_EQ((*diffuse)["settings"]["paletteEnabled"], true);
    for (const char* name : {"Panel - Normal", "Panel - Emission"}) {
        const nlohmann::json* other = batchRulesTextureNamed(project, name);
        ASSERT_NE(other, nullptr) << name;
        EXPECT_EQ((*other)["recipeId"], "") << name;
        EXPECT_EQ((*other)["paletteId"], "") << name;
        EXPECT_EQ((*other)["exportEnabled"], true) << name;
        EXPECT_NE((*other)["settings"]["pixelSize"], 12) << name;
    }

    // The count followed the typing: all three, none, one.
    const TestSupport::DecodedPng opened = TestSupport::readPngFile(temp / "opened.png");
    const TestSupport::DecodedPng nomatch = TestSupport::readPngFile(temp / "nomatch.png");
    const TestSupport::DecodedPng matched = TestSupport::readPngFile(temp / "matched.png");
    const TestSupport::DecodedPng savedShot = TestSupport::readPngFile(temp / "saved.png");
    const TestSupport::DecodedPng deleted = TestSupport::readPngFile(temp / "deleted.png");
    EXPECT_GT(TestSupport::pixelsDifferingIn(opened, nomatch, batchRulesCountLine), 10);
    EXPECT_GT(TestSupport::pixelsDifferingIn(opened, matched, batchRulesCountLine), 10);
    EXPECT_GT(TestSupport::pixelsDifferingIn(nomatch, matched, batchRulesCountLine), 10);
    // Saved, the rule is listed under the editor, which starts over; deleted,
    // the window is as it opened: a fresh editor and "No saved rules".
    EXPECT_GT(TestSupport::pixelsDifferingIn(opened, savedShot, batchRulesSavedList), 500);
    EXPECT_EQ(TestSupport::pixelsDifferingIn(opened, savedShot, batchRulesCountLine), 0);
    EXPECT_EQ(TestSupport::pixelsDifferingIn(opened, deleted, batchRulesWindowRect), 0);
    // Undone, it is listed again as it was (the window, no longer focused,
    // draws its title and buttons in other colours).
    EXPECT_EQ(TestSupport::pixelsDifferingIn(savedShot, TestSupport::readPngFile(temp / "restored.png"),
                                        batchRulesSavedList),
              0);
}

}  // namespace
