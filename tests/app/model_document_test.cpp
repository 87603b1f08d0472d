/*
 * Exercises opening a model into the document: `loadModelAsset` reads a file into a
 * `PreparedAsset`, `commitPreparedAsset` moves it into `AppState` against a fake GPU, and
 * `unloadCurrentAsset` clears it again. The tests check the material rows built for the Materials
 * list, which textures reach the document and the GPU, plain maps kept outside the texture list,
 * the loader's error text and the warning status left after opening. The GPU service must be set
 * on the state before a commit, since the commit creates the preview textures through it.
 */
#include "app/state/app_state.h"
#include "app/document/model_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/document/document_commit.h"
#include "app/export/vram_budget.h"
#include "fake_texture_gpu.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"
#include "textured_cube.h"
#include "app/document/material_rows.h"

namespace {

// The cube fixture is 12 triangles with one material, "Crate", and one texture, "Crate - Diffuse".
TEST(ModelDocument, TexturedCubeOpensWithItsMaterialRow) {
    TestSupport::TempFolder folder;
    const std::string path = (folder / "cube.glb").string();
    TexturedCube::write(path);

    // Loading never reports failure by return value; `error` on the returned asset carries it, so
    // it is checked before anything else.
    std::unique_ptr<PreparedAsset> asset = loadModelAsset(path, nullptr, nullptr);
    ASSERT_TRUE(asset->error.empty()) << asset->error;
    ASSERT_EQ(asset->textures.size(), 1u);
    EXPECT_EQ(asset->textures[0]->name, "Crate - Diffuse");

    FakeTextureGpu fakeGpu;
    AppState state;
    // The fake GPU records every texture created and freed, which later tests read through
    // `liveCount` and `books`.
    state.services.gpu = fakeGpu.gpu();
    std::string error;
    ASSERT_TRUE(commitPreparedAsset(error, *asset, state)) << error;
    EXPECT_TRUE(state.document.modelLoaded);
    ASSERT_TRUE(state.document.model);
    EXPECT_TRUE(state.document.modelIsGltf);
    EXPECT_EQ(ModelDocument::triangleCount(state.document), 12);
    // The loader may keep a default material beside the file's own.
    const auto crate = std::find_if(state.document.materialRows.begin(), state.document.materialRows.end(),
                                    [](const MaterialRow& row) { return row.name == "Crate"; });
    ASSERT_NE(crate, state.document.materialRows.end());
    EXPECT_TRUE(crate->used);
    EXPECT_EQ(crate->textureIndices, std::vector<int32_t>{0});
    // Every row other than "Crate" must stay out of the list.
    for (const MaterialRow& row : state.document.materialRows)
        if (&row != &*crate) EXPECT_FALSE(MaterialRows::listed(row)) << row.name;
    // A nonzero source id means the commit gave the texture a GPU preview.
    EXPECT_NE(GpuTextures::sourceId(state.services.gpuTextures, state.document.textures[0]->id), 0u);
    EXPECT_EQ(state.document.activeTexture, 0);
    // A successful commit also asks for the 3D window to be focused.
    EXPECT_EQ(state.requests.focusWindowRequest, "3D###3D");

    // Unloading drops the model and its rows, so the triangle count falls back to 0.
    unloadCurrentAsset(state);
    EXPECT_FALSE(state.document.model);
    EXPECT_TRUE(state.document.materialRows.empty());
    EXPECT_EQ(ModelDocument::triangleCount(state.document), 0);
}

// A texture the GPU refuses is logged and left out: the model opens without
// it, and the Textures window lists nothing that cannot be shown.
TEST(ModelDocument, ATextureWithoutGpuTexturesIsLeftOut) {
    TestSupport::TempFolder folder;
    const std::string path = (folder / "cube.glb").string();
    TexturedCube::write(path);
    std::unique_ptr<PreparedAsset> asset = loadModelAsset(path, nullptr, nullptr);
    ASSERT_EQ(asset->textures.size(), 1u);
    FakeTextureGpu fakeGpu;
    // With `refuse` set, the fake GPU fails every texture creation the commit attempts.
    fakeGpu.books->refuse = true;
    AppState state;
    state.services.gpu = fakeGpu.gpu();
    TestSupport::LogCapture log;
    std::string error;
    ASSERT_TRUE(commitPreparedAsset(error, *asset, state)) << error;
    EXPECT_TRUE(log.contains("WARNING: Skipping texture whose GPU preview could not be created: Crate - Diffuse"));
    EXPECT_TRUE(state.document.modelLoaded);
    // The refused texture is left out rather than kept without a preview, so no texture is active
    // (-1).
    EXPECT_TRUE(state.document.textures.empty());
    EXPECT_EQ(state.document.activeTexture, -1);
    for (const MaterialRow& row : state.document.materialRows) EXPECT_TRUE(row.textureIndices.empty()) << row.name;
    // No GPU texture stays alive after the refused creation.
    EXPECT_EQ(fakeGpu.liveCount(), 0u);
}

// `buildMaterialRows` is called on a model built in memory, with no file. Three textures in map
// slots 0, 1 and 2 all belong to material 0. Since `meshMaterial` is {0}, material 1 is used by no
// mesh.
TEST(ModelDocument, RowsListEveryTextureOfTheirMaterial) {
    Models::Model model;
    model.materials.resize(2);
    model.meshes.resize(1);
    model.meshMaterial = {0};
    std::vector<std::unique_ptr<TextureEntry>> textures;
    for (const int mapType : {0, 1, 2}) {
        auto entry = std::make_unique<TextureEntry>();
        entry->materialIndex = 0;
        entry->mapType = MapSlot(mapType);
        textures.push_back(std::move(entry));
    }
    Models::ModelImportInfo info;
    info.materialNames = {"Body", ""};
    const std::vector<MaterialRow> rows = ModelDocument::buildMaterialRows(model, info, textures);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].textureIndices.size(), 3u);
    EXPECT_TRUE(MaterialRows::listed(rows[0]));
    // An empty material name falls back to "Material " plus its index.
    EXPECT_EQ(rows[1].name, "Material 1");
    EXPECT_FALSE(rows[1].used);
    EXPECT_FALSE(MaterialRows::listed(rows[1]));  // unused and textureless: hidden
}

TEST(ModelDocument, UnreadableModelKeepsTheLoadersMessage) {
    TestSupport::TempFolder folder;
    const std::string missing = (folder / "gone.glb").string();
    const std::unique_ptr<PreparedAsset> asset = loadModelAsset(missing, nullptr, nullptr);
    // The message puts the path on its own line after the explanation, and no model is returned.
    EXPECT_EQ(asset->error, "The model file does not exist or cannot be read:\n" + missing);
    EXPECT_FALSE(asset->model);
}

}  // namespace

namespace {

// A cube whose material is changed by `edit` before it is written.
std::unique_ptr<PreparedAsset> loadCube(const TestSupport::TempFolder& folder,
                                        const std::function<void(ModelFixtures::GltfBuilder&, nlohmann::json&)>& edit) {
    // `edit` runs after the cube's primitive is built but before the node and mesh are added, so
    // it can change the primitive's material or add animations and textures to the builder's root.
    ModelFixtures::GltfBuilder b;
    nlohmann::json primitive = TexturedCube::cubePrimitive(b);
    edit(b, primitive);
    b.addNode({{"mesh", b.addMesh(nlohmann::json::array({primitive}))}});
    const std::string path = (folder / "cube.glb").string();
    ModelFixtures::writeFile(path, b.glb());
    return loadModelAsset(path, nullptr, nullptr);
}

// A plain map is committed as a GPU texture kept in `extraMapTextures`, not in `textures`, and is
// bound straight into the material's map slot 11.
TEST(ModelDocument, APlainMapShowsOnTheModelWithoutBeingATexture) {
    TestSupport::TempFolder folder;
    std::unique_ptr<PreparedAsset> asset = loadCube(folder, [](ModelFixtures::GltfBuilder&, nlohmann::json&) {});
    ASSERT_TRUE(asset->error.empty()) << asset->error;
    const size_t textures = asset->textures.size();
    // Slot 11 is never offered as a texture; the loaders hand it over plain.
    OwnedImage image(ImageOps::generateColor(2, 2, Color{10, 200, 10, 255}));
    asset->plainMaps.push_back({0, MapSlot::Unnamed, std::move(image)});
    FakeTextureGpu fakeGpu;
    AppState state;
    state.services.gpu = fakeGpu.gpu();
    std::string error;
    ASSERT_TRUE(commitPreparedAsset(error, *asset, state)) << error;
    EXPECT_EQ(state.document.textures.size(), textures);
    ASSERT_EQ(state.document.extraMapTextures.size(), 1u);
    const TextureId plain = state.document.extraMapTextures[0];
    EXPECT_EQ(state.document.model->materials[0].maps[11].texture, plain);
    // The plain map's result id is live in the fake GPU's books until the document is unloaded.
    const unsigned id = GpuTextures::resultId(state.services.gpuTextures, plain);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(fakeGpu.books->live.count(id), 1u);
    unloadCurrentAsset(state);
    EXPECT_EQ(fakeGpu.books->live.count(id), 0u) << "the document frees it";
}

// Each case edits the cube before loading and checks the status left after the commit. An empty
// expected status means any kind but Warning.
TEST(ModelDocument, WarningsAfterOpeningTable) {
    struct Case {
        const char* name;
        std::function<void(ModelFixtures::GltfBuilder&, nlohmann::json&)> edit;
        std::string status;  // a prefix of the status text; empty: no warning
    };
    // The only animation channel targets the `weights` of node 0, which changes morph targets
    // alone.
    const auto weightsOnly = [](ModelFixtures::GltfBuilder& b, nlohmann::json&) {
        const int input = b.addFloats({0.0f, 1.0f}, "SCALAR");
        const int output = b.addFloats({0.0f, 1.0f}, "SCALAR");
        b.root["animations"] = nlohmann::json::array(
            {{{"samplers", nlohmann::json::array({{{"input", input}, {"output", output}}})},
              {"channels", nlohmann::json::array({{{"sampler", 0}, {"target", {{"node", 0}, {"path", "weights"}}}}})}}});
    };
    const auto missingImage = [](ModelFixtures::GltfBuilder& b, nlohmann::json& p) {
        const int gone = b.addUriTexture("textures/gone.png");
        p["material"] = b.addMaterial({{"name", "Gone"}, {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", gone}}}}}});
    };
    // The decoder refuses an image beyond the limits: the model opens without it.
    const auto tooWide = [](ModelFixtures::GltfBuilder& b, nlohmann::json& p) {
        // The PNG is 16385 pixels wide and one pixel high.
        const int wide = b.addPngTexture(ModelFixtures::solidPng(16385, 1, Color{10, 200, 10, 255}), "wide.png");
        p["material"] = b.addMaterial({{"name", "Wide"}, {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", wide}}}}}});
    };
    const Case cases[] = {
        {"nothing to say", [](ModelFixtures::GltfBuilder&, nlohmann::json&) {}, ""},
        {"an image beyond the limits", tooWide, "Textures that could not be loaded: "},
        {"the rig's note", weightsOnly, "Animations that only change morph targets do not play in the preview."},
        {"missing textures come first", missingImage, "Textures that could not be loaded: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempFolder folder;
        std::unique_ptr<PreparedAsset> asset = loadCube(folder, c.edit);
        ASSERT_TRUE(asset->error.empty()) << asset->error;
        FakeTextureGpu fakeGpu;
        AppState state;
        state.services.gpu = fakeGpu.gpu();
        std::string error;
        ASSERT_TRUE(commitPreparedAsset(error, *asset, state)) << error;
        if (c.status.empty()) {
            EXPECT_NE(state.status.kind, StatusKind::Warning) << state.status.text;
        } else {
            EXPECT_EQ(state.status.kind, StatusKind::Warning);
            // `rfind` with position 0 can only match at the start, so this is a prefix check.
            EXPECT_EQ(state.status.text.rfind(c.status, 0), 0u) << state.status.text;
        }
        unloadCurrentAsset(state);
    }
}

}  // namespace
