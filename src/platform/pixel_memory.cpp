#include "platform/pixel_memory.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "platform/process_state.h"

namespace PixelMemory {

namespace {

// QUORVEL_PIXEL_BUFFER_LIMIT, bytes, or the test hook: a larger buffer is
// refused as if memory had run out. Tests of low memory use them, since a
// sanitized build cannot run under an address-space limit.
size_t bufferLimit() {
    if (const size_t hook = ProcessState::testHooks().pixelBufferLimit) return hook;
    static const size_t limit = [] {
        const char* text = std::getenv("QUORVEL_PIXEL_BUFFER_LIMIT");
        if (!text || !*text) return SIZE_MAX;
        char* end = nullptr;
        errno = 0;
        const unsigned long long value = std::strtoull(text, &end, 10);
        return errno == 0 && *end == '\0' ? size_t(value) : SIZE_MAX;
    }();
    return limit;
}

}  // namespace

void* allocatePixels(size_t bytes) {
    if (bytes == 0 || bytes > bufferLimit()) return nullptr;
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
