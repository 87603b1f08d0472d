/*
 * Reads the file, decodes it by the text from the path's last dot and converts it to RGBA8. A null
 * path, an unreadable file and a failed decode all end at one validity check, which logs a warning
 * and returns an empty image.
 */
#include "core/blue_noise.h"

#include <cstring>
#include <vector>

#include "core/image_records.h"
#include "platform/image_decode.h"
#include "platform/owned_image.h"
#include "platform/trace_log.h"

OwnedImage loadBlueNoise(const char* path) {
    DecodedImage loaded;
    std::vector<uint8_t> bytes;
    if (path && FileData::load(path, bytes)) {
        // The type runs from the last dot wherever it is.
        const char* dot = std::strrchr(path, '.');
        loaded = decodeImageBytes(bytes.data(), bytes.size(), dot ? dot : "");
        ensureRgba8(loaded.image.image);
    }
    if (!isValidRgba8(loaded.image.image)) {
        TraceLog::warning("Could not load blue-noise image: %s", path ? path : "(null)");
        return OwnedImage{};
    }
    return std::move(loaded.image);
}
