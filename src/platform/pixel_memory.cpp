#include "platform/pixel_memory.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/process_state.h"
#include "platform/text.h"

namespace PixelMemory {

namespace {

// A limit as the variables write it: decimal bytes; anything else is none.
size_t parseLimit(const char* text) {
    if (!text || !*text) return SIZE_MAX;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    while (*end == '\n' || *end == '\r' || *end == ' ') ++end;
    return errno == 0 && end != text && *end == '\0' ? size_t(value) : SIZE_MAX;
}

// QUORVEL_PIXEL_BUFFER_LIMIT_FILE's number while the file is there.
size_t fileLimit() {
    static const char* const path = std::getenv("QUORVEL_PIXEL_BUFFER_LIMIT_FILE");
    if (!path || !*path) return SIZE_MAX;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return SIZE_MAX;
    char text[32] = {};
    const size_t read = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[read] = '\0';
    return parseLimit(text);
}

// QUORVEL_PIXEL_BUFFER_LIMIT, bytes, or the test hook; then the limit file:
// a larger buffer is refused as if memory had run out. Tests of low memory
// use them, since a sanitized build cannot run under an address-space limit.
size_t bufferLimit() {
    static const size_t environmentLimit = parseLimit(std::getenv("QUORVEL_PIXEL_BUFFER_LIMIT"));
    const size_t hook = ProcessState::testHooks().pixelBufferLimit;
    const size_t limit = hook ? hook : environmentLimit;
    const size_t fromFile = fileLimit();
    return fromFile < limit ? fromFile : limit;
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

std::string outOfMemoryText(Stage stage) {
    switch (stage) {
        case Stage::Reading: return tr("Not enough memory to read that image. Close other programs and try again.");
        case Stage::Processing:
            return tr("Not enough memory to process that image. Close other programs and try again.");
        case Stage::Exporting: return tr("Not enough memory to export that image. Close other programs and try again.");
    }
    return {};
}

}  // namespace PixelMemory
