// The GLB container both glTF writers emit: a 12-byte header, the JSON
// chunk blank-padded to a multiple of 4, then the BIN chunk zero-padded to a
// multiple of 4 (left out when there is no binary data).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace GlbContainer {

// The container bytes, or false when the file would pass the 32-bit length
// fields (0xFFFFFFFF bytes). `json` is the compact JSON text.
bool assemble(const std::string& json, const std::vector<uint8_t>& bin, std::vector<uint8_t>& out);

}  // namespace GlbContainer
