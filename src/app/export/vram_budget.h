// The Budget Estimate's numbers: what the document's exported textures and a
// 15-bit framebuffer would take of the PlayStation's 1 MiB of video memory.
// The per-texture formula is vram_cost.h's, shared with the status bar.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/export/vram_cost.h"

struct Document;
struct ExportOptions;

namespace VramBudget {

struct TextureBudgetRow {
    int textureIndex = 0;
    std::string name;
    TextureCost cost;
};

struct Budget {
    int64_t triangles = 0;
    std::vector<TextureBudgetRow> rows;
    int64_t textureBytes = 0;
    int64_t framebufferBytes = 0;
};

constexpr int64_t VramBytes = 1048576;

// Distinct RGBA values of 8-bit pixels, all fully transparent pixels as one;
// counting stops at 257.
int countColorsUpTo257(const uint8_t* rgba, int64_t pixelCount);

// One row per exported texture with a usable image, at the export scale.
// `triangles` is the open model's count (0 without a model).
Budget computeVramBudget(const Document& document, const ExportOptions& exportOptions, int framebufferWidth,
                         int framebufferHeight, int64_t triangles);

// The cache key: changes when a texture is uploaded again, the document,
// export scale or size choice, the framebuffer size or an export flag does.
uint64_t budgetKey(const Document& document, const ExportOptions& exportOptions, int framebufferWidth,
                   int framebufferHeight);

// True when the textures and the framebuffer together pass 1 MiB.
inline bool overVram(const Budget& budget) { return budget.textureBytes + budget.framebufferBytes > VramBytes; }

}  // namespace VramBudget
