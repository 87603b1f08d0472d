/*
 * Runs the external model probe program on FBX files written into temporary folders and checks the
 * JSON it prints. One test checks counts, colours, map widths and import facts for a good file;
 * the other checks that a failed read still exits with 0 and reports the reason.
 */
#include "fbx_fixtures.h"
#include "model_fixtures.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

TEST(FbxProbe, PrintsAnFbxModelAsTheDocumentLoaderReadsIt) {
    TestSupport::TempFolder folder;
    ModelFixtures::writeFile(folder / "stone.png", ModelFixtures::solidPng(4, 2, Color{1, 2, 3, 255}));
    FbxFixtures::Scene scene;
    FbxFixtures::Material material;
    material.name = "Stone";
    // As in the loader tests, 0.5, 0.25 and 1.2 give 128, 64 and 255.
    material.properties = {FbxFixtures::colorProperty("DiffuseColor", 0.5, 0.25, 1.2)};
    FbxFixtures::Texture texture;
    texture.relativeName = "stone.png";
    // No property is set on the texture, yet the checks below expect it in map 0 with the PNG's
    // width 4.
    material.textures = {texture};
    scene.materials = {material};
    FbxFixtures::MeshNode cube = FbxFixtures::cube();
    cube.materials = {0};
    scene.nodes = {cube};
    ModelFixtures::writeFile(folder / "m.fbx", scene.text());
    const TestSupport::ProgramRun run = TestSupport::runProgram(QUORVEL_MODEL_PROBE, {(folder / "m.fbx").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json out = json::parse(run.out);
    EXPECT_TRUE(out["loaded"].get<bool>());
    ASSERT_EQ(out["meshes"].size(), 1u);
    // A cube has 12 triangles over 8 vertices, and 12 × 3 gives the 36 indices.
    EXPECT_EQ(out["meshes"][0]["triangles"], 12);
    EXPECT_EQ(out["meshes"][0]["vertices"], 8);
    EXPECT_EQ(out["meshes"][0]["indices"], 36);
    ASSERT_EQ(out["materials"].size(), 2u);
    EXPECT_EQ(out["materials"][0]["name"], "Stone");
    EXPECT_EQ(out["materials"][0]["diffuse"], json::array({128, 64, 255, 255}));
    EXPECT_EQ(out["materials"][0]["maps"][0]["width"], 4);
    // The second material is the default one, appended after the file's material and left unnamed.
    EXPECT_EQ(out["materials"][1]["name"], "");
    EXPECT_EQ(out["facts"]["meshNodes"], 1);
    EXPECT_TRUE(out["facts"]["materialFactors"].get<bool>());
    EXPECT_FALSE(out["facts"]["fromGltf"].get<bool>());
}

TEST(FbxProbe, PrintsTheReasonAnFbxFileFailed) {
    TestSupport::TempFolder folder;
    ModelFixtures::writeFile(folder / "m.fbx", FbxFixtures::Scene{}.text());
    const TestSupport::ProgramRun run = TestSupport::runProgram(QUORVEL_MODEL_PROBE, {(folder / "m.fbx").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json out = json::parse(run.out);
    // The error field holds only the reason, without the header and path that the document loader
    // puts in front of it.
    EXPECT_FALSE(out["loaded"].get<bool>());
    EXPECT_EQ(out["error"], "The file has no triangle meshes.");
}

}  // namespace
