// The keep-source export's reading of a glTF or GLB file on untrusted
// bytes: the container walk, strict JSON, buffer URIs (data URIs and files,
// which must stay inside a folder that does not exist here), and the image
// bytes behind every image's URI or buffer view.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "export/source_gltf_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    const bool isGlb = size >= 4 && data[0] == 'g' && data[1] == 'l' && data[2] == 'T' && data[3] == 'F';
    SourceGltf::GltfSourceDocument document;
    if (!SourceGltf::readGltfSourceBytes(bytes, isGlb, "/nonexistent-fuzz-folder", document)) return 0;
    auto images = document.root.find("images");
    if (images == document.root.end() || !images->is_array()) return 0;
    for (const auto& image : *images) {
        std::vector<uint8_t> encoded;
        if (!SourceGltf::readImageBytes(document, image, encoded)) continue;
        (void)SourceGltf::imageMimeType(encoded);
        (void)SourceGltf::decodeImageBytes(encoded);
    }
    return 0;
}
