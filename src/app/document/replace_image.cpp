#include "app/replace_image.h"

#include <chrono>

#include "app/document_commit.h"
#include "app/image_edits.h"
#include "app/model_document.h"
#include "app/undo_commands.h"
#include "io/file_types.h"
#include "io/safe_file.h"
#include "models/model_asset.h"
#include "platform/image_limits.h"
#include "platform/text.h"

namespace ReplaceImage {

ReplacementPick& pick() {
    static ReplacementPick thePick;
    return thePick;
}

bool pending() { return pick().future.valid(); }

bool menuItemShown(const AppState& state) {
    return state.modelLoaded && state.activeTexture >= 0 && size_t(state.activeTexture) < state.textures.size() &&
           state.textures[size_t(state.activeTexture)];
}

bool menuItemEnabled(const AppState& state) {
    return menuItemShown(state) && !pending() && state.textures[size_t(state.activeTexture)]->materialIndex >= 0;
}

void chooseReplacementImage(AppState& state, int32_t material, MapSlot slot) {
    if (pending() || !state.openFileDialog) return;
    const std::string path = state.openFileDialog(tr("Choose Image"), {"*.png", "*.jpg", "*.jpeg", "*.bmp", "*.tga"},
                                                  tr("Image Files"), false);
    if (path.empty()) return;
    startRead(state, material, slot, path);
}

void startRead(AppState& state, int32_t material, MapSlot slot, const std::string& path) {
    if (pending()) return;
    ReplacementPick& p = pick();
    p.path = path;
    p.material = material;
    p.slot = slot;
    p.generation = state.generation;
    p.future = std::async(std::launch::async, loadReplacementImage, path);
}

std::shared_ptr<TextureData> loadReplacementImage(const std::string& path) {
    auto data = std::make_shared<TextureData>();
    if (!loadSharedImage(data->image, path) || !isValidRgba8(data->image.image)) return nullptr;
    return data;
}

void pollReplacementImage(AppState& state, UndoHistory& history) {
    ReplacementPick& p = pick();
    if (!p.future.valid()) return;
    if (p.future.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    const std::shared_ptr<TextureData> data = p.future.get();
    if (p.generation != state.generation) return;
    if (data) {
        replaceMaterialImage(state, history, p.material, p.slot, data->image, p.path);
        return;
    }
    setStatus(state,
              formatText("Could not open %s. Choose a PNG, JPG, BMP or TGA file.",
                         sanitizeUtf8(displayName(p.path)).c_str()),
              StatusKind::Error);
}

namespace {

int32_t feedingTexture(const AppState& state, int32_t material, MapSlot slot) {
    for (size_t i = state.textures.size(); i-- > 0;) {
        const TextureEntry* entry = state.textures[i].get();
        if (entry && entry->materialIndex == material && entry->mapType == slot) return int32_t(i);
    }
    return -1;
}

}  // namespace

int32_t addMaterialMapTexture(AppState& state, int32_t material, MapSlot slot, const SharedImage& image,
                              const std::string& path) {
    if (!state.model || !state.modelLoaded || !MapSlots::known(slot) || slot == MapSlot::Unnamed ||
        !isValidRgba8(image.image))
        return -1;
    if (material < 0 || size_t(material) >= state.model->materials.size()) return -1;
    const int32_t existing = feedingTexture(state, material, slot);
    if (existing >= 0) {
        setTextureImage(state, existing, nullptr, image);
        state.textures[size_t(existing)]->assignedPath = path;
        return existing;
    }
    auto entry = std::make_unique<TextureEntry>();
    entry->name = ModelDocument::textureName(ModelAsset::materialName(state.modelInfo, material), slot,
                                             state.modelIsGltf);
    entry->materialIndex = material;
    entry->mapType = slot;
    entry->assignedPath = path;
    TextureRecords::replaceSource(*entry, image, nullptr);
    entry->imageChanged = true;
    applyAutoPixelSize(state, *entry);
    state.textures.push_back(std::move(entry));
    const int32_t index = int32_t(state.textures.size()) - 1;
    for (MaterialRow& row : state.materialRows)
        if (row.materialIndex == material) row.textureIndices.push_back(index);
    state.dirty = true;
    return index;
}

void replaceMaterialImage(AppState& state, UndoHistory& history, int32_t material, MapSlot slot,
                          const SharedImage& image, const std::string& path) {
    const std::string name = sanitizeUtf8(displayName(path));
    const int32_t before = feedingTexture(state, material, slot);
    EditSnapshot snapshot;
    if (before >= 0) snapshot = makeEditSnapshot(*state.textures[size_t(before)]);
    const int32_t index = addMaterialMapTexture(state, material, slot, image, path);
    if (index < 0) {
        setStatus(state, formatText("Could not use %s on this material.", name.c_str()), StatusKind::Error);
        return;
    }
    if (before >= 0) recordImageReplacement(state, history, index, std::move(snapshot), "Replace Image");
    state.activeTexture = index;
    state.activePaletteIndex = state.textures[size_t(index)]->paletteIndex;
    refreshDirtyFlag(state);
    setStatus(state, formatText("Assigned %s. Save the project to keep it.", name.c_str()), StatusKind::Info);
}

}  // namespace ReplaceImage
