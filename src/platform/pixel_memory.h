// Where image pixels live. Large buffers are 2 MiB-aligned and advised for
// transparent huge pages: first touching a fresh 64 MiB buffer in 4 KiB
// pages costs far more than decoding into it. Small buffers stay on malloc.
// Every buffer, large or small, is given back with releasePixels (plain
// free() is the same function, so a buffer may still pass through code that
// frees it directly).
#pragma once

#include <cstddef>

namespace PixelMemory {

// Buffers of this size and more get the huge-page treatment.
constexpr size_t hugePageBytes = size_t(2) << 20;

// Uninitialised memory for `bytes` bytes, or null when there is none (or
// `bytes` is 0, or more than the environment's QUORVEL_PIXEL_BUFFER_LIMIT,
// which tests of low memory set).
void* allocatePixels(size_t bytes);

// Frees what allocatePixels (or malloc) returned; null does nothing.
void releasePixels(void* pixels);

}  // namespace PixelMemory
