#include "app/document/color_bake_document.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/state/app_state.h"
#include "core/image_records.h"
#include "models/color_bake.h"

namespace ColorBake {

namespace {

std::vector<std::string> rowNames(const Document& document, size_t materials) {
    std::vector<std::string> names(materials);
    for (const MaterialRow& row : document.materialRows)
        if (row.materialIndex >= 0 && size_t(row.materialIndex) < materials) names[size_t(row.materialIndex)] = row.name;
    return names;
}

void releaseGpu(AppState& state, const TextureEntry& entry) {
    GpuTextures::release(state.services.gpuTextures, entry.id, state.services.gpu);
}

// One entry for one material's palette image; null when the image cannot
// be copied or its GPU textures cannot be made (then none is left behind).
std::unique_ptr<TextureEntry> makeEntry(AppState& state, const BakedTexture& baked) {
    auto entry = std::make_unique<TextureEntry>();
    entry->name = baked.name;
    entry->materialIndex = baked.material;
    entry->mapType = MapSlot::Albedo;
    Image view{const_cast<uint8_t*>(baked.pixels.data()), baked.width, baked.height, 1, PixelFormat::Rgba8};
    SharedImage image;
    if (!copyToSharedImage(image, view)) return nullptr;
    TextureRecords::replaceSource(*entry, image, nullptr);
    if (state.services.gpu.upload) {
        GpuTexturePair& gpu = GpuTextures::pairOf(state.services.gpuTextures, entry->id);
        if (!state.services.gpu.upload(entry->source.image, gpu.source) ||
            !state.services.gpu.upload(entry->processed.image.image, gpu.result)) {
            releaseGpu(state, *entry);
            return nullptr;
        }
    }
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

bool bake(AppState& state) {
    if (!bakeable(state.document) || !state.document.textures.empty() || state.document.bakeSaved) return false;
    Models::Model& model = *state.document.model;
    BakeResult result =
        bakeModel(model, rowNames(state.document, model.materials.size()), state.document.modelInfo.fromGltf);
    if (!result.saved) return false;

    std::vector<std::unique_ptr<TextureEntry>> made;
    for (const BakedTexture& baked : result.textures) {
        std::unique_ptr<TextureEntry> entry = makeEntry(state, baked);
        if (!entry) {
            for (std::unique_ptr<TextureEntry>& done : made) releaseGpu(state, *done);
            restoreModel(model, result.saved);
            return false;
        }
        made.push_back(std::move(entry));
    }

    for (std::unique_ptr<TextureEntry>& entry : made) {
        const int32_t material = entry->materialIndex;
        model.materials[size_t(material)].maps[MapSlot::Albedo].texture = entry->id;
        const int32_t index = int32_t(state.document.textures.size());
        for (MaterialRow& row : state.document.materialRows)
            if (row.materialIndex == material) row.textureIndices.push_back(index);
        state.document.textures.push_back(std::move(entry));
    }
    state.document.bakeSaved = std::move(result.saved);
    renewModel(state.document);
    state.document.activeTexture = 0;
    state.document.activeMaterialIndex = state.document.textures[0]->materialIndex;
    state.activePaletteIndex = state.document.textures[0]->edit.paletteIndex;
    return true;
}

void restore(AppState& state) {
    if (!state.document.bakeSaved) return;
    std::vector<TextureId> freed;
    for (std::unique_ptr<TextureEntry>& entry : state.document.textures) {
        if (!entry) continue;
        freed.push_back(entry->id);
        releaseGpu(state, *entry);
    }
    if (state.document.model) {
        restoreModel(*state.document.model, state.document.bakeSaved);
        // A texture added on another map after the bake goes with the baked
        // ones; its map must not keep naming the freed texture.
        for (Models::Material& material : state.document.model->materials)
            for (Models::MaterialMap& map : material.maps)
                if (map.texture != 0 && std::find(freed.begin(), freed.end(), map.texture) != freed.end())
                    map.texture = 0;
        renewModel(state.document);
    }
    state.document.bakeSaved.reset();
    state.document.textures.clear();
    for (MaterialRow& row : state.document.materialRows) row.textureIndices.clear();
    state.document.activeTexture = -1;
    state.document.activeMaterialIndex = -1;
    state.activePaletteIndex = -1;
    ++state.document.generation;
}

}  // namespace ColorBake
