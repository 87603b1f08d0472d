// A small palette library for tests of palette references: "Amber", "Blues"
// and "Coral", each from a ".hex" file of that name, with built-in ids.
#pragma once

#include <string>

#include "palettes/palette_library.h"

namespace TestSupport {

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
