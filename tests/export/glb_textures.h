// A written GLB's material textures read back: for each material and each of
// its five texture slots, the sampler its texture uses and its image decoded
// with libpng (not ok when the image is not a PNG in the BIN chunk).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "export/model_writer_fixtures.h"
#include "support/png_decode.h"
#include "support/temp_folder.h"

namespace GlbTextures {

struct Reference {
    int material = -1;  // position in the file's "materials"
    std::string slot;   // "baseColorTexture", "metallicRoughnessTexture", ...
    nlohmann::json sampler;  // null when the texture names none
    TestSupport::DecodedPng image;
};

inline std::vector<Reference> read(const std::filesystem::path& file) {
    std::vector<Reference> out;
    const WriterFixtures::GlbParts parts = WriterFixtures::splitGlb(TestSupport::readBytes(file));
    if (!parts.ok) return out;
    const nlohmann::json root = nlohmann::json::parse(parts.jsonText, nullptr, false);
    if (!root.is_object() || !root.contains("materials")) return out;
    auto imageBytes = [&](const nlohmann::json& image) {
        std::vector<uint8_t> bytes;
        if (!image.contains("bufferView")) return bytes;
        const nlohmann::json& view = root["bufferViews"][image["bufferView"].get<size_t>()];
        const size_t offset = view.value("byteOffset", size_t(0)), length = view["byteLength"].get<size_t>();
        if (offset + length <= parts.bin.size())
            bytes.assign(parts.bin.begin() + std::ptrdiff_t(offset), parts.bin.begin() + std::ptrdiff_t(offset + length));
        return bytes;
    };
    const nlohmann::json& materials = root["materials"];
    for (size_t m = 0; m < materials.size(); ++m) {
        const nlohmann::json& material = materials[m];
        const nlohmann::json pbr = material.value("pbrMetallicRoughness", nlohmann::json::object());
        const std::pair<std::string, nlohmann::json> slots[] = {
            {"baseColorTexture", pbr.value("baseColorTexture", nlohmann::json())},
            {"metallicRoughnessTexture", pbr.value("metallicRoughnessTexture", nlohmann::json())},
            {"normalTexture", material.value("normalTexture", nlohmann::json())},
            {"occlusionTexture", material.value("occlusionTexture", nlohmann::json())},
            {"emissiveTexture", material.value("emissiveTexture", nlohmann::json())},
        };
        for (const auto& [slot, reference] : slots) {
            if (!reference.is_object()) continue;
            Reference r;
            r.material = int(m);
            r.slot = slot;
            const nlohmann::json& texture = root["textures"][reference["index"].get<size_t>()];
            if (texture.contains("sampler")) r.sampler = root["samplers"][texture["sampler"].get<size_t>()];
            if (texture.contains("source")) r.image = TestSupport::decodePng(imageBytes(root["images"][texture["source"].get<size_t>()]));
            out.push_back(std::move(r));
        }
    }
    return out;
}

}  // namespace GlbTextures
