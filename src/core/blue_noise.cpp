#include "core/blue_noise.h"

#include <cstring>
#include <vector>

#include "core/image_records.h"
#include "platform/trace_log.h"

namespace {

Image blueNoise{};

}  // namespace

bool loadBlueNoise(const char* path) {
    ImageOps::unload(blueNoise);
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
        return false;
    }
    blueNoise = loaded;
    return true;
}

void unloadBlueNoise() { ImageOps::unload(blueNoise); }

const Image& blueNoiseImage() { return blueNoise; }
