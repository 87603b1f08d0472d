/*
 * Builds a GLB with one mesh of two quads and a textured material, runs the probe program on it,
 * and checks the printed JSON: counts, material name, map and image sizes, the glTF fact and the
 * success log line.
 */
#include "model_fixtures.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

TEST(ModelProbe, PrintsMeshesMaterialsImagesAndLog) {
    TestSupport::TempFolder folder;
    ModelFixtures::GltfBuilder b;
    const int texture = b.addPngTexture(ModelFixtures::solidPng(4, 2, Color{1, 2, 3, 255}));
    const int material = b.addMaterial({{"name", "Skin"}, {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", texture}}}}}});
    b.addNode({{"mesh", b.addMesh(json::array({ModelFixtures::quadPrimitive(b, 2, material)}))}});
    ModelFixtures::writeFile(folder / "m.glb", b.glb());
    const TestSupport::ProgramRun run = TestSupport::runProgram(QUORVEL_MODEL_PROBE, {(folder / "m.glb").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json out = json::parse(run.out);
    EXPECT_TRUE(out["loaded"].get<bool>());
    ASSERT_EQ(out["meshes"].size(), 1u);
    // Two quads give 8 vertices and 4 triangles, four corners and two triangles per quad.
    EXPECT_EQ(out["meshes"][0]["vertices"], 8);
    EXPECT_EQ(out["meshes"][0]["triangles"], 4);
    // The file's only material is read back at index 1 of the output, after another material at
    // index 0.
    EXPECT_EQ(out["materials"][1]["name"], "Skin");
    EXPECT_EQ(out["materials"][1]["maps"][0]["width"], 4);
    EXPECT_EQ(out["images"][0]["height"], 2);
    EXPECT_TRUE(out["facts"]["fromGltf"].get<bool>());
    EXPECT_NE(out["log"].dump().find("Model basic data (glb) loaded successfully"), std::string::npos);
}

}  // namespace
