/*
 * Checks colour baking of a loaded model. bakeModelColors turns each material's colours into a
 * texture, as one undoable step, and with its last argument false removes the bake, also as one
 * step. Undo and redo restore the model, textures and GPU textures. Failures change nothing. A
 * captured project bakes again with its settings on reload. The model hooks and the bake menu rule
 * are checked too. The BakeDocument fixture points the services at a FakeTextureGpu whose
 * liveCount counts GPU textures, installs the model hooks, and loads and commits an asset into its
 * AppState. ModelPicture snapshots what a bake touches, so a test can compare the model before and
 * after.
 */
#include "app/state/app_state.h"
#include "app/document/color_bake_document.h"

#include <gtest/gtest.h>

#include "app/document/asset_prepare.h"
#include "app/document/document_commit.h"
#include "app/view/menu_rules.h"
#include "app/document/model_hooks_setup.h"
#include "app/document/model_operations.h"
#include "app/project/project_apply.h"
#include "app/project/project_capture.h"
#include "app/document/undo_commands.h"
#include "colored_obj.h"
#include "fake_texture_gpu.h"
#include "support/temp_folder.h"
#include "textured_cube.h"

namespace {

// What the bake changes in the model, to compare before and after.
struct ModelPicture {
    // One entry per mesh, in mesh order.
    std::vector<std::vector<float>> positions, texcoords;
    std::vector<std::vector<uint8_t>> colors;
    // One entry per material, from its Albedo map only.
    std::vector<Color> mapColors;
    std::vector<TextureId> mapTextures;
    // The defaulted == compares every member in order, so any changed vertex, colour or map shows
    // up.
    bool operator==(const ModelPicture&) const = default;
};

// Values are copied out of the model, so the snapshot stays valid after the model is replaced.
ModelPicture pictureOf(const Models::Model& model) {
    ModelPicture p;
    for (const Models::Mesh& mesh : model.meshes) {
        p.positions.emplace_back(mesh.positions.begin(), mesh.positions.end());
        p.texcoords.emplace_back(mesh.texcoords.begin(), mesh.texcoords.end());
        p.colors.emplace_back(mesh.colors.begin(), mesh.colors.end());
    }
    for (const Models::Material& material : model.materials) {
        p.mapColors.push_back(material.maps[MapSlot::Albedo].color);
        p.mapTextures.push_back(material.maps[MapSlot::Albedo].texture);
    }
    return p;
}

// The document of one opened model, with the application's model hooks and
// a GPU that counts its textures.
class BakeDocument : public testing::Test {
protected:
    void open(const std::filesystem::path& path) {
        // The fake GPU is placed in the services before the hooks are installed with them and
        // before the commit.
        state.services.gpu = gpu.gpu();
        ModelHooksSetup::install(state.document, state.activePaletteIndex, state.services);
        std::unique_ptr<PreparedAsset> asset = loadModelAsset(path.string(), nullptr, nullptr);
        // ASSERT in a helper only returns from the helper. A failed load shows as a test failure,
        // and the caller then goes on.
        ASSERT_TRUE(asset->error.empty()) << asset->error;
        std::string error;
        // commitPreparedAsset writes its reason into error when it returns false.
        ASSERT_TRUE(commitPreparedAsset(error, *asset, state)) << error;
    }
    void openColoredCube() {
        ColoredObj::write(folder / "cube.obj");
        open(folder / "cube.obj");
    }
    std::vector<std::string> textureNames() const {
        std::vector<std::string> names;
        for (const auto& texture : state.document.textures) names.push_back(texture->name);
        return names;
    }
    // Each material row's texture indices, to see which textures a bake attached to which row.
    std::vector<std::vector<int32_t>> rowTextures() const {
        std::vector<std::vector<int32_t>> rows;
        for (const MaterialRow& row : state.document.materialRows) rows.push_back(row.textureIndices);
        return rows;
    }

    // The folder holds the written cube files for as long as the test runs.
    TestSupport::TempFolder folder;
    FakeTextureGpu gpu;
    AppState state;
    // This history receives the bake steps that undo and redo replay.
    UndoHistory history;
    // The library is passed to undo and redo.
    PaletteLibrary library;
};

// The coloured cube has two materials, Red and Blue, and no textures. Baking adds one texture per
// material, each with a source and a result on the GPU. It attaches each texture to its row, sets
// the Albedo map to the texture with a white colour, and clears the vertex colours. The document
// generation is left unchanged.
TEST_F(BakeDocument, BakeUndoRedoGivesBackTheModelAndItsTextures) {
    openColoredCube();
    ASSERT_TRUE(state.document.textures.empty());
    const ModelPicture unbaked = pictureOf(*state.document.model);
    const size_t liveBefore = gpu.liveCount();
    const int32_t generation = state.document.generation;

    bakeModelColors(state.document, documentSettingsRefs(state), state.services, state.status, history, true);
    ASSERT_TRUE(state.document.colorsBaked);
    ASSERT_TRUE(state.document.bakeSaved);
    EXPECT_EQ(textureNames(), (std::vector<std::string>{"Red - Colors", "Blue - Colors"}));
    EXPECT_EQ(rowTextures(), (std::vector<std::vector<int32_t>>{{0}, {1}}));
    EXPECT_EQ(gpu.liveCount(), liveBefore + 4);  // source and result of each
    EXPECT_EQ(state.document.generation, generation);
    EXPECT_EQ(state.document.activeTexture, 0);
    EXPECT_EQ(state.document.activeMaterialIndex, 0);
    const TextureEntry& red = *state.document.textures[0];
    EXPECT_EQ(red.source.image.width, 4);  // one colour: one cell
    EXPECT_EQ(red.edit.settings.pixelSize, 1);
    EXPECT_TRUE(red.needsProcessing);
    // The material's Albedo map must resolve to the same GPU result as the red texture.
    const unsigned redResult = GpuTextures::resultId(state.services.gpuTextures, red.id);
    EXPECT_NE(redResult, 0u);
    EXPECT_EQ(GpuTextures::resultId(state.services.gpuTextures, state.document.model->materials[0].maps[MapSlot::Albedo].texture),
              redResult);
    EXPECT_EQ(state.document.model->materials[0].maps[MapSlot::Albedo].color, (Color{255, 255, 255, 255}));
    for (const Models::Mesh& mesh : state.document.model->meshes) EXPECT_TRUE(mesh.colors.empty());
    const ModelPicture baked = pictureOf(*state.document.model);
    // Red's first 64 source bytes are copied out, to compare with the texture rebuilt by redo.
    const std::vector<uint8_t> redPixels(static_cast<const uint8_t*>(red.source.image.data),
                                         static_cast<const uint8_t*>(red.source.image.data) + 4 * 4 * 4);

    // The address is kept only to compare identity after undo.
    const Models::Model* bakedModel = state.document.model.get();
    undo(textureEditRefs(state, history), documentSettingsRefs(state), state.services, library);
    EXPECT_FALSE(state.document.colorsBaked);
    EXPECT_FALSE(state.document.bakeSaved);
    EXPECT_TRUE(state.document.textures.empty());
    EXPECT_EQ(rowTextures(), (std::vector<std::vector<int32_t>>{{}, {}}));
    EXPECT_EQ(gpu.liveCount(), liveBefore);
    // Undo gives back every position, texture coordinate, colour and Albedo map of the unbaked
    // model.
    EXPECT_EQ(pictureOf(*state.document.model), unbaked);
    EXPECT_GT(state.document.generation, generation);
    EXPECT_EQ(state.document.activeTexture, -1);
    // A new model object: the 3D view uploads the meshes again.
    EXPECT_NE(state.document.model.get(), bakedModel);

    // Redo rebuilds both textures with the same pixels and texture coordinates as the first bake.
    redo(textureEditRefs(state, history), documentSettingsRefs(state), state.services, library);
    EXPECT_TRUE(state.document.colorsBaked);
    ASSERT_EQ(state.document.textures.size(), 2u);
    EXPECT_EQ(gpu.liveCount(), liveBefore + 4);
    EXPECT_EQ(pictureOf(*state.document.model).texcoords, baked.texcoords);
    const uint8_t* again = static_cast<const uint8_t*>(state.document.textures[0]->source.image.data);
    EXPECT_EQ(std::vector<uint8_t>(again, again + 4 * 4 * 4), redPixels);

    // Closing a baked document frees every texture and the kept meshes.
    unloadCurrentAsset(state);
    EXPECT_FALSE(state.document.bakeSaved);
    // No GPU texture outlives the document, including the sources and results of the bake.
    EXPECT_EQ(gpu.liveCount(), 0u);
}

TEST_F(BakeDocument, RemovingTheBakeIsOneStepThatUndoReverses) {
    openColoredCube();
    bakeModelColors(state.document, documentSettingsRefs(state), state.services, state.status, history, true);
    // This change to the second texture must survive removal and undo.
    state.document.textures[1]->edit.settings.pixelSize = 3;
    // False removes the bake. Its textures and their GPU copies go in one step that undo brings
    // back whole.
    bakeModelColors(state.document, documentSettingsRefs(state), state.services, state.status, history, false);
    EXPECT_EQ(undoLabel(history), "Remove Baked Colors");
    EXPECT_TRUE(state.document.textures.empty());
    EXPECT_EQ(gpu.liveCount(), 0u);

    undo(textureEditRefs(state, history), documentSettingsRefs(state), state.services, library);
    ASSERT_EQ(state.document.textures.size(), 2u);
    EXPECT_TRUE(state.document.colorsBaked);
    EXPECT_EQ(state.document.textures[1]->edit.settings.pixelSize, 3);  // the removed texture's state
}

// A texture put on another map of a baked model is freed with the baked
// ones when the bake is removed; no map may keep naming it.
TEST_F(BakeDocument, RemovingTheBakeLeavesNoMapNamingAFreedTexture) {
    // ColorBake is called directly here, so no undo step is recorded.
    openColoredCube();
    ASSERT_TRUE(ColorBake::bake(state.document, state.activePaletteIndex, state.services));
    // The Normal map of material 0 now names the first baked texture.
    state.document.model->materials[0].maps[MapSlot::Normal].texture = state.document.textures[0]->id;
    ColorBake::restore(state.document, state.activePaletteIndex, state.services);
    EXPECT_EQ(gpu.liveCount(), 0u);
    // Restore clears that map to 0, instead of leaving the freed texture's id.
    EXPECT_EQ(state.document.model->materials[0].maps[MapSlot::Normal].texture, 0u);
}

// Each case starts from fresh state, history and fake GPU, reopens the cube, and applies its
// change. A failed bake must leave the textures, model, GPU count and history as they were, and
// report an error.
TEST_F(BakeDocument, FailuresLeaveTheDocumentAsItWas) {
    struct Case {
        const char* name;
        std::function<void(AppState&, FakeTextureGpu&)> arrange;
        bool baked;
        const char* status;
    };
    const std::vector<Case> cases = {
        {"baked", [](AppState&, FakeTextureGpu&) {}, true, ""},
        {"no graphics context: CPU only", [](AppState& s, FakeTextureGpu&) { s.services.gpu = TextureGpu{}; }, true, ""},
        {"GPU refuses the textures", [](AppState&, FakeTextureGpu& g) { g.books->refuse = true; }, false,
         "Could not bake this model's colors."},
        {"no mesh draws with a material",
         [](AppState& s, FakeTextureGpu&) {
             // 7 is beyond the cube's materials, so no mesh draws with one.
             for (int& material : s.document.model->meshMaterial) material = 7;
         },
         false, "Could not bake this model's colors."},
        {"no usable triangle",
         [](AppState& s, FakeTextureGpu&) {
             // With every vertex count at 0, no triangle is left to bake.
             for (Models::Mesh& mesh : s.document.model->meshes) mesh.vertexCount = 0;
         },
         false, "Could not bake this model's colors."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state = AppState{};
        history = UndoHistory{};
        // The GPU is replaced before the reopen, so open hands the new fake to the services.
        gpu = FakeTextureGpu{};
        openColoredCube();
        c.arrange(state, gpu);
        const ModelPicture before = pictureOf(*state.document.model);
        const size_t live = gpu.liveCount();
        bakeModelColors(state.document, documentSettingsRefs(state), state.services, state.status, history, true);
        EXPECT_EQ(state.document.colorsBaked, c.baked);
        EXPECT_EQ(state.status.text, c.status);
        // Successful cases stop here; the unchanged-document checks apply only to failures.
        if (c.baked) continue;
        EXPECT_EQ(state.status.kind, StatusKind::Error);
        EXPECT_TRUE(state.document.textures.empty());
        EXPECT_FALSE(state.document.bakeSaved);
        EXPECT_EQ(gpu.liveCount(), live);
        EXPECT_EQ(pictureOf(*state.document.model), before);
        // A failed bake records no undo step.
        EXPECT_TRUE(history.undo.empty());
    }
}

// The textured cube already has one texture, so bake refuses and restore leaves that texture in
// place.
TEST_F(BakeDocument, TexturedModelIsNotBaked) {
    TexturedCube::write(folder / "cube.glb");
    open(folder / "cube.glb");
    EXPECT_FALSE(ColorBake::bake(state.document, state.activePaletteIndex, state.services));
    EXPECT_EQ(state.document.textures.size(), 1u);
    EXPECT_FALSE(state.document.bakeSaved);
    ColorBake::restore(state.document, state.activePaletteIndex, state.services);  // harmless without a bake
    EXPECT_EQ(state.document.textures.size(), 1u);
}

TEST_F(BakeDocument, ProjectOfABakedModelBakesAgainWithItsSettings) {
    openColoredCube();
    bakeModelColors(state.document, documentSettingsRefs(state), state.services, state.status, history, true);
    // This setting is captured into the project and must come back after the model is reopened.
    state.document.textures[0]->edit.settings.pixelSize = 2;
    const ProjectSerializer::ProjectData project =
        ProjectSerializer::capture(state.document, documentSettingsRefs(state));
    // Unloading drops the baked document, so the bake must come from the project alone.
    unloadCurrentAsset(state);

    open(folder / "cube.obj");
    // Applying the project to the freshly opened cube bakes again and restores the texture
    // settings.
    ASSERT_TRUE(applyLoadedProject(state, project, library));
    EXPECT_TRUE(state.document.colorsBaked);
    ASSERT_EQ(textureNames(), (std::vector<std::string>{"Red - Colors", "Blue - Colors"}));
    EXPECT_EQ(state.document.textures[0]->edit.settings.pixelSize, 2);
}

TEST_F(BakeDocument, DensityAndMapHooksReachTheOpenModel) {
    TexturedCube::write(folder / "cube.glb");
    open(folder / "cube.glb");
    // There is one density per material.
    const std::vector<MaterialTexelDensity> densities = state.services.modelHooks.texelDensities();
    ASSERT_EQ(densities.size(), state.document.model->materials.size());
    const int crate = state.document.textures[0]->materialIndex;
    EXPECT_DOUBLE_EQ(densities[size_t(crate)].worldArea, 6.0);  // a unit cube
    EXPECT_DOUBLE_EQ(densities[size_t(crate)].uvArea, 6.0);     // each face the whole texture

    // The hook sets the given material's map to the given texture id.
    state.services.modelHooks.setMaterialMap(crate, MapSlot::Normal, 77);
    EXPECT_EQ(state.document.model->materials[size_t(crate)].maps[MapSlot::Normal].texture, 77u);
    // An out-of-range material index and a slot equal to mapSlotCount are passed here. The test
    // only requires that these calls return.
    state.services.modelHooks.setMaterialMap(99, MapSlot::Normal, 78);  // no such material
    state.services.modelHooks.setMaterialMap(crate, MapSlot(mapSlotCount), 79);

    unloadCurrentAsset(state);
    // With no model open, the hooks give no densities and report nothing bakeable.
    EXPECT_TRUE(state.services.modelHooks.texelDensities().empty());
    EXPECT_FALSE(state.services.modelHooks.bakeable());
}

// The item shows for an open model that has meshes, materials and no textures, and for a baked
// model even though baking added textures. It stays hidden with nothing open and for a plain
// image.
TEST(BakeMenuRule, ShownForAModelWithoutTexturesOrWhileBaked) {
    struct Case {
        const char* name;
        std::function<void(AppState&)> arrange;
        bool shown;
    };
    // This builds a loaded model of one empty mesh and one material.
    auto model = [](AppState& s) {
        s.document.modelLoaded = true;
        s.document.model = std::make_shared<Models::Model>();
        s.document.model->meshes.resize(1);
        s.document.model->materials.resize(1);
    };
    const std::vector<Case> cases = {
        {"nothing open", [](AppState&) {}, false},
        {"model without textures", model, true},
        {"model with a texture", [&](AppState& s) { model(s); s.document.textures.push_back(std::make_unique<TextureEntry>()); },
         false},
        {"model without meshes", [&](AppState& s) { model(s); s.document.model->meshes.clear(); }, false},
        {"model without materials", [&](AppState& s) { model(s); s.document.model->materials.clear(); }, false},
        {"plain image", [](AppState& s) { s.document.isImage = true; s.document.textures.push_back(std::make_unique<TextureEntry>()); },
         false},
        {"baked", [&](AppState& s) { model(s); s.document.textures.push_back(std::make_unique<TextureEntry>()); s.document.colorsBaked = true; },
         true},
    };
    for (const Case& c : cases) {
        AppState state;
        c.arrange(state);
        EXPECT_EQ(MenuRules::bakeColorsShown(state.document), c.shown) << c.name;
    }
}

}  // namespace
