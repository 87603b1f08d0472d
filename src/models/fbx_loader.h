// FBX files (binary and ASCII) as a Model, on the load task: one mesh per
// material part of each mesh node, in world space (right +X, up +Y, front
// +Z, metres), identity model transform, no skeleton or clips. Materials
// come in the file's order followed by the default material, which takes
// every part whose material slot the node leaves empty. Textures are decoded
// into the load's DeferredImageList; the facts a rebuilt export loses go to
// the ModelImportInfo.
#pragma once

#include <cstddef>
#include <string>

#include "models/deferred_images.h"
#include "models/model.h"
#include "models/model_import_info.h"

namespace FbxLoader {

// No mesh on failure, with the reason in `error` (the reader's description,
// or "The file has no triangle meshes.", translated); `info` is then left as
// it was when the file could not be read at all.
Models::Model loadFbxModel(const std::string& path, Models::ModelImportInfo& info, std::string& error,
                           Models::DeferredImageList& images);

// The same from bytes already read; textures are looked for in `modelFolder`.
Models::Model modelFromFbxBytes(const void* bytes, size_t size, const std::string& modelFolder,
                                Models::ModelImportInfo& info, std::string& error, Models::DeferredImageList& images);

}  // namespace FbxLoader
