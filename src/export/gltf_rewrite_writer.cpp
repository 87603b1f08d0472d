#include "export/gltf_rewrite_writer.h"

namespace GltfRewrite {

bool rewriteGltfWithTextures(const ModelExport::Input&, const std::string&, const GltfExportOptions&, std::string*,
                             std::vector<std::string>*) {
    return false;
}
int findTextureEntry(const ModelExport::Input&, int, int) { return -1; }
bool textureNeedsReplacing(const TextureEntry*, const GltfExportOptions&) { return false; }
std::vector<uint8_t> encodeTexturePng(const Image&, int) { return {}; }
OwnedImage packMetallicRoughness(const Image&, const TextureEntry*, const TextureEntry*, const TextureEntry*,
                                 const GltfExportOptions&) {
    return {};
}

}  // namespace GltfRewrite
