/*
 * Byte-vector helpers that only ever add bytes at the vector's end.
 */
#include "io/byte_append.h"

namespace ExportBytes {

void appendU32Le(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value >> 16));
    out.push_back(uint8_t(value >> 24));
}

void padToMultiple(std::vector<uint8_t>& out, size_t n) {
    if (n == 0) return;
    // Rounds the length up to a multiple of n: 10 bytes with n = 4 gives (10 + 3) / 4 * 4 = 12.
    out.resize((out.size() + n - 1) / n * n, 0);
}

}  // namespace ExportBytes
