// A PNG that is only a signature and a header: enough for a header probe
// (its size), nothing to decode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "io/png_encoder.h"

namespace TestSupport {

inline std::string pngHeaderOnly(uint32_t width, uint32_t height) {
    std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const uint8_t header[13] = {uint8_t(width >> 24), uint8_t(width >> 16), uint8_t(width >> 8), uint8_t(width),
                                uint8_t(height >> 24), uint8_t(height >> 16), uint8_t(height >> 8), uint8_t(height),
                                8, 6, 0, 0, 0};
    writePngChunk(out, "IHDR", header, sizeof header);
    return std::string(out.begin(), out.end());
}

}  // namespace TestSupport
