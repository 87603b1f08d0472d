// The look sheet: one texture processed with several looks side by side, the
// unprocessed texture first ("Original"), each picture under a coloured label
// bar, at most three to a row on a dark background. Runs on the calling
// thread and processes every look in turn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "palettes/preset.h"
#include "platform/image.h"
#include "platform/owned_image.h"

struct PaletteLibrary;
struct TextureEntry;

namespace LookSheet {

constexpr int labelBarHeight = 18;
constexpr int labelFontSize = 10;
constexpr int labelSpacing = 1;

// Placement of `cells` cells of at most cellWidth x cellHeight.
struct Geometry {
    int columns = 0;
    int rows = 0;
    int64_t width = 0;
    int64_t height = 0;
    // Within 16384 pixels a side and 64 Mi pixels.
    bool fits() const;
};
Geometry sheetGeometry(int cells, int cellWidth, int cellHeight);

// The label bar colour of cell i.
Color labelColor(int cellIndex);

// The image upscaled by `scale` and then, when `cap` is above 0 and the
// longer side exceeds it, resized by nearest neighbour so that the longer
// side is `cap`. Samples the source directly rather than building the full
// upscaled image first. Empty on failure.
OwnedImage scaleCellImage(const Image& image, int scale, int cap);

// The sheet for the texture's source with each look processed through the
// pipeline; labels[i] names look i when given and not empty, else the look's
// name. Export scale 1, 2, 4 or 8. `blueNoise` is the Blue Noise dither's
// pattern (loadBlueNoise); without pixels that dither is Bayer 8x8. An image
// without pixels on failure.
OwnedImage render(const TextureEntry& texture, const PaletteLibrary& library, const std::vector<Preset>& looks,
                  const std::vector<std::string>& labels, int exportScale, const Image& blueNoise);

}  // namespace LookSheet

// The label shortened with "..." to fit `maxWidth` pixels in the label font;
// never cut inside a UTF-8 character.
std::string fitLabelToWidth(const std::string& text, int maxWidth);
