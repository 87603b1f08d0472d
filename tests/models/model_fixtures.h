// Writers for the model files the tests load: a glTF builder that lays out
// one binary buffer and emits it as GLB, as .gltf with a .bin, or as .gltf
// with the buffer in a data URI; and PNG bytes for texture files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/image.h"
#include "support/texture_layouts.h"

namespace ModelFixtures {

class GltfBuilder {
public:
    GltfBuilder();

    nlohmann::json root;
    std::vector<uint8_t> bin;

    // Appends bytes (4-aligned) and a view over them; returns the view index.
    int addView(const void* bytes, size_t size, size_t stride = 0);
    // An accessor over a view; `extra` members are merged in.
    int addAccessor(int view, int componentType, uint64_t count, const char* type,
                    const nlohmann::json& extra = nlohmann::json::object());
    int addFloats(const std::vector<float>& values, const char* type);
    int addU16(const std::vector<uint16_t>& values);
    int addU32(const std::vector<uint32_t>& values);
    // A mesh of the given primitives; returns its index.
    int addMesh(const nlohmann::json& primitives);
    int addNode(const nlohmann::json& node);  // also listed in scene 0 when it has no parent set later
    int addMaterial(const nlohmann::json& material);
    // An image stored as PNG in the buffer, and a texture over it.
    int addPngTexture(const std::vector<uint8_t>& png, const std::string& name = "");
    int addUriTexture(const std::string& uri);
    // An image of any MIME type stored in the buffer, and a texture over it.
    int addImageTexture(const std::vector<uint8_t>& bytes, const std::string& mimeType, const std::string& name = "");

    // GLB bytes; `padJson` false leaves the JSON chunk length as it is, so
    // the BIN chunk may start at an unaligned offset.
    std::string glb(bool padJson = true) const;
    // .gltf text referring to `binName` for buffer 0 (bin written by caller).
    std::string gltf(const std::string& binName) const;
    std::string gltfEmbedded() const;
    std::string binBytes() const { return std::string(bin.begin(), bin.end()); }

private:
    nlohmann::json withBuffer(const nlohmann::json& buffer) const;
};

// A triangle list of `quads` unit quads side by side in x (positions,
// normals, texcoords, 16-bit indices) as one primitive.
nlohmann::json quadPrimitive(GltfBuilder& builder, int quads = 1, int material = -1);

// Seeds of the pictures fiveMapModel gives each map (TextureLayouts::picture).
enum FiveMapSeed : uint32_t { BaseColorSeed = 1, MetallicRoughnessSeed, NormalSeed, OcclusionSeed, EmissiveSeed };

// One unit quad whose material "Layered" has all five glTF maps (base colour,
// metallic-roughness, normal, occlusion, emissive), each its own 8 x 8
// picture stored in `layout`.
GltfBuilder fiveMapModel(TextureLayouts::Layout layout);

// IQM bytes of one unit quad (positions, normals, texcoords) whose material
// names `imageFile`, the texture the loader looks up beside the model.
std::string iqmQuad(const std::string& imageFile);

std::vector<uint8_t> pngBytes(int width, int height, std::initializer_list<Color> pixels);
std::vector<uint8_t> solidPng(int width, int height, Color color);
void writeFile(const std::filesystem::path& path, const std::string& bytes);
void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace ModelFixtures
