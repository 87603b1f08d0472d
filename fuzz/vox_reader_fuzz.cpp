// The VOX chunk walk and mesher on untrusted bytes.
#include <cstddef>
#include <cstdint>

#include "models/vox_loader.h"
#include "platform/trace_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TraceLog::setLevel(TraceLog::Level::None);
    const Models::Model model = VoxLoader::modelFromVoxBytes(data, size, "fuzz.vox");
    for (const Models::Mesh& mesh : model.meshes) {
        // Each mesh must stay within maxMeshVertices vertices, and every 16-bit index must name
        // one of its vertices; a model with no meshes passes.
        if (mesh.vertexCount > VoxLoader::maxMeshVertices) __builtin_trap();
        for (uint16_t index : mesh.indices)
            if (index >= mesh.vertexCount) __builtin_trap();
    }
    return 0;
}
