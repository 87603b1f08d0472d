// Writes small ASCII FBX 7.4 files for the FBX loader tests: mesh nodes with
// positions, polygons, optional normals, texture coordinates and colours per
// polygon corner, per-polygon material slots, node transforms and parents;
// materials with raw properties and textures (files or images stored in the
// file); the global axes and unit.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace FbxFixtures {

struct Texture {
    std::string property = "DiffuseColor";  // the material property it feeds
    std::string relativeName;
    std::string fileName;
    bool embedded = false;  // the content below is stored in the file
    std::vector<uint8_t> content;
};

struct Material {
    std::string name = "Material";
    // Whole property lines after "P: ", e.g. "\"DiffuseColor\", \"Color\", \"\", \"A\",1,0,0".
    std::vector<std::string> properties;
    std::vector<Texture> textures;
};

struct MeshNode {
    std::string name = "Mesh";
    std::vector<std::array<double, 3>> positions;
    std::vector<std::vector<int>> polygons;
    // Per polygon corner, in polygon order; empty when the mesh has none.
    std::vector<std::array<double, 3>> normals;
    std::vector<std::array<double, 2>> uvs;
    std::vector<std::array<double, 4>> colors;
    // Slot per polygon; when empty, slot 0 throughout if the node has
    // materials, else no material layer.
    std::vector<int> polygonSlots;
    std::vector<int> materials;  // indices into Scene::materials, the node's slots in order
    std::array<double, 3> translation{0, 0, 0};
    std::array<double, 3> rotation{0, 0, 0};  // degrees, XYZ
    std::array<double, 3> scaling{1, 1, 1};
    int parent = -1;  // index of an earlier node, -1 for the root
    bool skinned = false;  // a skin deformer binding every position to one bone
    bool morphed = false;  // a blend deformer with one shape moving position 0
};

struct Scene {
    int upAxis = 1, upSign = 1, frontAxis = 2, frontSign = 1, coordAxis = 0, coordSign = 1;
    double unitScaleFactor = 100.0;  // metres, so positions come out as written
    std::vector<MeshNode> nodes;
    std::vector<Material> materials;
    int animationStacks = 0;  // each moves node 0 in x

    std::string text() const;
};

// A unit cube around the origin: 8 positions, 6 quads wound
// counter-clockwise seen from outside.
MeshNode cube();
// One triangle (0,0,0) (1,0,0) (0,1,0) facing +Z.
MeshNode triangle();

// "\"DiffuseColor\", \"Color\", \"\", \"A\",r,g,b" for a named colour property.
std::string colorProperty(const std::string& name, double r, double g, double b);

}  // namespace FbxFixtures

namespace FbxFixtures {

// The binary form (version 7400) of a file with one triangle (0,0,0) (1,0,0)
// (0,1,0) in a node moved by `translation`, with one material of the given
// diffuse colour, in Z-up axes (right +X, front -Y) and metres.
// From version 7500 the record headers are 64-bit. `extraLinks` are added
// "OO" connections, child id then parent id; the file's ids are
// binaryGeometryId, binaryModelId and binaryMaterialId.
constexpr int64_t binaryGeometryId = 10, binaryModelId = 11, binaryMaterialId = 12;
std::string binaryTriangle(const std::array<double, 3>& translation, const std::array<double, 3>& diffuse,
                           uint32_t version = 7400, const std::vector<std::array<int64_t, 2>>& extraLinks = {});

}  // namespace FbxFixtures
