// Sprite atlases: named images packed on one RGBA sheet with transparent
// padding and extruded edges, or animation frames on a plain grid, plus the
// JSON description ("frames" and "meta") that sprite tools and engines read.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "io/safe_file.h"
#include "platform/owned_image.h"

struct AtlasSource {
    std::string name;            // the frame name wanted (UTF-8)
    const Image* image = nullptr;  // kept alive by the caller; only read
};

struct AtlasFrame {
    std::string name;  // the frame's key in the JSON
    int32_t x = 0;     // top-left pixel on the sheet
    int32_t y = 0;
    int32_t w = 0;     // the image's size, without padding or extrusion
    int32_t h = 0;
    int32_t durationMs = 0;  // 0: none
};

// An empty `sheet` is the empty atlas, the only failure. The atlas owns the
// sheet's pixels.
struct SpriteAtlas {
    OwnedImage sheet;
    std::vector<AtlasFrame> frames;  // input order
    int32_t width = 0;
    int32_t height = 0;
    int32_t padding = 0;
    int32_t extrude = 0;
};

namespace Atlas {

constexpr int MaxPadding = 16;
constexpr int MaxExtrude = 8;

// Packs the sources; padding is clamped to 0..16 and extrude to 0..8. Any
// source without 8-bit RGBA pixels, nothing to pack, or a sheet beyond 16384
// a side or 64 Mi pixels gives the empty atlas. Repeated names get "_2",
// "_3", ... so every frame name is unique.
SpriteAtlas buildAtlas(const std::vector<AtlasSource>& sources, int padding, int extrude);

// The frames on a grid of `columns`. Frame i is named base name, "_" and
// frameNames[i] (or its zero-padded number), made unique the same way; each
// frame lasts 1000 / fps ms, or has no duration when fps is below 1.
SpriteAtlas buildFrameSheet(const std::vector<Image>& frames, int columns, const std::string& baseName,
                            const std::vector<std::string>& frameNames, double fps);

// `name` when not in `taken`, else name + "_k" for the smallest free k >= 2.
std::string uniqueFrameName(const std::unordered_set<std::string>& taken, const std::string& name);

// The JSON path for a sheet PNG: its extension (a "." after the last "/")
// replaced by ".json", or ".json" appended.
std::string atlasJsonPath(const std::string& pngPath);

// The PNG path for a sheet chosen as `chosenPath`: that path when it ends in
// ".png" (any case), else its stem with ".png", so that the image and
// atlasJsonPath(image) are never one file ("sheet.json" gives "sheet.png").
std::string atlasImagePath(const std::string& chosenPath);

// Writes the JSON description beside the PNG; a failure names the JSON file.
WriteResult writeAtlasJson(const std::string& pngPath, const SpriteAtlas& atlas);

// Writes the sheet's PNG bytes and its JSON description as one pair
// (writeFileSetAtomic): after a failure both are as they were, so the folder
// holds the earlier pair (or none), never a sheet beside another sheet's
// JSON. The JSON goes in place last. A failure of the JSON names it; the
// sheet's own names no file.
WriteResult writeAtlasFiles(const std::string& pngPath, const std::vector<uint8_t>& png, const SpriteAtlas& atlas);

}  // namespace Atlas
