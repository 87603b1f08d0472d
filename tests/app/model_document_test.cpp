#include "app/model_document.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/document_commit.h"
#include "app/vram_budget.h"
#include "fake_texture_gpu.h"
#include "support/temp_folder.h"
#include "textured_cube.h"

namespace {

TEST(ModelDocument, TexturedCubeOpensWithItsMaterialRow) {
    TestSupport::TempFolder folder;
    const std::string path = (folder / "cube.glb").string();
    TexturedCube::write(path);

    std::unique_ptr<PreparedAsset> asset = loadModelAsset(path, nullptr, nullptr);
    ASSERT_TRUE(asset->error.empty()) << asset->error;
    ASSERT_EQ(asset->textures.size(), 1u);
    EXPECT_EQ(asset->textures[0]->name, "Crate - Diffuse");

    FakeTextureGpu fakeGpu;
    AppState state;
    state.gpu = fakeGpu.gpu();
    std::string error;
    ASSERT_TRUE(commitPreparedAsset(error, *asset, state)) << error;
    EXPECT_TRUE(state.modelLoaded);
    ASSERT_TRUE(state.model);
    EXPECT_TRUE(state.modelIsGltf);
    EXPECT_EQ(ModelDocument::triangleCount(state), 12);
    // The loader may keep a default material beside the file's own.
    const auto crate = std::find_if(state.materialRows.begin(), state.materialRows.end(),
                                    [](const MaterialRow& row) { return row.name == "Crate"; });
    ASSERT_NE(crate, state.materialRows.end());
    EXPECT_TRUE(crate->used);
    EXPECT_EQ(crate->textureIndices, std::vector<int32_t>{0});
    for (const MaterialRow& row : state.materialRows)
        if (&row != &*crate) EXPECT_FALSE(MaterialRows::listed(row)) << row.name;
    EXPECT_NE(state.textures[0]->sourceTexture.id, 0u);
    EXPECT_EQ(state.activeTexture, 0);
    EXPECT_EQ(state.focusWindowRequest, "3D###3D");

    unloadCurrentAsset(state);
    EXPECT_FALSE(state.model);
    EXPECT_TRUE(state.materialRows.empty());
    EXPECT_EQ(ModelDocument::triangleCount(state), 0);
}

TEST(ModelDocument, RowsListEveryTextureOfTheirMaterial) {
    Models::Model model;
    model.materials.resize(2);
    model.meshes.resize(1);
    model.meshMaterial = {0};
    std::vector<std::unique_ptr<TextureEntry>> textures;
    for (const int mapType : {0, 1, 2}) {
        auto entry = std::make_unique<TextureEntry>();
        entry->materialIndex = 0;
        entry->mapType = mapType;
        textures.push_back(std::move(entry));
    }
    Models::ModelImportInfo info;
    info.materialNames = {"Body", ""};
    const std::vector<MaterialRow> rows = ModelDocument::buildMaterialRows(model, info, textures);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].textureIndices.size(), 3u);
    EXPECT_TRUE(MaterialRows::listed(rows[0]));
    EXPECT_EQ(rows[1].name, "Material 1");
    EXPECT_FALSE(rows[1].used);
    EXPECT_FALSE(MaterialRows::listed(rows[1]));  // unused and textureless: hidden
}

TEST(ModelDocument, UnreadableModelKeepsTheLoadersMessage) {
    TestSupport::TempFolder folder;
    const std::string missing = (folder / "gone.glb").string();
    const std::unique_ptr<PreparedAsset> asset = loadModelAsset(missing, nullptr, nullptr);
    EXPECT_EQ(asset->error, "The model file does not exist or cannot be read:\n" + missing);
    EXPECT_FALSE(asset->model);
}

}  // namespace
