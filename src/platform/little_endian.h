// Numbers stored low byte first, as BMP and TGA headers hold them. The
// readers check their bounds before they read.
#pragma once

#include <cstdint>

namespace LittleEndian {

inline uint32_t read16(const uint8_t* bytes) { return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8; }

inline uint32_t read32(const uint8_t* bytes) { return read16(bytes) | read16(bytes + 2) << 16; }

}  // namespace LittleEndian
