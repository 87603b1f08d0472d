/*
 * Builds the Budget Estimate from the document's export-enabled textures at the export scale, plus
 * a 15-bit framebuffer. Each texture's colours are counted and costed with textureVramCost, and
 * the byte totals are summed. budgetKey gives a cheap key so a cached Budget is rebuilt only when
 * its inputs change.
 */
#include "app/export/vram_budget.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "doc/document.h"
#include "io/export_options.h"
#include "platform/image_limits.h"

namespace VramBudget {

int countColorsUpTo257(const uint8_t* rgba, int64_t pixelCount) {
    // Counting stops once 257 values are seen. That is enough because textureVramCost only tells
    // apart up to 16, up to 256 and more.
    std::unordered_set<uint32_t> seen;
    for (int64_t i = 0; i < pixelCount && seen.size() < 257; ++i) {
        uint32_t value = 0;
        std::memcpy(&value, rgba + i * 4, 4);
        // Any pixel with alpha 0 is counted as the value 0, so transparent pixels with different
        // RGB values count as one colour.
        if (rgba[i * 4 + 3] == 0) value = 0;
        seen.insert(value);
    }
    return int(seen.size());
}

Budget computeVramBudget(const Document& document, const ExportOptions& exportOptions, int framebufferWidth,
                         int framebufferHeight, int64_t triangles) {
    Budget budget;
    budget.triangles = triangles;
    // Two bytes per pixel, with negative sizes clamped to 0. Example: 320 x 240 gives 153600
    // bytes.
    budget.framebufferBytes = int64_t(std::max(0, framebufferWidth)) * std::max(0, framebufferHeight) * 2;
    const int scale = std::max(1, exportOptions.scale);
    for (size_t i = 0; i < document.textures.size(); ++i) {
        const TextureEntry* entry = document.textures[i].get();
        if (!entry || !entry->exportEnabled) continue;
        const Image& cells = entry->processed.cells.image;
        const Image& full = entry->processed.image.image;
        // With the Native size choice, the one-pixel-per-cell image is used when it is valid;
        // otherwise the full processed image is used.
        const Image& image = exportOptions.size == ExportSize::Native && isValidRgba8(cells) ? cells : full;
        if (!isValidRgba8(image)) continue;
        const int colors =
            countColorsUpTo257(static_cast<const uint8_t*>(image.data), int64_t(image.width) * image.height);
        TextureBudgetRow row;
        row.textureIndex = int(i);
        row.name = entry->name;
        // Colours are counted on the unscaled image, and only the dimensions are multiplied by the
        // scale.
        row.cost = textureVramCost(image.width * scale, image.height * scale, colors);
        budget.textureBytes += row.cost.bytes;
        budget.rows.push_back(std::move(row));
    }
    return budget;
}

uint64_t budgetKey(const Document& document, const ExportOptions& exportOptions, int framebufferWidth,
                   int framebufferHeight) {
    uint32_t h = 0;
    // Each texture's upload counter is mixed in by xor and then multiply, with null slots counted
    // as 0, so a texture uploading again changes the hash.
    for (const auto& entry : document.textures) h = (h ^ uint32_t(entry ? entry->textureGeneration : 0)) * 16777619u;
    uint64_t key = h;
    const ExportOptions& chosen = exportOptions;
    for (const int64_t part : {int64_t(document.generation), int64_t(chosen.scale), int64_t(chosen.size),
                               int64_t(framebufferWidth), int64_t(framebufferHeight)})
        key = key * 31 + uint64_t(part);
    // One bit is appended per texture for its export flag.
    for (const auto& entry : document.textures) key = key * 2 + ((entry && entry->exportEnabled) ? 1 : 0);
    return key;
}

}  // namespace VramBudget
