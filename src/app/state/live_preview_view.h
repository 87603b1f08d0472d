// What the views read of the live preview: the shown preview image and its
// GPU copy, and the three request slots windows fill. Lives in AppState;
// user-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/image_records.h"
#include "doc/texture_entry.h"
#include "gpu/texture.h"

// Slot 0 the palette editor, 1 the palette library's hover, 2 the look
// gallery's hover; the highest requested slot is previewed.
constexpr int previewSlotCount = 3;

struct LivePreviewView {
    SharedImage previewImage;  // full size; empty when none
    Texture2D previewTexture{};
    std::vector<int32_t> previewXEdges;
    std::vector<int32_t> previewYEdges;
    int32_t previewTextureIndex = -1;
    int32_t previewGeneration = 0;
    int32_t previewVersion = 0;  // raised on each preview taken over
    bool previewBusy = false;    // a wanted preview is not up to date yet
    std::array<PreviewRequest, previewSlotCount> previewRequests{};
    std::array<bool, previewSlotCount> previewRequested{};
    // Kept until the active texture has been processed (an applied preview).
    std::array<bool, previewSlotCount> previewHeld{};
};
