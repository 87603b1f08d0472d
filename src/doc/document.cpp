#include "doc/document.h"

void markTextureChanged(Document& document, TextureEntry& texture, TextureChange change) {
    document.dirty = true;
    if (change == TextureChange::Processed) TextureRecords::queueProcessing(texture);
}

TextureEntry* activeTextureEntry(Document& document) {
    if (document.activeTexture < 0 || size_t(document.activeTexture) >= document.textures.size()) return nullptr;
    return document.textures[size_t(document.activeTexture)].get();
}

const TextureEntry* activeTextureEntry(const Document& document) {
    if (document.activeTexture < 0 || size_t(document.activeTexture) >= document.textures.size()) return nullptr;
    return document.textures[size_t(document.activeTexture)].get();
}
