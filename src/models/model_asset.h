// The model half of preparing a document on the load task, below the
// document records: the user's text for a model that could not be read, the
// material images taken out of the load's list, and material names.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "models/deferred_images.h"
#include "models/model.h"
#include "models/model_import_info.h"

namespace ModelAsset {

// Translated: what failed, then either the advice to re-export or the mesh
// compression the file requires.
std::string modelLoadErrorText(const std::string& path);

// Translated: what failed, then that some vertex positions are infinite or
// not a number.
std::string nonFinitePositionsText(const std::string& path);

// "KHR_draco_mesh_compression" and "EXT_meshopt_compression" as the file's
// "extensionsRequired" lists them.
std::vector<std::string> requiredMeshCompression(const std::string& path);

// The JSON of a .gltf (1 byte to 16 MiB) or of a .glb's first JSON chunk;
// null for other files, damaged containers and chunks above 16 MiB; a value
// that is not an object when the JSON does not parse.
nlohmann::json readGltfJson(const std::string& path);

// The material's name from the import, else "Material " and its index.
std::string materialName(const Models::ModelImportInfo& info, int material);

// A material texture's name: the material's name, " - " and the slot's
// (MapSlots::name, "Metallic" for glTF models).
std::string textureName(const Models::ModelImportInfo& info, int material, MapSlot slot);

// One decoded material image, taken out of the load's list.
struct MaterialImage {
    int material = 0;
    MapSlot slot = MapSlot::Albedo;
    std::string name;  // textureName
    OwnedImage image;  // RGBA8, whatever layout the file held
    // Shown on the model but not offered as an editable texture: slot 11 or
    // beyond the image limits.
    bool plain = false;
};

// For every map holding a placeholder id: takes its image out of the list,
// clears the map's texture record, converts the image to RGBA8 and returns
// the images in material and slot order. Maps whose image is gone give
// nothing; an image that cannot be converted is dropped, for a texture with
// the warning "Skipping material texture that could not be stored: %s".
// Every road that makes textures of a model's images (the window's load,
// the batch) takes them from here.
std::vector<MaterialImage> extractMaterialImages(Models::Model& model, Models::DeferredImageList& list,
                                                 const Models::ModelImportInfo& info);

// A model file read on the load task, ready for the document loader to turn
// its images into textures: everything of the model half of a document load
// that needs no document record.
struct LoadedModel {
    Models::Model model;
    Models::ModelImportInfo importInfo;
    std::vector<MaterialImage> images;
    std::string error;  // translated; empty on success
};

// Checks the file exists, loads it (loadModelFile; for ".fbx" FbxChild, a
// reader process, whose failure reads "Quorvel could not read the FBX
// file:" with the path and the reason), refuses a model without vertex data with "Missing file: "
// and the first missing companion file when there is one, else with
// modelLoadErrorText, refuses one with a position that is not finite
// (nonFinitePositionsText), runs the format's follow-up (glTF
// facts, repairs and rig, OBJ material maps, IQM clips) and takes the
// material images out.
// The cancel flag and progress value may be null.
LoadedModel loadModelForDocument(const std::string& path, const std::atomic<bool>* cancelFlag,
                                 std::atomic<float>* progress);

}  // namespace ModelAsset
