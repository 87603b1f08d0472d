/*
 * Turns a model file into a prepared asset in the load task, then installs it as the open
 * document. prepare loads the model and splits its material images in two: textures that get their
 * own list entries, and plain maps that only the material shows. commit unloads the current
 * document, keeps the textures whose GPU source texture exists, builds the material rows from that
 * kept list, uploads the plain maps and sets the selection and the status line. commit reads GPU
 * ids that the upload between the two calls fills in.
 */
#include "app/document/model_document.h"

#include "app/state/app_state.h"
#include "app/document/document_commit.h"
#include "app/document/material_rows.h"
#include "io/file_types.h"
#include "io/safe_file.h"
#include "models/anim_rig.h"
#include "models/model_asset.h"
#include "platform/text.h"
#include "platform/trace_log.h"

namespace ModelDocument {

std::string textureName(const std::string& materialName, MapSlot mapType, bool isGltf) {
    return materialName + " - " + MapSlots::name(mapType, isGltf);
}

std::unique_ptr<PreparedAsset> prepare(const std::string& path, const std::atomic<bool>* cancel,
                                       std::atomic<float>* progress) {
    auto asset = std::make_unique<PreparedAsset>();
    asset->path = path;
    asset->isImage = false;
    ModelAsset::LoadedModel loaded = ModelAsset::loadModelForDocument(path, cancel, progress);
    // On a load error the asset carries the error and no model, so commit refuses it with the
    // damaged-model message.
    if (!loaded.error.empty()) {
        asset->error = loaded.error;
        return asset;
    }
    // The images come RGBA8 already (extractMaterialImages), as the GPU takes them.
    for (ModelAsset::MaterialImage& image : loaded.images) {
        // Images without pixel data are dropped here, before they become entries or plain maps.
        if (!image.image.image.data) continue;
        // A plain image becomes no list entry; uploadPlainMaps gives it to the material's map at
        // commit time.
        if (image.plain) {
            asset->plainMaps.push_back({image.material, image.slot, std::move(image.image)});
            continue;
        }
        auto entry = std::make_unique<TextureEntry>();
        entry->name = std::move(image.name);
        entry->materialIndex = image.material;
        entry->mapType = image.slot;
        SharedImage shared;
        // The pixels move into one shared owner; SharedImage holds the pixel view together with
        // that owner, which keeps them alive.
        auto owner = std::make_shared<OwnedImage>(std::move(image.image));
        shared.image = owner->image;
        shared.owner = owner;
        TextureRecords::replaceSource(*entry, shared, nullptr);
        // textureMaps and textures are pushed together, so entry i came from the (material, slot)
        // pair at position i.
        asset->textureMaps.emplace_back(image.material, image.slot);
        asset->textures.push_back(std::move(entry));
    }
    asset->model = std::make_shared<Models::Model>(std::move(loaded.model));
    asset->importInfo = std::move(loaded.importInfo);
    return asset;
}

std::vector<MaterialRow> buildMaterialRows(const Models::Model& model, const Models::ModelImportInfo& info,
                                           const std::vector<std::unique_ptr<TextureEntry>>& textures) {
    std::vector<MaterialRow> rows;
    for (size_t m = 0; m < model.materials.size(); ++m) {
        MaterialRow row;
        row.name = ModelAsset::materialName(info, int(m));
        row.materialIndex = int32_t(m);
        // Texture indices are positions in the given list, so rows must be rebuilt whenever that
        // list changes; commit builds them only after the skipped textures are gone.
        for (size_t t = 0; t < textures.size(); ++t)
            if (textures[t] && textures[t]->materialIndex == int32_t(m)) row.textureIndices.push_back(int32_t(t));
        // The loop stops at the shorter of meshMaterial and meshes, so a material counts as used
        // only through a mesh that exists.
        for (size_t mesh = 0; mesh < model.meshMaterial.size() && mesh < model.meshes.size(); ++mesh)
            row.used = row.used || model.meshMaterial[mesh] == int(m);
        rows.push_back(std::move(row));
    }
    return rows;
}

namespace {

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    // Example: {"a.png", "b.png"} gives "a.png, b.png"; an empty list gives "".
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

// Each plain map's image becomes a GPU texture the model's material shows,
// under an id of its own; the document owns it (extraMapTextures). One the
// card refuses shows nothing.
void uploadPlainMaps(PreparedAsset& asset, AppState& state) {
    for (PreparedAsset::PlainMap& plain : asset.plainMaps) {
        const Image& image = plain.image.image;
        Texture2D texture;
        if (image.width > 0 && image.height > 0 && state.services.gpu.allocate(image.width, image.height, texture))
            state.services.gpu.uploadRows(texture, image, 0, image.height);
        else TraceLog::warning("IMAGE: Data is not valid to load texture");
        // The CPU pixels are released whether or not the upload worked; from here on only the GPU
        // texture holds the image.
        plain.image = OwnedImage{};
        if (texture.id == 0) continue;
        const TextureId id = TextureRecords::newTextureId();
        // The GPU texture is filed under a fresh id in the services' texture table, and the id is
        // recorded in extraMapTextures for the document.
        GpuTextures::pairOf(state.services.gpuTextures, id).result = texture;
        state.document.extraMapTextures.push_back(id);
        // The material link is set only for a valid material index and a known slot; otherwise the
        // texture stays registered but nothing shows it.
        if (plain.material >= 0 && size_t(plain.material) < state.document.model->materials.size() &&
            MapSlots::known(plain.slot))
            state.document.model->materials[size_t(plain.material)].maps[plain.slot].texture = id;
    }
    asset.plainMaps.clear();
}

}  // namespace

bool commit(std::string& error, PreparedAsset& asset, AppState& state) {
    if (!asset.model) {
        error = formatText("%s is damaged or not a supported model.", displayName(asset.path).c_str());
        return false;
    }
    // The unload comes after the no-model check, so an asset without a model leaves the open
    // document as it was.
    unloadCurrentAsset(state);
    for (std::unique_ptr<TextureEntry>& texture : asset.textures) {
        // One whose GPU textures could not be made was logged by the upload;
        // the model opens without it rather than list a texture nothing shows.
        if (!texture || GpuTextures::sourceId(state.services.gpuTextures, texture->id) == 0) continue;
        // The automatic pixel size is set while the entry is still the asset's, before it joins
        // the document's list.
        applyAutoPixelSize(state.document, *texture);
        state.document.textures.push_back(std::move(texture));
    }
    // The loop left moved-from pointers behind; clearing them and the done count leaves the asset
    // holding no textures.
    asset.textures.clear();
    asset.texturesDone = 0;
    state.document.model = std::move(asset.model);
    state.document.modelInfo = std::move(asset.importInfo);
    state.document.modelIsGltf = state.document.modelInfo.fromGltf;
    // glTF's second map holds metalness; the other formats' holds specular.
    state.document.metallicWorkflow = state.document.modelInfo.fromGltf;
    state.document.materialRows =
        buildMaterialRows(*state.document.model, state.document.modelInfo, state.document.textures);
    // Must follow the model's installation, because uploadPlainMaps writes into
    // state.document.model's materials.
    uploadPlainMaps(asset, state);
    state.document.modelLoaded = true;
    state.document.isImage = false;
    state.document.name = documentNameOf(asset.path);
    state.document.filePath = asset.path;
    // The first kept texture becomes active, with the palette and material row following it; with
    // no textures, activeTexture is -1 and the palette and material indices are left as they were.
    state.document.activeTexture = state.document.textures.empty() ? -1 : 0;
    if (state.document.activeTexture >= 0) {
        state.activePaletteIndex = state.document.textures[0]->edit.paletteIndex;
        state.document.activeMaterialIndex = state.document.textures[0]->materialIndex;
    }
    state.requests.focusWindowRequest = "3D###3D";
    // The note is set first; the missing-texture list, or failing that the rig message, is set
    // after it.
    if (!asset.note.empty()) setStatus(state.status, asset.note, StatusKind::Warning);
    if (!state.document.modelInfo.missingTextures.empty())
        setStatus(state.status,
                  formatText("Textures that could not be loaded: %s",
                             joined(state.document.modelInfo.missingTextures).c_str()),
                  StatusKind::Warning);
    else if (state.document.modelInfo.rig && !state.document.modelInfo.rig->message.empty())
        setStatus(state.status, state.document.modelInfo.rig->message, StatusKind::Warning);
    return true;
}

int64_t triangleCount(const Document& document) {
    if (!document.model) return 0;
    int64_t total = 0;
    // Per-mesh counts are summed in 64 bits.
    for (const Models::Mesh& mesh : document.model->meshes) total += mesh.triangleCount;
    return total;
}

}  // namespace ModelDocument
