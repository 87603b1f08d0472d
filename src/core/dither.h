// Dithering to a palette: error diffusion with six kernels (serpentine scan,
// clamped error, a tile-safe variant independent of where a tileable texture
// was cut), threshold-matrix patterns over short luma-ordered candidate lists,
// blue noise, and Knoll's pattern in linear light. Every mode changes only R,
// G and B of pixels whose alpha is not 0.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/dither_mode.h"
#include "core/palette_matcher.h"
#include "platform/image.h"

struct DitherOptions {
    int32_t patternScale = 1;  // values below 2 act as 1
    bool serpentine = true;
    float shadows = 1.0f;     // dither amount left at black (0..1)
    float highlights = 1.0f;  // dither amount left at white (0..1)
    bool tileSafe = false;
};

// Dithers an RGBA8 image in place. Nothing happens for an invalid image, an
// empty palette or DitherMode::None (or any unknown mode); strength
// <= 0 maps each pixel to its nearest colour. `blueNoise` is the Blue Noise
// mode's threshold image (loadBlueNoise); null or not a valid RGBA8 image,
// that mode dithers exactly as Bayer 8x8. Runs on the calling thread; a
// memory failure part-way maps what is left to the nearest colours.
void applyDither(Image& image, const PaletteMatcher& matcher, DitherMode mode, float strength,
                 const DitherOptions& options, const Image* blueNoise);

// Every pixel with alpha other than 0 takes the RGB of its nearest palette
// colour; alpha is kept.
void mapToNearestColors(Image& image, const PaletteMatcher& matcher);

namespace Dither {
class ErrorDiffusion;
class PatternDither;
}  // namespace Dither

// applyDither for an image whose rows arrive one at a time, top to bottom
// (each row final before it is handed over): every row comes out as
// applyDither would leave it, so the dither can trail whatever makes the
// rows. Tile-safe error diffusion needs the whole image and does not
// stream.
class RowDither {
public:
    static bool streams(DitherMode mode, const DitherOptions& options);

    // For a width x height image; the matcher and the blue-noise image must
    // outlive this. Nothing to do (rows unchanged) in the cases where
    // applyDither does nothing.
    RowDither(const PaletteMatcher& matcher, DitherMode mode, float strength, const DitherOptions& options,
              const Image* blueNoise, int width, int height);
    ~RowDither();
    RowDither(const RowDither&) = delete;
    RowDither& operator=(const RowDither&) = delete;

    // Row y (width x 4 bytes) in place. May throw std::bad_alloc; applyDither
    // then maps the whole image with mapToNearestColors, and so should the
    // caller (the rows already dithered hold palette colours already).
    void row(uint8_t* pixels, int y);

private:
    enum class Kind { Nothing, Nearest, Diffusion, Pattern };
    const PaletteMatcher& matcher_;
    Kind kind_ = Kind::Nothing;
    int width_ = 0;
    std::array<float, 256> toneTable_{};
    std::unique_ptr<Dither::ErrorDiffusion> diffusion_;
    std::unique_ptr<Dither::PatternDither> pattern_;
};

// The pieces of the dither modes, exposed for tests.
namespace Dither {

struct KernelTap {
    int32_t dx;  // to the right in scan direction
    int32_t dy;  // rows down: 0, 1 or 2
    float weight;
};

// The error-diffusion kernel of a mode; empty for the other modes.
std::span<const KernelTap> kernelFor(DitherMode mode);

struct ThresholdMatrix {
    int width = 0;
    int height = 0;
    int levels = 0;
    std::vector<int32_t> values;  // row-major, each in 0..levels-1
};

// n = 2, 4 or 8: the recursive Bayer index matrix.
ThresholdMatrix bayerMatrix(int n);
// The matrix of a pattern mode (Blue Noise gives Bayer 8x8, its fallback);
// an empty matrix for any other mode.
ThresholdMatrix patternMatrix(DitherMode mode);

// (54 R + 183 G + 19 B) >> 8.
inline int lumaIndex(int r, int g, int b) { return (54 * r + 183 * g + 19 * b) >> 8; }

// The share of the dither kept at each luma index: full in the mid-tones,
// falling to `shadows` at black and `highlights` at white.
std::array<float, 256> toneWeights(float shadows, float highlights);
// Whether toneWeights would hold anything other than 1.
bool usesToneWeights(float shadows, float highlights);

// Matrix position for each of `length` positions along an axis. Tile-safe
// stretches the pattern so that a whole number of periods spans the axis.
std::vector<int32_t> axisMap(int length, int matrixSize, int patternScale, bool tileSafe);

struct TileAnchor {
    int x = 0;
    int y = 0;
};

// The cyclic shift of the image with the smallest hash (vertical shifts
// outermost, first smallest wins): the same texture shifted cyclically finds
// the correspondingly shifted anchor.
TileAnchor findTileAnchor(const Image& image);

}  // namespace Dither
