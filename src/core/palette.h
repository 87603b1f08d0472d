// The palette record and the ids that keep a palette findable across runs and
// across copies of the program.
#pragma once

#include <string>
#include <vector>

#include "platform/image.h"

// Most colours a palette in the library may hold.
constexpr int maxPaletteColors = 4096;

struct Palette {
    std::string id;        // "builtin:<slug>" or "user:<slug>-<16 hex digits>"; empty until added to the library
    std::string name;
    std::string author;
    std::string filename;  // file-name part of the source file; empty when made in the program
    std::vector<Color> colors;
    std::vector<std::string> tags;
    bool isUser = false;
};

// Lower-case ASCII letters and digits; every run of other bytes becomes one
// "-"; no "-" at either end.
std::string slugify(const std::string& text);

// "builtin:" or "user:" by isUser, then the slug of the file name (else the
// name, else "palette"); a user id ends in "-" and the content hash.
std::string makePaletteId(const Palette& palette);

// `id` when it is empty or unused in `palettes`, else the first unused of
// id-2, id-3, ...
std::string uniquePaletteId(const std::vector<Palette>& palettes, const std::string& id);

// Sets isUser, makes an id when there is none and keeps it unique against
// `palettes`.
void assignPaletteId(Palette& palette, const std::vector<Palette>& palettes, bool isUser);
