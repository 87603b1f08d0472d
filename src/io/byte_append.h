// Little-endian byte appends used by the binary file writers (GLB chunks,
// Aseprite frames).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ExportBytes {

// Appends the four bytes of `value`, least significant first.
void appendU32Le(std::vector<uint8_t>& out, uint32_t value);

// Appends zero bytes until the length is a multiple of `n` (nothing when it
// already is, or when `n` is 0).
void padToMultiple(std::vector<uint8_t>& out, size_t n);

}  // namespace ExportBytes
