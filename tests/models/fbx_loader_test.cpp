/*
 * Loader tests driven by tables. Each case builds an FbxFixtures scene or binary file, writes it
 * to a temporary folder, loads it with FbxLoader::loadFbxModel, and checks the resulting Model and
 * ModelImportInfo. The cases cover axis and unit conversion, node transforms, winding under
 * mirroring, corner deduplication in FbxMesh::meshFromCorners, per-vertex data, import counts and
 * the binary form. Every vertex is read through cornerVertex, so the same checks hold whether a
 * mesh comes out indexed or with one vertex per corner.
 */
#include "models/fbx_loader.h"
#include "models/fbx_material.h"
#include "models/fbx_mesh.h"
#include "models/model_asset.h"
#include "fbx_fixtures.h"
#include "model_fixtures.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace fs = std::filesystem;
using FbxFixtures::MeshNode;
using ModelFixtures::writeFile;
using TestSupport::TempFolder;

namespace {

// Collects everything loadFbxModel fills in. error is printed with assertions so a failed load
// shows the loader's message.
struct LoadedFbx {
    Models::Model model;
    Models::ModelImportInfo info;
    std::string error;
    Models::DeferredImageList images;
};

// Writes the scene's ASCII text to file and loads it back. The caller keeps the folder alive for
// the duration of the load.
LoadedFbx loadScene(const fs::path& file, const FbxFixtures::Scene& scene) {
    writeFile(file, scene.text());
    LoadedFbx out;
    out.model = FbxLoader::loadFbxModel(file.string(), out.info, out.error, out.images);
    return out;
}

// The load finishes before the temporary folder is destroyed on return.
LoadedFbx loadScene(const FbxFixtures::Scene& scene) {
    TempFolder folder;
    return loadScene(folder / "model.fbx", scene);
}

// Positions and normals store three floats per vertex, so vertex n starts at n * 3.
std::array<float, 3> vec(const Models::VertexArray<float>& values, size_t vertex) {
    return {values[vertex * 3], values[vertex * 3 + 1], values[vertex * 3 + 2]};
}

// An unindexed mesh has one vertex per corner, so the corner number is the vertex number.
size_t cornerVertex(const Models::Mesh& mesh, size_t corner) {
    return mesh.indices.empty() ? corner : mesh.indices[corner];
}

void expectNear(const std::array<float, 3>& got, const std::array<double, 3>& want) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-5) << "component " << k;
}

// In the expected values, unit scale 100 leaves positions unchanged, 1 scales them by 0.01, and
// 2.54 gives inches. "z up, front -y" turns file (1,2,3) into (1,3,-2): file z becomes y and file
// -y becomes z. Invalid axis settings fall back to the y-up default, and a negative unit behaves
// like 1.
TEST(FbxLoader, AxesAndUnitsTable) {
    struct Case {
        const char* name;
        int up, upSign, front, frontSign, coord, coordSign;
        double unit;
        std::array<double, 3> position;  // of the triangle's corner (1, 2, 3)
        std::array<double, 3> normal;    // of its file normal (0, 0, 1)
    };
    const std::vector<Case> cases = {
        {"y up, metres", 1, 1, 2, 1, 0, 1, 100, {1, 2, 3}, {0, 0, 1}},
        {"y up, centimetres", 1, 1, 2, 1, 0, 1, 1, {0.01, 0.02, 0.03}, {0, 0, 1}},
        {"z up, front -y", 2, 1, 1, -1, 0, 1, 100, {1, 3, -2}, {0, 1, 0}},
        {"x up, right -y", 0, 1, 2, 1, 1, -1, 100, {-2, 1, 3}, {0, 0, 1}},
        {"two axes the same: defaults", 1, 1, 1, 1, 0, 1, 100, {1, 2, 3}, {0, 0, 1}},
        {"axis out of range: defaults", 7, 1, 2, 1, 0, 1, 100, {1, 2, 3}, {0, 0, 1}},
        {"negative unit counts as centimetres", 1, 1, 2, 1, 0, 1, -100, {0.01, 0.02, 0.03}, {0, 0, 1}},
        {"inches", 1, 1, 2, 1, 0, 1, 2.54, {0.0254, 0.0508, 0.0762}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FbxFixtures::Scene scene;
        scene.upAxis = c.up, scene.upSign = c.upSign, scene.frontAxis = c.front, scene.frontSign = c.frontSign;
        scene.coordAxis = c.coord, scene.coordSign = c.coordSign, scene.unitScaleFactor = c.unit;
        MeshNode node = FbxFixtures::triangle();
        // Moving only corner 0 to (1,2,3) gives three distinct coordinates, so any axis swap or
        // sign change shows up.
        node.positions[0] = {1, 2, 3};
        // One normal per corner, as the ByPolygonVertex layer requires.
        node.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
        scene.nodes = {node};
        const LoadedFbx loaded = loadScene(scene);
        ASSERT_EQ(loaded.model.meshes.size(), 1u) << loaded.error;
        const Models::Mesh& mesh = loaded.model.meshes[0];
        expectNear(vec(mesh.positions, cornerVertex(mesh, 0)), c.position);
        expectNear(vec(mesh.normals, cornerVertex(mesh, 0)), c.normal);
    }
}

TEST(FbxLoader, NodeTransformsTable) {
    struct Case {
        const char* name;
        std::array<double, 3> translation, rotation, scaling;
        bool nestedUnderMovedParent;
        std::array<double, 3> position;  // of corner (1, 0, 0)
        std::array<double, 3> normal;    // of the file normal (1, 1, 0) / sqrt 2
    };
    const double r = 1.0 / std::sqrt(2.0);
    const double s5 = 1.0 / std::sqrt(5.0);
    // Stretch case: (r,r,0) times diag(1/2,1,1) is (r/2,r,0), which normalizes to (1,2,0)/√5. Turn
    // case: corner (1,0,0) goes to (0,1,0). Parent case: (1,0,0) + (1,0,0) + (0,10,0) = (2,10,0).
    const std::vector<Case> cases = {
        {"moved", {1, 2, 3}, {0, 0, 0}, {1, 1, 1}, false, {2, 2, 3}, {r, r, 0}},
        {"turned 90 about z", {0, 0, 0}, {0, 0, 90}, {1, 1, 1}, false, {0, 1, 0}, {-r, r, 0}},
        // Normals follow the inverse transpose: stretching x flattens them in x.
        {"stretched in x", {0, 0, 0}, {0, 0, 0}, {2, 1, 1}, false, {2, 0, 0}, {s5, 2 * s5, 0}},
        {"under a parent moved by 10 in y", {1, 0, 0}, {0, 0, 0}, {1, 1, 1}, true, {2, 10, 0}, {r, r, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FbxFixtures::Scene scene;
        MeshNode node = FbxFixtures::triangle();
        node.normals = {{r, r, 0}, {r, r, 0}, {r, r, 0}};
        node.translation = c.translation, node.rotation = c.rotation, node.scaling = c.scaling;
        // The parent is pushed first because node.parent must name an earlier node.
        if (c.nestedUnderMovedParent) {
            MeshNode parent = FbxFixtures::triangle();
            parent.name = "Parent";
            parent.translation = {0, 10, 0};
            scene.nodes.push_back(parent);
            node.parent = 0;
        }
        scene.nodes.push_back(node);
        const LoadedFbx loaded = loadScene(scene);
        ASSERT_EQ(loaded.model.meshes.size(), scene.nodes.size()) << loaded.error;
        // back() is the child, on the assumption that meshes come out in node order. The parent is
        // a triangle too, so two meshes are expected.
        const Models::Mesh& mesh = loaded.model.meshes.back();
        expectNear(vec(mesh.positions, cornerVertex(mesh, 1)), c.position);
        expectNear(vec(mesh.normals, cornerVertex(mesh, 1)), c.normal);
        EXPECT_EQ(loaded.info.meshNodeCount, int(scene.nodes.size()));
    }
}

// Every triangle's face normal points away from the cube's centre.
int inwardTriangles(const Models::Mesh& mesh, const std::array<float, 3>& centre) {
    int inward = 0;
    // Cross product of (p1-p0) and (p2-p0) gives the face normal from the winding. Its dot product
    // with the centroid minus centre is <= 0 for inward faces, and degenerate triangles count as
    // inward too.
    for (int t = 0; t < mesh.triangleCount; ++t) {
        std::array<std::array<float, 3>, 3> p;
        for (int k = 0; k < 3; ++k) p[size_t(k)] = vec(mesh.positions, cornerVertex(mesh, size_t(t * 3 + k)));
        const float ax = p[1][0] - p[0][0], ay = p[1][1] - p[0][1], az = p[1][2] - p[0][2];
        const float bx = p[2][0] - p[0][0], by = p[2][1] - p[0][1], bz = p[2][2] - p[0][2];
        const float n[3] = {ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
        float out = 0;
        for (int k = 0; k < 3; ++k) out += n[k] * ((p[0][size_t(k)] + p[1][size_t(k)] + p[2][size_t(k)]) / 3 - centre[size_t(k)]);
        if (out <= 0) ++inward;
    }
    return inward;
}

TEST(FbxLoader, WindingStaysOutwardTable) {
    struct Case {
        const char* name;
        std::array<double, 3> scaling;
        int coordSign;
    };
    // Scaling with one or three negative axes mirrors the mesh, while (1,-1,-1) is a half turn
    // about x. Left-handed axes mirror x, so the cube centred at x = 3 is checked at 3 *
    // coordSign, which is -3.
    const std::vector<Case> cases = {
        {"plain", {1, 1, 1}, 1},
        {"mirrored in x", {-1, 1, 1}, 1},
        {"mirrored in y and z (a turn)", {1, -1, -1}, 1},
        {"mirrored in all three", {-1, -1, -1}, 1},
        {"left-handed file axes", {1, 1, 1}, -1},
        {"mirrored node in left-handed axes", {1, 1, -2}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FbxFixtures::Scene scene;
        scene.coordSign = c.coordSign;
        MeshNode cube = FbxFixtures::cube();
        cube.translation = {3, 0, 0};
        cube.scaling = c.scaling;
        scene.nodes = {cube};
        const LoadedFbx loaded = loadScene(scene);
        ASSERT_EQ(loaded.model.meshes.size(), 1u) << loaded.error;
        const Models::Mesh& mesh = loaded.model.meshes[0];
        // Six quads give 12 triangles.
        EXPECT_EQ(mesh.triangleCount, 12);
        EXPECT_EQ(inwardTriangles(mesh, {float(3 * c.coordSign), 0, 0}), 0);
    }
}

// Fields other than position stay zero and the colour is all 255, so corners differ only where a
// case changes them.
FbxMesh::Corner corner(float x, float y = 0, float z = 0) {
    FbxMesh::Corner c{};
    c.position[0] = x, c.position[1] = y, c.position[2] = z;
    std::memset(c.color, 255, 4);
    return c;
}

TEST(FbxMesh, CornerDeduplicationTable) {
    struct Case {
        const char* name;
        std::vector<FbxMesh::Corner> corners;
        int vertices;
        bool indexed;
    };
    // The quad's two triangles repeat corners 0 and 2, so 6 corners become 4 vertices.
    std::vector<FbxMesh::Corner> quad = {corner(0), corner(1), corner(2), corner(0), corner(2), corner(3)};
    // The cases expect corners to merge only when every byte matches: -0.0 and 0, or a colour byte
    // of 254 against 255, stay separate.
    std::vector<FbxMesh::Corner> signedZero = {corner(0), corner(1), corner(-0.0f)};
    std::vector<FbxMesh::Corner> otherColour = {corner(0), corner(1), corner(0)};
    otherColour[2].color[3] = 254;
    std::vector<FbxMesh::Corner> limit, overLimit;
    for (int i = 0; i < 65535; ++i) limit.push_back(corner(float(i)));
    // 65535 distinct corners plus three repeats makes 65538, a multiple of 3, so every corner
    // belongs to a whole triangle.
    limit.insert(limit.end(), {corner(0), corner(1), corner(2)});  // 65538 corners, 65535 distinct
    for (int i = 0; i < 65538; ++i) overLimit.push_back(corner(float(i)));
    const std::vector<Case> cases = {
        {"quad shares two corners", quad, 4, true},
        {"minus zero is another corner", signedZero, 3, true},
        {"one byte of colour differs", otherColour, 3, true},
        {"65535 distinct corners stay indexed", limit, 65535, true},
        {"65538 distinct corners: one vertex per corner", overLimit, 65538, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Models::Mesh mesh = FbxMesh::meshFromCorners(c.corners, false);
        EXPECT_EQ(mesh.vertexCount, c.vertices);
        EXPECT_EQ(mesh.triangleCount, int(c.corners.size() / 3));
        EXPECT_EQ(mesh.indices.size(), c.indexed ? c.corners.size() : 0u);
        EXPECT_EQ(mesh.positions.size(), size_t(c.vertices) * 3);
        EXPECT_EQ(mesh.normals.size(), size_t(c.vertices) * 3);
        EXPECT_EQ(mesh.texcoords.size(), size_t(c.vertices) * 2);
        EXPECT_TRUE(mesh.colors.empty());
        // Each corner still reads back as itself.
        for (size_t i = 0; i < c.corners.size(); ++i)
            ASSERT_EQ(mesh.positions[cornerVertex(mesh, i) * 3], c.corners[i].position[0]) << "corner " << i;
    }
}

TEST(FbxLoader, OverMaxIndexedCornersLoadsUnindexed) {
    // 21846 separate triangles: 65538 distinct corners.
    FbxFixtures::Scene scene;
    MeshNode node;
    // 21846 triangles × 3 = 65538 distinct corners, past the 65535 indexed limit tested above.
    for (int t = 0; t < 21846; ++t) {
        const int base = int(node.positions.size());
        node.positions.push_back({double(t), 0, 0});
        node.positions.push_back({double(t) + 0.5, 0, 0});
        node.positions.push_back({double(t), 1, 0});
        node.polygons.push_back({base, base + 1, base + 2});
    }
    scene.nodes = {node};
    const LoadedFbx loaded = loadScene(scene);
    ASSERT_EQ(loaded.model.meshes.size(), 1u) << loaded.error;
    const Models::Mesh& mesh = loaded.model.meshes[0];
    EXPECT_EQ(mesh.vertexCount, 65538);
    EXPECT_EQ(mesh.triangleCount, 21846);
    EXPECT_TRUE(mesh.indices.empty());
    // Vertex 65537 is the third corner of triangle 21845, at (21845, 1, 0).
    EXPECT_FLOAT_EQ(mesh.positions[65537 * 3], 21845.0f);
    EXPECT_FLOAT_EQ(mesh.positions[65537 * 3 + 1], 1.0f);
}

TEST(FbxLoader, VertexDataTable) {
    struct Case {
        const char* name;
        MeshNode node;
        int vertices;
        bool colours;
        std::array<float, 3> firstNormal;
        std::array<float, 2> firstTexcoord;
        std::array<uint8_t, 4> firstColour;  // white when the mesh has none
    };
    // Corner 0 of the cube is position 4 at (-0.5,-0.5,0.5). Its smooth normal averages the three
    // faces meeting there, giving (-1,-1,1)/√3.
    MeshNode smooth = FbxFixtures::cube();
    MeshNode faceted = FbxFixtures::cube();
    for (size_t f = 0; f < 6; ++f) {
        // Same face order as cube(), four corners per face, so each position carries three
        // different normals and 24 vertices result.
        static const double n[6][3] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
        for (int k = 0; k < 4; ++k) faceted.normals.push_back({n[f][0], n[f][1], n[f][2]});
    }
    MeshNode zeroNormal = FbxFixtures::triangle();
    zeroNormal.normals = {{0, 0, 0}, {0, 0, 1}, {0, 0, 1}};
    MeshNode painted = FbxFixtures::triangle();
    // Expected first colour: 0.5×255 = 127.5 rounds to 128, 0.25 gives 64, 1.2 clamps to 255, and
    // alpha 1 gives 255. The v coordinate 0.75 reads back as 1 - 0.75 = 0.25.
    painted.colors = {{0.5, 0.25, 1.2, 1}, {-1, 0, 0, 0}, {1, 1, 1, 1}};
    painted.uvs = {{0.25, 0.75}, {1, 0}, {0, 1}};
    const float third = float(1 / std::sqrt(3.0));
    const std::vector<Case> cases = {
        // No normals: smooth ones are made, shared by the faces meeting at a corner.
        {"cube without normals", smooth, 8, false, {-third, -third, third}, {0, 0}, {255, 255, 255, 255}},
        {"cube with face normals", faceted, 24, false, {0, 0, 1}, {0, 0}, {255, 255, 255, 255}},
        {"zero normal stays zero", zeroNormal, 3, false, {0, 0, 0}, {0, 0}, {255, 255, 255, 255}},
        {"colours and flipped v", painted, 3, true, {0, 0, 1}, {0.25f, 0.25f}, {128, 64, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FbxFixtures::Scene scene;
        scene.nodes = {c.node};
        const LoadedFbx loaded = loadScene(scene);
        ASSERT_EQ(loaded.model.meshes.size(), 1u) << loaded.error;
        const Models::Mesh& mesh = loaded.model.meshes[0];
        EXPECT_EQ(mesh.vertexCount, c.vertices);
        EXPECT_EQ(mesh.colors.empty(), !c.colours);
        EXPECT_TRUE(mesh.tangents.empty());
        EXPECT_TRUE(mesh.texcoords2.empty());
        const size_t v = cornerVertex(mesh, 0);
        const auto normal = vec(mesh.normals, v);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(normal[size_t(k)], c.firstNormal[size_t(k)], 1e-5);
        EXPECT_FLOAT_EQ(mesh.texcoords[v * 2], c.firstTexcoord[0]);
        EXPECT_FLOAT_EQ(mesh.texcoords[v * 2 + 1], c.firstTexcoord[1]);
        if (c.colours) {
            for (int k = 0; k < 4; ++k) EXPECT_EQ(mesh.colors[v * 4 + size_t(k)], c.firstColour[size_t(k)]);
            EXPECT_EQ(mesh.colors[cornerVertex(mesh, 1) * 4], 0);  // -1 clamps to 0
        }
    }
}

TEST(FbxLoader, ImportFactsTable) {
    struct Case {
        const char* name;
        bool skinned, morphed;
        int animationStacks;
        int meshNodes;  // each of them a two-material square
        int skins, morphTargets;
    };
    // Each square's two triangles use different slots, so the loader yields two meshes per node.
    const std::vector<Case> cases = {
        {"plain", false, false, 0, 1, 0, 0},
        // The reader splits a mesh per material; the counts stay per node.
        {"skinned, two materials", true, false, 0, 1, 1, 0},
        {"two skinned nodes", true, false, 0, 2, 2, 0},
        {"blend shape", false, true, 0, 1, 0, 1},
        {"two animation stacks", false, false, 2, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FbxFixtures::Scene scene;
        scene.materials = {FbxFixtures::Material{}, FbxFixtures::Material{}};
        for (int n = 0; n < c.meshNodes; ++n) {
            MeshNode node;
            node.name = "Square" + std::to_string(n);
            node.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
            node.polygons = {{0, 1, 2}, {0, 2, 3}};
            node.polygonSlots = {0, 1};
            node.materials = {0, 1};
            node.skinned = c.skinned;
            node.morphed = c.morphed;
            scene.nodes.push_back(node);
        }
        scene.animationStacks = c.animationStacks;
        const LoadedFbx loaded = loadScene(scene);
        ASSERT_EQ(loaded.model.meshes.size(), size_t(2 * c.meshNodes)) << loaded.error;
        EXPECT_EQ(loaded.info.meshNodeCount, c.meshNodes);
        EXPECT_EQ(loaded.info.skinCount, c.skins);
        EXPECT_EQ(loaded.info.morphTargetCount, c.morphTargets);
        EXPECT_EQ(loaded.info.animationCount, c.animationStacks);
        // Nothing of a rig is taken over.
        EXPECT_TRUE(loaded.model.bones.empty());
        EXPECT_TRUE(loaded.model.bindPose.empty());
        EXPECT_EQ(loaded.info.rig, nullptr);
        for (const Models::Mesh& mesh : loaded.model.meshes) EXPECT_EQ(mesh.boneCount, 0);
    }
}

}  // namespace

namespace {

TEST(FbxLoader, ReadsTheBinaryForm) {
    TempFolder folder;
    writeFile(folder / "binary.fbx", FbxFixtures::binaryTriangle({0, 0, 5}, {0.5, 0.25, 1.2}));
    LoadedFbx loaded;
    loaded.model = FbxLoader::loadFbxModel((folder / "binary.fbx").string(), loaded.info, loaded.error, loaded.images);
    ASSERT_EQ(loaded.model.meshes.size(), 1u) << loaded.error;
    const Models::Mesh& mesh = loaded.model.meshes[0];
    // Z up: file (1, 0, 5) is right 1, up 5.
    expectNear(vec(mesh.positions, cornerVertex(mesh, 1)), {1, 5, 0});
    expectNear(vec(mesh.positions, cornerVertex(mesh, 2)), {0, 5, -1});
    EXPECT_EQ(loaded.info.materialNames, (std::vector<std::string>{"Paint", ""}));
    const Color c = loaded.model.materials[0].maps[0].color;
    // Diffuse (0.5, 0.25, 1.2) becomes 128, 64 and, clamped, 255, with alpha 255.
    EXPECT_EQ(std::vector<int>({c.r, c.g, c.b, c.a}), std::vector<int>({128, 64, 255, 255}));
}

}  // namespace
