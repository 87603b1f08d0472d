// What the dither dispatcher hands to the two dither families.
#pragma once

#include <array>
#include <span>

#include "core/dither.h"

namespace Dither {

// Tone weights by luma index, or null when every weight is 1.
using ToneTable = const std::array<float, 256>*;

// Error diffusion with `kernel`; strength is clamped to 0..1 inside.
void diffuseErrors(Image& image, const PaletteMatcher& matcher, std::span<const KernelTap> kernel, float strength,
                   const DitherOptions& options, ToneTable tone);

// Threshold dithering with `matrix`; `linearLight` builds the candidate lists
// in linear light (Knoll).
void ditherPattern(Image& image, const PaletteMatcher& matcher, const ThresholdMatrix& matrix, float strength,
                   bool linearLight, const DitherOptions& options, ToneTable tone);

// A small direct-mapped cache in front of PaletteMatcher::nearest: neighbours
// often ask for the same colour, and an OKLab query costs a conversion.
class NearestCache {
public:
    NearestCache(const PaletteMatcher& matcher, size_t pixels);
    int nearest(int r, int g, int b) {
        const uint32_t rgb = uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
        uint64_t& slot = slots_[(rgb * 2654435761u) >> shift_];
        if (uint32_t(slot >> 32) == rgb + 1) return int(uint32_t(slot));
        const int index = matcher_.nearest(r, g, b);
        slot = uint64_t(rgb + 1) << 32 | uint32_t(index);
        return index;
    }

private:
    const PaletteMatcher& matcher_;
    std::vector<uint64_t> slots_;
    int shift_ = 32;
};

}  // namespace Dither
