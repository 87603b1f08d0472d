// The pixelation pipeline: a source image and a settings record give the
// pixelated image at full size, one pixel per cell, the cell grid and the
// per-cell mask. Every caller (processing job, live preview, thumbnails,
// batch, animation frames, look sheet) goes through processImage or its
// steps, always on a background thread; calls share nothing writable.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/cell_grid.h"
#include "core/dither.h"
#include "core/image_records.h"
#include "core/map_slot.h"
#include "core/palette_matcher.h"
#include "core/processing_settings.h"
#include "core/palette.h"
#include "platform/owned_image.h"
#include "platform/image.h"

// What the pipeline reads besides the source and the settings; null when
// absent.
struct ProcessInputs {
    const Palette* palette = nullptr;  // used when paletteEnabled is set and it has colours
    // The texture's mask image, read when masking uses an image file; any
    // size and layout.
    const Image* maskImage = nullptr;
    // The Blue Noise dither's threshold image (loadBlueNoise); without
    // pixels that mode dithers as Bayer 8x8.
    const Image* blueNoise = nullptr;
};

// Runs the whole pipeline on `source` (any layout): the steps below in turn,
// or a plain RGBA8 copy when the settings are not enabled. An empty
// `expanded` means failure; a source outside the image limits gives an
// empty output. Exceptions of stages (memory, worker threads) propagate;
// nothing leaks.
ProcessOutput processImage(const Image& source, const ProcessingSettings& settings, const ProcessInputs& inputs = {});

// The steps processImage is made of, for callers that need part of it (the
// shared palette of an animation's frames):
//   reduceToCells  grid, full-resolution adjustments, reduction, hard
//                  transparency, processing mask;
//   prepareCells   artifacts and wear before a palette step, or small
//                  patches without one; then the outline marks;
//   choosePalette / mapToPalette
//                  the given palette or a generated one, mapped with
//                  dither, remap or remap and small patches;
//   finishCells    outline, colour replacement, artifacts and wear (without
//                  a palette step), transparent-edge fill, expansion.
namespace PixelPipeline {

// The image at one pixel per cell as it passes from step to step.
struct Cells {
    CellGrid grid{};
    OwnedImage image{};           // no pixels when the source, the grid or the reduction failed
    std::vector<uint8_t> mask{};  // per cell, non-zero inside the processing mask; empty without one
    bool hasTransparency = false; // some cell below full alpha after hard transparency
    // Pixels present and, with masking on, a mask that is not empty: only
    // then do the cell stages (everything between reduction and fill) run.
    bool stagesApply = false;
    // Set by prepareCells.
    bool paletteStep = false;             // a palette step follows
    std::vector<uint8_t> outlineMarks{};  // within the (grown) mask
    bool outlineFoundNothing = false;
};

// The colours the cells are mapped to and how far each visible cell moves
// towards its result (1 for the colour limit).
struct PaletteTarget {
    std::vector<Color> colors;  // empty: nothing to map to
    float strength = 1.0f;
};

// The cells step. An invalid source gives no grid and no pixels.
Cells reduceToCells(const Image& source, const ProcessingSettings& settings, const Image* maskImage);

// True when, for these settings, the cells step needs nothing of the source
// but its reduction over `grid` by a RowDownscaler: the pipeline is on, no
// filter runs at full resolution, the grid is not 1:1, the method qualifies
// and no mask image is read. The source may then be reduced while it is
// decoded and never held whole.
bool reducesWhileDecoding(const ProcessingSettings& settings, const CellGrid& grid, const Image* maskImage);

// The cells step from cells a RowDownscaler reduced over `grid` (taken
// over), when reducesWhileDecoding holds: gives what reduceToCells gives for
// the source those cells came from. No pixels in `reduced`: no pixels.
Cells cellsFromReduction(Image reduced, CellGrid grid, const ProcessingSettings& settings);

// A palette step follows: the given palette is in use, or the colour limit
// is on.
bool hasPaletteStep(const ProcessingSettings& settings, const Palette* palette);

// Before a palette step: artifacts and wear, so that a generated palette and
// the mapping see their colours. Without one: small-patch removal. Then the
// outline marks on the cells as they stand. Both inside the mask.
void prepareCells(Cells& cells, const ProcessingSettings& settings, bool paletteStep);

// The given palette at the palette impact when it is in use; otherwise the
// colour limit's palette generated from these cells. No colours when the
// cell stages do not apply.
PaletteTarget choosePalette(const Cells& cells, const ProcessingSettings& settings, const Palette* palette);

// Maps the cells (inside the mask) to the target's colours; the matcher is
// returned for the finish, none when the target has no colours.
std::optional<PaletteMatcher> mapToPalette(Cells& cells, const ProcessingSettings& settings,
                                           const PaletteTarget& target, const Image* blueNoise);

// The last step; takes over the cells' image. `matcher` is the palette step's
// (null without one): it snaps the outline colour and the replacement
// targets to the palette. A palette step that had no colours leaves out the
// outline and the replacement.
// Everything after reduceToCells: prepareCells, choosePalette and
// mapToPalette when there is a palette step, finishCells with `expand`.
// processImage is reduceToCells followed by this.
ProcessOutput processCells(Cells&& cells, const ProcessingSettings& settings, const ProcessInputs& inputs,
                           bool expand = true);

// With `expand` false the image is not expanded over the grid: `cells` holds
// the result (`expanded` for a 1:1 grid), for callers that only keep cells.
ProcessOutput finishCells(Cells&& cells, const ProcessingSettings& settings, const PaletteMatcher* matcher,
                          bool expand = true);

// cellsFromReduction and processCells for cells that arrive a row at a time
// as a RowDownscaler reduces them, for settings whose every cell stage
// needs nothing but the row itself and the rows above it: posterize, hard
// transparency and a given palette at full impact, plain or dithered by any
// mode but tile-safe error diffusion (which starts from the whole image).
// No mask, colour limit, outline, colour replacement, artifacts, wear or
// speck removal. Each row is final once row() returns, so the palette step
// trails the reduction, which can trail the decoder.
class CellRowStream {
public:
    static bool handles(const ProcessingSettings& settings, const Palette* palette);

    // For a grid of columns x rows cells; `inputs` (the palette, the blue
    // noise) must outlive this. Call only when handles() holds.
    CellRowStream(const ProcessingSettings& settings, const ProcessInputs& inputs, int columns, int rows);
    ~CellRowStream();
    CellRowStream(const CellRowStream&) = delete;
    CellRowStream& operator=(const CellRowStream&) = delete;

    // Cell row j (columns x 4 bytes) as the reduction left it, in place;
    // rows in order from 0.
    void row(uint8_t* pixels, int j);

    // What cellsFromReduction and processCells give for the cells the rows
    // were reduced into, once every row went through row(). Takes over
    // `cells` (the image holding those rows).
    ProcessOutput finish(Image cells, CellGrid grid, bool expand);

private:
    const ProcessingSettings& settings_;
    int columns_;
    bool hasTransparency_ = false;
    int failedRow_ = -1;  // the first row a dither ran out of memory on
    std::optional<PaletteMatcher> matcher_;
    std::unique_ptr<RowDither> dither_;
};

}  // namespace PixelPipeline

// The full-resolution half: seamless, levels, hue, colour adjustments,
// smoothing, pre-sharpen and blur, the reduction over the grid, posterize.
// A new RGBA8 image with one pixel per cell (the processed source itself for
// a 1:1 grid); empty on failure.
OwnedImage preprocessAndDownscale(const Image& source, const ProcessingSettings& settings, const CellGrid& grid);

// Any of the full-resolution filters before the reduction is on.
bool hasFullResolutionFilters(const ProcessingSettings& settings);

// The step of preprocessAndDownscale after the reduction (posterize), for
// cells reduced elsewhere; posterizePixels does it to `count` RGBA8 pixels.
void posterizeReduced(Image& cells, const ProcessingSettings& settings);
void posterizePixels(uint8_t* rgba, size_t count, const ProcessingSettings& settings);

// A deep RGBA8 copy; empty when the image is outside the image limits or the
// copy or conversion fails.
OwnedImage toRgba8(const Image& image);

// What the palette step works with.
struct PaletteApplication {
    const ProcessingSettings& settings;
    const PaletteMatcher& matcher;
    float strength;  // share of the way from the cell colour to the palette result
    const Image* blueNoise = nullptr;  // as in ProcessInputs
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
ProcessingSettings mapRecipeForRole(const ProcessingSettings& settings, MapSlot mapType, bool processAsColor);

// A normal map made from the pixelated source read as a height field: the
// front half of the pipeline only, at cell resolution or expanded over the
// grid. Empty on failure.
OwnedImage processNormalMap(const Image& source, const ProcessingSettings& settings, float strength, bool flipGreen,
                            bool cellResolution, bool wrap);
