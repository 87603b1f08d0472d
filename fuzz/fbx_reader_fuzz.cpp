// The FBX reader and our conversion of its scene on untrusted bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "models/fbx_loader.h"
#include "platform/trace_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TraceLog::setLevel(TraceLog::Level::None);
    Models::ModelImportInfo info;
    std::string error;
    Models::DeferredImageList images;
    // A folder that does not exist: texture names find nothing on disk.
    const Models::Model model =
        FbxLoader::modelFromFbxBytes(data, size, "/nonexistent-fbx-fuzz-folder", info, error, images);
    if (model.meshes.empty() == error.empty()) __builtin_trap();
    for (const Models::Mesh& mesh : model.meshes) {
        if (mesh.positions.size() != size_t(mesh.vertexCount) * 3) __builtin_trap();
        for (uint16_t index : mesh.indices)
            if (index >= mesh.vertexCount) __builtin_trap();
    }
    for (int material : model.meshMaterial)
        if (material < 0 || size_t(material) >= model.materials.size()) __builtin_trap();
    return 0;
}
