// What the model writers read of an open model document: the model record,
// its names, the texture list with its export file names, and the export
// settings in force. The window fills it from its document and the batch
// from the document it loaded; the writers only read it, so one record
// serves the OBJ bundle, the rebuilt glTF/GLB and the keep-source rewrite.
// Also the tests all three share: which meshes can be written, which
// texture images can be exported, and the material names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "doc/texture_entry.h"
#include "io/export_format.h"
#include "io/export_options.h"
#include "io/palette_file_kind.h"
#include "models/model.h"

namespace ModelExport {

struct Input {
    const Models::Model* model = nullptr;  // null: no model loaded
    std::string documentName;              // the open file's name without folders and extension
    std::string sourcePath;                // the open file (UTF-8); the keep-source rewrite reads it
    // The display name of each model material (the material rows), indexed
    // like the model's materials; may be shorter than the material list.
    std::vector<std::string> materialNames;
    bool fromGltf = false;  // read from glTF/GLB: colours are linear, map 1 is metalness
    // The document's texture list in order; no entry is null.
    std::vector<const TextureEntry*> textures;
    // With an export name template: one unique file name ("....png") per
    // texture of the list (TextureNaming::planTemplatedTextureFiles);
    // otherwise empty.
    std::vector<std::string> templatedFileNames;
    // With a template: the template filled in for each texture, without
    // extension (TextureNaming::expandTextureNameTemplate); otherwise empty.
    std::vector<std::string> templateStems;
    ExportSize exportSize = ExportSize::Native;
    ExportFormat exportFormat = ExportFormat::Png;  // indexed PNG; every other format writes PNG here
    PaletteFileKind exportPaletteFile = PaletteFileKind::None;  // beside OBJ-bundle textures
    EngineLayoutId exportProfile = EngineLayoutId::Custom;
};

// Pixels present, 1..16384 a side, at most 64 Mi pixels, 8-bit RGBA.
bool isExportableImage(const Image& image);

// The image a texture exports: TextureExport::exportImage when exportSize is
// 1, else the processed image at full size. May be invalid.
const Image& textureExportImage(const TextureEntry& entry, ExportSize exportSize);

// Indexed PNG for that format when it fits in 256 colours, else RGBA PNG;
// empty when the image cannot be encoded.
std::vector<uint8_t> encodeTexturePng(const Image& image, ExportFormat exportFormat);

// At least 3 vertices with positions; every position, texture coordinate,
// normal and tangent finite; with indices 1..715,827,882 triangles whose
// indices all lie below the vertex count, without them a vertex count that
// is a multiple of 3.
bool meshIsExportable(const Models::Mesh& mesh);

// A model is loaded and has meshes; every mesh with vertices or positions is
// exportable, and at least one such mesh exists.
bool modelHasExportableMesh(const Input& input);

// `count` distinct names: material i takes its display name made a safe file
// name (fallback "Material"), or "Material_i" past the known names; a name
// already given gets "_2", "_3", ... (exact comparison).
std::vector<std::string> uniqueMaterialNames(const Input& input, int count);

// The per-mesh material of mesh `meshIndex`: its table entry, 0 when the
// model has no table (or the table is shorter).
int meshMaterialIndex(const Models::Model& model, int meshIndex);

}  // namespace ModelExport
