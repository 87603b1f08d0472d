// Small models for the --glb tests: an OBJ whose two materials carry only
// colours (it must be baked), and a glTF quad with a striped base-colour
// texture and a normal map in a .bin beside it.
#pragma once

#include <filesystem>
#include <limits>
#include <string>

#include "io/png_encoder.h"
#include "models/model_fixtures.h"
#include "support/temp_folder.h"
#include "support/test_images.h"

namespace ModelSamples {

inline void writeColoredObj(const std::filesystem::path& objPath) {
    const std::filesystem::path folder = objPath.parent_path();
    const std::string mtlName = objPath.stem().string() + ".mtl";
    TestSupport::writeBytes(folder / mtlName,
                            "newmtl Red\nKd 0.9 0.1 0.1\n\nnewmtl Blue\nKd 0.1 0.2 0.9\n");
    TestSupport::writeBytes(objPath, "mtllib " + mtlName +
                                         "\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                         "vn 0 0 1\n"
                                         "usemtl Red\nf 1//1 2//1 3//1\n"
                                         "usemtl Blue\nf 1//1 3//1 4//1\n");
}

// A textured quad whose material also has a roughness map, which a rebuilt
// glTF cannot carry.
inline void writeObjWithRoughness(const std::filesystem::path& objPath) {
    const std::filesystem::path folder = objPath.parent_path();
    const std::string stem = objPath.stem().string();
    ModelFixtures::writeFile(folder / (stem + "_color.png"), ModelFixtures::solidPng(8, 8, Color{180, 120, 60, 255}));
    ModelFixtures::writeFile(folder / (stem + "_rough.png"), ModelFixtures::solidPng(8, 8, Color{90, 90, 90, 255}));
    TestSupport::writeBytes(folder / (stem + ".mtl"), "newmtl Wood\nKd 1 1 1\nmap_Kd " + stem + "_color.png\nmap_Pr " +
                                                          stem + "_rough.png\n");
    TestSupport::writeBytes(objPath, "mtllib " + stem +
                                         ".mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                         "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                         "usemtl Wood\nf 1/1 2/2 3/3\nf 1/1 3/3 4/4\n");
}

// A 16 x 16 texture of four vertical stripes, so a pixel size of 4 keeps
// four distinct cells in a row.
inline std::vector<uint8_t> stripesPng() {
    const Color stripes[4] = {{200, 30, 30, 255}, {30, 200, 30, 255}, {30, 30, 200, 255}, {240, 240, 240, 255}};
    TestImage image = TestImages::fromFunction(16, 16, [&](int x, int) { return stripes[x / 4]; });
    return encodePngRgba(image.image);
}

// With `withEmission` the material has a third texture, an emission map.
inline void writeTexturedGltf(const std::filesystem::path& gltfPath, bool withEmission = false) {
    ModelFixtures::GltfBuilder b;
    const int base = b.addPngTexture(stripesPng(), "stripes.png");
    const int normal = b.addPngTexture(ModelFixtures::solidPng(8, 8, Color{140, 120, 250, 255}), "normal.png");
    nlohmann::json panel = {{"name", "Panel"},
                            {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", base}}}}},
                            {"normalTexture", {{"index", normal}}}};
    if (withEmission) {
        panel["emissiveTexture"] = {{"index", b.addPngTexture(ModelFixtures::solidPng(8, 8, Color{250, 200, 40, 255}),
                                                             "glow.png")}};
        panel["emissiveFactor"] = {1, 1, 1};
    }
    const int material = b.addMaterial(panel);
    nlohmann::json primitive = ModelFixtures::quadPrimitive(b, 2, material);
    // The validator wants bounds on positions, and the kept file keeps them.
    const std::vector<float> positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 2, 0, 0, 2, 1, 0, 1, 1, 0};
    const int view = b.addView(positions.data(), positions.size() * sizeof(float));
    primitive["attributes"]["POSITION"] =
        b.addAccessor(view, 5126, 8, "VEC3", {{"min", {0, 0, 0}}, {"max", {2, 1, 0}}});
    b.addNode({{"mesh", b.addMesh(nlohmann::json::array({primitive}))}});
    const std::string binName = gltfPath.stem().string() + ".bin";
    ModelFixtures::writeFile(gltfPath.parent_path() / binName, b.binBytes());
    ModelFixtures::writeFile(gltfPath, b.gltf(binName));
}

// A .gltf whose buffer "NAME0.bin" was never written beside it.
inline void writeGltfWithoutItsBin(const std::filesystem::path& gltfPath) {
    ModelFixtures::GltfBuilder b;
    b.addNode({{"mesh", b.addMesh(nlohmann::json::array({ModelFixtures::quadPrimitive(b)}))}});
    ModelFixtures::writeFile(gltfPath, b.gltf(gltfPath.stem().string() + "0.bin"));
}

// A GLB triangle with one vertex at infinity.
inline void writeGlbWithInfinitePosition(const std::filesystem::path& glbPath) {
    ModelFixtures::GltfBuilder b;
    const float inf = std::numeric_limits<float>::infinity();
    const int positions = b.addFloats({0, 0, 0, 1, 0, 0, 0, 1, inf}, "VEC3");
    b.addNode({{"mesh", b.addMesh(nlohmann::json::array({{{"attributes", {{"POSITION", positions}}}}}))}});
    ModelFixtures::writeFile(glbPath, b.glb());
}

}  // namespace ModelSamples
