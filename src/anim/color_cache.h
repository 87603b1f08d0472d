// The one palette shared by every frame of an animated texture when the
// settings generate a palette (the colour limit): built from a sample of the
// frames and kept while the frames, the settings and the mask stay the same,
// so the frames do not flicker and the image view and the export agree.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "anim/animation_source.h"
#include "anim/color_cache_fwd.h"
#include "core/processing_settings.h"
#include "core/palette.h"
#include "platform/image.h"

namespace AnimationRender {

// Cells sampled at most when the shared palette is built.
constexpr uint64_t paletteSampleBudget = 16000000;

struct ColorCache {
    std::mutex mutex;  // held while the palette is looked up or built
    std::shared_ptr<AnimationSource> frames;  // what the palette was built for
    ProcessingSettings settings;
    int maskGeneration = 0;
    std::shared_ptr<const std::vector<Color>> palette;  // null until the first build

    // The shared palette for these frames and settings: the cached one when
    // the source object, the settings and the mask generation match,
    // otherwise a new list built from sampled frames (the old list stays
    // valid for whoever holds it). Null, with the cache untouched, unless
    // the settings are enabled and generate a palette without a given one.
    static std::shared_ptr<const std::vector<Color>> sharedPalette(ColorCache& cache,
                                                                   const std::shared_ptr<AnimationSource>& source,
                                                                   const ProcessingSettings& settings,
                                                                   const Palette* palette, const Image* mask,
                                                                   int maskGeneration);
};

}  // namespace AnimationRender

// Which of `count` frames to sample so that at most 16,000,000 cells are
// read: evenly spread from frame 0, all of them when they fit.
std::vector<int> sampleFrameIndices(int count, uint64_t pixelsPerFrame);
