// The IQM reader on untrusted bytes: header, block checks and the copy-out.
#include <cstddef>
#include <cstdint>

#include "models/iqm_loader.h"
#include "platform/trace_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TraceLog::setLevel(TraceLog::Level::None);
    Models::DeferredImageList list;
    const Models::Model model = IqmLoader::modelFromIqmBytes(data, size, "fuzz.iqm", list);
    // Every index a loaded mesh holds names one of its vertices.
    for (const Models::Mesh& mesh : model.meshes)
        for (uint16_t index : mesh.indices)
            if (index >= mesh.vertexCount) __builtin_trap();
    list.release();
    return 0;
}
