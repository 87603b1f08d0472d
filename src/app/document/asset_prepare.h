// The work of a document load task: a file turned into a PreparedAsset, a
// self-contained document the user-interface thread installs later
// (document_commit.h). Runs without a graphics context and touches no
// AppState; it shares only the cancel flag (read) and the progress value
// (written) with the user-interface thread.
//
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "anim/animation_source.h"
#include "anim/frame_recipe.h"
#include "doc/texture_entry.h"
#include "models/model.h"
#include "models/model_import_info.h"

struct PreparedAsset {
    std::string path;
    bool isImage = false;
    std::string error;    // the loader's error; empty on success
    std::string message;  // what the user is told when the load failed
    std::string note;     // a warning shown after a successful commit
    uint64_t stamp = 0;   // the file's fingerprint after a successful load; 0 otherwise
    std::vector<std::unique_ptr<TextureEntry>> textures;
    std::vector<std::pair<int32_t, MapSlot>> textureMaps;  // (material, map slot) per texture of a model
    // Upload progress (document_commit.h): whole textures done, and rows of
    // the next one (its source's rows, then its result's).
    size_t texturesDone = 0;
    int64_t rowsDone = 0;
    // A model document's model (material images taken out) and import facts.
    std::shared_ptr<Models::Model> model;
    Models::ModelImportInfo importInfo;
    // Material images shown on the model but not offered as textures (slot
    // 11, or beyond the image limits); uploaded when the model is committed.
    struct PlainMap {
        int32_t material = 0;
        MapSlot slot = MapSlot::Albedo;
        OwnedImage image;
    };
    std::vector<PlainMap> plainMaps;
};

// Loads a still image, a GIF's frames, numbered frame files (recipe kind 2)
// or a sprite sheet cut into frames (kind 1). `cancel`, `progress` and
// `recipe` may be null. Always an image asset; `error` set on failure with
// nothing half-built left in it.
std::unique_ptr<PreparedAsset> loadImageAsset(const std::string& path, const std::atomic<bool>* cancel,
                                              std::atomic<float>* progress, const FrameRecipe* recipe);

// A model asset read through the model loaders (model_document.h): its
// material images become textures; `error` set when it could not be read.
std::unique_ptr<PreparedAsset> loadModelAsset(const std::string& path, const std::atomic<bool>* cancel,
                                              std::atomic<float>* progress);

// "Quorvel could not read mesh data from:\n<path>" and, after a blank line,
// the mesh compression the file requires or the export advice.
std::string modelLoadErrorText(const std::string& path);

// The names among "KHR_draco_mesh_compression" and "EXT_meshopt_compression"
// that a glTF or GLB file lists in "extensionsRequired", in its order.
std::vector<std::string> requiredMeshCompression(const std::string& path);

// The JSON of a .gltf (1 byte to 16 MiB) or the first JSON chunk of a
// version-2 .glb (at most 16 MiB); null for anything else or a short read,
// a discarded value for text that does not parse.
nlohmann::json readGltfJson(const std::string& path);

// The frames of an animation as shared images on the animation's one pixel
// block, each with its delay.
std::shared_ptr<const std::vector<SharedImage>> framesAsSharedImages(const AnimationSource& animation);
