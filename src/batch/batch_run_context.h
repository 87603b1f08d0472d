// What one batch run owns while it works: its own palette library, the
// recipe and the palette chosen for it, the blue-noise pattern, and the
// settings each input gets.
#pragma once

#include <string>
#include <vector>

#include "batch/batch_options.h"
#include "core/image_records.h"
#include "core/processing_settings.h"
#include "palettes/palette_library.h"
#include "palettes/preset.h"

// What one run owns: its own palette library (never saved), the recipe and
// the palette chosen for it.
struct BatchRunContext {
    PaletteLibrary library;
    bool hasRecipe = false;
    Preset recipe;
    int paletteIndex = -1;  // -1: no palette
    std::string error;
    std::vector<std::string> warnings;  // said once for the run, such as a user list that could not be read
    SharedImage blueNoise;  // the Blue Noise dither's pattern; no pixels: that dither is Bayer 8x8
};

// Reads the blue-noise pattern from the assets folder into `context`; a
// missing or unreadable file logs a warning and leaves it without pixels.
void loadBatchBlueNoise(BatchRunContext& context);

// Reads the recipe file and resolves the palette option (or the recipe's
// palette) into `context`; a failure is left in `context.error`. A palette
// that is not found is one, whether the option or the recipe names it,
// unless the recipe switches its palette off. Entries of the recipe file
// that cannot be read are counted in one warning that names the entry used.
void loadBatchRecipeAndPalette(const BatchOptions& options, BatchRunContext& context);

// The settings one input is processed with: the recipe's or the defaults,
// with the options' pixel size, palette switch, output size, filter and
// dither laid over them.
ProcessingSettings batchSettingsFor(const BatchOptions& options, const BatchRunContext& context, int longerSide);

// The run's palette when the settings switch a palette on and there is one;
// otherwise null.
const Palette* batchPaletteFor(const BatchRunContext& context, const ProcessingSettings& settings);

// Whether the options ask for a dither that no image of the run gets,
// because there is neither a palette nor a colour limit to dither to.
bool ditherGoesUnused(const BatchOptions& options, const BatchRunContext& context);

// Where the blue-noise image is read from: in the assets folder.
std::string batchBlueNoisePath();

// Whether the images get the Blue Noise dither (the options' or the
// recipe's) without its image, which makes it Bayer 8x8.
bool blueNoiseFallsBack(const BatchOptions& options, const BatchRunContext& context);
