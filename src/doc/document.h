// The open document: an image (one texture, or the frames of an animation)
// or a model with its material textures, what its project keeps, where it
// came from and whether it has unsaved changes. A plain record the
// application owns (AppState::document) and hands to the functions that
// read or change only the document. User-interface thread only; background
// tasks get copies.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "anim/frame_recipe.h"
#include "doc/material_row.h"
#include "doc/texture_entry.h"
#include "models/model_import_info.h"
#include "platform/texture_ref.h"

namespace Models {
struct Model;
}  // namespace Models

namespace ColorBake {
struct Saved;
}  // namespace ColorBake

struct Document {
    // What is open ------------------------------------------------------------
    std::string filePath;  // the open image or model; empty when none
    std::string name;      // its file name without folders and extension
    bool isImage = false;
    bool modelLoaded = false;
    std::vector<std::unique_ptr<TextureEntry>> textures;
    int32_t activeTexture = -1;
    int32_t activeMaterialIndex = -1;
    bool pixelSizeTouched = false;
    int32_t generation = 0;  // raised whenever results made for the old document must be dropped
    int32_t serial = 0;      // raised each time the document is unloaded

    // The model ---------------------------------------------------------------
    // The open model (material images moved into `textures`) and its import
    // facts; empty without a model.
    std::shared_ptr<Models::Model> model;
    Models::ModelImportInfo modelInfo;
    // The materials as the Textures window lists them, and whether the model
    // came from glTF/GLB (map slot 1 reads "Metallic").
    std::vector<MaterialRow> materialRows;
    bool modelIsGltf = false;
    bool metallicWorkflow = false;
    std::vector<TextureId> extraMapTextures;  // material maps shown on the model only
    // What the colour bake replaced; null when the model is not baked.
    // Dropping it frees the pre-bake meshes.
    std::shared_ptr<ColorBake::Saved> bakeSaved;
    bool colorsBaked = false;

    // The project -------------------------------------------------------------
    // The open project file; empty when none. What was read from it is kept
    // on the persist side (AppState::projectFile).
    std::string projectPath;
    // How the open animation's frames were made (sheet or numbered files), so
    // a project can make them again; empty for anything else.
    std::shared_ptr<const FrameRecipe> frameRecipe;
    bool dirty = false;  // unsaved changes
    std::string cleanSignature;
};

// What a change of a texture touches: something processing reads (settings,
// palette, mask, pixels) or only what is saved with it (recipe, export flag,
// stored slots).
enum class TextureChange : uint8_t { Processed, SavedOnly };

// The one gate for an edit of a texture: the document has unsaved changes
// and, when processing reads what changed, the texture waits for processing.
// Work that only makes a texture process again without an edit (a frame
// shown, a reload, a palette found again) is TextureRecords::queueProcessing.
void markTextureChanged(Document& document, TextureEntry& texture, TextureChange change = TextureChange::Processed);

// The texture at `index`, or null when the index is outside the list or its
// entry is empty.
TextureEntry* textureEntryAt(Document& document, int index);
const TextureEntry* textureEntryAt(const Document& document, int index);

// The active texture, as textureEntryAt.
TextureEntry* activeTextureEntry(Document& document);
const TextureEntry* activeTextureEntry(const Document& document);
