// Palettes made from the opaque pixels of one or more images: median cut
// refined in OKLab for the pipeline's colour limit (palette_median_cut.cpp),
// and k-means++ in OKLab for the palette-from-image tool (palette_kmeans.cpp),
// both over the histogram of palette_histogram.cpp. Both return an image's
// own colours exactly when it holds no more than asked for, always sorted by
// luma.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/image.h"
#include "platform/process_state.h"

namespace PaletteGeneration {

constexpr int maxColors = 4096;
// Only pixels at least this opaque count.
constexpr int minAlpha = 128;
// The k-means seed used at every call, so results never vary between runs.
constexpr uint32_t kmeansSeed = 1346456645u;
constexpr int kmeansMaxIterations = 40;
// Distance evaluations the seeding and the Lloyd iterations may share.
constexpr int64_t kmeansBudget = 1500000000;

// Palette order: ascending luma 0.2126 R + 0.7152 G + 0.0722 B in float,
// then by R, G and B.
bool paletteOrderLess(Color a, Color b);
void sortPaletteOrder(std::vector<Color>& colors);

// Test hook: ProcessState's kmeansShortcuts, set through ProcessState::Scoped.
inline bool exactShortcutsEnabled() { return ProcessState::testHooks().kmeansShortcuts; }

}  // namespace PaletteGeneration

// Up to `count` colours (clamped to 1..4096) by median cut over a 5-bit
// histogram and three OKLab refinement passes. Images without pixels or over
// the pixel limit are skipped; other layouts are read converted to RGBA8.
// Empty when no pixel has alpha >= 128. Deterministic; rows of large images
// are counted on several threads.
std::vector<Color> generatePaletteFromImage(std::span<const Image> images, int count);

// Up to `count` colours by k-means++ over a 6-bit histogram in OKLab with a
// fixed seed, then at most 40 Lloyd iterations within a fixed budget of
// distance evaluations. Same input rules and guarantees as above.
std::vector<Color> generatePaletteFromImages(std::span<const Image> images, int count);
