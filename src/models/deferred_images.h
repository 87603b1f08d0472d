// The images a model load decodes before any GPU exists. A loader hands each
// decoded image to the list and stores the placeholder id it gets back in a
// material map; the document loader later swaps each placeholder for
// the image it stands for. The list also carries the load's cancel flag and
// progress value.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "platform/owned_image.h"
#include "platform/texture_ref.h"

namespace Models {

// Texture ids from here up name image (id - firstPlaceholderId) of the
// load's list; they exist only between a model load and its commit.
constexpr TextureId firstPlaceholderId = 0x7F000000u;

inline bool isPlaceholderId(TextureId id) { return id >= firstPlaceholderId; }

struct DeferredImageList {
    std::vector<OwnedImage> images;          // in the order added; a taken image leaves an empty slot
    const std::atomic<bool>* cancelFlag = nullptr;  // raised by the user-interface thread
    std::atomic<float>* progress = nullptr;  // read by the load overlay
    int total = 0;   // images the loader expects; 0 leaves the progress alone
    int loaded = 0;  // images added so far

    bool cancelled() const { return cancelFlag && cancelFlag->load(); }

    // Keeps the image and returns its placeholder id; an image without
    // pixels is not kept and gives 0.
    TextureId add(OwnedImage image);
    // Reads and decodes a file by the type of its last dot. 0, with the file
    // never opened, once the load is cancelled; 0 when it cannot be read or
    // decoded.
    TextureId loadImage(const std::string& path);
    // The image a placeholder id stands for, moved out (empty when the id is
    // no placeholder of this list or was taken already).
    OwnedImage take(TextureId placeholderId);
    // Frees every image still held.
    void release();
};

}  // namespace Models
