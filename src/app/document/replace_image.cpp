/*
 * Puts an image from a file into one material map slot of a loaded model. Choosing a file starts a
 * std::async read stored in the single process-wide ReplacementPick, together with the slot and
 * the document generation at that moment. pollReplacementImage, called each frame, takes the
 * result without blocking. When the generation still matches, it hands the result to
 * replaceMaterialImage, which records undo and updates the selection and status line.
 * addMaterialMapTexture makes the document change itself.
 */
#include "app/document/replace_image.h"

#include <chrono>

#include "app/state/app_services.h"
#include "app/state/status_prompts.h"
#include "app/document/document_commit.h"
#include "app/document/image_edits.h"
#include "app/document/model_document.h"
#include "app/document/undo_commands.h"
#include "doc/document.h"
#include "io/file_types.h"
#include "io/safe_file.h"
#include "models/model_asset.h"
#include "platform/image_limits.h"
#include "platform/text.h"

namespace ReplaceImage {

ReplacementPick& pick() {
    // Function-local static: one pick for the whole process, created on first use.
    static ReplacementPick thePick;
    return thePick;
}

// The future stays valid from startRead until pollReplacementImage calls get, whether the result
// is then used or dropped.
bool pending() { return pick().future.valid(); }

bool menuItemShown(const Document& document) {
    // The range and null checks guard the index before the entry is read.
    return document.modelLoaded && document.activeTexture >= 0 &&
           size_t(document.activeTexture) < document.textures.size() &&
           document.textures[size_t(document.activeTexture)];
}

bool menuItemEnabled(const Document& document) {
    return menuItemShown(document) && !pending() &&
           document.textures[size_t(document.activeTexture)]->materialIndex >= 0;
}

void chooseReplacementImage(Document& document, const AppServices& services, int32_t material, MapSlot slot) {
    if (pending() || !services.openFileDialog) return;
    const std::string path = services.openFileDialog(
        tr("Choose Image"), {"*.png", "*.jpg", "*.jpeg", "*.bmp", "*.tga"}, tr("Image Files"), false);
    // An empty path means the dialog was cancelled, so no read starts.
    if (path.empty()) return;
    startRead(document, material, slot, path);
}

void startRead(Document& document, int32_t material, MapSlot slot, const std::string& path) {
    if (pending()) return;
    ReplacementPick& p = pick();
    p.path = path;
    p.material = material;
    p.slot = slot;
    // Recorded so that pollReplacementImage drops a result arriving after the document's
    // generation has changed.
    p.generation = document.generation;
    p.future = std::async(std::launch::async, loadReplacementImage, path);
}

std::shared_ptr<TextureData> loadReplacementImage(const std::string& path) {
    auto data = std::make_shared<TextureData>();
    // Null when the file cannot be read or the image is not valid RGBA8; pollReplacementImage
    // reports that as an error.
    if (!loadSharedImage(data->image, path) || !isValidRgba8(data->image.image)) return nullptr;
    return data;
}

void pollReplacementImage(TextureEditRefs refs, AppServices& services) {
    ReplacementPick& p = pick();
    if (!p.future.valid()) return;
    // A zero wait only tests readiness, so a running read never blocks the frame.
    if (p.future.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    // get empties the future, so pending is false from here on and a new read may start.
    const std::shared_ptr<TextureData> data = p.future.get();
    // A stale result is dropped with no status message.
    if (p.generation != refs.document.generation) return;
    if (data) {
        replaceMaterialImage(refs, services, p.material, p.slot, data->image, p.path);
        return;
    }
    setStatus(
        refs.status,
        formatText("Could not open %s. Choose a PNG, JPG, BMP or TGA file.", sanitizeUtf8(displayName(p.path)).c_str()),
        StatusKind::Error);
}

namespace {

int32_t feedingTexture(const Document& document, int32_t material, MapSlot slot) {
    // Scans from the end, so when several entries match the slot, the last one wins.
    for (size_t i = document.textures.size(); i-- > 0;) {
        const TextureEntry* entry = document.textures[i].get();
        if (entry && entry->materialIndex == material && entry->mapType == slot) return int32_t(i);
    }
    return -1;
}

}  // namespace

int32_t addMaterialMapTexture(Document& document, AppServices& services, int32_t material, MapSlot slot,
                              const SharedImage& image, const std::string& path) {
    if (!document.model || !document.modelLoaded || !MapSlots::known(slot) || slot == MapSlot::Unnamed ||
        !isValidRgba8(image.image))
        return -1;
    if (material < 0 || size_t(material) >= document.model->materials.size()) return -1;
    const int32_t existing = feedingTexture(document, material, slot);
    // The slot already has a texture: only its source image and assigned path change, and its
    // settings stay.
    if (existing >= 0) {
        setTextureImage(document, services, existing, nullptr, image);
        document.textures[size_t(existing)]->assignedPath = path;
        return existing;
    }
    auto entry = std::make_unique<TextureEntry>();
    entry->name = ModelDocument::textureName(ModelAsset::materialName(document.modelInfo, material), slot,
                                             document.modelIsGltf);
    entry->materialIndex = material;
    entry->mapType = slot;
    entry->assignedPath = path;
    TextureRecords::replaceSource(*entry, image, nullptr);
    entry->imageChanged = true;
    // The new entry gets its automatic pixel size before it joins the document.
    applyAutoPixelSize(document, *entry);
    document.textures.push_back(std::move(entry));
    // The new entry's index is, for example, 4 when four textures were there before; it is added
    // to every material row of that material.
    const int32_t index = int32_t(document.textures.size()) - 1;
    for (MaterialRow& row : document.materialRows)
        if (row.materialIndex == material) row.textureIndices.push_back(index);
    markTextureChanged(document, *document.textures.back());
    return index;
}

void replaceMaterialImage(TextureEditRefs refs, AppServices& services, int32_t material, MapSlot slot,
                          const SharedImage& image, const std::string& path) {
    Document& document = refs.document;
    const std::string name = sanitizeUtf8(displayName(path));
    const int32_t before = feedingTexture(document, material, slot);
    EditSnapshot snapshot;
    // The snapshot must be taken before addMaterialMapTexture changes the entry, so undo can
    // restore the earlier state.
    if (before >= 0) snapshot = makeEditSnapshot(*document.textures[size_t(before)]);
    const int32_t index = addMaterialMapTexture(document, services, material, slot, image, path);
    if (index < 0) {
        setStatus(refs.status, formatText("Could not use %s on this material.", name.c_str()), StatusKind::Error);
        return;
    }
    // Undo is recorded only for a replacement; a newly made texture gets no undo step here.
    if (before >= 0) recordImageReplacement(document, refs.history, index, std::move(snapshot), "Replace Image");
    document.activeTexture = index;
    // Keeps the palette selection in step with the newly active texture.
    refs.activePaletteIndex = document.textures[size_t(index)]->edit.paletteIndex;
    refreshDirtyFlag(document, services);
    setStatus(refs.status, formatText("Assigned %s. Save the project to keep it.", name.c_str()), StatusKind::Info);
}

}  // namespace ReplaceImage
