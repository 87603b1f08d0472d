#include "models/fbx_child.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "models/fbx_loader.h"
#include "models/fbx_wire.h"
#include "models/model_asset.h"
#include "platform/image.h"
#include "platform/process_state.h"
#include "fbx_fixtures.h"
#include "model_fixtures.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"
#include "support/texture_layouts.h"

namespace fs = std::filesystem;
using FbxFixtures::MeshNode;
using FbxFixtures::Texture;
using ModelFixtures::writeFile;
using TestSupport::TempFolder;

namespace {

using Strings = std::vector<std::string>;

// The most memory this process has held at once, in KiB: its children's
// memory is not counted.
long peakResidentKiB() {
    // Zero-initialised, so a failing getrusage returns 0 rather than garbage.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Everything one load hands back, kept together so the two roads can be compared field by field;
// images holds the decoded pictures that placeholder texture ids point into.
struct Loaded {
    Models::Model model;
    Models::ModelImportInfo info;
    std::string error;
    Models::DeferredImageList images;
};

// Which loader a test goes through: FbxLoader in this process, or FbxChild, which runs the
// separate reader.
enum class Road { InProcess, Child };

// The cancel flag is stored on the image list before the call because the loaders receive it only
// through that list; the default null passes no flag.
Loaded load(Road road, const fs::path& file, const std::atomic<bool>* cancel = nullptr) {
    Loaded out;
    out.images.cancelFlag = cancel;
    out.model = road == Road::InProcess ? FbxLoader::loadFbxModel(file.string(), out.info, out.error, out.images)
                                        : FbxChild::loadFbxModel(file.string(), out.info, out.error, out.images);
    return out;
}

// Encodes a test picture that is width pixels wide and 2 high in the given layout, for storing
// inside the model or writing beside it.
std::vector<uint8_t> layoutBytes(TextureLayouts::Layout layout, int width, uint32_t seed) {
    return TextureLayouts::encode(layout, TextureLayouts::picture(layout, width, 2, seed));
}

// A texture whose image bytes are embedded in the FBX file; the file name gets a Windows-style
// absolute folder, while the relative name stays bare.
Texture storedTexture(const std::string& property, const std::string& name, std::vector<uint8_t> content) {
    Texture texture;
    texture.property = property;
    texture.relativeName = name;
    texture.fileName = "C:\\art\\" + name;
    texture.embedded = true;
    texture.content = std::move(content);
    return texture;
}

// A texture with only a relative name and no content; the tests that use it write the file into
// the model's folder, or leave it out on purpose.
Texture fileTexture(const std::string& property, const std::string& name) {
    Texture texture;
    texture.property = property;
    texture.relativeName = name;
    return texture;
}

// Renames the node and gives it the single material index, so each node in a table row draws from
// its own material.
MeshNode withMaterial(MeshNode node, int material, const std::string& name) {
    node.name = name;
    node.materials = {material};
    return node;
}

// What a caller sees of a map's texture: none, the default, or the image it
// stands for.
std::string describeTexture(const Loaded& loaded, TextureId texture) {
    // Zero means no texture; ids outside the placeholder range are compared by their number.
    if (texture == 0) return "none";
    if (texture == Models::defaultTextureId) return "default";
    if (!Models::isPlaceholderId(texture)) return "id " + std::to_string(texture);
    // Placeholder ids count up from firstPlaceholderId, so firstPlaceholderId + 2 names the third
    // deferred image; at() throws, and so fails the test, if the id points past the list.
    const OwnedImage& image = loaded.images.images.at(texture - Models::firstPlaceholderId);
    const Image& pixels = image.image;
    std::string out = std::to_string(pixels.width) + "x" + std::to_string(pixels.height) + " format " +
                      std::to_string(int(pixels.format)) + " sum ";
    const auto* bytes = static_cast<const uint8_t*>(pixels.data);
    uint64_t sum = 0;
    // A base-31 rolling sum over every byte, so different pixel content shows up in the text even
    // when size and format agree; a null data pointer gives a sum of 0.
    for (size_t i = 0; bytes && i < ImageOps::dataSize(pixels); ++i) sum = sum * 31 + bytes[i];
    return out + std::to_string(sum);
}

// The in-process road serves as the expected result; error text, import facts, vertex arrays and
// every map of every material must all match the child road.
void expectSameLoad(const Loaded& inProcess, const Loaded& child) {
    EXPECT_EQ(child.error, inProcess.error);
    EXPECT_EQ(child.info.materialNames, inProcess.info.materialNames);
    EXPECT_EQ(child.info.missingTextures, inProcess.info.missingTextures);
    EXPECT_EQ(child.info.skinCount, inProcess.info.skinCount);
    EXPECT_EQ(child.info.animationCount, inProcess.info.animationCount);
    EXPECT_EQ(child.info.morphTargetCount, inProcess.info.morphTargetCount);
    EXPECT_EQ(child.info.meshNodeCount, inProcess.info.meshNodeCount);
    EXPECT_EQ(child.info.hasMaterialFactors, inProcess.info.hasMaterialFactors);
    EXPECT_EQ(child.model.meshMaterial, inProcess.model.meshMaterial);
    // ASSERT rather than EXPECT on the sizes, since the loop below indexes both lists by the same
    // position.
    ASSERT_EQ(child.model.meshes.size(), inProcess.model.meshes.size());
    for (size_t i = 0; i < child.model.meshes.size(); ++i) {
        SCOPED_TRACE("mesh " + std::to_string(i));
        const Models::Mesh& a = inProcess.model.meshes[i];
        const Models::Mesh& b = child.model.meshes[i];
        EXPECT_EQ(b.vertexCount, a.vertexCount);
        EXPECT_EQ(b.triangleCount, a.triangleCount);
        EXPECT_TRUE(b.positions == a.positions);
        EXPECT_TRUE(b.normals == a.normals);
        EXPECT_TRUE(b.texcoords == a.texcoords);
        EXPECT_TRUE(b.colors == a.colors);
        EXPECT_TRUE(b.indices == a.indices);
    }
    ASSERT_EQ(child.model.materials.size(), inProcess.model.materials.size());
    // Textures are compared through describeTexture, so placeholder ids must match on the pixels
    // they stand for and not only on the number.
    for (size_t m = 0; m < child.model.materials.size(); ++m)
        for (size_t slot = 0; slot < size_t(mapSlotCount); ++slot) {
            SCOPED_TRACE("material " + std::to_string(m) + " map " + std::to_string(slot));
            const Models::MaterialMap& a = inProcess.model.materials[m].maps[slot];
            const Models::MaterialMap& b = child.model.materials[m].maps[slot];
            EXPECT_EQ(std::vector<int>({b.color.r, b.color.g, b.color.b, b.color.a}),
                      std::vector<int>({a.color.r, a.color.g, a.color.b, a.color.a}));
            EXPECT_EQ(describeTexture(child, b.texture), describeTexture(inProcess, a.texture));
        }
    // Equal list lengths also catch an image decoded by one road that no map refers to.
    EXPECT_EQ(child.images.images.size(), inProcess.images.images.size());
}

// Every fixture the FBX tests write loads alike through the reader process
// and in this process: meshes, their vertices, materials, textures, facts
// and failures.
TEST(FbxChild, BothRoadsLoadTheFixturesAlikeTable) {
    // One scene per row: its file bytes, any files written next to it, and the mesh count the
    // in-process road must produce.
    struct Case {
        const char* name;
        std::string bytes;
        std::map<std::string, std::vector<uint8_t>> files;  // beside the model
        size_t meshes;  // through both roads; 0 for a failure
    };
    using TextureLayouts::Layout;
    // Runs the given filler on a fresh scene and returns the scene's text form as the file bytes.
    auto sceneText = [](auto build) {
        FbxFixtures::Scene scene;
        build(scene);
        return scene.text();
    };
    MeshNode painted = FbxFixtures::triangle();
    // Colour components above 1 and below 0 check that both roads treat out-of-range colours the
    // same way, whatever that way is.
    painted.colors = {{0.5, 0.25, 1.2, 1}, {-1, 0, 0, 0}, {1, 1, 1, 1}};
    painted.uvs = {{0.25, 0.75}, {1, 0}, {0, 1}};
    painted.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    // Two triangles in polygon slots 0 and 1 with materials 0 and 1; together with the extra plain
    // triangle node, the row that uses it expects 3 meshes.
    MeshNode square;
    square.name = "Square";
    square.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    square.polygons = {{0, 1, 2}, {0, 2, 3}};
    square.polygonSlots = {0, 1};
    square.materials = {0, 1};
    MeshNode wide;  // past the corners an index can name
    // 21846 triangles, each with three corners of its own, make 65538 vertices in one mesh.
    for (int t = 0; t < 21846; ++t) {
        const int base = int(wide.positions.size());
        wide.positions.push_back({double(t), 0, 0});
        wide.positions.push_back({double(t) + 0.5, 0, 0});
        wide.positions.push_back({double(t), 1, 0});
        wide.polygons.push_back({base, base + 1, base + 2});
    }
    std::map<std::string, std::vector<uint8_t>> layoutFiles;
    // Every layout written at width 3 under its own extension, for the row that reads textures
    // from files beside the model.
    for (const TextureLayouts::Case& layout : TextureLayouts::all())
        layoutFiles[std::string(layout.name) + layout.extension] = layoutBytes(layout.layout, 3, 7);
    const std::vector<Case> cases = {
        {"a triangle", sceneText([](auto& s) { s.nodes = {FbxFixtures::triangle()}; }), {}, 1},
        {"a cube with smooth normals made", sceneText([](auto& s) { s.nodes = {FbxFixtures::cube()}; }), {}, 1},
        {"colours, coordinates and normals", sceneText([&](auto& s) { s.nodes = {painted}; }), {}, 1},
        {"two coloured materials on one node", sceneText([&](auto& s) {
             FbxFixtures::Material red, blue;
             red.name = "Red";
             red.properties = {FbxFixtures::colorProperty("DiffuseColor", 1, 0, 0)};
             blue.name = "Blue";
             blue.properties = {FbxFixtures::colorProperty("DiffuseColor", 0, 0, 1)};
             s.materials = {red, blue};
             s.nodes = {square, FbxFixtures::triangle()};
         }),
         {}, 3},
        {"stored images in every pixel layout, one shared by two maps", sceneText([](auto& s) {
             // One triangle node and one material per layout, so this row expects as many meshes
             // as there are layouts.
             for (const TextureLayouts::Case& layout : TextureLayouts::all()) {
                 FbxFixtures::Material material;
                 material.name = layout.name;
                 material.textures = {storedTexture("DiffuseColor", std::string(layout.name) + layout.extension,
                                                    layoutBytes(layout.layout, 4, 3))};
                 // Only the first material also uses its image for EmissiveColor, which gives one
                 // stored image shared by two maps.
                 if (s.materials.empty()) {
                     Texture again = material.textures[0];
                     again.property = "EmissiveColor";
                     material.textures.push_back(again);
                 }
                 s.nodes.push_back(withMaterial(FbxFixtures::triangle(), int(s.materials.size()), layout.name));
                 s.materials.push_back(material);
             }
         }),
         {}, 8},
        {"texture files beside the model in every layout, one missing", sceneText([](auto& s) {
             FbxFixtures::Material material;
             material.name = "Files";
             const auto& all = TextureLayouts::all();
             // Properties cycle by i % 3, so the files land in diffuse, normal and emissive maps
             // in turn.
             const char* properties[] = {"DiffuseColor", "NormalMap", "EmissiveColor"};
             for (size_t i = 0; i < all.size(); ++i) {
                 FbxFixtures::Material each;
                 each.name = all[i].name;
                 each.textures = {fileTexture(properties[i % 3], std::string(all[i].name) + all[i].extension)};
                 s.nodes.push_back(withMaterial(FbxFixtures::triangle(), int(s.materials.size()), all[i].name));
                 s.materials.push_back(each);
             }
             // The last material names two files that are never written, one relative and one with
             // an absolute Windows path, so both roads must report the same missing textures.
             material.textures = {fileTexture("DiffuseColor", "gone.png"), fileTexture("NormalMap", "C:\\x\\gone.png")};
             s.nodes.push_back(withMaterial(FbxFixtures::triangle(), int(s.materials.size()), "Gone"));
             s.materials.push_back(material);
         }),
         layoutFiles, 9},
        {"a stored image that does not decode", sceneText([](auto& s) {
             FbxFixtures::Material material;
             // Plain text stored as the image content; the row still expects the triangle to load.
             material.textures = {storedTexture("DiffuseColor", "", {'n', 'o', 't', ' ', 'p', 'n', 'g'})};
             s.materials = {material};
             s.nodes = {withMaterial(FbxFixtures::triangle(), 0, "T")};
         }),
         {}, 1},
        {"skinned, morphed, animated, nested, z up in centimetres", sceneText([](auto& s) {
             MeshNode parent = FbxFixtures::triangle();
             parent.name = "Parent";
             parent.translation = {0, 10, 0};
             MeshNode child = FbxFixtures::cube();
             child.parent = 0;
             child.rotation = {0, 0, 90};
             child.scaling = {2, 1, 1};
             child.skinned = true;
             child.morphed = true;
             s.nodes = {parent, child};
             s.animationStacks = 2;
             // Z up with a negative front sign and a unit scale factor of 1, the row's "z up in
             // centimetres".
             s.upAxis = 2, s.frontAxis = 1, s.frontSign = -1;
             s.unitScaleFactor = 1;
         }),
         {}, 2},
        {"more corners than an index names", sceneText([&](auto& s) { s.nodes = {wide}; }), {}, 1},
        {"binary", FbxFixtures::binaryTriangle({1, 2, 3}, {0.5, 0.25, 1}), {}, 1},
        {"binary with 64-bit records", FbxFixtures::binaryTriangle({1, 2, 3}, {0.5, 0.25, 1}, 7500), {}, 1},
        {"only lines", sceneText([](auto& s) {
             MeshNode edge;
             edge.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
             edge.polygons = {{0, 1}, {1, 2}};
             s.nodes = {edge};
         }),
         {}, 0},
        {"no geometry", sceneText([](auto&) {}), {}, 0},
        {"not FBX", "solid cube\nendsolid\n", {}, 0},
        {"a binary header and nothing else", std::string("Kaydara FBX Binary  \0\x1a\0", 23), {}, 0},
        {"links in a loop", FbxFixtures::binaryTriangle({0, 0, 0}, {1, 1, 1}, 7400,
                                                        {{FbxFixtures::binaryModelId, FbxFixtures::binaryGeometryId}}),
         {}, 0},
    };
    // Each row gets a fresh TempFolder; the in-process mesh count is checked against the row, and
    // the child road must then match the in-process road in everything.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path file = folder / "model.fbx";
        writeFile(file, c.bytes);
        for (const auto& [name, bytes] : c.files) writeFile(folder / name, std::string(bytes.begin(), bytes.end()));
        const Loaded inProcess = load(Road::InProcess, file);
        const Loaded child = load(Road::Child, file);
        // The error is streamed so that a wrong count shows why the load stopped.
        EXPECT_EQ(inProcess.model.meshes.size(), c.meshes) << inProcess.error;
        expectSameLoad(inProcess, child);
    }
}

// A read with one of everything the answer carries.
FbxLoader::FbxRead sampleRead() {
    // Two meshes of three vertices and one triangle each, the first indexed and coloured, the
    // second without indices or colours, so both mesh forms cross the wire.
    FbxLoader::FbxRead read;
    read.outcome = FbxLoader::FbxRead::Outcome::Read;
    read.skinCount = 1, read.animationCount = 2, read.morphTargetCount = 3, read.meshNodeCount = 2;
    read.hasMaterialFactors = true;
    Models::Mesh indexed;
    indexed.vertexCount = 3, indexed.triangleCount = 1;
    indexed.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    indexed.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    indexed.texcoords = {0, 0, 1, 0, 0, 1};
    // Four colour values per vertex: 3 vertices give 12.
    indexed.colors = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    indexed.indices = {0, 1, 2};
    Models::Mesh unindexed = indexed;
    unindexed.colors.clear();
    unindexed.indices.clear();
    read.meshes = {indexed, unindexed};
    // With one material, index 1 is the one just past it; the table below expects 2 to be refused,
    // so 1 is accepted as the default.
    read.meshMaterial = {0, 1};
    read.materials = {FbxMaterial::MaterialRead{"Paint", Color{10, 20, 30, 255}}};
    read.storedImages = {FbxMaterial::StoredImage{{'p', 'n', 'g'}}};
    // Fields are material, map slot, name and stored image: the first texture uses stored image 0,
    // the second uses none (-1) in slot 2.
    read.textures = {FbxMaterial::TextureUse{0, 0, "a.png", 0}, FbxMaterial::TextureUse{0, 2, "n.png", -1}};
    return read;
}

TEST(FbxWire, AnAnswerReadsBackAsSent) {
    // Encodes, decodes, then checks a sample of fields from every part of the answer, including
    // the empty index list of the second mesh.
    const FbxLoader::FbxRead sent = sampleRead();
    FbxLoader::FbxRead got;
    ASSERT_TRUE(FbxWire::decodeAnswer(FbxWire::encodeAnswer(sent), got));
    EXPECT_EQ(int(got.outcome), int(sent.outcome));
    EXPECT_EQ(got.skinCount, 1);
    EXPECT_EQ(got.animationCount, 2);
    EXPECT_EQ(got.morphTargetCount, 3);
    EXPECT_EQ(got.meshNodeCount, 2);
    EXPECT_TRUE(got.hasMaterialFactors);
    ASSERT_EQ(got.meshes.size(), 2u);
    EXPECT_TRUE(got.meshes[0].positions == sent.meshes[0].positions);
    EXPECT_TRUE(got.meshes[0].colors == sent.meshes[0].colors);
    EXPECT_TRUE(got.meshes[0].indices == sent.meshes[0].indices);
    EXPECT_TRUE(got.meshes[1].indices.empty());
    EXPECT_EQ(got.meshMaterial, sent.meshMaterial);
    ASSERT_EQ(got.materials.size(), 1u);
    EXPECT_EQ(got.materials[0].name, "Paint");
    EXPECT_EQ(got.materials[0].diffuse.g, 20);
    ASSERT_EQ(got.storedImages.size(), 1u);
    EXPECT_EQ(got.storedImages[0].bytes, (std::vector<uint8_t>{'p', 'n', 'g'}));
    ASSERT_EQ(got.textures.size(), 2u);
    EXPECT_EQ(got.textures[1].name, "n.png");
    EXPECT_EQ(got.textures[1].slot, 2);
    EXPECT_EQ(got.textures[1].storedImage, -1);
}

// An answer whose parts do not hold together is refused whole.
TEST(FbxWire, AnswersThatDoNotHoldTogetherTable) {
    struct Case {
        const char* name;
        // Breaks one rule in a fresh sampleRead while the rest stays valid, so each refusal comes
        // from that one change.
        std::function<void(FbxLoader::FbxRead&)> change;
    };
    const std::vector<Case> cases = {
        {"an index past the vertices", [](auto& r) { r.meshes[0].indices[2] = 3; }},
        {"fewer corners than triangles need", [](auto& r) { r.meshes[0].indices.pop_back(); }},
        {"positions short of the vertices", [](auto& r) { r.meshes[0].positions.pop_back(); }},
        {"normals short", [](auto& r) { r.meshes[1].normals.resize(6); }},
        {"coordinates short", [](auto& r) { r.meshes[1].texcoords.resize(4); }},
        {"colours for some vertices", [](auto& r) { r.meshes[0].colors.resize(8); }},
        {"no triangle", [](auto& r) { r.meshes[0].triangleCount = 0; }},
        {"a negative vertex count", [](auto& r) { r.meshes[1].vertexCount = -3; }},
        {"unindexed corners not three a triangle", [](auto& r) { r.meshes[1].triangleCount = 2; }},
        {"a material past the default", [](auto& r) { r.meshMaterial[1] = 2; }},
        {"a negative material", [](auto& r) { r.meshMaterial[0] = -1; }},
        {"a map slot past the maps", [](auto& r) { r.textures[0].slot = mapSlotCount; }},
        {"a texture of a material not there", [](auto& r) { r.textures[1].material = 1; }},
        {"textures out of material order", [](auto& r) {
             // A second material lets texture 0 point at material 1 while texture 1 still points
             // at material 0, so the textures are no longer in material order.
             r.materials.push_back(r.materials[0]);
             r.textures[0].material = 1;
         }},
        {"a stored image not there", [](auto& r) { r.textures[0].storedImage = 1; }},
        {"a negative count", [](auto& r) { r.skinCount = -1; }},
        {"read without meshes", [](auto& r) {
             // Both lists are cleared together, so the only fault left is a successful read with
             // no meshes.
             r.meshes.clear();
             r.meshMaterial.clear();
         }},
        {"meshes though the reader failed", [](auto& r) { r.outcome = FbxLoader::FbxRead::Outcome::ReaderFailed; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FbxLoader::FbxRead sent = sampleRead();
        c.change(sent);
        FbxLoader::FbxRead got;
        // Refused outright, and got is left with no meshes or materials, so a failed decode keeps
        // nothing partial.
        EXPECT_FALSE(FbxWire::decodeAnswer(FbxWire::encodeAnswer(sent), got));
        EXPECT_TRUE(got.meshes.empty());
        EXPECT_TRUE(got.materials.empty());
    }
}

// Cut anywhere, or followed by anything, an answer is refused; a count
// made huge or merely large anywhere is checked against the bytes left
// before anything is allocated for it.
TEST(FbxWire, DamagedBytesAreRefusedWithinTheAnswersSize) {
    // Every prefix, from empty to one byte short, must fail.
    const std::string whole = FbxWire::encodeAnswer(sampleRead());
    FbxLoader::FbxRead got;
    for (size_t size = 0; size < whole.size(); ++size)
        ASSERT_FALSE(FbxWire::decodeAnswer(std::string_view(whole).substr(0, size), got)) << "cut to " << size;
    // A single extra zero byte after the end is also refused, so the decoder must consume the
    // input exactly.
    EXPECT_FALSE(FbxWire::decodeAnswer(whole + '\0', got));
    std::string marked = whole;
    // Flipping one bit of the fourth byte must be refused too.
    marked[3] ^= 1;
    EXPECT_FALSE(FbxWire::decodeAnswer(marked, got));
    // Peak resident size only grows, so one reading taken before the loops bounds what all the
    // damaged decodes together allocated.
    const long before = peakResidentKiB();
    // A huge count and a count of 1 << 28 (268435456) are written over every 8-byte window; any
    // decode that still succeeds must keep the original two meshes.
    for (const uint64_t count : {uint64_t(0x7f7f7f7f7f7f7f7f), uint64_t(1) << 28})
        for (size_t at = 0; at + 8 <= whole.size(); ++at) {
            std::string damaged = whole;
            std::memcpy(damaged.data() + at, &count, sizeof count);
            if (FbxWire::decodeAnswer(damaged, got)) EXPECT_EQ(got.meshes.size(), 2u) << "at " << at;
        }
    // 64 * 1024 KiB is 64 MiB; sizing even one buffer from an unchecked count of 1 << 28 would
    // take far more than that.
    EXPECT_LT(peakResidentKiB() - before, 64 * 1024);
}

TEST(FbxWire, RequestHeaderTable) {
    uint64_t size = 0;
    // 123456789 written into the header must read back unchanged.
    const std::string header = FbxWire::requestHeader(123456789);
    ASSERT_EQ(header.size(), FbxWire::requestHeaderBytes);
    EXPECT_TRUE(FbxWire::readRequestHeader(header, size));
    EXPECT_EQ(size, 123456789u);
    std::string other = header;
    // A changed first byte and a header one byte short must both be refused.
    other[0] = 'X';
    EXPECT_FALSE(FbxWire::readRequestHeader(other, size));
    EXPECT_FALSE(FbxWire::readRequestHeader(header.substr(1), size));
}

// Memory grows with the file up to a few GiB; time likewise, up to ten
// minutes; the answer may be as large as the memory.
TEST(FbxChild, LimitsTable) {
    // The limits expected for a file size, with memory in MiB and time in seconds.
    struct Case {
        const char* name;
        uint64_t fileBytes;
        uint64_t memoryMiB;
        unsigned cpuSeconds;
    };
    const uint64_t mib = uint64_t(1) << 20;
    // The rows fit 1024 MiB plus 32 MiB per MiB of file, capped at 4096, and 30 seconds plus one
    // per MiB, capped at 600; 200 MiB would ask for 7424 MiB and gets the cap, while its 230
    // seconds stays below 600.
    const std::vector<Case> cases = {
        {"empty", 0, 1024, 30},
        {"one MiB", mib, 1024 + 32, 31},
        {"96 MiB", 96 * mib, 1024 + 3072, 126},
        {"past the memory cap", 200 * mib, 4096, 230},
        {"past both caps", uint64_t(1) << 42, 4096, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildProcess::Limits limits = FbxChild::limitsFor(c.fileBytes);
        EXPECT_EQ(limits.memoryBytes, c.memoryMiB * mib);
        EXPECT_EQ(limits.cpuSeconds, c.cpuSeconds);
        // Wall time is twice the CPU time plus 10 seconds, so 30 CPU seconds allow 70 seconds of
        // wall time.
        EXPECT_EQ(limits.wallSeconds, 2.0 * c.cpuSeconds + 10);
        EXPECT_EQ(limits.maxOutputBytes, limits.memoryBytes);
        // Sanitized builds bound memory through sanitizer options instead of an address-space
        // limit.
        EXPECT_EQ(limits.memoryBound, ChildProcess::sanitizedBuild() ? ChildProcess::MemoryBound::SanitizerOptions
                                                                      : ChildProcess::MemoryBound::AddressSpace);
    }
}

std::string fixture(const char* name) {
    // Reads a checked-in fixture from the source tree's tests/models/data folder.
    return TestSupport::readBytes(fs::path(QUORVEL_SOURCE_DIR) / "tests" / "models" / "data" / name);
}

// A stand-in for the reader: a shell script given the reader's arguments
// and socket; $READER runs the real one.
std::string writeReader(const TempFolder& folder, const std::string& body) {
    const fs::path script = folder / "reader.sh";
    // READER holds the real reader's path so a body can run it with "$@"; the body follows on its
    // own line.
    writeFile(script, "#!/bin/sh\nREADER='" + FbxChild::readerProgram() + "'\n" + body + "\n");
    // owner_all makes the script executable for this user.
    fs::permissions(script, fs::perms::owner_all);
    return script.string();
}

// However the reader fails, the open fails with the FBX message and a reason
// a person understands, and nothing of the model is kept.
TEST(FbxChild, ReaderFailuresTable) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string reader;  // script body; "" for the real reader, "-" for none at all
        std::string reason;
    };
    const std::string damaged = "The file is damaged.";
    const std::string memory = "Reading it needed more memory than the limit.";
    const std::string triangle = FbxFixtures::binaryTriangle({0, 0, 0}, {1, 1, 1});
    // The real reader fails on the two checked-in fixtures, and each script fakes another failure;
    // exit 86 is expected to read as the memory limit and SIGXCPU as the time limit.
    const std::vector<Case> cases = {
        {"the reader aborts", fixture("reader_abort.fbx"), "", damaged},
        {"the reader allocates without bound", fixture("reader_unbounded_allocation.fbx"), "", memory},
        {"killed by a signal", triangle, "kill -SEGV $$", damaged},
        {"out of memory", triangle, "exit 86", memory},
        {"past its CPU time", triangle, "kill -XCPU $$", "Reading it took longer than the time limit."},
        {"ends well without an answer", triangle, "cat >/dev/null", damaged},
        {"an answer that is not one", triangle, "cat >/dev/null; printf 'QFBXANS1 and then some'", damaged},
        {"an answer cut short", triangle, "\"$READER\" \"$@\" | head -c 100", damaged},
        {"an answer with more after its end", triangle, "\"$READER\" \"$@\"; printf x", damaged},
        {"a good answer but a failing exit", triangle, "\"$READER\" \"$@\"; exit 1", damaged},
        {"no reader to start", triangle, "-", "The FBX reader could not be started."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path file = folder / "model.fbx";
        writeFile(file, c.bytes);
        std::string program = FbxChild::readerProgram();
        // "-" points at a path that is never written, so the reader cannot start.
        if (c.reader == "-") program = (folder / "missing").string();
        else if (!c.reader.empty()) program = writeReader(folder, c.reader);
        // Installs the chosen program through the test hook while this row runs.
        const ProcessState::Scoped reader(&ProcessState::TestHooks::fbxReaderProgram, program);
        TestSupport::LogCapture log;
        // Goes through the document loader, which builds the full message from the fixed FBX
        // heading, the path and the reason.
        const ModelAsset::LoadedModel loaded = ModelAsset::loadModelForDocument(file.string(), nullptr, nullptr);
        EXPECT_EQ(loaded.error, "Quorvel could not read the FBX file:\n" + file.string() + "\n\n" + c.reason);
        EXPECT_TRUE(loaded.model.meshes.empty());
        EXPECT_TRUE(loaded.model.materials.empty());
        EXPECT_TRUE(loaded.images.empty());
        EXPECT_TRUE(loaded.importInfo.materialNames.empty());
        // The same message must also be logged as a warning.
        EXPECT_TRUE(log.contains("WARNING: " + loaded.error));
    }
}

// The real reader with a script that runs it is the same road: the table
// above fails for the scripts' reasons, not for the way they start it.
TEST(FbxChild, AScriptRunningTheRealReaderLoadsTheModel) {
    TempFolder folder;
    writeFile(folder / "model.fbx", FbxFixtures::binaryTriangle({0, 0, 0}, {1, 1, 1}));
    // exec replaces the shell with the real reader, so it runs with the script's own arguments and
    // socket.
    const ProcessState::Scoped reader(&ProcessState::TestHooks::fbxReaderProgram,
                                      writeReader(folder, "exec \"$READER\" \"$@\""));
    const Loaded loaded = load(Road::Child, folder / "model.fbx");
    EXPECT_EQ(loaded.error, "");
    EXPECT_EQ(loaded.model.meshes.size(), 1u);
}

// Canceling the load ends the reader at once, whatever it is doing, and
// the load ends with the cancel.
TEST(FbxChild, CancelingTheLoadEndsTheReader) {
    TempFolder folder;
    writeFile(folder / "model.fbx", FbxFixtures::binaryTriangle({0, 0, 0}, {1, 1, 1}));
    const fs::path pidFile = folder / "pid";
    // The script writes its pid to a .new file and then renames it, so the canceler never reads a
    // half-written pid; exec keeps that pid for sleep.
    const ProcessState::Scoped reader(
        &ProcessState::TestHooks::fbxReaderProgram,
        writeReader(folder, "echo $$ >'" + pidFile.string() + ".new'; mv '" + pidFile.string() + ".new' '" +
                                pidFile.string() + "'; exec sleep 100"));
    std::atomic<bool> cancel{false};
    // Polls every 5 ms until the reader has started, then raises the flag while the reader sleeps.
    std::thread canceler([&] {
        while (!fs::exists(pidFile)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        cancel = true;
    });
    const Loaded loaded = load(Road::Child, folder / "model.fbx", &cancel);
    canceler.join();
    EXPECT_EQ(loaded.error, "Canceled.");
    EXPECT_TRUE(loaded.model.meshes.empty());
    // kill with signal 0 only checks the pid; ESRCH means the process is gone, so it was both
    // ended and reaped rather than left as a zombie.
    const pid_t pid = pid_t(std::stol(TestSupport::readBytes(pidFile)));
    EXPECT_NE(::kill(pid, 0), 0);
    EXPECT_EQ(errno, ESRCH);
}

// A file that makes the reader take gigabytes costs this process no more
// than a good file does: the reader's memory is its own.
TEST(FbxChild, TheReadersMemoryIsNotThisProcesss) {
    TempFolder folder;
    writeFile(folder / "good.fbx", FbxFixtures::binaryTriangle({0, 0, 0}, {1, 1, 1}));
    writeFile(folder / "greedy.fbx", fixture("reader_unbounded_allocation.fbx"));
    // RUSAGE_SELF leaves out children, so this peak rises only with what this process itself holds
    // while both child loads run.
    const long before = peakResidentKiB();
    const Loaded good = load(Road::Child, folder / "good.fbx");
    const Loaded greedy = load(Road::Child, folder / "greedy.fbx");
    EXPECT_EQ(good.model.meshes.size(), 1u) << good.error;
    EXPECT_EQ(greedy.error, "Reading it needed more memory than the limit.");
    // The reader alone touches 2.4 GB of it.
    EXPECT_LT(peakResidentKiB() - before, 64 * 1024);
}

}  // namespace
