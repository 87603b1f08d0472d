// Little-endian fields for the IQM files the model tests build by hand.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace IqmBytes {

inline void putU32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = char(v >> (8 * i));
}
inline void appendU32(std::string& out, uint32_t v) {
    out.resize(out.size() + 4);
    putU32(out, out.size() - 4, v);
}
inline void appendF32(std::string& out, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    appendU32(out, bits);
}

}  // namespace IqmBytes
