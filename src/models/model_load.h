// The one entry through which a model file becomes a Model on the load task,
// chosen by the file's lower-case extension: OBJ, glTF/GLB, IQM and VOX;
// FBX takes its own road.
#pragma once

#include <string>

#include "models/deferred_images.h"
#include "models/model.h"

namespace Models {

// Always returns an identity transform and at least one material (the
// default one when the loader gave none); logs the mesh warning when the
// model has no mesh. Never touches the GPU; may hold placeholder ids.
Model loadModelFile(const std::string& path, DeferredImageList& list);

}  // namespace Models
