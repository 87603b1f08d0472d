/*
 * Bakes an open model's material colours into one palette texture per material, and undoes that
 * bake. bake gets the textures and the saved pre-bake state from bakeModel and builds a
 * TextureEntry with GPU textures for each. Only after every entry exists does it link them to
 * their materials and rows. restore reverses this from document.bakeSaved. Both replace the model
 * object afterwards, so that GPU mesh copies keyed by identity are made again.
 */
#include "app/document/color_bake_document.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/state/app_services.h"
#include "doc/document.h"
#include "core/image_records.h"
#include "models/color_bake.h"

namespace ColorBake {

namespace {

// Names are indexed by material; a row whose index is out of range is ignored, and a material
// without a row gets an empty name.
std::vector<std::string> rowNames(const Document& document, size_t materials) {
    std::vector<std::string> names(materials);
    for (const MaterialRow& row : document.materialRows)
        if (row.materialIndex >= 0 && size_t(row.materialIndex) < materials) names[size_t(row.materialIndex)] = row.name;
    return names;
}

void releaseGpu(AppServices& services, const TextureEntry& entry) {
    GpuTextures::release(services.gpuTextures, entry.id, services.gpu);
}

// One entry for one material's palette image; null when the image cannot
// be copied or its GPU textures cannot be made (then none is left behind).
std::unique_ptr<TextureEntry> makeEntry(AppServices& services, const BakedTexture& baked) {
    auto entry = std::make_unique<TextureEntry>();
    entry->name = baked.name;
    entry->materialIndex = baked.material;
    entry->mapType = MapSlot::Albedo;
    // Wraps the baked RGBA8 pixels as an Image view for copyToSharedImage.
    Image view{const_cast<uint8_t*>(baked.pixels.data()), baked.width, baked.height, 1, PixelFormat::Rgba8};
    SharedImage image;
    if (!copyToSharedImage(image, view)) return nullptr;
    TextureRecords::replaceSource(*entry, image, nullptr);
    // Without an upload callback the entry gets no GPU textures but is still returned.
    if (services.gpu.upload) {
        GpuTexturePair& gpu = GpuTextures::pairOf(services.gpuTextures, entry->id);
        if (!services.gpu.upload(entry->source.image, gpu.source) ||
            !services.gpu.upload(entry->processed.image.image, gpu.result)) {
            // Releasing on either failure also frees a source texture that was already uploaded.
            releaseGpu(services, *entry);
            return nullptr;
        }
    }
    // Both the edit's pixel size and the automatic value are set to 1 before processing is queued.
    entry->textureGeneration = 1;
    entry->edit.settings.pixelSize = 1;
    entry->autoPixelSize = 1;
    TextureRecords::queueProcessing(*entry);
    return entry;
}

// A new object with the same content, so GPU copies keyed by identity are
// made again.
void renewModel(Document& document) {
    document.model = std::make_shared<Models::Model>(std::move(*document.model));
}

}  // namespace

bool bakeable(const Document& document) {
    return document.modelLoaded && !document.isImage && document.model && !document.model->meshes.empty() &&
           !document.model->materials.empty();
}

bool bake(Document& document, int32_t& activePaletteIndex, AppServices& services) {
    // Refusing when textures exist or a bake is already saved keeps one bake from being stacked on
    // another.
    if (!bakeable(document) || !document.textures.empty() || document.bakeSaved) return false;
    Models::Model& model = *document.model;
    BakeResult result = bakeModel(model, rowNames(document, model.materials.size()), document.modelInfo.fromGltf);
    // An empty saved state means there is nothing to bake, and the model is left as it was.
    if (!result.saved) return false;

    std::vector<std::unique_ptr<TextureEntry>> made;
    for (const BakedTexture& baked : result.textures) {
        std::unique_ptr<TextureEntry> entry = makeEntry(services, baked);
        if (!entry) {
            // On any failure the entries made so far give back their GPU textures and the model is
            // restored from the saved state, so the document is unchanged.
            for (std::unique_ptr<TextureEntry>& done : made) releaseGpu(services, *done);
            restoreModel(model, result.saved);
            return false;
        }
        made.push_back(std::move(entry));
    }

    // document.textures is empty at this point, so each entry's row index is its position in the
    // baked list, starting at 0.
    for (std::unique_ptr<TextureEntry>& entry : made) {
        const int32_t material = entry->materialIndex;
        model.materials[size_t(material)].maps[MapSlot::Albedo].texture = entry->id;
        const int32_t index = int32_t(document.textures.size());
        for (MaterialRow& row : document.materialRows)
            if (row.materialIndex == material) row.textureIndices.push_back(index);
        document.textures.push_back(std::move(entry));
    }
    document.bakeSaved = std::move(result.saved);
    renewModel(document);
    document.activeTexture = 0;
    // The selection moves to the first baked texture, along with its material and palette.
    document.activeMaterialIndex = document.textures[0]->materialIndex;
    activePaletteIndex = document.textures[0]->edit.paletteIndex;
    return true;
}

void restore(Document& document, int32_t& activePaletteIndex, AppServices& services) {
    if (!document.bakeSaved) return;
    std::vector<TextureId> freed;
    // Every id is collected before release, so that any material map still naming one can be
    // cleared below.
    for (std::unique_ptr<TextureEntry>& entry : document.textures) {
        if (!entry) continue;
        freed.push_back(entry->id);
        releaseGpu(services, *entry);
    }
    if (document.model) {
        restoreModel(*document.model, document.bakeSaved);
        // A texture added on another map after the bake goes with the baked
        // ones; its map must not keep naming the freed texture.
        for (Models::Material& material : document.model->materials)
            for (Models::MaterialMap& map : material.maps)
                if (map.texture != 0 && std::find(freed.begin(), freed.end(), map.texture) != freed.end())
                    map.texture = 0;
        renewModel(document);
    }
    // The row index lists are cleared together with the texture list they point into.
    document.bakeSaved.reset();
    document.textures.clear();
    for (MaterialRow& row : document.materialRows) row.textureIndices.clear();
    document.activeTexture = -1;
    document.activeMaterialIndex = -1;
    activePaletteIndex = -1;
    // Raising the generation marks the document as changed.
    ++document.generation;
}

}  // namespace ColorBake
