#include "export/source_gltf_reader.h"

namespace SourceGltf {

bool readGltfSource(const std::string&, GltfSourceDocument&) { return false; }
bool readGltfSourceBytes(const std::vector<uint8_t>&, bool, const std::filesystem::path&, GltfSourceDocument&) {
    return false;
}
bool readFileBytes(const std::filesystem::path&, std::vector<uint8_t>&) { return false; }
std::string percentDecodeUri(const std::string& text) { return text; }
bool isDataUri(const std::string& text) { return text.size() >= 5 && text.compare(0, 5, "data:") == 0; }
bool uriStaysInFolder(const std::string&) { return false; }
bool loadUriBytes(const std::string&, const std::filesystem::path&, std::vector<uint8_t>&) { return false; }
bool readImageBytes(const GltfSourceDocument&, const nlohmann::ordered_json&, std::vector<uint8_t>&) { return false; }
std::string imageMimeType(const std::vector<uint8_t>&) { return ""; }
OwnedImage decodeImageBytes(const std::vector<uint8_t>&) { return {}; }

}  // namespace SourceGltf
