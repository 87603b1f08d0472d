// Model documents for the model writer tests: meshes built from arrays, a
// model with materials, textures with a source and a processed result, and
// the Input record the writers read.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/image_records.h"
#include "doc/texture_entry.h"
#include "export/model_export_input.h"
#include "models/model.h"
#include "support/test_images.h"

namespace WriterFixtures {

inline SharedImage shared(TestImage image) {
    SharedImage out;
    Image taken = image.release();
    adoptImage(out, taken);
    return out;
}

// A mesh of these arrays (empty: the mesh has none); without indices its
// vertices are consecutive triangles.
inline Models::Mesh mesh(const std::vector<float>& positions, const std::vector<float>& texcoords = {},
                         const std::vector<float>& normals = {}, const std::vector<uint8_t>& colors = {},
                         const std::vector<uint16_t>& indices = {}) {
    Models::Mesh out;
    out.vertexCount = int(positions.size() / 3);
    out.positions.assign(positions.begin(), positions.end());
    out.texcoords.assign(texcoords.begin(), texcoords.end());
    out.normals.assign(normals.begin(), normals.end());
    out.colors.assign(colors.begin(), colors.end());
    out.indices.assign(indices.begin(), indices.end());
    out.triangleCount = indices.empty() ? out.vertexCount / 3 : int(indices.size() / 3);
    return out;
}

// A unit quad at height `z` with texture coordinates and +Z normals, two
// indexed triangles.
inline Models::Mesh quad(float z = 0.0f) {
    return mesh({0, 0, z, 1, 0, z, 1, 1, z, 0, 1, z}, {0, 0, 1, 0, 1, 1, 0, 1}, {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1},
                {}, {0, 1, 2, 0, 2, 3});
}

// `vertices` vertices as consecutive triangles of a fan-free strip, each
// with texture coordinates and normals when asked.
inline Models::Mesh triangleList(int vertices, bool withUv, bool withNormals) {
    std::vector<float> positions, texcoords, normals;
    for (int v = 0; v < vertices; ++v) {
        const int corner = v % 3;
        positions.insert(positions.end(), {float(v / 3) + (corner == 1 ? 1.0f : 0.0f), corner == 2 ? 1.0f : 0.0f, 0.0f});
        if (withUv) texcoords.insert(texcoords.end(), {corner == 1 ? 1.0f : 0.0f, corner == 2 ? 1.0f : 0.0f});
        if (withNormals) normals.insert(normals.end(), {0, 0, 1});
    }
    return mesh(positions, texcoords, normals);
}

inline Models::Material material(Color albedo) {
    Models::Material out;
    out.maps[MapSlot::Albedo].color = albedo;
    return out;
}

struct Document {
    Models::Model model;
    std::vector<std::unique_ptr<TextureEntry>> textures;
    ModelExport::Input settings;  // everything but the model and textures

    Document() { settings.documentName = "crate"; }

    // A textured material map: `source` as the file held it, `result` as
    // processed (full size).
    TextureEntry& addTexture(int materialIndex, MapSlot mapType, TestImage source, TestImage result) {
        auto entry = std::make_unique<TextureEntry>();
        entry->name = "tex" + std::to_string(textures.size());
        entry->materialIndex = materialIndex;
        entry->mapType = mapType;
        entry->source = shared(std::move(source));
        entry->processed.image = shared(std::move(result));
        entry->needsProcessing = false;
        textures.push_back(std::move(entry));
        return *textures.back();
    }

    ModelExport::Input input() const {
        ModelExport::Input out = settings;
        out.model = &model;
        out.textures.clear();
        for (const auto& entry : textures) out.textures.push_back(entry.get());
        return out;
    }
};

// One quad with material 0 (red) and a 4 x 4 processed base-colour texture.
inline void texturedQuad(Document& document) {
    document.model.meshes.push_back(quad());
    document.model.materials.push_back(material(Color{200, 40, 40, 255}));
    document.model.meshMaterial = {0};
    document.settings.materialNames = {"Crate"};
    document.addTexture(0, MapSlot::Albedo, TestImages::pattern(4, 4), TestImages::solid(4, 4, Color{9, 99, 199, 255}));
}

}  // namespace WriterFixtures

namespace WriterFixtures {

// A GLB file taken apart: the header's total, the JSON chunk and the BIN
// chunk (empty when there is none).
struct GlbParts {
    bool ok = false;
    uint32_t total = 0;
    std::string jsonText;  // with its padding
    std::vector<uint8_t> bin;
};

inline uint32_t u32At(const std::string& bytes, size_t at) {
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

inline GlbParts splitGlb(const std::string& bytes) {
    GlbParts out;
    if (bytes.size() < 20 || u32At(bytes, 0) != 0x46546C67u || u32At(bytes, 4) != 2) return out;
    out.total = u32At(bytes, 8);
    const uint32_t jsonLength = u32At(bytes, 12);
    if (u32At(bytes, 16) != 0x4E4F534Au || 20 + size_t(jsonLength) > bytes.size()) return out;
    out.jsonText = bytes.substr(20, jsonLength);
    const size_t binAt = 20 + size_t(jsonLength);
    if (binAt + 8 <= bytes.size()) {
        const uint32_t binLength = u32At(bytes, binAt);
        if (u32At(bytes, binAt + 4) != 0x004E4942u || binAt + 8 + binLength > bytes.size()) return out;
        out.bin.assign(bytes.begin() + std::ptrdiff_t(binAt + 8), bytes.begin() + std::ptrdiff_t(binAt + 8 + binLength));
    }
    out.ok = true;
    return out;
}

}  // namespace WriterFixtures
