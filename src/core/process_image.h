// The pixelation pipeline: a source image and a settings record give the
// pixelated image at full size, one pixel per cell, the cell grid and the
// per-cell mask. Every caller (processing job, live preview, thumbnails,
// batch, animation frames, look sheet) goes through processImage, always on
// a background thread; calls share nothing writable.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/cell_grid.h"
#include "core/image_records.h"
#include "core/palette_matcher.h"
#include "core/processing_settings.h"
#include "core/palette.h"
#include "platform/image.h"

// Material map roles, numbered as the model's material map slots.
namespace MaterialMap {
enum : int32_t { Albedo = 0, Metalness = 1, Normal = 2, Roughness = 3, Occlusion = 4, Emission = 5, Height = 6 };
}

// Runs the whole pipeline on `source` (any layout) and fills `out`, whose
// previous images are freed first; the receiver takes over out's images.
// Optional inputs (null when absent):
// - palette: used when paletteEnabled is set and it has colours;
// - maskImage: the texture's mask image, read when masking uses an image
//   file; any size and layout;
// - fixedLimitPalette: for the colour limit, used instead of generating a
//   palette (one palette shared by every frame of an animation);
// - prePaletteOut: in the colour-limit case, receives the cell image as it
//   is just before a palette would be generated, and `out` stays empty. The
//   image it points to must be empty; the receiver frees what it gets.
// An empty out.expanded means failure. Exceptions of stages (memory, worker
// threads) propagate; nothing leaks.
ProcessOutput& processImage(ProcessOutput& out, const Image& source, const ProcessingSettings& settings,
                            const Palette* palette = nullptr, const Image* maskImage = nullptr,
                            const std::vector<Color>* fixedLimitPalette = nullptr, Image* prePaletteOut = nullptr);

// The full-resolution half: seamless, levels, hue, colour adjustments,
// smoothing, pre-sharpen and blur, the reduction over the grid, posterize.
// A new RGBA8 image with one pixel per cell (the processed source itself for
// a 1:1 grid); empty on failure.
Image preprocessAndDownscale(const Image& source, const ProcessingSettings& settings, const CellGrid& grid);

// A deep RGBA8 copy; empty when the image is outside the image limits or the
// copy or conversion fails.
Image toRgba8(const Image& image);

// What the palette step works with.
struct PaletteApplication {
    const ProcessingSettings& settings;
    const PaletteMatcher& matcher;
    float strength;  // share of the way from the cell colour to the palette result
};

// The palette step on the cell image: dithering, or remap followed by small patch
// removal, or plain remap, blended with the unmapped image by the strength.
void applyPalette(const PaletteApplication& context, Image& cells);

// Writes the first rule and the extra rules in use into `rules` and returns
// how many were written (1 to 8).
int gatherColorReplaceRules(const ProcessingSettings& settings, std::array<ColorReplaceRule, colorReplaceMaxRules>& rules);

// The settings a texture is processed with. Albedo and emission maps, and
// any map processed as colour, keep everything; other maps keep only the
// grid, seam, tiling and alpha settings, with Box reduction.
ProcessingSettings mapRecipeForRole(const ProcessingSettings& settings, int32_t mapType, bool processAsColor);

// A normal map made from the pixelated source read as a height field: the
// front half of the pipeline only, at cell resolution or expanded over the
// grid. Empty on failure; the caller frees the result.
Image processNormalMap(const Image& source, const ProcessingSettings& settings, float strength, bool flipGreen,
                       bool cellResolution, bool wrap);
