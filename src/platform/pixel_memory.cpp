#include "platform/pixel_memory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace PixelMemory {

void* allocatePixels(size_t bytes) {
    if (bytes == 0) return nullptr;
    if (bytes < hugePageBytes) return std::malloc(bytes);
    // Whole huge pages, so the tail is not left on small pages.
    const size_t rounded = (bytes + hugePageBytes - 1) / hugePageBytes * hugePageBytes;
    if (rounded < bytes) return nullptr;
    void* pixels = nullptr;
    if (posix_memalign(&pixels, hugePageBytes, rounded) != 0) return nullptr;
    // Only advice: where huge pages are off the buffer works as before.
    madvise(pixels, rounded, MADV_HUGEPAGE);
    return pixels;
}

void releasePixels(void* pixels) { std::free(pixels); }

}  // namespace PixelMemory
