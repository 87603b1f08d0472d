// Turns a .gltf or .glb file into a Model: one mesh per triangle primitive of
// every node that carries a mesh, the node's world transform baked into the
// vertices, one material per glTF material after a default one, the
// metallic-roughness textures decoded into the load's DeferredImageList, and
// the first skin as the skeleton. Runs on the load task; logs with the path.
#pragma once

#include <string>

#include "models/deferred_images.h"
#include "models/gltf_document.h"
#include "models/model.h"

namespace GltfLoader {

// All-zero model (no mesh, no material) on any failure, with the reason in
// the trace log.
Models::Model loadGltfModel(const std::string& path, Models::DeferredImageList& list);

// The model of a document that openGltf has read and validated; `path`
// names the file in log lines and gives the folder of image files.
Models::Model modelFromDocument(const Gltf::Document& document, const std::string& path, Models::DeferredImageList& list);

// Reads a whole glTF or GLB file, parses it, attaches its buffers and
// validates it, logging the failing step's line. False on any failure.
bool openGltf(const std::string& path, Gltf::Document& document, bool log);

// A node's world matrix: its local transform, then each parent's.
ModelMath::Matrix worldMatrix(const Gltf::Document& document, int node);

// The decoded pixels of image `image`; empty once the load is cancelled, and
// for anything missing, outside the model's folder or undecodable.
OwnedImage loadGltfImage(const Gltf::Document& document, int image, const std::string& modelFolder,
                         const Models::DeferredImageList& list);

// KHR_texture_transform on `vertexCount` coordinate pairs, in place.
void applyTextureTransform(float* texcoords, int vertexCount, const Gltf::TextureTransform& transform);

}  // namespace GltfLoader
