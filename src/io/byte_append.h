// Little-endian byte appends used by the binary file writers.
#pragma once

#include <cstdint>
#include <vector>

namespace ExportBytes {

// Appends the four bytes of `value`, least significant first.
void appendU32Le(std::vector<uint8_t>& out, uint32_t value);

}  // namespace ExportBytes
