#include "gpu/mip_chain.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/image_limits.h"
#include "platform/pixel_memory.h"

namespace MipChain {
namespace {

int floorLog2(int value) {
    int log = 0;
    while ((value >> (log + 1)) > 0) ++log;
    return log;
}

// One level being filled: rows of the level above add into `sums` until
// `yStep` of them make a row here.
struct Level {
    int width = 0;
    int height = 0;
    int xStep = 1;  // texels of the level above per texel here, across
    int yStep = 1;  // and down
    int shift = 0;  // log2 of the picture pixels averaged into one texel (a power of two)
    uint8_t* out = nullptr;
    std::vector<uint64_t> sums;
    int rowsIn = 0;
    int rowsOut = 0;
};

// Writes a row of level `index` from its sums and hands it on to the level
// below, which takes only the rows its height keeps.
void emitRow(std::vector<Level>& levels, size_t index, const uint64_t* sums) {
    Level& level = levels[index];
    uint8_t* row = level.out + size_t(level.rowsOut) * size_t(level.width) * 4;
    const uint64_t half = (uint64_t(1) << level.shift) >> 1;
    for (size_t i = 0; i < size_t(level.width) * 4; ++i) row[i] = uint8_t((sums[i] + half) >> level.shift);
    const int rowIndex = level.rowsOut++;
    if (index + 1 >= levels.size()) return;
    Level& next = levels[index + 1];
    if (rowIndex >= next.height * next.yStep) return;
    uint64_t* into = next.sums.data();
    if (next.xStep == 2) {
        for (size_t x = 0; x < size_t(next.width); ++x)
            for (size_t c = 0; c < 4; ++c) into[x * 4 + c] += sums[x * 8 + c] + sums[x * 8 + 4 + c];
    } else {
        for (size_t i = 0; i < size_t(next.width) * 4; ++i) into[i] += sums[i];
    }
    if (++next.rowsIn < next.yStep) return;
    emitRow(levels, index + 1, next.sums.data());
    std::fill(next.sums.begin(), next.sums.end(), 0);
    next.rowsIn = 0;
}

}  // namespace

int levelCount(int width, int height) { return floorLog2(std::max({width, height, 1})) + 1; }

void levelSize(int width, int height, int level, int& levelWidth, int& levelHeight) {
    const int shift = std::clamp(level, 0, 30);
    levelWidth = std::max(1, width >> shift);
    levelHeight = std::max(1, height >> shift);
}

int coarsestLevelCovering(int width, int height, float shownWidth, float shownHeight) {
    for (int level = levelCount(width, height) - 1; level > 0; --level) {
        int w = 0, h = 0;
        levelSize(width, height, level, w, h);
        if (float(w) >= shownWidth && float(h) >= shownHeight) return level;
    }
    return 0;
}

OwnedImage build(const Image& picture, int first) {
    if (!isValidRgba8(picture)) return {};
    const int count = levelCount(picture.width, picture.height);
    if (first < 0 || first >= count) return {};

    std::vector<Level> levels(size_t(count - first));
    size_t bytes = 0;
    for (size_t i = 0; i < levels.size(); ++i) {
        Level& level = levels[i];
        levelSize(picture.width, picture.height, first + int(i), level.width, level.height);
        bytes += size_t(level.width) * size_t(level.height) * 4;
    }
    void* buffer = PixelMemory::allocatePixels(bytes);
    if (!buffer) return {};
    OwnedImage chain(Image{buffer, levels[0].width, levels[0].height, int(levels.size()), PixelFormat::Rgba8});

    // The first level's box; each level below doubles it along every axis
    // the level above still had more than one texel on.
    const int boxWidth = 1 << std::min(first, floorLog2(picture.width));
    const int boxHeight = 1 << std::min(first, floorLog2(picture.height));
    uint8_t* out = static_cast<uint8_t*>(buffer);
    for (size_t i = 0; i < levels.size(); ++i) {
        Level& level = levels[i];
        level.out = out;
        out += size_t(level.width) * size_t(level.height) * 4;
        level.sums.assign(size_t(level.width) * 4, 0);
        if (i == 0) {
            level.shift = floorLog2(boxWidth) + floorLog2(boxHeight);
            continue;
        }
        const Level& above = levels[i - 1];
        level.xStep = above.width > 1 ? 2 : 1;
        level.yStep = above.height > 1 ? 2 : 1;
        level.shift = above.shift + (level.xStep - 1) + (level.yStep - 1);
    }

    // The first level's rows straight from the picture: its box's rows summed
    // per column, then the columns summed per texel.
    const Level& top = levels[0];
    const size_t columns = size_t(top.width) * size_t(boxWidth) * 4;
    std::vector<uint32_t> columnSums(columns);
    std::vector<uint64_t> rowSums(size_t(top.width) * 4);
    const auto* pixels = static_cast<const uint8_t*>(picture.data);
    for (int y = 0; y < top.height; ++y) {
        std::fill(columnSums.begin(), columnSums.end(), 0u);
        for (int r = 0; r < boxHeight; ++r) {
            const uint8_t* source = pixels + (size_t(y) * size_t(boxHeight) + size_t(r)) * size_t(picture.width) * 4;
            for (size_t i = 0; i < columns; ++i) columnSums[i] += source[i];
        }
        for (size_t x = 0; x < size_t(top.width); ++x) {
            const uint32_t* box = columnSums.data() + x * size_t(boxWidth) * 4;
            uint64_t sum[4] = {0, 0, 0, 0};
            for (size_t t = 0; t < size_t(boxWidth); ++t)
                for (size_t c = 0; c < 4; ++c) sum[c] += box[t * 4 + c];
            for (size_t c = 0; c < 4; ++c) rowSums[x * 4 + c] = sum[c];
        }
        emitRow(levels, 0, rowSums.data());
    }
    return chain;
}

Image level(const Image& chain, int index) {
    if (!chain.data || index < 0 || index >= chain.mipmaps) return {};
    auto* data = static_cast<uint8_t*>(chain.data);
    int width = chain.width, height = chain.height;
    for (int i = 0; i < index; ++i) {
        data += size_t(width) * size_t(height) * 4;
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
    }
    return Image{data, width, height, chain.mipmaps - index, chain.format};
}

}  // namespace MipChain
