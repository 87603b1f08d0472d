/*
 * Applies a saved source edit to a texture's still image and mask, and loads a mask file fitted to
 * the source's size. Both build their new pixels in OwnedImage buffers and check them first. Only
 * then do the pixels pass into the texture's SharedImage fields, so a failed step leaves the
 * texture, or an empty mask, as the header describes.
 */
#include "doc/texture_image_edits.h"

#include "core/image_resize.h"
#include "core/source_transforms.h"
#include "platform/owned_image.h"

namespace {

// Within the image limits and RGBA8 once converted.
bool becomesValidRgba8(Image& image) {
    // Null data and sizes outside ImageLimits are refused before any conversion. ensureRgba8 may
    // change the image in place, which is why the image is taken by non-const reference.
    if (!image.data || !ImageLimits::fits(image.width, image.height)) return false;
    ensureRgba8(image);
    return isValidRgba8(image);
}

}  // namespace

bool applyTransformToTexture(TextureEntry& texture, const SourceEdit& edit) {
    const bool animated = texture.frames && !texture.frames->empty();
    if (animated || !isValidRgba8(texture.source.image)) return false;
    OwnedImage source(applyTransform(texture.source.image, edit));
    if (source.empty()) return false;
    OwnedImage mask;
    // A mask that is not valid RGBA8 is not transformed; `mask` stays empty and the texture keeps
    // its old mask.
    if (isValidRgba8(texture.mask.image)) mask = applyTransform(texture.mask.image, edit);
    // The source is checked after both transforms but before any write, so a refusal here changes
    // nothing on the texture.
    if (!becomesValidRgba8(source.image)) return false;

    Image sourcePixels = source.release();
    // release() hands the buffer over, and shareImagePixels then gives texture.source its pixels.
    shareImagePixels(texture.source, sourcePixels);
    texture.source.durationMs = -1;
    texture.sourceTransparency = SourceTransparency::Unknown;
    if (!mask.empty()) {
        Image maskPixels = mask.release();
        // adoptImage frees a mask that did not come out valid.
        if (adoptImage(texture.mask, maskPixels)) {
            texture.mask.durationMs = -1;
            ++texture.maskGeneration;
        }
    }
    texture.sourceEdits.push_back(edit);
    // This is the same result reset that replaceSource and addSourceEdit do. The source is shown
    // until processing runs, and no stale cell grid remains.
    texture.processed.image = texture.source;
    texture.processed.image.durationMs = -1;
    resetSharedImage(texture.processed.cells);
    texture.processed.xEdges.clear();
    texture.processed.yEdges.clear();
    texture.processed.cellMask.clear();
    texture.imageChanged = true;
    TextureRecords::queueProcessing(texture);
    return true;
}

bool loadMaskImage(const TextureEntry& texture, const std::string& path, SharedImage& mask) {
    resetSharedImage(mask);
    if (!loadSharedImage(mask, path)) return false;
    mask.durationMs = -1;
    const Image& source = texture.source.image;
    // With no valid source to size against, the mask keeps the file's own size.
    if (!isValidRgba8(source)) return true;
    if (mask.image.width == source.width && mask.image.height == source.height) return true;
    OwnedImage stretched(nearestResizedCopy(mask.image, source.width, source.height));
    // On failure the mask is reset, so the caller gets an empty mask along with the false return.
    if (stretched.empty() || !becomesValidRgba8(stretched.image)) {
        resetSharedImage(mask);
        return false;
    }
    Image pixels = stretched.release();
    shareImagePixels(mask, pixels);
    mask.durationMs = -1;
    return true;
}
