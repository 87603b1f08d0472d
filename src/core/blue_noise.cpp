#include "core/blue_noise.h"

#include <cstring>
#include <vector>

#include "core/image_records.h"
#include "platform/trace_log.h"

Image loadBlueNoise(const char* path) {
    Image loaded{};
    std::vector<uint8_t> bytes;
    if (path && FileData::load(path, bytes)) {
        const char* dot = std::strrchr(path, '.');
        loaded = ImageOps::loadFromMemory(dot ? dot : "", bytes.data(), bytes.size());
        ensureRgba8(loaded);
    }
    if (!isValidRgba8(loaded)) {
        ImageOps::unload(loaded);
        TraceLog::warning("Could not load blue-noise image: %s", path ? path : "(null)");
        return Image{};
    }
    return loaded;
}
