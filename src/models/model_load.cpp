/*
 * Picks a loader by the file's lower-case extension (OBJ, glTF/GLB, IQM or VOX), then evens out
 * the result: a warning for no meshes, a default material when none came back, and an identity
 * transform.
 */
#include "models/model_load.h"

#include "io/file_types.h"
#include "models/gltf_loader.h"
#include "models/iqm_loader.h"
#include "models/obj_loader.h"
#include "models/vox_loader.h"
#include "platform/trace_log.h"

namespace Models {

Model loadModelFile(const std::string& path, DeferredImageList& list) {
    const std::string extension = lowerExtension(path);
    Model model;
    // Any other extension leaves the model empty, so it falls through to the mesh warning below.
    if (extension == ".obj") model = ObjLoader::loadObjModel(path, list);
    else if (extension == ".gltf" || extension == ".glb") model = GltfLoader::loadGltfModel(path, list);
    else if (extension == ".iqm") model = IqmLoader::loadIqmModel(path, list);
    else if (extension == ".vox") model = VoxLoader::loadVoxModel(path);

    if (model.meshes.empty()) TraceLog::warning("MESH: [%s] Failed to load model mesh(es) data", path.c_str());
    if (model.materials.empty()) {
        model.materials.push_back(defaultMaterial());
        // The mesh-to-material table is rewritten only when its length differs from the mesh
        // count, and then every mesh points at the default material.
        if (model.meshMaterial.size() != model.meshes.size()) model.meshMaterial.assign(model.meshes.size(), 0);
    }
    model.transform = ModelMath::identity();
    return model;
}

}  // namespace Models
