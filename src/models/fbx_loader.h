// FBX files (binary and ASCII) as a Model, on the load task: one mesh per
// material part of each mesh node, in world space (right +X, up +Y, front
// +Z, metres), identity model transform, no skeleton or clips. Materials
// come in the file's order followed by the default material, which takes
// every part whose material slot the node leaves empty. Textures are decoded
// into the load's DeferredImageList; the facts a rebuilt export loses go to
// the ModelImportInfo.
//
// Two steps: readFbx runs the reader library over the bytes and opens no
// file (the reader process runs it, FbxChild); finishFbxModel finds and
// decodes the textures and makes the Model. loadFbxModel does both here,
// in this process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "models/deferred_images.h"
#include "models/fbx_material.h"
#include "models/model.h"
#include "models/model_import_info.h"

namespace FbxLoader {

// What the reader made of the bytes.
struct FbxRead {
    enum class Outcome : uint8_t { Read = 0, ReaderFailed = 1, NoTriangleMeshes = 2 };
    Outcome outcome = Outcome::ReaderFailed;
    std::string readerMessage;  // ReaderFailed: the reader's description
    // Counted also when no triangle mesh is found.
    int32_t skinCount = 0;
    int32_t animationCount = 0;
    int32_t morphTargetCount = 0;
    int32_t meshNodeCount = 0;
    bool hasMaterialFactors = false;
    std::vector<Models::Mesh> meshes;
    std::vector<int> meshMaterial;  // into `materials`; materials.size() is the default material
    std::vector<FbxMaterial::MaterialRead> materials;
    std::vector<FbxMaterial::TextureUse> textures;
    std::vector<FbxMaterial::StoredImage> storedImages;
};

// Whether readFbx runs our checks for what the reader library cannot take
// (FbxScene::precheckFbxBytes), or the caller ran them on these bytes.
enum class Prechecks { Run, DoneByCaller };

// Reads the bytes; opens no file.
FbxRead readFbx(const void* bytes, size_t size, Prechecks prechecks = Prechecks::Run);

// The Model of what was read, its textures found beside `modelFolder` or
// decoded from the file. No mesh on failure, with the reason in `error` (the
// reader's description, or "The file has no triangle meshes.", translated);
// `info` is then left as it was when the file could not be read at all.
Models::Model finishFbxModel(FbxRead read, const std::string& modelFolder, Models::ModelImportInfo& info,
                             std::string& error, Models::DeferredImageList& images);

// Both steps in this process.
Models::Model loadFbxModel(const std::string& path, Models::ModelImportInfo& info, std::string& error,
                           Models::DeferredImageList& images);
Models::Model modelFromFbxBytes(const void* bytes, size_t size, const std::string& modelFolder,
                                Models::ModelImportInfo& info, std::string& error, Models::DeferredImageList& images);

}  // namespace FbxLoader
