/*
 * Helpers over Document. An edit always marks the document dirty and queues the texture for
 * processing only for processed changes. Index lookups return null outside the texture list, so an
 * activeTexture of -1 gives null.
 */
#include "doc/document.h"

#include <utility>

void markTextureChanged(Document& document, TextureEntry& texture, TextureChange change) {
    document.dirty = true;
    if (change == TextureChange::Processed) TextureRecords::queueProcessing(texture);
}

const TextureEntry* textureEntryAt(const Document& document, int index) {
    if (index < 0 || size_t(index) >= document.textures.size()) return nullptr;
    return document.textures[size_t(index)].get();
}

TextureEntry* textureEntryAt(Document& document, int index) {
    return const_cast<TextureEntry*>(textureEntryAt(std::as_const(document), index));
}

TextureEntry* activeTextureEntry(Document& document) { return textureEntryAt(document, document.activeTexture); }

const TextureEntry* activeTextureEntry(const Document& document) {
    return textureEntryAt(document, document.activeTexture);
}
