// The CPU half of the colour bake: the colour of every triangle corner (the
// material colour times the vertex colour, in linear light), the palette
// grid of a material's distinct colours, and the rebuilt mesh whose texture
// coordinates sample that grid. Touches no GPU and no document.
#pragma once

#include <cstdint>
#include <vector>

#include "models/model.h"

namespace ColorBake {

// Red, then green, blue, alpha, each ascending.
bool colorBefore(const Color& a, const Color& b);

// A grid of columns x rows cells of 4 x 4 texels holding `colorCount` colours.
struct PaletteGrid {
    int columns = 1;
    int rows = 1;
};
PaletteGrid paletteGrid(int colorCount);

// RGBA pixels, 4 * columns wide and 4 * rows high; cells after the last
// colour repeat it. `colors` sorted and distinct, at least one.
std::vector<uint8_t> paletteImage(const std::vector<Color>& colors, int& width, int& height);

// Centre of colour number `index`'s cell.
void cellCentre(const PaletteGrid& grid, int index, float& u, float& v);

// One corner's colour; `linear` when the vertex colours are linear (glTF),
// else they are taken as sRGB.
Color multiplyColorLinear(const Models::Mesh& mesh, int vertex, Color material, bool linear);

struct TriangleColor {
    bool usable = false;
    uint32_t corners[3] = {};
    Color color;
    bool cornersDiffer = false;
};
TriangleColor triangleColor(const Models::Mesh& mesh, int triangle, Color material, bool linear);

// A new mesh whose texture coordinates point at each kept triangle's colour
// in `sortedColors` (a split mesh, one vertex a corner, when some triangle's
// corners differ); no vertex colours.
Models::Mesh rebuildBakedMesh(const Models::Mesh& mesh, const std::vector<Color>& sortedColors, Color material,
                              bool linear);

}  // namespace ColorBake
