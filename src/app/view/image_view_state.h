// The image view's own state between frames: the zoom in use, the pan, the
// compare divider, the busy bar's start, the empty state's lists and the
// cached mask overlay with the two GPU textures it holds, and the sampler
// the Original is drawn through when zoomed out. The saved options
// (fit, zoom, toggles) live in AppState::previewOptions. The UI layer draws
// from it; image_view_rules.h holds the rules it follows.
// User-interface thread only; the textures are released by the UI layer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/image_records.h"
#include "core/processing_settings.h"
#include "gpu/texture.h"

// What the mask overlay was built from; a change of any field rebuilds it.
struct MaskOverlayKey {
    int32_t generation = 0;
    int32_t textureIndex = -1;  // -1: none
    int32_t sourceWidth = 0;
    int32_t sourceHeight = 0;
    bool maskEnabled = false;
    MaskSource maskSource = MaskSource::Alpha;
    float maskThreshold = -1.0f;
    bool maskInvert = false;
    int32_t maskGeneration = 0;
    std::string maskPath;
    bool maskSizeMismatch = false;
    int32_t textureGeneration = 0;  // the texture's upload count
    bool operator==(const MaskOverlayKey&) const = default;
};

// Which source pixels the Original's mip levels were built from: the
// texture, and the source image's pixels under their owner. Owners are
// never changed in place, and the weak reference keeps an owner's address
// from passing to another while it is held, so the same live owner and
// pixels mean the same picture; results and other uploads leave it alone.
struct OriginalMipmapKey {
    unsigned textureId = 0;
    const void* pixels = nullptr;
    std::weak_ptr<const OwnedImage> owner;

    bool ownerless = false;  // pixels nobody owns: the address alone tells

    bool sameAs(unsigned id, const SharedImage& source) const {
        if (id != textureId || source.image.data != pixels || !pixels) return false;
        if (!source.owner) return ownerless;
        return !owner.expired() && owner.lock() == source.owner;
    }
};

struct ImageViewState {
    float zoom = -1.0f;  // screen pixels per output pixel; -1 until the first draw takes the saved one
    bool visible = false;  // the window showed this frame
    float wheelAccumulator = 0.0f;
    int32_t seenGeneration = 0;
    int32_t seenTexture = -1;
    float panX = 0.0f;  // image centre's offset from the view centre, screen pixels
    float panY = 0.0f;
    float split = 0.5f;  // compare divider, as a fraction of the image width
    bool splitDragging = false;
    Texture2D checkerTexture;  // 2 x 2, repeated
    double busySince = -1.0;   // -1: idle
    std::optional<bool> samplePresent;  // the sample image exists; empty until checked
    std::vector<std::string> recentSeen;   // the recent list the shown one was built from
    std::vector<std::string> recentShown;  // at most 5 entries that existed then
    SharedImage overlayImage;
    Texture2D overlayTexture;
    MaskOverlayKey overlayKey;
    bool overlayValid = false;
    bool maskSizeMismatch = false;
    // The Original drawn smaller than its size reads the source's mip
    // levels through this sampler (the result stays nearest).
    unsigned originalSampler = 0;
    OriginalMipmapKey originalMipmaps;
    bool originalMipmapsBuilt = false;
    // The source texture and generation last seen and the frame they were
    // first seen in: levels are built only from the frame after.
    struct {
        unsigned textureId = 0;
        int32_t generation = -1;
        int frame = 0;
    } originalSettling;
};
