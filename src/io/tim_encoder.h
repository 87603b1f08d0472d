// PlayStation TIM writer: 4-bit or 8-bit indices with a colour table, or
// 16-bit direct colour, whichever is the smallest the image's colours allow.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/image.h"

namespace TimEncoder {

constexpr int MaxWidth = 1024;
constexpr int MaxHeight = 512;

// The console's 16-bit colour of an RGBA pixel: 0 for alpha below 128 (the
// console's transparent value), opaque black lifted to 0x0421 so it stays
// visible, bit 15 set for partial alpha.
inline uint16_t psxColor16(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (a < 128) return 0;
    uint16_t c = uint16_t((r >> 3) | ((g >> 3) << 5) | ((b >> 3) << 10));
    if (c == 0) c = 0x0421;
    if (a < 255) c |= 0x8000;
    return c;
}

// The whole .tim file, or an empty vector with a translated message stored
// through `message` when one is given.
std::vector<uint8_t> encodeTim(const Image& image, std::string* message = nullptr);

}  // namespace TimEncoder
