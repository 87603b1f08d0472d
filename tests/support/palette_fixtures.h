// Palettes for tests: one made by name and colours, and a small library for
// tests of palette references: "Amber", "Blues" and "Coral", each from a
// ".hex" file of that name, with built-in ids.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "palettes/palette_library.h"

namespace TestSupport {

// A palette with only a name and colours, as the user makes one; the other
// fields stay empty (a designated initializer that leaves them out warns
// under GCC).
inline Palette namedPalette(std::string name, std::vector<Color> colors) {
    Palette palette;
    palette.name = std::move(name);
    palette.colors = std::move(colors);
    return palette;
}

// `piece` `times` times over: names of many-byte letters at a length limit.
inline std::string repeated(const std::string& piece, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) text += piece;
    return text;
}

inline PaletteLibrary threePalettes() {
    PaletteLibrary library;
    for (const char* name : {"Amber", "Blues", "Coral"}) {
        Palette p;
        p.name = name;
        p.filename = std::string(name) + ".hex";
        p.colors = {Color{1, 2, 3, 255}};
        assignPaletteId(p, library.palettes, false);
        library.palettes.push_back(p);
    }
    return library;
}

}  // namespace TestSupport
