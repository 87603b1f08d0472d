// A unit cube with a checkered base-colour texture, written as a .glb: the
// model the 3D view tests open.
#pragma once

#include <filesystem>
#include <vector>

#include "models/model_fixtures.h"

namespace TexturedCube {

inline std::string glbBytes() {
    using nlohmann::json;
    ModelFixtures::GltfBuilder b;
    std::vector<float> positions, normals, texcoords;
    std::vector<uint16_t> indices;
    // Each face: its normal axis and sign; corners in the two other axes.
    for (int axis = 0; axis < 3; ++axis) {
        for (const float sign : {-1.0f, 1.0f}) {
            const uint16_t base = uint16_t(positions.size() / 3);
            const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
            for (const auto& corner : corners) {
                float p[3] = {0, 0, 0}, n[3] = {0, 0, 0};
                p[axis] = 0.5f * sign;
                p[(axis + 1) % 3] = corner[0];
                p[(axis + 2) % 3] = corner[1];
                n[axis] = sign;
                positions.insert(positions.end(), p, p + 3);
                normals.insert(normals.end(), n, n + 3);
                texcoords.push_back(corner[0] + 0.5f);
                texcoords.push_back(corner[1] + 0.5f);
            }
            for (const int k : {0, 1, 2, 0, 2, 3}) indices.push_back(uint16_t(base + k));
        }
    }
    // A 2 x 2 checker: red and blue squares on every face.
    const std::vector<uint8_t> png = ModelFixtures::pngBytes(
        2, 2, {Color{220, 60, 40, 255}, Color{40, 90, 220, 255}, Color{40, 90, 220, 255}, Color{220, 60, 40, 255}});
    const int texture = b.addPngTexture(png, "crate.png");
    const int material = b.addMaterial({{"name", "Crate"}, {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", texture}}}}}});
    json primitive = {{"attributes",
                       {{"POSITION", b.addFloats(positions, "VEC3")},
                        {"NORMAL", b.addFloats(normals, "VEC3")},
                        {"TEXCOORD_0", b.addFloats(texcoords, "VEC2")}}},
                      {"indices", b.addU16(indices)},
                      {"material", material}};
    b.addNode({{"mesh", b.addMesh(json::array({primitive}))}});
    return b.glb();
}

inline void write(const std::filesystem::path& path) { ModelFixtures::writeFile(path, glbBytes()); }

}  // namespace TexturedCube
