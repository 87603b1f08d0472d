#include "models/deferred_images.h"

#include <algorithm>

#include "platform/image_decode.h"

namespace Models {

Texture2D DeferredImageList::add(OwnedImage image) {
    if (image.empty()) return Texture2D{};
    const Image record = image.image;
    images.push_back(std::move(image));
    ++loaded;
    if (progress && total > 0) progress->store(std::min(float(loaded) / float(total), 1.0f));
    return Texture2D{firstPlaceholderId + unsigned(images.size() - 1), record.width, record.height, 1, record.format};
}

Texture2D DeferredImageList::loadImage(const std::string& path) {
    if (cancelled()) return Texture2D{};
    DecodedImage decoded = decodeImageFile(path);
    return add(std::move(decoded.image));
}

OwnedImage DeferredImageList::take(unsigned placeholderId) {
    if (!isPlaceholderId(placeholderId)) return OwnedImage{};
    const size_t index = placeholderId - firstPlaceholderId;
    if (index >= images.size()) return OwnedImage{};
    return std::move(images[index]);
}

void DeferredImageList::release() { images.clear(); }

}  // namespace Models
