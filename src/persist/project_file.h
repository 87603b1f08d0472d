// The project file (".quorvel"): UTF-8 JSON, format version 3, written with
// indent 2 and sorted keys. The writer merges the document a project was
// opened from back in, so keys another version or tool wrote survive; the
// reader treats every key as optional, clamps numbers to their ranges and
// refuses a value of the wrong type with "%s is not a Quorvel project.".
// No image data is stored: the asset, masks and assigned images stay files
// named by path (stored_paths.h).
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "io/safe_file.h"
#include "persist/project_data.h"

namespace ProjectSerializer {

// The document for `record` as saved to `projectPath` (paths stored relative
// to its folder), before any merge.
nlohmann::json toJson(const ProjectData& record, const std::string& projectPath);

// The document as written by writeFile: toJson, then `loadedDocument`
// (may be null) merged in; "frames" only when the record has a recipe; no
// empty "sourceEdits"/"maskEditBase" and no "assigned*" keys for a texture
// without an assigned image. `keptTextures` (may be null) are texture elements
// of the opened project that matched no texture: they are written back as
// they were, after the document's own.
nlohmann::json fileDocument(const ProjectData& record, const std::string& projectPath,
                            const nlohmann::json* loadedDocument, const nlohmann::json* keptTextures);

// Writes fileDocument atomically; a failure that wrote nothing when the
// asset path is empty, else the write's (the old file is then untouched).
WriteResult writeFile(const ProjectData& record, const std::string& projectPath, const nlohmann::json* loadedDocument,
               const nlohmann::json* keptTextures);

// Reads the project at `path` into `out`. False with `error` (when given)
// set to the user text and `out` untouched on failure.
bool fromJson(const std::string& path, ProjectData& out, std::string* error);

// One element of "textures" (an object), paths resolved against the project.
// Throws the JSON library's type error for a key of the wrong type.
ProjectTextureRecord textureRecordFromJson(const nlohmann::json& element, const std::string& projectPath);

// The "authenticityPreview" block.
nlohmann::json retroPreviewToJson(const RetroPreviewSettings& settings);
RetroPreviewSettings retroPreviewFromJson(const nlohmann::json& block);

// The frame recipe of an "asset" object, paths resolved against the project.
FrameRecipe readFrameRecipe(const nlohmann::json& asset, const std::string& projectPath);

}  // namespace ProjectSerializer
