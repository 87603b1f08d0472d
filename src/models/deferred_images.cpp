/*
 * Placeholder ids are handed out by position: the nth image kept gets firstPlaceholderId + n. take
 * reverses that by subtraction and moves the pixels out, so a second take of the same id gives an
 * empty image.
 */
#include "models/deferred_images.h"

#include <algorithm>

#include "platform/image_decode.h"

namespace Models {

TextureId DeferredImageList::add(OwnedImage image) {
    if (image.empty()) return 0;
    images.push_back(std::move(image));
    ++loaded;
    // Progress is clamped at 1 when more images arrive than the loader announced.
    if (progress && total > 0) progress->store(std::min(float(loaded) / float(total), 1.0f));
    return firstPlaceholderId + TextureId(images.size() - 1);
}

TextureId DeferredImageList::loadImage(const std::string& path) {
    if (cancelled()) return 0;
    DecodedImage decoded = decodeImageFile(path);
    return add(std::move(decoded.image));
}

OwnedImage DeferredImageList::take(TextureId placeholderId) {
    if (!isPlaceholderId(placeholderId)) return OwnedImage{};
    const size_t index = placeholderId - firstPlaceholderId;
    if (index >= images.size()) return OwnedImage{};
    return std::move(images[index]);
}

void DeferredImageList::release() { images.clear(); }

}  // namespace Models
