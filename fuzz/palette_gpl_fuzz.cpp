// The .gpl palette reader on untrusted bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "palettes/palette_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Palette palette;
    PaletteImportInfo info;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Only a successful read is checked. It must hold between one and maxPaletteColors colours,
    // and its skipped and approximate counts must not be negative.
    if (readPaletteBytes(".gpl", bytes, "fuzz.gpl", palette, &info)) {
        if (palette.colors.empty() || palette.colors.size() > size_t(maxPaletteColors)) __builtin_trap();
        if (info.skipped < 0 || info.approximate < 0) __builtin_trap();
    }
    return 0;
}
