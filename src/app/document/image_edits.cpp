/*
 * Replaces or edits a texture's source image in the open document while keeping its GPU copies,
 * automatic pixel size and undo history in step. Whole replacements go through setTextureImage,
 * and undo-aware callers wrap it between a snapshot and recordImageReplacement. applyImageEdit
 * checks the edit, uploads the new image, and only then changes the texture and records one undo
 * step. Mask changes go through applyToTexturesWithUndo. uploadChangedImages uploads textures
 * flagged imageChanged and rebinds their material maps.
 */
#include "app/document/image_edits.h"

#include <algorithm>

#include "app/state/app_services.h"
#include "app/state/status_prompts.h"
#include "doc/document.h"
#include "app/document/settings_operations.h"
#include "app/document/undo_commands.h"
#include "core/auto_pixel_size.h"
#include "doc/texture_image_edits.h"
#include "gpu/texture_upload.h"
#include "gpu/window.h"
#include "io/file_types.h"
#include "platform/text.h"

namespace {

// Within the image limits and RGBA8 once converted; the size is checked
// before any conversion touches the pixels.
bool becomesValidRgba8(Image& image) {
    // Rejecting the size first means an oversized image is never converted.
    if (!image.data || !ImageLimits::fits(image.width, image.height)) return false;
    ensureRgba8(image);
    return isValidRgba8(image);
}

bool refuseEdit(StatusLine& status, const char* message) {
    setStatus(status, tr(message), StatusKind::Error);
    return false;
}

// One step of one record labelled `label`. Nothing between the group's ends
// can change a document-wide setting, so the step holds none.
void recordLabelledEdit(UndoHistory& history, const std::string& label, EditRecord&& record) {
    // Empty settings snapshots at both ends, since the step changes no document-wide setting.
    beginUndoGroup(history, label, DocumentSettingsSnapshot{});
    recordEdit(history, std::move(record));
    endUndoGroup(history, DocumentSettingsSnapshot{});
}

}  // namespace

void setTextureImage(Document& document, AppServices& services, int index, SharedFrameList frames, SharedImage image) {
    TextureEntry* texture = textureEntryAt(document, index);
    if (!texture) return;
    TextureRecords::replaceSource(*texture, image, std::move(frames));
    if (Window::isOpen()) {
        GpuTexturePair& gpu = GpuTextures::pairOf(services.gpuTextures, texture->id);
        // Only GPU textures that already exist (id not 0) are refreshed; none is created here.
        if (gpu.source.id != 0) uploadTexture(texture->source.image, gpu.source);
        if (gpu.result.id != 0) uploadTexture(texture->processed.image.image, gpu.result);
    }
    const int automatic = autoPixelSize(std::max(texture->source.image.width, texture->source.image.height));
    // The pixel size follows the automatic one until the user picks another.
    if (texture->autoPixelSize == texture->edit.settings.pixelSize) texture->edit.settings.pixelSize = automatic;
    texture->autoPixelSize = automatic;
    ++document.generation;
    texture->processing = false;
    markTextureChanged(document, *texture);
}

void replaceTextureFramesWithUndo(Document& document, AppServices& services, UndoHistory& history, int index,
                                  SharedFrameList frames, SharedImage image, const std::string& label) {
    const TextureEntry* texture = textureEntryAt(document, index);
    if (!texture) return;
    // The snapshot must be taken before the replacement so that undo can restore the old image.
    EditSnapshot before = makeEditSnapshot(*texture);
    setTextureImage(document, services, index, std::move(frames), std::move(image));
    recordImageReplacement(document, history, index, std::move(before), label);
}

void recordImageReplacement(Document& document, UndoHistory& history, int index, EditSnapshot before,
                            const std::string& label) {
    const TextureEntry* texture = textureEntryAt(document, index);
    if (!texture) return;
    recordLabelledEdit(history, label, EditRecord{index, std::move(before), makeEditSnapshot(*texture)});
    trimUndoMemory(history);
}

bool applyImageEdit(Document& document, AppServices& services, StatusLine& status, UndoHistory& history,
                    ImageEditResult result) {
    const int index = result.index;
    OwnedImage& image = result.image;
    OwnedImage& mask = result.mask;
    TextureEntry* texture = textureEntryAt(document, index);
    // Each refusal returns before anything is changed, and the reason goes to the status line.
    if (!texture) return refuseEdit(status, "That texture is gone. Nothing changed.");
    if (image.empty()) return refuseEdit(status, "Could not make the new image. Nothing changed.");
    if (texture->frames && !texture->frames->empty())
        return refuseEdit(status, "This edits one image, and this texture has frames. Nothing changed.");
    if (texture->sourceEdits.size() >= size_t(maxSourceEdits))
        return refuseEdit(status, "This image has too many edits. Export it and open the result to go on.");
    if (!becomesValidRgba8(image.image))
        return refuseEdit(status, "The new image is over the size limit. Nothing changed.");
    // Uploading before the texture is touched lets a GPU failure refuse the edit with the document
    // unchanged.
    if (Window::isOpen() &&
        !uploadTexture(image.image, GpuTextures::pairOf(services.gpuTextures, texture->id).source))
        return refuseEdit(status, "The graphics card could not hold the new image. Nothing changed.");

    SharedImage newMask;
    // A mask that is empty or fails the checks is dropped, and the edit goes ahead without one.
    if (!mask.empty() && becomesValidRgba8(mask.image)) {
        Image pixels = mask.release();
        shareImagePixels(newMask, pixels);
    }
    mask.reset();

    EditSnapshot before = makeEditSnapshot(*texture);
    SharedImage newSource;
    Image pixels = image.release();
    shareImagePixels(newSource, pixels);
    TextureRecords::addSourceEdit(*texture, result.edit, newSource, newMask.owner ? &newMask : nullptr);
    uploadChangedImages(document, services);

    recordLabelledEdit(history, result.label, EditRecord{index, std::move(before), makeEditSnapshot(*texture)});
    markTextureChanged(document, *texture);
    // trimUndoMemory returns true when it dropped steps, and the success is then reported as a
    // warning.
    if (trimUndoMemory(history))
        setStatus(status, tr("Done. The oldest undo steps were dropped to save memory."), StatusKind::Warning);
    return true;
}

bool setMaskFromFile(TextureEditRefs refs, int index, int generation, const std::string& path) {
    // A generation that differs means another document was opened after the mask was requested, so
    // the result is ignored.
    if (path.empty() || generation != refs.document.generation) return false;
    const TextureEntry* texture = textureEntryAt(refs.document, index);
    if (!texture) return false;
    SharedImage mask;
    if (!loadMaskImage(*texture, path, mask)) {
        setStatus(refs.status, formatText("Could not load mask: %s", displayName(path).c_str()), StatusKind::Error);
        return false;
    }
    return applyToTexturesWithUndo(refs.document, refs.activePaletteIndex, &refs.history, {index},
                                   [&](TextureEntry& t) {
                                       t.mask = mask;
                                       t.maskPath = path;
                                       // Records how many source edits existed when the mask was
                                       // set.
                                       t.maskEditBase = int32_t(t.sourceEdits.size());
                                       ++t.maskGeneration;
                                   });
}

bool clearTextureMask(Document& document, int32_t& activePaletteIndex, UndoHistory* history,
                      const std::vector<int>& indices) {
    return applyToTexturesWithUndo(document, activePaletteIndex, history, indices, [](TextureEntry& t) {
        resetSharedImage(t.mask);
        t.maskPath.clear();
        t.maskEditBase = 0;
        ++t.maskGeneration;
    });
}

void uploadChangedImages(Document& document, AppServices& services) {
    const bool context = Window::isOpen();
    for (const auto& entry : document.textures) {
        if (!entry || !entry->imageChanged) continue;
        TextureEntry& texture = *entry;
        // The flag is cleared even with no window, so a later call will not upload these changes.
        texture.imageChanged = false;
        if (!context) continue;
        GpuTexturePair& gpu = GpuTextures::pairOf(services.gpuTextures, texture.id);
        uploadTexture(texture.source.image, gpu.source);
        uploadTexture(texture.processed.image.image, gpu.result);
        // Bumped only after an upload.
        ++texture.textureGeneration;
        const bool mapped = texture.materialIndex >= 0 && MapSlots::known(texture.mapType);
        // Rebinding happens only with a model loaded, a material index and a known map slot.
        if (document.modelLoaded && mapped && services.modelHooks.setMaterialMap)
            services.modelHooks.setMaterialMap(texture.materialIndex, texture.mapType, texture.id);
    }
}
