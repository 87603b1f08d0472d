// Turns a Wavefront OBJ, with the material libraries it names, into a Model:
// the text is vetted and prepared first (ObjChecks), parsed without the
// parser's own triangulation, every face reference tested against the data
// the file has, and faces fanned into triangles. One mesh per run of faces
// with the same group and material; materials from the libraries, with their
// images decoded into the load's DeferredImageList.
#pragma once

#include <string>
#include <vector>

#include "models/deferred_images.h"
#include "models/model.h"

namespace tinyobj {
struct material_t;
}

namespace ObjLoader {

// No mesh and no material on failure, with the reason in the trace log.
Models::Model loadObjModel(const std::string& path, Models::DeferredImageList& list);

// One material per parsed material: diffuse, specular, bump (normal),
// emission and displacement maps and colours.
std::vector<Models::Material> buildObjMaterials(const std::vector<tinyobj::material_t>& parsed,
                                                const std::string& modelFolder, Models::DeferredImageList& list);

}  // namespace ObjLoader
