// A unit cube with a checkered base-colour texture, written as a .glb: the
// model the 3D view tests open; and the same cube skinned to one bone that
// spins it about the vertical axis in a two-second clip.
#pragma once

#include <cmath>
#include <filesystem>
#include <vector>

#include "models/model_fixtures.h"

namespace TexturedCube {

// The cube's primitive (positions, normals, texcoords, indices, material).
inline nlohmann::json cubePrimitive(ModelFixtures::GltfBuilder& b) {
    using nlohmann::json;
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
    return primitive;
}

inline std::string glbBytes() {
    ModelFixtures::GltfBuilder b;
    b.addNode({{"mesh", b.addMesh(nlohmann::json::array({cubePrimitive(b)}))}});
    return b.glb();
}

inline void write(const std::filesystem::path& path) { ModelFixtures::writeFile(path, glbBytes()); }

// Every vertex weighted fully to joint 0, a bone at the origin that turns a
// full circle about +Y from 0 s to 2 s (clip "Spin").
inline std::string spinningGlbBytes() {
    using nlohmann::json;
    ModelFixtures::GltfBuilder b;
    json primitive = cubePrimitive(b);
    const size_t vertices = 24;
    const std::vector<uint8_t> joints(vertices * 4, 0);
    std::vector<float> weights;
    for (size_t v = 0; v < vertices; ++v) weights.insert(weights.end(), {1.0f, 0.0f, 0.0f, 0.0f});
    primitive["attributes"]["JOINTS_0"] = b.addAccessor(b.addView(joints.data(), joints.size()), 5121, vertices, "VEC4");
    primitive["attributes"]["WEIGHTS_0"] = b.addFloats(weights, "VEC4");
    const int mesh = b.addMesh(json::array({primitive}));
    b.addNode({{"mesh", mesh}, {"skin", 0}});
    const int bone = b.addNode({{"name", "Bone"}});
    b.root["skins"] = json::array({{{"joints", {bone}}}});
    std::vector<float> times, rotations;
    for (int k = 0; k <= 4; ++k) {
        const float half = float(k) * 0.25f * 3.14159265f;  // quarter turns
        times.push_back(float(k) * 0.5f);
        rotations.insert(rotations.end(), {0.0f, std::sin(half), 0.0f, std::cos(half)});
    }
    const int input = b.addFloats(times, "SCALAR");
    b.root["accessors"][size_t(input)]["min"] = {0.0};
    b.root["accessors"][size_t(input)]["max"] = {2.0};
    const int output = b.addFloats(rotations, "VEC4");
    b.root["animations"] = json::array(
        {{{"name", "Spin"},
          {"samplers", json::array({{{"input", input}, {"output", output}, {"interpolation", "LINEAR"}}})},
          {"channels", json::array({{{"sampler", 0}, {"target", {{"node", bone}, {"path", "rotation"}}}}})}}});
    return b.glb();
}

}  // namespace TexturedCube
