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

// The windows that ask for a live preview, one request slot each, lowest
// first: when several ask, the highest slot is previewed.
enum class PreviewSlot : int { PaletteEditor = 0, PaletteLibraryHover = 1, LookGalleryHover = 2 };
constexpr int previewSlotCount = 3;
constexpr std::array<PreviewSlot, previewSlotCount> previewSlots = {
    PreviewSlot::PaletteEditor, PreviewSlot::PaletteLibraryHover, PreviewSlot::LookGalleryHover};

// One value for each slot, indexed by the slot.
template <typename T>
struct PerPreviewSlot {
    std::array<T, previewSlotCount> values{};
    T& operator[](PreviewSlot slot) { return values[size_t(slot)]; }
    const T& operator[](PreviewSlot slot) const { return values[size_t(slot)]; }
};

struct LivePreviewView {
    SharedImage previewImage;  // full size; empty when none
    Texture2D previewTexture{};
    std::vector<int32_t> previewXEdges;
    std::vector<int32_t> previewYEdges;
    int32_t previewTextureIndex = -1;
    int32_t previewGeneration = 0;
    int32_t previewVersion = 0;  // raised on each preview taken over
    bool previewBusy = false;    // a wanted preview is not up to date yet
    PerPreviewSlot<PreviewRequest> previewRequests;
    PerPreviewSlot<bool> previewRequested;
    // Kept until the active texture has been processed (an applied preview).
    PerPreviewSlot<bool> previewHeld;
};
