/*
 * Tests the glTF reader, the GltfFinish pass and the ModelAsset document helpers, building each
 * file with GltfBuilder, writing it as GLB or glTF with a separate or embedded buffer, and reading
 * it back. Models::loadModelFile fills the model and a deferred image list whose placeholder ids
 * the materials refer to. GltfFinish::finishGltfModel then adjusts the meshes and returns the
 * import facts. For glTF the default material sits at index 0, so the file's materials start at 1.
 * Many cases check the log through LogCapture, since the reader reports refusals there.
 */
#include "models/gltf_finish.h"
#include "models/gltf_loader.h"
#include "models/model_asset.h"
#include "models/model_load.h"
#include "model_fixtures.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <limits>

using nlohmann::json;
using ModelFixtures::GltfBuilder;
using ModelFixtures::quadPrimitive;
using ModelFixtures::writeFile;
using TestSupport::LogCapture;
using TestSupport::TempFolder;

namespace {

struct LoadedGltf {
    Models::Model model;
    Models::DeferredImageList list;
    // A model counts as loaded when it holds vertex data, not merely when meshes is non-empty.
    bool hasMesh() const { return Models::hasVertexData(model); }
};

LoadedGltf loadFile(const std::filesystem::path& path) {
    LoadedGltf out;
    out.model = Models::loadModelFile(path.string(), out.list);
    return out;
}

// One node carrying one mesh with a single quad primitive, the base that most cases alter.
GltfBuilder oneQuad() {
    GltfBuilder b;
    b.addNode({{"mesh", b.addMesh(json::array({quadPrimitive(b)}))}});
    return b;
}

// Shared log text for every check that rejects counts, offsets, indices or node links beyond what
// the file holds.
const char* outsideData = "glTF file has counts or offsets outside its data";

TEST(GltfLoader, ChecksTable) {
    struct Case {
        const char* name;
        std::function<std::string()> file;  // GLB bytes
        bool loads;
        const char* logLine;  // expected in the log when not empty
        std::function<void(const Models::Model&)> check = nullptr;  // of what was read, when given
    };
    const std::vector<Case> cases = {
        {"plain GLB", [] { return oneQuad().glb(); }, true, "Model basic data (glb) loaded successfully"},
        {"JSON chunk not 4-aligned", [] {
             GltfBuilder b = oneQuad();
             std::string text;
             // Grow the JSON until its chunk length is odd, so BIN starts unaligned.
             for (std::string generator = "x";; generator += "x") {
                 b.root["asset"]["generator"] = generator;
                 text = b.glb(false);
                 // Byte 12 is the lowest byte of the first chunk's little-endian length in the GLB
                 // layout, so its remainder mod 4 equals the length's.
                 if (uint8_t(text[12]) % 4 != 0) break;
             }
             return text;
         }, true, ""},
        {"view one byte past its buffer", [] {
             GltfBuilder b = oneQuad();
             // The length is chosen so the view ends exactly one byte past the buffer.
             b.root["bufferViews"][0]["byteLength"] = b.bin.size() - size_t(b.root["bufferViews"][0]["byteOffset"]) + 1;
             return b.glb();
         }, false, outsideData},
        {"animation accessor past its view is emptied", [] {
             GltfBuilder b = oneQuad();
             const int time = b.addFloats({0.0f, 1.0f}, "SCALAR");
             // Nine VEC3 floats need 108 bytes, but the view holds the two time floats, 8 bytes;
             // the file still loads, with that animation data emptied rather than failing.
             const int bad = b.addAccessor(int(b.root["accessors"][time]["bufferView"]), 5126, 9, "VEC3");
             b.root["animations"] = json::array({{{"samplers", json::array({{{"input", time}, {"output", bad}}})},
                                                  {"channels", json::array()}}});
             return b.glb();
         }, true, ""},
        {"position accessor past its view", [] {
             GltfBuilder b = oneQuad();
             // A count of 5 on the quad's first three accessors asks for one element more than the
             // four-vertex views hold.
             b.root["accessors"][0]["count"] = 5;
             b.root["accessors"][1]["count"] = 5;
             b.root["accessors"][2]["count"] = 5;
             return b.glb();
         }, false, outsideData},
        {"node that is its own ancestor", [] {
             GltfBuilder b = oneQuad();
             // Nodes 1 and 2 name each other as children, forming a cycle.
             b.addNode({{"children", json::array({2})}});
             b.addNode({{"children", json::array({1})}});
             return b.glb();
         }, false, outsideData},
        {"index equal to the vertex count", [] {
             GltfBuilder b;
             json p = quadPrimitive(b);
             // With four vertices the valid indices are 0 to 3, so 4 is one past the end.
             p["indices"] = b.addU16({0, 1, 4});
             b.addNode({{"mesh", b.addMesh(json::array({p}))}});
             return b.glb();
         }, false, outsideData},
        {"accessor count above 268,435,456", [] {
             GltfBuilder b = oneQuad();
             // 268,435,457 is 2^28 + 1, one above the limit the case name gives.
             b.addAccessor(-1, 5126, 268435457ull, "SCALAR");
             return b.glb();
         }, false, outsideData},
        {"sparse index equal to the element count", [] {
             GltfBuilder b = oneQuad();
             // A sparse index of 4 on a four-element accessor is one past the end; the values view
             // holds one VEC3, 12 bytes, and 5123 is glTF's unsigned short component type.
             const std::vector<uint16_t> index = {4, 0};
             const std::vector<float> value = {9, 9, 9};
             const int iv = b.addView(index.data(), 2), vv = b.addView(value.data(), 12);
             b.root["accessors"][0]["sparse"] = {{"count", 1},
                                                 {"indices", {{"bufferView", iv}, {"componentType", 5123}}},
                                                 {"values", {{"bufferView", vv}}}};
             return b.glb();
         }, false, outsideData},
        {"Draco primitive", [] {
             GltfBuilder b = oneQuad();
             b.root["meshes"][0]["primitives"][0]["extensions"] = {{"KHR_draco_mesh_compression", json::object()}};
             return b.glb();
         }, false, "Draco compression not supported"},
        {"numbers no field can hold fall back", [] {
             GltfBuilder b = oneQuad();
             // Neither value fits the field it is read into, and the file must still load with
             // defaults in their place.
             b.root["meshes"][0]["primitives"][0]["mode"] = 5.1e76;
             b.root["nodes"][0]["scale"] = {1e300, 1, 1};
             return b.glb();
         }, true, ""},
        {"index naming no accessor", [] {
             GltfBuilder b = oneQuad();
             // An index naming no accessor is rejected by the parser itself, hence the generic
             // load failure rather than the range message.
             b.root["meshes"][0]["primitives"][0]["indices"] = 99;
             return b.glb();
         }, false, "Failed to load glTF data"},
        {"POSITION and NORMAL interleaved in one view", [] {
             GltfBuilder b;
             // x, y, z, then the normal, per vertex: a stride of 24 bytes.
             const std::vector<float> vertices = {0, 0, 0, 0.6f, 0, 0.8f, 1, 0, 0, 0, 1, 0,
                                                  1, 1, 0, 0, 0, 1, 0, 1, 0, -1, 0, 0};
             // A stride of 24 bytes is six floats: the position, then the normal of each vertex.
             const int view = b.addView(vertices.data(), vertices.size() * sizeof(float), 24);
             const int positions = b.addAccessor(view, 5126, 4, "VEC3");
             // The normal accessor starts 12 bytes into each vertex, so vertex 1's normal is read
             // at 24 + 12 = 36 bytes.
             const int normals = b.addAccessor(view, 5126, 4, "VEC3", {{"byteOffset", 12}});
             const json primitive = {{"attributes", {{"POSITION", positions}, {"NORMAL", normals}}},
                                     {"indices", b.addU16({0, 1, 2, 0, 2, 3})}};
             b.addNode({{"mesh", b.addMesh(json::array({primitive}))}});
             return b.glb();
         }, true, "", [](const Models::Model& model) {
             // The check proves the two attributes come out de-interleaved, each as three floats
             // per vertex.
             ASSERT_EQ(model.meshes.size(), 1u);
             const Models::Mesh& mesh = model.meshes[0];
             const std::vector<float> positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
             const std::vector<float> normals = {0.6f, 0, 0.8f, 0, 1, 0, 0, 0, 1, -1, 0, 0};
             EXPECT_EQ(std::vector<float>(mesh.positions.begin(), mesh.positions.end()), positions);
             EXPECT_EQ(std::vector<float>(mesh.normals.begin(), mesh.normals.end()), normals);
         }},
        {"GLB version 1", [] {
             std::string bytes = oneQuad().glb();
             // Byte 4 starts the GLB version field, which follows the 4-byte magic.
             bytes[4] = 1;
             return bytes;
         }, false, "Failed to load glTF data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        writeFile(folder / "m.glb", c.file());
        LogCapture log;
        LoadedGltf loaded = loadFile(folder / "m.glb");
        EXPECT_EQ(loaded.hasMesh(), c.loads);
        // logLine is a C string, so dereferencing it tests whether it is empty.
        if (*c.logLine) EXPECT_TRUE(log.contains(c.logLine));
        if (c.check) c.check(loaded.model);
        if (!c.loads) {
            EXPECT_TRUE(loaded.model.meshes.empty());
            // Even a refused file leaves the model with its default material.
            EXPECT_EQ(loaded.model.materials.size(), 1u);  // the default one
        }
    }
}

TEST(GltfLoader, ExternalBufferMustHoldItsDeclaredLength) {
    GltfBuilder b = oneQuad();
    // One byte short must fail, while an exact length or seven extra trailing bytes must load.
    for (int delta : {-1, 0, 7}) {
        SCOPED_TRACE(delta);
        TempFolder folder;
        writeFile(folder / "m.gltf", b.gltf("m.bin"));
        std::string bin = b.binBytes();
        if (delta < 0) bin.pop_back();
        else bin.append(size_t(delta), 'x');
        writeFile(folder / "m.bin", bin);
        LogCapture log;
        EXPECT_EQ(loadFile(folder / "m.gltf").hasMesh(), delta >= 0);
        EXPECT_EQ(log.contains("Failed to load mesh/material buffers"), delta < 0);
    }
}

TEST(GltfLoader, EmbeddedBufferLoads) {
    TempFolder folder;
    writeFile(folder / "m.gltf", oneQuad().gltfEmbedded());
    LoadedGltf loaded = loadFile(folder / "m.gltf");
    ASSERT_EQ(loaded.model.meshes.size(), 1u);
    // The quad gives 4 vertices and 2 triangles whichever way its buffer is stored.
    EXPECT_EQ(loaded.model.meshes[0].vertexCount, 4);
    EXPECT_EQ(loaded.model.meshes[0].triangleCount, 2);
}

TEST(GltfLoader, TwoNodesOfTwoPrimitivesGiveFourTransformedMeshes) {
    GltfBuilder b;
    // The same two-primitive mesh is used by two nodes, so it yields four meshes; the third node's
    // line primitive (mode 1) yields none.
    const int mesh = b.addMesh(json::array({quadPrimitive(b), quadPrimitive(b)}));
    b.addNode({{"mesh", mesh}});
    b.addNode({{"mesh", mesh}, {"translation", {10, 0, 0}}});
    json lines = quadPrimitive(b);
    lines["mode"] = 1;
    b.addNode({{"mesh", b.addMesh(json::array({lines}))}});
    TempFolder folder;
    writeFile(folder / "m.glb", b.glb());
    LoadedGltf loaded = loadFile(folder / "m.glb");
    ASSERT_EQ(loaded.model.meshes.size(), 4u);
    EXPECT_FLOAT_EQ(loaded.model.meshes[0].positions[0], 0.0f);
    // Meshes 2 and 3 belong to the second node, so its translation of 10 moves the first vertex's
    // x from 0 to 10 and vertex 1's x (positions[3]) from 1 to 11.
    EXPECT_FLOAT_EQ(loaded.model.meshes[2].positions[0], 10.0f);
    EXPECT_FLOAT_EQ(loaded.model.meshes[3].positions[3], 11.0f);
}

TEST(GltfLoader, MetallicRoughnessSplitsAndFactorsBecomeColours) {
    GltfBuilder b;
    // Green carries roughness, blue metalness.
    std::vector<Color> pixels;
    // Pixel i has green 10 + i and blue 100 + i, so each split image can be checked pixel by
    // pixel.
    for (int i = 0; i < 8; ++i) pixels.push_back(Color{1, uint8_t(10 + i), uint8_t(100 + i), 255});
    const auto png = ModelFixtures::pngBytes(4, 2, {pixels[0], pixels[1], pixels[2], pixels[3], pixels[4], pixels[5], pixels[6], pixels[7]});
    const int packed = b.addPngTexture(png);
    const int material = b.addMaterial({{"pbrMetallicRoughness",
                                         {{"baseColorFactor", {0.5, 1.0, 0.0, 1.0}},
                                          {"metallicFactor", 0.25},
                                          {"metallicRoughnessTexture", {{"index", packed}}}}}});
    b.addNode({{"mesh", b.addMesh(json::array({quadPrimitive(b, 1, material)}))}});
    TempFolder folder;
    writeFile(folder / "m.glb", b.glb());
    LoadedGltf loaded = loadFile(folder / "m.glb");
    ASSERT_EQ(loaded.model.materials.size(), 2u);
    const Models::Material& m = loaded.model.materials[1];
    // The factor 0.5 gives 127 here, with 1.0 giving 255.
    EXPECT_EQ(m.maps[0].color, (Color{127, 255, 0, 255}));
    // The first split image, the green channel, goes to map 3 (roughness) and the second, blue, to
    // map 1 (metalness), in that order in the list.
    EXPECT_EQ(m.maps[3].texture, Models::firstPlaceholderId);
    EXPECT_EQ(m.maps[1].texture, Models::firstPlaceholderId + 1);
    // Metalness takes metallicFactor 0.25, and roughness keeps 1.0 because the material gives no
    // roughness factor.
    EXPECT_FLOAT_EQ(m.maps[1].value, 0.25f);
    EXPECT_FLOAT_EQ(m.maps[3].value, 1.0f);
    ASSERT_EQ(loaded.list.images.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        const Image& image = loaded.list.images[size_t(k)].image;
        EXPECT_EQ(image.width, 4);
        EXPECT_EQ(image.height, 2);
        EXPECT_EQ(image.format, PixelFormat::Grayscale);
        const auto* grey = static_cast<const uint8_t*>(image.data);
        for (int p = 0; p < 8; ++p) EXPECT_EQ(grey[p], k == 0 ? 10 + p : 100 + p);
    }
    EXPECT_EQ(loaded.list.total, 1);
}

// 65,535 vertices still fit 16-bit indices and the mesh stays indexed after finishing; 70,000 do
// not, so finishing expands it into 6 unindexed vertices.
TEST(GltfLoader, ThirtyTwoBitIndicesAreNeverCut) {
    struct Case {
        int vertices;
        bool indexedAfterFinish;
    };
    for (const Case& c : {Case{65535, true}, Case{70000, false}}) {
        SCOPED_TRACE(c.vertices);
        GltfBuilder b;
        std::vector<float> positions;
        // Vertex i has x = i, so a vertex's x tells which index reached it.
        for (int i = 0; i < c.vertices; ++i) positions.insert(positions.end(), {float(i), float(i % 7), 0});
        // Triangles over the last vertices, so a 16-bit cut would point elsewhere.
        const uint32_t last = uint32_t(c.vertices - 1);
        // The first triangle uses the last vertex; at 70,000 vertices a 16-bit cut would turn
        // 69,999 into 4,463.
        std::vector<uint32_t> indices = {last, last - 1, last - 2, 0, 1, 2};
        const json primitive = {{"attributes", {{"POSITION", b.addFloats(positions, "VEC3")}}},
                                {"indices", b.addU32(indices)}};
        b.addNode({{"mesh", b.addMesh(json::array({primitive}))}});
        TempFolder folder;
        writeFile(folder / "m.glb", b.glb());
        LoadedGltf loaded = loadFile(folder / "m.glb");
        ASSERT_EQ(loaded.model.meshes.size(), 1u);
        GltfFinish::finishGltfModel(loaded.model, (folder / "m.glb").string());
        const Models::Mesh& mesh = loaded.model.meshes[0];
        EXPECT_EQ(!mesh.indices.empty(), c.indexedAfterFinish);
        // The first drawn vertex's x, read through the index buffer or directly, must still equal
        // the last index.
        const float firstX = mesh.indices.empty() ? mesh.positions[0] : mesh.positions[size_t(mesh.indices[0]) * 3];
        EXPECT_FLOAT_EQ(firstX, float(last));
        if (!c.indexedAfterFinish) EXPECT_EQ(mesh.vertexCount, 6);
    }
}

TEST(GltfFinish, MirroredNodeTurnsWindingAndTangentsUnlessSkinned) {
    for (bool skinned : {false, true}) {
        SCOPED_TRACE(skinned);
        GltfBuilder b;
        json primitive = quadPrimitive(b);
        primitive["attributes"]["TANGENT"] = b.addFloats({1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1}, "VEC4");
        // The x scale of -1 mirrors the node.
        json node = {{"mesh", b.addMesh(json::array({primitive}))}, {"scale", {-1, 1, 1}}};
        if (skinned) {
            node["skin"] = 0;
            b.addNode(node);
            b.addNode({{"name", "joint"}});
            b.root["skins"] = json::array({{{"joints", {1}}}});
        } else {
            b.addNode(node);
        }
        TempFolder folder;
        writeFile(folder / "m.glb", b.glb());
        LoadedGltf loaded = loadFile(folder / "m.glb");
        const Models::ModelImportInfo info = GltfFinish::finishGltfModel(loaded.model, (folder / "m.glb").string());
        const Models::Mesh& mesh = loaded.model.meshes[0];
        EXPECT_EQ(std::vector<uint16_t>(mesh.indices.begin(), mesh.indices.end()),
                  skinned ? (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}) : (std::vector<uint16_t>{0, 2, 1, 0, 3, 2}));
        // tangents[3] is the w sign of the first tangent, flipped from 1 to -1 when the node is
        // mirrored.
        EXPECT_FLOAT_EQ(mesh.tangents[3], skinned ? 1.0f : -1.0f);
        // A skinned mesh keeps the positions the file stores.
        EXPECT_FLOAT_EQ(mesh.positions[3], skinned ? 1.0f : -1.0f);
        // Only the skinned file has a skin, and both count as coming from glTF.
        EXPECT_EQ(info.skinCount, skinned ? 1 : 0);
        EXPECT_TRUE(info.fromGltf);
    }
}

TEST(GltfFinish, FactsNamesAndMissingTextures) {
    GltfBuilder b;
    const int missingFile = b.addUriTexture("tex%20ture.png");
    const int embedded = b.addPngTexture({1, 2, 3}, "");  // not a PNG: fails to decode
    b.addMaterial({{"name", "Wood"}, {"pbrMetallicRoughness", {{"metallicFactor", 0}, {"baseColorTexture", {{"index", missingFile}}}}}});
    b.addMaterial({{"pbrMetallicRoughness", {{"metallicFactor", 0}}}, {"normalTexture", {{"index", embedded}}},
                   {"alphaMode", "BLEND"}, {"doubleSided", true}});
    json a = quadPrimitive(b, 1, 0);
    a["attributes"]["TEXCOORD_1"] = a["attributes"]["TEXCOORD_0"];
    a["targets"] = json::array({{{"POSITION", a["attributes"]["POSITION"]}}});
    b.addNode({{"mesh", b.addMesh(json::array({a, quadPrimitive(b, 1, 1)}))}});
    TempFolder folder;
    writeFile(folder / "m.glb", b.glb());
    LoadedGltf loaded = loadFile(folder / "m.glb");
    const Models::ModelImportInfo info = GltfFinish::finishGltfModel(loaded.model, (folder / "m.glb").string());
    // The default material is prepended at index 0, so the file's "Wood" becomes 1 and its second,
    // unnamed material 2.
    EXPECT_EQ(info.materialNames, (std::vector<std::string>{"", "Wood", ""}));
    // The URI's %20 is decoded to a space, and the undecodable embedded image is listed as
    // "embedded image".
    EXPECT_EQ(info.missingTextures, (std::vector<std::string>{"tex ture.png", "embedded image"}));
    EXPECT_FALSE(info.hasMaterialFactors);
    EXPECT_TRUE(info.hasAlphaMode);
    EXPECT_TRUE(info.hasDoubleSided);
    // The second UV set, the morph target and the alpha and double-sided flags come from the first
    // primitive and the second material.
    EXPECT_TRUE(info.hasSecondUvSet);
    EXPECT_EQ(info.morphTargetCount, 1);
    EXPECT_EQ(info.meshNodeCount, 1);
}

TEST(GltfLoader, ImageUrisStayInsideTheModelFolder) {
    TempFolder outer;
    ModelFixtures::writeFile(outer / "secret.png", ModelFixtures::solidPng(2, 2, Color{9, 9, 9, 255}));
    ModelFixtures::writeFile(outer / "inner/ok.png", ModelFixtures::solidPng(2, 2, Color{9, 9, 9, 255}));
    // Links: judged by where they lead.
    std::filesystem::create_symlink("../secret.png", outer / "inner/out.png");
    std::filesystem::create_symlink("ok.png", outer / "inner/in.png");
    // Only "ok.png" and the link "in.png", which leads to a file inside the folder, may load; the
    // climbing name, the absolute outside path and the link leading outside must not.
    for (const std::string& uri : {std::string("../secret.png"), (outer / "secret.png").string(), std::string("ok.png"),
                                   std::string("out.png"), std::string("in.png")}) {
        SCOPED_TRACE(uri);
        GltfBuilder b;
        const int texture = b.addUriTexture(uri);
        const int material = b.addMaterial({{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", texture}}}}}});
        b.addNode({{"mesh", b.addMesh(json::array({quadPrimitive(b, 1, material)}))}});
        ModelFixtures::writeFile(outer / "inner/m.glb", b.glb());
        LoadedGltf loaded = loadFile(outer / "inner/m.glb");
        EXPECT_EQ(loaded.list.images.size(), uri == "ok.png" || uri == "in.png" ? 1u : 0u);
    }
}

TEST(GltfLoader, BufferUriOutsideTheFolderIsNotRead) {
    TempFolder outer;
    GltfBuilder b = oneQuad();
    ModelFixtures::writeFile(outer / "data.bin", b.binBytes());
    std::filesystem::create_directories(outer / "inner");
    std::filesystem::create_symlink(outer / "data.bin", outer / "inner/link.bin");
    // A climbing name, an absolute outside path and a link leading outside all fail as unreadable
    // buffers.
    for (const std::string& uri :
         {std::string("../data.bin"), (outer / "data.bin").string(), std::string("link.bin")}) {
        ModelFixtures::writeFile(outer / "inner/m.gltf", b.gltf(uri));
        LogCapture log;
        EXPECT_FALSE(loadFile(outer / "inner/m.gltf").hasMesh()) << uri;
        EXPECT_TRUE(log.contains("Failed to load mesh/material buffers"));
    }
}

// A folder has no size to read: the buffer is not there, and nothing is
// allocated for it.
TEST(GltfLoader, BufferNamingAFolderIsNotRead) {
    TempFolder folder;
    // A directory takes the name the buffer URI points at.
    std::filesystem::create_directories(folder / "m.bin");
    writeFile(folder / "m.gltf", oneQuad().gltf("m.bin"));
    LogCapture log;
    EXPECT_FALSE(loadFile(folder / "m.gltf").hasMesh());
    EXPECT_TRUE(log.contains("Failed to load mesh/material buffers"));
}

TEST(ModelAsset, ErrorTextNamesRequiredCompression) {
    GltfBuilder b = oneQuad();
    b.root["extensionsRequired"] = {"KHR_draco_mesh_compression"};
    b.root["meshes"][0]["primitives"][0]["extensions"] = {{"KHR_draco_mesh_compression", json::object()}};
    TempFolder folder;
    writeFile(folder / "m.glb", b.glb());
    // A required but unsupported extension is named in parentheses in the error text.
    EXPECT_NE(ModelAsset::modelLoadErrorText((folder / "m.glb").string()).find("(KHR_draco_mesh_compression)"),
              std::string::npos);
    std::string version1 = b.glb();
    // The same file marked as GLB version 1 gets advice to re-export as glTF 2.0.
    version1[4] = 1;
    writeFile(folder / "old.glb", version1);
    EXPECT_NE(ModelAsset::modelLoadErrorText((folder / "old.glb").string()).find("Try exporting as glTF 2.0"),
              std::string::npos);
}

// The 3D view samples each map as the file's sampler asks; a sampler that
// is missing, names nothing or holds another value repeats, as glTF says.
TEST(GltfLoader, SamplerWrapModesTable) {
    // These are glTF's numeric wrap values for repeat, mirrored repeat and clamp to edge.
    constexpr int repeat = 10497, mirrored = 33648, clamp = 33071;
    constexpr TextureWrap R = TextureWrap::Repeat, M = TextureWrap::MirroredRepeat, C = TextureWrap::ClampToEdge;
    struct Case {
        const char* name;
        json sampler;     // null: the texture has no "sampler"
        int samplerIndex;  // what the texture names when `sampler` is given
        TextureWrap s, t;
    };
    const Case cases[] = {
        {"no sampler", nullptr, 0, R, R},
        {"a sampler without wraps", json::object(), 0, R, R},
        {"repeat", {{"wrapS", repeat}, {"wrapT", repeat}}, 0, R, R},
        {"mirrored repeat", {{"wrapS", mirrored}, {"wrapT", mirrored}}, 0, M, M},
        {"clamp to edge", {{"wrapS", clamp}, {"wrapT", clamp}}, 0, C, C},
        {"each axis its own", {{"wrapS", clamp}, {"wrapT", mirrored}}, 0, C, M},
        {"only wrapT given", {{"wrapT", clamp}}, 0, R, C},
        {"a value glTF does not know", {{"wrapS", 9729}, {"wrapT", "CLAMP"}}, 0, R, R},
        {"a sampler index past the list", {{"wrapS", clamp}, {"wrapT", clamp}}, 5, R, R},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GltfBuilder b;
        const int texture = b.addPngTexture(ModelFixtures::solidPng(2, 2, Color{1, 2, 3, 255}));
        // A null sampler leaves the texture without a "sampler" field; index 5 points past the
        // one-sampler list.
        if (!c.sampler.is_null()) {
            b.root["samplers"] = json::array({c.sampler});
            b.root["textures"][size_t(texture)]["sampler"] = c.samplerIndex;
        }
        // One texture feeds every texture field; metallicRoughnessTexture fills both the Metalness
        // and Roughness slots, so six slots are checked.
        const int material = b.addMaterial({{"pbrMetallicRoughness",
                                              {{"baseColorTexture", {{"index", texture}}},
                                               {"metallicRoughnessTexture", {{"index", texture}}}}},
                                             {"normalTexture", {{"index", texture}}},
                                             {"occlusionTexture", {{"index", texture}}},
                                             {"emissiveTexture", {{"index", texture}}}});
        b.addNode({{"mesh", b.addMesh(json::array({quadPrimitive(b, 1, material)}))}});
        TempFolder folder;
        writeFile(folder / "m.glb", b.glb());
        LoadedGltf loaded = loadFile(folder / "m.glb");
        ASSERT_TRUE(loaded.hasMesh());
        for (const MapSlot slot : {MapSlot::Albedo, MapSlot::Metalness, MapSlot::Normal, MapSlot::Roughness,
                                   MapSlot::Occlusion, MapSlot::Emission}) {
            // Material 1 is the file's material, since index 0 is the default.
            const Models::MaterialMap& map = loaded.model.materials[1].maps[slot];
            EXPECT_NE(map.texture, 0u) << int(slot);
            EXPECT_EQ(map.wrapS, c.s) << int(slot);
            EXPECT_EQ(map.wrapT, c.t) << int(slot);
        }
    }
}

TEST(ModelAsset, MaterialImagesLeaveThePlaceholders) {
    GltfBuilder b;
    const int texture = b.addPngTexture(ModelFixtures::solidPng(3, 2, Color{1, 2, 3, 255}), "skin");
    const int material = b.addMaterial({{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", texture}}}}}});
    b.addNode({{"mesh", b.addMesh(json::array({quadPrimitive(b, 1, material)}))}});
    TempFolder folder;
    writeFile(folder / "m.glb", b.glb());
    LoadedGltf loaded = loadFile(folder / "m.glb");
    // Extracting moves each deferred image into the returned list, tagged with its material and
    // slot.
    std::vector<ModelAsset::MaterialImage> images = ModelAsset::extractMaterialImages(loaded.model, loaded.list, Models::ModelImportInfo{});
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].material, 1);
    EXPECT_EQ(images[0].slot, MapSlot::Albedo);
    EXPECT_EQ(images[0].image.width(), 3);
    EXPECT_FALSE(images[0].plain);
    // The slot's placeholder id is cleared to 0 once its image has been extracted.
    EXPECT_EQ(loaded.model.materials[1].maps[0].texture, 0u);
    // Without recorded names, materialName falls back to "Material " plus the index.
    EXPECT_EQ(ModelAsset::materialName(Models::ModelImportInfo{}, 1), "Material 1");
}

}  // namespace

namespace {

// Encodes bytes as standard base64 with '=' padding, three bytes into four characters per group.
std::string base64(const std::vector<uint8_t>& bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Missing bytes of the last group stay zero; one leftover byte gives two characters and
        // "==", two give three characters and "=".
        uint32_t v = uint32_t(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= uint32_t(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) v |= bytes[i + 2];
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[v & 63] : '=';
    }
    return out;
}

TEST(GltfLoader, DataUriImages) {
    const std::string png = "data:image/png;base64," + base64(ModelFixtures::solidPng(3, 1, Color{7, 8, 9, 255}));
    // The second URI has no comma and no payload, so it must be rejected and logged.
    for (const std::string& uri : {png, std::string("data:image/png;base64")}) {
        const bool valid = uri == png;
        SCOPED_TRACE(valid);
        GltfBuilder b;
        const int texture = b.addUriTexture(uri);
        const int material = b.addMaterial({{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", texture}}}}}});
        b.addNode({{"mesh", b.addMesh(json::array({quadPrimitive(b, 1, material)}))}});
        TempFolder folder;
        writeFile(folder / "m.glb", b.glb());
        LogCapture log;
        LoadedGltf loaded = loadFile(folder / "m.glb");
        EXPECT_EQ(loaded.list.images.size(), valid ? 1u : 0u);
        EXPECT_EQ(log.contains("IMAGE: glTF data URI is not a valid image"), !valid);
    }
}

TEST(GltfLoader, ByteTexcoordsAreNormalisedUnlessQuantised) {
    for (bool quantised : {false, true}) {
        SCOPED_TRACE(quantised);
        GltfBuilder b;
        json primitive = quadPrimitive(b);
        const std::vector<uint8_t> uvs = {255, 0, 51, 255, 0, 0, 0, 0};
        // Component type 5121 is unsigned byte; texcoords[2] is vertex 1's u, the stored 51.
        primitive["attributes"]["TEXCOORD_0"] = b.addAccessor(b.addView(uvs.data(), uvs.size()), 5121, 4, "VEC2");
        if (quantised) b.root["extensionsUsed"] = {"KHR_mesh_quantization"};
        b.addNode({{"mesh", b.addMesh(json::array({primitive}))}});
        TempFolder folder;
        writeFile(folder / "m.glb", b.glb());
        LoadedGltf loaded = loadFile(folder / "m.glb");
        ASSERT_EQ(loaded.model.meshes.size(), 1u);
        // Without KHR_mesh_quantization the bytes are normalised by 255, giving 1.0 and 0.2; with
        // it the raw 255 and 51 stay.
        EXPECT_FLOAT_EQ(loaded.model.meshes[0].texcoords[0], quantised ? 255.0f : 1.0f);
        EXPECT_FLOAT_EQ(loaded.model.meshes[0].texcoords[2], quantised ? 51.0f : 0.2f);
    }
}

TEST(GltfLoader, SkinnedFileBindsJointChildrenAndReadsOneSkin) {
    GltfBuilder b;
    b.addNode({{"name", "root"}, {"children", {1, 2}}});
    b.addNode({{"name", "arm"}, {"translation", {0, 2, 0}}, {"children", {2}}});
    // Replacing root's children with {1} makes the mesh node 2 a child of arm only.
    b.root["nodes"][0]["children"] = {1};
    b.addNode({{"mesh", b.addMesh(json::array({quadPrimitive(b)}))}});
    b.root["skins"] = json::array({{{"joints", {0, 1}}}, {{"joints", {1}}}});
    TempFolder folder;
    writeFile(folder / "m.glb", b.glb());
    LogCapture log;
    LoadedGltf loaded = loadFile(folder / "m.glb");
    // Only the first skin is read, giving two bones; the second skin is ignored with a log line.
    ASSERT_EQ(loaded.model.bones.size(), 2u);
    EXPECT_EQ(loaded.model.bones[1].name, "arm");
    EXPECT_EQ(loaded.model.bones[1].parent, 0);
    EXPECT_FLOAT_EQ(loaded.model.bindPose[1].translation.y, 2.0f);
    EXPECT_TRUE(log.contains("can only load one skin (armature) per model, but gltf skins_count == 2"));
    const Models::Mesh& mesh = loaded.model.meshes[0];
    EXPECT_EQ(mesh.boneCount, 2);
    // Sixteen ids are four influences for each of the four vertices; vertex 1's first influence is
    // the parent joint arm, index 1, with full weight.
    ASSERT_EQ(mesh.boneIds.size(), 16u);
    EXPECT_EQ(mesh.boneIds[4], 1);
    EXPECT_FLOAT_EQ(mesh.boneWeights[4], 1.0f);
    // Before any animation plays, the animated positions equal the stored ones.
    EXPECT_EQ(mesh.animPositions, mesh.positions);
}

}  // namespace

namespace {

TEST(ModelAsset, LoadForDocument) {
    TempFolder folder;
    GltfBuilder b;
    const int texture = b.addPngTexture(ModelFixtures::solidPng(2, 2, Color{1, 2, 3, 255}), "albedo");
    const int material = b.addMaterial({{"name", "Hull"}, {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", texture}}}}}});
    b.addNode({{"mesh", b.addMesh(json::array({quadPrimitive(b, 1, material)}))}});
    writeFile(folder / "ship.glb", b.glb());
    writeFile(folder / "empty.obj", "# nothing\n");
    std::atomic<float> progress{0.0f};
    ModelAsset::LoadedModel ship = ModelAsset::loadModelForDocument((folder / "ship.glb").string(), nullptr, &progress);
    EXPECT_TRUE(ship.error.empty());
    // A successful load drives the progress value to 1.
    EXPECT_FLOAT_EQ(progress.load(), 1.0f);
    ASSERT_EQ(ship.images.size(), 1u);
    EXPECT_EQ(ModelAsset::materialName(ship.importInfo, ship.images[0].material), "Hull");

    // The window and the batch both load through here, so both say the same.
    writeFile(folder / "box.gltf", oneQuad().gltf("box0.bin"));
    GltfBuilder far;
    const float inf = std::numeric_limits<float>::infinity();
    // The third vertex's x is infinite, which the document loader must refuse.
    const int positions = far.addFloats({0, 0, 0, 1, 0, 0, inf, 1, 0}, "VEC3");
    far.addNode({{"mesh", far.addMesh(json::array({{{"attributes", {{"POSITION", positions}}}}}))}});
    writeFile(folder / "far.glb", far.glb());
    struct Case {
        const char* file;
        std::string error;
    };
    // box.gltf names box0.bin, which is never written; empty.obj expects whatever
    // modelLoadErrorText gives for that file.
    const Case refused[] = {
        {"empty.obj", ModelAsset::modelLoadErrorText((folder / "empty.obj").string())},
        {"none.glb", "The model file does not exist or cannot be read:\n" + (folder / "none.glb").string()},
        {"box.gltf", "Missing file: box0.bin"},
        {"far.glb", "Quorvel could not read mesh data from:\n" + (folder / "far.glb").string() +
                        "\n\nSome vertex positions are not finite numbers. Re-export the model."},
    };
    for (const Case& c : refused) {
        LogCapture log;
        const ModelAsset::LoadedModel model = ModelAsset::loadModelForDocument((folder / c.file).string(), nullptr, nullptr);
        EXPECT_EQ(model.error, c.error) << c.file;
        EXPECT_TRUE(model.model.meshes.empty()) << c.file;
        // Each refusal's text also reaches the log.
        EXPECT_TRUE(log.contains(c.error)) << c.file;
    }
}

}  // namespace

TEST(GltfLoader, CountsBuffersImagesTexturesAndPrimitivesInTheDebugLog) {
    GltfBuilder b;
    b.addPngTexture(ModelFixtures::solidPng(2, 2, Color{9, 9, 9, 255}));
    b.addNode({{"mesh", b.addMesh(json::array({quadPrimitive(b), quadPrimitive(b)}))}});
    TempFolder folder;
    writeFile(folder / "m.glb", b.glb());
    const std::vector<const char*> debugLines = {
        "DEBUG:     > Buffers count: 1", "DEBUG:     > Images count: 1", "DEBUG:     > Textures count: 1",
        "DEBUG:     > Primitives (triangles only) count based on hierarchy : 2"};
    {
        LogCapture log;
        loadFile(folder / "m.glb");
        // At the default log level the info counts appear but no debug lines do.
        EXPECT_TRUE(log.contains("INFO:     > Meshes count: 1"));
        EXPECT_FALSE(log.contains("DEBUG:"));
    }
    // Capturing at debug level makes the buffer, image, texture and primitive counts visible.
    LogCapture log(TraceLog::Level::Debug);
    loadFile(folder / "m.glb");
    for (const char* line : debugLines) EXPECT_TRUE(log.contains(line)) << line;
}
