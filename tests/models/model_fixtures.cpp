/*
 * Builds the model files that the loader tests write to disk. GltfBuilder collects JSON objects in
 * root and their binary data in bin. Each add call appends to a JSON array and returns the new
 * index, so later calls can refer to earlier ones (accessor to view, texture to image, node to
 * mesh). glb, gltf and gltfEmbedded serialize the same state with the buffer as a binary chunk, an
 * external file name or a base64 data URI. fiveMapModel and quadPrimitive build glTF content on
 * the builder, iqmQuad writes a textured IQM quad byte by byte, and the PNG and writeFile helpers
 * make and store bytes.
 */
#include "model_fixtures.h"

#include <fstream>

#include "iqm_bytes.h"
#include "io/png_encoder.h"
#include "models/iqm_loader.h"
#include "support/test_images.h"

using nlohmann::json;

namespace ModelFixtures {

GltfBuilder::GltfBuilder() {
    root = json::object();
    // The asset version is the only field every file starts with.
    root["asset"] = {{"version", "2.0"}};
}

int GltfBuilder::addView(const void* bytes, size_t size, size_t stride) {
    while (bin.size() % 4) bin.push_back(0);
    const size_t offset = bin.size();
    const auto* p = static_cast<const uint8_t*>(bytes);
    bin.insert(bin.end(), p, p + size);
    json view = {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", size}};
    // A stride of 0 leaves byteStride out.
    if (stride) view["byteStride"] = stride;
    root["bufferViews"].push_back(view);
    return int(root["bufferViews"].size() - 1);
}

int GltfBuilder::addAccessor(int view, int componentType, uint64_t count, const char* type, const json& extra) {
    json accessor = {{"componentType", componentType}, {"count", count}, {"type", type}};
    // A negative view leaves bufferView out; extra is merged last and so overrides any field set
    // here.
    if (view >= 0) accessor["bufferView"] = view;
    accessor.update(extra);
    root["accessors"].push_back(accessor);
    return int(root["accessors"].size() - 1);
}

int GltfBuilder::addFloats(const std::vector<float>& values, const char* type) {
    // Components per element come from the type name, and any other type counts as 1; for example,
    // 12 floats as VEC3 give an accessor of 4 elements.
    const int components = std::string(type) == "VEC2" ? 2 : std::string(type) == "VEC3" ? 3 : std::string(type) == "VEC4" ? 4 : 1;
    const int view = addView(values.data(), values.size() * 4);
    // 5126 is glTF's float component type.
    return addAccessor(view, 5126, values.size() / size_t(components), type);
}

int GltfBuilder::addU16(const std::vector<uint16_t>& values) {
    // 5123 here and 5125 below are glTF's unsigned short and unsigned int types, with one element
    // per value.
    return addAccessor(addView(values.data(), values.size() * 2), 5123, values.size(), "SCALAR");
}

int GltfBuilder::addU32(const std::vector<uint32_t>& values) {
    return addAccessor(addView(values.data(), values.size() * 4), 5125, values.size(), "SCALAR");
}

int GltfBuilder::addMesh(const json& primitives) {
    root["meshes"].push_back({{"primitives", primitives}});
    return int(root["meshes"].size() - 1);
}

int GltfBuilder::addNode(const json& node) {
    root["nodes"].push_back(node);
    return int(root["nodes"].size() - 1);
}

int GltfBuilder::addMaterial(const json& material) {
    root["materials"].push_back(material);
    return int(root["materials"].size() - 1);
}

int GltfBuilder::addPngTexture(const std::vector<uint8_t>& png, const std::string& name) {
    // The image bytes go into the shared buffer through their own view, and the new texture's
    // source is the index of the image just appended.
    json image = {{"bufferView", addView(png.data(), png.size())}, {"mimeType", "image/png"}};
    if (!name.empty()) image["name"] = name;
    root["images"].push_back(image);
    root["textures"].push_back({{"source", root["images"].size() - 1}});
    return int(root["textures"].size() - 1);
}

int GltfBuilder::addImageTexture(const std::vector<uint8_t>& bytes, const std::string& mimeType,
                                 const std::string& name) {
    // Works like addPngTexture but takes the mime type as given, so any encoded layout can be
    // embedded.
    json image = {{"bufferView", addView(bytes.data(), bytes.size())}, {"mimeType", mimeType}};
    if (!name.empty()) image["name"] = name;
    root["images"].push_back(image);
    root["textures"].push_back({{"source", root["images"].size() - 1}});
    return int(root["textures"].size() - 1);
}

int GltfBuilder::addUriTexture(const std::string& uri) {
    // The image has only a URI, so its bytes come from outside the file.
    root["images"].push_back({{"uri", uri}});
    root["textures"].push_back({{"source", root["images"].size() - 1}});
    return int(root["textures"].size() - 1);
}

json GltfBuilder::withBuffer(const json& buffer) const {
    json out = root;
    // A builder with no binary data writes no buffers array, and buffer then goes unused.
    if (!bin.empty()) out["buffers"] = json::array({buffer});
    return out;
}

std::string GltfBuilder::glb(bool padJson) const {
    // The declared buffer length is the unpadded bin size; the padding added below is only chunk
    // alignment.
    std::string text = withBuffer({{"byteLength", bin.size()}}).dump();
    // With padJson false, the JSON chunk's length need not be a multiple of 4.
    if (padJson)
        while (text.size() % 4) text += ' ';
    std::string binPadded(bin.begin(), bin.end());
    while (binPadded.size() % 4) binPadded += '\0';
    std::string out;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
    };
    // Total length is the 12-byte file header, the 8-byte JSON chunk header and the text, plus an
    // 8-byte chunk header and the padded data when a binary chunk exists: 32 text bytes and 10
    // binary bytes padded to 12 give 12 + 8 + 32 + 8 + 12 = 72.
    const size_t total = 12 + 8 + text.size() + (bin.empty() ? 0 : 8 + binPadded.size());
    // File header (magic, container version 2, total length), then the JSON chunk's length and
    // type word.
    u32(0x46546C67u);
    u32(2);
    u32(uint32_t(total));
    u32(uint32_t(text.size()));
    u32(0x4E4F534Au);
    out += text;
    if (!bin.empty()) {
        // Binary chunk: padded length, type word, then the data.
        u32(uint32_t(binPadded.size()));
        u32(0x004E4942u);
        out += binPadded;
    }
    return out;
}

std::string GltfBuilder::gltf(const std::string& binName) const {
    // The buffer names binName, a file the caller writes beside the glTF; dump(1) indents by one
    // space.
    return withBuffer({{"byteLength", bin.size()}, {"uri", binName}}).dump(1);
}

std::string GltfBuilder::gltfEmbedded() const {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    size_t i = 0;
    // Each full group of three bytes becomes four characters of six bits each, high bits first.
    for (; i + 2 < bin.size(); i += 3) {
        const uint32_t v = uint32_t(bin[i]) << 16 | uint32_t(bin[i + 1]) << 8 | bin[i + 2];
        for (int k = 3; k >= 0; --k) encoded += alphabet[(v >> (6 * k)) & 63];
    }
    // One or two bytes may be left over: one gives two characters and "==", two give three
    // characters and "=". A 5-byte buffer takes one full group at i = 0 and stops at i = 3 with
    // two bytes left.
    if (i < bin.size()) {
        uint32_t v = uint32_t(bin[i]) << 16;
        if (i + 1 < bin.size()) v |= uint32_t(bin[i + 1]) << 8;
        encoded += alphabet[(v >> 18) & 63];
        encoded += alphabet[(v >> 12) & 63];
        encoded += i + 1 < bin.size() ? alphabet[(v >> 6) & 63] : '=';
        encoded += '=';
    }
    return withBuffer({{"byteLength", bin.size()}, {"uri", "data:application/octet-stream;base64," + encoded}}).dump(1);
}

GltfBuilder fiveMapModel(TextureLayouts::Layout layout) {
    GltfBuilder b;
    const TextureLayouts::Case& format = TextureLayouts::caseOf(layout);
    auto texture = [&](uint32_t seed, const char* map) {
        // Each map is its own 8 by 8 picture from its seed, encoded in the shared layout and named
        // after the map plus the layout's extension.
        const std::vector<uint8_t> bytes = TextureLayouts::encode(layout, TextureLayouts::picture(layout, 8, 8, seed));
        return json{{"index", b.addImageTexture(bytes, format.mimeType, std::string(map) + format.extension)}};
    };
    const int material = b.addMaterial({{"name", "Layered"},
                                        {"pbrMetallicRoughness",
                                         {{"baseColorTexture", texture(BaseColorSeed, "base")},
                                          {"metallicRoughnessTexture", texture(MetallicRoughnessSeed, "mr")}}},
                                        {"normalTexture", texture(NormalSeed, "normal")},
                                        {"occlusionTexture", texture(OcclusionSeed, "occlusion")},
                                        {"emissiveTexture", texture(EmissiveSeed, "emissive")},
                                        {"emissiveFactor", {1.0, 1.0, 1.0}}});
    json primitive = quadPrimitive(b, 1, material);
    // Bounds, so that files kept from this source pass the validator.
    json& positions = b.root["accessors"][primitive["attributes"]["POSITION"].get<size_t>()];
    positions["min"] = {0.0, 0.0, 0.0};
    positions["max"] = {1.0, 1.0, 0.0};
    b.addNode({{"mesh", b.addMesh(json::array({primitive}))}});
    return b;
}

std::string iqmQuad(const std::string& imageFile) {
    using IqmBytes::appendF32;
    using IqmBytes::appendU32;
    std::string b("INTERQUAKEMODEL", 16);
    b.resize(IqmLoader::headerSize, '\0');
    // Header words after the magic.
    enum { Version, FileSize, TextCount = 3, TextOffset, MeshCount, MeshOffset, ArrayCount, VertexCount,
           ArrayOffset, TriangleCount, TriangleOffset };
    const auto header = [&](int field, size_t v) { IqmBytes::putU32(b, 16 + 4 * size_t(field), uint32_t(v)); };
    header(Version, 2);
    const std::string text = std::string(1, '\0') + "quad" + '\0' + imageFile + '\0';
    header(TextCount, text.size());
    header(TextOffset, b.size());
    b += text;
    header(MeshCount, 1);
    header(MeshOffset, b.size());
    // Mesh record: name at text offset 1 ("quad"), material at offset 6 where imageFile starts
    // after the zero, "quad" and zero, vertices 0 to 3, and triangles 0 and 1.
    for (size_t v : {size_t(1), size_t(6), size_t(0), size_t(4), size_t(0), size_t(2)}) appendU32(b, uint32_t(v));
    // Positions, normals and texcoords, each array right after the records.
    header(ArrayCount, 3);
    header(VertexCount, 4);
    header(ArrayOffset, b.size());
    // Three 20-byte records come before the data; each array has four vertices, at 12 bytes each
    // for positions and normals.
    const size_t positionsAt = b.size() + 3 * 20, normalsAt = positionsAt + 4 * 12, uvsAt = normalsAt + 4 * 12;
    // Records give type, flags, format, component count and offset; positions and normals take
    // three components, texcoords two.
    for (size_t v : {size_t(0), size_t(0), size_t(7), size_t(3), positionsAt}) appendU32(b, uint32_t(v));
    for (size_t v : {size_t(2), size_t(0), size_t(7), size_t(3), normalsAt}) appendU32(b, uint32_t(v));
    for (size_t v : {size_t(1), size_t(0), size_t(7), size_t(2), uvsAt}) appendU32(b, uint32_t(v));
    // Corners (0,0), (1,0), (1,1) and (0,1) at z = 0.
    for (float f : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 1.f, 1.f, 0.f, 0.f, 1.f, 0.f}) appendF32(b, f);
    for (int v = 0; v < 4; ++v)
        for (float f : {0.f, 0.f, 1.f}) appendF32(b, f);
    // Texcoord v runs against position y, so corner (0,0) gets (0,1).
    for (float f : {0.f, 1.f, 1.f, 1.f, 1.f, 0.f, 0.f, 0.f}) appendF32(b, f);
    // Clockwise, as IQM winds.
    header(TriangleCount, 2);
    header(TriangleOffset, b.size());
    for (uint32_t v : {0u, 2u, 1u, 0u, 3u, 2u}) appendU32(b, v);
    header(FileSize, b.size());
    return b;
}

json quadPrimitive(GltfBuilder& builder, int quads, int material) {
    std::vector<float> positions, normals, uvs;
    std::vector<uint16_t> indices;
    // Quad q spans x from q to q + 1, and its four vertices start at index q * 4; 16-bit indices
    // keep that base in range up to 16383 quads.
    for (int q = 0; q < quads; ++q) {
        const float x = float(q);
        positions.insert(positions.end(), {x, 0, 0, x + 1, 0, 0, x + 1, 1, 0, x, 1, 0});
        normals.insert(normals.end(), {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
        // v is 1 at y = 0, as in the IQM quad's texcoords.
        uvs.insert(uvs.end(), {0, 1, 1, 1, 1, 0, 0, 0});
        const uint16_t b = uint16_t(q * 4);
        // Two triangles, (b, b+1, b+2) and (b, b+2, b+3), counterclockwise seen from +Z, where the
        // normals point.
        indices.insert(indices.end(), {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)});
    }
    json primitive = {{"attributes",
                       {{"POSITION", builder.addFloats(positions, "VEC3")},
                        {"NORMAL", builder.addFloats(normals, "VEC3")},
                        {"TEXCOORD_0", builder.addFloats(uvs, "VEC2")}}},
                      {"indices", builder.addU16(indices)}};
    // A negative material leaves the primitive without one.
    if (material >= 0) primitive["material"] = material;
    return primitive;
}

std::vector<uint8_t> pngBytes(int width, int height, std::initializer_list<Color> pixels) {
    TestImage image = TestImages::fromPixels(width, height, pixels);
    // Both PNG helpers encode a test image as RGBA PNG bytes.
    return encodePngRgba(image.image);
}

std::vector<uint8_t> solidPng(int width, int height, Color color) {
    TestImage image = TestImages::solid(width, height, color);
    return encodePngRgba(image.image);
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    // Missing parent folders are created first, and the stream is binary so the bytes go out
    // unchanged.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    writeFile(path, std::string(bytes.begin(), bytes.end()));
}

}  // namespace ModelFixtures
