// The glTF follow-up of a model load: reads the file a second time for what
// the Model cannot carry (material names, missing textures, the facts a
// rebuilt export drops) and repairs the loaded meshes: skinned meshes get
// their file positions back, meshes under a mirroring node turn their
// winding, and meshes whose 32-bit indices do not fit 16 bits lose their
// indices.
#pragma once

#include <string>

#include "models/gltf_document.h"
#include "models/model.h"
#include "models/model_import_info.h"

namespace GltfFinish {

// Changes the model's meshes in place. A file that no longer parses or
// validates gives a record with only fromGltf set and the meshes untouched.
Models::ModelImportInfo finishGltfModel(Models::Model& model, const std::string& path);

// The label under which an image is listed as missing: the file name of a
// file URI (percent-decoded), else the image's name, else "embedded image".
std::string gltfImageLabel(const Gltf::ImageDef& image);

// The repairs of one mesh made from `primitive` of node `node`.
void repairGltfMesh(Models::Mesh& mesh, const Gltf::Document& document, int node, const Gltf::Primitive& primitive);

}  // namespace GltfFinish
