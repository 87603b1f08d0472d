// Where image pixels live. Large buffers are 2 MiB-aligned and advised for
// transparent huge pages: first touching a fresh 64 MiB buffer in 4 KiB
// pages costs far more than decoding into it. Small buffers stay on malloc.
// Every buffer, large or small, is given back with releasePixels (plain
// free() is the same function, so a buffer may still pass through code that
// frees it directly).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace PixelMemory {

// Buffers of this size and more get the huge-page treatment.
constexpr size_t hugePageBytes = size_t(2) << 20;

// Uninitialised memory for `bytes` bytes, or null when there is none (or
// `bytes` is 0, or more than a test's limit: the environment's
// QUORVEL_PIXEL_BUFFER_LIMIT, or the number in the file that
// QUORVEL_PIXEL_BUFFER_LIMIT_FILE names, read again at every request while
// the file is there, so that a test can let an image be read and processed
// and then have memory run out).
void* allocatePixels(size_t bytes);

// Frees what allocatePixels (or malloc) returned; null does nothing.
void releasePixels(void* pixels);

// What an image was going through when its memory ran out.
enum class Stage : uint8_t { Reading, Processing, Exporting };

// The one message for memory that ran out at that stage, translated:
// "Not enough memory to read that image. Close other programs and try
// again." and its like for processing and exporting.
std::string outOfMemoryText(Stage stage);

}  // namespace PixelMemory
