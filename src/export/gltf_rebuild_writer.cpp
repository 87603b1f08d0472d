#include "export/gltf_rebuild_writer.h"

namespace GltfRebuild {

bool writeGltfRebuild(const ModelExport::Input&, const std::string&, bool, int) { return false; }

std::vector<GltfTextureFile> planGltfTextureFiles(const ModelExport::Input&, const std::string&, int) { return {}; }

int findTextureIndex(const TextureLookup& lookup, int materialIndex, int mapType) {
    auto it = lookup.find({materialIndex, mapType});
    return it == lookup.end() ? -1 : it->second;
}

float srgbToLinear(float c) { return c; }

bool hasNonWhiteColors(const Models::Mesh&) { return false; }

std::string toForwardSlashes(std::string text) { return text; }

}  // namespace GltfRebuild
