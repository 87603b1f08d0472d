// Grid detection on small arbitrary images: no out-of-range access, and a
// found grid always lies within its bounds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/pixel_grid.h"
#include "platform/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int width = 1 + data[0] % 96;
    const int height = 1 + data[1] % 96;
    const size_t count = size_t(width) * size_t(height);
    std::vector<uint8_t> pixels(count * 4, 0);
    // Repeat the input over the image so short inputs still make patterns.
    for (size_t i = 0; i < pixels.size() && size > 2; ++i) pixels[i] = data[2 + i % (size - 2)];
    Image image{pixels.data(), width, height, 1, PixelFormat::Rgba8};
    const PixelGridResult r = detectPixelGrid(image);
    if (r.found) {
        if (r.cellWidth < 2 || r.cellWidth > 32 || r.cellHeight < 2 || r.cellHeight > 32) __builtin_trap();
        // Each period fits a third of its own axis, unless an axis without
        // edges took the other axis' period.
        const bool widthOwn = r.cellWidth <= width / 3;
        const bool heightOwn = r.cellHeight <= height / 3;
        if (!widthOwn && !(heightOwn && r.cellWidth == r.cellHeight)) __builtin_trap();
        if (!heightOwn && !(widthOwn && r.cellWidth == r.cellHeight)) __builtin_trap();
        if (r.offsetX < 0 || r.offsetX >= r.cellWidth || r.offsetY < 0 || r.offsetY >= r.cellHeight) __builtin_trap();
        if (!(r.confidence >= 0.0f && r.confidence <= 1.0f)) __builtin_trap();
    }
    return 0;
}
