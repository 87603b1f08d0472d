// The glTF/GLB reader on untrusted bytes: container and JSON parsing, the
// checks, and every vertex, index and image read the loader makes after them.
#include <cstddef>
#include <cstdint>

#include "models/gltf_document.h"
#include "models/gltf_loader.h"
#include "models/gltf_validate.h"
#include "platform/trace_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TraceLog::setLevel(TraceLog::Level::None);
    Gltf::Document document;
    if (!Gltf::parse(data, size, document)) return 0;
    // No folder exists there: external files are never found.
    if (!Gltf::loadBuffers(document, "/nonexistent-fuzz-folder/model.glb")) return 0;
    if (!GltfValidate::validate(document)) return 0;
    // Elements without a view cost memory without costing input bytes; a
    // few million keep each run inside the fuzzer's memory limit.
    for (const Gltf::Accessor& accessor : document.accessors)
        if (accessor.view < 0 && accessor.count > 4000000) return 0;
    Models::DeferredImageList list;
    const Models::Model model = GltfLoader::modelFromDocument(document, "/nonexistent-fuzz-folder/model.glb", list);
    for (const Models::Mesh& mesh : model.meshes) {
        if (mesh.positions.size() != size_t(mesh.vertexCount) * 3) __builtin_trap();
        for (uint16_t index : mesh.indices)
            if (index >= mesh.vertexCount && mesh.vertexCount <= 65536) __builtin_trap();
    }
    return 0;
}
