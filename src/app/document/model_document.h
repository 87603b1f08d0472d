// The model half of preparing and committing a document: the load task reads
// the model and turns its material images into textures; the commit installs
// the model, its textures and its material rows as the open document. GPU
// meshes are the 3D view's: it uploads them on the user-interface thread the
// first time it draws a new document.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/document/asset_prepare.h"
#include "doc/material_row.h"

struct AppState;
struct Document;

namespace ModelDocument {

// "<material> - <map name>", the name a material's texture is listed under.
std::string textureName(const std::string& materialName, MapSlot mapType, bool isGltf);

// The load task's work for a model file; `error` and `message` set when it
// could not be read. `cancel` and `progress` may be null.
std::unique_ptr<PreparedAsset> prepare(const std::string& path, const std::atomic<bool>* cancel,
                                       std::atomic<float>* progress);

// One row per material of the model, with the textures that feed it and
// whether a mesh draws with it.
std::vector<MaterialRow> buildMaterialRows(const Models::Model& model, const Models::ModelImportInfo& info,
                                           const std::vector<std::unique_ptr<TextureEntry>>& textures);

// Installs an uploaded model asset as the open document (the old one
// unloaded first). False with `error` when the asset holds no model.
bool commit(std::string& error, PreparedAsset& asset, AppState& state);

// Triangles of every mesh of the open model; 0 without one.
int64_t triangleCount(const Document& document);

}  // namespace ModelDocument
