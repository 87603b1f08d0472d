// A .gltf of two quads, material "Wall" showing wall.png and material
// "Roof" showing roof.png, both images beside it: the model whose second
// image goes missing in the tests of kept project records; and those
// records as a saved project file holds them.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "models/model_fixtures.h"
#include "support/temp_folder.h"

namespace TwoMaterialModel {

// house.gltf, house.bin, wall.png and roof.png in `folder`; the images are
// `side` pixels square, so the automatic pixel size follows the side.
inline void write(const std::filesystem::path& folder, int side) {
    using nlohmann::json;
    ModelFixtures::GltfBuilder b;
    const auto material = [&b](const char* name, const char* image) {
        const int texture = b.addUriTexture(image);
        return b.addMaterial({{"name", name}, {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", texture}}}}}});
    };
    const int wall = material("Wall", "wall.png");
    const int roof = material("Roof", "roof.png");
    b.addNode({{"mesh", b.addMesh(json::array({ModelFixtures::quadPrimitive(b, 1, wall),
                                               ModelFixtures::quadPrimitive(b, 1, roof)}))}});
    ModelFixtures::writeFile(folder / "house.gltf", b.gltf("house.bin"));
    ModelFixtures::writeFile(folder / "house.bin", b.binBytes());
    ModelFixtures::writeFile(folder / "wall.png", ModelFixtures::solidPng(side, side, Color{200, 60, 40, 255}));
    ModelFixtures::writeFile(folder / "roof.png", ModelFixtures::solidPng(side, side, Color{40, 90, 210, 255}));
}

// The texture elements of a project file by their keys.
inline std::map<std::string, nlohmann::json> texturesByKey(const std::filesystem::path& project) {
    const nlohmann::json document = nlohmann::json::parse(TestSupport::readBytes(project));
    std::map<std::string, nlohmann::json> byKey;
    for (const nlohmann::json& element : document.at("textures")) byKey[element.at("key").get<std::string>()] = element;
    return byKey;
}

}  // namespace TwoMaterialModel
