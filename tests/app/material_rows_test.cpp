/*
 * Tests for the MaterialRows rules that decide which material rows are listed, which rows ask for
 * a base colour, whether the panel is shown, what a texture selection changes, and when the
 * missing-file line appears. They also cover locating a missing file, which copies it inside the
 * model's folder. modelWith gives each texture a palette index of its position plus 10, so
 * selections can check which palette follows.
 */
#include "app/document/material_rows.h"

#include <gtest/gtest.h>

#include "app/state/app_state.h"

namespace {

using namespace MaterialRows;

AppState modelWith(std::initializer_list<int> mapTypes) {
    AppState state;
    state.document.modelLoaded = true;
    for (const int mapType : mapTypes) {
        auto entry = std::make_unique<TextureEntry>();
        entry->mapType = MapSlot(mapType);
        // Example: the second texture gets palette index 11.
        entry->edit.paletteIndex = int32_t(state.document.textures.size()) + 10;
        state.document.textures.push_back(std::move(entry));
    }
    return state;
}

TEST(MaterialRows, WhichRowsShowAndWhichAskForABaseColour) {
    AppState state = modelWith({0, 1, 2});
    const MaterialRow threeMaps{"Body", 0, {0, 1, 2}, true};
    const MaterialRow unusedEmpty{"Spare", 1, {}, false};
    const MaterialRow usedNoDiffuse{"Trim", 2, {1, 99}, true};  // 99 lies outside the list
    const MaterialRow usedEmpty{"Glass", 3, {}, true};

    EXPECT_TRUE(listed(threeMaps));
    EXPECT_EQ(threeMaps.textureIndices.size(), 3u);
    EXPECT_FALSE(listed(unusedEmpty));
    // A used row needs a base colour when none of its valid indices points at a texture of map
    // type 0. In this model texture 1 has type 1, so {1, 99} qualifies.
    EXPECT_FALSE(needsBaseColor(state.document, threeMaps));
    EXPECT_FALSE(needsBaseColor(state.document, unusedEmpty));
    EXPECT_TRUE(needsBaseColor(state.document, usedNoDiffuse));
    EXPECT_TRUE(needsBaseColor(state.document, usedEmpty));
}

// Two textures bring the panel up even with no rows. One texture held by a single row does not. An
// empty row does even with no textures. Without a loaded model the panel never shows.
TEST(MaterialRows, PanelWantedTable) {
    AppState two = modelWith({0, 1});
    EXPECT_TRUE(panelWanted(two.document));
    AppState one = modelWith({0});
    one.document.materialRows = {{"Body", 0, {0}, true}};
    EXPECT_FALSE(panelWanted(one.document));
    AppState none = modelWith({});
    none.document.materialRows = {{"Body", 0, {}, true}};
    EXPECT_TRUE(panelWanted(none.document));
    none.document.modelLoaded = false;
    EXPECT_FALSE(panelWanted(none.document));
}

// Index 1 sets the texture, the material and that texture's palette index, 1 + 10 = 11. The
// out-of-range index 5 clears both the texture and the palette to -1.
TEST(MaterialRows, SelectingSetsTextureRowAndPalette) {
    AppState state = modelWith({0, 1});
    selectTexture(state.document, state.activePaletteIndex, 1, 3);
    EXPECT_EQ(state.document.activeTexture, 1);
    EXPECT_EQ(state.activePaletteIndex, 11);
    EXPECT_EQ(state.document.activeMaterialIndex, 3);
    selectTexture(state.document, state.activePaletteIndex, 5, 0);
    EXPECT_EQ(state.document.activeTexture, -1);
    EXPECT_EQ(state.activePaletteIndex, -1);
}

}  // namespace

#include <filesystem>
#include "models/model_fixtures.h"
#include "support/temp_folder.h"

namespace {

// An empty missing name hides the line. It also stays hidden while every row holds a texture with
// an assigned path. Adding one empty row brings it back.
TEST(MaterialRows, MissingLineGivesWayToTheUsersImages) {
    AppState state = modelWith({});
    state.document.materialRows = {{"Body", 0, {}, true}};
    EXPECT_FALSE(missingLineShown(state.document, ""));
    EXPECT_TRUE(missingLineShown(state.document, "textures/wood.png"));
    state = modelWith({0});
    state.document.textures[0]->assignedPath = "/x/wood.png";
    state.document.materialRows = {{"Body", 0, {0}, true}};
    EXPECT_FALSE(missingLineShown(state.document, "textures/wood.png"));
    state.document.materialRows.push_back({"Trim", 1, {}, true});
    EXPECT_TRUE(missingLineShown(state.document, "textures/wood.png"));
}

// The calls run in order on one state. The refused reference leaves no copy, no reload request and
// an Error status. A cancelled dialog asks for nothing. An inside reference creates its sub-folder
// and asks for a reload.
TEST(MaterialRows, LocateCopiesInsideTheModelFolderOnly) {
    TestSupport::TempFolder folder;
    std::filesystem::create_directories(folder / "model");
    const std::string chosen = (folder / "found.png").string();
    ModelFixtures::writeFile(chosen, ModelFixtures::solidPng(2, 2, Color{1, 2, 3, 255}));
    AppState state;
    state.document.filePath = (folder / "model" / "cube.gltf").string();

    locateMissingFile(state.document, state.requests, state.status, "../outside.png", chosen);
    EXPECT_FALSE(state.requests.reloadRequested);
    EXPECT_FALSE(std::filesystem::exists(folder / "outside.png"));
    EXPECT_EQ(state.status.kind, StatusKind::Error);
    EXPECT_NE(state.status.text.find("outside the model's folder"), std::string::npos) << state.status.text;

    locateMissingFile(state.document, state.requests, state.status, "", "");  // a cancelled dialog
    EXPECT_FALSE(state.requests.reloadRequested);

    locateMissingFile(state.document, state.requests, state.status, "textures/wood.png", chosen);
    EXPECT_TRUE(state.requests.reloadRequested);
    EXPECT_TRUE(std::filesystem::exists(folder / "model" / "textures" / "wood.png"));
}

}  // namespace
