// Decodes PNG bytes with libpng, an independent reader of what we write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

struct DecodedPng {
    bool ok = false;
    std::string error;
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = 0;
    int colorType = 0;
    int paletteSize = 0;        // PLTE entries, 0 without PLTE
    int transparencyCount = 0;  // tRNS entries, 0 without tRNS
    std::vector<uint8_t> rgba;  // expanded to 8-bit RGBA, row-major
};

DecodedPng decodePng(const std::vector<uint8_t>& bytes);

// Runs pngcheck on a file; true when it reports no error. `output` gets
// what it printed.
bool pngcheckPasses(const std::string& path, std::string* output = nullptr);

}  // namespace TestSupport
