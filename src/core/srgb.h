// Process-wide sRGB <-> linear tables, built once on first use and only read
// afterwards, so worker threads can share them without locks.
#pragma once

#include <cstdint>

// 256 entries: the linear value of each 8-bit sRGB value.
const float* srgbToLinearTable();

// The 8-bit sRGB value of a linear value (clamped to 0..1), by table lookup.
uint8_t linearToSrgb8(float linear);
